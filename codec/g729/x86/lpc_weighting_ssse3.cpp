// SSSE3 variants of the bandwidth expansion, lag window, comfort-noise filter comparison and weighting filter (built with the SSSE3 flag).
#define G729_SIMD_LEVEL 3
#define G729_SIMD_SUFFIX _SSSE3
#include "codec/g729/x86/lpc_weighting_simd_body.h"
