// Processor copies of the gain codebook search against the generic one: every
// window of the codebooks, with and without taming, on error weights from
// small to full scale (where the products and sums wrap), and weights that
// make many columns tie.
#include <gtest/gtest.h>

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/gain_kernels.h"
#include "codec/g729/primitives/gain_search_variants.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

using GainSearchFn = void (*)(int32_t, int32_t, int32_t, const int16_t*, const int16_t*, uint16_t*,
                              uint16_t*, int32_t);
const GainSearchFn kBuilds[kDispatchSlots] = {
    &G729QuantizeGainKernel,       &G729QuantizeGainKernel_SSE2,  &G729QuantizeGainKernel_SSE3,
    &G729QuantizeGainKernel_SSSE3, &G729QuantizeGainKernel_SSE41, &G729QuantizeGainKernel_AVX};

TEST(GainSearchVariants, EveryWindowMatchesGeneric) {
  testing::Random r(29);
  const int32_t maxSlot = HostMaxDispatchIndex();
  for (int32_t scale : {0, 1, 64, 4096, 32768}) {
    for (int32_t round = 0; round < 40; ++round) {
      int16_t hi[5], lo[5];
      for (int k = 0; k < 5; ++k) {
        hi[k] = static_cast<int16_t>(scale == 0 ? 0 : r.Range(-scale, scale - 1));
        lo[k] = static_cast<int16_t>(r.Range(0, 32767));
      }
      const int32_t gcode0 = static_cast<int32_t>(round % 4 == 0 ? r.Range(-65536, 65535) : r.Range(0, 32767));
      for (int32_t cand1 = 0; cand1 <= 4; ++cand1) {
        for (int32_t cand2 = 0; cand2 <= 8; ++cand2) {
          for (int32_t tame = 0; tame <= 1; ++tame) {
            uint16_t want1 = 99, want2 = 99;
            G729QuantizeGainKernel(gcode0, cand1, cand2, hi, lo, &want1, &want2, tame);
            for (int32_t slot = 1; slot <= maxSlot; ++slot) {
              uint16_t got1 = 77, got2 = 77;
              kBuilds[slot](gcode0, cand1, cand2, hi, lo, &got1, &got2, tame);
              ASSERT_EQ(got1, want1) << "slot " << slot << " scale " << scale << " round " << round;
              ASSERT_EQ(got2, want2) << "slot " << slot << " scale " << scale << " round " << round;
            }
          }
        }
      }
    }
  }
}

// The sums of the optimal gain: full-scale vectors (every square of -32768,
// where a pair of squares is exactly 2^31 and the energy is limited), sums
// that wrap, alternating signs and random samples of several sizes.
TEST(GainSearchVariants, GainProductsMatchGeneric) {
  constexpr int32_t kLen = 40;
  testing::Random r(41);
  const int32_t maxSlot = HostMaxDispatchIndex();
  const auto fill = [&](int16_t* v, int32_t pattern, int32_t scale) {
    for (int32_t i = 0; i < kLen; ++i) {
      switch (pattern) {
        case 0: v[i] = -32768; break;
        case 1: v[i] = 32767; break;
        case 2: v[i] = static_cast<int16_t>(i % 2 == 0 ? -32768 : 32767); break;
        case 3: v[i] = 0; break;
        default: v[i] = static_cast<int16_t>(r.Range(-scale, scale - 1)); break;
      }
    }
  };
  for (int32_t py = 0; py <= 4; ++py) {
    for (int32_t px = 0; px <= 4; ++px) {
      for (int32_t scale : {1, 300, 8192, 32768}) {
        for (int32_t round = 0; round < 8; ++round) {
          int16_t y[kLen], x[kLen];
          fill(y, py, scale);
          fill(x, px, scale);
          if (round % 2 == 1) y[round % kLen] = -32768;
          int32_t wantE = 0, wantC = 0;
          G729GainProducts(y, x, &wantE, &wantC);
          for (int32_t slot = 1; slot <= maxSlot; ++slot) {
            int32_t gotE = 1, gotC = 1;
            kGainProductsBuilds[slot](y, x, &gotE, &gotC);
            ASSERT_EQ(gotE, wantE) << "slot " << slot << " patterns " << py << "," << px;
            ASSERT_EQ(gotC, wantC) << "slot " << slot << " patterns " << py << "," << px;
          }
          // The gain and coefficients through each slot's sums.
          G729GainCoefficients want{}, got{};
          int16_t wantGain = 0, gotGain = 0;
          G729OptimalGain(0, y, x, &want, &wantGain);
          for (int32_t slot = 1; slot <= maxSlot; ++slot) {
            G729OptimalGainWith(0, y, x, &got, &gotGain, kGainProductsBuilds[slot]);
            ASSERT_EQ(gotGain, wantGain) << "slot " << slot;
            ASSERT_EQ(got.yy, want.yy);
            ASSERT_EQ(got.yyExp, want.yyExp);
            ASSERT_EQ(got.xy, want.xy);
            ASSERT_EQ(got.xyExp, want.xyExp);
          }
        }
      }
    }
  }
  // Energy limited: forty squares of -32768 far exceed 2^31 - 1.
  int16_t full[kLen];
  fill(full, 0, 0);
  int32_t e = 0, c = 0;
  G729GainProducts(full, full, &e, &c);
  EXPECT_EQ(e, 2147483647);
  EXPECT_EQ(c, 0);  // 40 * 2^30 wraps to 0
}

}  // namespace
}  // namespace g729
