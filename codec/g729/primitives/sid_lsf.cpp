// Comfort-noise (SID) LSF quantiser and decoder: 1 + 5 + 4 bits over reduced
// codebooks, sharing the predictor memory with the speech quantiser/decoder.
#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/primitives/lpc_analysis_variants.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/tables_lsp.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {

namespace {

constexpr int32_t kCandidates = 4;
constexpr int64_t kDistanceCap = 1073741823;

struct SidCandidate {
  int16_t predictor;
  int16_t first;              // position in G729SidCodebook1Map
  int16_t residual[kLpcOrder];
};

// Keeps the four best (set, first-stage row) pairs by weighted distance.
void SidStage1Search(const int16_t target[kLspPredictorSets][kLpcOrder],
                     SidCandidate candidates[kCandidates]) {
  int16_t score[kLspPredictorSets][kSidCodebook1Size];
  for (int32_t p = 0; p < kLspPredictorSets; ++p) {
    for (int32_t m = 0; m < kSidCodebook1Size; ++m) {
      const int16_t* row = G729LspCodebook1[G729SidCodebook1Map[m]];
      int64_t acc = 0;
      for (int32_t j = 0; j < kLpcOrder; ++j) {
        const int32_t d = WrapSub16(target[p][j], row[j]);
        acc += d * d;
        if (acc > kDistanceCap) {
          acc = kDistanceCap;
          break;
        }
      }
      score[p][m] = static_cast<int16_t>(((acc >> 15) * G729SidPredictorWeight[p]) >> 15);
    }
  }
  for (int32_t q = 0; q < kCandidates; ++q) {
    int16_t best = kMax16;
    int16_t bestSet = 0;
    int16_t bestIndex = 0;
    for (int32_t p = 0; p < kLspPredictorSets; ++p) {
      int16_t v = 0;
      int32_t i = 0;
      VecMinIndex16(score[p], kSidCodebook1Size, &v, &i);
      if (v < best) {
        best = v;
        bestSet = static_cast<int16_t>(p);
        bestIndex = static_cast<int16_t>(i);
      }
    }
    score[bestSet][bestIndex] = kMax16;
    candidates[q].predictor = bestSet;
    candidates[q].first = bestIndex;
    VecSub16(G729LspCodebook1[G729SidCodebook1Map[bestIndex]], target[bestSet],
             candidates[q].residual, kLpcOrder);
  }
}

// Picks one candidate and one second-stage pair.
void SidStage2Search(const SidCandidate candidates[kCandidates], const int16_t* w,
                     int16_t* chosen, int16_t* second) {
  int16_t best = kMax16;
  int16_t bestCandidate = 0;
  int16_t bestSecond = 0;
  for (int32_t q = 0; q < kCandidates; ++q) {
    const SidCandidate& cand = candidates[q];
    const int16_t* sum = G729SidMaPredictorSum[cand.predictor];
    int16_t score[kSidCodebook2Size];
    for (int32_t m = 0; m < kSidCodebook2Size; ++m) {
      int64_t acc = 0;
      for (int32_t half = 0; half < 2; ++half) {
        if (half == 1 && acc >= kDistanceCap) break;
        const int16_t* row = G729LspCodebook2[G729SidCodebook2Map[half][m]];
        for (int32_t j = half * 5; j < half * 5 + 5; ++j) {
          int32_t f = Wrap16((static_cast<int32_t>(sum[j]) * sum[j]) >> 13);
          f = Wrap16((static_cast<int32_t>(w[j]) * f) >> 15);
          const int32_t d = WrapSub16(cand.residual[j], row[j]);
          const int32_t g = Sat16((f * d) >> 12);
          acc += d * g;
        }
      }
      if (acc > kDistanceCap) acc = kDistanceCap;
      score[m] = static_cast<int16_t>(acc >> 15);
    }
    int16_t v = 0;
    int32_t i = 0;
    VecMinIndex16(score, kSidCodebook2Size, &v, &i);
    if (v < best) {
      best = v;
      bestCandidate = static_cast<int16_t>(q);
      bestSecond = static_cast<int16_t>(i);
    }
  }
  *chosen = bestCandidate;
  *second = bestSecond;
}

// The bodies of every slot: the slot's predictor target and composition.
template <int32_t kSlot>
PrimitiveStatus DecodeSidLsfAt(const G729SidLsfIndices* indices, G729LsfPredictorMemory* memory,
                               int16_t* lsfq) {
  if (indices == nullptr || memory == nullptr || lsfq == nullptr) return StatusNullPointer;
  const int32_t p = indices->predictor;
  const int32_t m1 = indices->first;
  const int32_t m2 = indices->second;
  if (p < 0 || p >= kLspPredictorSets || m1 < 0 || m1 >= kSidCodebook1Size || m2 < 0 ||
      m2 >= kSidCodebook2Size) {
    return StatusOutOfRange;
  }
  int16_t c[kLpcOrder];
  G729LspCodebookVector(G729SidCodebook1Map[m1], G729SidCodebook2Map[0][m2],
                        G729SidCodebook2Map[1][m2], c);
  return kComposeLsfBuilds[kSlot](G729SidMaPredictor[p], G729SidMaPredictorSum[p], c, memory,
                                  lsfq);
}

template <int32_t kSlot>
PrimitiveStatus QuantizeSidLsfAt(const int16_t* lsf, G729LsfPredictorMemory* memory,
                                 int16_t* lsfq, G729SidLsfIndices* indices) {
  if (lsf == nullptr || memory == nullptr) return StatusNullPointer;
  if (lsfq == nullptr || indices == nullptr) return StatusNullPointer;
  int16_t w[kLpcOrder];
  G729LspQuantStep(lsf, w);
  int16_t target[kLspPredictorSets][kLpcOrder];
  for (int32_t p = 0; p < kLspPredictorSets; ++p) {
    kLspMaPredictBuilds[kSlot](lsf, target[p], G729SidMaPredictor[p], memory->rows,
                               G729SidMaPredictorSumInverse[p]);
  }
  SidCandidate candidates[kCandidates];
  SidStage1Search(target, candidates);
  int16_t chosen = 0;
  int16_t second = 0;
  SidStage2Search(candidates, w, &chosen, &second);
  const G729SidLsfIndices found{candidates[chosen].predictor, candidates[chosen].first, second};
  *indices = found;
  return DecodeSidLsfAt<kSlot>(&found, memory, lsfq);
}

}  // namespace

PrimitiveStatus G729QuantizeSidLsf(const int16_t* lsf, G729LsfPredictorMemory* memory,
                                   int16_t* lsfq, G729SidLsfIndices* indices) {
  return QuantizeSidLsfAt<kSlotGeneric>(lsf, memory, lsfq, indices);
}

PrimitiveStatus G729DecodeSidLsf(const G729SidLsfIndices* indices, G729LsfPredictorMemory* memory,
                                 int16_t* lsfq) {
  return DecodeSidLsfAt<kSlotGeneric>(indices, memory, lsfq);
}

G729_DISPATCH_ROW(G729QuantizeSidLsf, G729QuantizeSidLsf, QuantizeSidLsfAt<kSlotSse2>,
                  QuantizeSidLsfAt<kSlotSse3>, QuantizeSidLsfAt<kSlotSsse3>,
                  QuantizeSidLsfAt<kSlotSse41>, QuantizeSidLsfAt<kSlotAvx>);
G729_DISPATCH_ROW(G729DecodeSidLsf, G729DecodeSidLsf, DecodeSidLsfAt<kSlotSse2>,
                  DecodeSidLsfAt<kSlotSse3>, DecodeSidLsfAt<kSlotSsse3>, DecodeSidLsfAt<kSlotSse41>,
                  DecodeSidLsfAt<kSlotAvx>);

}  // namespace g729
