// One processor level of the normalised correlation of the closed-loop pitch
// search (see kernels/closed_loop_variants.h). Included once by each
// closed_loop_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX)
// and G729_SIMD_SUFFIX and is compiled with that level's flag.
#include <cstdint>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/closed_loop_variants.h"
#include "codec/g729/kernels/correlation_kernels_variants.h"
#include "codec/g729/kernels/energy_dot_variants.h"
#include "codec/g729/kernels/lag_select_core.h"
#include "codec/g729/kernels/pitch_kernels.h"
#include "codec/g729/primitives/comfort_noise_variants.h"
#include "codec/g729/primitives/excitation_types.h"
#include "codec/g729/primitives/tables_pitch.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

// G729ExcitationUpdate over 40 samples with the product shift in `shift`'s
// low lane: f[j] = f[j-1] + (e * h[j] >> shift), both saturated to 16 bits,
// for j = 39 down to 1: blocks from the top, each read before the block below
// it is written; then f[0] = e >> scaling.
inline void ExcitationUpdate40(const int16_t* h, int16_t* f, int32_t e, __m128i shift,
                               int32_t scaling) {
  const int16_t e16 = Wrap16(e);
  const __m128i sample = _mm_set1_epi16(e16);
  for (int32_t j = kG729SubframeLength - 8; j >= 0; j -= 8) {
    const __m128i taps = Load(h + j);
    const __m128i lo = _mm_mullo_epi16(sample, taps), hi = _mm_mulhi_epi16(sample, taps);
    const __m128i term = _mm_packs_epi32(_mm_sra_epi32(_mm_unpacklo_epi16(lo, hi), shift),
                                         _mm_sra_epi32(_mm_unpackhi_epi16(lo, hi), shift));
    // f[j - 1 .. j + 6]; lane 0 of the lowest block is replaced below.
    const __m128i previous = j == 0 ? _mm_slli_si128(Load(f), 2) : Load(f + j - 1);
    Store(f + j, _mm_adds_epi16(previous, term));
  }
  f[0] = static_cast<int16_t>(e16 >> scaling);
}

}  // namespace

#if G729_SIMD_LEVEL >= 4
G729_SIMD_ENTRY void G729_V(G729ExcitationUpdate40Shift13)(const int16_t* h, int16_t* s,
                                                           int32_t e) {
  ExcitationUpdate40(h, s, e, _mm_cvtsi32_si128(13), 1);
}

G729_SIMD_ENTRY void G729_V(G729ExcitationUpdate40Shift15)(const int16_t* h, int16_t* s,
                                                           int32_t e) {
  ExcitationUpdate40(h, s, e, _mm_cvtsi32_si128(15), 3);
}
#endif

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
      ExcitationUpdate40(h, f, exc[k], shift, firstShift);
    }
  }
  return StatusOk;
}

#if G729_SIMD_LEVEL == 1 || G729_SIMD_LEVEL == 3
// The eight products of the interpolation filter by one multiply-add: the
// values p[o + 1 .. o + 8] against the taps in the matching order, the pair
// sums and their total wrapping at 32 bits as the generic sum does.
G729_SIMD_ENTRY int16_t G729_V(G729InterpolateCorrelation)(const int16_t* p, int32_t f) {
  const int16_t* c = G729InterpolationFilterCorrelation;
  int32_t o = 0;
  if (f < 0) {
    f += 3;
    o = -1;
  }
  const __m128i taps = _mm_setr_epi16(c[9 + f], c[6 + f], c[3 + f], c[f], c[3 - f], c[6 - f],
                                      c[9 - f], c[12 - f]);
  __m128i s = _mm_madd_epi16(Load(p + 1 + o), taps);
#if G729_SIMD_LEVEL >= 3
  s = _mm_hadd_epi32(s, s);
  s = _mm_hadd_epi32(s, s);
#else
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
#endif
  return Wrap16((static_cast<int64_t>(_mm_cvtsi128_si32(s)) + 16384) >> 15);
}
#endif

#else  // !G729_SIMD_AVAILABLE: the generic body under this level's name.

#if G729_SIMD_LEVEL >= 4
void G729_V(G729ExcitationUpdate40Shift13)(const int16_t* h, int16_t* s, int32_t e) {
  G729ExcitationUpdate(h, s, kG729SubframeLength, e, 13, 1);
}
void G729_V(G729ExcitationUpdate40Shift15)(const int16_t* h, int16_t* s, int32_t e) {
  G729ExcitationUpdate(h, s, kG729SubframeLength, e, 15, 3);
}
#endif

#if G729_SIMD_LEVEL == 1 || G729_SIMD_LEVEL == 3
int16_t G729_V(G729InterpolateCorrelation)(const int16_t* p, int32_t f) {
  return G729InterpolateCorrelation(p, f);
}
#endif

PrimitiveStatus G729_V(G729NormalizedCorrelation)(const int16_t* exc, const int16_t* x,
                                                  const int16_t* h, int32_t tLo, int32_t tHi,
                                                  int16_t* corr, int32_t length) {
  return G729NormalizedCorrelation(exc, x, h, tLo, tHi, corr, length);
}

#endif  // G729_SIMD_AVAILABLE

// The lag selections over this level's interpolation (SSE3 uses the SSE2
// one, SSE4.1 and AVX the SSSE3 one).
#if G729_SIMD_LEVEL >= 3
#define G729_LEVEL_INTERPOLATION G729InterpolateCorrelation_SSSE3
#else
#define G729_LEVEL_INTERPOLATION G729InterpolateCorrelation_SSE2
#endif

G729_SIMD_ENTRY void G729_V(G729ClosedLoopLagSelect)(const int16_t* corr, int32_t flag,
                                                     int32_t tMin, int32_t tMax, int32_t* frac,
                                                     int32_t* lag) {
  ClosedLoopLagSelectWith<G729_LEVEL_INTERPOLATION>(corr, flag, tMin, tMax, frac, lag);
}

G729_SIMD_ENTRY void G729_V(G729RestrictedLagSelect)(const int16_t* corr, int32_t tMin,
                                                     int32_t tMax, int32_t* frac, int32_t* lag) {
  RestrictedLagSelectWith<G729_LEVEL_INTERPOLATION>(corr, tMin, tMax, frac, lag);
}

#undef G729_LEVEL_INTERPOLATION

}  // namespace g729
