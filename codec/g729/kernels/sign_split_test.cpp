// The sign split of the two-pulse search in every build the host runs: the
// signs (zero counts as positive) and the magnitudes kept to 16 bits, with
// the correlations at every even misalignment.
#include <gtest/gtest.h>

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/multirate_kernels.h"
#include "codec/g729/primitives/multirate_search_variants.h"
#include "codec/g729/testing/slot_sharing.h"

namespace g729 {
namespace {

TEST(SignSplitKernel, EveryLevelHasABuildOfItsOwn) {
  testing::ExpectSlotSharing(kSignSplitBuilds, "kSignSplitBuilds");
}

TEST(SignSplitKernel, SignsAndMagnitudesInEveryBuildAtEveryEvenOffset) {
  int16_t source[48];
  for (int32_t i = 0; i < 48; ++i) {
    const int16_t edges[] = {0, -32768, 32767, -1, 1, -32767};
    source[i] = i < 6 ? edges[i] : static_cast<int16_t>((i * 7919 + 13) % 65536 - 32768);
  }
  for (int32_t offset = 0; offset < 8; ++offset) {
    const int16_t* d = source + offset;
    for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
      alignas(16) int16_t signs[40];
      alignas(16) int16_t magnitudes[40];
      kSignSplitBuilds[slot](d, signs, magnitudes);
      for (int32_t i = 0; i < 40; ++i) {
        const int32_t want = d[i] < 0 ? -d[i] : d[i];
        ASSERT_EQ(signs[i], d[i] < 0 ? -1 : 1) << DispatchSlotName(slot) << " at " << i;
        ASSERT_EQ(magnitudes[i], static_cast<int16_t>(want == 32768 ? -32768 : want))
            << DispatchSlotName(slot) << " at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace g729
