// One processor level of the reduced long-term post-filter and of the
// energy-based gain control. Included once by
// each postfilter_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX)
// and G729_SIMD_SUFFIX, and is compiled with that level's flag.
//
// Exactness: with every scaled residual sample within +-5180, a doubled sum of
// 40 products cannot leave 32 bits, so the 16-bit multiply-adds give the same
// sums as the generic saturating chains; outside that range the generic
// kernel runs. The residual comes from the same level's residual filter. The mix keeps both products exact in 32 bits, shifts each by
// 15 and saturates their sum to 16 bits, as the generic loop does.
#include <cstdint>
#include <cstring>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/postfilter_kernels.h"
#include "codec/g729/primitives/lpc_filter_variants.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/postfilter.h"
#include "codec/g729/primitives/postfilter_variants.h"
#include "codec/g729/status.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

constexpr int32_t kHistory = 143;
constexpr int32_t kSubframe = 40;
constexpr int32_t kScaledLength = kHistory + kSubframe;  // 183

inline int32_t HorizontalSum(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(v);
}

// Sum of a[n] * b[n] over the 40 samples of a subframe (exact: the caller
// keeps every value within +-5180).
inline int32_t Dot40(const int16_t* a, const int16_t* b) {
  __m128i acc = _mm_madd_epi16(Load(a), Load(b));
  for (int32_t n = 8; n < kSubframe; n += 8) {
    acc = _mm_add_epi32(acc, _mm_madd_epi16(Load(a + n), Load(b + n)));
  }
  return HorizontalSum(acc);
}

// Sum of (x[n]^2 >> 4) over a subframe, each square exact in an unsigned
// 32-bit lane (at most 2^30) and the lanes summed in 64 bits.
inline int64_t Level40(const int16_t* x) {
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = zero;
  for (int32_t n = 0; n < kSubframe; n += 8) {
    const __m128i v = Load(x + n);
    const __m128i lo = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(v, zero),
                                                     _mm_unpacklo_epi16(v, zero)), 4);
    const __m128i hi = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(v, zero),
                                                     _mm_unpackhi_epi16(v, zero)), 4);
    const __m128i sum = _mm_add_epi32(lo, hi);  // each lane below 2^28
    acc = _mm_add_epi64(acc, _mm_unpacklo_epi32(sum, zero));
    acc = _mm_add_epi64(acc, _mm_unpackhi_epi32(sum, zero));
  }
  int64_t lanes[2];
  std::memcpy(lanes, &acc, sizeof lanes);
  return lanes[0] + lanes[1];
}

}  // namespace

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729LongTermPostFilterReduced)(int32_t t0,
                                                                      const int16_t* syn,
                                                                      const int16_t* ap,
                                                                      int16_t* res2,
                                                                      int16_t* dst) {
  if (syn == nullptr || ap == nullptr || res2 == nullptr || dst == nullptr) {
    return StatusNullPointer;
  }
  const int32_t t = Wrap16(t0);
  if (t < 18 || t > 145) return StatusRangeError;
  int16_t* x = res2 + kPostFilterResidualCurrent;
  // The residual filter of the same level (equal to the generic one).
  G729_V(G729ResidualFilter)(syn, ap, x);

  // The residual at a quarter, rounded to the nearest (halves up) as the
  // generic kernel does: x >> 2 plus bit 1 of x, which cannot wrap where
  // (x + 2) >> 2 in 16-bit lanes would; and its largest magnitude.
  int16_t scaled[kScaledLength + 1];
  const int16_t* from = x - kHistory;
  __m128i largest = _mm_setzero_si128();
  int32_t k = 0;
  for (; k + 8 <= kScaledLength; k += 8) {
    const __m128i in = Load(from + k);
    const __m128i v = _mm_add_epi16(_mm_srai_epi16(in, 2),
                                    _mm_and_si128(_mm_srai_epi16(in, 1), _mm_set1_epi16(1)));
    Store(scaled + k, v);
    // |v| <= 8192 after the shift, so the negation cannot wrap.
    const __m128i magnitude = _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
    largest = _mm_max_epi16(largest, magnitude);
  }
  int32_t peak = 0;
  for (; k < kScaledLength; ++k) {
    scaled[k] = static_cast<int16_t>((from[k] + 2) >> 2);
    const int32_t v = scaled[k] < 0 ? -scaled[k] : scaled[k];
    peak = v > peak ? v : peak;
  }
  alignas(16) int16_t lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), largest);
  for (int16_t v : lanes) peak = v > peak ? v : peak;
  if (peak > 5180) {
    G729LongTermPostFilterReducedKernel(t, x, dst);
    return StatusOk;
  }
  const int16_t* s = scaled + kHistory;

  int32_t lo = t - 3, hi = t + 3;
  if (t + 3 > kHistory) {
    lo = kHistory - 6;
    hi = kHistory;
  }
  // From the longest lag down, so that the shortest of equal ones wins.
  int32_t c = kMin32, d = hi;
  for (int32_t lag = hi; lag >= lo; --lag) {
    const int32_t sum = 2 * Dot40(s, s - lag);
    if (sum >= c) {
      c = sum;
      d = lag;
    }
  }
  const int32_t cor = c < 0 ? 0 : c;
  const int32_t ener = 2 * Dot40(s - d, s - d) + 1;
  const int32_t ener0 = 2 * Dot40(s, s) + 1;

  int32_t g0, gain;
  if (!G729PitchPostFilterWeights(cor, ener, ener0, &g0, &gain)) {
    for (int32_t n = 0; n < kSubframe; n += 8) Store(dst + n, Load(x + n));
    return StatusOk;
  }
  // Pairs (x[n], x[n - d]) against (g0, gain): one exact sum per 32-bit lane
  // (g0 + gain <= 32768, so it stays within 2^30), rounded once.
  const __m128i weights = _mm_set1_epi32(static_cast<int32_t>(
      (static_cast<uint32_t>(gain & 0xFFFF) << 16) | static_cast<uint32_t>(g0 & 0xFFFF)));
  const __m128i half = _mm_set1_epi32(1 << 14);
  for (int32_t n = 0; n < kSubframe; n += 8) {
    const __m128i now = Load(x + n);
    const __m128i past = Load(x + n - d);
    const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(now, past), weights);
    const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(now, past), weights);
    Store(dst + n, _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, half), 15),
                                   _mm_srai_epi32(_mm_add_epi32(hi, half), 15)));
  }
  return StatusOk;
}

// Gain control: the two levels as sums of x^2 / 16 (each square shifted on
// its own, summed in 64 bits), the gain ramp in scalar order, then the
// scaling of eight samples at a time by their own gains.
G729_SIMD_ENTRY PrimitiveStatus G729_V(G729PostFilterAgcEnergy)(const int16_t* sigIn,
                                                                int16_t* sigOut, int16_t* gain) {
  if (sigIn == nullptr || sigOut == nullptr || gain == nullptr) return StatusNullPointer;
  int64_t eOut = Level40(sigOut);
  if (eOut == 0) {
    *gain = 0;
    return StatusOk;
  }
  int16_t g0 = 0;
  G729PostFilterAgcLevelsGain(eOut, Level40(sigIn), &g0);
  alignas(16) int32_t ramp[kSubframe];
  int16_t g = *gain;
  if (g0 >= -3276 && g0 <= 3276) {
    // 0.9 g rounded lies in [-29491, 29490], so adding such a g0 cannot
    // clip; and g0 added before the shift as g0 * 2^15 gives the same
    // floor. One product, one addition and one shift from step to step.
    // (The level ratio's gain never leaves 0..3276; the clipping form below
    // stays for any other.)
    const int32_t offset = 16384 + g0 * 32768;
    int32_t h = g;
    for (int32_t i = 0; i < kSubframe; ++i) {
      const int32_t next = (h * 29491 + offset) >> 15;
      ramp[i] = next;
      if (next == h) {
        for (int32_t j = i + 1; j < kSubframe; ++j) ramp[j] = h;
        break;
      }
      h = next;
    }
    g = static_cast<int16_t>(h);
  } else {
    for (int32_t i = 0; i < kSubframe; ++i) {
      const int16_t next = AddSat16((static_cast<int32_t>(g) * 29491 + 16384) >> 15, g0);
      ramp[i] = next;
      if (next == g) {
        // A fixed point: every later step gives the same gain.
        for (int32_t j = i + 1; j < kSubframe; ++j) ramp[j] = g;
        break;
      }
      g = next;
    }
  }
  *gain = g;
  const __m128i zero = _mm_setzero_si128();
  for (int32_t n = 0; n < kSubframe; n += 8) {
    const __m128i x = Load(sigOut + n);
    // Pairs (x, 0) against (g, 0): one exact product per 32-bit lane.
    const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(x, zero),
                                      _mm_load_si128(reinterpret_cast<const __m128i*>(ramp + n)));
    const __m128i hi = _mm_madd_epi16(
        _mm_unpackhi_epi16(x, zero), _mm_load_si128(reinterpret_cast<const __m128i*>(ramp + n + 4)));
    Store(sigOut + n, _mm_packs_epi32(_mm_srai_epi32(lo, 12), _mm_srai_epi32(hi, 12)));
  }
  return StatusOk;
}

// Every output reads the input before it, not the output: from a copy of
// the input (led by the memory) the eight differences of a block are exact
// 32-bit values that the pack saturates as the generic body does.
G729_SIMD_ENTRY PrimitiveStatus G729_V(G729PreEmphasisInPlace)(int32_t g, int16_t* signal,
                                                               int32_t len, int16_t* memory) {
  if (signal == nullptr || memory == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  constexpr int32_t kMost = 256;
  // Long blocks, and a memory inside the signal (which the generic body reads
  // after filtering), take the generic body.
  if (len > kMost || (memory >= signal && memory < signal + len)) {
    return G729PreEmphasisInPlace(g, signal, len, memory);
  }
  int16_t in[kMost + 1];
  in[0] = *memory;
  std::memcpy(in + 1, signal, static_cast<size_t>(len) * sizeof(int16_t));
  const int16_t k = static_cast<int16_t>(static_cast<uint16_t>(g));
  const __m128i factor = _mm_set1_epi16(k);
  int32_t n = 0;
  for (; n + 8 <= len; n += 8) {
    const __m128i prev = Load(in + n);
    const __m128i lo16 = _mm_mullo_epi16(prev, factor), hi16 = _mm_mulhi_epi16(prev, factor);
    const __m128i pl = _mm_srai_epi32(_mm_unpacklo_epi16(lo16, hi16), 15);
    const __m128i ph = _mm_srai_epi32(_mm_unpackhi_epi16(lo16, hi16), 15);
    const __m128i cur = Load(in + n + 1);
    const __m128i cl = _mm_srai_epi32(_mm_unpacklo_epi16(cur, cur), 16);
    const __m128i ch = _mm_srai_epi32(_mm_unpackhi_epi16(cur, cur), 16);
    Store(signal + n, _mm_packs_epi32(_mm_sub_epi32(cl, pl), _mm_sub_epi32(ch, ph)));
  }
  for (; n < len; ++n) {
    const int32_t d = static_cast<int32_t>(in[n + 1]) - ((static_cast<int32_t>(k) * in[n]) >> 15);
    signal[n] = static_cast<int16_t>(d > 32767 ? 32767 : (d < -32768 ? -32768 : d));
  }
  *memory = in[len];
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729TiltCompensation)(int32_t k, const int16_t* src,
                                                             int16_t* dst) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  const TiltCoefficients c = TiltCoefficientsFor(k);
  const int32_t muh = c.muHalf, ga = c.gain, f = c.round, sh = c.shift;
  const __m128i muHalf = _mm_set1_epi16(static_cast<int16_t>(muh));
  const __m128i gain = _mm_set1_epi16(static_cast<int16_t>(ga));
  const __m128i round = _mm_set1_epi32(8192);
  const __m128i fact = _mm_set1_epi32(f);
  const __m128i shift = _mm_cvtsi32_si128(sh);
  // Eight samples a step; a call in place reads each block before writing
  // the one below it.
  for (int32_t n = 0; n < kSubframe; n += 8) {
    const __m128i prev = Load(src + n);
    const __m128i lo = _mm_mullo_epi16(prev, muHalf), hi = _mm_mulhi_epi16(prev, muHalf);
    // |muh * x| >> 14 stays within 16 bits, so the pack is exact.
    const __m128i p = _mm_packs_epi32(
        _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi16(lo, hi), round), 14),
        _mm_srai_epi32(_mm_add_epi32(_mm_unpackhi_epi16(lo, hi), round), 14));
    const __m128i t = _mm_adds_epi16(Load(src + n + 1), p);
    const __m128i tl = _mm_mullo_epi16(t, gain), th = _mm_mulhi_epi16(t, gain);
    // 2 * t * ga stays below 2^31 (ga <= 20480).
    const __m128i v0 = _mm_sra_epi32(
        _mm_add_epi32(_mm_slli_epi32(_mm_unpacklo_epi16(tl, th), 1), fact), shift);
    const __m128i v1 = _mm_sra_epi32(
        _mm_add_epi32(_mm_slli_epi32(_mm_unpackhi_epi16(tl, th), 1), fact), shift);
    Store(dst + n, _mm_packs_epi32(v0, v1));
  }
  return StatusOk;
}

G729_SIMD_ENTRY void G729_V(G729PostFilterAgcScale)(int16_t* sig, int32_t previous,
                                                    int32_t increment, int16_t* gainOut) {
  // The gain chain one step at a time, then the samples eight at a time.
  alignas(16) int16_t gains[kSubframe];
  int16_t g = Wrap16(previous);
  for (int32_t n = 0; n < kSubframe; ++n) {
    g = AddSat16((static_cast<int32_t>(g) * 32358 + 16384) >> 15, increment);
    gains[n] = g;
  }
  const __m128i round = _mm_set1_epi32(8192);
  for (int32_t n = 0; n < kSubframe; n += 8) {
    const __m128i x = Load(sig + n);
    const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(gains + n));
    const __m128i lo = _mm_mullo_epi16(x, w), hi = _mm_mulhi_epi16(x, w);
    const __m128i p0 = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi16(lo, hi), round), 14);
    const __m128i p1 = _mm_srai_epi32(_mm_add_epi32(_mm_unpackhi_epi16(lo, hi), round), 14);
    Store(sig + n, _mm_packs_epi32(p0, p1));
  }
  *gainOut = g;
}

#else  // no instructions of this level: the generic body

PrimitiveStatus G729_V(G729LongTermPostFilterReduced)(int32_t t0, const int16_t* syn,
                                                      const int16_t* ap, int16_t* res2,
                                                      int16_t* dst) {
  return G729LongTermPostFilterReduced(t0, syn, ap, res2, dst);
}

PrimitiveStatus G729_V(G729PostFilterAgcEnergy)(const int16_t* sigIn, int16_t* sigOut,
                                                int16_t* gain) {
  return G729PostFilterAgcEnergy(sigIn, sigOut, gain);
}

PrimitiveStatus G729_V(G729PreEmphasisInPlace)(int32_t g, int16_t* signal, int32_t len,
                                               int16_t* memory) {
  return G729PreEmphasisInPlace(g, signal, len, memory);
}

PrimitiveStatus G729_V(G729TiltCompensation)(int32_t k, const int16_t* src, int16_t* dst) {
  return G729TiltCompensation(k, src, dst);
}

void G729_V(G729PostFilterAgcScale)(int16_t* sig, int32_t previous, int32_t increment,
                                    int16_t* gainOut) {
  G729PostFilterAgcScale(sig, previous, increment, gainOut);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
