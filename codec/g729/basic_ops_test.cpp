/*
 * Pins the scalar fixed-point helpers to exact results, mostly at the edges of their ranges. The
 * tests share no state and call the helpers directly with literal operands, so their order does
 * not matter. Saturating operations are expected to stop at the limits of their type, wrapping
 * ones to come back modulo 2^16 or 2^32, and division is also compared with a bit-by-bit reference
 * built inside its test.
 */
#include "codec/g729/basic_ops.h"

#include <gtest/gtest.h>

namespace g729 {
namespace {

TEST(BasicOps, Normalisation) {
  // The count is how far v can shift left before its sign would change: -16384 doubles to -32768
  // and still fits, so 1, while -16385 would need -32770, so 0. Zero has no such limit and is
  // defined as 0.
  const struct {
    int16_t v;
    int16_t n;
  } n16[] = {{0, 0}, {-1, 15}, {1, 14}, {16384, 0}, {32767, 0}, {-32768, 0}, {-16384, 1},
             {-16385, 0}, {8191, 2}, {-2, 14}, {64, 8}, {255, 7}, {256, 6}, {-129, 7}};
  for (const auto& c : n16) EXPECT_EQ(Norm16(c.v), c.n) << c.v;
  const struct {
    int32_t v;
    int16_t n;
  } n32[] = {{0, 0},        {-1, 31},         {1, 30},          {kMax32, 0},
             {kMin32, 0},   {1 << 30, 0},     {(1 << 30) - 1, 1}, {65535, 15},
             {65536, 14},   {-65536, 15},     {-65537, 14},     {3, 29}};
  for (const auto& c : n32) EXPECT_EQ(Norm32(c.v), c.n) << c.v;
}

TEST(BasicOps, RoundingAndSaturation) {
  // Rounding adds 0x8000 and keeps the high half. Here the sum would be 0x80000000, so it has to
  // saturate before the high half is taken.
  EXPECT_EQ(RoundTo16(0x7FFF8000), 32767);
  EXPECT_EQ(RoundTo16(kMax32), 32767);
  EXPECT_EQ(RoundTo16(0x7FFF7FFF), 32767);
  EXPECT_EQ(RoundTo16(0x00008000), 1);
  EXPECT_EQ(RoundTo16(0x00007FFF), 0);
  EXPECT_EQ(RoundTo16(kMin32), -32768);
  EXPECT_EQ(RoundTo16(-32768), 0);
  EXPECT_EQ(RoundTo16(-32769), -1);

  EXPECT_EQ(ShlSat32(1, 30), 1 << 30);
  EXPECT_EQ(ShlSat32(1, 31), kMax32);
  EXPECT_EQ(ShlSat32(-1, 31), kMin32);
  EXPECT_EQ(ShlSat32(-1, 100), kMin32);
  EXPECT_EQ(ShlSat32(0, 100), 0);
  EXPECT_EQ(ShlSat32(3, 30), kMax32);
  EXPECT_EQ(ShlSat32(-3, 29), -3 * (1 << 29));
  // A negative count shifts the other way: -5 right by one is -2.5, which floors to -3.
  EXPECT_EQ(ShlSat32(-5, -1), -3);
  EXPECT_EQ(Shr32(-5, 40), -1);
  EXPECT_EQ(Shr32(1, -40), kMax32);

  EXPECT_EQ(Negate16(-32768), 32767);
  EXPECT_EQ(Negate16(5), -5);
  EXPECT_EQ(Negate32(kMin32), kMax32);
  EXPECT_EQ(Abs16(-32768), 32767);
  EXPECT_EQ(Abs32(kMin32), kMax32);
  EXPECT_EQ(AddSat16(32767, 1), 32767);
  EXPECT_EQ(SubSat16(-32768, 1), -32768);
  EXPECT_EQ(AddSat32(kMax32, 1), kMax32);
  EXPECT_EQ(SubSat32(kMin32, 1), kMin32);
  // LMult doubles the product, so 2 * 2^30 = 2^31 is one too large and saturates.
  EXPECT_EQ(LMult(-32768, -32768), kMax32);
  EXPECT_EQ(LMult(16384, 16384), 1 << 29);
  EXPECT_EQ(LMac(kMax32, 1, 1), kMax32);
  EXPECT_EQ(MultQ15(-32768, -32768), 32767);
  // Half is added before the shift: (16384 + 16384) >> 15 is 1, and (-16384 + 16384) >> 15 is 0.
  EXPECT_EQ(MultRoundQ15(16384, 1), 1);
  EXPECT_EQ(MultRoundQ15(-16384, 1), 0);
  EXPECT_EQ(ShlSat16(16384, 1), 32767);
  EXPECT_EQ(ShlSat16(-16385, 1), -32768);
  EXPECT_EQ(Shr16(-1, 20), -1);
  EXPECT_EQ(ShrRound16(3, 1), 2);
  // Halves round upwards, so -1.5 becomes -1.
  EXPECT_EQ(ShrRound16(-3, 1), -1);
  EXPECT_EQ(ShrRound32(kMax32, 1), 1 << 30);
  EXPECT_EQ(Div16(1, 2), 16384);
  // Equal operands would give 32768 in Q15, which does not fit in 16 bits.
  EXPECT_EQ(Div16(5, 5), 32767);
  EXPECT_EQ(Div16(1, 3), 10922);
}

// The quotient is the one fifteen steps of restoring division give, across
// the whole range of divisors (every numerator for small ones, a spread of
// them for the rest).
TEST(BasicOps, Div16EqualsFifteenStepsOfRestoringDivision) {
  // Needs n < d, which keeps the remainder below d, so each step yields one quotient bit. For 1 /
  // 3 the bits alternate 0 and 1, giving 10922.
  const auto steps = [](int32_t n, int32_t d) {
    int32_t q = 0;
    for (int i = 0; i < 15; ++i) {
      q <<= 1;
      n <<= 1;
      if (n >= d) {
        n -= d;
        q += 1;
      }
    }
    return q;
  };
  for (int32_t d = 1; d <= 32767; d += d < 600 ? 1 : 97) {
    for (int32_t n = 1; n < d; n += d < 600 ? 1 : 61) {
      ASSERT_EQ(Div16(static_cast<int16_t>(n), static_cast<int16_t>(d)), steps(n, d)) << n << " / " << d;
    }
    // The stride of 61 can step over the largest numerator, so it is checked separately. For d = 1
    // the inner loop is empty and this checks 0 / 1.
    ASSERT_EQ(Div16(static_cast<int16_t>(d - 1), static_cast<int16_t>(d)), steps(d - 1, d)) << d;
  }
}

TEST(BasicOps, DefinedWrapAndShifts) {
  EXPECT_EQ(WrapAdd32(kMax32, 1), kMin32);
  EXPECT_EQ(WrapSub32(kMin32, 1), kMax32);
  EXPECT_EQ(WrapMul32(65536, 65536), 0);
  EXPECT_EQ(WrapMul32(-32768 * 2, 32768), kMin32);
  EXPECT_EQ(WrapNeg32(kMin32), kMin32);
  EXPECT_EQ(Wrap16(65535), -1);
  EXPECT_EQ(Wrap16(0x18000), -32768);
  // 0x4001 shifted by one is 0x8002, which reads as -32766.
  EXPECT_EQ(WrapShl16(0x4001, 1), -32766);
  EXPECT_EQ(WrapShl16(5, 16), 0);
  EXPECT_EQ(WrapShl32(1, 31), kMin32);
  EXPECT_EQ(WrapShl32(1, 32), 0);
  EXPECT_EQ(ShrArith32(kMin32, 31), -1);
  EXPECT_EQ(ShrArith32(kMin32, 200), -1);
  EXPECT_EQ(ShrArith32(kMax32, 31), 0);
  EXPECT_EQ(ShrArith64(-5, 63), -1);
  // Ties to even: 1.5 -> 2, 2.5 -> 2, 0.5 -> 0, -0.5 -> 0, -1.5 -> -2.
  EXPECT_EQ(ShrRoundEven64(3, 1), 2);
  EXPECT_EQ(ShrRoundEven64(5, 1), 2);
  EXPECT_EQ(ShrRoundEven64(1, 1), 0);
  EXPECT_EQ(ShrRoundEven64(-1, 1), 0);
  EXPECT_EQ(ShrRoundEven64(-3, 1), -2);
  EXPECT_EQ(ShrRoundEven64(7, 2), 2);
  EXPECT_EQ(ShrRoundEven64(6, 2), 2);
  EXPECT_EQ(ShrRoundEven64(10, 2), 2);
  EXPECT_EQ(ShrRoundEven64(14, 2), 4);
}

TEST(BasicOps, DoublePrecisionProducts) {
  EXPECT_EQ(SplitHigh(0x12345678), 0x1234);
  // The low part has 15 bits, so the lowest bit of the input is dropped. The round trip below is
  // exact because 0x12345678 is even.
  EXPECT_EQ(SplitLow(0x12345678), 0x5678 >> 1);
  EXPECT_EQ(SplitHigh(-1), -1);
  EXPECT_EQ(SplitLow(-1), 32767);
  EXPECT_EQ(ComposeHiLo(SplitHigh(0x12345678), SplitLow(0x12345678)), 0x12345678);
  // 0.5 * 0.5 = 0.25 in Q31.
  EXPECT_EQ(Mpy32(1 << 30, 1 << 30), 1 << 29);
  // -1 * -1 wraps to -2^31 (no saturation).
  EXPECT_EQ(Mpy32(kMin32, kMin32), kMin32);
  EXPECT_EQ(Mpy32By16(1 << 30, 16384), 1 << 29);
  EXPECT_EQ(Mpy32By16(kMin32, -32768), kMin32);
  EXPECT_EQ(Mpy32By16(0, 12345), 0);
}

}  // namespace
}  // namespace g729
