// Generic long-term post-filter of the full-complexity decoders: delay search
// with 1/8-sample resolution around the decoded lag (short interpolation
// filters), a final choice against the long filter, and the mix of the
// subframe with its delayed copy.
#include <cstdint>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/energy_dot.h"
#include "codec/g729/kernels/lag_max_correlation.h"
#include "codec/g729/kernels/ltp_kernels.h"
#include "codec/g729/kernels/ltp_kernels_variants.h"
#include "codec/g729/primitives/long_term_postfilter_core.h"
#include "codec/g729/primitives/postfilter.h"
#include "codec/g729/primitives/tables_pitch.h"

namespace g729 {

namespace {

constexpr int32_t kSub = 40;
// The furthest read starts exactly 152 samples back: t0 of 143 allows lag 144, an off of 0 makes
// the delay 145, and the long filter begins 7 samples earlier.
constexpr int32_t kHistory = 152;
constexpr int32_t kSpan = kHistory + kSub;  // 192 samples read
constexpr int32_t kPhases = 7;
// One sample beyond the subframe lets a single filter run serve two delays a whole sample apart.
constexpr int32_t kShortOut = kSub + 1;     // 41 samples per phase

// 2 * sum of squares of x[0..n-1] (the scaled signals keep it within 32 bits).
int32_t Energy2(const LongTermPostFilterKernels& k, const int16_t* x, int32_t n) {
  int32_t e = 0;
  k.energy(x, n, 0, &e);
  return Wrap32(2 * static_cast<int64_t>(e));
}

// 2 * sum x[n] * y[n] doubled with saturation (the sum wraps).
int32_t Dot2(const LongTermPostFilterKernels& k, const int16_t* x, const int16_t* y, int32_t n) {
  int32_t v = 0;
  k.dot(x, y, n, &v);
  return ShlSat32(v, 1);
}

// M(N, d) = 2 (hi(N) d + ((lo(N) d) >> 15)), 32-bit wrapping.
int32_t Criterion(int32_t n, int32_t d) {
  // Approximates n * d / 32768 without a 64-bit result, dropping low bits: n = 98304 and d = 3
  // give hi 1, lo 16384 and 2 * (3 + 1) = 8, against 9 exactly.
  const int32_t hi = n >> 16;
  const int32_t lo = (n >> 1) & 0x7FFF;
  return Wrap32(2 * (static_cast<int64_t>(hi) * d + ((static_cast<int64_t>(lo) * d) >> 15)));
}

int32_t Square2(int32_t v) { return Wrap32(2 * static_cast<int64_t>(v) * v); }

// Result of the search. num and den are 16-bit mantissas that stand for num << shNum and den <<
// shDen. The defaults mean that no delay qualified: num 0 tells the caller to copy the input, and
// delay 0 becomes the voicing value.
struct DelayChoice {
  int16_t delay = 0;
  int32_t phase = 0;
  int16_t num = 0;
  int16_t den = 1;
  int32_t shNum = 0;
  int32_t shDen = 0;
  int32_t off = 0;
};

// The delay search on the scaled signal p (p[-152..39]); y receives the seven
// short-filter signals of 41 samples (phase phi at y + 41 (phi - 1)).
DelayChoice SearchDelay(const LongTermPostFilterKernels& k, int32_t t0, const int16_t* p,
                        int16_t* y) {
  DelayChoice r;
  const int32_t ee = Energy2(k, p, kSub);
  if (ee == 0) return r;
  // Reduces the energy to 15 bits and remembers the shift: 1000000 has norm 11, so it is shifted
  // by 5 to 31250. Values below 32768 stay as they are with shift 0.
  int32_t shEner = 16 - Norm32(ee);
  int32_t ener;
  if (shEner > 0) {
    ener = Wrap16(ee >> shEner);
  } else {
    ener = Wrap16(ee);
    shEner = 0;
  }
  int32_t c = 0, lambda = 0;
  k.integerDelay(p, t0, &c, &lambda);
  if (c <= 0) return r;
  int32_t dint = Energy2(k, p - lambda, kSub);
  if (dint <= 0) return r;

  int32_t d0[kPhases + 1] = {}, d1[kPhases + 1] = {};
  for (int32_t phi = 1; phi <= kPhases; ++phi) {
    int16_t* yp = y + kShortOut * (phi - 1);
    k.interpolate(G729ShortInterpolationFilter[kPhases - phi], p - lambda - 2, 4, yp, kShortOut);
    // The 39 samples yp[1..39] belong to both windows, so their energy is computed once; adding
    // yp[0] gives d0 and adding yp[40] gives d1.
    const int32_t q = Energy2(k, yp + 1, kSub - 1);
    d0[phi] = WrapAdd32(q, Square2(yp[0]));
    d1[phi] = WrapAdd32(q, Square2(yp[kSub]));
  }
  int32_t dmax = 0;
  if (dint > dmax) dmax = dint;
  for (int32_t phi = 1; phi <= kPhases; ++phi) {
    if (d0[phi] > dmax) dmax = d0[phi];
    if (d1[phi] > dmax) dmax = d1[phi];
  }
  if (dmax < 32768) return r;
  // One shift, taken from the largest energy, is applied to all candidates so that their
  // denominators remain directly comparable. The check above makes it at least 1.
  const int32_t shDen = 16 - Norm32(dmax);
  const int32_t shNum = shDen > shEner ? shDen : shEner;
  dint >>= shDen;
  for (int32_t phi = 1; phi <= kPhases; ++phi) {
    d0[phi] >>= shDen;
    d1[phi] >>= shDen;
  }
  int32_t denMax = Wrap16(dint);
  int32_t numMax = c >> shNum;
  int32_t nBest = Square2(numMax);
  int32_t phase = 0;
  // The integer lag is the starting best: phase 0 with off 1 makes the final delay lambda + 1 - 1
  // = lambda.
  int32_t off = 1;
  for (int32_t phi = 1; phi <= kPhases; ++phi) {
    const int16_t* yp = y + kShortOut * (phi - 1);
    // corr[0] belongs to yp[1..40] (delay lambda - phi/8), corr[1] to yp[0..39].
    int32_t corr[2];
    k.crossCorrelation(p, yp + 1, kSub, corr, 2);
    const int32_t c0 = corr[0];
    const int32_t c1 = corr[1];
    const auto consider = [&](int32_t corr, int32_t dShifted, int32_t candidateOff) {
      // Squaring would hide the sign, so a negative correlation has to be dropped before the
      // comparison.
      if (corr <= 0) return;
      const int32_t n = corr >> shNum;
      const int32_t nn = Square2(n);
      const int32_t d = Wrap16(dShifted);
      // Compares num * num / den of both candidates by cross-multiplying, which avoids a division.
      // The strict test keeps the earlier candidate on a tie.
      if (Criterion(nn, denMax) > Criterion(nBest, d)) {
        numMax = n;
        nBest = nn;
        denMax = d;
        phase = phi;
        off = candidateOff;
      }
    };
    // The indices cross on purpose: d0 is the energy of yp[0..39], the window behind corr[1],
    // while d1 goes with corr[0].
    consider(c1, d0[phi], 0);
    consider(c0, d1[phi], 1);
  }
  if (numMax == 0 || denMax <= 1) return r;
  int32_t tt1 = Wrap32(2 * static_cast<int64_t>(denMax) * ener);
  int32_t tt0 = nBest;
  // Aligns the scales for the test that the squared correlation is at least half the product of
  // the two energies; the + 1 supplies the half. Shifts shNum 5, shDen 5 and shEner 3 give x = 3.
  const int32_t x = Wrap16(2 * shNum - shDen - shEner + 1);
  if (x < 0) tt0 = ShrArith32(tt0, -x);
  if (x > 0) tt1 = ShrArith32(tt1, x);
  if (tt0 < tt1) return r;
  // The whole delay is rounded up and phase / 8 is subtracted from it: lambda 60, phase 3 and off
  // 0 mean 61 - 3/8.
  r.delay = Wrap16(lambda + 1 - off);
  r.phase = phase;
  r.num = Wrap16(numMax);
  r.den = static_cast<int16_t>(denMax);
  r.shNum = shNum;
  r.shDen = shDen;
  r.off = off;
  return r;
}

}  // namespace

// Needs 152 readable samples before src. dst must not overlap the input, because it holds the long
// filter's output before src is read again for the mix. Argument errors leave dst and voicing
// untouched.
PrimitiveStatus G729LongTermPostFilterWith(const LongTermPostFilterKernels& k, int32_t gamma,
                                           int32_t t0, const int16_t* src, int16_t* dst,
                                           int16_t* voicing) {
  if (src == nullptr || dst == nullptr || voicing == nullptr) return StatusNullPointer;
  if (t0 < 18 || t0 > 143) return StatusRangeError;
  // Only the low 16 bits of gamma count. It is Q15, so the upper limit 16384 is 0.5.
  const int32_t g16 = Wrap16(gamma);
  if (g16 < 0 || g16 > 16384) return StatusRangeError;

  // 1. Scale the residual to at most 13 significant bits.
  const int32_t nb = k.headroom(src - kHistory);
  // The subframe of the scaled copy starts on a 16-byte boundary (152 samples
  // are 19 blocks of 16 bytes).
  alignas(16) int16_t scaled[kSpan];
  for (int32_t i = 0; i < kSpan; ++i) {
    const int32_t v = src[i - kHistory];
    scaled[i] = nb > 0 ? static_cast<int16_t>(v >> nb) : Wrap16(v * (int32_t{1} << -nb));
  }
  const int16_t* s = scaled + kHistory;

  // 2. Delay search.
  alignas(16) int16_t shortSignals[kPhases * kShortOut];
  DelayChoice r = SearchDelay(k, t0, s, shortSignals);
  *voicing = r.delay;
  if (r.num == 0) {
    for (int32_t n = 0; n < kSub; ++n) dst[n] = src[n];
    return StatusOk;
  }

  int16_t delayed[kSub];
  const int16_t* y = delayed;
  int32_t num = r.num, den = r.den, shNum = r.shNum, shDen = r.shDen;
  if (r.phase == 0) {
    // A whole-sample delay needs no filter and is read from the unscaled input, so no scaling has
    // to be undone.
    for (int32_t n = 0; n < kSub; ++n) delayed[n] = src[n - r.delay];
  } else {
    // Long interpolation into dst, then the choice between the two filters.
    k.interpolate(G729LongInterpolationFilter[kPhases - r.phase], s - r.delay - 7, 16, dst, kSub);
    const int32_t v = Dot2(k, dst, s, kSub);
    int32_t num2 = 0, shNum2 = 0;
    // A negative correlation leaves num2 at 0, which makes p2 zero and keeps the short filter.
    if (v >= 0) {
      const int32_t t = v == 0 ? 16 : 16 - Norm32(v);
      if (t < 0) {
        num2 = Wrap16(v);
      } else {
        num2 = Wrap16(v >> t);
        shNum2 = t;
      }
    }
    const int32_t e = Energy2(k, dst, kSub);
    int32_t t = e == 0 ? 16 : 16 - Norm32(e);
    if (t < 0) t = 0;
    const int32_t den2 = Wrap16(e >> t);
    const int32_t shDen2 = t;
    bool useLong = false;
    if (den2 != 0) {
      int64_t p1 = 2 * static_cast<int64_t>(num) * num * den2;
      int64_t p2 = 2 * static_cast<int64_t>(num2) * num2 * den;
      // t1 and t2 are the shifts missing from p1 and p2. The product with the smaller total is
      // shifted down by the difference, so 12 against 15 moves p1 right by 3.
      const int32_t t1 = shDen2 + 2 * shNum;
      const int32_t t2 = shDen + 2 * shNum2;
      if (t2 > t1) {
        p1 >>= (t2 - t1 > 63 ? 63 : t2 - t1);
      } else if (t1 > t2) {
        p2 >>= (t1 - t2 > 63 ? 63 : t1 - t2);
      }
      useLong = p2 > p1;
    }
    int16_t* chosen;
    if (useLong) {
      num = num2;
      den = den2;
      shNum = shNum2;
      shDen = shDen2;
      chosen = dst;
    } else {
      // The search already produced this signal; off selects the window that won.
      chosen = shortSignals + kShortOut * (r.phase - 1) + r.off;
    }
    // Back to the input scale.
    for (int32_t n = 0; n < kSub; ++n) {
      chosen[n] = nb > 0 ? Wrap16(chosen[n] * (int32_t{1} << nb)) : static_cast<int16_t>(chosen[n] >> -nb);
    }
    y = chosen;
  }

  // 7. Gain g = 1 / (1 + gamma min(e/d, 1)), Q15.
  int32_t e = num, d = den;
  // Brings both mantissas to one exponent: e = 20000 with shift 6 and d = 24000 with shift 4 turn
  // d into 6000.
  if (shNum >= shDen) {
    d = Shr16(static_cast<int16_t>(d), shNum - shDen);
  } else {
    e = Shr16(static_cast<int16_t>(e), shDen - shNum);
  }
  // -1 marks a gain not yet set. The constant 21845 is 1 / 1.5 in Q15, the result for gamma 0.5
  // and a ratio capped at 1.
  int32_t g = -1;
  int32_t a = 0;
  if (e >= d) {
    if (g16 == 16384) {
      g = 21845;
    } else {
      a = Wrap16((g16 * d + 16384) >> 15) >> 1;
    }
  } else if (g16 == 16384) {
    a = e >> 2;
  } else {
    a = Wrap16((g16 * e + 16384) >> 15) >> 1;
  }
  if (g < 0) {
    const int32_t h = d >> 1;
    const int32_t sum = Wrap16(a + h);
    // Both terms are halved to fit 16 bits: gamma 0.5, e = 10000 and d = 20000 give a = 2500, h =
    // 10000 and g = 26214, about 0.8. When a is 0 the gain is capped at 32767, which also avoids
    // dividing by zero.
    g = (sum == h || sum <= 0) ? 32767 : static_cast<int32_t>((static_cast<int64_t>(h) << 15) / sum);
  }

  // 8. Mix (y may be dst: each dst[n] is read before it is written).
  const int32_t g1 = 32768 - g;
  for (int32_t n = 0; n < kSub; ++n) {
    dst[n] = Wrap16((g * src[n] + g1 * y[n] + 16384) >> 15);
  }
  return StatusOk;
}

namespace {

int16_t GenericHeadroom(const int16_t* x) { return G729SignalHeadroom(x); }

void GenericIntegerDelay(const int16_t* p, int32_t t0, int32_t* corr, int32_t* lag) {
  // Tries the three lags around t0, hence 17 to 144 over the accepted range.
  G729LagMaxCorrelation(p, kSub, t0 - 1, t0 + 1, corr, lag);
}

constexpr LongTermPostFilterKernels kGenericKernels = {
    &GenericHeadroom, &GenericIntegerDelay, &G729InterpolateSignal,
    &G729CrossCorrelationLags, &VecEnergy16, &VecDot16};

}  // namespace

PrimitiveStatus G729LongTermPostFilter(int32_t gamma, int32_t t0, const int16_t* src, int16_t* dst,
                                       int16_t* voicing) {
  return G729LongTermPostFilterWith(kGenericKernels, gamma, t0, src, dst, voicing);
}

G729_DISPATCH_ROW(G729LongTermPostFilter, G729LongTermPostFilter, G729LongTermPostFilter_SSE2,
                  G729LongTermPostFilter_SSE3, G729LongTermPostFilter_SSSE3,
                  G729LongTermPostFilter_SSE41, G729LongTermPostFilter_AVX);

}  // namespace g729
