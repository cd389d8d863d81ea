// SSE4.1 builds of the comfort-noise LSF quantiser's steps (built with the SSE4.1 flag).
#define G729_SIMD_LEVEL 4
#define G729_SIMD_SUFFIX _SSE41
#include "codec/g729/x86/sid_lsf_simd_body.h"
