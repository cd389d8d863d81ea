// Shared preamble of the per-level bodies of the processor variants
// (*_simd_body.h). The including .cpp defines G729_SIMD_LEVEL (1 SSE2, 2 SSE3,
// 3 SSSE3, 4 SSE4.1, 5 AVX) and G729_SIMD_SUFFIX and is compiled with that
// level's instruction-set flag (the macros stay defined to the end of that
// translation unit, which holds one body only). Gives:
//   G729_V(name)          the level's name of a variant (name + suffix);
//   G729_SIMD_ENTRY       on i686, realigns the stack on entry: 32-bit callers
//                         only guarantee 4-byte alignment, and the compiler
//                         keeps 16-byte vector locals on the stack;
//   G729_SIMD_AVAILABLE   1 when the compiler gives this level's instructions
//                         (with <immintrin.h> included), else 0 and the body
//                         falls back to the generic code;
//   Load, Store           unaligned 16-byte accesses (internal linkage, so
//                         each level keeps its own copy);
//   MulLow32              low 32 bits of 32-bit lane products;
//   AddPairSums64         adds the four lanes of a 16-bit multiply-add to two
//                         64-bit lanes exactly;
//   PeakMagnitude         the largest magnitude of a run of samples;
//   PinValue              keeps a partial sum of a recursion whole.
// No include guard: it belongs to one body per translation unit.
#ifndef G729_SIMD_LEVEL
#error "define G729_SIMD_LEVEL and G729_SIMD_SUFFIX before including this file"
#endif

#define G729_SIMD_CAT2(a, b) a##b
#define G729_SIMD_CAT(a, b) G729_SIMD_CAT2(a, b)
#define G729_V(name) G729_SIMD_CAT(name, G729_SIMD_SUFFIX)

#if defined(__i386__)
#define G729_SIMD_ENTRY __attribute__((force_align_arg_pointer))
#else
#define G729_SIMD_ENTRY
#endif

#if (G729_SIMD_LEVEL == 1 && defined(__SSE2__)) || (G729_SIMD_LEVEL == 2 && defined(__SSE3__)) || \
    (G729_SIMD_LEVEL == 3 && defined(__SSSE3__)) ||                                                \
    (G729_SIMD_LEVEL == 4 && defined(__SSE4_1__)) || (G729_SIMD_LEVEL == 5 && defined(__AVX__))
#define G729_SIMD_AVAILABLE 1
#else
#define G729_SIMD_AVAILABLE 0
#endif

#if G729_SIMD_AVAILABLE
#include <immintrin.h>

#include <cstdint>

namespace g729 {
namespace {

// Unaligned 16-byte load: the SSE3 unaligned-load instruction from level 2
// on, a plain unaligned move below it.
inline __m128i Load(const void* p) {
#if G729_SIMD_LEVEL >= 2
  return _mm_lddqu_si128(static_cast<const __m128i*>(p));
#else
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
#endif
}

// Unaligned 16-byte store.
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Makes the compiler treat v as computed here, in a general register: a sum
// formed ahead of a recursion's newest term stays whole instead of being
// reassociated around it, which would lengthen the chain from one output to
// the next.
template <typename T>
inline void PinValue(T& v) {
  __asm__("" : "+r"(v));
}

// Low 32 bits of each 32-bit lane product (the same for signed and unsigned
// operands): the SSE4.1 multiply, or two 32 x 32 -> 64-bit products below it.
inline __m128i MulLow32(__m128i a, __m128i b) {
#if G729_SIMD_LEVEL >= 4
  return _mm_mullo_epi32(a, b);
#else
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
#endif
}

// Lane-wise signed 32-bit largest and smallest: the SSE4.1 instructions, or
// a compare and select below them.
inline __m128i Max32(__m128i a, __m128i b) {
#if G729_SIMD_LEVEL >= 4
  return _mm_max_epi32(a, b);
#else
  const __m128i more = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(more, a), _mm_andnot_si128(more, b));
#endif
}

inline __m128i Min32(__m128i a, __m128i b) {
#if G729_SIMD_LEVEL >= 4
  return _mm_min_epi32(a, b);
#else
  const __m128i more = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(more, b), _mm_andnot_si128(more, a));
#endif
}

// Adds the four 32-bit lanes of a 16-bit multiply-add (each the sum of two
// exact products) to the two 64-bit lanes of acc, exactly: a lane can reach
// +2^31 only as two products of -32768 by -32768, which the instruction
// returns as -2^31 (no true pair sum is that low), so that lane is widened
// with a zero high half.
inline __m128i AddPairSums64(__m128i acc, __m128i pairs) {
  const __m128i sign = _mm_andnot_si128(_mm_cmpeq_epi32(pairs, _mm_set1_epi32(INT32_MIN)),
                                        _mm_srai_epi32(pairs, 31));
  acc = _mm_add_epi64(acc, _mm_unpacklo_epi32(pairs, sign));
  return _mm_add_epi64(acc, _mm_unpackhi_epi32(pairs, sign));
}

// Largest magnitude of p[0 .. n) (32768 for -32768): the largest and the
// smallest sample, eight lanes at a time, the last eight overlapping the
// ones before; fewer than eight one at a time.
inline int32_t PeakMagnitude(const int16_t* p, int32_t n) {
  int32_t high = 0, low = 0;
  int32_t k = 0;
  if (n >= 8) {
    __m128i most = Load(p), least = most;
    for (k = 8; k + 8 <= n; k += 8) {
      const __m128i v = Load(p + k);
      most = _mm_max_epi16(most, v);
      least = _mm_min_epi16(least, v);
    }
    const __m128i v = Load(p + n - 8);
    most = _mm_max_epi16(most, v);
    least = _mm_min_epi16(least, v);
    most = _mm_max_epi16(most, _mm_srli_si128(most, 8));
    least = _mm_min_epi16(least, _mm_srli_si128(least, 8));
    most = _mm_max_epi16(most, _mm_srli_si128(most, 4));
    least = _mm_min_epi16(least, _mm_srli_si128(least, 4));
    most = _mm_max_epi16(most, _mm_srli_si128(most, 2));
    least = _mm_min_epi16(least, _mm_srli_si128(least, 2));
    high = static_cast<int16_t>(_mm_extract_epi16(most, 0));
    low = static_cast<int16_t>(_mm_extract_epi16(least, 0));
    k = n;
  }
  for (; k < n; ++k) {
    high = p[k] > high ? p[k] : high;
    low = p[k] < low ? p[k] : low;
  }
  return high > -low ? high : -low;
}

}  // namespace
}  // namespace g729
#endif
