// SSSE3 builds of the conversions between line spectral pairs and frequencies (built with the SSSE3 flag).
#define G729_SIMD_LEVEL 3
#define G729_SIMD_SUFFIX _SSSE3
#include "codec/g729/x86/lsp_conversion_simd_body.h"
