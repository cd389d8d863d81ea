// One processor level of the fractional-delay long-term post-filter and its
// kernels (headroom shift, best of three integer delays, lag
// cross-correlations, interpolation filters). Included once by each
// ltp_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX) and
// G729_SIMD_SUFFIX and is compiled with that level's flag.
//
// Every sum of products is formed modulo 2^32 with 16-bit multiply-adds into
// 32-bit lanes, which gives the scalar loop's value in any order. Where a
// kernel stores a 16-bit output saturated or doubles a sum without
// saturation, ltp_kernels_variants.h says so; the post-filter's scaled
// signals never reach those ranges.
#include <cstdint>
#include <cstring>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/correlation_kernels_variants.h"
#include "codec/g729/kernels/energy_dot.h"
#include "codec/g729/kernels/energy_dot_variants.h"
#include "codec/g729/kernels/ltp_kernels.h"
#include "codec/g729/kernels/ltp_kernels_variants.h"
#include "codec/g729/primitives/long_term_postfilter_core.h"
#include "codec/g729/status.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

// Subframe length in samples: the correlation length of the integer delay search, and the output
// count for which the fixed 16-tap kernel is chosen.
constexpr int32_t kLtpSub = 40;
// Tied to the 1024-byte scratch in G729InterpolateSignal: 512 taps of two bytes fill it exactly,
// so neither number can grow alone.
constexpr int32_t kBlockedTapsLimit = 512;

// Adds the swapped halves, then the swapped neighbours, and reads lane 0: lanes 1, 2, 3, 4 become
// 4, 6, 4, 6 and then 10 throughout.
inline int32_t LaneSum(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(v);
}

// Reads exactly four samples and zeroes the upper half, so a four-sample tail never touches memory
// beyond it and adds nothing in the upper lanes.
inline __m128i Load64(const int16_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// Sum of a[j] * b[j] over j < n, modulo 2^32: eight products per step.
inline uint32_t DotWrap(const int16_t* a, const int16_t* b, int32_t n) {
  __m128i acc = _mm_setzero_si128();
  int32_t j = 0;
  // For n = 15 this loop takes eight products, the block below four, and the switch the last
  // three. An n of zero or less passes through all of them and returns 0.
  for (; j + 8 <= n; j += 8) acc = _mm_add_epi32(acc, _mm_madd_epi16(Load(a + j), Load(b + j)));
  if (j + 4 <= n) {
    acc = _mm_add_epi32(acc, _mm_madd_epi16(Load64(a + j), Load64(b + j)));
    j += 4;
  }
  uint32_t s = static_cast<uint32_t>(LaneSum(acc));
  // At most three products remain (unsigned: the same value modulo 2^32).
  switch (n - j) {
    case 3: s += static_cast<uint32_t>(a[j + 2]) * static_cast<uint32_t>(b[j + 2]); [[fallthrough]];
    case 2: s += static_cast<uint32_t>(a[j + 1]) * static_cast<uint32_t>(b[j + 1]); [[fallthrough]];
    case 1: s += static_cast<uint32_t>(a[j]) * static_cast<uint32_t>(b[j]); break;
    default: break;
  }
  return s;
}

// Rounded Q15 output of a wrapping sum, its low 16 bits stored.
inline int16_t RoundWrap(uint32_t acc) { return Wrap16(static_cast<int32_t>(acc + 16384u) >> 15); }

// One wrapped output of an arbitrary filter.
inline int16_t FilterOne(const int16_t* h, const int16_t* y, int32_t taps) {
  // Taps and samples run forward together, h[j] with y[j], so the caller supplies the filter
  // already in that order.
  return RoundWrap(DotWrap(h, y, taps));
}

// The plain vector loop: every output wrapped.
void InterpolateVectorLoop(const int16_t* h, const int16_t* y, int32_t taps, int16_t* out,
                           int32_t count) {
  // Output n reads y[n] to y[n + taps - 1], so y must hold count + taps - 1 samples.
  for (int32_t n = 0; n < count; ++n) out[n] = FilterOne(h, y + n, taps);
}

// Pairs of 4-tap outputs n, n + 1 saturated to 16 bits; a last odd one wrapped.
void FourTapPairs(const int16_t* h, const int16_t* y, int16_t* out, int32_t count) {
  // The four taps are repeated in both halves, so one multiply-add serves two neighbouring output
  // positions.
  const __m128i taps = _mm_unpacklo_epi64(Load64(h), Load64(h));
  const __m128i round = _mm_set1_epi32(16384);
  int32_t n = 0;
  for (; n + 2 <= count; n += 2) {
    const __m128i w = _mm_unpacklo_epi64(Load64(y + n), Load64(y + n + 1));
    __m128i p = _mm_madd_epi16(w, taps);  // a0 b0 a1 b1
    p = _mm_add_epi32(p, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 3, 0, 1)));  // lanes 0, 2: the sums
    // Brings the sums from lanes 0 and 2 together, so that after packing both outputs lie in the
    // low 32 bits.
    p = _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 0, 2, 0));
    p = _mm_srai_epi32(_mm_add_epi32(p, round), 15);
    // The pack is where saturation happens: a rounded value of 40000 is stored here as 32767,
    // while FilterOne would store -25536.
    const int32_t both = _mm_cvtsi128_si32(_mm_packs_epi32(p, p));
    // Copies two samples at once; memcpy asks no 4-byte alignment of out + n.
    std::memcpy(out + n, &both, sizeof both);
  }
  if (n < count) out[n] = FilterOne(h, y + n, 4);
}

// 16-tap outputs, wrapped; the filter held in two registers.
void SixteenTaps(const int16_t* h, const int16_t* y, int16_t* out, int32_t count) {
  const __m128i h0 = Load(h);
  const __m128i h1 = Load(h + 8);
  for (int32_t n = 0; n < count; ++n) {
    const __m128i p = _mm_add_epi32(_mm_madd_epi16(Load(y + n), h0), _mm_madd_epi16(Load(y + n + 8), h1));
    out[n] = RoundWrap(static_cast<uint32_t>(LaneSum(p)));
  }
}

// Any tap count other than 4 is run as 16 taps, so callers must pass only 4 or 16.
void TwoSize(const int16_t* h, const int16_t* y, int32_t taps, int16_t* out, int32_t count) {
  if (taps == 4) {
    FourTapPairs(h, y, out, count);
  } else {
    SixteenTaps(h, y, out, count);
  }
}

// Lag correlations, the sums wrapping and the doubling saturating as the
// generic ones (a sum of 2^30 gives 2^31 - 1, not -2^31).
inline void LagsDoubled(const int16_t* x, const int16_t* y, int32_t* r, int32_t len, int32_t count) {
  // The first lag is computed before count is tested, so count must be at least 1. Lag k starts at
  // y - k, so y needs count - 1 readable samples before it.
  int32_t k = 0;
  do {
    // The sum is first wrapped to a signed 32-bit value and only then doubled in 64 bits, where
    // the clamp can still see the overflow. A sum of -2^30 doubles to exactly -2^31 and is kept.
    const int64_t twice = 2 * static_cast<int64_t>(static_cast<int32_t>(DotWrap(x, y - k, len)));
    r[k] = static_cast<int32_t>(twice > INT32_MAX ? INT32_MAX : (twice < INT32_MIN ? INT32_MIN : twice));
    ++k;
  } while (k < count);
}

}  // namespace

// Tracks a running maximum and minimum in eight lanes and forms magnitudes only at the end, so
// extremes of 3 and -5 give 5. The length is fixed: x must hold 192 samples.
G729_SIMD_ENTRY void G729_V(G729SignalHeadroom)(const int16_t* x, int16_t* shift) {
  __m128i hi = Load(x);
  __m128i lo = hi;
  for (int32_t i = 8; i < 192; i += 8) {
    const __m128i v = Load(x + i);
    hi = _mm_max_epi16(hi, v);
    lo = _mm_min_epi16(lo, v);
  }
  // The minimum raised to -32767 and negated, then the larger magnitude.
  lo = _mm_subs_epi16(_mm_setzero_si128(), _mm_max_epi16(lo, _mm_set1_epi16(-32767)));
  __m128i m = _mm_max_epi16(_mm_max_epi16(hi, lo), _mm_setzero_si128());
  // Folds eight lanes into one: halves, then 32-bit neighbours, then the two words of a lane. The
  // zeros that the last shift brings in cannot win, because the magnitudes are not negative.
  m = _mm_max_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
  m = _mm_max_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
  m = _mm_max_epi16(m, _mm_srli_epi32(m, 16));
  const int16_t top = static_cast<int16_t>(_mm_cvtsi128_si32(m) & 0xFFFF);
  *shift = static_cast<int16_t>(3 - Norm16(top));
}

// Here y comes before x, and m is the highest lag, inclusive, so m + 1 results are written.
G729_SIMD_ENTRY void G729_V(G729CrossCorrLagsLong)(const int16_t* y, const int16_t* x, int32_t* r,
                                                   int32_t m, int32_t len) {
  for (int32_t k = 0; k <= m; ++k) r[k] = ShlSat32(static_cast<int32_t>(DotWrap(x, y - k, len)), 1);
}

// Takes the output before the lengths, unlike G729CrossCorrelationLags, which places it between
// len and count.
G729_SIMD_ENTRY void G729_V(G729CrossCorrLags)(const int16_t* x, const int16_t* y, int32_t* r,
                                               int32_t len, int32_t count) {
  LagsDoubled(x, y, r, len, count);
}

G729_SIMD_ENTRY void G729_V(G729InterpolateSignal4or16Mmx)(const int16_t* h, const int16_t* y,
                                                           int32_t taps, int16_t* out,
                                                           int32_t count) {
  TwoSize(h, y, taps, out, count);
}

#if G729_SIMD_LEVEL <= 3
G729_SIMD_ENTRY void G729_V(G729InterpolateSignal4or16)(const int16_t* h, const int16_t* y,
                                                        int32_t taps, int16_t* out, int32_t count) {
  TwoSize(h, y, taps, out, count);
}
#endif

#if G729_SIMD_LEVEL >= 3

// Here y points at the shortest of the three delays, and k steps one sample further back each
// time; the returned index is relative to that delay.
G729_SIMD_ENTRY int32_t G729_V(G729LagMaxCorrelation3)(const int16_t* x, const int16_t* y,
                                                       int32_t* best) {
  int32_t top = INT32_MIN;
  int32_t index = 0;
  for (int32_t k = 0; k < 3; ++k) {
    const int32_t c = static_cast<int32_t>(DotWrap(x, y - k, kLtpSub));
    // The strict comparison lets the shorter delay win a tie: sums 7, 9, 9 give index 1. It works
    // on undoubled sums, so the doubling below cannot influence the choice.
    if (c > top) {
      top = c;
      index = k;
    }
  }
  *best = ShlSat32(top, 1);
  return index;
}

G729_SIMD_ENTRY void G729_V(G729CrossCorrLags40x2)(const int16_t* x, const int16_t* y, int32_t* r) {
  LagsDoubled(x, y, r, 40, 2);
}

G729_SIMD_ENTRY void G729_V(G729CrossCorrLags60x7)(const int16_t* x, const int16_t* y, int32_t* r) {
  LagsDoubled(x, y, r, 60, 7);
}

// With 125 lags the samples down to y[-124] are read.
G729_SIMD_ENTRY void G729_V(G729CrossCorrLags120x125)(const int16_t* x, const int16_t* y,
                                                      int32_t* r) {
  LagsDoubled(x, y, r, 120, 125);
}

G729_SIMD_ENTRY void G729_V(G729InterpolateSignal16x40)(const int16_t* h, const int16_t* y,
                                                        int16_t* out) {
  SixteenTaps(h, y, out, kLtpSub);
}

// Unless taps is 16, scratch must have room for taps 16-bit values, since an unaligned filter is
// copied there whole.
G729_SIMD_ENTRY void G729_V(G729InterpolateSignalLoop)(const int16_t* h, const int16_t* y,
                                                       int32_t taps, int16_t* out, int32_t count,
                                                       void* scratch) {
  if (taps == 16) {
    SixteenTaps(h, y, out, count);
    return;
  }
  // A filter off a 16-byte boundary is read from an aligned copy.
  const int16_t* f = h;
  if ((reinterpret_cast<uintptr_t>(h) & 15) != 0) {
    std::memcpy(scratch, h, static_cast<size_t>(taps) * sizeof(int16_t));
    f = static_cast<const int16_t*>(scratch);
  }
  InterpolateVectorLoop(f, y, taps, out, count);
}

#endif  // G729_SIMD_LEVEL >= 3

#if G729_SIMD_LEVEL >= 4
// The tap count and scratch are unnamed because four taps need neither; the parameters still line
// up with those of G729InterpolateSignalLoop.
G729_SIMD_ENTRY void G729_V(G729InterpolateSignal4)(const int16_t* h, const int16_t* y, int32_t,
                                                    int16_t* out, int32_t count, void*) {
  // Too short for a step of four: a pair is saturated and an odd last output wrapped.
  if (count < 4) {
    FourTapPairs(h, y, out, count);
    return;
  }
  const __m128i taps = _mm_unpacklo_epi64(Load64(h), Load64(h));
  const __m128i round = _mm_set1_epi32(16384);
  int32_t n = 0;
  for (; n + 4 <= count; n += 4) {
    const __m128i a = _mm_madd_epi16(_mm_unpacklo_epi64(Load64(y + n), Load64(y + n + 1)), taps);
    const __m128i b = _mm_madd_epi16(_mm_unpacklo_epi64(Load64(y + n + 2), Load64(y + n + 3)), taps);
    // The horizontal add joins the partial sums of a and b in order, giving outputs n to n + 3 in
    // lanes 0 to 3.
    const __m128i sums = _mm_srai_epi32(_mm_add_epi32(_mm_hadd_epi32(a, b), round), 15);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n), _mm_packs_epi32(sums, sums));
  }
  // Up to three outputs remain and are wrapped, not saturated: with count 6, outputs 0 to 3
  // saturate and 4 and 5 wrap.
  for (; n < count; ++n) out[n] = FilterOne(h, y + n, 4);
}
#endif

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729InterpolateSignal)(const int16_t* h, const int16_t* x,
                                                              int32_t taps, int16_t* y, int32_t n) {
  // Pointers are tested before lengths, so a null pointer together with a bad length reports
  // StatusNullPointer. Nothing is written on either failure.
  if (h == nullptr || x == nullptr || y == nullptr) return StatusNullPointer;
  if (taps <= 0 || n <= 0) return StatusBadLength;
#if G729_SIMD_LEVEL == 1
  if (taps == 4 || taps == 16) {
    G729_V(G729InterpolateSignal4or16)(h, x, taps, y, n);
    return StatusOk;
  }
#elif G729_SIMD_LEVEL >= 3
  // Aligned to 16 bytes so that a filter copied here meets the boundary G729InterpolateSignalLoop
  // tests for.
  alignas(16) unsigned char scratch[1024];
#if G729_SIMD_LEVEL >= 4
  if (taps == 4) {
    G729_V(G729InterpolateSignal4)(h, x, taps, y, n, scratch);
    return StatusOk;
  }
#endif
  // Must precede the general loop, which also accepts 16 taps and would otherwise take this case
  // too.
  if (taps == 16 && n == kLtpSub) {
    G729_V(G729InterpolateSignal16x40)(h, x, y);
    return StatusOk;
  }
  if (taps <= kBlockedTapsLimit) {
    G729_V(G729InterpolateSignalLoop)(h, x, taps, y, n, scratch);
    return StatusOk;
  }
#endif
  // Reached at level 1 for tap counts other than 4 and 16, at level 2 for every valid call, and
  // from level 3 up only beyond 512 taps.
  InterpolateVectorLoop(h, x, taps, y, n);
  return StatusOk;
}

G729_SIMD_ENTRY void G729_V(G729CrossCorrelationLags)(const int16_t* x, const int16_t* y,
                                                      int32_t len, int32_t* out, int32_t count) {
#if G729_SIMD_LEVEL >= 3
  // The fixed kernels have their sizes built in, so both len and count must match exactly; 120
  // with 124 lags goes to the general kernel.
  if (len == 120 && count == 125) return G729_V(G729CrossCorrLags120x125)(x, y, out);
  if (len == 60 && count == 7) return G729_V(G729CrossCorrLags60x7)(x, y, out);
  if (len == 40 && count == 2) return G729_V(G729CrossCorrLags40x2)(x, y, out);
#endif
  // The long kernel takes the signals swapped and the highest lag instead of the number of lags,
  // hence count - 1.
  if (len >= 384) return G729_V(G729CrossCorrLagsLong)(y, x, out, count - 1, len);
  G729_V(G729CrossCorrLags)(x, y, out, len, count);
}

namespace {

// Turns the kernel's output parameter into the return value that the kernel table expects.
int16_t LevelHeadroom(const int16_t* x) {
  int16_t shift = 0;
  G729_V(G729SignalHeadroom)(x, &shift);
  return shift;
}

// Tries delays t0 - 1, t0 and t0 + 1, so p needs t0 + 1 samples of history. With t0 = 50 the
// search starts at 49, and index 2 gives a lag of 51.
void LevelIntegerDelay(const int16_t* p, int32_t t0, int32_t* corr, int32_t* lag) {
#if G729_SIMD_LEVEL >= 3
  *lag = t0 - 1 + G729_V(G729LagMaxCorrelation3)(p, p - (t0 - 1), corr);
#else
  G729_V(G729LagMaxCorrelation)(p, kLtpSub, t0 - 1, t0 + 1, corr, lag);
#endif
}

// The entries are matched by position, so their order must follow the fields of
// LongTermPostFilterKernels.
constexpr LongTermPostFilterKernels kLevelKernels = {
    &LevelHeadroom,           &LevelIntegerDelay,       &G729_V(G729InterpolateSignal),
    &G729_V(G729CrossCorrelationLags), &G729_V(VecEnergy16), &G729_V(VecDot16)};

}  // namespace

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729LongTermPostFilter)(int32_t gamma, int32_t t0,
                                                               const int16_t* src, int16_t* dst,
                                                               int16_t* voicing) {
  // The filter's control flow lives in the shared core; this level contributes only the kernels in
  // its table.
  return G729LongTermPostFilterWith(kLevelKernels, gamma, t0, src, dst, voicing);
}

#else  // no instructions of this level: the generic bodies

// Keeps this level's name defined when its instructions are not available, so callers link either
// way.
PrimitiveStatus G729_V(G729LongTermPostFilter)(int32_t gamma, int32_t t0, const int16_t* src,
                                               int16_t* dst, int16_t* voicing) {
  return G729LongTermPostFilter(gamma, t0, src, dst, voicing);
}

PrimitiveStatus G729_V(G729InterpolateSignal)(const int16_t* h, const int16_t* x, int32_t taps,
                                              int16_t* y, int32_t n) {
  return G729InterpolateSignal(h, x, taps, y, n);
}

void G729_V(G729CrossCorrelationLags)(const int16_t* x, const int16_t* y, int32_t len,
                                      int32_t* out, int32_t count) {
  G729CrossCorrelationLags(x, y, len, out, count);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
