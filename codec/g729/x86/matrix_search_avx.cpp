// AVX build of the codebook searches of the multi-rate modes (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/matrix_search_simd_body.h"
