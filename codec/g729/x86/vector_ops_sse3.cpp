// SSE3 variants of the vector primitives (built with the SSE3 flag).
#define G729_SIMD_LEVEL 2
#define G729_SIMD_SUFFIX _SSE3
#include "codec/g729/x86/vector_ops_simd_body.h"
