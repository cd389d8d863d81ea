// AVX builds of the conversions between line spectral pairs and frequencies (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/lsp_conversion_simd_body.h"
