// AVX variant of the conversion of line spectral pairs to the LPC filter
// (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/lsp_convert_simd_body.h"
