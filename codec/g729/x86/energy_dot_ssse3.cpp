// SSSE3 builds of the energy and dot-product kernels (built with the SSSE3 flag).
#define G729_SIMD_LEVEL 3
#define G729_SIMD_SUFFIX _SSSE3
#include "codec/g729/x86/energy_dot_simd_body.h"
