// SSE2 variants of the element-wise products and the weighted sum (built with the SSE2 flag).
#define G729_SIMD_LEVEL 1
#define G729_SIMD_SUFFIX _SSE2
#include "codec/g729/x86/weighted_sums_simd_body.h"
