// Processor variants (SSE2 ... AVX) of G729DecodeAdaptiveVector, one per
// source file adaptive_vector_<level>.cpp. Same checks, statuses and output as
// the generic body in adaptive_codebook.h, bit for bit: the quiet samples'
// 20-tap interpolation sums run in 16-bit multiply-adds (for any input the
// sum of the products stays inside 32 bits, as the filter's absolute sum is
// below 65536), the loud samples keep the generic clipped running sum. The
// target update and the pitch sharpening have variants of their own beside it.
#ifndef CODEC_G729_PRIMITIVES_ADAPTIVE_VECTOR_VARIANTS_H_
#define CODEC_G729_PRIMITIVES_ADAPTIVE_VECTOR_VARIANTS_H_

#include <cstdint>

#include "codec/g729/primitives/excitation_types.h"
#include "codec/g729/status.h"

namespace g729 {

PrimitiveStatus G729DecodeAdaptiveVector_SSE2(const G729PitchDelay* delay, int16_t* exc);
PrimitiveStatus G729UpdateTarget_SSE2(int16_t gain, const int16_t* y, const int16_t* x, int16_t* x2);
PrimitiveStatus G729PitchSharpen_SSE2(int16_t gain, int32_t lag, int16_t* v, int32_t count);
PrimitiveStatus G729DecodeAdaptiveVector_SSE3(const G729PitchDelay* delay, int16_t* exc);
PrimitiveStatus G729UpdateTarget_SSE3(int16_t gain, const int16_t* y, const int16_t* x, int16_t* x2);
PrimitiveStatus G729PitchSharpen_SSE3(int16_t gain, int32_t lag, int16_t* v, int32_t count);
PrimitiveStatus G729DecodeAdaptiveVector_SSSE3(const G729PitchDelay* delay, int16_t* exc);
PrimitiveStatus G729UpdateTarget_SSSE3(int16_t gain, const int16_t* y, const int16_t* x, int16_t* x2);
PrimitiveStatus G729PitchSharpen_SSSE3(int16_t gain, int32_t lag, int16_t* v, int32_t count);
PrimitiveStatus G729DecodeAdaptiveVector_SSE41(const G729PitchDelay* delay, int16_t* exc);
PrimitiveStatus G729UpdateTarget_SSE41(int16_t gain, const int16_t* y, const int16_t* x, int16_t* x2);
PrimitiveStatus G729PitchSharpen_SSE41(int16_t gain, int32_t lag, int16_t* v, int32_t count);
PrimitiveStatus G729DecodeAdaptiveVector_AVX(const G729PitchDelay* delay, int16_t* exc);
PrimitiveStatus G729UpdateTarget_AVX(int16_t gain, const int16_t* y, const int16_t* x, int16_t* x2);
PrimitiveStatus G729PitchSharpen_AVX(int16_t gain, int32_t lag, int16_t* v, int32_t count);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_ADAPTIVE_VECTOR_VARIANTS_H_
