// Generic high-pass filter.
#include "codec/g729/primitives/high_pass_filter.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/primitives/recursive_filter_variants.h"

namespace g729 {

namespace {

// min(Y + 32768, 2^31 - 1) >> 16.
int16_t RoundHistory(int32_t y) {
  // Widened to 64 bits because adding 32768 to a value near the top of the range would overflow 32
  // bits; the cap then makes the result 32767 instead of wrapping negative.
  const int64_t v = static_cast<int64_t>(y) + 32768;
  return static_cast<int16_t>((v > kMax32 ? kMax32 : v) >> 16);
}

}  // namespace

PrimitiveStatus G729HighPassStateSize(int32_t* size) {
  if (size == nullptr) return StatusNullPointer;
  *size = static_cast<int32_t>(sizeof(G729HighPassState));
  return StatusOk;
}

PrimitiveStatus G729HighPassInit(const int16_t* coefficients, G729HighPassState* state) {
  if (coefficients == nullptr || state == nullptr) return StatusNullPointer;
  // Zero history acts as silence before the first sample, so calling this between blocks of one
  // signal would break its continuity.
  state->y1 = 0;
  state->y2 = 0;
  state->x1 = 0;
  state->x2 = 0;
  state->a0 = coefficients[0];
  state->a1 = coefficients[1];
  state->a2 = coefficients[2];
  state->b0 = coefficients[3];
  state->b1 = coefficients[4];
  state->b2 = coefficients[5];
  return StatusOk;
}

PrimitiveStatus G729HighPassFilter(int16_t* signal, int32_t length, int32_t scale,
                                   G729HighPassState* state) {
  if (signal == nullptr || state == nullptr) return StatusNullPointer;
  if (length <= 0) return StatusBadLength;
  if (scale != 12 && scale != 13) return StatusScaleRange;
  int32_t y1 = state->y1, y2 = state->y2;
  int32_t x1 = state->x1, x2 = state->x2;
  const int16_t a1 = state->a1, a2 = state->a2;
  const int32_t b0 = state->b0, b1 = state->b1, b2 = state->b2;
  for (int32_t n = 0; n < length; ++n) {
    const int32_t x0 = signal[n];
    const int64_t l = HighPassSum(y1, y2, x0, x1, x2, a1, a2, b0, b1, b2);
    // With b0 = 1899, input 1000 and zero history, L = 3798000 and 8L = 30384000, which rounds to
    // 464.
    const int32_t times8 = Sat32(l * 8);
    // Scale 13 feeds back 4L while the sample still comes from 8L, so the output is doubled but
    // the recursion is not.
    const int32_t y = scale == 12 ? times8 : Sat32(l * 4);
    signal[n] = RoundHistory(times8);
    y2 = y1;
    y1 = y;
    // x0 holds the input, since signal[n] has already been overwritten by the output.
    x2 = x1;
    x1 = x0;
  }
  state->y1 = y1;
  state->y2 = y2;
  state->x1 = static_cast<int16_t>(x1);
  state->x2 = static_cast<int16_t>(x2);
  return StatusOk;
}

G729_DISPATCH_ROW_SAME(G729HighPassStateSize, G729HighPassStateSize);
G729_DISPATCH_ROW_SAME(G729HighPassInit, G729HighPassInit);
// Builds run from generic to AVX in slot order, and each must leave identical samples and state.
G729_DISPATCH_ROW(G729HighPassFilter, G729HighPassFilter, G729HighPassFilter_SSE2,
                  G729HighPassFilter_SSE3, G729HighPassFilter_SSSE3, G729HighPassFilter_SSE41,
                  G729HighPassFilter_AVX);

}  // namespace g729
