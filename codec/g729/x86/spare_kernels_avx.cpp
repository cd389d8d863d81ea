// AVX build of the kernels no frame function calls (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/spare_kernels_simd_body.h"
