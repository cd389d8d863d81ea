// Processor variants (SSE2 ... AVX) of the reduced long-term post-filter and
// of the energy-based gain control, one
// per source file x86/postfilter_<level>.cpp. Same checks, statuses and output
// as the generic body in postfilter.h, bit for bit: the seven lag
// correlations, the two energies and the final mix run eight samples at a
// time while the scaled residual stays small enough for plain 32-bit sums
// (the generic body's own fast case); a louder residual takes the generic
// saturating chains. The gain control sums its levels and scales its
// samples eight at a time around the scalar gain ramp. The in-place
// saturating pre-emphasis of the short-term post-filter filters eight samples
// at a time from a copy of its input.
//
// The tilt compensation filters eight samples at a time (exact products,
// the 16-bit sums and outputs saturated as in the generic loop). The gain
// control's ramp (G729PostFilterAgcScale, called by every slot's entry with
// the increment it computed) runs the scalar gain chain and scales the
// samples eight at a time.
#ifndef CODEC_G729_PRIMITIVES_POSTFILTER_VARIANTS_H_
#define CODEC_G729_PRIMITIVES_POSTFILTER_VARIANTS_H_

#include <cstdint>

#include "codec/g729/basic_ops.h"
#include "codec/g729/status.h"

namespace g729 {

#define G729_POSTFILTER_VARIANT(S)                                                            \
  PrimitiveStatus G729LongTermPostFilterReduced##S(int32_t t0, const int16_t* syn,          \
                                                   const int16_t* ap, int16_t* res2,        \
                                                   int16_t* dst);                           \
  PrimitiveStatus G729PostFilterAgcEnergy##S(const int16_t* sigIn, int16_t* sigOut, int16_t* gain); \
  PrimitiveStatus G729PreEmphasisInPlace##S(int32_t g, int16_t* signal, int32_t len, int16_t* memory); \
  PrimitiveStatus G729TiltCompensation##S(int32_t k, const int16_t* src, int16_t* dst);           \
  void G729PostFilterAgcScale##S(int16_t* sig, int32_t previous, int32_t increment, int16_t* gainOut);
// The generic gain ramp (the generic slot's build of G729PostFilterAgcScale).
void G729PostFilterAgcScale(int16_t* sig, int32_t previous, int32_t increment, int16_t* gainOut);

G729_POSTFILTER_VARIANT(_SSE2)
G729_POSTFILTER_VARIANT(_SSE3)
G729_POSTFILTER_VARIANT(_SSSE3)
G729_POSTFILTER_VARIANT(_SSE41)
G729_POSTFILTER_VARIANT(_AVX)
#undef G729_POSTFILTER_VARIANT

// The tilt filter's coefficients for a tilt value k (internal linkage: the
// processor builds include this too): half the filter factor, the gain that
// makes up for the filter's loss, and the output's rounding term and shift.
namespace {
struct TiltCoefficients {
  int32_t muHalf;
  int32_t gain;
  int32_t round;
  int32_t shift;
};
inline TiltCoefficients TiltCoefficientsFor(int32_t k) {
  const int32_t kq = Wrap16(k);
  const bool rising = kq > 0;
  const int32_t mu = Wrap16((kq * (rising ? 6554 : 29491) + 16384) >> 15);
  const int32_t f = rising ? 16384 : 2048;
  const int32_t m2 = mu == 0 ? kMax16 : 32768 - Abs16(static_cast<int16_t>(mu));
  return {mu >> 1, Wrap16((f * 32768) / m2), f, rising ? 15 : 12};
}
}  // namespace

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_POSTFILTER_VARIANTS_H_
