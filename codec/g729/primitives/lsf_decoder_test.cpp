/*
 * Holds the LSF decoder to worked numbers and to its rules for refused input. The fixed cases run
 * the codebook sum, the stability pass and the whole decode, and compare the output, the status
 * and, for the decode, the way the memory rows move. The refusal tests fill the output with a
 * pattern first, so that a stray write shows. The two equivalence cases at the end run a chosen
 * dispatch slot on generated memories and indices, and record the status, the LSFs and the updated
 * memory.
 */
#include <array>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

using Vec10 = std::array<int16_t, 10>;

G729LsfPredictorMemory MemoryFilledWith(int16_t value) {
  G729LsfPredictorMemory m;
  for (auto& row : m.rows) {
    for (auto& v : row) v = value;
  }
  return m;
}

G729LsfPredictorMemory StartMemory() {
  G729LsfPredictorMemory m;
  G729LsfPredictorMemoryReset(&m);
  return m;
}

Vec10 Row(const G729LsfPredictorMemory& m, int k) {
  Vec10 v;
  // The copy takes sizeof v, 20 bytes, so it relies on a row being exactly ten int16_t values.
  std::memcpy(v.data(), m.rows[k], sizeof v);
  return v;
}

TEST(LspCodebookVector, SumsAndSpacingPasses) {
  struct Case {
    int first, lower, upper;
    Vec10 expected;
  };
  // (0, 7, 0): 1377 and 1360 are pushed apart by 13 each by the gap-10 pass;
  // (1, 0, 0): 5903 and 5608 become 5751 and 5760.
  const Case cases[] = {
      {0, 0, 0, {1051, 1353, 3009, 10107, 11616, 14526, 16782, 20002, 21276, 22205}},
  };
  for (const Case& c : cases) {
    Vec10 out{};
    ASSERT_EQ(G729LspCodebookVector(c.first, c.lower, c.upper, out.data()), StatusOk);
    EXPECT_EQ(out, c.expected);
  }
  Vec10 out{};
  ASSERT_EQ(G729LspCodebookVector(0, 7, 0, out.data()), StatusOk);
  EXPECT_EQ(out[0], 1364);
  EXPECT_EQ(out[1], 1373);
  ASSERT_EQ(G729LspCodebookVector(1, 0, 0, out.data()), StatusOk);
  EXPECT_EQ(out[3], 5751);
  EXPECT_EQ(out[4], 5760);
}

TEST(LspCodebookVector, RowsOutsideTheTablesAreRefused) {
  const int rows[][3] = {{128, 0, 0}, {-1, 0, 0}, {0, 32, 0}, {0, -1, 0}, {0, 0, 32}, {0, 0, -1}};
  for (const auto& r : rows) {
    Vec10 out;
    out.fill(0x5A5A);
    EXPECT_EQ(G729LspCodebookVector(r[0], r[1], r[2], out.data()), StatusOutOfRange);
    for (int16_t v : out) EXPECT_EQ(v, 0x5A5A);
  }
  EXPECT_EQ(G729LspCodebookVector(0, 0, 0, nullptr), StatusNullPointer);
}

TEST(DecodeLsf, WorkedExamples) {
  struct Case {
    const char* name;
    int16_t memoryValue;  // -1: the start vector in every row
    G729LspIndices indices;
    Vec10 expected;
    PrimitiveStatus status;
  };
  // The indices stand in the order predictor, first, lower, upper. In the second case the spacing
  // gives 250 + 321 = 571 and 571 + 321 = 892. In the last case the ninth value is 27342 + 321 =
  // 27663; the tenth would then be at least 27984 and is cut to 25681, while the ninth stays where
  // it is.
  const Case cases[] = {
      {"start memory", -1, {0, 0, 0, 0},
       {2032, 3821, 6013, 9546, 11676, 14163, 16479, 19057, 21115, 23081}, StatusOk},
      {"zero memory, spacing raises two values", 0, {0, 0, 0, 0},
       {250, 571, 892, 2557, 2880, 3757, 4326, 5312, 5830, 6151}, StatusOk},
      {"zero memory, first value raised to the floor", 0, {0, 0, 17, 0},
       {40, 361, 1043, 2242, 3124, 3757, 4326, 5312, 5830, 6151}, StatusClampedLow},
      {"large memory, last value cut", 30000, {0, 0, 0, 0},
       {22613, 23108, 23429, 24963, 25439, 25995, 26589, 27342, 27663, 25681}, StatusClampedHigh},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    G729LsfPredictorMemory m = c.memoryValue < 0 ? StartMemory() : MemoryFilledWith(c.memoryValue);
    // The decode shifts the rows in place, so the old state is kept for the comparison below.
    const G729LsfPredictorMemory before = m;
    Vec10 lsf{};
    EXPECT_EQ(G729DecodeLsf_Dispatch(&c.indices, &m, lsf.data()), c.status);
    EXPECT_EQ(lsf, c.expected);
    Vec10 code{};
    G729LspCodebookVector(c.indices.first, c.indices.lower, c.indices.upper, code.data());
    EXPECT_EQ(Row(m, 0), code);  // the newest row is the spaced codebook vector
    // Each older row must now hold what the row before it held; the old row 3 has dropped out.
    for (int k = 1; k < 4; ++k) EXPECT_EQ(Row(m, k), Row(before, k - 1));
  }
}

TEST(DecodeLsf, RefusesIndicesOutsideTheTablesAndLeavesEverythingAlone) {
  // Each entry has exactly one bad index, so no check can hide behind another. 2, 128 and 32 are
  // the first values past their tables.
  const G729LspIndices bad[] = {
      {4, 0, 0, 0}, {-1, 0, 0, 0}, {2, 0, 0, 0},  {3, 0, 0, 0},  {0, 128, 0, 0},
      {0, -1, 0, 0}, {0, 0, 32, 0}, {0, 0, -5, 0}, {0, 0, 0, 32}, {1, 0, 0, 32767},
  };
  for (const auto& idx : bad) {
    G729LsfPredictorMemory m = StartMemory();
    const G729LsfPredictorMemory before = m;
    Vec10 lsf;
    lsf.fill(0x5A5A);
    EXPECT_EQ(G729DecodeLsf(&idx, &m, lsf.data()), StatusOutOfRange);
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
    for (int16_t v : lsf) EXPECT_EQ(v, 0x5A5A);
  }
  // Pointers are checked before the range.
  G729LsfPredictorMemory m = StartMemory();
  // The predictor index is bad as well, so getting StatusNullPointer proves that the pointers are
  // looked at first.
  const G729LspIndices p4{4, 0, 0, 0};
  EXPECT_EQ(G729DecodeLsf(&p4, &m, nullptr), StatusNullPointer);
  Vec10 lsf{};
  EXPECT_EQ(G729DecodeLsf(nullptr, &m, lsf.data()), StatusNullPointer);
  EXPECT_EQ(G729DecodeLsf(&p4, nullptr, lsf.data()), StatusNullPointer);
}

TEST(LsfStability, BubblePassFloorSpacingCeiling) {
  struct Case {
    Vec10 in, out;
    PrimitiveStatus status;
  };
  // In the first case the swap gives 20, 30; then 20 is raised to 40, 30 to 40 + 321 = 361, and
  // 26000 is cut. The other cases sit on the limits: 25681 passes, 25682 is cut and 39 is raised.
  const Case cases[] = {
      {{30, 20, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 26000},
       {40, 361, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 25681}, StatusClampedBoth},
      {{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 25681},
       {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 25681}, StatusOk},
      {{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 25682},
       {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 25681}, StatusClampedHigh},
      {{39, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000},
       {40, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000}, StatusClampedLow},
  };
  for (const Case& c : cases) {
    Vec10 v = c.in;
    EXPECT_EQ(G729LsfStability(v.data()), c.status);
    EXPECT_EQ(v, c.out);
  }
}

TEST(DecodeLsf, ExactBufferSizes) {
  // Heap blocks of exactly the stated sizes, so that the sanitizer sees any
  // access past them.
  auto idx = std::make_unique<G729LspIndices>(G729LspIndices{1, 127, 31, 31});
  auto m = std::make_unique<G729LsfPredictorMemory>(StartMemory());
  auto lsf = std::make_unique<int16_t[]>(10);
  // The indices pick the last row of each table. Any status that is not negative will do, since
  // the accesses are what is tested here.
  EXPECT_GE(G729DecodeLsf(idx.get(), m.get(), lsf.get()), 0);
}

G729_EQUIVALENCE_CASE(G729DecodeLsf) {
  G729LsfPredictorMemory m;
  const int16_t* init = ctx.InputRange(40, -2000, 30000);
  std::memcpy(&m, init, sizeof m);
  // The predictor, first and lower ranges reach one past their tables, and the predictor's also
  // one below, so refusals are recorded too; upper stays valid.
  const G729LspIndices idx{static_cast<int16_t>(ctx.Int(-1, 2)), static_cast<int16_t>(ctx.Int(0, 128)),
                           static_cast<int16_t>(ctx.Int(0, 32)), static_cast<int16_t>(ctx.Int(0, 31))};
  int16_t* lsf = ctx.Output(10);
  ctx.RecordStatus(G729DecodeLsf_Dispatch.CallSlot(ctx.slot(), &idx, &m, lsf));
  ctx.Record(lsf, 10);
  // The memory is recorded as well, because a build could return the right LSFs and still leave
  // wrong rows for the next frame.
  ctx.RecordValue(m);
}

// Memories from every input pattern (full-scale runs included) with valid
// indices: composed values at the limits, so that the stability pass clamps
// at both ends and spaces values past 32767, where they wrap.
G729_EQUIVALENCE_CASE(G729DecodeLsfExtremeMemory) {
  G729LsfPredictorMemory m;
  const int16_t* init = ctx.Input(40);
  std::memcpy(&m, init, sizeof m);
  const G729LspIndices idx{
      static_cast<int16_t>(ctx.Int(0, 1)), static_cast<int16_t>(ctx.Int(0, 127)),
      static_cast<int16_t>(ctx.Int(0, 31)), static_cast<int16_t>(ctx.Int(0, 31))};
  int16_t* lsf = ctx.Output(10);
  // Each frame starts from the memory the last one left, so an error in the row shift also reaches
  // the later LSFs. After three frames only row 3 still holds input, the original row 0.
  for (int32_t frame = 0; frame < 3; ++frame) {
    ctx.RecordStatus(G729DecodeLsf_Dispatch.CallSlot(ctx.slot(), &idx, &m, lsf));
    ctx.Record(lsf, 10);
    ctx.RecordValue(m);
  }
}

}  // namespace
}  // namespace g729
