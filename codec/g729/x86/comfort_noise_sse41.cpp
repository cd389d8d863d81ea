// SSE4.1 builds of the comfort-noise excitation and the inverse square root (built with the SSE4.1 flag).
#define G729_SIMD_LEVEL 4
#define G729_SIMD_SUFFIX _SSE41
#include "codec/g729/x86/comfort_noise_simd_body.h"
