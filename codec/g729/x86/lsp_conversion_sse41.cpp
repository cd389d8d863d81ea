// SSE4.1 builds of the conversions between line spectral pairs and frequencies (built with the SSE4.1 flag).
#define G729_SIMD_LEVEL 4
#define G729_SIMD_SUFFIX _SSE41
#include "codec/g729/x86/lsp_conversion_simd_body.h"
