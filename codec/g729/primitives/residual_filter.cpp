// FIR filters of the encoders and post-filters: the LPC residual A(z), the
// first-order pre-emphasis 1 - g z^-1 and the pole-zero perceptual weighting
// filter A(z/g1)/A(z/g2). The residual and the weighting filter wrap: their
// sums are taken modulo 2^32 and their outputs keep the low 16 bits. The
// pre-emphasis saturates each output, as the in-place one of the
// post-filter does.
#include "codec/g729/basic_ops.h"
#include "codec/g729/primitives/lpc_filter_variants.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/lpc_weighting_variants.h"

namespace g729 {

namespace {

constexpr int32_t kSubframe = 40;

}  // namespace

PrimitiveStatus G729ResidualFilter(const int16_t* x, const int16_t* a, int16_t* y) {
  if (x == nullptr || a == nullptr || y == nullptr) return StatusNullPointer;
  G729ResidualKernel(x, a, y);
  return StatusOk;
}

PrimitiveStatus G729ResidualFilterOrder(const int16_t* a, int32_t order, const int16_t* x,
                                        int16_t* y, int32_t len) {
  if (a == nullptr || x == nullptr || y == nullptr) return StatusNullPointer;
  const int32_t m = Wrap16(order);
  if (m <= 0 || len <= 0 || len < m) return StatusBadLength;
  if (m == kLpcOrder && len == kSubframe) {
    G729ResidualKernel(x, a, y);
    return StatusOk;
  }
  G729ResidualBlock(a, m, x, y, len);
  return StatusOk;
}

PrimitiveStatus G729PreEmphasis(int32_t g, const int16_t* x, int16_t* y, int32_t len,
                                int16_t* memory) {
  if (x == nullptr || y == nullptr || memory == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  const int32_t factor = Wrap16(g);
  const int16_t last = x[len - 1];
  // From the end, so that an in-place call reads every input before it is
  // overwritten. The difference saturates: a wrapped one would turn a loud
  // sample after one of the other sign into a full-scale one of the wrong
  // sign.
  for (int32_t n = len - 1; n >= 1; --n) {
    y[n] = SubSat16(x[n], (factor * x[n - 1]) >> 15);
  }
  y[0] = SubSat16(x[0], (factor * *memory) >> 15);
  *memory = last;
  return StatusOk;
}

PrimitiveStatus G729WeightingFilter(const int16_t* coefficients, const int16_t* x, int16_t* y,
                                    int16_t* memory) {
  if (coefficients == nullptr || x == nullptr || y == nullptr || memory == nullptr) {
    return StatusNullPointer;
  }
  const int16_t* b = coefficients;
  const int16_t* c = coefficients + kLpcOrder + 1;
  // w[0..9] is the output history, w[10 + n] the output n of this block.
  int16_t w[kLpcOrder + kSubframe];
  for (int32_t i = 0; i < kLpcOrder; ++i) w[i] = memory[i];
  for (int32_t n = 0; n < kSubframe; ++n) {
    uint32_t acc = 2048;
    for (int32_t k = 0; k <= kLpcOrder; ++k) {
      acc += static_cast<uint32_t>(static_cast<int32_t>(b[k]) * x[kLpcOrder + n - k]);
    }
    const int32_t t = Wrap16(static_cast<int32_t>(acc) >> 12);
    uint32_t out = static_cast<uint32_t>(t * c[0]);
    for (int32_t k = 1; k <= kLpcOrder; ++k) {
      out -= static_cast<uint32_t>(static_cast<int32_t>(c[k]) * w[kLpcOrder + n - k]);
    }
    out += 2048;
    w[kLpcOrder + n] = Wrap16(static_cast<int32_t>(out) >> 12);
  }
  for (int32_t n = 0; n < kSubframe; ++n) y[n] = w[kLpcOrder + n];
  for (int32_t i = 0; i < kLpcOrder; ++i) memory[i] = w[kSubframe + i];
  return StatusOk;
}

G729_DISPATCH_ROW(G729ResidualFilter, G729ResidualFilter, G729ResidualFilter_SSE2,
                  G729ResidualFilter_SSE3, G729ResidualFilter_SSSE3, G729ResidualFilter_SSE41,
                  G729ResidualFilter_AVX);
G729_DISPATCH_ROW(G729ResidualFilterOrder, G729ResidualFilterOrder, G729ResidualFilterOrder_SSE2,
                  G729ResidualFilterOrder_SSE3, G729ResidualFilterOrder_SSSE3,
                  G729ResidualFilterOrder_SSE41, G729ResidualFilterOrder_AVX);
G729_DISPATCH_ROW(G729PreEmphasis, G729PreEmphasis, G729PreEmphasis_SSE2, G729PreEmphasis_SSE3,
                  G729PreEmphasis_SSSE3, G729PreEmphasis_SSE41, G729PreEmphasis_AVX);
G729_DISPATCH_ROW(G729WeightingFilter, G729WeightingFilter, G729WeightingFilter_SSE2,
                  G729WeightingFilter_SSE3, G729WeightingFilter_SSSE3, G729WeightingFilter_SSE41,
                  G729WeightingFilter_AVX);

}  // namespace g729
