// SSE3 builds of the comfort-noise LSF quantiser's steps (built with the SSE3 flag).
#define G729_SIMD_LEVEL 2
#define G729_SIMD_SUFFIX _SSE3
#include "codec/g729/x86/sid_lsf_simd_body.h"
