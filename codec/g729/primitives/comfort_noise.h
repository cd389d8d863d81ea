// Comfort-noise excitation and the 32-bit inverse square root.
#ifndef CODEC_G729_PRIMITIVES_COMFORT_NOISE_H_
#define CODEC_G729_PRIMITIVES_COMFORT_NOISE_H_

#include <cstdint>

#include "codec/g729/basic_ops.h"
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

// The one source of G729InvSqrt32 after its checks (values non-null, count
// at least 1), which every processor build compiles as its own.
// Internal linkage on purpose: each translation unit, generic or built for
// a processor level, keeps its own copy, so the linker can never hand a copy
// compiled with a level's instructions to generic code.
namespace {
inline void G729InvSqrt32Body(int32_t* values, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    int32_t x = values[i];
    if (x <= 0) {
      values[i] = 0x3FFFFFFF;
      continue;
    }
    const int32_t n = Norm32(x);
    x = static_cast<int32_t>(static_cast<uint32_t>(x) << n);  // x > 0, n its normalisation count
    if ((n & 1) == 0) x >>= 1;
    const int32_t j = x >> 25;  // 16..63
    const int32_t a = (x >> 10) & 0x7FFF;
    const int32_t r0 = G729InvSqrtTable[j - 16];
    const int32_t r1 = G729InvSqrtTable[j - 15];
    const int32_t y = r0 * 65536 - 2 * (r0 - r1) * a;
    const int32_t e = 16 - (n + 1) / 2;
    values[i] = y >> e;
  }
}
}  // namespace

G729_DECLARE_DISPATCH(G729ComfortNoiseExcitation);
G729_DECLARE_DISPATCH(G729InvSqrt32);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_COMFORT_NOISE_H_
