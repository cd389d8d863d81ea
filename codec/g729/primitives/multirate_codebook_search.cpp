#include "codec/g729/primitives/multirate_codebook_search.h"

#include <bit>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/multirate_kernels.h"
#include "codec/g729/primitives/tables_multirate.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {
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

int32_t IndexOf(const int16_t* table, int32_t n, int32_t value) {
  for (int32_t i = 0; i < n; ++i) {
    if (table[i] == value) return i;
  }
  return 0;  // not reached: the search only produces table positions
}

// Adds +-h shifted to p into y (the first pulse copies, later ones saturate).
void AddFilteredPulse(const int16_t* h, int32_t p, bool positive, bool first, int16_t* y) {
  if (first) {
    for (int32_t n = p; n < kLen; ++n) {
      y[n] = positive ? h[n - p] : Wrap16(-static_cast<int32_t>(h[n - p]));
    }
  } else if (positive) {
    VecAdd16InPlace(h, y + p, kLen - p);
  } else {
    VecSub16InPlace(h, y + p, kLen - p);
  }
}

}  // namespace

PrimitiveStatus G729FixedCodebookSearchMatrix(const int16_t* d, const int16_t* h, int16_t* code,
                                              int16_t* y, int16_t* sign, int16_t* index) {
  if (d == nullptr || h == nullptr || code == nullptr || y == nullptr || sign == nullptr ||
      index == nullptr) {
    return StatusNullPointer;
  }
  alignas(32) int32_t rr[616] = {};
  G729PulsePairCorrMatrix(h, rr);
  VecShiftRight32InPlace(15, rr, 616);

  bool positive[kLen];
  int16_t mag[kLen];
  for (int32_t p = 0; p < kLen; ++p) {
    positive[p] = d[p] >= 0;
    mag[p] = positive[p] ? d[p] : Wrap16(-static_cast<int32_t>(d[p]));
  }

  // Sign weighting of the eight blocks (the track energies keep their values).
  for (int32_t b = 0; b < 8; ++b) {
    for (int32_t i = 0; i < 8; ++i) {
      const int32_t pa = 5 * i + kBlocks[b].outer;
      for (int32_t j = 0; j < 8; ++j) {
        const int32_t pb = 5 * j + kBlocks[b].inner;
        const int32_t w = positive[pa] != positive[pb] ? -32767 : (positive[pa] ? 32766 : 32767);
        int32_t& e = rr[40 + 64 * b + 8 * i + j];
        e = Wrap32((static_cast<int64_t>(e) * w) >> 15);
      }
    }
  }

  int32_t sqBest = 0, alpBest = 32767;
  int32_t posA = 1, posB = 0;
  for (int32_t b = 0; b < 8; ++b) {
    const PairBlock& blk = kBlocks[b];
    const int32_t* rOuter = rr + 8 * blk.outer;
    const int32_t* rInner = rr + 8 * blk.inner;
    const int32_t* block = rr + 40 + 64 * b;
    for (int32_t i = 0; i < 8; ++i) {
      const int32_t po = 5 * i + blk.outer;
      for (int32_t j = 0; j < 8; ++j) {
        const int32_t pi = 5 * j + blk.inner;
        const int16_t ps = WrapAdd16(mag[po], mag[pi]);
        const int32_t sq = Wrap16((static_cast<int32_t>(ps) * ps) >> 15);
        const int32_t sum = WrapAdd32(WrapAdd32(rOuter[i], rInner[j]), WrapMul32(2, block[8 * i + j]));
        const int32_t alp = Wrap16(sum >> 4);
        if (WrapSub32(WrapMul32(alpBest, sq), WrapMul32(sqBest, alp)) > 0) {
          sqBest = sq;
          alpBest = alp;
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
  VecZero16(code, kLen);
  code[posA] = static_cast<int16_t>(aPositive ? 8191 : -8192);
  code[posB] = WrapAdd16(code[posB], bPositive ? 8191 : -8192);
  *sign = static_cast<int16_t>((aPositive ? 1 : 0) + (bPositive ? 2 : 0));
  VecZero16(y, kLen);
  AddFilteredPulse(h, posA, aPositive, true, y);
  AddFilteredPulse(h, posB, bPositive, false, y);
  *index = static_cast<int16_t>(16 * G729GrayCode32[ib] + G729GrayCode32[ja]);
  return StatusOk;
}

PrimitiveStatus G729FixedCodebookSearchTracks(int32_t flag, const int16_t* x, const int16_t* cn,
                                              const int16_t* h, int16_t* code, int16_t* y,
                                              int16_t* words) {
  if (x == nullptr || cn == nullptr || h == nullptr || code == nullptr || y == nullptr ||
      words == nullptr) {
    return StatusNullPointer;
  }
  int32_t d32[kLen];
  G729BackwardCorrelation(h, x, kLen, d32, 0);
  // Scale so that the sum of the five track maxima is at most about 2^14.
  uint32_t total = 5;
  for (int32_t t = 0; t < 5; ++t) {
    int32_t top = 0;
    for (int32_t i = t; i < kLen; i += 5) {
      if (d32[i] == kMin32) continue;
      const int32_t a = d32[i] < 0 ? -d32[i] : d32[i];
      if (a > top) top = a;
    }
    total += static_cast<uint32_t>(top);
  }
  const int32_t shift = 18 - std::countl_zero(total);
  int16_t d[kLen];
  G729RoundShift32To16(d32, d, kLen, shift);
  if (static_cast<int16_t>(flag) == 0) {  // the flag is a 16-bit value
    G729TrackPairSearch10(d, cn, h, code, y, words);
  } else {
    G729TrackPairSearch12(d, cn, h, code, y, words);
  }
  return StatusOk;
}

G729_DISPATCH_ROW(G729FixedCodebookSearchMatrix, G729FixedCodebookSearchMatrix,
                  G729FixedCodebookSearchMatrix, G729FixedCodebookSearchMatrix,
                  G729FixedCodebookSearchMatrix, G729FixedCodebookSearchMatrix,
                  G729FixedCodebookSearchMatrix);
G729_DISPATCH_ROW(G729FixedCodebookSearchTracks, G729FixedCodebookSearchTracks,
                  G729FixedCodebookSearchTracks, G729FixedCodebookSearchTracks,
                  G729FixedCodebookSearchTracks, G729FixedCodebookSearchTracks,
                  G729FixedCodebookSearchTracks);

}  // namespace g729
