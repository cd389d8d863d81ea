// SSE3 build of the lag correlations of the windowed autocorrelation (built with the SSE3 flag).
#define G729_SIMD_LEVEL 2
#define G729_SIMD_SUFFIX _SSE3
#include "codec/g729/x86/lag_correlation_simd_body.h"
