// The closed-loop lag selections written once over the interpolation of the
// normalised correlation: the generic kernels (pitch_kernels.cpp) pass
// G729InterpolateCorrelation, each processor build its own interpolation.
// Both selections: the largest value over tMin..tMax (corr[4] is tMin; ties
// to the larger lag), then the first largest interpolated value over the
// fractions allowed, -2 and +2 mapped to the neighbouring lag with +1 and -1.
#ifndef CODEC_G729_KERNELS_LAG_SELECT_CORE_H_
#define CODEC_G729_KERNELS_LAG_SELECT_CORE_H_

#include <cstdint>

namespace g729 {
namespace lag_select {
// Internal linkage on purpose: each translation unit, generic or built for
// a processor level, keeps its own copy, so the linker can never hand a copy
// compiled with a level's instructions to generic code.
namespace {

using InterpolateFn = int16_t (*)(const int16_t* p, int32_t f);

inline int32_t BestIntegerIndex(const int16_t* corr, int32_t tMin, int32_t tMax) {
  int16_t max = corr[4];
  int32_t best = 0;
  for (int32_t i = 1; i <= tMax - tMin; ++i) {
    if (corr[4 + i] >= max) {
      max = corr[4 + i];
      best = i;
    }
  }
  return best;
}

template <InterpolateFn Interpolate>
inline void SelectFraction(const int16_t* corr, int32_t best, int32_t l, int32_t fLo, int32_t fHi,
                           int32_t* frac, int32_t* lag) {
  int16_t v = Interpolate(corr + best, fLo);
  int32_t fBest = fLo;
  for (int32_t j = fLo + 1; j <= fHi; ++j) {
    const int16_t w = Interpolate(corr + best, j);
    if (w > v) {
      v = w;
      fBest = j;
    }
  }
  int32_t fr = fBest;
  if (fBest == -2) {
    fr = 1;
    l -= 1;
  } else if (fBest == 2) {
    fr = -1;
    l += 1;
  }
  *frac = fr;
  *lag = l;
}

}  // namespace
}  // namespace lag_select

// Lag selection of the closed-loop search (no fractions in the first
// subframe above lag 84).
namespace {  // internal: each unit, generic or built for a processor level, has its own copy
template <lag_select::InterpolateFn Interpolate>
void ClosedLoopLagSelectWith(const int16_t* corr, int32_t flag, int32_t tMin, int32_t tMax,
                             int32_t* frac, int32_t* lag) {
  const int32_t best = lag_select::BestIntegerIndex(corr, tMin, tMax);
  const int32_t l = tMin + best;
  if (flag == 0 && l > 84) {
    *frac = 0;
    *lag = l;
    return;
  }
  lag_select::SelectFraction<Interpolate>(corr, best, l, -2, 2, frac, lag);
}
}  // namespace

// Lag selection of the second subframe at 6.4 kbit/s: fractions only around
// the middle M = tMax - 4 of the range.
namespace {  // internal: each unit, generic or built for a processor level, has its own copy
template <lag_select::InterpolateFn Interpolate>
void RestrictedLagSelectWith(const int16_t* corr, int32_t tMin, int32_t tMax, int32_t* frac,
                             int32_t* lag) {
  const int32_t best = lag_select::BestIntegerIndex(corr, tMin, tMax);
  const int32_t l = tMin + best;
  const int32_t mid = tMax - 4;
  if (l == mid - 1 || l == mid) {
    lag_select::SelectFraction<Interpolate>(corr, best, l, -2, 2, frac, lag);
  } else if (l == mid - 2) {
    lag_select::SelectFraction<Interpolate>(corr, best, l, 0, 2, frac, lag);
  } else if (l == mid + 1) {
    lag_select::SelectFraction<Interpolate>(corr, best, l, -2, 0, frac, lag);
  } else {
    *frac = 0;
    *lag = l;
  }
}
}  // namespace

}  // namespace g729

#endif  // CODEC_G729_KERNELS_LAG_SELECT_CORE_H_
