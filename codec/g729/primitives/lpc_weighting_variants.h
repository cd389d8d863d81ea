// Processor variants (SSE2 ... AVX) of the bandwidth expansion, the lag
// window, the two routines of the comfort-noise filter comparison (the 16-bit
// autocorrelation of a coefficient vector and the self-scaling dot product)
// and the perceptual weighting filter, one set per source file
// x86/lpc_weighting_<level>.cpp. Same checks, check order, statuses and
// outputs as the generic bodies in lpc_lsp.h, bit for bit.
//
// Which slot runs which body:
//   G729WeightLpc            generic; SSE2; SSE3; the SSSE3 body for SSSE3,
//                            SSE4.1 and AVX (the rounded product is one
//                            SSSE3 instruction, which the later levels add
//                            nothing to);
//   G729DotProductAutoScale  generic; the SSE2 body for SSE2 and SSE3; the
//                            SSSE3 body for SSSE3, SSE4.1 and AVX;
//   the other three          one body per slot.
#ifndef CODEC_G729_PRIMITIVES_LPC_WEIGHTING_VARIANTS_H_
#define CODEC_G729_PRIMITIVES_LPC_WEIGHTING_VARIANTS_H_

#include <cstdint>

#include "codec/g729/status.h"

namespace g729 {

#define G729_DECLARE_LPC_WEIGHTING_VARIANTS(S)                                                   \
  PrimitiveStatus G729LagWindow##S(int32_t* r, int32_t count);                                   \
  PrimitiveStatus G729AutocorrelationNorm16##S(const int16_t* x, int32_t len, int16_t* r,        \
                                               int32_t count, int32_t* norm);                    \
  PrimitiveStatus G729WeightingFilter##S(const int16_t* coefficients, const int16_t* x,          \
                                         int16_t* y, int16_t* memory)
#define G729_DECLARE_WEIGHT_LPC_VARIANT(S)                                                       \
  PrimitiveStatus G729WeightLpc##S(const int16_t* a, int16_t gamma, int16_t* ap, int32_t count,  \
                                   int32_t shift)
#define G729_DECLARE_AUTO_SCALE_VARIANT(S)                                                       \
  PrimitiveStatus G729DotProductAutoScale##S(const int16_t* x, const int16_t* y, int32_t count,  \
                                             int32_t* value, int32_t* shift)

G729_DECLARE_LPC_WEIGHTING_VARIANTS(_SSE2);
G729_DECLARE_LPC_WEIGHTING_VARIANTS(_SSE3);
G729_DECLARE_LPC_WEIGHTING_VARIANTS(_SSSE3);
G729_DECLARE_LPC_WEIGHTING_VARIANTS(_SSE41);
G729_DECLARE_LPC_WEIGHTING_VARIANTS(_AVX);
G729_DECLARE_WEIGHT_LPC_VARIANT(_SSE2);
G729_DECLARE_WEIGHT_LPC_VARIANT(_SSE3);
G729_DECLARE_WEIGHT_LPC_VARIANT(_SSSE3);
G729_DECLARE_AUTO_SCALE_VARIANT(_SSE2);
G729_DECLARE_AUTO_SCALE_VARIANT(_SSSE3);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_LPC_WEIGHTING_VARIANTS_H_
