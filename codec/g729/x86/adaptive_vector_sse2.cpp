// SSE2 variant of the adaptive-codebook vector decoding (built with the SSE2 flag).
#define G729_SIMD_LEVEL 1
#define G729_SIMD_SUFFIX _SSE2
#include "codec/g729/x86/adaptive_vector_simd_body.h"
