/*
 * Correlates a target with an impulse response, builds the response's correlation matrix and
 * searches it for four signed pulses in 40 positions. The stages share rr: 40 diagonal words, then
 * nine 8x8 blocks for pairs of tracks. The reduced search first folds the pulse signs into those
 * blocks in place, then for the fourth pulse on track 3 and on track 4 alternates between choosing
 * a promising pair and scanning 64 placements of the other two pulses. The best placement over all
 * scans becomes the code vector and its index words.
 */
#include "codec/g729/kernels/codebook_kernels.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/full_search_core.h"

namespace g729 {
namespace {

// Position 5k + t is pulse k of track t and sits at entry 8t + k: position 17 is track 2, k = 3,
// entry 19.
constexpr int32_t kTracks = 5;
constexpr int32_t kPerTrack = 8;
constexpr int32_t kPositions = 40;

// Block number of the track pair (a, b), a < b; -1 for (3, 4). (A table at
// namespace scope: a local one would be built anew on every call.)
constexpr int32_t kBlockOf[5][5] = {
    {-1, 0, 1, 2, 3}, {-1, -1, 4, 5, 6}, {-1, -1, -1, 7, 8}, {-1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1}};
constexpr int32_t BlockOf(int32_t a, int32_t b) { return kBlockOf[a][b]; }

// Read access to a matrix by tracks: diag(t, i) and cross(a, b, row, col)
// with a < b (row indexes track a).
struct MatrixView {
  // Words 0..39 hold the diagonal and words 40..615 the nine blocks. The pair (3, 4) has no block,
  // so cross must not be asked for it: block -1 would index outside the block area.
  int32_t* rr;
  int32_t diag(int32_t t, int32_t i) const { return rr[8 * t + i]; }
  int32_t cross(int32_t a, int32_t b, int32_t row, int32_t col) const {
    return rr[40 + 64 * BlockOf(a, b) + 8 * row + col];
  }
};

int16_t Magnitude(int16_t v) { return v < 0 ? Negate16(v) : v; }

// (ps * ps) >> 15 as a 16-bit value.
int32_t Square16(int32_t ps) { return Wrap16((ps * ps) >> 15); }

}  // namespace

// Works in two passes, one for the peak and one for the output, and recomputes each correlation
// instead of storing it. d must therefore not overlap h or x, which the second pass still reads.
void G729CorrelateTargetKernel(const int16_t* h, const int16_t* x, int16_t* d, int32_t len,
                               int32_t* scale) {
  const auto correlation = [&](int32_t i) {
    uint32_t sum = 0;
    for (int32_t j = 0; j < len - i; ++j) {
      // The sum wraps at 32 bits; only the doubling after it saturates.
      sum += static_cast<uint32_t>(static_cast<int32_t>(x[i + j]) * h[j]);
    }
    return Sat32(2 * static_cast<int64_t>(static_cast<int32_t>(sum)));  // doubled, saturating
  };
  // The largest magnitude, saturating (-2^31 counts as 2^31 - 1): every
  // doubled correlation, the largest included, then fits 14 bits after the
  // shift for the scale 2 the primitive passes.
  int32_t m = 0;
  for (int32_t i = 0; i < len; ++i) {
    const int32_t y = correlation(i);
    const int32_t a = y == kMin32 ? kMax32 : (y < 0 ? -y : y);
    if (a >= m) m = a;
  }
  int32_t n = Norm32(m);
  // The cap keeps the shift from falling below the incoming scale. With scale 2, a peak of 2^20
  // gives n = 10 and shift 8, so it is stored as 4096; a peak of 100 is capped to n = 16 and
  // shifted by just 2.
  if (n > 16) n = 16;
  const int32_t shift = *scale + 16 - n;
  for (int32_t i = 0; i < len; ++i) d[i] = Wrap16(ShrArith32(correlation(i), shift));
  *scale = shift;
}

// Walks the matrix along its diagonals. For a fixed distance the entry for (p, q) is the entry for
// (p + 1, q + 1) plus one product, so a running sum yields each entry with a single multiply-add,
// starting at q = 39.
void G729CodebookCorrMatrixKernel(const int16_t* h, int32_t* rr) {
  for (int32_t dist = 0; dist < kPositions; ++dist) {
    uint32_t acc = 0;
    for (int32_t k = 0; k + dist < kPositions; ++k) {
      acc += static_cast<uint32_t>(static_cast<int32_t>(h[k]) * h[k + dist]);
      const int32_t q = kPositions - 1 - k;  // the later position
      const int32_t p = q - dist;            // the earlier position
      const int32_t value = static_cast<int32_t>(acc);
      if (dist == 0) {
        rr[8 * (p % kTracks) + p / kTracks] = value;
        continue;
      }
      const int32_t tp = p % kTracks;
      const int32_t tq = q % kTracks;
      // Two pulses never share a track, so these entries have no place in rr. The skip comes after
      // the accumulation because later entries on the diagonal need this product.
      if (tp == tq) continue;
      const int32_t a = tp < tq ? tp : tq;
      const int32_t b = tp < tq ? tq : tp;
      const int32_t block = BlockOf(a, b);
      if (block < 0) continue;
      // The row belongs to the lower track, whichever position comes first. For p = 4 and q = 5
      // the tracks are 4 and 0, giving block 3, row 1, column 0.
      const int32_t row = (tp == a ? p : q) / kTracks;
      const int32_t col = (tp == a ? q : p) / kTracks;
      rr[40 + 64 * block + 8 * row + col] = value;
    }
  }
}

// Multiplies each cross term by the signs of both its pulses, in place, so it must run once per
// matrix.
void G729SignCorrectRr(const int32_t* sign, const int32_t* signInv, int32_t* rrCross) {
  for (int32_t k = 0; k < kPerTrack; ++k) {
    const int32_t* rowSign[3];
    // A negative row pulse selects the inverted table, which folds both signs into one factor: two
    // negative pulses give 32767, mixed signs -32768.
    for (int32_t t = 0; t < 3; ++t) rowSign[t] = sign[8 * t + k] < 0 ? signInv : sign;
    for (int32_t block = 0; block < 9; ++block) {
      static constexpr int32_t kRowTrack[9] = {0, 0, 0, 0, 1, 1, 1, 2, 2};
      static constexpr int32_t kColTrack[9] = {1, 2, 3, 4, 2, 3, 4, 3, 4};
      const int32_t* s = rowSign[kRowTrack[block]] + 8 * kColTrack[block];
      int32_t* row = rrCross + 64 * block + 8 * k;
      // The factor 32767 is just under one and the shift rounds down, so 100 becomes 99 while -100
      // stays -100. Cross values well beyond 16 bits would wrap in the product.
      for (int32_t j = 0; j < kPerTrack; ++j) row[j] = WrapMul32(row[j], s[j]) >> 15;
    }
  }
}

// The best pair of values is both input and output, so a scan competes with the earlier ones. When
// nothing is accepted, the indices and best values stay as they were.
bool G729ReducedBlockScan(const int32_t* s1, const uint32_t* e1, const int32_t* cross,
                          const int32_t* ev, const int32_t* inner, int32_t* bestCorr,
                          int32_t* bestEnergy, int32_t* outer, int32_t* innerIndex) {
  bool accepted = false;
  for (int32_t c = 0; c < kPerTrack; ++c) {
    for (int32_t dd = 0; dd < kPerTrack; ++dd) {
      const int32_t en = ReducedBlockEnergy(e1[c], cross[8 * c + dd], ev[dd]);
      const int32_t sq = ReducedBlockSquare(s1[c], inner[dd]);
      if (ReducedBlockBetter(sq, en, *bestCorr, *bestEnergy)) {
        *bestCorr = sq;
        *bestEnergy = en;
        *outer = c;
        *innerIndex = dd;
        accepted = true;
      }
    }
  }
  return accepted;
}

void G729FixedCodebookSearchReducedKernel(const int16_t* d, int32_t* rr, int16_t* code,
                                          G729CodebookIndices* indices) {
  G729FixedCodebookSearchReducedKernelWith(d, rr, code, indices, &G729SignCorrectRr,
                                           &G729ReducedBlockScan);
}

void G729FixedCodebookSearchReducedRawKernel(const int16_t* d, int32_t* rr, int16_t* code,
                                             G729CodebookIndices* indices) {
  // Covers the diagonal and all nine blocks (40 + 9 * 64 words) and overwrites the caller's
  // matrix.
  for (int32_t i = 0; i < 616; ++i) rr[i] = ShrArith32(rr[i], 15);
  G729FixedCodebookSearchReducedKernel(d, rr, code, indices);
}

// Only the sign correction and the block scan are replaceable; the stage order and the pair
// choices are common to all callers. The cross blocks of rr are changed on return.
void G729FixedCodebookSearchReducedKernelWith(const int16_t* d, int32_t* rr, int16_t* code,
                                              G729CodebookIndices* indices,
                                              void (*signCorrect)(const int32_t*, const int32_t*,
                                                                  int32_t*),
                                              G729ReducedBlockScanFn scan) {
  // Signs and magnitudes in track order (entry 8t + k for position 5k + t).
  int32_t sign[kPositions];
  int32_t signInv[kPositions];
  int32_t absCorr[kPositions];
  for (int32_t p = 0; p < kPositions; ++p) {
    const int32_t e = 8 * (p % kTracks) + p / kTracks;
    // Without a branch: the signs of speech correlations do not repeat.
    const int32_t negative = d[p] >> 15;  // -1 or 0
    // The exclusive or with -1 turns 32767 into -32768 and the reverse below; a correlation of
    // zero counts as positive.
    sign[e] = 32767 ^ negative;
    signInv[e] = -32768 ^ negative;
    absCorr[e] = Magnitude(d[p]);
  }
  signCorrect(sign, signInv, rr + 40);
  const MatrixView m{rr};
  const auto A = [&](int32_t t, int32_t k) { return absCorr[8 * t + k]; };

  // The two largest magnitudes of tracks 2, 3 and 4 (the earlier index first
  // among equals).
  int32_t first[5] = {0, 0, 0, 0, 0};
  int32_t second[5] = {0, 0, 0, 0, 0};
  for (int32_t t = 2; t < kTracks; ++t) {
    int32_t v1 = -1, v2 = -1;
    for (int32_t k = 0; k < kPerTrack; ++k) {
      const int32_t v = A(t, k);
      // A new maximum demotes the old one to second place. Magnitudes starting 5, 9, 9 leave first
      // = 1 and second = 2.
      if (v > v1) {
        v2 = v1;
        second[t] = first[t];
        v1 = v;
        first[t] = k;
      } else if (v > v2) {
        v2 = v;
        second[t] = k;
      }
    }
  }

  const auto better = ReducedBlockBetter;

  // These persist across both values of t and all four block scans, whereas the pair stages
  // restart their own best each time.
  int32_t bestCorr = -1, bestEnergy = 1;
  // Initial choice, kept when no candidate is ever accepted: pulses at
  // 0, 6, 12 and 18, all inside their tracks.
  int32_t p0 = 0, p1 = 1, p2 = 2, p3 = 3, t3 = 3;
  int32_t pairSum = 0, pairEnergy = 1, x = 0, y = 0;

  // The fourth pulse lies on track 3 or track 4, never both, which is why the pair (3, 4) needs no
  // block.
  for (int32_t t = 3; t <= 4; ++t) {
    // 4a: pair stage over tracks 2 and t.
    {
      int32_t sqL = -1, enL = 1;
      pairEnergy = 1;
      const int32_t starts[2] = {first[2], second[2]};
      for (int32_t mi : starts) {
        for (int32_t k = 0; k < kPerTrack; ++k) {
          const int32_t sum = Wrap16(A(2, mi) + A(t, k));
          // Pair energy, rounded and divided by four: diagonals 1000 and 600 with cross term 200
          // give 2002 >> 2 = 500.
          const int32_t en = Wrap16(
              Wrap32(int64_t{m.diag(2, mi)} + 2 * int64_t{m.cross(2, t, mi, k)} + m.diag(t, k) + 2) >>
              2);
          const int32_t sq = Square16(sum);
          if (better(sq, en, sqL, enL)) {
            sqL = sq;
            enL = en;
            pairSum = sum;
            pairEnergy = en;
            x = mi;
            y = k;
          }
        }
      }
    }
    // 4b: block stage, outer track 0, inner track 1.
    {
      int32_t ev[kPerTrack], s1[kPerTrack], inner[kPerTrack];
      uint32_t e1[kPerTrack];
      for (int32_t j = 0; j < kPerTrack; ++j) {
        // What an inner pulse adds by itself and against the fixed pair, rounded to a multiple of
        // 8: 1001 becomes 1000, 1004 becomes 1008.
        ev[j] = static_cast<int32_t>(
            static_cast<uint32_t>(Wrap32(int64_t{m.diag(1, j)} +
                                         2 * (int64_t{m.cross(1, 2, j, x)} + m.cross(1, t, j, y)) + 4)) &
            ~7u);
        s1[j] = Wrap16(pairSum + A(0, j));
        // The factor 4 undoes the pair stage's division. The cross term between the two scanned
        // pulses is still absent here; the scan takes it from the block it is passed.
        e1[j] = static_cast<uint32_t>(4 * int64_t{pairEnergy} +
                                      2 * (int64_t{m.cross(0, 2, j, x)} + m.cross(0, t, j, y)) +
                                      m.diag(0, j));
        inner[j] = A(1, j);
      }
      // The scan writes p0 and p1 itself, so the other pulses and the track are copied only on
      // acceptance; otherwise the five values would describe different candidates.
      if (scan(s1, e1, &rr[40 + 64 * BlockOf(0, 1)], ev, inner, &bestCorr, &bestEnergy, &p0, &p1)) {
        p2 = x;
        p3 = y;
        t3 = t;
      }
    }
    // 4c: pair stage over tracks t and 0.
    {
      // From here x indexes track t and y indexes track 0, unlike in the first pair stage.
      int32_t sqL = -1, enL = 1;
      pairEnergy = 1;
      const int32_t starts[2] = {first[t], second[t]};
      for (int32_t mi : starts) {
        for (int32_t k = 0; k < kPerTrack; ++k) {
          const int32_t sum = Wrap16(A(0, k) + A(t, mi));
          const int32_t en = Wrap16(
              Wrap32(int64_t{m.diag(t, mi)} + 2 * int64_t{m.cross(0, t, k, mi)} + m.diag(0, k) + 2) >>
              2);
          const int32_t sq = Square16(sum);
          if (better(sq, en, sqL, enL)) {
            sqL = sq;
            enL = en;
            pairSum = sum;
            pairEnergy = en;
            x = mi;
            y = k;
          }
        }
      }
    }
    // 4d: block stage, outer track 1, inner track 2.
    {
      int32_t ev[kPerTrack], s1[kPerTrack], inner[kPerTrack];
      uint32_t e1[kPerTrack];
      for (int32_t j = 0; j < kPerTrack; ++j) {
        // The argument order of cross follows the track numbers, so the fixed pulse y on track 0
        // is the row and the scanned j the column.
        ev[j] = static_cast<int32_t>(
            static_cast<uint32_t>(Wrap32(int64_t{m.diag(2, j)} +
                                         2 * (int64_t{m.cross(2, t, j, x)} + m.cross(0, 2, y, j)) + 4)) &
            ~7u);
        s1[j] = Wrap16(pairSum + A(1, j));
        e1[j] = static_cast<uint32_t>(4 * int64_t{pairEnergy} +
                                      2 * (int64_t{m.cross(1, t, j, x)} + m.cross(0, 1, y, j)) +
                                      m.diag(1, j));
        inner[j] = A(2, j);
      }
      if (scan(s1, e1, &rr[40 + 64 * BlockOf(1, 2)], ev, inner, &bestCorr, &bestEnergy, &p1, &p2)) {
        p0 = y;
        p3 = x;
        t3 = t;
      }
    }
  }

  G729ReducedSearchWriteCode(sign, p0, p1, p2, p3, t3, code, indices);
}

void G729ReducedSearchWriteCode(const int32_t* sign, int32_t p0, int32_t p1, int32_t p2, int32_t p3,
                                int32_t t3, int16_t* code, G729CodebookIndices* indices) {
  // The four pulses lie on different tracks and cannot coincide, so plain stores into a cleared
  // vector suffice.
  for (int32_t i = 0; i < kPositions; ++i) code[i] = 0;
  const int32_t pos[4] = {5 * p0, 5 * p1 + 1, 5 * p2 + 2, 5 * p3 + t3};
  const int32_t ent[4] = {p0, 8 + p1, 16 + p2, 8 * t3 + p3};
  int32_t signs = 0;
  for (int32_t i = 0; i < 4; ++i) {
    // Pulse amplitudes are 8191 and -8192, from 32767 >> 2 and -32768 >> 2.
    code[pos[i]] = static_cast<int16_t>(sign[ent[i]] >> 2);
    if (sign[ent[i]] > 0) signs |= 1 << i;
  }
  indices->signs = static_cast<int16_t>(signs);
  // Three bits for each of the first three pulses, then four for the last with its track in the
  // lowest. Pulses 1, 2, 3, 4 with t3 = 4 give 1 + 16 + 192 + 512 * 9 = 4817; the largest value is
  // 8191.
  indices->positions = static_cast<int16_t>(p0 + 8 * p1 + 64 * p2 + 512 * (2 * p3 + t3 - 3));
}

void G729FixedCodebookSearchKernel(const int16_t* d, int32_t* rr, int16_t* code,
                                   int16_t* budget, bool firstSubframe,
                                   G729CodebookIndices* indices) {
  // The search logic lives in the shared template; this build only supplies the scalar operations.
  G729FixedCodebookSearchWith<G729FullSearchScalarOps>(d, rr, code, budget, firstSubframe, indices);
}

}  // namespace g729
