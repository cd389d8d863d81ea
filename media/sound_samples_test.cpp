/*
 * Checks the sample routines on blocks small enough to work out by hand, then the stream's sizes
 * and cursor arithmetic, its playback over the null sound device and the ring's behaviour when it
 * holds too little. Expected values are exact wherever the arithmetic is integral. The playback
 * test installs the null device before opening a stream, because a stream takes the current device
 * layer at that moment, and puts the layer back at its end.
 */
#include "media/sound_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/sound_stream.h"

namespace {

TEST(SoundSamples, GainIsLoweredSoThatNothingClips) {
  std::vector<int16_t> block = {16384, -16384, 100, 0};
  std::vector<int16_t> out(block.size());
  AudioLevelMeter meter;
  // Lengths are in bytes, hence size * 2. Gain 4 would lift the peak of 16384 to 65536, so 32767 /
  // 16384 (about 1.99994) is applied instead.
  AudioProcessBlock(block.data(), out.data(), block.size() * 2, 16, 4.0, 0, &meter);
  EXPECT_NEAR(32767.0 / 16384, meter.effectiveGain, 1e-9);
  EXPECT_EQ(32767, out[0]);
  EXPECT_EQ(-32767, out[1]);
  EXPECT_EQ(16384, meter.peak);
  EXPECT_EQ(16384, meter.largestPositive);
  EXPECT_EQ(-16384, meter.smallestNegative);
  // A negative gain is its reciprocal.
  AudioProcessBlock(block.data(), out.data(), block.size() * 2, 16, -2.0, 0, &meter);
  EXPECT_EQ(8192, out[0]);
  EXPECT_DOUBLE_EQ(0.5, meter.effectiveGain);
  // Gain 0 writes silence; 8-bit silence is 128.
  std::vector<uint8_t> eight = {200, 60, 128};
  std::vector<uint8_t> eightOut(3);
  AudioProcessBlock(eight.data(), eightOut.data(), 3, 8, 0.0, 0, nullptr);
  EXPECT_EQ((std::vector<uint8_t>{128, 128, 128}), eightOut);
  AudioProcessBlock(eight.data(), eightOut.data(), 3, 8, 0.5, 0, nullptr);
  // The gain works on the distance from 128: 200 is 72 above and becomes 128 + 36, 60 is 68 below
  // and becomes 128 - 34.
  EXPECT_EQ((std::vector<uint8_t>{164, 94, 128}), eightOut);
}

TEST(SoundSamples, SilenceAndUnsupportedSizes) {
  std::vector<int16_t> silent(160, 0);
  AudioLevelMeter meter;
  AudioProcessBlock(silent.data(), nullptr, 320, 16, 1.0, kAudioEnergy, &meter);
  EXPECT_DOUBLE_EQ(-90.0, meter.levelDb);
  EXPECT_DOUBLE_EQ(0.0, meter.scalePercent);
  // 24-bit data is measured as silence and never written.
  std::vector<uint8_t> wide(30, 0x7F), out(30, 0x11);
  AudioProcessBlock(wide.data(), out.data(), 30, 24, 2.0, 0, &meter);
  EXPECT_EQ(0, meter.peak);
  EXPECT_EQ(std::vector<uint8_t>(30, 0x11), out);
  // A loud block: level and scale follow the moving average.
  std::vector<int16_t> loud(160, 16000);
  AudioLevelMeter fresh;
  // A new meter is used because the moving average of the earlier one already holds silent blocks.
  // 16000 / 32767 is about -6.2 dB.
  AudioProcessBlock(loud.data(), nullptr, 320, 16, 1.0, kAudioVoiceActivity | kAudioMeasureOnly, &fresh);
  EXPECT_NEAR(20 * std::log10(16000.0 / 32767), fresh.levelDb, 0.01);
  EXPECT_EQ(1, fresh.voiceActive);
}

TEST(SoundSamples, MixingDownmixAndSilence) {
  std::vector<int16_t> source = {30000, -30000, 5};
  std::vector<int16_t> target = {10000, -10000, 5};
  // The target is also the second input. The sums of 40000 and -40000 saturate symmetrically, at
  // -32767 and not -32768.
  MixPCMSaturated(3 * 2, source.data(), target.data(), target.data(), 16);
  EXPECT_EQ((std::vector<int16_t>{32767, -32767, 10}), target);
  std::vector<int16_t> stereo = {2, 4, -2, -4, 1, 2, 100, 300, 7, 9};
  std::vector<int16_t> mono(5);
  DownmixStereo16(stereo.data(), 5, mono.data());
  EXPECT_EQ((std::vector<int16_t>{3, -3, 1, 200, 8}), mono);
  std::vector<uint8_t> bytes(4, 1);
  FillSilence8(4, bytes.data(), 16);
  EXPECT_EQ(std::vector<uint8_t>(4, 1), bytes);
  FillSilence8(4, bytes.data(), 8);
  EXPECT_EQ(std::vector<uint8_t>(4, 128), bytes);
}

TEST(SoundSamples, StreamSizesAndCursorDistances) {
  VYNAUDIO stream(1, 8000, 16, -1, 1.0);
  // 8000 samples of 2 bytes make 16000 bytes a second, so two seconds are 32000 bytes and the 10
  // ms ring holds 160.
  EXPECT_EQ(32000u, stream.BufferSize());
  EXPECT_DOUBLE_EQ(2.0, stream.BufferSeconds());
  EXPECT_EQ(160u, stream.Ring()->capacity);
  EXPECT_EQ(32, stream.Meter()->activityThreshold);
  EXPECT_EQ(100u, stream.CursorDistance(100, 200));
  EXPECT_EQ(31900u, stream.CursorDistance(200, 100));
  EXPECT_FALSE(stream.Opened());
  EXPECT_EQ(0, stream.Stop());
}

TEST(SoundSamples, APollAfterTheEndCountsTheWholeBuffer) {
  SetSoundDeviceLayer(GetNullSoundDevice());
  VYNAUDIO stream(1, 8000, 16, 160, 1.0);  // 10 ms
  ASSERT_TRUE(stream.OpenPlayback(nullptr, -1));
  ASSERT_TRUE(stream.WritePlayBuffer(160, nullptr));
  ASSERT_TRUE(stream.PlayFrom(0, false));
  Sleep(60);  // the buffer ended long before this poll; its cursor is back at 0
  ASSERT_TRUE(stream.UpdatePlayCursor());
  EXPECT_EQ(160u, stream.TotalPlayed());
  // A paused stream goes on from where it was.
  VYNAUDIO longer(1, 8000, 16, 16000, 1.0);  // one second
  ASSERT_TRUE(longer.OpenPlayback(nullptr, -1));
  // The total starts at the offset, 8000. Pausing clears the playing flag, so the stopped buffer
  // is not taken for one that ran to its end.
  ASSERT_TRUE(longer.PlayFrom(8000, false));
  EXPECT_EQ(0, longer.Pause());
  ASSERT_TRUE(longer.UpdatePlayCursor());
  EXPECT_GE(longer.TotalPlayed(), 8000u);
  EXPECT_LT(longer.TotalPlayed(), 16000u);
  SetSoundDeviceLayer(nullptr);
}

TEST(SoundSamples, RingReadOfMoreThanIsThereGivesSilence) {
  VYNCBUFFER* ring = VYNCBUFFER::Create(320);
  std::vector<uint8_t> in(100, 9), out(160, 5);
  VYNCBUFFER::Write(ring, in.data(), 100);
  // A read is all or nothing: with 100 of 160 bytes present it returns 0, zeroes the output and
  // leaves the 100 bytes in the ring.
  EXPECT_EQ(0, VYNCBUFFER::Read(ring, out.data(), 160));
  EXPECT_EQ(std::vector<uint8_t>(160, 0), out);
  EXPECT_EQ(100u, VYNCBUFFER::Available(ring));
  VYNCBUFFER::Release(ring);
}

}  // namespace
