// One processor level of the decoder's synthesis filter with 24 fractional
// bits (primitives/wide_synthesis.h). Included once by each
// wide_synthesis_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX)
// and G729_SIMD_SUFFIX and is compiled with that level's flag.
//
// Each output needs the ten previous ones. The five oldest, kept as doubles
// in a window of the block's outputs, meet the coefficients a[10..6] in packed
// double products of two lanes (in every slot: four-lane loads that span
// outputs stored a few samples before cannot take them from the store queue,
// and made the AVX build a third slower than the two-lane form); the five newest
// are multiplied in general registers, so the chain from one output to the
// next is one 64-bit product, a subtraction, the rounding shift and the
// clamp, while the vector sum of the older ones is formed beside it. An
// output reaches the vector sum six samples after it is made: the way
// through the conversion to double, the store and load, the products, the
// sums and the conversion back is longer than the chain of one output, and
// with fewer samples between them it set the pace.
// Exactness: with every |a[k]| below 2^33 (kG729WideVectorLimit) a product
// with a 16-bit output is an integer below 2^48 and the sum of five below
// 2^51, all held exactly in a double, so the sum converted back to 64 bits is
// the generic body's and every output equals it. Larger coefficients run the
// generic body.
#include <cstdint>

#include "codec/g729/primitives/wide_synthesis.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

constexpr int32_t kOrder = 10;
constexpr int32_t kBlock = 40;
constexpr int64_t kOne = int64_t{1} << 24;

bool InVectorRange(const int64_t* a) {
  for (int32_t k = 1; k <= kOrder; ++k) {
    if (a[k] >= kG729WideVectorLimit || a[k] <= -kG729WideVectorLimit) return false;
  }
  return true;
}

}  // namespace

G729_SIMD_ENTRY bool G729_V(G729SynthesisFilterWide)(const int64_t* a, const int16_t* x,
                                                     int16_t* y, const int16_t* memory) {
  if (!InVectorRange(a)) return G729SynthesisFilterWide(a, x, y, memory);
  // past[j] is output j - 10 of the block (the memory first); past[n .. n+4]
  // are the five oldest outputs that output n reads.
  alignas(16) double past[kOrder + kBlock];
  for (int32_t i = 0; i < kOrder; ++i) past[i] = memory[i];
  int16_t out[kBlock];
  const int64_t a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5];
  int64_t y1 = memory[9], y2 = memory[8], y3 = memory[7], y4 = memory[6], y5 = memory[5];
  const __m128d c0 = _mm_setr_pd(static_cast<double>(a[10]), static_cast<double>(a[9]));
  const __m128d c1 = _mm_setr_pd(static_cast<double>(a[8]), static_cast<double>(a[7]));
  const __m128d c2 = _mm_set_sd(static_cast<double>(a[6]));
  bool clamped = false;
  for (int32_t n = 0; n < kBlock; ++n) {
    const __m128d h = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_loadu_pd(past + n), c0),
                                            _mm_mul_pd(_mm_loadu_pd(past + n + 2), c1)),
                                 _mm_mul_sd(_mm_load_sd(past + n + 4), c2));
    const double older = _mm_cvtsd_f64(_mm_add_sd(h, _mm_unpackhi_pd(h, h)));
    int64_t early = int64_t{x[n]} * kOne + kOne / 2 - static_cast<int64_t>(older) - a5 * y5 -
                    a4 * y4 - a3 * y3 - a2 * y2;
    PinValue(early);
    const int64_t v = G729ClampWideOutput((early - a1 * y1) >> 24, &clamped);
    out[n] = static_cast<int16_t>(v);
    past[kOrder + n] = static_cast<double>(v);
    y5 = y4;
    y4 = y3;
    y3 = y2;
    y2 = y1;
    y1 = v;
  }
  for (int32_t n = 0; n < kBlock; ++n) y[n] = out[n];
  return clamped;
}

#else  // the compiler lacks this level's instructions: the generic body

bool G729_V(G729SynthesisFilterWide)(const int64_t* a, const int16_t* x, int16_t* y,
                                     const int16_t* memory) {
  return G729SynthesisFilterWide(a, x, y, memory);
}

#endif

}  // namespace g729
