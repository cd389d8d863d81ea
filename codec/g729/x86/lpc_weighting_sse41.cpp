// SSE4.1 variants of the bandwidth expansion, lag window, comfort-noise filter comparison and weighting filter (built with the SSE4.1 flag).
#define G729_SIMD_LEVEL 4
#define G729_SIMD_SUFFIX _SSE41
#include "codec/g729/x86/lpc_weighting_simd_body.h"
