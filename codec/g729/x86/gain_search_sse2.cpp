// SSE2 copy of the gain codebook search (built with the SSE2 flag).
#define G729_SIMD_LEVEL 1
#define G729_SIMD_SUFFIX _SSE2
#include "codec/g729/x86/gain_search_simd_body.h"
