// Post-filter primitives of the G.729 decoders: the long-term (pitch)
// post-filters, the short-term formant post-filters with tilt compensation
// and the adaptive gain controls.
//
// Conventions of every primitive here:
//  - Signals are signed 16-bit samples; the subframe length is 40 and is not
//    an argument. LPC coefficients are Q12 (a[0] = 4096).
//  - Pointers are checked first (-8), then ranges (-7); on a negative status
//    nothing is written.
//  - No primitive keeps state, allocates or locks: the residual histories,
//    filter memories and carried gains belong to the caller's decoder state.
//  - Codec code calls the `_Dispatch` entries; the plain names are the generic
//    bodies.
#ifndef CODEC_G729_PRIMITIVES_POSTFILTER_H_
#define CODEC_G729_PRIMITIVES_POSTFILTER_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/status.h"

namespace g729 {

// Residual buffer of the reduced long-term post-filter: 143 samples of
// history, then the current subframe at element 154 (elements 0..10 unused).
inline constexpr int32_t kPostFilterResidualLength = 194;
inline constexpr int32_t kPostFilterResidualCurrent = 154;

// Long-term post-filter of the full-complexity decoders for one subframe:
// searches the delay around t0 (18..143) with 1/8-sample resolution, mixes
// src with the delayed signal by 1/(1 + gamma r) and gamma r/(1 + gamma r), r
// the prediction gain limited to 1, gamma (low 16 bits, Q15) 0..16384.
// src: the residual subframe, src[-152..39] read; dst: 40 outputs, not
// overlapping src[-152..39]; *voicing: the integer delay applied, 0 when the
// filter is off. -8 for a null pointer, -7 for t0 or gamma out of range;
// nothing is written then.
PrimitiveStatus G729LongTermPostFilter(int32_t gamma, int32_t t0, const int16_t* src, int16_t* dst,
                                       int16_t* voicing);

// Reduced-complexity long-term post-filter of one subframe. syn: the decoded
// subframe, syn[-10..39] read; ap: A(z/0.55), 11 coefficients; res2: the
// residual buffer above (the subframe's residual is written to 154..193;
// moving the history by 40 afterwards is the caller's job); dst: 40 outputs.
// t0 (low 16 bits, signed): the decoded integer delay, 18..145 (-7 outside).
PrimitiveStatus G729LongTermPostFilterReduced(int32_t t0, const int16_t* syn, const int16_t* ap,
                                              int16_t* res2, int16_t* dst);

// Reduced-complexity tilt compensation of the short-term post-filter. coef:
// A(z/0.55) in coef[0..10] followed by A(z/0.7) in coef[11..21]; sig: 40
// samples filtered in place through 1 - k z^-1 (k = 0.8 r1/r0 of the
// response of the two filters), sig[-1] holding the previous subframe's last
// input sample on entry and this subframe's last input sample on return.
PrimitiveStatus G729ShortTermPostFilterReduced(const int16_t* coef, int16_t* sig);

// Energy-based gain control: scales sigOut (40 samples, in place) towards
// the energy of sigIn with a gain smoothed by 0.9 per sample; *gain (Q12) is
// carried between subframes (0 after a silent output subframe).
PrimitiveStatus G729PostFilterAgcEnergy(const int16_t* sigIn, int16_t* sigOut, int16_t* gain);

// Gain control on sums of magnitudes with a gain smoothed by 0.9875 per
// sample; *gain is Q14.
PrimitiveStatus G729PostFilterAgc(const int16_t* sigIn, int16_t* sigOut, int16_t* gain);

// Tilt filter (1 + mu z^-1) / (1 - |mu|), mu = 0.2k for k > 0 and 0.9k
// otherwise (k: low 16 bits of the argument, Q15). src: 41 samples, src[0]
// the sample before the subframe; dst: 40 outputs, not overlapping src[1..40].
PrimitiveStatus G729TiltCompensation(int32_t k, const int16_t* src, int16_t* dst);


// Tilt compensation in place on sig (40 samples, sig[-1] read, not written)
// with the first reflection coefficient of the 20-sample response h.
PrimitiveStatus G729TiltFromImpulse(const int16_t* h, int16_t* sig);

// Short-term post-filter of the multi-rate decoder: weights a by 0.55^i and
// 0.7^i, writes the 20-sample response of the pair to h, scales src down when
// the response's magnitude sum exceeds 1.0 and filters into dst (40 samples)
// through 1/A(z/0.7) with dst[-10..-1] as memory (read only). Returns 0, or 12
// when an output saturated.
PrimitiveStatus G729ShortTermPostFilterNorm(const int16_t* a, const int16_t* src, int16_t* dst,
                                            int16_t* h);

G729_DECLARE_DISPATCH(G729LongTermPostFilter);
G729_DECLARE_DISPATCH(G729LongTermPostFilterReduced);
G729_DECLARE_DISPATCH(G729ShortTermPostFilterReduced);
G729_DECLARE_DISPATCH(G729PostFilterAgcEnergy);
G729_DECLARE_DISPATCH(G729PostFilterAgc);
G729_DECLARE_DISPATCH(G729TiltCompensation);
G729_DECLARE_DISPATCH(G729TiltFromImpulse);
G729_DECLARE_DISPATCH(G729ShortTermPostFilterNorm);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_POSTFILTER_H_
