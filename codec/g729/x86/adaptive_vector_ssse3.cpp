// SSSE3 variant of the adaptive-codebook vector decoding (built with the SSSE3 flag).
#define G729_SIMD_LEVEL 3
#define G729_SIMD_SUFFIX _SSSE3
#include "codec/g729/x86/adaptive_vector_simd_body.h"
