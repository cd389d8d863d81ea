// SSE3 variants of the residual filter, the pre-emphasis and the LSP interpolation (built with
// the SSE3 flag).
#define G729_SIMD_LEVEL 2
#define G729_SIMD_SUFFIX _SSE3
#include "codec/g729/x86/lpc_filters_simd_body.h"
