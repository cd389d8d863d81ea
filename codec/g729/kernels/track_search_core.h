// The track-pair search of the five-track codebook (ten or twelve pulses)
// written once over the steps each build supplies (Ops):
//
//   Ops::Energy(x, n, e)          *e = sum of x[i]^2, saturated to 2^31 - 1;
//   Ops::InvSqrt(v, n)            v[i] = 1/sqrt(v[i]) in Q30 (the inverse
//                                 square root of the comfort-noise code);
//   Ops::Zero(x, n), Ops::AddInPlace(src, dst, n), Ops::SubInPlace(src, dst, n)
//                                 (saturating);
//   Ops::ShiftLeft(src, s, dst, n), Ops::ShiftRight(src, s, dst, n) (the
//                                 16-bit vector shifts);
//   Ops::CorrSums(words, diag, sums) the matrix body of the response
//                                 (G729TrackCorrSums);
//   Ops::Convert(src, dst, n, s)  the build's VecConvert32To16Sat;
//   Ops::Normalize(...)           the build's G729TrackNormalize;
//   Ops::ApplySigns(cross, sign, signNeg) the build's
//                                 G729TrackCorrMatrixApplySigns;
//   Ops::Strided(x, y, n, out)    the build's G729StridedCorrelation with
//                                 step 5, eight positions and shift 15;
//   Ops::BuildCodevector(...)     the build's G729BuildTrackCodevector;
//   Ops::PairScores(ps1, alp1, dy, ycor, crossRow, sq, alp2)
//       for the eight positions of the second track of a stage:
//       ps2 = sat16(ps1 + dy[j]), sq[j] = (ps2 * ps2) >> 15 to 16 bits and
//       alp2[j] = sat16(alp1 + (ycor[j] + crossRow[j])), the inner sum
//       kept to its low 16 bits by the generic build and saturated by the
//       processor builds (they agree while it fits 16 bits);
//   Ops::Improves(sq, alp2, sqBest, alpBest)
//       whether the pair beats the stage's best: alpBest sq - sqBest alp2
//       > 0 in 32 bits (the processor builds negate sqBest in 16 bits).
//
// The pairs are weighed one by one in order, so every build picks the same
// positions. The generic kernels (multirate_kernels.cpp) pass the scalar
// steps, each processor build its own. The response normalisation, the code
// vector building and the whole ten- and twelve-pulse searches are written
// here once over the same steps.
#ifndef CODEC_G729_KERNELS_TRACK_SEARCH_CORE_H_
#define CODEC_G729_KERNELS_TRACK_SEARCH_CORE_H_

#include <cstdint>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/multirate_kernels.h"

namespace g729 {
namespace track_search {
// Internal linkage on purpose: each translation unit, generic or built for
// a processor level, keeps its own copy, so the linker can never hand a copy
// compiled with a level's instructions to generic code.
namespace {
constexpr int32_t kLen = 40;

// Folds the pulse signs into the cross blocks (G729TrackCorrMatrixApplySigns).
inline void ApplySigns(int16_t* cross, const int16_t* sign, const int16_t* signNeg) {
  for (int32_t k = 0; k < 5; ++k) {
    for (int32_t i = 0; i < 8; ++i) {
      const int16_t* s = sign[k + 5 * i] < 0 ? signNeg : sign;
      int16_t* row = cross + 64 * k + 8 * i;
      for (int32_t j = 0; j < 8; ++j) {
        const int32_t p2 = (k + 1) % 5 + 5 * j;
        row[j] = Wrap16((static_cast<int32_t>(row[j]) * s[p2]) >> 15);
      }
    }
  }
}

// 10-bit code of three pulses on one track from the pair word w and the new
// pulse code c.
inline int32_t ThreePulseCode(int32_t w, int32_t c) {
  const int32_t a = (w >> 4) & 15;
  const int32_t b = w & 15;
  int32_t lo = a, hi = b;
  if ((a & 7) > (b & 7)) {
    lo = b;
    hi = a;
  }
  int32_t p1 = lo, m = c;
  if ((c & 7) < (lo & 7)) {
    p1 = c;
    m = lo;
  }
  int32_t p2 = hi, p3 = m;
  if ((m & 7) < (hi & 7)) {
    p2 = m;
    p3 = hi;
  }
  const int32_t s3 = 4 * ((p1 >> 3) & 1) + 2 * ((p2 >> 3) & 1) + ((p3 >> 3) & 1);
  switch (s3) {
    case 0:
    case 7:
      return p3 + 16 * (p2 & 7) + 128 * (p1 & 7);
    case 1:
    case 6:
      return p2 + 16 * (p1 & 7) + 128 * (p3 & 7);
    case 2:
    case 5:
      return p3 + 16 * (p1 & 7) + 128 * (p2 & 7);
    default:
      return p1 + 16 * (p3 & 7) + 128 * (p2 & 7);
  }
}

}  // namespace
}  // namespace track_search

// diag and the cross blocks of hs before the signs (G729TrackCorrMatrix):
// each cross entry is bits 15 to 30 of its rounded sum. The normalisation
// (normalised = true) keeps every sum below 2^30 in magnitude, so there the
// build's saturating conversion gives those bits; any other response keeps
// them as they are.
template <typename Ops>
void G729TrackCorrMatrixWith(const int16_t* hs, int16_t* diag, int16_t* cross,
                             bool normalised = false) {
  using namespace track_search;
  int32_t words[kLen];
  int32_t sums[320];
  for (int32_t i = 0; i < kLen; ++i) words[i] = static_cast<uint16_t>(hs[i]);
  Ops::CorrSums(words, diag, sums);
  if (normalised) {
    Ops::Convert(sums, cross, 320, 15);
  } else {
    for (int32_t i = 0; i < 320; ++i) cross[i] = Wrap16(sums[i] >> 15);
  }
}

// G729TrackNormalize over the build's steps.
template <typename Ops>
void G729TrackNormalizeWith(const int16_t* h, const int16_t* sign, const int16_t* signNeg,
                            int16_t* hs, int16_t* hsNeg, int16_t* diag, int16_t* cross) {
  using namespace track_search;
  int32_t energy = 0;
  Ops::Energy(h, kLen, &energy);
  if (energy <= 0) {
    Ops::Zero(hs, kLen);
    Ops::Zero(hsNeg, kLen);
  } else {
    // An energy of 2^30 or more takes no shift (its normalisation count is 0).
    int32_t c = (Norm32(energy) - 1) >> 1;
    if (c < 0) c = 0;
    Ops::ShiftLeft(h, c, hs, kLen);
    int32_t v = WrapShl32(energy, 2 * c) >> 11;
    Ops::InvSqrt(&v, 1);
    const int16_t q = Wrap16(v >> 8);
    for (int32_t i = 0; i < kLen; ++i) {
      hs[i] = Wrap16((static_cast<int32_t>(hs[i]) * q) >> 15);
      hsNeg[i] = Wrap16(-static_cast<int32_t>(hs[i]));
    }
  }
  G729TrackCorrMatrixWith<Ops>(hs, diag, cross, true);
  Ops::ApplySigns(cross, sign, signNeg);
}

// Adds one pulse at p to code and y (hr shifted to p) and returns its 4-bit
// code (position index, bit 3 set for a negative pulse).
template <typename Ops>
int32_t G729AddTrackPulseWith(int32_t p, const int16_t* sign, const int16_t* hr, int16_t* code,
                              int16_t* y) {
  using namespace track_search;
  const int32_t q = p / 5;
  if (sign[p] > 0) {
    code[p] = WrapAdd16(code[p], 4096);
    Ops::AddInPlace(hr, y + p, kLen - p);
    return q;
  }
  code[p] = WrapSub16(code[p], 4096);
  Ops::SubInPlace(hr, y + p, kLen - p);
  return q + 8;
}

// G729BuildTrackCodevector over the build's steps.
template <typename Ops>
void G729BuildTrackCodevectorWith(const int16_t* positions, const int16_t* sign, const int16_t* hr,
                                  int16_t* code, int16_t* y, int16_t* words) {
  using namespace track_search;
  Ops::Zero(code, kLen);
  Ops::Zero(y, kLen);
  for (int32_t t = 0; t < 5; ++t) words[t] = -1;
  for (int32_t k = 0; k < 10; ++k) {
    const int32_t p = positions[k];
    const int32_t t = p % 5;
    const int32_t c = G729AddTrackPulseWith<Ops>(p, sign, hr, code, y);
    const int32_t w = words[t];
    if (w < 0) {
      words[t] = static_cast<int16_t>(c);
    } else if (((c ^ w) & 8) == 0) {
      words[t] = static_cast<int16_t>(w > c ? 0x100 + 16 * c + w : 0x100 + 16 * w + c);
    } else {
      words[t] = static_cast<int16_t>((w & 7) > (c & 7) ? 0x100 + 16 * w + c : 0x100 + 16 * c + w);
    }
  }
}

template <typename Ops>
void G729TrackPairSearchWith(int32_t pulses, int16_t* d, const int16_t* res, const int16_t* h,
                             int16_t* best, int16_t* sign, int16_t* signNeg) {
  using namespace track_search;
  // Response buffer: 40 zeros, hn, 40 zeros, -hn (reads before hn or -hn by
  // up to 40 samples see zeros).
  alignas(32) int16_t response[160] = {};
  int16_t* hn = response + 40;
  int16_t* hnNeg = response + 120;

  // Weights of the sign selection.
  int32_t energies[2] = {0, 0};
  Ops::Energy(res, kLen, &energies[0]);
  Ops::Energy(d, kLen, &energies[1]);
  for (int32_t& e : energies) e = e < 256 ? 512 : (e > 0x3FFFFFFF ? kMax32 : 2 * e);
  Ops::InvSqrt(energies, 2);
  int16_t kr = Wrap16(energies[0] >> 11);
  kr = Wrap16((static_cast<int32_t>(kr) * 32767) >> 15);
  const int16_t kd = Wrap16(energies[1] >> 11);

  int32_t bestPos[5];
  int32_t score[5];
  for (int32_t t = 0; t < 5; ++t) {
    int32_t top = -1;
    bestPos[t] = t;
    for (int32_t i = t; i < kLen; i += 5) {
      const int32_t v = WrapAdd32(WrapMul32(kr, res[i]), WrapMul32(kd, d[i]));
      if (v >= 0) {
        sign[i] = 32767;
        signNeg[i] = -32768;
      } else {
        sign[i] = -32768;
        signNeg[i] = 32767;
        d[i] = Wrap16(-static_cast<int32_t>(d[i]));
      }
      const int32_t a = v == kMin32 ? kMax32 : (v < 0 ? -v : v);
      if (a > top) {
        top = a;
        bestPos[t] = i;
      }
    }
    score[t] = top;
  }

  int16_t diag[40];
  alignas(32) int16_t cross[320];
  Ops::Normalize(h, sign, signNeg, hn, hnNeg, diag, cross);

  int32_t pairScore[5];
  for (int32_t t = 0; t < 5; ++t) pairScore[t] = WrapAdd32(score[t], score[(t + 1) % 5]);
  int32_t starts[3];
  for (int32_t& s : starts) {
    int32_t pick = 0;
    for (int32_t t = 1; t < 5; ++t) {
      if (pairScore[t] > pairScore[pick]) pick = t;
    }
    s = pick;
    pairScore[pick] = -1;
  }

  int32_t bestSq = -1, bestAlp = 1;
  bool haveBest = false;
  int16_t list[12];
  alignas(16) int16_t acc[kLen];
  for (const int32_t s : starts) {
    const int32_t t0 = s, t1 = (s + 1) % 5;
    const int32_t i0 = bestPos[t0], i1 = bestPos[t1];
    int16_t ps = WrapAdd16(d[i0], d[i1]);
    int16_t alp = Wrap16(static_cast<int64_t>(diag[8 * t0 + i0 / 5]) + diag[8 * t1 + i1 / 5] +
                         cross[64 * t0 + 8 * (i0 / 5) + i1 / 5]);
    list[0] = static_cast<int16_t>(i0);
    list[1] = static_cast<int16_t>(i1);
    Ops::Zero(acc, kLen);
    for (int32_t k = 2; k < pulses; k += 2) {
      for (int32_t q = k - 2; q < k; ++q) {
        const int32_t p = list[q];
        Ops::AddInPlace(sign[p] >= 0 ? hn : hnNeg, acc + p, kLen - p);
      }
      const int32_t tx = (s + k) % 5, ty = (s + k + 1) % 5;
      int16_t xcor[8], ycor[8];
      for (int32_t pass = 0; pass < 2; ++pass) {
        const int32_t u = pass == 0 ? tx : ty;
        int16_t* c = pass == 0 ? xcor : ycor;
        Ops::Strided(hn, acc + u, kLen - u, c);
        for (int32_t j = 0; j < 8; ++j) {
          const int16_t signed16 = Wrap16((static_cast<int32_t>(sign[u + 5 * j]) * c[j]) >> 15);
          c[j] = WrapAdd16(signed16, diag[8 * u + j]);
        }
      }
      // A stage in which no pair passes keeps the first position of each
      // track, so every pulse stays on its track.
      int32_t stepSq = -1, stepAlp = 1;
      int32_t ix = 0, iy = 0;
      int16_t dy[8];
      for (int32_t yy = 0; yy < 8; ++yy) dy[yy] = d[ty + 5 * yy];
      for (int32_t x = 0; x < 8; ++x) {
        const int16_t ps1 = AddSat16(ps, d[tx + 5 * x]);
        const int16_t alp1 = AddSat16(alp, xcor[x]);
        int32_t sq[8], alp2[8];
        Ops::PairScores(ps1, alp1, dy, ycor, cross + 64 * tx + 8 * x, sq, alp2);
        for (int32_t yy = 0; yy < 8; ++yy) {
          if (Ops::Improves(sq[yy], alp2[yy], stepSq, stepAlp)) {
            stepSq = sq[yy];
            stepAlp = alp2[yy];
            ix = x;
            iy = yy;
          }
        }
      }
      const int32_t px = tx + 5 * ix, py = ty + 5 * iy;
      list[k] = static_cast<int16_t>(px);
      list[k + 1] = static_cast<int16_t>(py);
      ps = Sat16(static_cast<int64_t>(ps) + d[px] + d[py]);
      alp = static_cast<int16_t>(stepAlp);
    }
    const int32_t sq = Wrap16((static_cast<int32_t>(ps) * ps) >> 15);
    // The first descent is kept when no descent passes the criterion, so the
    // code is always complete.
    const bool better = WrapSub32(WrapMul32(bestAlp, sq), WrapMul32(bestSq, alp)) > 0;
    if (better) {
      bestSq = sq;
      bestAlp = alp;
    }
    if (better || !haveBest) {
      haveBest = true;
      for (int32_t q = 0; q < pulses; ++q) best[q] = list[q];
    }
  }
}

// The ten-pulse search: the stage, then the code vector, its filtered form
// and the five track words.
template <typename Ops>
void G729TrackPairSearch10With(int16_t* d, const int16_t* res, const int16_t* h, int16_t* code,
                               int16_t* y, int16_t* index) {
  using namespace track_search;
  int16_t best[10];
  int16_t sign[kLen], signNeg[kLen];
  G729TrackPairSearchWith<Ops>(10, d, res, h, best, sign, signNeg);
  int16_t hr[kLen];
  Ops::ShiftRight(h, 1, hr, kLen);
  int16_t words[5];
  Ops::BuildCodevector(best, sign, hr, code, y, words);
  for (int32_t t = 0; t < 5; ++t) index[t] = static_cast<int16_t>(words[t] & 0x7F);
}

// The twelve-pulse search: two tracks get a third pulse.
template <typename Ops>
void G729TrackPairSearch12With(int16_t* d, const int16_t* res, const int16_t* h, int16_t* code,
                               int16_t* y, int16_t* index) {
  using namespace track_search;
  int16_t best[12];
  int16_t sign[kLen], signNeg[kLen];
  G729TrackPairSearchWith<Ops>(12, d, res, h, best, sign, signNeg);
  int16_t hr[kLen];
  Ops::ShiftRight(h, 1, hr, kLen);
  int16_t words[5];
  Ops::BuildCodevector(best + 2, sign, hr, code, y, words);
  int32_t lastTrack = 0;
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t p = best[k];
    const int32_t t = p % 5;
    const int32_t c = G729AddTrackPulseWith<Ops>(p, sign, hr, code, y);
    const int32_t three = ThreePulseCode(words[t], c);
    index[k] = static_cast<int16_t>(k == 0 ? three + 1024 * t : three);
    lastTrack = t;
  }
  for (int32_t u = 1; u <= 3; ++u) index[1 + u] = static_cast<int16_t>(words[(lastTrack + u) % 5] & 0x7F);
}

}  // namespace g729

#endif  // CODEC_G729_KERNELS_TRACK_SEARCH_CORE_H_
