// Residual and impulse-response kernels of the order-10 LPC filters.
#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"

namespace g729 {

namespace {

// The body of both entries below; inlined so that the fixed order-10 form
// gets its loops unrolled. Exact products, a sum with the rounding constant
// that wraps in 32 bits, an arithmetic shift by 12, and the output's low 16
// bits: nothing saturates.
inline void ResidualBlock(const int16_t* a, int32_t order, const int16_t* x, int16_t* y,
                          int32_t len) {
  for (int32_t n = 0; n < len; ++n) {
    uint32_t acc = 2048;
    for (int32_t k = 0; k <= order; ++k) {
      acc += static_cast<uint32_t>(static_cast<int32_t>(a[k]) * x[n - k]);
    }
    y[n] = Wrap16(static_cast<int32_t>(acc) >> 12);
  }
}

}  // namespace

void G729ResidualBlock(const int16_t* a, int32_t order, const int16_t* x, int16_t* y,
                       int32_t len) {
  ResidualBlock(a, order, x, y, len);
}

void G729ResidualKernel(const int16_t* x, const int16_t* a, int16_t* y) {
  ResidualBlock(a, kLpcOrder, x, y, 40);
}

void G729SynthesisNoMemKernel(const int16_t* a, int16_t* h, int32_t count, int32_t s) {
  h[0] = a[0];
  const uint32_t rounding = uint32_t{1} << (s - 1);
  for (int32_t i = 1; i < count; ++i) {
    uint32_t acc = rounding;
    const int32_t m = i < kLpcOrder ? i : kLpcOrder;
    for (int32_t k = 1; k <= m; ++k) {
      acc -= static_cast<uint32_t>(static_cast<int32_t>(a[k]) * h[i - k]);
    }
    h[i] = Wrap16(static_cast<int32_t>(acc) >> s);
  }
}

}  // namespace g729
