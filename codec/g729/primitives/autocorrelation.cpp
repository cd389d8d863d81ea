// Normalised autocorrelation, lag window, the 16-bit autocorrelation of a
// coefficient vector and the self-scaling dot product of the comfort-noise
// filter comparison.
#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/correlation_kernels_variants.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/primitives/auto_scale_dot.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/lpc_weighting_variants.h"
#include "codec/g729/tables_lpc.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {

namespace {

// The body of every slot: the slot's dot product and lag kernel.
template <int32_t kSlot>
PrimitiveStatus AutocorrelationAt(const int16_t* x, int32_t len, int32_t* r, int32_t count,
                                  int32_t* norm) {
  if (x == nullptr || r == nullptr || norm == nullptr) return StatusNullPointer;
  if (len < 1 || count < 1) return StatusBadLength;
  int32_t energy = 0;
  VecDotProduct16_Dispatch.CallSlot(kSlot, x, x, len, &energy, 0);
  if (energy > 0x3FFFFFFF) return StatusOverflow;
  // Twice the energy, as the lags carry it; a silent signal counts as 1 so
  // that r[0] stays positive.
  const int32_t d = energy == 0 ? 1 : 2 * energy;
  const int32_t s = Norm32(d);
  r[0] = WrapShl32(d, s);
  *norm = s;
  if (count > 1) kAutocorrelationLagsBuilds[kSlot](x, len, r + 1, count - 1, s + 1, 1);
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729Autocorrelation(const int16_t* x, int32_t len, int32_t* r, int32_t count,
                                    int32_t* norm) {
  return AutocorrelationAt<kSlotGeneric>(x, len, r, count, norm);
}

PrimitiveStatus G729LagWindow(int32_t* r, int32_t count) {
  if (r == nullptr) return StatusNullPointer;
  if (count < 1) return StatusBadLength;
  if (count > kLagWindowSize) return StatusRangeError;
  for (int32_t i = 0; i < count; ++i) r[i] = Mpy32(r[i], G729LagWindowTable[i]);
  return StatusOk;
}

PrimitiveStatus G729AutocorrelationNorm16(const int16_t* x, int32_t len, int16_t* r,
                                          int32_t count, int32_t* norm) {
  if (x == nullptr || r == nullptr || norm == nullptr) return StatusNullPointer;
  if (len < 1 || count < 1) return StatusBadLength;
  // Sum of squares, exact, saturated to 32 bits (positive, so only from above).
  int32_t energy = 0;
  VecDotProduct16(x, x, len, &energy, 0);
  int32_t d = energy < 0x40000000 ? 2 * energy : kMax32;
  int32_t s = 0;
  if (d != 0) {
    s = Norm32(d);
    d = WrapShl32(d, s);
  }
  *norm = s;
  r[0] = RoundTo16(d);
  if (count > 1) G729AutocorrelationNorm16Kernel(x, len, r, count, s + 1);
  return StatusOk;
}

PrimitiveStatus G729DotProductAutoScale(const int16_t* x, const int16_t* y, int32_t count,
                                        int32_t* value, int32_t* shift) {
  return AutoScaleDotProduct(x, y, count, value, shift, [&](int32_t sx, int32_t sy) {
    int64_t sum = static_cast<int64_t>(x[0] >> sx) * (y[0] >> sy);
    for (int32_t i = 1; i < count; ++i) {
      sum += 2 * static_cast<int64_t>(x[i] >> sx) * (y[i] >> sy);
    }
    return sum;
  });
}

G729_DISPATCH_ROW(G729Autocorrelation, G729Autocorrelation, AutocorrelationAt<kSlotSse2>,
                  AutocorrelationAt<kSlotSse3>, AutocorrelationAt<kSlotSsse3>,
                  AutocorrelationAt<kSlotSse41>, AutocorrelationAt<kSlotAvx>);
G729_DISPATCH_ROW(G729LagWindow, G729LagWindow, G729LagWindow_SSE2, G729LagWindow_SSE3,
                  G729LagWindow_SSSE3, G729LagWindow_SSE41, G729LagWindow_AVX);
G729_DISPATCH_ROW(G729AutocorrelationNorm16, G729AutocorrelationNorm16,
                  G729AutocorrelationNorm16_SSE2, G729AutocorrelationNorm16_SSE3,
                  G729AutocorrelationNorm16_SSSE3, G729AutocorrelationNorm16_SSE41,
                  G729AutocorrelationNorm16_AVX);
// SSE2 and SSE3 share one body, SSSE3 and up another (see lpc_weighting_variants.h).
G729_DISPATCH_ROW(G729DotProductAutoScale, G729DotProductAutoScale, G729DotProductAutoScale_SSE2,
                  G729DotProductAutoScale_SSE2, G729DotProductAutoScale_SSSE3,
                  G729DotProductAutoScale_SSSE3, G729DotProductAutoScale_SSSE3);

}  // namespace g729
