// One processor level of the gain codebook searches (G729QuantizeGainKernel
// and the window of the second quantiser, G729QuantizeGain2Window).
// Included once by each gain_search_<level>.cpp, which defines
// G729_SIMD_LEVEL (1 SSE2 ... 5 AVX) and G729_SIMD_SUFFIX and is compiled
// with that level's flag. Helpers have internal linkage (see the ODR note in
// vector_ops_simd_body.h).
//
// A row of the window holds eight columns: two vectors of four 32-bit lanes.
// Every product is formed as the low 32 bits of the lane product and every
// sum wraps, as in the generic body; a column that taming skips gets the
// largest error, which never replaces the best (the comparison is strict and
// the search starts from the largest value). The errors go to an array that
// is scanned in the generic order.
#include <cstdint>

#include "codec/g729/kernels/gain_kernels.h"
#include "codec/g729/primitives/gain_search_variants.h"
#include "codec/g729/primitives/tables_gain.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

// Errors of four columns: gp and t are the summed codebook words.
inline __m128i ColumnErrors(__m128i gp, __m128i t, __m128i g0, const __m128i* hi,
                            const __m128i* lo) {
  const __m128i gc = _mm_srai_epi32(MulLow32(g0, _mm_srai_epi32(t, 1)), 15);
  const __m128i m[5] = {_mm_srai_epi32(MulLow32(gp, gp), 15), gp,
                        _mm_srai_epi32(MulLow32(gc, gc), 15), gc,
                        _mm_srai_epi32(MulLow32(gc, gp), 15)};
  __m128i dist = _mm_setzero_si128();
  for (int k = 0; k < 5; ++k) {
    const __m128i term = _mm_add_epi32(MulLow32(hi[k], m[k]), _mm_srai_epi32(MulLow32(lo[k], m[k]), 15));
    dist = _mm_add_epi32(dist, term);
  }
  return dist;
}

}  // namespace

G729_SIMD_ENTRY void G729_V(G729QuantizeGainKernel)(int32_t gcode0, int32_t cand1, int32_t cand2,
                                                    const int16_t* hi, const int16_t* lo,
                                                    uint16_t* index1, uint16_t* index2,
                                                    int32_t tame) {
  const __m128i g0 = _mm_set1_epi32(static_cast<int16_t>(gcode0));
  __m128i h[5], l[5];
  for (int k = 0; k < 5; ++k) {
    h[k] = _mm_set1_epi32(hi[k]);
    l[k] = _mm_set1_epi32(lo[k]);
  }
  // Column words of the window.
  int32_t bp[8], bc[8];
  for (int32_t c = 0; c < 8; ++c) {
    bp[c] = G729GainCodebookB[cand2 + c][0];
    bc[c] = G729GainCodebookB[cand2 + c][1];
  }
  const __m128i bpLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bp));
  const __m128i bpHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bp + 4));
  const __m128i bcLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bc));
  const __m128i bcHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bc + 4));
  const __m128i skipAt = _mm_set1_epi32(16382);  // gp >= 16383 is skipped
  const __m128i largest = _mm_set1_epi32(2147483647);
  int32_t dist[32];
  for (int32_t r = 0; r < 4; ++r) {
    const __m128i ap = _mm_set1_epi32(G729GainCodebookA[cand1 + r][0]);
    const __m128i ac = _mm_set1_epi32(G729GainCodebookA[cand1 + r][1]);
    const __m128i gpLo = _mm_add_epi32(ap, bpLo), gpHi = _mm_add_epi32(ap, bpHi);
    __m128i dLo = ColumnErrors(gpLo, _mm_add_epi32(ac, bcLo), g0, h, l);
    __m128i dHi = ColumnErrors(gpHi, _mm_add_epi32(ac, bcHi), g0, h, l);
    if (tame == 1) {
      const __m128i skipLo = _mm_cmpgt_epi32(gpLo, skipAt), skipHi = _mm_cmpgt_epi32(gpHi, skipAt);
      dLo = _mm_or_si128(_mm_and_si128(skipLo, largest), _mm_andnot_si128(skipLo, dLo));
      dHi = _mm_or_si128(_mm_and_si128(skipHi, largest), _mm_andnot_si128(skipHi, dHi));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dist + 8 * r), dLo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dist + 8 * r + 4), dHi);
  }
  int32_t best = 2147483647;
  int32_t at = 0;
  for (int32_t i = 0; i < 32; ++i) {
    if (dist[i] < best) {
      best = dist[i];
      at = i;
    }
  }
  *index1 = static_cast<uint16_t>(cand1 + at / 8);
  *index2 = static_cast<uint16_t>(cand2 + at % 8);
}

G729_SIMD_ENTRY void G729_V(G729GainProducts)(const int16_t* y, const int16_t* x, int32_t* energy,
                                              int32_t* cross) {
  // Five vectors of eight samples. A pair sum of squares is at most 2^31,
  // exact as an unsigned 32-bit value; the pair sums of products wrap.
  const __m128i zero = _mm_setzero_si128();
  __m128i e64 = zero;
  __m128i c32 = zero;
  for (int32_t i = 0; i < kG729SubframeLength; i += 8) {
    const __m128i yv = Load(y + i);
    const __m128i sq = _mm_madd_epi16(yv, yv);
    e64 = _mm_add_epi64(e64, _mm_add_epi64(_mm_unpacklo_epi32(sq, zero), _mm_unpackhi_epi32(sq, zero)));
    c32 = _mm_add_epi32(c32, _mm_madd_epi16(yv, Load(x + i)));
  }
  e64 = _mm_add_epi64(e64, _mm_unpackhi_epi64(e64, e64));
  c32 = _mm_add_epi32(c32, _mm_shuffle_epi32(c32, _MM_SHUFFLE(1, 0, 3, 2)));
  c32 = _mm_add_epi32(c32, _mm_shuffle_epi32(c32, _MM_SHUFFLE(2, 3, 0, 1)));
  int64_t sum = 0;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&sum), e64);
  *energy = sum > 2147483647 ? 2147483647 : static_cast<int32_t>(sum);
  *cross = _mm_cvtsi128_si32(c32);
}

// The 6 x 6 window of the second gain quantiser: the six columns of a row
// in two vectors (the two lanes past the window hold zeros and are never
// read back), then the generic scan in row order with the taming skip.
G729_SIMD_ENTRY void G729_V(G729QuantizeGain2Window)(int32_t g0, int32_t k1, int32_t k2,
                                                     const int16_t* hi, const int16_t* lo,
                                                     int32_t tame, int32_t* i1, int32_t* i2) {
  constexpr int32_t kWindow = 6;
  const __m128i g = _mm_set1_epi32(g0);
  __m128i hv[5], lv[5];
  for (int k = 0; k < 5; ++k) {
    hv[k] = _mm_set1_epi32(hi[k]);
    lv[k] = _mm_set1_epi32(lo[k]);
  }
  alignas(16) int32_t pitch[8] = {}, code[8] = {}, dist[8];
  for (int32_t j = 0; j < kWindow; ++j) {
    pitch[j] = G729GainCodebookB2[k2 + j][0];
    code[j] = G729GainCodebookB2[k2 + j][1];
  }
  int32_t best = 2147483647;
  int32_t b1 = k1, b2 = k2;
  for (int32_t r1 = k1; r1 < k1 + kWindow; ++r1) {
    const __m128i ap = _mm_set1_epi32(G729GainCodebookA2[r1][0]);
    const __m128i ac = _mm_set1_epi32(G729GainCodebookA2[r1][1]);
    for (int32_t h = 0; h < 8; h += 4) {
      const __m128i gp = _mm_add_epi32(ap, _mm_load_si128(reinterpret_cast<const __m128i*>(pitch + h)));
      const __m128i t = _mm_add_epi32(ac, _mm_load_si128(reinterpret_cast<const __m128i*>(code + h)));
      _mm_store_si128(reinterpret_cast<__m128i*>(dist + h), ColumnErrors(gp, t, g, hv, lv));
    }
    for (int32_t j = 0; j < kWindow; ++j) {
      if (tame == 1 && G729GainCodebookA2[r1][0] + pitch[j] >= 16383) continue;
      if (dist[j] < best) {
        best = dist[j];
        b1 = r1;
        b2 = k2 + j;
      }
    }
  }
  *i1 = b1;
  *i2 = b2;
}

#else  // !G729_SIMD_AVAILABLE: the generic body under this level's name.

void G729_V(G729QuantizeGain2Window)(int32_t g0, int32_t k1, int32_t k2, const int16_t* hi,
                                     const int16_t* lo, int32_t tame, int32_t* i1, int32_t* i2) {
  G729QuantizeGain2Window(g0, k1, k2, hi, lo, tame, i1, i2);
}

void G729_V(G729GainProducts)(const int16_t* y, const int16_t* x, int32_t* energy, int32_t* cross) {
  G729GainProducts(y, x, energy, cross);
}

void G729_V(G729QuantizeGainKernel)(int32_t gcode0, int32_t cand1, int32_t cand2,
                                    const int16_t* hi, const int16_t* lo, uint16_t* index1,
                                    uint16_t* index2, int32_t tame) {
  G729QuantizeGainKernel(gcode0, cand1, cand2, hi, lo, index1, index2, tame);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
