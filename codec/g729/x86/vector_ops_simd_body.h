// One processor level of the vector primitives. Included once by each of
// vector_ops_sse2.cpp, _sse3.cpp, _ssse3.cpp, _sse41.cpp and _avx.cpp, which
// define G729_SIMD_LEVEL (1 SSE2, 2 SSE3, 3 SSSE3, 4 SSE4.1, 5 AVX) and
// G729_SIMD_SUFFIX (_SSE2 ...). Those files are compiled with the level's
// instruction-set flag (see CMakeLists.txt); nothing else includes this.
//
// Traps this file avoids, on purpose:
//  - ODR: every helper here has internal linkage, and the file calls no
//    inline function of a shared header (basic_ops.h and std templates would
//    be emitted as weak copies compiled with this level's flags, and the
//    linker could hand such a copy to the generic code).
//  - Over-reads: vector loops read and write only inside [0, len). Tails go
//    through a small local buffer, or, for a vector of 8 or more whose
//    output lies apart from its inputs (and for the read-only searches), as
//    the last 8 elements again.
//  - Alignment: every 16-byte access to the caller's vectors is an
//    unaligned load/store, so any even (and odd) address works. The one
//    aligned array on the stack (the four lanes of the peak magnitude,
//    stored with an aligned move) is declared alignas(16). On i686 the
//    entries also realign the stack on entry
//    (force_align_arg_pointer), because callers compiled by other compilers
//    may call with a 4-byte-aligned stack and a debug build spills vector
//    registers to the stack with aligned moves.
//  - Partial overlap: the element-wise primitives expect their ranges to be
//    identical or disjoint, as the generic contract says; VecCopy16 keeps the
//    generic forward byte-copy result for overlapping ranges and VecMove16
//    handles any overlap.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/g729/build_trace.h"
#include "codec/g729/status.h"
#include "codec/g729/vector/vector_ops.h"
#include "codec/g729/vector/vector_ops_variants.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE


namespace {

// ---- Scalar helpers (internal copies; see the ODR note above) ----------------------

constexpr int32_t kMax32L = 2147483647;
constexpr int32_t kMin32L = -2147483647 - 1;

inline int16_t SatTo16(int32_t v) {
  return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}
inline int32_t SatTo32(int64_t v) {
  return static_cast<int32_t>(v > kMax32L ? kMax32L : (v < kMin32L ? kMin32L : v));
}
// (x + 2^(s-1) - 1 + bit s of x) >> s for 1 <= s <= 62.
inline int64_t RoundEvenShift(int64_t x, int32_t s) {
  const int64_t bit = (x >> s) & 1;
  return (x + ((int64_t{1} << (s - 1)) - 1) + bit) >> s;
}
// x * 2^n saturated to 32 bits, 0 <= n <= 31.
inline int32_t ShlSat(int64_t x, int32_t n) {
  if (x >= 0 && x > (int64_t{kMax32L} >> n)) return kMax32L;
  if (x < 0 && x < (int64_t{kMin32L} >> n)) return kMin32L;
  return static_cast<int32_t>(x * (int64_t{1} << n));
}

// ---- Loads and stores -------------------------------------------------------------


// Sign-extends the low / high four 16-bit lanes to 32 bits.
inline __m128i WidenLo16(__m128i v) {
#if G729_SIMD_LEVEL >= 4
  return _mm_cvtepi16_epi32(v);
#else
  return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
#endif
}
inline __m128i WidenHi16(__m128i v) {
#if G729_SIMD_LEVEL >= 4
  return _mm_cvtepi16_epi32(_mm_srli_si128(v, 8));
#else
  return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
#endif
}
// Adds the four signed 32-bit lanes of v, sign-extended, to the two 64-bit lanes of acc.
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
inline int64_t HorizontalSum64(__m128i acc) {
  int64_t lanes[2];
  std::memcpy(lanes, &acc, sizeof lanes);
  return lanes[0] + lanes[1];
}

// |v| saturated: -32768 gives 32767.
inline __m128i Abs16Sat(__m128i v) {
#if G729_SIMD_LEVEL >= 3
  return _mm_abs_epi16(_mm_max_epi16(v, _mm_set1_epi16(-32767)));
#else
  return _mm_max_epi16(v, _mm_subs_epi16(_mm_setzero_si128(), v));
#endif
}

// ---- Element loops ----------------------------------------------------------------

void ZeroLoop(int16_t* dst, int32_t len) {
  const __m128i z = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 16 <= len; i += 16) {
    Store(dst + i, z);
    Store(dst + i + 8, z);
  }
  if (i + 8 <= len) {
    Store(dst + i, z);
    i += 8;
  }
  if (i < len) {
    if (len >= 8) {
      Store(dst + len - 8, z);  // zeroing twice is harmless
    } else {
      for (; i < len; ++i) dst[i] = 0;
    }
  }
}

// Forward copy of disjoint ranges.
void CopyDisjoint(const int16_t* src, int16_t* dst, int32_t len) {
  int32_t i = 0;
  for (; i + 16 <= len; i += 16) {
    const __m128i a = Load(src + i);
    const __m128i b = Load(src + i + 8);
    Store(dst + i, a);
    Store(dst + i + 8, b);
  }
  if (i + 8 <= len) {
    Store(dst + i, Load(src + i));
    i += 8;
  }
  if (i < len) {
    if (len >= 8) {
      Store(dst + len - 8, Load(src + len - 8));  // disjoint: copying twice is harmless
    } else {
      for (; i < len; ++i) dst[i] = src[i];
    }
  }
}

template <typename Op>
inline void Binary(const int16_t* a, const int16_t* b, int16_t* dst, int32_t len, Op op) {
  int32_t i = 0;
  for (; i + 16 <= len; i += 16) {
    const __m128i r0 = op(Load(a + i), Load(b + i));
    const __m128i r1 = op(Load(a + i + 8), Load(b + i + 8));
    Store(dst + i, r0);
    Store(dst + i + 8, r1);
  }
  for (; i + 8 <= len; i += 8) Store(dst + i, op(Load(a + i), Load(b + i)));
  if (i < len && len >= 8 && dst != a && dst != b) {
    // Output apart from the inputs: the last eight again, overlapping.
    Store(dst + len - 8, op(Load(a + len - 8), Load(b + len - 8)));
  } else if (i < len) {
    // Tail through a small buffer: exactly len - i elements are read and written.
    int16_t ta[8] = {0}, tb[8] = {0}, tr[8];
    const size_t bytes = static_cast<size_t>(len - i) * sizeof(int16_t);
    std::memcpy(ta, a + i, bytes);
    std::memcpy(tb, b + i, bytes);
    Store(tr, op(Load(ta), Load(tb)));
    std::memcpy(dst + i, tr, bytes);
  }
}

template <typename Op>
inline void Unary(const int16_t* a, int16_t* dst, int32_t len, Op op) {
  int32_t i = 0;
  for (; i + 16 <= len; i += 16) {
    const __m128i r0 = op(Load(a + i));
    const __m128i r1 = op(Load(a + i + 8));
    Store(dst + i, r0);
    Store(dst + i + 8, r1);
  }
  for (; i + 8 <= len; i += 8) Store(dst + i, op(Load(a + i)));
  if (i < len && len >= 8 && dst != a) {
    Store(dst + len - 8, op(Load(a + len - 8)));  // output apart from the input
  } else if (i < len) {
    int16_t ta[8] = {0}, tr[8];
    const size_t bytes = static_cast<size_t>(len - i) * sizeof(int16_t);
    std::memcpy(ta, a + i, bytes);
    Store(tr, op(Load(ta)));
    std::memcpy(dst + i, tr, bytes);
  }
}

// Sum of pairs, reduced by one per pair so that every pair fits 32 bits.
// Returns the exact sum of a[i]*b[i] over [0, len).
int64_t DotLoop(const int16_t* a, const int16_t* b, int32_t len) {
  const __m128i one = _mm_set1_epi32(1);
  __m128i acc0 = _mm_setzero_si128();
  __m128i acc1 = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 16 <= len; i += 16) {
    // A pair sum of 2 * (-32768)^2 = 2^31 comes back as 0x80000000; minus one
    // it is 0x7fffffff, the exact value of the pair minus one. Every other
    // pair sum minus one fits as well.
    const __m128i p0 = _mm_sub_epi32(_mm_madd_epi16(Load(a + i), Load(b + i)), one);
    const __m128i p1 = _mm_sub_epi32(_mm_madd_epi16(Load(a + i + 8), Load(b + i + 8)), one);
    acc0 = AccumulateWide(acc0, p0);
    acc1 = AccumulateWide(acc1, p1);
  }
  for (; i + 8 <= len; i += 8) {
    acc0 = AccumulateWide(acc0, _mm_sub_epi32(_mm_madd_epi16(Load(a + i), Load(b + i)), one));
  }
  // Four pairs per block of eight elements were reduced by one.
  int64_t total = HorizontalSum64(_mm_add_epi64(acc0, acc1)) + static_cast<int64_t>(i / 2);
  for (; i < len; ++i) total += static_cast<int32_t>(a[i]) * b[i];
  return total;
}

// Exact sum of src[0..len).
int64_t SumLoop(const int16_t* src, int32_t len) {
  const __m128i ones = _mm_set1_epi16(1);
  int64_t total = 0;
  int32_t i = 0;
  // Each 32-bit lane gains at most 65536 in magnitude per 8 elements; 16384
  // turns keep it below 2^30.
  while (i + 8 <= len) {
    int32_t blockEnd = len - ((len - i) % 8);
    if (blockEnd - i > 16384 * 8) blockEnd = i + 16384 * 8;
    __m128i acc = _mm_setzero_si128();
    for (; i < blockEnd; i += 8) acc = _mm_add_epi32(acc, _mm_madd_epi16(Load(src + i), ones));
    total += HorizontalSum64(AccumulateWide(_mm_setzero_si128(), acc));
  }
  for (; i < len; ++i) total += src[i];
  return total;
}

// Minimum / maximum over len >= 8 elements: whole blocks, then the last eight again.
inline __m128i MinBlocks(const int16_t* src, int32_t len) {
  __m128i m = Load(src);
  int32_t i = 8;
  for (; i + 16 <= len; i += 16) {
    m = _mm_min_epi16(m, _mm_min_epi16(Load(src + i), Load(src + i + 8)));
  }
  for (; i + 8 <= len; i += 8) m = _mm_min_epi16(m, Load(src + i));
  if (i < len) m = _mm_min_epi16(m, Load(src + len - 8));
  return m;
}
inline __m128i MaxBlocks(const int16_t* src, int32_t len) {
  __m128i m = Load(src);
  int32_t i = 8;
  for (; i + 16 <= len; i += 16) {
    m = _mm_max_epi16(m, _mm_max_epi16(Load(src + i), Load(src + i + 8)));
  }
  for (; i + 8 <= len; i += 8) m = _mm_max_epi16(m, Load(src + i));
  if (i < len) m = _mm_max_epi16(m, Load(src + len - 8));
  return m;
}
inline int16_t FoldMin(__m128i m) {
#if G729_SIMD_LEVEL >= 4
  // Signed order becomes unsigned order after flipping the sign bit.
  const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  const __m128i r = _mm_minpos_epu16(_mm_xor_si128(m, flip));
  return static_cast<int16_t>(_mm_extract_epi16(r, 0) ^ 0x8000);
#else
  m = _mm_min_epi16(m, _mm_srli_si128(m, 8));
  m = _mm_min_epi16(m, _mm_srli_si128(m, 4));
  m = _mm_min_epi16(m, _mm_srli_si128(m, 2));
  return static_cast<int16_t>(_mm_extract_epi16(m, 0));
#endif
}
inline int16_t FoldMax(__m128i m) {
#if G729_SIMD_LEVEL >= 4
  // x ^ 0x7fff maps the signed order onto the reversed unsigned order.
  const __m128i flip = _mm_set1_epi16(0x7FFF);
  const __m128i r = _mm_minpos_epu16(_mm_xor_si128(m, flip));
  return static_cast<int16_t>(_mm_extract_epi16(r, 0) ^ 0x7FFF);
#else
  m = _mm_max_epi16(m, _mm_srli_si128(m, 8));
  m = _mm_max_epi16(m, _mm_srli_si128(m, 4));
  m = _mm_max_epi16(m, _mm_srli_si128(m, 2));
  return static_cast<int16_t>(_mm_extract_epi16(m, 0));
#endif
}

// ---- Scaled add: one loop per range of the scale -----------------------------------

// (s + 2^(k-1) - 1 + bit k of s) >> k on sign-extended sums, k = 1..16; the
// results fit 16 bits, so the pack never saturates.
inline __m128i AddRoundShift(__m128i a, __m128i b, __m128i count, __m128i bias) {
  const __m128i one = _mm_set1_epi32(1);
  __m128i lo = _mm_add_epi32(WidenLo16(a), WidenLo16(b));
  __m128i hi = _mm_add_epi32(WidenHi16(a), WidenHi16(b));
  const __m128i bitLo = _mm_and_si128(_mm_sra_epi32(lo, count), one);
  const __m128i bitHi = _mm_and_si128(_mm_sra_epi32(hi, count), one);
  lo = _mm_sra_epi32(_mm_add_epi32(_mm_add_epi32(lo, bias), bitLo), count);
  hi = _mm_sra_epi32(_mm_add_epi32(_mm_add_epi32(hi, bias), bitHi), count);
  return _mm_packs_epi32(lo, hi);
}
// (a + b) << k saturated to 16 bits, k = 1..15 (exact in 32 bits before the pack).
inline __m128i AddShiftLeft(__m128i a, __m128i b, __m128i count) {
  const __m128i lo = _mm_sll_epi32(_mm_add_epi32(WidenLo16(a), WidenLo16(b)), count);
  const __m128i hi = _mm_sll_epi32(_mm_add_epi32(WidenHi16(a), WidenHi16(b)), count);
  return _mm_packs_epi32(lo, hi);
}
// 32767 for a positive sum, -32768 for a negative one, 0 for 0. The saturated
// 16-bit sum has the sign of the exact one.
inline __m128i AddSign(__m128i a, __m128i b) {
  const __m128i s = _mm_adds_epi16(a, b);
  const __m128i z = _mm_setzero_si128();
  const __m128i pos = _mm_srli_epi16(_mm_cmpgt_epi16(s, z), 1);
  const __m128i neg = _mm_slli_epi16(_mm_cmplt_epi16(s, z), 15);
  return _mm_or_si128(pos, neg);
}

}  // namespace

// ---- Kernels ------------------------------------------------------------------------

G729_SIMD_ENTRY void G729_V(VecDotProduct16Kernel)(const int16_t* src1, const int16_t* src2,
                                                   int32_t len, int64_t* acc) {
  *acc = DotLoop(src1, src2, len);
}

G729_SIMD_ENTRY int32_t G729_V(VecSum16Kernel)(const int16_t* src, int32_t len, int32_t scale) {
  int64_t total = SumLoop(src, len);
  if (scale >= 49) return 0;
  if (scale >= 1) total = RoundEvenShift(total, scale);
  const int32_t v = SatTo32(total);
  if (scale >= 0) return v;
  if (scale >= -31) return ShlSat(v, -scale);
  return v == 0 ? 0 : (v > 0 ? kMax32L : kMin32L);
}

G729_SIMD_ENTRY void G729_V(ShiftLeft16InPlaceKernel)(int32_t shift, int16_t* srcDst,
                                                      int32_t len) {
  const __m128i c = _mm_cvtsi32_si128(shift);
  Unary(srcDst, srcDst, len, [c](__m128i v) { return _mm_sll_epi16(v, c); });
}

G729_SIMD_ENTRY void G729_V(ShiftRight16InPlaceKernel)(int32_t shift, int16_t* srcDst,
                                                       int32_t len) {
  const __m128i c = _mm_cvtsi32_si128(shift);
  Unary(srcDst, srcDst, len, [c](__m128i v) { return _mm_sra_epi16(v, c); });
}

G729_SIMD_ENTRY void G729_V(ShiftRight32InPlaceKernel)(int32_t shift, int32_t* srcDst,
                                                       int32_t len) {
  const __m128i c = _mm_cvtsi32_si128(shift);
  int32_t i = 0;
  for (; i + 4 <= len; i += 4) Store(srcDst + i, _mm_sra_epi32(Load(srcDst + i), c));
  for (; i < len; ++i) srcDst[i] = srcDst[i] >> shift;
}

G729_SIMD_ENTRY void G729_V(ShiftLeft16Kernel)(const int16_t* src, int32_t shift, int16_t* dst,
                                               int32_t len) {
  const __m128i c = _mm_cvtsi32_si128(shift);
  Unary(src, dst, len, [c](__m128i v) { return _mm_sll_epi16(v, c); });
}

G729_SIMD_ENTRY void G729_V(ShiftRight16Kernel)(const int16_t* src, int32_t shift, int16_t* dst,
                                                int32_t len) {
  const __m128i c = _mm_cvtsi32_si128(shift);
  Unary(src, dst, len, [c](__m128i v) { return _mm_sra_epi16(v, c); });
}

// ---- Entries ------------------------------------------------------------------------

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecZero16)(int16_t* dst, int32_t len) {
  if (dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  ZeroLoop(dst, len);
  return StatusOk;
}

#if G729_SIMD_LEVEL <= 3
G729_SIMD_ENTRY PrimitiveStatus G729_V(VecSub16InPlace)(const int16_t* src, int16_t* srcDst,
                                                        int32_t len) {
  if (src == nullptr || srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  Binary(srcDst, src, srcDst, len, [](__m128i a, __m128i b) { return _mm_subs_epi16(a, b); });
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecSub16)(const int16_t* src1, const int16_t* src2,
                                                 int16_t* dst, int32_t len) {
  if (src1 == nullptr || src2 == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  Binary(src2, src1, dst, len, [](__m128i a, __m128i b) { return _mm_subs_epi16(a, b); });
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecAdd16)(const int16_t* src1, const int16_t* src2,
                                                 int16_t* dst, int32_t len) {
  if (src1 == nullptr || src2 == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  Binary(src1, src2, dst, len, [](__m128i a, __m128i b) { return _mm_adds_epi16(a, b); });
  return StatusOk;
}
#endif

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecCopy16)(const int16_t* src, int16_t* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  const size_t bytes = static_cast<size_t>(len) * sizeof(int16_t);
  const uintptr_t s = reinterpret_cast<uintptr_t>(src), d = reinterpret_cast<uintptr_t>(dst);
  if (s + bytes <= d || d + bytes <= s) {
    CopyDisjoint(src, dst, len);
  } else {
    // Overlapping ranges: the result of a first-to-last byte copy, as the
    // generic body gives.
    const unsigned char* sb = reinterpret_cast<const unsigned char*>(src);
    unsigned char* db = reinterpret_cast<unsigned char*>(dst);
    for (size_t i = 0; i < bytes; ++i) db[i] = sb[i];
  }
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecMove16)(const int16_t* src, int16_t* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (src == dst) return StatusOk;
  const uintptr_t s = reinterpret_cast<uintptr_t>(src), d = reinterpret_cast<uintptr_t>(dst);
  const size_t bytes = static_cast<size_t>(len) * sizeof(int16_t);
  if (s + bytes <= d || d + bytes <= s) {
    CopyDisjoint(src, dst, len);
  } else if (s > d) {
    // Source above: first to last. Each block is loaded before it is stored,
    // and a store never reaches source elements that are still to be loaded.
    int32_t i = 0;
    for (; i + 8 <= len; i += 8) Store(dst + i, Load(src + i));
    for (; i < len; ++i) dst[i] = src[i];
  } else {
    // Source below: last to first.
    int32_t i = len;
    for (; i >= 8; i -= 8) Store(dst + i - 8, Load(src + i - 8));
    for (; i > 0; --i) dst[i - 1] = src[i - 1];
  }
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecShiftRight16InPlace)(int32_t shift, int16_t* srcDst,
                                                               int32_t len) {
  if (srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (shift < 0) return StatusBadShift;
  if (shift == 0) return StatusOk;
  G729_V(ShiftRight16InPlaceKernel)(shift > 15 ? 15 : shift, srcDst, len);
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecDotProduct16)(const int16_t* src1, const int16_t* src2,
                                                        int32_t len, int32_t* result,
                                                        int32_t scale) {
  if (src1 == nullptr || src2 == nullptr || result == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  const int64_t sum = DotLoop(src1, src2, len);
  if (scale > 31) scale = 31;
  if (scale < -31) scale = -31;
  if (scale == 0) {
    *result = SatTo32(sum);
  } else if (scale > 0) {
    *result = SatTo32(RoundEvenShift(sum, scale));
  } else {
    *result = ShlSat(sum, -scale);
  }
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecSum16)(const int16_t* src, int32_t len, int32_t* sum,
                                                 int32_t scale) {
  if (src == nullptr || sum == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  *sum = G729_V(VecSum16Kernel)(src, len, scale);
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecAbs16InPlace)(int16_t* srcDst, int32_t len) {
  if (srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  Unary(srcDst, srcDst, len, [](__m128i v) { return Abs16Sat(v); });
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecMin16)(const int16_t* src, int32_t len, int16_t* min) {
  if (src == nullptr || min == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (len < 8) {
    int16_t m = src[0];
    for (int32_t i = 1; i < len; ++i) m = src[i] < m ? src[i] : m;
    *min = m;
  } else {
    *min = FoldMin(MinBlocks(src, len));
  }
  return StatusOk;
}

// The minimum block after block (16 samples at a time; the tail element by
// element); a block replaces the running minimum only when it holds a
// strictly smaller value, and the first position of the winning value is
// then looked up in that block alone, so the first occurrence wins.
G729_SIMD_ENTRY PrimitiveStatus G729_V(VecMinIndex16)(const int16_t* src, int32_t len,
                                                      int16_t* min, int32_t* index) {
  if (src == nullptr || min == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (index == nullptr) return G729_V(VecMin16)(src, len, min);
  int16_t m = src[0];
  int32_t k = 0;
  int32_t i = 0;
  for (; i + 16 <= len; i += 16) {
    const int16_t b = FoldMin(_mm_min_epi16(Load(src + i), Load(src + i + 8)));
    if (b < m) {
      const __m128i target = _mm_set1_epi16(b);
      const uint32_t hits =
          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(Load(src + i), target))) |
          (static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(Load(src + i + 8), target)))
           << 16);
      m = b;
      k = i + __builtin_ctz(hits) / 2;
    }
  }
  for (; i < len; ++i) {
    if (src[i] < m) {
      m = src[i];
      k = i;
    }
  }
  *min = m;
  *index = k;
  return StatusOk;
}

// Magnitudes as unsigned 32-bit values (four at a time: x xor sign minus
// sign, then the largest by an unsigned comparison); -2^31 has the
// magnitude 2^31 and the result is limited to 2^31 - 1.
// The shifted conversion (shift 1 or more, n 1 or more): dst[i] =
// sat16(src[i] >> shift), a shift of 32 or more (as an unsigned count) filling
// with the sign as 31 does. Single values until dst is 8-byte aligned, then
// eight values a step in two aligned 8-byte stores of four packed values,
// then the rest singly.
G729_SIMD_ENTRY void G729_V(VecShiftConvert32To16)(const int32_t* src, int16_t* dst, int32_t n,
                                                   int32_t shift) {
  const int32_t s = static_cast<uint32_t>(shift) > 31 ? 31 : shift;
  const __m128i count = _mm_cvtsi32_si128(s);
  int32_t i = 0;
  for (; i < n && (reinterpret_cast<uintptr_t>(dst + i) & 7) != 0; ++i) {
    const int32_t v = src[i] >> s;
    dst[i] = static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
  }
  for (; i + 8 <= n; i += 8) {
    const __m128i lo = _mm_sra_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), count);
    const __m128i hi =
        _mm_sra_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4)), count);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packs_epi32(lo, lo));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i + 4), _mm_packs_epi32(hi, hi));
  }
  for (; i < n; ++i) {
    const int32_t v = src[i] >> s;
    dst[i] = static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
  }
}

// A negative shift writes nothing; a positive one goes to the shift kernel;
// shift 0 saturates eight values a step with one pack, the rest one at a time.
G729_SIMD_ENTRY void G729_V(VecConvert32To16Sat)(const int32_t* src, int16_t* dst, int32_t n,
                                                 int32_t shift) {
  G729_NOTE_BUILD(Convert32To16, G729_SIMD_LEVEL);
  if (shift < 0) return;
  if (shift > 0) {
    if (n > 0) G729_V(VecShiftConvert32To16)(src, dst, n, shift);
    return;
  }
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packs_epi32(lo, hi));
  }
  for (; i < n; ++i) {
    const int32_t v = src[i];
    dst[i] = static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
  }
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecMaxAbs32)(const int32_t* src, int32_t len,
                                                    int32_t* max) {
  if (src == nullptr || max == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  // Running maximum with the sign bit flipped, so that signed comparisons
  // order the magnitudes as unsigned values (level 4 and up compare them
  // unsigned directly).
  __m128i best = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 4 <= len; i += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i sign = _mm_srai_epi32(x, 31);
    const __m128i mag = _mm_sub_epi32(_mm_xor_si128(x, sign), sign);
#if G729_SIMD_LEVEL >= 4
    best = _mm_max_epu32(best, mag);
#else
    const __m128i flip = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
    const __m128i a = _mm_xor_si128(best, flip), b = _mm_xor_si128(mag, flip);
    const __m128i greater = _mm_cmpgt_epi32(b, a);
    best = _mm_or_si128(_mm_and_si128(greater, mag), _mm_andnot_si128(greater, best));
#endif
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), best);
  uint32_t m = 0;
  for (uint32_t v : lanes) m = v > m ? v : m;
  for (; i < len; ++i) {
    const uint32_t u = static_cast<uint32_t>(src[i]);
    const uint32_t mag = src[i] < 0 ? 0u - u : u;
    if (mag > m) m = mag;
  }
  *max = m > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(m);
  return StatusOk;
}

#if G729_SIMD_LEVEL == 1 || G729_SIMD_LEVEL == 3
G729_SIMD_ENTRY PrimitiveStatus G729_V(VecAddConst16InPlace)(int32_t value, int16_t* srcDst,
                                                             int32_t len) {
  if (srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  const int16_t v = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
  if (v == 0) return StatusOk;
  const __m128i k = _mm_set1_epi16(v);
  Unary(srcDst, srcDst, len, [k](__m128i x) { return _mm_adds_epi16(x, k); });
  return StatusOk;
}
#endif

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecShiftLeft16InPlaceBody)(int32_t shift, int16_t* srcDst,
                                                                  int32_t len) {
  if (shift > 15) return G729_V(VecZero16)(srcDst, len);
  if (srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (shift < 0) return StatusBadShift;
  if (shift == 0) return StatusOk;
  G729_V(ShiftLeft16InPlaceKernel)(shift, srcDst, len);
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecShiftLeft16InPlace)(int32_t shift, int16_t* srcDst,
                                                              int32_t len) {
  return G729_V(VecShiftLeft16InPlaceBody)(shift, srcDst, len);
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecShiftRight16)(const int16_t* src, int32_t shift,
                                                        int16_t* dst, int32_t len) {
  if (shift == 0) return G729_V(VecCopy16)(src, dst, len);
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (shift < 0) return StatusBadShift;
  G729_V(ShiftRight16Kernel)(src, shift > 15 ? 15 : shift, dst, len);
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecMax16)(const int16_t* src, int32_t len, int16_t* max) {
  if (src == nullptr || max == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (len < 8) {
    int16_t m = src[0];
    for (int32_t i = 1; i < len; ++i) m = src[i] > m ? src[i] : m;
    *max = m;
  } else {
    *max = FoldMax(MaxBlocks(src, len));
  }
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecAddScaled16InPlace)(const int16_t* src, int16_t* srcDst,
                                                              int32_t len, int32_t scale) {
  if (src == nullptr || srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (scale > 16) return G729_V(VecZero16)(srcDst, len);
  if (scale == 0) {
    Binary(src, srcDst, srcDst, len, [](__m128i a, __m128i b) { return _mm_adds_epi16(a, b); });
  } else if (scale > 0) {
    const __m128i count = _mm_cvtsi32_si128(scale);
    const __m128i bias = _mm_set1_epi32((1 << (scale - 1)) - 1);
    Binary(src, srcDst, srcDst, len,
           [count, bias](__m128i a, __m128i b) { return AddRoundShift(a, b, count, bias); });
  } else if (scale >= -15) {
    const __m128i count = _mm_cvtsi32_si128(-scale);
    Binary(src, srcDst, srcDst, len,
           [count](__m128i a, __m128i b) { return AddShiftLeft(a, b, count); });
  } else {
    Binary(src, srcDst, srcDst, len, [](__m128i a, __m128i b) { return AddSign(a, b); });
  }
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecShiftLeft16Body)(const int16_t* src, int32_t shift,
                                                           int16_t* dst, int32_t len) {
  if (shift == 0) return G729_V(VecCopy16)(src, dst, len);
  if (shift > 15) {
    if (src == nullptr) return StatusNullPointer;
    return G729_V(VecZero16)(dst, len);
  }
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (shift < 0) return StatusBadShift;
  G729_V(ShiftLeft16Kernel)(src, shift, dst, len);
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecShiftLeft16)(const int16_t* src, int32_t shift,
                                                       int16_t* dst, int32_t len) {
  return G729_V(VecShiftLeft16Body)(src, shift, dst, len);
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecShiftRight32InPlace)(int32_t shift, int32_t* srcDst,
                                                               int32_t len) {
  if (srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (shift < 0) return StatusBadShift;
  if (shift == 0) return StatusOk;
  G729_V(ShiftRight32InPlaceKernel)(shift > 31 ? 31 : shift, srcDst, len);
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecAdd16InPlace)(const int16_t* src, int16_t* srcDst,
                                                        int32_t len) {
  if (src == nullptr || srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  Binary(src, srcDst, srcDst, len, [](__m128i a, __m128i b) { return _mm_adds_epi16(a, b); });
  return StatusOk;
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecAbs16)(const int16_t* src, int16_t* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  Unary(src, dst, len, [](__m128i v) { return Abs16Sat(v); });
  return StatusOk;
}

#else  // !G729_SIMD_AVAILABLE: the generic bodies under this level's names.

void G729_V(VecDotProduct16Kernel)(const int16_t* src1, const int16_t* src2, int32_t len,
                                   int64_t* acc) {
  int64_t s = 0;
  for (int32_t i = 0; i < len; ++i) s += static_cast<int32_t>(src1[i]) * src2[i];
  *acc = s;
}
int32_t G729_V(VecSum16Kernel)(const int16_t* src, int32_t len, int32_t scale) {
  int32_t r = 0;
  VecSum16(src, len, &r, scale);
  return r;
}
void G729_V(ShiftLeft16InPlaceKernel)(int32_t shift, int16_t* srcDst, int32_t len) {
  VecShiftLeft16InPlace(shift, srcDst, len);
}
void G729_V(ShiftRight16InPlaceKernel)(int32_t shift, int16_t* srcDst, int32_t len) {
  VecShiftRight16InPlace(shift, srcDst, len);
}
void G729_V(ShiftRight32InPlaceKernel)(int32_t shift, int32_t* srcDst, int32_t len) {
  VecShiftRight32InPlace(shift, srcDst, len);
}
void G729_V(ShiftLeft16Kernel)(const int16_t* src, int32_t shift, int16_t* dst, int32_t len) {
  VecShiftLeft16(src, shift, dst, len);
}
void G729_V(ShiftRight16Kernel)(const int16_t* src, int32_t shift, int16_t* dst, int32_t len) {
  VecShiftRight16(src, shift, dst, len);
}
PrimitiveStatus G729_V(VecZero16)(int16_t* dst, int32_t len) { return VecZero16(dst, len); }
#if G729_SIMD_LEVEL <= 3
PrimitiveStatus G729_V(VecSub16InPlace)(const int16_t* src, int16_t* srcDst, int32_t len) {
  return VecSub16InPlace(src, srcDst, len);
}
PrimitiveStatus G729_V(VecSub16)(const int16_t* a, const int16_t* b, int16_t* d, int32_t len) {
  return VecSub16(a, b, d, len);
}
PrimitiveStatus G729_V(VecAdd16)(const int16_t* a, const int16_t* b, int16_t* d, int32_t len) {
  return VecAdd16(a, b, d, len);
}
#endif
PrimitiveStatus G729_V(VecCopy16)(const int16_t* s, int16_t* d, int32_t len) {
  return VecCopy16(s, d, len);
}
PrimitiveStatus G729_V(VecMove16)(const int16_t* s, int16_t* d, int32_t len) {
  return VecMove16(s, d, len);
}
PrimitiveStatus G729_V(VecShiftRight16InPlace)(int32_t shift, int16_t* p, int32_t len) {
  return VecShiftRight16InPlace(shift, p, len);
}
PrimitiveStatus G729_V(VecDotProduct16)(const int16_t* a, const int16_t* b, int32_t len,
                                        int32_t* r, int32_t scale) {
  return VecDotProduct16(a, b, len, r, scale);
}
PrimitiveStatus G729_V(VecSum16)(const int16_t* s, int32_t len, int32_t* r, int32_t scale) {
  return VecSum16(s, len, r, scale);
}
PrimitiveStatus G729_V(VecAbs16InPlace)(int16_t* p, int32_t len) { return VecAbs16InPlace(p, len); }
PrimitiveStatus G729_V(VecMin16)(const int16_t* s, int32_t len, int16_t* m) {
  return VecMin16(s, len, m);
}
#if G729_SIMD_LEVEL == 1 || G729_SIMD_LEVEL == 3
PrimitiveStatus G729_V(VecAddConst16InPlace)(int32_t v, int16_t* p, int32_t len) {
  return VecAddConst16InPlace(v, p, len);
}
#endif
PrimitiveStatus G729_V(VecShiftLeft16InPlaceBody)(int32_t shift, int16_t* p, int32_t len) {
  return VecShiftLeft16InPlaceBody(shift, p, len);
}
PrimitiveStatus G729_V(VecShiftLeft16InPlace)(int32_t shift, int16_t* p, int32_t len) {
  return VecShiftLeft16InPlaceBody(shift, p, len);
}
PrimitiveStatus G729_V(VecShiftRight16)(const int16_t* s, int32_t shift, int16_t* d, int32_t len) {
  return VecShiftRight16(s, shift, d, len);
}
PrimitiveStatus G729_V(VecMax16)(const int16_t* s, int32_t len, int16_t* m) {
  return VecMax16(s, len, m);
}
PrimitiveStatus G729_V(VecAddScaled16InPlace)(const int16_t* s, int16_t* p, int32_t len,
                                              int32_t scale) {
  return VecAddScaled16InPlace(s, p, len, scale);
}
PrimitiveStatus G729_V(VecShiftLeft16Body)(const int16_t* s, int32_t shift, int16_t* d,
                                           int32_t len) {
  return VecShiftLeft16Body(s, shift, d, len);
}
PrimitiveStatus G729_V(VecShiftLeft16)(const int16_t* s, int32_t shift, int16_t* d, int32_t len) {
  return VecShiftLeft16Body(s, shift, d, len);
}
PrimitiveStatus G729_V(VecShiftRight32InPlace)(int32_t shift, int32_t* p, int32_t len) {
  return VecShiftRight32InPlace(shift, p, len);
}
PrimitiveStatus G729_V(VecAdd16InPlace)(const int16_t* s, int16_t* p, int32_t len) {
  return VecAdd16InPlace(s, p, len);
}
PrimitiveStatus G729_V(VecAbs16)(const int16_t* s, int16_t* d, int32_t len) {
  return VecAbs16(s, d, len);
}
PrimitiveStatus G729_V(VecMinIndex16)(const int16_t* s, int32_t len, int16_t* m, int32_t* k) {
  return VecMinIndex16(s, len, m, k);
}
PrimitiveStatus G729_V(VecMaxAbs32)(const int32_t* s, int32_t len, int32_t* m) {
  return VecMaxAbs32(s, len, m);
}
void G729_V(VecConvert32To16Sat)(const int32_t* s, int16_t* d, int32_t n, int32_t shift) {
  VecConvert32To16Sat(s, d, n, shift);
}
void G729_V(VecShiftConvert32To16)(const int32_t* s, int16_t* d, int32_t n, int32_t shift) {
  VecConvert32To16Sat(s, d, n, static_cast<uint32_t>(shift) > 31 ? 31 : shift);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
