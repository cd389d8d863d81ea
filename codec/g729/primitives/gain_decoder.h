// Gain decoding of the G.729 decoders: the pitch gain (Q14) and the
// fixed-codebook gain (Q1) of a subframe from the transmitted gain indices,
// or, for an erased subframe (null indices), the attenuated gains of the
// previous subframe.
//
// The predictor memory and the gains pair belong to one decoder; calls for
// one decoder must not overlap. Codec code calls the `_Dispatch` entries.
#ifndef CODEC_G729_PRIMITIVES_GAIN_DECODER_H_
#define CODEC_G729_PRIMITIVES_GAIN_DECODER_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/excitation_types.h"
#include "codec/g729/primitives/phase_dispersion_state.h"
#include "codec/g729/status.h"

namespace g729 {

// energy: sum of squares of the subframe's fixed-codebook vector.
// indices: [first-stage index (low 3 bits used), second-stage index (low
// 4 bits used)], or null for an erased subframe. gains: [pitch Q14, code Q1],
// read on an erased subframe and always written.
// An erased subframe decays the pitch gain by 0.9 (at most 29491) and the
// code gain by 0.98, and lowers the predicted energy by 4 dB.
// Statuses: -8 (memory, then gains null), else 0.
PrimitiveStatus G729DecodeGain(int32_t energy, G729GainPredictorMemory* memory,
                               const int16_t* indices, int16_t* gains);

// The 3 + 3-bit codebooks of the 6.4 kbit/s mode. factor (Q15, low 16 bits)
// scales both gains of an erased subframe.
// Statuses: -8 (memory, then gains null), -11 (an index outside 0..7), else 0.
PrimitiveStatus G729DecodeGain2(int32_t energy, int32_t factor, G729GainPredictorMemory* memory,
                                const int16_t* indices, int16_t* gains);

// Records the gains of a subframe that the multi-rate decoder does not
// disperse, as the dispersion itself would: the pitch gains move one place
// (the oldest is dropped), gains[0] = pitchGain, mode = 2 (none), previous
// fixed gain = codeGain, onset = 0. Only the low 16 bits of each gain count.
// Statuses: -8 (state null), else 0.
PrimitiveStatus G729UpdateGainHistory(int32_t pitchGain, int32_t codeGain,
                                      G729PhaseDispersionState* state);

G729_DECLARE_DISPATCH(G729DecodeGain);
G729_DECLARE_DISPATCH(G729DecodeGain2);
G729_DECLARE_DISPATCH(G729UpdateGainHistory);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_GAIN_DECODER_H_
