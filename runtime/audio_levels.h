// Level conversions between percent, decibels and 16-bit amplitudes, used by
// the volume and meter code. Pure functions; any thread.
#pragma once

#include <cstdint>

// (value - low) / (high - low) * 100, limited to 0..100 (0 when low equals
// high).
double LevelPercentInRange(double value, double low, double high);
// 20 * log10(percent / 100), at most 100; 100 for a percent of 0 (or less).
double PercentToDecibels(double percent);
// 10^(decibels / 20) * 100, at least 0.
double DecibelsToPercent(double decibels);
// 20 * log10(value / reference); -90 when the value is 0; 0 when the
// reference is 0.
double RatioToDecibels(uint32_t value, uint32_t reference);
// 10^(decibels / 20) * 32767.
double DecibelsToAmplitude(double decibels);
// abs(value) - truncate(abs(value) / 100 * percent), the quotient taken in
// single precision.
int ReduceByPercent(int value, int percent);
// The smallest power of two >= n (n itself when it is one; 0 for 0 and when
// the answer does not fit 32 bits).
uint32_t NextPowerOfTwo(uint32_t n);
