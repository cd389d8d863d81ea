// One processor level of the full-rate algebraic codebook search: the focused
// search of kernels/full_search_core.h over vector steps. The sign weighting
// takes the cross entries four at a time, the low 16 bits of each entry times
// its weight; the sixteen fourth-pulse candidates are formed eight per track
// in 32-bit lanes with the generic wrapping sums and their energies saturated
// to 16 bits, the squares saturated to 16 bits as the generic ones are. On
// matrices whose entries fit 16 bits after the shift (the matrices of the
// codec's responses) all of it gives the generic search's result; beyond
// that the sign weighting (the low 16 bits of an entry) and the energies
// (saturated, where the generic search keeps their low 16 bits) differ. Included once by each
// full_search_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX)
// and G729_SIMD_SUFFIX and is compiled with that level's flag.
#include <cstdint>

#include "codec/g729/kernels/codebook_kernels.h"
#include "codec/g729/kernels/full_search_core.h"
#include "codec/g729/kernels/full_search_variants.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

// Low 16 bits of each 32-bit lane, sign-extended.
inline __m128i Low16(__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); }

// Each 32-bit lane clamped to -32768 .. 32767.
inline __m128i Sat16Lanes(__m128i v) {
  const __m128i packed = _mm_packs_epi32(v, v);
  return _mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16);
}

struct FullSearchVectorOps {
  static bool Improves(int32_t sq, int32_t energy, int32_t psc, int32_t alpha) {
    return G729FullSearchScalarOps::Improves(sq, energy, psc, alpha);
  }
  static void WeightSigns(const int32_t* s, int32_t* rr) {
    using namespace full_search;
    // Per track, the weights of a row whose position is positive (first) or
    // negative (second), four columns a vector.
    __m128i positive[5][2], negative[5][2];
    for (int32_t t = 1; t < 5; ++t) {
      for (int32_t h = 0; h < 2; ++h) {
        alignas(16) int32_t p[4], n[4];
        for (int32_t j = 0; j < 4; ++j) {
          const int32_t sb = s[5 * (4 * h + j) + t];
          p[j] = SignWeight(1, sb);
          n[j] = SignWeight(-1, sb);
        }
        positive[t][h] = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
        negative[t][h] = _mm_load_si128(reinterpret_cast<const __m128i*>(n));
      }
    }
    for (int32_t block = 0; block < 9; ++block) {
      const int32_t rt = kRowTrack[block], ct = kColumnTrack[block];
      for (int32_t i = 0; i < kPerTrack; ++i) {
        const __m128i* w = s[5 * i + rt] > 0 ? positive[ct] : negative[ct];
        int32_t* row = rr + 40 + 64 * block + 8 * i;
        Store(row, _mm_srai_epi32(MulLow32(Low16(Load(row)), w[0]), 15));
        Store(row + 4, _mm_srai_epi32(MulLow32(Low16(Load(row + 4)), w[1]), 15));
      }
    }
  }

  static void FourthPulse(const int32_t* rr, int32_t i0, int32_t i1, int32_t i2, int32_t a2,
                          int32_t ps2, const int32_t (*magnitudes)[full_search::kPerTrack],
                          int32_t (*sq)[full_search::kPerTrack],
                          int32_t (*energy)[full_search::kPerTrack]) {
    using namespace full_search;
    const __m128i base = _mm_set1_epi32(a2);
    const __m128i sum2 = _mm_set1_epi32(ps2);
    for (int32_t t = 3; t <= 4; ++t) {
      const int32_t* c0 = rr + 40 + 64 * kBlock[0][t] + 8 * i0;
      const int32_t* c1 = rr + 40 + 64 * kBlock[1][t] + 8 * i1;
      const int32_t* c2 = rr + 40 + 64 * kBlock[2][t] + 8 * i2;
      for (int32_t h = 0; h < 8; h += 4) {
        const __m128i cross = _mm_add_epi32(_mm_add_epi32(Load(c0 + h), Load(c1 + h)), Load(c2 + h));
        const __m128i e = _mm_add_epi32(_mm_add_epi32(base, Load(rr + 8 * t + h)),
                                        _mm_slli_epi32(cross, 1));
        const __m128i shifted = _mm_srai_epi32(e, 4);
        Store(energy[t - 3] + h, Sat16Lanes(shifted));
        const __m128i ps3 = Sat16Lanes(_mm_add_epi32(sum2, Load(magnitudes[t] + h)));
        Store(sq[t - 3] + h, Sat16Lanes(_mm_srai_epi32(MulLow32(ps3, ps3), 15)));
      }
    }
  }
};

}  // namespace

G729_SIMD_ENTRY void G729_V(G729FixedCodebookSearchKernel)(const int16_t* d, int32_t* rr,
                                                           int16_t* code, int16_t* budget,
                                                           bool firstSubframe,
                                                           G729CodebookIndices* indices) {
  G729FixedCodebookSearchWith<FullSearchVectorOps>(d, rr, code, budget, firstSubframe, indices);
}

#else  // !G729_SIMD_AVAILABLE: the generic kernel under this level's name.

void G729_V(G729FixedCodebookSearchKernel)(const int16_t* d, int32_t* rr, int16_t* code,
                                           int16_t* budget, bool firstSubframe,
                                           G729CodebookIndices* indices) {
  G729FixedCodebookSearchKernel(d, rr, code, budget, firstSubframe, indices);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
