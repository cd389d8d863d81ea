// Steps of the two-stage LSF vector quantiser and its search over the two
// moving-average predictor sets.
#include "codec/g729/basic_ops.h"
#include "codec/g729/build_trace.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/kernels/lsf_weights.h"
#include "codec/g729/kernels/lsp_search_variants.h"
#include "codec/g729/tables_lsp.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {

// Scaling by one power of two keeps the ratios between the weights. With every gap wide,
// LsfGapWeights gives 2048, and 2457 for elements 4 and 5. The largest, 2457, allows a shift of 3,
// so the results are 16384 and 19656.
void G729LspQuantStep(const int16_t* lsf, int16_t* w) {
  LsfGapWeights(lsf, w);

  int16_t largest = 0;
  VecMax16(w, kLpcOrder, &largest);
  const int32_t s = Norm16(largest);
  VecMulConstScaled16InPlace(Wrap16(int32_t{1} << s), w, kLpcOrder, 0);
}

// Solves the reconstruction in G729ComposeLsf for the code vector: the share predicted from the
// past rows is taken off the LSF, and multiplying by inv replaces the division by the predictor
// sum. With an all-zero past and inv[j] = 4096 (1.0 in Q12), target[j] equals lsf[j].
void G729LspMaPredict(const int16_t* lsf, int16_t* target, const int16_t (*c)[kLpcOrder],
                      const int16_t (*past)[kLpcOrder], const int16_t* inv) {
  G729_NOTE_BUILD(LspMaPredict, kSlotGeneric);
  for (int32_t j = 0; j < kLpcOrder; ++j) {
    // The accumulator is unsigned so that going past 32 bits wraps with defined behaviour.
    uint32_t acc = static_cast<uint32_t>(static_cast<int32_t>(lsf[j]) * 32768);
    for (int32_t k = 0; k < kLspMaOrder; ++k) {
      acc -= static_cast<uint32_t>(static_cast<int32_t>(c[k][j]) * past[k][j]);
    }
    const int32_t e = static_cast<int32_t>(acc) >> 15;
    // e can take 17 bits, so the product is formed in 64 bits and saturated only after the shift.
    target[j] = Sat16((static_cast<int64_t>(e) * inv[j]) >> 12);
  }
}

// A single forward pass: the raised v[j] is the left neighbour of the next step, and a later push
// can narrow a gap already treated. start must be at least 1 because v[start - 1] is read.
void G729LspExpand(int16_t* v, int32_t gap, int32_t start, int32_t end) {
  G729_NOTE_BUILD(LspExpand, kSlotGeneric);
  for (int32_t j = start; j < end; ++j) {
    // With gap 10, the pair 1000, 1004 gives d = 3 and becomes 997, 1007. The halving rounds down,
    // so a pair that falls short by an odd amount ends one below the gap, and one short by just 1
    // is left alone.
    const int16_t d = Wrap16((static_cast<int32_t>(v[j - 1]) - v[j] + gap) >> 1);
    if (d > 0) {
      v[j - 1] = WrapSub16(v[j - 1], d);
      v[j] = WrapAdd16(v[j], d);
    }
  }
}

void G729LspWeightedDistance(const int16_t* w, const int16_t* candidate, int32_t* distance,
                             const int16_t* target, const int16_t* sum) {
  uint32_t d = 0;
  for (int32_t j = 0; j < kLpcOrder; ++j) {
    // The order of the difference matters because the shift in the term rounds down: with sum
    // 16384, a difference of -1 gives an error of -1, but +1 gives 0.
    d += G729LspWeightedTerm(static_cast<int32_t>(candidate[j]) - target[j], sum[j], w[j]);
  }
  *distance = static_cast<int32_t>(d);
}

// The distance here is unweighted; the weights and the predictor sum first count in the second
// stage, which refines the row chosen here.
void G729LspStage1Search(const int16_t* target, int16_t* index) {
  int32_t best = kMax32;
  int16_t bestIndex = 0;
  for (int32_t i = 0; i < kLspCodebook1Size; ++i) {
    int32_t dist = 0;
    for (int32_t j = 0; j < kLpcOrder; ++j) {
      const int32_t d = static_cast<int32_t>(target[j]) - G729LspCodebook1[i][j];
      dist = AddSat32(dist, WrapMul32(d, d));
    }
    // The strict comparison keeps the lowest index on ties, and index 0 if every distance
    // saturates.
    if (dist < best) {
      best = dist;
      bestIndex = static_cast<int16_t>(i);
    }
  }
  *index = bestIndex;
}

// The distance is a sum over elements, so elements 0..4 and 5..9 can be minimised independently.
// One pass over the codebook thus finds the best of all lower and upper pairings, and the two
// indices usually come from different rows.
void G729LspStage2Search(const int16_t* target, const int16_t* w, const int16_t* sum,
                         int32_t row, int16_t* lower, int16_t* upper) {
  int16_t t[kLpcOrder];
  // The residual is formed once, since the first-stage row stays fixed during the whole search.
  for (int32_t j = 0; j < kLpcOrder; ++j) t[j] = WrapSub16(target[j], G729LspCodebook1[row][j]);
  int32_t bestLower = kMax32;
  int32_t bestUpper = kMax32;
  int16_t lowerIndex = 0;
  int16_t upperIndex = 0;
  for (int32_t i = 0; i < kLspCodebook2Size; ++i) {
    uint32_t lo = 0;
    uint32_t up = 0;
    for (int32_t j = 0; j < kLpcOrder; ++j) {
      // Candidate minus target, as in the distance that picks the predictor:
      // the error is measured on the frequencies, through the predictor's sum.
      const uint32_t term =
          G729LspWeightedTerm(static_cast<int32_t>(G729LspCodebook2[i][j]) - t[j], sum[j], w[j]);
      if (j < kLpcOrder / 2) {
        lo += term;
      } else {
        up += term;
      }
    }
    // The sums wrap as unsigned values but are compared as signed ones; a build that compared them
    // unsigned could choose another index.
    if (static_cast<int32_t>(lo) < bestLower) {
      bestLower = static_cast<int32_t>(lo);
      lowerIndex = static_cast<int16_t>(i);
    }
    if (static_cast<int32_t>(up) < bestUpper) {
      bestUpper = static_cast<int32_t>(up);
      upperIndex = static_cast<int16_t>(i);
    }
  }
  *lower = lowerIndex;
  *upper = upperIndex;
}

namespace {

// First-stage codebook turned round: values[j] holds element j of every row contiguously, so one
// element can be compared with many rows at once.
struct CodebookColumns {
  int16_t values[kLpcOrder][kLspCodebook1Size];
};

CodebookColumns Transpose() {
  CodebookColumns c{};
  for (int32_t i = 0; i < kLspCodebook1Size; ++i) {
    for (int32_t j = 0; j < kLpcOrder; ++j) c.values[j][i] = G729LspCodebook1[i][j];
  }
  return c;
}

// Neighbouring elements 2m and 2m + 1 of a row are kept side by side, row after row. Element 7 of
// row i, for example, is values[3][i][1].
struct CodebookPairs {
  int16_t values[kLpcOrder / 2][kLspCodebook1Size][2];
};

CodebookPairs Pair() {
  CodebookPairs c{};
  for (int32_t i = 0; i < kLspCodebook1Size; ++i) {
    for (int32_t j = 0; j < kLpcOrder; ++j) c.values[j / 2][i][j % 2] = G729LspCodebook1[i][j];
  }
  return c;
}

struct Codebook2Columns {
  int16_t values[kLpcOrder][kLspCodebook2Size];
};

Codebook2Columns Transpose2() {
  Codebook2Columns c{};
  for (int32_t i = 0; i < kLspCodebook2Size; ++i) {
    for (int32_t j = 0; j < kLpcOrder; ++j) c.values[j][i] = G729LspCodebook2[i][j];
  }
  return c;
}

// Filled before main from the constant-initialised codebooks.
const CodebookColumns kColumns = Transpose();
const Codebook2Columns kColumns2 = Transpose2();
const CodebookPairs kPairs = Pair();

}  // namespace

// These references expose the arrays to other units. Code that runs during another unit's static
// initialisation must not rely on them, because the tables may not be filled yet.
const int16_t (&G729LspCodebook1Columns)[kLpcOrder][kLspCodebook1Size] = kColumns.values;
const int16_t (&G729LspCodebook2Columns)[kLpcOrder][kLspCodebook2Size] = kColumns2.values;
const int16_t (&G729LspCodebook1Pairs)[kLpcOrder / 2][kLspCodebook1Size][2] = kPairs.values;

// Indexed by dispatch slot, as are the build tables below: generic first, then SSE2, SSE3, SSSE3,
// SSE4.1 and AVX. The entries must stay in slot order, or a slot would run instructions of another
// level.
const LspStage1SearchFn kLspStage1SearchBuilds[kDispatchSlots] = {
    &G729LspStage1Search,       &G729LspStage1Search_SSE2,  &G729LspStage1Search_SSE3,
    &G729LspStage1Search_SSSE3, &G729LspStage1Search_SSE41, &G729LspStage1Search_AVX};

const G729LspStage2SearchFn kLspStage2SearchBuilds[kDispatchSlots] = {
    &G729LspStage2Search,       &G729LspStage2Search_SSE2,  &G729LspStage2Search_SSE3,
    &G729LspStage2Search_SSSE3, &G729LspStage2Search_SSE41, &G729LspStage2Search_AVX};

const G729LspToLsfForSearchFn kLspToLsfForSearchBuilds[kDispatchSlots] = {
    &G729LspToLsfForSearch,       &G729LspToLsfForSearch_SSE2,  &G729LspToLsfForSearch_SSE3,
    &G729LspToLsfForSearch_SSSE3, &G729LspToLsfForSearch_SSE41, &G729LspToLsfForSearch_AVX};

// The generic slot has no builder of this form. Null makes G729LspRootSearchWith take its
// polynomials from G729LspRootPolynomials, so callers must not call entry 0 directly.
const G729LspPolynomialsFn kLspPolynomialsBuilds[kDispatchSlots] = {
    nullptr,                     &G729LspPolynomials_SSE2,  &G729LspPolynomials_SSE3,
    &G729LspPolynomials_SSSE3,   &G729LspPolynomials_SSE41, &G729LspPolynomials_AVX};

const G729ChebyshevValuesFn kChebyshevValuesBuilds[kDispatchSlots] = {
    &G729ChebyshevValues,       &G729ChebyshevValues_SSE2,  &G729ChebyshevValues_SSE3,
    &G729ChebyshevValues_SSSE3, &G729ChebyshevValues_SSE41, &G729ChebyshevValues_AVX};

void G729QuantizeLspSearch(const int16_t* lsf, const G729LsfPredictorMemory* memory,
                           G729LspIndices* indices) {
  G729QuantizeLspSearchWith(&G729LspStage1Search, lsf, memory, indices);
}

const G729LspQuantStepFn kLspQuantStepBuilds[kDispatchSlots] = {
    &G729LspQuantStep,       &G729LspQuantStep_SSE2,  &G729LspQuantStep_SSE3,
    &G729LspQuantStep_SSSE3, &G729LspQuantStep_SSE41, &G729LspQuantStep_AVX};

const G729LspExpandFn kLspExpandBuilds[kDispatchSlots] = {
    &G729LspExpand,       &G729LspExpand_SSE2,  &G729LspExpand_SSE3,
    &G729LspExpand_SSSE3, &G729LspExpand_SSE41, &G729LspExpand_AVX};

const G729LspWeightedDistanceFn kLspWeightedDistanceBuilds[kDispatchSlots] = {
    &G729LspWeightedDistance,       &G729LspWeightedDistance_SSE2,
    &G729LspWeightedDistance_SSE3,  &G729LspWeightedDistance_SSSE3,
    &G729LspWeightedDistance_SSE41, &G729LspWeightedDistance_AVX};

// Runs the full two-stage search once per predictor set and keeps the set with the smaller final
// distance, set 0 on a tie. The weights depend on the LSF alone and are shared by both sets. The
// memory is only read, so both sets start from the same past.
void G729QuantizeLspSearchWith(LspStage1SearchFn stage1, const int16_t* lsf,
                               const G729LsfPredictorMemory* memory, G729LspIndices* indices,
                               const G729LspSearchSteps& steps) {
  int16_t w[kLpcOrder];
  steps.weights(lsf, w);

  G729LspIndices candidate[kLspPredictorSets];
  int32_t distance[kLspPredictorSets];
  for (int32_t p = 0; p < kLspPredictorSets; ++p) {
    int16_t target[kLpcOrder];
    steps.target(lsf, target, G729LspMaPredictor[p], memory->rows,
                 G729LspMaPredictorSumInverse[p]);
    G729LspIndices& c = candidate[p];
    c.predictor = static_cast<int16_t>(p);
    stage1(target, &c.first);
    steps.stage2(target, w, G729LspMaPredictorSum[p], c.first, &c.lower, &c.upper);
    int16_t v[kLpcOrder];
    // The vector is rebuilt from the indices, spacing passes included, so the sets are compared on
    // what the indices produce and not on the sums left over from the second stage.
    G729LspCodebookVector(c.first, c.lower, c.upper, v, steps.level);
    steps.distance(w, v, &distance[p], target, G729LspMaPredictorSum[p]);
  }
  *indices = distance[1] < distance[0] ? candidate[1] : candidate[0];
}

PrimitiveStatus G729QuantizeLspKernel(const int16_t* lsf, G729LsfPredictorMemory* memory,
                                      int16_t* lsfq, G729LspIndices* indices) {
  return G729QuantizeLspKernelWith(&G729LspStage1Search, lsf, memory, lsfq, indices);
}

// The search must finish before the decode step, which advances the memory that both predictor
// sets read. Decoding the chosen indices also yields lsfq, so the quantised LSF and the new memory
// come from the same reconstruction a decoder performs.
PrimitiveStatus G729QuantizeLspKernelWith(LspStage1SearchFn stage1, const int16_t* lsf,
                                          G729LsfPredictorMemory* memory, int16_t* lsfq,
                                          G729LspIndices* indices,
                                          const G729LspSearchSteps& steps) {
  if (lsf == nullptr || memory == nullptr || lsfq == nullptr || indices == nullptr) {
    return StatusNullPointer;
  }
  G729LspIndices found;
  G729QuantizeLspSearchWith(stage1, lsf, memory, &found, steps);
  *indices = found;
  return steps.decode(indices, memory, lsfq);
}

}  // namespace g729
