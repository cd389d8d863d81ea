// Test support for call audio: the level of one frequency in a block of
// samples, and a sine and a sweep to feed in.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tone_test {

constexpr double kPi = 3.14159265358979323846;

// Level of one frequency in samples (Goertzel), as a sine's peak amplitude.
inline double ToneLevel(const int16_t* s, size_t n, int rate, double hz) {
  if (n == 0) return 0;
  double w = 2 * kPi * hz / rate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
  for (size_t i = 0; i < n; i++) {
    double s0 = s[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / n;
}

inline double ToneLevel(const std::vector<int16_t>& s, int rate, double hz) {
  return ToneLevel(s.data(), s.size(), rate, hz);
}

// count samples of a sine of peak amplitude at rate, from phase sample start.
inline std::vector<int16_t> Sine(size_t count, int rate, double hz, int amplitude, size_t start = 0) {
  std::vector<int16_t> out(count);
  for (size_t i = 0; i < count; i++) {
    out[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * hz * double(start + i) / rate)));
  }
  return out;
}

// A linear sweep from f0 to f1 Hz over count samples at rate, of the peak
// amplitude: no two stretches of it alike.
inline std::vector<int16_t> Sweep(size_t count, int rate, double f0, double f1, double amplitude) {
  std::vector<int16_t> out(count);
  const double seconds = double(count) / rate;
  for (size_t i = 0; i < count; i++) {
    const double t = double(i) / rate;
    out[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * (f0 * t + (f1 - f0) * t * t / (2 * seconds)))));
  }
  return out;
}

}  // namespace tone_test
