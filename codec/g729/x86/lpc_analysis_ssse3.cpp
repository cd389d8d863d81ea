// SSSE3 variants of the Levinson-Durbin recursion (built with the SSSE3 flag).
#define G729_SIMD_LEVEL 3
#define G729_SIMD_SUFFIX _SSSE3
#include "codec/g729/x86/lpc_analysis_simd_body.h"
