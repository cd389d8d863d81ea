// SSE3 variant of the adaptive-codebook vector decoding (built with the SSE3 flag).
#define G729_SIMD_LEVEL 2
#define G729_SIMD_SUFFIX _SSE3
#include "codec/g729/x86/adaptive_vector_simd_body.h"
