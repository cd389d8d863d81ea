/*
 * Checks the level conversions against values worked out by hand, including the clamps and the
 * zero cases. Comparisons use a tolerance where a logarithm or power gives no exact result.
 */
#include "runtime/audio_levels.h"

#include <gtest/gtest.h>

namespace {

TEST(AudioLevelsTest, PercentAndDecibels) {
  EXPECT_DOUBLE_EQ(50.0, LevelPercentInRange(5, 0, 10));
  EXPECT_DOUBLE_EQ(0.0, LevelPercentInRange(-5, 0, 10));
  EXPECT_DOUBLE_EQ(100.0, LevelPercentInRange(50, 0, 10));
  // Fifteen of the 60 units between -60 and 0: 25 percent.
  EXPECT_DOUBLE_EQ(25.0, LevelPercentInRange(-45, -60, 0));
  EXPECT_DOUBLE_EQ(0.0, LevelPercentInRange(3, 3, 3));

  EXPECT_DOUBLE_EQ(0.0, PercentToDecibels(100));
  EXPECT_NEAR(-6.0206, PercentToDecibels(50), 1e-4);
  EXPECT_DOUBLE_EQ(100.0, PercentToDecibels(0));
  // 100000 / 100 is 1000, and 20 * 3 gives 60. The next case would reach 160 and is cut to 100.
  EXPECT_NEAR(60.0, PercentToDecibels(100000), 1e-9);
  EXPECT_DOUBLE_EQ(100.0, PercentToDecibels(1e10));  // at most 100

  EXPECT_DOUBLE_EQ(100.0, DecibelsToPercent(0));
  EXPECT_NEAR(50.0, DecibelsToPercent(-6.0206), 1e-3);
  EXPECT_NEAR(10.0, DecibelsToPercent(-20), 1e-9);
  // The power is about 1e-48 here, so only the sign is checked.
  EXPECT_GE(DecibelsToPercent(-1000), 0.0);
}

TEST(AudioLevelsTest, RatiosAndAmplitudes) {
  EXPECT_DOUBLE_EQ(-90.0, RatioToDecibels(0, 32767));
  EXPECT_DOUBLE_EQ(-90.0, RatioToDecibels(0, 0));
  EXPECT_DOUBLE_EQ(0.0, RatioToDecibels(1234, 1234));
  EXPECT_NEAR(-20.0, RatioToDecibels(100, 1000), 1e-9);
  EXPECT_DOUBLE_EQ(0.0, RatioToDecibels(5, 0));
  EXPECT_DOUBLE_EQ(32767.0, DecibelsToAmplitude(0));
  EXPECT_NEAR(3276.7, DecibelsToAmplitude(-20), 1e-9);
}

TEST(AudioLevelsTest, ReduceByPercent) {
  struct Case {
    int value, percent, result;
  } cases[] = {
      {1000, 10, 900}, {-1000, 10, 900}, {1000, 0, 1000}, {1000, 100, 0},
      {7, 50, 4},  // 7 - truncate(3.5)
      {0, 50, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, ReduceByPercent(c.value, c.percent));
}

TEST(AudioLevelsTest, NextPowerOfTwo) {
  // Covers both sides of a power (256 and 257) and the last value that has an answer in 32 bits.
  struct Case {
    uint32_t n, power;
  } cases[] = {{0, 0},          {1, 1},          {2, 2},          {3, 4},
               {160, 256},      {256, 256},      {257, 512},      {0x80000000u, 0x80000000u},
               {0x80000001u, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.power, NextPowerOfTwo(c.n)) << c.n;
}

}  // namespace
