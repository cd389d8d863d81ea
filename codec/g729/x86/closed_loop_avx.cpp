// AVX build of the normalised correlation of the closed-loop pitch search (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/closed_loop_simd_body.h"
