// One processor level of the normalised correlation of the closed-loop pitch
// search (see kernels/closed_loop_variants.h). Included once by each
// closed_loop_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX)
// and G729_SIMD_SUFFIX and is compiled with that level's flag.
#include <cstdint>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/closed_loop_variants.h"
#include "codec/g729/kernels/correlation_kernels_variants.h"
#include "codec/g729/kernels/energy_dot_variants.h"
#include "codec/g729/kernels/pitch_kernels.h"
#include "codec/g729/primitives/comfort_noise_variants.h"
#include "codec/g729/primitives/excitation_types.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729NormalizedCorrelation)(const int16_t* exc,
                                                                  const int16_t* x,
                                                                  const int16_t* h, int32_t tLo,
                                                                  int32_t tHi, int16_t* corr,
                                                                  int32_t length) {
  constexpr int32_t kLen = kG729SubframeLength;
  if (length < 1 || length > kLen) return StatusBadLength;
  if (tHi < tLo) return StatusRangeError;
  // Other lengths than a whole subframe take the generic body.
  if (length != kLen) return G729NormalizedCorrelation(exc, x, h, tLo, tHi, corr, length);
  alignas(16) int16_t f[kLen];
  int32_t k = -tLo;
  G729_V(G729Convolve)(exc + k, h, f, kLen, 12);

  int32_t energy = 0;
  G729_V(VecEnergy16)(f, kLen, 0, &energy);
  int32_t productShift = 12;
  int32_t firstShift = 0;
  if (energy > 33554432) {
    for (int32_t j = 0; j < kLen; j += 8) Store(f + j, _mm_srai_epi16(Load(f + j), 2));
    productShift = 14;
    firstShift = 2;
  }
  const __m128i shift = _mm_cvtsi32_si128(productShift);

  for (int32_t t = tLo; t <= tHi; ++t) {
    G729_V(VecEnergy16)(f, kLen, 0, &energy);
    int32_t inv = energy > 1073741823 ? kMax32 : energy * 2;
    G729_V(G729InvSqrt32)(&inv, 1);
    int32_t c = 0;
    G729_V(VecDot16)(x, f, kLen, &c);
    corr[t - tLo] = Wrap16(Mpy32(WrapShl32(c, 1), inv));

    if (t != tHi) {
      --k;
      const int32_t e = exc[k];
      const __m128i sample = _mm_set1_epi16(static_cast<int16_t>(e));
      // f[j] = f[j-1] + (e * h[j] >> shift), both saturated to 16 bits, for
      // j = 39 down to 1: blocks from the top, each read before the block
      // below it is written.
      for (int32_t j = kLen - 8; j >= 0; j -= 8) {
        const __m128i taps = Load(h + j);
        const __m128i lo = _mm_mullo_epi16(sample, taps), hi = _mm_mulhi_epi16(sample, taps);
        const __m128i term = _mm_packs_epi32(_mm_sra_epi32(_mm_unpacklo_epi16(lo, hi), shift),
                                             _mm_sra_epi32(_mm_unpackhi_epi16(lo, hi), shift));
        // f[j - 1 .. j + 6]; lane 0 of the lowest block is replaced below.
        const __m128i previous = j == 0 ? _mm_slli_si128(Load(f), 2) : Load(f + j - 1);
        Store(f + j, _mm_adds_epi16(previous, term));
      }
      f[0] = static_cast<int16_t>(e >> firstShift);
    }
  }
  return StatusOk;
}

#else  // !G729_SIMD_AVAILABLE: the generic body under this level's name.

PrimitiveStatus G729_V(G729NormalizedCorrelation)(const int16_t* exc, const int16_t* x,
                                                  const int16_t* h, int32_t tLo, int32_t tHi,
                                                  int16_t* corr, int32_t length) {
  return G729NormalizedCorrelation(exc, x, h, tLo, tHi, corr, length);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
