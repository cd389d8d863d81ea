// Processor builds of the energy and dot-product kernels (SSE2 ... AVX), one
// per source file energy_dot_<level>.cpp. Each gives exactly the result and
// status of the generic build in energy_dot.h for every input, including the
// saturated energy (2^31 - 1 with status 12 whenever the exact energy
// exceeds it), the modulo-2^32 dot product and the modulo-2^32 60-sample
// block energies. A G.729 primitive of a processor level calls the build of
// its own level; kVecEnergy16Builds, kVecDot16Builds and
// kVecBlockEnergy60Builds list them by slot. No state, any thread.
#ifndef CODEC_G729_KERNELS_ENERGY_DOT_VARIANTS_H_
#define CODEC_G729_KERNELS_ENERGY_DOT_VARIANTS_H_

#include <cstdint>

#include "codec/g729/status.h"

namespace g729 {

#define G729_DECLARE_ENERGY_DOT_VARIANTS(S)                                                  \
  PrimitiveStatus VecEnergy16##S(const int16_t* x, int32_t n, int32_t s, int32_t* out);      \
  void VecDot16##S(const int16_t* x, const int16_t* y, int32_t n, int32_t* out);             \
  /* Exact energy of (x[i] >> shift): a shift of 0 or less keeps x[i], 16 or more gives */     \
  /* the sign fill (the shift is taken into 0..15 first); n >= 1. */                          \
  uint64_t VecEnergy16Wide##S(const int16_t* x, int32_t n, int32_t shift);                    \
  void VecBlockEnergy60##S(const int16_t* x, int32_t* out, int32_t count)

// The shift the exact energy applies: 0 for a shift of 0 or less, 15 (the
// sign fill of a 16-bit value, as any larger count) above 15.
namespace {  // internal: each unit, generic or built for a processor level, has its own copy
inline int32_t WideEnergyShift(int32_t shift) { return shift <= 0 ? 0 : shift > 15 ? 15 : shift; }
}  // namespace

G729_DECLARE_ENERGY_DOT_VARIANTS(_SSE2);
G729_DECLARE_ENERGY_DOT_VARIANTS(_SSE3);
G729_DECLARE_ENERGY_DOT_VARIANTS(_SSSE3);
G729_DECLARE_ENERGY_DOT_VARIANTS(_SSE41);
G729_DECLARE_ENERGY_DOT_VARIANTS(_AVX);

}  // namespace g729

#endif  // CODEC_G729_KERNELS_ENERGY_DOT_VARIANTS_H_
