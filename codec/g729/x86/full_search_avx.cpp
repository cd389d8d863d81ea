// AVX build of the full-rate algebraic codebook search (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/full_search_simd_body.h"
