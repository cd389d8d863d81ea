// LSF decoding: two-stage codebook vector with its spacing passes, MA
// prediction from the last four residuals, and the stability pass.
#include "codec/g729/basic_ops.h"
#include "codec/g729/build_trace.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/kernels/lsp_search_variants.h"
#include "codec/g729/primitives/lpc_analysis_variants.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/tables_lsp.h"

namespace g729 {

namespace {

constexpr int32_t kLsfFloor = 40;       // lowest LSF, Q13
constexpr int32_t kLsfCeiling = 25681;  // highest LSF, Q13
constexpr int32_t kLsfMinGap = 321;     // minimum distance, about 0.0392 rad

}  // namespace

void G729LsfPredictorMemoryReset(G729LsfPredictorMemory* memory) {
  if (memory == nullptr) return;
  for (auto& row : memory->rows) {
    for (int32_t j = 0; j < kLpcOrder; ++j) row[j] = G729LsfStartVector[j];
  }
}

PrimitiveStatus G729LspCodebookVector(int32_t first, int32_t lower, int32_t upper, int16_t* out,
                                      int32_t level) {
  if (out == nullptr) return StatusNullPointer;
  // Each index is checked before the first write, so a refused call leaves out as it was. The
  // level is checked too, because it indexes kLspExpandBuilds.
  if (first < 0 || first >= kLspCodebook1Size || lower < 0 || lower >= kLspCodebook2Size ||
      upper < 0 || upper >= kLspCodebook2Size || level < 0 || level >= kDispatchSlots) {
    return StatusOutOfRange;
  }
  for (int32_t j = 0; j < kLpcOrder / 2; ++j) {
    out[j] = WrapAdd16(G729LspCodebook1[first][j], G729LspCodebook2[lower][j]);
  }
  for (int32_t j = kLpcOrder / 2; j < kLpcOrder; ++j) {
    out[j] = WrapAdd16(G729LspCodebook1[first][j], G729LspCodebook2[upper][j]);
  }
  const G729LspExpandFn expand = kLspExpandBuilds[level];
  // The two-stage sum can leave neighbours out of order or too close. With gap 10, 1377 and 1360
  // each move by (17 + 10) / 2 = 13, to 1364 and 1373; they are then 9 apart, so the gap-5 pass
  // leaves them alone.
  expand(out, 10, 1, kLpcOrder);
  expand(out, 5, 1, kLpcOrder);
  return StatusOk;
}

PrimitiveStatus G729LsfStability(int16_t* v) {
  if (v == nullptr) return StatusNullPointer;
  // One pass of adjacent swaps carries the largest value to v[9] but is not a full sort: 3, 2, 1
  // would become 2, 1, 3. The spacing loop below lifts whatever is still too low.
  for (int32_t j = 0; j < kLpcOrder - 1; ++j) {
    if (v[j + 1] < v[j]) {
      const int16_t t = v[j];
      v[j] = v[j + 1];
      v[j + 1] = t;
    }
  }
  bool low = false;
  bool high = false;
  // The floor comes before the spacing, which builds upwards from v[0]: 20, 30 becomes 40, 30 here
  // and 40, 361 below.
  if (v[0] < kLsfFloor) {
    v[0] = kLsfFloor;
    low = true;
  }
  for (int32_t j = 0; j < kLpcOrder - 1; ++j) {
    // The comparison runs in 32 bits, before the result is wrapped: after 32600 the sum is 32921,
    // which beats any int16_t and is stored as -32615.
    const int32_t spaced = static_cast<int32_t>(v[j]) + kLsfMinGap;
    v[j + 1] = Wrap16(spaced > v[j + 1] ? spaced : v[j + 1]);
  }
  if (v[9] > kLsfCeiling) {
    v[9] = kLsfCeiling;
    high = true;
  }
  // Only the two clamps show in the status; values moved by the swaps or the spacing still give
  // StatusOk.
  if (low && high) return StatusClampedBoth;
  if (low) return StatusClampedLow;
  if (high) return StatusClampedHigh;
  return StatusOk;
}

// Composition with the memory and the memory update shared by the speech and
// SID decoders; the rows have been range-checked by the caller.
PrimitiveStatus G729ComposeLsf(const int16_t (*predictor)[kLpcOrder], const int16_t* sum,
                               const int16_t* codeVector, G729LsfPredictorMemory* memory,
                               int16_t* lsf) {
  G729_NOTE_BUILD(ComposeLsf, kSlotGeneric);
  int16_t out[kLpcOrder];
  for (int32_t j = 0; j < kLpcOrder; ++j) {
    // Each product fits in 32 bits but their sum may not, so it is gathered unsigned, where
    // overflow wraps instead of being undefined.
    uint32_t acc = static_cast<uint32_t>(static_cast<int32_t>(sum[j]) * codeVector[j]);
    for (int32_t k = 0; k < kLspMaOrder; ++k) {
      acc += static_cast<uint32_t>(static_cast<int32_t>(predictor[k][j]) * memory->rows[k][j]);
    }
    out[j] = Wrap16(static_cast<int32_t>(acc) >> 15);
  }
  // The oldest row is filled first; going upwards would copy row 0 into every row.
  for (int32_t k = kLspMaOrder - 1; k > 0; --k) {
    for (int32_t j = 0; j < kLpcOrder; ++j) memory->rows[k][j] = memory->rows[k - 1][j];
  }
  for (int32_t j = 0; j < kLpcOrder; ++j) memory->rows[0][j] = codeVector[j];
  for (int32_t j = 0; j < kLpcOrder; ++j) lsf[j] = out[j];
  return G729LsfStability(lsf);
}

PrimitiveStatus G729DecodeLsf(const G729LspIndices* indices, G729LsfPredictorMemory* memory,
                              int16_t* lsf) {
  G729_NOTE_BUILD(DecodeLsf, kSlotGeneric);
  if (indices == nullptr || memory == nullptr || lsf == nullptr) return StatusNullPointer;
  const int32_t p = indices->predictor;
  if (p < 0 || p >= kLspPredictorSets) return StatusOutOfRange;
  int16_t c[kLpcOrder];
  // A refused index returns before G729ComposeLsf runs, so neither memory nor lsf changes on an
  // error.
  const PrimitiveStatus rows = G729LspCodebookVector(indices->first, indices->lower, indices->upper, c);
  if (rows != StatusOk) return rows;
  return G729ComposeLsf(G729LspMaPredictor[p], G729LspMaPredictorSum[p], c, memory, lsf);
}

G729_DISPATCH_ROW(G729DecodeLsf, G729DecodeLsf, G729DecodeLsf_SSE2, G729DecodeLsf_SSE3,
                  G729DecodeLsf_SSSE3, G729DecodeLsf_SSE41, G729DecodeLsf_AVX);

}  // namespace g729
