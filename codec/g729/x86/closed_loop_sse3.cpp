// SSE3 build of the normalised correlation of the closed-loop pitch search (built with the SSE3 flag).
#define G729_SIMD_LEVEL 2
#define G729_SIMD_SUFFIX _SSE3
#include "codec/g729/x86/closed_loop_simd_body.h"
