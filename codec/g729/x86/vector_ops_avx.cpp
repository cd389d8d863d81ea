// AVX variants of the vector primitives (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/vector_ops_simd_body.h"
