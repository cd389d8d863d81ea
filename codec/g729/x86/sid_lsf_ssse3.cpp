// SSSE3 builds of the comfort-noise LSF quantiser's steps (built with the SSSE3 flag).
#define G729_SIMD_LEVEL 3
#define G729_SIMD_SUFFIX _SSSE3
#include "codec/g729/x86/sid_lsf_simd_body.h"
