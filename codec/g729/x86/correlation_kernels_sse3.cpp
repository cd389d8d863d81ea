// SSE3 builds of the correlation kernels (built with the SSE3 flag).
#define G729_SIMD_LEVEL 2
#define G729_SIMD_SUFFIX _SSE3
#include "codec/g729/x86/correlation_kernels_simd_body.h"
