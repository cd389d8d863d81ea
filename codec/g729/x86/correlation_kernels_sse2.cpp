// SSE2 builds of the correlation kernels (built with the SSE2 flag).
#define G729_SIMD_LEVEL 1
#define G729_SIMD_SUFFIX _SSE2
#include "codec/g729/x86/correlation_kernels_simd_body.h"
