// One processor level of the bandwidth expansion, the lag window, the 16-bit
// autocorrelation and the self-scaling dot product of the comfort-noise filter
// comparison, and the perceptual weighting filter. Included once by each
// lpc_weighting_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX)
// and G729_SIMD_SUFFIX and is compiled with that level's flag.
//
// Exactness:
// - bandwidth expansion: the factors gamma^i run down the same scalar chain as
//   the generic body; each coefficient product (f*a + 16384) >> 15 keeps its
//   low 16 bits (from SSSE3 on that is the rounding high multiply itself);
//   shifts other than 15 take the generic body;
// - lag window: the three partial products of the split double-precision
//   product are exact in 32-bit lanes; the doubled sum wraps as the generic
//   one does;
// - 16-bit autocorrelation: the energy comes from this level's energy kernel;
//   every lag sum is exact in 64-bit lanes (a pair of products can reach 2^31
//   only as -32768 * -32768 twice, which the lane reads back as +2^31);
// - self-scaling dot product: every shifted product is exact in a 32-bit lane
//   and the sum exact in 64-bit lanes, so each pass sees the generic sum;
// - weighting filter: the numerator sums run eight outputs at a time in
//   wrapping 32-bit lanes; the recursion runs one sample at a time with the
//   generic wrapping arithmetic (no coefficient negated, so -32768 is exact).
#include <cstdint>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/energy_dot_variants.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/primitives/auto_scale_dot.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/lpc_weighting_variants.h"
#include "codec/g729/status.h"
#include "codec/g729/tables_lpc.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

constexpr int32_t kSubframe = 40;

// Low 16 bits of each 32-bit lane of a and b, packed in lane order.
inline __m128i PackLow16(__m128i a, __m128i b) {
  a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
  b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
  return _mm_packs_epi32(a, b);
}

// Adds the four signed 32-bit lanes of p to the two 64-bit lanes of acc.
inline __m128i AddWidened(__m128i acc, __m128i p) {
  const __m128i sign = _mm_srai_epi32(p, 31);
  acc = _mm_add_epi64(acc, _mm_unpacklo_epi32(p, sign));
  return _mm_add_epi64(acc, _mm_unpackhi_epi32(p, sign));
}

inline int64_t Sum64(__m128i acc) {
  alignas(16) int64_t lanes[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
  return lanes[0] + lanes[1];
}

#if G729_SIMD_LEVEL <= 3
// (f[i] * a[i] + 16384) >> 15, low 16 bits, eight lanes.
inline __m128i RoundedProducts(__m128i f, __m128i a) {
#if G729_SIMD_LEVEL >= 3
  return _mm_mulhrs_epi16(f, a);
#else
  const __m128i lo = _mm_mullo_epi16(f, a);
  const __m128i hi = _mm_mulhi_epi16(f, a);
  const __m128i half = _mm_set1_epi32(16384);
  const __m128i p0 = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi16(lo, hi), half), 15);
  const __m128i p1 = _mm_srai_epi32(_mm_add_epi32(_mm_unpackhi_epi16(lo, hi), half), 15);
  return PackLow16(p0, p1);
#endif
}
#endif

}  // namespace

#if G729_SIMD_LEVEL <= 3
G729_SIMD_ENTRY PrimitiveStatus G729_V(G729WeightLpc)(const int16_t* a, int16_t gamma, int16_t* ap,
                                                      int32_t count, int32_t shift) {
  if (shift != 15) return G729WeightLpc(a, gamma, ap, count, shift);
  if (a == nullptr || ap == nullptr) return StatusNullPointer;
  if (count < 1) return StatusBadLength;
  ap[0] = a[0];
  int32_t f = gamma;
  int32_t i = 1;
  alignas(16) int16_t factors[8];
  for (; i + 8 <= count; i += 8) {
    for (int32_t j = 0; j < 8; ++j) {
      factors[j] = static_cast<int16_t>(f);
      f = Wrap16((f * gamma + 16384) >> 15);
    }
    Store(ap + i, RoundedProducts(_mm_load_si128(reinterpret_cast<const __m128i*>(factors)),
                                  Load(a + i)));
  }
  for (; i < count; ++i) {
    ap[i] = Wrap16((f * a[i] + 16384) >> 15);
    f = Wrap16((f * gamma + 16384) >> 15);
  }
  return StatusOk;
}
#endif

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729LagWindow)(int32_t* r, int32_t count) {
  if (r == nullptr) return StatusNullPointer;
  if (count < 1) return StatusBadLength;
  if (count > kLagWindowSize) return StatusRangeError;
  const __m128i low15 = _mm_set1_epi32(0x7FFF);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i x = Load(r + i);
    const __m128i w = Load(G729LagWindowTable + i);
    const __m128i xh = _mm_srai_epi32(x, 16);
    const __m128i xl = _mm_and_si128(_mm_srli_epi32(x, 1), low15);
    const __m128i wh = _mm_srai_epi32(w, 16);
    const __m128i wl = _mm_and_si128(_mm_srli_epi32(w, 1), low15);
    __m128i m = MulLow32(xh, wh);
    m = _mm_add_epi32(m, _mm_srai_epi32(MulLow32(xh, wl), 15));
    m = _mm_add_epi32(m, _mm_srai_epi32(MulLow32(xl, wh), 15));
    Store(r + i, _mm_slli_epi32(m, 1));
  }
  for (; i < count; ++i) r[i] = Mpy32(r[i], G729LagWindowTable[i]);
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729AutocorrelationNorm16)(const int16_t* x, int32_t len,
                                                                  int16_t* r, int32_t count,
                                                                  int32_t* norm) {
  if (x == nullptr || r == nullptr || norm == nullptr) return StatusNullPointer;
  if (len < 1 || count < 1) return StatusBadLength;
  int32_t energy = 0;
  G729_V(VecEnergy16)(x, len, 0, &energy);
  int32_t d = energy < 0x40000000 ? 2 * energy : kMax32;
  int32_t s = 0;
  if (d != 0) {
    s = Norm32(d);
    d = WrapShl32(d, s);
  }
  *norm = s;
  r[0] = RoundTo16(d);
  for (int32_t k = 1; k < count; ++k) {
    const int32_t n = len - k;
    __m128i acc = _mm_setzero_si128();
    int32_t j = 0;
    for (; j + 8 <= n; j += 8) acc = AddPairSums64(acc, _mm_madd_epi16(Load(x + j + k), Load(x + j)));
    int64_t sum = Sum64(acc);
    for (; j < n; ++j) sum += static_cast<int32_t>(x[j + k]) * x[j];
    r[k] = RoundTo16(ShlSat64To32(sum, s + 1));
  }
  return StatusOk;
}

#if G729_SIMD_LEVEL == 1 || G729_SIMD_LEVEL == 3
G729_SIMD_ENTRY PrimitiveStatus G729_V(G729DotProductAutoScale)(const int16_t* x, const int16_t* y,
                                                                int32_t count, int32_t* value,
                                                                int32_t* shift) {
  return AutoScaleDotProduct(x, y, count, value, shift, [&](int32_t sx, int32_t sy) {
    // Sum of every product, then the first one taken back once: the first
    // term single and every later term doubled.
    const __m128i cx = _mm_cvtsi32_si128(sx);
    const __m128i cy = _mm_cvtsi32_si128(sy);
    __m128i acc = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
      const __m128i vx = _mm_sra_epi16(Load(x + i), cx);
      const __m128i vy = _mm_sra_epi16(Load(y + i), cy);
      const __m128i lo = _mm_mullo_epi16(vx, vy);
      const __m128i hi = _mm_mulhi_epi16(vx, vy);
      acc = AddWidened(acc, _mm_unpacklo_epi16(lo, hi));
      acc = AddWidened(acc, _mm_unpackhi_epi16(lo, hi));
    }
    int64_t all = Sum64(acc);
    for (; i < count; ++i) all += static_cast<int64_t>(x[i] >> sx) * (y[i] >> sy);
    const int64_t first = static_cast<int64_t>(x[0] >> sx) * (y[0] >> sy);
    return 2 * all - first;
  });
}
#endif

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729WeightingFilter)(const int16_t* coefficients,
                                                            const int16_t* x, int16_t* y,
                                                            int16_t* memory) {
  if (coefficients == nullptr || x == nullptr || y == nullptr || memory == nullptr) {
    return StatusNullPointer;
  }
  const int16_t* b = coefficients;
  const int16_t* c = coefficients + kLpcOrder + 1;
  // The numerator's output, eight samples at a time: sum of b[k] * x[n - k]
  // plus 2048, wrapping, shifted right by 12, low 16 bits.
  alignas(16) int16_t t[kSubframe];
  const __m128i round = _mm_set1_epi32(2048);
  for (int32_t n = 0; n < kSubframe; n += 8) {
    __m128i acc0 = round;
    __m128i acc1 = round;
    for (int32_t k = 0; k <= kLpcOrder; ++k) {
      const __m128i v = Load(x + kLpcOrder + n - k);
      const __m128i coefficient = _mm_set1_epi16(b[k]);
      const __m128i lo = _mm_mullo_epi16(v, coefficient);
      const __m128i hi = _mm_mulhi_epi16(v, coefficient);
      acc0 = _mm_add_epi32(acc0, _mm_unpacklo_epi16(lo, hi));
      acc1 = _mm_add_epi32(acc1, _mm_unpackhi_epi16(lo, hi));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(t + n),
                    PackLow16(_mm_srai_epi32(acc0, 12), _mm_srai_epi32(acc1, 12)));
  }
  // The denominator's recursion on the 16-bit outputs.
  int16_t w[kLpcOrder + kSubframe];
  for (int32_t i = 0; i < kLpcOrder; ++i) w[i] = memory[i];
  for (int32_t n = 0; n < kSubframe; ++n) {
    uint32_t out = static_cast<uint32_t>(t[n] * c[0]);
    for (int32_t k = 1; k <= kLpcOrder; ++k) {
      out -= static_cast<uint32_t>(static_cast<int32_t>(c[k]) * w[kLpcOrder + n - k]);
    }
    out += 2048;
    w[kLpcOrder + n] = Wrap16(static_cast<int32_t>(out) >> 12);
  }
  for (int32_t n = 0; n < kSubframe; ++n) y[n] = w[kLpcOrder + n];
  for (int32_t i = 0; i < kLpcOrder; ++i) memory[i] = w[kSubframe + i];
  return StatusOk;
}

#else  // !G729_SIMD_AVAILABLE: the generic bodies under this level's names.

#if G729_SIMD_LEVEL <= 3
PrimitiveStatus G729_V(G729WeightLpc)(const int16_t* a, int16_t gamma, int16_t* ap, int32_t count,
                                      int32_t shift) {
  return G729WeightLpc(a, gamma, ap, count, shift);
}
#endif
PrimitiveStatus G729_V(G729LagWindow)(int32_t* r, int32_t count) {
  return G729LagWindow(r, count);
}
PrimitiveStatus G729_V(G729AutocorrelationNorm16)(const int16_t* x, int32_t len, int16_t* r,
                                                  int32_t count, int32_t* norm) {
  return G729AutocorrelationNorm16(x, len, r, count, norm);
}
#if G729_SIMD_LEVEL == 1 || G729_SIMD_LEVEL == 3
PrimitiveStatus G729_V(G729DotProductAutoScale)(const int16_t* x, const int16_t* y, int32_t count,
                                                int32_t* value, int32_t* shift) {
  return G729DotProductAutoScale(x, y, count, value, shift);
}
#endif
PrimitiveStatus G729_V(G729WeightingFilter)(const int16_t* coefficients, const int16_t* x,
                                            int16_t* y, int16_t* memory) {
  return G729WeightingFilter(coefficients, x, y, memory);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
