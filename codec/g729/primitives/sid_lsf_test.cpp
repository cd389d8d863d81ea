/*
 * Checks the comfort-noise LSF quantiser and decoder: their tables, pinned results from the reset
 * predictor memory, refused arguments and a long run of frames. Both calls rewrite the predictor
 * memory they are given, so the tests start from their own reset copy, and the order of calls on
 * one memory matters. Decoding the indices that the quantiser chose must reproduce both its output
 * vector and its memory. The two equivalence cases at the end run one dispatch slot on drawn input
 * and record status, output and memory for comparison.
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

// Ten evenly spaced values, about 2340 apart. The reset memory holds them too, which is why rows 1
// to 3 equal kStart after one decode.
const Vec10 kStart = {2339, 4679, 7018, 9358, 11698, 14037, 16377, 18717, 21056, 23396};

G729LsfPredictorMemory StartMemory() {
  G729LsfPredictorMemory m;
  G729LsfPredictorMemoryReset(&m);
  return m;
}

// Copies a row into an array so that EXPECT_EQ can compare all ten values at once; k must be 0 to
// 3.
Vec10 Row(const G729LsfPredictorMemory& m, int k) {
  Vec10 v;
  std::memcpy(v.data(), m.rows[k], sizeof v);
  return v;
}

TEST(SidTables, TellingValues) {
  const int16_t set1Begin[4] = {8145, 5894, 4568, 3643};
  const int16_t set1End[4] = {8231, 5707, 4255, 3124};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(G729SidMaPredictor[1][k][0], set1Begin[k]);
    EXPECT_EQ(G729SidMaPredictor[1][k][9], set1End[k]);
    // Set 0 must be the speech predictor unchanged, with the same sums and inverses below; set 1
    // is pinned only in its first and last columns.
    for (int j = 0; j < 10; ++j) EXPECT_EQ(G729SidMaPredictor[0][k][j], G729LspMaPredictor[0][k][j]);
  }
  for (int j = 0; j < 10; ++j) {
    EXPECT_EQ(G729SidMaPredictorSum[0][j], G729LspMaPredictorSum[0][j]);
    EXPECT_EQ(G729SidMaPredictorSumInverse[0][j], G729LspMaPredictorSumInverse[0][j]);
  }
  EXPECT_EQ(G729SidCodebook1Map[0], 96);
  EXPECT_EQ(G729SidCodebook1Map[31], 66);
  EXPECT_EQ(G729SidCodebook2Map[0][0], 31);
  EXPECT_EQ(G729SidCodebook2Map[1][15], 31);
  EXPECT_EQ(G729SidPredictorWeight[0], 8644);
  EXPECT_EQ(G729SidPredictorWeight[1], 16572);
  // The searches use these entries directly as row numbers of the speech codebooks, so an entry
  // out of range would read outside the table.
  for (int16_t r : G729SidCodebook1Map) {
    EXPECT_GE(r, 0);
    EXPECT_LT(r, kLspCodebook1Size);
  }
  for (const auto& list : G729SidCodebook2Map) {
    for (int16_t r : list) {
      EXPECT_GE(r, 0);
      EXPECT_LT(r, kLspCodebook2Size);
    }
  }
}

TEST(DecodeSidLsf, IndicesZeroAgainstStartMemory) {
  G729LsfPredictorMemory m = StartMemory();
  const G729SidLsfIndices idx{0, 0, 0};
  Vec10 lsfq{};
  EXPECT_EQ(G729DecodeSidLsf_Dispatch(&idx, &m, lsfq.data()), StatusOk);
  // Each output lies between kStart and the new row 0: the first moves from 2339 towards 1185 by
  // 275 of 1154, about a quarter of the way.
  EXPECT_EQ(lsfq, (Vec10{2064, 4328, 6716, 8988, 11561, 13987, 16286, 18727, 21178, 23088}));
  EXPECT_EQ(Row(m, 0), (Vec10{1185, 3319, 5815, 7899, 11151, 13846, 16033, 18762, 21505, 22232}));
  for (int k = 1; k < 4; ++k) EXPECT_EQ(Row(m, k), kStart);
}

TEST(QuantizeSidLsf, StartVectorAgainstStartMemory) {
  G729LsfPredictorMemory m = StartMemory();
  Vec10 lsfq{};
  // -1 is no valid index, so a field left unset by the quantiser would show in the checks below.
  G729SidLsfIndices idx{-1, -1, -1};
  EXPECT_EQ(G729QuantizeSidLsf_Dispatch(kStart.data(), &m, lsfq.data(), &idx), StatusOk);
  EXPECT_EQ(idx.predictor, 0);
  EXPECT_EQ(idx.first, 13);
  EXPECT_EQ(idx.second, 1);
  EXPECT_EQ(lsfq, (Vec10{2357, 4651, 7266, 9325, 11883, 14333, 16522, 18675, 21218, 23295}));

  // The decoder, from the same memory and the chosen indices, ends in the same
  // place.
  G729LsfPredictorMemory d = StartMemory();
  Vec10 decoded{};
  EXPECT_EQ(G729DecodeSidLsf(&idx, &d, decoded.data()), StatusOk);
  EXPECT_EQ(decoded, lsfq);
  EXPECT_EQ(std::memcmp(&d, &m, sizeof d), 0);
}

TEST(DecodeSidLsf, SpeechDecodingContinuesFromTheSidMemory) {
  G729LsfPredictorMemory m = StartMemory();
  const G729SidLsfIndices sid{1, 5, 7};
  Vec10 lsf{};
  ASSERT_GE(G729DecodeSidLsf(&sid, &m, lsf.data()), 0);
  // Kept because speech decoding shifts the same memory: old row 0 must become row 1, and old row
  // 3 drops out.
  const G729LsfPredictorMemory afterSid = m;
  const G729LspIndices speech{0, 3, 4, 5};
  ASSERT_GE(G729DecodeLsf(&speech, &m, lsf.data()), 0);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(Row(m, k), Row(afterSid, k - 1));
}

TEST(DecodeSidLsf, RefusesIndicesOutsideTheTables) {
  // One step past each end of each index; the valid ranges are 0 to 1, 0 to 31 and 0 to 15.
  const G729SidLsfIndices bad[] = {{2, 0, 0}, {-1, 0, 0}, {0, 32, 0}, {0, -1, 0}, {0, 0, 16}, {0, 0, -1}};
  for (const auto& idx : bad) {
    G729LsfPredictorMemory m = StartMemory();
    const G729LsfPredictorMemory before = m;
    Vec10 lsf;
    // A fill pattern that shows whether a refused call wrote any output.
    lsf.fill(0x5A5A);
    EXPECT_EQ(G729DecodeSidLsf(&idx, &m, lsf.data()), StatusOutOfRange);
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
    for (int16_t v : lsf) EXPECT_EQ(v, 0x5A5A);
  }
  G729LsfPredictorMemory m = StartMemory();
  // Two faults at once, predictor 2 and a null output: the null check has to win.
  const G729SidLsfIndices p2{2, 0, 0};
  EXPECT_EQ(G729DecodeSidLsf(&p2, &m, nullptr), StatusNullPointer);
}

TEST(QuantizeSidLsf, NullPointersLeaveTheMemoryAlone) {
  G729LsfPredictorMemory m = StartMemory();
  const G729LsfPredictorMemory before = m;
  Vec10 lsfq;
  lsfq.fill(0x5A5A);
  G729SidLsfIndices idx{};
  EXPECT_EQ(G729QuantizeSidLsf(kStart.data(), &m, lsfq.data(), nullptr), StatusNullPointer);
  EXPECT_EQ(G729QuantizeSidLsf(kStart.data(), &m, nullptr, &idx), StatusNullPointer);
  EXPECT_EQ(G729QuantizeSidLsf(nullptr, &m, lsfq.data(), &idx), StatusNullPointer);
  EXPECT_EQ(G729QuantizeSidLsf(kStart.data(), nullptr, lsfq.data(), &idx), StatusNullPointer);
  EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
  for (int16_t v : lsfq) EXPECT_EQ(v, 0x5A5A);
}

TEST(QuantizeSidLsf, RoundTripOverManyFrames) {
  // Encoder and decoder memories stay equal frame after frame, and the
  // indices are always inside their tables.
  testing::Random rnd(77);
  G729LsfPredictorMemory enc = StartMemory();
  G729LsfPredictorMemory dec = StartMemory();
  for (int frame = 0; frame < 300; ++frame) {
    Vec10 lsf;
    // Frequencies rise by 642 to 2600 from at most 2500. The ninth is at most 2500 + 8 * 2600 =
    // 23300, so the cap at 25681 can touch only the tenth and neighbours never meet.
    int32_t x = static_cast<int32_t>(rnd.Range(40, 2500));
    for (auto& v : lsf) {
      v = static_cast<int16_t>(x);
      x += static_cast<int32_t>(rnd.Range(642, 2600));
      if (x > 25681) x = 25681;
    }
    Vec10 q{}, d{};
    G729SidLsfIndices idx{};
    const PrimitiveStatus s = G729QuantizeSidLsf(lsf.data(), &enc, q.data(), &idx);
    ASSERT_GE(s, 0);
    ASSERT_TRUE(idx.predictor == 0 || idx.predictor == 1);
    ASSERT_TRUE(idx.first >= 0 && idx.first < 32);
    ASSERT_TRUE(idx.second >= 0 && idx.second < 16);
    // A positive status is accepted, but the decoder must return the same one.
    ASSERT_EQ(G729DecodeSidLsf(&idx, &dec, d.data()), s);
    ASSERT_EQ(q, d);
    ASSERT_EQ(std::memcmp(&enc, &dec, sizeof enc), 0);
  }
}

// Heap blocks of exactly the needed size, so that a memory checker can catch an access one element
// outside.
TEST(QuantizeSidLsf, ExactBufferSizes) {
  auto lsf = std::make_unique<int16_t[]>(10);
  std::memcpy(lsf.get(), kStart.data(), 20);
  auto m = std::make_unique<G729LsfPredictorMemory>(StartMemory());
  auto lsfq = std::make_unique<int16_t[]>(10);
  auto idx = std::make_unique<G729SidLsfIndices>();
  EXPECT_EQ(G729QuantizeSidLsf(lsf.get(), m.get(), lsfq.get(), idx.get()), StatusOk);
  EXPECT_EQ(G729DecodeSidLsf(idx.get(), m.get(), lsfq.get()), StatusOk);
}

G729_EQUIVALENCE_CASE(G729QuantizeSidLsf) {
  G729LsfPredictorMemory m;
  // Four rows of ten values; the range goes below zero, which the reset memory does not show.
  std::memcpy(&m, ctx.InputRange(40, -3000, 26000), sizeof m);
  const int16_t* lsf = ctx.Input(10);
  int16_t* lsfq = ctx.Output(10);
  G729SidLsfIndices idx{};
  ctx.RecordStatus(G729QuantizeSidLsf_Dispatch.CallSlot(ctx.slot(), lsf, &m, lsfq, &idx));
  ctx.Record(lsfq, 10);
  ctx.RecordValue(idx);
  ctx.RecordValue(m);
}

G729_EQUIVALENCE_CASE(G729DecodeSidLsf) {
  G729LsfPredictorMemory m;
  std::memcpy(&m, ctx.InputRange(40, -3000, 26000), sizeof m);
  // The draws reach -1 and 2, 32 and 16, so refusals are compared between slots as well as decoded
  // vectors.
  const G729SidLsfIndices idx{static_cast<int16_t>(ctx.Int(-1, 2)), static_cast<int16_t>(ctx.Int(0, 32)),
                              static_cast<int16_t>(ctx.Int(0, 16))};
  int16_t* lsfq = ctx.Output(10);
  ctx.RecordStatus(G729DecodeSidLsf_Dispatch.CallSlot(ctx.slot(), &idx, &m, lsfq));
  ctx.Record(lsfq, 10);
  ctx.RecordValue(m);
}

}  // namespace
}  // namespace g729
