// Lag search of the largest autocorrelation of a block with its own past:
// the inner search of the open-loop pitch estimate and of the long-term
// post-filters.
//
// Pure function of its arguments; re-entrant, no state, no allocation.
#ifndef CODEC_G729_KERNELS_LAG_MAX_CORRELATION_H_
#define CODEC_G729_KERNELS_LAG_MAX_CORRELATION_H_

#include <cstdint>

#include "codec/g729/status.h"

namespace g729 {

// For lag = lagMin..lagMax (ascending) forms c = sum over i < len of
// x[i] * x[i - lag] in wrapping 32-bit arithmetic; x[-lagMax .. len-1] is
// read, so x must be preceded by lagMax samples. A later lag replaces the
// best only when its c is strictly larger (ties keep the smaller lag, and
// lagMin is reported when every c is -2147483648).
// *maxOut = the best c doubled with saturation, *lagOut = its lag.
// An empty range (lagMin > lagMax) reports -2147483648 and lag 0.
// Statuses: -8 when x, maxOut or lagOut is null; -6 when len <= 0; else 0.
PrimitiveStatus G729LagMaxCorrelation(const int16_t* x, int32_t len, int32_t lagMin,
                                      int32_t lagMax, int32_t* maxOut, int32_t* lagOut);

}  // namespace g729

#endif  // CODEC_G729_KERNELS_LAG_MAX_CORRELATION_H_
