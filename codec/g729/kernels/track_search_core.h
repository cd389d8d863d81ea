// The track-pair search of the five-track codebook (ten or twelve pulses)
// written once over the steps each build supplies (Ops):
//
//   Ops::Energy(x, n, e)          *e = sum of x[i]^2, saturated to 2^31 - 1;
//   Ops::InvSqrt(v, n)            v[i] = 1/sqrt(v[i]) in Q30 (the inverse
//                                 square root of the comfort-noise code);
//   Ops::Zero(x, n), Ops::AddInPlace(src, dst, n) (saturating);
//   Ops::PairScores(ps1, alp1, dy, ycor, crossRow, sq, alp2)
//       for the eight positions of the second track of a stage:
//       ps2 = sat16(ps1 + dy[j]), sq[j] = (ps2 * ps2) >> 15 to 16 bits and
//       alp2[j] = sat16(alp1 + low16(ycor[j] + crossRow[j])).
//
// The pairs are weighed one by one in order, so every build picks the same
// positions. The generic kernels (multirate_kernels.cpp) pass the scalar
// steps, each processor build its own.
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
}  // namespace
}  // namespace track_search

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
  G729TrackNormalize(h, sign, signNeg, hn, hnNeg, diag, cross);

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
        G729StridedCorrelation(hn, acc + u, kLen - u, 5, c, 8, 15);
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
          if (WrapSub32(WrapMul32(stepAlp, sq[yy]), WrapMul32(stepSq, alp2[yy])) > 0) {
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


}  // namespace g729

#endif  // CODEC_G729_KERNELS_TRACK_SEARCH_CORE_H_
