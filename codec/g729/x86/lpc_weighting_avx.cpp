// AVX variants of the bandwidth expansion, lag window, comfort-noise filter comparison and weighting filter (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/lpc_weighting_simd_body.h"
