// SSE4.1 variants of the synthesis filters and the high-pass filter (built with the SSE4.1 flag).
#define G729_SIMD_LEVEL 4
#define G729_SIMD_SUFFIX _SSE41
#include "codec/g729/x86/recursive_filters_simd_body.h"
