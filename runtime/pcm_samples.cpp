/*
 * Adds two PCM blocks with clamping, and reads single samples out of one block. Init stores the
 * block and picks the channel but leaves size alone, so a caller sets size itself before
 * FrameCount or Sample can see any frames. ReadSample goes by position without looking at size,
 * while Sample checks the frame first and then reads through ReadSample.
 */
#include "runtime/pcm_samples.h"

#include <cstring>

int MixPCMSaturated(size_t length, const void* first, void* destination, const void* second, int bitsPerSample) {
  if (bitsPerSample == 8) {
    const auto* a = static_cast<const BYTE*>(first);
    const auto* b = static_cast<const BYTE*>(second);
    auto* out = static_cast<BYTE*>(destination);
    for (size_t i = 0; i < length; i++) {
      int sum = (a[i] - 128) + (b[i] - 128);
      sum = sum > 127 ? 127 : (sum < -127 ? -127 : sum);
      out[i] = static_cast<BYTE>(sum + 128);
    }
  } else if (bitsPerSample == 16) {
    const auto* a = static_cast<const BYTE*>(first);
    const auto* b = static_cast<const BYTE*>(second);
    auto* out = static_cast<BYTE*>(destination);
    for (size_t i = 0; i + 2 <= length; i += 2) {
      int16_t x, y;
      // Copied through memcpy since a byte block need not be aligned for int16_t.
      std::memcpy(&x, a + i, 2);
      std::memcpy(&y, b + i, 2);
      int sum = x + y;
      const int16_t mixed = static_cast<int16_t>(sum > 32767 ? 32767 : (sum < -32767 ? -32767 : sum));
      std::memcpy(out + i, &mixed, 2);
    }
  }
  return 1;
}

bool SpectrumSampleReader::Init(LONG stereoFlag, const BYTE* block, LONG sampleBytes, uintptr_t word) {
  if (!block) return false;
  data = block;
  if (sampleBytes <= 0) return false;
  bytesPerSample = sampleBytes;
  stereo = stereoFlag;
  callerWord = word;
  position = 0;
  channelMode = stereoFlag ? 3 : 2;
  return true;
}

SHORT SpectrumSampleReader::ReadSample() const {
  if (!data) return -1;
  if (bytesPerSample == 1) {
    return static_cast<SHORT>(static_cast<int8_t>(data[position + (channelMode == 1 ? 1 : 0)]));
  }
  if (bytesPerSample == 2) {
    int16_t value;
    std::memcpy(&value, data + position + (channelMode == 1 ? 2 : 0), sizeof(value));
    return value;
  }
  return -1;
}

LONG SpectrumSampleReader::FrameCount() const {
  if (!data || bytesPerSample <= 0) return 0;
  const size_t frameBytes = static_cast<size_t>(bytesPerSample) * (stereo ? 2 : 1);
  // The division drops a partial last frame: 10 bytes of 16-bit stereo hold 2 frames.
  return static_cast<LONG>(size / frameBytes);
}

LONG SpectrumSampleReader::Sample(LONG frame) const {
  if (frame < 0 || frame >= FrameCount() || (bytesPerSample != 1 && bytesPerSample != 2)) return 0;
  // The second channel's byte lies inside the frame only for stereo.
  if (channelMode == 1 && !stereo) return 0;
  // Moving a copy leaves this reader's own position alone.
  SpectrumSampleReader at = *this;
  // Frame 2 of 16-bit stereo starts at byte 2 * 2 * 2 = 8; with mode 1 ReadSample then reads at
  // byte 10.
  at.position = static_cast<size_t>(frame) * bytesPerSample * (stereo ? 2 : 1);
  return at.ReadSample();
}
