// SSE3 build of the codebook searches of the multi-rate modes (built with the SSE3 flag).
#define G729_SIMD_LEVEL 2
#define G729_SIMD_SUFFIX _SSE3
#include "codec/g729/x86/matrix_search_simd_body.h"
