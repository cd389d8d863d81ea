// Processor variants (SSE2 ... AVX) of the residual filter, the pre-emphasis
// and the LSP interpolation, one set per source file lpc_filters_<level>.cpp.
// Same checks, check order, statuses and outputs as the generic bodies in
// lpc_lsp.h, bit for bit.
#ifndef CODEC_G729_PRIMITIVES_LPC_FILTER_VARIANTS_H_
#define CODEC_G729_PRIMITIVES_LPC_FILTER_VARIANTS_H_

#include <cstdint>

#include "codec/g729/status.h"

namespace g729 {

#define G729_DECLARE_LPC_FILTER_VARIANTS(S)                                                      \
  PrimitiveStatus G729ResidualFilter##S(const int16_t* x, const int16_t* a, int16_t* y);         \
  PrimitiveStatus G729ResidualFilterOrder##S(const int16_t* a, int32_t order, const int16_t* x,  \
                                             int16_t* y, int32_t len);                           \
  PrimitiveStatus G729PreEmphasis##S(int32_t g, const int16_t* x, int16_t* y, int32_t len,       \
                                     int16_t* memory);                                           \
  PrimitiveStatus G729InterpolateLsp##S(const int16_t* a, const int16_t* b, int16_t* out,        \
                                        int32_t count)

G729_DECLARE_LPC_FILTER_VARIANTS(_SSE2);
G729_DECLARE_LPC_FILTER_VARIANTS(_SSE3);
G729_DECLARE_LPC_FILTER_VARIANTS(_SSSE3);
G729_DECLARE_LPC_FILTER_VARIANTS(_SSE41);
G729_DECLARE_LPC_FILTER_VARIANTS(_AVX);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_LPC_FILTER_VARIANTS_H_
