// SSE2 builds of the conversions between line spectral pairs and frequencies (built with the SSE2 flag).
#define G729_SIMD_LEVEL 1
#define G729_SIMD_SUFFIX _SSE2
#include "codec/g729/x86/lsp_conversion_simd_body.h"
