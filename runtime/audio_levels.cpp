/*
 * Converts levels with plain arithmetic and keeps no state. The special cases are tested before a
 * division or logarithm could meet a zero, and results that could leave their range are clamped.
 */
#include "runtime/audio_levels.h"

#include <cmath>
#include <cstdlib>

double LevelPercentInRange(double value, double low, double high) {
  if (high == low) return 0;
  double percent = (value - low) / (high - low) * 100.0;
  // Written as a negation so that a NaN, which fails every comparison, also gives 0.
  if (!(percent > 0)) return 0;
  return percent > 100 ? 100 : percent;
}

double PercentToDecibels(double percent) {
  if (percent <= 0) return 100;
  double decibels = 20.0 * std::log10(percent / 100.0);
  return decibels > 100 ? 100 : decibels;
}

double DecibelsToPercent(double decibels) {
  double percent = std::pow(10.0, decibels / 20.0) * 100.0;
  return percent < 0 ? 0 : percent;
}

double RatioToDecibels(uint32_t value, uint32_t reference) {
  // Tested before the reference, so 0 against 0 gives -90.
  if (value == 0) return -90;
  if (reference == 0) return 0;
  return 20.0 * std::log10(static_cast<double>(value) / static_cast<double>(reference));
}

double DecibelsToAmplitude(double decibels) { return std::pow(10.0, decibels / 20.0) * 32767.0; }

int ReduceByPercent(int value, int percent) {
  // abs of INT_MIN does not fit; treat it as INT_MAX.
  int magnitude = value == INT32_MIN ? INT32_MAX : std::abs(value);
  // A float has 24 significant bits, so magnitudes above 16777216 may be rounded here.
  float quotient = static_cast<float>(magnitude) / 100.0f;
  float cut = quotient * static_cast<float>(percent);
  if (cut >= 2147483520.0f) cut = 2147483520.0f;  // largest float below 2^31
  if (cut <= -2147483520.0f) cut = -2147483520.0f;
  return static_cast<int>(static_cast<long long>(magnitude) - static_cast<long long>(cut));
}

uint32_t NextPowerOfTwo(uint32_t n) {
  if (n == 0) return 0;
  // Without this the shift would drop the top bit, leave power at 0 and loop forever.
  if (n > 0x80000000u) return 0;
  uint32_t power = 1;
  while (power < n) power <<= 1;
  return power;
}
