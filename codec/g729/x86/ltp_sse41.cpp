// SSE4.1 build of the fractional-delay long-term post-filter and its kernels
// (built with the SSE4.1 flag).
#define G729_SIMD_LEVEL 4
#define G729_SIMD_SUFFIX _SSE41
#include "codec/g729/x86/ltp_simd_body.h"
