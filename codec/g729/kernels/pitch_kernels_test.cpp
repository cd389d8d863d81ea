/*
 * Checks the pitch search kernels on small synthetic signals whose results can be worked out by
 * hand. The excitation-based searches get a pointer into the middle of a buffer, because they read
 * backwards by the lag. Outputs are preset to marker values such as 0x5A5A or 9, so a refused or
 * empty call can be told from one that wrote a result. The lag-selection tests skip the
 * correlation step and build the corr array directly, four extra lags on each side of the range
 * included.
 */
#include "codec/g729/kernels/pitch_kernels.h"

#include <gtest/gtest.h>

#include <vector>

namespace g729 {
namespace {

TEST(VecMul32Test, LowHalfOfTheDoublePrecisionProduct) {
  // The first product is 0x3FFFFFFE, ending in -2: the halves give 2 * 0x7fff * 0x4000 =
  // 0x3FFF8000 plus 2 * 0x3FFF. A full 64-bit product shifted by 31 would end in -1. The second is
  // 0x8000, which reads as -32768 in 16 bits.
  const int32_t a[3] = {0x7fffffff, 0x10000, 0};
  const int32_t b[3] = {0x40000000, 0x40000000, 0x40000000};
  int16_t out[3] = {1, 1, 1};
  VecMul32(a, b, out, 3);
  EXPECT_EQ(out[0], -2);
  EXPECT_EQ(out[1], -32768);
  EXPECT_EQ(out[2], 0);
  int16_t untouched = 7;
  VecMul32(a, b, &untouched, 0);
  EXPECT_EQ(untouched, 7);
}

TEST(DecimatedDotProductTest, EvenSamplesOnlyAndSaturation) {
  std::vector<int16_t> x(223), y(223);
  for (int i = 0; i < 223; ++i) {
    // Odd samples are loud, so reading even one of them would change the sum at once.
    x[i] = static_cast<int16_t>(i % 2 ? 30000 : 3);
    y[i] = 5;
  }
  int32_t r = 0;
  EXPECT_EQ(G729DecimatedDotProduct(x.data(), y.data(), 1, &r), StatusOk);
  EXPECT_EQ(r, 30);
  // A count of 2 adds only index 1, which is odd, so the result stays 2 * 3 * 5 = 30.
  EXPECT_EQ(G729DecimatedDotProduct(x.data(), y.data(), 2, &r), StatusOk);
  EXPECT_EQ(r, 30);
  EXPECT_EQ(G729DecimatedDotProduct(x.data(), y.data(), 223, &r), StatusOk);
  // Indices 0, 2, ..., 222 make 112 products of 15.
  EXPECT_EQ(r, 2 * 112 * 15);
  std::vector<int16_t> loud(223, 32767), neg(223, -32768);
  EXPECT_EQ(G729DecimatedDotProduct(loud.data(), loud.data(), 223, &r), StatusOverflow);
  EXPECT_EQ(r, 2147483647);
  EXPECT_EQ(G729DecimatedDotProduct(loud.data(), neg.data(), 223, &r), StatusOverflow);
  EXPECT_EQ(r, -2147483647 - 1);
  r = 0x5A5A;
  // The count is bad here too: the null check comes first.
  EXPECT_EQ(G729DecimatedDotProduct(nullptr, y.data(), 0, &r), StatusNullPointer);
  EXPECT_EQ(G729DecimatedDotProduct(x.data(), y.data(), 0, &r), StatusBadLength);
  EXPECT_EQ(G729DecimatedDotProduct(x.data(), y.data(), 4, nullptr), StatusNullPointer);
  EXPECT_EQ(r, 0x5A5A);
}

TEST(OpenLoopSectionSearchTest, FlatAndEmptySections) {
  std::vector<int16_t> buf(223, 0);
  const int16_t* s = buf.data() + 143;
  int32_t maxCorr = 1, lag = 1;
  G729OpenLoopSectionSearch(s, 40, 80, 1, &maxCorr, &lag);
  // Every sum is 0, and the first lag of a tie wins.
  EXPECT_EQ(lag, 40);
  EXPECT_EQ(maxCorr, 0);
  G729OpenLoopSectionSearch(s, 80, 80, 2, &maxCorr, &lag);
  EXPECT_EQ(lag, 0);
  EXPECT_EQ(maxCorr, -2147483647 - 1);
}

TEST(ClosedLoopPitchReducedKernelTest, RangeRules) {
  std::vector<int16_t> exc(194, 100);
  std::vector<int16_t> x(40, 10);
  int32_t maxCorr = 0x5A5A, lag = 0x5A5A;
  G729ClosedLoopPitchReducedKernel(x.data(), exc.data() + 154, 40, 30, 29, &maxCorr, &lag);
  EXPECT_EQ(maxCorr, 0x5A5A);
  EXPECT_EQ(lag, 0x5A5A);
  G729ClosedLoopPitchReducedKernel(x.data(), exc.data() + 154, 40, 20, 29, &maxCorr, &lag);
  EXPECT_EQ(lag, 20);  // all equal: the smallest lag
  EXPECT_EQ(maxCorr, 2 * 40 * 1000);
  // At lag 25 this sample meets x[0] alone, so one product becomes 10 * 5000 and the other 39 stay
  // 1000.
  exc[154 - 25] = 5000;
  G729ClosedLoopPitchReducedKernel(x.data(), exc.data() + 154, 40, 25, 25, &maxCorr, &lag);
  EXPECT_EQ(lag, 25);
  EXPECT_EQ(maxCorr, 2 * (39 * 1000 + 50000));
}

TEST(ConvolveTest, StatusesAndSaturation) {
  int16_t x[40], h[40] = {}, y[40];
  for (int16_t& v : x) v = 32767;
  // 4096 is 1.0 at shift 12, so each output from y[1] on is the sum of two neighbouring inputs.
  h[0] = 4096;
  h[1] = 4096;
  ASSERT_EQ(G729Convolve(x, h, y, 40, 12), StatusOk);
  EXPECT_EQ(y[0], 32767);
  EXPECT_EQ(y[1], 32767);  // 2 * 32767 saturates
  // Unshifted, 32767 * 4096 fits 32 bits but not 16, so the final saturation is what shows.
  ASSERT_EQ(G729Convolve(x, h, y, 1, 0), StatusOk);
  EXPECT_EQ(y[0], 32767);
  EXPECT_EQ(G729Convolve(x, h, nullptr, 40, -1), StatusNullPointer);
  // Both shift and length are bad: the shift is reported.
  EXPECT_EQ(G729Convolve(x, h, y, 0, -1), StatusBadArgument);
  EXPECT_EQ(G729Convolve(x, h, y, 0, 12), StatusBadLength);
}

TEST(InterpolateCorrelationTest, CentreTapAndSymmetry) {
  int16_t p[10] = {};
  p[5] = 32767;  // p + 1 points four values before the integer lag
  EXPECT_EQ(G729InterpolateCorrelation(p + 1, 0), (32767 * 29519 + 16384) >> 15);
  // A symmetric neighbourhood interpolates equally at -1/3 and +1/3.
  int16_t q[10] = {0, 100, 200, 300, 400, 500, 400, 300, 200, 100};
  EXPECT_EQ(G729InterpolateCorrelation(q + 1, -1), G729InterpolateCorrelation(q + 1, 1));
}

TEST(ClosedLoopLagSelectTest, Cases) {
  struct Case {
    const char* name;
    int32_t flag, tMin, tMax;
    int32_t peakLag;        // lag given the value 20000 (0 = none)
    int32_t shoulderLag;    // lag given the value 30000 just outside the range (0 = none)
    int32_t lag, frac;
  } cases[] = {
      {"flat: largest lag, then -2/3", 1, 20, 29, 0, 0, 28, 1},
      {"no fraction above 84 in the first subframe", 0, 82, 88, 85, 0, 85, 0},
      {"fraction search at 84", 0, 80, 86, 84, 0, 84, 0},
      {"-2/3 at the lowest lag", 0, 20, 26, 20, 19, 19, 1},
      {"+2/3 at the highest lag", 1, 134, 143, 143, 144, 144, -1},
  };
  for (const Case& c : cases) {
    // The range holds tMax - tMin + 1 lags, plus four on each side for the interpolation.
    std::vector<int16_t> corr(c.tMax - c.tMin + 9, 0);
    const auto at = [&](int32_t t) -> int16_t& { return corr[t - (c.tMin - 4)]; };
    if (c.peakLag) at(c.peakLag) = 20000;
    // Larger than the peak, yet it cannot win the integer search because it lies outside the
    // range; it only pulls the fraction. With lag 20 and shoulder 19, 20 - 2/3 is reported as lag
    // 19, frac 1; likewise 143 + 2/3 becomes 144, frac -1.
    if (c.shoulderLag) at(c.shoulderLag) = 30000;
    int32_t frac = 9, lag = 9;
    G729ClosedLoopLagSelect(corr.data(), c.flag, c.tMin, c.tMax, &frac, &lag);
    EXPECT_EQ(lag, c.lag) << c.name;
    EXPECT_EQ(frac, c.frac) << c.name;
  }
}

// Second subframe at 6.4 kbit/s, range 50..59 (middle M = 55): a peak at
// lag L with a slightly smaller shoulder at L - 1 pulls the delay down by 1/3,
// one at L + 1 up by 1/3, where the fraction set of L allows it.
TEST(RestrictedLagSelectTest, FractionSetsAroundTheMiddle) {
  struct Case {
    int32_t peak;
    int32_t shoulder;  // -1 below, +1 above
    int32_t lag, frac;
  } cases[] = {
      {50, -1, 50, 0}, {52, 1, 52, 0},   // below M-2: no fractions
      {53, -1, 53, 0}, {53, 1, 53, 1},   // M-2: 0..+2/3 only
      {54, -1, 54, -1}, {55, 1, 55, 1},  // M-1, M: all five
      {56, -1, 56, -1}, {56, 1, 56, 0},  // M+1: -2/3..0 only
      {57, -1, 57, 0}, {59, 1, 59, 0},   // above M+1: none
  };
  for (const Case& c : cases) {
    std::vector<int16_t> corr(10 + 8, 0);
    // Index 0 stands for lag 46, four below tMin = 50.
    corr[c.peak - 46] = 20000;
    // Smaller than the peak, so the integer choice stays on the peak and only the fraction can
    // move.
    corr[c.peak + c.shoulder - 46] = 19000;
    int32_t frac = 9, lag = 9;
    G729RestrictedLagSelect(corr.data(), 50, 59, &frac, &lag);
    EXPECT_EQ(lag, c.lag) << c.peak << "/" << c.shoulder;
    EXPECT_EQ(frac, c.frac) << c.peak << "/" << c.shoulder;
  }
}

TEST(NormalizedCorrelationTest, OneLagWritesOneValue) {
  std::vector<int16_t> exc(194);
  // 37 and 200 share no factor, so no value repeats within the 194 samples and no other lag can
  // match the target exactly.
  for (int i = 0; i < 194; ++i) exc[i] = static_cast<int16_t>((i * 37) % 200 - 100);
  int16_t x[40], h[40] = {};
  for (int i = 0; i < 40; ++i) x[i] = exc[154 - 30 + i];
  // A single tap of 1.0 in Q12 leaves the delayed excitation unfiltered.
  h[0] = 4096;
  int16_t corr[2] = {0x5A5A, 0x5A5A};
  G729NormalizedCorrelation(exc.data() + 154, x, h, 30, 30, corr, 40);
  EXPECT_GT(corr[0], 0);
  EXPECT_EQ(corr[1], 0x5A5A);
  // The target equals the excitation at lag 30: that lag correlates best.
  int16_t all[11];
  G729NormalizedCorrelation(exc.data() + 154, x, h, 25, 35, all, 40);
  int best = 0;
  for (int i = 1; i < 11; ++i) {
    if (all[i] > all[best]) best = i;
  }
  EXPECT_EQ(25 + best, 30);
  // Lag 30 is the sixth of 25..35 here but the only lag of the first call: its value must not
  // depend on where the range starts.
  EXPECT_EQ(all[5], corr[0]);
}

TEST(NormalizedCorrelationTest, RefusesLengthsBeyondItsBufferAndEmptyRanges) {
  // The inputs are long enough even for the length of 160, so the refusal concerns the kernel's
  // work buffer, not these arrays.
  std::vector<int16_t> exc(400, 100);
  std::vector<int16_t> x(200, 50);
  std::vector<int16_t> h(200, 0);
  h[0] = 4096;
  struct Case {
    int32_t tLo, tHi, length;
    PrimitiveStatus status;
  };
  const Case cases[] = {
      {30, 30, 41, StatusBadLength}, {30, 30, 160, StatusBadLength}, {30, 30, 0, StatusBadLength},
      {30, 30, -1, StatusBadLength}, {31, 30, 40, StatusRangeError}, {30, 30, 40, StatusOk},
      {30, 30, 1, StatusOk},
  };
  for (const Case& c : cases) {
    int16_t corr[4] = {0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A};
    EXPECT_EQ(G729NormalizedCorrelation(exc.data() + 200, x.data(), h.data(), c.tLo, c.tHi, corr,
                                        c.length),
              c.status)
        << c.length;
    if (c.status != StatusOk) {
      EXPECT_EQ(corr[0], 0x5A5A) << c.length;
    }
  }
}

}  // namespace
}  // namespace g729
