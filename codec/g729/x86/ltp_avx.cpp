// AVX build of the fractional-delay long-term post-filter and its kernels
// (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/ltp_simd_body.h"
