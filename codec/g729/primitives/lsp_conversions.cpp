// Conversions between line spectral pairs (cosines, Q15), line spectral
// frequencies (Q13 radians or Q15 normalised frequency) and the LPC filter
// (Q12), and the interpolation of two LSP sets.
#include "codec/g729/basic_ops.h"
#include "codec/g729/primitives/lpc_analysis_variants.h"
#include "codec/g729/primitives/lpc_filter_variants.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/lsp_conversion_variants.h"
#include "codec/g729/tables_lsp.h"

namespace g729 {

namespace {

constexpr int32_t kHalfOrder = kLpcOrder / 2;

// Coefficients of prod (1 - 2 q z^-1 + z^-2) over the five pairs
// lsp[0], lsp[2], ... (first = 0) or lsp[1], lsp[3], ... (first = 1), Q24.
void LspPolynomial(const int16_t* lsp, int32_t first, int32_t* f) {
  f[0] = 16777216;
  f[1] = WrapMul32(-lsp[first], 1024);
  for (int32_t i = 2; i <= kHalfOrder; ++i) {
    const int32_t q = lsp[first + 2 * (i - 1)];
    f[i] = f[i - 2];
    for (int32_t k = i; k >= 2; --k) {
      const int32_t h = SplitHigh(f[k - 1]);
      const int32_t l = SplitLow(f[k - 1]);
      const int32_t t = WrapMul32(4, WrapAdd32(h * q, (l * q) >> 15));
      f[k] = WrapSub32(WrapAdd32(f[k], f[k - 2]), t);
    }
    f[1] = WrapSub32(f[1], WrapMul32(q, 1024));
  }
}

// cos(t) or sin(t) (sine) for t in Q30 radians within 0..pi/4, in Q30: the
// Taylor series in 64-bit integer arithmetic (the same result on every
// processor and compiler, unlike the floating-point library), in Horner form
// to the 14th power (cosine) or 15th (sine): far below one step of the Q15
// result. Every step's divisor a constant the compiler turns into a
// multiplication.
template <int32_t kStep, bool kSine>
int64_t HornerSteps(int64_t sum, int64_t t2) {
  if constexpr (kStep == kCosineSeriesSteps) {
    return sum;
  } else {
    constexpr int64_t kDivisor = CosineSeriesDivisor(kStep, kSine);
    return HornerSteps<kStep + 1, kSine>(kOneQ30 - (((sum * t2) >> 30) / kDivisor), t2);
  }
}

int64_t ReducedCosineQ30(const ReducedAngle& angle) {
  const int64_t t = angle.t;
  const int64_t t2 = (t * t) >> 30;
  if (!angle.sine) return HornerSteps<0, false>(kOneQ30, t2);
  return (HornerSteps<0, true>(kOneQ30, t2) * t) >> 30;
}

}  // namespace

PrimitiveStatus G729LspToLpc(const int16_t* lsp, int16_t* A) {
  if (lsp == nullptr || A == nullptr) return StatusNullPointer;
  int32_t f1[kHalfOrder + 1];
  int32_t f2[kHalfOrder + 1];
  LspPolynomial(lsp, 0, f1);
  LspPolynomial(lsp, 1, f2);
  for (int32_t k = kHalfOrder; k >= 1; --k) {
    f1[k] = WrapAdd32(f1[k], f1[k - 1]);  // times (1 + z^-1)
    f2[k] = WrapSub32(f2[k], f2[k - 1]);  // times (1 - z^-1)
  }
  A[0] = 4096;
  for (int32_t i = 1; i <= kHalfOrder; ++i) {
    A[i] = Sat16((static_cast<int64_t>(f1[i]) + f2[i] + 4096) >> 13);
    A[kLpcOrder + 1 - i] = Sat16((static_cast<int64_t>(f1[i]) - f2[i] + 4096) >> 13);
  }
  return StatusOk;
}

PrimitiveStatus G729InterpolateLsp(const int16_t* a, const int16_t* b, int16_t* out,
                                   int32_t count) {
  if (a == nullptr || b == nullptr || out == nullptr) return StatusNullPointer;
  if (count < 1) return StatusBadLength;
  for (int32_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>((a[i] >> 1) + (b[i] >> 1));
  return StatusOk;
}

PrimitiveStatus G729LspToLsfNormalized(const int16_t* lsp, int16_t* lsf) {
  return LspToLsfNormalizedBody(lsp, lsf);
}

PrimitiveStatus G729LspToLsf(const int16_t* lsp, int16_t* lsf) { return LspToLsfBody(lsp, lsf); }

PrimitiveStatus G729LsfToLsp(const int16_t* lsf, int16_t* lsp) {
  return LsfToLspWith<G729LsfToLspKernel>(lsf, lsp);
}

PrimitiveStatus G729LsfToLspRounded(const int16_t* lsf, int16_t* lsp) {
  if (lsf == nullptr || lsp == nullptr) return StatusNullPointer;
  for (int32_t i = 0; i < kLpcOrder; ++i) {
    if (lsf[i] < 0) return StatusDomainError;  // the pairs before it stay converted
    const ReducedAngle angle = ReduceLsfAngle(lsf[i]);
    lsp[i] = RoundedPair(ReducedCosineQ30(angle), angle);
  }
  return StatusOk;
}

const G729LsfToLspRoundedBody kG729LsfToLspRoundedSlots[kDispatchSlots] = {
    &G729LsfToLspRounded,       &G729LsfToLspRounded_SSE2,  &G729LsfToLspRounded_SSE3,
    &G729LsfToLspRounded_SSSE3, &G729LsfToLspRounded_SSE41, &G729LsfToLspRounded_AVX};

PrimitiveStatus G729LsfToLspRoundedInSlot(const int16_t* lsf, int16_t* lsp) {
  return kG729LsfToLspRoundedSlots[CpuDispatchIndex.load(std::memory_order_relaxed)](lsf, lsp);
}

G729_DISPATCH_ROW(G729LspToLpc, G729LspToLpc, G729LspToLpc_SSE2, G729LspToLpc_SSE3,
                  G729LspToLpc_SSSE3, G729LspToLpc_SSE41, G729LspToLpc_AVX);
G729_DISPATCH_ROW(G729InterpolateLsp, G729InterpolateLsp, G729InterpolateLsp_SSE2,
                  G729InterpolateLsp_SSE3, G729InterpolateLsp_SSSE3, G729InterpolateLsp_SSE41,
                  G729InterpolateLsp_AVX);
G729_DISPATCH_ROW(G729LspToLsfNormalized, G729LspToLsfNormalized, G729LspToLsfNormalized_SSE2,
                  G729LspToLsfNormalized_SSE3, G729LspToLsfNormalized_SSSE3,
                  G729LspToLsfNormalized_SSE41, G729LspToLsfNormalized_AVX);
G729_DISPATCH_ROW(G729LspToLsf, G729LspToLsf, G729LspToLsf_SSE2, G729LspToLsf_SSE3,
                  G729LspToLsf_SSSE3, G729LspToLsf_SSE41, G729LspToLsf_AVX);
G729_DISPATCH_ROW(G729LsfToLsp, G729LsfToLsp, G729LsfToLsp_SSE2, G729LsfToLsp_SSE3,
                  G729LsfToLsp_SSSE3, G729LsfToLsp_SSE41, G729LsfToLsp_AVX);

}  // namespace g729
