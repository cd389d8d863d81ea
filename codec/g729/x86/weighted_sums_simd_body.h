// One processor level of the element-wise products and the weighted sum.
// Included once by each weighted_sums_<level>.cpp, which defines
// G729_SIMD_LEVEL (1 SSE2 ... 5 AVX) and G729_SIMD_SUFFIX and is compiled with
// that level's flag.
//
// Traps avoided, as in x86/vector_ops_simd_body.h: internal linkage for
// every helper, no shared inline code compiled with these flags, unaligned
// accesses only, exact tails (the last eight elements again when the output
// lies apart from the inputs, else through a small local buffer: nothing is
// read or written past len), stack realignment on entry for i686.
//
// Exactness: a 16-by-16 product is exact in 32 bits (the low and high halves
// of the multiply, interleaved). Adding 2^(shift-1) wraps in 32 bits exactly
// as the generic body's wrapping add; the arithmetic shift and the saturating
// pack to 16 bits then give its results. In the weighted sum two shifted
// products can only leave 32 bits upward (both 2^30), which is caught.
#include <cstdint>
#include <cstring>

#include "codec/g729/primitives/weighted_sums.h"
#include "codec/g729/primitives/weighted_sums_variants.h"
#include "codec/g729/status.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

// Applies op to blocks of eight (a[i], b[i]) into out; the tail through a
// local buffer so that exactly len elements are read and written.
template <typename Op>
inline void Blocks(const int16_t* a, const int16_t* b, int16_t* out, int32_t len, Op op) {
  int32_t i = 0;
  for (; i + 8 <= len; i += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), op(Load(a + i), Load(b + i)));
  }
  if (i < len && len >= 8 && out != a && out != b) {
    // Outputs apart from the inputs: the last eight again, overlapping.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + len - 8),
                     op(Load(a + len - 8), Load(b + len - 8)));
  } else if (i < len) {
    int16_t ta[8] = {0}, tb[8] = {0}, tr[8];
    const size_t bytes = static_cast<size_t>(len - i) * sizeof(int16_t);
    std::memcpy(ta, a + i, bytes);
    std::memcpy(tb, b + i, bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(tr), op(Load(ta), Load(tb)));
    std::memcpy(out + i, tr, bytes);
  }
}

// Exact 32-bit products of eight lane pairs: low four and high four.
inline void Products(__m128i a, __m128i b, __m128i* lo, __m128i* hi) {
  const __m128i l = _mm_mullo_epi16(a, b);
  const __m128i h = _mm_mulhi_epi16(a, b);
  *lo = _mm_unpacklo_epi16(l, h);
  *hi = _mm_unpackhi_epi16(l, h);
}

// sat16((p + 2^(s-1)) >> s) of the eight products (s = 0: sat16(p); s >= 32: 0).
struct RoundedProducts {
  __m128i round, count;
  bool zero;
  explicit RoundedProducts(int32_t shift)
      : round(_mm_set1_epi32(shift >= 1 && shift <= 31 ? static_cast<int32_t>(1u << (shift - 1))
                                                       : 0)),
        count(_mm_cvtsi32_si128(shift >= 32 ? 0 : shift)),
        zero(shift >= 32) {}
  __m128i operator()(__m128i a, __m128i b) const {
    if (zero) return _mm_setzero_si128();
    __m128i lo, hi;
    Products(a, b, &lo, &hi);
    lo = _mm_sra_epi32(_mm_add_epi32(lo, round), count);
    hi = _mm_sra_epi32(_mm_add_epi32(hi, round), count);
    return _mm_packs_epi32(lo, hi);
  }
};

// sx + sy with the one 32-bit overflow (both 2^30 at shift 0) set to 2^31 - 1.
inline __m128i AddCaught(__m128i sx, __m128i sy) {
  const __m128i r = _mm_add_epi32(sx, sy);
  const __m128i ov = _mm_srai_epi32(_mm_andnot_si128(_mm_or_si128(sx, sy), r), 31);
  return _mm_or_si128(_mm_andnot_si128(ov, r), _mm_and_si128(ov, _mm_set1_epi32(0x7FFFFFFF)));
}

}  // namespace

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729MulRound)(const int16_t* a, const int16_t* b,
                                                     int16_t* out, int32_t length, int32_t shift) {
  if (a == nullptr || b == nullptr || out == nullptr) return StatusNullPointer;
  if (length <= 0) return StatusBadLength;
  if (shift < 0) return StatusScaleRange;
  Blocks(a, b, out, length, RoundedProducts(shift));
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729MulConst)(const int16_t* x, int32_t value, int16_t* out,
                                                     int32_t length, int32_t shift) {
  if (x == nullptr || out == nullptr) return StatusNullPointer;
  if (length <= 0) return StatusBadLength;
  if (shift < 0) return StatusScaleRange;
  const RoundedProducts op(shift);
  const __m128i v = _mm_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(value)));
  Blocks(x, x, out, length, [&op, v](__m128i a, __m128i) { return op(a, v); });
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729MulConstInPlace)(int32_t value, int16_t* signal,
                                                            int32_t length, int32_t shift) {
  if (signal == nullptr) return StatusNullPointer;
  if (length <= 0) return StatusBadLength;
  if (shift < 0) return StatusScaleRange;
  const RoundedProducts op(shift);
  const __m128i v = _mm_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(value)));
  Blocks(signal, signal, signal, length, [&op, v](__m128i a, __m128i) { return op(a, v); });
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729WeightedSum)(const int16_t* x, int32_t wx,
                                                        const int16_t* y, int32_t wy, int16_t* out,
                                                        int32_t length, int32_t shift) {
  if (x == nullptr || y == nullptr || out == nullptr) return StatusNullPointer;
  if (shift < 0) return StatusScaleRange;
  if (length <= 0) return StatusBadLength;
  const __m128i vx = _mm_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(wx)));
  const __m128i vy = _mm_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(wy)));
  // 31 or more gives the sign fill, as the generic clamped shift does.
  const __m128i count = _mm_cvtsi32_si128(shift > 31 ? 31 : shift);
  Blocks(x, y, out, length, [vx, vy, count](__m128i a, __m128i b) {
    __m128i xl, xh, yl, yh;
    Products(a, vx, &xl, &xh);
    Products(b, vy, &yl, &yh);
    const __m128i lo = AddCaught(_mm_sra_epi32(xl, count), _mm_sra_epi32(yl, count));
    const __m128i hi = AddCaught(_mm_sra_epi32(xh, count), _mm_sra_epi32(yh, count));
    return _mm_packs_epi32(lo, hi);
  });
  return StatusOk;
}

// sat16((x wx + y wy + 2^(shift-1)) >> shift). Unless both weights are
// -32768 the sum of the two products lies strictly inside 32 bits (the pair
// multiply-add gives it exactly); the rounding is then applied to half the
// sum, where it cannot overflow: (2h + b + 2^(s-1)) >> s = (h + 2^(s-2)) >> (s-1)
// for s >= 2 and h + b for s = 1. Shifts outside 1..31 and the weights that
// can leave 32 bits take the generic body.
G729_SIMD_ENTRY PrimitiveStatus G729_V(G729WeightedSumRound)(const int16_t* x, int32_t wx,
                                                             const int16_t* y, int32_t wy,
                                                             int16_t* out, int32_t length,
                                                             int32_t shift) {
  if (x == nullptr || y == nullptr || out == nullptr) return StatusNullPointer;
  if (shift < 0) return StatusScaleRange;
  if (length <= 0) return StatusBadLength;
  const int16_t w0 = static_cast<int16_t>(static_cast<uint16_t>(wx));
  const int16_t w1 = static_cast<int16_t>(static_cast<uint16_t>(wy));
  if (shift < 1 || shift > 31 || (w0 == -32768 && w1 == -32768)) {
    return G729WeightedSumRound(x, wx, y, wy, out, length, shift);
  }
  const __m128i weights = _mm_set1_epi32(static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<uint16_t>(w0)) |
      (static_cast<uint32_t>(static_cast<uint16_t>(w1)) << 16)));
  const __m128i one = _mm_set1_epi32(1);
  const bool first = shift == 1;
  const __m128i round = _mm_set1_epi32(first ? 0 : static_cast<int32_t>(1u << (shift - 2)));
  const __m128i count = _mm_cvtsi32_si128(shift - 1);
  const auto half = [&](__m128i sum) {
    const __m128i h = _mm_srai_epi32(sum, 1);
    if (first) return _mm_add_epi32(h, _mm_and_si128(sum, one));
    return _mm_sra_epi32(_mm_add_epi32(h, round), count);
  };
  Blocks(x, y, out, length, [&](__m128i a, __m128i b) {
    const __m128i lo = half(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights));
    const __m128i hi = half(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights));
    return _mm_packs_epi32(lo, hi);
  });
  return StatusOk;
}

// Each pulse adds or subtracts the response shifted to its position, eight
// lanes at a time with 16-bit saturation, pulse after pulse as the generic
// body does. The response is read from a copy that has forty zeros before
// it, so a block of the output takes the shifted response as one slice
// (zeros ahead of the pulse, which leave any sum as it is); the five blocks
// of the sum stay in registers.
G729_SIMD_ENTRY void G729_V(G729PulseResponseSum)(const int32_t pos[4], const int16_t* code,
                                                  const int16_t* h, int16_t* y) {
  constexpr int32_t kLen = 40;
  constexpr int32_t kBlocks = kLen / 8;
  alignas(16) int16_t padded[2 * kLen];
  const __m128i zero = _mm_setzero_si128();
  __m128i sum[kBlocks];
  for (int32_t b = 0; b < kBlocks; ++b) {
    Store(padded + 8 * b, zero);
    Store(padded + kLen + 8 * b, Load(h + 8 * b));
    sum[b] = zero;
  }
  for (int k = 0; k < 4; ++k) {
    const int32_t p = pos[k];
    if (p < 0 || p >= kLen) continue;
    const int16_t* shifted = padded + kLen - p;
    if (code[p] > 0) {
      for (int32_t b = 0; b < kBlocks; ++b) sum[b] = _mm_adds_epi16(sum[b], Load(shifted + 8 * b));
    } else {
      for (int32_t b = 0; b < kBlocks; ++b) sum[b] = _mm_subs_epi16(sum[b], Load(shifted + 8 * b));
    }
  }
  for (int32_t b = 0; b < kBlocks; ++b) Store(y + 8 * b, sum[b]);
}

namespace {

// Eight samples of the target less the filtered excitation
// (TargetTailSample): the exact 32-bit products y1 gp and y2 gc from their
// low and high halves, ((y1 gp >> 1) + y2 gc + 4096) >> 13 in 32-bit lanes
// (the sum stays below 2^31), packed with saturation.
inline __m128i TargetEight(const int16_t* x, const int16_t* y1, const int16_t* y2, __m128i gp,
                           __m128i gc) {
  const __m128i v1 = Load(y1), v2 = Load(y2);
  const __m128i l1 = _mm_mullo_epi16(v1, gp), h1 = _mm_mulhi_epi16(v1, gp);
  const __m128i l2 = _mm_mullo_epi16(v2, gc), h2 = _mm_mulhi_epi16(v2, gc);
  const __m128i half = _mm_set1_epi32(4096);
  const __m128i lo = _mm_srai_epi32(
      _mm_add_epi32(_mm_add_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(l1, h1), 1),
                                  _mm_unpacklo_epi16(l2, h2)),
                    half),
      13);
  const __m128i hi = _mm_srai_epi32(
      _mm_add_epi32(_mm_add_epi32(_mm_srai_epi32(_mm_unpackhi_epi16(l1, h1), 1),
                                  _mm_unpackhi_epi16(l2, h2)),
                    half),
      13);
  return _mm_subs_epi16(Load(x), _mm_packs_epi32(lo, hi));
}

}  // namespace

// Samples 30..37 and 32..39: the two overlapping blocks agree where they
// overlap, so the second store leaves the first's values in place.
G729_SIMD_ENTRY void G729_V(G729TargetTail)(const int16_t* x, const int16_t* y1, const int16_t* y2,
                                            int16_t gp, int16_t gc, int16_t* memory) {
  const __m128i vgp = _mm_set1_epi16(gp), vgc = _mm_set1_epi16(gc);
  const __m128i first = TargetEight(x + 30, y1 + 30, y2 + 30, vgp, vgc);
  const __m128i last = TargetEight(x + 32, y1 + 32, y2 + 32, vgp, vgc);
  Store(memory, first);
  Store(memory + 2, last);
}

#else  // !G729_SIMD_AVAILABLE: the generic bodies under this level's names.

void G729_V(G729TargetTail)(const int16_t* x, const int16_t* y1, const int16_t* y2, int16_t gp,
                            int16_t gc, int16_t* memory) {
  G729TargetTail(x, y1, y2, gp, gc, memory);
}

void G729_V(G729PulseResponseSum)(const int32_t pos[4], const int16_t* code, const int16_t* h,
                                  int16_t* y) {
  G729PulseResponseSum(pos, code, h, y);
}

PrimitiveStatus G729_V(G729MulRound)(const int16_t* a, const int16_t* b, int16_t* out,
                                     int32_t length, int32_t shift) {
  return G729MulRound(a, b, out, length, shift);
}
PrimitiveStatus G729_V(G729MulConst)(const int16_t* x, int32_t value, int16_t* out, int32_t length,
                                     int32_t shift) {
  return G729MulConst(x, value, out, length, shift);
}
PrimitiveStatus G729_V(G729MulConstInPlace)(int32_t value, int16_t* signal, int32_t length,
                                            int32_t shift) {
  return G729MulConstInPlace(value, signal, length, shift);
}
PrimitiveStatus G729_V(G729WeightedSum)(const int16_t* x, int32_t wx, const int16_t* y, int32_t wy,
                                        int16_t* out, int32_t length, int32_t shift) {
  return G729WeightedSum(x, wx, y, wy, out, length, shift);
}
PrimitiveStatus G729_V(G729WeightedSumRound)(const int16_t* x, int32_t wx, const int16_t* y,
                                             int32_t wy, int16_t* out, int32_t length,
                                             int32_t shift) {
  return G729WeightedSumRound(x, wx, y, wy, out, length, shift);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
