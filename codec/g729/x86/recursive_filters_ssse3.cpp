// SSSE3 variants of the synthesis filters and the high-pass filter (built with the SSSE3 flag).
#define G729_SIMD_LEVEL 3
#define G729_SIMD_SUFFIX _SSSE3
#include "codec/g729/x86/recursive_filters_simd_body.h"
