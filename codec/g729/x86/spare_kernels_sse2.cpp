// SSE2 build of the kernels no frame function calls (built with the SSE2 flag).
#define G729_SIMD_LEVEL 1
#define G729_SIMD_SUFFIX _SSE2
#include "codec/g729/x86/spare_kernels_simd_body.h"
