// SSSE3 builds of the correlation kernels (built with the SSSE3 flag).
#define G729_SIMD_LEVEL 3
#define G729_SIMD_SUFFIX _SSSE3
#include "codec/g729/x86/correlation_kernels_simd_body.h"
