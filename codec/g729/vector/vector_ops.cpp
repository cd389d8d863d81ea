// Generic bodies of the 16-bit vector primitives.
#include "codec/g729/vector/vector_ops.h"

#include <cstring>

#include "codec/g729/build_trace.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/vector/vector_ops_variants.h"

namespace g729 {

namespace {

// x * 2^n saturated to 32 bits for 0 <= n <= 31, without forming a product
// that could leave 64 bits.
int32_t ShlSat32From64(int64_t x, int32_t n) {
  // The limit is shifted down instead of shifting x up, so the test itself cannot overflow. With n
  // = 30, kMax32 >> 30 is 1: x = 1 passes and becomes 2^30, while x = 3 returns kMax32.
  if (x >= 0 && x > (int64_t{kMax32} >> n)) return kMax32;
  // kMin32 >> n is exact for n up to 31, so a value that lands precisely on the minimum is not
  // treated as overflow: x = -2 with n = 30 falls through and gives -2^31.
  if (x < 0 && x < (int64_t{kMin32} >> n)) return kMin32;
  // A multiplication is used because x may be negative, and left-shifting a negative value is
  // undefined before C++20.
  return static_cast<int32_t>(x * (int64_t{1} << n));
}

}  // namespace

// ---- Kernels -------------------------------------------------------------------

void* ZeroFillKernel(void* dst, size_t byteCount) {
  std::memset(dst, 0, byteCount);
  return dst;
}

// When dst starts inside the source range, later reads see bytes already written, so the leading
// bytes repeat. Callers who need the original content preserved across an overlap must use
// VecMove16, which relies on memmove.
void* CopyKernel(const void* src, void* dst, size_t byteCount) {
  const unsigned char* s = static_cast<const unsigned char*>(src);
  unsigned char* d = static_cast<unsigned char*>(dst);
  // The addresses are compared as integers because relational comparison of pointers into
  // unrelated arrays has no specified result.
  const uintptr_t sa = reinterpret_cast<uintptr_t>(s), da = reinterpret_cast<uintptr_t>(d);
  // The ranges are disjoint when one ends at or before the start of the other. Only then may
  // memcpy run, since its behaviour on overlapping ranges is undefined.
  if (sa + byteCount <= da || da + byteCount <= sa) {
    std::memcpy(d, s, byteCount);
  } else {
    // Overlapping ranges: keep the result of a first-to-last byte copy.
    for (size_t i = 0; i < byteCount; ++i) d[i] = s[i];
  }
  return dst;
}

// ---- Dispatched primitives -------------------------------------------------------

PrimitiveStatus VecZero16(int16_t* dst, int32_t len) {
  if (dst == nullptr) return StatusNullPointer;
  // This has to precede the cast to size_t, which would turn a negative length into an enormous
  // byte count.
  if (len <= 0) return StatusBadLength;
  ZeroFillKernel(dst, static_cast<size_t>(len) * sizeof(int16_t));
  return StatusOk;
}

PrimitiveStatus VecSub16InPlace(const int16_t* src, int16_t* srcDst, int32_t len) {
  if (src == nullptr || srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  // The order of the arguments matters: the destination is the minuend. Each element is read
  // before it is overwritten, so passing the same array twice gives zeros.
  for (int32_t i = 0; i < len; ++i) srcDst[i] = SubSat16(srcDst[i], src[i]);
  return StatusOk;
}

PrimitiveStatus VecCopy16(const int16_t* src, int16_t* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  CopyKernel(src, dst, static_cast<size_t>(len) * sizeof(int16_t));
  return StatusOk;
}

PrimitiveStatus VecMove16(const int16_t* src, int16_t* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  // Identical pointers skip the move, but only after the null and length checks, so bad arguments
  // are still reported for them.
  if (src != dst) std::memmove(dst, src, static_cast<size_t>(len) * sizeof(int16_t));
  return StatusOk;
}

PrimitiveStatus VecSub16(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len) {
  if (src1 == nullptr || src2 == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  // src2 is the minuend here, the reverse of what the parameter order suggests. Swapping the
  // arguments would flip the sign of the result for callers.
  for (int32_t i = 0; i < len; ++i) dst[i] = SubSat16(src2[i], src1[i]);
  return StatusOk;
}

PrimitiveStatus VecShiftRight16InPlace(int32_t shift, int16_t* srcDst, int32_t len) {
  if (srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (shift < 0) return StatusBadShift;
  if (shift == 0) return StatusOk;
  // After 15 places only copies of the sign bit remain, so larger counts give the same answer: -5
  // becomes -1 and 7 becomes 0. The clamp also keeps the count below 32, beyond which shifting the
  // promoted int is undefined.
  const int32_t s = shift > 15 ? 15 : shift;
  for (int32_t i = 0; i < len; ++i) srcDst[i] = static_cast<int16_t>(srcDst[i] >> s);
  return StatusOk;
}

PrimitiveStatus VecDotProduct16(const int16_t* src1, const int16_t* src2, int32_t len,
                                int32_t* result, int32_t scale) {
  if (src1 == nullptr || src2 == nullptr || result == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  int64_t sum = 0;
  // One product is at most 2^30 (-32768 times itself), which fits 32 bits. With fewer than 2^31
  // elements the 64-bit sum stays below 2^61, so nothing is lost before scaling.
  for (int32_t i = 0; i < len; ++i) sum += static_cast<int32_t>(src1[i]) * src2[i];
  // A scale of 40 therefore behaves as 31: a sum of 2^31 gives 1, not 0. The lower clamp makes
  // -scale representable and keeps it in the 0..31 range that ShlSat32From64 requires.
  if (scale > 31) scale = 31;
  if (scale < -31) scale = -31;
  if (scale == 0) {
    *result = Sat32(sum);
  } else if (scale > 0) {
    *result = Sat32(ShrRoundEven64(sum, scale));
  } else {
    *result = ShlSat32From64(sum, -scale);
  }
  return StatusOk;
}

PrimitiveStatus VecSum16(const int16_t* src, int32_t len, int32_t* sum, int32_t scale) {
  if (src == nullptr || sum == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  // Blocks of 65536 elements cannot overflow 32 bits; carry them into 64.
  int64_t total = 0;
  for (int32_t start = 0; start < len;) {
    // The remaining count is compared, rather than start + 65536 against len, because that
    // addition could overflow for lengths near the 32-bit limit.
    const int32_t end = (len - start > 65536) ? start + 65536 : len;
    // The block size is the largest that works: 65536 elements of -32768 add up to exactly -2^31,
    // the lowest value an int32_t can hold.
    int32_t block = 0;
    for (int32_t i = start; i < end; ++i) block += src[i];
    total += block;
    start = end;
  }
  // The sum's magnitude is below 2^46, so dividing by 2^49 leaves less than one half and rounding
  // gives 0. Returning here also keeps arbitrarily large counts away from ShrRoundEven64.
  if (scale >= 49) {
    *sum = 0;
    return StatusOk;
  }
  if (scale >= 1) total = ShrRoundEven64(total, scale);
  // Saturation comes before the left scaling on purpose: negative scales multiply this clamped
  // value, not the 64-bit total. It is also needed after a right shift, because half of a long sum
  // can still exceed 32 bits.
  const int32_t v = Sat32(total);
  if (scale >= 0) {
    *sum = v;
  } else {
    // -scale may be as large as 2^31: compare, never negate blindly.
    if (scale >= -31) {
      *sum = ShlSat32From64(v, -scale);
    } else {
      *sum = v == 0 ? 0 : (v > 0 ? kMax32 : kMin32);
    }
  }
  return StatusOk;
}

PrimitiveStatus VecAbs16InPlace(int16_t* srcDst, int32_t len) {
  if (srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  for (int32_t i = 0; i < len; ++i) srcDst[i] = Abs16(srcDst[i]);
  return StatusOk;
}

PrimitiveStatus VecAdd16(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len) {
  if (src1 == nullptr || src2 == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  for (int32_t i = 0; i < len; ++i) dst[i] = AddSat16(src1[i], src2[i]);
  return StatusOk;
}

PrimitiveStatus VecMin16(const int16_t* src, int32_t len, int16_t* min) {
  if (src == nullptr || min == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  // Seeding from the first element is valid only because the length check has ruled out an empty
  // input.
  int16_t m = src[0];
  for (int32_t i = 1; i < len; ++i) m = src[i] < m ? src[i] : m;
  *min = m;
  return StatusOk;
}

PrimitiveStatus VecAddConst16InPlace(int32_t value, int16_t* srcDst, int32_t len) {
  if (srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  // Only the low 16 bits survive, so 65535 acts as -1 and 65536 as 0, which the next line treats
  // as nothing to do.
  const int16_t v = Wrap16(value);
  if (v == 0) return StatusOk;
  for (int32_t i = 0; i < len; ++i) srcDst[i] = AddSat16(srcDst[i], v);
  return StatusOk;
}

PrimitiveStatus VecShiftLeft16InPlaceBody(int32_t shift, int16_t* srcDst, int32_t len) {
  // VecZero16 repeats the null and length checks in the usual order, so they need not come first
  // here.
  if (shift > 15) return VecZero16(srcDst, len);
  if (srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  // The negative shift is tested last, so a call that also has a null pointer or a bad length
  // reports that error instead.
  if (shift < 0) return StatusBadShift;
  if (shift == 0) return StatusOk;
  for (int32_t i = 0; i < len; ++i) srcDst[i] = WrapShl16(srcDst[i], shift);
  return StatusOk;
}

PrimitiveStatus VecShiftLeft16InPlace(int32_t shift, int16_t* srcDst, int32_t len) {
  return VecShiftLeft16InPlaceBody(shift, srcDst, len);
}

PrimitiveStatus VecShiftRight16(const int16_t* src, int32_t shift, int16_t* dst, int32_t len) {
  // The delegated copy performs the same null and length checks. If the arrays overlap, this path
  // follows the first-to-last byte order of CopyKernel.
  if (shift == 0) return VecCopy16(src, dst, len);
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (shift < 0) return StatusBadShift;
  const int32_t s = shift > 15 ? 15 : shift;
  for (int32_t i = 0; i < len; ++i) dst[i] = static_cast<int16_t>(src[i] >> s);
  return StatusOk;
}

PrimitiveStatus VecMax16(const int16_t* src, int32_t len, int16_t* max) {
  if (src == nullptr || max == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  int16_t m = src[0];
  for (int32_t i = 1; i < len; ++i) m = src[i] > m ? src[i] : m;
  *max = m;
  return StatusOk;
}

PrimitiveStatus VecAddScaled16InPlace(const int16_t* src, int16_t* srcDst, int32_t len,
                                      int32_t scale) {
  if (src == nullptr || srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  // The sum of two elements has magnitude at most 65536. Scaled by 2^-17 that is at most one half,
  // and a tie rounds to the even value 0, so zeroing is exact for 17 and above.
  if (scale > 16) return VecZero16(srcDst, len);
  for (int32_t i = 0; i < len; ++i) {
    // The sum is kept at full width and not saturated before scaling: 32767 + 32767 = 65534, which
    // a scale of 1 turns into 32767.
    const int32_t t = static_cast<int32_t>(src[i]) + srcDst[i];
    int16_t r;
    if (scale == 0) {
      r = Sat16(t);
    } else if (scale > 0) {
      // No saturation is needed: halving the sum range -65536..65534 already gives -32768..32767,
      // and larger scales shrink it further.
      r = static_cast<int16_t>(ShrRoundEven64(t, scale));
    } else if (scale >= -15) {
      // The 64-bit product matters at the extreme, where 65536 * 2^15 reaches 2^31.
      r = Sat16(static_cast<int64_t>(t) * (int64_t{1} << -scale));
    } else {
      // Multiplying any non-zero sum by 2^16 or more leaves the 16-bit range, so the sign alone
      // decides. This also avoids negating a scale of -2^31.
      r = static_cast<int16_t>(t > 0 ? kMax16 : (t < 0 ? kMin16 : 0));
    }
    srcDst[i] = r;
  }
  return StatusOk;
}

PrimitiveStatus VecShiftLeft16Body(const int16_t* src, int32_t shift, int16_t* dst, int32_t len) {
  if (shift == 0) return VecCopy16(src, dst, len);
  if (shift > 15) {
    // VecZero16 only sees dst, so a null src has to be caught here.
    if (src == nullptr) return StatusNullPointer;
    return VecZero16(dst, len);
  }
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (shift < 0) return StatusBadShift;
  for (int32_t i = 0; i < len; ++i) dst[i] = WrapShl16(src[i], shift);
  return StatusOk;
}

PrimitiveStatus VecShiftLeft16(const int16_t* src, int32_t shift, int16_t* dst, int32_t len) {
  return VecShiftLeft16Body(src, shift, dst, len);
}

// ---- Directly called primitives ----------------------------------------------------

PrimitiveStatus VecShiftRight32InPlace(int32_t shift, int32_t* srcDst, int32_t len) {
  if (srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (shift < 0) return StatusBadShift;
  if (shift == 0) return StatusOk;
  // Counts of 32 and more are passed on unclamped; ShrArith32 has to turn them into the sign fill.
  for (int32_t i = 0; i < len; ++i) srcDst[i] = ShrArith32(srcDst[i], shift);
  return StatusOk;
}

PrimitiveStatus VecMulConstScaled16InPlace(int32_t value, int16_t* srcDst, int32_t len,
                                           int32_t scale) {
  if (srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  const int32_t v = Wrap16(value);
  if (v == 0) return VecZero16(srcDst, len);
  // The product is at most 2^30, so a scale of 31 leaves at most one half, which rounds to the
  // even value 0.
  if (scale >= 31) return VecZero16(srcDst, len);
  if (scale == 0 && v == 1) return StatusOk;
  for (int32_t i = 0; i < len; ++i) {
    const int32_t p = v * srcDst[i];
    int16_t r;
    if (scale == 0) {
      r = Sat16(p);
    } else if (scale > 0) {
      r = Sat16(ShrRoundEven64(p, scale));
    } else if (scale >= -15) {
      // Clamping the product first does not change the result, because the factor is at least 2: a
      // product already out of range ends at the same limit.
      r = Sat16(static_cast<int64_t>(Sat16(p)) * (int64_t{1} << -scale));
    } else {
      r = static_cast<int16_t>(p > 0 ? kMax16 : (p < 0 ? kMin16 : 0));
    }
    srcDst[i] = r;
  }
  return StatusOk;
}

PrimitiveStatus VecAdd16InPlace(const int16_t* src, int16_t* srcDst, int32_t len) {
  if (src == nullptr || srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  for (int32_t i = 0; i < len; ++i) srcDst[i] = AddSat16(src[i], srcDst[i]);
  return StatusOk;
}

PrimitiveStatus VecAbs16(const int16_t* src, int16_t* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  for (int32_t i = 0; i < len; ++i) dst[i] = Abs16(src[i]);
  return StatusOk;
}

PrimitiveStatus VecMinIndex16(const int16_t* src, int32_t len, int16_t* min, int32_t* index) {
  if (src == nullptr || min == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (index == nullptr) return VecMin16(src, len, min);
  int16_t m = src[0];
  int32_t k = 0;
  for (int32_t i = 1; i < len; ++i) {
    // The strict comparison keeps the earliest position among equal minima: {5, -3, 7, -3} gives
    // index 1.
    if (src[i] < m) {
      m = src[i];
      k = i;
    }
  }
  *min = m;
  *index = k;
  return StatusOk;
}

PrimitiveStatus VecMaxAbs32(const int32_t* src, int32_t len, int32_t* max) {
  if (src == nullptr || max == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  uint32_t m = 0;
  for (int32_t i = 0; i < len; ++i) {
    const uint32_t u = static_cast<uint32_t>(src[i]);
    // Negating in unsigned arithmetic is defined even for -2147483648, giving 2^31. That value is
    // brought back to kMax32 only when the result is stored.
    const uint32_t mag = src[i] < 0 ? 0u - u : u;
    if (mag > m) m = mag;
  }
  *max = m > static_cast<uint32_t>(kMax32) ? kMax32 : static_cast<int32_t>(m);
  return StatusOk;
}

void VecConvert32To16Sat(const int32_t* src, int16_t* dst, int32_t n, int32_t shift) {
  G729_NOTE_BUILD(Convert32To16, kSlotGeneric);
  if (shift < 0) return;
  const int32_t s = shift > 31 ? 31 : shift;
  // Shifting comes before saturation: 65536 >> 1 is 32768 and clamps to 32767, whereas clamping
  // first would yield 16383.
  for (int32_t i = 0; i < n; ++i) dst[i] = Sat16(src[i] >> s);
}

// ---- Dispatch rows -------------------------------------------------------------------
// Slots: generic, SSE2, SSE3, SSSE3, SSE4.1, AVX (bodies in vector_ops_<level>.cpp).

G729_DISPATCH_ROW(VecZero16, VecZero16, VecZero16_SSE2, VecZero16_SSE3, VecZero16_SSSE3, VecZero16_SSE41, VecZero16_AVX);
// After the primitive's name, position selects the slot, so the order must not change. Here the
// SSSE3 body also fills the SSE4.1 and AVX slots, as it does for VecSub16 and VecAdd16.
G729_DISPATCH_ROW(VecSub16InPlace, VecSub16InPlace, VecSub16InPlace_SSE2, VecSub16InPlace_SSE3, VecSub16InPlace_SSSE3, VecSub16InPlace_SSSE3, VecSub16InPlace_SSSE3);
G729_DISPATCH_ROW(VecCopy16, VecCopy16, VecCopy16_SSE2, VecCopy16_SSE3, VecCopy16_SSSE3, VecCopy16_SSE41, VecCopy16_AVX);
G729_DISPATCH_ROW(VecMove16, VecMove16, VecMove16_SSE2, VecMove16_SSE3, VecMove16_SSSE3, VecMove16_SSE41, VecMove16_AVX);
G729_DISPATCH_ROW(VecSub16, VecSub16, VecSub16_SSE2, VecSub16_SSE3, VecSub16_SSSE3, VecSub16_SSSE3, VecSub16_SSSE3);
G729_DISPATCH_ROW(VecShiftRight16InPlace, VecShiftRight16InPlace, VecShiftRight16InPlace_SSE2, VecShiftRight16InPlace_SSE3, VecShiftRight16InPlace_SSSE3, VecShiftRight16InPlace_SSE41, VecShiftRight16InPlace_AVX);
G729_DISPATCH_ROW(VecDotProduct16, VecDotProduct16, VecDotProduct16_SSE2, VecDotProduct16_SSE3, VecDotProduct16_SSSE3, VecDotProduct16_SSE41, VecDotProduct16_AVX);
G729_DISPATCH_ROW(VecSum16, VecSum16, VecSum16_SSE2, VecSum16_SSE3, VecSum16_SSSE3, VecSum16_SSE41, VecSum16_AVX);
G729_DISPATCH_ROW(VecAbs16InPlace, VecAbs16InPlace, VecAbs16InPlace_SSE2, VecAbs16InPlace_SSE3, VecAbs16InPlace_SSSE3, VecAbs16InPlace_SSE41, VecAbs16InPlace_AVX);
G729_DISPATCH_ROW(VecAdd16, VecAdd16, VecAdd16_SSE2, VecAdd16_SSE3, VecAdd16_SSSE3, VecAdd16_SSSE3, VecAdd16_SSSE3);
G729_DISPATCH_ROW(VecMin16, VecMin16, VecMin16_SSE2, VecMin16_SSE3, VecMin16_SSSE3, VecMin16_SSE41, VecMin16_AVX);
// This row also repeats the SSE2 body in the SSE3 slot, so changing that body affects two levels.
G729_DISPATCH_ROW(VecAddConst16InPlace, VecAddConst16InPlace, VecAddConst16InPlace_SSE2, VecAddConst16InPlace_SSE2, VecAddConst16InPlace_SSSE3, VecAddConst16InPlace_SSSE3, VecAddConst16InPlace_SSSE3);
G729_DISPATCH_ROW(VecShiftLeft16InPlace, VecShiftLeft16InPlace, VecShiftLeft16InPlace_SSE2, VecShiftLeft16InPlace_SSE3, VecShiftLeft16InPlace_SSSE3, VecShiftLeft16InPlace_SSE41, VecShiftLeft16InPlace_AVX);
G729_DISPATCH_ROW(VecShiftRight16, VecShiftRight16, VecShiftRight16_SSE2, VecShiftRight16_SSE3, VecShiftRight16_SSSE3, VecShiftRight16_SSE41, VecShiftRight16_AVX);
G729_DISPATCH_ROW(VecMax16, VecMax16, VecMax16_SSE2, VecMax16_SSE3, VecMax16_SSSE3, VecMax16_SSE41, VecMax16_AVX);
G729_DISPATCH_ROW(VecAddScaled16InPlace, VecAddScaled16InPlace, VecAddScaled16InPlace_SSE2, VecAddScaled16InPlace_SSE3, VecAddScaled16InPlace_SSSE3, VecAddScaled16InPlace_SSE41, VecAddScaled16InPlace_AVX);
G729_DISPATCH_ROW(VecShiftLeft16, VecShiftLeft16, VecShiftLeft16_SSE2, VecShiftLeft16_SSE3, VecShiftLeft16_SSSE3, VecShiftLeft16_SSE41, VecShiftLeft16_AVX);

}  // namespace g729
