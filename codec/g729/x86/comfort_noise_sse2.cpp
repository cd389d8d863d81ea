// SSE2 builds of the comfort-noise excitation and the inverse square root (built with the SSE2 flag).
#define G729_SIMD_LEVEL 1
#define G729_SIMD_SUFFIX _SSE2
#include "codec/g729/x86/comfort_noise_simd_body.h"
