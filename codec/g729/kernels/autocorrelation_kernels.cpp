// Lag loops of the normalised autocorrelations.
#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"

namespace g729 {

namespace {

// Wrapping 32-bit lag sum; 0 when lag >= n.
int32_t LagSum32(const int16_t* x, int32_t n, int32_t lag) {
  uint32_t sum = 0;
  for (int32_t j = 0; j < n - lag; ++j) {
    // Summing in unsigned arithmetic makes overflow wrap instead of being undefined; a single
    // product is at most 2^30 and fits.
    sum += static_cast<uint32_t>(static_cast<int32_t>(x[j]) * x[j + lag]);
  }
  return static_cast<int32_t>(sum);
}

}  // namespace

int32_t ShlSat64To32(int64_t v, int32_t shift) {
  // Zero has to leave first, because the test for shifts of 32 or more would send it to kMin32.
  if (v == 0) return 0;
  if (shift >= 32) return v > 0 ? kMax32 : kMin32;
  const int64_t limit = int64_t{kMax32} >> shift;
  if (v > limit) return kMax32;
  // The negative range reaches one step further: with shift 4, -2^27 maps exactly to -2^31 while
  // 2^27 saturates.
  if (v < -(int64_t{1} << (31 - shift))) return kMin32;
  return static_cast<int32_t>(v * (int64_t{1} << shift));
}

void G729AutocorrelationLags(const int16_t* x, int32_t n, int32_t* out, int32_t count,
                             int32_t shift, int32_t lagStart) {
  // Only the low five bits count, so a shift of 33 acts as 1.
  const int32_t c = static_cast<int32_t>(static_cast<uint32_t>(shift) & 31u);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t lag = lagStart + i;
    out[i] = ShlSat32(lag < n ? LagSum32(x, n, lag) : 0, c);
  }
}

void G729AutocorrelationKernel(const int16_t* x, int32_t n, int32_t* r, int32_t count,
                               int32_t shift, int32_t k0) {
  G729AutocorrelationLags(x, n, r, count, shift, k0);
}

void G729AutocorrelationNorm16Kernel(const int16_t* x, int32_t n, int16_t* out, int32_t m,
                                     int32_t shift) {
  // out[0] is left unwritten. The 64-bit sum does not wrap as LagSum32's does, so the saturation
  // sees the true value.
  for (int32_t k = 1; k < m; ++k) {
    int64_t sum = 0;
    for (int32_t j = 0; j < n - k; ++j) sum += static_cast<int32_t>(x[j + k]) * x[j];
    out[k] = RoundTo16(ShlSat64To32(sum, shift));
  }
}

}  // namespace g729
