// Processor variants (SSE2 ... AVX) of G729DecodeAdaptiveVector, one per
// source file adaptive_vector_<level>.cpp. Same checks, statuses and output as
// the generic body in adaptive_codebook.h, bit for bit: the quiet samples'
// 20-tap interpolation sums run in 16-bit multiply-adds (for any input the
// sum of the products stays inside 32 bits, as the filter's absolute sum is
// below 65536), the loud samples keep the generic choice between that exact
// sum and the clipped running sum (by their two central samples). The
// target update and the pitch sharpening have variants of their own beside it.
#ifndef CODEC_G729_PRIMITIVES_ADAPTIVE_VECTOR_VARIANTS_H_
#define CODEC_G729_PRIMITIVES_ADAPTIVE_VECTOR_VARIANTS_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/excitation_types.h"
#include "codec/g729/status.h"

namespace g729 {

namespace {

// The two samples beside the interpolation point, x1(0) and x2(0), sum to
// less than 9656 in magnitude: the output's twenty products are then summed
// exactly (the output alone saturates), never through the clipped chain.
// Internal linkage: every processor level keeps its own copy.
constexpr bool QuietCentre(int16_t x1, int16_t x2) {
  const int32_t centre = static_cast<int32_t>(x1) + x2;
  return centre < 9656 && centre > -9656;
}

}  // namespace

// The adaptive vectors of one integer lag at the fractions 0, -1 and +1, as
// G729DecodeAdaptiveVector writes them at exc + 154 (v[0..39], v[40..79],
// v[80..119]), for the closed-loop search that tries all three. Taken only
// when every sample they read lies before the subframe (a lag of 50 or more,
// see G729AdaptiveVectorFractionsOnHistory) and no running sum can clip (the
// largest magnitude of exc[154 - lag - 10 .. 154 - lag + 49] times every
// fraction's absolute tap sum stays below 2^30); otherwise returns false and
// writes nothing. Reads exc only.
bool G729AdaptiveVectorFractionsOnHistory(int32_t lag);
bool G729AdaptiveVectorFractions(int32_t lag, const int16_t* exc, int16_t* v);
using G729AdaptiveVectorFractionsFn = bool (*)(int32_t lag, const int16_t* exc, int16_t* v);
extern const G729AdaptiveVectorFractionsFn kAdaptiveVectorFractionsBuilds[kDispatchSlots];

PrimitiveStatus G729DecodeAdaptiveVector_SSE2(const G729PitchDelay* delay, int16_t* exc);
PrimitiveStatus G729UpdateTarget_SSE2(int16_t gain, const int16_t* y, const int16_t* x, int16_t* x2);
PrimitiveStatus G729PitchSharpen_SSE2(int16_t gain, int32_t lag, int16_t* v, int32_t count);
bool G729AdaptiveVectorFractions_SSE2(int32_t lag, const int16_t* exc, int16_t* v);
PrimitiveStatus G729DecodeAdaptiveVector_SSE3(const G729PitchDelay* delay, int16_t* exc);
PrimitiveStatus G729UpdateTarget_SSE3(int16_t gain, const int16_t* y, const int16_t* x, int16_t* x2);
PrimitiveStatus G729PitchSharpen_SSE3(int16_t gain, int32_t lag, int16_t* v, int32_t count);
bool G729AdaptiveVectorFractions_SSE3(int32_t lag, const int16_t* exc, int16_t* v);
PrimitiveStatus G729DecodeAdaptiveVector_SSSE3(const G729PitchDelay* delay, int16_t* exc);
PrimitiveStatus G729UpdateTarget_SSSE3(int16_t gain, const int16_t* y, const int16_t* x, int16_t* x2);
PrimitiveStatus G729PitchSharpen_SSSE3(int16_t gain, int32_t lag, int16_t* v, int32_t count);
bool G729AdaptiveVectorFractions_SSSE3(int32_t lag, const int16_t* exc, int16_t* v);
PrimitiveStatus G729DecodeAdaptiveVector_SSE41(const G729PitchDelay* delay, int16_t* exc);
PrimitiveStatus G729UpdateTarget_SSE41(int16_t gain, const int16_t* y, const int16_t* x, int16_t* x2);
PrimitiveStatus G729PitchSharpen_SSE41(int16_t gain, int32_t lag, int16_t* v, int32_t count);
bool G729AdaptiveVectorFractions_SSE41(int32_t lag, const int16_t* exc, int16_t* v);
PrimitiveStatus G729DecodeAdaptiveVector_AVX(const G729PitchDelay* delay, int16_t* exc);
PrimitiveStatus G729UpdateTarget_AVX(int16_t gain, const int16_t* y, const int16_t* x, int16_t* x2);
PrimitiveStatus G729PitchSharpen_AVX(int16_t gain, int32_t lag, int16_t* v, int32_t count);
bool G729AdaptiveVectorFractions_AVX(int32_t lag, const int16_t* exc, int16_t* v);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_ADAPTIVE_VECTOR_VARIANTS_H_
