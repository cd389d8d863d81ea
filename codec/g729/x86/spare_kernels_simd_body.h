// One processor level of the kernels no frame function calls (each member
// in the levels its declaration names): see kernels/spare_kernels.h for what each computes; every
// build gives the generic result bit for bit. Included once by each
// spare_kernels_<level>.cpp, which defines G729_SIMD_LEVEL and
// G729_SIMD_SUFFIX and is compiled with that level's flag.
#include <cstdint>
#include <cstring>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/multirate_kernels.h"
#include "codec/g729/kernels/spare_kernels.h"
#include "codec/g729/kernels/track_sums.h"
#include "codec/g729/status.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

// Folds the upper half onto the lower, then lane 1 onto lane 0: lanes 1, 2, 3, 4 become 4, 6 in
// the low half and then 10. The additions wrap modulo 2^32, so the result is exact only when the
// true total fits in 32 bits.
inline int32_t LaneSumOf(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(v);
}

// Status, r and *normOut of the whole autocorrelation (both forms): the
// energy exact in 64-bit lanes (each 8-sample multiply-add lane is at most
// 2^31, read unsigned), the lags four products at a time.
PrimitiveStatus AutocorrelationNormalizedBody(const int16_t* x, int32_t n, int32_t* r, int32_t m,
                                              int32_t* normOut) {
  const __m128i zero = _mm_setzero_si128();
  __m128i wide = zero;
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i v = Load(x + i);
    const __m128i sq = _mm_madd_epi16(v, v);
    wide = _mm_add_epi64(wide, _mm_unpacklo_epi32(sq, zero));
    wide = _mm_add_epi64(wide, _mm_unpackhi_epi32(sq, zero));
  }
  alignas(16) int64_t halves[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(halves), wide);
  int64_t e = halves[0] + halves[1];
  // Samples left over when n is not a multiple of 8 go into the same 64-bit sum, so the overflow
  // test below sees the exact energy.
  for (; i < n; ++i) e += static_cast<int64_t>(x[i]) * x[i];
  // An energy of 2^30 or more would push 2 * e + 1 past the 32-bit range. The return comes before
  // any store, so on overflow r and *normOut keep what the caller had there.
  if (e >= (int64_t{1} << 30)) return StatusOverflow;
  // The added 1 keeps r0 above zero for an all-zero input, so Norm32 gets 1 rather than 0. The
  // largest energy let through, 2^30 - 1, gives exactly 2^31 - 1.
  const int32_t r0 = static_cast<int32_t>(2 * e + 1);
  const int32_t norm = Norm32(r0);
  *normOut = norm;
  r[0] = r0 << norm;
  // Each lag is doubled and shifted by the norm of r[0], which keeps its ratio to r[0]. A lag k >=
  // n has no overlapping samples, so neither inner loop runs and r[k] becomes 0.
  for (int32_t k = 1; k < m; ++k) {
    const int32_t len = n - k;
    __m128i acc = zero;
    int32_t j = 0;
    // Wrapping 32-bit lanes are enough here. The energy passed the test above, and no lag sum can
    // exceed it in magnitude, so the final total is below 2^30 even if a partial sum wraps on the
    // way.
    for (; j + 8 <= len; j += 8) acc = _mm_add_epi32(acc, _mm_madd_epi16(Load(x + j), Load(x + j + k)));
    uint32_t s = static_cast<uint32_t>(LaneSumOf(acc));
    // Widening to unsigned keeps the product right modulo 2^32 for negative samples and makes the
    // wrapping addition well defined.
    for (; j < len; ++j) s += static_cast<uint32_t>(x[j]) * static_cast<uint32_t>(x[j + k]);
    r[k] = static_cast<int32_t>((2u * s) << norm);
  }
  return StatusOk;
}

// Reads 8 bytes and zeroes the upper half. It is used for the last four samples of a window, where
// a 16-byte load would read past the data the kernel needs; the zero lanes add nothing to a
// multiply-add.
inline __m128i Load64(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }

inline int32_t LaneSum(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(v);
}

// Four wrapping lane sums of a[i] b[i] over n (a multiple of 8) samples.
inline __m128i Lanes(const int16_t* a, const int16_t* b, int32_t n) {
  // The four lanes are returned unreduced because callers fold them differently: VecBlockEnergy64
  // adds them all with wrapping, while VecBlockDot64Sat needs two halves kept apart. Lane l holds
  // the products whose index modulo 8 is 2l or 2l + 1.
  __m128i acc = _mm_setzero_si128();
  for (int32_t i = 0; i < n; i += 8) acc = _mm_add_epi32(acc, _mm_madd_epi16(Load(a + i), Load(b + i)));
  return acc;
}

}  // namespace

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729AutocorrelationNormalizedMmx)(const int16_t* x, int32_t n,
                                                                         int32_t* r, int32_t m,
                                                                         int32_t* normOut) {
  return AutocorrelationNormalizedBody(x, n, r, m, normOut);
}

#if G729_SIMD_LEVEL <= 3
// Same body as the Mmx form above, so both return the same status, values and norm; this name
// exists only up to level 3.
G729_SIMD_ENTRY PrimitiveStatus G729_V(G729AutocorrelationNormalized)(const int16_t* x, int32_t n,
                                                                      int32_t* r, int32_t m,
                                                                      int32_t* normOut) {
  return AutocorrelationNormalizedBody(x, n, r, m, normOut);
}
#endif

#if G729_SIMD_LEVEL >= 3

// Replaces exc[0 .. len) with a 20-tap interpolation of the samples around exc[j + base]. It works
// in place and one sample at a time on purpose: with base = -20, output 30 reads exc[1 .. 20],
// which this same loop has already rewritten. Computing several outputs from one earlier load
// would change the result for such short delays.
G729_SIMD_ENTRY void G729_V(G729FractionalDelay6)(int16_t* exc, int16_t t0, int16_t frac,
                                                  int16_t thirds, int32_t len) {
  int32_t p = 0, base = 0;
  G729FractionalDelayPhase(t0, frac, thirds, &p, &base);
  // The 20 taps in window order: phase p reversed, then phase 6 - p forward.
  alignas(16) int16_t coef[24] = {};
  // The two phases meet in the middle of the window: coef[9] falls on exc[j + base] and coef[10]
  // on exc[j + base + 1]. Both p and 6 - p index the table, so p must lie in 0 .. 6.
  for (int32_t i = 0; i < 10; ++i) {
    coef[9 - i] = G729InterpFilterSixth[p][i];
    coef[10 + i] = G729InterpFilterSixth[6 - p][i];
  }
  const __m128i c0 = _mm_load_si128(reinterpret_cast<const __m128i*>(coef));
  const __m128i c1 = _mm_load_si128(reinterpret_cast<const __m128i*>(coef + 8));
  const __m128i c2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(coef + 16));
  for (int32_t j = 0; j < len; ++j) {
    const int16_t* w = exc + j + base - 9;  // exc[j + base - 9 .. j + base + 10]
    __m128i acc = _mm_add_epi32(_mm_madd_epi16(Load(w), c0), _mm_madd_epi16(Load(w + 8), c1));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(Load64(w + 16), c2));
    // Rounds the Q15 sum to nearest: 49152, or 1.5, gives (49152 + 16384) >> 15 = 2. The rounding
    // constant is added in unsigned arithmetic so that a sum near the top of the range wraps
    // instead of being undefined.
    exc[j] = Wrap16(static_cast<int32_t>(static_cast<uint32_t>(LaneSum(acc)) + 16384u) >> 15);
  }
}

// Writes one sum of squares, modulo 2^32, for each of n consecutive 64-sample blocks; n counts
// blocks, not samples. With a src off a 16-byte boundary, scratch must have room for one block of
// 128 bytes; otherwise it is not touched.
G729_SIMD_ENTRY void G729_V(VecBlockEnergy64)(const int16_t* src, int32_t* out, int32_t n,
                                              void* scratch) {
  const int32_t blocks = n;
  // One test covers every block, since blocks are 128 bytes apart and so share the alignment of
  // the first.
  const bool aligned = (reinterpret_cast<uintptr_t>(src) & 15) == 0;
  for (int32_t k = 0; k < blocks; ++k) {
    const int16_t* b = src + 64 * k;
    if (!aligned) {
      std::memcpy(scratch, b, 128);
      b = static_cast<const int16_t*>(scratch);
    }
    out[k] = LaneSum(Lanes(b, b, 64));
  }
}

// Correlates one 64-sample vector a with n consecutive blocks of b. Products with index modulo 8
// in 0 .. 3 form one wrapping 32-bit sum and those in 4 .. 7 another; saturation applies only when
// the two are added. The grouping is part of the result: another split could wrap or clamp
// differently on loud input.
G729_SIMD_ENTRY void G729_V(VecBlockDot64Sat)(const int16_t* a, const int16_t* b, int32_t* out,
                                              int32_t n, void* scratch) {
  // a is the same for every block, so it is copied once before the loop; with no blocks neither a
  // nor scratch is accessed.
  if (n > 0 && (reinterpret_cast<uintptr_t>(a) & 15) != 0) {
    std::memcpy(scratch, a, 128);
    a = static_cast<const int16_t*>(scratch);
  }
  const int32_t blocks = n;
  for (int32_t k = 0; k < blocks; ++k) {
    __m128i q = Lanes(a, b + 64 * k, 64);
    q = _mm_add_epi32(q, _mm_shuffle_epi32(q, _MM_SHUFFLE(2, 3, 0, 1)));  // L in lane 0, H in lane 2
    const int32_t lo = _mm_cvtsi128_si32(q);
    const int32_t hi = _mm_cvtsi128_si32(_mm_shuffle_epi32(q, _MM_SHUFFLE(2, 2, 2, 2)));
    // The 64-bit addition keeps the total exact until it is clamped: 1500000000 + 1000000000 gives
    // 2147483647 instead of wrapping to a negative number.
    out[k] = Sat32(static_cast<int64_t>(lo) + hi);
  }
}

// Dot products of one 20-sample vector with n blocks packed 20 samples apart. As in
// VecBlockDot64Sat, two wrapping halves are added with saturation, but here the halves are split
// by index modulo 4, so the fold pairs lanes 0 and 2, and 1 and 3.
G729_SIMD_ENTRY void G729_V(VecBlockDot20Sat)(const int16_t* a, const int16_t* b, int32_t* out,
                                              int32_t n) {
  const int32_t blocks = n;
  for (int32_t k = 0; k < blocks; ++k) {
    const int16_t* blk = b + 20 * k;
    // Lanes 0 and 1 of each 4-sample product: i mod 4 in {0, 1} and {2, 3}.
    __m128i acc = _mm_add_epi32(_mm_madd_epi16(Load(a), Load(blk)), _mm_madd_epi16(Load(a + 8), Load(blk + 8)));
    // Only samples 16 .. 19 remain, so half loads stop at the end of the 20-sample vectors.
    acc = _mm_add_epi32(acc, _mm_madd_epi16(Load64(a + 16), Load64(blk + 16)));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
    const int32_t lo = _mm_cvtsi128_si32(acc);
    const int32_t hi = _mm_cvtsi128_si32(_mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 1, 1, 1)));
    out[k] = Sat32(static_cast<int64_t>(lo) + hi);
  }
}

// Finds the largest magnitude, derives one common left shift s from it, and stores the high half
// of each shifted value. The net shift is s - 16, which gives the three branches: round down by
// 16, shift left without loss, or round down by 16 - s. An empty input leaves dst untouched.
G729_SIMD_ENTRY void G729_V(VecNormalize32To16)(const int32_t* src, int16_t* dst, int32_t n) {
  if (n <= 0) return;
  // Largest magnitude; -2^31 stays -2^31 under the absolute value and so
  // never wins the signed maximum.
  __m128i m = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) m = Max32(m, _mm_abs_epi32(Load(src + i)));
  int32_t top = 0;
  alignas(16) int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), m);
  for (int32_t l = 0; l < 4; ++l) top = lanes[l] > top ? lanes[l] : top;
  for (; i < n; ++i) {
    // -2^31 counts as 0 here because negating it would overflow, and because the vector loop
    // ignores it too; the chosen shift must not depend on whether a value lands in the tail.
    const int32_t a = src[i] == kMin32 ? 0 : (src[i] < 0 ? -src[i] : src[i]);
    if (a > top) top = a;
  }
  // A magnitude of 2^30 or more already fills the word, and a top of 0 gives nothing to scale by,
  // so both take the unshifted branch.
  const int32_t s = (top == 0 || top >= (1 << 30)) ? 0 : Norm32(top);
  i = 0;
  if (s == 0) {
    // 0x7FFF7FFF is the largest value that can take the rounding constant without overflow: adding
    // 32768 gives 0x7FFFFFFF, whose high half is 32767. Larger inputs are capped to it first.
    const __m128i cap = _mm_set1_epi32(0x7FFF7FFF);
    const __m128i half = _mm_set1_epi32(32768);
    for (; i + 8 <= n; i += 8) {
      const __m128i a = _mm_srai_epi32(_mm_add_epi32(Min32(Load(src + i), cap), half), 16);
      const __m128i b = _mm_srai_epi32(_mm_add_epi32(Min32(Load(src + i + 4), cap), half), 16);
      Store(dst + i, _mm_packs_epi32(a, b));
    }
    for (; i < n; ++i) dst[i] = static_cast<int16_t>(((src[i] > 0x7FFF7FFF ? 0x7FFF7FFF : src[i]) + 32768) >> 16);
  } else if (s >= 16) {
    // Small inputs move up, so no bits are dropped and no rounding is needed: with s = 21 a peak
    // of 1000 becomes 1000 << 5 = 32000.
    const __m128i count = _mm_cvtsi32_si128(s - 16);
    for (; i + 8 <= n; i += 8) {
      // Low 16 bits of each shifted value, sign-extended, pack exactly.
      const __m128i a = _mm_srai_epi32(_mm_slli_epi32(_mm_sll_epi32(Load(src + i), count), 16), 16);
      const __m128i b = _mm_srai_epi32(_mm_slli_epi32(_mm_sll_epi32(Load(src + i + 4), count), 16), 16);
      Store(dst + i, _mm_packs_epi32(a, b));
    }
    for (; i < n; ++i) dst[i] = Wrap16(static_cast<int32_t>(static_cast<uint32_t>(src[i]) << (s - 16)));
  } else {
    // s is 1 .. 15 here, so r is too and the rounding constant is valid. With s = 14 a peak of
    // 100000 gives r = 2 and (100000 + 2) >> 2 = 25000.
    const int32_t r = 16 - s;
    const __m128i count = _mm_cvtsi32_si128(r);
    const __m128i round = _mm_set1_epi32(1 << (r - 1));
    for (; i + 8 <= n; i += 8) {
      const __m128i a = _mm_sra_epi32(_mm_add_epi32(Load(src + i), round), count);
      const __m128i b = _mm_sra_epi32(_mm_add_epi32(Load(src + i + 4), round), count);
      // The saturating pack matters: a peak of 2^30 - 1 with r = 15 rounds up to 32768, which must
      // be stored as 32767. Sat16 does the same in the tail.
      Store(dst + i, _mm_packs_epi32(a, b));
    }
    for (; i < n; ++i) {
      dst[i] = Sat16(static_cast<int32_t>(static_cast<uint32_t>(src[i]) + (1u << (r - 1))) >> r);
    }
  }
}

// Doubles n values in place, clamping to the 32-bit range.
G729_SIMD_ENTRY void G729_V(VecDouble32Sat)(int32_t* x, int32_t n) {
  int32_t i = 0;
  const __m128i top = _mm_set1_epi32(0x3FFFFFFF);
  const __m128i bottom = _mm_set1_epi32(-0x40000000);
  for (; i + 4 <= n; i += 4) {
    const __m128i v = Load(x + i);
    const __m128i d = _mm_slli_epi32(v, 1);
    // The range tests look at v, not at the doubled value, whose sign is already wrong after an
    // overflow. -0x40000000 itself passes, since twice that is exactly -2^31. At most one of the
    // two masks is set in a lane, so the selections cannot disturb each other.
    const __m128i over = _mm_cmpgt_epi32(v, top);
    const __m128i under = _mm_cmplt_epi32(v, bottom);
    __m128i r = _mm_or_si128(_mm_and_si128(over, _mm_set1_epi32(kMax32)), _mm_andnot_si128(over, d));
    r = _mm_or_si128(_mm_and_si128(under, _mm_set1_epi32(kMin32)), _mm_andnot_si128(under, r));
    Store(x + i, r);
  }
  for (; i < n; ++i) x[i] = ShlSat32(x[i], 1);
}

namespace {

// Q15 squares of eight lanes: bits 15..30 of each exact product.
inline __m128i SquareQ15(__m128i v) {
  // The low product supplies bit 15 and the high product the bits above it: for 16384 the high
  // half is 4096, doubled to 8192, and 16384 * 16384 >> 15 is 8192. An input of -32768 gives the
  // bit pattern 0x8000, which reads back as -32768.
  return _mm_or_si128(_mm_srli_epi16(_mm_mullo_epi16(v, v), 15), _mm_slli_epi16(_mm_mulhi_epi16(v, v), 1));
}

// The sequential first-improvement scan over one row's eight candidates.
inline bool ScanRow(const int16_t* sq, const int16_t* alp, int16_t* bestSq, int16_t* bestAlp,
                    int32_t* bestJ) {
  // Every candidate is compared with the best so far, including one just accepted in this row, so
  // the scan must stay in order. *bestJ is written only on an improvement and otherwise keeps the
  // caller's value.
  bool improved = false;
  for (int32_t j = 0; j < 8; ++j) {
    if (G729PairImproves(sq[j], alp[j], *bestSq, *bestAlp)) {
      *bestSq = sq[j];
      *bestAlp = alp[j];
      *bestJ = j;
      improved = true;
    }
  }
  return improved;
}

// Tries all 64 pairs of positions a0 + 5i and b0 + 5j. The score of a pair is the square of the
// saturated sum of its two dn values, set against an energy term from the diagonals and the cross
// matrix. The search starts from the caller's *bestSq and *bestAlp, so calls can be chained over
// several position sets; the return value tells whether this one improved on them.
inline int32_t MatrixPairSearchBody(const int16_t* dn, const int32_t* diagA, const int32_t* cross,
                             const int32_t* diagB, int32_t a0, int32_t b0, int16_t* column,
                             int16_t* row, int16_t* bestSq, int16_t* bestAlp) {
  alignas(16) int16_t dnB[8];
  // Every fifth dn value is gathered into one vector, so a row of eight pairs needs a single
  // addition.
  for (int32_t j = 0; j < 8; ++j) dnB[j] = dn[b0 + 5 * j];
  const __m128i colDn = _mm_load_si128(reinterpret_cast<const __m128i*>(dnB));
  const __m128i diagB0 = Load(diagB), diagB1 = Load(diagB + 4);
  int16_t sqBest = *bestSq, alpBest = *bestAlp;
  int32_t bi = -1, bj = -1;
  for (int32_t i = 0; i < 8; ++i) {
    const __m128i ps = _mm_adds_epi16(colDn, _mm_set1_epi16(dn[a0 + 5 * i]));
    const __m128i da = _mm_set1_epi32(diagA[i]);
    // Energy term (2 * cross + diagA + diagB) >> 4: 100, 500 and 300 give 1000 >> 4 = 62. The
    // 32-bit additions wrap; only the later pack to 16 bits saturates.
    const __m128i e0 = _mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(Load(cross + 8 * i), 1), _mm_add_epi32(diagB0, da)), 4);
    const __m128i e1 = _mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(Load(cross + 8 * i + 4), 1), _mm_add_epi32(diagB1, da)), 4);
    alignas(16) int16_t sq[8], alp[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(sq), SquareQ15(ps));
    _mm_store_si128(reinterpret_cast<__m128i*>(alp), _mm_packs_epi32(e0, e1));
    int32_t j = -1;
    // ScanRow updates sqBest and alpBest across rows, so bi and bj end at the last accepted pair,
    // which is the overall best.
    if (ScanRow(sq, alp, &sqBest, &alpBest, &j)) {
      bi = i;
      bj = j;
    }
  }
  // Without an improvement all four outputs stay as the caller passed them.
  if (bi < 0) return 0;
  *bestSq = sqBest;
  *bestAlp = alpBest;
  *column = Wrap16(b0 + 5 * bj);
  *row = Wrap16(a0 + 5 * bi);
  return 1;
}

// Searches 64 pairs as MatrixPairSearchBody does, but adds the incoming *ps and *alp to every
// candidate and starts from its own best, so *ix, *iy and *alp are written on every call. *ps is
// only read. If no candidate were accepted, the outputs would be the first pair and an *alp of 1.
inline void TrackSearchBody(const int16_t* tracks, const int16_t* ps, int16_t* alp, int16_t* ix,
                            int16_t* iy, const int16_t* dn, const int16_t* corX, const int16_t* corY,
                     const int16_t* rr) {
  const int32_t tx = tracks[0], ty = tracks[1];
  alignas(16) int16_t dnY[8];
  for (int32_t j = 0; j < 8; ++j) dnY[j] = dn[ty + 5 * j];
  const __m128i colDn = _mm_load_si128(reinterpret_cast<const __m128i*>(dnY));
  const __m128i colCor = Load(corY);
  int16_t bestSq = -1, bestAlp = 1;
  int32_t bi = 0, bj = 0;
  for (int32_t i = 0; i < 8; ++i) {
    const int16_t ps1 = Sat16(static_cast<int32_t>(dn[tx + 5 * i]) + *ps);
    const int16_t alp1 = Sat16(static_cast<int32_t>(corX[i]) + *alp);
    const __m128i ps2 = _mm_adds_epi16(colDn, _mm_set1_epi16(ps1));
    // The order of these saturating additions is part of the result: 30000 + 10000 - 10000 gives
    // 22767 when the first sum clamps at 32767, but 30000 if the last two terms are combined
    // first.
    const __m128i alp2 = _mm_adds_epi16(_mm_adds_epi16(Load(rr + 8 * i), colCor), _mm_set1_epi16(alp1));
    alignas(16) int16_t sq[8], a2[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(sq), SquareQ15(ps2));
    _mm_store_si128(reinterpret_cast<__m128i*>(a2), alp2);
    int32_t j = 0;
    if (ScanRow(sq, a2, &bestSq, &bestAlp, &j)) {
      bi = i;
      bj = j;
    }
  }
  *ix = Wrap16(tx + 5 * bi);
  *iy = Wrap16(ty + 5 * bj);
  *alp = bestAlp;
}

}  // namespace

G729_SIMD_ENTRY int32_t G729_V(G729MatrixPairSearchKernel)(const int16_t* dn, const int32_t* diagA,
                                                           const int32_t* cross, const int32_t* diagB,
                                                           int32_t a0, int32_t b0, int16_t* column,
                                                           int16_t* row, int16_t* bestSq,
                                                           int16_t* bestAlp) {
  return MatrixPairSearchBody(dn, diagA, cross, diagB, a0, b0, column, row, bestSq, bestAlp);
}

// Fills five rows of 64 samples, row k at out + 64 * k. Row 4 is computed in full from a[4 .. 63];
// each row above it is the one below delayed by a sample plus the contribution of one more input,
// a[k]. Rows must therefore be made from 4 down to 0.
G729_SIMD_ENTRY void G729_V(G729FiveLagFilteredExcitation)(const int16_t* h, const int16_t* a,
                                                           const int16_t* t, int16_t* out) {
  // Row 4 from the reversed-tap table: groups of eight samples of a against
  // whole entries, the last group (a[60..63]) against half entries.
  int16_t* row4 = out + 4 * 64;
  for (int32_t n = 0; n < 60; ++n) {
    __m128i acc = _mm_setzero_si128();
    int32_t g = 0;
    // Sample a[4 + g + i] meets position i of table entry n - g, so that position must carry the
    // tap for delay n - g - i, and zero where the delay is negative. For n = 20 the groups 0, 8
    // and 16 use entries 20, 12 and 4.
    for (; g <= n && g + 8 <= 56; g += 8) {
      acc = _mm_add_epi32(acc, _mm_madd_epi16(Load(a + 4 + g), Load(t + 8 * (n - g))));
    }
    // Reached with g <= n only when g is 56, that is for n of 56 and above; a full load there
    // would read past a[63].
    if (g <= n) acc = _mm_add_epi32(acc, _mm_madd_epi16(Load64(a + 4 + g), Load64(t + 8 * (n - g))));
    row4[n] = Wrap16(static_cast<int32_t>(static_cast<uint32_t>(LaneSumOf(acc)) + 16384u) >> 15);
  }
  // Rows 3..0: broadcast a[k], rounded Q15 products with h, plus the row
  // below one position down, saturated; eight samples at a time.
  for (int32_t k = 3; k >= 0; --k) {
    int16_t* row = out + 64 * k;
    const int16_t* below = row + 64;
    const __m128i ak = _mm_set1_epi16(a[k]);
    // h[0] is not read: its tap is taken as 8192, because (a * 8192 + 16384) >> 15 equals (a + 2)
    // >> 2.
    row[0] = static_cast<int16_t>((a[k] + 2) >> 2);
    int32_t j = 1;
    for (; j + 8 <= 60; j += 8) {
      // The rounded multiply gives (a * h + 16384) >> 15 in each lane, also wrapping -32768 by
      // -32768 to -32768, so it agrees with the scalar tail for samples 57 .. 59.
      Store(row + j, _mm_adds_epi16(_mm_mulhrs_epi16(ak, Load(h + j)), Load(below + j - 1)));
    }
    for (; j < 60; ++j) {
      const int16_t rq = Wrap16((static_cast<int32_t>(a[k]) * h[j] + 16384) >> 15);
      row[j] = Sat16(static_cast<int32_t>(rq) + below[j - 1]);
    }
  }
  // Only 60 samples per row are computed; the last four of each are cleared.
  for (int32_t k = 0; k < 5; ++k) _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 64 * k + 60), _mm_setzero_si128());
}

#endif  // G729_SIMD_LEVEL >= 3

#if G729_SIMD_LEVEL >= 4
G729_SIMD_ENTRY void G729_V(G729TrackSearchKernel)(const int16_t* tracks, const int16_t* ps,
                                                   int16_t* alp, int16_t* ix, int16_t* iy,
                                                   const int16_t* dn, const int16_t* corX,
                                                   const int16_t* corY, const int16_t* rr) {
  TrackSearchBody(tracks, ps, alp, ix, iy, dn, corX, corY, rr);
}
#endif

#if G729_SIMD_LEVEL == 5
// Shares TrackSearchBody with the form above, so the two give identical results.
G729_SIMD_ENTRY void G729TrackSearchKernelMmx_AVX(const int16_t* tracks, const int16_t* ps,
                                                  int16_t* alp, int16_t* ix, int16_t* iy,
                                                  const int16_t* dn, const int16_t* corX,
                                                  const int16_t* corY, const int16_t* rr) {
  TrackSearchBody(tracks, ps, alp, ix, iy, dn, corX, corY, rr);
}

G729_SIMD_ENTRY int32_t G729MatrixPairSearchKernelMmx_AVX(const int16_t* dn, const int32_t* diagA,
                                                          const int32_t* cross, const int32_t* diagB,
                                                          int32_t a0, int32_t b0, int16_t* column,
                                                          int16_t* row, int16_t* bestSq,
                                                          int16_t* bestAlp) {
  return MatrixPairSearchBody(dn, diagA, cross, diagB, a0, b0, column, row, bestSq, bestAlp);
}
#endif

#if G729_SIMD_LEVEL >= 4
namespace {
// Two lags at a time: the x group loaded once for both; the last lag of an
// odd count alone.
inline void ForwardPairs(const int16_t* x, const int16_t* y, int32_t* r, int32_t count, int32_t len) {
  // r[k] is twice the sum of x[i] * y[i + k] over len samples, modulo 2^32. A count of 5 makes two
  // pairs for r[0 .. 3] and leaves r[4] to the block below; a count of zero or less writes
  // nothing.
  const int32_t pairs = count > 0 ? count / 2 : 0;
  for (int32_t p = 0; p < pairs; ++p) {
    const int16_t* y0 = y + 2 * p;
    __m128i a = _mm_setzero_si128(), b = _mm_setzero_si128();
    for (int32_t i = 0; i < len; i += 8) {
      // This is an aligned load, so x must lie on a 16-byte boundary; y shifts by one sample per
      // lag and uses unaligned loads.
      const __m128i xv = _mm_load_si128(reinterpret_cast<const __m128i*>(x + i));
      a = _mm_add_epi32(a, _mm_madd_epi16(xv, Load(y0 + i)));
      b = _mm_add_epi32(b, _mm_madd_epi16(xv, Load(y0 + i + 1)));
    }
    r[2 * p] = static_cast<int32_t>(2u * static_cast<uint32_t>(LaneSum(a)));
    r[2 * p + 1] = static_cast<int32_t>(2u * static_cast<uint32_t>(LaneSum(b)));
  }
  if (count > 0 && (count & 1) != 0) {
    const int16_t* y0 = y + count - 1;
    __m128i a = _mm_setzero_si128();
    for (int32_t i = 0; i < len; i += 8) {
      a = _mm_add_epi32(a, _mm_madd_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(x + i)), Load(y0 + i)));
    }
    r[count - 1] = static_cast<int32_t>(2u * static_cast<uint32_t>(LaneSum(a)));
  }
}
}  // namespace

// The fixed lengths 80 and 160 are multiples of 8, which ForwardPairs relies on since it has no
// scalar tail.
G729_SIMD_ENTRY void G729_V(G729ForwardCorrelation80)(const int16_t* x, const int16_t* y, int32_t* r,
                                                      int32_t count) {
  ForwardPairs(x, y, r, count, 80);
}

G729_SIMD_ENTRY void G729_V(G729ForwardCorrelation160)(const int16_t* x, const int16_t* y,
                                                       int32_t* r, int32_t count) {
  ForwardPairs(x, y, r, count, 160);
}
#endif

#if G729_SIMD_LEVEL >= 3
namespace {
// Exact products of (sample, 0) word pairs: pmaddwd of two words gives the
// product of their low halves. Wide: four lanes at a time from 16-byte
// loads; otherwise two from 8-byte loads (the Mmx forms).
template <bool kWide>
inline void WordProducts(const int32_t* a, const int32_t* b, int32_t n, uint32_t* out) {
  // With n = 7 the wide form does 4, 2 and 1 words and the other 2, 2, 2 and 1. The results agree
  // as long as the high halves are zero: the multiply-add would include a product of high halves,
  // while the last scalar step uses low halves only.
  int32_t i = 0;
  if (kWide) {
    for (; i + 4 <= n; i += 4) {
      Store(out + i, _mm_madd_epi16(Load(a + i), Load(b + i)));
    }
  }
  for (; i + 2 <= n; i += 2) {
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_madd_epi16(x, y));
  }
  for (; i < n; ++i) {
    out[i] = static_cast<uint32_t>(static_cast<int16_t>(a[i]) * static_cast<int16_t>(b[i]));
  }
}

}  // namespace

// The summing is shared by both forms; they differ only in which WordProducts width they hand
// over.
G729_SIMD_ENTRY void G729_V(G729TrackCorrSums)(const int32_t* words, int16_t* diag, int32_t* sums) {
  TrackCorrSumsWith(words, diag, sums, WordProducts<true>);
}

G729_SIMD_ENTRY void G729_V(G729TrackCorrSumsMmx)(const int32_t* words, int16_t* diag,
                                                  int32_t* sums) {
  TrackCorrSumsWith(words, diag, sums, WordProducts<false>);
}
#endif

namespace {

// Sum of a[i] b[i], i < n, modulo 2^32: eight products a step by 16-bit
// multiply-adds, the rest one at a time.
inline uint32_t VectorDot(const int16_t* a, const int16_t* b, int32_t n) {
  __m128i acc = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) acc = _mm_add_epi32(acc, _mm_madd_epi16(Load(a + i), Load(b + i)));
  uint32_t sum = static_cast<uint32_t>(LaneSumOf(acc));
  // The product is formed as a signed 32-bit value, which holds even 2^30, and added as unsigned
  // so that wrapping is defined.
  for (; i < n; ++i) sum += static_cast<uint32_t>(static_cast<int32_t>(a[i]) * b[i]);
  return sum;
}

}  // namespace

// The lag search itself is the shared template; this level supplies only the dot product,
// VectorDot, whose sums wrap modulo 2^32.
G729_SIMD_ENTRY void G729_V(G729LagMaxCorrelationForward)(const int16_t* x, int32_t lagMin,
                                                          int32_t lagMax, int32_t len,
                                                          int32_t* maxOut, int32_t* lagOut) {
  spare::LagMaxCorrelationForward(x, lagMin, lagMax, len, maxOut, lagOut, VectorDot);
}

#if G729_SIMD_LEVEL <= 2
G729_SIMD_ENTRY void G729_V(G729AutocorrelationLagsShift)(const int16_t* x, int32_t* r, int32_t shift,
                                                          int32_t m, int32_t n) {
  spare::AutocorrelationLagsShift(x, r, shift, m, n, VectorDot);
}

// The last argument is unnamed and ignored; VectorDot needs no work buffer.
G729_SIMD_ENTRY void G729_V(G729CrossCorrForward)(const int16_t* x, const int16_t* y, int32_t n,
                                                  int32_t* r, int32_t m, void*) {
  spare::CrossCorrForward(x, y, n, r, m, VectorDot);
}

// VectorDot is not passed here or in the three wrappers below: the shared source does its own
// arithmetic and is simply compiled with this level's flag.
G729_SIMD_ENTRY void G729_V(G729CrossCorrForwardSat)(const int16_t* x, const int16_t* y, int32_t n,
                                                     int32_t* r, int32_t m, void*) {
  spare::CrossCorrForwardSat(x, y, n, r, m);
}

G729_SIMD_ENTRY void G729_V(G729ConvolveDirect)(const int16_t* x, const int16_t* h, int16_t* y,
                                                int32_t len, int32_t s) {
  spare::ConvolveDirect(x, h, y, len, s);
}

G729_SIMD_ENTRY void G729_V(G729ConvolveDirect32)(const int16_t* x, const int16_t* h, int32_t* y32,
                                                  int32_t len) {
  spare::ConvolveDirect32(x, h, y32, len);
}

G729_SIMD_ENTRY void G729_V(G729FirRound)(const int16_t* c, const int16_t* sig, int32_t taps,
                                          int16_t* y, int32_t len, int32_t s) {
  spare::FirRound(c, sig, taps, y, len, s);
}
#endif

#if G729_SIMD_LEVEL == 5
G729_SIMD_ENTRY void G729SearchMatrixBuildMmx_AVX(const int32_t* words, int32_t* rr) {
  // One running sum per distance, each step the multiply-add of two words
  // (low halves times low halves plus high halves times high halves).
  for (int32_t dist = 0; dist < 40; ++dist) {
    // The sum restarts for each distance and is stored after every step, so entry (dist, n) gets
    // the total of the products of words i and i + dist for i = 0 .. n, modulo 2^32. The inner
    // loop shortens as dist grows to keep n + dist below 40.
    uint32_t sum = 0;
    for (int32_t n = 0; n + dist < 40; ++n) {
      const __m128i a = _mm_cvtsi32_si128(words[n]);
      const __m128i b = _mm_cvtsi32_si128(words[n + dist]);
      // The single-word loads clear the upper lanes, so lane 0 holds the whole result of the
      // multiply-add.
      sum += static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_madd_epi16(a, b)));
      G729SearchMatrixStore(rr, dist, n, static_cast<int32_t>(sum));
    }
  }
}
#endif

#if G729_SIMD_LEVEL >= 4
G729_SIMD_ENTRY void G729_V(G729LagArgMax)(const int32_t* p, int32_t a, int32_t b, int32_t* lags,
                                           int32_t* values) {
  spare::LagArgMax(p, a, b, lags, values);
}
#endif

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
