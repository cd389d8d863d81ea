// Worked values of the fixed-point base-2 logarithm and power of two.
#include <gtest/gtest.h>

#include "codec/g729/kernels/fixed_log_pow.h"

namespace g729 {
namespace {

TEST(FixedLog2Values, Table) {
  const struct {
    int32_t x;
    int16_t exponent, fraction;
  } cases[] = {
      {0, 0, 0},           {-5, 0, 0},          {1, 0, 0},          {2, 1, 0},
      {3, 1, 19167},       {1 << 30, 30, 0},    {2147483647, 30, 32766},
      {1000000, 19, 30524}, {-2147483647 - 1, 0, 0},
  };
  for (const auto& c : cases) {
    // Non-zero fill values show that both outputs are written even when the expected result is 0.
    int16_t e = 0x5A5A, f = 0x5A5A;
    FixedLog2(c.x, &e, &f);
    EXPECT_EQ(e, c.exponent) << c.x;
    EXPECT_EQ(f, c.fraction) << c.x;
  }
}

TEST(FixedPow2Values, Table) {
  const struct {
    int16_t exponent, fraction;
    int32_t value;
  } cases[] = {
      {14, 0, 16384}, {14, 16384, 23170}, {14, 32767, 32766}, {0, 0, 1},
      {30, 0, 16384 << 16}, {29, 0, 16384 << 15}, {15, 0, 32768},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FixedPow2(c.exponent, c.fraction), c.value) << c.exponent << " " << c.fraction;
  }
  // Exponent 30: no shift and no rounding, the interpolated value itself.
  const int32_t l = G729Pow2Table[16] * 65536 - 2 * (G729Pow2Table[16] - G729Pow2Table[17]) * ((1000 * 32) & 0x7FFF);
  // The fraction 17384 splits into table index 16 and remainder 1000, which scaled by 32 is the
  // Q15 interpolation weight 32000.
  EXPECT_EQ(FixedPow2(30, 16 * 1024 + 1000), l);
}

// The end entries stop at 32767 because 1.0 in Q15 does not fit 16 bits.
TEST(FixedLogPowTables, TellingValues) {
  EXPECT_EQ(G729Log2Table[0], 0);
  EXPECT_EQ(G729Log2Table[16], 19167);
  EXPECT_EQ(G729Log2Table[32], 32767);
  EXPECT_EQ(G729Pow2Table[0], 16384);
  EXPECT_EQ(G729Pow2Table[16], 23170);
  EXPECT_EQ(G729Pow2Table[32], 32767);
}

}  // namespace
}  // namespace g729
