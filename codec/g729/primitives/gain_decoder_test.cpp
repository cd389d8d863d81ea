/*
 * Checks the gain decoders and the gain history against worked numbers, partly through the
 * dispatch entries and partly through the generic functions. Expected predictor memories come from
 * running G729GainPredictorUpdate on a fresh start memory with the correction the decoder should
 * have fed back, so these tests pin the correction and not the update's own arithmetic.
 */
#include "codec/g729/primitives/gain_decoder.h"

#include <gtest/gtest.h>

#include "codec/g729/kernels/gain_kernels.h"

namespace g729 {
namespace {

G729GainPredictorMemory StartMemory() {
  return G729GainPredictorMemory{{-14336, -14336, -14336, -14336}};
}

// 4 * 8192 * 8192, the sum of squares that the decoders take as energy.
constexpr int32_t kFourPulses = 268435456;  // four pulses of 8192

TEST(DecodeGainTest, IndexPairs) {
  struct Case {
    int16_t indices[2];
    int16_t pitch, code;
    int32_t correction;  // A + B correction parts, fed to the memory
  } cases[] = {
      {{0, 0}, 8384, 14, 10541},   // rows 5 and 2
      {{8, 16}, 8384, 14, 10541},  // bits above the fields are ignored
      {{-8, 0x7FF0}, 8384, 14, 10541},
      {{5, 4}, 827, 4, 3521},      // rows 0 and 0: 1 + 826, 1516 + 2005; 4.79 truncated
  };
  for (const Case& c : cases) {
    G729GainPredictorMemory mem = StartMemory();
    // No case expects -1, so an output left unwritten shows up.
    int16_t gains[2] = {-1, -1};
    ASSERT_EQ(G729DecodeGain_Dispatch(kFourPulses, &mem, c.indices, gains), StatusOk);
    EXPECT_EQ(gains[0], c.pitch) << c.indices[0] << "," << c.indices[1];
    EXPECT_EQ(gains[1], c.code) << c.indices[0] << "," << c.indices[1];
    G729GainPredictorMemory expected = StartMemory();
    // The first set feeds back the whole sum, not its half.
    G729GainPredictorUpdate(&expected, c.correction);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mem.value[i], expected.value[i]);
  }
}

// Zero memory values stand well above the usual -14336 start and so raise the prediction until
// both decoders hit the 16-bit ceiling. The second decoder gets its own memory because the first
// call has already updated mem.
TEST(DecodeGainTest, LoudPredictionSaturatesTheCodeGain) {
  G729GainPredictorMemory mem{{0, 0, 0, 0}};
  const int16_t indices[2] = {2, 0};  // row 7 of A: the largest correction
  int16_t gains[2] = {};
  ASSERT_EQ(G729DecodeGain(0, &mem, indices, gains), StatusOk);
  EXPECT_EQ(gains[1], 32767);
  G729GainPredictorMemory mem2{{0, 0, 0, 0}};
  const int16_t indices2[2] = {3, 5};
  ASSERT_EQ(G729DecodeGain2(0, 32767, &mem2, indices2, gains), StatusOk);
  EXPECT_EQ(gains[1], 32767);
}

TEST(DecodeGainTest, ErasuresDecayGeometrically) {
  G729GainPredictorMemory mem = StartMemory();
  mem.value[0] = 8000;
  int16_t gains[2] = {32767, 10000};
  ASSERT_EQ(G729DecodeGain(kFourPulses, &mem, nullptr, gains), StatusOk);
  // 32767 * 29491 >> 15 rounds down to 29490.
  EXPECT_EQ(gains[0], 29490);  // never reaches the 29491 limit
  EXPECT_EQ(gains[1], 9799);   // * 0.98
  // The mean is (8000 - 43008) / 4 = -8752, and 4 dB is 4096 in this scale, which gives -12848.
  EXPECT_EQ(mem.value[0], -12848);  // mean (8000 - 3*14336)/4 lowered by 4 dB
  EXPECT_EQ(mem.value[1], 8000);
  int16_t previous = gains[0];
  // Rounding down makes a positive gain fall strictly at every step. After these 20 further
  // erasures about 29490 * 0.9^20, or some 3600, is left, hence the bound of 4000 below.
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(G729DecodeGain(kFourPulses, &mem, nullptr, gains), StatusOk);
    EXPECT_LT(gains[0], previous);
    previous = gains[0];
  }
  EXPECT_LT(gains[0], 4000);
}

TEST(DecodeGainTest, ErasedSecondSetUsesTheCallersFactor) {
  G729GainPredictorMemory mem = StartMemory();
  int16_t gains[2] = {100, 100};
  ASSERT_EQ(G729DecodeGain2_Dispatch(kFourPulses, 32767, &mem, nullptr, gains), StatusOk);
  // 100 * 32767 >> 15 is 99: even the largest positive factor takes one off a small positive gain.
  EXPECT_EQ(gains[0], 99);
  EXPECT_EQ(gains[1], 99);
  int16_t g2[2] = {20000, 20000};
  ASSERT_EQ(G729DecodeGain2(kFourPulses, 0x18000, &mem, nullptr, g2), StatusOk);  // -32768
  EXPECT_EQ(g2[0], -20000);
}

TEST(DecodeGainTest, SecondSetRows) {
  G729GainPredictorMemory mem = StartMemory();
  const int16_t indices[2] = {0, 0};  // rows 0 and 0
  int16_t gains[2] = {};
  // The factor of 0 would silence both gains if it were applied; with indices present it plays no
  // part.
  ASSERT_EQ(G729DecodeGain2(kFourPulses, 0, &mem, indices, gains), StatusOk);
  EXPECT_EQ(gains[0], 5849);
  G729GainPredictorMemory expected = StartMemory();
  // The second set feeds back half the sum, here 2087.
  G729GainPredictorUpdate(&expected, (0 + 4175) >> 1);
  EXPECT_EQ(mem.value[0], expected.value[0]);
}

TEST(DecodeGainTest, ErrorsWriteNothing) {
  G729GainPredictorMemory mem = StartMemory();
  int16_t gains[2] = {0x5A5A, 0x5A5A};
  const int16_t ok[2] = {1, 1};
  EXPECT_EQ(G729DecodeGain(0, nullptr, ok, gains), StatusNullPointer);
  EXPECT_EQ(G729DecodeGain(0, &mem, ok, nullptr), StatusNullPointer);
  EXPECT_EQ(G729DecodeGain2(0, 0, nullptr, nullptr, nullptr), StatusNullPointer);
  EXPECT_EQ(G729DecodeGain2(0, 0, &mem, ok, nullptr), StatusNullPointer);
  // 8 and -32768 have zero low three bits, so masking as in the first set would accept them; here
  // they must be refused.
  const int16_t bad[][2] = {{8, 0}, {0, 8}, {-1, 0}, {0, -32768}};
  for (const auto& b : bad) {
    EXPECT_EQ(G729DecodeGain2(0, 0, &mem, b, gains), StatusOutOfRange) << b[0] << "," << b[1];
  }
  EXPECT_EQ(gains[0], 0x5A5A);
  EXPECT_EQ(gains[1], 0x5A5A);
  // Holds only while every error return comes before the predictor update.
  EXPECT_EQ(mem.value[0], -14336);
}

TEST(UpdateGainHistoryTest, RecordsUndispersedSubframes) {
  G729PhaseDispersionState st{};
  ASSERT_EQ(G729UpdateGainHistory_Dispatch(8000, 100, &st), StatusOk);
  const int16_t first[6] = {8000, 0, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(st.gains[i], first[i]);
  EXPECT_EQ(st.mode, 2);
  EXPECT_EQ(st.previousFixedGain, 100);
  EXPECT_EQ(st.onset, 0);
  // Set to values the update does not write, so the checks below prove that it overwrites both
  // fields.
  st.onset = 2;
  st.mode = 0;
  // Six calls are just enough to push 8000 out of the six places; of 0x12345 only the low 16 bits,
  // 0x2345, are kept.
  for (int32_t g = 1; g <= 6; ++g) ASSERT_EQ(G729UpdateGainHistory(g, 0x12345, &st), StatusOk);
  const int16_t later[6] = {6, 5, 4, 3, 2, 1};  // 8000 dropped off the end
  for (int i = 0; i < 6; ++i) EXPECT_EQ(st.gains[i], later[i]);
  EXPECT_EQ(st.previousFixedGain, 0x2345);
  EXPECT_EQ(st.onset, 0);
  EXPECT_EQ(st.mode, 2);
  EXPECT_EQ(G729UpdateGainHistory(1, 1, nullptr), StatusNullPointer);
}

}  // namespace
}  // namespace g729
