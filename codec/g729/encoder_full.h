// The full-complexity 8 kbit/s speech frame of the encoder (codec mode 0):
// adaptive perceptual weighting A(z/g1)/A(z/g2) with the factors chosen per
// subframe from the spectral tilt and the closeness of the line spectral
// frequencies, the full open-loop and fractional closed-loop pitch searches,
// and the depth-first search of the 4-pulse codebook. The bitstream is the
// one of the Annex A frame, so either decoder reads it.
//
// Internal to the encoder (encoder.cpp runs the shared analysis, quantises
// the LSP and then hands the active frame over).
#ifndef CODEC_G729_ENCODER_FULL_H_
#define CODEC_G729_ENCODER_FULL_H_

#include <cstdint>

#include "codec/g729/encoder.h"
#include "codec/g729/primitives/excitation_types.h"

namespace g729 {

// Perceptual-weighting factors of one subframe (Q15).
struct G729WeightingFactors {
  int16_t gamma1;
  int16_t gamma2;
};

// Factors of the subframe from its two log-area ratios (Q11) and its LSF
// (Q13 radians); *flat carries the flat/tilted decision between subframes.
G729WeightingFactors G729PerceptualWeighting(const int16_t lar[2], const int16_t* lsf,
                                             int16_t* flat);

// Log-area ratio log((1 + k)/(1 - k)) of a reflection coefficient k (Q15),
// in Q11.
int16_t G729LogAreaRatio(int16_t k);

// Work buffers of a subframe's codebook and gain steps, kSubframe samples
// each: the impulse response h (sharpened in place), the target x, the
// target less the pitch part x2, the filtered adaptive vector y1, the
// filtered code y2, the code itself, the backward-filtered target dn and the
// codebook's correlation matrix.
struct G729SubframeBuffers {
  int16_t* h;
  const int16_t* x;
  const int16_t* x2;
  const int16_t* y1;
  int16_t* y2;
  int16_t* code;
  int16_t* dn;
  G729CorrelationMatrix* rr;
};

// The pitch indices of subframe k from its lag and fraction: params[3] and
// params[4] (parity) for the first subframe, whose lag *t0First keeps for
// the second; params[8] for the second.
void G729StorePitchIndices(int32_t k, int32_t t0, int32_t frac, int16_t* t0First,
                           int16_t* params);

// The closed-loop pitch gain of a subframe limited while the taming test
// (its answer) says the excitation could grow without bound.
int16_t G729TamePitchGain(int16_t gainPitch, int16_t taming);

// The steps of a subframe after its pitch search, shared by both
// complexities: the fixed codebook search (the full search with its budget
// and subframe start when budget is given, else the reduced one), the gains
// and their index (params[5..7] or [9..11]), the taming and sharpening
// memories, the excitation of the subframe (at excSub + 154) and the target
// memory.
void G729CodeSubframe(G729EncoderState* st, int32_t k, int32_t t0, int16_t taming,
                      const G729SubframeBuffers& b, int16_t* excSub, int16_t* budget, int32_t s,
                      int16_t* params);

// Resets the full-complexity fields of a state set up for codec mode 0.
void G729EncoderFullReset(G729EncoderState* st);

// Codes the two subframes of an active frame. lsp: the frame's unquantised
// LSP; aq: the quantised filters of both subframes (2 x 11); rc: the first
// two reflection coefficients of the frame. Writes params[3..11], updates
// the excitation, weighted speech, filter memories and the previous LSP;
// the caller then shifts the buffers and packs the frame.
void G729EncodeSpeechFull(G729EncoderState* st, const int16_t* lsp, const int16_t* aq,
                          const int16_t* rc, int16_t* params);

// Weighted speech and filter memories of a frame whose excitation is comfort
// noise (voice-activity detection on), so that the next speech frame starts
// in step with the decoder. aq: the frame's two filters (2 x 11).
void G729UpdateInactiveFull(G729EncoderState* st, const int16_t* aq);

}  // namespace g729

#endif  // CODEC_G729_ENCODER_FULL_H_
