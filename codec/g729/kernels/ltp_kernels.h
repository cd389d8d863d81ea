// Kernels of the fractional-delay long-term post-filter: the FIR
// interpolation that forms a signal at a fractional delay, the doubled
// cross-correlation at a run of backward lags, and the headroom shift of the
// residual block. Generic builds here; the processor builds are declared in
// ltp_kernels_variants.h.
//
// Pure functions of their arguments; re-entrant, no state, no allocation.
#ifndef CODEC_G729_KERNELS_LTP_KERNELS_H_
#define CODEC_G729_KERNELS_LTP_KERNELS_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/status.h"

namespace g729 {

// y[i] = low16((sum_j h[j] x[i + j] + 2^14) >> 15), i = 0..n-1, the sum taken
// modulo 2^32 (no saturation anywhere). h is in correlation order; x[0 ..
// n + taps - 2] is read; y must not overlap x or h.
// Statuses: -8 when h, x or y is null; -6 when taps <= 0 or n <= 0; else 0.
// Nothing is written on a negative status.
PrimitiveStatus G729InterpolateSignal(const int16_t* h, const int16_t* x, int32_t taps, int16_t* y,
                                      int32_t n);

// r[k] = 2 c(k) with c(k) = sum_{j < len} x[j] y[j - k] (modulo 2^32), k =
// 0..count-1, doubled with saturation (0x7FFFFFFF above 0x3FFFFFFF,
// 0x80000000 below -0x40000000). y[-(count-1) .. len-1] is read; len <= 0
// gives zeros; count <= 0 writes nothing. No checks.
void G729CrossCorrLags(const int16_t* x, const int16_t* y, int32_t len, int32_t* r, int32_t count);

// The post-filter's correlation step: the generic build hands its arguments
// to G729CrossCorrLags.
void G729CrossCorrelationLags(const int16_t* x, const int16_t* y, int32_t len, int32_t* out,
                              int32_t count);

// Headroom shift of the post-filter's 192-sample residual block: 3 -
// Norm16(M), M the largest magnitude (-32768 counting as 32767); 3 for a
// silent block. After a right shift by a positive result (or a left shift by
// the magnitude of a negative one) every sample lies within -4096..4095.
int16_t G729SignalHeadroom(const int16_t* x);

using InterpolateSignalFn = PrimitiveStatus (*)(const int16_t*, const int16_t*, int32_t, int16_t*,
                                                int32_t);
using CrossCorrelationLagsFn = void (*)(const int16_t*, const int16_t*, int32_t, int32_t*,
                                        int32_t);

// Build of each kernel per dispatch slot (slot 0 the generic one).
extern const InterpolateSignalFn kInterpolateSignalBuilds[kDispatchSlots];
extern const CrossCorrelationLagsFn kCrossCorrelationLagsBuilds[kDispatchSlots];

}  // namespace g729

#endif  // CODEC_G729_KERNELS_LTP_KERNELS_H_
