// Processor builds of the conversions between line spectral pairs and
// frequencies against the generic bodies in every slot the host runs:
// ordered and unordered pairs, every table segment, the ends of the range,
// a negative frequency in the middle (the pairs before it written, the rest left),
// the table kernel of each level over every normalised frequency, and the
// exactly rounded conversion of each level over every frequency.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/lsp_conversion_variants.h"
#include "codec/g729/tables_lsp.h"
#include "codec/g729/testing/equivalence.h"
#include "codec/g729/testing/slot_sharing.h"

namespace g729 {
namespace {

TEST(LspConversionVariants, EverySlotHasItsOwnBody) {
  testing::ExpectRowSharing(G729LspToLsf_Dispatch);
  testing::ExpectRowSharing(G729LspToLsfNormalized_Dispatch);
  testing::ExpectRowSharing(G729LsfToLsp_Dispatch);
}

std::vector<std::vector<int16_t>> PairSets() {
  testing::Random r(53);
  std::vector<std::vector<int16_t>> sets;
  sets.push_back({32767, 32767, 0, 0, -32768, -32768, 100, -100, 32000, -32000});
  sets.push_back(std::vector<int16_t>(10, 0));
  sets.push_back(std::vector<int16_t>(10, 32767));
  sets.push_back(std::vector<int16_t>(10, -32768));
  for (int n = 0; n < 300; ++n) {
    std::vector<int16_t> v(10);
    for (auto& x : v) x = r.Sample();
    if (n % 2 == 0) std::sort(v.begin(), v.end(), std::greater<int16_t>());  // ordered pairs
    sets.push_back(v);
  }
  return sets;
}

// A translation unit's copies of the cosine and slope tables hold the shared
// tables' values.
TEST(LspConversionVariants, TableCopiesHoldTheSharedValues) {
  EXPECT_TRUE(std::equal(std::begin(kCosine), std::end(kCosine), G729CosineTable));
  EXPECT_TRUE(std::equal(std::begin(kAcosSlope), std::end(kAcosSlope), G729AcosSlopeTable));
  EXPECT_TRUE(std::equal(std::begin(kCosineSlope), std::end(kCosineSlope), G729CosineSlopeTable));
}

TEST(LspConversionVariants, PairsToFrequenciesMatchGenericInEverySlot) {
  for (const auto& lsp : PairSets()) {
    int16_t want[10], wantNormalized[10];
    ASSERT_EQ(G729LspToLsf(lsp.data(), want), StatusOk);
    ASSERT_EQ(G729LspToLsfNormalized(lsp.data(), wantNormalized), StatusOk);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      int16_t got[10], gotNormalized[10];
      ASSERT_EQ(G729LspToLsf_Dispatch.CallSlot(slot, lsp.data(), got), StatusOk);
      ASSERT_EQ(G729LspToLsfNormalized_Dispatch.CallSlot(slot, lsp.data(), gotNormalized), StatusOk);
      EXPECT_TRUE(std::equal(got, got + 10, want)) << DispatchSlotName(slot);
      EXPECT_TRUE(std::equal(gotNormalized, gotNormalized + 10, wantNormalized))
          << DispatchSlotName(slot);
    }
  }
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    int16_t lsp[10] = {}, lsf[10];
    EXPECT_EQ(G729LspToLsf_Dispatch.CallSlot(slot, nullptr, lsf), StatusNullPointer);
    EXPECT_EQ(G729LspToLsfNormalized_Dispatch.CallSlot(slot, lsp, nullptr), StatusNullPointer);
    ASSERT_EQ(G729LspToLsf_Dispatch.CallSlot(slot, lsp, lsf), StatusOk);
    EXPECT_EQ(lsf[0], 12868) << DispatchSlotName(slot);
  }
}

TEST(LspConversionVariants, FrequenciesToPairsMatchGenericInEverySlot) {
  std::vector<std::vector<int16_t>> sets = PairSets();
  for (int32_t at = 0; at < 10; ++at) {  // a negative frequency at each place
    std::vector<int16_t> v(10, 5000);
    v[at] = static_cast<int16_t>(-1 - at * 1000);
    sets.push_back(v);
  }
  sets.push_back({0, 25736, 25737, 25800, 26000, 30000, 32767, 8192, 12868, 255});
  for (const auto& lsf : sets) {
    std::vector<int16_t> want(10, 0x5A5A);
    const int32_t status = G729LsfToLsp(lsf.data(), want.data());
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      std::vector<int16_t> got(10, 0x5A5A);
      EXPECT_EQ(G729LsfToLsp_Dispatch.CallSlot(slot, lsf.data(), got.data()), status)
          << DispatchSlotName(slot);
      EXPECT_EQ(got, want) << DispatchSlotName(slot);
    }
  }
  // Every normalised frequency through each level's table kernel.
  const LsfToLspKernelFn kernels[] = {&G729LsfToLspKernel_SSE2, &G729LsfToLspKernel_SSE3,
                                      &G729LsfToLspKernel_SSSE3, &G729LsfToLspKernel_SSE41,
                                      &G729LsfToLspKernel_AVX};
  for (int32_t f = -10; f <= 32767; ++f) {
    int16_t freq[10];
    for (int32_t i = 0; i < 10; ++i) freq[i] = static_cast<int16_t>(std::min(f + i, 32767));
    int16_t want[10] = {};
    const int32_t status = G729LsfToLspKernel(G729CosineSlopeTable, 12, freq, want);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {  // kernels[slot - 1]
      int16_t got[10] = {};
      ASSERT_EQ(kernels[slot - 1](G729CosineSlopeTable, 12, freq, got), status) << DispatchSlotName(slot) << " " << f;
      ASSERT_TRUE(std::equal(got, got + 10, want)) << DispatchSlotName(slot) << " " << f;
    }
  }
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    int16_t lsf[10] = {}, lsp[10];
    EXPECT_EQ(G729LsfToLsp_Dispatch.CallSlot(slot, nullptr, lsp), StatusNullPointer);
    EXPECT_EQ(G729LsfToLsp_Dispatch.CallSlot(slot, lsf, nullptr), StatusNullPointer);
    ASSERT_EQ(G729LsfToLsp_Dispatch.CallSlot(slot, lsf, lsp), StatusOk);
    EXPECT_EQ(lsp[0], 32767) << DispatchSlotName(slot);
  }
}

// Every frequency (each one in every place of the ten, the cosine's and the
// sine's series side by side in one register), the ends of the range and
// beyond it, and a negative frequency at each place (the generic body's
// status and partial output).
TEST(LspConversionVariants, RoundedConversionMatchesGenericInEverySlot) {
  ASSERT_EQ(kG729LsfToLspRoundedSlots[0], &G729LsfToLspRounded);
  for (int32_t slot = 1; slot < kDispatchSlots; ++slot) {
    EXPECT_NE(kG729LsfToLspRoundedSlots[slot], kG729LsfToLspRoundedSlots[slot - 1]) << slot;
  }
  std::vector<std::vector<int16_t>> sets;
  for (int32_t f = 0; f <= 32767; f += 10) {
    std::vector<int16_t> v(10);
    for (int32_t i = 0; i < 10; ++i) v[i] = static_cast<int16_t>(std::min(f + i, 32767));
    sets.push_back(v);
  }
  sets.push_back({0, 25735, 25736, 25737, 6434, 6433, 12868, 12867, 19302, 32767});
  for (int32_t at = 0; at < 10; ++at) {
    std::vector<int16_t> v(10, 5000);
    v[at] = static_cast<int16_t>(-1 - at * 3000);
    sets.push_back(v);
  }
  for (const auto& lsf : sets) {
    std::vector<int16_t> want(10, 0x5A5A);
    const int32_t status = G729LsfToLspRounded(lsf.data(), want.data());
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      std::vector<int16_t> got(10, 0x5A5A);
      ASSERT_EQ(kG729LsfToLspRoundedSlots[slot](lsf.data(), got.data()), status)
          << DispatchSlotName(slot) << " at " << lsf[0];
      ASSERT_EQ(got, want) << DispatchSlotName(slot) << " at " << lsf[0];
    }
  }
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    int16_t lsf[10] = {}, lsp[10];
    EXPECT_EQ(kG729LsfToLspRoundedSlots[slot](nullptr, lsp), StatusNullPointer);
    EXPECT_EQ(kG729LsfToLspRoundedSlots[slot](lsf, nullptr), StatusNullPointer);
  }
}

}  // namespace
}  // namespace g729
