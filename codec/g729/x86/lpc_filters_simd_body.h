// One processor level of the residual filter, the pre-emphasis and the LSP
// interpolation. Included once by each lpc_filters_<level>.cpp, which defines
// G729_SIMD_LEVEL (1 SSE2 ... 5 AVX) and G729_SIMD_SUFFIX and is compiled with
// that level's flag.
//
// Exactness:
// - Residual: exact products summed with the rounding constant in 32-bit
//   lanes, which wrap as the generic sum does; the output is bits 12..27 of
//   the sum (its shifted value's low 16 bits).
// - Pre-emphasis: each output is x[n] - (g x[n-1] >> 15) saturated to 16 bits;
//   the inputs are copied first (with the memory in front), so in-place calls
//   read every input before it is overwritten.
// - Interpolation: (a >> 1) + (b >> 1) cannot leave 16 bits.
// Unaligned accesses only; nothing is read or written past the arrays.
#include <cstdint>
#include <cstring>

#include "codec/g729/basic_ops.h"
#include "codec/g729/primitives/lpc_filter_variants.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/status.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

constexpr int32_t kOrder = 10;
constexpr int32_t kSubframe = 40;

// Exact 32-bit products of eight lane pairs: low four and high four.
inline void Products(__m128i a, __m128i b, __m128i* lo, __m128i* hi) {
  const __m128i l = _mm_mullo_epi16(a, b);
  const __m128i h = _mm_mulhi_epi16(a, b);
  *lo = _mm_unpacklo_epi16(l, h);
  *hi = _mm_unpackhi_epi16(l, h);
}

// True when [p, p + n) and [q, q + m) share an element.
inline bool Overlap(const int16_t* p, int32_t n, const int16_t* q, int32_t m) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(q);
  return a < b + static_cast<uintptr_t>(m) * 2 && b < a + static_cast<uintptr_t>(n) * 2;
}

// The low 16 bits of each lane shifted right by 12, packed to eight samples.
inline __m128i ShiftedLow16(__m128i lo, __m128i hi) {
  return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(lo, 4), 16),
                         _mm_srai_epi32(_mm_slli_epi32(hi, 4), 16));
}

// Order-10 residual of a 40-sample subframe; x[-10 .. 39] is read. An output
// over the input (where the generic loop reads outputs it wrote) is left to
// the generic body.
inline bool Residual40(const int16_t* a, const int16_t* x, int16_t* y) {
  if (Overlap(x - kOrder, kOrder + kSubframe, y, kSubframe)) return false;
  __m128i taps[kOrder + 1];
  for (int32_t k = 0; k <= kOrder; ++k) taps[k] = _mm_set1_epi16(a[k]);
  const __m128i round = _mm_set1_epi32(2048);
  for (int32_t n = 0; n < kSubframe; n += 8) {
    __m128i lo = round, hi = round;
    for (int32_t k = 0; k <= kOrder; ++k) {
      __m128i pl, ph;
      Products(Load(x + n - k), taps[k], &pl, &ph);
      lo = _mm_add_epi32(lo, pl);
      hi = _mm_add_epi32(hi, ph);
    }
    Store(y + n, ShiftedLow16(lo, hi));
  }
  return true;
}

// Any order m over len outputs, eight outputs a step, the outputs after the
// last whole step one at a time. False (nothing written) when y overlaps the
// samples read.
inline bool ResidualAnyOrder(const int16_t* a, int32_t m, const int16_t* x, int16_t* y,
                             int32_t len) {
  if (Overlap(x - m, m + len, y, len)) return false;
  const __m128i round = _mm_set1_epi32(2048);
  int32_t n = 0;
  for (; n + 8 <= len; n += 8) {
    __m128i lo = round, hi = round;
    for (int32_t k = 0; k <= m; ++k) {
      __m128i pl, ph;
      Products(Load(x + n - k), _mm_set1_epi16(a[k]), &pl, &ph);
      lo = _mm_add_epi32(lo, pl);
      hi = _mm_add_epi32(hi, ph);
    }
    Store(y + n, ShiftedLow16(lo, hi));
  }
  for (; n < len; ++n) {
    uint32_t acc = 2048;
    for (int32_t k = 0; k <= m; ++k) acc += static_cast<uint32_t>(a[k] * x[n - k]);
    y[n] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(acc) >> 12));
  }
  return true;
}

}  // namespace

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729ResidualFilter)(const int16_t* x, const int16_t* a,
                                                           int16_t* y) {
  if (x == nullptr || a == nullptr || y == nullptr) return StatusNullPointer;
  if (Residual40(a, x, y)) return StatusOk;
  return G729ResidualFilter(x, a, y);
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729ResidualFilterOrder)(const int16_t* a, int32_t order,
                                                                const int16_t* x, int16_t* y,
                                                                int32_t len) {
  if (a == nullptr || x == nullptr || y == nullptr) return StatusNullPointer;
  const int32_t m = static_cast<int16_t>(static_cast<uint16_t>(order));
  if (m <= 0 || len <= 0 || len < m) return StatusBadLength;
  if (m == kOrder && len == kSubframe && Residual40(a, x, y)) return StatusOk;
  if (m != kOrder || len != kSubframe) {
    if (ResidualAnyOrder(a, m, x, y, len)) return StatusOk;
  }
  return G729ResidualFilterOrder(a, order, x, y, len);
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729PreEmphasis)(int32_t g, const int16_t* x, int16_t* y,
                                                        int32_t len, int16_t* memory) {
  if (x == nullptr || y == nullptr || memory == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  constexpr int32_t kMost = 256;
  // Long blocks, and outputs that partly cover the inputs, where the
  // generic loop reads what it wrote, take the generic body.
  if (len > kMost || (x != y && Overlap(x, len, y, len))) {
    return G729PreEmphasis(g, x, y, len, memory);
  }
  // in[0] is the memory, in[1 + n] the input n.
  int16_t in[kMost + 1 + 8];
  in[0] = *memory;
  std::memcpy(in + 1, x, static_cast<size_t>(len) * sizeof(int16_t));
  const int16_t last = x[len - 1];
  const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(g)));
  int32_t n = 0;
  for (; n + 8 <= len; n += 8) {
    __m128i pl, ph;
    Products(Load(in + n), factor, &pl, &ph);
    const __m128i cur = Load(in + n + 1);
    // Sign-extended current samples minus the shifted products: exact 32-bit
    // differences that the pack saturates.
    const __m128i cl = _mm_srai_epi32(_mm_unpacklo_epi16(cur, cur), 16);
    const __m128i ch = _mm_srai_epi32(_mm_unpackhi_epi16(cur, cur), 16);
    const __m128i dl = _mm_sub_epi32(cl, _mm_srai_epi32(pl, 15));
    const __m128i dh = _mm_sub_epi32(ch, _mm_srai_epi32(ph, 15));
    Store(y + n, _mm_packs_epi32(dl, dh));
  }
  const int32_t f = static_cast<int16_t>(static_cast<uint16_t>(g));
  for (; n < len; ++n) y[n] = SubSat16(in[n + 1], (f * in[n]) >> 15);
  *memory = last;
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729InterpolateLsp)(const int16_t* a, const int16_t* b,
                                                           int16_t* out, int32_t count) {
  if (a == nullptr || b == nullptr || out == nullptr) return StatusNullPointer;
  if (count < 1) return StatusBadLength;
  if ((out != a && Overlap(a, count, out, count)) || (out != b && Overlap(b, count, out, count))) {
    return G729InterpolateLsp(a, b, out, count);
  }
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i va = _mm_srai_epi16(Load(a + i), 1);
    const __m128i vb = _mm_srai_epi16(Load(b + i), 1);
    Store(out + i, _mm_add_epi16(va, vb));
  }
  for (; i < count; ++i) out[i] = static_cast<int16_t>((a[i] >> 1) + (b[i] >> 1));
  return StatusOk;
}

#else  // !G729_SIMD_AVAILABLE: the generic bodies under this level's names.

PrimitiveStatus G729_V(G729ResidualFilter)(const int16_t* x, const int16_t* a, int16_t* y) {
  return G729ResidualFilter(x, a, y);
}
PrimitiveStatus G729_V(G729ResidualFilterOrder)(const int16_t* a, int32_t order, const int16_t* x,
                                                int16_t* y, int32_t len) {
  return G729ResidualFilterOrder(a, order, x, y, len);
}
PrimitiveStatus G729_V(G729PreEmphasis)(int32_t g, const int16_t* x, int16_t* y, int32_t len,
                                        int16_t* memory) {
  return G729PreEmphasis(g, x, y, len, memory);
}
PrimitiveStatus G729_V(G729InterpolateLsp)(const int16_t* a, const int16_t* b, int16_t* out,
                                           int32_t count) {
  return G729InterpolateLsp(a, b, out, count);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
