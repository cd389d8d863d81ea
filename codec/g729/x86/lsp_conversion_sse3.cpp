// SSE3 builds of the conversions between line spectral pairs and frequencies (built with the SSE3 flag).
#define G729_SIMD_LEVEL 2
#define G729_SIMD_SUFFIX _SSE3
#include "codec/g729/x86/lsp_conversion_simd_body.h"
