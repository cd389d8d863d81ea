// One processor level of the conversions between line spectral pairs and
// frequencies: the scalar sources of primitives/lsp_conversion_variants.h
// compiled with this level's flag, the conversion to cosines calling this
// level's table kernel. Included once by each lsp_conversion_<level>.cpp,
// which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX) and G729_SIMD_SUFFIX.
#include <cstdint>

#include "codec/g729/primitives/lsp_conversion_variants.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729LsfToLspKernel)(const int16_t* slope, int32_t shift,
                                                           const int16_t* freq, int16_t* lsp) {
  return LsfToLspKernelBody(slope, shift, freq, lsp);
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729LsfToLsp)(const int16_t* lsf, int16_t* lsp) {
  return LsfToLspWith<G729_V(G729LsfToLspKernel)>(lsf, lsp);
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729LspToLsf)(const int16_t* lsp, int16_t* lsf) {
  return LspToLsfBody(lsp, lsf);
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729LspToLsfNormalized)(const int16_t* lsp, int16_t* lsf) {
  return LspToLsfNormalizedBody(lsp, lsf);
}

}  // namespace g729
