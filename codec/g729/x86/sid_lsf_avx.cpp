// AVX builds of the comfort-noise LSF quantiser's steps (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/sid_lsf_simd_body.h"
