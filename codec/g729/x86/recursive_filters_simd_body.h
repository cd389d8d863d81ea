// One processor level of the synthesis filters (order 10, and orders 8 and
// 16 of the general-order forms) and the high-pass filter. Included once by each recursive_filters_<level>.cpp, which defines
// G729_SIMD_LEVEL (1 SSE2 ... 5 AVX) and G729_SIMD_SUFFIX and is compiled with
// that level's flag. Helpers have internal linkage (see the ODR note in
// vector_ops_simd_body.h).
//
// Synthesis: each output needs the ten previous outputs. The seven oldest
// ride in a vector register and meet the reversed coefficients a[10..4] in
// one multiply-add-pair; the three newest are multiplied in general
// registers, so the chain from one output to the next is one product, a
// subtraction and a shift, and an output reaches the vector only three
// samples later.
// - Wrapping forms: every product is exact and the sum wraps modulo 2^32, so
//   the order of the additions does not matter (a pair of -32768 * -32768
//   products wraps inside the multiply-add-pair exactly as the sum would).
// - Saturating forms: the same wrapping sum; only the shifted output is
//   clamped to 16 bits, and the clamped value feeds back.
// - Orders 8 and 16 of the general-order forms have a path of their own
//   (SynthesizeOrder8Or16, below) for coefficients whose magnitudes sum
//   below 2^15; other orders, other coefficients, and a coefficient array or
//   memory lying in the output take the generic body.
// High-pass filter: the two feedback products and the three doubled input
// products summed exactly (HighPassSum), as the generic body does; the input
// part of a stretch of samples is formed in vectors before the history values
// it meets are known.
#include <cstdint>
#include <cstring>

#include "codec/g729/primitives/high_pass_filter.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/recursive_filter_variants.h"
#include "codec/g729/status.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

constexpr int32_t kOrder = 10;
constexpr int32_t kBlock = 64;
constexpr int64_t kHi32 = 2147483647;
constexpr int64_t kLo32 = -2147483647 - 1;

inline int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(v > kHi32 ? kHi32 : (v < kLo32 ? kLo32 : v));
}

// True when [p, p + n) and [q, q + m) share an element.
inline bool Overlap(const int16_t* p, int32_t n, const int16_t* q, int32_t m) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(q);
  return a < b + static_cast<uintptr_t>(m) * 2 && b < a + static_cast<uintptr_t>(n) * 2;
}

// Sum of the four 32-bit lanes, wrapping (two shuffles and adds: fewer
// operations than the horizontal adds on every level).
inline int32_t LaneSum(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
  return _mm_cvtsi128_si32(v);
}

// Runs the order-10 recursion over len samples (x null: zero input from
// sample `first` on, the outputs before it already in y). Every product is
// exact and the sum wraps in 32 bits; kSaturate clamps the shifted output to
// 16 bits (the clamped value feeds back) and returns true when it clamped,
// otherwise the output keeps its low 16 bits.
template <bool kSaturate, int32_t scale>
bool Recursion(const int16_t* a, const int16_t* x, int16_t* y, int32_t len,
               const int16_t* memory, int32_t first) {
  // w[j] for j < 10 is the history, w[10 + i] the output i of the block.
  int16_t w[kOrder + kBlock];
  if (memory != nullptr) {
    std::memcpy(w, memory, sizeof(int16_t) * kOrder);
  } else {
    std::memset(w, 0, sizeof(int16_t) * kOrder);
  }
  for (int32_t n = 0; n < first; ++n) w[kOrder + n] = y[n];
  const __m128i oldest = _mm_setr_epi16(0, a[10], a[9], a[8], a[7], a[6], a[5], a[4]);
  const int32_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
  const uint32_t rounding = uint32_t{1} << (scale - 1);
  bool clipped = false;
  // The seven oldest outputs y[n - 10 .. n - 4] ride in a register (lanes
  // 1..7; lane 0 meets a zero coefficient) and the three newest in general
  // registers, so no output goes through memory on its way back into the
  // recursion, and an output joins the vector three samples after it is
  // made, which keeps the vector's longer way off the chain from one output
  // to the next.
  __m128i window = _mm_slli_si128(Load(w + first), 2);
  int32_t y3 = w[first + 7], y2 = w[first + 8], y1 = w[first + 9];
  for (int32_t n = first; n < len; ++n) {
    const int32_t dot = LaneSum(_mm_madd_epi16(window, oldest));
    window = _mm_insert_epi16(_mm_srli_si128(window, 2), y3, 7);
    const int32_t in = x != nullptr ? x[n] : 0;
    // Everything but the newest output's product is summed before that
    // output is known.
    uint32_t early = static_cast<uint32_t>(a0 * in) + rounding -
                     static_cast<uint32_t>(a3 * y3) - static_cast<uint32_t>(a2 * y2) -
                     static_cast<uint32_t>(dot);
    // Kept whole, so that the compiler does not fold any of it in after the
    // newest product.
    PinValue(early);
    int32_t v = static_cast<int32_t>(early - static_cast<uint32_t>(a1 * y1)) >> scale;
    if (kSaturate) {
      // An output in range goes straight back into the recursion; a clamp
      // is rare and takes the branch.
      if (__builtin_expect(static_cast<uint32_t>(v + 32768) > 65535u, 0)) {
        clipped = true;
        v = v > 32767 ? 32767 : -32768;
      }
    } else {
      v = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
    }
    y[n] = static_cast<int16_t>(v);
    y3 = y2;
    y2 = y1;
    y1 = v;
  }
  return clipped;
}

// Order 10 with the generic body's choice of saturation (with a memory).
// Returns 1 clamped, 0 not, -1 when the generic body must run instead.
int32_t Synthesize10(const int16_t* a, const int16_t* x, int16_t* y, int32_t len, int32_t scale,
                     const int16_t* memory, bool saturate) {
  if (Overlap(a, kOrder + 1, y, len) || (memory != nullptr && Overlap(memory, kOrder, y, len))) {
    return -1;
  }
  if (scale == 12) {
    if (saturate) return Recursion<true, 12>(a, x, y, len, memory, 0) ? 1 : 0;
    Recursion<false, 12>(a, x, y, len, memory, 0);
  } else {
    if (saturate) return Recursion<true, 13>(a, x, y, len, memory, 0) ? 1 : 0;
    Recursion<false, 13>(a, x, y, len, memory, 0);
  }
  return 0;
}

inline bool ScaleOk(int32_t scale) { return scale == 12 || scale == 13; }

// Low 16 bits of the order argument, signed.
inline int32_t OrderOf(int32_t order) { return static_cast<int16_t>(static_cast<uint16_t>(order)); }

// General-order synthesis of orders 8 and 16 over order..64 outputs with a
// memory, scale 12. When the coefficients' magnitudes (a[0] included) sum
// below 2^15 the sum d = a[0] x[i] - sum a[k] y[i-k] stays below 2^30 in
// magnitude and never wraps: the output is (d + 2048) >> 12 clamped to 16
// bits, and a clamped output marks the call. The input terms
// a[0] x[i] + 2048 are formed for the whole block before any output is
// written (so y may be x); each output is then one or two multiply-add-pairs
// of the reversed coefficients against the window of the order previous
// outputs, a lane sum, a shift and a clamp. Returns -1 (nothing written) when
// the call is not one of these, else 1 when the chain would mark it, 0 when
// not.
inline int32_t SynthesizeOrder8Or16(const int16_t* a, int32_t m, const int16_t* x, int16_t* y,
                                    int32_t len, const int16_t* memory) {
  if ((m != 8 && m != 16) || memory == nullptr || len < m || len > kBlock) return -1;
  int32_t magnitude = 0;
  for (int32_t k = 0; k <= m; ++k) magnitude += a[k] < 0 ? -a[k] : a[k];
  if (magnitude >= 32768) return -1;
  // The coefficients and the memory must not lie in the output (the
  // outputs are written after the last read of either, but the memory is
  // the caller's and stays as it was only when apart).
  if (Overlap(a, m + 1, y, len) || Overlap(memory, m, y, len)) return -1;

  alignas(16) int16_t window[16 + kBlock];  // memory, then the outputs
  alignas(16) int32_t input[kBlock];        // a[0] x[i] + 2048
  alignas(16) int16_t reversed[16];         // lane j faces y[i - m + j]
  for (int32_t j = 0; j < m; ++j) reversed[j] = a[m - j];
  std::memcpy(window, memory, sizeof(int16_t) * static_cast<size_t>(m));

  const __m128i a0 = _mm_set1_epi16(a[0]);
  const __m128i round = _mm_set1_epi32(2048);
  int32_t i = 0;
  for (; i + 8 <= len; i += 8) {
    const __m128i v = Load(x + i);
    const __m128i lo = _mm_mullo_epi16(v, a0), hi = _mm_mulhi_epi16(v, a0);
    _mm_store_si128(reinterpret_cast<__m128i*>(input + i),
                    _mm_add_epi32(_mm_unpacklo_epi16(lo, hi), round));
    _mm_store_si128(reinterpret_cast<__m128i*>(input + i + 4),
                    _mm_add_epi32(_mm_unpackhi_epi16(lo, hi), round));
  }
  for (; i < len; ++i) input[i] = a[0] * x[i] + 2048;

  // Lanes 0..7 face the oldest eight outputs of the window, lanes 8..15
  // (order 16) the newest eight.
  const __m128i oldest = _mm_load_si128(reinterpret_cast<const __m128i*>(reversed));
  const __m128i newest = m == 16 ? _mm_load_si128(reinterpret_cast<const __m128i*>(reversed + 8))
                                 : _mm_setzero_si128();
  int32_t marked = 0;
  for (i = 0; i < len; ++i) {
    __m128i products = _mm_madd_epi16(Load(window + i), oldest);
    if (m == 16) products = _mm_add_epi32(products, _mm_madd_epi16(Load(window + i + 8), newest));
    const int32_t t = input[i] - LaneSum(products);  // d + 2048, below 2^31 in magnitude
    const int32_t v = t >> 12;
    if (v > 32767 || v < -32768) marked = 1;
    window[m + i] = static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
  }
  std::memcpy(y, window + m, sizeof(int16_t) * static_cast<size_t>(len));
  return marked;
}

}  // namespace

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729SynthesisFilter)(const int16_t* a, const int16_t* x,
                                                            int16_t* y, int32_t len, int32_t scale,
                                                            const int16_t* memory) {
  if (a == nullptr || x == nullptr || y == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (!ScaleOk(scale)) return StatusScaleRange;
  const int32_t r = Synthesize10(a, x, y, len, scale, memory, memory != nullptr);
  if (r < 0) return G729SynthesisFilter(a, x, y, len, scale, memory);
  return r > 0 ? StatusOverflow : StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729SynthesisFilterOverflow)(const int16_t* a,
                                                                    int16_t* signal, int32_t len,
                                                                    int32_t scale,
                                                                    const int16_t* memory) {
  if (a == nullptr || signal == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (!ScaleOk(scale)) return StatusScaleRange;
  const int32_t r = Synthesize10(a, signal, signal, len, scale, memory, memory != nullptr);
  if (r < 0) return G729SynthesisFilterOverflow(a, signal, len, scale, memory);
  return r > 0 ? StatusOverflow : StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729SynthesisFilterInPlace)(const int16_t* a,
                                                                   int16_t* signal, int32_t len,
                                                                   int32_t scale,
                                                                   const int16_t* memory) {
  if (a == nullptr || signal == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (!ScaleOk(scale)) return StatusScaleRange;
  if (Synthesize10(a, signal, signal, len, scale, memory, false) < 0) {
    return G729SynthesisFilterInPlace(a, signal, len, scale, memory);
  }
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729SynthesisFilterOrder)(const int16_t* a, int32_t order,
                                                                 const int16_t* x, int16_t* y,
                                                                 int32_t len,
                                                                 const int16_t* memory) {
  if (a == nullptr || x == nullptr || y == nullptr) return StatusNullPointer;
  const int32_t m = OrderOf(order);
  if (len <= 0 || m <= 0) return StatusBadLength;
  if (m == kOrder) {
    const int32_t r = Synthesize10(a, x, y, len, 12, memory, memory != nullptr);
    if (r >= 0) return r > 0 ? StatusOverflow : StatusOk;
  }
  if (!Overlap(x, len, y, len)) {
    const int32_t r = SynthesizeOrder8Or16(a, m, x, y, len, memory);
    if (r >= 0) return r > 0 ? StatusOverflow : StatusOk;
  }
  return G729SynthesisFilterOrder(a, order, x, y, len, memory);
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729SynthesisFilterOrderOverflow)(const int16_t* a,
                                                                         int32_t order,
                                                                         int16_t* signal,
                                                                         int32_t len,
                                                                         const int16_t* memory) {
  if (a == nullptr || signal == nullptr) return StatusNullPointer;
  const int32_t m = OrderOf(order);
  if (len <= 0 || m <= 0) return StatusBadLength;
  if (m == kOrder) {
    const int32_t r = Synthesize10(a, signal, signal, len, 12, memory, memory != nullptr);
    if (r >= 0) return r > 0 ? StatusOverflow : StatusOk;
  }
  const int32_t r = SynthesizeOrder8Or16(a, m, signal, signal, len, memory);
  if (r >= 0) return r > 0 ? StatusOverflow : StatusOk;
  return G729SynthesisFilterOrderOverflow(a, order, signal, len, memory);
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729SynthesisFilterNoMem)(const int16_t* a, int16_t* y,
                                                                 int32_t len, int32_t scale) {
  if (a == nullptr || y == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (!ScaleOk(scale)) return StatusScaleRange;
  if (Overlap(a, kOrder + 1, y, len)) return G729SynthesisFilterNoMem(a, y, len, scale);
  // The response from rest: y[0] = a[0], then zero input.
  y[0] = a[0];
  if (scale == 12) {
    Recursion<false, 12>(a, nullptr, y, len, nullptr, 1);
  } else {
    Recursion<false, 13>(a, nullptr, y, len, nullptr, 1);
  }
  return StatusOk;
}

namespace {

// The high-pass recursion over one call; the history y is l * 2^kDown
// (8 for scale 12, 4 for scale 13).
template <int32_t kDown>
void HighPassRun(int16_t* signal, int32_t length, G729HighPassState* state) {
  int32_t y1 = state->y1, y2 = state->y2;
  int32_t x1 = state->x1, x2 = state->x2;
  const int32_t a1 = state->a1, a2 = state->a2;
  const int32_t b0 = state->b0, b1 = state->b1, b2 = state->b2;
  for (int32_t n = 0; n < length; ++n) {
    const int32_t x0 = signal[n];
    const int64_t l = HighPassSum(y1, y2, x0, x1, x2, a1, a2, b0, b1, b2);
    // Below 2^28 in magnitude neither l * 8 nor l * 4 clips.
    int32_t y;
    int64_t times8;
    if (__builtin_expect(l < (int64_t{1} << 28) && l >= -(int64_t{1} << 28), 1)) {
      y = static_cast<int32_t>(l * (int64_t{1} << kDown));
      times8 = l * 8;
    } else {
      times8 = Clamp32(l * 8);
      y = kDown == 3 ? static_cast<int32_t>(times8) : Clamp32(l * 4);
    }
    const int64_t rounded = times8 + 32768;
    signal[n] = static_cast<int16_t>((rounded > kHi32 ? kHi32 : rounded) >> 16);
    y2 = y1;
    y1 = y;
    x2 = x1;
    x1 = x0;
  }
  state->y1 = y1;
  state->y2 = y2;
  state->x1 = static_cast<int16_t>(x1);
  state->x2 = static_cast<int16_t>(x2);
}

// The feed-forward part of four samples: f3 = 2 b0 x[n] + 2 b1 x[n-1] +
// 2 b2 x[n-2] (exact in 32 bits for the sets HighPassPlain takes).
inline void FeedForward4(__m128i now, __m128i one, __m128i two, __m128i b01, __m128i b2z,
                         int32_t* f3) {
  const __m128i f = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(now, one), b01),
                                  _mm_madd_epi16(_mm_unpacklo_epi16(two, two), b2z));
  Store(f3, _mm_add_epi32(f, f));
}

// The high-pass recursion with its feed-forward part formed ahead, a
// stretch of input at a time, in vectors: per sample l = the two 32-by-16
// feedback products (2 ((y >> 1) c >> 15) in 64 bits, the product of the
// double-precision pair) + f3, the exact sum of the generic body. Taken when
// 2^16 (|b0| + |b1| + |b2|) stays below 2^31 (the input sums then fit in 32
// bits; the usual coefficient sets do). Returns false, touching nothing,
// otherwise.
template <int32_t kDown>
bool HighPassPlain(int16_t* signal, int32_t length, G729HighPassState* state) {
  const int32_t a1 = state->a1, a2 = state->a2;
  const int32_t b0 = state->b0, b1 = state->b1, b2 = state->b2;
  const auto mag = [](int32_t v) { return static_cast<int64_t>(v < 0 ? -v : v); };
  if ((mag(b0) + mag(b1) + mag(b2)) * 65536 > kHi32) return false;
  const __m128i b01 = _mm_set1_epi32(static_cast<int32_t>(
      (static_cast<uint32_t>(static_cast<uint16_t>(b1)) << 16) | static_cast<uint16_t>(b0)));
  const __m128i b2z = _mm_set1_epi32(static_cast<uint16_t>(b2));
  int32_t y1 = state->y1, y2 = state->y2;
  // The halves y >> 1 that the products take.
  int64_t h1 = y1 >> 1, h2 = y2 >> 1;
  // xs[i + 2] is the input i of the stretch, xs[0] and xs[1] the two before.
  int16_t xs[kBlock + 2 + 8];
  xs[0] = state->x2;
  xs[1] = state->x1;
  int32_t f3[kBlock + 8];
  // Below this l * 8 + 2^15 does not pass 2^31 - 1 and l * 8 not -2^31.
  constexpr uint32_t kPlainSpan = (uint32_t{1} << 29) - 4097;
  for (int32_t n = 0; n < length; n += kBlock) {
    const int32_t count = length - n < kBlock ? length - n : kBlock;
    int16_t* s = signal + n;
    std::memcpy(xs + 2, s, sizeof(int16_t) * static_cast<size_t>(count));
    std::memset(xs + 2 + count, 0, sizeof(int16_t) * 8);
    for (int32_t i = 0; i < count; i += 4) {
      const __m128i now = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(xs + 2 + i));
      const __m128i one = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(xs + 1 + i));
      const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(xs + i));
      FeedForward4(now, one, two, b01, b2z, f3 + i);
    }
    for (int32_t i = 0; i < count; ++i) {
      const int64_t p1 = 2 * ((h1 * a1) >> 15);
      const int64_t p2 = 2 * ((h2 * a2) >> 15);
      const int64_t l = p1 + (p2 + f3[i]);
      int32_t y;
      int64_t h;
      const int64_t offset = l + (int64_t{1} << 28);
      if (__builtin_expect(offset >= 0 && offset <= int64_t{kPlainSpan}, 1)) {
        const int32_t l32 = static_cast<int32_t>(l);
        y = l32 * (1 << kDown);
        h = l * (1 << (kDown - 1));  // y >> 1, straight from l
        s[i] = static_cast<int16_t>((l32 * 8 + 32768) >> 16);
      } else {
        const int64_t times8 = Clamp32(l * 8);
        y = kDown == 3 ? static_cast<int32_t>(times8) : Clamp32(l * 4);
        h = y >> 1;
        const int64_t rounded = times8 + 32768;
        s[i] = static_cast<int16_t>((rounded > kHi32 ? kHi32 : rounded) >> 16);
      }
      y2 = y1;
      y1 = y;
      h2 = h1;
      h1 = h;
    }
    xs[0] = xs[count];
    xs[1] = xs[count + 1];
  }
  state->y1 = y1;
  state->y2 = y2;
  state->x1 = xs[1];
  state->x2 = xs[0];
  return true;
}

}  // namespace

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729HighPassFilter)(int16_t* signal, int32_t length,
                                                           int32_t scale,
                                                           G729HighPassState* state) {
  if (signal == nullptr || state == nullptr) return StatusNullPointer;
  if (length <= 0) return StatusBadLength;
  if (scale != 12 && scale != 13) return StatusScaleRange;
  if (scale == 12) {
    if (!HighPassPlain<3>(signal, length, state)) HighPassRun<3>(signal, length, state);
  } else {
    if (!HighPassPlain<2>(signal, length, state)) HighPassRun<2>(signal, length, state);
  }
  return StatusOk;
}

#else  // !G729_SIMD_AVAILABLE: the generic bodies under this level's names.

PrimitiveStatus G729_V(G729SynthesisFilter)(const int16_t* a, const int16_t* x, int16_t* y,
                                            int32_t len, int32_t scale, const int16_t* memory) {
  return G729SynthesisFilter(a, x, y, len, scale, memory);
}
PrimitiveStatus G729_V(G729SynthesisFilterOverflow)(const int16_t* a, int16_t* signal, int32_t len,
                                                    int32_t scale, const int16_t* memory) {
  return G729SynthesisFilterOverflow(a, signal, len, scale, memory);
}
PrimitiveStatus G729_V(G729SynthesisFilterInPlace)(const int16_t* a, int16_t* signal, int32_t len,
                                                   int32_t scale, const int16_t* memory) {
  return G729SynthesisFilterInPlace(a, signal, len, scale, memory);
}
PrimitiveStatus G729_V(G729SynthesisFilterOrder)(const int16_t* a, int32_t order, const int16_t* x,
                                                 int16_t* y, int32_t len, const int16_t* memory) {
  return G729SynthesisFilterOrder(a, order, x, y, len, memory);
}
PrimitiveStatus G729_V(G729SynthesisFilterOrderOverflow)(const int16_t* a, int32_t order,
                                                         int16_t* signal, int32_t len,
                                                         const int16_t* memory) {
  return G729SynthesisFilterOrderOverflow(a, order, signal, len, memory);
}
PrimitiveStatus G729_V(G729SynthesisFilterNoMem)(const int16_t* a, int16_t* y, int32_t len,
                                                 int32_t scale) {
  return G729SynthesisFilterNoMem(a, y, len, scale);
}
PrimitiveStatus G729_V(G729HighPassFilter)(int16_t* signal, int32_t length, int32_t scale,
                                           G729HighPassState* state) {
  return G729HighPassFilter(signal, length, scale, state);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
