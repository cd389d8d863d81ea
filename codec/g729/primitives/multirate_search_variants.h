// Processor builds (SSE2 ... AVX) of the codebook searches of the
// multi-rate modes, one set per source file x86/matrix_search_<level>.cpp.
// The two-pulse search is kernels/matrix_search_core.h over vector steps
// (the same code vector, filtered vector, signs and index as the generic
// primitive for every input). The five-track search of a slot forms its
// backward correlation eight products a step, rounds it to 16 bits eight
// values a step and runs its track-pair stages over the slot's steps (the
// eight pair scores of a stage row in lanes).
#ifndef CODEC_G729_PRIMITIVES_MULTIRATE_SEARCH_VARIANTS_H_
#define CODEC_G729_PRIMITIVES_MULTIRATE_SEARCH_VARIANTS_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/multirate_kernels.h"
#include "codec/g729/status.h"

namespace g729 {

#define G729_DECLARE_MULTIRATE_SEARCH_VARIANTS(S)                                                \
  PrimitiveStatus G729FixedCodebookSearchMatrix##S(const int16_t* d, const int16_t* h,           \
                                                   int16_t* code, int16_t* y, int16_t* sign,     \
                                                   int16_t* index);                              \
  PrimitiveStatus G729BackwardCorrelation##S(const int16_t* h, const int16_t* x, int32_t len,    \
                                             int32_t* d, int32_t shift);                         \
  void G729RoundShift32To16##S(const int32_t* src, int16_t* dst, int32_t len, int32_t shift);    \
  void G729TrackPairStage##S(int32_t pulses, int16_t* d, const int16_t* res, const int16_t* h,   \
                             int16_t* best, int16_t* sign, int16_t* signNeg)

G729_DECLARE_MULTIRATE_SEARCH_VARIANTS(_SSE2);
G729_DECLARE_MULTIRATE_SEARCH_VARIANTS(_SSE3);
G729_DECLARE_MULTIRATE_SEARCH_VARIANTS(_SSSE3);
G729_DECLARE_MULTIRATE_SEARCH_VARIANTS(_SSE41);
G729_DECLARE_MULTIRATE_SEARCH_VARIANTS(_AVX);

// The backward correlation and the rounding to 16 bits of the five-track
// search, by slot (the same values as the generic kernels in
// multirate_kernels.h for every input).
using G729BackwardCorrelationFn = PrimitiveStatus (*)(const int16_t*, const int16_t*, int32_t,
                                                      int32_t*, int32_t);
inline constexpr G729BackwardCorrelationFn kBackwardCorrelationBuilds[kDispatchSlots] = {
    &G729BackwardCorrelation,       &G729BackwardCorrelation_SSE2,
    &G729BackwardCorrelation_SSE3,  &G729BackwardCorrelation_SSSE3,
    &G729BackwardCorrelation_SSE41, &G729BackwardCorrelation_AVX};
using G729RoundShift32To16Fn = void (*)(const int32_t*, int16_t*, int32_t, int32_t);
// The track-pair stage (ten or twelve pulses) of each slot; the generic one
// is G729TrackPairStage (multirate_kernels.h).
inline constexpr G729TrackPairStageFn kTrackPairStageBuilds[kDispatchSlots] = {
    &G729TrackPairStage,       &G729TrackPairStage_SSE2,  &G729TrackPairStage_SSE3,
    &G729TrackPairStage_SSSE3, &G729TrackPairStage_SSE41, &G729TrackPairStage_AVX};
inline constexpr G729RoundShift32To16Fn kRoundShift32To16Builds[kDispatchSlots] = {
    &G729RoundShift32To16,       &G729RoundShift32To16_SSE2,  &G729RoundShift32To16_SSE3,
    &G729RoundShift32To16_SSSE3, &G729RoundShift32To16_SSE41, &G729RoundShift32To16_AVX};

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_MULTIRATE_SEARCH_VARIANTS_H_
