// SSSE3 variant of the conversion of line spectral pairs to the LPC filter
// (built with the SSSE3 flag).
#define G729_SIMD_LEVEL 3
#define G729_SIMD_SUFFIX _SSSE3
#include "codec/g729/x86/lsp_convert_simd_body.h"
