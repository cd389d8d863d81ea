// SSE4.1 variant of the decoder's synthesis filter with 24 fractional bits (built with the SSE4.1 flag).
#define G729_SIMD_LEVEL 4
#define G729_SIMD_SUFFIX _SSE41
#include "codec/g729/x86/wide_synthesis_simd_body.h"
