// Generic comfort-noise excitation and inverse square root.
#include "codec/g729/primitives/comfort_noise.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/build_trace.h"
#include "codec/g729/primitives/comfort_noise_variants.h"

namespace g729 {

// Sampled at k = 0..48 so that the interpolation has a right-hand neighbour in every interval: the
// index j - 16 reaches 47 at most, and entry 48 is read only as r1. Entry 0 is held at 32767
// because 32768 does not fit int16_t.
const int16_t G729InvSqrtTable[49] = {
    32767, 31790, 30894, 30070, 29309, 28602, 27945, 27330, 26755, 26214, 25705, 25225, 24770,
    24339, 23930, 23541, 23170, 22817, 22479, 22155, 21845, 21548, 21263, 20988, 20724, 20470,
    20225, 19988, 19760, 19539, 19326, 19119, 18919, 18725, 18536, 18354, 18176, 18004, 17837,
    17674, 17515, 17361, 17211, 17064, 16921, 16782, 16646, 16514, 16384};

PrimitiveStatus G729ComfortNoiseExcitation(int16_t* seed, int16_t* out, int32_t count) {
  if (seed == nullptr || out == nullptr) return StatusNullPointer;
  if (count < 1) return StatusBadLength;
  int32_t s = *seed;
  for (int32_t i = 0; i < count; ++i) {
    int32_t sum = 0;
    for (int k = 0; k < 12; ++k) {
      // s is back within 16 bits before each step, so the product is at most 32768 * 31821 in
      // magnitude and fits int32_t.
      s = Wrap16(s * 31821 + 13849);
      sum += s;
    }
    out[i] = static_cast<int16_t>(sum >> 7);
  }
  *seed = static_cast<int16_t>(s);
  return StatusOk;
}

PrimitiveStatus G729InvSqrt32(int32_t* values, int32_t count) {
  G729_NOTE_BUILD(InvSqrt32, kSlotGeneric);
  if (values == nullptr) return StatusNullPointer;
  if (count < 1) return StatusBadLength;
  // For the value 4 the body normalises by n = 28, halves to 2^29, reads entry 0 with a = 0, and
  // shifts 32767 * 65536 right by e = 2, giving 536854528.
  G729InvSqrt32Body(values, count);
  return StatusOk;
}

G729_DISPATCH_ROW(G729ComfortNoiseExcitation, G729ComfortNoiseExcitation,
                  G729ComfortNoiseExcitation_SSE2, G729ComfortNoiseExcitation_SSE3,
                  G729ComfortNoiseExcitation_SSSE3, G729ComfortNoiseExcitation_SSE41,
                  G729ComfortNoiseExcitation_AVX);
G729_DISPATCH_ROW(G729InvSqrt32, G729InvSqrt32, G729InvSqrt32_SSE2, G729InvSqrt32_SSE3,
                  G729InvSqrt32_SSSE3, G729InvSqrt32_SSE41, G729InvSqrt32_AVX);

}  // namespace g729
