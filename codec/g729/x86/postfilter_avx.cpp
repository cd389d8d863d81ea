// AVX build of the reduced long-term post-filter (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/postfilter_simd_body.h"
