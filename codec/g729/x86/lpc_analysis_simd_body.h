// One processor level of the Levinson-Durbin recursion and of the LSF
// decoding. Included once by each
// lpc_analysis_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX)
// and G729_SIMD_SUFFIX and is compiled with that level's flag.
//
// Exactness: every double-precision product of the recursion is
// 2 (xh yh + (xh yl >> 15) + (xl yh >> 15)) wrapped to 32 bits. Each of the
// three 16 x 16 products fits 32 bits (the largest is 2^30), and so does
// their sum (below 2^30 + 2^16), so four 32-bit lanes give the generic
// result after the final doubling, which wraps the same way. The sum of the
// products over j wraps in 32 bits in the generic body as well, so the order
// of its additions does not matter. The divisions, the stability test and
// the normalisations stay scalar, written as in the generic body.
//
// Layout: the coefficients a[1..i] are kept twice, forwards (fwd[j] = a[j])
// and backwards (bwd[kTop - j] = a[j]), so that r[j] a[i - j] and
// a[j] + k a[i - j] read contiguous runs. Both arrays carry zeros past the
// current order; the product of anything with zero is zero, so the lanes of
// a run's last vector that fall past the order add nothing and leave zeros.
// Outputs are written at the end, in the generic order (err, A, rc), so any
// overlap of the arguments behaves as in the generic body.
//
// The LSF decoding keeps the generic codebook vector (its spacing passes
// are sequential in the elements), composes the prediction with vectors (see
// ComposeRun) and runs the stability pass as prefix maxima (see Stability).
//
// Like the other bodies here, this file calls no inline function of a shared
// header (see vector_ops_simd_body.h): the scalar helpers are local copies.
#include <cstdint>

#include "codec/g729/build_trace.h"
#include "codec/g729/primitives/lpc_analysis_variants.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/status.h"
#include "codec/g729/tables_lsp.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

constexpr int32_t kMaxOrder = 30;
constexpr int32_t kUnstableLimit = 32750;
constexpr int32_t kTop = 32;  // bwd[kTop - j] holds a[j]; multiple of 4, >= kMaxOrder
constexpr int32_t kMax32L = 2147483647;
constexpr int32_t kMin32L = -2147483647 - 1;

inline int32_t Wrap16L(int64_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v)));
}
inline int32_t Wrap32L(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}
inline int32_t High(int32_t v) { return static_cast<int16_t>(v >> 16); }
inline int32_t Low(int32_t v) { return static_cast<int16_t>((v >> 1) & 32767); }
inline int32_t AbsSat(int32_t v) { return v == kMin32L ? kMax32L : (v < 0 ? -v : v); }
inline int32_t Negate(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }

inline int32_t Mpy(int32_t x, int32_t y) {
  const int64_t xh = High(x), xl = Low(x), yh = High(y), yl = Low(y);
  return Wrap32L(2 * (xh * yh + ((xh * yl) >> 15) + ((xl * yh) >> 15)));
}

// Redundant sign bits (0 for 0, 31 for -1), then v shifted by them.
inline int32_t Normalize(int32_t* v) {
  const int32_t x = *v;
  if (x == 0) return 0;
  const uint32_t m = static_cast<uint32_t>(x < 0 ? ~x : x);
  const int32_t s = m == 0 ? 31 : __builtin_clz(m) - 1;
  *v = static_cast<int32_t>(static_cast<uint32_t>(x) << s);
  return s;
}

inline int32_t ShiftRight(int32_t v, int32_t s) {
  return s <= 0 ? v : (s >= 31 ? (v < 0 ? -1 : 0) : (v >> s));
}

// v * 2^s saturated to 32 bits; a negative s shifts right.
inline int32_t ShiftLeftSat(int32_t v, int32_t s) {
  if (s < 0) return ShiftRight(v, s <= -32 ? 32 : -s);
  if (v == 0) return 0;
  if (s >= 31) return v > 0 ? kMax32L : kMin32L;
  const int64_t p = static_cast<int64_t>(v) * (int64_t{1} << s);
  return static_cast<int32_t>(p > kMax32L ? kMax32L : (p < kMin32L ? kMin32L : p));
}

inline int32_t Sat16L(int64_t v) { return v > 32767 ? 32767 : (v < -32768 ? -32768 : v); }

// Quotient n/d of a non-negative n by a normalised d, both Q31, through a
// Q14 reciprocal refined once by Newton's step.
inline int32_t Div32(int32_t n, int32_t d) {
  const int32_t dh = High(d);
  const int32_t dl = Low(d);
  // The integer quotient through a double division: its rounding error
  // (below 2^29 * 2^-53) is far below the distance 1/|dh| of a non-integer
  // quotient from the integers, so truncation gives the same integer.
  const int32_t q = Wrap16L(static_cast<int32_t>(536838144.0 / static_cast<double>(dh)));
  const int32_t t = Wrap32L(static_cast<int64_t>(kMax32L) -
                            Wrap32L(2 * (static_cast<int64_t>(q) * dh +
                                         ((static_cast<int64_t>(dl) * q) >> 15))));
  const int64_t v = static_cast<int64_t>(High(t)) * q + ((static_cast<int64_t>(q) * Low(t)) >> 15);
  const int64_t p = Wrap16L(v >> 15);
  const int64_t u = v & 0x7FFF;
  const int64_t nh = High(n);
  const int64_t nl = Low(n);
  return Wrap32L(8 * (p * nh + ((nl * p) >> 15) + ((nh * u) >> 15)));
}

inline bool TooSmall(int32_t v) { return v != kMin32L && AbsSat(v) < 65536; }

// The two halves of four 32-bit values as 16-bit numbers in the low half of
// each lane (high half zero), ready for the pairwise multiply-add.
struct Halves {
  __m128i high;
  __m128i low;
};
inline Halves Split(__m128i v) {
  return Halves{_mm_srli_epi32(v, 16), _mm_and_si128(_mm_srli_epi32(v, 1), _mm_set1_epi32(0x7FFF))};
}

// Lane-wise double-precision product of two split vectors.
inline __m128i MpyLanes(const Halves& x, const Halves& y) {
  const __m128i hh = _mm_madd_epi16(x.high, y.high);
  const __m128i hl = _mm_srai_epi32(_mm_madd_epi16(x.high, y.low), 15);
  const __m128i lh = _mm_srai_epi32(_mm_madd_epi16(x.low, y.high), 15);
  return _mm_slli_epi32(_mm_add_epi32(_mm_add_epi32(hh, hl), lh), 1);
}

inline int32_t SumLanes(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(v);
}

}  // namespace

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729LevinsonDurbin)(const int32_t* r, int32_t order,
                                                           int16_t* A, int16_t* rc, int16_t* err) {
  if (r == nullptr || A == nullptr || rc == nullptr || err == nullptr) return StatusNullPointer;
  if (order < 1 || order > kMaxOrder) return StatusRangeError;
  if (TooSmall(r[0])) return StatusOverflow;

  // r[0..order] with zeros after it, so the last vector of a run stays
  // inside. Only the part the order uses is cleared (vector stores: this runs
  // once per frame and a block clear costs more than the recursion's loops).
  // The clears cover [0, used + 4) and [kTop - used, kTop + 4), used being
  // the multiple of 4 in order + 1 ... order + 4: every element a run reads.
  const int32_t used = (order + 4) & ~3;
  int32_t rr[kMaxOrder + 8];
  int32_t fwd[kMaxOrder + 8];  // fwd[j] = a[j], Q27
  int32_t bwd[kTop + 8];       // bwd[kTop - j] = a[j]
  const __m128i zero = _mm_setzero_si128();
  for (int32_t c = 0; c <= used; c += 4) {
    Store(rr + c, zero);
    Store(fwd + c, zero);
    Store(bwd + kTop - used + c, zero);
  }
  int32_t j0 = 0;
  for (; j0 + 4 <= order + 1; j0 += 4) Store(rr + j0, Load(r + j0));
  for (; j0 <= order; ++j0) rr[j0] = r[j0];
  int16_t k16[kMaxOrder];

  int32_t k = Div32(AbsSat(r[1]), r[0]);
  if (r[1] > 0) k = Negate(k);
  k16[0] = static_cast<int16_t>(High(k));
  fwd[1] = k >> 4;
  bwd[kTop - 1] = k >> 4;
  int32_t alpha = Mpy(r[0], kMax32L - AbsSat(Mpy(k, k)));
  int32_t e = Normalize(&alpha);

  for (int32_t i = 2; i <= order; ++i) {
    if (TooSmall(alpha)) return StatusOverflow;
    // sum over j = 1..i-1 of r[j] a[i-j]: rr[1 + m] against bwd[kTop - i + 1 + m].
    const int32_t runs = (i - 1 + 3) >> 2;
    const int32_t* back = bwd + kTop - i + 1;
    __m128i acc = _mm_setzero_si128();
    for (int32_t c = 0; c < runs; ++c) {
      acc = _mm_add_epi32(acc, MpyLanes(Split(Load(rr + 1 + 4 * c)), Split(Load(back + 4 * c))));
    }
    const uint32_t t = static_cast<uint32_t>(SumLanes(acc)) * 16u + static_cast<uint32_t>(r[i]);
    const int32_t ts = static_cast<int32_t>(t);
    k = Div32(AbsSat(ts), alpha);
    if (ts > 0) k = Negate(k);
    k = ShiftLeftSat(k, e);
    k16[i - 1] = static_cast<int16_t>(High(k));
    const int32_t kk = k16[i - 1];
    if ((kk < 0 ? -kk : kk) > kUnstableLimit) return StatusOverflow;
    // a[j] + k a[i-j] for j = 1..i-1, forwards and backwards: run m of fwd
    // (a[1 + m]) pairs with run m of bwd (a[i - 1 - m]).
    const Halves kh = Split(_mm_set1_epi32(k));
    int32_t* backOut = bwd + kTop - i + 1;
    for (int32_t c = 0; c < runs; ++c) {
      const __m128i f = Load(fwd + 1 + 4 * c);
      const __m128i b = Load(backOut + 4 * c);
      Store(fwd + 1 + 4 * c, _mm_add_epi32(f, MpyLanes(kh, Split(b))));
      Store(backOut + 4 * c, _mm_add_epi32(b, MpyLanes(kh, Split(f))));
    }
    fwd[i] = k >> 4;
    bwd[kTop - i] = k >> 4;
    alpha = Mpy(alpha, kMax32L - AbsSat(Mpy(k, k)));
    e += Normalize(&alpha);
  }

  *err = static_cast<int16_t>(Wrap16L(ShiftRight(alpha, e + 16)));
  A[0] = 4096;
  for (int32_t j = 1; j <= order; ++j) {
    A[j] = static_cast<int16_t>(Sat16L((static_cast<int64_t>(fwd[j]) + 16384) >> 15));
  }
  for (int32_t j = 0; j < order; ++j) rc[j] = k16[j];
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729LevinsonDurbin10)(const int32_t* r, int16_t* A,
                                                             int16_t* rc2, int16_t* err) {
  if (rc2 == nullptr) return StatusNullPointer;
  int16_t rc[kLpcOrder] = {};
  const PrimitiveStatus status = G729_V(G729LevinsonDurbin)(r, kLpcOrder, A, rc, err);
  if (status >= 0) {
    rc2[0] = rc[0];
    rc2[1] = rc[1];
  }
  return status;
}

// Sum of the four weighted memory rows and the weighted code vector for
// elements j0..j0+3 (x = element run of each source, taken from its lanes 0..3
// by unpacklo or 4..7 by unpackhi): pairs of 16 x 16-bit products added by the
// pairwise multiply-add, the pair sums and the total wrapping in 32 bits as in
// the generic body's unsigned sum. The result, shifted down by 15 and wrapped
// to 16 bits, is the composed LSF.
// Prefix maximum over the eight 16-bit lanes (lanes shifted in count as
// -32768).
namespace {
inline __m128i PrefixMax(__m128i x) {
  const __m128i floor1 = _mm_setr_epi16(-32768, 0, 0, 0, 0, 0, 0, 0);
  const __m128i floor2 = _mm_setr_epi16(-32768, -32768, 0, 0, 0, 0, 0, 0);
  const __m128i floor4 = _mm_setr_epi16(-32768, -32768, -32768, -32768, 0, 0, 0, 0);
  x = _mm_max_epi16(x, _mm_or_si128(_mm_slli_si128(x, 2), floor1));
  x = _mm_max_epi16(x, _mm_or_si128(_mm_slli_si128(x, 4), floor2));
  return _mm_max_epi16(x, _mm_or_si128(_mm_slli_si128(x, 8), floor4));
}
}  // namespace

// Prefix maximum over sixteen lanes held as lo (0..7) and hi (8..15).
namespace {
inline void PrefixMax16(__m128i* lo, __m128i* hi) {
  *lo = PrefixMax(*lo);
  const __m128i carry = _mm_shufflehi_epi16(*lo, _MM_SHUFFLE(3, 3, 3, 3));
  *hi = _mm_max_epi16(PrefixMax(*hi), _mm_unpackhi_epi64(carry, carry));
}
}  // namespace

// The stability pass of the LSF decoding on v[0..9], held as lo = v[0..7]
// and lanes 0, 1 of hi = v[8], v[9] (the other lanes of hi are free), done
// without the element chain. Writes the result to out[0..9] and its status,
// or returns false (nothing written) where the generic pass would wrap a
// spaced value past 32767; the caller leaves that case to the generic pass.
//  - One bubble pass carries the running maximum: element j becomes
//    min(max(v[0..j]), v[j+1]) and the last one max(v[0..9]).
//  - The spacing pass sets u[j] = max(u[j-1] + 321, v[j]), that is
//    u[j] = max over i <= j of (v[i] - 321 i) + 321 j while nothing wraps;
//    values below 0 past element 0 never win (u[j-1] + 321 > 0), so they are
//    raised to 0 first, which keeps v[i] - 321 i within 16 bits.
namespace {
inline bool Stability(__m128i lo, __m128i hi, int16_t* out, PrimitiveStatus* status) {
  constexpr int16_t kFloor = 40, kCeiling = 25681, kGap = 321;
  const __m128i lane0 = _mm_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0);
  // Bubble pass: prefix maxima against the next elements (v[9] has none).
  __m128i maxLo = lo, maxHi = hi;
  PrefixMax16(&maxLo, &maxHi);
  const __m128i nextLo = _mm_or_si128(_mm_srli_si128(lo, 2), _mm_slli_si128(hi, 14));
  const __m128i nextHi = _mm_or_si128(_mm_and_si128(lane0, _mm_srli_si128(hi, 2)),
                                      _mm_andnot_si128(lane0, _mm_set1_epi16(32767)));
  __m128i bLo = _mm_min_epi16(maxLo, nextLo);
  const __m128i bHi = _mm_min_epi16(maxHi, nextHi);
  // Floor on element 0, and the others raised to 0 (see above).
  const bool low = (_mm_movemask_epi8(_mm_cmpgt_epi16(_mm_set1_epi16(kFloor), bLo)) & 1) != 0;
  bLo = _mm_max_epi16(bLo, _mm_setr_epi16(kFloor, 0, 0, 0, 0, 0, 0, 0));
  // Spacing pass as a prefix maximum.
  const __m128i ramp = _mm_setr_epi16(0, 321, 642, 963, 1284, 1605, 1926, 2247);
  const __m128i rampHigh = _mm_add_epi16(ramp, _mm_set1_epi16(8 * kGap));
  __m128i wLo = _mm_sub_epi16(bLo, ramp);
  __m128i wHi = _mm_sub_epi16(_mm_max_epi16(bHi, _mm_setzero_si128()), rampHigh);
  PrefixMax16(&wLo, &wHi);
  // Lanes 0..9 must stay at or below 32767 - 321 j; lanes past 9 are free.
  const __m128i limitLo = _mm_sub_epi16(_mm_set1_epi16(32767), ramp);
  const __m128i limitHi = _mm_setr_epi16(32767 - 8 * kGap, 32767 - 9 * kGap, 32767, 32767, 32767,
                                         32767, 32767, 32767);
  const __m128i over = _mm_or_si128(_mm_cmpgt_epi16(wLo, limitLo), _mm_cmpgt_epi16(wHi, limitHi));
  if (_mm_movemask_epi8(over) != 0) return false;
  const __m128i uLo = _mm_add_epi16(wLo, ramp);
  __m128i uHi = _mm_add_epi16(wHi, rampHigh);
  // Ceiling on element 9.
  const __m128i ceiling = _mm_setr_epi16(32767, kCeiling, 32767, 32767, 32767, 32767, 32767, 32767);
  const bool high = (_mm_movemask_epi8(_mm_cmpgt_epi16(uHi, ceiling)) & 4) != 0;
  uHi = _mm_min_epi16(uHi, ceiling);
  Store(out, uLo);
  const int32_t tail = _mm_cvtsi128_si32(uHi);
  out[8] = static_cast<int16_t>(tail & 0xFFFF);
  out[9] = static_cast<int16_t>(tail >> 16);
  *status = low && high ? StatusClampedBoth
                        : (low ? StatusClampedLow : (high ? StatusClampedHigh : StatusOk));
  return true;
}
}  // namespace

namespace {
template <bool kHigh>
inline __m128i ComposeRun(__m128i sum, __m128i code, const __m128i* p, const __m128i* m) {
  const auto mix = [](__m128i a, __m128i b) {
    return kHigh ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b);
  };
  __m128i acc = _mm_madd_epi16(mix(sum, p[0]), mix(code, m[0]));
  acc = _mm_add_epi32(acc, _mm_madd_epi16(mix(p[1], p[2]), mix(m[1], m[2])));
  const __m128i zero = _mm_setzero_si128();
  acc = _mm_add_epi32(acc, _mm_madd_epi16(mix(p[3], zero), mix(m[3], zero)));
  return _mm_srai_epi32(_mm_slli_epi32(_mm_srai_epi32(acc, 15), 16), 16);
}
}  // namespace

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729ComposeLsf)(const int16_t (*predictor)[kLpcOrder],
                                                       const int16_t* sumRow, const int16_t* c,
                                                       G729LsfPredictorMemory* memory,
                                                       int16_t* lsf) {
  G729_NOTE_BUILD(ComposeLsf, G729_SIMD_LEVEL);
  // Elements 0..7 from the first vector of each row, 6..9 from the high half
  // of a second vector starting at element 2 (no row is read past its end).
  __m128i p[kLspMaOrder], m[kLspMaOrder], p2[kLspMaOrder], m2[kLspMaOrder];
  for (int32_t k = 0; k < kLspMaOrder; ++k) {
    p[k] = Load(predictor[k]);
    p2[k] = Load(predictor[k] + 2);
    m[k] = Load(memory->rows[k]);
    m2[k] = Load(memory->rows[k] + 2);
  }
  const __m128i sum = Load(sumRow), sum2 = Load(sumRow + 2);
  const __m128i code = Load(c), code2 = Load(c + 2);
  const __m128i first = _mm_packs_epi32(ComposeRun<false>(sum, code, p, m),
                                        ComposeRun<true>(sum, code, p, m));
  const __m128i last = ComposeRun<true>(sum2, code2, p2, m2);  // elements 6..9
  // Elements 8, 9 in lanes 0, 1 (the rest of the vector is free).
  const __m128i tail = _mm_srli_si128(_mm_packs_epi32(last, last), 4);
  // Memory: every row moves down one, the code vector becomes row 0.
  for (int32_t k = kLspMaOrder - 1; k > 0; --k) {
    Store(memory->rows[k] + 2, m2[k - 1]);
    Store(memory->rows[k], m[k - 1]);
  }
  Store(memory->rows[0] + 2, code2);
  Store(memory->rows[0], code);
  int16_t out[16];
  PrimitiveStatus status = StatusOk;
  if (Stability(first, tail, out, &status)) {
    for (int32_t j = 0; j < kLpcOrder; ++j) lsf[j] = out[j];
    return status;
  }
  Store(out, first);
  Store(out + 8, tail);
  for (int32_t j = 0; j < kLpcOrder; ++j) lsf[j] = out[j];
  return G729LsfStability(lsf);
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729DecodeLsf)(const G729LspIndices* indices,
                                                      G729LsfPredictorMemory* memory,
                                                      int16_t* lsf) {
  G729_NOTE_BUILD(DecodeLsf, G729_SIMD_LEVEL);
  if (indices == nullptr || memory == nullptr || lsf == nullptr) return StatusNullPointer;
  const int32_t set = indices->predictor;
  if (set < 0 || set >= kLspPredictorSets) return StatusOutOfRange;
  int16_t c[kLpcOrder];
  const PrimitiveStatus rows = G729LspCodebookVector(indices->first, indices->lower,
                                                     indices->upper, c, G729_SIMD_LEVEL);
  if (rows != StatusOk) return rows;
  return G729_V(G729ComposeLsf)(G729LspMaPredictor[set], G729LspMaPredictorSum[set], c, memory,
                                lsf);
}

// Target of one predictor set, ten elements as two overlapping runs of
// eight (0..7 and 2..9): the four products of each element in pairs by the
// multiply-add, subtracted from lsf * 2^15 with 32-bit wrapping as in the
// generic body; e * inv is exact in 32 bits for the tables' inverse sums
// (0 < inv < 32768, |e| <= 65536); the result saturates to 16 bits.
G729_SIMD_ENTRY void G729_V(G729LspMaPredict)(const int16_t* lsf, int16_t* target,
                                              const int16_t (*c)[kLpcOrder],
                                              const int16_t (*past)[kLpcOrder],
                                              const int16_t* inv) {
  G729_NOTE_BUILD(LspMaPredict, G729_SIMD_LEVEL);
  __m128i runs[2];
  for (int32_t r = 0; r < 2; ++r) {
    const int32_t j = 2 * r;
    const __m128i c0 = Load(c[0] + j), c1 = Load(c[1] + j), c2 = Load(c[2] + j),
                  c3 = Load(c[3] + j);
    const __m128i p0 = Load(past[0] + j), p1 = Load(past[1] + j), p2 = Load(past[2] + j),
                  p3 = Load(past[3] + j);
    const __m128i x = Load(lsf + j);
    const __m128i w = Load(inv + j);
    __m128i half[2];
    for (int32_t h = 0; h < 2; ++h) {
      const auto mix = [h](__m128i a, __m128i b) {
        return h ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b);
      };
      const __m128i products = _mm_add_epi32(_mm_madd_epi16(mix(c0, c1), mix(p0, p1)),
                                             _mm_madd_epi16(mix(c2, c3), mix(p2, p3)));
      const __m128i scaled = _mm_slli_epi32(_mm_srai_epi32(mix(x, x), 16), 15);
      const __m128i e = _mm_srai_epi32(_mm_sub_epi32(scaled, products), 15);
      const __m128i weight = _mm_srai_epi32(mix(w, w), 16);
      half[h] = _mm_srai_epi32(MulLow32(e, weight), 12);
    }
    runs[r] = _mm_packs_epi32(half[0], half[1]);
  }
  Store(target, runs[0]);
  target[8] = static_cast<int16_t>(_mm_extract_epi16(runs[1], 6));
  target[9] = static_cast<int16_t>(_mm_extract_epi16(runs[1], 7));
}

#else  // !G729_SIMD_AVAILABLE: the generic bodies under this level's names.

PrimitiveStatus G729_V(G729LevinsonDurbin)(const int32_t* r, int32_t order, int16_t* A,
                                           int16_t* rc, int16_t* err) {
  return G729LevinsonDurbin(r, order, A, rc, err);
}
PrimitiveStatus G729_V(G729LevinsonDurbin10)(const int32_t* r, int16_t* A, int16_t* rc2,
                                             int16_t* err) {
  return G729LevinsonDurbin10(r, A, rc2, err);
}
PrimitiveStatus G729_V(G729ComposeLsf)(const int16_t (*predictor)[kLpcOrder], const int16_t* sum,
                                       const int16_t* c, G729LsfPredictorMemory* memory,
                                       int16_t* lsf) {
  return G729ComposeLsf(predictor, sum, c, memory, lsf);
}
void G729_V(G729LspMaPredict)(const int16_t* lsf, int16_t* target, const int16_t (*c)[kLpcOrder],
                              const int16_t (*past)[kLpcOrder], const int16_t* inv) {
  G729LspMaPredict(lsf, target, c, past, inv);
}
PrimitiveStatus G729_V(G729DecodeLsf)(const G729LspIndices* indices, G729LsfPredictorMemory* memory,
                                      int16_t* lsf) {
  return G729DecodeLsf(indices, memory, lsf);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
