// SSSE3 build of the lag correlations of the windowed autocorrelation (built with the SSSE3 flag).
#define G729_SIMD_LEVEL 3
#define G729_SIMD_SUFFIX _SSSE3
#include "codec/g729/x86/lag_correlation_simd_body.h"
