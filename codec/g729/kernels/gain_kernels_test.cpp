// Gain kernels: logarithm/power tables, gain prediction and predictor
// updates, the optimal pitch gain and the gain-codebook search.
#include "codec/g729/kernels/gain_kernels.h"

#include <gtest/gtest.h>

#include "codec/g729/kernels/fixed_log_pow.h"
#include "codec/g729/primitives/tables_gain.h"

namespace g729 {
namespace {

// Arguments run from newest to oldest, as the kernels index the memory.
G729GainPredictorMemory Memory(int16_t a, int16_t b, int16_t c, int16_t d) {
  return G729GainPredictorMemory{{a, b, c, d}};
}

// Both tables end at 32767 because the exact end value, 32768, does not fit in 16 bits. Strict
// growth keeps each interpolation interval from being flat or reversed.
TEST(FixedLogPowTest, TablesEndsAndShape) {
  EXPECT_EQ(G729Log2Table[0], 0);
  EXPECT_EQ(G729Log2Table[1], 1455);
  EXPECT_EQ(G729Log2Table[32], 32767);
  EXPECT_EQ(G729Pow2Table[0], 16384);
  EXPECT_EQ(G729Pow2Table[32], 32767);
  for (int i = 1; i < 33; ++i) {
    EXPECT_GT(G729Log2Table[i], G729Log2Table[i - 1]);
    EXPECT_GT(G729Pow2Table[i], G729Pow2Table[i - 1]);
  }
}

TEST(FixedLogPowTest, Log2OfPowersOfTwoAndNonPositive) {
  struct Case {
    int32_t L;
    int16_t exponent, fraction;
  } cases[] = {{1, 0, 0}, {8192, 13, 0}, {16384, 14, 0}, {0x40000000, 30, 0}, {0, 0, 0}, {-5, 0, 0}};
  for (const Case& c : cases) {
    // Starting at -1 shows that zero results are really written, also for L <= 0.
    int16_t e = -1, f = -1;
    FixedLog2(c.L, &e, &f);
    EXPECT_EQ(e, c.exponent) << c.L;
    EXPECT_EQ(f, c.fraction) << c.L;
  }
  int16_t e = 0, f = 0;
  // The largest input must stay at exponent 30, with a fraction just under the table's last entry,
  // and not spill over to 31.
  FixedLog2(2147483647, &e, &f);
  EXPECT_EQ(e, 30);
  EXPECT_EQ(f, 32766);
}

TEST(FixedLogPowTest, Pow2AtExponent14StaysInMantissaRange) {
  EXPECT_EQ(FixedPow2(14, 0), 16384);
  // The step of 97 shares no factor with the 1024-wide table intervals, so the samples fall at
  // varying offsets inside them.
  for (int32_t fr = 0; fr < 32768; fr += 97) {
    const int32_t v = FixedPow2(14, static_cast<int16_t>(fr));
    EXPECT_GE(v, 16384);
    EXPECT_LE(v, 32767);
  }
}

// First case by hand: energy 0 gives logarithm 0, so d = 1042816 and the predicted energy is 32588
// in Q8. Times 5439 this is 177246132, whose integer part in Q23 is 21, hence the exponent 14 - 21
// = -7.
TEST(GainPredictTest, WorkedValues) {
  struct Case {
    G729GainPredictorMemory mem;
    int32_t energy;
    int16_t g0, q;
  } cases[] = {
      {Memory(0, 0, 0, 0), 0, 17922, -7},
      {Memory(-14336, -14336, -14336, -14336), 268435456, 22843, 12},
      {Memory(0, 0, 0, 0), 268435456, 25511, 8},
  };
  for (const Case& c : cases) {
    int16_t g0 = 0, q = 0;
    G729GainPredict(&c.mem, c.energy, &g0, &q);
    EXPECT_EQ(g0, c.g0) << c.energy;
    EXPECT_EQ(q, c.q) << c.energy;
  }
}

// Doubling 2^30 already exceeds 32 bits, so both energies saturate to the same L and must predict
// the same gain.
TEST(GainPredictTest, HugeEnergySaturatesInsteadOfGoingNegative) {
  const G729GainPredictorMemory mem = Memory(0, 0, 0, 0);
  int16_t g0a = 0, qa = 0, g0b = 0, qb = 0;
  G729GainPredict(&mem, 1 << 30, &g0a, &qa);
  G729GainPredict(&mem, 2147483647, &g0b, &qb);
  EXPECT_EQ(g0a, g0b);
  EXPECT_EQ(qa, qb);
  EXPECT_GE(g0a, 16384);
}

// L = 0, -7 and 131072 reach the saturated ends of the logarithm. 131072 is 16 times 8192, so the
// shift saturates to 32767 in Q13 and the stored value is 24659, not 24660.
TEST(GainPredictorUpdateTest, NewestValueFromCorrectionFactor) {
  struct Case {
    int32_t L;
    int16_t newest;
  } cases[] = {{8192, 0},      {16384, 6165},   {0, -24660},    {-7, -24660}, {131072, 24659},
               {9291, 1118},   {1516, -15007},  {41438, 14416}, {15884, 5888}, {8796, 631}};
  for (const Case& c : cases) {
    // Four distinct values expose a shift done in the wrong order; the oldest, 4, must drop out.
    G729GainPredictorMemory mem = Memory(1, 2, 3, 4);
    G729GainPredictorUpdate(&mem, c.L);
    EXPECT_EQ(mem.value[0], c.newest) << c.L;
    EXPECT_EQ(mem.value[1], 1);
    EXPECT_EQ(mem.value[2], 2);
    EXPECT_EQ(mem.value[3], 3);
  }
}

// The decoder rounds the code gain, the encoder truncates it.
TEST(CodeGainTest, DecoderRoundsEncoderTruncatesBothSaturate) {
  // In the first case 758 * 21278 = 16128724, and dividing by 2^(12 + 11) gives 1.92: rounding
  // yields 2, truncation 1.
  struct Case {
    int32_t t, g0, e;
    int16_t rounded, truncated;
  } cases[] = {
      {758, 21278, 12, 2, 1},        // 1.92: a quiet subframe keeps its gain of 1.0
      {758, 22406, 12, 2, 2},        // 2.02
      {1760, 22843, 12, 5, 4},       // 4.79
      {5000, 30000, 4, 4578, 4577},  // 4577.6 with no shift at all
      {100, 16384, 20, 0, 0},        // far below one step
      {32767, 32767, 0, 32767, 32767},
      {32767, 32767, -7, 32767, 32767},  // the largest predicted gain
  };
  for (const Case& c : cases) {
    EXPECT_EQ(G729CodeGainQ1(c.t, c.g0, c.e), c.rounded) << c.t << " " << c.g0 << " " << c.e;
    EXPECT_EQ(G729CodeGainQ1Truncated(c.t, c.g0, c.e), c.truncated)
        << c.t << " " << c.g0 << " " << c.e;
  }
}

// The mean rounds toward minus infinity: a sum of 1 gives 0, but a sum of -1 gives -1 and so
// -4097. In the first case -14336 - 4096 falls below the floor and is raised back to it. The
// full-scale case needs the sum held in more than 16 bits.
TEST(GainPredictorUpdateErasedTest, MeanLoweredByFourDecibels) {
  struct Case {
    G729GainPredictorMemory in, out;
  } cases[] = {
      {Memory(-14336, -14336, -14336, -14336), Memory(-14336, -14336, -14336, -14336)},
      {Memory(0, 0, 0, 0), Memory(-4096, 0, 0, 0)},
      {Memory(1, 0, 0, 0), Memory(-4096, 1, 0, 0)},
      {Memory(-1, 0, 0, 0), Memory(-4097, -1, 0, 0)},
      {Memory(32767, 32767, 32767, 32767), Memory(28671, 32767, 32767, 32767)},
  };
  for (const Case& c : cases) {
    G729GainPredictorMemory m = c.in;
    G729GainPredictorUpdateErased(&m);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.value[i], c.out.value[i]) << i;
  }
  // Repeated erasures settle at the floor.
  G729GainPredictorMemory m = Memory(10000, 10000, 10000, 10000);
  for (int i = 0; i < 40; ++i) G729GainPredictorUpdateErased(&m);
  EXPECT_EQ(m.value[0], -14336);
}

// One worked case: two signals of 40 samples, the expected coefficients in the order yy, yyExp,
// xy, xyExp, and the expected gain.
struct OptimalGainCase {
  const char* name;
  int16_t y0, x0;      // first sample (the rest as `fill`)
  int16_t yFill, xFill;
  G729GainCoefficients coeff;
  int16_t gain;
};

// In the last case both sums leave the 32-bit range. With y cut to 3000 the energy is 360000000
// and the cross sum 720000000; both mantissas round to 21973, with exponents 18 and 17. The
// quotient 16383 is then shifted right once to 8191, just under 0.5 in Q14. When x is 2y, the gain
// of 2.0 is held at 19661.
TEST(OptimalGainTest, WorkedCases) {
  const OptimalGainCase cases[] = {
      {"zero y", 0, 0, 0, 0, {16384, -15, 0, 15}, 0},
      {"x equals y", 1000, 1000, 0, 0, {31250, 5, 31250, 5}, 16384},
      {"x is 2y", 1000, 2000, 0, 0, {31250, 5, 31250, 6}, 19661},
      {"both rescaled", 12000, 6000, 12000, 6000, {21973, 18, 21973, 17}, 8191},
  };
  for (const OptimalGainCase& c : cases) {
    int16_t y[40], x[40];
    for (int i = 0; i < 40; ++i) {
      y[i] = i == 0 ? c.y0 : c.yFill;
      x[i] = i == 0 ? c.x0 : c.xFill;
    }
    G729GainCoefficients k{};
    int16_t gain = -1;
    G729OptimalGain(0, y, x, &k, &gain);
    EXPECT_EQ(k.yy, c.coeff.yy) << c.name;
    EXPECT_EQ(k.yyExp, c.coeff.yyExp) << c.name;
    EXPECT_EQ(k.xy, c.coeff.xy) << c.name;
    EXPECT_EQ(k.xyExp, c.coeff.xyExp) << c.name;
    EXPECT_EQ(gain, c.gain) << c.name;
  }
}

// The zero gain comes from the early return, yet the negative xy must still reach the caller
// through the coefficients.
TEST(OptimalGainTest, NegativeCorrelationGivesZeroGain) {
  int16_t y[40] = {}, x[40] = {};
  y[0] = 1000;
  x[0] = -1000;
  G729GainCoefficients k{};
  int16_t gain = -1;
  G729OptimalGain(0, y, x, &k, &gain);
  EXPECT_EQ(gain, 0);
  EXPECT_LT(k.xy, 0);
}

// A single nonzero weight isolates one error term: -1 on the second term favours the largest pitch
// gain, 1 on the first the smallest square. With all weights zero every distance ties at 0, so the
// first pair of the window stays. Returned indices count from the start of the tables, not of the
// window.
TEST(QuantizeGainKernelTest, WindowSearchCases) {
  struct Case {
    const char* name;
    int16_t hi[5];
    int32_t cand1, cand2, tame;
    uint16_t row, col;
  } cases[] = {
      {"largest pitch gain", {0, -1, 0, 0, 0}, 0, 0, 0, 2, 7},
      {"smallest pitch gain", {1, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
      {"all zero keeps start", {0, 0, 0, 0, 0}, 3, 5, 0, 3, 5},
      {"absolute columns", {0, -1, 0, 0, 0}, 4, 8, 0, 5, 15},
      {"tamed keeps below 16383", {0, -1, 0, 0, 0}, 4, 8, 1, 4, 9},
  };
  const int16_t lo[5] = {0, 0, 0, 0, 0};
  for (const auto& c : cases) {
    // 99 lies outside every window searched here, so an index left unwritten would fail the
    // comparison.
    uint16_t r = 99, k = 99;
    G729QuantizeGainKernel(20000, c.cand1, c.cand2, c.hi, lo, &r, &k, c.tame);
    EXPECT_EQ(r, c.row) << c.name;
    EXPECT_EQ(k, c.col) << c.name;
    // Checks the limit on the table entries themselves, independently of the expected indices.
    if (c.tame == 1) {
      EXPECT_LT(G729GainCodebookA[r][0] + G729GainCodebookB[k][0], 16383) << c.name;
    }
  }
}

}  // namespace
}  // namespace g729
