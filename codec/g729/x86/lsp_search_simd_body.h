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
#include <cstring>

#include "codec/g729/build_trace.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/kernels/lsp_search_variants.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

inline __m128i SquareLow32(__m128i d) { return MulLow32(d, d); }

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

// Picks the smallest of the eight lane sums, the lower row on ties.
inline int16_t Chosen(__m128i bestLo, __m128i bestHi, __m128i rowsLo, __m128i rowsHi) {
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
  return static_cast<int16_t>(rows[chosen]);
}

// a + b for lanes holding 0 .. 2^31 - 1, saturated to 2^31 - 1.
inline __m128i AddPositiveSat(__m128i a, __m128i b) {
  const __m128i s = _mm_add_epi32(a, b);
#if G729_SIMD_LEVEL >= 4
  return _mm_min_epu32(s, _mm_set1_epi32(0x7FFFFFFF));
#else
  const __m128i over = _mm_srai_epi32(s, 31);
  return _mm_or_si128(_mm_andnot_si128(over, s), _mm_and_si128(over, _mm_set1_epi32(0x7FFFFFFF)));
#endif
}

// Smallest and largest entry of every column of the first-stage codebook.
struct ColumnRanges {
  int32_t low[kLpcOrder];
  int32_t high[kLpcOrder];
};

ColumnRanges BuildColumnRanges() {
  ColumnRanges r;
  for (int32_t j = 0; j < kLpcOrder; ++j) {
    r.low[j] = r.high[j] = G729LspCodebook1[0][j];
    for (int32_t i = 1; i < kLspCodebook1Size; ++i) {
      r.low[j] = G729LspCodebook1[i][j] < r.low[j] ? G729LspCodebook1[i][j] : r.low[j];
      r.high[j] = G729LspCodebook1[i][j] > r.high[j] ? G729LspCodebook1[i][j] : r.high[j];
    }
  }
  return r;
}

// True when target[j] minus every entry of column j lies within
// -32767..32766 for every j: no difference of the search meets a 16-bit limit.
inline bool DifferencesInside(const int16_t* target) {
  static const ColumnRanges ranges = BuildColumnRanges();
  for (int32_t j = 0; j < kLpcOrder; ++j) {
    if (target[j] - ranges.high[j] < -32767 || target[j] - ranges.low[j] > 32766) return false;
  }
  return true;
}

// The common case: every difference lies within -32767..32766, so every square is
// exact and non-negative, and adding them in order with saturation gives the
// smaller of their sum and 2^31 - 1 however they are grouped. One
// multiply-add-pair gives two squares of a row; four rows per register.
// Returns false (nothing written) when a difference leaves 16 bits.
template <bool kCheck>
inline bool Stage1Narrow(const int16_t* target, int16_t* index) {
  const int16_t (&pairs)[kLpcOrder / 2][kLspCodebook1Size][2] = G729LspCodebook1Pairs;
  __m128i t[kLpcOrder / 2];
  for (int32_t p = 0; p < kLpcOrder / 2; ++p) {
    t[p] = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(target[2 * p]) |
                                               (static_cast<uint32_t>(static_cast<uint16_t>(target[2 * p + 1])) << 16)));
  }
  __m128i bestLo = _mm_set1_epi32(0x7FFFFFFF), bestHi = bestLo;
  __m128i rowsLo = _mm_setzero_si128(), rowsHi = rowsLo;
  __m128i rowLo = _mm_setr_epi32(0, 1, 2, 3);
  __m128i rowHi = _mm_setr_epi32(4, 5, 6, 7);
  const __m128i eight = _mm_set1_epi32(8);
  __m128i wide = _mm_setzero_si128();
  const __m128i low = _mm_set1_epi16(-32768), high = _mm_set1_epi16(32767);
  for (int32_t r = 0; r < kLspCodebook1Size; r += 8) {
    __m128i distLo = _mm_setzero_si128(), distHi = distLo;
    for (int32_t p = 0; p < kLpcOrder / 2; ++p) {
      const __m128i cLo = Load(&pairs[p][r][0]);
      const __m128i cHi = Load(&pairs[p][r + 4][0]);
      // Saturated differences: a lane at either limit may have been clipped
      // (and two squares of 32768 would not fit the pair sum), so it sends
      // the search to the exact path.
      const __m128i dLo = _mm_subs_epi16(t[p], cLo);
      const __m128i dHi = _mm_subs_epi16(t[p], cHi);
      if (kCheck) {  // without: every difference is known to lie inside the limits
        wide = _mm_or_si128(wide, _mm_or_si128(_mm_cmpeq_epi16(dLo, low), _mm_cmpeq_epi16(dLo, high)));
        wide = _mm_or_si128(wide, _mm_or_si128(_mm_cmpeq_epi16(dHi, low), _mm_cmpeq_epi16(dHi, high)));
      }
      distLo = AddPositiveSat(distLo, _mm_madd_epi16(dLo, dLo));
      distHi = AddPositiveSat(distHi, _mm_madd_epi16(dHi, dHi));
    }
    Keep(distLo, rowLo, &bestLo, &rowsLo);
    Keep(distHi, rowHi, &bestHi, &rowsHi);
    rowLo = _mm_add_epi32(rowLo, eight);
    rowHi = _mm_add_epi32(rowHi, eight);
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(wide, _mm_setzero_si128())) != 0xFFFF) return false;
  *index = Chosen(bestLo, bestHi, rowsLo, rowsHi);
  return true;
}

}  // namespace

G729_SIMD_ENTRY void G729_V(G729LspStage1Search)(const int16_t* target, int16_t* index) {
  if (DifferencesInside(target) ? Stage1Narrow<false>(target, index) : Stage1Narrow<true>(target, index)) {
    return;
  }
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
  *index = Chosen(bestLo, bestHi, rowsLo, rowsHi);
}

namespace {

// One point with the generic arithmetic, the pair form folded: while the
// running value b lies in [-2^30, 2^30) its high part is b >> 15 exactly, the
// pair (high, low) is b itself, and high x + ((low x) >> 15) is (b x) >> 15,
// one 64-bit product. Outside that range the generic evaluation runs.
inline int16_t ChebyshevAt(int16_t x, const int16_t* f, int32_t q) {
  constexpr int32_t kLow = -(1 << 30), kHigh = 1 << 30;
  const int64_t xv = x;
  int32_t b2 = static_cast<int32_t>(1u << (q + 15));
  int32_t b1 = static_cast<int32_t>(static_cast<uint32_t>(2 * x) * (1u << q) +
                                    static_cast<uint32_t>(f[1] * 4096));
  for (int32_t k = 2; k <= 4; ++k) {
    if (b1 < kLow || b1 >= kHigh) return G729ChebyshevValue(x, f, q);
    const uint32_t s = static_cast<uint32_t>((int64_t{b1} * xv) >> 15);
    const int32_t b0 =
        static_cast<int32_t>(2u * s - static_cast<uint32_t>(b2) + static_cast<uint32_t>(f[k] * 4096));
    b2 = b1;
    b1 = b0;
  }
  if (b1 < kLow || b1 >= kHigh) return G729ChebyshevValue(x, f, q);
  const uint32_t s = static_cast<uint32_t>((int64_t{b1} * xv) >> 15);
  const int32_t v = static_cast<int32_t>(s - static_cast<uint32_t>(b2) + static_cast<uint32_t>(f[5] * 2048));
  const int32_t r = v >> (q + 1);
  return static_cast<int16_t>(r > 32767 ? 32767 : (r < -32768 ? -32768 : r));
}

// Four points at a time, one 32-bit lane each, with the generic arithmetic:
// every product is of two 16-bit values (a multiply-add-pair against the
// point with a zero upper half), every sum wraps at 32 bits. Whole groups of
// four are read and written in place; a last partial group goes through a
// zero-padded copy. A function of its own, so that the calls of a few
// points (the root search's bisection) do not pay for the vector
// registers it saves and restores under the Windows calling convention.
__attribute__((noinline)) void ChebyshevGroups(const int16_t* x, int32_t count, const int16_t* f,
                                               int32_t q, int16_t* out) {
  const __m128i up = _mm_cvtsi32_si128(q + 1);
  const __m128i start = _mm_set1_epi32(static_cast<int32_t>(1u << (q + 15)));
  __m128i term[6];
  for (int32_t k = 1; k <= 4; ++k) term[k] = _mm_set1_epi32(f[k] * 4096);
  term[5] = _mm_set1_epi32(f[5] * 2048);
  const __m128i low15 = _mm_set1_epi32(0x7FFF), low16 = _mm_set1_epi32(0xFFFF);
  const auto values = [&](__m128i four) {
    const __m128i xv = _mm_srai_epi32(_mm_unpacklo_epi16(four, four), 16);
    const __m128i xp = _mm_and_si128(xv, low16);
    __m128i b2 = start;
    __m128i b1 = _mm_add_epi32(_mm_sll_epi32(xv, up), term[1]);
    for (int32_t k = 2; k <= 4; ++k) {
      const __m128i h = _mm_srai_epi32(b1, 15);  // its low 16 bits are the high part
      const __m128i l = _mm_and_si128(b1, low15);
      __m128i b0 = _mm_slli_epi32(_mm_madd_epi16(h, xp), 1);
      b0 = _mm_add_epi32(b0, _mm_slli_epi32(_mm_srai_epi32(_mm_madd_epi16(l, xp), 15), 1));
      b0 = _mm_add_epi32(_mm_sub_epi32(b0, b2), term[k]);
      b2 = _mm_add_epi32(_mm_slli_epi32(_mm_srai_epi32(_mm_slli_epi32(h, 16), 16), 15), l);
      b1 = b0;
    }
    const __m128i h = _mm_srai_epi32(b1, 15);
    const __m128i l = _mm_and_si128(b1, low15);
    __m128i v = _mm_add_epi32(_mm_madd_epi16(h, xp), _mm_srai_epi32(_mm_madd_epi16(l, xp), 15));
    v = _mm_add_epi32(_mm_sub_epi32(v, b2), term[5]);
    const __m128i shifted = _mm_sra_epi32(v, up);
    return _mm_packs_epi32(shifted, shifted);
  };
  int32_t j = 0;
  for (; j + 4 <= count; j += 4) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j),
                     values(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + j))));
  }
  if (j < count) {
    int16_t points[4] = {0, 0, 0, 0};
    int16_t last[4];
    for (int32_t i = j; i < count; ++i) points[i - j] = x[i];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(last),
                     values(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(points))));
    for (int32_t i = j; i < count; ++i) out[i] = last[i - j];
  }
}

}  // namespace

// Fewer than four points (the root search's bisection): one at a time, in
// general registers. Otherwise four at a time in vectors.
G729_SIMD_ENTRY void G729_V(G729ChebyshevValues)(const int16_t* x, int32_t count, const int16_t* f,
                                                 int32_t q, int16_t* out) {
  if (count < 4) {
    for (int32_t j = 0; j < count; ++j) out[j] = ChebyshevAt(x[j], f, q);
    return;
  }
  ChebyshevGroups(x, count, f, q, out);
}

// Eight rows a time, one 32-bit lane per row: the exact difference (codebook
// minus target, as the generic search takes it), the low 32 bits of d w
// (shifted right by 15) and of d times that, sums wrapping in the lanes; then
// the two halves' smallest sums, first row on ties.
namespace {

// The second-stage codebook as pairs of neighbouring elements of a row
// (words[p][r] holds elements 2p and 2p + 1 of row r, the first in the low
// half), and the smallest and largest entry of every column.
struct Codebook2Pairs {
  int32_t words[kLpcOrder / 2][kLspCodebook2Size];
  int32_t low[kLpcOrder];
  int32_t high[kLpcOrder];
};

Codebook2Pairs BuildCodebook2Pairs() {
  Codebook2Pairs c;
  for (int32_t p = 0; p < kLpcOrder / 2; ++p) {
    for (int32_t r = 0; r < kLspCodebook2Size; ++r) {
      c.words[p][r] = static_cast<int32_t>(static_cast<uint16_t>(G729LspCodebook2[r][2 * p]) |
                                           (static_cast<uint32_t>(static_cast<uint16_t>(G729LspCodebook2[r][2 * p + 1])) << 16));
    }
  }
  for (int32_t j = 0; j < kLpcOrder; ++j) {
    c.low[j] = c.high[j] = G729LspCodebook2[0][j];
    for (int32_t r = 1; r < kLspCodebook2Size; ++r) {
      c.low[j] = G729LspCodebook2[r][j] < c.low[j] ? G729LspCodebook2[r][j] : c.low[j];
      c.high[j] = G729LspCodebook2[r][j] > c.high[j] ? G729LspCodebook2[r][j] : c.high[j];
    }
  }
  return c;
}

inline int32_t Word(int16_t low, int16_t high) {
  return static_cast<int32_t>(static_cast<uint16_t>(low) | (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}

// The common case of the second stage: every difference d (codebook minus
// target) fits 16 bits and every weight and sum is non-negative, so the
// frequency error e = (d s) >> 15 fits 16 bits, g = sat16((e w) >> 11) is a
// saturating pack, and each term e g is an exact product of two 16-bit
// values: one multiply-add-pair gives two terms of a row, four rows per
// register. The sums wrap as the generic ones do. Returns false (nothing
// written) outside that case.
inline bool Stage2Narrow(const int16_t* t, const int16_t* w, const int16_t* sum,
                         int32_t (*sums)[kLspCodebook2Size]) {
  static const Codebook2Pairs book = BuildCodebook2Pairs();
  for (int32_t j = 0; j < kLpcOrder; ++j) {
    if (w[j] < 0 || sum[j] < 0 || book.low[j] - t[j] < -32768 || book.high[j] - t[j] > 32767) {
      return false;
    }
  }
  __m128i tp[kLpcOrder / 2], wp[kLpcOrder / 2], sp[kLpcOrder / 2];
  for (int32_t p = 0; p < kLpcOrder / 2; ++p) {
    tp[p] = _mm_set1_epi32(Word(t[2 * p], t[2 * p + 1]));
    wp[p] = _mm_set1_epi32(Word(w[2 * p], w[2 * p + 1]));
    sp[p] = _mm_set1_epi32(Word(sum[2 * p], sum[2 * p + 1]));
  }
  const __m128i lowHalf = _mm_set1_epi32(0xFFFF);
  for (int32_t r = 0; r < kLspCodebook2Size; r += 4) {
    __m128i e[kLpcOrder / 2], g[kLpcOrder / 2];
    for (int32_t p = 0; p < kLpcOrder / 2; ++p) {
      const __m128i d = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&book.words[p][r])), tp[p]);
      const __m128i lo = _mm_mullo_epi16(d, sp[p]), hi = _mm_mulhi_epi16(d, sp[p]);
      e[p] = _mm_or_si128(_mm_slli_epi16(hi, 1), _mm_srli_epi16(lo, 15));  // (d s) >> 15
      const __m128i pl = _mm_mullo_epi16(e[p], wp[p]), ph = _mm_mulhi_epi16(e[p], wp[p]);
      g[p] = _mm_packs_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(pl, ph), 11),
                             _mm_srai_epi32(_mm_unpackhi_epi16(pl, ph), 11));
    }
    // Elements 4 (lower half) and 5 (upper half) share the middle pair.
    const __m128i lowerSum = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(e[0], g[0]), _mm_madd_epi16(e[1], g[1])),
                                           _mm_madd_epi16(e[2], _mm_and_si128(g[2], lowHalf)));
    const __m128i upperSum = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(e[2], _mm_andnot_si128(lowHalf, g[2])),
                                                         _mm_madd_epi16(e[3], g[3])),
                                           _mm_madd_epi16(e[4], g[4]));
    Store(&sums[0][r], lowerSum);
    Store(&sums[1][r], upperSum);
  }
  return true;
}

// The smallest of the four lanes, in lane 0.
inline __m128i LeastLane(__m128i v) {
  v = Min32(v, _mm_shuffle_epi32(v, 0x4E));  // lanes two apart
  return Min32(v, _mm_shuffle_epi32(v, 0xB1));  // neighbouring lanes
}

// Row of the first smallest of the 32 sums (row 0 when every sum is
// 2^31 - 1, the search's start value), without a branch per row.
inline int16_t FirstSmallest(const int32_t* sums) {
  __m128i least = _mm_load_si128(reinterpret_cast<const __m128i*>(sums));
  for (int32_t r = 4; r < kLspCodebook2Size; r += 4) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(sums + r));
    least = Min32(least, v);
  }
  least = LeastLane(least);
  const __m128i wanted = _mm_shuffle_epi32(least, 0);
  for (int32_t r = 0; r < kLspCodebook2Size; r += 4) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(sums + r));
    const int32_t hit = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, wanted)));
    if (hit != 0) return static_cast<int16_t>(r + __builtin_ctz(static_cast<uint32_t>(hit)));
  }
  return 0;
}

}  // namespace

G729_SIMD_ENTRY void G729_V(G729LspStage2Search)(const int16_t* target, const int16_t* w,
                                                 const int16_t* sum, int32_t row,
                                                 int16_t* lower, int16_t* upper) {
  const int16_t (&columns)[kLpcOrder][kLspCodebook2Size] = G729LspCodebook2Columns;
  int16_t narrow[kLpcOrder];
  for (int32_t j = 0; j < kLpcOrder; ++j) {
    narrow[j] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(target[j]) - G729LspCodebook1[row][j]));
  }
  alignas(16) int32_t sums[2][kLspCodebook2Size];
  if (!Stage2Narrow(narrow, w, sum, sums)) {
    // Full width: differences of up to 17 bits, any weight and sum; every
    // product fits 32 bits, so the low halves are exact.
    __m128i t[kLpcOrder], weight[kLpcOrder], scale[kLpcOrder];
    for (int32_t j = 0; j < kLpcOrder; ++j) {
      t[j] = _mm_set1_epi32(narrow[j]);
      weight[j] = _mm_set1_epi32(w[j]);
      scale[j] = _mm_set1_epi32(sum[j]);
    }
    for (int32_t r = 0; r < kLspCodebook2Size; r += 4) {
      __m128i lo = _mm_setzero_si128(), up = lo;
      for (int32_t j = 0; j < kLpcOrder; ++j) {
        const __m128i c4 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&columns[j][r]));
        const __m128i c = _mm_srai_epi32(_mm_unpacklo_epi16(c4, c4), 16);
        const __m128i e = _mm_srai_epi32(MulLow32(_mm_sub_epi32(c, t[j]), scale[j]), 15);
        const __m128i p = _mm_srai_epi32(MulLow32(e, weight[j]), 11);
        const __m128i packed = _mm_packs_epi32(p, p);
        const __m128i g = _mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16);
        const __m128i term = MulLow32(e, g);
        if (j < kLpcOrder / 2) {
          lo = _mm_add_epi32(lo, term);
        } else {
          up = _mm_add_epi32(up, term);
        }
      }
      _mm_store_si128(reinterpret_cast<__m128i*>(&sums[0][r]), lo);
      _mm_store_si128(reinterpret_cast<__m128i*>(&sums[1][r]), up);
    }
  }
  *lower = FirstSmallest(sums[0]);
  *upper = FirstSmallest(sums[1]);
}

namespace {

// Sign-extended 32-bit lanes of the low or high four 16-bit lanes.
inline __m128i Widen(__m128i v, bool high) {
  return _mm_srai_epi32(high ? _mm_unpackhi_epi16(v, v) : _mm_unpacklo_epi16(v, v), 16);
}

// The low 16 bits of each 32-bit lane, sign-extended.
inline __m128i Low16(__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); }

}  // namespace

// Weights of the first eight elements four lanes at a time (the two
// outermost gaps and the last two elements as the generic code has them),
// the 1.2 on elements 4 and 5, then the normalisation: the largest weight's
// shift applied to all ten with saturation, as the generic scaling does.
G729_SIMD_ENTRY void G729_V(G729LspQuantStep)(const int16_t* lsf, int16_t* w) {
  int16_t gap[kLpcOrder];
  gap[0] = static_cast<int16_t>(lsf[1] - 9221);
  // lsf[i + 1] - lsf[i - 1] - 8192 for i = 1..8, in wrapping 16-bit lanes.
  const __m128i inner = _mm_sub_epi16(_mm_sub_epi16(Load(lsf + 2), Load(lsf)), _mm_set1_epi16(8192));
  Store(gap + 1, inner);  // gap[1..8]
  gap[9] = static_cast<int16_t>(15485 - lsf[8]);
  const __m128i g = Load(gap);
  __m128i half[2];
  for (int32_t h = 0; h < 2; ++h) {
    const __m128i x = Widen(g, h != 0);
    const __m128i t = Low16(_mm_srai_epi32(MulLow32(x, x), 13));
    const __m128i v = Low16(_mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(t, 2), t), 1),
                                          _mm_set1_epi32(2048)));
    const __m128i positive = _mm_cmpgt_epi32(x, _mm_setzero_si128());
    half[h] = _mm_or_si128(_mm_and_si128(positive, _mm_set1_epi32(2048)),
                           _mm_andnot_si128(positive, v));
  }
  int16_t out[kLpcOrder];
  Store(out, _mm_packs_epi32(half[0], half[1]));
  for (int32_t i = 8; i < kLpcOrder; ++i) {
    if (gap[i] > 0) {
      out[i] = 2048;
    } else {
      const int32_t t = static_cast<int16_t>((gap[i] * gap[i]) >> 13);
      out[i] = static_cast<int16_t>(((5 * t) >> 1) + 2048);
    }
  }
  out[4] = static_cast<int16_t>((out[4] * 19661) >> 14);
  out[5] = static_cast<int16_t>((out[5] * 19661) >> 14);
  int16_t largest = out[0];
  for (int32_t i = 1; i < kLpcOrder; ++i) largest = out[i] > largest ? out[i] : largest;
  const int16_t factor = static_cast<int16_t>(1 << Norm16(largest));
  const __m128i f = _mm_set1_epi16(factor);
  const __m128i first = Load(out);
  Store(w, _mm_packs_epi32(_mm_unpacklo_epi16(_mm_mullo_epi16(first, f), _mm_mulhi_epi16(first, f)),
                           _mm_unpackhi_epi16(_mm_mullo_epi16(first, f), _mm_mulhi_epi16(first, f))));
  for (int32_t i = 8; i < kLpcOrder; ++i) {
    const int32_t p = factor * out[i];
    w[i] = static_cast<int16_t>(p > 32767 ? 32767 : (p < -32768 ? -32768 : p));
  }
}

// The ten terms in 32-bit lanes, four at a time, the last two with the
// generic term: every product here fits 32 bits (|diff| < 2^16 + 2^15 is at
// most 17 bits against a 15-bit sum; |e| < 2^16 against a 16-bit weight),
// so the low 32 bits are the exact values the generic code forms.
G729_SIMD_ENTRY void G729_V(G729LspWeightedDistance)(const int16_t* w, const int16_t* candidate,
                                                     int32_t* distance, const int16_t* target,
                                                     const int16_t* sum) {
  const __m128i cv = Load(candidate), tv = Load(target), sv = Load(sum), wv = Load(w);
  __m128i total = _mm_setzero_si128();
  for (int32_t h = 0; h < 2; ++h) {
    const bool high = h != 0;
    const __m128i diff = _mm_sub_epi32(Widen(cv, high), Widen(tv, high));
    const __m128i e = _mm_srai_epi32(MulLow32(diff, Widen(sv, high)), 15);
    const __m128i p = _mm_srai_epi32(MulLow32(e, Widen(wv, high)), 11);
    const __m128i g = Widen(_mm_packs_epi32(p, p), false);  // saturated to 16 bits
    total = _mm_add_epi32(total, MulLow32(e, g));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), total);
  uint32_t d = lanes[0] + lanes[1] + lanes[2] + lanes[3];
  for (int32_t j = 8; j < kLpcOrder; ++j) {
    d += G729LspWeightedTerm(static_cast<int32_t>(candidate[j]) - target[j], sum[j], w[j]);
  }
  *distance = static_cast<int32_t>(d);
}

// The spacing step: a pair (j - 1, j) moves apart when
// (v[j - 1] - v[j] + gap) >> 1, kept to 16 bits, is positive. A pair can only
// come too close through the move of the pair before it, so when no pair of
// the input is too close the step leaves the vector as it is; the pairs are
// tested four at a time in 32-bit lanes, and any close pair sends the whole
// vector through the ordered generic step.
G729_SIMD_ENTRY void G729_V(G729LspExpand)(int16_t* v, int32_t gap, int32_t start, int32_t end) {
  G729_NOTE_BUILD(LspExpand, G729_SIMD_LEVEL);
  const __m128i g = _mm_set1_epi32(gap);
  __m128i close = _mm_setzero_si128();
  int32_t j = start;
  for (; j + 4 <= end; j += 4) {
    const __m128i a = Widen(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + j - 1)), false);
    const __m128i b = Widen(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + j)), false);
    const __m128i d = Low16(_mm_srai_epi32(_mm_add_epi32(_mm_sub_epi32(a, b), g), 1));
    close = _mm_or_si128(close, _mm_cmpgt_epi32(d, _mm_setzero_si128()));
  }
  bool any = _mm_movemask_epi8(close) != 0;
  for (; j < end && !any; ++j) {
    any = static_cast<int16_t>((static_cast<int32_t>(v[j - 1]) - v[j] + gap) >> 1) > 0;
  }
  if (!any) return;
  // The ordered step, as the generic body takes it.
  for (j = start; j < end; ++j) {
    const int16_t d = static_cast<int16_t>((static_cast<int32_t>(v[j - 1]) - v[j] + gap) >> 1);
    if (d > 0) {
      v[j - 1] = static_cast<int16_t>(v[j - 1] - d);
      v[j] = static_cast<int16_t>(v[j] + d);
    }
  }
}

namespace {

// The series of asin(s) = s (c0 + c1 s^2 + c2 s^4 + ...), c_n = (2n)! /
// (4^n (n!)^2 (2n + 1)), to the 14th term: for s up to 1/2 the terms left
// out stay below 3e-12 (2.5e-8 of a Q13 step), while no LSP's arc cosine
// lies closer than 5.5e-6 of a step to the middle between two steps, so the
// nearest step is the generic body's for every input (the equivalence test
// tries all of them).
constexpr int32_t kAsinTerms = 15;
constexpr double AsinCoefficient(int32_t n) {
  double c = 1.0;
  for (int32_t k = 1; k <= n; ++k) c *= (2.0 * k - 1.0) / (2.0 * k);  // (2n)! / (4^n (n!)^2)
  return c / (2.0 * n + 1.0);
}
constexpr double kAsinSeries[kAsinTerms] = {
    AsinCoefficient(0),  AsinCoefficient(1),  AsinCoefficient(2),  AsinCoefficient(3),
    AsinCoefficient(4),  AsinCoefficient(5),  AsinCoefficient(6),  AsinCoefficient(7),
    AsinCoefficient(8),  AsinCoefficient(9),  AsinCoefficient(10), AsinCoefficient(11),
    AsinCoefficient(12), AsinCoefficient(13), AsinCoefficient(14)};
constexpr double kPi = 3.14159265358979323846;

// Lanes of doubles: two in an SSE register, four in an AVX one.
#if G729_SIMD_LEVEL >= 5
using Doubles = __m256d;
constexpr int32_t kDoubleLanes = 4;
inline Doubles Set1(double v) { return _mm256_set1_pd(v); }
inline Doubles LoadDoubles(const double* p) { return _mm256_load_pd(p); }
inline Doubles Add(Doubles a, Doubles b) { return _mm256_add_pd(a, b); }
inline Doubles Sub(Doubles a, Doubles b) { return _mm256_sub_pd(a, b); }
inline Doubles Mul(Doubles a, Doubles b) { return _mm256_mul_pd(a, b); }
inline Doubles Sqrt(Doubles a) { return _mm256_sqrt_pd(a); }
inline Doubles AndNot(Doubles a, Doubles b) { return _mm256_andnot_pd(a, b); }
inline Doubles Greater(Doubles a, Doubles b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
inline Doubles Less(Doubles a, Doubles b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
inline Doubles Select(Doubles mask, Doubles yes, Doubles no) { return _mm256_blendv_pd(no, yes, mask); }
// Not negative values rounded to the nearest integer, whatever rounding mode
// the processor is set to: v + 1/2 truncated.
inline void StoreNearest(int32_t* p, Doubles v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_cvttpd_epi32(_mm256_add_pd(v, _mm256_set1_pd(0.5))));
}
#else
using Doubles = __m128d;
constexpr int32_t kDoubleLanes = 2;
inline Doubles Set1(double v) { return _mm_set1_pd(v); }
inline Doubles LoadDoubles(const double* p) { return _mm_load_pd(p); }
inline Doubles Add(Doubles a, Doubles b) { return _mm_add_pd(a, b); }
inline Doubles Sub(Doubles a, Doubles b) { return _mm_sub_pd(a, b); }
inline Doubles Mul(Doubles a, Doubles b) { return _mm_mul_pd(a, b); }
inline Doubles Sqrt(Doubles a) { return _mm_sqrt_pd(a); }
inline Doubles AndNot(Doubles a, Doubles b) { return _mm_andnot_pd(a, b); }
inline Doubles Greater(Doubles a, Doubles b) { return _mm_cmpgt_pd(a, b); }
inline Doubles Less(Doubles a, Doubles b) { return _mm_cmplt_pd(a, b); }
inline Doubles Select(Doubles mask, Doubles yes, Doubles no) {
#if G729_SIMD_LEVEL >= 4
  return _mm_blendv_pd(no, yes, mask);
#else
  return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
#endif
}
inline void StoreNearest(int32_t* p, Doubles v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_cvttpd_epi32(_mm_add_pd(v, _mm_set1_pd(0.5))));
}
#endif

}  // namespace

// The arc cosines of all ten pairs together, in lanes of doubles: for
// |x| <= 1/2, acos x = pi/2 - asin x; above, acos |x| = 2 asin sqrt((1 - |x|) / 2)
// (pi minus that for a negative x); each asin from its series in s^2 <= 1/4.
G729_SIMD_ENTRY void G729_V(G729LspToLsfForSearch)(const int16_t* lsp, int16_t* lsf) {
  constexpr int32_t kGroups = (kLpcOrder + kDoubleLanes - 1) / kDoubleLanes;
  alignas(32) double x[kGroups * kDoubleLanes];
  alignas(16) int32_t nearest[kGroups * kDoubleLanes];
  for (int32_t i = 0; i < kGroups * kDoubleLanes; ++i) x[i] = i < kLpcOrder ? lsp[i] / 32768.0 : 0.0;
  const Doubles half = Set1(0.5), sign = Set1(-0.0), zero = Set1(0.0);
  Doubles v[kGroups], z[kGroups], sum[kGroups];
  for (int32_t g = 0; g < kGroups; ++g) {
    v[g] = LoadDoubles(x + g * kDoubleLanes);
    const Doubles magnitude = AndNot(sign, v[g]);
    const Doubles folded = Mul(Sub(Set1(1.0), magnitude), half);
    z[g] = Select(Greater(magnitude, half), folded, Mul(magnitude, magnitude));
    sum[g] = Set1(kAsinSeries[kAsinTerms - 1]);
  }
  for (int32_t n = kAsinTerms - 2; n >= 0; --n) {
    const Doubles c = Set1(kAsinSeries[n]);
    for (int32_t g = 0; g < kGroups; ++g) sum[g] = Add(Mul(sum[g], z[g]), c);
  }
  for (int32_t g = 0; g < kGroups; ++g) {
    const Doubles magnitude = AndNot(sign, v[g]);
    const Doubles outer = Greater(magnitude, half);
    const Doubles negative = Less(v[g], zero);
    // asin of |x| or of sqrt((1 - |x|) / 2).
    const Doubles s = Select(outer, Sqrt(z[g]), magnitude);
    const Doubles p = Mul(s, sum[g]);
    const Doubles inner = Sub(Set1(kPi / 2), Select(negative, Sub(zero, p), p));
    const Doubles twice = Add(p, p);
    const Doubles far = Select(negative, Sub(Set1(kPi), twice), twice);
    StoreNearest(nearest + g * kDoubleLanes, Mul(Select(outer, far, inner), Set1(8192.0)));
  }
  for (int32_t i = 0; i < kLpcOrder; ++i) lsf[i] = static_cast<int16_t>(nearest[i]);
}

#else  // !G729_SIMD_AVAILABLE: the generic build under this level's name.

void G729_V(G729LspExpand)(int16_t* v, int32_t gap, int32_t start, int32_t end) {
  G729LspExpand(v, gap, start, end);
}

void G729_V(G729LspQuantStep)(const int16_t* lsf, int16_t* w) { G729LspQuantStep(lsf, w); }

void G729_V(G729LspWeightedDistance)(const int16_t* w, const int16_t* candidate, int32_t* distance,
                                     const int16_t* target, const int16_t* sum) {
  G729LspWeightedDistance(w, candidate, distance, target, sum);
}

void G729_V(G729LspStage2Search)(const int16_t* target, const int16_t* w, const int16_t* sum,
                                 int32_t row, int16_t* lower, int16_t* upper) {
  G729LspStage2Search(target, w, sum, row, lower, upper);
}

void G729_V(G729ChebyshevValues)(const int16_t* x, int32_t count, const int16_t* f, int32_t q,
                                 int16_t* out) {
  G729ChebyshevValues(x, count, f, q, out);
}

void G729_V(G729LspStage1Search)(const int16_t* target, int16_t* index) {
  G729LspStage1Search(target, index);
}

void G729_V(G729LspToLsfForSearch)(const int16_t* lsp, int16_t* lsf) { G729LspToLsfForSearch(lsp, lsf); }

#endif  // G729_SIMD_AVAILABLE

// The polynomials of the root search, laid out for two-lane evaluation. The
// recurrences are sequential in the coefficients and stay scalar. F1's
// previous coefficient is subtracted exactly in 32 bits (a previous -32768
// gives s + 32768, not s - 32768 as a 16-bit negation would), and the
// overflow of the Q11 attempt is any of the ten sums outside 16 bits: the
// generic builder's coefficients and shift for every input.
namespace {

constexpr int32_t kPolyTerms = 5;  // F[1..5]; F[0] is implicit

inline int32_t Sat16P(int32_t v) { return v > 32767 ? 32767 : (v < -32768 ? -32768 : v); }

// F1 and F2 in f1[0..4], f2[0..4] (F[1..5], as 16-bit values or sign-extended
// to 32 bits); returns the evaluation shift.
template <typename T>
inline int32_t PolynomialCoefficients(const int16_t* a, int32_t mode, T* f1, T* f2) {
  int32_t s[kPolyTerms], d[kPolyTerms];
  for (int32_t k = 1; k <= kPolyTerms; ++k) {
    const int32_t x = a[k], y = a[11 - k];
    if (mode == 12) {
      s[k - 1] = (x + y) >> 1;
      d[k - 1] = (x - y) >> 1;
    } else {
      s[k - 1] = Sat16P(x + y) >> 2;
      d[k - 1] = Sat16P(x - y) >> 2;
    }
  }
  if (mode != 12) {
    int32_t p1 = 1024, p2 = 1024;
    for (int32_t k = 0; k < kPolyTerms; ++k) {
      p1 = Sat16P(s[k] - p1);
      p2 = Sat16P(d[k] + p2);
      f1[k] = static_cast<T>(p1);
      f2[k] = static_cast<T>(p2);
    }
    return 8;
  }
  bool overflow = false;
  int32_t p1 = 2048, p2 = 2048;
  for (int32_t k = 0; k < kPolyTerms; ++k) {
    const int32_t t1 = s[k] - p1;
    const int32_t t2 = d[k] + p2;
    p1 = Sat16P(t1);
    p2 = Sat16P(t2);
    overflow = overflow || p1 != t1 || p2 != t2;
    f1[k] = static_cast<T>(p1);
    f2[k] = static_cast<T>(p2);
  }
  if (!overflow) return 8;
  p1 = 1024;
  p2 = 1024;
  for (int32_t k = 0; k < kPolyTerms; ++k) {
    p1 = Sat16P((s[k] >> 1) - p1);
    p2 = Sat16P((d[k] >> 1) + p2);
    f1[k] = static_cast<T>(p1);
    f2[k] = static_cast<T>(p2);
  }
  return 7;
}

}  // namespace

#if G729_SIMD_AVAILABLE

namespace {

inline void StorePairs(G729LspCoefLanes* r, int32_t pair, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(r->pairs[pair]), v);
}

#if G729_SIMD_LEVEL >= 3
// Two 8-byte byte-shuffle masks: the coefficient in 16-bit position 0,
// respectively 2, of a group of four into the upper half of both 32-bit
// lanes, the lower halves cleared.
alignas(16) constexpr int8_t kPairMasks[16] = {-128, -128, 0, 1, -128, -128, 0, 1,
                                               -128, -128, 4, 5, -128, -128, 4, 5};
#endif

// Pairs (F[k], F[k]) of one polynomial in 32-bit lanes: k = 1, 2 in the
// first vector, 3, 4 in the second, 5 in the low half of the third. f holds
// F[1..5] sign-extended to 32 bits, then zeros (8 values).
inline void BothLanes(const int32_t* f, __m128i* out) {
  const __m128i v = _mm_packs_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(f)),
                                    _mm_load_si128(reinterpret_cast<const __m128i*>(f + 4)));
#if G729_SIMD_LEVEL >= 3
  const __m128i masks = _mm_load_si128(reinterpret_cast<const __m128i*>(kPairMasks));
  const __m128i low = _mm_unpacklo_epi64(masks, masks);   // position 0 of a group
  const __m128i high = _mm_unpackhi_epi64(masks, masks);  // position 2 of a group
  // F[1] and F[3] are positions 0 and 2 of the group from F[1], F[2] and
  // F[4] those of the group from F[2], F[5] position 0 of the group from F[5].
  const __m128i k12 = _mm_unpacklo_epi64(_mm_shuffle_epi8(v, low),
                                         _mm_shuffle_epi8(_mm_srli_si128(v, 2), low));
  const __m128i k34 = _mm_unpacklo_epi64(_mm_shuffle_epi8(v, high),
                                         _mm_shuffle_epi8(_mm_srli_si128(v, 2), high));
  out[0] = _mm_srai_epi32(k12, 16);
  out[1] = _mm_srai_epi32(k34, 16);
  out[2] = _mm_srai_epi32(_mm_shuffle_epi8(_mm_srli_si128(v, 8), low), 16);
#else
  // Sign extension by shifts: each coefficient into the upper half of a
  // 32-bit lane, then an arithmetic shift right by 16.
  const __m128i words = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);  // F[1..4]
  out[0] = _mm_unpacklo_epi32(words, words);
  out[1] = _mm_unpackhi_epi32(words, words);
  const __m128i fifth = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);  // F[5] first
  out[2] = _mm_unpacklo_epi32(fifth, fifth);
#endif
}

}  // namespace

G729_SIMD_ENTRY int32_t G729_V(G729LspPolynomials)(const int16_t* a, G729LspCoefLanes* f1f1,
                                                   G729LspCoefLanes* f2f2, G729LspCoefLanes* f1f2,
                                                   G729LspCoefLanes* f2f1, int32_t mode) {
  G729_NOTE_BUILD(LspPolynomials, G729_SIMD_LEVEL);
  alignas(16) int32_t f1[8] = {}, f2[8] = {};
  const int32_t shift = PolynomialCoefficients(a, mode, f1, f2);
  __m128i one[3], two[3];
  BothLanes(f1, one);
  BothLanes(f2, two);
  // Lane 0 of one polynomial and lane 1 of the other.
  const __m128i lane0 = _mm_set_epi32(0, -1, 0, -1);
  for (int32_t g = 0; g < 3; ++g) {
    const __m128i mixed12 = _mm_or_si128(_mm_and_si128(lane0, one[g]), _mm_andnot_si128(lane0, two[g]));
    const __m128i mixed21 = _mm_or_si128(_mm_and_si128(lane0, two[g]), _mm_andnot_si128(lane0, one[g]));
    if (g < 2) {
      StorePairs(f1f1, 2 * g, one[g]);
      StorePairs(f2f2, 2 * g, two[g]);
      StorePairs(f1f2, 2 * g, mixed12);
      StorePairs(f2f1, 2 * g, mixed21);
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(f1f1->pairs[4]), one[g]);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(f2f2->pairs[4]), two[g]);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(f1f2->pairs[4]), mixed12);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(f2f1->pairs[4]), mixed21);
    }
  }
  return shift;
}

#else  // !G729_SIMD_AVAILABLE: the same layout written element by element.

int32_t G729_V(G729LspPolynomials)(const int16_t* a, G729LspCoefLanes* f1f1, G729LspCoefLanes* f2f2,
                                   G729LspCoefLanes* f1f2, G729LspCoefLanes* f2f1, int32_t mode) {
  G729_NOTE_BUILD(LspPolynomials, G729_SIMD_LEVEL);
  int16_t f1[kPolyTerms], f2[kPolyTerms];
  const int32_t shift = PolynomialCoefficients(a, mode, f1, f2);
  for (int32_t k = 0; k < kPolyTerms; ++k) {
    f1f1->pairs[k][0] = f1f1->pairs[k][1] = f1f2->pairs[k][0] = f2f1->pairs[k][1] = f1[k];
    f2f2->pairs[k][0] = f2f2->pairs[k][1] = f1f2->pairs[k][1] = f2f1->pairs[k][0] = f2[k];
  }
  return shift;
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
