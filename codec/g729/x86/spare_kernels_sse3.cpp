// SSE3 build of the kernels no frame function calls (built with the SSE3 flag).
#define G729_SIMD_LEVEL 2
#define G729_SIMD_SUFFIX _SSE3
#include "codec/g729/x86/spare_kernels_simd_body.h"
