// SSE4.1 build of the lag correlations of the windowed autocorrelation (built with the SSE4.1 flag).
#define G729_SIMD_LEVEL 4
#define G729_SIMD_SUFFIX _SSE41
#include "codec/g729/x86/lag_correlation_simd_body.h"
