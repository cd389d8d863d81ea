// One processor level of G729DecodeAdaptiveVector. Included once by each
// adaptive_vector_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX)
// and G729_SIMD_SUFFIX and is compiled with that level's flag.
//
// Traps avoided, as in x86/vector_ops_simd_body.h: internal linkage for
// every helper and no shared inline code compiled with these flags;
// unaligned loads only, and exactly the samples the generic body reads (8 +
// 2 per side); stack realignment on entry for i686.
//
// Samples are produced one at a time, in order: a sample may read samples of
// this subframe written a few steps before it (lags from 18 up).
//
// The same file holds the target update and the pitch sharpening, eight
// samples at a time:
// - target update: x - ((y g) >> 14), the shifted product and the difference
//   each kept to their low 16 bits;
// - pitch sharpening: with a lag of 8 or more every block of eight reads
//   samples that earlier blocks have finished; shorter lags run the generic
//   recursion.
#include <cstdint>
#include <cstring>

#include "codec/g729/primitives/adaptive_codebook.h"
#include "codec/g729/primitives/adaptive_vector_variants.h"
#include "codec/g729/primitives/excitation_types.h"
#include "codec/g729/primitives/tables_pitch.h"
#include "codec/g729/status.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

constexpr int32_t kSamples = kG729SubframeLength;
constexpr int32_t kNow = kG729ExcitationHistory;

inline __m128i Load2(const int16_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return _mm_cvtsi32_si128(v);
}

// |x| saturated to 16 bits: -32768 gives 32767.
inline __m128i AbsSat(__m128i v) {
#if G729_SIMD_LEVEL >= 3
  return _mm_abs_epi16(_mm_max_epi16(v, _mm_set1_epi16(-32767)));
#else
  return _mm_max_epi16(v, _mm_subs_epi16(_mm_setzero_si128(), v));
#endif
}
// |tap|: no tap is -32768.
inline __m128i AbsTaps(__m128i v) { return AbsSat(v); }

inline int32_t Fold(__m128i acc) {
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(acc);
}

// Adds the four 32-bit lanes of a non-negative multiply-add result to a pair
// of 64-bit sums (each lane is below 2^31, their sum may not be).
inline __m128i AddWide(__m128i sums, __m128i lanes) {
  const __m128i zero = _mm_setzero_si128();
  sums = _mm_add_epi64(sums, _mm_unpacklo_epi32(lanes, zero));
  return _mm_add_epi64(sums, _mm_unpackhi_epi32(lanes, zero));
}

inline int64_t FoldWide(__m128i sums) {
  int64_t halves[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), sums);
  return halves[0] + halves[1];
}

inline int32_t Sat32(int64_t v) {
  return static_cast<int32_t>(v > 2147483647 ? 2147483647 : (v < -2147483648LL ? -2147483648LL : v));
}

// Taps of the interpolation for each of the three fractions f, paired for
// the multiply-add over the 20-sample window exc[b + j - 9 .. b + j + 10] of
// sample j: pairs[f][p] holds the taps of window positions 2p and 2p + 1 in
// every lane, magnitudes[f][p] their magnitudes. sum[f] is the sum of the
// twenty magnitudes and quietPeak[f] the largest sample magnitude m with
// sum[f] * m <= 2^30 - 1 (no running sum can clip while every sample read
// stays within it).
struct FractionTaps {
  __m128i pairs[3][10];
  __m128i magnitudes[3][10];
  int64_t sum[3];
  int32_t quietPeak[3];
};

FractionTaps BuildFractionTaps() {
  const int16_t* c = G729InterpolationFilterExcitation;
  FractionTaps t;
  for (int32_t f = 0; f < 3; ++f) {
    int64_t sum = 0;
    for (int32_t p = 0; p < 10; ++p) {
      const int32_t k0 = 2 * p - 9, k1 = 2 * p - 8;
      const int32_t t0 = k0 <= 0 ? c[f - 3 * k0] : c[3 * k0 - f];
      const int32_t t1 = k1 <= 0 ? c[f - 3 * k1] : c[3 * k1 - f];
      t.pairs[f][p] = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(t1) << 16) |
                                                          static_cast<uint16_t>(t0)));
      const int32_t m0 = t0 < 0 ? -t0 : t0, m1 = t1 < 0 ? -t1 : t1;
      t.magnitudes[f][p] = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(m1) << 16) |
                                                               static_cast<uint32_t>(m0)));
      sum += m0 + m1;
    }
    t.sum[f] = sum;
    t.quietPeak[f] = sum == 0 ? 65536 : static_cast<int32_t>(1073741823 / sum);
  }
  return t;
}

const FractionTaps& Taps() {
  static const FractionTaps taps = BuildFractionTaps();
  return taps;
}

}  // namespace

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729DecodeAdaptiveVector)(const G729PitchDelay* delay,
                                                                 int16_t* exc) {
  if (delay == nullptr || exc == nullptr) return StatusNullPointer;
  const int32_t t0 = delay->lag;
  const int32_t frac = delay->frac;
  if (t0 < 18 || t0 > 144) return StatusOutOfRange;
  if (frac < -1 || frac > 1) return StatusOutOfRange;

  int32_t f = -frac;
  int32_t b = kNow - t0;
  if (f < 0) {
    f = 2;
    b -= 1;
  }
  const int16_t* c = G729InterpolationFilterExcitation;
  const FractionTaps& taps = Taps();
  const __m128i* pairs = taps.pairs[f];
  const __m128i* magnitudes = taps.magnitudes[f];
  // A whole-call bound first: the sum of |tap| times the largest |sample|
  // read so far (the history from the first sample read on, and every
  // output written); while it holds (quiet) the per-sample bound is not
  // needed. Once broken it stays broken: the largest sample only grows.
  // The largest |sample| of the history, from the first sample read on.
  const int32_t quietPeak = taps.quietPeak[f];
  bool quiet = PeakMagnitude(exc + b - 9, kNow - (b - 9)) <= quietPeak;
  // Outputs past the quiet peak, eight at a time (none can be when it is
  // 32768 or more).
  const bool checkOutputs = quietPeak < 32768;
  const __m128i above = _mm_set1_epi16(static_cast<int16_t>(checkOutputs ? quietPeak : 0));
  const __m128i below = _mm_set1_epi16(static_cast<int16_t>(checkOutputs ? -quietPeak : 0));

  // Lane bound of a block, in sixteenths: each multiply-add of magnitudes is
  // below 2^31, so its sixteenth (floored) sums safely in 32 bits; ten
  // floors lose less than 10 sixteenths. A lane passes when the sum of
  // |x| * |tap| (|x| saturated, see below) stays within 1073741823 - 588860.
  const __m128i laneLimit = _mm_set1_epi32((1073741823 - 588860) / 16 - 10);

  // With a lag of 50 or more every sample the blocks read lies before the
  // subframe: the sample pairs of all five blocks are unpacked once (block
  // b + 8 starts four pairs after block b).
  constexpr int32_t kPairPositions = kSamples / 2 + 6;  // 26
  const bool history = b + 49 < kNow;
  __m128i pairLo[kPairPositions], pairHi[kPairPositions];
  if (history) {
    for (int32_t q = 0; q < kPairPositions; ++q) {
      const __m128i u = Load(exc + b + 2 * q - 9), v = Load(exc + b + 2 * q - 8);
      pairLo[q] = _mm_unpacklo_epi16(u, v);
      pairHi[q] = _mm_unpackhi_epi16(u, v);
    }
  }

  for (int32_t block = 0; block < kSamples; block += 8) {
    // A lag of 18 or more keeps every sample of a block of eight reading
    // samples written before the block: the eight are one filter pass. While
    // the whole-call bound, or else every lane's own bound, holds no running
    // sum clips, so the exact sum is the generic one.
    const int16_t* e = exc + b + block;
    bool clipFree = quiet;
    if (!clipFree) {
      // Loud history: the bound of every lane on its own.
      __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
      for (int32_t p = 0; p < 10; ++p) {
        const __m128i u = AbsSat(Load(e + 2 * p - 9)), v = AbsSat(Load(e + 2 * p - 8));
        lo = _mm_add_epi32(lo, _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(u, v), magnitudes[p]), 4));
        hi = _mm_add_epi32(hi, _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(u, v), magnitudes[p]), 4));
      }
      const __m128i over = _mm_or_si128(_mm_cmpgt_epi32(lo, laneLimit), _mm_cmpgt_epi32(hi, laneLimit));
      clipFree = _mm_movemask_epi8(over) == 0;
    }
    if (clipFree) {
      __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
      if (history) {
        for (int32_t p = 0; p < 10; ++p) {
          lo = _mm_add_epi32(lo, _mm_madd_epi16(pairLo[block / 2 + p], pairs[p]));
          hi = _mm_add_epi32(hi, _mm_madd_epi16(pairHi[block / 2 + p], pairs[p]));
        }
      } else {
        for (int32_t p = 0; p < 10; ++p) {
          const __m128i u = Load(e + 2 * p - 9), v = Load(e + 2 * p - 8);
          lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(u, v), pairs[p]));
          hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(u, v), pairs[p]));
        }
      }
      // (2 s + 32768) >> 16 is (s + 16384) >> 15; the pack clamps to 16 bits.
      const __m128i half = _mm_set1_epi32(16384);
      lo = _mm_srai_epi32(_mm_add_epi32(lo, half), 15);
      hi = _mm_srai_epi32(_mm_add_epi32(hi, half), 15);
      const __m128i out = _mm_packs_epi32(lo, hi);
      Store(exc + kNow + block, out);
      if (quiet && checkOutputs) {
        const __m128i over = _mm_or_si128(_mm_cmpgt_epi16(out, above), _mm_cmpgt_epi16(below, out));
        quiet = _mm_movemask_epi8(over) == 0;
      }
      continue;
    }
    // A loud block, sample by sample (the taps laid out for it here: a
    // block of ordinary speech never needs them).
    // Taps against the ten samples up to x1[0] in ascending address order
    // (c[f + 3i] belongs to x1[-i]) and against x2[0..9].
    int16_t past[16] = {0}, next[16] = {0};
    for (int32_t i = 0; i < 10; ++i) {
      past[9 - i] = c[f + 3 * i];
      next[i] = c[3 - f + 3 * i];
    }
    const __m128i pastLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(past));
    const __m128i pastHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(past + 8));
    const __m128i nextLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
    const __m128i nextHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next + 8));

    // |tap| per lane, for the bound of the loud samples below.
    const __m128i absPastLo = AbsTaps(pastLo), absPastHi = AbsTaps(pastHi);
    const __m128i absNextLo = AbsTaps(nextLo), absNextHi = AbsTaps(nextHi);
    for (int32_t j = block; j < block + 8; ++j) {
      const int16_t* x1 = exc + b + j;      // x1(i) = x1[-i]
      const int16_t* x2 = exc + b + j + 1;  // x2(i) = x2[i]
      const __m128i p8 = Load(x1 - 9), p2 = Load2(x1 - 1);
      const __m128i n8 = Load(x2), n2 = Load2(x2 + 8);
      // Every pair sum and the total stay inside 32 bits (see the header).
      __m128i acc = _mm_madd_epi16(p8, pastLo);
      acc = _mm_add_epi32(acc, _mm_madd_epi16(p2, pastHi));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(n8, nextLo));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(n2, nextHi));
      const int32_t exact = Fold(acc);
      // The running sum is clipped after every product. No partial sum can
      // reach the clip when twice the sum of |x|*|tap| stays below 2^31: then
      // the plain sum is the same. |x| is taken saturated (32767 for -32768),
      // which may undercount by |tap| per sample: at most 20 * 29443 = 588860
      // in all, allowed for in the bound.
      bool clipFree = quiet;
      if (!clipFree) {
        __m128i bound = AddWide(_mm_setzero_si128(), _mm_madd_epi16(AbsSat(p8), absPastLo));
        bound = AddWide(bound, _mm_madd_epi16(AbsSat(p2), absPastHi));
        bound = AddWide(bound, _mm_madd_epi16(AbsSat(n8), absNextLo));
        bound = AddWide(bound, _mm_madd_epi16(AbsSat(n2), absNextHi));
        clipFree = FoldWide(bound) <= 1073741823 - 588860;
      }
      int64_t s;
      if (clipFree || QuietCentre(x1[0], x2[0])) {
        s = 2 * static_cast<int64_t>(exact);
      } else {
        s = 0;
        for (int32_t i = 0; i < 10; ++i) {
          s = Sat32(s + 2 * static_cast<int64_t>(x1[-i]) * c[f + 3 * i]);
          s = Sat32(s + 2 * static_cast<int64_t>(x2[i]) * c[3 - f + 3 * i]);
        }
      }
      const int64_t r = (s + 32768) >> 16;
      const int32_t out = static_cast<int32_t>(r > 32767 ? 32767 : (r < -32768 ? -32768 : r));
      exc[kNow + j] = static_cast<int16_t>(out);
      quiet = quiet && (out < 0 ? -out : out) <= quietPeak;
    }
  }
  return StatusOk;
}

namespace {

// Tap pairs of the fraction +1 (f = 2, window starting one sample earlier)
// against the sample pairs of the fractions 0 and -1: pair p (p = -1 .. 9) of
// those holds window positions 2p + 1 and 2p + 2 of this one (none past either
// end), so one set of sample pairs serves all three.
struct ShiftedTaps {
  __m128i pairs[11];
};

ShiftedTaps BuildShiftedTaps() {
  const int16_t* c = G729InterpolationFilterExcitation;
  // Tap of window position w (0 .. 19) of fraction f = 2, zero outside.
  const auto tap = [c](int32_t w) -> int32_t {
    if (w < 0 || w > 19) return 0;
    const int32_t k = w - 9;
    return k <= 0 ? c[2 - 3 * k] : c[3 * k - 2];
  };
  ShiftedTaps t;
  for (int32_t p = -1; p <= 9; ++p) {
    t.pairs[p + 1] = _mm_set1_epi32(static_cast<int32_t>(
        (static_cast<uint32_t>(tap(2 * p + 2)) << 16) | static_cast<uint16_t>(tap(2 * p + 1))));
  }
  return t;
}

}  // namespace

// The three vectors from one set of sample pairs: 27 pairs (the first with
// its lower sample zero, so that nothing before exc[b - 10] is read), then per
// block of eight ten multiply-adds for each of the fractions 0 and -1 and
// eleven for +1.
G729_SIMD_ENTRY bool G729_V(G729AdaptiveVectorFractions)(int32_t lag, const int16_t* exc,
                                                         int16_t* v) {
  const int32_t b = kNow - lag;
  if (!G729AdaptiveVectorFractionsOnHistory(lag)) return false;
  const FractionTaps& taps = Taps();
  // Largest magnitude of the samples read, exc[b - 10 .. b + 49].
  const int32_t peak = PeakMagnitude(exc + b - 10, 60);
  for (int32_t f = 0; f < 3; ++f) {
    if (peak > taps.quietPeak[f]) return false;
  }

  static const ShiftedTaps shifted = BuildShiftedTaps();
  constexpr int32_t kPairPositions = kSamples / 2 + 7;  // 27, from pair -1 on
  __m128i pairLo[kPairPositions], pairHi[kPairPositions];
  {
    const __m128i u = _mm_slli_si128(Load(exc + b - 10), 2), w = Load(exc + b - 10);
    pairLo[0] = _mm_unpacklo_epi16(u, w);
    pairHi[0] = _mm_unpackhi_epi16(u, w);
  }
  for (int32_t q = 0; q + 1 < kPairPositions; ++q) {
    const __m128i u = Load(exc + b + 2 * q - 9), w = Load(exc + b + 2 * q - 8);
    pairLo[q + 1] = _mm_unpacklo_epi16(u, w);
    pairHi[q + 1] = _mm_unpackhi_epi16(u, w);
  }
  const __m128i half = _mm_set1_epi32(16384);
  const auto finish = [half](__m128i lo, __m128i hi, int16_t* out) {
    // (2 s + 32768) >> 16 is (s + 16384) >> 15; the pack clamps to 16 bits.
    lo = _mm_srai_epi32(_mm_add_epi32(lo, half), 15);
    hi = _mm_srai_epi32(_mm_add_epi32(hi, half), 15);
    Store(out, _mm_packs_epi32(lo, hi));
  };
  for (int32_t block = 0; block < kSamples; block += 8) {
    const __m128i* lo = pairLo + block / 2;
    const __m128i* hi = pairHi + block / 2;
    for (int32_t f = 0; f < 2; ++f) {
      __m128i sumLo = _mm_setzero_si128(), sumHi = _mm_setzero_si128();
      for (int32_t p = 0; p < 10; ++p) {
        sumLo = _mm_add_epi32(sumLo, _mm_madd_epi16(lo[p + 1], taps.pairs[f][p]));
        sumHi = _mm_add_epi32(sumHi, _mm_madd_epi16(hi[p + 1], taps.pairs[f][p]));
      }
      finish(sumLo, sumHi, v + kSamples * f + block);
    }
    __m128i sumLo = _mm_setzero_si128(), sumHi = _mm_setzero_si128();
    for (int32_t p = 0; p < 11; ++p) {
      sumLo = _mm_add_epi32(sumLo, _mm_madd_epi16(lo[p], shifted.pairs[p]));
      sumHi = _mm_add_epi32(sumHi, _mm_madd_epi16(hi[p], shifted.pairs[p]));
    }
    finish(sumLo, sumHi, v + 2 * kSamples + block);
  }
  return true;
}

namespace {

// True when [p, p + n) and [q, q + n) share an element.
inline bool Overlap(const int16_t* p, const int16_t* q, int32_t n) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(q);
  return a < b + static_cast<uintptr_t>(n) * 2 && b < a + static_cast<uintptr_t>(n) * 2;
}

// sat16((v g) >> 15) of eight lanes, as 32-bit values (one lane each in lo, hi).
inline void ScaledProducts(__m128i v, __m128i g, int32_t shift, __m128i* lo, __m128i* hi) {
  const __m128i l = _mm_mullo_epi16(v, g);
  const __m128i h = _mm_mulhi_epi16(v, g);
  const __m128i count = _mm_cvtsi32_si128(shift);
  *lo = _mm_sra_epi32(_mm_unpacklo_epi16(l, h), count);
  *hi = _mm_sra_epi32(_mm_unpackhi_epi16(l, h), count);
}

}  // namespace

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729UpdateTarget)(int16_t gain, const int16_t* y,
                                                         const int16_t* x, int16_t* x2) {
  if (y == nullptr || x == nullptr || x2 == nullptr) return StatusNullPointer;
  constexpr int32_t kLength = 40;
  // An output that partly covers an input is left to the generic order.
  if ((x2 != x && Overlap(x2, x, kLength)) || (x2 != y && Overlap(x2, y, kLength))) {
    return G729UpdateTarget(gain, y, x, x2);
  }
  const __m128i g = _mm_set1_epi16(gain);
  for (int32_t n = 0; n < kLength; n += 8) {
    __m128i lo, hi;
    ScaledProducts(Load(y + n), g, 14, &lo, &hi);
    // The low 16 bits of each shifted product, and a wrapping difference.
    lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
    hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
    Store(x2 + n, _mm_sub_epi16(Load(x + n), _mm_packs_epi32(lo, hi)));
  }
  return StatusOk;
}

namespace {

// Adds the sharpening terms of the products g * prev (shifted right by 15 as
// 32-bit lanes) to cur and packs the sums with saturation.
inline __m128i SharpenStep(__m128i cur, __m128i prev, __m128i g) {
  __m128i lo, hi;
  ScaledProducts(prev, g, 15, &lo, &hi);
  lo = _mm_add_epi32(lo, _mm_srai_epi32(_mm_unpacklo_epi16(cur, cur), 16));
  hi = _mm_add_epi32(hi, _mm_srai_epi32(_mm_unpackhi_epi16(cur, cur), 16));
  return _mm_packs_epi32(lo, hi);
}

}  // namespace

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729PitchSharpen)(int16_t gain, int32_t lag, int16_t* v,
                                                         int32_t count) {
  if (v == nullptr) return StatusNullPointer;
  if (count <= 0) return StatusBadLength;
  if (lag < 4) return G729PitchSharpen(gain, lag, v, count);
  const __m128i g = _mm_set1_epi16(gain);
  int32_t i = 0;
  // Eight samples a step when every sample a step reads is final (a lag of
  // eight or more), else four: each step loads after the previous stored.
  if (lag >= 8) {
    for (; i + 8 <= count; i += 8) Store(v + i, SharpenStep(Load(v + i), Load(v + i - lag), g));
  }
  for (; i + 4 <= count; i += 4) {
    const __m128i cur = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + i));
    const __m128i prev = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + i - lag));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v + i), SharpenStep(cur, prev, g));
  }
  for (; i < count; ++i) {
    const int32_t sum = v[i] + G729SharpenTerm(gain * v[i - lag]);
    v[i] = static_cast<int16_t>(sum > 32767 ? 32767 : (sum < -32768 ? -32768 : sum));
  }
  return StatusOk;
}

#else  // !G729_SIMD_AVAILABLE: the generic bodies under this level's names.

bool G729_V(G729AdaptiveVectorFractions)(int32_t lag, const int16_t* exc, int16_t* v) {
  return G729AdaptiveVectorFractions(lag, exc, v);
}

PrimitiveStatus G729_V(G729DecodeAdaptiveVector)(const G729PitchDelay* delay, int16_t* exc) {
  return G729DecodeAdaptiveVector(delay, exc);
}
PrimitiveStatus G729_V(G729UpdateTarget)(int16_t gain, const int16_t* y, const int16_t* x,
                                         int16_t* x2) {
  return G729UpdateTarget(gain, y, x, x2);
}
PrimitiveStatus G729_V(G729PitchSharpen)(int16_t gain, int32_t lag, int16_t* v, int32_t count) {
  return G729PitchSharpen(gain, lag, v, count);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
