// Generic kernels of the fractional-delay long-term post-filter and the
// per-slot tables of their builds.
#include "codec/g729/kernels/ltp_kernels.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/ltp_kernels_variants.h"

namespace g729 {

PrimitiveStatus G729InterpolateSignal(const int16_t* h, const int16_t* x, int32_t taps, int16_t* y,
                                      int32_t n) {
  if (h == nullptr || x == nullptr || y == nullptr) return StatusNullPointer;
  if (taps <= 0 || n <= 0) return StatusBadLength;
  for (int32_t i = 0; i < n; ++i) {
    // Unsigned accumulation makes overflow a defined wrap modulo 2^32. Two taps and samples of
    // 32767 give 65532 after rounding and shift, stored as -4.
    uint32_t acc = 0;
    for (int32_t j = 0; j < taps; ++j) acc += static_cast<uint32_t>(static_cast<int32_t>(h[j]) * x[i + j]);
    y[i] = Wrap16((static_cast<int32_t>(acc + 16384u)) >> 15);
  }
  return StatusOk;
}

void G729CrossCorrLags(const int16_t* x, const int16_t* y, int32_t len, int32_t* r, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    uint32_t c = 0;
    // Lag k reads k samples behind y, so the caller must have count - 1 samples of history in
    // front of it.
    for (int32_t j = 0; j < len; ++j) c += static_cast<uint32_t>(static_cast<int32_t>(x[j]) * y[j - k]);
    r[k] = ShlSat32(static_cast<int32_t>(c), 1);
  }
}

void G729CrossCorrelationLags(const int16_t* x, const int16_t* y, int32_t len, int32_t* out,
                              int32_t count) {
  G729CrossCorrLags(x, y, len, out, count);
}

int16_t G729SignalHeadroom(const int16_t* x) {
  int32_t m = 0;
  // The OR of the magnitudes has the same top bit as the largest one, which is all that Norm16
  // depends on. A peak of 4096 normalises by 2, giving a shift of 1.
  for (int32_t i = 0; i < 192; ++i) m |= Abs16(x[i]);
  return static_cast<int16_t>(3 - Norm16(static_cast<int16_t>(m)));
}

// The position in the list is the slot number, so the order must stay that of the dispatch slots.
#define G729_LTP_KERNEL_BUILDS(name) \
  { &name, &name##_SSE2, &name##_SSE3, &name##_SSSE3, &name##_SSE41, &name##_AVX }

const InterpolateSignalFn kInterpolateSignalBuilds[kDispatchSlots] =
    G729_LTP_KERNEL_BUILDS(G729InterpolateSignal);
const CrossCorrelationLagsFn kCrossCorrelationLagsBuilds[kDispatchSlots] =
    G729_LTP_KERNEL_BUILDS(G729CrossCorrelationLags);

#undef G729_LTP_KERNEL_BUILDS

}  // namespace g729
