// Kernels of the G.729 gain computation: the optimal pitch gain, the
// moving-average prediction of the fixed-codebook gain and its memory update,
// and the search of the two-stage gain codebook.
//
// Kernels check nothing (the primitives that call them have checked their
// arguments); all are re-entrant and keep no state. The predictor memory
// belongs to one encoder or decoder and is used by one thread at a time.
#ifndef CODEC_G729_KERNELS_GAIN_KERNELS_H_
#define CODEC_G729_KERNELS_GAIN_KERNELS_H_

#include <cstdint>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/fixed_log_pow.h"
#include "codec/g729/primitives/excitation_types.h"

namespace g729 {

// Unquantised gain <x,y>/<y,y> of 40 samples in Q14, bounded to 0..19661,
// with the normalised correlations it was formed from. `init` is added to the
// doubled cross-correlation (callers pass 0).
void G729OptimalGain(int32_t init, const int16_t* y, const int16_t* x, G729GainCoefficients* coeff,
                     int16_t* gain);

// The two sums of 40 samples the optimal gain starts from: *energy = <y,y>
// summed exactly and limited to 2^31 - 1, *cross = <y,x> wrapping at 32 bits.
using G729GainProductsFn = void (*)(const int16_t* y, const int16_t* x, int32_t* energy,
                                    int32_t* cross);
void G729GainProducts(const int16_t* y, const int16_t* x, int32_t* energy, int32_t* cross);

// G729OptimalGain with the sums formed by `products` (a processor copy of
// G729GainProducts; the same result bit for bit).
void G729OptimalGainWith(int32_t init, const int16_t* y, const int16_t* x,
                         G729GainCoefficients* coeff, int16_t* gain, G729GainProductsFn products);

// Predicted fixed-codebook gain gcode0 * 2^-expGcode0 (gcode0 16384..32767)
// from the memory and the energy of the code vector (sum of squares).
void G729GainPredict(const G729GainPredictorMemory* mem, int32_t energy, int16_t* gcode0,
                     int16_t* expGcode0);
using G729GainPredictFn = void (*)(const G729GainPredictorMemory* mem, int32_t energy,
                                   int16_t* gcode0, int16_t* expGcode0);

// The one source of the prediction, over a given power of two: the generic
// build passes FixedPow2, each processor build its own copy.
namespace {  // internal: each unit, generic or built for a processor level, has its own copy
template <int32_t (*Pow2)(int16_t, int16_t)>
inline void G729GainPredictWith(const G729GainPredictorMemory* mem, int32_t energy,
                                int16_t* gcode0, int16_t* expGcode0) {
  const int32_t L = Sat32(2 * static_cast<int64_t>(energy));
  int16_t ex = 0;
  int16_t fr = 0;
  FixedLog2(L, &ex, &fr);
  // 127.298 - 10*log10(L) in Q13.
  const int32_t d = ex * -24660 + ((fr * -24660) >> 15) + 1042816;
  // Mean-removed energy plus the moving-average prediction, Q23.
  const int32_t s = 5571 * mem->value[0] + 4751 * mem->value[1] + 2785 * mem->value[2] +
                    1556 * mem->value[3] + d * 1024;
  const int32_t g = Sat16(s >> 15);  // predicted energy in dB, Q8
  const int32_t p = g * 5439;        // in log2 units, Q23
  const int32_t ex2 = p >> 23;
  const int32_t fr2 = (p >> 8) & 0x7fff;
  *gcode0 = Wrap16(Pow2(14, static_cast<int16_t>(fr2)));
  *expGcode0 = Wrap16(14 - ex2);
}
}  // namespace

// The code gain in Q1 from the Q12 correction factor t and the predicted
// gain g0 * 2^-e: the doubled product t * g0 scaled by 2^(4 - e) with
// saturation, then rounded to its high half (a rounded form; the codec's
// encoder and decoder both take the truncated one below).
int16_t G729CodeGainQ1(int32_t t, int32_t g0, int32_t e);

// The code gain in Q1 from the same inputs: the product t * g0 shifted down
// by e + 11, truncated, at most 32767. The encoder keeps this truncated gain
// in its excitation and filter memories, as the reference streams show, and
// the decoder takes the same.
int16_t G729CodeGainQ1Truncated(int32_t t, int32_t g0, int32_t e);

// Shifts the memory and stores 20*log10(L/8192) in Q10 as the newest value
// (L: the Q13 correction factor of the chosen gain).
void G729GainPredictorUpdate(G729GainPredictorMemory* mem, int32_t L);

// Erased subframe: shifts the memory and stores the mean of the four past
// values lowered by 4 dB, never below -14 dB.
void G729GainPredictorUpdateErased(G729GainPredictorMemory* mem);

// Search of the first gain codebook pair over rows cand1..cand1+3 of
// G729GainCodebookA and cand2..cand2+7 of G729GainCodebookB for the smallest
// weighted error sum_k hi[k]*m_k + ((lo[k]*m_k) >> 15). tame = 1 skips pairs
// whose pitch gain is 16383 or more. The caller keeps cand1 <= 4, cand2 <= 8.
void G729QuantizeGainKernel(int32_t gcode0, int32_t cand1, int32_t cand2, const int16_t* hi,
                            const int16_t* lo, uint16_t* index1, uint16_t* index2, int32_t tame);

}  // namespace g729

#endif  // CODEC_G729_KERNELS_GAIN_KERNELS_H_
