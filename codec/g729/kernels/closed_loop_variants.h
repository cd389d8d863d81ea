// Processor builds (SSE2 ... AVX) of the normalised correlation of the
// closed-loop pitch search, one per source file x86/closed_loop_<level>.cpp.
// Each gives exactly G729NormalizedCorrelation's statuses and values
// (pitch_kernels.h): the filtered excitation of the first lag comes from the
// level's convolution, its energy, inverse square root and correlation with
// the target from the level's builds, and each further lag updates the 40
// samples eight at a time with the generic saturating terms and sums. The
// closed-loop searches of a slot call its slot's build
// (kNormalizedCorrelationBuilds). Pure functions; any thread.
#ifndef CODEC_G729_KERNELS_CLOSED_LOOP_VARIANTS_H_
#define CODEC_G729_KERNELS_CLOSED_LOOP_VARIANTS_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/pitch_kernels.h"
#include "codec/g729/status.h"

namespace g729 {

#define G729_DECLARE_CLOSED_LOOP_VARIANTS(S)                                                    \
  PrimitiveStatus G729NormalizedCorrelation##S(const int16_t* exc, const int16_t* x,            \
                                               const int16_t* h, int32_t tLo, int32_t tHi,      \
                                               int16_t* corr, int32_t length)

G729_DECLARE_CLOSED_LOOP_VARIANTS(_SSE2);
G729_DECLARE_CLOSED_LOOP_VARIANTS(_SSE3);
G729_DECLARE_CLOSED_LOOP_VARIANTS(_SSSE3);
G729_DECLARE_CLOSED_LOOP_VARIANTS(_SSE41);
G729_DECLARE_CLOSED_LOOP_VARIANTS(_AVX);

using G729NormalizedCorrelationFn = PrimitiveStatus (*)(const int16_t*, const int16_t*,
                                                        const int16_t*, int32_t, int32_t, int16_t*,
                                                        int32_t);
inline constexpr G729NormalizedCorrelationFn kNormalizedCorrelationBuilds[kDispatchSlots] = {
    &G729NormalizedCorrelation,       &G729NormalizedCorrelation_SSE2,
    &G729NormalizedCorrelation_SSE3,  &G729NormalizedCorrelation_SSSE3,
    &G729NormalizedCorrelation_SSE41, &G729NormalizedCorrelation_AVX};

}  // namespace g729

#endif  // CODEC_G729_KERNELS_CLOSED_LOOP_VARIANTS_H_
