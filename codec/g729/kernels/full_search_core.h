// The focused search of the full-rate algebraic codebook (four pulses, the
// fourth in track 3 or 4, a budget of fourth-pulse passes shared by the two
// subframes of a frame) written once over two steps that each build supplies:
//
//   Ops::WeightSigns(sign, rr)
//       sign[p] = +1 or -1 for the 40 positions; every cross entry x of the
//       matrix (entries 40..615) becomes (x * w) >> 15 with the full 32-bit
//       product kept to its low 32 bits, w = 32766 for two positive
//       positions, 32767 for two negative ones, -32767 otherwise;
//   Ops::FourthPulse(rr, i0, i1, i2, a2, ps2, magnitudes, sq, energy)
//       for the 16 candidates of tracks 3 and 4 after the pulses i0, i1, i2
//       (a2 their energy, wrapping at 32 bits, ps2 their correlation):
//       sq[t - 3][k] = ((ps3 * ps3) >> 15) saturated to 16 bits and
//       energy[t - 3][k] = (E >> 4) saturated to 16 bits, with ps3 = ps2 +
//       magnitudes[t][k] and ps2 the three magnitudes' sum, each saturated
//       to 16 bits (four magnitudes summing to 32768 or more keep the
//       largest square; a wrapped sum or energy would lose or win wrongly),
//       and E = a2 + diag(t, k) + 2 * (cross(0, t, i0, k) + cross(1, t, i1,
//       k) + cross(2, t, i2, k)) wrapping at 32 bits (the processor builds
//       weight only the low 16 bits of each cross entry, which the codec's
//       matrices never exceed);
//   Ops::Improves(sq, energy, psc, alpha)
//       whether the candidate beats the best (psc, alpha): psc energy -
//       alpha sq < 0 in 32 bits (sq is never negative).
//
// The candidates are then weighed one by one in order (k, then track 3
// before track 4), so every build picks the same one. The generic kernel
// (codebook_kernels.cpp) passes scalar steps, each processor build its own
// vector steps.
#ifndef CODEC_G729_KERNELS_FULL_SEARCH_CORE_H_
#define CODEC_G729_KERNELS_FULL_SEARCH_CORE_H_

#include <cstdint>

#include "codec/g729/basic_ops.h"
#include "codec/g729/primitives/excitation_types.h"

namespace g729 {
namespace full_search {
// Internal linkage on purpose: each translation unit, generic or built for
// a processor level, keeps its own copy, so the linker can never hand a copy
// compiled with a level's instructions to generic code.
namespace {

constexpr int32_t kPerTrack = 8;
constexpr int32_t kPositions = 40;

// Block number of the track pair (a, b), a < b, in the cross entries.
constexpr int32_t kBlock[3][5] = {{-1, 0, 1, 2, 3}, {-1, -1, 4, 5, 6}, {-1, -1, -1, 7, 8}};
constexpr int32_t kRowTrack[9] = {0, 0, 0, 0, 1, 1, 1, 2, 2};
constexpr int32_t kColumnTrack[9] = {1, 2, 3, 4, 2, 3, 4, 3, 4};

inline int32_t Cross(const int32_t* rr, int32_t a, int32_t b, int32_t row, int32_t col) {
  return rr[40 + 64 * kBlock[a][b] + 8 * row + col];
}

// The sign weight of a cross entry whose positions have the signs sa, sb.
inline int32_t SignWeight(int32_t sa, int32_t sb) {
  return sa != sb ? -32767 : (sa > 0 ? 32766 : 32767);
}

}  // namespace
}  // namespace full_search

template <typename Ops>
void G729FixedCodebookSearchWith(const int16_t* d, int32_t* rr, int16_t* code, int16_t* budget,
                                 bool firstSubframe, G729CodebookIndices* indices) {
  using namespace full_search;
  const int32_t b = firstSubframe ? 30 : *budget;
  *budget = Wrap16(b + 75);

  int32_t s[kPositions];
  int32_t mag[kPositions];
  int32_t byTrack[5][kPerTrack];
  for (int32_t p = 0; p < kPositions; ++p) {
    s[p] = d[p] >= 0 ? 1 : -1;
    mag[p] = d[p] < 0 ? Negate16(d[p]) : d[p];
    byTrack[p % 5][p / 5] = mag[p];
  }

  // Threshold 40% of the way from the average to the largest sum of three.
  int32_t maxSum = 0;
  int32_t total = 0;
  for (int32_t t = 0; t < 3; ++t) {
    int32_t best = 0;
    for (int32_t i = 0; i < kPerTrack; ++i) {
      const int32_t v = mag[5 * i + t];
      if (v > best) best = v;
      total += v;
    }
    maxSum += best;
  }
  const int32_t avg = Wrap16(total >> 3);
  const int32_t thr = Wrap16(avg + ((Wrap16(maxSum - avg) * 13107) >> 15));

  Ops::WeightSigns(s, rr);

  int32_t psc = 0, alpha = 32767;
  int32_t best[4] = {0, 0, 0, 0};
  bool done = false;
  for (int32_t i0 = 0; i0 < kPerTrack && !done; ++i0) {
    for (int32_t i1 = 0; i1 < kPerTrack && !done; ++i1) {
      for (int32_t i2 = 0; i2 < kPerTrack && !done; ++i2) {
        const int32_t ps2 = Sat16(mag[5 * i0] + mag[5 * i1 + 1] + mag[5 * i2 + 2]);
        if (ps2 <= thr) continue;
        const uint32_t a2 = static_cast<uint32_t>(Wrap16(rr[i0])) + static_cast<uint32_t>(rr[8 + i1]) +
                            2u * static_cast<uint32_t>(Cross(rr, 0, 1, i0, i1)) +
                            static_cast<uint32_t>(rr[16 + i2]) +
                            2u * static_cast<uint32_t>(Cross(rr, 0, 2, i0, i2)) +
                            2u * static_cast<uint32_t>(Cross(rr, 1, 2, i1, i2));
        int32_t sq[2][kPerTrack], energy[2][kPerTrack];
        Ops::FourthPulse(rr, i0, i1, i2, static_cast<int32_t>(a2), ps2, byTrack, sq, energy);
        int32_t fourth = -1;
        for (int32_t k = 0; k < kPerTrack; ++k) {
          for (int32_t t = 0; t < 2; ++t) {
            // 32-bit products and difference.
            if (Ops::Improves(sq[t][k], energy[t][k], psc, alpha)) {
              psc = sq[t][k];
              alpha = energy[t][k];
              fourth = 2 * k + t;
            }
          }
        }
        if (fourth >= 0) {
          best[0] = i0;
          best[1] = i1;
          best[2] = i2;
          best[3] = fourth;
        }
        *budget = Wrap16(*budget - 1);
        if (*budget <= 0) done = true;
      }
    }
  }

  for (int32_t i = 0; i < kPositions; ++i) code[i] = 0;
  const int32_t pos[4] = {5 * best[0], 5 * best[1] + 1, 5 * best[2] + 2,
                          5 * (best[3] >> 1) + 3 + (best[3] & 1)};
  int32_t signs = 0;
  for (int32_t i = 0; i < 4; ++i) {
    code[pos[i]] = static_cast<int16_t>(s[pos[i]] > 0 ? 8191 : -8192);
    if (s[pos[i]] > 0) signs |= 1 << i;
  }
  indices->signs = static_cast<int16_t>(signs);
  indices->positions = static_cast<int16_t>(best[0] + 8 * best[1] + 64 * best[2] + 512 * best[3]);
}

// Replaces every cross entry e (entries 40 .. 615) by weigh(e, w), w the sign
// weight of its two positions (signs s[p] = +1 or -1).
template <typename Weigh>
void G729WeighCrossEntries(const int32_t* s, int32_t* rr, Weigh weigh) {
  using namespace full_search;
  for (int32_t block = 0; block < 9; ++block) {
    for (int32_t i = 0; i < kPerTrack; ++i) {
      for (int32_t j = 0; j < kPerTrack; ++j) {
        int32_t& e = rr[40 + 64 * block + 8 * i + j];
        e = weigh(e, SignWeight(s[5 * i + kRowTrack[block]], s[5 * j + kColumnTrack[block]]));
      }
    }
  }
}

// The scalar steps (the generic build).
namespace {  // internal: each unit, generic or built for a processor level, has its own copy
struct G729FullSearchScalarOps {
  static bool Improves(int32_t sq, int32_t energy, int32_t psc, int32_t alpha) {
    return WrapSub32(WrapMul32(psc, energy), WrapMul32(alpha, sq)) < 0;
  }
  static void WeightSigns(const int32_t* s, int32_t* rr) {
    G729WeighCrossEntries(s, rr, [](int32_t e, int32_t w) { return WrapMul32(e, w) >> 15; });
  }
  static void FourthPulse(const int32_t* rr, int32_t i0, int32_t i1, int32_t i2, int32_t a2,
                          int32_t ps2, const int32_t (*magnitudes)[full_search::kPerTrack],
                          int32_t (*sq)[full_search::kPerTrack],
                          int32_t (*energy)[full_search::kPerTrack]) {
    using namespace full_search;
    for (int32_t t = 3; t <= 4; ++t) {
      for (int32_t k = 0; k < kPerTrack; ++k) {
        const int32_t ps3 = Sat16(ps2 + magnitudes[t][k]);
        const uint32_t e = static_cast<uint32_t>(a2) + static_cast<uint32_t>(rr[8 * t + k]) +
                           2u * (static_cast<uint32_t>(Cross(rr, 0, t, i0, k)) +
                                 static_cast<uint32_t>(Cross(rr, 1, t, i1, k)) +
                                 static_cast<uint32_t>(Cross(rr, 2, t, i2, k)));
        energy[t - 3][k] = Sat16(static_cast<int32_t>(e) >> 4);
        sq[t - 3][k] = Sat16((ps3 * ps3) >> 15);
      }
    }
  }
};
}  // namespace

}  // namespace g729

#endif  // CODEC_G729_KERNELS_FULL_SEARCH_CORE_H_
