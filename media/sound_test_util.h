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

// How the sound matches what was received: the normalized cross-correlation
// at the best lag (1 for a perfect copy) and that lag. A negative lag is a
// received stream that begins inside the sound, whose first -lag samples
// never arrived; it is allowed down to -headAllowed, and the correlation then
// covers the part both hold.
struct SoundMatch {
  double correlation = 0;
  long lag = 0;
};

inline SoundMatch BestMatch(const std::vector<int16_t>& sound, const std::vector<int16_t>& received,
                            size_t headAllowed = 0) {
  const long n = static_cast<long>(sound.size()), m = static_cast<long>(received.size());
  std::vector<double> soundFrom(n + 1, 0);  // the energy of sound[i..n)
  for (long i = n - 1; i >= 0; --i) soundFrom[i] = soundFrom[i + 1] + double(sound[i]) * sound[i];
  std::vector<double> receivedTo(m + 1, 0);  // the energy of received[0..j)
  for (long j = 0; j < m; ++j) receivedTo[j + 1] = receivedTo[j] + double(received[j]) * received[j];
  SoundMatch best;
  for (long lag = -std::min(static_cast<long>(headAllowed), n - 1); lag + n <= m; lag++) {
    const long from = lag < 0 ? -lag : 0;
    double dot = 0;
    for (long i = from; i < n; i++) dot += double(sound[i]) * received[lag + i];
    const double energy = receivedTo[lag + n] - receivedTo[lag + from];
    if (energy > 0 && soundFrom[from] > 0) {
      const double correlation = dot / std::sqrt(energy * soundFrom[from]);
      if (correlation > best.correlation) best = {correlation, lag};
    }
  }
  return best;
}

// The normalized cross-correlation of the sound with the best-matching
// stretch of what was received (1 for a perfect copy at some delay).
inline double BestCorrelation(const std::vector<int16_t>& sound, const std::vector<int16_t>& received) {
  return BestMatch(sound, received).correlation;
}

// The share (0 to 1) of the sound's stretches of pieceSamples each (the
// last partial one left out) that what was received holds intact: each
// stretch's best normalized correlation with the received stream is above
// floor. A receiver that conceals or stretches a few short moments of what
// it plays keeps most stretches intact; a sound that did not arrive, or
// arrived garbled throughout, keeps none.
inline double IntactShare(const std::vector<int16_t>& sound, const std::vector<int16_t>& received,
                          size_t pieceSamples, double floor) {
  size_t pieces = 0, intact = 0;
  for (size_t at = 0; pieceSamples && at + pieceSamples <= sound.size(); at += pieceSamples, ++pieces) {
    const std::vector<int16_t> piece(sound.begin() + at, sound.begin() + at + pieceSamples);
    if (BestCorrelation(piece, received) > floor) ++intact;
  }
  return pieces ? static_cast<double>(intact) / pieces : 0;
}

// Where a source sits in a mix of sounds (a recording of both sides of a
// call): the lag of its best match, the normalized correlation there (its
// share of the mix's energy at that place, 1 when it is alone), its gain
// there (1 at the level it had), and the strongest correlation (with the
// gain there) at another lag: farther than apart samples from the best and, when within is not 0,
// at most within samples from it (a source that repeats with a period is
// sought within half of it). A source mixed in twice shows a second peak
// as strong as the first.
struct SourceInMix {
  long lag = -1;
  double correlation = 0;
  double gain = 0;
  long secondLag = -1;
  double second = 0;
  double secondGain = 0;
};

inline SourceInMix FindInMix(const std::vector<int16_t>& source, const std::vector<int16_t>& mix, long apart,
                             long within = 0) {
  const long n = static_cast<long>(source.size()), m = static_cast<long>(mix.size());
  SourceInMix found;
  if (n == 0 || m < n) return found;
  double sourceEnergy = 0;
  for (int16_t s : source) sourceEnergy += double(s) * s;
  std::vector<double> mixTo(static_cast<size_t>(m) + 1, 0);  // the energy of mix[0..j)
  for (long j = 0; j < m; ++j) mixTo[j + 1] = mixTo[j] + double(mix[j]) * mix[j];
  std::vector<double> correlation(static_cast<size_t>(m - n + 1), 0), dots(correlation.size(), 0);
  for (long lag = 0; lag + n <= m; lag++) {
    double dot = 0;
    for (long i = 0; i < n; i++) dot += double(source[i]) * mix[lag + i];
    const double energy = mixTo[lag + n] - mixTo[lag];
    dots[lag] = dot;
    correlation[lag] = energy > 0 && sourceEnergy > 0 ? dot / std::sqrt(energy * sourceEnergy) : 0;
    if (correlation[lag] > found.correlation) {
      found.correlation = correlation[lag];
      found.lag = lag;
    }
  }
  if (found.lag < 0) return found;
  found.gain = sourceEnergy > 0 ? dots[found.lag] / sourceEnergy : 0;
  for (long lag = 0; lag + n <= m; lag++) {
    const long distance = std::labs(lag - found.lag);
    if (distance <= apart || (within > 0 && distance > within)) continue;
    if (std::fabs(correlation[lag]) > found.second) {
      found.second = std::fabs(correlation[lag]);
      found.secondLag = lag;
      found.secondGain = sourceEnergy > 0 ? dots[lag] / sourceEnergy : 0;
    }
  }
  return found;
}

}  // namespace sound_test
