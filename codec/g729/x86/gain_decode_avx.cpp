// AVX build of the gain prediction (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/gain_decode_simd_body.h"
