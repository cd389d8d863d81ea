// One processor level of the conversions between line spectral pairs and
// frequencies: the scalar sources of primitives/lsp_conversion_variants.h
// compiled with this level's flag, the conversion to cosines calling this
// level's table kernel. Included once by each lsp_conversion_<level>.cpp,
// which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX) and G729_SIMD_SUFFIX.
// The exactly rounded conversion to cosines runs its series in vectors.
#include <cstdint>

#include "codec/g729/primitives/lsp_conversion_variants.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729LsfToLspKernel)(const int16_t* slope, int32_t shift,
                                                           const int16_t* freq, int16_t* lsp) {
  return LsfToLspKernelBody(slope, shift, freq, lsp);
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729LsfToLsp)(const int16_t* lsf, int16_t* lsp) {
  return LsfToLspWith<G729_V(G729LsfToLspKernel)>(lsf, lsp);
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729LspToLsf)(const int16_t* lsp, int16_t* lsf) {
  return LspToLsfBody(lsp, lsf);
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729LspToLsfNormalized)(const int16_t* lsp, int16_t* lsf) {
  return LspToLsfNormalizedBody(lsp, lsf);
}

#if G729_SIMD_AVAILABLE

namespace {

// The multiply-and-shift that divides by a step's divisor: for a divisor d
// and a shift k, m = ceil(2^k / d) below 2^32, and for every dividend v
// below 2^30 floor(v m / 2^k) = floor(v / d), which holds when
// (m d - 2^k) 2^30 < 2^k. One shift serves both series of a step: the
// smallest k from 32 up that suits both divisors.
constexpr uint64_t Reciprocal(int64_t d, int32_t k) {
  return ((uint64_t{1} << k) + static_cast<uint64_t>(d) - 1) / static_cast<uint64_t>(d);
}
constexpr bool ExactFor(int64_t d, int32_t k) {
  const uint64_t m = Reciprocal(d, k);
  return m < (uint64_t{1} << 32) && (m * static_cast<uint64_t>(d) - (uint64_t{1} << k)) << 30 <
                                        (uint64_t{1} << k);
}
constexpr int32_t StepShift(int32_t step) {
  int32_t k = 32;
  while (!(ExactFor(CosineSeriesDivisor(step, false), k) && ExactFor(CosineSeriesDivisor(step, true), k))) ++k;
  return k;
}
struct SeriesStep {
  uint32_t cosine, sine;  // the reciprocals
  int32_t shift;
};
constexpr SeriesStep MakeStep(int32_t step) {
  const int32_t k = StepShift(step);
  return {static_cast<uint32_t>(Reciprocal(CosineSeriesDivisor(step, false), k)),
          static_cast<uint32_t>(Reciprocal(CosineSeriesDivisor(step, true), k)), k};
}
constexpr SeriesStep kSeries[kCosineSeriesSteps] = {MakeStep(0), MakeStep(1), MakeStep(2), MakeStep(3),
                                                    MakeStep(4), MakeStep(5), MakeStep(6)};
static_assert(kSeries[kCosineSeriesSteps - 1].shift < 40 && kSeries[0].shift < 40);

}  // namespace

// Two frequencies per register, one 64-bit lane each, all five pairs of
// frequencies stepping together: every product is of two values below 2^31
// (a 32 x 32 -> 64-bit multiply, exact), each division by the step's
// divisor a multiply by its reciprocal and a shift (exact, see above), the
// lanes taking the cosine's or the sine's reciprocal as their angle asks.
// The same values as the generic body's 64-bit arithmetic; a negative
// frequency runs the generic body for its status and partial output.
G729_SIMD_ENTRY PrimitiveStatus G729_V(G729LsfToLspRounded)(const int16_t* lsf, int16_t* lsp) {
  if (lsf == nullptr || lsp == nullptr) return StatusNullPointer;
  constexpr int32_t kGroups = kLpcOrder / 2;
  ReducedAngle angle[kLpcOrder];
  __m128i t[kGroups], t2[kGroups], sineLanes[kGroups], sum[kGroups];
  const __m128i one = _mm_set1_epi64x(kOneQ30);
  for (int32_t g = 0; g < kGroups; ++g) {
    for (int32_t j = 2 * g; j < 2 * g + 2; ++j) {
      if (lsf[j] < 0) return G729LsfToLspRounded(lsf, lsp);
      angle[j] = ReduceLsfAngle(lsf[j]);
    }
    const ReducedAngle& a0 = angle[2 * g];
    const ReducedAngle& a1 = angle[2 * g + 1];
    t[g] = _mm_set_epi64x(a1.t, a0.t);
    sineLanes[g] = _mm_set_epi64x(a1.sine ? -1 : 0, a0.sine ? -1 : 0);
    t2[g] = _mm_srli_epi64(_mm_mul_epu32(t[g], t[g]), 30);
    sum[g] = one;
  }
  for (int32_t step = 0; step < kCosineSeriesSteps; ++step) {
    const __m128i cosine = _mm_set1_epi64x(kSeries[step].cosine);
    const __m128i toSine = _mm_set1_epi64x(kSeries[step].cosine ^ kSeries[step].sine);
    const __m128i shift = _mm_cvtsi32_si128(kSeries[step].shift);
    for (int32_t g = 0; g < kGroups; ++g) {
      const __m128i reciprocal = _mm_xor_si128(cosine, _mm_and_si128(sineLanes[g], toSine));
      const __m128i v = _mm_srli_epi64(_mm_mul_epu32(sum[g], t2[g]), 30);
      sum[g] = _mm_sub_epi64(one, _mm_srl_epi64(_mm_mul_epu32(v, reciprocal), shift));
    }
  }
  // The sine's series is multiplied by t; the cosine's by 1.0, which keeps it.
  alignas(16) int64_t c[kLpcOrder];
  for (int32_t g = 0; g < kGroups; ++g) {
    const __m128i factor = _mm_or_si128(_mm_and_si128(sineLanes[g], t[g]), _mm_andnot_si128(sineLanes[g], one));
    _mm_store_si128(reinterpret_cast<__m128i*>(c + 2 * g), _mm_srli_epi64(_mm_mul_epu32(sum[g], factor), 30));
  }
  for (int32_t i = 0; i < kLpcOrder; ++i) lsp[i] = RoundedPair(c[i], angle[i]);
  return StatusOk;
}

#else  // the compiler lacks this level's instructions: the generic body

PrimitiveStatus G729_V(G729LsfToLspRounded)(const int16_t* lsf, int16_t* lsp) {
  return G729LsfToLspRounded(lsf, lsp);
}

#endif

}  // namespace g729
