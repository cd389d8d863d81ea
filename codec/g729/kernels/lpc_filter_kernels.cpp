// Residual and impulse-response kernels of the order-10 LPC filters.
#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"

namespace g729 {

int16_t G729ResidualSample(const int16_t* a, const int16_t* x, int32_t order) {
  int32_t acc = LMult(x[0], a[0]);
  for (int32_t k = 1; k <= order; ++k) acc = LMac(acc, a[k], x[-k]);
  return RoundTo16(ShlSat32(acc, 3));
}

void G729ResidualKernel(const int16_t* x, const int16_t* a, int16_t* y) {
  for (int32_t n = 0; n < 40; ++n) y[n] = G729ResidualSample(a, x + n, kLpcOrder);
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
