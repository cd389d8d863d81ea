// Processor builds (SSE2 ... AVX) of the first stage of the LSF vector
// quantiser, one per source file x86/lsp_search_<level>.cpp. Each gives
// exactly the row of the generic G729LspStage1Search (lpc_lsp_kernels.h) for
// every target: the differences are exact 32-bit values, their squares keep
// their low 32 bits, the ten terms of a row are added in order with 32-bit
// saturation, and the first row with the smallest sum wins. A quantiser of a
// processor level calls the build of its own level (kLspStage1SearchBuilds,
// by slot). Pure functions; any thread.
#ifndef CODEC_G729_KERNELS_LSP_SEARCH_VARIANTS_H_
#define CODEC_G729_KERNELS_LSP_SEARCH_VARIANTS_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/tables_lsp.h"

namespace g729 {

#define G729_DECLARE_LSP_SEARCH_VARIANTS(S)                                                  \
  void G729LspStage1Search##S(const int16_t* target, int16_t* index);                       \
  void G729ChebyshevValues##S(const int16_t* x, int32_t count, const int16_t* f, int32_t q, \
                              int16_t* out);                                                \
  void G729LspStage2Search##S(const int16_t* target, const int16_t* w, const int16_t* sum,  \
                              int32_t row, int16_t* lower, int16_t* upper);                 \
  void G729LspQuantStep##S(const int16_t* lsf, int16_t* w);                                \
  void G729LspWeightedDistance##S(const int16_t* w, const int16_t* candidate,               \
                                  int32_t* distance, const int16_t* target, const int16_t* sum); \
  void G729LspExpand##S(int16_t* v, int32_t gap, int32_t start, int32_t end);                  \
  void G729LspToLsfForSearch##S(const int16_t* lsp, int16_t* lsf);                              \
  int32_t G729LspPolynomials##S(const int16_t* a, G729LspCoefLanes* f1f1, G729LspCoefLanes* f2f2, \
                                G729LspCoefLanes* f1f2, G729LspCoefLanes* f2f1, int32_t mode)

G729_DECLARE_LSP_SEARCH_VARIANTS(_SSE2);
G729_DECLARE_LSP_SEARCH_VARIANTS(_SSE3);
G729_DECLARE_LSP_SEARCH_VARIANTS(_SSSE3);
G729_DECLARE_LSP_SEARCH_VARIANTS(_SSE41);
G729_DECLARE_LSP_SEARCH_VARIANTS(_AVX);

using LspStage1SearchFn = void (*)(const int16_t*, int16_t*);
extern const LspStage1SearchFn kLspStage1SearchBuilds[kDispatchSlots];
// Builds of G729LspStage2Search (lpc_lsp_kernels.h), by slot: the same indices
// for every input (the products keep their low 32 bits, the sums wrap).
extern const G729LspStage2SearchFn kLspStage2SearchBuilds[kDispatchSlots];
// Builds of the distance weights (G729LspQuantStep) and of the weighted
// distance (G729LspWeightedDistance), by slot: the same values for every
// input.
extern const G729LspQuantStepFn kLspQuantStepBuilds[kDispatchSlots];
extern const G729LspWeightedDistanceFn kLspWeightedDistanceBuilds[kDispatchSlots];
// Builds of the spacing step G729LspExpand (lpc_lsp_kernels.h), by slot: the
// same vector for every input. The processor builds test all the pairs at
// once and leave the common case (no pair too close) at that; otherwise they
// run the pairs in order as the generic step does.
using G729LspExpandFn = void (*)(int16_t*, int32_t, int32_t, int32_t);
extern const G729LspExpandFn kLspExpandBuilds[kDispatchSlots];
// Builds of G729LspToLsfForSearch (lpc_lsp_kernels.h), by slot: the same
// frequencies for every input.
using G729LspToLsfForSearchFn = void (*)(const int16_t*, int16_t*);
extern const G729LspToLsfForSearchFn kLspToLsfForSearchBuilds[kDispatchSlots];
// Builds of G729ChebyshevValues (lpc_lsp_kernels.h), by slot: the same values
// for every input (all sums wrap at 32 bits, in any lane order).
extern const G729ChebyshevValuesFn kChebyshevValuesBuilds[kDispatchSlots];
// The processor levels' polynomial builders of the root search, by slot
// (slot 0, the generic root search, builds them with G729LspRootPolynomials
// and has none).
extern const G729LspPolynomialsFn kLspPolynomialsBuilds[kDispatchSlots];

// The first-stage codebook by columns: element j of row i at [j][i], so that
// the processor builds load eight rows of one element at a time.
extern const int16_t (&G729LspCodebook1Columns)[kLpcOrder][kLspCodebook1Size];
// The second-stage codebook by columns: element j of row i at [j][i].
extern const int16_t (&G729LspCodebook2Columns)[kLpcOrder][kLspCodebook2Size];
// The first-stage codebook by pairs of elements: elements 2p and 2p + 1 of row i at [p][i],
// so that one multiply-add-pair gives the two squares of a row.
extern const int16_t (&G729LspCodebook1Pairs)[kLpcOrder / 2][kLspCodebook1Size][2];

}  // namespace g729

#endif  // CODEC_G729_KERNELS_LSP_SEARCH_VARIANTS_H_
