// SSE3 variants of the synthesis filters and the high-pass filter (built with the SSE3 flag).
#define G729_SIMD_LEVEL 2
#define G729_SIMD_SUFFIX _SSE3
#include "codec/g729/x86/recursive_filters_simd_body.h"
