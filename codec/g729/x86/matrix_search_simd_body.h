// One processor level of the two-pulse codebook search of the 6.4 kbit/s
// mode: the search of kernels/matrix_search_core.h over vector steps. The
// sign weighting takes the entries four at a time (after the shift by 15 an
// entry and its weight multiply exactly in 32 bits); the eight pairs of a row
// get their squares and energies in 32-bit lanes with the generic wrapping
// sums and 16-bit truncations. Included once by each
// matrix_search_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX)
// and G729_SIMD_SUFFIX and is compiled with that level's flag.
#include <cstdint>

#include "codec/g729/kernels/matrix_search_core.h"
#include "codec/g729/primitives/multirate_codebook_search.h"
#include "codec/g729/primitives/multirate_search_variants.h"
#include "codec/g729/vector/vector_ops_variants.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

inline __m128i Low16(__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); }

struct MatrixSearchVectorOps {
  static constexpr int32_t kSlot = G729_SIMD_LEVEL;
  static void ShiftRight32(int32_t* rr, int32_t n) { G729_V(VecShiftRight32InPlace)(15, rr, n); }
  static void AddInPlace(const int16_t* src, int16_t* dst, int32_t n) {
    G729_V(VecAdd16InPlace)(src, dst, n);
  }
  static void WeightSigns(const bool* positive, int32_t* rr) {
    using namespace matrix_search;
    for (int32_t b = 0; b < 8; ++b) {
      // The weights of a row whose position is positive, and negative.
      alignas(16) int32_t up[8], down[8];
      for (int32_t j = 0; j < 8; ++j) {
        const bool pb = positive[5 * j + kBlocks[b].inner];
        up[j] = SignWeight(true, pb);
        down[j] = SignWeight(false, pb);
      }
      for (int32_t i = 0; i < 8; ++i) {
        const int32_t* w = positive[5 * i + kBlocks[b].outer] ? up : down;
        int32_t* row = rr + 40 + 64 * b + 8 * i;
        for (int32_t h = 0; h < 8; h += 4) {
          const __m128i weight = _mm_load_si128(reinterpret_cast<const __m128i*>(w + h));
          Store(row + h, _mm_srai_epi32(MulLow32(Load(row + h), weight), 15));
        }
      }
    }
  }
  static void PairScores(const int32_t (*magnitudes)[8], int32_t outer, int32_t inner, int32_t i,
                         int32_t diagOuter, const int32_t* diagInner, const int32_t* row,
                         int32_t* sq, int32_t* energy) {
    const __m128i magnitude = _mm_set1_epi32(magnitudes[outer][i]);
    const __m128i diagonal = _mm_set1_epi32(diagOuter);
    for (int32_t h = 0; h < 8; h += 4) {
      const __m128i ps = Low16(_mm_add_epi32(magnitude, Load(magnitudes[inner] + h)));
      Store(sq + h, Low16(_mm_srai_epi32(MulLow32(ps, ps), 15)));
      const __m128i sum = _mm_add_epi32(_mm_add_epi32(diagonal, Load(diagInner + h)),
                                        _mm_slli_epi32(Load(row + h), 1));
      Store(energy + h, Low16(_mm_srai_epi32(sum, 4)));
    }
  }
};

}  // namespace

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729FixedCodebookSearchMatrix)(const int16_t* d,
                                                                      const int16_t* h,
                                                                      int16_t* code, int16_t* y,
                                                                      int16_t* sign,
                                                                      int16_t* index) {
  return G729FixedCodebookSearchMatrixWith<MatrixSearchVectorOps>(d, h, code, y, sign, index);
}

#else  // !G729_SIMD_AVAILABLE: the generic body under this level's name.

PrimitiveStatus G729_V(G729FixedCodebookSearchMatrix)(const int16_t* d, const int16_t* h,
                                                      int16_t* code, int16_t* y, int16_t* sign,
                                                      int16_t* index) {
  return G729FixedCodebookSearchMatrix(d, h, code, y, sign, index);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
