// Test support for the sound code: host sox runs, file helpers and the
// dominant frequency of a block of samples (a plain DFT over a range).
#pragma once

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/host_tool_test_util.h"

namespace sound_test {

// Runs a host command (sox, soxi) and answers its output trimmed; "" when
// the host cannot run it.
inline std::string Host(const std::string& command) {
  std::string output;
  if (!host_tools::RunHostShell("( " + command + " )", &output)) return std::string();
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r' || output.back() == ' ')) {
    output.pop_back();
  }
  return output;
}

inline std::string Quoted(const std::string& windowsPath) {
  return "'" + host_tools::UnixPathOf(windowsPath) + "'";
}

// A WAV file made by sox: a sine of the frequency for the seconds.
inline bool SoxSine(const std::string& path, int rate, int bits, int channels, double seconds, int frequency) {
  Host("sox -n -r " + std::to_string(rate) + " -b " + std::to_string(bits) + " -c " + std::to_string(channels) +
       " -e " + (bits == 8 ? "unsigned-integer" : "signed-integer") + " " + Quoted(path) + " synth " +
       std::to_string(seconds) + " sine " + std::to_string(frequency) + " vol 0.5; echo ok");
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES;
}

inline std::string ReadFile(const std::string& path) {
  std::string content;
  host_tools::ReadWholeFile(path, &content);
  return content;
}

// The frequency (Hz, 1 Hz steps from low to high) with the most energy in
// the samples.
inline int DominantFrequency(const int16_t* samples, size_t count, int rate, int low, int high) {
  int best = 0;
  double bestPower = -1;
  for (int f = low; f <= high; f++) {
    double re = 0, im = 0, step = 2 * 3.14159265358979 * f / rate;
    for (size_t i = 0; i < count; i++) {
      re += samples[i] * std::cos(step * i);
      im += samples[i] * std::sin(step * i);
    }
    double power = re * re + im * im;
    if (power > bestPower) {
      bestPower = power;
      best = f;
    }
  }
  return best;
}

// The normalized cross-correlation of the sound with the best-matching
// stretch of what was received (1 for a perfect copy at some delay).
inline double BestCorrelation(const std::vector<int16_t>& sound, const std::vector<int16_t>& received) {
  double best = 0, soundEnergy = 0;
  for (int16_t s : sound) soundEnergy += double(s) * s;
  for (size_t lag = 0; lag + sound.size() <= received.size(); lag++) {
    double dot = 0, energy = 0;
    for (size_t i = 0; i < sound.size(); i++) {
      dot += double(sound[i]) * received[lag + i];
      energy += double(received[lag + i]) * received[lag + i];
    }
    if (energy > 0 && soundEnergy > 0) best = std::max(best, dot / std::sqrt(energy * soundEnergy));
  }
  return best;
}

}  // namespace sound_test
