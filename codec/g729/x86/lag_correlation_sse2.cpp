// SSE2 build of the lag correlations of the windowed autocorrelation (built with the SSE2 flag).
#define G729_SIMD_LEVEL 1
#define G729_SIMD_SUFFIX _SSE2
#include "codec/g729/x86/lag_correlation_simd_body.h"
