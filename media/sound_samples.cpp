/*
 * Measures and scales blocks of 8-bit unsigned or 16-bit signed PCM, and offers helpers for tones,
 * downmixing and silence. AudioProcessBlock scans the block once for peak and sums, then writes a
 * scaled copy if asked, then fills the meter from the scan. The meter carries state from one call
 * to the next, so each stream needs its own.
 */
#include "media/sound_samples.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

int AudioProcessBlock(const void* data, void* output, size_t length, int bitsPerSample, double gain, int flags,
                      AudioLevelMeter* meter) {
  // A negative gain means division: -2 becomes 0.5.
  if (gain < 0) gain = 1.0 / -gain;
  const bool eight = bitsPerSample == 8, sixteen = bitsPerSample == 16;
  // Any other sample size gives zero samples, so nothing is written to output and the meter sees a
  // mean of 0.
  size_t samples = eight ? length : (sixteen ? length / 2 : 0);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const int16_t* words = static_cast<const int16_t*>(data);
  if (meter) {
    meter->averageMagnitude = 0;
    meter->levelDb = -90.0;
    meter->levelPercent = 0;
    meter->scalePercent = 0;
    meter->energy = 0;
    meter->loudCount = 0;
    meter->quietCount = 0;
    meter->effectiveGain = gain;
    meter->largestPositive = 0;
    meter->smallestNegative = 0;
  }
  int peak = 0, largest = 0, smallest = 0, loud = 0, quiet = 0;
  double sum = 0, squares = 0;
  const int loudAt = meter ? meter->loudThreshold : 0, quietAt = meter ? meter->quietThreshold : 0;
  for (size_t i = 0; i < samples; i++) {
    int v = eight ? static_cast<int>(bytes[i]) - 128 : words[i];
    if (v > largest) largest = v;
    if (v < smallest) smallest = v;
    int magnitude = std::abs(v);
    if (magnitude > peak) peak = magnitude;
    sum += magnitude;
    if (flags & kAudioEnergy) squares += static_cast<double>(v) * v;
    if (loudAt && peak >= loudAt) loud++;
    if (quietAt && peak >= quietAt) quiet++;
  }
  const int fullScale = eight ? 127 : 32767;
  if (!(flags & kAudioMeasureOnly)) {
    // Lowers the gain so that the loudest sample just reaches full scale: a 16-bit peak of 20000
    // with gain 2 gets about 1.64 instead.
    if (gain != 1.0 && peak > 0 && gain > static_cast<double>(fullScale) / peak) {
      gain = static_cast<double>(fullScale) / peak;
    }
    if (output && (eight || sixteen)) {
      if (gain == 1.0) {
        // The buffers may overlap, hence memmove; in-place use needs no copy at all.
        if (output != data) memmove(output, data, samples * (eight ? 1 : 2));
      } else if (gain == 0.0) {
        FillSilence(output, samples * (eight ? 1 : 2), bitsPerSample);
      } else if (eight) {
        uint8_t* out = static_cast<uint8_t*>(output);
        for (size_t i = 0; i < samples; i++) {
          out[i] = static_cast<uint8_t>(static_cast<int>(gain * (static_cast<int>(bytes[i]) - 128)) + 128);
        }
      } else {
        int16_t* out = static_cast<int16_t*>(output);
        for (size_t i = 0; i < samples; i++) out[i] = static_cast<int16_t>(static_cast<int>(gain * words[i]));
      }
    }
  }
  if (meter) {
    double mean = samples ? sum / samples : 0;
    // blockAverage is used unchecked, so a meter passed in must have one.
    meter->averageMagnitude = meter->blockAverage->Add(mean);
    meter->effectiveGain = gain;
    int a = static_cast<int>(meter->averageMagnitude);
    int r = static_cast<int>(fullScale * meter->fullScaleReference / 100.0);
    // The average is cut to a whole number first, so anything below 1 reads as the -90 dB floor.
    // With a reference of 100, a 16-bit average of 3276 gives about -20 dB, or 10 percent; on a
    // scale from -60 to 0 that is about 67 percent.
    meter->levelDb = (a > 0 && r > 0) ? 20.0 * std::log10(static_cast<double>(a) / r) : -90.0;
    double percent = std::pow(10.0, meter->levelDb / 20.0) * 100.0;
    meter->levelPercent = percent < 0 ? 0 : percent;
    double range = meter->scaleTop - meter->scaleFloor;
    double scale = range != 0 ? (meter->levelDb - meter->scaleFloor) / range * 100.0 : 0;
    meter->scalePercent = scale < 0 ? 0 : (scale > 100 ? 100 : scale);
    meter->peak = peak;
    meter->largestPositive = largest;
    meter->smallestNegative = smallest;
    meter->loudCount = loud;
    meter->quietCount = quiet;
    // The root of the summed squares, not divided by the count, so it grows with block length:
    // four samples of 100 give 200.
    if (flags & kAudioEnergy) meter->energy = std::sqrt(squares);
    if (flags & kAudioVoiceActivity) {
      meter->voiceActive = 1;
      if (meter->activityThreshold > meter->averageMagnitude) {
        // The hold is counted in samples and outlasts the call: with a holdLength of 800 and
        // blocks of 80, voice stays active through nine quiet blocks and drops at the tenth.
        if (meter->holdCounter > 0) meter->holdCounter -= static_cast<int>(samples);
        if (meter->holdCounter <= 0) meter->voiceActive = 0;
      } else {
        meter->holdCounter = meter->holdLength;
      }
    }
  }
  return 1;
}

// The length is in bytes, two per sample. The wave starts at its crest, 8192, a quarter of full
// scale; 1000 Hz at 8000 samples per second repeats every 8 samples.
void SynthesizeTone(size_t length, int samplesPerSecond, int frequency, int16_t* output) {
  if (samplesPerSecond <= 0) return;
  for (size_t i = 0; i < length / 2; i++) {
    output[i] = static_cast<int16_t>(
        static_cast<int>(std::cos(static_cast<double>(i) * 6.2832 / samplesPerSecond * frequency) * 8192));
  }
}

// The count is in stereo pairs, so source holds twice as many samples. Sums are formed as int and
// cannot overflow. Target may be source itself, since each write lands at or behind the pair just
// read.
void DownmixStereo16(const int16_t* source, size_t count, int16_t* target) {
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    for (size_t k = i; k < i + 4; k++) target[k] = static_cast<int16_t>((source[2 * k] + source[2 * k + 1]) >> 1);
  }
  for (; i < count; i++) target[i] = static_cast<int16_t>((source[2 * i] + source[2 * i + 1]) >> 1);
}

// Leaves the buffer untouched unless bits is 8; note that length comes before buffer here.
void FillSilence8(size_t length, void* buffer, int bits) {
  if (bits == 8) memset(buffer, 128, length);
}

// The length is in bytes. Unsigned 8-bit samples rest at 128, signed ones at 0.
void FillSilence(void* buffer, size_t length, int bits) { memset(buffer, bits == 8 ? 128 : 0, length); }
