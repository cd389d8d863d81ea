// Gain quantisation of the 6.4 kbit/s mode of the multi-rate encoder: the
// two-stage conjugate gain quantiser with moving-average prediction of the
// fixed-codebook gain over the second codebook set (3 + 3 bits).
//
// The predictor memory belongs to one encoder (shared with its other modes);
// calls for one encoder must not overlap. Codec code calls
// G729QuantizeGain2_Dispatch.
#ifndef CODEC_G729_PRIMITIVES_GAIN_QUANTIZER2_H_
#define CODEC_G729_PRIMITIVES_GAIN_QUANTIZER2_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/excitation_types.h"
#include "codec/g729/status.h"

namespace g729 {

// Arguments as G729QuantizeGain; indices[0] and indices[1] are rows (0..7) of
// G729GainCodebookA2 and G729GainCodebookB2, gains[0] the pitch gain (Q14),
// gains[1] the fixed-codebook gain (Q1).
// Statuses: -8 (xn, y1, y2, memory, gains or indices null), -8 (code null),
// -7 (taming, its low 16 bits, not 0 or 1), else 0. Nothing is written on an
// error.
PrimitiveStatus G729QuantizeGain2(const int16_t* xn, const int16_t* y1, const int16_t* code,
                                  const int16_t* y2, G729GainPredictorMemory* memory, int16_t* gains,
                                  int16_t* indices, int32_t taming);

G729_DECLARE_DISPATCH(G729QuantizeGain2);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_GAIN_QUANTIZER2_H_
