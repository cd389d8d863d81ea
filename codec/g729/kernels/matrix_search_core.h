// The two-pulse codebook search of the 6.4 kbit/s mode written once over the
// steps that each build supplies (Ops):
//
//   Ops::PairMatrix(h, rr)              the scaled correlation matrix
//                                       (G729PulsePairCorrMatrix);
//   Ops::ShiftRight32(rr, n)            rr[i] >>= 15 (the slot's shift);
//   Ops::SignSplit(d, signs, magnitudes)
//                                       the signs (-1, +1) and magnitudes of
//                                       the 40 correlations
//                                       (G729SignSplitKernel; outputs 16-byte
//                                       aligned);
//   Ops::Zero(x, n)                     x[i] = 0;
//   Ops::AddInPlace(src, dst, n)        dst[i] = sat16(dst[i] + src[i]);
//   Ops::SubInPlace(src, dst, n)        dst[i] = sat16(dst[i] - src[i]);
//   Ops::WeightSigns(positive, rr)      every entry x of the eight pair blocks
//       (rr[40..551]) becomes (x * w) >> 15, w = 32766 for two positive
//       positions, 32767 for two negative ones, -32767 otherwise;
//   Ops::PairScores(magnitudes, outer, inner, i, diagOuter, diagInner, row,
//                   sq, energy)
//       for the eight inner positions j of the row i of a block:
//       sq[j] = ((ps * ps) >> 15) and energy[j] = ((diagOuter +
//       diagInner[j] + 2 row[j]) >> 4), with ps the sum of the magnitudes of
//       the outer and inner positions saturated to 16 bits in every build;
//       the generic build keeps the low 16 bits of the energy, the processor
//       builds saturate it (they agree while the matrix entries fit 16 bits);
//   Ops::Improves(sq, energy, sqBest, energyBest)
//       whether the pair beats the best one: energyBest sq - sqBest energy
//       > 0 in 32 bits (the processor builds negate sqBest in 16 bits).
//
// The pairs are then weighed one by one in block and row order, so every
// build picks the same one. The generic primitive passes scalar steps, each
// processor build its own vector steps.
#ifndef CODEC_G729_KERNELS_MATRIX_SEARCH_CORE_H_
#define CODEC_G729_KERNELS_MATRIX_SEARCH_CORE_H_

#include <cstdint>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/multirate_kernels.h"
#include "codec/g729/primitives/tables_multirate.h"
#include "codec/g729/status.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {
namespace matrix_search {
// Internal linkage on purpose: each translation unit, generic or built for
// a processor level, keeps its own copy, so the linker can never hand a copy
// compiled with a level's instructions to generic code.
namespace {

constexpr int32_t kLen = 40;

// Blocks of the two-pulse matrix in search order: outer (row) track, inner
// (column) track, and whether pulse A is the outer position.
struct PairBlock {
  int32_t outer;
  int32_t inner;
  bool outerIsA;
};
constexpr PairBlock kBlocks[8] = {{0, 1, false}, {1, 1, true}, {0, 3, false}, {3, 4, true},
                                  {1, 2, true},  {1, 3, false}, {1, 4, true}, {2, 3, false}};

inline int32_t IndexOf(const int16_t* table, int32_t n, int32_t value) {
  for (int32_t i = 0; i < n; ++i) {
    if (table[i] == value) return i;
  }
  return 0;  // not reached: the search only produces table positions
}

inline int32_t SignWeight(bool pa, bool pb) { return pa != pb ? -32767 : (pa ? 32766 : 32767); }

}  // namespace
}  // namespace matrix_search

template <typename Ops>
PrimitiveStatus G729FixedCodebookSearchMatrixWith(const int16_t* d, const int16_t* h,
                                                  int16_t* code, int16_t* y, int16_t* sign,
                                                  int16_t* index) {
  using namespace matrix_search;
  if (d == nullptr || h == nullptr || code == nullptr || y == nullptr || sign == nullptr ||
      index == nullptr) {
    return StatusNullPointer;
  }
  alignas(32) int32_t rr[616] = {};
  Ops::PairMatrix(h, rr);
  Ops::ShiftRight32(rr, 616);

  alignas(16) int16_t signs[kLen];
  alignas(16) int16_t magnitudes[kLen];
  Ops::SignSplit(d, signs, magnitudes);
  bool positive[kLen];
  int32_t byTrack[5][8];
  for (int32_t p = 0; p < kLen; ++p) {
    positive[p] = signs[p] > 0;
    byTrack[p % 5][p / 5] = magnitudes[p];
  }

  // Sign weighting of the eight blocks (the track energies keep their values).
  Ops::WeightSigns(positive, rr);

  int32_t sqBest = 0, alpBest = 32767;
  int32_t posA = 1, posB = 0;
  for (int32_t b = 0; b < 8; ++b) {
    const PairBlock& blk = kBlocks[b];
    const int32_t* rOuter = rr + 8 * blk.outer;
    const int32_t* rInner = rr + 8 * blk.inner;
    const int32_t* block = rr + 40 + 64 * b;
    for (int32_t i = 0; i < 8; ++i) {
      const int32_t po = 5 * i + blk.outer;
      int32_t sq[8], alp[8];
      Ops::PairScores(byTrack, blk.outer, blk.inner, i, rOuter[i], rInner, block + 8 * i, sq, alp);
      for (int32_t j = 0; j < 8; ++j) {
        const int32_t pi = 5 * j + blk.inner;
        if (Ops::Improves(sq[j], alp[j], sqBest, alpBest)) {
          sqBest = sq[j];
          alpBest = alp[j];
          posA = blk.outerIsA ? po : pi;
          posB = blk.outerIsA ? pi : po;
        }
      }
    }
  }

  const int32_t ja = IndexOf(G729TwoPulseTrackA, 16, posA);
  const int32_t ib = IndexOf(G729TwoPulseTrackB, 32, posB);
  const bool aPositive = positive[posA];
  const bool bPositive = positive[posB];
  Ops::Zero(code, kLen);
  code[posA] = static_cast<int16_t>(aPositive ? 8191 : -8192);
  code[posB] = WrapAdd16(code[posB], bPositive ? 8191 : -8192);
  *sign = static_cast<int16_t>((aPositive ? 1 : 0) + (bPositive ? 2 : 0));
  Ops::Zero(y, kLen);
  // Pulse A's filtered copy, then pulse B's added or taken away with
  // saturation.
  for (int32_t n = posA; n < kLen; ++n) {
    y[n] = aPositive ? h[n - posA] : Wrap16(-static_cast<int32_t>(h[n - posA]));
  }
  if (bPositive) {
    Ops::AddInPlace(h, y + posB, kLen - posB);
  } else {
    Ops::SubInPlace(h, y + posB, kLen - posB);
  }
  *index = static_cast<int16_t>(16 * G729GrayCode32[ib] + G729GrayCode32[ja]);
  return StatusOk;
}

// The scalar steps (the generic build).
struct G729MatrixSearchScalarOps {
  static void PairMatrix(const int16_t* h, int32_t* rr) { G729PulsePairCorrMatrix(h, rr); }
  static void ShiftRight32(int32_t* rr, int32_t n) { VecShiftRight32InPlace(15, rr, n); }
  static void SignSplit(const int16_t* d, int16_t* signs, int16_t* magnitudes) {
    G729SignSplitKernel(d, signs, magnitudes);
  }
  static void Zero(int16_t* x, int32_t n) { VecZero16(x, n); }
  static void AddInPlace(const int16_t* src, int16_t* dst, int32_t n) {
    VecAdd16InPlace(src, dst, n);
  }
  static void SubInPlace(const int16_t* src, int16_t* dst, int32_t n) {
    VecSub16InPlace(src, dst, n);
  }
  static void WeightSigns(const bool* positive, int32_t* rr) {
    using namespace matrix_search;
    for (int32_t b = 0; b < 8; ++b) {
      for (int32_t i = 0; i < 8; ++i) {
        const int32_t pa = 5 * i + kBlocks[b].outer;
        for (int32_t j = 0; j < 8; ++j) {
          const int32_t pb = 5 * j + kBlocks[b].inner;
          int32_t& e = rr[40 + 64 * b + 8 * i + j];
          e = Wrap32((static_cast<int64_t>(e) * SignWeight(positive[pa], positive[pb])) >> 15);
        }
      }
    }
  }
  static bool Improves(int32_t sq, int32_t energy, int32_t sqBest, int32_t energyBest) {
    return WrapSub32(WrapMul32(energyBest, sq), WrapMul32(sqBest, energy)) > 0;
  }
  static void PairScores(const int32_t (*magnitudes)[8], int32_t outer, int32_t inner, int32_t i,
                         int32_t diagOuter, const int32_t* diagInner, const int32_t* row,
                         int32_t* sq, int32_t* energy) {
    for (int32_t j = 0; j < 8; ++j) {
      // The two magnitudes' sum saturates (wrapped, a large pair would read
      // as a small or negative correlation and lose to a weaker one).
      const int16_t ps = Sat16(static_cast<int64_t>(magnitudes[outer][i]) + magnitudes[inner][j]);
      sq[j] = Wrap16((static_cast<int32_t>(ps) * ps) >> 15);
      const int32_t sum = WrapAdd32(WrapAdd32(diagOuter, diagInner[j]), WrapMul32(2, row[j]));
      energy[j] = Wrap16(sum >> 4);
    }
  }
};

}  // namespace g729

#endif  // CODEC_G729_KERNELS_MATRIX_SEARCH_CORE_H_
