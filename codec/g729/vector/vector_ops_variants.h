// Processor variants of the 16-bit vector primitives (SSE2, SSE3, SSSE3,
// SSE4.1 and AVX), one set per source file vector_ops_<level>.cpp.
//
// Every variant has the arguments, checks, check order, special cases and
// statuses of the generic body in vector_ops.h, and gives bit-identical
// results for every input (the equivalence cases compare every slot against
// the generic one). The dispatch rows in vector_ops.cpp hold them; a G.729
// primitive body of a processor level calls the variant of its own level
// directly (`VecZero16_AVX`, ...).
//
// Where one body serves several levels it bears the name of the lowest:
// VecSub16InPlace, VecSub16 and VecAdd16 have an SSSE3 body that also serves
// SSE4.1 and AVX; VecAddConst16InPlace has an SSE2 body that also serves SSE3
// and an SSSE3 body that also serves SSE4.1 and AVX.
//
// On a compiler without x86 instruction-set flags the same names exist and
// run the generic bodies. Thread-safe: no state.
#ifndef CODEC_G729_VECTOR_VECTOR_OPS_VARIANTS_H_
#define CODEC_G729_VECTOR_VECTOR_OPS_VARIANTS_H_

#include <cstdint>

#include "codec/g729/status.h"

namespace g729 {

// Entries present at every level.
#define G729_DECLARE_VECTOR_VARIANTS(S)                                                        \
  PrimitiveStatus VecZero16##S(int16_t* dst, int32_t len);                                     \
  PrimitiveStatus VecCopy16##S(const int16_t* src, int16_t* dst, int32_t len);                 \
  PrimitiveStatus VecMove16##S(const int16_t* src, int16_t* dst, int32_t len);                 \
  PrimitiveStatus VecShiftRight16InPlace##S(int32_t shift, int16_t* srcDst, int32_t len);      \
  PrimitiveStatus VecDotProduct16##S(const int16_t* src1, const int16_t* src2, int32_t len,    \
                                     int32_t* result, int32_t scale);                          \
  PrimitiveStatus VecSum16##S(const int16_t* src, int32_t len, int32_t* sum, int32_t scale);   \
  PrimitiveStatus VecAbs16InPlace##S(int16_t* srcDst, int32_t len);                            \
  PrimitiveStatus VecMin16##S(const int16_t* src, int32_t len, int16_t* min);                  \
  PrimitiveStatus VecShiftLeft16InPlace##S(int32_t shift, int16_t* srcDst, int32_t len);       \
  PrimitiveStatus VecShiftRight16##S(const int16_t* src, int32_t shift, int16_t* dst,          \
                                     int32_t len);                                             \
  PrimitiveStatus VecMax16##S(const int16_t* src, int32_t len, int16_t* max);                  \
  PrimitiveStatus VecAddScaled16InPlace##S(const int16_t* src, int16_t* srcDst, int32_t len,   \
                                           int32_t scale);                                     \
  PrimitiveStatus VecShiftLeft16##S(const int16_t* src, int32_t shift, int16_t* dst,           \
                                    int32_t len);                                              \
  PrimitiveStatus VecShiftLeft16InPlaceBody##S(int32_t shift, int16_t* srcDst, int32_t len);   \
  PrimitiveStatus VecShiftLeft16Body##S(const int16_t* src, int32_t shift, int16_t* dst,       \
                                        int32_t len);                                          \
  /* Directly called primitives (no dispatch entry). */                                        \
  PrimitiveStatus VecShiftRight32InPlace##S(int32_t shift, int32_t* srcDst, int32_t len);      \
  PrimitiveStatus VecAdd16InPlace##S(const int16_t* src, int16_t* srcDst, int32_t len);        \
  PrimitiveStatus VecAbs16##S(const int16_t* src, int16_t* dst, int32_t len);                  \
  PrimitiveStatus VecMinIndex16##S(const int16_t* src, int32_t len, int16_t* min,              \
                                   int32_t* index);                                            \
  PrimitiveStatus VecMaxAbs32##S(const int32_t* src, int32_t len, int32_t* max);               \
  void VecConvert32To16Sat##S(const int32_t* src, int16_t* dst, int32_t n, int32_t shift);    \
  void VecShiftConvert32To16##S(const int32_t* src, int16_t* dst, int32_t n, int32_t shift);  \
  /* Kernels: no checks (non-null pointers, len >= 1). */                                      \
  /* *acc = exact sum of src1[i]*src2[i]. */                                                   \
  void VecDotProduct16Kernel##S(const int16_t* src1, const int16_t* src2, int32_t len,         \
                                int64_t* acc);                                                 \
  /* Exact sum scaled by 2^-scale, rounded to nearest/even, saturated (VecSum16's result). */  \
  int32_t VecSum16Kernel##S(const int16_t* src, int32_t len, int32_t scale);                   \
  /* Shift kernels: 16-bit shifts 1..15, 32-bit shift 1..31. */                                \
  void ShiftLeft16InPlaceKernel##S(int32_t shift, int16_t* srcDst, int32_t len);               \
  void ShiftRight16InPlaceKernel##S(int32_t shift, int16_t* srcDst, int32_t len);              \
  void ShiftRight32InPlaceKernel##S(int32_t shift, int32_t* srcDst, int32_t len);              \
  void ShiftLeft16Kernel##S(const int16_t* src, int32_t shift, int16_t* dst, int32_t len);     \
  void ShiftRight16Kernel##S(const int16_t* src, int32_t shift, int16_t* dst, int32_t len)

G729_DECLARE_VECTOR_VARIANTS(_SSE2);
G729_DECLARE_VECTOR_VARIANTS(_SSE3);
G729_DECLARE_VECTOR_VARIANTS(_SSSE3);
G729_DECLARE_VECTOR_VARIANTS(_SSE41);
G729_DECLARE_VECTOR_VARIANTS(_AVX);

// Bodies shared between levels (named after the lowest level they serve).
#define G729_DECLARE_VECTOR_SHARED_VARIANTS(S)                                                 \
  PrimitiveStatus VecSub16InPlace##S(const int16_t* src, int16_t* srcDst, int32_t len);        \
  PrimitiveStatus VecSub16##S(const int16_t* src1, const int16_t* src2, int16_t* dst,          \
                              int32_t len);                                                    \
  PrimitiveStatus VecAdd16##S(const int16_t* src1, const int16_t* src2, int16_t* dst,          \
                              int32_t len)

G729_DECLARE_VECTOR_SHARED_VARIANTS(_SSE2);   // SSE2
G729_DECLARE_VECTOR_SHARED_VARIANTS(_SSE3);   // SSE3
G729_DECLARE_VECTOR_SHARED_VARIANTS(_SSSE3);  // SSSE3, SSE4.1, AVX

// SSE2 body serves SSE2 and SSE3; SSSE3 body serves SSSE3, SSE4.1 and AVX.
PrimitiveStatus VecAddConst16InPlace_SSE2(int32_t value, int16_t* srcDst, int32_t len);
PrimitiveStatus VecAddConst16InPlace_SSSE3(int32_t value, int16_t* srcDst, int32_t len);

}  // namespace g729

#endif  // CODEC_G729_VECTOR_VECTOR_OPS_VARIANTS_H_
