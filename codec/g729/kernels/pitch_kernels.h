// Kernels of the G.729 pitch searches: open-loop section searches and the
// decimated energy of the reduced search, the integer-lag search of the
// reduced closed-loop search, the filtered-excitation convolution, the
// normalised correlation and fractional lag selection of the full
// closed-loop search, and the double-precision product VecMul32.
//
// Kernels check nothing unless their comment names statuses (the primitives
// in primitives/pitch_search.h have checked the arguments). All are pure
// functions of their arguments: re-entrant, no state, no allocation.
#ifndef CODEC_G729_KERNELS_PITCH_KERNELS_H_
#define CODEC_G729_KERNELS_PITCH_KERNELS_H_

#include <cstdint>

#include "codec/g729/status.h"

namespace g729 {

// out[i] = low 16 bits of Mpy32(a[i], b[i]) for i < n (nothing for n < 1).
void VecMul32(const int32_t* a, const int32_t* b, int16_t* out, int32_t n);

// Open-loop section search on every second sample: for lag = lagMin,
// lagMin + step, ... while lag < lagEnd, S = sum of s[j]*s[j-lag] over
// j = 0, 2, ..., 78 (wrapping); the first lag of the largest S wins (lagMin
// when every S is -2^31). *maxCorr is
// the best S doubled with saturation. An empty section gives lag 0 and
// -2^31. s[-(lagEnd-1) .. 78] is read.
void G729OpenLoopSectionSearch(const int16_t* s, int32_t lagMin, int32_t lagEnd, int32_t step,
                               int32_t* maxCorr, int32_t* bestLag);

// *result = 2 * sum of x[i]*y[i] over the even i < count, exact, saturated
// to 32 bits. Statuses: -8 (x, y or result null), -6 (count <= 0), 12 when
// the result saturated, else 0.
PrimitiveStatus G729DecimatedDotProduct(const int16_t* x, const int16_t* y, int32_t count,
                                        int32_t* result);

// Integer-lag search of the reduced closed-loop pitch search: for lag =
// lagMin..lagMax the exact sum of x[j]*exc[j-lag], j < count, doubled and
// saturated; the first strict maximum wins. Nothing written when
// lagMin > lagMax. exc[-lagMax .. count-1-lagMin] is read.
void G729ClosedLoopPitchReducedKernel(const int16_t* x, const int16_t* exc, int32_t count,
                                      int32_t lagMin, int32_t lagMax, int32_t* maxCorr,
                                      int32_t* bestLag);

// y[n] = sat16((sum_{k<=n} x[k]*h[n-k]) >> shift), the sum in wrapping
// 32-bit arithmetic (shifts above 31 act as 31). y must not overlap x or h.
// Statuses: -8 (x, h or y null), -5 (shift < 0), -6 (length < 1), else 0.
PrimitiveStatus G729Convolve(const int16_t* x, const int16_t* h, int16_t* y, int32_t length,
                             int32_t shift);

// Normalised correlation of the closed-loop search: for t = tLo..tHi,
// corr[t - tLo] ~ <x, y_t> / sqrt(2 <y_t, y_t>) with y_t the excitation
// delayed by t (exc points at the current subframe) filtered by h (Q12).
// length is 1..40 and tLo <= tHi; exc[-tHi .. length-1-tLo] is read.
// StatusBadLength for a length outside 1..40 (the work buffer holds one
// subframe) and StatusRangeError for tHi < tLo; corr is then not written.
PrimitiveStatus G729NormalizedCorrelation(const int16_t* exc, const int16_t* x, const int16_t* h,
                               int32_t tLo, int32_t tHi, int16_t* corr, int32_t length);

// The filtered excitation of the next lag from that of the current one, in
// place: s[j] = sat16(s[j-1] + sat16((e * h[j]) >> shift)) for j = len-1
// down to 1 (each from the old s[j-1]), then s[0] = e >> scaling, e taken as
// its low 16 bits (signed). h[0] is not read. G729NormalizedCorrelation's
// step from one lag to the next (shift 12 and scaling 0, or 14 and 2).
void G729ExcitationUpdate(const int16_t* h, int16_t* s, int32_t len, int32_t e, int32_t shift,
                          int32_t scaling);

// Interpolated correlation at fraction f (-2..2, thirds of a sample) around
// the integer lag whose value is p[4]; p[1..8] is read (p[0..7] for f < 0).
int16_t G729InterpolateCorrelation(const int16_t* p, int32_t f);

// Lag selection of the closed-loop search: corr[0] is the value of lag
// tMin - 4, corr[4 + i] that of tMin + i, up to tMax + 4. The largest value
// over tMin..tMax wins (ties to the larger lag); then, unless flag is 0 and
// the lag exceeds 84, the best of the fractions -2/3..+2/3 (first largest).
void G729ClosedLoopLagSelect(const int16_t* corr, int32_t flag, int32_t tMin, int32_t tMax,
                             int32_t* frac, int32_t* lag);

// Lag selection of the second subframe at 6.4 kbit/s (same corr layout, a
// 10-lag range): the best integer lag as above, then fractions only around
// the middle M = tMax - 4 of the range: -2..2 at M-1 and M, 0..2 at M-2,
// -2..0 at M+1, none elsewhere.
void G729RestrictedLagSelect(const int16_t* corr, int32_t tMin, int32_t tMax, int32_t* frac,
                             int32_t* lag);

}  // namespace g729

#endif  // CODEC_G729_KERNELS_PITCH_KERNELS_H_
