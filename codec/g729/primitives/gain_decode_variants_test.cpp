// Processor builds of the gain prediction, the gain decoders, the second gain
// quantiser and the phase-dispersion history update: which slots share a
// body, and every slot the host runs against the generic one (every index
// pair, erased subframes, memories and energies at their extremes, argument
// errors).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/fixed_log_pow.h"
#include "codec/g729/kernels/gain_kernels.h"
#include "codec/g729/primitives/gain_decode_variants.h"
#include "codec/g729/primitives/gain_decoder.h"
#include "codec/g729/primitives/gain_quantizer2.h"
#include "codec/g729/primitives/gain_search_variants.h"
#include "codec/g729/testing/equivalence.h"
#include "codec/g729/testing/slot_sharing.h"

namespace g729 {
namespace {

TEST(GainDecodeVariants, SlotsShareBodiesAsTheRowsSay) {
  testing::ExpectRowSharing(G729DecodeGain_Dispatch, {0, 1, 2, 3, 4, 5});
  testing::ExpectRowSharing(G729DecodeGain2_Dispatch, {0, 1, 2, 3, 4, 5});
  testing::ExpectRowSharing(G729QuantizeGain2_Dispatch, {0, 1, 2, 3, 4, 5});
  testing::ExpectRowSharing(G729UpdateGainHistory_Dispatch, {0, 1, 0, 0, 0, 0});
  testing::ExpectSlotSharing(kGainPredictBuilds, "kGainPredictBuilds");
}

const int16_t kMemoryFills[] = {-14336, -24660, 14420, 0, 32767, -32768};
const int32_t kEnergies[] = {0, -5, 1, 8192, 1 << 28, (1 << 30) - 1, 1 << 30, 2147483647, -2147483647 - 1};

TEST(GainDecodeVariants, PredictionMatchesGenericInEverySlot) {
  for (int16_t fill : kMemoryFills) {
    for (int32_t energy : kEnergies) {
      const G729GainPredictorMemory mem{{fill, static_cast<int16_t>(fill / 2), -14336, 100}};
      int16_t g0 = 0, e = 0;
      G729GainPredict(&mem, energy, &g0, &e);
      for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
        int16_t g = -1, x = -1;
        kGainPredictBuilds[slot](&mem, energy, &g, &x);
        EXPECT_EQ(g, g0) << DispatchSlotName(slot) << " energy " << energy << " fill " << fill;
        EXPECT_EQ(x, e) << DispatchSlotName(slot);
      }
    }
  }
  using Pow2Fn = int32_t (*)(int16_t, int16_t);
  // By slot, from SSE2 on: each level's build runs only where the host has that level.
  const Pow2Fn builds[] = {&FixedPow2_SSE2, &FixedPow2_SSE3, &FixedPow2_SSSE3, &FixedPow2_SSE41,
                           &FixedPow2_AVX};
  for (int32_t f = -32768; f <= 32767; f += 7) {
    for (int16_t exponent : {0, 14, 30}) {
      const int32_t want = FixedPow2(exponent, static_cast<int16_t>(f));
      for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
        ASSERT_EQ(builds[slot - 1](exponent, static_cast<int16_t>(f)), want) << DispatchSlotName(slot) << " " << f;
      }
    }
  }
}

// Every index pair (with bits above the fields), erased subframes with any
// carried gains, each slot against the generic body on the same state.
TEST(GainDecodeVariants, DecodersMatchGenericInEverySlot) {
  testing::Random r(17);
  for (int16_t fill : kMemoryFills) {
    for (int32_t energy : kEnergies) {
      for (int32_t pair = -1; pair < 8 * 16; ++pair) {
        const int16_t indices[2] = {static_cast<int16_t>(pair / 16 + 8 * r.Range(0, 3)),
                                    static_cast<int16_t>(pair % 16 + 16 * r.Range(0, 3))};
        const int16_t* idx = pair < 0 ? nullptr : indices;
        const int16_t carried[2] = {r.Sample(), r.Sample()};
        const int32_t factor = static_cast<int32_t>(r.Range(-70000, 70000));
        const int16_t indices2[2] = {static_cast<int16_t>((pair / 16) & 7),
                                     static_cast<int16_t>(pair % 8)};
        const int16_t* idx2 = pair < 0 ? nullptr : indices2;
        G729GainPredictorMemory want{{fill, -14336, static_cast<int16_t>(fill / 3), 0}};
        G729GainPredictorMemory want2 = want;
        int16_t gains[2] = {carried[0], carried[1]}, gains2[2] = {carried[0], carried[1]};
        const int32_t status = G729DecodeGain(energy, &want, idx, gains);
        const int32_t status2 = G729DecodeGain2(energy, factor, &want2, idx2, gains2);
        for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
          G729GainPredictorMemory got{{fill, -14336, static_cast<int16_t>(fill / 3), 0}};
          G729GainPredictorMemory got2 = got;
          int16_t g[2] = {carried[0], carried[1]}, g2[2] = {carried[0], carried[1]};
          ASSERT_EQ(G729DecodeGain_Dispatch.CallSlot(slot, energy, &got, idx, g), status);
          ASSERT_EQ(G729DecodeGain2_Dispatch.CallSlot(slot, energy, factor, &got2, idx2, g2), status2);
          ASSERT_EQ(0, std::memcmp(g, gains, sizeof g)) << DispatchSlotName(slot) << " pair " << pair;
          ASSERT_EQ(0, std::memcmp(&got, &want, sizeof got)) << DispatchSlotName(slot);
          ASSERT_EQ(0, std::memcmp(g2, gains2, sizeof g2)) << DispatchSlotName(slot) << " pair " << pair;
          ASSERT_EQ(0, std::memcmp(&got2, &want2, sizeof got2)) << DispatchSlotName(slot);
        }
      }
    }
  }
  G729GainPredictorMemory mem{{0, 0, 0, 0}};
  int16_t gains[2] = {1, 2};
  const int16_t bad[2] = {8, 0};
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    EXPECT_EQ(G729DecodeGain_Dispatch.CallSlot(slot, 0, nullptr, nullptr, gains), StatusNullPointer);
    EXPECT_EQ(G729DecodeGain_Dispatch.CallSlot(slot, 0, &mem, nullptr, nullptr), StatusNullPointer);
    EXPECT_EQ(G729DecodeGain2_Dispatch.CallSlot(slot, 0, 1, nullptr, nullptr, gains), StatusNullPointer);
    EXPECT_EQ(G729DecodeGain2_Dispatch.CallSlot(slot, 0, 1, &mem, bad, gains), StatusOutOfRange);
    EXPECT_EQ(gains[0], 1);
    EXPECT_EQ(gains[1], 2);
  }
}

// The SSE2 body writes all nine fields as the generic one does, whatever the
// state held and whatever lies above the low 16 bits of the gains.
TEST(GainDecodeVariants, GainHistoryMatchesGenericInEverySlot) {
  testing::Random r(23);
  for (int round = 0; round < 200; ++round) {
    G729PhaseDispersionState start;
    for (auto& g : start.gains) g = r.Sample();
    start.mode = r.Sample();
    start.previousFixedGain = r.Sample();
    start.onset = r.Sample();
    const int32_t pitch = static_cast<int32_t>(r.Next());
    const int32_t code = round % 3 == 0 ? 0x12348000 : static_cast<int32_t>(r.Next());
    G729PhaseDispersionState want = start;
    ASSERT_EQ(G729UpdateGainHistory(pitch, code, &want), StatusOk);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      G729PhaseDispersionState got = start;
      ASSERT_EQ(G729UpdateGainHistory_Dispatch.CallSlot(slot, pitch, code, &got), StatusOk);
      ASSERT_EQ(0, std::memcmp(&got, &want, sizeof got)) << DispatchSlotName(slot);
    }
  }
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    EXPECT_EQ(G729UpdateGainHistory_Dispatch.CallSlot(slot, 1, 1, nullptr), StatusNullPointer);
  }
}

// Loud, quiet and silent subframes, both taming flags and a bad one, each
// slot against the generic body on the same memory.
TEST(GainDecodeVariants, SecondGainQuantiserMatchesGenericInEverySlot) {
  testing::Random r(29);
  for (int round = 0; round < 120; ++round) {
    const int level = round % 4;
    std::vector<int16_t> xn(40), y1(40), code(40, 0), y2(40);
    for (int i = 0; i < 40; ++i) {
      const int64_t peak = level == 0 ? 32767 : level == 1 ? 2000 : level == 2 ? 20 : 0;
      xn[i] = static_cast<int16_t>(r.Range(-peak - (peak ? 1 : 0), peak));
      y1[i] = static_cast<int16_t>(xn[i] / 2 + r.Range(-peak / 4, peak / 4));
      y2[i] = static_cast<int16_t>(r.Range(-peak, peak));
    }
    for (int p = 0; p < 4; ++p) code[r.Range(0, 39)] = static_cast<int16_t>(r.Range(0, 1) ? 8192 : -8192);
    const int32_t taming = static_cast<int32_t>(r.Range(0, 2)) == 2 ? 2 : static_cast<int32_t>(round % 2);
    G729GainPredictorMemory want{{static_cast<int16_t>(r.Range(-24660, 14420)), -14336, 0, 2000}};
    const G729GainPredictorMemory start = want;
    int16_t gains[2] = {-1, -1}, indices[2] = {-1, -1};
    const int32_t status = G729QuantizeGain2(xn.data(), y1.data(), code.data(), y2.data(), &want,
                                             gains, indices, taming);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      G729GainPredictorMemory got = start;
      int16_t g[2] = {-1, -1}, idx[2] = {-1, -1};
      ASSERT_EQ(G729QuantizeGain2_Dispatch.CallSlot(slot, xn.data(), y1.data(), code.data(),
                                                    y2.data(), &got, g, idx, taming),
                status)
          << DispatchSlotName(slot) << " taming " << taming;
      EXPECT_EQ(0, std::memcmp(g, gains, sizeof g)) << DispatchSlotName(slot) << " round " << round;
      EXPECT_EQ(0, std::memcmp(idx, indices, sizeof idx)) << DispatchSlotName(slot);
      EXPECT_EQ(0, std::memcmp(&got, &want, sizeof got)) << DispatchSlotName(slot);
    }
  }
}

// The search window of the second quantiser in every build: every window
// position, both taming flags, error terms of any size (the sums wrap).
TEST(GainDecodeVariants, SecondQuantiserWindowMatchesGenericInEveryBuild) {
  testing::Random r(127);
  for (int round = 0; round < 3000; ++round) {
    int16_t hi[5], lo[5];
    for (int k = 0; k < 5; ++k) {
      hi[k] = round % 3 == 0 ? r.Sample() : static_cast<int16_t>(r.Range(-2000, 2000));
      lo[k] = static_cast<int16_t>(r.Range(0, 32767));
      // Now and then terms that leave every pair the same error: the first
      // pair in row order must keep its place.
      if (round % 7 == 0) hi[k] = lo[k] = 0;
    }
    const int32_t g0 = static_cast<int32_t>(r.Range(16384, 32767));
    const int32_t k1 = static_cast<int32_t>(r.Range(0, 2)), k2 = static_cast<int32_t>(r.Range(0, 2));
    const int32_t tame = static_cast<int32_t>(r.Range(0, 1));
    int32_t want1 = -1, want2 = -1;
    G729QuantizeGain2Window(g0, k1, k2, hi, lo, tame, &want1, &want2);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      int32_t i1 = -1, i2 = -1;
      kQuantizeGain2WindowBuilds[slot](g0, k1, k2, hi, lo, tame, &i1, &i2);
      ASSERT_EQ(i1, want1) << DispatchSlotName(slot) << " round " << round;
      ASSERT_EQ(i2, want2) << DispatchSlotName(slot) << " round " << round;
    }
  }
}

}  // namespace
}  // namespace g729
