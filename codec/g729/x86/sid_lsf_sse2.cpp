// SSE2 builds of the comfort-noise LSF quantiser's steps (built with the SSE2 flag).
#define G729_SIMD_LEVEL 1
#define G729_SIMD_SUFFIX _SSE2
#include "codec/g729/x86/sid_lsf_simd_body.h"
