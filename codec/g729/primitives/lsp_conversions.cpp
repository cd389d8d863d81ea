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

// cos(x) for x in Q30 radians within 0..pi/2, in Q30: the Taylor series of
// the cosine below pi/4 and of the sine of the complement above it, in
// 64-bit integer arithmetic (the same result on every processor and
// compiler, unlike the floating-point library).
// The Horner steps from the term of power n down to power 2 (or 3): each
// divisor a constant the compiler turns into a multiplication.
template <int64_t n>
int64_t HornerSteps(int64_t sum, int64_t t2) {
  constexpr int64_t kOne = int64_t{1} << 30;
  if constexpr (n < 2) {
    return sum;
  } else {
    return HornerSteps<n - 2>(kOne - (((sum * t2) >> 30) / (n * (n - 1))), t2);
  }
}

int64_t CosineQ30(int64_t x) {
  constexpr int64_t kOne = int64_t{1} << 30;
  constexpr int64_t kQuarterPi = 843314857;  // pi/4 in Q30
  constexpr int64_t kHalfPi = 1686629713;    // pi/2 in Q30
  const bool sine = x > kQuarterPi;
  const int64_t t = sine ? kHalfPi - x : x;
  const int64_t t2 = (t * t) >> 30;
  // Horner form of 1 - t^2/2! + t^4/4! - ... (cosine) or t - t^3/3! + ...
  // (sine), to the 14th power: far below one step of the Q15 result.
  if (!sine) return HornerSteps<14>(kOne, t2);
  return (HornerSteps<15>(kOne, t2) * t) >> 30;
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
  constexpr int64_t kPi = 3373259426;  // pi in Q30
  for (int32_t i = 0; i < kLpcOrder; ++i) {
    if (lsf[i] < 0) return StatusDomainError;  // the pairs before it stay converted
    int64_t x = static_cast<int64_t>(lsf[i]) << 17;  // Q13 to Q30
    if (x > kPi) x = kPi;
    const bool upper = x > kPi / 2;
    const int64_t c = CosineQ30(upper ? kPi - x : x);
    int64_t v = ((upper ? -c : c) + (int64_t{1} << 14)) >> 15;
    if (v > kMax16) v = kMax16;
    lsp[i] = static_cast<int16_t>(v);
  }
  return StatusOk;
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
