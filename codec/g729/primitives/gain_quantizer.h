// Joint quantisation of the pitch gain and the fixed-codebook gain of one
// 40-sample subframe by the two-stage conjugate gain codebook of G.729
// (3 + 4 bits), with moving-average prediction of the fixed-codebook gain.
//
// The predictor memory belongs to one encoder; calls for one encoder must not
// overlap. Codec code calls G729QuantizeGain_Dispatch.
#ifndef CODEC_G729_PRIMITIVES_GAIN_QUANTIZER_H_
#define CODEC_G729_PRIMITIVES_GAIN_QUANTIZER_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/excitation_types.h"
#include "codec/g729/status.h"

namespace g729 {

// xn: target; y1: filtered adaptive vector; code: fixed-codebook vector
// (Q13); y2: filtered fixed-codebook vector (Q12); all 40 samples, only read.
// Writes gains[0] (pitch gain Q14), gains[1] (fixed-codebook gain Q1),
// indices[0] (row of G729GainCodebookA, 0..7), indices[1] (row of
// G729GainCodebookB, 0..15) and shifts the new quantised energy into memory.
// taming (its low 16 bits) 1 keeps the pitch gain below 16383.
// Statuses: -8 (xn, y1, y2, memory, gains or indices null), -8 (code null),
// -7 (taming not 0 or 1), else 0. Nothing is written on an error.
PrimitiveStatus G729QuantizeGain(const int16_t* xn, const int16_t* y1, const int16_t* code,
                                 const int16_t* y2, G729GainPredictorMemory* memory, int16_t* gains,
                                 int16_t* indices, int32_t taming);

G729_DECLARE_DISPATCH(G729QuantizeGain);

// The gains the quantiser hands out for rows row1 of G729GainCodebookA and
// row2 of G729GainCodebookB, with g0 * 2^-q the predicted gain
// (G729GainPredict): gains[0] the pitch gain (Q14), gains[1] the code gain
// (Q1, truncated: the encoder's form, which the decoder rounds); shifts the
// pair's quantised energy into memory.
void G729QuantizedGainPair(int32_t row1, int32_t row2, int32_t g0, int32_t q,
                           G729GainPredictorMemory* memory, int16_t* gains);

// Shared by the gain quantisers of both codebook sets: checks their arguments
// (pointers, then the taming flag) and computes the error terms c[k] * 2^-e[k]:
// <y1,y1>, -2<xn,y1>, <y2,y2>, -2<xn,y2>, 2<y1,y2> (y2 taken at 1/8).
// Returns 0, or the status to answer with (nothing written then).
PrimitiveStatus G729GainErrorTerms(const int16_t* xn, const int16_t* y1, const int16_t* code,
                                        const int16_t* y2, const G729GainPredictorMemory* memory,
                                        const int16_t* gains, const int16_t* indices,
                                        int32_t taming, int16_t c[5], int32_t e[5]);
// The same with the sums of each slot's own builds (index: the slot).
using G729GainErrorTermsFn = PrimitiveStatus (*)(const int16_t* xn, const int16_t* y1,
                                                 const int16_t* code, const int16_t* y2,
                                                 const G729GainPredictorMemory* memory,
                                                 const int16_t* gains, const int16_t* indices,
                                                 int32_t taming, int16_t c[5], int32_t e[5]);
extern const G729GainErrorTermsFn kGainErrorTermsBuilds[kDispatchSlots];

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_GAIN_QUANTIZER_H_
