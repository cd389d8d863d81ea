// SSE3 variant of the decoder's synthesis filter with 24 fractional bits (built with the SSE3 flag).
#define G729_SIMD_LEVEL 2
#define G729_SIMD_SUFFIX _SSE3
#include "codec/g729/x86/wide_synthesis_simd_body.h"
