// AVX build of the lag correlations of the windowed autocorrelation (built with the AVX flag).
#define G729_SIMD_LEVEL 5
#define G729_SIMD_SUFFIX _AVX
#include "codec/g729/x86/lag_correlation_simd_body.h"
