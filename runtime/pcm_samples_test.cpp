/*
 * Checks the mix and the sample reader against small blocks with results worked out by hand. The
 * mix cases cover the clamping limits, the 8-bit offset, mixing in place, and lengths or sample
 * sizes that change nothing. The reader cases set channelMode, position or size directly after
 * Init, because a successful Init resets the mode and the position.
 */
#include "runtime/pcm_samples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(MixPCMSaturated, SixteenBitSumsClampSymmetrically) {
  struct Case {
    int16_t a, b, mixed;
  };
  // The third sum is exactly -32769 and must give -32767, so the case fails if the lower clamp
  // moves to -32768.
  const Case cases[] = {
      {30000, 10000, 32767}, {-30000, -10000, -32767}, {-32768, -1, -32767}, {5, -7, -2}, {0, 0, 0},
  };
  for (const Case& c : cases) {
    // A start value that is no expected result shows that the mix really wrote to out.
    int16_t out = 99;
    EXPECT_EQ(1, MixPCMSaturated(2, &c.a, &out, &c.b, 16));
    EXPECT_EQ(c.mixed, out) << c.a << " + " << c.b;
  }
}

TEST(MixPCMSaturated, EightBitSamplesKeepTheOffset) {
  struct Case {
    uint8_t a, b, mixed;
  };
  const Case cases[] = {
      {250, 250, 255},  // 122 + 122 clamps at 127
      {0, 0, 1},        // -128 + -128 clamps at -127
      {128, 128, 128},  // silence stays silence
      {138, 120, 130},  // 10 + -8
  };
  for (const Case& c : cases) {
    uint8_t out = 7;
    EXPECT_EQ(1, MixPCMSaturated(1, &c.a, &out, &c.b, 8));
    EXPECT_EQ(c.mixed, out) << int(c.a) << " + " << int(c.b);
  }
}

TEST(MixPCMSaturated, InPlaceOddLengthsAndOtherSizes) {
  // This vector is both the second source and the destination, which works because each sample is
  // read before the same offset is written.
  std::vector<int16_t> into = {100, 200, 300};
  const std::vector<int16_t> add = {1, 2, 3};
  // 5 bytes mix two whole 16-bit samples; the third is left alone.
  MixPCMSaturated(5, add.data(), into.data(), into.data(), 16);
  EXPECT_EQ((std::vector<int16_t>{101, 202, 300}), into);
  std::vector<uint8_t> bytes = {1, 2, 3};
  const std::vector<uint8_t> before = bytes;
  EXPECT_EQ(1, MixPCMSaturated(3, before.data(), bytes.data(), before.data(), 24));
  EXPECT_EQ(before, bytes);
  // With length 0 the loop never runs, so the null pointers are not dereferenced.
  EXPECT_EQ(1, MixPCMSaturated(0, nullptr, nullptr, nullptr, 16));
}

TEST(SpectrumSampleReader, InitSetsTheChannelModeOrRefuses) {
  const BYTE block[4] = {};
  SpectrumSampleReader reader;
  EXPECT_FALSE(reader.Init(1, nullptr, 2, 7));
  EXPECT_EQ(nullptr, reader.data);
  EXPECT_FALSE(reader.Init(1, block, 0, 7));
  EXPECT_EQ(block, reader.data);  // the data is kept even so
  EXPECT_EQ(0, reader.channelMode);
  ASSERT_TRUE(reader.Init(1, block, 2, 7));
  EXPECT_EQ(3, reader.channelMode);
  EXPECT_EQ(7u, reader.callerWord);
  EXPECT_EQ(0u, reader.position);
  ASSERT_TRUE(reader.Init(0, block, 1, 0));
  EXPECT_EQ(2, reader.channelMode);
}

TEST(SpectrumSampleReader, ReadsEitherChannelOfEachSize) {
  const int16_t words[4] = {-300, 1200, 5, -6};
  SpectrumSampleReader reader;
  ASSERT_TRUE(reader.Init(1, reinterpret_cast<const BYTE*>(words), 2, 0));
  EXPECT_EQ(-300, reader.ReadSample());
  reader.channelMode = 1;
  EXPECT_EQ(1200, reader.ReadSample());
  // Byte 4 starts the second pair {5, -6}; mode 1 adds 2 bytes and reads -6.
  reader.position = 4;
  EXPECT_EQ(-6, reader.ReadSample());
  EXPECT_EQ(4u, reader.position);  // reading does not advance

  const BYTE bytes[2] = {0x80, 0x7F};
  ASSERT_TRUE(reader.Init(1, bytes, 1, 0));
  EXPECT_EQ(-128, reader.ReadSample());  // sign-extended
  reader.channelMode = 1;
  EXPECT_EQ(127, reader.ReadSample());

  const BYTE wide[6] = {};
  ASSERT_TRUE(reader.Init(0, wide, 3, 0));
  EXPECT_EQ(-1, reader.ReadSample());
  SpectrumSampleReader empty;
  EXPECT_EQ(-1, empty.ReadSample());
}

TEST(SpectrumSampleReader, FramesOfTheSecondChannel) {
  const int16_t words[6] = {1, 10, 2, 20, 3, 30};
  SpectrumSampleReader reader;
  ASSERT_TRUE(reader.Init(1, reinterpret_cast<const BYTE*>(words), 2, 0));
  // Init does not set size, and without it FrameCount gives 0. Here 12 bytes at 4 per frame make 3
  // frames.
  reader.size = sizeof(words);
  reader.channelMode = 1;
  EXPECT_EQ(3, reader.FrameCount());
  EXPECT_EQ(20, reader.Sample(1));
  EXPECT_EQ(30, reader.Sample(2));
  EXPECT_EQ(0, reader.Sample(3));
  reader.channelMode = 3;
  EXPECT_EQ(2, reader.Sample(1));
}

}  // namespace
