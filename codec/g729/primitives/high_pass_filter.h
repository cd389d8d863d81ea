// Second-order high-pass filter of the G.729 pre-processing (encoder input,
// scale 12) and post-processing (decoder output with up-scaling by 2,
// scale 13). The filter's memory lives in a caller-owned G729HighPassState.
#ifndef CODEC_G729_PRIMITIVES_HIGH_PASS_FILTER_H_
#define CODEC_G729_PRIMITIVES_HIGH_PASS_FILTER_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/status.h"

namespace g729 {

struct G729HighPassState {
  int32_t y1;  // last history value (the output before rounding to 16 bits)
  int32_t y2;  // the one before
  int16_t x1;  // last input sample
  int16_t x2;  // the one before
  int16_t a0;  // 1.0 in the coefficient format; stored, never used
  int16_t a1;  // weight of y1
  int16_t a2;  // weight of y2
  int16_t b0;  // weight of the current input
  int16_t b1;  // weight of x1
  int16_t b2;  // weight of x2
};
static_assert(sizeof(G729HighPassState) == 24, "the codec reserves 24 bytes for the filter state");

// Coefficient sets in the order G729HighPassInit takes them: a0, a1, a2, b0, b1, b2.
inline constexpr int16_t kG729PreProcessCoefficients[6] = {4096, 7807, -3733, 1899, -3798, 1899};
inline constexpr int16_t kG729PostProcessCoefficients[6] = {8192, 15836, -7667, 7699, -15398, 7699};

namespace {

// The sum L of one sample: each history value y times its feedback weight c
// as the double-precision product 2 (c (y >> 16) + ((c ((y >> 1) & 32767)) >> 15)),
// plus the three doubled input products, all exact. Where L fits in 32 bits
// this is the wrapping 32-bit sum; beyond it the 32-bit saturation of 8L (and
// 4L) keeps the sign that a wrapped sum would turn round into a full-scale
// sample of the opposite sign. Internal linkage: every processor level keeps
// its own copy.
constexpr int64_t HighPassSum(int32_t y1, int32_t y2, int32_t x0, int32_t x1, int32_t x2,
                              int32_t a1, int32_t a2, int32_t b0, int32_t b1, int32_t b2) {
  const auto product = [](int32_t y, int32_t c) {
    return 2 * (int64_t{c} * (y >> 16) + ((int64_t{c} * ((y >> 1) & 0x7FFF)) >> 15));
  };
  return product(y1, a1) + product(y2, a2) + 2 * (int64_t{b0} * x0 + int64_t{b1} * x1 + int64_t{b2} * x2);
}

}  // namespace

// *size = 24. Null: -8.
PrimitiveStatus G729HighPassStateSize(int32_t* size);

// Clears the history and stores coefficients[0..5] = a0, a1, a2, b0, b1, b2.
// Either pointer null: -8.
PrimitiveStatus G729HighPassInit(const int16_t* coefficients, G729HighPassState* state);

// Filters signal[0..length) in place, continuing from the state's history.
// Checks: signal or state null -8; length <= 0 -6; scale not 12 or 13 -13.
// Scale 12: Q12 coefficients; scale 13: Q13 coefficients and output doubled.
PrimitiveStatus G729HighPassFilter(int16_t* signal, int32_t length, int32_t scale,
                                   G729HighPassState* state);

G729_DECLARE_DISPATCH(G729HighPassStateSize);
G729_DECLARE_DISPATCH(G729HighPassInit);
G729_DECLARE_DISPATCH(G729HighPassFilter);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_HIGH_PASS_FILTER_H_
