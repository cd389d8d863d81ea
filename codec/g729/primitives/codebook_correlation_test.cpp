/*
 * Checks the target correlation and the response matrix on small inputs whose results can be
 * worked out by hand, and the output range of the first on generated ones. Wherever a call must be
 * refused, the output is preset with a pattern that has to survive.
 */
#include "codec/g729/primitives/codebook_correlation.h"

#include <gtest/gtest.h>

#include <memory>

namespace g729 {
namespace {

TEST(CorrelateTargetTest, Cases) {
  int16_t h[40], x[40], d[40];
  for (int i = 0; i < 40; ++i) {
    h[i] = static_cast<int16_t>(4096 >> (i / 4));
    x[i] = static_cast<int16_t>((i * 7919) % 4001 - 2000);
  }
  // One sample: d[0] = (2 * x[0] * h[0]) >> s.
  ASSERT_EQ(G729CorrelateTarget_Dispatch(h, x, 1, d), StatusOk);
  const int32_t y0 = 2 * x[0] * h[0];
  int32_t n = 0;
  // Counts the left shifts that bring the magnitude up to 2^30, independently of Norm32. Here y0
  // is 2 * -2000 * 4096 = -16384000, so n is 7 and d[0] is y0 >> 11 = -8000. With y0 = 0 the loop
  // would not end, so x[0] and h[0] must be nonzero.
  for (int32_t m = y0 < 0 ? -y0 : y0; m < (1 << 30); m <<= 1) ++n;
  EXPECT_EQ(d[0], static_cast<int16_t>(y0 >> (18 - (n > 16 ? 16 : n))));

  int16_t zero[40] = {};
  ASSERT_EQ(G729CorrelateTarget(h, zero, 40, d), StatusOk);
  for (int16_t v : d) EXPECT_EQ(v, 0);
}

TEST(CorrelateTargetTest, OutputAlwaysFitsThirteenBits) {
  uint32_t seed = 99;
  for (int iter = 0; iter < 200; ++iter) {
    int16_t h[40], x[40], d[40];
    // h and x together lose 15 bits, so the loudness moves from one to the other. A doubled
    // product is at most 2^16 and 40 of them at most 2621440, so no sum wraps.
    const int shift = iter % 16;
    for (int i = 0; i < 40; ++i) {
      seed = seed * 1664525u + 1013904223u;
      h[i] = static_cast<int16_t>(static_cast<int16_t>(seed >> 16) >> shift);
      seed = seed * 1664525u + 1013904223u;
      x[i] = static_cast<int16_t>(static_cast<int16_t>(seed >> 16) >> (15 - shift));
    }
    ASSERT_EQ(G729CorrelateTarget(h, x, 40, d), StatusOk);
    for (int16_t v : d) {
      // A peak with norm n is at most 2^(31 - n) in magnitude, and the shift by 18 - n brings that
      // to 2^13.
      ASSERT_GE(v, -8192);
      ASSERT_LE(v, 8191);
    }
  }
}

TEST(CorrelateTargetTest, ErrorsWriteNothing) {
  int16_t h[4] = {}, x[4] = {}, d[4] = {0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A};
  EXPECT_EQ(G729CorrelateTarget(nullptr, x, 4, d), StatusNullPointer);
  EXPECT_EQ(G729CorrelateTarget(h, nullptr, 4, d), StatusNullPointer);
  EXPECT_EQ(G729CorrelateTarget(h, x, 4, nullptr), StatusNullPointer);
  // With both faults present the null pointer is reported, since it is tested before the length.
  EXPECT_EQ(G729CorrelateTarget(nullptr, x, 0, d), StatusNullPointer);
  EXPECT_EQ(G729CorrelateTarget(h, x, 0, d), StatusBadLength);
  EXPECT_EQ(G729CorrelateTarget(h, x, -3, d), StatusBadLength);
  for (int16_t v : d) EXPECT_EQ(v, 0x5A5A);
}

TEST(CodebookCorrMatrixTest, ScalingBranches) {
  auto rr = std::make_unique<G729CorrelationMatrix>();
  struct Case {
    const char* name;
    int16_t h0;           // unit-like response: h[0] only
    int32_t entry0;       // expected r(0,0) of the scaled response
  } cases[] = {
      {"energy below 32768 gives zeros", 181, 0},                       // 32761
      {"E >> 15 == 32000 shifts left by 0", 32382, 32382 * 32382},      // E = 1048594, k = 0
      {"moderate energy shifted left", 1000, (1000 << 5) * (1000 << 5)},  // Norm32(1e6) = 11 -> k = 5
  };
  for (const Case& c : cases) {
    int16_t h[40] = {};
    // With a single nonzero sample the only nonzero product is its scaled square, so an entry is
    // either that or 0.
    h[0] = c.h0;
    ASSERT_EQ(G729CodebookCorrMatrix_Dispatch(h, rr.get()), StatusOk);
    EXPECT_EQ(rr->value[0], c.entry0) << c.name;
    EXPECT_EQ(rr->value[39], c.entry0) << c.name;  // h'[0]^2
    EXPECT_EQ(rr->value[40], 0) << c.name;
  }
}

TEST(CodebookCorrMatrixTest, HalvingAndWrapAround) {
  auto rr = std::make_unique<G729CorrelationMatrix>();
  int16_t h[40] = {};
  // E >> 15 == 32001: halved.
  h[0] = 32767;
  h[1] = 1023;  // 32767^2 + 1023^2 = 1074708818, >> 15 = 32797
  ASSERT_EQ(G729CodebookCorrMatrix(h, rr.get()), StatusOk);
  // This entry holds the first sample's square alone, so the halved h[1] does not enter: 32767 >>
  // 1 = 16383.
  EXPECT_EQ(rr->value[39], 16383 * 16383);
  // Alternating full scale saturates the energy; entries wrap.
  for (int i = 0; i < 40; ++i) h[i] = (i % 2) ? -32768 : 32767;
  ASSERT_EQ(G729CodebookCorrMatrix(h, rr.get()), StatusOk);
  // This entry sums all 40 squares. Halved samples are 16383 and -16384, so 20 pairs of 536838145
  // make 10736762900, and taking off 2 * 2^32 leaves 2146828308.
  EXPECT_EQ(rr->value[0], 2146828308);
}

TEST(CodebookCorrMatrixTest, NullPointers) {
  auto rr = std::make_unique<G729CorrelationMatrix>();
  rr->value[0] = 0x5A5A;
  int16_t h[40] = {};
  EXPECT_EQ(G729CodebookCorrMatrix(nullptr, rr.get()), StatusNullPointer);
  EXPECT_EQ(G729CodebookCorrMatrix(h, nullptr), StatusNullPointer);
  EXPECT_EQ(rr->value[0], 0x5A5A);
}

}  // namespace
}  // namespace g729
