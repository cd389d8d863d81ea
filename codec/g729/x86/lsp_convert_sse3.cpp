// SSE3 variant of the conversion of line spectral pairs to the LPC filter
// (built with the SSE3 flag).
#define G729_SIMD_LEVEL 2
#define G729_SIMD_SUFFIX _SSE3
#include "codec/g729/x86/lsp_convert_simd_body.h"
