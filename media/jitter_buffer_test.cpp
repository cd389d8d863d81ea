#include "media/jitter_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace webrtc::voe {
namespace {

// One sample per byte, the byte times 100: a packet's samples tell which
// packet they came from.
class ByteDecoder : public SpeechDecoder {
 public:
  int SamplesFor(size_t bytes) const override { return static_cast<int>(bytes); }
  int Decode(const uint8_t* payload, size_t bytes, int16_t* out, int cap) override {
    int n = static_cast<int>(bytes) < cap ? static_cast<int>(bytes) : cap;
    for (int i = 0; i < n; i++) out[i] = static_cast<int16_t>(payload[i] * 100);
    return n;
  }
};

class JitterBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { buffer.Configure(8000, &decoder); }
  // Packet k: 20 ms (160 samples) at timestamp base + 160 k, all bytes k + 1.
  void Put(int k, uint32_t ssrc = 7) {
    std::vector<uint8_t> payload(160, static_cast<uint8_t>(k + 1));
    buffer.Insert(ssrc, static_cast<uint16_t>(100 + k), base + 160u * k, payload.data(), payload.size());
  }
  // The first sample of the next 10-ms frame, and whether it was speech.
  int Pull(bool* speech = nullptr) {
    int16_t frame[80];
    bool s = buffer.GetFrame(frame);
    if (speech) *speech = s;
    return frame[0];
  }
  uint32_t base = 0xFFFFFE00u;  // crosses the 32-bit wrap on the way
  ByteDecoder decoder;
  JitterBuffer buffer;
};

TEST_F(JitterBufferTest, WaitsFor40msThenPlaysInOrderAcrossTheWrap) {
  Put(0);
  EXPECT_EQ(0, Pull());  // 20 ms buffered: still waiting
  Put(1);
  std::vector<int> firsts;
  for (int k = 2; k < 8; k++) {
    Put(k);
    firsts.push_back(Pull());
    firsts.push_back(Pull());
  }
  // The first pull without packets played silence; from then on in order.
  std::vector<int> expected = {100, 100, 200, 200, 300, 300, 400, 400, 500, 500, 600, 600};
  EXPECT_EQ(expected, firsts);
  EXPECT_EQ(0u, buffer.GetStats().concealed);
}

TEST_F(JitterBufferTest, ReorderedPacketsComeOutInTimestampOrder) {
  for (int k : {0, 2, 1, 4, 3, 5}) Put(k);
  std::vector<int> firsts;
  for (int i = 0; i < 12; i++) firsts.push_back(Pull());
  std::vector<int> expected = {100, 100, 200, 200, 300, 300, 400, 400, 500, 500, 600, 600};
  EXPECT_EQ(expected, firsts);
}

TEST_F(JitterBufferTest, ALostPacketIsRepeatedAtFallingLevelThenPlayResumes) {
  for (int k : {0, 1, 3, 4}) Put(k);
  std::vector<int> firsts;
  bool speech = false;
  for (int i = 0; i < 4; i++) firsts.push_back(Pull());
  int r1 = Pull(&speech);
  EXPECT_TRUE(speech);
  int r2 = Pull();
  firsts.push_back(Pull());
  EXPECT_EQ((std::vector<int>{100, 100, 200, 200, 400}), firsts);
  EXPECT_EQ(100, r1);  // the last frame (200) at half level
  EXPECT_EQ(50, r2);   // and at a quarter
  EXPECT_EQ(2u, buffer.GetStats().concealed);
}

TEST_F(JitterBufferTest, LongGapsTurnToSilenceAndLatePacketsAreDropped) {
  for (int k : {0, 1}) Put(k);
  for (int i = 0; i < 4; i++) Pull();
  bool speech = true;
  Pull(&speech);
  Pull(&speech);
  int third = Pull(&speech);
  EXPECT_EQ(0, third);
  EXPECT_FALSE(speech);
  Put(1);  // long past its time
  Put(0);
  EXPECT_EQ(2u, buffer.GetStats().late);
}

TEST_F(JitterBufferTest, DuplicatesAreIgnoredAndANewSourceStartsOver) {
  Put(0);
  Put(0);
  EXPECT_EQ(1u, buffer.GetStats().late);
  Put(1);
  EXPECT_EQ(100, Pull());
  // Another SSRC: what was buffered goes, the new stream buffers anew.
  base = 5000;
  Put(0, 99);
  EXPECT_EQ(0, Pull());
  Put(1, 99);
  EXPECT_EQ(100, Pull());
}

TEST_F(JitterBufferTest, TooMuchBufferedIsTrimmedToTheNewest60ms) {
  for (int k = 0; k < 10; k++) Put(k);  // 200 ms at once
  EXPECT_GT(buffer.GetStats().trimmed, 0u);
  // At most 120 ms stay buffered: play starts at packet 4 or later.
  int first = Pull();
  EXPECT_GE(first, 500);
}

TEST_F(JitterBufferTest, WithoutDecoderNothingIsKept) {
  buffer.Configure(8000, nullptr);
  Put(0);
  Put(1);
  EXPECT_EQ(0, Pull());
}

}  // namespace
}  // namespace webrtc::voe
