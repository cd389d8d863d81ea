// Element-wise products and weighted sums of 16-bit vectors.
//
// R below is the rounding constant 2^(shift-1) (0 for shift 0); >> is an
// arithmetic shift; sat16 clamps to -32768..32767. Factors (value, wx, wy)
// are passed in 32-bit arguments of which the low 16 bits count, as a signed
// value. The output may be one of the inputs. Checks return before anything
// is written: -8 null pointer, -6 length 0 or less, -13 negative shift.
#ifndef CODEC_G729_PRIMITIVES_WEIGHTED_SUMS_H_
#define CODEC_G729_PRIMITIVES_WEIGHTED_SUMS_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/status.h"

namespace g729 {

// out[i] = sat16((a[i]*b[i] + R) >> shift). Checks: pointers, length, shift.
PrimitiveStatus G729MulRound(const int16_t* a, const int16_t* b, int16_t* out, int32_t length,
                             int32_t shift);
// out[i] = sat16((x[i]*value + R) >> shift). Checks: pointers, length, shift.
PrimitiveStatus G729MulConst(const int16_t* x, int32_t value, int16_t* out, int32_t length,
                             int32_t shift);
// signal[i] = sat16((signal[i]*value + R) >> shift). Checks: pointer, length, shift.
PrimitiveStatus G729MulConstInPlace(int32_t value, int16_t* signal, int32_t length, int32_t shift);
// out[i] = sat16(((x[i]*wx) >> shift) + ((y[i]*wy) >> shift)).
// Checks: pointers, then shift, then length.
PrimitiveStatus G729WeightedSum(const int16_t* x, int32_t wx, const int16_t* y, int32_t wy,
                                int16_t* out, int32_t length, int32_t shift);
// out[i] = sat16((x[i]*wx + y[i]*wy + R) >> shift), the sum exact.
// Checks: pointers, then shift, then length.
PrimitiveStatus G729WeightedSumRound(const int16_t* x, int32_t wx, const int16_t* y, int32_t wy,
                                     int16_t* out, int32_t length, int32_t shift);

// The 40-sample response to four signed pulses: y = 0, then for each k with
// 0 <= pos[k] < 40, in turn, y[i] = sat16(y[i] +/- h[i - pos[k]]) for
// i >= pos[k] (+ when code[pos[k]] > 0). Positions outside are skipped.
void G729PulseResponseSum(const int32_t pos[4], const int16_t* code, const int16_t* h, int16_t* y);
using G729PulseResponseSumFn = void (*)(const int32_t pos[4], const int16_t* code, const int16_t* h,
                                        int16_t* y);
// The same by slot (the processor copies saturate lane by lane in the same order).
extern const G729PulseResponseSumFn kPulseResponseSumBuilds[kDispatchSlots];

// The filtered excitation of one sample, gp * y1 + gc * y2 with gp in Q14
// and gc in Q1 (y2 in Q12 of the code), rounded once to the nearest integer
// (halves up) and limited to 16 bits: ((y1 gp >> 1) + y2 gc + 4096) >> 13,
// which is round((y1 gp + 2 y2 gc) / 2^14) without a 32-bit overflow.
inline int16_t TargetTailSample(int16_t y1, int16_t y2, int16_t gp, int16_t gc) {
  const int32_t p1 = static_cast<int32_t>(y1) * gp;
  const int32_t p2 = static_cast<int32_t>(y2) * gc;
  const int32_t v = ((p1 >> 1) + p2 + 4096) >> 13;
  return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// The last ten samples of a 40-sample target less the filtered excitation:
// memory[j] = x[i] -s TargetTailSample(y1[i], y2[i], gp, gc) for i = 30 + j,
// -s the saturating 16-bit difference. (The two contributions are summed
// before the one rounding: the recorded streams follow that memory, not the
// sum of the separately truncated products.)
void G729TargetTail(const int16_t* x, const int16_t* y1, const int16_t* y2, int16_t gp, int16_t gc,
                    int16_t* memory);
using G729TargetTailFn = void (*)(const int16_t* x, const int16_t* y1, const int16_t* y2,
                                  int16_t gp, int16_t gc, int16_t* memory);
extern const G729TargetTailFn kTargetTailBuilds[kDispatchSlots];

G729_DECLARE_DISPATCH(G729MulRound);
G729_DECLARE_DISPATCH(G729MulConst);
G729_DECLARE_DISPATCH(G729MulConstInPlace);
G729_DECLARE_DISPATCH(G729WeightedSum);
G729_DECLARE_DISPATCH(G729WeightedSumRound);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_WEIGHTED_SUMS_H_
