#include "codec/g729/kernels/postfilter_kernels.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/lag_max_correlation.h"
#include "codec/g729/kernels/energy_dot.h"
#include "codec/g729/primitives/comfort_noise.h"

namespace g729 {

PrimitiveStatus G729PreEmphasisInPlace(int32_t g, int16_t* signal, int32_t len, int16_t* memory) {
  if (signal == nullptr || memory == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  const int32_t k = Wrap16(g);
  const int16_t last = signal[len - 1];
  // The subtraction saturates: on loud signals of alternating sign a wrapped
  // sample would be a full-scale click.
  for (int32_t n = len - 1; n >= 1; --n) {
    signal[n] = SubSat16(signal[n], (k * signal[n - 1]) >> 15);
  }
  signal[0] = SubSat16(signal[0], (k * *memory) >> 15);
  *memory = last;
  return StatusOk;
}

PrimitiveStatus VecMulScaled16InPlace(const int16_t* factors, int16_t* values, int32_t len,
                                      int32_t scale) {
  if (factors == nullptr || values == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  if (scale < 0) return StatusScaleRange;
  const int64_t rounding = scale == 0 ? 0 : (scale > 62 ? 0 : int64_t{1} << (scale - 1));
  for (int32_t i = 0; i < len; ++i) {
    values[i] = Sat16(ShrArith64(int64_t{factors[i]} * values[i] + rounding, scale));
  }
  return StatusOk;
}

bool G729PitchPostFilterWeights(int32_t cor, int32_t ener, int32_t ener0, int32_t* g0, int32_t* gain) {
  int32_t m = cor;
  if (ener > m) m = ener;
  if (ener0 > m) m = ener0;
  const int32_t j = Norm32(m);
  const int32_t cmax = RoundTo16(WrapShl32(cor, j));
  const int32_t en = RoundTo16(WrapShl32(ener, j));
  const int32_t en0 = RoundTo16(WrapShl32(ener0, j));
  if (WrapMul32(2 * cmax, cmax) < WrapMul32(en, en0)) return false;
  // A pitch gain above one is taken as one: the delayed samples weigh a third
  // (1/3 truncated in Q15) and the current ones the rest of 1.0, so the two
  // weights add up to exactly 32768.
  if (cmax > en) {
    *g0 = 21846;
    *gain = 10922;
    return true;
  }
  const int32_t q = cmax >> 2;
  const int32_t den = Wrap16(q + (en >> 1));
  if (den <= 0) {
    *g0 = kMax16;
    *gain = 0;
  } else {
    *gain = Wrap16((q * 32768) / den);
    *g0 = Wrap16(kMax16 - *gain);
  }
  return true;
}

void G729PostFilterAgcLevelsGain(int64_t eOut, int64_t eIn, int16_t* g0) {
  eOut *= 2;
  eIn *= 2;
  while (eOut > kMax32 || eIn > kMax32) {
    eOut >>= 1;
    eIn >>= 1;
  }
  G729PostFilterAgcEnergyGain(static_cast<int32_t>(eOut), static_cast<int32_t>(eIn), g0);
}

void G729PostFilterAgcEnergyGain(int32_t eOut, int32_t eIn, int16_t* g0) {
  if (eIn == 0) {
    *g0 = 0;
    return;
  }
  const int32_t a = Norm32(eOut);
  const int32_t gOut = RoundTo16(WrapShl32(eOut, a) >> 1);
  const int32_t b = Norm32(eIn);
  const int32_t gIn = RoundTo16(WrapShl32(eIn, b));
  // Q15 quotient of gOut <= gIn, 32767 for equal values.
  const int32_t q = gIn > 0 ? Div16(static_cast<int16_t>(gOut), static_cast<int16_t>(gIn)) : kMax32;
  const int32_t n = b - a + 8;
  int32_t s = n > 0 ? ShlSat32(q, n) : ShrArith32(q, -n);  // eOut / eIn in Q22
  G729InvSqrt32(&s, 1);  // 1 / sqrt(s) in Q30
  // sqrt(eIn / eOut) in Q12, limited to 16 bits: a much quieter output than
  // input must give the largest gain, not a wrapped one.
  int32_t i = (s + 64) >> 7;
  if (i > kMax16) i = kMax16;
  // 0.1 of it, rounded: equal levels keep a gain of 4096 (1.0) steady.
  *g0 = static_cast<int16_t>((i * 3276 + 16384) >> 15);
}

void G729PostFilterAgcEnergyScale(int16_t* signal, int32_t g0, int16_t* gain) {
  const int16_t inc = Wrap16(g0);
  int16_t g = *gain;
  // Gain and samples saturate: a wrapped gain or sample is an audible click.
  for (int32_t i = 0; i < 40; ++i) {
    g = AddSat16((static_cast<int32_t>(g) * 29491 + 16384) >> 15, inc);
    signal[i] = Sat16((static_cast<int32_t>(signal[i]) * g) >> 12);
  }
  *gain = g;
}

void G729LongTermPostFilterReducedKernel(int32_t t, const int16_t* x, int16_t* y) {
  constexpr int32_t kHistory = 143;
  constexpr int32_t kSubframe = 40;
  // The residual at a quarter, rounded to the nearest (halves up): a
  // truncating shift would pull every quiet sample down by half a unit on
  // average, and that common offset correlates with itself at every lag,
  // switching the filter on in near-silence.
  int16_t scaled[kHistory + kSubframe];
  for (int32_t k = 0; k < kHistory + kSubframe; ++k) {
    scaled[k] = static_cast<int16_t>((x[k - kHistory] + 2) >> 2);
  }
  const int16_t* s = scaled + kHistory;

  int32_t lo = t - 3, hi = t + 3;
  if (t + 3 > kHistory) {
    lo = kHistory - 6;
    hi = kHistory;
  }
  // Correlations as chains of saturating multiply-accumulates, searched from
  // the longest lag down so that the shortest of equal ones wins.
  // Below 5181 in magnitude, 40 doubled products cannot leave 32 bits.
  int32_t largest = 0;
  for (int32_t k = 0; k < kHistory + kSubframe; ++k) {
    const int32_t v = scaled[k] < 0 ? -scaled[k] : scaled[k];
    largest = v > largest ? v : largest;
  }
  const bool sumsFit = largest <= 5180;
  int32_t c = kMin32, d = hi;
  for (int32_t lag = hi; lag >= lo; --lag) {
    int32_t sum = 0;
    if (sumsFit) {
      for (int32_t n = 0; n < kSubframe; ++n) sum += 2 * s[n] * s[n - lag];
    } else {
      for (int32_t n = 0; n < kSubframe; ++n) sum = LMac(sum, s[n], s[n - lag]);
    }
    if (sum >= c) {
      c = sum;
      d = lag;
    }
  }
  const int32_t cor = c < 0 ? 0 : c;
  // 2E + 1 saturates: a residual near full scale must not turn the energy
  // negative.
  int32_t e1 = 0, e0 = 0;
  VecEnergy16(s - d, kSubframe, 0, &e1);
  VecEnergy16(s, kSubframe, 0, &e0);
  const int32_t ener = AddSat32(ShlSat32(e1, 1), 1);
  const int32_t ener0 = AddSat32(ShlSat32(e0, 1), 1);

  int32_t g0, gain;
  if (!G729PitchPostFilterWeights(cor, ener, ener0, &g0, &gain)) {
    for (int32_t n = 0; n < kSubframe; ++n) y[n] = x[n];
    return;
  }
  // One rounded sum of the two products (g0 + gain <= 32768: no overflow).
  for (int32_t n = 0; n < kSubframe; ++n) {
    y[n] = Sat16((x[n] * g0 + x[n - d] * gain + 16384) >> 15);
  }
}

}  // namespace g729
