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

}  // namespace
}  // namespace g729
