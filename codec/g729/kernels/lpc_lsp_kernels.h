// Inner loops of the linear-prediction and line-spectral-pair primitives
// (primitives/lpc_lsp.h): residual and impulse-response filters, the lag part
// of the autocorrelations, the LSP root search, the LSF-to-LSP table lookup
// and the steps of the LSP quantiser.
//
// Kernels check nothing (the primitives have validated their arguments)
// unless a line says so, keep no state, allocate nothing and are re-entrant.
// These are the generic bodies (dispatch slot 0).
#ifndef CODEC_G729_KERNELS_LPC_LSP_KERNELS_H_
#define CODEC_G729_KERNELS_LPC_LSP_KERNELS_H_

#include <cstdint>

#include "codec/g729/basic_ops.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/status.h"

namespace g729 {

// ---- Filters ----------------------------------------------------------------------

// y[n] = low16((a[0]x[n] + ... + a[10]x[n-10] + 2048) >> 12), n = 0..39;
// x[-10..-1] is the history. y must not overlap x[-10..39].
void G729ResidualKernel(const int16_t* x, const int16_t* a, int16_t* y);
// Residual y[n] = sum(k = 0..order) a[k] x[n-k] in Q12 for n = 0..len-1,
// formed as the classic operators do: doubled products accumulated with
// saturation, shifted to Q31 with saturation, rounded to 16 bits with
// saturation. x[-order..-1] are read.
void G729ResidualBlock(const int16_t* a, int32_t order, const int16_t* x, int16_t* y,
                       int32_t len);

// Impulse response of 1/A(z) from rest: h[0] = a[0]; for i >= 1
// h[i] = low16((2^(s-1) - sum(k=1..min(i,10)) a[k]h[i-k]) >> s). count >= 1,
// s 12 or 13.
void G729SynthesisNoMemKernel(const int16_t* a, int16_t* h, int32_t count, int32_t s);

// ---- Autocorrelation ----------------------------------------------------------------

// r[i] = s(k0+i) << shift with saturation, s(k) = sum(j=0..n-1-k) x[j]x[j+k]
// (wrapping 32-bit sum; 0 for k >= n), i = 0..count-1.
void G729AutocorrelationKernel(const int16_t* x, int32_t n, int32_t* r, int32_t count,
                               int32_t shift, int32_t k0);
// The plain lag loop behind it: the shift is taken modulo 32; a shifted value
// beyond 32 bits saturates. count <= 0 writes nothing.
void G729AutocorrelationLags(const int16_t* x, int32_t n, int32_t* out, int32_t count,
                             int32_t shift, int32_t lagStart);
// out[k], k = 1..m-1: the exact lag-k sum times 2^shift saturated to 32 bits,
// then rounded to its upper 16 bits (0x7FFF from 0x7FFF8000 up). out[0] is
// left alone.
void G729AutocorrelationNorm16Kernel(const int16_t* x, int32_t n, int16_t* out, int32_t m,
                                     int32_t shift);
// v * 2^shift saturated to 32 bits, for any shift >= 0 (the step between the
// exact lag sum and the rounding above).
int32_t ShlSat64To32(int64_t v, int32_t shift);

// ---- LSP root search ---------------------------------------------------------------

// Sum and difference polynomials of A with the trivial roots removed:
// f1[0..5], f2[0..5] in Q11 (returns the scale exponent 8), or in Q10 with
// saturation when a Q11 value would leave 16 bits (returns 7).
int32_t G729LspRootPolynomials(const int16_t* a, int16_t* f1, int16_t* f2);
// Chebyshev-series value of a polynomial at x (Q15), in Q14, saturated.
int16_t G729ChebyshevValue(int16_t x, const int16_t* f, int32_t q);
// The polynomials' coefficients F[1..5] laid out for evaluating two of them
// side by side: pair k - 1 holds F[k] of lane 0's polynomial and of lane 1's,
// each sign-extended to 32 bits.
struct G729LspCoefLanes {
  int32_t pairs[5][2];
};
// The processor levels' builders of the polynomials (G729LspPolynomials_SSE2
// ... _AVX, lsp_search_variants.h): from a[1..10] the records of F1 in both
// lanes, F2 in both lanes, F1 then F2, F2 then F1; returns the evaluation
// shift (8: Q11, 7: Q10 after an overflow of the Q11 attempt). Mode 12 is the
// root search's; any other mode builds Q10 coefficients from saturated sums.
using G729LspPolynomialsFn = int32_t (*)(const int16_t* a, G729LspCoefLanes* f1f1,
                                         G729LspCoefLanes* f2f2, G729LspCoefLanes* f1f2,
                                         G729LspCoefLanes* f2f1, int32_t mode);
// Roots of A on a cosine grid, alternating between the two polynomials: N
// intervals (60 or 50), nb bisections (4 or 2), grid selector sel (0: 60, 1:
// 50), A in Q(qa) (12). Writes lsp[0..n-1] in decreasing order and returns n
// (at most 10). An inconsistent (N, sel) pair or a qa other than 12 finds
// nothing (returns 0).
int32_t G729LspRootSearch(int32_t N, int32_t nb, int32_t sel, const int16_t* a, int16_t* lsp,
                          int32_t qa);
// out[j] = G729ChebyshevValue(x[j], f, q) for j < count (the processor builds
// evaluate several points at once).
void G729ChebyshevValues(const int16_t* x, int32_t count, const int16_t* f, int32_t q,
                         int16_t* out);
using G729ChebyshevValuesFn = void (*)(const int16_t* x, int32_t count, const int16_t* f, int32_t q,
                                       int16_t* out);
// G729LspRootSearch with the values at the grid points of both polynomials
// formed up front by `values` (a build of G729ChebyshevValues); null: each
// value when the walk needs it (the generic form). The polynomials come from
// `polynomials` (a processor level's builder, mode 12), or with null from
// G729LspRootPolynomials.
int32_t G729LspRootSearchWith(int32_t N, int32_t nb, int32_t sel, const int16_t* a, int16_t* lsp,
                              int32_t qa, G729ChebyshevValuesFn values,
                              G729LspPolynomialsFn polynomials = nullptr);

// ---- LSF to LSP ---------------------------------------------------------------------

// lsp[i] = low16(C[k] + ((freq[i] & 255) * slope[k] >> shift)), k = freq[i] >> 8
// limited to 63. Returns -12 at the first negative frequency (earlier elements
// written), else 0. `slope` holds 64 values.
PrimitiveStatus G729LsfToLspKernel(const int16_t* slope, int32_t shift, const int16_t* freq,
                                   int16_t* lsp);

// ---- LSP quantiser steps -------------------------------------------------------------

// LSP to LSF as the quantiser searches it: the arc cosine of each LSP rounded
// to the nearest Q13 step (the recorded bitstreams are chosen from these
// frequencies; the table conversion lies up to ten steps off).
void G729LspToLsfForSearch(const int16_t* lsp, int16_t* lsf);
// Distance weights of an LSF vector (Q11 from the neighbour gaps, x1.2 on
// elements 4 and 5, normalised so that the largest lies in 16384..32767).
void G729LspQuantStep(const int16_t* lsf, int16_t* w);
// Target of one predictor set: ((lsf*2^15 - sum c[k]*mem[k]) >> 15) * inv >> 12,
// saturated. c and past are 4 rows of 10; inv is 10 values.
void G729LspMaPredict(const int16_t* lsf, int16_t* target, const int16_t (*c)[kLpcOrder],
                      const int16_t (*past)[kLpcOrder], const int16_t* inv);
// Spacing pass: for j = start..end-1, d = (v[j-1] - v[j] + gap) >> 1 and when
// d > 0 the pair is pushed apart by d each.
void G729LspExpand(int16_t* v, int32_t gap, int32_t start, int32_t end);
// One element of the weighted distance: e*g kept to 32 bits, with the
// frequency error e = (diff * sum) >> 15 (diff exact, at most 17 bits, so the
// product fits 32 bits) and g = sat16((e * w) >> 11).
namespace {  // internal: each unit, generic or built for a processor level, has its own copy
inline uint32_t G729LspWeightedTerm(int32_t diff, int32_t sum, int32_t w) {
  const int32_t e = (diff * sum) >> 15;
  const int32_t g = Sat16((static_cast<int64_t>(e) * w) >> 11);
  return static_cast<uint32_t>(e) * static_cast<uint32_t>(g);
}
}  // namespace
// Weighted distance between candidate and target under one predictor sum:
// the sum of G729LspWeightedTerm over the ten elements, wrapping.
void G729LspWeightedDistance(const int16_t* w, const int16_t* candidate, int32_t* distance,
                             const int16_t* target, const int16_t* sum);
// First stage: row of G729LspCodebook1 nearest to target (first on ties);
// exact differences, squares kept to 32 bits, sums saturated.
void G729LspStage1Search(const int16_t* target, int16_t* index);
// Second stage against the residual target - lspcb1[row]: lower and upper
// halves searched separately (first on ties), each by the weighted distance
// of the predictor set whose sum is given (G729LspWeightedTerm of codebook
// minus residual).
void G729LspStage2Search(const int16_t* target, const int16_t* w, const int16_t* sum,
                         int32_t row, int16_t* lower, int16_t* upper);
// The two-stage search over both predictor sets; writes the indices.
void G729QuantizeLspSearch(const int16_t* lsf, const G729LsfPredictorMemory* memory,
                           G729LspIndices* indices);
using G729LspStage2SearchFn = void (*)(const int16_t* target, const int16_t* w,
                                       const int16_t* sum, int32_t row, int16_t* lower,
                                       int16_t* upper);
using G729LspQuantStepFn = void (*)(const int16_t* lsf, int16_t* w);
using G729LspWeightedDistanceFn = void (*)(const int16_t* w, const int16_t* candidate,
                                           int32_t* distance, const int16_t* target,
                                           const int16_t* sum);
using G729LspMaPredictFn = void (*)(const int16_t*, int16_t*, const int16_t (*)[kLpcOrder],
                                    const int16_t (*)[kLpcOrder], const int16_t*);
using G729DecodeLsfFn = PrimitiveStatus (*)(const G729LspIndices*, G729LsfPredictorMemory*,
                                            int16_t*);
// The builds of a slot's search steps (same results in every slot): a
// processor slot's quantiser passes its own level's builds and level.
struct G729LspSearchSteps {
  G729LspStage2SearchFn stage2 = &G729LspStage2Search;
  G729LspQuantStepFn weights = &G729LspQuantStep;
  G729LspWeightedDistanceFn distance = &G729LspWeightedDistance;
  G729LspMaPredictFn target = &G729LspMaPredict;
  // The reconstruction that advances the memory (G729QuantizeLspKernelWith).
  G729DecodeLsfFn decode = &G729DecodeLsf;
  // The level of the candidates' spacing passes (G729LspCodebookVector).
  int32_t level = kSlotGeneric;
};
// The same with the given builds of the two stages (same results).
void G729QuantizeLspSearchWith(void (*stage1)(const int16_t*, int16_t*), const int16_t* lsf,
                               const G729LsfPredictorMemory* memory, G729LspIndices* indices,
                               const G729LspSearchSteps& steps = {});
// Shared tail of the speech and SID LSF decoders: lsf[j] = low16((sum[j]*code[j]
// + sum(k) predictor[k][j]*memory[k][j]) >> 15) in wrapping 32-bit arithmetic,
// then the memory moves down one row with code as the newest, then the
// stability pass (its 0/13/14/15 is returned).
PrimitiveStatus G729ComposeLsf(const int16_t (*predictor)[kLpcOrder], const int16_t* sum,
                               const int16_t* codeVector, G729LsfPredictorMemory* memory,
                               int16_t* lsf);
// Search, then G729DecodeLsf (memory advanced). -8 for a null pointer
// (nothing written), else the decoder's status.
PrimitiveStatus G729QuantizeLspKernel(const int16_t* lsf, G729LsfPredictorMemory* memory,
                                      int16_t* lsfq, G729LspIndices* indices);
// The same with the given build of the first stage.
PrimitiveStatus G729QuantizeLspKernelWith(void (*stage1)(const int16_t*, int16_t*),
                                          const int16_t* lsf, G729LsfPredictorMemory* memory,
                                          int16_t* lsfq, G729LspIndices* indices,
                                          const G729LspSearchSteps& steps = {});

}  // namespace g729

#endif  // CODEC_G729_KERNELS_LPC_LSP_KERNELS_H_
