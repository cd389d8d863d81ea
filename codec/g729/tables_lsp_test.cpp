/*
 * Checks the constant LSP and LPC tables in three ways: against literal rows, against relations
 * the tables must keep among themselves, and against closed formulas evaluated in double
 * precision. The quantiser tables get the first two, since no formula yields their rows; cosine,
 * slope and window entries are recomputed and must match exactly. The tests share nothing but
 * read-only tables, so their order does not matter.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "codec/g729/tables_lpc.h"
#include "codec/g729/tables_lsp.h"

namespace g729 {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Pins the first and last row of each speech codebook, so a row lost, added or swapped at either
// end shows up. The rows between are covered only by the consistency test.
TEST(LspTables, TellingValues) {
  const int16_t cb1Row0[10] = {1486, 2168, 3751, 9074, 12134, 13944, 17983, 19173, 21190, 21820};
  const int16_t cb1Row127[10] = {1721, 2577, 5553, 7195, 8651, 10686, 15069, 16953, 18703, 19929};
  const int16_t cb2Row0[10] = {-435, -815, -742, 1033, -518, 582, -1201, 829, 86, 385};
  const int16_t cb2Row31[10] = {-163, 674, -11, -886, 531, -1125, -265, -242, 724, 934};
  const int16_t fg0Row0[10] = {8421, 9109, 9175, 8965, 9034, 9057, 8765, 8775, 9106, 8673};
  const int16_t fg1Row3[10] = {3024, 1592, 940, 1631, 1723, 1579, 2034, 2084, 1913, 2601};
  const int16_t sum0[10] = {7798, 8447, 8205, 8293, 8126, 8477, 8447, 8703, 9043, 8604};
  const int16_t sum1[10] = {14585, 18333, 19772, 17344, 16426, 16459, 15155, 15220, 16043, 15708};
  const int16_t inv0[10] = {17210, 15888, 16357, 16183, 16516, 15833, 15888, 15421, 14840, 15597};
  const int16_t inv1[10] = {9202, 7320, 6788, 7738, 8170, 8154, 8856, 8818, 8366, 8544};
  for (int j = 0; j < 10; ++j) {
    EXPECT_EQ(G729LspCodebook1[0][j], cb1Row0[j]);
    EXPECT_EQ(G729LspCodebook1[127][j], cb1Row127[j]);
    EXPECT_EQ(G729LspCodebook2[0][j], cb2Row0[j]);
    EXPECT_EQ(G729LspCodebook2[31][j], cb2Row31[j]);
    EXPECT_EQ(G729LspMaPredictor[0][0][j], fg0Row0[j]);
    EXPECT_EQ(G729LspMaPredictor[1][3][j], fg1Row3[j]);
    EXPECT_EQ(G729LspMaPredictorSum[0][j], sum0[j]);
    EXPECT_EQ(G729LspMaPredictorSum[1][j], sum1[j]);
    EXPECT_EQ(G729LspMaPredictorSumInverse[0][j], inv0[j]);
    EXPECT_EQ(G729LspMaPredictorSumInverse[1][j], inv1[j]);
  }
}

TEST(LspTables, InternalConsistency) {
  // Every first-stage row is an ordered LSF vector inside (0, pi).
  for (const auto& row : G729LspCodebook1) {
    for (int j = 0; j < 10; ++j) {
      EXPECT_GT(row[j], 0);
      // 25736 is pi in Q13 rounded up (8192 * pi = 25735.93), so the largest value accepted,
      // 25735, still lies below pi.
      EXPECT_LT(row[j], 25736);
      if (j > 0) {
        EXPECT_GT(row[j], row[j - 1]);
      }
    }
  }
  for (int p = 0; p < 2; ++p) {
    for (int j = 0; j < 10; ++j) {
      // The predictor rows and the current-residual weight add up to 1.0:
      // after their rounding every column falls one to five units short of
      // it, never over, so a mistyped digit in any of the five shows here.
      int32_t total = G729LspMaPredictorSum[p][j];
      int32_t noise = G729SidMaPredictorSum[p][j];
      for (int k = 0; k < 4; ++k) {
        total += G729LspMaPredictor[p][k][j];
        noise += G729SidMaPredictor[p][k][j];
      }
      EXPECT_GE(total, 32768 - 5) << p << " " << j;
      EXPECT_LT(total, 32768) << p << " " << j;
      EXPECT_GE(noise, 32768 - 5) << p << " " << j;
      EXPECT_LT(noise, 32768) << p << " " << j;
      // The inverse weights are the reciprocals, in Q12.
      EXPECT_NEAR(G729LspMaPredictorSumInverse[p][j], 134217728.0 / G729LspMaPredictorSum[p][j], 3.0);
      // 134217728 is 2^27, the product of a Q15 weight and its Q12 inverse. The tolerance of 3
      // leaves room for rounding in the tables: the speech weight 7798 gives 17211.8, while the
      // table holds 17210.
      EXPECT_NEAR(G729SidMaPredictorSumInverse[p][j], 134217728.0 / G729SidMaPredictorSum[p][j], 3.0);
    }
  }
  // The cast truncates instead of rounding: element 0 is 25735.93 / 11 = 2339.6 and must be stored
  // as 2339.
  for (int j = 0; j < 10; ++j) EXPECT_EQ(G729LsfStartVector[j], static_cast<int16_t>(8192.0 * kPi * (j + 1) / 11));
}

TEST(LspTables, CosineAndSlopeTables) {
  // cos(0) would be 32768, one more than int16_t holds, so entry 0 is checked apart from the
  // formula.
  EXPECT_EQ(G729CosineTable[0], 32767);
  for (int k = 1; k < 64; ++k) EXPECT_EQ(G729CosineTable[k], std::lround(32768.0 * std::cos(kPi * k / 64))) << k;
  for (int k = 0; k < 64; ++k) {
    // 524288 is 2^15 * 2^12 / 2^8: Q15 cosine, shift of 12, 256 offsets per segment.
    EXPECT_EQ(G729CosineSlopeTable[k],
              std::lround(524288.0 * (std::cos(kPi * (k + 1) / 64) - std::cos(kPi * k / 64))))
        << k;
    // The inverse-cosine slope spans one segment of 512 units (shift 11).
    const int32_t c0 = k == 0 ? 32768 : G729CosineTable[k];
    // The table has no entry 64, so the last segment ends at cos(pi) = -32768.
    const int32_t c1 = k == 63 ? -32768 : G729CosineTable[k + 1];
    // 1048576 is 512 * 2^11. Segment 0 runs from 32768 to 32729, giving 1048576 / -39 = -26887;
    // starting from the stored 32767 would give -27594.
    EXPECT_EQ(G729AcosSlopeTable[k], std::lround(1048576.0 / (c1 - c0))) << k;
  }
  EXPECT_EQ(G729AcosSlopeTable[0], -26887);
  EXPECT_EQ(G729AcosSlopeTable[31], -652);
  EXPECT_EQ(G729CosineSlopeTable[0], -632);
  EXPECT_EQ(G729CosineSlopeTable[31], -25726);
}

TEST(LpcTables, AnalysisWindow) {
  EXPECT_EQ(G729AnalysisWindow[0], 2621);
  EXPECT_EQ(G729AnalysisWindow[239], 971);
  for (int n = 0; n < 200; ++n) {
    const double v = 32767.0 * (0.54 - 0.46 * std::cos(2 * kPi * n / 399));
    // Adding 0.5 before floor rounds to nearest: at n = 0, 32767 * 0.08 = 2621.36 becomes 2621.
    EXPECT_EQ(G729AnalysisWindow[n], static_cast<int16_t>(std::floor(v + 0.5))) << n;
  }
  for (int n = 200; n < 240; ++n) {
    const double v = 32767.0 * std::cos(2 * kPi * (n - 200) / 159);
    EXPECT_EQ(G729AnalysisWindow[n], static_cast<int16_t>(std::floor(v + 0.5))) << n;
  }
}

}  // namespace
}  // namespace g729
