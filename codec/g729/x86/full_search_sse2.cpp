// SSE2 build of the full-rate algebraic codebook search (built with the SSE2 flag).
#define G729_SIMD_LEVEL 1
#define G729_SIMD_SUFFIX _SSE2
#include "codec/g729/x86/full_search_simd_body.h"
