// AVX builds of the comfort-noise excitation and the inverse square root (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/comfort_noise_simd_body.h"
