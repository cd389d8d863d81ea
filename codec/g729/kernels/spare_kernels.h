// Kernels the codec's frame functions do not call (yet): the one-sixth
// resolution excitation interpolation, forward lag correlations over 80 and
// 160 samples, block energies and block dot products, the scaling of a
// 32-bit vector to 16 bits and the saturating doubling. Generic forms here
// (they define every result); the SSSE3 to AVX builds are declared below and
// give the same results bit for bit.
//
// None checks its arguments. Pure functions of caller memory.
#ifndef CODEC_G729_KERNELS_SPARE_KERNELS_H_
#define CODEC_G729_KERNELS_SPARE_KERNELS_H_

#include <cstdint>

#include "codec/g729/status.h"

namespace g729 {

// Phases c_q[0..9], q = 0..6, of the 61-tap one-sixth-sample interpolation
// filter (Q15); its even taps are the G.729 adaptive-codebook filter.
extern const int16_t G729InterpFilterSixth[7][10];

// Adaptive-codebook vector at delay T0 + fraction, written in place at
// exc[0..L-1]: the fraction in sixths (thirds when `thirds` is non-zero).
// Output j = low16((sum + 2^14) >> 15) of the 20 taps around exc[j - T0],
// each stored before the next is formed. No saturation. A fraction of a
// whole sample or more moves the integer delay (see G729FractionalDelayPhase):
// the window is exc[j + base - 9 .. j + base + 10], which must be readable.
void G729FractionalDelay6(int16_t* exc, int16_t t0, int16_t frac, int16_t thirds, int32_t len);

// The filter phase p (0..6) and window base of the one-sixth interpolation:
// p = -frac (or -2 frac with thirds), base = -T0; a negative p down to -6
// borrows one sample (p + 6, base - 1). A p outside -6..6 has its whole
// samples moved into the base first, so the phase always names one of the
// seven rows of G729InterpFilterSixth.
namespace {  // internal: each unit, generic or built for a processor level, has its own copy
inline void G729FractionalDelayPhase(int16_t t0, int16_t frac, int16_t thirds, int32_t* phase,
                                     int32_t* base) {
  int32_t p = thirds != 0 ? -2 * static_cast<int32_t>(frac) : -static_cast<int32_t>(frac);
  int32_t b = -static_cast<int32_t>(t0);
  if (p > 6 || p < -6) {
    const int32_t whole = p >= 0 ? p / 6 : -((-p + 5) / 6);  // floor(p / 6)
    p -= 6 * whole;
    b += whole;
  }
  if (p < 0) {
    p += 6;
    b -= 1;
  }
  *phase = p;
  *base = b;
}
}  // namespace

// r[k] = 2 sum_{i < L} x[i] y[i + k] modulo 2^32 for k = 0 .. count - 1 (an
// odd count computes its last lag too; count <= 0 writes nothing); L = 80 or 160.
void G729ForwardCorrelation80(const int16_t* x, const int16_t* y, int32_t* r, int32_t count);
void G729ForwardCorrelation160(const int16_t* x, const int16_t* y, int32_t* r, int32_t count);

// out[k] = sum of squares of src[64k .. 64k + 63] modulo 2^32, k < n. The
// block kernels below write nothing for n <= 0.
void VecBlockEnergy64(const int16_t* src, int32_t* out, int32_t n);
// out[k] = sat32(L + H): L, H the wrapping sums of a[i] b[64k + i] over the i
// with i mod 8 in 0..3 and in 4..7; k < n.
void VecBlockDot64Sat(const int16_t* a, const int16_t* b, int32_t* out, int32_t n);
// The same over blocks of 20 with i mod 4 in {0, 1} and {2, 3}.
void VecBlockDot20Sat(const int16_t* a, const int16_t* b, int32_t* out, int32_t n);
// dst[i] = the rounded high half of src[i] 2^s, s the shift that brings the
// largest magnitude (not counting -2^31) into 2^30 .. 2^31 - 1 (0 when it is
// 0 or already there); n <= 0 writes nothing.
void VecNormalize32To16(const int32_t* src, int16_t* dst, int32_t n);
// x[i] = sat32(2 x[i]).
void VecDouble32Sat(int32_t* x, int32_t n);

// The whole autocorrelation of one LPC-analysis attempt: E = sum x[i]^2 of
// the n samples; status 12 (nothing written) when E >= 2^30. Otherwise
// r0 = 2E + 1, *normOut = the shift that brings r0 into 2^30 .. 2^31 - 1,
// r[0] = r0 << norm and r[k] = (2 s(k)) << norm modulo 2^32 for k = 1..m-1,
// s(k) = sum_j x[j] x[j + k] modulo 2^32; status 0. Needs n >= 8, m >= 2 and
// n - (m - 1) >= 4.
PrimitiveStatus G729AutocorrelationNormalized(const int16_t* x, int32_t n, int32_t* r, int32_t m,
                                              int32_t* normOut);

#define G729_DECLARE_AUTOCORRELATION_VARIANTS(S)                                              \
  PrimitiveStatus G729AutocorrelationNormalizedMmx##S(const int16_t* x, int32_t n, int32_t* r, \
                                                      int32_t m, int32_t* normOut)
G729_DECLARE_AUTOCORRELATION_VARIANTS(_SSE2);
G729_DECLARE_AUTOCORRELATION_VARIANTS(_SSE3);
G729_DECLARE_AUTOCORRELATION_VARIANTS(_SSSE3);
G729_DECLARE_AUTOCORRELATION_VARIANTS(_SSE41);
G729_DECLARE_AUTOCORRELATION_VARIANTS(_AVX);
#undef G729_DECLARE_AUTOCORRELATION_VARIANTS
// The 128-bit form (SSE2, SSE3, SSSE3): x 16-byte aligned.
PrimitiveStatus G729AutocorrelationNormalized_SSE2(const int16_t* x, int32_t n, int32_t* r,
                                                   int32_t m, int32_t* normOut);
PrimitiveStatus G729AutocorrelationNormalized_SSE3(const int16_t* x, int32_t n, int32_t* r,
                                                   int32_t m, int32_t* normOut);
PrimitiveStatus G729AutocorrelationNormalized_SSSE3(const int16_t* x, int32_t n, int32_t* r,
                                                    int32_t m, int32_t* normOut);

// Pulse-pair search of the 5-track codebook: all 8 x 8 positions of the row
// track tracks[0] and the column track tracks[1], maximising sq / alp2 by
// cross-multiplication against a best pair that starts at (-1, 1); ties keep
// the first in row-major order. Writes *ix, *iy and *alp (the chosen pair's
// energy); *ps is read only. Without any improvement: *alp = 1 and the track
// starts themselves.
void G729TrackSearchKernel(const int16_t* tracks, const int16_t* ps, int16_t* alp, int16_t* ix,
                           int16_t* iy, const int16_t* dn, const int16_t* corX, const int16_t* corY,
                           const int16_t* rr);
// Pulse-pair search on 32-bit correlations, continuing the caller's best
// pair (*bestSq, *bestAlp): returns 1 and writes the new best pair, the
// column position b0 + 5j and the row position a0 + 5i when a candidate
// improves it; else 0 and writes nothing.
int32_t G729MatrixPairSearchKernel(const int16_t* dn, const int32_t* diagA, const int32_t* cross,
                                   const int32_t* diagB, int32_t a0, int32_t b0, int16_t* column,
                                   int16_t* row, int16_t* bestSq, int16_t* bestAlp);

// Shared steps of the two pair searches: the criterion, the Q15 square and
// the matrix search's energy sat16((2 cross + diagB + diagA) >> 4).
bool G729PairImproves(int16_t sq, int16_t alp, int16_t bestSq, int16_t bestAlp);
int16_t G729SquareQ15(int16_t v);
int16_t G729MatrixPairEnergy(int32_t cross, int32_t diagA, int32_t diagB);

#define G729_TRACK_SEARCH_ARGS                                                                 \
  const int16_t *tracks, const int16_t *ps, int16_t *alp, int16_t *ix, int16_t *iy,            \
      const int16_t *dn, const int16_t *corX, const int16_t *corY, const int16_t *rr
#define G729_MATRIX_PAIR_ARGS                                                                  \
  const int16_t *dn, const int32_t *diagA, const int32_t *cross, const int32_t *diagB,         \
      int32_t a0, int32_t b0, int16_t *column, int16_t *row, int16_t *bestSq, int16_t *bestAlp
void G729TrackSearchKernel_SSE41(G729_TRACK_SEARCH_ARGS);
void G729TrackSearchKernel_AVX(G729_TRACK_SEARCH_ARGS);
void G729TrackSearchKernelMmx_AVX(G729_TRACK_SEARCH_ARGS);
int32_t G729MatrixPairSearchKernel_SSSE3(G729_MATRIX_PAIR_ARGS);
int32_t G729MatrixPairSearchKernel_SSE41(G729_MATRIX_PAIR_ARGS);
int32_t G729MatrixPairSearchKernel_AVX(G729_MATRIX_PAIR_ARGS);
int32_t G729MatrixPairSearchKernelMmx_AVX(G729_MATRIX_PAIR_ARGS);
#undef G729_TRACK_SEARCH_ARGS
#undef G729_MATRIX_PAIR_ARGS

// Filtered excitation of five consecutive lags over 60 samples: row 4 =
// low16((sum_{j<=n} a[4 + j] h[n - j] + 2^14) >> 15), n < 60, no saturation;
// rows 3..0 by the recursion out[k][0] = (a[k] + 2) >> 2, out[k][j] =
// sat16(rq(a[k], h[j]) + out[k + 1][j - 1]), rq the rounded Q15 product.
// out: five rows of 64 words, words 60..63 written 0. t: the reversed-tap
// table (entry m = h[m], h[m - 1], .., h[m - 7], zero below h[0]), which the
// processor builds read for row 4; the generic form works from h alone.
void G729FiveLagFilteredExcitation(const int16_t* h, const int16_t* a, const int16_t* t,
                                   int16_t* out);
// Builds the reversed-tap table of 60 entries of 8 words.
void G729FiveLagTapTable(const int16_t* h, int16_t* t);
void G729FiveLagFilteredExcitation_SSSE3(const int16_t* h, const int16_t* a, const int16_t* t,
                                         int16_t* out);
void G729FiveLagFilteredExcitation_SSE41(const int16_t* h, const int16_t* a, const int16_t* t,
                                         int16_t* out);
void G729FiveLagFilteredExcitation_AVX(const int16_t* h, const int16_t* a, const int16_t* t,
                                       int16_t* out);

// ---- Uncalled members of the lag-correlation, convolution and lag-search
// families. Each processor build gives the generic form's result.

// r[k] = (sum_{j < n - k} x[j] x[j + k] modulo 2^32) << shift, the low 32 bits
// (0 for a shift of 32 or more), k = 1 .. m - 1; r[0] is not written. Needs
// m >= 2 and n - (m - 1) >= 4.
void G729AutocorrelationLagsShift(const int16_t* x, int32_t* r, int32_t shift, int32_t m, int32_t n);
// r[k] = 2 sum_{j < n} x[j] y[j + k] modulo 2^32, k < m (m >= 1).
void G729CrossCorrForward(const int16_t* x, const int16_t* y, int32_t n, int32_t* r, int32_t m);
// The same correlations with the products added in the order j = 0 .. n - 1
// to a sum that saturates to 32 bits after every addition; r[k] =
// sat32(2 sum).
void G729CrossCorrForwardSat(const int16_t* x, const int16_t* y, int32_t n, int32_t* r, int32_t m);
// y[i] = low16(acc[i] >> (s mod 32)), acc[i] = sum_{k <= i} x[k] h[i - k]
// modulo 2^32, i < len (len >= 1).
void G729ConvolveDirect(const int16_t* x, const int16_t* h, int16_t* y, int32_t len, int32_t s);
// y32[i] = acc[i] as above, unshifted.
void G729ConvolveDirect32(const int16_t* x, const int16_t* h, int32_t* y32, int32_t len);
// y[i] = low16(((2 sum_{k < taps} c[k] sig[i - k]) modulo 2^32 + r) >> (s mod
// 32)), r = 2^(s - 1) (0 for s = 0), i < len; sig[-(taps - 1) ..] is read.
void G729FirRound(const int16_t* c, const int16_t* sig, int32_t taps, int16_t* y, int32_t len,
                  int32_t s);
// Forward lag maximum: f(L) = sum_{j < len} x[j] x[j + L] modulo 2^32 for L =
// lagMin .. lagMax, doubled with saturation; the smallest lag of the largest
// doubled value (an empty range gives 0x80000000 and lag 0).
void G729LagMaxCorrelationForward(const int16_t* x, int32_t lagMin, int32_t lagMax, int32_t len,
                                  int32_t* maxOut, int32_t* lagOut);
// Arg-max over the values p[-L] of the lags L = b down to a (b - a >= 8) in
// four lanes, lag b - i in lane i mod 4, a lane taking a value at least as
// large as its maximum (ties to the smaller lag): the lanes' lags and maxima
// after the first b - a - ((b - a) mod 4) values go to elements 0 .. 3 of
// lags and values; lane 0 then goes on alone over the last ((b - a) mod 4) +
// 1 values (down to lag a), its result in element 4.
void G729LagArgMax(const int32_t* p, int32_t a, int32_t b, int32_t* lags, int32_t* values);

#define G729_DECLARE_OLDER_SPARE_VARIANTS(S)                                                    \
  void G729AutocorrelationLagsShift##S(const int16_t* x, int32_t* r, int32_t shift, int32_t m,  \
                                       int32_t n);                                             \
  void G729CrossCorrForward##S(const int16_t* x, const int16_t* y, int32_t n, int32_t* r,       \
                               int32_t m, void* scratch);                                      \
  void G729CrossCorrForwardSat##S(const int16_t* x, const int16_t* y, int32_t n, int32_t* r,    \
                                  int32_t m, void* scratch);                                   \
  void G729ConvolveDirect##S(const int16_t* x, const int16_t* h, int16_t* y, int32_t len,       \
                             int32_t s);                                                       \
  void G729ConvolveDirect32##S(const int16_t* x, const int16_t* h, int32_t* y32, int32_t len);  \
  void G729FirRound##S(const int16_t* c, const int16_t* sig, int32_t taps, int16_t* y,          \
                       int32_t len, int32_t s)
G729_DECLARE_OLDER_SPARE_VARIANTS(_SSE2);
G729_DECLARE_OLDER_SPARE_VARIANTS(_SSE3);
#undef G729_DECLARE_OLDER_SPARE_VARIANTS
#define G729_DECLARE_FORWARD_LAG_MAX(S)                                                         \
  void G729LagMaxCorrelationForward##S(const int16_t* x, int32_t lagMin, int32_t lagMax,        \
                                       int32_t len, int32_t* maxOut, int32_t* lagOut)
G729_DECLARE_FORWARD_LAG_MAX(_SSE2);
G729_DECLARE_FORWARD_LAG_MAX(_SSE3);
G729_DECLARE_FORWARD_LAG_MAX(_SSSE3);
G729_DECLARE_FORWARD_LAG_MAX(_SSE41);
G729_DECLARE_FORWARD_LAG_MAX(_AVX);
#undef G729_DECLARE_FORWARD_LAG_MAX
void G729LagArgMax_SSE41(const int32_t* p, int32_t a, int32_t b, int32_t* lags, int32_t* values);

// The matrix of the two-pulse search (G729SearchMatrixBuild, entries 0 ..
// 551) from the response as 40 32-bit words, two products a multiply-add: a
// word's high half, zero in the words the search prepares, would enter the
// products as a second factor pair. AVX block only; nothing calls it.
void G729SearchMatrixBuildMmx_AVX(const int32_t* words, int32_t* rr);
void G729LagArgMax_AVX(const int32_t* p, int32_t a, int32_t b, int32_t* lags, int32_t* values);

// The bodies of these kernels, shared by the generic and processor forms
// (the correlations take the build's dot product: Dot(a, b, n) = sum of
// a[i] b[i] modulo 2^32). Internal linkage on purpose: each translation unit
// keeps its own copy.
namespace spare {
namespace {

inline int32_t DoubledSat(uint32_t f) {
  const int32_t v = static_cast<int32_t>(f);
  return v > 0x3FFFFFFF ? 0x7FFFFFFF : (v < -0x40000000 ? static_cast<int32_t>(0x80000000u) : 2 * v);
}

template <typename Dot>
inline void AutocorrelationLagsShift(const int16_t* x, int32_t* r, int32_t shift, int32_t m, int32_t n,
                                     Dot dot) {
  for (int32_t k = 1; k < m; ++k) {
    const uint32_t sum = n > k ? dot(x, x + k, n - k) : 0u;
    r[k] = shift >= 32 ? 0 : static_cast<int32_t>(shift <= 0 ? sum : sum << shift);
  }
}

template <typename Dot>
inline void CrossCorrForward(const int16_t* x, const int16_t* y, int32_t n, int32_t* r, int32_t m,
                             Dot dot) {
  for (int32_t k = 0; k < m; ++k) r[k] = static_cast<int32_t>(2u * dot(x, y + k, n));
}

inline void CrossCorrForwardSat(const int16_t* x, const int16_t* y, int32_t n, int32_t* r, int32_t m) {
  for (int32_t k = 0; k < m; ++k) {
    int64_t sum = 0;
    for (int32_t j = 0; j < n; ++j) {
      sum += static_cast<int32_t>(x[j]) * y[j + k];
      sum = sum > 0x7FFFFFFF ? 0x7FFFFFFF : (sum < -0x7FFFFFFF - 1 ? -0x7FFFFFFF - 1 : sum);
    }
    const int64_t doubled = 2 * sum;
    r[k] = static_cast<int32_t>(doubled > 0x7FFFFFFF ? 0x7FFFFFFF
                                                     : (doubled < -0x7FFFFFFF - 1 ? -0x7FFFFFFF - 1 : doubled));
  }
}

inline uint32_t ConvolutionSum(const int16_t* x, const int16_t* h, int32_t i) {
  uint32_t acc = 0;
  for (int32_t k = 0; k <= i; ++k) acc += static_cast<uint32_t>(static_cast<int32_t>(x[k]) * h[i - k]);
  return acc;
}

inline void ConvolveDirect(const int16_t* x, const int16_t* h, int16_t* y, int32_t len, int32_t s) {
  for (int32_t i = 0; i < len; ++i) {
    y[i] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(ConvolutionSum(x, h, i)) >> (s & 31)));
  }
}

inline void ConvolveDirect32(const int16_t* x, const int16_t* h, int32_t* y32, int32_t len) {
  for (int32_t i = 0; i < len; ++i) y32[i] = static_cast<int32_t>(ConvolutionSum(x, h, i));
}

inline void FirRound(const int16_t* c, const int16_t* sig, int32_t taps, int16_t* y, int32_t len,
                     int32_t s) {
  const uint32_t rounding = s >= 1 ? uint32_t{1} << ((s - 1) & 31) : 0u;
  for (int32_t i = 0; i < len; ++i) {
    uint32_t acc = 0;
    for (int32_t k = 0; k < taps; ++k) acc += static_cast<uint32_t>(static_cast<int32_t>(c[k]) * sig[i - k]);
    y[i] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(2u * acc + rounding) >> (s & 31)));
  }
}

template <typename Dot>
inline void LagMaxCorrelationForward(const int16_t* x, int32_t lagMin, int32_t lagMax, int32_t len,
                                     int32_t* maxOut, int32_t* lagOut, Dot dot) {
  // The first lag holds the place from the start: ties go to the smaller
  // lag, also when every value saturates to -2^31 (an empty range keeps 0).
  int32_t best = static_cast<int32_t>(0x80000000u), bestLag = lagMin <= lagMax ? lagMin : 0;
  for (int32_t lag = lagMin; lag <= lagMax; ++lag) {
    const int32_t v = DoubledSat(len > 0 ? dot(x, x + lag, len) : 0u);
    if (v > best) {
      best = v;
      bestLag = lag;
    }
  }
  *maxOut = best;
  *lagOut = bestLag;
}

inline void LagArgMax(const int32_t* p, int32_t a, int32_t b, int32_t* lags, int32_t* values) {
  int32_t most[4], at[4];
  for (int32_t lane = 0; lane < 4; ++lane) {
    most[lane] = static_cast<int32_t>(0x80000000u);
    at[lane] = b;
  }
  const int32_t span = b - a;
  const int32_t grouped = span - span % 4;
  for (int32_t i = 0; i < grouped; ++i) {
    const int32_t lag = b - i;
    const int32_t v = p[-lag];
    if (v >= most[i % 4]) {
      most[i % 4] = v;
      at[i % 4] = lag;
    }
  }
  for (int32_t lane = 0; lane < 4; ++lane) {
    lags[lane] = at[lane];
    values[lane] = most[lane];
  }
  for (int32_t lag = b - grouped; lag >= a; --lag) {
    if (p[-lag] >= most[0]) {
      most[0] = p[-lag];
      at[0] = lag;
    }
  }
  lags[4] = at[0];
  values[4] = most[0];
}

}  // namespace
}  // namespace spare

#define G729_DECLARE_SPARE_VARIANTS(S)                                                        \
  void G729FractionalDelay6##S(int16_t* exc, int16_t t0, int16_t frac, int16_t thirds,        \
                               int32_t len);                                                  \
  void VecBlockEnergy64##S(const int16_t* src, int32_t* out, int32_t n, void* scratch);       \
  void VecBlockDot64Sat##S(const int16_t* a, const int16_t* b, int32_t* out, int32_t n,       \
                           void* scratch);                                                    \
  void VecBlockDot20Sat##S(const int16_t* a, const int16_t* b, int32_t* out, int32_t n);      \
  void VecNormalize32To16##S(const int32_t* src, int16_t* dst, int32_t n);                    \
  void VecDouble32Sat##S(int32_t* x, int32_t n)
G729_DECLARE_SPARE_VARIANTS(_SSSE3);
G729_DECLARE_SPARE_VARIANTS(_SSE41);
G729_DECLARE_SPARE_VARIANTS(_AVX);
#undef G729_DECLARE_SPARE_VARIANTS

// The matrix body of the 5-track search (G729TrackCorrSums in
// multirate_kernels.h) on 128-bit registers and, as the Mmx forms, on 64-bit
// accesses; same diag and sums bit for bit. No alignment needed; the Mmx
// forms read exactly the 40 words.
#define G729_DECLARE_TRACK_SUMS(S)                                                           \
  void G729TrackCorrSums##S(const int32_t* words, int16_t* diag, int32_t* sums);             \
  void G729TrackCorrSumsMmx##S(const int32_t* words, int16_t* diag, int32_t* sums)
G729_DECLARE_TRACK_SUMS(_SSSE3);
G729_DECLARE_TRACK_SUMS(_SSE41);
G729_DECLARE_TRACK_SUMS(_AVX);
#undef G729_DECLARE_TRACK_SUMS

// x 16-byte aligned.
void G729ForwardCorrelation80_SSE41(const int16_t* x, const int16_t* y, int32_t* r, int32_t count);
void G729ForwardCorrelation80_AVX(const int16_t* x, const int16_t* y, int32_t* r, int32_t count);
void G729ForwardCorrelation160_SSE41(const int16_t* x, const int16_t* y, int32_t* r, int32_t count);
void G729ForwardCorrelation160_AVX(const int16_t* x, const int16_t* y, int32_t* r, int32_t count);

}  // namespace g729

#endif  // CODEC_G729_KERNELS_SPARE_KERNELS_H_
