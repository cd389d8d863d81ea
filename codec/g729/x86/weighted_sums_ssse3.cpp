// SSSE3 variants of the element-wise products and the weighted sum (built with the SSSE3 flag).
#define G729_SIMD_LEVEL 3
#define G729_SIMD_SUFFIX _SSSE3
#include "codec/g729/x86/weighted_sums_simd_body.h"
