/*
 * Turns ten LSP values into Q24 filter coefficients and runs a 40-sample, tenth-order synthesis
 * filter with 64-bit sums. G729LspToLpcWide builds two polynomials from the even and odd entries
 * and combines them into a[0..10], the format the filter takes. G729SynthesisFilterWideInSlot
 * forwards to the filter body chosen by the CPU dispatch index.
 */
#include "codec/g729/primitives/wide_synthesis.h"

#include <atomic>

#include "codec/g729/dispatch.h"

namespace g729 {

namespace {

constexpr int32_t kOrder = 10;
constexpr int32_t kBlock = 40;
constexpr int64_t kOne = int64_t{1} << 24;

// Coefficients 0..5 of the product over the pairs first, first + 2, ... of
// (1 - 2 q z^-1 + z^-2), Q24.
void PairPolynomial(const int16_t* lsp, int32_t first, int64_t* f) {
  f[0] = kOne;
  f[1] = -int64_t{lsp[first]} * 1024;  // -2q with q in Q15
  for (int32_t i = 2; i <= 5; ++i) {
    const int64_t q = lsp[first + 2 * (i - 1)];
    // The product so far is symmetric with degree 2(i - 1), so its coefficient i equals
    // coefficient i - 2.
    f[i] = f[i - 2];
    // Running k downwards keeps f[k - 1] and f[k - 2] at their values from before this pair.
    for (int32_t k = i; k >= 2; --k) {
      // 2 q f[k-1]: Q15 times Q24, brought back to Q24 with rounding.
      f[k] += f[k - 2] - ((f[k - 1] * q + 8192) >> 14);
    }
    // Updated last because k = 2 needs the old f[1]; f[0] is exactly 1, so no rounding is needed.
    f[1] -= q * 1024;
  }
}

}  // namespace

void G729LspToLpcWide(const int16_t* lsp, int64_t* a) {
  int64_t f1[6], f2[6];
  PairPolynomial(lsp, 0, f1);
  PairPolynomial(lsp, 1, f2);
  // Times (1 + z^-1) and (1 - z^-1).
  for (int32_t k = 5; k >= 1; --k) {
    f1[k] += f1[k - 1];
    f2[k] -= f2[k - 1];
  }
  a[0] = kOne;
  // The first sum is symmetric and the second antisymmetric, so six coefficients of each give both
  // halves of a; i = 5 fills a[5] and a[6].
  for (int32_t i = 1; i <= 5; ++i) {
    a[i] = (f1[i] + f2[i]) / 2;
    a[kOrder + 1 - i] = (f1[i] - f2[i]) / 2;
  }
}

bool G729SynthesisFilterWide(const int64_t* a, const int16_t* x, int16_t* y,
                             const int16_t* memory) {
  int16_t past[kOrder + kBlock];
  for (int32_t i = 0; i < kOrder; ++i) past[i] = memory[i];
  bool clamped = false;
  for (int32_t n = 0; n < kBlock; ++n) {
    int64_t acc = int64_t{x[n]} * kOne;
    // At n = 0 and k = 1 this reads past[9], so memory[9] is the newest earlier output. a[0] is
    // not read and is taken as 1.0.
    for (int32_t k = 1; k <= kOrder; ++k) acc -= a[k] * past[kOrder + n - k];
    const int64_t v = G729ClampWideOutput((acc + kOne / 2) >> 24, &clamped);
    // The limited sample is fed back, so later outputs depend on it.
    past[kOrder + n] = static_cast<int16_t>(v);
  }
  // y is written only after the loop, so it may overlap x or memory.
  for (int32_t n = 0; n < kBlock; ++n) y[n] = past[kOrder + n];
  return clamped;
}

const G729SynthesisFilterWideBody kG729SynthesisFilterWideSlots[kDispatchSlots] = {
    &G729SynthesisFilterWide,       &G729SynthesisFilterWide_SSE2,  &G729SynthesisFilterWide_SSE3,
    &G729SynthesisFilterWide_SSSE3, &G729SynthesisFilterWide_SSE41, &G729SynthesisFilterWide_AVX};

bool G729SynthesisFilterWideInSlot(const int64_t* a, const int16_t* x, int16_t* y,
                                   const int16_t* memory) {
  // Relaxed order is enough because only the index value is needed and the table is constant. The
  // index must be below kDispatchSlots.
  return kG729SynthesisFilterWideSlots[CpuDispatchIndex.load(std::memory_order_relaxed)](a, x, y,
                                                                                          memory);
}

}  // namespace g729
