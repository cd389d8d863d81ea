// SSE2 build of the normalised correlation of the closed-loop pitch search (built with the SSE2 flag).
#define G729_SIMD_LEVEL 1
#define G729_SIMD_SUFFIX _SSE2
#include "codec/g729/x86/closed_loop_simd_body.h"
