// Comfort-noise excitation and the 32-bit inverse square root.
#ifndef CODEC_G729_PRIMITIVES_COMFORT_NOISE_H_
#define CODEC_G729_PRIMITIVES_COMFORT_NOISE_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/status.h"

namespace g729 {

// Approximately Gaussian noise: each of the count samples is the sum of
// twelve successive outputs of seed = (seed*31821 + 13849) mod 2^16, shifted
// right by 7 (so within -3072..3071). *seed is advanced 12*count steps.
// Checks: seed or out null -8; count < 1 -6 (seed untouched).
PrimitiveStatus G729ComfortNoiseExcitation(int16_t* seed, int16_t* out, int32_t count);

// values[i] = 1/sqrt(values[i]) in Q30 (the integer input read as Q0);
// values of 0 or less become 0x3FFFFFFF. Checks: null -8; count < 1 -6.
PrimitiveStatus G729InvSqrt32(int32_t* values, int32_t count);

// The inverse-square-root table: R[k] = 32768/sqrt(1 + k/16), R[0] = 32767.
extern const int16_t G729InvSqrtTable[49];

G729_DECLARE_DISPATCH(G729ComfortNoiseExcitation);
G729_DECLARE_DISPATCH(G729InvSqrt32);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_COMFORT_NOISE_H_
