/*
 * Finds the pitch lag of a signal in two kinds of search. The open-loop searches scale a copy of
 * the current frame and its history, take the best correlation in each of three lag sections and
 * choose between them with a preference for short lags. The closed-loop searches examine a narrow
 * window around a given lag against a target, and two of them also leave the chosen excitation
 * vector in the caller's buffers. Each body is a template over the dispatch slot, which selects
 * its kernels; the public functions are the generic slot. Nothing is kept between calls.
 */
#include "codec/g729/primitives/pitch_search.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/closed_loop_variants.h"
#include "codec/g729/kernels/correlation_kernels_variants.h"
#include "codec/g729/kernels/energy_dot.h"
#include "codec/g729/kernels/lag_max_correlation.h"
#include "codec/g729/kernels/pitch_kernels.h"
#include "codec/g729/primitives/adaptive_codebook.h"
#include "codec/g729/primitives/adaptive_vector_variants.h"
#include "codec/g729/primitives/codebook_correlation.h"
#include "codec/g729/primitives/comfort_noise.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {

namespace {

constexpr int32_t kLen = kG729SubframeLength;
constexpr int32_t kFrame = kG729FrameLength;
constexpr int32_t kHistory = kG729PitchLagMax;    // 143 past samples
constexpr int32_t kSpan = kHistory + kFrame;      // 223 samples read
// Index in the excitation buffer where the current subframe starts; the samples before it are the
// past excitation that lags refer to.
constexpr int32_t kCurrent = kG729ExcitationHistory;

// Doubled energy with saturation, as the normalisations use it (the energy
// kernel of the given slot).
int32_t DoubledEnergy(int32_t slot, const int16_t* x, int32_t n) {
  int32_t e = 0;
  kVecEnergy16Builds[slot](x, n, 0, &e);
  // 1073741823 is 2^30 - 1 and doubles to 2147483646, which still fits; one more would double to
  // 2^31 and overflow, so from there on the result is the maximum.
  return e > 1073741823 ? kMax32 : e * 2;
}

// Multiplies by a Q15 factor and keeps the low 16 bits without saturation. For example, 10000 with
// the factor 27853 gives 278530000 >> 15 = 8500.
int16_t MultQ15Wrap(int32_t a, int32_t b) { return Wrap16((a * b) >> 15); }

// Absolute value in 16-bit arithmetic: the difference is wrapped first, and -32768, which has no
// positive counterpart, becomes 32767.
int32_t AbsLagDiff(int32_t v) {
  const int16_t d = Wrap16(v);
  return d == kMin16 ? kMax16 : (d < 0 ? -d : d);
}

struct LagRange {
  int32_t min;
  int32_t max;
};

// Gives 7 lags in subframe 0 and 10 in subframe 1. At either limit the window is moved, not
// shortened: T = 142 in subframe 0 starts as 139..145 and becomes 137..143, and in subframe 1 it
// becomes 134..143. Callers size their correlation arrays by this fixed width.
LagRange SearchRange(int32_t T, int32_t subframe) {
  LagRange r;
  if (subframe == 0) {
    r.min = T - 3 < kG729PitchLagMin ? kG729PitchLagMin : T - 3;
    r.max = r.min + 6;
    if (r.max > kG729PitchLagMax) {
      r.max = kG729PitchLagMax;
      r.min = kG729PitchLagMax - 6;
    }
  } else {
    r.min = T - 5 < kG729PitchLagMin ? kG729PitchLagMin : T - 5;
    r.max = r.min + 9;
    if (r.max > kG729PitchLagMax) {
      r.max = kG729PitchLagMax;
      r.min = kG729PitchLagMax - 9;
    }
  }
  return r;
}

// Pointers are checked before ranges, and nothing is written. T may lie slightly outside the lags
// that are searched, since SearchRange pulls the window back inside. needV is false for the
// variant that returns no vector.
PrimitiveStatus CheckClosedLoop(int16_t T, const int16_t* x, const int16_t* h, const int16_t* exc,
                                const G729PitchDelay* delay, bool needV, const int16_t* v,
                                int16_t subframe) {
  if (x == nullptr || h == nullptr) return StatusNullPointer;
  if (exc == nullptr || delay == nullptr) return StatusNullPointer;
  if (needV && v == nullptr) return StatusNullPointer;
  if (T < 18 || T > 145) return StatusRangeError;
  if (subframe < 0 || subframe > 1) return StatusRangeError;
  return StatusOk;
}

// The scaled working copy s[-143..79] of the open-loop searches.
enum class Scale { kDown, kKeep, kUp };
// Scales the history together with the frame, so that samples from both sides of a lag keep the
// same factor. A shift by 3 changes amplitudes by 8 and energies by about 64.
void ScaleSignal(int32_t slot, const int16_t* xs, Scale scale, int16_t* s) {
  switch (scale) {
    case Scale::kDown: VecShiftRight16_Dispatch.CallSlot(slot, xs, 3, s, kSpan); break;
    case Scale::kKeep: VecCopy16_Dispatch.CallSlot(slot, xs, s, kSpan); break;
    case Scale::kUp: VecShiftLeft16_Dispatch.CallSlot(slot, xs, 3, s, kSpan); break;
  }
}

}  // namespace

// The bodies of every slot: the same steps on the slot's kernels and vector
// primitives (slot 0 is the generic primitive).
template <int32_t kSlot>
PrimitiveStatus OpenLoopPitchAt(const int16_t* x, int16_t* lag) {
  if (x == nullptr || lag == nullptr) return StatusNullPointer;
  const int16_t* xs = x - kHistory;
  int32_t energy = 0;
  VecDotProduct16_Dispatch.CallSlot(kSlot, xs, xs, kSpan, &energy, 0);
  int16_t buffer[kSpan];
  // Upscaling needs an energy below 524288 = 2^19, so no sample exceeds 724 in magnitude and 724 *
  // 8 = 5792 still fits in 16 bits.
  ScaleSignal(kSlot, xs,
              energy > 1073741823 ? Scale::kDown : (energy >= 524288 ? Scale::kKeep : Scale::kUp),
              buffer);
  const int16_t* s = buffer + kHistory;

  // The sections run from the longest lags to the shortest. None of them contains both a lag and
  // its double, so a pitch period and its multiple compete between sections and not inside one.
  static constexpr int32_t kFirst[3] = {80, 40, 20};
  static constexpr int32_t kLast[3] = {143, 79, 39};
  int32_t R[3], T[3], E[3];
  for (int i = 0; i < 3; ++i) {
    kLagMaxCorrelationBuilds[kSlot](s, kFrame, kFirst[i], kLast[i], &R[i], &T[i]);
    // The energy belongs to the delayed segment at the winning lag. Its inverse square root, which
    // replaces E below, turns the correlation into a value that can be compared between sections.
    E[i] = DoubledEnergy(kSlot, s - T[i], kFrame);
  }
  G729InvSqrt32_Dispatch.CallSlot(kSlot, E, 3);
  int16_t m[3];
  VecMul32(R, E, m, 3);

  // Shorter lags are favoured by the factor 0.85.
  int16_t t = MultQ15Wrap(m[0], 27853);
  int32_t best = T[0];
  // t is the bar a shorter lag has to clear. With m = 10000, 9000, 7800 the bar is 8500, so T[1]
  // wins; it is then lowered to 7650, so T[2] wins although its own value is the smallest. If T[1]
  // loses, the bar from m[0] stays in force.
  if (t < m[1]) {
    best = T[1];
    t = MultQ15Wrap(m[1], 27853);
  }
  if (t < m[2]) best = T[2];
  *lag = static_cast<int16_t>(best);
  return StatusOk;
}

PrimitiveStatus G729OpenLoopPitch(const int16_t* x, int16_t* lag) {
  return OpenLoopPitchAt<kSlotGeneric>(x, lag);
}

template <int32_t kSlot>
PrimitiveStatus OpenLoopPitchReducedAt(const int16_t* x, int16_t* lag) {
  if (x == nullptr || lag == nullptr) return StatusNullPointer;
  const int16_t* xs = x - kHistory;
  int32_t energy = 0;
  // The energy comes from the decimated product, and an overflow is reported through the status,
  // which is why the status and not the value decides on scaling down.
  const PrimitiveStatus st = kDecimatedDotProductBuilds[kSlot](xs, xs, kSpan, &energy);
  int16_t buffer[kSpan];
  ScaleSignal(kSlot, xs,
              st == StatusOverflow ? Scale::kDown : (energy >= 1048576 ? Scale::kKeep : Scale::kUp),
              buffer);
  const int16_t* s = buffer + kHistory;

  int32_t R[3], T[3], E[3];
  // The sections are stored from the shortest lags to the longest here, the reverse of the full
  // search. The last one is scanned in steps of 2, which is why its result is refined below.
  kOpenLoopSectionSearchBuilds[kSlot](s, 20, 40, 1, &R[0], &T[0]);
  kOpenLoopSectionSearchBuilds[kSlot](s, 40, 80, 1, &R[1], &T[1]);
  kOpenLoopSectionSearchBuilds[kSlot](s, 80, 143, 2, &R[2], &T[2]);

  const auto evenEnergy = [s](int32_t t) {
    int32_t e = 0;
    kDecimatedDotProductBuilds[kSlot](s - t, s - t, kFrame, &e);
    // Adding 1 keeps the energy of a silent segment from being 0 when the inverse square root is
    // taken. A saturated energy is returned as it is, since adding 1 would overflow.
    return e == kMax32 ? e : e + 1;
  };
  E[0] = evenEnergy(T[0]);
  E[1] = evenEnergy(T[1]);

  // Refine the longest section at the two neighbours of its lag.
  const int32_t t3 = T[2];
  int32_t c = 0;
  kDecimatedDotProductBuilds[kSlot](s, s - (t3 + 1), kFrame, &c);
  if (c > R[2]) {
    R[2] = c;
    T[2] = t3 + 1;
  }
  // Both neighbours are taken from t3 and not from T[2], which may already have moved to t3 + 1;
  // the lower neighbour must also beat that updated maximum.
  kDecimatedDotProductBuilds[kSlot](s, s - (t3 - 1), kFrame, &c);
  if (c > R[2]) {
    R[2] = c;
    T[2] = t3 - 1;
  }
  // This has to follow the refinement, so that the energy matches the lag finally kept.
  E[2] = evenEnergy(T[2]);

  G729InvSqrt32_Dispatch.CallSlot(kSlot, E, 3);
  int16_t m[3];
  VecMul32(R, E, m, 3);

  // Pitch multiples: a longer section close to a multiple of a shorter lag
  // lends part of its correlation to it.
  if (AbsLagDiff(2 * T[1] - T[2]) < 5 || AbsLagDiff(3 * T[1] - T[2]) < 7) {
    // With T = 25, 50, 102 and m = 6000, 7000, 8000, twice 50 is within 5 of 102, so m[1] becomes
    // 7000 + 2000 = 9000.
    m[1] = Wrap16(m[1] + (m[2] >> 2));
  }
  // Uses the m[1] already raised above, so support passes from the longest section down to the
  // shortest. Continuing the example, m[0] becomes 6000 + 1800 = 7800, and lag 50 wins with 9000
  // where 102 would have won without the additions.
  if (AbsLagDiff(2 * T[0] - T[1]) < 5 || AbsLagDiff(3 * T[0] - T[1]) < 7) {
    m[0] = Wrap16(m[0] + ((m[1] * 6554) >> 15));
  }
  int32_t best = T[0];
  // m[0] serves as the running maximum from here on. The strict comparisons keep the shorter lag
  // on a tie.
  if (m[0] < m[1]) {
    m[0] = m[1];
    best = T[1];
  }
  if (m[0] < m[2]) best = T[2];
  *lag = static_cast<int16_t>(best);
  return StatusOk;
}

PrimitiveStatus G729OpenLoopPitchReduced(const int16_t* x, int16_t* lag) {
  return OpenLoopPitchReducedAt<kSlotGeneric>(x, lag);
}

namespace {

// The bodies of every slot: the slot's normalised correlation, vector
// decoding and copy.
template <int32_t kSlot>
PrimitiveStatus ClosedLoopPitchAt(int16_t T, const int16_t* x, const int16_t* h, int16_t* exc,
                                  G729PitchDelay* delay, int16_t* v, int16_t subframe) {
  const PrimitiveStatus st = CheckClosedLoop(T, x, h, exc, delay, true, v, subframe);
  if (st != StatusOk) return st;
  const LagRange r = SearchRange(T, subframe);
  // The widest window has 10 lags, and 4 more on each side make 18; subframe 0 uses 7 + 8 = 15 of
  // them. Widening the window or the margin requires a larger array.
  int16_t corr[18];
  const PrimitiveStatus correlated = kNormalizedCorrelationBuilds[kSlot](
      exc + kCurrent, x, h, r.min - 4, r.max + 4, corr, kLen);
  // The excitation, v and the delay are still unwritten at this point, so a failed correlation
  // leaves the caller's data as it was.
  if (correlated != StatusOk) return correlated;
  int32_t frac = 0, lag = 0;
  kClosedLoopLagSelectBuilds[kSlot](corr, subframe, r.min, r.max, &frac, &lag);
  const G729PitchDelay chosen{static_cast<int16_t>(lag), static_cast<int16_t>(frac)};
  G729DecodeAdaptiveVector_Dispatch.CallSlot(kSlot, &chosen, exc);  // lag lies in 19..144
  // The decoder writes its vector into the current subframe of exc; v is a copy of it, so the
  // order of these two calls matters.
  VecCopy16_Dispatch.CallSlot(kSlot, exc + kCurrent, v, kLen);
  *delay = chosen;
  return StatusOk;
}

template <int32_t kSlot>
PrimitiveStatus ClosedLoopPitchRangeAt(int16_t T, const int16_t* x, const int16_t* h,
                                       const int16_t* exc, int16_t subframe,
                                       G729PitchDelay* delay) {
  const PrimitiveStatus st = CheckClosedLoop(T, x, h, exc, delay, false, nullptr, subframe);
  if (st != StatusOk) return st;
  const LagRange r = SearchRange(T, subframe);
  int16_t corr[18];
  const PrimitiveStatus correlated = kNormalizedCorrelationBuilds[kSlot](
      exc + kCurrent, x, h, r.min - 4, r.max + 4, corr, kLen);
  if (correlated != StatusOk) return correlated;
  int32_t frac = 0, lag = 0;
  // The second subframe has its own selection kernel here, unlike ClosedLoopPitchAt, which hands
  // the subframe number to a single one.
  if (subframe == 0) {
    kClosedLoopLagSelectBuilds[kSlot](corr, 0, r.min, r.max, &frac, &lag);
  } else {
    kRestrictedLagSelectBuilds[kSlot](corr, r.min, r.max, &frac, &lag);
  }
  delay->lag = static_cast<int16_t>(lag);
  delay->frac = static_cast<int16_t>(frac);
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729ClosedLoopPitch(int16_t T, const int16_t* x, const int16_t* h, int16_t* exc,
                                    G729PitchDelay* delay, int16_t* v, int16_t subframe) {
  return ClosedLoopPitchAt<kSlotGeneric>(T, x, h, exc, delay, v, subframe);
}

PrimitiveStatus G729ClosedLoopPitchRange(int16_t T, const int16_t* x, const int16_t* h,
                                         const int16_t* exc, int16_t subframe,
                                         G729PitchDelay* delay) {
  return ClosedLoopPitchRangeAt<kSlotGeneric>(T, x, h, exc, subframe, delay);
}

template <int32_t kSlot>
PrimitiveStatus ClosedLoopPitchReducedAt(int16_t T, const int16_t* x, const int16_t* h,
                                         int16_t* exc, G729PitchDelay* delay, int16_t* v,
                                         int16_t subframe) {
  const PrimitiveStatus st = CheckClosedLoop(T, x, h, exc, delay, true, v, subframe);
  if (st != StatusOk) return st;
  const LagRange r = SearchRange(T, subframe);
  int16_t d[kLen];
  // d is the target correlated with the impulse response. The dot product of d with a candidate
  // vector then ranks it by its match with the target after filtering, without filtering each
  // candidate.
  G729CorrelateTarget_Dispatch.CallSlot(kSlot, h, x, kLen, d);
  int32_t maximum = 0, t0 = r.min;
  kClosedLoopPitchReducedKernelBuilds[kSlot](d, exc + kCurrent, kLen, r.min, r.max, &maximum, &t0);

  G729PitchDelay chosen{static_cast<int16_t>(t0), 0};
  // Fractions are skipped only in subframe 0 for lags above 84: there 85 stays an integer lag,
  // while in subframe 1 it is still refined.
  const bool fractions = !(subframe == 0 && t0 > 84);
  // The processor slots form the three fractions' vectors in one pass when
  // they read the history only; the same vector is chosen and left in exc.
  int16_t tried[3 * kLen];
  if (kSlot != kSlotGeneric && fractions && kAdaptiveVectorFractionsBuilds[kSlot](t0, exc, tried)) {
    // The three vectors lie in tried in the order 0, -1, +1, the order in which the general path
    // below tries them. With strict comparisons a tie goes to the earlier one in both paths, which
    // keeps their choices equal.
    int32_t best = 0, c = 0;
    int32_t pick = 0;
    kVecDot16Builds[kSlot](d, tried, kLen, &best);
    kVecDot16Builds[kSlot](d, tried + kLen, kLen, &c);
    if (c > best) {
      best = c;
      pick = 1;
    }
    kVecDot16Builds[kSlot](d, tried + 2 * kLen, kLen, &c);
    if (c > best) pick = 2;
    chosen.frac = static_cast<int16_t>(pick == 0 ? 0 : (pick == 1 ? -1 : 1));
    VecCopy16_Dispatch.CallSlot(kSlot, tried + kLen * pick, exc + kCurrent, kLen);
    VecCopy16_Dispatch.CallSlot(kSlot, tried + kLen * pick, v, kLen);
    *delay = chosen;
    return StatusOk;
  }
  G729DecodeAdaptiveVector_Dispatch.CallSlot(kSlot, &chosen, exc);
  if (fractions) {
    int32_t best = 0;
    kVecDot16Builds[kSlot](d, exc + kCurrent, kLen, &best);
    int16_t kept[kLen];
    // Each decoding overwrites the current subframe in exc, so the best vector so far is kept
    // aside.
    VecCopy16_Dispatch.CallSlot(kSlot, exc + kCurrent, kept, kLen);

    const G729PitchDelay minus{static_cast<int16_t>(t0), -1};
    G729DecodeAdaptiveVector_Dispatch.CallSlot(kSlot, &minus, exc);
    int32_t c = 0;
    kVecDot16Builds[kSlot](d, exc + kCurrent, kLen, &c);
    if (c > best) {
      best = c;
      chosen.frac = -1;
      VecCopy16_Dispatch.CallSlot(kSlot, exc + kCurrent, kept, kLen);
    }
    const G729PitchDelay plus{static_cast<int16_t>(t0), 1};
    G729DecodeAdaptiveVector_Dispatch.CallSlot(kSlot, &plus, exc);
    kVecDot16Builds[kSlot](d, exc + kCurrent, kLen, &c);
    if (c > best) {
      // The +1 vector is the last one decoded and is already in exc if it wins; otherwise the kept
      // one is put back. With scores 500, 700 and 650 for 0, -1 and +1, the vector of -1 is
      // restored over that of +1.
      chosen.frac = 1;
    } else {
      VecCopy16_Dispatch.CallSlot(kSlot, kept, exc + kCurrent, kLen);
    }
  }
  VecCopy16_Dispatch.CallSlot(kSlot, exc + kCurrent, v, kLen);
  *delay = chosen;
  return StatusOk;
}

PrimitiveStatus G729ClosedLoopPitchReduced(int16_t T, const int16_t* x, const int16_t* h,
                                           int16_t* exc, G729PitchDelay* delay, int16_t* v,
                                           int16_t subframe) {
  return ClosedLoopPitchReducedAt<kSlotGeneric>(T, x, h, exc, delay, v, subframe);
}

// The bodies are listed in slot order, the generic function first. Each template argument has to
// match its position, because it also selects the kernels that the body calls, and a wrong one
// could run instructions the host lacks.
G729_DISPATCH_ROW(G729OpenLoopPitch, G729OpenLoopPitch, OpenLoopPitchAt<kSlotSse2>,
                  OpenLoopPitchAt<kSlotSse3>, OpenLoopPitchAt<kSlotSsse3>,
                  OpenLoopPitchAt<kSlotSse41>, OpenLoopPitchAt<kSlotAvx>);
G729_DISPATCH_ROW(G729OpenLoopPitchReduced, G729OpenLoopPitchReduced,
                  OpenLoopPitchReducedAt<kSlotSse2>, OpenLoopPitchReducedAt<kSlotSse3>,
                  OpenLoopPitchReducedAt<kSlotSsse3>, OpenLoopPitchReducedAt<kSlotSse41>,
                  OpenLoopPitchReducedAt<kSlotAvx>);
G729_DISPATCH_ROW(G729ClosedLoopPitch, G729ClosedLoopPitch, ClosedLoopPitchAt<kSlotSse2>,
                  ClosedLoopPitchAt<kSlotSse3>, ClosedLoopPitchAt<kSlotSsse3>,
                  ClosedLoopPitchAt<kSlotSse41>, ClosedLoopPitchAt<kSlotAvx>);
G729_DISPATCH_ROW(G729ClosedLoopPitchRange, G729ClosedLoopPitchRange,
                  ClosedLoopPitchRangeAt<kSlotSse2>, ClosedLoopPitchRangeAt<kSlotSse3>,
                  ClosedLoopPitchRangeAt<kSlotSsse3>, ClosedLoopPitchRangeAt<kSlotSse41>,
                  ClosedLoopPitchRangeAt<kSlotAvx>);
G729_DISPATCH_ROW(G729ClosedLoopPitchReduced, G729ClosedLoopPitchReduced,
                  ClosedLoopPitchReducedAt<kSlotSse2>, ClosedLoopPitchReducedAt<kSlotSse3>,
                  ClosedLoopPitchReducedAt<kSlotSsse3>, ClosedLoopPitchReducedAt<kSlotSse41>,
                  ClosedLoopPitchReducedAt<kSlotAvx>);

}  // namespace g729
