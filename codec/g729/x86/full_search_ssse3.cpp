// SSSE3 build of the full-rate algebraic codebook search (built with the SSSE3 flag).
#define G729_SIMD_LEVEL 3
#define G729_SIMD_SUFFIX _SSSE3
#include "codec/g729/x86/full_search_simd_body.h"
