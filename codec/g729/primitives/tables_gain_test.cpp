// Index maps of the gain codebooks: each unmap table is the inverse of its map.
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

}  // namespace
}  // namespace g729
