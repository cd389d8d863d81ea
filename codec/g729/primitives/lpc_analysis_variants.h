// Processor variants (SSE2 ... AVX) of the Levinson-Durbin recursion and of
// the conversion of line spectral pairs to the LPC filter and of the LSF
// decoding, one set per level: lpc_analysis_<level>.cpp (the recursion and
// the decoding) and lsp_convert_<level>.cpp.
//
// The conversions between pairs and frequencies have scalar builds per level
// (lsp_conversion_variants.h).
// Same checks, check order, statuses and outputs as the generic bodies in
// lpc_lsp.h, bit for bit.
#ifndef CODEC_G729_PRIMITIVES_LPC_ANALYSIS_VARIANTS_H_
#define CODEC_G729_PRIMITIVES_LPC_ANALYSIS_VARIANTS_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/status.h"

namespace g729 {

#define G729_DECLARE_LPC_ANALYSIS_VARIANTS(S)                                                    \
  PrimitiveStatus G729LevinsonDurbin##S(const int32_t* r, int32_t order, int16_t* A, int16_t* rc, \
                                        int16_t* err);                                            \
  PrimitiveStatus G729LevinsonDurbin10##S(const int32_t* r, int16_t* A, int16_t* rc2,            \
                                          int16_t* err);                                          \
  PrimitiveStatus G729LspToLpc##S(const int16_t* lsp, int16_t* A);                                \
  PrimitiveStatus G729DecodeLsf##S(const G729LspIndices* indices, G729LsfPredictorMemory* memory, \
                                   int16_t* lsf);                                                 \
  PrimitiveStatus G729ComposeLsf##S(const int16_t (*predictor)[kLpcOrder], const int16_t* sum,   \
                                    const int16_t* codeVector, G729LsfPredictorMemory* memory,   \
                                    int16_t* lsf);                                                \
  void G729LspMaPredict##S(const int16_t* lsf, int16_t* target, const int16_t (*c)[kLpcOrder],    \
                           const int16_t (*past)[kLpcOrder], const int16_t* inv)

G729_DECLARE_LPC_ANALYSIS_VARIANTS(_SSE2);
G729_DECLARE_LPC_ANALYSIS_VARIANTS(_SSE3);
G729_DECLARE_LPC_ANALYSIS_VARIANTS(_SSSE3);
G729_DECLARE_LPC_ANALYSIS_VARIANTS(_SSE41);
G729_DECLARE_LPC_ANALYSIS_VARIANTS(_AVX);

// The LSF composition (the decoders' last step) and the predictor target (the
// quantisers' and the residual's first) of each slot: the speech and
// comfort-noise LSF decoders, the residual after an erased frame and the
// comfort-noise quantiser of a slot call these.
using G729ComposeLsfFn = PrimitiveStatus (*)(const int16_t (*)[kLpcOrder], const int16_t*,
                                             const int16_t*, G729LsfPredictorMemory*, int16_t*);
inline constexpr G729ComposeLsfFn kComposeLsfBuilds[kDispatchSlots] = {
    &G729ComposeLsf,       &G729ComposeLsf_SSE2,  &G729ComposeLsf_SSE3,
    &G729ComposeLsf_SSSE3, &G729ComposeLsf_SSE41, &G729ComposeLsf_AVX};
inline constexpr G729LspMaPredictFn kLspMaPredictBuilds[kDispatchSlots] = {
    &G729LspMaPredict,       &G729LspMaPredict_SSE2,  &G729LspMaPredict_SSE3,
    &G729LspMaPredict_SSSE3, &G729LspMaPredict_SSE41, &G729LspMaPredict_AVX};

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_LPC_ANALYSIS_VARIANTS_H_
