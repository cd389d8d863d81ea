// Processor builds (SSE2 ... AVX) of the codebook searches of the
// multi-rate modes, one set per source file x86/matrix_search_<level>.cpp.
// The two-pulse search is kernels/matrix_search_core.h over vector steps
// (the same code vector, filtered vector, signs and index as the generic
// primitive for every input). The five-track search of a slot forms its
// backward correlation eight products a step, rounds it to 16 bits eight
// values a step and runs its track-pair stages over the slot's steps (the
// eight pair scores of a stage row in lanes), normalises the response with
// its level's steps and matrix sums (folding the signs into a row of eight
// cross entries per vector multiply), correlates the pulses' contribution with
// the response eight products a step, and builds the code vector with its
// level's saturating additions.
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
                             int16_t* best, int16_t* sign, int16_t* signNeg);                    \
  void G729TrackPairSearch10##S(int16_t* d, const int16_t* res, const int16_t* h, int16_t* code, \
                                int16_t* y, int16_t* index);                                     \
  void G729TrackPairSearch12##S(int16_t* d, const int16_t* res, const int16_t* h, int16_t* code, \
                                int16_t* y, int16_t* index);                                     \
  void G729TrackNormalize##S(const int16_t* h, const int16_t* sign, const int16_t* signNeg,      \
                             int16_t* hs, int16_t* hsNeg, int16_t* diag, int16_t* cross);        \
  void G729TrackCorrMatrixApplySigns##S(int16_t* cross, const int16_t* sign,                     \
                                        const int16_t* signNeg);                                 \
  void G729StridedCorrelation##S(const int16_t* x, const int16_t* y, int32_t n, int32_t step,    \
                                 int16_t* out, int32_t count, int32_t shift);                    \
  void G729BuildTrackCodevector##S(const int16_t* positions, const int16_t* sign,                \
                                   const int16_t* hr, int16_t* code, int16_t* y, int16_t* words); \
  int32_t G729PulsePairCorrMatrix##S(const int16_t* h, int32_t* rr);                            \
  void G729SignSplitKernel##S(const int16_t* d, int16_t* signs, int16_t* magnitudes)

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
// The sign split of the two-pulse search, by slot (the generic values).
using G729SignSplitKernelFn = void (*)(const int16_t*, int16_t*, int16_t*);
inline constexpr G729SignSplitKernelFn kSignSplitBuilds[kDispatchSlots] = {
    &G729SignSplitKernel,       &G729SignSplitKernel_SSE2,  &G729SignSplitKernel_SSE3,
    &G729SignSplitKernel_SSSE3, &G729SignSplitKernel_SSE41, &G729SignSplitKernel_AVX};
// The scaled two-pulse correlation matrix of each slot (the generic values).
using G729PulsePairCorrMatrixFn = int32_t (*)(const int16_t*, int32_t*);
inline constexpr G729PulsePairCorrMatrixFn kPulsePairCorrMatrixBuilds[kDispatchSlots] = {
    &G729PulsePairCorrMatrix,       &G729PulsePairCorrMatrix_SSE2,
    &G729PulsePairCorrMatrix_SSE3,  &G729PulsePairCorrMatrix_SSSE3,
    &G729PulsePairCorrMatrix_SSE41, &G729PulsePairCorrMatrix_AVX};
using G729RoundShift32To16Fn = void (*)(const int32_t*, int16_t*, int32_t, int32_t);
// The track-pair stage (ten or twelve pulses) of each slot; the generic one
// is G729TrackPairStage (multirate_kernels.h).
inline constexpr G729TrackPairStageFn kTrackPairStageBuilds[kDispatchSlots] = {
    &G729TrackPairStage,       &G729TrackPairStage_SSE2,  &G729TrackPairStage_SSE3,
    &G729TrackPairStage_SSSE3, &G729TrackPairStage_SSE41, &G729TrackPairStage_AVX};
// The whole ten- and twelve-pulse searches of each slot, and the slot's
// response normalisation, strided correlation and code-vector building.
inline constexpr G729TrackPairSearchFn kTrackPairSearch10Builds[kDispatchSlots] = {
    &G729TrackPairSearch10,       &G729TrackPairSearch10_SSE2,  &G729TrackPairSearch10_SSE3,
    &G729TrackPairSearch10_SSSE3, &G729TrackPairSearch10_SSE41, &G729TrackPairSearch10_AVX};
inline constexpr G729TrackPairSearchFn kTrackPairSearch12Builds[kDispatchSlots] = {
    &G729TrackPairSearch12,       &G729TrackPairSearch12_SSE2,  &G729TrackPairSearch12_SSE3,
    &G729TrackPairSearch12_SSSE3, &G729TrackPairSearch12_SSE41, &G729TrackPairSearch12_AVX};
inline constexpr G729TrackNormalizeFn kTrackNormalizeBuilds[kDispatchSlots] = {
    &G729TrackNormalize,       &G729TrackNormalize_SSE2,  &G729TrackNormalize_SSE3,
    &G729TrackNormalize_SSSE3, &G729TrackNormalize_SSE41, &G729TrackNormalize_AVX};
// The sign folding of each slot's normalisation (the processor builds fold
// a row of eight entries per vector multiply; the same values as
// G729TrackCorrMatrixApplySigns for every input).
using G729TrackCorrMatrixApplySignsFn = void (*)(int16_t*, const int16_t*, const int16_t*);
inline constexpr G729TrackCorrMatrixApplySignsFn kTrackCorrMatrixApplySignsBuilds[kDispatchSlots] = {
    &G729TrackCorrMatrixApplySigns,       &G729TrackCorrMatrixApplySigns_SSE2,
    &G729TrackCorrMatrixApplySigns_SSE3,  &G729TrackCorrMatrixApplySigns_SSSE3,
    &G729TrackCorrMatrixApplySigns_SSE41, &G729TrackCorrMatrixApplySigns_AVX};
inline constexpr G729StridedCorrelationFn kStridedCorrelationBuilds[kDispatchSlots] = {
    &G729StridedCorrelation,       &G729StridedCorrelation_SSE2,
    &G729StridedCorrelation_SSE3,  &G729StridedCorrelation_SSSE3,
    &G729StridedCorrelation_SSE41, &G729StridedCorrelation_AVX};
inline constexpr G729BuildTrackCodevectorFn kBuildTrackCodevectorBuilds[kDispatchSlots] = {
    &G729BuildTrackCodevector,       &G729BuildTrackCodevector_SSE2,
    &G729BuildTrackCodevector_SSE3,  &G729BuildTrackCodevector_SSSE3,
    &G729BuildTrackCodevector_SSE41, &G729BuildTrackCodevector_AVX};
inline constexpr G729RoundShift32To16Fn kRoundShift32To16Builds[kDispatchSlots] = {
    &G729RoundShift32To16,       &G729RoundShift32To16_SSE2,  &G729RoundShift32To16_SSE3,
    &G729RoundShift32To16_SSSE3, &G729RoundShift32To16_SSE41, &G729RoundShift32To16_AVX};

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_MULTIRATE_SEARCH_VARIANTS_H_
