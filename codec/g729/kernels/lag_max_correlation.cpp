#include "codec/g729/kernels/lag_max_correlation.h"

#include "codec/g729/basic_ops.h"

namespace g729 {

PrimitiveStatus G729LagMaxCorrelation(const int16_t* x, int32_t len, int32_t lagMin,
                                      int32_t lagMax, int32_t* maxOut, int32_t* lagOut) {
  if (x == nullptr || maxOut == nullptr || lagOut == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (lagMin > lagMax) {
    *maxOut = kMin32;
    *lagOut = 0;
    return StatusOk;
  }
  // The first lag holds the place from the start: when every sum is
  // -2^31 (sums wrap) the search still reports a lag of its range.
  int32_t best = kMin32;
  int32_t bestLag = lagMin;
  for (int32_t lag = lagMin; lag <= lagMax; ++lag) {
    uint32_t sum = 0;
    const int16_t* delayed = x - lag;
    for (int32_t i = 0; i < len; ++i) {
      sum += static_cast<uint32_t>(static_cast<int32_t>(x[i]) * delayed[i]);
    }
    const int32_t c = static_cast<int32_t>(sum);
    if (c > best) {
      best = c;
      bestLag = lag;
    }
  }
  *maxOut = best > 0x3FFFFFFF ? kMax32 : (best < -0x40000000 ? kMin32 : 2 * best);
  *lagOut = bestLag;
  return StatusOk;
}

}  // namespace g729
