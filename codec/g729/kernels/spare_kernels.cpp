// Generic forms of the kernels no frame function calls.
#include "codec/g729/kernels/spare_kernels.h"

#include "codec/g729/basic_ops.h"

namespace g729 {

// Row 6 is row 0 moved down one tap with a zero at the end, so rows p and 6 - p together give the
// 20 taps on the two sides of the interpolated point. At p = 0 the taps add up to 32723, just
// under one in Q15.
const int16_t G729InterpFilterSixth[7][10] = {
    {29443, 3143, -2783, 2259, -1666, 1099, -634, 308, -120, 34},
    {28346, -1352, -672, 1170, -1147, 904, -602, 340, -163, 73},
    {25207, -4402, 1211, 0, -464, 550, -451, 296, -165, 91},
    {20449, -5865, 2536, -1001, 218, 135, -231, 198, -132, 89},
    {14701, -5850, 3130, -1652, 756, -245, 0, 78, -79, 70},
    {8693, -4673, 2991, -1868, 1060, -514, 191, -36, -19, 38},
    {3143, -2783, 2259, -1666, 1099, -634, 308, -120, 34, 0}};

namespace {

// Multiplying as unsigned keeps the low 32 bits of the signed product and lets the sums wrap,
// where signed overflow would be undefined.
inline uint32_t Product(int32_t a, int32_t b) { return static_cast<uint32_t>(a) * static_cast<uint32_t>(b); }

void ForwardCorrelation(const int16_t* x, const int16_t* y, int32_t* r, int32_t count, int32_t len) {
  for (int32_t k = 0; k < count; ++k) {
    uint32_t s = 0;
    for (int32_t i = 0; i < len; ++i) s += Product(x[i], y[i + k]);
    r[k] = static_cast<int32_t>(2u * s);
  }
}

// sat32 of the two wrapping half sums of a block.
int32_t BlockDotSat(const int16_t* a, const int16_t* b, int32_t len, int32_t period) {
  uint32_t lo = 0, hi = 0;
  for (int32_t i = 0; i < len; ++i) {
    if (i % period < period / 2) {
      lo += Product(a[i], b[i]);
    } else {
      hi += Product(a[i], b[i]);
    }
  }
  // Each half wraps by itself and only their joint sum saturates, so the split is part of the
  // result: halves of 0x60000000 each give 0x7FFFFFFF, where one wrapping sum would turn negative.
  return Sat32(static_cast<int64_t>(static_cast<int32_t>(lo)) + static_cast<int32_t>(hi));
}

}  // namespace

// Does the candidate (sq, alp) beat the best pair? -bestSq is negated in 16
// bits (-32768 stays), the products exact, their sum modulo 2^32.
bool G729PairImproves(int16_t sq, int16_t alp, int16_t bestSq, int16_t bestAlp) {
  const int16_t neg = bestSq == kMin16 ? static_cast<int16_t>(kMin16) : static_cast<int16_t>(-bestSq);
  // For positive energies this is sq / alp > bestSq / bestAlp without a division. The strict
  // comparison lets the earlier pair keep a tie.
  return static_cast<int32_t>(Product(alp, neg) + Product(sq, bestAlp)) > 0;
}

// An input of -32768 squares to 32768 in Q15, which wraps to -32768; this is how a best square can
// reach the special case in G729PairImproves.
int16_t G729SquareQ15(int16_t v) { return Wrap16((static_cast<int32_t>(v) * v) >> 15); }

void G729TrackSearchKernel(const int16_t* tracks, const int16_t* ps, int16_t* alp, int16_t* ix,
                           int16_t* iy, const int16_t* dn, const int16_t* corX, const int16_t* corY,
                           const int16_t* rr) {
  const int32_t tx = tracks[0], ty = tracks[1];
  // Against (-1, 1) the test reduces to sq + alp > 0, so even a zero square with a positive energy
  // takes the first place.
  int16_t bestSq = -1, bestAlp = 1;
  int32_t bi = 0, bj = 0;
  for (int32_t i = 0; i < 8; ++i) {
    const int16_t ps1 = Sat16(static_cast<int32_t>(dn[tx + 5 * i]) + *ps);
    // *alp is the starting energy for every row as well as the result, so it may be overwritten
    // only after both loops.
    const int16_t alp1 = Sat16(static_cast<int32_t>(corX[i]) + *alp);
    for (int32_t j = 0; j < 8; ++j) {
      // The row sum has already saturated before the column value joins: 30000 + 10000 - 5000
      // gives 27767, not 32767. The energy below depends on its order of additions in the same
      // way.
      const int16_t ps2 = Sat16(static_cast<int32_t>(dn[ty + 5 * j]) + ps1);
      const int16_t sq = G729SquareQ15(ps2);
      const int16_t alp2 = Sat16(static_cast<int32_t>(Sat16(static_cast<int32_t>(rr[8 * i + j]) + corY[j])) + alp1);
      if (G729PairImproves(sq, alp2, bestSq, bestAlp)) {
        bestSq = sq;
        bestAlp = alp2;
        bi = i;
        bj = j;
      }
    }
  }
  *ix = Wrap16(tx + 5 * bi);
  *iy = Wrap16(ty + 5 * bj);
  *alp = bestAlp;
}

int16_t G729MatrixPairEnergy(int32_t cross, int32_t diagA, int32_t diagB) {
  // The sum wraps at 32 bits before the shift, and saturation sees only the shifted value. With
  // cross 100 and diagonals 300 and 500 it is 1000 >> 4 = 62.
  const uint32_t sum = 2u * static_cast<uint32_t>(cross) + (static_cast<uint32_t>(diagB) + static_cast<uint32_t>(diagA));
  return Sat16(static_cast<int32_t>(sum) >> 4);
}

int32_t G729MatrixPairSearchKernel(const int16_t* dn, const int32_t* diagA, const int32_t* cross,
                                   const int32_t* diagB, int32_t a0, int32_t b0, int16_t* column,
                                   int16_t* row, int16_t* bestSq, int16_t* bestAlp) {
  int16_t sqBest = *bestSq, alpBest = *bestAlp;
  int32_t bi = -1, bj = -1;
  for (int32_t i = 0; i < 8; ++i) {
    for (int32_t j = 0; j < 8; ++j) {
      const int16_t ps = Sat16(static_cast<int32_t>(dn[b0 + 5 * j]) + dn[a0 + 5 * i]);
      const int16_t sq = G729SquareQ15(ps);
      const int16_t alp = G729MatrixPairEnergy(cross[8 * i + j], diagA[i], diagB[j]);
      if (G729PairImproves(sq, alp, sqBest, alpBest)) {
        sqBest = sq;
        alpBest = alp;
        bi = i;
        bj = j;
      }
    }
  }
  // A negative row index means no candidate won. Leaving before the writes keeps the caller's best
  // pair intact, so calls over several track pairs can be chained.
  if (bi < 0) return 0;
  *bestSq = sqBest;
  *bestAlp = alpBest;
  *column = Wrap16(b0 + 5 * bj);
  *row = Wrap16(a0 + 5 * bi);
  return 1;
}

void G729FiveLagTapTable(const int16_t* h, int16_t* t) {
  for (int32_t m = 0; m < 60; ++m) {
    // Entry 2, for example, is h[2], h[1], h[0] and five zeros.
    for (int32_t i = 0; i < 8; ++i) t[8 * m + i] = m - i >= 0 ? h[m - i] : 0;
  }
}

void G729FiveLagFilteredExcitation(const int16_t* h, const int16_t* a, const int16_t*, int16_t* out) {
  int16_t* row4 = out + 4 * 64;
  for (int32_t n = 0; n < 60; ++n) {
    uint32_t s = 0;
    for (int32_t j = 0; j <= n; ++j) s += Product(a[4 + j], h[n - j]);
    row4[n] = Wrap16(static_cast<int32_t>(s + 16384u) >> 15);
  }
  // Rows go downwards because row k extends row k + 1 by one sample: the sum for a + k at n is
  // a[k] h[n] plus the sum for a + k + 1 at n - 1. Rounding at every step makes these rows differ
  // from a convolution rounded once, as row 4 is.
  for (int32_t k = 3; k >= 0; --k) {
    int16_t* row = out + 64 * k;
    const int16_t* below = row + 64;
    // h[0] is not read here; the expression equals the rounded Q15 product for h[0] = 8192. For
    // a[k] = 10 both give 3.
    row[0] = static_cast<int16_t>((a[k] + 2) >> 2);
    for (int32_t j = 1; j < 60; ++j) {
      const int16_t rq = Wrap16((static_cast<int32_t>(a[k]) * h[j] + 16384) >> 15);
      row[j] = Sat16(static_cast<int32_t>(rq) + below[j - 1]);
    }
  }
  for (int32_t k = 0; k < 5; ++k) {
    for (int32_t j = 60; j < 64; ++j) out[64 * k + j] = 0;
  }
}

void G729FractionalDelay6(int16_t* exc, int16_t t0, int16_t frac, int16_t thirds, int32_t len) {
  int32_t p = 0, base = 0;
  // With t0 = 40, frac = 1 and no thirds, p = -1 becomes phase 5 and base -41: exc[j - 41] gets
  // weight 8693 and exc[j - 40] gets 28346, a delay of 40 1/6.
  G729FractionalDelayPhase(t0, frac, thirds, &p, &base);
  const int16_t* back = G729InterpFilterSixth[p];
  const int16_t* ahead = G729InterpFilterSixth[6 - p];
  // The order matters when the delay is shorter than the block: at base -41, output 31 already
  // reads output 0 as its newest sample.
  for (int32_t j = 0; j < len; ++j) {
    uint32_t sum = 0;
    for (int32_t i = 0; i < 10; ++i) {
      sum += Product(exc[j + base - i], back[i]);
      sum += Product(exc[j + base + 1 + i], ahead[i]);
    }
    exc[j] = Wrap16(static_cast<int32_t>(sum + 16384u) >> 15);
  }
}

void G729ForwardCorrelation80(const int16_t* x, const int16_t* y, int32_t* r, int32_t count) {
  ForwardCorrelation(x, y, r, count, 80);
}

void G729ForwardCorrelation160(const int16_t* x, const int16_t* y, int32_t* r, int32_t count) {
  ForwardCorrelation(x, y, r, count, 160);
}

void VecBlockEnergy64(const int16_t* src, int32_t* out, int32_t n) {
  const int32_t blocks = n;
  for (int32_t k = 0; k < blocks; ++k) {
    uint32_t s = 0;
    // Loud blocks wrap: 64 samples of -32768 sum to 2^36, which is stored as 0.
    for (int32_t i = 0; i < 64; ++i) s += Product(src[64 * k + i], src[64 * k + i]);
    out[k] = static_cast<int32_t>(s);
  }
}

void VecBlockDot64Sat(const int16_t* a, const int16_t* b, int32_t* out, int32_t n) {
  const int32_t blocks = n;
  // The same 64 words of a are matched against each successive block of b.
  for (int32_t k = 0; k < blocks; ++k) out[k] = BlockDotSat(a, b + 64 * k, 64, 8);
}

void VecBlockDot20Sat(const int16_t* a, const int16_t* b, int32_t* out, int32_t n) {
  const int32_t blocks = n;
  for (int32_t k = 0; k < blocks; ++k) out[k] = BlockDotSat(a, b + 20 * k, 20, 4);
}

void VecNormalize32To16(const int32_t* src, int16_t* dst, int32_t n) {
  int32_t m = 0;
  for (int32_t i = 0; i < n; ++i) {
    // -2^31 has no positive counterpart in 32 bits, so it is left out of the maximum; a vector
    // holding nothing else gets shift 0.
    if (src[i] != kMin32) {
      const int32_t a = src[i] < 0 ? -src[i] : src[i];
      if (a > m) m = a;
    }
  }
  const int32_t s = (m == 0 || m >= (1 << 30)) ? 0 : Norm32(m);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t v = src[i];
    if (s == 0) {
      // The cap keeps the rounding addition from overflowing, and the largest result is 32767.
      dst[i] = static_cast<int16_t>(((v > 0x7FFF7FFF ? 0x7FFF7FFF : v) + 32768) >> 16);
    } else if (s >= 16) {
      // No bits are lost here, so no rounding is needed: a maximum of 3 has shift 29 and becomes 3
      // << 13 = 24576.
      dst[i] = Wrap16(static_cast<int32_t>(static_cast<uint32_t>(v) << (s - 16)));
    } else {
      const int32_t r = 16 - s;
      // Rounding can carry past 16 bits: for a maximum of 2^27 - 1, s is 4 and r is 12, giving
      // 32768, which saturates to 32767.
      dst[i] = Sat16(static_cast<int32_t>(static_cast<uint32_t>(v) + (1u << (r - 1))) >> r);
    }
  }
}

PrimitiveStatus G729AutocorrelationNormalized(const int16_t* x, int32_t n, int32_t* r, int32_t m,
                                              int32_t* normOut) {
  int64_t e = 0;
  for (int32_t i = 0; i < n; ++i) e += static_cast<int64_t>(x[i]) * x[i];
  // Below this limit 2E + 1 is at most 2^31 - 1, so r0 fits; the check comes before any output is
  // written.
  if (e >= (int64_t{1} << 30)) return StatusOverflow;
  // The added 1 keeps r0 above zero for silence, where the shift is 30 and r[0] is 2^30.
  const int32_t r0 = static_cast<int32_t>(2 * e + 1);
  const int32_t norm = Norm32(r0);
  *normOut = norm;
  r[0] = r0 << norm;
  for (int32_t k = 1; k < m; ++k) {
    uint32_t s = 0;
    for (int32_t j = 0; j + k < n; ++j) s += Product(x[j], x[j + k]);
    // |s(k)| cannot exceed E (Cauchy-Schwarz), so the shifted value stays below r[0] in magnitude;
    // unsigned arithmetic keeps shifts of negative sums defined.
    r[k] = static_cast<int32_t>((2u * s) << norm);
  }
  return StatusOk;
}

void VecDouble32Sat(int32_t* x, int32_t n) {
  for (int32_t i = 0; i < n; ++i) x[i] = ShlSat32(x[i], 1);
}

namespace {

// Sum of a[i] b[i], i < n, modulo 2^32.
uint32_t ScalarDot(const int16_t* a, const int16_t* b, int32_t n) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += static_cast<uint32_t>(static_cast<int32_t>(a[i]) * b[i]);
  return sum;
}

}  // namespace

void G729AutocorrelationLagsShift(const int16_t* x, int32_t* r, int32_t shift, int32_t m, int32_t n) {
  spare::AutocorrelationLagsShift(x, r, shift, m, n, ScalarDot);
}

void G729CrossCorrForward(const int16_t* x, const int16_t* y, int32_t n, int32_t* r, int32_t m) {
  spare::CrossCorrForward(x, y, n, r, m, ScalarDot);
}

void G729CrossCorrForwardSat(const int16_t* x, const int16_t* y, int32_t n, int32_t* r, int32_t m) {
  // No dot product is passed, because saturating after each addition makes the result depend on
  // the order of the products.
  spare::CrossCorrForwardSat(x, y, n, r, m);
}

void G729ConvolveDirect(const int16_t* x, const int16_t* h, int16_t* y, int32_t len, int32_t s) {
  spare::ConvolveDirect(x, h, y, len, s);
}

void G729ConvolveDirect32(const int16_t* x, const int16_t* h, int32_t* y32, int32_t len) {
  spare::ConvolveDirect32(x, h, y32, len);
}

void G729FirRound(const int16_t* c, const int16_t* sig, int32_t taps, int16_t* y, int32_t len,
                  int32_t s) {
  // Unlike G729ConvolveDirect, this doubles the sum and adds half a step before shifting; s = 16
  // adds 32768.
  spare::FirRound(c, sig, taps, y, len, s);
}

void G729LagMaxCorrelationForward(const int16_t* x, int32_t lagMin, int32_t lagMax, int32_t len,
                                  int32_t* maxOut, int32_t* lagOut) {
  // Saturation can create ties: sums of 0x40000000 and 0x50000000 both double to 0x7FFFFFFF, and
  // the smaller lag stays.
  spare::LagMaxCorrelationForward(x, lagMin, lagMax, len, maxOut, lagOut, ScalarDot);
}

void G729LagArgMax(const int32_t* p, int32_t a, int32_t b, int32_t* lags, int32_t* values) {
  // With a = 20 and b = 30, lags 30 to 23 go round the four lanes and lane 0 alone takes 22 to 20.
  // Element 4 therefore covers lane 0 and the tail, and an overall maximum still needs elements 1
  // to 3.
  spare::LagArgMax(p, a, b, lags, values);
}

}  // namespace g729
