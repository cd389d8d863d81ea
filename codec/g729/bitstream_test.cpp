/*
 * Checks the frame layouts bit by bit and the pitch index formulas against their inverses. The
 * packing tests compare exact bytes as well as round trips, because a pack and unpack pair sharing
 * the same mistake would still agree with itself. The pitch tests concentrate on the limits where
 * the formulas change or the search window is clamped.
 */
#include "codec/g729/bitstream.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace g729 {
namespace {

TEST(Bitstream, SpeechFirstBytes) {
  int16_t params[kSpeechParamCount] = {0xA5, 0x3FF, 0x80, 0, 0, 0, 0, 0, 0, 0, 0};
  uint8_t out[kSpeechFrameBytes];
  G729PackSpeech(params, out);
  EXPECT_EQ(out[0], 0xA5);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(out[2] >> 6, 3);  // L2L3 bits 1..0
  // The top two bits of byte 2 end the ten-bit field, so only the upper six bits of the third
  // parameter fit here: 0x80 >> 2 is 0x20.
  EXPECT_EQ(out[2] & 0x3F, 0x80 >> 2);
}

TEST(Bitstream, SpeechFieldLayout) {
  // Each field set to all ones in turn lands on exactly its bit positions.
  const int bits[kSpeechParamCount] = {8, 10, 8, 1, 13, 4, 7, 5, 13, 4, 7};
  int start = 0;
  for (int p = 0; p < kSpeechParamCount; ++p) {
    int16_t params[kSpeechParamCount] = {};
    params[p] = static_cast<int16_t>((1 << bits[p]) - 1);
    uint8_t out[kSpeechFrameBytes];
    G729PackSpeech(params, out);
    for (int b = 0; b < 80; ++b) {
      // Bit 0 is the most significant bit of byte 0, matching the order of transmission; bit 9,
      // for example, is bit 6 of byte 1.
      const bool set = (out[b / 8] >> (7 - b % 8)) & 1;
      EXPECT_EQ(set, b >= start && b < start + bits[p]) << "field " << p << " bit " << b;
    }
    start += bits[p];
  }
  EXPECT_EQ(start, 80);
}

TEST(Bitstream, SpeechRoundTripMasksOversizedValues) {
  // Several values are wider than their fields: 0x1A5 in 8 bits comes back as 0xA5, and 3 in the
  // one-bit field as 1. The last three fit and return unchanged.
  int16_t params[kSpeechParamCount] = {0x1A5, 0x7FF, 255, 3, 0x3FFF, 0x1F, 0xFF, 0x3F, 1234, 9, 77};
  uint8_t out[kSpeechFrameBytes];
  G729PackSpeech(params, out);
  int16_t back[kSpeechParamCount];
  G729UnpackSpeech(out, back);
  const int16_t expected[kSpeechParamCount] = {0xA5, 0x3FF, 255, 1, 0x1FFF, 0xF, 0x7F, 0x1F, 1234, 9, 77};
  for (int p = 0; p < kSpeechParamCount; ++p) EXPECT_EQ(back[p], expected[p]) << p;
}

TEST(Bitstream, SidPacking) {
  const int16_t all[kSidParamCount] = {1, 31, 15, 31};
  uint8_t out[kSidFrameBytes];
  G729PackSid(all, out);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xFE);
  const int16_t some[kSidParamCount] = {0, 0x15, 0x9, 0x0A};
  G729PackSid(some, out);
  // 0 10101 10|01 01010 0
  EXPECT_EQ(out[0], 0x56);
  EXPECT_EQ(out[1], 0x54);
  int16_t back[kSidParamCount];
  G729UnpackSid(out, back);
  for (int p = 0; p < kSidParamCount; ++p) EXPECT_EQ(back[p], some[p]) << p;
}

TEST(Bitstream, FrameTypeBytes) {
  const int32_t types[] = {-1, 0, 1, 2, 3, 4, 5, -2};
  const int32_t bytes[] = {0, 0, 2, 8, 10, 15, -1, -1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(G729FrameTypeBytes(types[i]), bytes[i]) << types[i];
}

TEST(PitchIndex, FirstSubframe) {
  struct Case {
    int32_t t0, frac;
    int16_t index;
  };
  // Covers both sides of each change: 84 1/3 is index 195, 85 is 197 by the thirds formula, and 86
  // is 198 by the integer one.
  const Case cases[] = {{20, 0, 2}, {20, -1, 1}, {84, 1, 195}, {85, 0, 197}, {86, 0, 198}, {143, 0, 255}};
  for (const auto& c : cases) {
    EXPECT_EQ(G729PitchIndexFirst(c.t0, c.frac), c.index) << c.t0 << " " << c.frac;
    // 9 is no valid fraction, so a decoder that failed to write its output would be caught.
    int32_t t0 = 0, frac = 9;
    G729DecodePitchIndexFirst(c.index, &t0, &frac);
    EXPECT_EQ(t0, c.t0);
    EXPECT_EQ(frac, c.frac);
  }
}

TEST(PitchIndex, SecondSubframeRange) {
  EXPECT_EQ(G729SecondSubframeMinDelay(142), 134);  // searches 134..143
  EXPECT_EQ(G729SecondSubframeMinDelay(22), 20);
  EXPECT_EQ(G729SecondSubframeMinDelay(60), 55);
  // 20 meets the lower clamp, 60 neither, 139 reaches 134 without clamping, and 142 and 143 are
  // pulled down to it.
  for (int32_t first : {20, 60, 139, 142, 143}) {
    const int32_t lo = G729SecondSubframeMinDelay(first);
    for (int32_t t0 = lo; t0 <= lo + 9; ++t0) {
      for (int32_t frac = -1; frac <= 1; ++frac) {
        // Leaves out the thirds beyond either end of the window, so the indices run from 2 (lowest
        // delay, fraction 0) to 29 (highest, fraction 0).
        if ((t0 == lo && frac < 0) || (t0 == lo + 9 && frac > 0)) continue;
        const int16_t index = G729PitchIndexSecond(t0, frac, first);
        ASSERT_GE(index, 0);
        ASSERT_LE(index, 31);
        int32_t t = 0, f = 0;
        G729DecodePitchIndexSecond(index, first, &t, &f);
        EXPECT_EQ(t, t0);
        EXPECT_EQ(f, frac);
      }
    }
  }
}

TEST(PitchIndex, Parity) {
  EXPECT_EQ(G729PitchParity(0), 1);
  EXPECT_EQ(G729PitchParity(0b11), 1);       // bits 0 and 1 do not count
  EXPECT_EQ(G729PitchParity(0b100), 0);
  EXPECT_EQ(G729PitchParity(0b11111100), 1);  // six ones
  EXPECT_EQ(G729PitchParity(0b01111100), 0);
}

}  // namespace
}  // namespace g729
