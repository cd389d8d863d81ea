#include "codec/g729/kernels/postfilter_kernels.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "codec/g729/kernels/lag_max_correlation.h"

namespace g729 {
namespace {

// ---- Lag search ------------------------------------------------------------------

TEST(LagMaxCorrelation, TiesKeepTheSmallestLagAndTheMaximumIsDoubled) {
  std::vector<int16_t> buf(200, 100);
  const int16_t* x = buf.data() + 150;
  int32_t max = 0, lag = 0;
  ASSERT_EQ(G729LagMaxCorrelation(x, 40, 20, 30, &max, &lag), StatusOk);
  EXPECT_EQ(lag, 20);
  EXPECT_EQ(max, 2 * 40 * 100 * 100);
}

TEST(LagMaxCorrelation, PicksThePeriodOfAPeriodicSignal) {
  std::vector<int16_t> buf(240);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<int16_t>((i % 37) * 300 - 5000);
  int32_t max = 0, lag = 0;
  ASSERT_EQ(G729LagMaxCorrelation(buf.data() + 160, 80, 20, 143, &max, &lag), StatusOk);
  EXPECT_EQ(lag, 37);
}

TEST(LagMaxCorrelation, SaturatesTheReportedValueButComparesRawSums) {
  // Twenty products 8192 * 8192 give a raw sum of 1342177280: reported as
  // 0x7FFFFFFF.
  std::vector<int16_t> buf(100, 0);
  int16_t* x = buf.data() + 50;
  for (int i = 0; i < 20; ++i) {
    x[i] = 8192;
    x[i - 10] = 8192;
  }
  int32_t max = 0, lag = 0;
  ASSERT_EQ(G729LagMaxCorrelation(x, 40, 10, 10, &max, &lag), StatusOk);
  EXPECT_EQ(lag, 10);
  EXPECT_EQ(max, 0x7FFFFFFF);
  // Forty products 32767 * 32767 wrap to -2621400, doubled -5242800.
  std::vector<int16_t> loud(100, 32767);
  ASSERT_EQ(G729LagMaxCorrelation(loud.data() + 50, 40, 5, 5, &max, &lag), StatusOk);
  EXPECT_EQ(max, -5242800);
}

TEST(LagMaxCorrelation, EmptyRangeAndArgumentChecks) {
  std::array<int16_t, 60> buf{};
  int32_t max = 7, lag = 7;
  ASSERT_EQ(G729LagMaxCorrelation(buf.data() + 50, 5, 9, 8, &max, &lag), StatusOk);
  EXPECT_EQ(max, static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(lag, 0);
  max = lag = 7;
  EXPECT_EQ(G729LagMaxCorrelation(nullptr, 5, 1, 2, &max, &lag), StatusNullPointer);
  EXPECT_EQ(G729LagMaxCorrelation(buf.data() + 50, 5, 1, 2, nullptr, &lag), StatusNullPointer);
  EXPECT_EQ(G729LagMaxCorrelation(buf.data() + 50, 5, 1, 2, &max, nullptr), StatusNullPointer);
  EXPECT_EQ(G729LagMaxCorrelation(buf.data() + 50, 0, 1, 2, &max, &lag), StatusBadLength);
  EXPECT_EQ(max, 7);
  EXPECT_EQ(lag, 7);
}

// ---- In-place pre-emphasis -----------------------------------------------------------

struct PreEmphasisCase {
  int32_t g;
  int16_t memory;
  std::vector<int16_t> in;
  std::vector<int16_t> out;
  int16_t memoryOut;
};

TEST(PreEmphasisInPlace, Table) {
  const PreEmphasisCase cases[] = {
      {16384, 100, {200, 300, 400}, {150, 200, 250}, 400},
      {16384, 0, {-3, 10}, {-3, 12}, 10},
      {16384, -7, {5}, {9}, 5},
      {0, 1234, {1, -2, 3}, {1, -2, 3}, 3},
      // Loud samples of opposite sign: the subtractions saturate instead of
      // wrapping to (6555, -6555).
      {26214, 32767, {-32768, 32767}, {-32768, 32767}, 32767},
  };
  for (const auto& c : cases) {
    std::vector<int16_t> sig = c.in;
    int16_t mem = c.memory;
    ASSERT_EQ(G729PreEmphasisInPlace(c.g, sig.data(), static_cast<int32_t>(sig.size()), &mem),
              StatusOk);
    EXPECT_EQ(sig, c.out) << "g " << c.g;
    EXPECT_EQ(mem, c.memoryOut) << "g " << c.g;
  }
}

TEST(PreEmphasisInPlace, ChecksWriteNothing) {
  int16_t sig[2] = {11, 22};
  int16_t mem = 5;
  EXPECT_EQ(G729PreEmphasisInPlace(100, sig, 0, &mem), StatusBadLength);
  EXPECT_EQ(G729PreEmphasisInPlace(100, sig, 0, nullptr), StatusNullPointer);
  EXPECT_EQ(G729PreEmphasisInPlace(100, nullptr, 2, &mem), StatusNullPointer);
  EXPECT_EQ(sig[0], 11);
  EXPECT_EQ(sig[1], 22);
  EXPECT_EQ(mem, 5);
}

// ---- Gain control kernels -----------------------------------------------------------

// The generic gain control's scaling step: rounded Q14 products of the gains,
// saturated; scale 0 adds no rounding term.
TEST(VecMulScaled16InPlace, RoundsShiftsAndSaturates) {
  struct Case {
    int16_t factor, value;
    int32_t scale;
    int16_t want;
  };
  const Case cases[] = {
      {16384, 1000, 14, 1000},     {16179, 1000, 14, 987},   {3, 5, 1, 8},
      {2, 20000, 0, 32767},        {2, -20000, 0, -32768},   {-32768, -32768, 14, 32767},
      {-32768, -32768, 15, 32767}, {32767, 32767, 14, 32767}, {-1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    int16_t v = c.value;
    ASSERT_EQ(VecMulScaled16InPlace(&c.factor, &v, 1, c.scale), StatusOk);
    EXPECT_EQ(v, c.want) << c.factor << " x " << c.value << " >> " << c.scale;
  }
}

TEST(VecMulScaled16InPlace, RefusalsWriteNothing) {
  const int16_t factors[2] = {16384, 16384};
  int16_t values[2] = {7, 9};
  EXPECT_EQ(VecMulScaled16InPlace(nullptr, values, 2, 14), StatusNullPointer);
  EXPECT_EQ(VecMulScaled16InPlace(factors, nullptr, 2, 14), StatusNullPointer);
  EXPECT_EQ(VecMulScaled16InPlace(nullptr, values, 0, -1), StatusNullPointer);
  EXPECT_EQ(VecMulScaled16InPlace(factors, values, 0, 14), StatusBadLength);
  EXPECT_EQ(VecMulScaled16InPlace(factors, values, -3, 14), StatusBadLength);
  EXPECT_EQ(VecMulScaled16InPlace(factors, values, 2, -1), StatusScaleRange);
  EXPECT_EQ(values[0], 7);
  EXPECT_EQ(values[1], 9);
}

TEST(PostFilterAgcEnergyGain, Table) {
  struct Case {
    int32_t eOut, eIn;
    int16_t g0;
  };
  const Case cases[] = {
      // Equal levels give 410 (409.6 rounded), so a gain of 4096 stays
      // 4096: 29491 * 4096 >> 15 = 3686, and 3686 + 410 = 4096.
      {4194304, 4194304, 410}, {1000000, 1000000, 410}, {1000000, 4000000, 819},
      {4000000, 1000000, 205}, {123456, 0, 0},           {0x40000000, 1, 18},
  };
  for (const auto& c : cases) {
    int16_t g0 = -1;
    G729PostFilterAgcEnergyGain(c.eOut, c.eIn, &g0);
    EXPECT_EQ(g0, c.g0) << c.eOut << " " << c.eIn;
  }
}

TEST(PostFilterAgcEnergyGain, AMuchQuieterOutputGivesTheLargestIncrementNotAWrappedOne) {
  int16_t g0 = 0;
  G729PostFilterAgcEnergyGain(1, 0x7FFFFFFF, &g0);
  EXPECT_EQ(g0, (32767 * 3276 + 16384) >> 15);
}

TEST(PostFilterAgcEnergyScale, GainRampFromUnity) {
  std::array<int16_t, 40> sig;
  sig.fill(1000);
  int16_t gain = 4096;
  G729PostFilterAgcEnergyScale(sig.data(), 409, &gain);
  // The gain step 0.9 * gain is rounded: 4095 holds for a while (0.9 * 4095
  // = 3685.5 rounds up), so the decay from 4096 is slower than truncated.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(sig[i], 999) << i;
  EXPECT_EQ(gain, 4094);
}

TEST(PostFilterAgcEnergyScale, GainRampFromZero) {
  std::array<int16_t, 40> sig;
  sig.fill(1000);
  int16_t gain = 0;
  G729PostFilterAgcEnergyScale(sig.data(), 409, &gain);
  const int16_t first[4] = {99, 189, 270, 343};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sig[i], first[i]) << i;
  EXPECT_EQ(sig[39], 983);
  EXPECT_EQ(gain, 4028);
}

TEST(PostFilterAgcEnergyScale, LoudSamplesSaturateInsteadOfWrapping) {
  std::array<int16_t, 40> sig;
  sig.fill(8000);
  int16_t gain = 32767;
  G729PostFilterAgcEnergyScale(sig.data(), 3276, &gain);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(sig[i], 32767) << i;
  std::array<int16_t, 40> neg;
  neg.fill(-8000);
  gain = 32767;
  G729PostFilterAgcEnergyScale(neg.data(), 3276, &gain);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(neg[i], -32768) << i;
  // An increment that would push the gain past 16 bits holds it at 32767.
  std::array<int16_t, 40> small;
  small.fill(1);
  gain = 32767;
  G729PostFilterAgcEnergyScale(small.data(), 8000, &gain);
  EXPECT_EQ(gain, 32767);
}

// ---- Reduced long-term post-filter kernel -------------------------------------------------

struct Residual {
  std::array<int16_t, 183> buf{};
  int16_t* x() { return buf.data() + 143; }
};

TEST(LongTermPostFilterReducedKernel, SilentSubframeIsCopied) {
  Residual r;
  std::array<int16_t, 40> y;
  y.fill(77);
  G729LongTermPostFilterReducedKernel(60, r.x(), y.data());
  for (int16_t v : y) EXPECT_EQ(v, 0);
}

TEST(LongTermPostFilterReducedKernel, SilentPastLeavesThePresentAtFullWeight) {
  Residual r;  // silent past, loud present: nothing to predict from
  for (int i = 0; i < 40; ++i) r.x()[i] = static_cast<int16_t>(i % 2 ? 3000 : -2000);
  std::array<int16_t, 40> y{};
  G729LongTermPostFilterReducedKernel(60, r.x(), y.data());
  // The two weighted products are summed and rounded once.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(y[i], (r.x()[i] * 32767 + 16384) >> 15) << i;
}

TEST(LongTermPostFilterReducedKernel, PitchGainAboveOneUsesTheFixedWeights) {
  Residual r;
  for (int i = -143; i < 0; ++i) r.x()[i] = 1000;
  for (int i = 0; i < 40; ++i) r.x()[i] = 2000;
  std::array<int16_t, 40> y{};
  // Every lag of 57..63 correlates equally: the smallest wins; the present is
  // twice the past, so the weights are 21846 and 10922 (1/3 truncated, the
  // two adding up to 1.0): (2000 * 21846 + 1000 * 10922 + 2^14) >> 15 = 1667.
  G729LongTermPostFilterReducedKernel(60, r.x(), y.data());
  for (int i = 0; i < 40; ++i) EXPECT_EQ(y[i], 1667) << i;
}

// The reduced kernel's output for a constant past (the 143 history samples)
// and a constant present subframe, at lag 60.
std::array<int16_t, 40> FilterConstantPastAndPresent(int16_t past, int16_t present) {
  Residual r;
  for (int i = -143; i < 0; ++i) r.x()[i] = past;
  for (int i = 0; i < 40; ++i) r.x()[i] = present;
  std::array<int16_t, 40> y{};
  G729LongTermPostFilterReducedKernel(60, r.x(), y.data());
  return y;
}

TEST(LongTermPostFilterReducedKernel, PitchGainAboveOneWeighsTheDelayedSamplesAThird) {
  // The present x and the past p (both constant, the past smaller so the
  // gain is above one); with weights of 21845 and 10923 each output would be
  // one unit nearer zero.
  struct Case {
    int16_t present, past, expected;
  };
  // (x * 21846 + p * 10922 + 2^14) >> 15
  const Case cases[] = {{20000, 9000, 16334}, {-20000, -9000, -16334}, {32767, 16, 21851}};
  for (const Case& c : cases) {
    const std::array<int16_t, 40> y = FilterConstantPastAndPresent(c.past, c.present);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(y[i], c.expected) << c.present << " " << c.past << " " << i;
  }
}

TEST(LongTermPostFilterReducedKernel, SearchReadsTheResidualAtARoundedQuarter) {
  // A loud past and a near-silent present. The search sees the residual at a
  // quarter rounded to the nearest, halves up: -2 and -1 give 0 (nothing to
  // correlate, the present is kept), 1 and 2 give 0 and 1, -3 gives -1. A
  // truncated quarter would read -2 and -1 as -1 too, correlate them with the
  // past and pull the output towards it (-4 and -3 for the first two cases).
  struct Case {
    int16_t past, present, expected;
  };
  const Case cases[] = {{-400, -2, -2}, {-400, -1, -1}, {400, 1, 1}, {400, 2, 4}, {-400, -3, -5}};
  for (const Case& c : cases) {
    const std::array<int16_t, 40> y = FilterConstantPastAndPresent(c.past, c.present);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(y[i], c.expected) << c.past << " " << c.present << " " << i;
  }
}

TEST(LongTermPostFilterReducedKernel, EqualPastAndPresentMixAboutAThird) {
  Residual r;
  for (int i = -143; i < 40; ++i) r.x()[i] = static_cast<int16_t>(((i + 143) % 50) * 200 - 5000);
  std::array<int16_t, 40> y{};
  G729LongTermPostFilterReducedKernel(50, r.x(), y.data());
  // With the present equal to the past one period back the output is the
  // weighted mean of two equal values: within two units of the input.
  for (int i = 0; i < 40; ++i) EXPECT_NEAR(y[i], r.x()[i], 2) << i;
}

TEST(LongTermPostFilterReducedKernel, FullScaleCorrelationsSaturateRatherThanWrap) {
  // Forty products of 8191 * 8191, doubled, pass 2^31: every lag's
  // correlation is clipped at its largest value (a wrapped sum would be
  // negative and switch the filter off). The smallest lag wins; cmax, en and
  // en0 are all 32767, so the weights are 21845 and 10922, and the output
  // (32767 * 32767 + 2^14) >> 15.
  Residual r;
  r.buf.fill(32767);
  std::array<int16_t, 40> y{};
  G729LongTermPostFilterReducedKernel(60, r.x(), y.data());
  for (int i = 0; i < 40; ++i) EXPECT_EQ(y[i], 32766) << i;
}

TEST(LongTermPostFilterReducedKernel, FullScaleResidualStaysInRange) {
  Residual r;
  for (int i = -143; i < 40; ++i) r.x()[i] = static_cast<int16_t>(i % 2 ? 32767 : -32768);
  std::array<int16_t, 40> y{};
  G729LongTermPostFilterReducedKernel(144, r.x(), y.data());
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ((y[i] < 0), (r.x()[i] < 0)) << i;  // no sign flip from a wrapped energy or sum
  }
}

}  // namespace
}  // namespace g729
