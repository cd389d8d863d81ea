// SSE2 build of the codebook searches of the multi-rate modes (built with the SSE2 flag).
#define G729_SIMD_LEVEL 1
#define G729_SIMD_SUFFIX _SSE2
#include "codec/g729/x86/matrix_search_simd_body.h"
