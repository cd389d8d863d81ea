// Small routines over blocks of PCM samples shared by the call media, the
// sound code and the audio scope: the saturated mix of two sounds and the
// sample reader of the spectrum meter. Both work on caller-owned memory and
// may run on any thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Mixes two sounds sample by sample into destination: length bytes, that is
// length samples of 8 bits or length / 2 samples of 16 bits (other sizes mix
// nothing). 8-bit samples are unsigned with the offset 128, 16-bit samples
// signed. Each sum is clamped to -(2^(bits-1) - 1) .. 2^(bits-1) - 1, so that
// a full negative swing mirrors the positive one (-32767, not -32768).
// destination may be one of the sources. Returns 1.
int MixPCMSaturated(size_t length, const void* first, void* destination, const void* second, int bitsPerSample);

// Reads samples from a block of PCM bytes for the spectrum meter. The
// reader does not own the block; the caller keeps it alive while reading.
struct SpectrumSampleReader {
  // 3 stereo (first channel of each pair), 2 mono, 1 the second channel of
  // each pair.
  LONG channelMode = 0;
  const BYTE* data = nullptr;
  uintptr_t callerWord = 0;
  LONG bytesPerSample = 2;
  LONG stereo = 0;
  size_t position = 0;  // byte position of the next read
  size_t size = 0;      // bytes in the block (for FrameCount and Sample)

  // Without data: false, nothing changed. Otherwise stores the data; with
  // bytes per sample <= 0 false; else the other fields, position 0 and the
  // channel mode (3 stereo, 2 mono), true.
  bool Init(LONG stereoFlag, const BYTE* block, LONG sampleBytes, uintptr_t word);
  // The sample at the position (the second channel's with mode 1) as a
  // 16-bit value: 8-bit samples sign-extended, 16-bit samples as they are.
  // -1 without data or for another sample size. The position stays.
  SHORT ReadSample() const;

  // The frames of size bytes, and the sample of one frame (0 beyond the
  // block): ReadSample at the frame's position (the position stays).
  LONG FrameCount() const;
  LONG Sample(LONG frame) const;
};
