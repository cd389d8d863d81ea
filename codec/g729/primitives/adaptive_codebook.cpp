#include "codec/g729/primitives/adaptive_codebook.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/correlation_kernels_variants.h"
#include "codec/g729/kernels/gain_kernels.h"
#include "codec/g729/kernels/pitch_kernels.h"
#include "codec/g729/primitives/adaptive_vector_variants.h"
#include "codec/g729/primitives/gain_search_variants.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/tables_pitch.h"

namespace g729 {

namespace {
constexpr int32_t kLen = kG729SubframeLength;
constexpr int32_t kCurrent = kG729ExcitationHistory;
}  // namespace

PrimitiveStatus G729DecodeAdaptiveVector(const G729PitchDelay* delay, int16_t* exc) {
  if (delay == nullptr || exc == nullptr) return StatusNullPointer;
  const int32_t t0 = delay->lag;
  const int32_t frac = delay->frac;
  if (t0 < 18 || t0 > 144) return StatusOutOfRange;
  if (frac < -1 || frac > 1) return StatusOutOfRange;

  int32_t f = -frac;
  int32_t b = kCurrent - t0;
  if (f < 0) {
    f = 2;
    b -= 1;
  }
  const int16_t* c = G729InterpolationFilterExcitation;
  // The running sum is clipped to 32 bits after every product when the two
  // central samples x1(0) + x2(0) reach 9656 in magnitude. While twice
  // the sum of |x|*|tap| stays below 2^31 no partial sum can reach the clip
  // and the plain sum is the same. Cheap bounds come first: the largest
  // magnitude of the samples read (the history before the subframe and every
  // output written so far), then of the output's own twenty samples, times
  // the sum of the taps' magnitudes.
  int64_t taps = 0;
  for (int32_t i = 0; i < 10; ++i) taps += Abs16(c[f + 3 * i]) + Abs16(c[3 - f + 3 * i]);
  int32_t largest = 0;
  for (int32_t k = b - 9; k < kCurrent; ++k) {
    const int32_t v = exc[k] < 0 ? -exc[k] : exc[k];
    largest = v > largest ? v : largest;
  }
  for (int32_t j = 0; j < kLen; ++j) {
    const int16_t* x1 = exc + b + j;      // x1(i) = x1[-i]
    const int16_t* x2 = exc + b + j + 1;  // x2(i) = x2[i]
    int64_t s = 0;
    int32_t windowLargest = largest;
    if (2 * largest * taps > kMax32) {  // the twenty samples of this output only
      windowLargest = 0;
      for (int32_t i = -9; i <= 10; ++i) {
        const int32_t v = x1[i] < 0 ? -x1[i] : x1[i];
        windowLargest = v > windowLargest ? v : windowLargest;
      }
    }
    if (2 * windowLargest * taps <= kMax32) {
      int32_t sum = 0;  // cannot leave 32 bits
      for (int32_t i = 0; i < 10; ++i) {
        sum += 2 * x1[-i] * c[f + 3 * i];
        sum += 2 * x2[i] * c[3 - f + 3 * i];
      }
      s = sum;
    } else {
      for (int32_t i = 0; i < 10; ++i) {
        s += 2 * static_cast<int64_t>(x1[-i]) * c[f + 3 * i];
        s += 2 * static_cast<int64_t>(x2[i]) * c[3 - f + 3 * i];
      }
      int64_t bound = 0;
      for (int32_t i = 0; i < 10; ++i) {
        bound += static_cast<int64_t>(x1[-i] < 0 ? -x1[-i] : x1[-i]) * Abs16(c[f + 3 * i]);
        bound += static_cast<int64_t>(x2[i] < 0 ? -x2[i] : x2[i]) * Abs16(c[3 - f + 3 * i]);
      }
      // Loud samples that could clip a running sum take the clipped chain only
      // when the two central samples are loud as well; otherwise the exact sum
      // stands and only the output is saturated.
      if (2 * bound > kMax32 && !QuietCentre(x1[0], x2[0])) {
        s = 0;
        for (int32_t i = 0; i < 10; ++i) {
          s = Sat32(s + 2 * static_cast<int64_t>(x1[-i]) * c[f + 3 * i]);
          s = Sat32(s + 2 * static_cast<int64_t>(x2[i]) * c[3 - f + 3 * i]);
        }
      }
    }
    exc[kCurrent + j] = Sat16((s + 32768) >> 16);
    const int32_t written = exc[kCurrent + j] < 0 ? -exc[kCurrent + j] : exc[kCurrent + j];
    largest = written > largest ? written : largest;
  }
  return StatusOk;
}

bool G729AdaptiveVectorFractionsOnHistory(int32_t lag) { return lag >= 50 && lag <= 144; }

bool G729AdaptiveVectorFractions(int32_t lag, const int16_t* exc, int16_t* v) {
  if (!G729AdaptiveVectorFractionsOnHistory(lag)) return false;
  const int32_t b = kCurrent - lag;
  int64_t peak = 0;
  for (int32_t k = b - 10; k <= b + 49; ++k) {
    const int64_t m = exc[k] < 0 ? -int64_t{exc[k]} : exc[k];
    peak = m > peak ? m : peak;
  }
  const int16_t* c = G729InterpolationFilterExcitation;
  for (int32_t f = 0; f < 3; ++f) {
    int64_t taps = 0;
    for (int32_t i = 0; i < 10; ++i) taps += Abs16(c[f + 3 * i]) + Abs16(c[3 - f + 3 * i]);
    if (peak * taps > 1073741823) return false;
  }
  // Each fraction decoded on its own copy of the history.
  static constexpr int16_t kFractions[3] = {0, -1, 1};
  for (int32_t i = 0; i < 3; ++i) {
    int16_t work[kCurrent + kLen];
    for (int32_t k = 0; k < kCurrent; ++k) work[k] = exc[k];
    const G729PitchDelay delay{static_cast<int16_t>(lag), kFractions[i]};
    G729DecodeAdaptiveVector(&delay, work);
    for (int32_t j = 0; j < kLen; ++j) v[kLen * i + j] = work[kCurrent + j];
  }
  return true;
}

const G729AdaptiveVectorFractionsFn kAdaptiveVectorFractionsBuilds[kDispatchSlots] = {
    &G729AdaptiveVectorFractions,       &G729AdaptiveVectorFractions_SSE2,
    &G729AdaptiveVectorFractions_SSE3,  &G729AdaptiveVectorFractions_SSSE3,
    &G729AdaptiveVectorFractions_SSE41, &G729AdaptiveVectorFractions_AVX};

namespace {

// The body of every slot: the slot's build of the convolution.
template <int32_t kSlot>
PrimitiveStatus PitchGainConvAt(const int16_t* x, const int16_t* h, const int16_t* v, int16_t* y,
                                int16_t* gain) {
  if (x == nullptr || h == nullptr) return StatusNullPointer;
  if (v == nullptr || y == nullptr) return StatusNullPointer;
  if (gain == nullptr) return StatusNullPointer;
  kConvolveBuilds[kSlot](v, h, y, kLen, 12);
  G729GainCoefficients coeff;
  G729OptimalGainWith(0, y, x, &coeff, gain, kGainProductsBuilds[kSlot]);
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729PitchGainConv(const int16_t* x, const int16_t* h, const int16_t* v, int16_t* y,
                                  int16_t* gain) {
  return PitchGainConvAt<kSlotGeneric>(x, h, v, y, gain);
}

namespace {

// The body of every slot: the slot's synthesis filter.
template <int32_t kSlot>
PrimitiveStatus PitchGainSynAt(const int16_t* x, const int16_t* a, const int16_t* v, int16_t* y,
                               int16_t* gain) {
  if (x == nullptr || a == nullptr) return StatusNullPointer;
  if (v == nullptr || y == nullptr) return StatusNullPointer;
  if (gain == nullptr) return StatusNullPointer;
  G729SynthesisFilter_Dispatch.CallSlot(kSlot, a, v, y, kLen, 12, nullptr);
  G729GainCoefficients coeff;
  G729OptimalGainWith(0, y, x, &coeff, gain, kGainProductsBuilds[kSlot]);
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729PitchGainSyn(const int16_t* x, const int16_t* a, const int16_t* v, int16_t* y,
                                 int16_t* gain) {
  return PitchGainSynAt<kSlotGeneric>(x, a, v, y, gain);
}

PrimitiveStatus G729UpdateTarget(int16_t gain, const int16_t* y, const int16_t* x, int16_t* x2) {
  if (y == nullptr || x == nullptr || x2 == nullptr) return StatusNullPointer;
  // x2 = x - gain * y with the gain in Q14: the exact product shifted right
  // by 14, and the difference kept to its low 16 bits (nothing saturates).
  for (int32_t n = 0; n < kLen; ++n) {
    x2[n] = Wrap16(static_cast<int32_t>(x[n]) - ((static_cast<int32_t>(gain) * y[n]) >> 14));
  }
  return StatusOk;
}

PrimitiveStatus G729PitchSharpen(int16_t gain, int32_t lag, int16_t* v, int32_t count) {
  if (v == nullptr) return StatusNullPointer;
  if (count <= 0) return StatusBadLength;
  for (int32_t i = 0; i < count; ++i) {
    v[i] = AddSat16(v[i], G729SharpenTerm(gain * v[i - lag]));
  }
  return StatusOk;
}

void G729SharpenSubframe(int16_t sharp, int32_t lag, int16_t* v) {
  constexpr int32_t kLength = 40;
  if (lag <= 0 || lag >= kLength) return;
  // The Q14 factor doubled to Q15.
  G729PitchSharpen_Dispatch(static_cast<int16_t>(2 * sharp), lag, v + lag, kLength - lag);
}

G729_DISPATCH_ROW(G729DecodeAdaptiveVector, G729DecodeAdaptiveVector,
                  G729DecodeAdaptiveVector_SSE2, G729DecodeAdaptiveVector_SSE3,
                  G729DecodeAdaptiveVector_SSSE3, G729DecodeAdaptiveVector_SSE41,
                  G729DecodeAdaptiveVector_AVX);
G729_DISPATCH_ROW(G729PitchGainConv, G729PitchGainConv, PitchGainConvAt<kSlotSse2>,
                  PitchGainConvAt<kSlotSse3>, PitchGainConvAt<kSlotSsse3>,
                  PitchGainConvAt<kSlotSse41>, PitchGainConvAt<kSlotAvx>);
G729_DISPATCH_ROW(G729PitchGainSyn, G729PitchGainSyn, PitchGainSynAt<kSlotSse2>,
                  PitchGainSynAt<kSlotSse3>, PitchGainSynAt<kSlotSsse3>, PitchGainSynAt<kSlotSse41>,
                  PitchGainSynAt<kSlotAvx>);
G729_DISPATCH_ROW(G729UpdateTarget, G729UpdateTarget, G729UpdateTarget_SSE2,
                  G729UpdateTarget_SSE3, G729UpdateTarget_SSSE3, G729UpdateTarget_SSE41,
                  G729UpdateTarget_AVX);
G729_DISPATCH_ROW(G729PitchSharpen, G729PitchSharpen, G729PitchSharpen_SSE2,
                  G729PitchSharpen_SSE3, G729PitchSharpen_SSSE3, G729PitchSharpen_SSE41,
                  G729PitchSharpen_AVX);

}  // namespace g729
