// Inner loops of the reduced-complexity post-filter: the long-term (pitch)
// stage, the first-order tilt filter of the short-term stage and the two
// halves of the energy-based gain control.
//
// Kernels check nothing (the primitives in primitives/postfilter.h have
// checked their arguments) unless a line says so, keep no state, allocate
// nothing and are re-entrant; any memory they carry belongs to the caller.
#ifndef CODEC_G729_KERNELS_POSTFILTER_KERNELS_H_
#define CODEC_G729_KERNELS_POSTFILTER_KERNELS_H_

#include <cstdint>

#include "codec/g729/status.h"

namespace g729 {

// In-place first-order filter 1 - g z^-1 over len samples, walking from the
// end: x[n] = sat16(x[n] - ((g * x[n-1]) >> 15)), x[0] against *memory, then
// *memory = the old last sample. *memory must not lie inside the signal.
// Statuses: -8 for a null signal or memory (tested first), -6 for len <= 0.
PrimitiveStatus G729PreEmphasisInPlace(int32_t g, int16_t* signal, int32_t len, int16_t* memory);

// values[i] = sat16((factors[i] * values[i] + r) >> scale) for i < len, r =
// 2^(scale - 1) (0 for scale 0): the scaling step of the generic gain
// control, with the gains as factors and scale 14. Checks: -8 when factors
// or values is null, -6 for len <= 0, -13 for a negative scale (nothing
// written on any of them); a scale of 63 or more leaves the sign.
PrimitiveStatus VecMulScaled16InPlace(const int16_t* factors, int16_t* values, int32_t len,
                                      int32_t scale);

// Gain-control increment g0 (Q12) from the output and input energies
// (eOut must not be 0): (1 - 0.9) * sqrt(eIn / eOut), limited to 16 bits.
void G729PostFilterAgcEnergyGain(int32_t eOut, int32_t eIn, int16_t* g0);

// The same from the two levels before they are brought to 31 bits: both are
// doubled, then halved together until each fits (which keeps their ratio).
void G729PostFilterAgcLevelsGain(int64_t eOut, int64_t eIn, int16_t* g0);

// Weights of the reduced pitch post-filter from the best correlation (not
// negative) and the energies of the delayed and the current subframe (each
// 2E + 1): false when the normalised correlation is below 0.5 (the filter
// is off), else the Q15 weights of the current (*g0) and delayed (*gain)
// samples.
bool G729PitchPostFilterWeights(int32_t cor, int32_t ener, int32_t ener0, int32_t* g0, int32_t* gain);

// Gain recursion gain = sat16(0.9 * gain + g0) over 40 samples, each sample
// scaled in place by sat16((x * gain) >> 12); *gain carries the Q12 gain from
// subframe to subframe.
void G729PostFilterAgcEnergyScale(int16_t* signal, int32_t g0, int16_t* gain);

// Reduced-complexity pitch post-filter of one 40-sample subframe: x points
// at the current residual subframe with 143 samples of history before it
// (x[-143..39] read, never written); y receives 40 samples and must not
// overlap x. t (18..145) is the decoded integer pitch delay.
void G729LongTermPostFilterReducedKernel(int32_t t, const int16_t* x, int16_t* y);

}  // namespace g729

#endif  // CODEC_G729_KERNELS_POSTFILTER_KERNELS_H_
