// Base-2 logarithm and power of two of the G.729 fixed-point arithmetic
// (33-entry tables with linear interpolation). Used by the gain prediction
// and the gain-predictor update; pure functions, re-entrant.
#ifndef CODEC_G729_KERNELS_FIXED_LOG_POW_H_
#define CODEC_G729_KERNELS_FIXED_LOG_POW_H_

#include <cstdint>

#include "codec/g729/basic_ops.h"

namespace g729 {

// log2(L) = exponent + fraction/32768 for L > 0 (exponent 0..30, fraction
// Q15); both outputs 0 for L <= 0. No checks: both pointers must be valid.
void FixedLog2(int32_t L, int16_t* exponent, int16_t* fraction);

// 2^(exponent + fraction/32768) as a 32-bit value, for fraction 0..32767
// (other fraction values use their low 15 bits); with exponent 14 the result
// lies in 16384..32767. Shifts beyond 31 act as 31.
int32_t FixedPow2(int16_t exponent, int16_t fraction);

// The tables: log2(1 + i/32) in Q15 and 2^(i/32) in Q14, i = 0..32.
extern const int16_t G729Log2Table[33];
extern const int16_t G729Pow2Table[33];

// The one source of FixedPow2, which each processor build of the gain
// prediction compiles as its own power of two.
// Internal linkage on purpose: each translation unit, generic or built for
// a processor level, keeps its own copy, so the linker can never hand a copy
// compiled with a level's instructions to generic code.
namespace {
inline int32_t FixedPow2Body(int16_t exponent, int16_t fraction) {
  const int32_t f = fraction & 0x7fff;
  const int32_t i = f >> 10;
  const int32_t a = (f * 32) & 0x7fff;
  const int32_t ti = G729Pow2Table[i];
  const int32_t tn = G729Pow2Table[i + 1];
  const int32_t x = ti * 65536 - 2 * (ti - tn) * a;
  return ShrRound32(x, 30 - exponent);
}
}  // namespace

}  // namespace g729

#endif  // CODEC_G729_KERNELS_FIXED_LOG_POW_H_
