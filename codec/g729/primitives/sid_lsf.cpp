// Comfort-noise (SID) LSF quantiser and decoder: 1 + 5 + 4 bits over reduced
// codebooks, sharing the predictor memory with the speech quantiser/decoder.
#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/primitives/lpc_analysis_variants.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/sid_lsf_variants.h"
#include "codec/g729/tables_lsp.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {

// The weights come straight from G729LspQuantStep, so a change to that routine changes this search
// as well.
void G729SidLsfWeights(const int16_t* lsf, int16_t* w) { G729LspQuantStep(lsf, w); }

// The generic helpers are template arguments, fixed at compile time. The target has one row per
// predictor set, so the candidates of both stages carry their predictor with them.
void G729SidLsfStage1Search(const int16_t (*target)[kLpcOrder], SidCandidate* candidates) {
  SidLsfStage1Body<&VecMinIndex16, &VecSub16>(target, candidates);
}

// The two results index different things: chosen is a position in the candidates array, while
// second is the second-stage codebook index itself.
void G729SidLsfStage2Search(const SidCandidate* candidates, const int16_t* w, int16_t* chosen,
                            int16_t* second) {
  SidLsfStage2Body<&VecMinIndex16>(candidates, w, chosen, second);
}

namespace {

// The bodies of every slot: the slot's weighting, predictor target, stage
// searches and composition.
template <int32_t kSlot>
PrimitiveStatus DecodeSidLsfAt(const G729SidLsfIndices* indices, G729LsfPredictorMemory* memory,
                               int16_t* lsfq) {
  if (indices == nullptr || memory == nullptr || lsfq == nullptr) return StatusNullPointer;
  const int32_t p = indices->predictor;
  const int32_t m1 = indices->first;
  const int32_t m2 = indices->second;
  // The indices address the tables below directly, so both ends are checked. A rejected set
  // returns before anything is written, leaving memory and lsfq as they were.
  if (p < 0 || p >= kLspPredictorSets || m1 < 0 || m1 >= kSidCodebook1Size || m2 < 0 ||
      m2 >= kSidCodebook2Size) {
    return StatusOutOfRange;
  }
  int16_t c[kLpcOrder];
  // The small indices are mapped to codebook entries first. The single m2 selects two of them, one
  // through each row of the second map.
  G729LspCodebookVector(G729SidCodebook1Map[m1], G729SidCodebook2Map[0][m2],
                        G729SidCodebook2Map[1][m2], c, kSlot);
  return kComposeLsfBuilds[kSlot](G729SidMaPredictor[p], G729SidMaPredictorSum[p], c, memory,
                                  lsfq);
}

// Forms one target per predictor set, lets the two searches settle predictor and indices, then
// decodes the result.
template <int32_t kSlot>
PrimitiveStatus QuantizeSidLsfAt(const int16_t* lsf, G729LsfPredictorMemory* memory,
                                 int16_t* lsfq, G729SidLsfIndices* indices) {
  if (lsf == nullptr || memory == nullptr) return StatusNullPointer;
  if (lsfq == nullptr || indices == nullptr) return StatusNullPointer;
  int16_t w[kLpcOrder];
  kSidLsfWeightsBuilds[kSlot](lsf, w);
  int16_t target[kLspPredictorSets][kLpcOrder];
  // The targets use the history as it stands before this frame, so this loop must stay ahead of
  // the decode call, which passes memory on to the composition.
  for (int32_t p = 0; p < kLspPredictorSets; ++p) {
    kLspMaPredictBuilds[kSlot](lsf, target[p], G729SidMaPredictor[p], memory->rows,
                               G729SidMaPredictorSumInverse[p]);
  }
  SidCandidate candidates[kSidCandidates];
  kSidLsfStage1Builds[kSlot](target, candidates);
  int16_t chosen = 0;
  int16_t second = 0;
  kSidLsfStage2Builds[kSlot](candidates, w, &chosen, &second);
  // With chosen = 1 and second = 9, this takes predictor and first from candidates[1] and stores 9
  // as the second index.
  const G729SidLsfIndices found{candidates[chosen].predictor, candidates[chosen].first, second};
  *indices = found;
  // Running the decoder's own body gives lsfq and memory the values a decoder gets from the same
  // indices and history.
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

// The entries stand in slot order, generic first, since a slot number selects its entry.
G729_DISPATCH_ROW(G729QuantizeSidLsf, G729QuantizeSidLsf, QuantizeSidLsfAt<kSlotSse2>,
                  QuantizeSidLsfAt<kSlotSse3>, QuantizeSidLsfAt<kSlotSsse3>,
                  QuantizeSidLsfAt<kSlotSse41>, QuantizeSidLsfAt<kSlotAvx>);
G729_DISPATCH_ROW(G729DecodeSidLsf, G729DecodeSidLsf, DecodeSidLsfAt<kSlotSse2>,
                  DecodeSidLsfAt<kSlotSse3>, DecodeSidLsfAt<kSlotSsse3>, DecodeSidLsfAt<kSlotSse41>,
                  DecodeSidLsfAt<kSlotAvx>);

}  // namespace g729
