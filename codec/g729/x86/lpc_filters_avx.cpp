// AVX variants of the residual filter, the pre-emphasis and the LSP interpolation (built with
// the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/lpc_filters_simd_body.h"
