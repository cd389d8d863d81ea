// SSE3 variants of the bandwidth expansion, lag window, comfort-noise filter comparison and weighting filter (built with the SSE3 flag).
#define G729_SIMD_LEVEL 2
#define G729_SIMD_SUFFIX _SSE3
#include "codec/g729/x86/lpc_weighting_simd_body.h"
