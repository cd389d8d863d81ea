#include "codec/g729/primitives/postfilter.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/energy_dot.h"
#include "codec/g729/kernels/postfilter_kernels.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/postfilter_variants.h"
#include "codec/g729/primitives/weighted_sums.h"

namespace g729 {

namespace {

constexpr int32_t kSubframe = 40;

// gamma^i for the numerator (0.55) and the denominator (0.7), Q15.
constexpr int16_t kNumeratorWeights[11] = {32767, 18022, 9912, 5451, 2998, 1649,
                                           907,   499,   274,  151,  83};
constexpr int16_t kDenominatorWeights[11] = {32767, 22938, 16057, 11240, 7868, 5508,
                                             3856,  2699,  1889,  1322,  925};

// Sum of magnitudes of a subframe, |-32768| counting as 32767.
int32_t MagnitudeSum(const int16_t* x) {
  int32_t sum = 0;
  for (int32_t i = 0; i < kSubframe; ++i) sum += Abs16(x[i]);
  return sum;
}

}  // namespace

PrimitiveStatus G729LongTermPostFilterReduced(int32_t t0, const int16_t* syn, const int16_t* ap,
                                              int16_t* res2, int16_t* dst) {
  if (syn == nullptr || ap == nullptr || res2 == nullptr || dst == nullptr) {
    return StatusNullPointer;
  }
  const int32_t t = Wrap16(t0);
  if (t < 18 || t > 145) return StatusRangeError;
  int16_t* x = res2 + kPostFilterResidualCurrent;
  G729ResidualFilter(syn, ap, x);
  G729LongTermPostFilterReducedKernel(t, x, dst);
  return StatusOk;
}

namespace {

// The saturating in-place pre-emphasis of each slot.
using PreEmphasisInPlaceFn = PrimitiveStatus (*)(int32_t, int16_t*, int32_t, int16_t*);
constexpr PreEmphasisInPlaceFn kPreEmphasisInPlaceBuilds[kDispatchSlots] = {
    &G729PreEmphasisInPlace,       &G729PreEmphasisInPlace_SSE2,  &G729PreEmphasisInPlace_SSE3,
    &G729PreEmphasisInPlace_SSSE3, &G729PreEmphasisInPlace_SSE41, &G729PreEmphasisInPlace_AVX};

// The body of every slot: the slot's synthesis filter.
template <int32_t kSlot>
PrimitiveStatus ShortTermPostFilterReducedAt(const int16_t* coef, int16_t* sig) {
  if (coef == nullptr || sig == nullptr) return StatusNullPointer;
  constexpr int32_t kResponse = 22;
  int16_t u[11 + kSubframe];
  for (int32_t i = 0; i < 11; ++i) u[i] = coef[i];
  for (int32_t i = 11; i < 11 + kSubframe; ++i) u[i] = 0;
  int16_t h[kResponse];
  G729SynthesisFilter_Dispatch.CallSlot(kSlot, coef + 11, u, h, kResponse, 12, nullptr);
  // Doubled correlations as chains of saturating multiply-accumulates. A
  // chain whose products' magnitudes sum below 2^31 never clips, so it is
  // the plain sum; a louder response runs the chain.
  int64_t energy = 0, lag = 0, lagMagnitude = 0;
  for (int32_t i = 0; i < kResponse; ++i) energy += 2 * int64_t{h[i]} * h[i];
  for (int32_t i = 0; i < kResponse - 1; ++i) {
    const int64_t p = 2 * int64_t{h[i]} * h[i + 1];
    lag += p;
    lagMagnitude += p < 0 ? -p : p;
  }
  int32_t r0 = static_cast<int32_t>(energy), r1 = static_cast<int32_t>(lag);
  if (energy > kMax32) {
    r0 = 0;
    for (int32_t i = 0; i < kResponse; ++i) r0 = LMac(r0, h[i], h[i]);
  }
  if (lagMagnitude > kMax32) {
    r1 = 0;
    for (int32_t i = 0; i < kResponse - 1; ++i) r1 = LMac(r1, h[i], h[i + 1]);
  }
  if (r1 <= 0) {
    sig[-1] = sig[kSubframe - 1];
    return StatusOk;
  }
  // Both correlations are brought up by the shift that normalises the energy
  // before their high halves are taken: a response led by 4096 leaves the
  // energy's high half near 512 and the lag correlation's a few dozen steps,
  // too coarse a coefficient for a quiet, nearly flat response. The lag
  // correlation never exceeds the energy, so the shift cannot overflow it.
  const int32_t norm = Norm32(r0);
  r0 = WrapShl32(r0, norm);
  r1 = WrapShl32(r1, norm);
  const int32_t t1 = ExtractHigh(r0);
  const int32_t t2 = RoundTo16(r1);  // the lag correlation rounded to 16 bits
  const int32_t t3 = Wrap16((t2 * 26214) >> 15);
  const int32_t k = t1 <= 0 ? kMax16 : Wrap16((t3 * 32768) / t1);
  kPreEmphasisInPlaceBuilds[kSlot](k, sig, kSubframe, sig - 1);
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729ShortTermPostFilterReduced(const int16_t* coef, int16_t* sig) {
  return ShortTermPostFilterReducedAt<kSlotGeneric>(coef, sig);
}

PrimitiveStatus G729PostFilterAgcEnergy(const int16_t* sigIn, int16_t* sigOut, int16_t* gain) {
  if (sigIn == nullptr || sigOut == nullptr || gain == nullptr) return StatusNullPointer;
  // Levels as 2 * sum of x^2 / 16, each square truncated on its own: an
  // output whose samples all lie within +-3 counts as silent and is left as
  // it is. The two sums are brought into 31 bits by one common shift, which
  // keeps their ratio.
  int64_t eOut = 0, eIn = 0;
  for (int32_t i = 0; i < kSubframe; ++i) {
    eOut += (static_cast<int32_t>(sigOut[i]) * sigOut[i]) >> 4;
    eIn += (static_cast<int32_t>(sigIn[i]) * sigIn[i]) >> 4;
  }
  if (eOut == 0) {
    *gain = 0;
    return StatusOk;
  }
  int16_t g0 = 0;
  G729PostFilterAgcLevelsGain(eOut, eIn, &g0);
  G729PostFilterAgcEnergyScale(sigOut, g0, gain);
  return StatusOk;
}

// The gain ramp of the gain control from `previous` with the step
// `increment`, scaling the subframe in place; stores the last gain.
void G729PostFilterAgcScale(int16_t* sig, int32_t previous, int32_t increment, int16_t* gainOut) {
  // The gain ramp and the samples saturate (a wrapped gain is a click): the
  // ramp's gains g(1) .. g(40) scale the subframe in Q14.
  int16_t gains[kSubframe + 1];
  gains[0] = Wrap16(previous);
  for (int32_t n = 0; n < kSubframe; ++n) {
    gains[n + 1] = AddSat16((static_cast<int32_t>(gains[n]) * 32358 + 16384) >> 15, increment);
  }
  VecMulScaled16InPlace(gains + 1, sig, kSubframe, 14);
  *gainOut = gains[kSubframe];
}

namespace {

using PostFilterAgcScaleFn = void (*)(int16_t*, int32_t, int32_t, int16_t*);
constexpr PostFilterAgcScaleFn kPostFilterAgcScaleBuilds[kDispatchSlots] = {
    &G729PostFilterAgcScale,       &G729PostFilterAgcScale_SSE2,  &G729PostFilterAgcScale_SSE3,
    &G729PostFilterAgcScale_SSSE3, &G729PostFilterAgcScale_SSE41, &G729PostFilterAgcScale_AVX};

// The body of every slot: the increment here, the ramp in the slot's build.
template <int32_t kSlot>
PrimitiveStatus PostFilterAgcAt(const int16_t* sigIn, int16_t* sigOut, int16_t* gain) {
  if (sigIn == nullptr || sigOut == nullptr || gain == nullptr) return StatusNullPointer;
  const int32_t sumIn = MagnitudeSum(sigIn);
  int32_t g0 = 0;
  if (sumIn != 0) {
    const int32_t eIn = Norm32(sumIn);
    const int32_t sIn = WrapShl32(sumIn, eIn) >> 16;
    const int32_t sumOut = MagnitudeSum(sigOut);
    if (sumOut == 0) {
      *gain = 0;
      return StatusOk;
    }
    const int32_t eOut = Norm32(sumOut);
    const int32_t sOut = WrapShl32(sumOut, eOut) >> 16;
    int32_t sh = Wrap16(eIn - eOut + 1);
    if (sIn < sOut) {
      g0 = (sIn * 32768) / sOut;
    } else {
      g0 = (((sIn - sOut) * 32768) / sOut >> 1) + 16384;
      sh -= 1;
    }
    g0 = sh > 0 ? ShrArith32(g0, sh) : Sat16(WrapShl64(g0, -sh > 20 ? 20 : -sh));
    g0 = Wrap16((g0 * 410 + 16384) >> 15);
  }
  kPostFilterAgcScaleBuilds[kSlot](sigOut, *gain, g0, gain);
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729PostFilterAgc(const int16_t* sigIn, int16_t* sigOut, int16_t* gain) {
  return PostFilterAgcAt<kSlotGeneric>(sigIn, sigOut, gain);
}

PrimitiveStatus G729TiltCompensation(int32_t k, const int16_t* src, int16_t* dst) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  const TiltCoefficients c = TiltCoefficientsFor(k);
  const int32_t muh = c.muHalf, ga = c.gain, f = c.round, sh = c.shift;
  for (int32_t n = 0; n < kSubframe; ++n) {
    const int32_t t = AddSat16(src[n + 1], (muh * src[n] + 8192) >> 14);
    dst[n] = Sat16((2 * static_cast<int64_t>(t) * ga + f) >> sh);
  }
  return StatusOk;
}

namespace {

// The body of every slot: the slot's autocorrelation and tilt filter.
template <int32_t kSlot>
PrimitiveStatus TiltFromImpulseAt(const int16_t* h, int16_t* sig) {
  if (h == nullptr || sig == nullptr) return StatusNullPointer;
  int32_t r[2] = {0, 0};
  int32_t norm = 0;
  int32_t k = 0;
  if (G729Autocorrelation_Dispatch.CallSlot(kSlot, h, 20, r, 2, &norm) == StatusOk) {
    const int32_t a0 = r[0] >> 16;
    const int32_t a1 = r[1] >> 16;
    const int32_t b = Abs16(static_cast<int16_t>(a1));
    if (a0 > 0 && a0 >= b) {
      int32_t q = (b * 32768) / a0;
      if (q > kMax16) q = kMax16;
      k = a1 > 0 ? -q : q;
    }
  }
  int16_t filtered[kSubframe];
  G729TiltCompensation_Dispatch.CallSlot(kSlot, k, sig - 1, filtered);
  for (int32_t i = 0; i < kSubframe; ++i) sig[i] = filtered[i];
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729TiltFromImpulse(const int16_t* h, int16_t* sig) {
  return TiltFromImpulseAt<kSlotGeneric>(h, sig);
}

namespace {

// The body of every slot: the slot's products and synthesis filter.
template <int32_t kSlot>
PrimitiveStatus ShortTermPostFilterNormAt(const int16_t* a, const int16_t* src, int16_t* dst,
                                          int16_t* h) {
  if (a == nullptr || src == nullptr || dst == nullptr || h == nullptr) return StatusNullPointer;
  constexpr int32_t kResponse = 20;
  int16_t ad[11], an[11];
  G729MulRound_Dispatch.CallSlot(kSlot, kDenominatorWeights, a, ad, 11, 15);
  G729MulRound_Dispatch.CallSlot(kSlot, kNumeratorWeights, a, an, 11, 15);
  int16_t u[11 + kSubframe];
  for (int32_t i = 0; i < 11; ++i) u[i] = an[i];
  for (int32_t i = 11; i < 11 + kSubframe; ++i) u[i] = 0;
  G729SynthesisFilter_Dispatch.CallSlot(kSlot, ad, u, h, kResponse, 12, nullptr);
  int32_t sum = 0;
  for (int32_t i = 0; i < kResponse; ++i) sum += Abs16(h[i]);
  int32_t g = sum >> 2;
  if (g > kMax16) g = kMax16;
  if (g > 1024) {
    G729MulConst_Dispatch.CallSlot(kSlot, src, (1 << 25) / g, dst, kSubframe, 15);
  } else if (dst != src) {
    for (int32_t i = 0; i < kSubframe; ++i) dst[i] = src[i];
  }
  return G729SynthesisFilter_Dispatch.CallSlot(kSlot, ad, dst, dst, kSubframe, 12, dst - 10);
}

}  // namespace

PrimitiveStatus G729ShortTermPostFilterNorm(const int16_t* a, const int16_t* src, int16_t* dst,
                                            int16_t* h) {
  return ShortTermPostFilterNormAt<kSlotGeneric>(a, src, dst, h);
}

G729_DISPATCH_ROW(G729LongTermPostFilterReduced, G729LongTermPostFilterReduced,
                  G729LongTermPostFilterReduced_SSE2, G729LongTermPostFilterReduced_SSE3,
                  G729LongTermPostFilterReduced_SSSE3, G729LongTermPostFilterReduced_SSE41,
                  G729LongTermPostFilterReduced_AVX);
G729_DISPATCH_ROW(G729ShortTermPostFilterReduced, G729ShortTermPostFilterReduced,
                  ShortTermPostFilterReducedAt<kSlotSse2>, ShortTermPostFilterReducedAt<kSlotSse3>,
                  ShortTermPostFilterReducedAt<kSlotSsse3>, ShortTermPostFilterReducedAt<kSlotSse41>,
                  ShortTermPostFilterReducedAt<kSlotAvx>);
G729_DISPATCH_ROW(G729PostFilterAgcEnergy, G729PostFilterAgcEnergy, G729PostFilterAgcEnergy_SSE2,
                  G729PostFilterAgcEnergy_SSE3, G729PostFilterAgcEnergy_SSSE3,
                  G729PostFilterAgcEnergy_SSE41, G729PostFilterAgcEnergy_AVX);
G729_DISPATCH_ROW(G729PostFilterAgc, G729PostFilterAgc, PostFilterAgcAt<kSlotSse2>,
                  PostFilterAgcAt<kSlotSse3>, PostFilterAgcAt<kSlotSsse3>,
                  PostFilterAgcAt<kSlotSse41>, PostFilterAgcAt<kSlotAvx>);
G729_DISPATCH_ROW(G729TiltCompensation, G729TiltCompensation, G729TiltCompensation_SSE2,
                  G729TiltCompensation_SSE3, G729TiltCompensation_SSSE3,
                  G729TiltCompensation_SSE41, G729TiltCompensation_AVX);

G729_DISPATCH_ROW(G729TiltFromImpulse, G729TiltFromImpulse, TiltFromImpulseAt<kSlotSse2>,
                  TiltFromImpulseAt<kSlotSse3>, TiltFromImpulseAt<kSlotSsse3>,
                  TiltFromImpulseAt<kSlotSse41>, TiltFromImpulseAt<kSlotAvx>);
G729_DISPATCH_ROW(G729ShortTermPostFilterNorm, G729ShortTermPostFilterNorm,
                  ShortTermPostFilterNormAt<kSlotSse2>, ShortTermPostFilterNormAt<kSlotSse3>,
                  ShortTermPostFilterNormAt<kSlotSsse3>, ShortTermPostFilterNormAt<kSlotSse41>,
                  ShortTermPostFilterNormAt<kSlotAvx>);

}  // namespace g729
