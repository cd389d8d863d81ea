// SSE2 builds of the gain prediction and of the gain history update (built with the SSE2 flag).
#define G729_SIMD_LEVEL 1
#define G729_SIMD_SUFFIX _SSE2
#include "codec/g729/x86/gain_decode_simd_body.h"
