// SSE4.1 variant of the adaptive-codebook vector decoding (built with the SSE4.1 flag).
#define G729_SIMD_LEVEL 4
#define G729_SIMD_SUFFIX _SSE41
#include "codec/g729/x86/adaptive_vector_simd_body.h"
