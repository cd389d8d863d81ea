// Processor builds (SSE2 ... AVX) of the codebook searches of the
// multi-rate modes, one set per source file x86/matrix_search_<level>.cpp.
// The two-pulse search is kernels/matrix_search_core.h over vector steps
// (the same code vector, filtered vector, signs and index as the generic
// primitive for every input).
#ifndef CODEC_G729_PRIMITIVES_MULTIRATE_SEARCH_VARIANTS_H_
#define CODEC_G729_PRIMITIVES_MULTIRATE_SEARCH_VARIANTS_H_

#include <cstdint>

#include "codec/g729/status.h"

namespace g729 {

#define G729_DECLARE_MULTIRATE_SEARCH_VARIANTS(S)                                                \
  PrimitiveStatus G729FixedCodebookSearchMatrix##S(const int16_t* d, const int16_t* h,           \
                                                   int16_t* code, int16_t* y, int16_t* sign,     \
                                                   int16_t* index)

G729_DECLARE_MULTIRATE_SEARCH_VARIANTS(_SSE2);
G729_DECLARE_MULTIRATE_SEARCH_VARIANTS(_SSE3);
G729_DECLARE_MULTIRATE_SEARCH_VARIANTS(_SSSE3);
G729_DECLARE_MULTIRATE_SEARCH_VARIANTS(_SSE41);
G729_DECLARE_MULTIRATE_SEARCH_VARIANTS(_AVX);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_MULTIRATE_SEARCH_VARIANTS_H_
