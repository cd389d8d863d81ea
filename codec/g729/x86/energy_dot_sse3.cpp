// SSE3 builds of the energy and dot-product kernels (built with the SSE3 flag).
#define G729_SIMD_LEVEL 2
#define G729_SIMD_SUFFIX _SSE3
#include "codec/g729/x86/energy_dot_simd_body.h"
