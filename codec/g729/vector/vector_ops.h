// Fixed-point 16-bit (and a few 32-bit) vector primitives: the generic bodies.
//
// Conventions shared by all of them:
//  - lengths are element counts; 0 or less is StatusBadLength (-6);
//  - pointers are checked first (StatusNullPointer, -8), then the length,
//    then shifts (StatusBadShift, -32); on any error nothing is written;
//  - saturation clamps to -32768..32767 (16 bits) or the 32-bit range;
//  - no primitive allocates, keeps state, or locks: callable from any thread
//    on caller-owned arrays.
// Codec code calls the dispatched forms (`VecZero16_Dispatch(...)`); a G.729
// primitive body calls the variant of its own level directly (the generic
// body calls these).
#ifndef CODEC_G729_VECTOR_VECTOR_OPS_H_
#define CODEC_G729_VECTOR_VECTOR_OPS_H_

#include <cstddef>
#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/status.h"

namespace g729 {

// ---- Dispatched vector primitives (table order) -----------------------------

// dst[0..len) = 0.
PrimitiveStatus VecZero16(int16_t* dst, int32_t len);
// srcDst[i] = sat16(srcDst[i] - src[i]).
PrimitiveStatus VecSub16InPlace(const int16_t* src, int16_t* srcDst, int32_t len);
// Copies first to last; ranges must not overlap (use VecMove16).
PrimitiveStatus VecCopy16(const int16_t* src, int16_t* dst, int32_t len);
// Copy that is correct for overlapping ranges; nothing written when src == dst.
PrimitiveStatus VecMove16(const int16_t* src, int16_t* dst, int32_t len);
// dst[i] = sat16(src2[i] - src1[i])  (second operand minus the first).
PrimitiveStatus VecSub16(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len);
// Arithmetic right shift in place; 0 unchanged, 16 or more acts as 15.
PrimitiveStatus VecShiftRight16InPlace(int32_t shift, int16_t* srcDst, int32_t len);
// *result = exact 64-bit sum of products scaled by 2^-scale (scale clamped to
// -31..31; positive rounds to nearest/even, negative saturates).
PrimitiveStatus VecDotProduct16(const int16_t* src1, const int16_t* src2, int32_t len,
                                int32_t* result, int32_t scale);
// *sum = exact sum scaled by 2^-scale: 1..48 rounds to nearest/even, 49 or
// more gives 0, negative multiplies the saturated sum with saturation.
PrimitiveStatus VecSum16(const int16_t* src, int32_t len, int32_t* sum, int32_t scale);
// |x| in place, -32768 becomes 32767.
PrimitiveStatus VecAbs16InPlace(int16_t* srcDst, int32_t len);
// dst[i] = sat16(src1[i] + src2[i]).
PrimitiveStatus VecAdd16(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len);
// *min = smallest element.
PrimitiveStatus VecMin16(const int16_t* src, int32_t len, int16_t* min);
// srcDst[i] = sat16(srcDst[i] + (int16_t)value); value's low 16 bits count.
PrimitiveStatus VecAddConst16InPlace(int32_t value, int16_t* srcDst, int32_t len);
// Low 16 bits of x << shift in place; shift above 15 zeroes (VecZero16).
PrimitiveStatus VecShiftLeft16InPlace(int32_t shift, int16_t* srcDst, int32_t len);
// dst[i] = src[i] >> shift (16 or more acts as 15); shift 0 is VecCopy16.
PrimitiveStatus VecShiftRight16(const int16_t* src, int32_t shift, int16_t* dst, int32_t len);
// *max = largest element.
PrimitiveStatus VecMax16(const int16_t* src, int32_t len, int16_t* max);
// srcDst[i] = (src[i] + srcDst[i]) scaled by 2^-scale (see the .cpp).
PrimitiveStatus VecAddScaled16InPlace(const int16_t* src, int16_t* srcDst, int32_t len,
                                      int32_t scale);
// dst[i] = low 16 bits of src[i] << shift; 0 copies, above 15 zeroes dst.
PrimitiveStatus VecShiftLeft16(const int16_t* src, int32_t shift, int16_t* dst, int32_t len);

// Complete behaviour of the two left shifts (every variant runs these).
PrimitiveStatus VecShiftLeft16InPlaceBody(int32_t shift, int16_t* srcDst, int32_t len);
PrimitiveStatus VecShiftLeft16Body(const int16_t* src, int32_t shift, int16_t* dst, int32_t len);

G729_DECLARE_DISPATCH(VecZero16);
G729_DECLARE_DISPATCH(VecSub16InPlace);
G729_DECLARE_DISPATCH(VecCopy16);
G729_DECLARE_DISPATCH(VecMove16);
G729_DECLARE_DISPATCH(VecSub16);
G729_DECLARE_DISPATCH(VecShiftRight16InPlace);
G729_DECLARE_DISPATCH(VecDotProduct16);
G729_DECLARE_DISPATCH(VecSum16);
G729_DECLARE_DISPATCH(VecAbs16InPlace);
G729_DECLARE_DISPATCH(VecAdd16);
G729_DECLARE_DISPATCH(VecMin16);
G729_DECLARE_DISPATCH(VecAddConst16InPlace);
G729_DECLARE_DISPATCH(VecShiftLeft16InPlace);
G729_DECLARE_DISPATCH(VecShiftRight16);
G729_DECLARE_DISPATCH(VecMax16);
G729_DECLARE_DISPATCH(VecAddScaled16InPlace);
G729_DECLARE_DISPATCH(VecShiftLeft16);

// ---- Directly called vector primitives (no dispatch entry) ------------------

// Arithmetic right shift of 32-bit values in place; 32 or more gives the sign fill.
PrimitiveStatus VecShiftRight32InPlace(int32_t shift, int32_t* srcDst, int32_t len);
// srcDst[i] = sat16(round_even((int16_t)value * srcDst[i] * 2^-scale)).
PrimitiveStatus VecMulConstScaled16InPlace(int32_t value, int16_t* srcDst, int32_t len,
                                           int32_t scale);
// srcDst[i] = sat16(src[i] + srcDst[i]).
PrimitiveStatus VecAdd16InPlace(const int16_t* src, int16_t* srcDst, int32_t len);
// dst[i] = |src[i]| (-32768 gives 32767); dst may equal src.
PrimitiveStatus VecAbs16(const int16_t* src, int16_t* dst, int32_t len);
// Smallest element and the position of its first occurrence; a null index
// makes this VecMin16.
PrimitiveStatus VecMinIndex16(const int16_t* src, int32_t len, int16_t* min, int32_t* index);
// Largest magnitude, -2147483648 counting as 2147483647.
PrimitiveStatus VecMaxAbs32(const int32_t* src, int32_t len, int32_t* max);
// dst[i] = sat16(src[i] >> shift) for i < n (arithmetic shift; a shift of
// 32 or more leaves the sign: 0 or -1). A shift of 0 only saturates; a
// negative shift or n <= 0 writes nothing.
void VecConvert32To16Sat(const int32_t* src, int16_t* dst, int32_t n, int32_t shift);

// ---- Generic kernels (no checks: non-null pointers, byteCount >= 1) ---------

// Writes byteCount zero bytes; returns dst.
void* ZeroFillKernel(void* dst, size_t byteCount);
// Copies byteCount bytes first to last (also when the ranges overlap, as a
// forward byte copy would); returns dst.
void* CopyKernel(const void* src, void* dst, size_t byteCount);

}  // namespace g729

#endif  // CODEC_G729_VECTOR_VECTOR_OPS_H_
