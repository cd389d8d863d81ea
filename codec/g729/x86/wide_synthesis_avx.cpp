// AVX variant of the decoder's synthesis filter with 24 fractional bits (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/wide_synthesis_simd_body.h"
