// AVX builds of the energy and dot-product kernels (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/energy_dot_simd_body.h"
