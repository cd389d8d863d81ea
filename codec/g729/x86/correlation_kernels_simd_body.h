// One processor level of the correlation kernels. Included once by each
// correlation_kernels_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ...
// 5 AVX) and G729_SIMD_SUFFIX, and is compiled with that level's flag.
//
// Traps avoided, as in x86/vector_ops_simd_body.h: every helper has
// internal linkage and no shared inline code is called (a copy compiled with
// these flags could be picked by the linker for the generic code); every
// 16-byte access is unaligned; sums read exactly the elements the generic
// kernel reads (whole blocks, then single elements); on i686 the entries
// realign the stack.
//
// Exactness: wrapping sums add the 16-bit multiply-add pair sums modulo 2^32,
// which is the generic value whatever the order. Exact sums reduce every pair
// sum by one before widening it to 64 bits (a pair of two (-32768)^2 products
// is 2^31, one more than a 32-bit lane holds) and add the count back.
#include <cstdint>
#include <cstring>

#include "codec/g729/kernels/codebook_kernels.h"
#include "codec/g729/kernels/correlation_kernels_variants.h"
#include "codec/g729/kernels/lag_max_correlation.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/kernels/pitch_kernels.h"
#include "codec/g729/status.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

constexpr int32_t kMax32C = 2147483647;
constexpr int32_t kMin32C = -2147483647 - 1;
constexpr int32_t kFrameSamples = 80;  // the open-loop section search spans one frame

inline uint32_t Fold32(__m128i acc) {
  // Shuffles rather than the horizontal add: fewer micro-operations.
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(acc));
}

// Adds the four signed 32-bit lanes of v to the two 64-bit lanes of acc.
inline __m128i AccumulateWide(__m128i acc, __m128i v) {
#if G729_SIMD_LEVEL >= 4
  const __m128i lo = _mm_cvtepi32_epi64(v);
  const __m128i hi = _mm_cvtepi32_epi64(_mm_srli_si128(v, 8));
#else
  const __m128i sign = _mm_srai_epi32(v, 31);
  const __m128i lo = _mm_unpacklo_epi32(v, sign);
  const __m128i hi = _mm_unpackhi_epi32(v, sign);
#endif
  return _mm_add_epi64(acc, _mm_add_epi64(lo, hi));
}

inline int64_t Fold64(__m128i acc) {
  int64_t lanes[2];
  std::memcpy(lanes, &acc, sizeof lanes);
  return lanes[0] + lanes[1];
}

// sum of a[i]*b[i], i < n, modulo 2^32 (0 for n <= 0).
inline uint32_t DotWrap(const int16_t* a, const int16_t* b, int32_t n) {
  __m128i acc0 = _mm_setzero_si128();
  __m128i acc1 = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(Load(a + i), Load(b + i)));
    acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(Load(a + i + 8), Load(b + i + 8)));
  }
  if (i + 8 <= n) {
    acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(Load(a + i), Load(b + i)));
    i += 8;
  }
  uint32_t sum = Fold32(_mm_add_epi32(acc0, acc1));
  for (; i < n; ++i) sum += static_cast<uint32_t>(static_cast<int32_t>(a[i]) * b[i]);
  return sum;
}

// Exact sum of a[i]*b[i], i < n (0 for n <= 0).
inline int64_t DotExact(const int16_t* a, const int16_t* b, int32_t n) {
  const __m128i one = _mm_set1_epi32(1);
  __m128i acc = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    acc = AccumulateWide(acc, _mm_sub_epi32(_mm_madd_epi16(Load(a + i), Load(b + i)), one));
  }
  int64_t sum = Fold64(acc) + (i / 2);
  for (; i < n; ++i) sum += static_cast<int32_t>(a[i]) * b[i];
  return sum;
}

inline int32_t DoubleSat(int32_t s) {
  if (s > 0x3FFFFFFF) return kMax32C;
  if (s < -0x40000000) return kMin32C;
  return s * 2;
}

inline int32_t Sat32From64(int64_t v) {
  return static_cast<int32_t>(v > kMax32C ? kMax32C : (v < kMin32C ? kMin32C : v));
}

// v * 2^s saturated to 32 bits, 0 <= s <= 31.
inline int32_t ShlSat(int32_t v, int32_t s) {
  if (v == 0) return 0;
  if (s >= 31) return v > 0 ? kMax32C : kMin32C;
  return Sat32From64(static_cast<int64_t>(v) * (int64_t{1} << s));
}

// Keeps the elements at even positions of a block (odd lanes zero).
inline __m128i EvenMask() { return _mm_set1_epi32(0x0000FFFF); }

// Low 16 bits of each 32-bit lane of lo (lanes 0..3) and hi (4..7), as eight
// signed 16-bit lanes.
inline __m128i Low16Of(__m128i lo, __m128i hi) {
  return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(lo, 16), 16),
                         _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16));
}

// Lanes where w * a > v * b, all four values 16-bit (the 32-bit products are
// exact), as a byte mask with two bits per lane.
inline int32_t ProductGreater(__m128i a, int16_t w, __m128i b, int16_t v) {
  const __m128i wv = _mm_set1_epi16(w), vv = _mm_set1_epi16(v);
  const __m128i la = _mm_mullo_epi16(a, wv), ha = _mm_mulhi_epi16(a, wv);
  const __m128i lb = _mm_mullo_epi16(b, vv), hb = _mm_mulhi_epi16(b, vv);
  const __m128i lo = _mm_cmpgt_epi32(_mm_unpacklo_epi16(la, ha), _mm_unpacklo_epi16(lb, hb));
  const __m128i hi = _mm_cmpgt_epi32(_mm_unpackhi_epi16(la, ha), _mm_unpackhi_epi16(lb, hb));
  return _mm_movemask_epi8(_mm_packs_epi32(lo, hi));
}

// Both taps (h[j], h[j + 1]) of a multiply-add pair in every 32-bit lane.
inline __m128i TapPair(const int16_t* h) {
#if G729_SIMD_LEVEL >= 5
  return _mm_castps_si128(_mm_broadcast_ss(reinterpret_cast<const float*>(h)));
#else
  int32_t w;
  std::memcpy(&w, h, sizeof w);
  return _mm_set1_epi32(w);
#endif
}

// Pairs (x[k], x[k + 1]) of the samples for k < len + 8, zeros past the end.
inline void SamplePairs(const int16_t* x, int32_t len, int32_t* pairs) {
  int16_t padded[64 + 24] = {};
  std::memcpy(padded, x, static_cast<size_t>(len) * sizeof(int16_t));
  for (int32_t k = 0; k < len + 8; k += 8) {
    const __m128i a = Load(padded + k), b = Load(padded + k + 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs + k), _mm_unpacklo_epi16(a, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs + k + 4), _mm_unpackhi_epi16(a, b));
  }
}

// Tap pairs j0 .. j0 + 7 of the subframe's correlations against the first
// kBlocks blocks of eight outputs (acc[2b], acc[2b + 1]: block b). The sample
// pairs from k on are at even[k] for k a multiple of 4, else at odd[k - 2]:
// every load is one whole earlier store.
template <int32_t kBlocks>
inline void TapSpan(const int32_t* even, const int32_t* odd, const int16_t* h, int32_t j0,
                    __m128i* acc) {
#pragma GCC unroll 4
  for (int32_t j = j0; j < j0 + 8; j += 2) {
    const __m128i tap = TapPair(h + j);
    const __m128i* at = reinterpret_cast<const __m128i*>(j % 4 == 0 ? even + j : odd + j - 2);
#pragma GCC unroll 5
    for (int32_t b = 0; b < kBlocks; ++b) {
      acc[2 * b] = _mm_add_epi32(acc[2 * b], _mm_madd_epi16(_mm_loadu_si128(at + 2 * b), tap));
      acc[2 * b + 1] = _mm_add_epi32(acc[2 * b + 1], _mm_madd_epi16(_mm_loadu_si128(at + 2 * b + 1), tap));
    }
  }
}

// The subframe's correlations (40 samples): y[4k .. 4k + 3] = acc[k], not yet
// doubled. Reads h[0..39] and x[0..39] only.
inline void SubframeCorrelations(const int16_t* h, const int16_t* x, __m128i* acc) {
  // even[k] = (x[k], x[k + 1]), odd[k] = (x[k + 2], x[k + 3]), zeros past the end.
  alignas(16) int32_t even[48], odd[48];
  const __m128i last = Load(x + 32);
  for (int32_t m = 0; m < 5; ++m) {
    const __m128i a = m < 4 ? Load(x + 8 * m) : last;
    const __m128i b = m < 4 ? Load(x + 8 * m + 1) : _mm_srli_si128(last, 2);
    const __m128i c = m < 4 ? Load(x + 8 * m + 2) : _mm_srli_si128(last, 4);
    const __m128i d = m < 4 ? Load(x + 8 * m + 3) : _mm_srli_si128(last, 6);
    Store(even + 8 * m, _mm_unpacklo_epi16(a, b));
    Store(even + 8 * m + 4, _mm_unpackhi_epi16(a, b));
    Store(odd + 8 * m, _mm_unpacklo_epi16(c, d));
    Store(odd + 8 * m + 4, _mm_unpackhi_epi16(c, d));
  }
  const __m128i zero = _mm_setzero_si128();
  Store(even + 40, zero);
  Store(even + 44, zero);
  Store(odd + 40, zero);
  Store(odd + 44, zero);
  // Every tap pair once, against the blocks it reaches (block b has 40 - 8b
  // terms), all ten sums in registers.
  for (int32_t k = 0; k < 10; ++k) acc[k] = zero;
  TapSpan<5>(even, odd, h, 0, acc);
  TapSpan<4>(even, odd, h, 8, acc);
  TapSpan<3>(even, odd, h, 16, acc);
  TapSpan<2>(even, odd, h, 24, acc);
  TapSpan<1>(even, odd, h, 32, acc);
}

// y[i] = 2 * sum_{j < len - i} x[i + j] h[j] (the sum wrapping, the doubling
// saturating) for i < len <= 64, eight outputs at a time. One multiply-add-pair of the sample pairs against
// (h[j], h[j + 1]) adds two terms to four outputs; the terms an output does
// not have meet zeros (samples past the end, or h past its end).
inline void TargetCorrelations(const int16_t* h, const int16_t* x, int32_t len, int32_t* y);

// Each 32-bit lane doubled with saturation: 2^30 and above give 2^31 - 1,
// below -2^30 gives -2^31.
inline __m128i DoubleSat32(__m128i c) {
  const __m128i doubled = _mm_slli_epi32(c, 1);
  const __m128i over = _mm_srai_epi32(_mm_xor_si128(c, doubled), 31);  // the sign changed
  const __m128i limit = _mm_xor_si128(_mm_srai_epi32(c, 31), _mm_set1_epi32(0x7FFFFFFF));
  return _mm_or_si128(_mm_and_si128(over, limit), _mm_andnot_si128(over, doubled));
}

inline void TargetCorrelations(const int16_t* h, const int16_t* x, int32_t len, int32_t* y) {
  int32_t pairs[64 + 16];
  SamplePairs(x, len, pairs);
  int16_t taps[64 + 2] = {};
  std::memcpy(taps, h, static_cast<size_t>(len) * sizeof(int16_t));
  const auto pairAt = [&](int32_t k) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + k));
  };
  for (int32_t i0 = 0; i0 < len; i0 += 8) {
    __m128i lo = _mm_setzero_si128(), hi = lo;
    const int32_t terms = len - i0;
    for (int32_t j = 0; j < terms; j += 2) {
      const __m128i tap = TapPair(taps + j);
      lo = _mm_add_epi32(lo, _mm_madd_epi16(pairAt(i0 + j), tap));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(pairAt(i0 + j + 4), tap));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i0), DoubleSat32(lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i0 + 4), DoubleSat32(hi));
  }
}

// Largest magnitude of the 32-bit lanes of v[0 .. n), saturating: |-2^31|
// counts as 2^31 - 1.
template <int32_t n>
inline int32_t LargestMagnitudeOf(const __m128i* v) {
  __m128i most = _mm_setzero_si128();
  for (int32_t i = 0; i < n; ++i) {
#if G729_SIMD_LEVEL >= 3
    __m128i a = _mm_abs_epi32(v[i]);  // -2^31 stays
#else
    const __m128i sign = _mm_srai_epi32(v[i], 31);
    __m128i a = _mm_sub_epi32(_mm_xor_si128(v[i], sign), sign);
#endif
    a = _mm_sub_epi32(a, _mm_srli_epi32(a, 31));  // -2^31 becomes 2^31 - 1
    most = Max32(most, a);
  }
  int32_t lanes[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), most);
  int32_t m = lanes[0];
  for (int32_t k = 1; k < 4; ++k) m = lanes[k] > m ? lanes[k] : m;
  return m;
}

// Lanes of b where m is set, of a elsewhere.
inline __m128i Select(__m128i m, __m128i a, __m128i b) {
#if G729_SIMD_LEVEL >= 4
  return _mm_blendv_epi8(a, b, m);
#else
  return _mm_or_si128(_mm_and_si128(m, b), _mm_andnot_si128(m, a));
#endif
}

// The exact 32-bit products of the 16-bit lanes of a and b: lanes 0-3 in
// *lo, 4-7 in *hi.
inline void Products(__m128i a, __m128i b, __m128i* lo, __m128i* hi) {
  const __m128i l = _mm_mullo_epi16(a, b), h = _mm_mulhi_epi16(a, b);
  *lo = _mm_unpacklo_epi16(l, h);
  *hi = _mm_unpackhi_epi16(l, h);
}

// Candidates (sq, en) of the block stage, all energies positive: each one's
// worth is sq / en, so one candidate beats another exactly when it is worth
// more, and the comparisons of the scan order them all. For each lane, the
// later of two candidates (sqB, enB) wins when sqB enA > sqA enB; the
// winning lanes as a 16-bit mask (and the equal ones in *equal).
inline __m128i WorthMore(__m128i sqA, __m128i enA, __m128i sqB, __m128i enB, __m128i* equal) {
  __m128i bLo, bHi, aLo, aHi;
  Products(sqB, enA, &bLo, &bHi);
  Products(sqA, enB, &aLo, &aHi);
  if (equal != nullptr) {
    *equal = _mm_packs_epi32(_mm_cmpeq_epi32(bLo, aLo), _mm_cmpeq_epi32(bHi, aHi));
  }
  return _mm_packs_epi32(_mm_cmpgt_epi32(bLo, aLo), _mm_cmpgt_epi32(bHi, aHi));
}

// One candidate per lane: its square, energy and scan position (8 c + d).
struct Candidates {
  __m128i sq, en, at;
};

// The better of a (earlier outer index, same lanes) and b, lane by lane; a
// keeps a tie, as the scan does.
inline Candidates LaterIfBetter(const Candidates& a, const Candidates& b) {
  const __m128i take = WorthMore(a.sq, a.en, b.sq, b.en, nullptr);
  return {Select(take, a.sq, b.sq), Select(take, a.en, b.en), Select(take, a.at, b.at)};
}

// The better of a and b lane by lane, where either may come first in the
// scan: a tie goes to the earlier position.
inline Candidates EarlierOnTie(const Candidates& a, const Candidates& b) {
  __m128i equal;
  const __m128i better = WorthMore(a.sq, a.en, b.sq, b.en, &equal);
  const __m128i take = _mm_or_si128(better, _mm_and_si128(equal, _mm_cmpgt_epi16(a.at, b.at)));
  return {Select(take, a.sq, b.sq), Select(take, a.en, b.en), Select(take, a.at, b.at)};
}

inline Candidates Shuffled(const Candidates& c, int32_t stage) {
  if (stage == 0) {
    return {_mm_shuffle_epi32(c.sq, 0x4E), _mm_shuffle_epi32(c.en, 0x4E), _mm_shuffle_epi32(c.at, 0x4E)};
  }
  if (stage == 1) {
    return {_mm_shuffle_epi32(c.sq, 0xB1), _mm_shuffle_epi32(c.en, 0xB1), _mm_shuffle_epi32(c.at, 0xB1)};
  }
  return {_mm_shufflelo_epi16(c.sq, 0xB1), _mm_shufflelo_epi16(c.en, 0xB1),
          _mm_shufflelo_epi16(c.at, 0xB1)};
}

}  // namespace

// The 64 candidates' energies and squares eight at a time (one outer index
// per register). When every energy and the best's are positive the scan's
// result is the first candidate of the greatest worth, if it is worth more
// than the best as it stands: found by a tournament without branches.
// Otherwise the candidates go in order: lanes before the first that passes
// the vector comparison cannot be taken (the best has not changed for
// them); from that lane on one candidate at a time, exactly as the generic
// scan.
G729_SIMD_ENTRY bool G729_V(G729ReducedBlockScan)(const int32_t* s1, const uint32_t* e1,
                                                  const int32_t* cross, const int32_t* ev,
                                                  const int32_t* inner, int32_t* bestCorr,
                                                  int32_t* bestEnergy, int32_t* outer,
                                                  int32_t* innerIndex) {
  const __m128i ev0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ev));
  const __m128i ev1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ev + 4));
  const __m128i in0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inner));
  const __m128i in1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inner + 4));
  Candidates cand[8];
  __m128i positive = _mm_set1_epi16(-1);
  const __m128i zero = _mm_setzero_si128();
  const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  for (int32_t c = 0; c < 8; ++c) {
    const __m128i base = _mm_set1_epi32(static_cast<int32_t>(e1[c] + 8u));
    const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cross + 8 * c));
    const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cross + 8 * c + 4));
    const __m128i t0 = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(base, _mm_add_epi32(c0, c0)), ev0), 4);
    const __m128i t1 = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(base, _mm_add_epi32(c1, c1)), ev1), 4);
    // Energies and sums saturated to 16 bits, squares to 32767, as the
    // generic scan has them.
    cand[c].en = _mm_packs_epi32(t0, t1);
    const __m128i sum = _mm_set1_epi32(s1[c]);
    const __m128i u = _mm_packs_epi32(_mm_add_epi32(sum, in0), _mm_add_epi32(sum, in1));
    const __m128i u0 = _mm_srai_epi32(_mm_unpacklo_epi16(u, u), 16);
    const __m128i u1 = _mm_srai_epi32(_mm_unpackhi_epi16(u, u), 16);
    cand[c].sq = _mm_packs_epi32(_mm_srli_epi32(MulLow32(u0, u0), 15), _mm_srli_epi32(MulLow32(u1, u1), 15));
    cand[c].at = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(8 * c)), lanes);
    positive = _mm_and_si128(positive, _mm_cmpgt_epi16(cand[c].en, zero));
  }
  if (*bestEnergy > 0 && _mm_movemask_epi8(positive) == 0xFFFF) {
    const Candidates q0 = LaterIfBetter(cand[0], cand[1]), q1 = LaterIfBetter(cand[2], cand[3]);
    const Candidates q2 = LaterIfBetter(cand[4], cand[5]), q3 = LaterIfBetter(cand[6], cand[7]);
    Candidates w = LaterIfBetter(LaterIfBetter(q0, q1), LaterIfBetter(q2, q3));
    for (int32_t stage = 0; stage < 3; ++stage) w = EarlierOnTie(w, Shuffled(w, stage));
    const int32_t sq = static_cast<int16_t>(_mm_cvtsi128_si32(w.sq));
    const int32_t en = static_cast<int16_t>(_mm_cvtsi128_si32(w.en));
    const int32_t at = static_cast<int16_t>(_mm_cvtsi128_si32(w.at));
    if (int64_t{*bestEnergy} * sq > int64_t{*bestCorr} * en) {
      *bestCorr = sq;
      *bestEnergy = en;
      *outer = at >> 3;
      *innerIndex = at & 7;
      return true;
    }
    return false;
  }
  bool accepted = false;
  for (int32_t c = 0; c < 8; ++c) {
    const __m128i en = cand[c].en, sq = cand[c].sq;
    const int32_t mask = ProductGreater(sq, static_cast<int16_t>(*bestEnergy), en,
                                        static_cast<int16_t>(*bestCorr));
    if (mask == 0) continue;
    int16_t enLanes[8], sqLanes[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(enLanes), en);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sqLanes), sq);
    for (int32_t d = __builtin_ctz(static_cast<uint32_t>(mask)) / 2; d < 8; ++d) {
      const int64_t bc = *bestCorr, be = *bestEnergy;
      if (be * sqLanes[d] > bc * enLanes[d]) {
        *bestCorr = sqLanes[d];
        *bestEnergy = enLanes[d];
        *outer = c;
        *innerIndex = d;
        accepted = true;
      }
    }
  }
  return accepted;
}

namespace {

// Matrix layout of the reduced search (as in the generic kernel): the 40
// diagonal entries in track order, then the nine 8 x 8 cross blocks of the
// track pairs (a, b), a < b, row-major with the row in track a.
constexpr int32_t kSearchBlockOf[5][5] = {
    {-1, 0, 1, 2, 3}, {-1, -1, 4, 5, 6}, {-1, -1, -1, 7, 8}, {-1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1}};
inline int32_t SearchCross(const int32_t* rr, int32_t a, int32_t b, int32_t row, int32_t col) {
  return rr[40 + 64 * kSearchBlockOf[a][b] + 8 * row + col];
}
inline int32_t Wrap16Of(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// Eight 32-bit lanes in two registers.
struct Lanes8 {
  __m128i v[2];
};
// Column `col` of the cross block (a, b): the entries of the eight positions
// of track a against position col of track b.
inline Lanes8 Column(const int32_t* rr, int32_t a, int32_t b, int32_t col) {
  const int32_t* c = rr + 40 + 64 * kSearchBlockOf[a][b] + col;
  return {{_mm_setr_epi32(c[0], c[8], c[16], c[24]), _mm_setr_epi32(c[32], c[40], c[48], c[56])}};
}
// Row `row` of the cross block (a, b).
inline Lanes8 Row(const int32_t* rr, int32_t a, int32_t b, int32_t row) {
  const int32_t* r = rr + 40 + 64 * kSearchBlockOf[a][b] + 8 * row;
  return {{_mm_loadu_si128(reinterpret_cast<const __m128i*>(r)),
           _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 4))}};
}

// One start of a pair stage: the eight candidates (fixed position of the
// start track, position k of the other) from their 32-bit energy sums
// (diagonals, doubled cross entries and the rounding, wrapping) and their
// pulse sums. Candidates go in order against the stage's best (sqL, enL);
// lanes before the first that passes the vector comparison cannot be taken.
// Returns true when one was taken (the last in *sum, *energy, *k).
inline bool PairStart(__m128i energy0, __m128i energy1, __m128i sum0, __m128i sum1, int32_t* sqL,
                      int32_t* enL, int32_t* sum, int32_t* energy, int32_t* k) {
  const __m128i en = Low16Of(_mm_srai_epi32(energy0, 2), _mm_srai_epi32(energy1, 2));
  const __m128i u = Low16Of(sum0, sum1);
  const __m128i u0 = _mm_srai_epi32(_mm_unpacklo_epi16(u, u), 16);
  const __m128i u1 = _mm_srai_epi32(_mm_unpackhi_epi16(u, u), 16);
  const __m128i sq = Low16Of(_mm_srli_epi32(MulLow32(u0, u0), 15), _mm_srli_epi32(MulLow32(u1, u1), 15));
  const int32_t mask = ProductGreater(sq, static_cast<int16_t>(*enL), en, static_cast<int16_t>(*sqL));
  if (mask == 0) return false;
  int16_t enLanes[8], sqLanes[8], sumLanes[8];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(enLanes), en);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(sqLanes), sq);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(sumLanes), u);
  // Without branches: which candidate wins is not predictable.
  int32_t sqB = *sqL, enB = *enL, at = -1;
  for (int32_t j = __builtin_ctz(static_cast<uint32_t>(mask)) / 2; j < 8; ++j) {
    const bool take = int64_t{enB} * sqLanes[j] > int64_t{sqB} * enLanes[j];
    sqB = take ? sqLanes[j] : sqB;
    enB = take ? enLanes[j] : enB;
    at = take ? j : at;
  }
  if (at < 0) return false;
  *sqL = sqB;
  *enL = enB;
  *sum = sumLanes[at];
  *energy = enB;
  *k = at;
  return true;
}

// The eight candidates of one start of a pair stage (start s of two) from
// their 32-bit energy sums and pulse sums, as PairStart takes them.
inline Candidates PairCandidates(__m128i energy0, __m128i energy1, __m128i sum0, __m128i sum1, int32_t s) {
  const __m128i en = Low16Of(_mm_srai_epi32(energy0, 2), _mm_srai_epi32(energy1, 2));
  const __m128i u = Low16Of(sum0, sum1);
  const __m128i u0 = _mm_srai_epi32(_mm_unpacklo_epi16(u, u), 16);
  const __m128i u1 = _mm_srai_epi32(_mm_unpackhi_epi16(u, u), 16);
  const __m128i sq = Low16Of(_mm_srli_epi32(MulLow32(u0, u0), 15), _mm_srli_epi32(MulLow32(u1, u1), 15));
  const __m128i at = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(8 * s)),
                                   _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
  return {sq, en, at};
}

inline __m128i Load32(const int32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Sign folding of the cross blocks (G729SignCorrectRr); with kShift every
// entry is first shifted right by 15 (arithmetic), as the matrix shift does.
template <bool kShift>
inline void SignCorrect(const int32_t* sign, const int32_t* signInv, int32_t* rrCross) {
  static constexpr int32_t kRowTrack[9] = {0, 0, 0, 0, 1, 1, 1, 2, 2};
  static constexpr int32_t kColTrack[9] = {1, 2, 3, 4, 2, 3, 4, 3, 4};
  for (int32_t k = 0; k < 8; ++k) {
    const int32_t* rowSign[3];
    for (int32_t t = 0; t < 3; ++t) rowSign[t] = sign[8 * t + k] < 0 ? signInv : sign;
    for (int32_t block = 0; block < 9; ++block) {
      const int32_t* s = rowSign[kRowTrack[block]] + 8 * kColTrack[block];
      int32_t* row = rrCross + 64 * block + 8 * k;
      for (int32_t j = 0; j < 8; j += 4) {
        __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
        if (kShift) e = _mm_srai_epi32(e, 15);
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j));
        const __m128i p = MulLow32(e, f);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j), _mm_srai_epi32(p, 15));
      }
    }
  }
}


// The reduced search with this level's sign folding and block scans, and the
// pair stages eight candidates at a time (PairStart). Everything else is the
// generic kernel's sequence, so every choice, tie and wrap is the same. With
// kRaw the matrix is shifted right by 15 first: the diagonal on its own, the
// cross blocks in the sign-folding pass.
template <bool kRaw>
inline void ReducedSearch(const int16_t* d, int32_t* rr, int16_t* code,
                          G729CodebookIndices* indices) {
  if (kRaw) {
    for (int32_t i = 0; i < 40; i += 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rr + i), _mm_srai_epi32(Load32(rr + i), 15));
    }
  }
  // Signs and magnitudes in track order (entry 8t + k for position 5k + t).
  int32_t sign[40], signInv[40], absCorr[40];
  for (int32_t t = 0; t < 5; ++t) {
    for (int32_t k = 0; k < 8; ++k) {
      const int32_t v = d[5 * k + t];
      const int32_t negative = v >> 15;
      sign[8 * t + k] = 32767 ^ negative;
      signInv[8 * t + k] = -32768 ^ negative;
      absCorr[8 * t + k] = v == -32768 ? 32767 : (v < 0 ? -v : v);
    }
  }
  SignCorrect<kRaw>(sign, signInv, rr + 40);
  const auto A = [&](int32_t t, int32_t k) { return absCorr[8 * t + k]; };
  const auto diag = [&](int32_t t, int32_t i) { return rr[8 * t + i]; };

  // The two largest magnitudes of tracks 2, 3 and 4 (the earlier index first
  // among equals).
  int32_t first[5] = {0, 0, 0, 0, 0};
  int32_t second[5] = {0, 0, 0, 0, 0};
  for (int32_t t = 2; t < 5; ++t) {
    int32_t v1 = -1, v2 = -1;
    int32_t k1 = 0, k2 = 0;
    for (int32_t k = 0; k < 8; ++k) {
      // Without branches: the order of the magnitudes is not predictable.
      const int32_t v = A(t, k);
      const bool over1 = v > v1, over2 = v > v2;
      v2 = over1 ? v1 : (over2 ? v : v2);
      k2 = over1 ? k1 : (over2 ? k : k2);
      v1 = over1 ? v : v1;
      k1 = over1 ? k : k1;
    }
    first[t] = k1;
    second[t] = k2;
  }

  int32_t bestCorr = -1, bestEnergy = 1;
  int32_t p0 = 0, p1 = 1, p2 = 2, p3 = 3, t3 = 3;
  int32_t pairSum = 0, pairEnergy = 1, x = 0, y = 0;
  const __m128i two = _mm_set1_epi32(2);
  // One start of a pair stage: the start's eight cross terms (c0, c1) with the
  // other track's diagonal (d0, d1) and magnitudes (a0, a1).
  const auto pairStart = [&](int32_t track, int32_t mi, __m128i c0, __m128i c1, __m128i d0, __m128i d1,
                             __m128i a0, __m128i a1, int32_t* sqL, int32_t* enL) {
    const __m128i base = _mm_add_epi32(_mm_set1_epi32(diag(track, mi)), two);
    const __m128i e0 = _mm_add_epi32(_mm_add_epi32(base, _mm_add_epi32(c0, c0)), d0);
    const __m128i e1 = _mm_add_epi32(_mm_add_epi32(base, _mm_add_epi32(c1, c1)), d1);
    const __m128i a = _mm_set1_epi32(A(track, mi));
    int32_t k;
    if (PairStart(e0, e1, _mm_add_epi32(a, a0), _mm_add_epi32(a, a1), sqL, enL, &pairSum, &pairEnergy, &k)) {
      x = mi;
      y = k;
    }
  };
  // A pair stage: both starts (their cross terms c[s][0..1]) against the
  // other track's diagonal (d0, d1) and magnitudes (a0, a1). With every
  // energy positive the stage's pick is the first candidate of the greatest
  // worth, when it beats the stage's start (-1, 1): a tournament as in the
  // block scan. Otherwise the starts go in order.
  const auto pairStage = [&](int32_t track, int32_t other, const int32_t* starts, const __m128i (*c)[2],
                             __m128i d0, __m128i d1, __m128i a0, __m128i a1) {
    pairEnergy = 1;
    Candidates cand[2];
    __m128i positive = _mm_set1_epi16(-1);
    for (int32_t s = 0; s < 2; ++s) {
      const int32_t mi = starts[s];
      const __m128i base = _mm_add_epi32(_mm_set1_epi32(diag(track, mi)), two);
      const __m128i e0 = _mm_add_epi32(_mm_add_epi32(base, _mm_add_epi32(c[s][0], c[s][0])), d0);
      const __m128i e1 = _mm_add_epi32(_mm_add_epi32(base, _mm_add_epi32(c[s][1], c[s][1])), d1);
      const __m128i a = _mm_set1_epi32(A(track, mi));
      cand[s] = PairCandidates(e0, e1, _mm_add_epi32(a, a0), _mm_add_epi32(a, a1), s);
      positive = _mm_and_si128(positive, _mm_cmpgt_epi16(cand[s].en, _mm_setzero_si128()));
    }
    if (_mm_movemask_epi8(positive) == 0xFFFF) {
      Candidates w = LaterIfBetter(cand[0], cand[1]);
      for (int32_t stage = 0; stage < 3; ++stage) w = EarlierOnTie(w, Shuffled(w, stage));
      const int32_t sq = static_cast<int16_t>(_mm_cvtsi128_si32(w.sq));
      const int32_t en = static_cast<int16_t>(_mm_cvtsi128_si32(w.en));
      const int32_t at = static_cast<int16_t>(_mm_cvtsi128_si32(w.at));
      if (sq + en > 0) {  // 1 * sq > -1 * en: better than the stage's start
        x = starts[at >> 3];
        y = at & 7;
        pairSum = Wrap16Of(A(track, x) + A(other, y));
        pairEnergy = en;
      }
      return;
    }
    int32_t sqL = -1, enL = 1;
    for (int32_t s = 0; s < 2; ++s) pairStart(track, starts[s], c[s][0], c[s][1], d0, d1, a0, a1, &sqL, &enL);
  };

  // Inputs of a block stage, eight lanes at a time: for the inner track
  // (diagonal of `inner`, cross terms ia and ib of its positions with the
  // pair) ev = (diag + 2 (ia + ib) + 4) & ~7; for the outer track (`outer`,
  // cross terms oa and ob) e1 = 4 pairEnergy + 2 (oa + ob) + diag, and
  // s1 = the 16-bit sum of the pair's pulses and the outer magnitudes. All
  // sums wrap in 32 bits. Written whole, as the scan reads them.
  alignas(16) int32_t ev[8], s1[8];
  alignas(16) uint32_t e1[8];
  const auto blockInputs = [&](int32_t inner, const Lanes8& ia, const Lanes8& ib, int32_t outer,
                               const Lanes8& oa, const Lanes8& ob) {
    const __m128i four = _mm_set1_epi32(4), notSeven = _mm_set1_epi32(~7);
    const __m128i energy = _mm_set1_epi32(static_cast<int32_t>(4 * static_cast<uint32_t>(pairEnergy)));
    const __m128i sum = _mm_set1_epi32(pairSum);
    for (int32_t h = 0; h < 2; ++h) {
      const __m128i di = Load32(rr + 8 * inner + 4 * h), dout = Load32(rr + 8 * outer + 4 * h);
      const __m128i i2 = _mm_slli_epi32(_mm_add_epi32(ia.v[h], ib.v[h]), 1);
      const __m128i o2 = _mm_slli_epi32(_mm_add_epi32(oa.v[h], ob.v[h]), 1);
      Store(ev + 4 * h, _mm_and_si128(_mm_add_epi32(_mm_add_epi32(di, i2), four), notSeven));
      Store(e1 + 4 * h, _mm_add_epi32(_mm_add_epi32(energy, o2), dout));
      const __m128i u = _mm_add_epi32(sum, Load32(absCorr + 8 * outer + 4 * h));
      Store(s1 + 4 * h, _mm_srai_epi32(_mm_slli_epi32(u, 16), 16));
    }
  };

  for (int32_t t = 3; t <= 4; ++t) {
    // Pair stage over tracks 2 (start) and t: the cross row of the start.
    {
      const __m128i dt0 = Load32(rr + 8 * t), dt1 = Load32(rr + 8 * t + 4);
      const __m128i at0 = Load32(absCorr + 8 * t), at1 = Load32(absCorr + 8 * t + 4);
      const int32_t starts[2] = {first[2], second[2]};
      __m128i c[2][2];
      for (int32_t s = 0; s < 2; ++s) {
        const int32_t* row = rr + 40 + 64 * kSearchBlockOf[2][t] + 8 * starts[s];
        c[s][0] = Load32(row);
        c[s][1] = Load32(row + 4);
      }
      pairStage(2, t, starts, c, dt0, dt1, at0, at1);
    }
    // Block stage, outer track 0, inner track 1.
    {
      blockInputs(1, Column(rr, 1, 2, x), Column(rr, 1, t, y), 0, Column(rr, 0, 2, x), Column(rr, 0, t, y));
      if (G729_V(G729ReducedBlockScan)(s1, e1, rr + 40 + 64 * kSearchBlockOf[0][1], ev, absCorr + 8,
                                       &bestCorr, &bestEnergy, &p0, &p1)) {
        p2 = x;
        p3 = y;
        t3 = t;
      }
    }
    // Pair stage over tracks t (start) and 0: the cross column of the start.
    {
      const __m128i d00 = Load32(rr), d01 = Load32(rr + 4);
      const __m128i a00 = Load32(absCorr), a01 = Load32(absCorr + 4);
      const int32_t starts[2] = {first[t], second[t]};
      __m128i c[2][2];
      for (int32_t s = 0; s < 2; ++s) {
        const int32_t* column = rr + 40 + 64 * kSearchBlockOf[0][t] + starts[s];
        c[s][0] = _mm_setr_epi32(column[0], column[8], column[16], column[24]);
        c[s][1] = _mm_setr_epi32(column[32], column[40], column[48], column[56]);
      }
      pairStage(t, 0, starts, c, d00, d01, a00, a01);
    }
    // Block stage, outer track 1, inner track 2.
    {
      blockInputs(2, Column(rr, 2, t, x), Row(rr, 0, 2, y), 1, Column(rr, 1, t, x), Row(rr, 0, 1, y));
      if (G729_V(G729ReducedBlockScan)(s1, e1, rr + 40 + 64 * kSearchBlockOf[1][2], ev, absCorr + 16,
                                       &bestCorr, &bestEnergy, &p1, &p2)) {
        p0 = y;
        p3 = x;
        t3 = t;
      }
    }
  }

  G729ReducedSearchWriteCode(sign, p0, p1, p2, p3, t3, code, indices);
}

}  // namespace

G729_SIMD_ENTRY void G729_V(G729FixedCodebookSearchReducedKernel)(const int16_t* d, int32_t* rr,
                                                                  int16_t* code,
                                                                  G729CodebookIndices* indices) {
  ReducedSearch<false>(d, rr, code, indices);
}

G729_SIMD_ENTRY void G729_V(G729FixedCodebookSearchReducedRawKernel)(const int16_t* d, int32_t* rr,
                                                                     int16_t* code,
                                                                     G729CodebookIndices* indices) {
  ReducedSearch<true>(d, rr, code, indices);
}

namespace {

// Wrapping sums of x[i] x[i + lag], i < n - lag, for kLags consecutive lags
// from lag0, over a copy of x padded with zeros (padded[i] = x[i] for i < n,
// zero up to the next whole block past n + lag0 + kLags): every block of
// eight samples is loaded once for all the lags, and the products past the
// end meet zeros.
template <int32_t kLags>
inline void LagSums(const int16_t* padded, int32_t n, int32_t lag0, uint32_t* sums) {
  __m128i acc[kLags];
  for (int32_t k = 0; k < kLags; ++k) acc[k] = _mm_setzero_si128();
  for (int32_t i = 0; i < n; i += 8) {
    const __m128i a = Load(padded + i);
    for (int32_t k = 0; k < kLags; ++k) {
      acc[k] = _mm_add_epi32(acc[k], _mm_madd_epi16(a, Load(padded + i + lag0 + k)));
    }
  }
  for (int32_t k = 0; k < kLags; ++k) sums[k] = Fold32(acc[k]);
}

}  // namespace

G729_SIMD_ENTRY void G729_V(G729AutocorrelationLags)(const int16_t* x, int32_t n, int32_t* out,
                                                     int32_t count, int32_t shift,
                                                     int32_t lagStart) {
  const int32_t c = static_cast<int32_t>(static_cast<uint32_t>(shift) & 31u);
  // The analysis window's lags (up to 13 from lag 0 or 1): eight lags, then
  // four at a time, on the padded copy. Sums modulo 2^32 do not depend on
  // the order of the products.
  constexpr int32_t kMostSamples = 256, kMostLags = 16;
  if (n > 0 && n <= kMostSamples && lagStart >= 0 && count > 0 &&
      lagStart + count <= kMostLags) {
    int16_t padded[kMostSamples + kMostLags + 16];
    std::memcpy(padded, x, static_cast<size_t>(n) * sizeof(int16_t));
    std::memset(padded + n, 0, sizeof(padded) - static_cast<size_t>(n) * sizeof(int16_t));
    uint32_t sums[kMostLags + 4];
    int32_t done = 0;
    if (count >= 8) {
      LagSums<8>(padded, n, lagStart, sums);
      done = 8;
    }
    for (; done < count; done += 4) LagSums<4>(padded, n, lagStart + done, sums + done);
    for (int32_t i = 0; i < count; ++i) out[i] = ShlSat(static_cast<int32_t>(sums[i]), c);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t lag = lagStart + i;
    const int32_t v = lag < n ? static_cast<int32_t>(DotWrap(x, x + lag, n - lag)) : 0;
    out[i] = ShlSat(v, c);
  }
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729LagMaxCorrelation)(const int16_t* x, int32_t len,
                                                              int32_t lagMin, int32_t lagMax,
                                                              int32_t* maxOut, int32_t* lagOut) {
  if (x == nullptr || maxOut == nullptr || lagOut == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (lagMin > lagMax) {
    *maxOut = kMin32C;
    *lagOut = 0;
    return StatusOk;
  }
  // The first lag holds the place from the start (see the generic body).
  int32_t best = kMin32C;
  int32_t bestLag = lagMin;
  for (int32_t lag = lagMin; lag <= lagMax; ++lag) {
    const int32_t c = static_cast<int32_t>(DotWrap(x, x - lag, len));
    if (c > best) {
      best = c;
      bestLag = lag;
    }
  }
  *maxOut = DoubleSat(best);
  *lagOut = bestLag;
  return StatusOk;
}

G729_SIMD_ENTRY void G729_V(G729OpenLoopSectionSearch)(const int16_t* s, int32_t lagMin,
                                                       int32_t lagEnd, int32_t step,
                                                       int32_t* maxCorr, int32_t* bestLag) {
  if (lagMin >= lagEnd) {
    *bestLag = 0;
    *maxCorr = kMin32C;
    return;
  }
  const int32_t lagLast = step <= 0 ? lagMin : lagMin + (lagEnd - 1 - lagMin) / step * step;
  // Every sum is at least -2^31: with all of them there the first lag wins.
  int32_t best = kMin32C;
  int32_t lag = lagMin;
  // Only the even samples of the frame count, each against the sample k
  // before it: s[2m] s[2m - k], m < 40. The samples read, s[-lagLast ..
  // 78 - lagMin], are split by parity once (even[m] = s[base + 2m],
  // odd[m] = s[base + 2m + 1], base even), so that every lag is five
  // multiply-adds of packed samples.
  constexpr int32_t kSpan = 256;
  const int32_t first = -lagLast, last = kFrameSamples - 2 - lagMin;
  if (lagMin >= 0 && last - first + 2 <= kSpan && step > 0) {
    const int32_t base = first - (first & 1);
    alignas(16) int16_t even[kSpan / 2 + 16], odd[kSpan / 2 + 16];
    // Blocks of sixteen from the first sample read, the last one ending at
    // the last sample read (it may overlap the one before: same values).
    for (int32_t at = first;; at += 16) {
      if (at + 16 > last + 1) at = last - 15;
      const __m128i v0 = Load(s + at), v1 = Load(s + at + 8);
      const __m128i low = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(v0, 16), 16),
                                          _mm_srai_epi32(_mm_slli_epi32(v1, 16), 16));
      const __m128i high = _mm_packs_epi32(_mm_srai_epi32(v0, 16), _mm_srai_epi32(v1, 16));
      const int32_t pos = at - base;  // low holds positions pos, pos + 2, ...
      if ((pos & 1) == 0) {
        Store(even + pos / 2, low);
        Store(odd + pos / 2, high);
      } else {
        Store(odd + pos / 2, low);
        Store(even + pos / 2 + 1, high);
      }
      if (at + 16 > last) break;
    }
    __m128i cur[5];
    for (int32_t b = 0; b < 5; ++b) {
      cur[b] = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(Load(s + 16 * b), 16), 16),
                               _mm_srai_epi32(_mm_slli_epi32(Load(s + 16 * b + 8), 16), 16));
    }
    // s[2m - k] is even[m + (-k - base) / 2] for k even, odd[m + (-k - base - 1) / 2] for k odd.
    const auto sumAt = [&](int32_t k) {
      const int16_t* past = (k & 1) == 0 ? even + (-k - base) / 2 : odd + (-k - base - 1) / 2;
      __m128i acc0 = _mm_madd_epi16(cur[0], Load(past));
      __m128i acc1 = _mm_madd_epi16(cur[1], Load(past + 8));
      acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(cur[2], Load(past + 16)));
      acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(cur[3], Load(past + 24)));
      acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(cur[4], Load(past + 32)));
      return _mm_add_epi32(acc0, acc1);
    };
    // Four lags at a time, their four sums folded together, and the largest
    // of each lane kept as they come (there is at least one lag: lagMin is
    // below lagEnd and step positive).
    alignas(16) int32_t sums[kSpan + 4];
    const int32_t lags = (lagEnd - 1 - lagMin) / step + 1;
    __m128i most = _mm_set1_epi32(INT32_MIN);
    for (int32_t i = 0; i < lags; i += 4) {
      const int32_t k = lagMin + i * step;
      const int32_t kLast = lagMin + (lags - 1) * step;  // lags past the end repeat the last
      const __m128i a = sumAt(k);
      const __m128i b = sumAt(k + step <= kLast ? k + step : kLast);
      const __m128i c = sumAt(k + 2 * step <= kLast ? k + 2 * step : kLast);
      const __m128i d = sumAt(k + 3 * step <= kLast ? k + 3 * step : kLast);
      const __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
      const __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(c, d), _mm_unpackhi_epi32(c, d));
      const __m128i four = _mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd));
      _mm_store_si128(reinterpret_cast<__m128i*>(sums + i), four);
      most = Max32(most, four);
    }
    // The first lag of the largest sum (none above the start value: lagMin),
    // without a branch per lag. Lanes past the last lag repeat it.
    int32_t top[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(top), most);
    for (int32_t k = 1; k < 4; ++k) top[0] = top[k] > top[0] ? top[k] : top[0];
    if (top[0] > best) {
      best = top[0];
      const __m128i wanted = _mm_set1_epi32(best);
      for (int32_t i = 0; i < lags; i += 4) {
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(sums + i));
        const int32_t hit = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, wanted)));
        if (hit != 0) {
          lag = lagMin + (i + __builtin_ctz(static_cast<uint32_t>(hit))) * step;
          break;
        }
      }
    }
    *bestLag = lag;
    *maxCorr = DoubleSat(best);
    return;
  }
  // The current frame's even samples, odd ones cleared, stay in registers.
  const __m128i evenMask = EvenMask();
  __m128i cur[kFrameSamples / 8];
  for (int32_t b = 0; b < kFrameSamples / 8; ++b) cur[b] = _mm_and_si128(Load(s + 8 * b), evenMask);
  for (int32_t k = lagMin; k < lagEnd; k += step) {
    const int16_t* past = s - k;
    __m128i acc0 = _mm_madd_epi16(cur[0], Load(past));
    __m128i acc1 = _mm_madd_epi16(cur[1], Load(past + 8));
    for (int32_t b = 2; b < kFrameSamples / 8; b += 2) {
      acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(cur[b], Load(past + 8 * b)));
      acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(cur[b + 1], Load(past + 8 * b + 8)));
    }
    const int32_t c = static_cast<int32_t>(Fold32(_mm_add_epi32(acc0, acc1)));
    if (c > best) {
      best = c;
      lag = k;
    }
    if (step <= 0) break;  // a step of 0 or less visits the first lag only
  }
  *bestLag = lag;
  *maxCorr = DoubleSat(best);
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729DecimatedDotProduct)(const int16_t* x,
                                                                const int16_t* y, int32_t count,
                                                                int32_t* result) {
  if (x == nullptr || y == nullptr || result == nullptr) return StatusNullPointer;
  if (count <= 0) return StatusBadLength;
  // One product per 32-bit lane (|product| <= 2^30), widened before adding.
  const __m128i even = EvenMask();
  __m128i acc = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    acc = AccumulateWide(acc, _mm_madd_epi16(_mm_and_si128(Load(x + i), even), Load(y + i)));
  }
  int64_t sum = Fold64(acc);
  for (; i < count; i += 2) sum += static_cast<int32_t>(x[i]) * y[i];
  const int64_t c = 2 * sum;
  if (c > kMax32C) {
    *result = kMax32C;
    return StatusOverflow;
  }
  if (c < kMin32C) {
    *result = kMin32C;
    return StatusOverflow;
  }
  *result = static_cast<int32_t>(c);
  return StatusOk;
}

namespace {

// Largest magnitude of x[0 .. n), n >= 8 (-32768 counts as 32768).
inline int32_t PeakOf(const int16_t* x, int32_t n) {
  __m128i most = Load(x), least = most;
  for (int32_t i = 8; i + 8 <= n; i += 8) {
    most = _mm_max_epi16(most, Load(x + i));
    least = _mm_min_epi16(least, Load(x + i));
  }
  most = _mm_max_epi16(most, Load(x + n - 8));  // the last (possibly overlapping) eight
  least = _mm_min_epi16(least, Load(x + n - 8));
  int16_t hi[8], lo[8];
  Store(hi, most);
  Store(lo, least);
  int32_t peak = 0;
  for (int32_t k = 0; k < 8; ++k) {
    peak = hi[k] > peak ? hi[k] : peak;
    peak = -lo[k] > peak ? -lo[k] : peak;
  }
  return peak;
}

}  // namespace

G729_SIMD_ENTRY void G729_V(G729ClosedLoopPitchReducedKernel)(const int16_t* x, const int16_t* exc,
                                                              int32_t count, int32_t lagMin,
                                                              int32_t lagMax, int32_t* maxCorr,
                                                              int32_t* bestLag) {
  if (lagMin > lagMax) return;
  int32_t best = kMin32C;
  int32_t bestT = lagMin;
  // Whole blocks of a subframe whose every sum stays inside 32 bits (the
  // count times both peaks): plain multiply-adds, the exact sums.
  const bool plain = count >= 8 && count % 8 == 0 && count <= 64 &&
                     int64_t{count} * PeakOf(x, count) * PeakOf(exc - lagMax, count + lagMax - lagMin) <=
                         kMax32C;
  for (int32_t t = lagMin; t <= lagMax; ++t) {
    int64_t sum;
    if (plain) {
      const int16_t* e = exc - t;
      __m128i acc0 = _mm_madd_epi16(Load(x), Load(e)), acc1 = _mm_setzero_si128();
      for (int32_t i = 8; i + 16 <= count; i += 16) {
        acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(Load(x + i), Load(e + i)));
        acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(Load(x + i + 8), Load(e + i + 8)));
      }
      if (count % 16 == 0) acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(Load(x + count - 8), Load(e + count - 8)));
      sum = static_cast<int32_t>(Fold32(_mm_add_epi32(acc0, acc1)));
    } else {
      sum = DotExact(x, exc - t, count);
    }
    const int32_t c = Sat32From64(2 * sum);
    if (c > best) {
      best = c;
      bestT = t;
    }
    *maxCorr = best;
    *bestLag = bestT;
  }
}

// The subframe lengths that the processor kernel of the target correlation
// serves (60 below SSE4.1, 80 from it) store d saturated instead of keeping
// its low 16 bits (the same values for every scale of 2 or more, where each
// d fits 14 bits). Longer calls give the generic values.
constexpr int32_t kTargetKernelLength = G729_SIMD_LEVEL >= 4 ? 80 : 60;

// Normalisation count of a magnitude m (0 for 0).
namespace {
inline int32_t PeakNorm(uint32_t m) {
  if (m == 0) return 0;
  const int32_t n = __builtin_clz(m) - 1;
  return n < 0 ? 0 : n;
}
}  // namespace

G729_SIMD_ENTRY void G729_V(G729CorrelateTargetKernel)(const int16_t* h, const int16_t* x,
                                                       int16_t* d, int32_t len, int32_t* scale) {
  const bool kernel = len <= kTargetKernelLength;
  // The correlations doubled with saturation.
  const auto doubled = [&](int32_t i) { return DoubleSat(static_cast<int32_t>(DotWrap(x + i, h, len - i))); };
  if (len > 64) {
    // Longer than any subframe: two passes of plain dot products.
    uint32_t m = 0;
    for (int32_t i = 0; i < len; ++i) {
      const int32_t y = doubled(i);
      const uint32_t a = y == kMin32C ? uint32_t{kMax32C} : static_cast<uint32_t>(y < 0 ? -y : y);
      if (a > m) m = a;
    }
    int32_t n = PeakNorm(m);
    if (n > 16) n = 16;
    const int32_t shift = *scale + 16 - n;
    for (int32_t i = 0; i < len; ++i) {
      const int32_t y = doubled(i);
      const int32_t v = shift <= 0 ? y : (shift >= 31 ? (y < 0 ? -1 : 0) : y >> shift);
      d[i] = kernel ? static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v))
                   : static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
    }
    *scale = shift;
    return;
  }
  // y[i] = 2 * sum_j x[i+j]*h[j] (the sum wrapping, the doubling
  // saturating), lanes past len zero.
  __m128i y[16];
  if (len == 40) {
    SubframeCorrelations(h, x, y);
    for (int32_t k = 0; k < 10; ++k) y[k] = DoubleSat32(y[k]);
  } else {
    alignas(16) int32_t words[64 + 8];
    TargetCorrelations(h, x, len, words);
    for (int32_t k = 0; k < (len + 7) / 8 * 2; ++k) {
      y[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(words + 4 * k));
    }
    for (int32_t k = (len + 7) / 8 * 2; k < 16; ++k) y[k] = _mm_setzero_si128();
  }
  const uint32_t m = static_cast<uint32_t>(len == 40 ? LargestMagnitudeOf<10>(y) : LargestMagnitudeOf<16>(y));
  int32_t n = PeakNorm(m);
  if (n > 16) n = 16;
  const int32_t shift = *scale + 16 - n;
  // An arithmetic shift by 31 or more is the sign fill; none when shift <= 0.
  const __m128i count = _mm_cvtsi32_si128(shift <= 0 ? 0 : (shift > 31 ? 31 : shift));
  const auto narrow = [kernel](__m128i lo, __m128i hi) {
    return kernel ? _mm_packs_epi32(lo, hi) : Low16Of(lo, hi);
  };
  int32_t i = 0;
  for (; i + 8 <= len; i += 8) {
    Store(d + i, narrow(_mm_sra_epi32(y[i / 4], count), _mm_sra_epi32(y[i / 4 + 1], count)));
  }
  if (i < len) {
    int16_t tail[8];
    Store(tail, narrow(_mm_sra_epi32(y[i / 4], count), _mm_sra_epi32(y[i / 4 + 1], count)));
    std::memcpy(d + i, tail, static_cast<size_t>(len - i) * sizeof(int16_t));
  }
  *scale = shift;
}

G729_SIMD_ENTRY void G729_V(G729SignCorrectRr)(const int32_t* sign, const int32_t* signInv,
                                               int32_t* rrCross) {
  SignCorrect<false>(sign, signInv, rrCross);
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729Convolve)(const int16_t* x, const int16_t* h,
                                                     int16_t* y, int32_t length, int32_t shift) {
  if (x == nullptr || h == nullptr || y == nullptr) return StatusNullPointer;
  if (shift < 0) return StatusBadArgument;
  if (length < 1) return StatusBadLength;
  const int32_t s = shift > 31 ? 31 : shift;  // 31 or more: the sign fill
  // y[n] = sum_k x[k] * h[n-k]: a dot product of x with h reversed. Up to
  // kMaxReversed taps h is reversed once into a local copy.
  constexpr int32_t kMaxReversed = 256;
  if (length <= kMaxReversed) {
    int16_t reversed[kMaxReversed];
    for (int32_t i = 0; i < length; ++i) reversed[i] = h[length - 1 - i];
    for (int32_t n = 0; n < length; ++n) {
      const int32_t sum =
          static_cast<int32_t>(DotWrap(x, reversed + (length - 1 - n), n + 1)) >> s;
      y[n] = static_cast<int16_t>(sum > 32767 ? 32767 : (sum < -32768 ? -32768 : sum));
    }
    return StatusOk;
  }
  for (int32_t n = 0; n < length; ++n) {
    uint32_t acc = 0;
    for (int32_t k = 0; k <= n; ++k) acc += static_cast<uint32_t>(static_cast<int32_t>(x[k]) * h[n - k]);
    const int32_t sum = static_cast<int32_t>(acc) >> s;
    y[n] = static_cast<int16_t>(sum > 32767 ? 32767 : (sum < -32768 ? -32768 : sum));
  }
  return StatusOk;
}

namespace {

// The cross blocks whose rows lie on track A (see the matrix kernel below):
// rows from the last up, every block of the row track at once.
template <int32_t A>
inline void CrossBlockRows(const int16_t* g, const __m128i (*pairs)[2], int32_t* rr) {
  constexpr int32_t kBlocks = 4 - A;                       // column tracks A + 1 .. 4
  constexpr int32_t kFirstBlock = A == 0 ? 0 : (A == 1 ? 4 : 7);
  __m128i lo[kBlocks], hi[kBlocks];
  for (int32_t j = 0; j < kBlocks; ++j) lo[j] = hi[j] = _mm_setzero_si128();
  for (int32_t i = 7; i >= 0; --i) {
    const int32_t p = 5 * i + A;
    int32_t w0, w2;
    std::memcpy(&w0, g + p, sizeof w0);      // g[p], g[p + 1]
    std::memcpy(&w2, g + p + 2, sizeof w2);  // g[p + 2], g[p + 3]
    const __m128i t0 = _mm_set1_epi32(w0), t2 = _mm_set1_epi32(w2);
    const __m128i t4 = _mm_set1_epi32(static_cast<uint16_t>(g[p + 4]));  // g[p + 4], 0
    for (int32_t j = 0; j < kBlocks; ++j) {
      const int32_t b = A + 1 + j;
      __m128i five[2];
      for (int32_t half = 0; half < 2; ++half) {
        five[half] = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(pairs[b][half], t0),
                                                 _mm_madd_epi16(pairs[b + 2][half], t2)),
                                   _mm_madd_epi16(pairs[b + 4][half], t4));
      }
      // The row below, one column to the left (column 8 is past the end: 0).
#if G729_SIMD_LEVEL >= 3
      const __m128i movedLo = _mm_alignr_epi8(hi[j], lo[j], 4);
#else
      const __m128i movedLo = _mm_or_si128(_mm_srli_si128(lo[j], 4), _mm_slli_si128(hi[j], 12));
#endif
      const __m128i movedHi = _mm_srli_si128(hi[j], 4);
      lo[j] = _mm_add_epi32(movedLo, five[0]);
      hi[j] = _mm_add_epi32(movedHi, five[1]);
      int32_t* row = rr + 40 + 64 * (kFirstBlock + j) + 8 * i;
      Store(row, lo[j]);
      Store(row + 4, hi[j]);
    }
  }
}

}  // namespace

G729_SIMD_ENTRY void G729_V(G729CodebookCorrMatrixKernel)(const int16_t* h, int32_t* rr) {
  // With g the response reversed (g[n] = h[39 - n], zeros past 39), the entry
  // of positions p and q is R(p, q) = sum_{n >= 0} g[p + n] g[q + n], so it
  // differs from the entry of p + 5 and q + 5 by five products only:
  //   R(p, q) = R(p + 5, q + 5) + sum_{t < 5} g[p + t] g[q + t].
  // So a row of a cross block (row track a, column track b) is the row below
  // it moved one column to the left, plus those five products for its eight
  // columns; the rows are built from the last one up, each in one pass of
  // multiply-adds and written whole. All sums wrap modulo 2^32 as the
  // generic kernel's do, whatever their order.
  alignas(16) int16_t g[48] = {};
  for (int32_t n = 0; n < 40; ++n) g[n] = h[39 - n];

  // Diagonal: the energy of g from the position on.
  {
    uint32_t e = 0;
    for (int32_t i = 7; i >= 0; --i) {
      for (int32_t t = 4; t >= 0; --t) {
        const int32_t v = g[5 * i + t];
        e += static_cast<uint32_t>(v * v);
        rr[8 * t + i] = static_cast<int32_t>(e);
      }
    }
  }

  // phase[s] lane c = g[5c + s] (s < 10); pairs[s] holds phase[s] and
  // phase[s + 1] interleaved for the multiply-add (lanes 0-3, then 4-7).
  alignas(16) int16_t poly[5][8];
  for (int32_t s = 0; s < 5; ++s) {
    for (int32_t c = 0; c < 8; ++c) poly[s][c] = g[5 * c + s];
  }
  __m128i phase[10];
  for (int32_t s = 0; s < 5; ++s) {
    phase[s] = _mm_load_si128(reinterpret_cast<const __m128i*>(poly[s]));
    phase[s + 5] = _mm_srli_si128(phase[s], 2);  // g[5(c + 1) + s]; zero past the end
  }
  __m128i pairs[9][2];
  for (int32_t s = 1; s < 9; ++s) {
    pairs[s][0] = _mm_unpacklo_epi16(phase[s], phase[s + 1]);
    pairs[s][1] = _mm_unpackhi_epi16(phase[s], phase[s + 1]);
  }
  CrossBlockRows<0>(g, pairs, rr);
  CrossBlockRows<1>(g, pairs, rr);
  CrossBlockRows<2>(g, pairs, rr);
}

#else  // !G729_SIMD_AVAILABLE: the generic kernels under this level's names.

void G729_V(G729AutocorrelationLags)(const int16_t* x, int32_t n, int32_t* out, int32_t count,
                                     int32_t shift, int32_t lagStart) {
  G729AutocorrelationLags(x, n, out, count, shift, lagStart);
}
PrimitiveStatus G729_V(G729LagMaxCorrelation)(const int16_t* x, int32_t len, int32_t lagMin,
                                              int32_t lagMax, int32_t* maxOut, int32_t* lagOut) {
  return G729LagMaxCorrelation(x, len, lagMin, lagMax, maxOut, lagOut);
}
void G729_V(G729OpenLoopSectionSearch)(const int16_t* s, int32_t lagMin, int32_t lagEnd,
                                       int32_t step, int32_t* maxCorr, int32_t* bestLag) {
  G729OpenLoopSectionSearch(s, lagMin, lagEnd, step, maxCorr, bestLag);
}
PrimitiveStatus G729_V(G729DecimatedDotProduct)(const int16_t* x, const int16_t* y, int32_t count,
                                                int32_t* result) {
  return G729DecimatedDotProduct(x, y, count, result);
}
void G729_V(G729ClosedLoopPitchReducedKernel)(const int16_t* x, const int16_t* exc, int32_t count,
                                              int32_t lagMin, int32_t lagMax, int32_t* maxCorr,
                                              int32_t* bestLag) {
  G729ClosedLoopPitchReducedKernel(x, exc, count, lagMin, lagMax, maxCorr, bestLag);
}
void G729_V(G729CorrelateTargetKernel)(const int16_t* h, const int16_t* x, int16_t* d, int32_t len,
                                       int32_t* scale) {
  G729CorrelateTargetKernel(h, x, d, len, scale);
}
void G729_V(G729SignCorrectRr)(const int32_t* sign, const int32_t* signInv, int32_t* rrCross) {
  G729SignCorrectRr(sign, signInv, rrCross);
}
void G729_V(G729CodebookCorrMatrixKernel)(const int16_t* h, int32_t* rr) {
  G729CodebookCorrMatrixKernel(h, rr);
}
PrimitiveStatus G729_V(G729Convolve)(const int16_t* x, const int16_t* h, int16_t* y, int32_t length,
                                     int32_t shift) {
  return G729Convolve(x, h, y, length, shift);
}

bool G729_V(G729ReducedBlockScan)(const int32_t* s1, const uint32_t* e1, const int32_t* cross,
                                  const int32_t* ev, const int32_t* inner, int32_t* bestCorr,
                                  int32_t* bestEnergy, int32_t* outer, int32_t* innerIndex) {
  return G729ReducedBlockScan(s1, e1, cross, ev, inner, bestCorr, bestEnergy, outer, innerIndex);
}
void G729_V(G729FixedCodebookSearchReducedKernel)(const int16_t* d, int32_t* rr, int16_t* code,
                                                  G729CodebookIndices* indices) {
  G729FixedCodebookSearchReducedKernel(d, rr, code, indices);
}
void G729_V(G729FixedCodebookSearchReducedRawKernel)(const int16_t* d, int32_t* rr, int16_t* code,
                                                     G729CodebookIndices* indices) {
  G729FixedCodebookSearchReducedRawKernel(d, rr, code, indices);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
