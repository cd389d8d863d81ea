// Encoder side of the LSP quantiser: LSP to LSF, the two-stage search over
// both MA predictor sets, reconstruction exactly as the decoder does it, and
// the erased-frame update of the predictor memory.
#include "codec/g729/basic_ops.h"
#include "codec/g729/primitives/lpc_analysis_variants.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/kernels/lsp_search_variants.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/tables_lsp.h"
#include <cmath>

namespace g729 {

// The bitstreams of the recorded vectors are chosen from the exact
// frequencies; the table with its linear segments picks other indices.
void G729LspToLsfForSearch(const int16_t* lsp, int16_t* lsf) {
  for (int32_t i = 0; i < kLpcOrder; ++i) {
    lsf[i] = static_cast<int16_t>(std::lround(std::acos(lsp[i] / 32768.0) * 8192.0));
  }
}

namespace {

void Pack(const G729LspIndices& idx, int16_t* packed) {
  packed[0] = static_cast<int16_t>(idx.predictor * 128 + idx.first);
  packed[1] = static_cast<int16_t>(idx.lower * 32 + idx.upper);
}

// The builds of a slot's search steps, its reconstruction and its level.
G729LspSearchSteps SearchStepsOf(int32_t slot) {
  return {kLspStage2SearchBuilds[slot], kLspQuantStepBuilds[slot],
          kLspWeightedDistanceBuilds[slot], kLspMaPredictBuilds[slot],
          G729DecodeLsf_Dispatch.slots[slot], slot};
}

// The bodies of every slot: the slot's builds of the search steps, of the
// predictor target, of the reconstruction and of the conversions.
template <int32_t kSlot>
PrimitiveStatus QuantizeLspAt(const int16_t* lsp, G729LsfPredictorMemory* memory, int16_t* lspq,
                              int16_t* packed) {
  if (lsp == nullptr || memory == nullptr || lspq == nullptr || packed == nullptr) {
    return StatusNullPointer;
  }
  int16_t lsf[kLpcOrder];
  kLspToLsfForSearchBuilds[kSlot](lsp, lsf);
  G729LspIndices idx;
  int16_t lsfq[kLpcOrder];
  // Stability warnings are absorbed.
  G729QuantizeLspKernelWith(kLspStage1SearchBuilds[kSlot], lsf, memory, lsfq, &idx,
                            SearchStepsOf(kSlot));
  Pack(idx, packed);
  return kG729LsfToLspRoundedSlots[kSlot](lsfq, lspq);
}

template <int32_t kSlot>
PrimitiveStatus QuantizeLspWithStateAt(const int16_t* lsp, const G729LsfPredictorMemory* memory,
                                       int16_t* residual, int16_t* lspq, int16_t* packed) {
  if (lsp == nullptr || memory == nullptr) return StatusNullPointer;
  if (lspq == nullptr || packed == nullptr) return StatusNullPointer;
  if (residual == nullptr) return StatusNullPointer;
  int16_t lsf[kLpcOrder];
  kLspToLsfForSearchBuilds[kSlot](lsp, lsf);
  G729LspIndices idx;
  G729QuantizeLspSearchWith(kLspStage1SearchBuilds[kSlot], lsf, memory, &idx,
                            SearchStepsOf(kSlot));
  // Reconstruction on a scratch copy of the memory: same composition, the
  // caller's memory stays as it was.
  G729LsfPredictorMemory scratch = *memory;
  int16_t c[kLpcOrder];
  G729LspCodebookVector(idx.first, idx.lower, idx.upper, c, kSlot);
  int16_t lsfq[kLpcOrder];
  kComposeLsfBuilds[kSlot](G729LspMaPredictor[idx.predictor],
                           G729LspMaPredictorSum[idx.predictor], c, &scratch, lsfq);
  for (int32_t j = 0; j < kLpcOrder; ++j) residual[j] = c[j];
  Pack(idx, packed);
  return kG729LsfToLspRoundedSlots[kSlot](lsfq, lspq);
}

}  // namespace

PrimitiveStatus G729QuantizeLsp(const int16_t* lsp, G729LsfPredictorMemory* memory,
                                int16_t* lspq, int16_t* packed) {
  return QuantizeLspAt<kSlotGeneric>(lsp, memory, lspq, packed);
}

PrimitiveStatus G729QuantizeLspWithState(const int16_t* lsp, const G729LsfPredictorMemory* memory,
                                         int16_t* residual, int16_t* lspq, int16_t* packed) {
  return QuantizeLspWithStateAt<kSlotGeneric>(lsp, memory, residual, lspq, packed);
}

namespace {

// The body of every slot: the slot's predictor target.
template <int32_t kSlot>
PrimitiveStatus LspResidualAt(int32_t predictor, G729LsfPredictorMemory* memory,
                              const int16_t* lsf) {
  if (memory == nullptr || lsf == nullptr) return StatusNullPointer;
  const int32_t p = Wrap16(predictor);
  if (p < 0 || p >= kLspPredictorSets) return StatusOutOfRange;
  int16_t r[kLpcOrder];
  kLspMaPredictBuilds[kSlot](lsf, r, G729LspMaPredictor[p], memory->rows,
                             G729LspMaPredictorSumInverse[p]);
  for (int32_t k = kLspMaOrder - 1; k > 0; --k) {
    for (int32_t j = 0; j < kLpcOrder; ++j) memory->rows[k][j] = memory->rows[k - 1][j];
  }
  for (int32_t j = 0; j < kLpcOrder; ++j) memory->rows[0][j] = r[j];
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729LspResidual(int32_t predictor, G729LsfPredictorMemory* memory,
                                const int16_t* lsf) {
  return LspResidualAt<kSlotGeneric>(predictor, memory, lsf);
}

G729_DISPATCH_ROW(G729QuantizeLsp, G729QuantizeLsp, QuantizeLspAt<kSlotSse2>,
                  QuantizeLspAt<kSlotSse3>, QuantizeLspAt<kSlotSsse3>, QuantizeLspAt<kSlotSse41>,
                  QuantizeLspAt<kSlotAvx>);
G729_DISPATCH_ROW(G729QuantizeLspWithState, G729QuantizeLspWithState,
                  QuantizeLspWithStateAt<kSlotSse2>, QuantizeLspWithStateAt<kSlotSse3>,
                  QuantizeLspWithStateAt<kSlotSsse3>, QuantizeLspWithStateAt<kSlotSse41>,
                  QuantizeLspWithStateAt<kSlotAvx>);
G729_DISPATCH_ROW(G729LspResidual, G729LspResidual, LspResidualAt<kSlotSse2>,
                  LspResidualAt<kSlotSse3>, LspResidualAt<kSlotSsse3>, LspResidualAt<kSlotSse41>,
                  LspResidualAt<kSlotAvx>);

}  // namespace g729
