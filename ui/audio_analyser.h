// The audio analyser that level meters and scopes draw from: band levels,
// per-channel peaks, the recent samples and the spectrum of the last
// transform. The audio thread feeds it and the drawing thread reads it, both
// under its lock.
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/locks.h"

// One spectrum bin: magnitude, phase and the smoothed magnitude.
struct AudioSpectrumBin {
  double magnitude;
  double phase;
  double smoothed;
};
static_assert(sizeof(AudioSpectrumBin) == 24, "spectrum entries are 24 bytes");

// The buffers are MemAlloc blocks owned by the analyser (freed by its
// destructor); readers index them directly under the lock.
struct AudioAnalyser {
  AudioAnalyser() = default;
  ~AudioAnalyser();
  AudioAnalyser(const AudioAnalyser&) = delete;
  AudioAnalyser& operator=(const AudioAnalyser&) = delete;

  CriticalSection lock;
  LONG bands = 0;
  LONG channels = 0;
  LONG size = 0;                  // transform size N
  LONG* levels = nullptr;         // bands x channels
  LONG* peakLevels = nullptr;     // bands x channels
  LONG* channelPeaks = nullptr;   // channels
  int16_t* samples = nullptr;     // N x channels
  double* work[4] = {};           // N each
  AudioSpectrumBin* spectrum[2] = {};  // N / 2 + 1 each
  LONG samplesWritten = 0;
  LONG framesAnalysed = 0;
  DWORD flags = 0;
};

// A new analyser with zeroed buffers; null for sizes of 0 or below or a
// transform size above 65536.
AudioAnalyser* AudioAnalyserCreate(LONG bands, LONG channels, LONG size);
void AudioAnalyserDelete(AudioAnalyser* analyser);
// Under the lock: every level, peak, sample, work and spectrum value to 0,
// counters and flags cleared; sizes and buffers kept.
void VYNAudioAnalyserReset(AudioAnalyser* analyser);
