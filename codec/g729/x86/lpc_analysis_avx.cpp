// AVX variants of the Levinson-Durbin recursion (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/lpc_analysis_simd_body.h"
