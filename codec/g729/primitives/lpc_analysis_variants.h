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
                                   int16_t* lsf)

G729_DECLARE_LPC_ANALYSIS_VARIANTS(_SSE2);
G729_DECLARE_LPC_ANALYSIS_VARIANTS(_SSE3);
G729_DECLARE_LPC_ANALYSIS_VARIANTS(_SSSE3);
G729_DECLARE_LPC_ANALYSIS_VARIANTS(_SSE41);
G729_DECLARE_LPC_ANALYSIS_VARIANTS(_AVX);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_LPC_ANALYSIS_VARIANTS_H_
