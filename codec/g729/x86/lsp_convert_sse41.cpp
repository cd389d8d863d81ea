// SSE4.1 variant of the conversion of line spectral pairs to the LPC filter
// (built with the SSE4.1 flag).
#define G729_SIMD_LEVEL 4
#define G729_SIMD_SUFFIX _SSE41
#include "codec/g729/x86/lsp_convert_simd_body.h"
