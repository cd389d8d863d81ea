// Phase dispersion of the multi-rate decoder: spreads the pulses of the
// fixed-codebook vector of a 40-sample subframe over the subframe by a
// circular convolution with one of three impulse responses, chosen from the
// recent pitch gains and an onset detector. The state belongs to one decoder
// (one thread at a time). Codec code calls the `_Dispatch` entries.
#ifndef CODEC_G729_PRIMITIVES_PHASE_DISPERSION_H_
#define CODEC_G729_PRIMITIVES_PHASE_DISPERSION_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/phase_dispersion_state.h"
#include "codec/g729/status.h"

namespace g729 {

// x: total excitation (40); out: excitation with the dispersed codebook part
// (40); c: fixed-codebook vector (40), replaced by its dispersed form
// (unscaled); fixedGain, pitchGain (Q14) of the subframe.
// Checks: x, out, c or state null -8; a state whose mode is not 0, 1 or 2
// -11. Nothing is changed on an error.
PrimitiveStatus G729PhaseDispersion(const int16_t* x, int16_t* out, int16_t fixedGain, int16_t pitchGain,
                                    int16_t* c, G729PhaseDispersionState* state);
// Clears the state (mode 0, no onset, zero gain history). Checks: null -8.
PrimitiveStatus G729PhaseDispersionInit(G729PhaseDispersionState* state);
// Writes the size the decoder reserves for the state (20 bytes). Checks: null -8.
PrimitiveStatus G729PhaseDispersionStateSize(int32_t* size);

G729_DECLARE_DISPATCH(G729PhaseDispersion);
G729_DECLARE_DISPATCH(G729PhaseDispersionInit);
G729_DECLARE_DISPATCH(G729PhaseDispersionStateSize);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_PHASE_DISPERSION_H_
