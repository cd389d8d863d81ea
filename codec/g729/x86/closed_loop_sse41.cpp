// SSE4.1 build of the normalised correlation of the closed-loop pitch search (built with the SSE4.1 flag).
#define G729_SIMD_LEVEL 4
#define G729_SIMD_SUFFIX _SSE41
#include "codec/g729/x86/closed_loop_simd_body.h"
