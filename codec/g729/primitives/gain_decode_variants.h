// Processor builds (SSE2 ... AVX) of the gain prediction and its power of
// two, one per source file x86/gain_decode_<level>.cpp: each compiles the one
// scalar source (FixedPow2Body, G729GainPredictWith) with its level's flag and
// gives the generic result bit for bit. The gain decoders and quantisers of a
// slot call the prediction of their own slot (kGainPredictBuilds).
//
// The phase dispersion of a slot calls its slot's vector primitives and
// convolution (below).
//
// The phase-dispersion history update has one more body, for the SSE2 slot
// only: the six gains move up one place and the newest gain, the mode and the
// previous fixed gain go in with one 16-byte store; the other five slots keep
// the generic body.
#ifndef CODEC_G729_PRIMITIVES_GAIN_DECODE_VARIANTS_H_
#define CODEC_G729_PRIMITIVES_GAIN_DECODE_VARIANTS_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/gain_kernels.h"
#include "codec/g729/primitives/phase_dispersion_state.h"
#include "codec/g729/status.h"

namespace g729 {

#define G729_DECLARE_GAIN_DECODE_VARIANTS(S)                                                    \
  int32_t FixedPow2##S(int16_t exponent, int16_t fraction);                                     \
  void G729GainPredict##S(const G729GainPredictorMemory* mem, int32_t energy, int16_t* gcode0, \
                          int16_t* expGcode0)

G729_DECLARE_GAIN_DECODE_VARIANTS(_SSE2);
G729_DECLARE_GAIN_DECODE_VARIANTS(_SSE3);
G729_DECLARE_GAIN_DECODE_VARIANTS(_SSSE3);
G729_DECLARE_GAIN_DECODE_VARIANTS(_SSE41);
G729_DECLARE_GAIN_DECODE_VARIANTS(_AVX);

// The circular convolution of the phase dispersion: c[l] += (a * h[(l - p)
// mod 40]) >> 15 for every pulse a at p, the sums wrapping at 16 bits; the
// generic loop and one build per level (eight positions a step, one pulse at
// a time in order, from a doubled copy of the response).
void G729DispersePulses(const int16_t* pulses, const int16_t* h, int16_t* c);
#define G729_DECLARE_DISPERSE_VARIANT(S) \
  void G729DispersePulses##S(const int16_t* pulses, const int16_t* h, int16_t* c)
G729_DECLARE_DISPERSE_VARIANT(_SSE2);
G729_DECLARE_DISPERSE_VARIANT(_SSE3);
G729_DECLARE_DISPERSE_VARIANT(_SSSE3);
G729_DECLARE_DISPERSE_VARIANT(_SSE41);
G729_DECLARE_DISPERSE_VARIANT(_AVX);

PrimitiveStatus G729UpdateGainHistory_SSE2(int32_t pitchGain, int32_t codeGain,
                                           G729PhaseDispersionState* state);

inline constexpr G729GainPredictFn kGainPredictBuilds[kDispatchSlots] = {
    &G729GainPredict,       &G729GainPredict_SSE2,  &G729GainPredict_SSE3,
    &G729GainPredict_SSSE3, &G729GainPredict_SSE41, &G729GainPredict_AVX};

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_GAIN_DECODE_VARIANTS_H_
