/*
 * Checks the generic codebook kernels against slow models and values worked by hand. The matrix
 * test recomputes every entry from the correlation sum: EntryPositions turns an entry number into
 * its two pulse positions and Correlation evaluates that pair. The sign-folding test derives its
 * expected blocks from the same track layout, and the target test follows a single product through
 * the scaling.
 */
#include "codec/g729/kernels/codebook_kernels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace g729 {
namespace {

// r(p, q) straight from its definition, wrapping modulo 2^32.
int32_t Correlation(const int16_t* h, int32_t p, int32_t q) {
  // The later position limits the sum: a response starting at hi has only 40 - hi samples left in
  // the subframe, so r(39, 39) is the single term h[0] * h[0].
  const int32_t lo = p < q ? p : q;
  const int32_t hi = p < q ? q : p;
  uint32_t sum = 0;
  for (int32_t n = 0; n <= 39 - hi; ++n) {
    sum += static_cast<uint32_t>(static_cast<int32_t>(h[n]) * h[n + hi - lo]);
  }
  return static_cast<int32_t>(sum);
}

// The position pair of every matrix entry.
void EntryPositions(int32_t entry, int32_t* p, int32_t* q) {
  // Diagonal entries come first, eight per track: entry 31 is track 3, k = 7, position 38.
  if (entry < 40) {
    *p = *q = 5 * (entry % 8) + entry / 8;
    return;
  }
  // Tracks 3 and 4 share no block, since the fourth pulse takes one or the other. Entry 615 is the
  // last of block 8 and gives positions 37 and 39.
  static const int32_t kRow[9] = {0, 0, 0, 0, 1, 1, 1, 2, 2};
  static const int32_t kCol[9] = {1, 2, 3, 4, 2, 3, 4, 3, 4};
  const int32_t b = (entry - 40) / 64;
  const int32_t within = (entry - 40) % 64;
  *p = 5 * (within / 8) + kRow[b];
  *q = 5 * (within % 8) + kCol[b];
}

TEST(CodebookCorrMatrixKernelTest, EveryEntryMatchesItsDefinition) {
  uint32_t seed = 7;
  for (int iter = 0; iter < 20; ++iter) {
    int16_t h[40];
    for (int16_t& v : h) {
      seed = seed * 1103515245u + 12345u;
      v = static_cast<int16_t>(seed >> 16);
    }
    std::vector<int32_t> rr(kG729CorrelationMatrixSize + 4, 0x5A5A5A5A);
    G729CodebookCorrMatrixKernel(h, rr.data());
    for (int32_t e = 0; e < kG729CorrelationMatrixSize; ++e) {
      int32_t p, q;
      EntryPositions(e, &p, &q);
      ASSERT_EQ(rr[e], Correlation(h, p, q)) << "entry " << e;
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rr[kG729CorrelationMatrixSize + i], 0x5A5A5A5A);
  }
}

TEST(CodebookCorrMatrixKernelTest, TellingEntries) {
  int16_t ones[40];
  for (int16_t& v : ones) v = 1;
  int32_t rr[kG729CorrelationMatrixSize];
  G729CodebookCorrMatrixKernel(ones, rr);
  EXPECT_EQ(rr[0], 40);
  EXPECT_EQ(rr[39], 1);
  EXPECT_EQ(rr[40], 39);
  EXPECT_EQ(rr[615], 1);

  int16_t two[40] = {1, 2};
  G729CodebookCorrMatrixKernel(two, rr);
  // Both taps count, 1 + 4; position 39 has room for the first only.
  EXPECT_EQ(rr[0], 5);
  EXPECT_EQ(rr[8], 5);
  EXPECT_EQ(rr[31], 5);
  EXPECT_EQ(rr[39], 1);
  EXPECT_EQ(rr[40], 2);
  EXPECT_EQ(rr[103], 2);

  int16_t low[40];
  for (int16_t& v : low) v = -32768;
  G729CodebookCorrMatrixKernel(low, rr);
  EXPECT_EQ(rr[39], 1 << 30);
  EXPECT_EQ(rr[0], 0);  // 40 * 2^30 wraps to 0
}

TEST(SignCorrectRrTest, RowAndColumnSigns) {
  int32_t sign[40], signInv[40];
  for (int i = 0; i < 40; ++i) {
    const bool negative = (i % 3) == 0;
    sign[i] = negative ? -32768 : 32767;
    signInv[i] = negative ? 32767 : -32768;
  }
  int32_t cross[576];
  for (int i = 0; i < 576; ++i) cross[i] = (i % 2) ? 1000 : -1000;
  int32_t expected[576];
  static const int32_t kRow[9] = {0, 0, 0, 0, 1, 1, 1, 2, 2};
  static const int32_t kCol[9] = {1, 2, 3, 4, 2, 3, 4, 3, 4};
  for (int b = 0; b < 9; ++b) {
    for (int k = 0; k < 8; ++k) {
      for (int j = 0; j < 8; ++j) {
        // Read before the kernel runs, because it overwrites the blocks in place. With equal signs
        // 1000 becomes 999 but -1000 stays -1000, as the shift rounds down.
        const int32_t e = cross[64 * b + 8 * k + j];
        const bool rowNeg = sign[8 * kRow[b] + k] < 0;
        const bool colNeg = sign[8 * kCol[b] + j] < 0;
        // Equal signs: (e * 32767) >> 15; different: (e * -32768) >> 15 = -e.
        expected[64 * b + 8 * k + j] = rowNeg == colNeg ? (e * 32767) >> 15 : -e;
      }
    }
  }
  G729SignCorrectRr(sign, signInv, cross);
  for (int i = 0; i < 576; ++i) ASSERT_EQ(cross[i], expected[i]) << i;
}

TEST(CorrelateTargetKernelTest, ShiftFollowsTheLargestMagnitude) {
  int16_t h[40] = {}, x[40] = {}, d[40];
  h[0] = 4096;
  x[5] = 1000;  // y[5] = 2 * 4096 * 1000 = 8192000, Norm32 = 8
  int32_t scale = 2;
  G729CorrelateTargetKernel(h, x, d, 40, &scale);
  // 2 - 8 + 16 = 10, and 8192000 >> 10 = 8000.
  EXPECT_EQ(scale, 10);
  EXPECT_EQ(d[5], 8000);
  for (int i = 0; i < 40; ++i) {
    if (i != 5) {
      EXPECT_EQ(d[i], 0);
    }
  }
}

}  // namespace
}  // namespace g729
