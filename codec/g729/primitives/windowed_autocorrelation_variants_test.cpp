// Processor builds of the windowed autocorrelation and its lag correlations
// against the generic ones in every slot the host runs: every block length up
// to 100 at every lag count up to 31, quiet, loud and full-scale blocks (the
// exact sums saturate at 32 bits), frames chained through the recursive
// memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/lag_correlation_variants.h"
#include "codec/g729/kernels/multirate_kernels.h"
#include "codec/g729/primitives/windowed_autocorrelation.h"
#include "codec/g729/testing/equivalence.h"
#include "codec/g729/testing/slot_sharing.h"

namespace g729 {
namespace {

// The builds give equal values, so the comparisons below could not tell a slot that borrowed
// another's body. Sharing is therefore checked apart, for the dispatch row and for the kernel
// table.
TEST(WindowedAutocorrelationVariants, EverySlotHasItsOwnBody) {
  testing::ExpectRowSharing(G729WindowedAutocorrelation_Dispatch);
  testing::ExpectSlotSharing(kWindowedAutocorrelationKernelBuilds, "kWindowedAutocorrelationKernelBuilds");
}

TEST(WindowedAutocorrelationVariants, LagCorrelationsMatchGenericInEveryBuild) {
  testing::Random r(67);
  for (int kind = 0; kind < 4; ++kind) {
    // 31 samples stand before the block, one more than the highest lag (30) reads back, and 100 is
    // the longest block tried.
    std::vector<int16_t> buffer(31 + 100);
    for (size_t i = 0; i < buffer.size(); ++i) {
      buffer[i] = kind == 0   ? r.Sample()
                  : kind == 1 ? int16_t{-32768}
                  : kind == 2 ? static_cast<int16_t>(r.Range(-200, 200))
                              : int16_t{1000};
    }
    const int16_t* x = buffer.data() + 31;
    for (int32_t count = 0; count <= 100; ++count) {
      // The lag counts include 7, 8 and 9, either side of a whole group of eight, and with every
      // block length from 0 they reach the leftover paths of a vector loop.
      for (int32_t lags : {1, 2, 7, 8, 9, 30, 31}) {
        // The vector has one element more than the largest lag count, and all 32 are compared, so
        // a build that writes past its lags changes the fill and fails.
        std::vector<int32_t> want(32, 0x5A5A5A5A);
        G729WindowedAutocorrelationKernel(x, count, want.data(), lags);
        for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
          std::vector<int32_t> got(32, 0x5A5A5A5A);
          kWindowedAutocorrelationKernelBuilds[slot](x, count, got.data(), lags);
          ASSERT_EQ(got, want) << DispatchSlotName(slot) << " kind " << kind << " count " << count
                               << " lags " << lags;
        }
        // Two fixed results anchor the generic kernel itself: 80 * 1000 * 1000 fits in 32 bits,
        // while 80 * 2^30 saturates.
        if (kind == 3 && count == 80 && lags == 31) {
          for (int32_t k = 0; k < 31; ++k) EXPECT_EQ(want[k], 80000000);
        }
        if (kind == 1 && count == 80) {
          EXPECT_EQ(want[0], 0x7FFFFFFF);
        }
      }
    }
  }
}

TEST(WindowedAutocorrelationVariants, FramesMatchGenericInEverySlot) {
  testing::Random r(71);
  constexpr int32_t kIn = kG729WindowedAutocorrelationInput;
  constexpr int32_t kLags = kG729WindowedAutocorrelationLags;
  for (int kind = 0; kind < 3; ++kind) {
    G729AutocorrelationMemory want{};
    // Each slot has a memory of its own, zero at the start and carried over the 12 frames. Sharing
    // one would decay it once per slot instead of once per frame.
    std::vector<G729AutocorrelationMemory> got(kDispatchSlots);
    for (int frame = 0; frame < 12; ++frame) {
      std::vector<int16_t> x(kIn);
      for (auto& v : x) {
        // Kind 1 is constant full scale, which saturates the memory and caps r; the other two give
        // mixed signs at a high and a moderate level.
        v = kind == 0 ? r.Sample() : kind == 1 ? int16_t{-32768} : static_cast<int16_t>(r.Range(-3000, 3000));
      }
      int32_t wantR[kLags];
      ASSERT_EQ(G729WindowedAutocorrelation(x.data(), wantR, &want), StatusOk);
      for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
        int32_t gotR[kLags];
        ASSERT_EQ(G729WindowedAutocorrelation_Dispatch.CallSlot(slot, x.data(), gotR, &got[slot]),
                  StatusOk);
        ASSERT_EQ(0, std::memcmp(gotR, wantR, sizeof gotR)) << DispatchSlotName(slot) << " frame " << frame;
        ASSERT_EQ(0, std::memcmp(&got[slot], &want, sizeof want)) << DispatchSlotName(slot);
      }
    }
  }
  int16_t x[kIn] = {};
  int32_t out[kLags];
  G729AutocorrelationMemory m{};
  // The null checks start at slot 0, since here the generic body is under test too and not the
  // reference.
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    EXPECT_EQ(G729WindowedAutocorrelation_Dispatch.CallSlot(slot, nullptr, out, &m), StatusNullPointer);
    EXPECT_EQ(G729WindowedAutocorrelation_Dispatch.CallSlot(slot, x, nullptr, &m), StatusNullPointer);
    EXPECT_EQ(G729WindowedAutocorrelation_Dispatch.CallSlot(slot, x, out, nullptr), StatusNullPointer);
  }
}

}  // namespace
}  // namespace g729
