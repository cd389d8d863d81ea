// Index maps of the gain codebooks: each unmap table is the inverse of its map.
// The pre-selection thresholds lie midway between the rows that bound each
// search window, which checks the column each codebook is ordered by.
#include <gtest/gtest.h>

#include "codec/g729/primitives/tables_gain.h"

namespace g729 {
namespace {

template <size_t N>
void ExpectInverse(const int16_t (&map)[N], const int16_t (&unmap)[N]) {
  for (size_t i = 0; i < N; ++i) {
    ASSERT_GE(map[i], 0);
    ASSERT_LT(static_cast<size_t>(map[i]), N);
    EXPECT_EQ(unmap[map[i]], static_cast<int16_t>(i)) << "index " << i;
  }
}

TEST(GainTables, UnmapInvertsMap) {
  ExpectInverse(G729GainIndexMapA, G729GainIndexUnmapA);
  ExpectInverse(G729GainIndexMapB, G729GainIndexUnmapB);
}

// The search window of the first codebook is 4 rows and of the second 8:
// moving a window one row up is worth it once the optimum passes the middle
// of its first row and the row it gains. The first codebook is ordered by its
// fixed-codebook factor (Q13, thresholds Q14), the second by its pitch gain
// (Q14, thresholds Q15); the thresholds are rounded, hence the one unit.
TEST(GainTables, PreselectionThresholdsLieMidwayBetweenRows) {
  for (int i = 0; i < 4; ++i) {
    const int32_t sum = G729GainCodebookA[i][1] + G729GainCodebookA[i + 4][1];
    EXPECT_NEAR(G729GainThresholdsA[i], sum, 1) << "first codebook rows " << i << ", " << i + 4;
  }
  for (int j = 0; j < 8; ++j) {
    const int32_t sum = G729GainCodebookB[j][0] + G729GainCodebookB[j + 8][0];
    EXPECT_NEAR(G729GainThresholdsB[j], sum, 1) << "second codebook rows " << j << ", " << j + 8;
  }
  for (int i = 1; i < 8; ++i) EXPECT_GT(G729GainCodebookA[i][1], G729GainCodebookA[i - 1][1]) << i;
  for (int j = 1; j < 16; ++j) EXPECT_GT(G729GainCodebookB[j][0], G729GainCodebookB[j - 1][0]) << j;
}

}  // namespace
}  // namespace g729
