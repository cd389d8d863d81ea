// Processor builds of the tilt compensation, the tilt from an impulse
// response and the sum-based gain control against the generic bodies in every
// slot the host runs: both signs of the reflection coefficient at their
// extremes, loud samples of alternating sign (the 16-bit limits), calls in
// place, silent inputs and outputs, any carried gain.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/postfilter.h"
#include "codec/g729/testing/equivalence.h"
#include "codec/g729/testing/slot_sharing.h"

namespace g729 {
namespace {

// Every value comparison below would also pass if a slot merely held the generic body, so the
// sharing of bodies between slots is tested separately.
TEST(PostFilterTiltVariants, EverySlotHasItsOwnBody) {
  testing::ExpectRowSharing(G729TiltCompensation_Dispatch);
  testing::ExpectRowSharing(G729TiltFromImpulse_Dispatch);
  testing::ExpectRowSharing(G729PostFilterAgc_Dispatch);
}

// Only kinds 0 and 2 draw from r, so the order of calls decides which random samples a case gets.
// An unlisted kind yields the 20000, -10000 pattern.
std::vector<int16_t> Signal(testing::Random& r, int kind, size_t n) {
  std::vector<int16_t> v(n);
  for (size_t i = 0; i < n; ++i) {
    // With k = -32768 the two alternating patterns reach different limits. In kind 1, 32767 + 0.9
    // * 32768 already exceeds 16 bits, so the sum saturates. In kind 4, 20000 + 0.9 * 10000 =
    // 29000 still fits, and the division by 0.1 makes the output saturate.
    v[i] = kind == 0   ? r.Sample()
           : kind == 1 ? static_cast<int16_t>(i % 2 ? 32767 : -32768)
           : kind == 2 ? static_cast<int16_t>(r.Range(-300, 300))
           : kind == 3 ? int16_t{0}
                       : static_cast<int16_t>(i % 2 ? -10000 : 20000);
  }
  return v;
}

TEST(PostFilterTiltVariants, TiltCompensationMatchesGenericInEverySlot) {
  testing::Random r(41);
  // Small values sit on the rounding edge of mu: k = 1 and 2 give mu = 0 but still take the
  // scaling for positive k, 3 gives (3 * 6554 + 16384) >> 15 = 1, and -1 gives -1. The last two
  // check that only the low 16 bits count: they act as 5 and -4464.
  const int32_t ks[] = {-32768, -32767, -16384, -1, 0, 1, 2, 3, 16384, 32767, 65536 + 5, -70000};
  for (int32_t k : ks) {
    for (int kind = 0; kind < 5; ++kind) {
      const std::vector<int16_t> src = Signal(r, kind, 41);
      std::vector<int16_t> want(40, 0x5A5A), wantInPlace = src;
      ASSERT_EQ(G729TiltCompensation(k, src.data(), want.data()), StatusOk);
      // With dst equal to src, output i lands on src[i], which no later output reads, so a forward
      // pass still sees unfiltered input.
      ASSERT_EQ(G729TiltCompensation(k, wantInPlace.data(), wantInPlace.data()), StatusOk);
      for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
        std::vector<int16_t> got(40, 0x5A5A), inPlace = src;
        ASSERT_EQ(G729TiltCompensation_Dispatch.CallSlot(slot, k, src.data(), got.data()), StatusOk);
        ASSERT_EQ(G729TiltCompensation_Dispatch.CallSlot(slot, k, inPlace.data(), inPlace.data()),
                  StatusOk);
        EXPECT_EQ(got, want) << DispatchSlotName(slot) << " k " << k << " kind " << kind;
        EXPECT_EQ(inPlace, wantInPlace) << DispatchSlotName(slot) << " k " << k;
      }
    }
  }
  // The identity for k = 0 and the worked sample of the strongest negative k.
  const int16_t x[41] = {10000, 10000};
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    int16_t y[40];
    // Here mu = -29491, about -0.9, so a constant 10000 gives 1000 before the division by about
    // 0.1. The integer coefficients bring that back to 9999, not 10000.
    ASSERT_EQ(G729TiltCompensation_Dispatch.CallSlot(slot, -32768, x, y), StatusOk);
    EXPECT_EQ(y[0], 9999) << DispatchSlotName(slot);
    EXPECT_EQ(G729TiltCompensation_Dispatch.CallSlot(slot, 0, nullptr, y), StatusNullPointer);
    EXPECT_EQ(G729TiltCompensation_Dispatch.CallSlot(slot, 0, x, nullptr), StatusNullPointer);
  }
}

TEST(PostFilterTiltVariants, TiltFromImpulseMatchesGenericInEverySlot) {
  testing::Random r(43);
  for (int round = 0; round < 60; ++round) {
    const int kind = round % 5;
    // The offset gives the response a different kind from the signal, so a silent response meets a
    // quiet signal and a silent signal meets a loud response.
    std::vector<int16_t> h = Signal(r, (kind + 1) % 5, 20);
    // Only the first sample is replaced. The result is a true unit impulse, with no first-lag
    // correlation, when the response kind is silence, as in round 7.
    if (round % 7 == 0) h[0] = 4096;  // a plain impulse response
    const std::vector<int16_t> base = Signal(r, kind, 41);
    std::vector<int16_t> want = base;
    ASSERT_EQ(G729TiltFromImpulse(h.data(), want.data() + 1), StatusOk);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      std::vector<int16_t> got = base;
      ASSERT_EQ(G729TiltFromImpulse_Dispatch.CallSlot(slot, h.data(), got.data() + 1), StatusOk);
      // All 41 elements are compared, so a write to the sample before the subframe shows up too.
      EXPECT_EQ(got, want) << DispatchSlotName(slot) << " round " << round;
    }
  }
  int16_t h[20] = {}, s[41] = {};
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    EXPECT_EQ(G729TiltFromImpulse_Dispatch.CallSlot(slot, nullptr, s + 1), StatusNullPointer);
    EXPECT_EQ(G729TiltFromImpulse_Dispatch.CallSlot(slot, h, nullptr), StatusNullPointer);
  }
}

TEST(PostFilterTiltVariants, GainControlMatchesGenericInEverySlot) {
  testing::Random r(47);
  const int16_t carried[] = {16384, 0, 32767, -32768, -1, 9903, 410};
  for (int16_t previous : carried) {
    for (int inKind = 0; inKind < 5; ++inKind) {
      for (int outKind = 0; outKind < 5; ++outKind) {
        const std::vector<int16_t> in = Signal(r, inKind, 40);
        const std::vector<int16_t> out = Signal(r, outKind, 40);
        std::vector<int16_t> want = out;
        int16_t wantGain = previous;
        ASSERT_EQ(G729PostFilterAgc(in.data(), want.data(), &wantGain), StatusOk);
        for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
          // The samples and the gain are both updated in place, so each slot starts from fresh
          // copies.
          std::vector<int16_t> got = out;
          int16_t gain = previous;
          ASSERT_EQ(G729PostFilterAgc_Dispatch.CallSlot(slot, in.data(), got.data(), &gain), StatusOk);
          EXPECT_EQ(got, want) << DispatchSlotName(slot) << " in " << inKind << " out " << outKind
                               << " gain " << previous;
          EXPECT_EQ(gain, wantGain) << DispatchSlotName(slot);
        }
      }
    }
  }
  // A silent input lets the gain decay: 16384 falls to 9903 over a subframe.
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    std::vector<int16_t> in(40, 0), out(40, 1000);
    int16_t gain = 16384;
    ASSERT_EQ(G729PostFilterAgc_Dispatch.CallSlot(slot, in.data(), out.data(), &gain), StatusOk);
    EXPECT_EQ(gain, 9903) << DispatchSlotName(slot);
    // The gain steps before it scales: the first sample uses 16179, and (16179 * 1000 + 8192) >>
    // 14 = 987. The last uses the final 9903, which gives 604.
    EXPECT_EQ(out[0], 987);
    EXPECT_EQ(out[39], 604);
    EXPECT_EQ(G729PostFilterAgc_Dispatch.CallSlot(slot, nullptr, out.data(), &gain), StatusNullPointer);
    EXPECT_EQ(G729PostFilterAgc_Dispatch.CallSlot(slot, in.data(), out.data(), nullptr),
              StatusNullPointer);
  }
}

}  // namespace
}  // namespace g729
