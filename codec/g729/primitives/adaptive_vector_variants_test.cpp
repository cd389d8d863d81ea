// Processor variants of the adaptive-codebook vector decoding: every lag and
// fraction, at quiet and loud amplitudes, on an exactly sized excitation
// buffer (AddressSanitizer sees any read outside it), gives the generic output.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/adaptive_codebook.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

TEST(AdaptiveVectorVariants, EveryLagAndFractionMatchesGeneric) {
  const int32_t maxSlot = HostMaxDispatchIndex();
  constexpr int32_t kLength = kG729ExcitationBufferLength;
  testing::Random r(1234);
  // 24000: too loud for the whole-call bound, mostly within each block's own.
  for (int32_t amplitude : {200, 3000, 12000, 24000, 32768}) {
    std::vector<int16_t> history(kLength);
    for (auto& v : history) v = static_cast<int16_t>(r.Range(-amplitude, amplitude - 1));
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

}  // namespace
}  // namespace g729
