/*
 * Splits a positive 32-bit integer into the integer and 15-bit fractional parts of its base-2
 * logarithm by interpolating in a 33-entry table, and holds the matching power table.
 */
#include "codec/g729/kernels/fixed_log_pow.h"

#include "codec/g729/basic_ops.h"

namespace g729 {

const int16_t G729Log2Table[33] = {
    0,     1455,  2866,  4236,  5568,  6863,  8124,  9352,  10549, 11716, 12855,
    13967, 15054, 16117, 17156, 18172, 19167, 20142, 21097, 22033, 22951, 23852,
    24735, 25603, 26455, 27291, 28113, 28922, 29716, 30497, 31266, 32023, 32767,
};

// Entry i is about 16384 * 2^(i/32); the last would be 32768 and is held at 32767 to fit int16_t.
const int16_t G729Pow2Table[33] = {
    16384, 16743, 17109, 17484, 17867, 18258, 18658, 19066, 19484, 19911, 20347,
    20792, 21247, 21713, 22188, 22674, 23170, 23678, 24196, 24726, 25268, 25821,
    26386, 26964, 27554, 28158, 28774, 29405, 30048, 30706, 31379, 32066, 32767,
};

void FixedLog2(int32_t L, int16_t* exponent, int16_t* fraction) {
  // Zero and negative inputs give the same 0, 0 as L = 1.
  if (L <= 0) {
    *exponent = 0;
    *fraction = 0;
    return;
  }
  const int32_t k = Norm32(L);
  const int32_t m = L << k;  // L > 0 and k is its normalisation count: no overflow
  // m lies in [2^30, 2^31), so i is 0..31 and i + 1 stays inside the table. L = 3 gives k = 29, i
  // = 16, a = 0: exponent 1, fraction 19167, about 1.585.
  const int32_t i = (m >> 25) - 32;
  const int32_t a = (m >> 10) & 0x7fff;
  const int32_t ti = G729Log2Table[i];
  const int32_t tn = G729Log2Table[i + 1];
  *exponent = static_cast<int16_t>(30 - k);
  *fraction = static_cast<int16_t>((ti * 32768 - (ti - tn) * a) >> 15);
}

int32_t FixedPow2(int16_t exponent, int16_t fraction) { return FixedPow2Body(exponent, fraction); }

}  // namespace g729
