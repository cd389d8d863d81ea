/*
 * Finds pitch lags by correlating a signal with its own or the excitation's past. The open-loop
 * search and the decimated product use every second sample, while the closed-loop search uses all
 * of them. G729NormalizedCorrelation filters the excitation once by convolution, then moves from
 * lag to lag with G729ExcitationUpdate instead of convolving again. The lag selectors run shared
 * templates on a correlation array, with G729InterpolateCorrelation supplying the values between
 * whole lags. Signals are read at negative offsets, so their history must lie directly before the
 * pointers passed in.
 */
#include "codec/g729/kernels/pitch_kernels.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/energy_dot.h"
#include "codec/g729/kernels/lag_select_core.h"
#include "codec/g729/primitives/comfort_noise.h"
#include "codec/g729/primitives/excitation_types.h"
#include "codec/g729/primitives/tables_pitch.h"

namespace g729 {

namespace {

// Doubling with saturation of a 32-bit correlation sum.
int32_t DoubleSat(int32_t s) {
  // The limits are the last sums whose double still fits: 0x3FFFFFFF gives 0x7FFFFFFE and
  // -0x40000000 gives exactly -2^31.
  if (s > 0x3FFFFFFF) return kMax32;
  if (s < -0x40000000) return kMin32;
  return s * 2;
}

}  // namespace

void VecMul32(const int32_t* a, const int32_t* b, int16_t* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = Wrap16(Mpy32(a[i], b[i]));
}

void G729OpenLoopSectionSearch(const int16_t* s, int32_t lagMin, int32_t lagEnd, int32_t step,
                               int32_t* maxCorr, int32_t* bestLag) {
  // An empty range reports lag 0, so the caller can get a lag outside the range it asked for.
  if (lagMin >= lagEnd) {
    *bestLag = 0;
    *maxCorr = kMin32;
    return;
  }
  // Every sum is at least -2^31: with all of them there the first lag wins.
  int32_t best = kMin32;
  int32_t lag = lagMin;
  for (int32_t k = lagMin; k < lagEnd; k += step) {
    uint32_t sum = 0;
    for (int32_t j = 0; j < kG729FrameLength; j += 2) {
      sum += static_cast<uint32_t>(static_cast<int32_t>(s[j]) * s[j - k]);
    }
    const int32_t c = static_cast<int32_t>(sum);
    // Raw sums are compared and only the winner is doubled; doubled first, two large sums could
    // both saturate and look equal. The strict test leaves ties with the smaller lag.
    if (c > best) {
      best = c;
      lag = k;
    }
    if (step <= 0) break;  // a step of 0 or less visits the first lag only
  }
  *bestLag = lag;
  *maxCorr = DoubleSat(best);
}

PrimitiveStatus G729DecimatedDotProduct(const int16_t* x, const int16_t* y, int32_t count,
                                        int32_t* result) {
  if (x == nullptr || y == nullptr || result == nullptr) return StatusNullPointer;
  if (count <= 0) return StatusBadLength;
  int64_t sum = 0;
  // Odd samples are skipped: a count of 5 uses indices 0, 2 and 4.
  for (int32_t i = 0; i < count; i += 2) sum += static_cast<int32_t>(x[i]) * y[i];
  const int64_t c = 2 * sum;
  // On overflow the clamped value is still written, so the result is usable along with the status.
  if (c > kMax32) {
    *result = kMax32;
    return StatusOverflow;
  }
  if (c < kMin32) {
    *result = kMin32;
    return StatusOverflow;
  }
  *result = static_cast<int32_t>(c);
  return StatusOk;
}

void G729ClosedLoopPitchReducedKernel(const int16_t* x, const int16_t* exc, int32_t count,
                                      int32_t lagMin, int32_t lagMax, int32_t* maxCorr,
                                      int32_t* bestLag) {
  // An empty range leaves both outputs untouched, so the caller must have set them beforehand.
  if (lagMin > lagMax) return;
  int32_t best = kMin32;
  int32_t bestT = lagMin;
  for (int32_t t = lagMin; t <= lagMax; ++t) {
    int64_t sum = 0;
    for (int32_t j = 0; j < count; ++j) sum += static_cast<int32_t>(x[j]) * exc[j - t];
    // Saturation comes before the comparison here, so lags whose doubled sums all clamp to the
    // maximum tie and the smallest wins.
    const int32_t c = Sat32(2 * sum);
    if (c > best) {
      best = c;
      bestT = t;
    }
    *maxCorr = best;
    *bestLag = bestT;
  }
}

// y must not overlap x or h: each output is stored while later ones still need the earlier inputs.
// The sum wraps, is shifted without rounding, and only then saturates.
PrimitiveStatus G729Convolve(const int16_t* x, const int16_t* h, int16_t* y, int32_t length,
                             int32_t shift) {
  if (x == nullptr || h == nullptr || y == nullptr) return StatusNullPointer;
  if (shift < 0) return StatusBadArgument;
  if (length < 1) return StatusBadLength;
  for (int32_t n = 0; n < length; ++n) {
    uint32_t sum = 0;
    for (int32_t k = 0; k <= n; ++k) {
      sum += static_cast<uint32_t>(static_cast<int32_t>(x[k]) * h[n - k]);
    }
    y[n] = Sat16(ShrArith32(static_cast<int32_t>(sum), shift));
  }
  return StatusOk;
}

PrimitiveStatus G729NormalizedCorrelation(const int16_t* exc, const int16_t* x, const int16_t* h,
                                          int32_t tLo, int32_t tHi, int16_t* corr,
                                          int32_t length) {
  int16_t f[kG729SubframeLength];
  if (length < 1 || length > kG729SubframeLength) return StatusBadLength;
  if (tHi < tLo) return StatusRangeError;
  int32_t k = -tLo;
  G729Convolve(exc + k, h, f, length, 12);

  int32_t energy = 0;
  VecEnergy16(f, length, 0, &energy);
  int32_t productShift = 12;
  int32_t firstShift = 0;
  // Above 2^25 the filtered signal is divided by 4, which cuts its energy about 16 times. The
  // shifts of 14 and 2 put the terms added by later updates on that same scale. This is decided
  // once, at tLo, and holds for every lag.
  if (energy > 33554432) {
    for (int32_t j = 0; j < length; ++j) f[j] = static_cast<int16_t>(f[j] >> 2);
    productShift = 14;
    firstShift = 2;
  }

  for (int32_t t = tLo; t <= tHi; ++t) {
    VecEnergy16(f, length, 0, &energy);
    // Doubles the energy with saturation before the inverse square root is taken in place.
    int32_t inv = energy > 1073741823 ? kMax32 : energy * 2;
    G729InvSqrt32(&inv, 1);
    int32_t c = 0;
    VecDot16(x, f, length, &c);
    corr[t - tLo] = Wrap16(Mpy32(WrapShl32(c, 1), inv));

    // The last lag needs no update, and skipping it avoids reading exc one sample further back
    // than -tHi.
    if (t != tHi) {
      --k;
      G729ExcitationUpdate(h, f, length, exc[k], productShift, firstShift);
    }
  }
  return StatusOk;
}

// Turns the response filtered at one lag into that of the next: the old output moves up one place
// and the new oldest sample e adds its own response. h[0] is not read; s[0] = e >> scaling matches
// an h[0] of 4096, as (e * 4096) >> 14 equals e >> 2.
void G729ExcitationUpdate(const int16_t* h, int16_t* s, int32_t len, int32_t e, int32_t shift,
                          int32_t scaling) {
  const int32_t sample = Wrap16(e);
  // Runs downwards because s[j] needs the old s[j - 1]; upwards, s[0] would spread through the
  // whole array.
  for (int32_t j = len - 1; j > 0; --j) {
    const int16_t term = Sat16((sample * h[j]) >> shift);
    s[j] = AddSat16(s[j - 1], term);
  }
  s[0] = static_cast<int16_t>(sample >> scaling);
}

int16_t G729InterpolateCorrelation(const int16_t* p, int32_t f) {
  const int16_t* c = G729InterpolationFilterCorrelation;
  // A negative fraction interpolates from the lag below, one value earlier.
  int32_t o = 0;
  // Fractions are in thirds: -1/3 is -1 + 2/3, so f = -1 becomes 2 with the centre moved from p[4]
  // to p[3]. Over both cases p[0] to p[8] may be read.
  if (f < 0) {
    f += 3;
    o = -1;
  }
  uint32_t s = 0;
  const auto mac = [&s](int32_t a, int32_t b) { s += static_cast<uint32_t>(a * b); };
  mac(p[4 + o], c[f]);
  mac(p[3 + o], c[3 + f]);
  mac(p[2 + o], c[6 + f]);
  mac(p[1 + o], c[9 + f]);
  mac(p[5 + o], c[3 - f]);
  mac(p[6 + o], c[6 - f]);
  mac(p[7 + o], c[9 - f]);
  mac(p[8 + o], c[12 - f]);
  // Widening to 64 bits keeps the rounding term from overflowing a sum near 2^31.
  return Wrap16((static_cast<int64_t>(static_cast<int32_t>(s)) + 16384) >> 15);
}

// Only the interpolator is chosen here; the rules for picking a lag belong to the template.
void G729ClosedLoopLagSelect(const int16_t* corr, int32_t flag, int32_t tMin, int32_t tMax,
                             int32_t* frac, int32_t* lag) {
  ClosedLoopLagSelectWith<G729InterpolateCorrelation>(corr, flag, tMin, tMax, frac, lag);
}

void G729RestrictedLagSelect(const int16_t* corr, int32_t tMin, int32_t tMax, int32_t* frac,
                             int32_t* lag) {
  RestrictedLagSelectWith<G729InterpolateCorrelation>(corr, tMin, tMax, frac, lag);
}

}  // namespace g729
