// Processor builds of the comfort-noise excitation and the inverse square
// root against the generic bodies in every slot the host runs: every count up
// to 45 (groups of four and the plain tail), chained calls carrying the seed,
// the worked seeds, every seed's first group, and the inverse square root of
// the powers of two and their neighbours.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/comfort_noise.h"
#include "codec/g729/testing/slot_sharing.h"

namespace g729 {
namespace {

TEST(ComfortNoiseVariants, EverySlotHasItsOwnBody) {
  testing::ExpectRowSharing(G729ComfortNoiseExcitation_Dispatch);
  testing::ExpectRowSharing(G729InvSqrt32_Dispatch);
}

TEST(ComfortNoiseVariants, WorkedSeedsInEverySlot) {
  struct Case {
    int16_t seed;
    std::vector<int16_t> out;
    int16_t after;
  };
  // The lengths exercise different paths of the processor builds: eight samples are two groups of
  // four, four are one group, and a single sample is left to the plain generator. The last two
  // cases share a seed but end apart, at -16073 after 48 generator steps and at -24005 after 12.
  const Case cases[] = {{0, {536, -285, -773, 2, -106, 345, 234, -24}, -21216},
                        {11111, {114, -811, -162, 557}, -16073},
                        {11111, {114}, -24005}};
  for (const auto& c : cases) {
    // Slot 0 is included because the expected values are constants; the tests that compare against
    // generic output start at slot 1.
    for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
      int16_t seed = c.seed;
      std::vector<int16_t> out(c.out.size());
      ASSERT_EQ(G729ComfortNoiseExcitation_Dispatch.CallSlot(slot, &seed, out.data(),
                                                             static_cast<int32_t>(out.size())),
                StatusOk);
      EXPECT_EQ(out, c.out) << DispatchSlotName(slot);
      EXPECT_EQ(seed, c.after) << DispatchSlotName(slot);
    }
  }
}

TEST(ComfortNoiseVariants, EveryCountAndChainedCallsMatchGeneric) {
  for (int32_t seed0 : {0, 1, -1, 11111, -32768, 32767, 4660}) {
    for (int32_t count = 1; count <= 45; ++count) {
      int16_t wantSeed = static_cast<int16_t>(seed0);
      // Four marked elements follow the requested samples. Comparing whole vectors then also
      // catches a build that stores a full group of four where fewer samples are left.
      std::vector<int16_t> want(static_cast<size_t>(count) + 4, 0x5A5A);
      ASSERT_EQ(G729ComfortNoiseExcitation(&wantSeed, want.data(), count), StatusOk);
      for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
        int16_t seed = static_cast<int16_t>(seed0);
        std::vector<int16_t> got(static_cast<size_t>(count) + 4, 0x5A5A);
        ASSERT_EQ(G729ComfortNoiseExcitation_Dispatch.CallSlot(slot, &seed, got.data(), count),
                  StatusOk);
        EXPECT_EQ(got, want) << DispatchSlotName(slot) << " seed " << seed0 << " count " << count;
        EXPECT_EQ(seed, wantSeed) << DispatchSlotName(slot);
        // The same samples drawn in two calls, the seed carried between them.
        for (int32_t first : {1, 3, 6}) {
          // Without this the second call would get a count of 0 or less and return
          // StatusBadLength.
          if (first >= count) continue;
          int16_t s = static_cast<int16_t>(seed0);
          std::vector<int16_t> two(static_cast<size_t>(count) + 4, 0x5A5A);
          ASSERT_EQ(G729ComfortNoiseExcitation_Dispatch.CallSlot(slot, &s, two.data(), first), StatusOk);
          ASSERT_EQ(G729ComfortNoiseExcitation_Dispatch.CallSlot(slot, &s, two.data() + first,
                                                                 count - first),
                    StatusOk);
          EXPECT_EQ(two, want) << DispatchSlotName(slot) << " split at " << first;
          EXPECT_EQ(s, wantSeed);
        }
      }
    }
  }
  // The first group of four from every seed.
  for (int32_t s0 = -32768; s0 <= 32767; ++s0) {
    int16_t wantSeed = static_cast<int16_t>(s0);
    int16_t want[4];
    G729ComfortNoiseExcitation(&wantSeed, want, 4);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      int16_t seed = static_cast<int16_t>(s0);
      int16_t got[4];
      G729ComfortNoiseExcitation_Dispatch.CallSlot(slot, &seed, got, 4);
      // One combined assertion ends the test at the first bad seed, where separate expectations
      // could report thousands.
      ASSERT_TRUE(seed == wantSeed && got[0] == want[0] && got[1] == want[1] && got[2] == want[2] &&
                  got[3] == want[3])
          << DispatchSlotName(slot) << " seed " << s0;
    }
  }
}

TEST(ComfortNoiseVariants, ArgumentErrorsLeaveTheSeedInEverySlot) {
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    // The seed and the output hold recognisable values so that a write before the argument checks
    // would be seen.
    int16_t seed = 77;
    int16_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(G729ComfortNoiseExcitation_Dispatch.CallSlot(slot, nullptr, out, 4), StatusNullPointer);
    EXPECT_EQ(G729ComfortNoiseExcitation_Dispatch.CallSlot(slot, &seed, nullptr, 4), StatusNullPointer);
    EXPECT_EQ(G729ComfortNoiseExcitation_Dispatch.CallSlot(slot, &seed, out, 0), StatusBadLength);
    EXPECT_EQ(G729ComfortNoiseExcitation_Dispatch.CallSlot(slot, &seed, out, -4), StatusBadLength);
    EXPECT_EQ(seed, 77);
    EXPECT_EQ(out[0], 9);
    int32_t v = 5;
    EXPECT_EQ(G729InvSqrt32_Dispatch.CallSlot(slot, nullptr, 1), StatusNullPointer);
    EXPECT_EQ(G729InvSqrt32_Dispatch.CallSlot(slot, &v, 0), StatusBadLength);
    EXPECT_EQ(v, 5);
  }
}

TEST(ComfortNoiseVariants, InverseSquareRootMatchesGenericInEverySlot) {
  std::vector<int32_t> in = {0, -5, 1, 4, 2147483647, -2147483647 - 1, 1 << 30};
  for (int32_t b = 0; b < 31; ++b) {
    // 2^b - 1 and 2^b differ in normalisation count, which changes both the halving step and the
    // final shift. b stops at 30 because 2^31 does not fit int32_t.
    for (int32_t d : {-1, 0, 1}) in.push_back((int32_t{1} << b) + d);
  }
  // Fills the list up to 400 values. The unsigned product wraps by definition, and values from
  // 2^31 up turn negative on conversion and take the branch for inputs of 0 or less.
  for (uint32_t v = 12345; in.size() < 400; v = v * 2654435761u + 1) in.push_back(static_cast<int32_t>(v));
  std::vector<int32_t> want = in;
  ASSERT_EQ(G729InvSqrt32(want.data(), static_cast<int32_t>(want.size())), StatusOk);
  // Indices 2, 3 and 4 hold the inputs 1, 4 and 2147483647. Fixing their results keeps an error
  // shared by all builds from passing as agreement.
  EXPECT_EQ(want[2], 1073709056);
  EXPECT_EQ(want[3], 536854528);
  EXPECT_EQ(want[4], 23170);
  for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
    // The function overwrites its input, so each slot needs a new copy.
    std::vector<int32_t> got = in;
    ASSERT_EQ(G729InvSqrt32_Dispatch.CallSlot(slot, got.data(), static_cast<int32_t>(got.size())),
              StatusOk);
    EXPECT_EQ(got, want) << DispatchSlotName(slot);
  }
}

}  // namespace
}  // namespace g729
