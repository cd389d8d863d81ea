#include "codec/g729/primitives/gain_quantizer.h"

#include <gtest/gtest.h>

#include <array>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/gain_kernels.h"
#include "codec/g729/primitives/gain_decoder.h"
#include "codec/g729/primitives/tables_gain.h"

namespace g729 {
namespace {

// The worked subframe: a sawtooth target, an adaptive vector correlated with
// it, four pulses, and a pseudo-random filtered code vector.
struct Subframe {
  std::array<int16_t, 40> xn, y1, code, y2;
};

Subframe WorkedSubframe() {
  Subframe s{};
  for (int i = 0; i < 40; ++i) {
    s.xn[i] = static_cast<int16_t>(500 * (i % 8) - 1750);
    s.y1[i] = static_cast<int16_t>(s.xn[i] / 2 + 100 * (i % 3));
    s.y2[i] = static_cast<int16_t>(400 * ((37 * i % 19) - 9));
  }
  s.code[1] = 8192;
  s.code[23] = 8192;
  s.code[12] = -8192;
  s.code[34] = -8192;
  return s;
}

G729GainPredictorMemory StartMemory() {
  return G729GainPredictorMemory{{-14336, -14336, -14336, -14336}};
}

TEST(QuantizeGainTest, WorkedExampleWithAndWithoutTaming) {
  struct Case {
    int32_t taming;
    int16_t gains[2];
    int16_t indices[2];
    int16_t newest;
  } cases[] = {
      // The code gains are truncated to Q1 (the decoder rounds them to 22
      // and 12).
      {0, {22215, 21}, {5, 15}, 5888},
      {1, {16169, 11}, {3, 13}, 631},
      {65537, {16169, 11}, {3, 13}, 631},  // only the low 16 bits count
  };
  const Subframe s = WorkedSubframe();
  for (const Case& c : cases) {
    G729GainPredictorMemory mem = StartMemory();
    int16_t gains[2] = {-1, -1};
    int16_t indices[2] = {-1, -1};
    ASSERT_EQ(G729QuantizeGain_Dispatch(s.xn.data(), s.y1.data(), s.code.data(), s.y2.data(), &mem,
                                        gains, indices, c.taming),
              StatusOk);
    EXPECT_EQ(gains[0], c.gains[0]) << c.taming;
    EXPECT_EQ(gains[1], c.gains[1]) << c.taming;
    EXPECT_EQ(indices[0], c.indices[0]) << c.taming;
    EXPECT_EQ(indices[1], c.indices[1]) << c.taming;
    EXPECT_EQ(mem.value[0], c.newest) << c.taming;
    EXPECT_EQ(mem.value[1], -14336);
    EXPECT_EQ(mem.value[3], -14336);
  }
}

TEST(QuantizeGainTest, ArgumentErrorsWriteNothing) {
  const Subframe s = WorkedSubframe();
  struct Case {
    const char* name;
    bool nullXn, nullY1, nullCode, nullY2, nullMem, nullGains, nullIndices;
    int32_t taming;
    PrimitiveStatus status;
  } cases[] = {
      {"xn", true, false, false, false, false, false, false, 0, StatusNullPointer},
      {"y1", false, true, false, false, false, false, false, 0, StatusNullPointer},
      {"code", false, false, true, false, false, false, false, 0, StatusNullPointer},
      {"y2", false, false, false, true, false, false, false, 0, StatusNullPointer},
      {"memory", false, false, false, false, true, false, false, 0, StatusNullPointer},
      {"gains", false, false, false, false, false, true, false, 0, StatusNullPointer},
      {"indices", false, false, false, false, false, false, true, 0, StatusNullPointer},
      {"null beats bad flag", true, false, false, false, false, false, false, 2, StatusNullPointer},
      {"flag 2", false, false, false, false, false, false, false, 2, StatusRangeError},
      {"flag -1", false, false, false, false, false, false, false, -1, StatusRangeError},
  };
  for (const auto& c : cases) {
    G729GainPredictorMemory mem = StartMemory();
    int16_t gains[2] = {0x5A5A, 0x5A5A};
    int16_t indices[2] = {0x5A5A, 0x5A5A};
    EXPECT_EQ(G729QuantizeGain(c.nullXn ? nullptr : s.xn.data(), c.nullY1 ? nullptr : s.y1.data(),
                               c.nullCode ? nullptr : s.code.data(),
                               c.nullY2 ? nullptr : s.y2.data(), c.nullMem ? nullptr : &mem,
                               c.nullGains ? nullptr : gains, c.nullIndices ? nullptr : indices,
                               c.taming),
              c.status)
        << c.name;
    EXPECT_EQ(gains[0], 0x5A5A) << c.name;
    EXPECT_EQ(gains[1], 0x5A5A) << c.name;
    EXPECT_EQ(indices[0], 0x5A5A) << c.name;
    EXPECT_EQ(mem.value[0], -14336) << c.name;
  }
}

TEST(QuantizeGainTest, ZeroTargetStillGivesTableRows) {
  Subframe s = WorkedSubframe();
  s.xn.fill(0);
  G729GainPredictorMemory mem = StartMemory();
  int16_t gains[2] = {-1, -1};
  int16_t indices[2] = {-1, -1};
  ASSERT_EQ(G729QuantizeGain(s.xn.data(), s.y1.data(), s.code.data(), s.y2.data(), &mem, gains,
                             indices, 0),
            StatusOk);
  ASSERT_GE(indices[0], 0);
  ASSERT_LE(indices[0], 7);
  ASSERT_GE(indices[1], 0);
  ASSERT_LE(indices[1], 15);
  EXPECT_EQ(gains[0], G729GainCodebookA[indices[0]][0] + G729GainCodebookB[indices[1]][0]);
}

// Over many varied subframes the outputs are always table rows, taming keeps
// the pitch gain below 1, and the memory receives the chosen row's energy.
TEST(QuantizeGainTest, OutputsAlwaysRowsOfTheTables) {
  uint32_t seed = 12345;
  const auto next = [&seed](int32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(2 * range + 1)) - range;
  };
  for (int iter = 0; iter < 300; ++iter) {
    Subframe s{};
    const int32_t amp = 1 << (iter % 15);
    for (int i = 0; i < 40; ++i) {
      s.xn[i] = static_cast<int16_t>(next(amp));
      s.y1[i] = static_cast<int16_t>(next(amp));
      s.y2[i] = static_cast<int16_t>(next(amp));
    }
    s.code[next(19) + 19] = 8191;
    s.code[next(19) + 20] = -8192;
    G729GainPredictorMemory mem{{static_cast<int16_t>(next(14000)), static_cast<int16_t>(next(14000)),
                                 static_cast<int16_t>(next(14000)), static_cast<int16_t>(next(14000))}};
    const int32_t taming = iter & 1;
    int16_t gains[2], indices[2];
    ASSERT_EQ(G729QuantizeGain(s.xn.data(), s.y1.data(), s.code.data(), s.y2.data(), &mem, gains,
                               indices, taming),
              StatusOk);
    ASSERT_GE(indices[0], 0);
    ASSERT_LE(indices[0], 7);
    ASSERT_GE(indices[1], 0);
    ASSERT_LE(indices[1], 15);
    EXPECT_EQ(gains[0], G729GainCodebookA[indices[0]][0] + G729GainCodebookB[indices[1]][0]);
    EXPECT_GE(gains[1], 0);
    if (taming == 1) {
      EXPECT_LT(gains[0], 16383);
    }
  }
}

// With a silent filtered adaptive vector the search window starts at the
// first rows of both codebooks whatever the target's level: a target far
// above the predicted gain gets the largest code gain of that window (rows 3
// and 4), not a row of the upper half of the first codebook.
TEST(QuantizeGainTest, SilentAdaptiveVectorSearchesFromTheFirstRows) {
  const Subframe worked = WorkedSubframe();
  struct Case {
    int32_t scale;  // target = scale * y2 / 4096
    bool largestOfWindow;
  } cases[] = {{1, false}, {16, false}, {256, true}, {2048, true}};
  for (const Case& c : cases) {
    Subframe s = worked;
    s.y1.fill(0);
    for (int i = 0; i < 40; ++i) s.xn[i] = static_cast<int16_t>(s.y2[i] * c.scale / 4096);
    G729GainPredictorMemory mem = StartMemory();
    int16_t gains[2], rows[2];
    ASSERT_EQ(G729QuantizeGain(s.xn.data(), s.y1.data(), s.code.data(), s.y2.data(), &mem, gains,
                               rows, 0),
              StatusOk);
    EXPECT_LE(rows[0], 3) << c.scale;
    EXPECT_LE(rows[1], 7) << c.scale;
    if (c.largestOfWindow) {
      EXPECT_EQ(rows[0], 3) << c.scale;
      EXPECT_EQ(rows[1], 4) << c.scale;
    }
  }
}

// A loud target over a filtered adaptive vector of a few units: the optimal
// pitch gain comes out far above any codebook entry (past 64.0) and is held
// at 16.0, so the pre-selection puts the first-stage window on rows 4..7 and
// the pair (7, 11) wins; aiming at 64.0 kept the window on rows 3..6 and
// chose (6, 11). Every processor build takes the same pair.
TEST(QuantizeGainTest, RunawayOptimalPitchGainIsHeldForThePreselection) {
  const std::array<int16_t, 40> xn = {
      -276,  -518, 297,  624,   380,  -247, 2196,  2385,  -7882, 243,   3577, -1120, -2468, 1830,
      745,   -1400, -549, 1954,  -1809, -4338, 1404, 846,  -572,  -840,  1769, -341,  -1025, -84,
      1237,  -1390, 405,  1672,  -306, -1649, 1215, 1003, -1169, -183,  792,  219};
  const std::array<int16_t, 40> y1 = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0,
                                      0,  0,  0,  0,  0,  0,  -1, 1,  -1, -5, -2, -3, -2, -3,
                                      -2, -3, -1, 2,  -1, -1, 1,  0,  0,  0,  0,  0};
  const std::array<int16_t, 40> y2 = {0,    0,   0,    0,    0,     0,   4096, 419,  -5432, 129,
                                      5739, -430, -1820, 947, 473,   -498, -160, 4315, 397,   -1462,
                                      565,  340, -313, -188, 106,   -5,  -101, 6,    23,    -5,
                                      -5,   6,   6,    -1,   0,     1,   0,    0,    0,     0};
  std::array<int16_t, 40> code{};
  code[6] = 8192;
  code[8] = -8192;
  code[10] = 8192;
  code[17] = 8192;
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    G729GainPredictorMemory mem{{12124, 2005, -15007, -15007}};
    int16_t gains[2] = {-1, -1};
    int16_t rows[2] = {-1, -1};
    ASSERT_EQ(G729QuantizeGain_Dispatch.CallSlot(slot, xn.data(), y1.data(), code.data(),
                                                 y2.data(), &mem, gains, rows, 0),
              StatusOk);
    EXPECT_EQ(rows[0], 7) << slot;
    EXPECT_EQ(rows[1], 11) << slot;
    EXPECT_EQ(gains[0], G729GainCodebookA[7][0] + G729GainCodebookB[11][0]) << slot;
  }
}

// The decoder, given the transmitted codes of the chosen rows, the same
// predictor memory and the energy of the same code vector, rebuilds the pitch
// gain the quantiser returns and the same memory; its code gain is the same
// truncated product. Subframes of every level, some with a silent adaptive
// vector, and code vectors with pitch-sharpened pulses.
TEST(QuantizeGainTest, GainsAndMemoryFollowTheDecoderForTheSameCodes) {
  uint32_t seed = 777;
  const auto next = [&seed](int32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(2 * range + 1)) - range;
  };
  for (int iter = 0; iter < 400; ++iter) {
    Subframe s{};
    const int32_t amp = 1 << (iter % 14);
    const bool silentAdaptive = iter % 5 == 0;
    for (int i = 0; i < 40; ++i) {
      s.xn[i] = static_cast<int16_t>(next(amp));
      s.y1[i] = silentAdaptive ? 0 : static_cast<int16_t>(next(amp));
      s.y2[i] = static_cast<int16_t>(next(4 * amp));
    }
    for (int k = 0; k < 4; ++k) s.code[10 * k + next(4) + 4] = next(1) < 0 ? -8192 : 8192;
    if (iter % 3 == 0) s.code[38] = static_cast<int16_t>(next(3000));  // a sharpened echo
    const G729GainPredictorMemory start{{static_cast<int16_t>(next(14000)),
                                         static_cast<int16_t>(next(14000)),
                                         static_cast<int16_t>(next(14000)),
                                         static_cast<int16_t>(next(14000))}};
    G729GainPredictorMemory encoderMemory = start;
    int16_t gains[2], rows[2];
    ASSERT_EQ(G729QuantizeGain(s.xn.data(), s.y1.data(), s.code.data(), s.y2.data(),
                               &encoderMemory, gains, rows, iter & 1),
              StatusOk);
    int32_t energy = 0;
    for (int16_t c : s.code) energy += c * c;
    const int16_t codes[2] = {G729GainIndexUnmapA[rows[0]], G729GainIndexUnmapB[rows[1]]};
    G729GainPredictorMemory decoderMemory = start;
    int16_t decoded[2] = {-1, -1};
    ASSERT_EQ(G729DecodeGain(energy, &decoderMemory, codes, decoded), StatusOk);
    EXPECT_EQ(gains[0], decoded[0]) << iter;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(encoderMemory.value[k], decoderMemory.value[k]) << iter;
    int16_t g0 = 0, q = 0;
    G729GainPredict(&start, energy, &g0, &q);
    const int32_t rowSum = G729GainCodebookA[rows[0]][1] + G729GainCodebookB[rows[1]][1];
    const int64_t truncated = (int64_t{g0} * (rowSum >> 1)) >> (q + 11);
    EXPECT_EQ(gains[1], truncated > 32767 ? 32767 : truncated) << iter;
    EXPECT_EQ(decoded[1], gains[1]) << iter;
  }
}

}  // namespace
}  // namespace g729
