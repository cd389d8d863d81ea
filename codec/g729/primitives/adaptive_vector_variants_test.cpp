// Processor variants of the adaptive-codebook vector decoding: every lag and
// fraction, at quiet and loud amplitudes, on an exactly sized excitation
// buffer (AddressSanitizer sees any read outside it), gives the generic output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/adaptive_codebook.h"
#include "codec/g729/primitives/adaptive_vector_variants.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

// Excitation amplitudes of both tests; 24000 is too loud for the whole-call
// bound of the vector decoding and mostly within each block's own.
constexpr int32_t kAmplitudes[] = {200, 3000, 12000, 24000, 32768};

// n random excitation samples in -amplitude .. amplitude - 1.
std::vector<int16_t> RandomHistory(testing::Random* r, size_t n, int32_t amplitude) {
  std::vector<int16_t> history(n);
  for (auto& v : history) v = static_cast<int16_t>(r->Range(-amplitude, amplitude - 1));
  return history;
}

TEST(AdaptiveVectorVariants, EveryLagAndFractionMatchesGeneric) {
  const int32_t maxSlot = HostMaxDispatchIndex();
  constexpr int32_t kLength = kG729ExcitationBufferLength;
  testing::Random r(1234);
  for (int32_t amplitude : kAmplitudes) {
    const std::vector<int16_t> history = RandomHistory(&r, kLength, amplitude);
    for (int32_t lag = 18; lag <= 144; ++lag) {
      for (int32_t frac = -1; frac <= 1; ++frac) {
        const G729PitchDelay delay{static_cast<int16_t>(lag), static_cast<int16_t>(frac)};
        std::vector<int16_t> want = history;
        ASSERT_EQ(G729DecodeAdaptiveVector(&delay, want.data()), StatusOk);
        for (int32_t slot = 1; slot <= maxSlot; ++slot) {
          std::unique_ptr<int16_t[]> exc(new int16_t[kLength]);
          for (int32_t i = 0; i < kLength; ++i) exc[i] = history[static_cast<size_t>(i)];
          ASSERT_EQ(G729DecodeAdaptiveVector_Dispatch.CallSlot(slot, &delay, exc.get()), StatusOk);
          ASSERT_EQ(std::vector<int16_t>(exc.get(), exc.get() + kLength), want)
              << "slot " << slot << " lag " << lag << " frac " << frac << " amplitude " << amplitude;
        }
      }
    }
  }
  for (int32_t slot = 1; slot <= maxSlot; ++slot) {
    int16_t exc[kLength] = {};
    const G729PitchDelay bad{17, 0}, badFrac{40, 2};
    EXPECT_EQ(G729DecodeAdaptiveVector_Dispatch.CallSlot(slot, &bad, exc), StatusOutOfRange);
    EXPECT_EQ(G729DecodeAdaptiveVector_Dispatch.CallSlot(slot, &badFrac, exc), StatusOutOfRange);
    EXPECT_EQ(G729DecodeAdaptiveVector_Dispatch.CallSlot(slot, nullptr, exc), StatusNullPointer);
  }
}

// The three fractions of a lag in one pass: every lag at quiet and loud
// amplitudes, on a history of exactly the 154 samples before the subframe.
// Each slot takes the same lags (and refuses the same ones) as the generic
// kernel and gives its vectors, which are the ones G729DecodeAdaptiveVector
// writes.
TEST(AdaptiveVectorVariants, ThreeFractionsMatchGeneric) {
  const int32_t maxSlot = HostMaxDispatchIndex();
  constexpr int32_t kHistory = kG729ExcitationHistory;
  testing::Random r(4321);
  for (int32_t amplitude : kAmplitudes) {
    const std::vector<int16_t> history = RandomHistory(&r, kHistory, amplitude);
    int32_t taken = 0;
    for (int32_t lag = 18; lag <= 144; ++lag) {
      std::vector<int16_t> want(3 * 40, 7);
      const bool wantTaken = G729AdaptiveVectorFractions(lag, history.data(), want.data());
      if (wantTaken) {
        ++taken;
        static constexpr int16_t kFractions[3] = {0, -1, 1};
        for (int32_t i = 0; i < 3; ++i) {
          std::vector<int16_t> exc(kG729ExcitationBufferLength);
          std::copy(history.begin(), history.end(), exc.begin());
          const G729PitchDelay delay{static_cast<int16_t>(lag), kFractions[i]};
          ASSERT_EQ(G729DecodeAdaptiveVector(&delay, exc.data()), StatusOk);
          ASSERT_EQ(std::vector<int16_t>(exc.begin() + kHistory, exc.begin() + kHistory + 40),
                    std::vector<int16_t>(want.begin() + 40 * i, want.begin() + 40 * i + 40))
              << "lag " << lag << " fraction " << kFractions[i];
        }
      }
      for (int32_t slot = 1; slot <= maxSlot; ++slot) {
        std::unique_ptr<int16_t[]> exc(new int16_t[kHistory]);
        std::copy(history.begin(), history.end(), exc.get());
        std::vector<int16_t> got(3 * 40, 7);
        ASSERT_EQ(kAdaptiveVectorFractionsBuilds[slot](lag, exc.get(), got.data()), wantTaken)
            << "slot " << slot << " lag " << lag << " amplitude " << amplitude;
        ASSERT_EQ(got, want) << "slot " << slot << " lag " << lag << " amplitude " << amplitude;
      }
    }
    if (amplitude <= 12000) {
      EXPECT_EQ(taken, 144 - 50 + 1) << "amplitude " << amplitude;
    }
  }
}

}  // namespace
}  // namespace g729
