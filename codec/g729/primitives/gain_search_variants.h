// Processor copies (SSE2 ... AVX) of the gain codebook search of the gain
// quantiser, one per source file x86/gain_search_<level>.cpp. Same arguments
// and result as G729QuantizeGainKernel, bit for bit: the eight columns of a
// row are weighed in two four-lane vectors with the generic wrapping
// arithmetic, and the first smallest error in row order wins as there.
#ifndef CODEC_G729_PRIMITIVES_GAIN_SEARCH_VARIANTS_H_
#define CODEC_G729_PRIMITIVES_GAIN_SEARCH_VARIANTS_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/gain_kernels.h"

namespace g729 {

#define G729_GAIN_SEARCH_VARIANT(S)                                                             \
  void G729QuantizeGainKernel##S(int32_t gcode0, int32_t cand1, int32_t cand2, const int16_t* hi, \
                                 const int16_t* lo, uint16_t* index1, uint16_t* index2,          \
                                 int32_t tame);                                                  \
  void G729GainProducts##S(const int16_t* y, const int16_t* x, int32_t* energy, int32_t* cross); \
  void G729QuantizeGain2Window##S(int32_t g0, int32_t k1, int32_t k2, const int16_t* hi,          \
                                  const int16_t* lo, int32_t tame, int32_t* i1, int32_t* i2);
G729_GAIN_SEARCH_VARIANT(_SSE2)
G729_GAIN_SEARCH_VARIANT(_SSE3)
G729_GAIN_SEARCH_VARIANT(_SSSE3)
G729_GAIN_SEARCH_VARIANT(_SSE41)
G729_GAIN_SEARCH_VARIANT(_AVX)
#undef G729_GAIN_SEARCH_VARIANT

// The 6 x 6 search window of the second gain quantiser: rows k1..k1+5 of
// the first codebook against rows k2..k2+5 of the second, the first smallest
// error in row order (a pair whose pitch part reaches 16383 skipped under
// taming); the generic body and one build per slot.
void G729QuantizeGain2Window(int32_t g0, int32_t k1, int32_t k2, const int16_t* hi,
                             const int16_t* lo, int32_t tame, int32_t* i1, int32_t* i2);
using G729QuantizeGain2WindowFn = void (*)(int32_t, int32_t, int32_t, const int16_t*,
                                           const int16_t*, int32_t, int32_t*, int32_t*);
inline constexpr G729QuantizeGain2WindowFn kQuantizeGain2WindowBuilds[kDispatchSlots] = {
    &G729QuantizeGain2Window,       &G729QuantizeGain2Window_SSE2,
    &G729QuantizeGain2Window_SSE3,  &G729QuantizeGain2Window_SSSE3,
    &G729QuantizeGain2Window_SSE41, &G729QuantizeGain2Window_AVX};

// The sums of the optimal gain (G729GainProducts) of each slot: <y,y> from
// pair sums taken as unsigned 32-bit values (two squares of -32768 make
// exactly 2^31) and added in 64-bit lanes, <y,x> from pair sums added with
// wrapping, as the generic body does.
inline constexpr G729GainProductsFn kGainProductsBuilds[kDispatchSlots] = {
    &G729GainProducts,       &G729GainProducts_SSE2,  &G729GainProducts_SSE3,
    &G729GainProducts_SSSE3, &G729GainProducts_SSE41, &G729GainProducts_AVX};

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_GAIN_SEARCH_VARIANTS_H_
