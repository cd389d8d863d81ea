// Adaptive-codebook (long-term prediction) primitives of the G.729 coder:
// the interpolated adaptive-codebook vector, the filtered vector with its
// optimal pitch gain, the target update before the fixed-codebook search and
// pitch sharpening.
//
// Every primitive works on caller-owned arrays, keeps no state and may run on
// any thread on distinct buffers. Statuses (codec/g729/status.h) are checked
// in the order each comment gives; on a negative status nothing is written.
// Codec code calls the `_Dispatch` entries.
#ifndef CODEC_G729_PRIMITIVES_ADAPTIVE_CODEBOOK_H_
#define CODEC_G729_PRIMITIVES_ADAPTIVE_CODEBOOK_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/excitation_types.h"
#include "codec/g729/status.h"

namespace g729 {

// Writes the adaptive-codebook vector of delay->lag + delay->frac/3 into
// exc[154..193], interpolated from exc (the 194-sample excitation buffer).
// For lags below 50 later outputs build on earlier outputs of the same call.
// Statuses: -8 (delay or exc null), -11 (lag outside 18..144, or frac outside
// -1..1), else 0. No element before exc[0] is ever read.
PrimitiveStatus G729DecodeAdaptiveVector(const G729PitchDelay* delay, int16_t* exc);

// y = v convolved with the impulse response h (Q12, 40 samples); *gain = the
// optimal pitch gain <x,y>/<y,y> in Q14, 0..19661. y must not overlap v or h.
// Statuses: -8 (x or h null), -8 (v or y null), -8 (gain null), else 0.
PrimitiveStatus G729PitchGainConv(const int16_t* x, const int16_t* h, const int16_t* v, int16_t* y,
                                  int16_t* gain);

// As G729PitchGainConv, with y = v filtered through 1/A(z) (a: 11 Q12
// coefficients) from a zero state.
PrimitiveStatus G729PitchGainSyn(const int16_t* x, const int16_t* a, const int16_t* v, int16_t* y,
                                 int16_t* gain);

// x2[n] = low 16 bits of x[n] - ((gain * y[n]) >> 14), n < 40. x2 may be x.
// Statuses: -8 (y, x or x2 null), else 0.
PrimitiveStatus G729UpdateTarget(int16_t gain, const int16_t* y, const int16_t* x, int16_t* x2);

// v[i] = sat16(v[i] + ((gain * v[i - lag]) >> 15)) for i = 0..count-1 in
// order (gain Q15): the exact product shifted arithmetically (rounded toward
// minus infinity) and the sum saturated. A lag below count feeds samples
// this call already sharpened. The lag is not checked: the caller
// guarantees that v[-lag .. count-1-lag] is readable. Statuses: -8 (v null),
// -6 (count <= 0), else 0.
PrimitiveStatus G729PitchSharpen(int16_t gain, int32_t lag, int16_t* v, int32_t count);

// The term one product of the sharpening adds: q / 2^15 rounded toward
// minus infinity.
namespace {  // internal: each unit, generic or built for a processor level, has its own copy
inline int32_t G729SharpenTerm(int32_t q) { return q >> 15; }
}  // namespace

// Pitch sharpening of a 40-sample code vector or impulse response as the
// codec runs it: v[i] = sat16(v[i] + ((2 sharp * v[i - lag]) >> 15)) for
// i = lag..39 in order (sharp in Q14, 0..16383, passed to the primitive
// doubled as its Q15 factor). A lag of 40 or more changes nothing; a lag
// below 20 feeds already sharpened samples again. The encoder and the
// decoder both call it, so that the excitation the encoder keeps is the one
// the decoder builds.
void G729SharpenSubframe(int16_t sharp, int32_t lag, int16_t* v);

G729_DECLARE_DISPATCH(G729DecodeAdaptiveVector);
G729_DECLARE_DISPATCH(G729PitchGainConv);
G729_DECLARE_DISPATCH(G729PitchGainSyn);
G729_DECLARE_DISPATCH(G729UpdateTarget);
G729_DECLARE_DISPATCH(G729PitchSharpen);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_ADAPTIVE_CODEBOOK_H_
