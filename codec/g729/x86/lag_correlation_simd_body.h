// One processor level of the lag correlations of the windowed
// autocorrelation (see kernels/lag_correlation_variants.h). Included once by
// each lag_correlation_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ...
// 5 AVX) and G729_SIMD_SUFFIX and is compiled with that level's flag.
#include <cstdint>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/lag_correlation_variants.h"
#include "codec/g729/kernels/multirate_kernels.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

G729_SIMD_ENTRY void G729_V(G729WindowedAutocorrelationKernel)(const int16_t* x, int32_t count,
                                                               int32_t* r, int32_t lags) {
  for (int32_t k = 0; k < lags; ++k) {
    __m128i acc = _mm_setzero_si128();
    int32_t j = 0;
    for (; j + 8 <= count; j += 8) acc = AddPairSums64(acc, _mm_madd_epi16(Load(x + j), Load(x + j - k)));
    alignas(16) int64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
    int64_t sum = lanes[0] + lanes[1];
    for (; j < count; ++j) sum += static_cast<int32_t>(x[j]) * x[j - k];
    r[k] = Sat32(sum);
  }
}

#else  // !G729_SIMD_AVAILABLE: the generic body under this level's name.

void G729_V(G729WindowedAutocorrelationKernel)(const int16_t* x, int32_t count, int32_t* r,
                                               int32_t lags) {
  G729WindowedAutocorrelationKernel(x, count, r, lags);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
