// Processor variants (SSE2 ... AVX) of the recursive filters: the order-10
// synthesis filters 1/A(z) and the high-pass filter, one set per source file
// recursive_filters_<level>.cpp. Same checks, check order, statuses and
// outputs as the generic bodies (lpc_lsp.h, high_pass_filter.h), bit for bit.
#ifndef CODEC_G729_PRIMITIVES_RECURSIVE_FILTER_VARIANTS_H_
#define CODEC_G729_PRIMITIVES_RECURSIVE_FILTER_VARIANTS_H_

#include <cstdint>

#include "codec/g729/primitives/high_pass_filter.h"
#include "codec/g729/status.h"

namespace g729 {

// Pastes the suffix S onto each name, so the argument _SSE2 yields G729SynthesisFilter_SSE2 and
// its siblings. The last declaration has no semicolon; the line that uses the macro supplies it. A
// parameter changed here must change in the definitions of every level too: these are free
// functions, so a mismatch merely declares another overload, and a call to it fails only when
// linking.
#define G729_DECLARE_RECURSIVE_FILTER_VARIANTS(S)                                                  \
  PrimitiveStatus G729SynthesisFilter##S(const int16_t* a, const int16_t* x, int16_t* y,           \
                                         int32_t len, int32_t scale, const int16_t* memory);       \
  PrimitiveStatus G729SynthesisFilterOverflow##S(const int16_t* a, int16_t* signal, int32_t len,   \
                                                 int32_t scale, const int16_t* memory);            \
  PrimitiveStatus G729SynthesisFilterInPlace##S(const int16_t* a, int16_t* signal, int32_t len,    \
                                                int32_t scale, const int16_t* memory);             \
  PrimitiveStatus G729SynthesisFilterOrder##S(const int16_t* a, int32_t order, const int16_t* x,   \
                                              int16_t* y, int32_t len, const int16_t* memory);     \
  PrimitiveStatus G729SynthesisFilterOrderOverflow##S(const int16_t* a, int32_t order,             \
                                                      int16_t* signal, int32_t len,                \
                                                      const int16_t* memory);                      \
  PrimitiveStatus G729SynthesisFilterNoMem##S(const int16_t* a, int16_t* y, int32_t len,           \
                                              int32_t scale);                                      \
  PrimitiveStatus G729HighPassFilter##S(int16_t* signal, int32_t length, int32_t scale,            \
                                        G729HighPassState* state)

// The underscore belongs to the argument, because ## joins the tokens with nothing between them.
// These lines emit no code, so a source file built for a lower instruction set can include them,
// but calling a variant needs a processor that has its level.
G729_DECLARE_RECURSIVE_FILTER_VARIANTS(_SSE2);
G729_DECLARE_RECURSIVE_FILTER_VARIANTS(_SSE3);
G729_DECLARE_RECURSIVE_FILTER_VARIANTS(_SSSE3);
G729_DECLARE_RECURSIVE_FILTER_VARIANTS(_SSE41);
G729_DECLARE_RECURSIVE_FILTER_VARIANTS(_AVX);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_RECURSIVE_FILTER_VARIANTS_H_
