// Processor builds (SSE2 ... AVX) of the comfort-noise excitation and the
// inverse square root, one per source file x86/comfort_noise_<level>.cpp.
// Same checks, statuses and outputs as the generic bodies in comfort_noise.h,
// bit for bit.
//
// The excitation draws four samples at a time: from the seed of each group
// of four, the generator's 12-, 24-, 36- and 48-step jumps give the seeds of
// the four lanes, and eleven rows of jump constants give the other eleven
// terms of each lane's sum, all in 16-bit lanes modulo 2^16 (no chain of
// twelve dependent steps). A count that is not a multiple of four ends with
// the plain generator, continuing the same sequence. Each build keeps its
// own copy of the jump tables.
//
// The inverse square root is the one scalar source (G729InvSqrt32Body)
// compiled per level.
#ifndef CODEC_G729_PRIMITIVES_COMFORT_NOISE_VARIANTS_H_
#define CODEC_G729_PRIMITIVES_COMFORT_NOISE_VARIANTS_H_

#include <cstdint>

#include "codec/g729/status.h"

namespace g729 {

#define G729_DECLARE_COMFORT_NOISE_VARIANTS(S)                                                   \
  PrimitiveStatus G729ComfortNoiseExcitation##S(int16_t* seed, int16_t* out, int32_t count);     \
  PrimitiveStatus G729InvSqrt32##S(int32_t* values, int32_t count)

G729_DECLARE_COMFORT_NOISE_VARIANTS(_SSE2);
G729_DECLARE_COMFORT_NOISE_VARIANTS(_SSE3);
G729_DECLARE_COMFORT_NOISE_VARIANTS(_SSSE3);
G729_DECLARE_COMFORT_NOISE_VARIANTS(_SSE41);
G729_DECLARE_COMFORT_NOISE_VARIANTS(_AVX);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_COMFORT_NOISE_VARIANTS_H_
