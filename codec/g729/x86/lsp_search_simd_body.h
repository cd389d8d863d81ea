// One processor level of the first-stage LSF search. Included once by each
// lsp_search_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX) and
// G729_SIMD_SUFFIX, and is compiled with that level's flag.
//
// Same traps as x86/vector_ops_simd_body.h: internal linkage for every helper,
// unaligned 16-byte accesses only, and a stack realignment on entry for i686
// callers.
//
// Eight rows at a time, one 32-bit lane per row (two registers): for each
// element j the exact difference target[j] - lspcb1[row][j], its square's low
// 32 bits (the SSE4.1 multiply, or two 32 x 32 -> 64-bit products below it),
// and a saturating add in the generic order j = 0..9. Each lane keeps its
// smallest sum and row (strictly smaller replaces); the lanes are then
// reduced to the smallest sum, the lower row on ties: the generic result.
#include <cstdint>

#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/kernels/lsp_search_variants.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

inline __m128i SquareLow32(__m128i d) {
#if G729_SIMD_LEVEL >= 4
  return _mm_mullo_epi32(d, d);
#else
  const __m128i even = _mm_mul_epu32(d, d);
  const __m128i dOdd = _mm_srli_epi64(d, 32);
  const __m128i odd = _mm_mul_epu32(dOdd, dOdd);
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
#endif
}

// a + b saturated to 32 bits, per lane.
inline __m128i AddSat(__m128i a, __m128i b) {
  const __m128i s = _mm_add_epi32(a, b);
  const __m128i overflow = _mm_srai_epi32(_mm_and_si128(_mm_xor_si128(s, a), _mm_xor_si128(s, b)), 31);
  const __m128i limit = _mm_xor_si128(_mm_srai_epi32(a, 31), _mm_set1_epi32(0x7FFFFFFF));
  return _mm_or_si128(_mm_and_si128(overflow, limit), _mm_andnot_si128(overflow, s));
}

// Keeps (dist, row) where dist < best.
inline void Keep(__m128i dist, __m128i rows, __m128i* best, __m128i* bestRows) {
  const __m128i smaller = _mm_cmplt_epi32(dist, *best);
  *best = _mm_or_si128(_mm_and_si128(smaller, dist), _mm_andnot_si128(smaller, *best));
  *bestRows = _mm_or_si128(_mm_and_si128(smaller, rows), _mm_andnot_si128(smaller, *bestRows));
}

}  // namespace

G729_SIMD_ENTRY void G729_V(G729LspStage1Search)(const int16_t* target, int16_t* index) {
  const int16_t (&columns)[kLpcOrder][kLspCodebook1Size] = G729LspCodebook1Columns;
  __m128i bestLo = _mm_set1_epi32(0x7FFFFFFF), bestHi = bestLo;
  __m128i rowsLo = _mm_setzero_si128(), rowsHi = rowsLo;
  __m128i rowLo = _mm_setr_epi32(0, 1, 2, 3);
  __m128i rowHi = _mm_setr_epi32(4, 5, 6, 7);
  const __m128i eight = _mm_set1_epi32(8);
  for (int32_t r = 0; r < kLspCodebook1Size; r += 8) {
    __m128i distLo = _mm_setzero_si128(), distHi = distLo;
    for (int32_t j = 0; j < kLpcOrder; ++j) {
      const __m128i t = _mm_set1_epi32(target[j]);
      const __m128i c = Load(&columns[j][r]);
      const __m128i cLo = _mm_srai_epi32(_mm_unpacklo_epi16(c, c), 16);
      const __m128i cHi = _mm_srai_epi32(_mm_unpackhi_epi16(c, c), 16);
      distLo = AddSat(distLo, SquareLow32(_mm_sub_epi32(t, cLo)));
      distHi = AddSat(distHi, SquareLow32(_mm_sub_epi32(t, cHi)));
    }
    Keep(distLo, rowLo, &bestLo, &rowsLo);
    Keep(distHi, rowHi, &bestHi, &rowsHi);
    rowLo = _mm_add_epi32(rowLo, eight);
    rowHi = _mm_add_epi32(rowHi, eight);
  }
  alignas(16) int32_t best[8];
  alignas(16) int32_t rows[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(best), bestLo);
  _mm_store_si128(reinterpret_cast<__m128i*>(best + 4), bestHi);
  _mm_store_si128(reinterpret_cast<__m128i*>(rows), rowsLo);
  _mm_store_si128(reinterpret_cast<__m128i*>(rows + 4), rowsHi);
  int32_t chosen = 0;
  for (int32_t k = 1; k < 8; ++k) {
    if (best[k] < best[chosen] || (best[k] == best[chosen] && rows[k] < rows[chosen])) chosen = k;
  }
  *index = static_cast<int16_t>(rows[chosen]);
}

#else  // !G729_SIMD_AVAILABLE: the generic build under this level's name.

void G729_V(G729LspStage1Search)(const int16_t* target, int16_t* index) {
  G729LspStage1Search(target, index);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
