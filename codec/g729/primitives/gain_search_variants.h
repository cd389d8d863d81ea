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
  void G729GainProducts##S(const int16_t* y, const int16_t* x, int32_t* energy, int32_t* cross);
G729_GAIN_SEARCH_VARIANT(_SSE2)
G729_GAIN_SEARCH_VARIANT(_SSE3)
G729_GAIN_SEARCH_VARIANT(_SSSE3)
G729_GAIN_SEARCH_VARIANT(_SSE41)
G729_GAIN_SEARCH_VARIANT(_AVX)
#undef G729_GAIN_SEARCH_VARIANT

// The sums of the optimal gain (G729GainProducts) of each slot: <y,y> from
// pair sums taken as unsigned 32-bit values (two squares of -32768 make
// exactly 2^31) and added in 64-bit lanes, <y,x> from pair sums added with
// wrapping, as the generic body does.
inline constexpr G729GainProductsFn kGainProductsBuilds[kDispatchSlots] = {
    &G729GainProducts,       &G729GainProducts_SSE2,  &G729GainProducts_SSE3,
    &G729GainProducts_SSSE3, &G729GainProducts_SSE41, &G729GainProducts_AVX};

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_GAIN_SEARCH_VARIANTS_H_
