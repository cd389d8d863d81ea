// AVX variants of the element-wise products and the weighted sum (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/weighted_sums_simd_body.h"
