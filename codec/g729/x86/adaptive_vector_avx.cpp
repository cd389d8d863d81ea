// AVX variant of the adaptive-codebook vector decoding (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/adaptive_vector_simd_body.h"
