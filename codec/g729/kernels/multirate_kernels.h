// Kernels of the 6.4 and 11.8 kbit/s modes of the multi-rate coder: the
// windowing and lag correlations of the backward-adaptive LPC analysis, the
// correlation matrix of the two-pulse codebook, and the normalisation,
// strided correlations, track-pair searches and code-vector packing of the
// five-track codebooks.
//
// Generic forms. Kernels check nothing unless a line says so (the primitives
// that call them have checked their arguments); all are re-entrant, keep no
// state and allocate nothing.
#ifndef CODEC_G729_KERNELS_MULTIRATE_KERNELS_H_
#define CODEC_G729_KERNELS_MULTIRATE_KERNELS_H_

#include <cstdint>

#include "codec/g729/status.h"

namespace g729 {

// ---- Windowed autocorrelation -------------------------------------------------

// dst[i] = low 16 bits of (a[i]*b[i]) >> shift (arithmetic, no rounding),
// i < count; count <= 0 writes nothing. shift 0..31.
void VecMulShift16(const int16_t* a, const int16_t* b, int16_t* dst, int32_t count, int32_t shift);

// r[k] = sum over j < n of x[j]*x[j-k], exact and saturated to 32 bits, for
// k < m (reads x[-(m-1)..n-1]); n <= 0 gives zeros, m <= 0 writes nothing.
void G729LagCorrelation(const int16_t* x, int32_t n, int32_t* r, int32_t m);

// Lag correlations of one block of the windowed signal (lags 0..lags-1).
void G729WindowedAutocorrelationKernel(const int16_t* x, int32_t count, int32_t* r, int32_t lags);

// ---- Target correlation --------------------------------------------------------

// d[i] = (sum over j < len-i of x[i+j]*h[j], wrapping) >> shift, or << -shift
// (wrapping) for a negative shift. Checks: h, x or d null -8; len <= 0 -6.
PrimitiveStatus G729BackwardCorrelation(const int16_t* h, const int16_t* x, int32_t len, int32_t* d,
                                        int32_t shift);

// dst[i] = sat16((src[i] + 2^(shift-1)) >> shift) for shift > 0 (the rounding
// addition wraps), sat16(src[i] << -shift) (wrapping shift) otherwise.
void G729RoundShift32To16(const int32_t* src, int16_t* dst, int32_t len, int32_t shift);

// ---- Two-pulse codebook ----------------------------------------------------------

// Signs and magnitudes of the 40 correlations of the two-pulse search:
// signs[i] = -1 where d[i] < 0, else +1 (0 gives +1); magnitudes[i] = |d[i]|
// kept to 16 bits (-32768 stays -32768). The processor builds
// (G729SignSplitKernel_SSE2 ... _AVX) store 16 bytes at a time from SSSE3 on
// and need both outputs 16-byte aligned; d may start at any even address.
void G729SignSplitKernel(const int16_t* d, int16_t* signs, int16_t* magnitudes);

// Correlations of the (already scaled) response between the pulse positions
// of the two-pulse search, written into entries 0..551 of rr: the 40 pulse
// energies (entry 8t + k for position 5k + t), then eight 8x8 row-major
// blocks for the track pairs (0,1) (1,1) (0,3) (3,4) (1,2) (1,3) (1,4) (2,3).
// Sums wrap modulo 2^32. Entries 552..615 are not touched.
void G729SearchMatrixBuild(const int16_t* h, int32_t* rr);

// Scales h by its energy (zero below 32768, halved when energy >> 15 is above
// 32000, else shifted left by (Norm32(energy) - 1) >> 1) and builds the
// matrix of G729SearchMatrixBuild from it. Always returns 0.
int32_t G729PulsePairCorrMatrix(const int16_t* h, int32_t* rr);

// Block of each (row track, column track) pair of that matrix, -1 where no
// block holds it.
inline constexpr int8_t kG729PairBlockOf[5][5] = {{-1, 0, -1, 2, -1},
                                                  {-1, 1, 4, 5, 6},
                                                  {-1, -1, -1, 7, -1},
                                                  {-1, -1, -1, -1, 3},
                                                  {-1, -1, -1, -1, -1}};

// Writes v, the correlation of the positions 39 - n - dist and 39 - n (the
// sum of the products of the response up to the term n at that distance),
// into its entries of the matrix of G729SearchMatrixBuild.
namespace {  // internal: each unit, generic or built for a processor level, has its own copy
inline void G729SearchMatrixStore(int32_t* rr, int32_t dist, int32_t n, int32_t v) {
  const int32_t p = 39 - n - dist;
  const int32_t q = 39 - n;
  if (dist == 0) {
    rr[8 * (p % 5) + p / 5] = v;
    if (p % 5 == 1) rr[40 + 64 * 1 + 9 * (p / 5)] = v;
    return;
  }
  const int32_t b1 = kG729PairBlockOf[p % 5][q % 5];
  if (b1 >= 0) rr[40 + 64 * b1 + 8 * (p / 5) + q / 5] = v;
  const int32_t b2 = kG729PairBlockOf[q % 5][p % 5];
  if (b2 >= 0) rr[40 + 64 * b2 + 8 * (q / 5) + p / 5] = v;
}
}  // namespace

// ---- Five-track codebooks --------------------------------------------------------

// Pulse energies and neighbouring-track correlations of the normalised
// response hs: diag[8t + m] = (0x8000 + sum of hs[i]^2, i <= 39 - p) >> 16 for
// p = t + 5m; cross[64k + 8i + j] = low 16 bits of (0x4000 + correlation of
// positions k + 5i and ((k + 1) mod 5) + 5j) >> 15. Sums wrap.
void G729TrackCorrMatrix(const int16_t* hs, int16_t* diag, int16_t* cross);

// The matrix body of G729TrackCorrMatrix on the response as 40 32-bit words
// (the sample in the low half, 0 in the high half): diag as there, and
// sums[64k + 8i + j] the 32-bit 0x4000 + correlation of the two positions
// before the shift (wrapping).
// The processor builds (spare_kernels.h) give the same values.
void G729TrackCorrSums(const int32_t* words, int16_t* diag, int32_t* sums);

// Folds the pulse signs into the cross blocks: the row's vector is signNeg
// when sign of the row position is negative, else sign; each entry becomes
// low 16 bits of (entry * vector[column position]) >> 15.
void G729TrackCorrMatrixApplySigns(int16_t* cross, const int16_t* sign, const int16_t* signNeg);

// Normalises h to an energy of about 2^25 into hs (and its negation hsNeg),
// then fills diag (40) and the signed cross blocks (320).
void G729TrackNormalize(const int16_t* h, const int16_t* sign, const int16_t* signNeg, int16_t* hs,
                        int16_t* hsNeg, int16_t* diag, int16_t* cross);

// out[k] = low 16 bits of ((sum over j < n - k*step of x[j]*y[k*step + j]
// + rnd) >> shift), sums wrapping, rnd = 2^(shift-1) (0 for shift 0);
// k < count. shift 0..31.
void G729StridedCorrelation(const int16_t* x, const int16_t* y, int32_t n, int32_t step, int16_t* out,
                            int32_t count, int32_t shift);

// Code vector (4096 per pulse), filtered code vector (hr = h >> 1 per pulse,
// saturating) and the pair word of every track for ten pulses.
void G729BuildTrackCodevector(const int16_t* positions, const int16_t* sign, const int16_t* hr,
                              int16_t* code, int16_t* y, int16_t* words);

// Track-pair searches of ten and twelve pulses. d (40, scaled target
// correlation) is sign-adjusted in place; res is the long-term-prediction
// residual; h the impulse response. Writes code, y and the five index words.
void G729TrackPairSearch10(int16_t* d, const int16_t* res, const int16_t* h, int16_t* code, int16_t* y,
                           int16_t* index);
void G729TrackPairSearch12(int16_t* d, const int16_t* res, const int16_t* h, int16_t* code, int16_t* y,
                           int16_t* index);
// The search stage of a build (track_search_core.h).
using G729TrackPairStageFn = void (*)(int32_t pulses, int16_t* d, const int16_t* res,
                                      const int16_t* h, int16_t* best, int16_t* sign,
                                      int16_t* signNeg);
// The search stage itself (the generic build): the best positions of
// `pulses` pulses and the signs.
void G729TrackPairStage(int32_t pulses, int16_t* d, const int16_t* res, const int16_t* h,
                        int16_t* best, int16_t* sign, int16_t* signNeg);
// A whole search of a build: ten pulses (pulses 10) or twelve (any other).
using G729TrackPairSearchFn = void (*)(int16_t* d, const int16_t* res, const int16_t* h,
                                       int16_t* code, int16_t* y, int16_t* index);
// Builds of G729TrackNormalize, G729StridedCorrelation and
// G729BuildTrackCodevector (multirate_search_variants.h gives them by slot).
using G729TrackNormalizeFn = void (*)(const int16_t* h, const int16_t* sign, const int16_t* signNeg,
                                      int16_t* hs, int16_t* hsNeg, int16_t* diag, int16_t* cross);
using G729StridedCorrelationFn = void (*)(const int16_t* x, const int16_t* y, int32_t n,
                                          int32_t step, int16_t* out, int32_t count,
                                          int32_t shift);
using G729BuildTrackCodevectorFn = void (*)(const int16_t* positions, const int16_t* sign,
                                            const int16_t* hr, int16_t* code, int16_t* y,
                                            int16_t* words);

}  // namespace g729

#endif  // CODEC_G729_KERNELS_MULTIRATE_KERNELS_H_
