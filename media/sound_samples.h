// Sample routines the players and recorders share: measuring a block into a
// level meter and applying a gain that never clips, cosine tones, saturating
// mixing, stereo down-mixing and silence.
//
// Pure functions on caller buffers, any thread; a meter is written only by
// the thread that owns its stream (its moving averages have their own locks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/pcm_samples.h"
#include "runtime/profiler.h"

// Flags of AudioProcessBlock.
constexpr int kAudioEnergy = 1;
constexpr int kAudioVoiceActivity = 2;
constexpr int kAudioMeasureOnly = 4;

struct AudioLevelMeter {
  int holdLength = 2000;
  int activityThreshold = 184;  // int(10^-2.25 * 32767)
  int holdCounter = 0;
  double averageMagnitude = 0;
  double levelDb = -90.0;
  double levelPercent = 0;
  double scalePercent = 0;
  double energy = 0;
  int peak = 0;
  int largestPositive = 0;
  int smallestNegative = 0;
  std::unique_ptr<MovingAverage> blockAverage = std::make_unique<MovingAverage>(5);
  double effectiveGain = 1.0;
  int voiceActive = 0;
  double scaleTop = 0.0;
  double scaleFloor = -90.0;
  double fullScaleReference = 100.0;
  int enabled = 0;
  int loudThreshold = 10361;  // int(10^-0.5 * 32767)
  int quietThreshold = 2067;  // int(10^-1.2 * 32767)
  int loudCount = 0;
  int quietCount = 0;
  // Kept for the meter behaviours.
  std::unique_ptr<MovingAverage> displayAverage = std::make_unique<MovingAverage>(20);
  std::unique_ptr<MovingAverage> peakAverage = std::make_unique<MovingAverage>(20);
  int displaySettings[5] = {75, 200, 5, 200, 5};
  double displayScale[2] = {10.0, 100.0};
};

// Measures a block of 8- or 16-bit samples (other sizes count as silence)
// into the meter (when given) and, unless kAudioMeasureOnly, writes it with
// the gain to output (when given; may be the data itself). A negative gain g
// means 1/|g|; a gain that would clip is lowered to full scale / peak.
// Returns 1.
int AudioProcessBlock(const void* data, void* output, size_t length, int bitsPerSample, double gain, int flags,
                      AudioLevelMeter* meter);

// length / 2 16-bit samples of a cosine at 1/4 full scale (8192).
void SynthesizeTone(size_t length, int samplesPerSecond, int frequency, int16_t* output);
// target[i] = (left + right) >> 1 for count stereo frames.
void DownmixStereo16(const int16_t* source, size_t count, int16_t* target);
// Sets every byte to 128 when bits is 8 (unsigned 8-bit silence).
void FillSilence8(size_t length, void* buffer, int bits);
// Silence of the format into a buffer: 128 for 8 bits, else zero.
void FillSilence(void* buffer, size_t length, int bits);
