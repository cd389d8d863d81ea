// The comfort-noise LSF quantiser's steps written once: the weighting of the
// distance, the first-stage search keeping four candidates and the
// second-stage search. The generic quantiser (sid_lsf.cpp) and the processor
// builds (x86/sid_lsf_<level>.cpp, SSE2 ... AVX) compile these same scalar
// sources, each build with its own level's flag, its level's subtraction and
// its own copy of the smallest-entry search and of the weighting (the generic
// quantiser keeps the shared weighting kernel and the vector primitives).
// Same outputs in every slot, bit for bit.
#ifndef CODEC_G729_PRIMITIVES_SID_LSF_VARIANTS_H_
#define CODEC_G729_PRIMITIVES_SID_LSF_VARIANTS_H_

#include <cstdint>

#include "codec/g729/basic_ops.h"
#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/lsf_weights.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/status.h"
#include "codec/g729/tables_lsp.h"

namespace g729 {

inline constexpr int32_t kSidCandidates = 4;

// One first-stage candidate: predictor set, position in G729SidCodebook1Map
// and the target minus that first-stage row.
struct SidCandidate {
  int16_t predictor;
  int16_t first;
  int16_t residual[kLpcOrder];
};

// Weights of the distance (w), the four first-stage candidates of the two
// targets, and the second-stage choice (candidate and pair) of each slot.
using SidLsfWeightsFn = void (*)(const int16_t* lsf, int16_t* w);
using SidLsfStage1Fn = void (*)(const int16_t (*target)[kLpcOrder], SidCandidate* candidates);
using SidLsfStage2Fn = void (*)(const SidCandidate* candidates, const int16_t* w,
                                int16_t* chosen, int16_t* second);

#define G729_DECLARE_SID_LSF_VARIANTS(S)                                                   \
  void G729SidLsfWeights##S(const int16_t* lsf, int16_t* w);                              \
  void G729SidLsfStage1Search##S(const int16_t (*target)[kLpcOrder],                      \
                                 SidCandidate* candidates);                               \
  void G729SidLsfStage2Search##S(const SidCandidate* candidates, const int16_t* w,        \
                                 int16_t* chosen, int16_t* second)

G729_DECLARE_SID_LSF_VARIANTS();
G729_DECLARE_SID_LSF_VARIANTS(_SSE2);
G729_DECLARE_SID_LSF_VARIANTS(_SSE3);
G729_DECLARE_SID_LSF_VARIANTS(_SSSE3);
G729_DECLARE_SID_LSF_VARIANTS(_SSE41);
G729_DECLARE_SID_LSF_VARIANTS(_AVX);

// By slot (generic first); the comfort-noise quantiser of a slot calls these.
inline constexpr SidLsfWeightsFn kSidLsfWeightsBuilds[kDispatchSlots] = {
    &G729SidLsfWeights,       &G729SidLsfWeights_SSE2,  &G729SidLsfWeights_SSE3,
    &G729SidLsfWeights_SSSE3, &G729SidLsfWeights_SSE41, &G729SidLsfWeights_AVX};
inline constexpr SidLsfStage1Fn kSidLsfStage1Builds[kDispatchSlots] = {
    &G729SidLsfStage1Search,       &G729SidLsfStage1Search_SSE2,
    &G729SidLsfStage1Search_SSE3,  &G729SidLsfStage1Search_SSSE3,
    &G729SidLsfStage1Search_SSE41, &G729SidLsfStage1Search_AVX};
inline constexpr SidLsfStage2Fn kSidLsfStage2Builds[kDispatchSlots] = {
    &G729SidLsfStage2Search,       &G729SidLsfStage2Search_SSE2,
    &G729SidLsfStage2Search_SSE3,  &G729SidLsfStage2Search_SSSE3,
    &G729SidLsfStage2Search_SSE41, &G729SidLsfStage2Search_AVX};

// Internal linkage on purpose: each translation unit, generic or built for
// a processor level, keeps its own copy, so the linker can never hand a copy
// compiled with a level's instructions to generic code.
namespace {

constexpr int64_t kSidDistanceCap = 1073741823;

using SidSubFn = PrimitiveStatus (*)(const int16_t*, const int16_t*, int16_t*, int32_t);
using SidMinFn = PrimitiveStatus (*)(const int16_t*, int32_t, int16_t*, int32_t*);

// Q11 weights from the neighbour gaps, 1.2 on the fifth and sixth, scaled by
// the power of two that brings the largest into 16384..32767 (saturating, as
// the vector scaling does).
inline void SidLsfWeightsBody(const int16_t* lsf, int16_t* w) {
  LsfGapWeights(lsf, w);
  int16_t largest = w[0];
  for (int32_t i = 1; i < kLpcOrder; ++i) {
    if (w[i] > largest) largest = w[i];
  }
  const int32_t v = Wrap16(int32_t{1} << Norm16(largest));
  if (v == 1) return;
  for (int32_t i = 0; i < kLpcOrder; ++i) w[i] = Sat16(v * w[i]);
}

// Keeps the four best (set, first-stage row) pairs by weighted distance; each
// pass takes the smallest score (ties: lower row, then set 0) and retires it.
template <SidMinFn kMin, SidSubFn kSub>
inline void SidLsfStage1Body(const int16_t (*target)[kLpcOrder], SidCandidate* candidates) {
  int16_t score[kLspPredictorSets][kSidCodebook1Size];
  for (int32_t p = 0; p < kLspPredictorSets; ++p) {
    for (int32_t m = 0; m < kSidCodebook1Size; ++m) {
      const int16_t* row = G729LspCodebook1[G729SidCodebook1Map[m]];
      int64_t acc = 0;
      for (int32_t j = 0; j < kLpcOrder; ++j) {
        const int32_t d = WrapSub16(target[p][j], row[j]);
        acc += d * d;
        if (acc > kSidDistanceCap) {
          acc = kSidDistanceCap;
          break;
        }
      }
      score[p][m] = static_cast<int16_t>(((acc >> 15) * G729SidPredictorWeight[p]) >> 15);
    }
  }
  for (int32_t q = 0; q < kSidCandidates; ++q) {
    int16_t best = kMax16;
    int16_t bestSet = 0;
    int16_t bestIndex = 0;
    for (int32_t p = 0; p < kLspPredictorSets; ++p) {
      int16_t v = 0;
      int32_t i = 0;
      kMin(score[p], kSidCodebook1Size, &v, &i);
      if (v < best) {
        best = v;
        bestSet = static_cast<int16_t>(p);
        bestIndex = static_cast<int16_t>(i);
      }
    }
    score[bestSet][bestIndex] = kMax16;
    candidates[q].predictor = bestSet;
    candidates[q].first = bestIndex;
    kSub(G729LspCodebook1[G729SidCodebook1Map[bestIndex]], target[bestSet],
         candidates[q].residual, kLpcOrder);
  }
}

// Picks one candidate and one second-stage pair: the smallest weighted
// distance, the earlier candidate and pair on ties.
template <SidMinFn kMin>
inline void SidLsfStage2Body(const SidCandidate* candidates, const int16_t* w, int16_t* chosen,
                             int16_t* second) {
  int16_t best = kMax16;
  int16_t bestCandidate = 0;
  int16_t bestSecond = 0;
  for (int32_t q = 0; q < kSidCandidates; ++q) {
    const SidCandidate& cand = candidates[q];
    const int16_t* sum = G729SidMaPredictorSum[cand.predictor];
    int16_t score[kSidCodebook2Size];
    for (int32_t m = 0; m < kSidCodebook2Size; ++m) {
      int64_t acc = 0;
      for (int32_t half = 0; half < 2; ++half) {
        if (half == 1 && acc >= kSidDistanceCap) break;
        const int16_t* row = G729LspCodebook2[G729SidCodebook2Map[half][m]];
        for (int32_t j = half * 5; j < half * 5 + 5; ++j) {
          int32_t f = Wrap16((static_cast<int32_t>(sum[j]) * sum[j]) >> 13);
          f = Wrap16((static_cast<int32_t>(w[j]) * f) >> 15);
          const int32_t d = WrapSub16(cand.residual[j], row[j]);
          const int32_t g = Sat16((f * d) >> 12);
          acc += d * g;
        }
      }
      if (acc > kSidDistanceCap) acc = kSidDistanceCap;
      score[m] = static_cast<int16_t>(acc >> 15);
    }
    int16_t v = 0;
    int32_t i = 0;
    kMin(score, kSidCodebook2Size, &v, &i);
    if (v < best) {
      best = v;
      bestCandidate = static_cast<int16_t>(q);
      bestSecond = static_cast<int16_t>(i);
    }
  }
  *chosen = bestCandidate;
  *second = bestSecond;
}

}  // namespace

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_SID_LSF_VARIANTS_H_
