// SSSE3 builds of the comfort-noise excitation and the inverse square root (built with the SSSE3 flag).
#define G729_SIMD_LEVEL 3
#define G729_SIMD_SUFFIX _SSSE3
#include "codec/g729/x86/comfort_noise_simd_body.h"
