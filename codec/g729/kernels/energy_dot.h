// Energy and dot-product kernels shared by many G.729 primitives, and the
// energies of 60-sample blocks, which no primitive calls.
//
// None has a dispatch entry: each processor level has its own build and a
// caller calls the build of its own level (energy_dot_variants.h; the
// per-slot tables list what each slot runs).
// None checks its pointers (callers have). Re-entrant, no state.
#ifndef CODEC_G729_KERNELS_ENERGY_DOT_H_
#define CODEC_G729_KERNELS_ENERGY_DOT_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/status.h"

namespace g729 {

// *out = sum of (x[i] >> s)^2 (no doubling) over n samples, exact; when it
// exceeds 2^31 - 1, stores 2^31 - 1 and returns StatusOverflow (12).
// n <= 0 stores 0 and returns 0. Only a positive s shifts (by s mod 32).
PrimitiveStatus VecEnergy16(const int16_t* x, int32_t n, int32_t s, int32_t* out);

// *out = sum of x[i]*y[i] modulo 2^32 (wraps, never saturates); n <= 0 stores 0.
void VecDot16(const int16_t* x, const int16_t* y, int32_t n, int32_t* out);

// The plain one-product-at-a-time loop behind the generic VecDot16.
void VecDot16Loop(const int16_t* x, const int16_t* y, int32_t n, int32_t* out);

// out[b] = sum of x[60b + i]^2 over i = 0..59 modulo 2^32 (no shift, no
// saturation), for b = 0..count-1. Reads x[0 .. 60 count - 1]; a count of
// 0 or less reads and writes nothing.
void VecBlockEnergy60(const int16_t* x, int32_t* out, int32_t count);

using VecEnergy16Fn = PrimitiveStatus (*)(const int16_t*, int32_t, int32_t, int32_t*);
using VecDot16Fn = void (*)(const int16_t*, const int16_t*, int32_t, int32_t*);
using VecBlockEnergy60Fn = void (*)(const int16_t*, int32_t*, int32_t);

// Build of each kernel per dispatch slot (tests and benchmarks).
extern const VecEnergy16Fn kVecEnergy16Builds[kDispatchSlots];
extern const VecDot16Fn kVecDot16Builds[kDispatchSlots];
extern const VecBlockEnergy60Fn kVecBlockEnergy60Builds[kDispatchSlots];

}  // namespace g729

#endif  // CODEC_G729_KERNELS_ENERGY_DOT_H_
