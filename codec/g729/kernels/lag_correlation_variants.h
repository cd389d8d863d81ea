// Processor builds (SSE2 ... AVX) of the lag correlations of the windowed
// autocorrelation, one per source file x86/lag_correlation_<level>.cpp. Each
// gives exactly G729WindowedAutocorrelationKernel's result (the exact sums
// saturated to 32 bits) for every block: eight products a step by 16-bit
// multiply-adds, the pair sums widened and added in 64-bit lanes. The
// windowed autocorrelation of a slot calls its slot's build
// (kWindowedAutocorrelationKernelBuilds). Pure functions; any thread.
#ifndef CODEC_G729_KERNELS_LAG_CORRELATION_VARIANTS_H_
#define CODEC_G729_KERNELS_LAG_CORRELATION_VARIANTS_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/multirate_kernels.h"

namespace g729 {

#define G729_DECLARE_LAG_CORRELATION_VARIANTS(S) \
  void G729WindowedAutocorrelationKernel##S(const int16_t* x, int32_t count, int32_t* r, int32_t lags)

G729_DECLARE_LAG_CORRELATION_VARIANTS(_SSE2);
G729_DECLARE_LAG_CORRELATION_VARIANTS(_SSE3);
G729_DECLARE_LAG_CORRELATION_VARIANTS(_SSSE3);
G729_DECLARE_LAG_CORRELATION_VARIANTS(_SSE41);
G729_DECLARE_LAG_CORRELATION_VARIANTS(_AVX);

using G729WindowedAutocorrelationKernelFn = void (*)(const int16_t*, int32_t, int32_t*, int32_t);
inline constexpr G729WindowedAutocorrelationKernelFn
    kWindowedAutocorrelationKernelBuilds[kDispatchSlots] = {
        &G729WindowedAutocorrelationKernel,       &G729WindowedAutocorrelationKernel_SSE2,
        &G729WindowedAutocorrelationKernel_SSE3,  &G729WindowedAutocorrelationKernel_SSSE3,
        &G729WindowedAutocorrelationKernel_SSE41, &G729WindowedAutocorrelationKernel_AVX};

}  // namespace g729

#endif  // CODEC_G729_KERNELS_LAG_CORRELATION_VARIANTS_H_
