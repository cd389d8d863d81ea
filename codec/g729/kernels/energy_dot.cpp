// Generic energy and dot-product kernels.
#include "codec/g729/kernels/energy_dot.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/energy_dot_variants.h"

namespace g729 {

PrimitiveStatus VecEnergy16(const int16_t* x, int32_t n, int32_t s, int32_t* out) {
  if (n <= 0) {
    *out = 0;
    return StatusOk;
  }
  const int32_t shift = s > 0 ? (s & 31) : 0;
  int64_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t v = static_cast<int32_t>(x[i]) >> shift;  // shift <= 31 on a 32-bit value
    sum += v * v;
  }
  if (sum > kMax32) {
    *out = kMax32;
    return StatusOverflow;
  }
  *out = static_cast<int32_t>(sum);
  return StatusOk;
}

void VecDot16Loop(const int16_t* x, const int16_t* y, int32_t n, int32_t* out) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    sum += static_cast<uint32_t>(static_cast<int32_t>(x[i]) * y[i]);
  }
  *out = static_cast<int32_t>(sum);
}

void VecDot16(const int16_t* x, const int16_t* y, int32_t n, int32_t* out) {
  // The processor builds choose their loop by address parity; the generic
  // build runs the same loop either way.
  VecDot16Loop(x, y, n, out);
}

void VecBlockEnergy60(const int16_t* x, int32_t* out, int32_t count) {
  // A block's energy is its dot product with itself, which wraps the same way.
  for (int32_t b = 0; b < count; ++b) VecDot16Loop(x + 60 * b, x + 60 * b, 60, out + b);
}

const VecEnergy16Fn kVecEnergy16Builds[kDispatchSlots] = {
    &VecEnergy16,       &VecEnergy16_SSE2,  &VecEnergy16_SSE3,
    &VecEnergy16_SSSE3, &VecEnergy16_SSE41, &VecEnergy16_AVX};
const VecDot16Fn kVecDot16Builds[kDispatchSlots] = {
    &VecDot16, &VecDot16_SSE2, &VecDot16_SSE3, &VecDot16_SSSE3, &VecDot16_SSE41, &VecDot16_AVX};
const VecBlockEnergy60Fn kVecBlockEnergy60Builds[kDispatchSlots] = {
    &VecBlockEnergy60,       &VecBlockEnergy60_SSE2,  &VecBlockEnergy60_SSE3,
    &VecBlockEnergy60_SSSE3, &VecBlockEnergy60_SSE41, &VecBlockEnergy60_AVX};

}  // namespace g729
