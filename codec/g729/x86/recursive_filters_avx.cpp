// AVX variants of the synthesis filters and the high-pass filter (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/recursive_filters_simd_body.h"
