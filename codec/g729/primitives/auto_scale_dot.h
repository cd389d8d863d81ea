// The self-scaling dot product: x and y are shifted right in turns (y
// first) until the sum of their products, the first term single and every
// later one doubled, fits in 32 bits. The generic and the processor builds
// share this search and differ only in how they form the sum at given shifts.
#ifndef CODEC_G729_PRIMITIVES_AUTO_SCALE_DOT_H_
#define CODEC_G729_PRIMITIVES_AUTO_SCALE_DOT_H_

#include <cstdint>

#include "codec/g729/status.h"

namespace g729 {
namespace {

// The term count is a 16-bit quantity; beyond it the shifts could never bring
// the sum into 32 bits.
constexpr int32_t kMaxAutoScaleTerms = 32767;

// sumAt(sx, sy) answers the exact 64-bit sum with x >> sx and y >> sy.
template <typename SumAt>
PrimitiveStatus AutoScaleDotProduct(const int16_t* x, const int16_t* y, int32_t count, int32_t* value,
                                    int32_t* shift, SumAt sumAt) {
  if (x == nullptr || y == nullptr || value == nullptr || shift == nullptr) {
    return StatusNullPointer;
  }
  if (count < 1) return StatusBadLength;
  if (count > kMaxAutoScaleTerms) return StatusRangeError;
  int32_t sx = 0;
  int32_t sy = 0;
  bool yTurn = true;
  // Terminates: once both shifts reach 15 every term is 0, 1 or 2.
  for (;;) {
    const int64_t sum = sumAt(sx, sy);
    if (sum >= INT32_MIN && sum <= INT32_MAX) {
      *value = static_cast<int32_t>(sum);
      *shift = sx + sy;
      return StatusOk;
    }
    if (yTurn) {
      ++sy;
    } else {
      ++sx;
    }
    yTurn = !yTurn;
  }
}

}  // namespace
}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_AUTO_SCALE_DOT_H_
