// Processor builds of the two-pulse codebook search against the generic one
// in every slot the host runs: decaying and full-scale responses (matrix
// entries at the ends of their range after the shift), targets of every
// sign pattern, equal magnitudes (the first pair keeps its place), silence,
// and missing arguments.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/multirate_codebook_search.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

TEST(MatrixSearchVariants, EverySlotHasItsOwnBody) {
  for (int a = 0; a < kDispatchSlots; ++a) {
    for (int b = a + 1; b < kDispatchSlots; ++b) {
      EXPECT_NE(G729FixedCodebookSearchMatrix_Dispatch.slots[a],
                G729FixedCodebookSearchMatrix_Dispatch.slots[b]);
    }
  }
}

TEST(MatrixSearchVariants, SearchesMatchGenericInEverySlot) {
  testing::Random r(101);
  for (int round = 0; round < 300; ++round) {
    int16_t d[40], h[40];
    const int kind = round % 6;
    int32_t v = static_cast<int32_t>(r.Range(1000, 8000));
    for (int i = 0; i < 40; ++i) {
      switch (kind) {
        case 0: h[i] = static_cast<int16_t>(v); v = v * 13 / 16; break;
        case 1: h[i] = r.Sample(); break;
        case 2: h[i] = int16_t{-32768}; break;
        case 3: h[i] = static_cast<int16_t>(i % 2 ? 32767 : -32768); break;
        case 4: h[i] = static_cast<int16_t>(i == 0 ? 4096 : 0); break;
        default: h[i] = 0; break;
      }
      d[i] = round % 5 == 0 ? int16_t{700} : round % 5 == 1 ? int16_t{-32768} : r.Sample();
    }
    int16_t wantCode[40], wantY[40], wantSign = -1, wantIndex = -1;
    ASSERT_EQ(G729FixedCodebookSearchMatrix(d, h, wantCode, wantY, &wantSign, &wantIndex), StatusOk);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      int16_t code[40], y[40], sign = -1, index = -1;
      ASSERT_EQ(G729FixedCodebookSearchMatrix_Dispatch.CallSlot(slot, d, h, code, y, &sign, &index), StatusOk);
      EXPECT_EQ(0, std::memcmp(code, wantCode, sizeof code)) << DispatchSlotName(slot) << " round " << round;
      EXPECT_EQ(0, std::memcmp(y, wantY, sizeof y)) << DispatchSlotName(slot) << " round " << round;
      EXPECT_EQ(sign, wantSign) << DispatchSlotName(slot);
      EXPECT_EQ(index, wantIndex) << DispatchSlotName(slot) << " round " << round;
    }
  }
  int16_t d[40] = {}, h[40] = {}, code[40], y[40], sign, index;
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    EXPECT_EQ(G729FixedCodebookSearchMatrix_Dispatch.CallSlot(slot, nullptr, h, code, y, &sign, &index),
              StatusNullPointer);
    EXPECT_EQ(G729FixedCodebookSearchMatrix_Dispatch.CallSlot(slot, d, h, code, y, &sign, nullptr),
              StatusNullPointer);
  }
}

}  // namespace
}  // namespace g729
