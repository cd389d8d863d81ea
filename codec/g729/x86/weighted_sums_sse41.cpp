// SSE4.1 variants of the element-wise products and the weighted sum (built with the SSE4.1 flag).
#define G729_SIMD_LEVEL 4
#define G729_SIMD_SUFFIX _SSE41
#include "codec/g729/x86/weighted_sums_simd_body.h"
