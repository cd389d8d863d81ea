/*
 * Checks the encoder side of the LSP quantiser, from the single search steps up to the packed
 * indices and the reconstructed pairs. The state that ties the calls together is the predictor
 * memory, four rows of ten values with the newest first. G729QuantizeLsp and G729LspResidual push
 * a row into it, while G729QuantizeLspWithState leaves it alone and hands that row back. The
 * kernel tests run the processor builds against the generic functions on fixed and generated
 * input. The equivalence cases at the end run one slot of each dispatch row on generated memory
 * and record what it returns and writes.
 */
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/kernels/lsp_search_variants.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

using Vec10 = std::array<int16_t, 10>;

// Multiples of pi/11 in Q13, cut to whole numbers: pi is 25735.9, so the first is 2339.6 cut to
// 2339 and the tenth 23396.3 cut to 23396. The rows of a freshly reset memory hold the same
// values, as the LspResidual test below shows.
const Vec10 kStart = {2339, 4679, 7018, 9358, 11698, 14037, 16377, 18717, 21056, 23396};
// Falling cosines are rising frequencies, the order the quantiser expects of its input.
const Vec10 kLspExample = {30000, 26000, 21000, 15000, 8000, 0, -8000, -15000, -21000, -26000};

G729LsfPredictorMemory StartMemory() {
  G729LsfPredictorMemory m;
  G729LsfPredictorMemoryReset(&m);
  return m;
}

// Copies a whole row, so the result stays valid after the memory is shifted by a later call.
Vec10 Row(const G729LsfPredictorMemory& m, int k) {
  Vec10 v;
  std::memcpy(v.data(), m.rows[k], sizeof v);
  return v;
}

TEST(LspSearch, StartVectorAgainstStartMemory) {
  Vec10 w{};
  G729LspQuantStep(kStart.data(), w.data());
  EXPECT_EQ(w, (Vec10{16686, 11626, 11626, 11620, 13950, 13950, 11620, 11626, 11626, 23036}));

  const G729LsfPredictorMemory m = StartMemory();
  G729LspIndices idx{};
  G729QuantizeLspSearch(kStart.data(), &m, &idx);
  EXPECT_EQ(idx.predictor, 0);
  EXPECT_EQ(idx.first, 120);
  EXPECT_EQ(idx.lower, 10);
  EXPECT_EQ(idx.upper, 10);

  // Decoding starts from a reset memory like the one the search saw, because the same indices mean
  // another vector under another memory. No decoded value lies more than 235 steps from kStart.
  G729LsfPredictorMemory m2 = StartMemory();
  Vec10 lsfq{};
  EXPECT_EQ(G729DecodeLsf(&idx, &m2, lsfq.data()), StatusOk);
  EXPECT_EQ(lsfq, (Vec10{2413, 4765, 6873, 9510, 11712, 14088, 16410, 18482, 20847, 23485}));
}

TEST(QuantizeLsp, WorkedExample) {
  G729LsfPredictorMemory m = StartMemory();
  const G729LsfPredictorMemory before = m;
  Vec10 lspq{};
  std::array<int16_t, 2> packed{};
  EXPECT_EQ(G729QuantizeLsp_Dispatch(kLspExample.data(), &m, lspq.data(), packed.data()), StatusOk);
  // The packing is predictor * 128 + first, so 1 * 128 + 85 = 213.
  EXPECT_EQ(packed[0], 213);  // set 1, first stage 85
  EXPECT_EQ(packed[1], 916);  // 28 * 32 + 20
  // The quantised LSF through the rounded cosine, as the decoder takes them.
  EXPECT_EQ(lspq, (Vec10{29976, 24662, 21010, 15639, 7598, -512, -9421, -17119, -23057, -26863}));
  // The newest row holds the codebook vector of the chosen indices, not the quantised frequencies.
  // The state-keeping variant below returns these same ten numbers as its residual.
  EXPECT_EQ(Row(m, 0), (Vec10{4737, 6842, 7266, 8291, 10211, 11968, 13960, 15824, 17395, 17864}));
  // The older rows each moved down by one, and the row that was last is gone.
  for (int k = 1; k < 4; ++k) EXPECT_EQ(Row(m, k), Row(before, k - 1));
}

// Input and start memory are those of the worked example, so the indices and pairs must be the
// same. Only the place where the codebook vector ends up differs: the residual output instead of
// row 0.
TEST(QuantizeLspWithState, SameResultMemoryUntouched) {
  const G729LsfPredictorMemory m = StartMemory();
  Vec10 residual{}, lspq{};
  std::array<int16_t, 2> packed{};
  EXPECT_EQ(G729QuantizeLspWithState_Dispatch(kLspExample.data(), &m, residual.data(), lspq.data(),
                                              packed.data()),
            StatusOk);
  EXPECT_EQ(packed[0], 213);
  EXPECT_EQ(packed[1], 916);
  EXPECT_EQ(lspq, (Vec10{29976, 24662, 21010, 15639, 7598, -512, -9421, -17119, -23057, -26863}));
  EXPECT_EQ(residual, (Vec10{4737, 6842, 7266, 8291, 10211, 11968, 13960, 15824, 17395, 17864}));
  const G729LsfPredictorMemory start = StartMemory();
  // The reconstruction ran on a scratch copy, so every byte of the caller's memory still equals
  // the reset state.
  EXPECT_EQ(std::memcmp(&m, &start, sizeof m), 0);
}

TEST(QuantizeLspWithState, AgreesWithQuantizeLspOnManyInputs) {
  testing::Random rnd(4242);
  G729LsfPredictorMemory m = StartMemory();
  for (int frame = 0; frame < 200; ++frame) {
    // An ordered LSP vector: decreasing cosines.
    Vec10 lsp;
    // Starting at 29000 or more and falling by at most 6000 a step, the tenth value is no lower
    // than -25000.
    int32_t x = 32000 - static_cast<int32_t>(rnd.Range(0, 3000));
    for (auto& v : lsp) {
      v = static_cast<int16_t>(x);
      x -= static_cast<int32_t>(rnd.Range(1500, 6000));
      if (x < -32000) x = -32000;
    }
    Vec10 residual{}, lspqA{}, lspqB{};
    std::array<int16_t, 2> packedA{}, packedB{};
    // The order of the two calls matters. This one leaves m unchanged, so the next starts from the
    // same memory and then advances it for the following frame. Swapped, the second call would
    // predict from a memory already one frame ahead.
    const PrimitiveStatus a =
        G729QuantizeLspWithState(lsp.data(), &m, residual.data(), lspqA.data(), packedA.data());
    const PrimitiveStatus b = G729QuantizeLsp(lsp.data(), &m, lspqB.data(), packedB.data());
    ASSERT_EQ(a, b);
    ASSERT_EQ(packedA, packedB);
    ASSERT_EQ(lspqA, lspqB);
    // The residual from the first call must be the row that the second one pushed.
    ASSERT_EQ(residual, Row(m, 0));
  }
}

// The pointer checks come before any work, so a refused call changes neither the memory nor the
// output arrays, whichever pointer is missing.
TEST(QuantizeLsp, NullPointersWriteNothing) {
  G729LsfPredictorMemory m = StartMemory();
  const G729LsfPredictorMemory before = m;
  Vec10 lspq;
  lspq.fill(0x5A5A);
  std::array<int16_t, 2> packed{0x5A5A, 0x5A5A};
  EXPECT_EQ(G729QuantizeLsp(nullptr, &m, lspq.data(), packed.data()), StatusNullPointer);
  EXPECT_EQ(G729QuantizeLsp(kLspExample.data(), nullptr, lspq.data(), packed.data()),
            StatusNullPointer);
  EXPECT_EQ(G729QuantizeLsp(kLspExample.data(), &m, nullptr, packed.data()), StatusNullPointer);
  EXPECT_EQ(G729QuantizeLsp(kLspExample.data(), &m, lspq.data(), nullptr), StatusNullPointer);
  Vec10 residual;
  residual.fill(0x5A5A);
  EXPECT_EQ(G729QuantizeLspWithState(kLspExample.data(), &m, nullptr, lspq.data(), packed.data()),
            StatusNullPointer);
  EXPECT_EQ(G729QuantizeLspWithState(kLspExample.data(), &m, residual.data(), nullptr,
                                     packed.data()),
            StatusNullPointer);
  EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
  for (int16_t v : lspq) EXPECT_EQ(v, 0x5A5A);
  for (int16_t v : residual) EXPECT_EQ(v, 0x5A5A);
  EXPECT_EQ(packed[0], 0x5A5A);
  EXPECT_EQ(packed[1], 0x5A5A);

  G729LspIndices idx{};
  EXPECT_EQ(G729QuantizeLspKernel(kStart.data(), nullptr, lspq.data(), &idx), StatusNullPointer);
}

// The pushed row is the vector that, combined with the memory under the given predictor set, would
// reproduce the input. Memory and input are both kStart here, so that vector is nearly kStart too:
// within 3 steps for set 0 and within 1 for set 1.
TEST(LspResidual, PushesTheImpliedResidual) {
  struct Case {
    int32_t predictor;
    Vec10 row0;
  };
  const Case cases[] = {
      {0, {2336, 4677, 7016, 9355, 11697, 14035, 16380, 18719, 21057, 23399}},
      {1, {2338, 4678, 7018, 9357, 11698, 14036, 16377, 18718, 21057, 23397}},
      {0x10001, {2338, 4678, 7018, 9357, 11698, 14036, 16377, 18718, 21057, 23397}},  // low 16 bits
  };
  for (const Case& c : cases) {
    // A fresh memory for each case, since the call shifts it.
    G729LsfPredictorMemory m = StartMemory();
    EXPECT_EQ(G729LspResidual_Dispatch(c.predictor, &m, kStart.data()), StatusOk);
    EXPECT_EQ(Row(m, 0), c.row0);
    // The rows of the reset memory are all alike, so after the shift the older ones still show
    // kStart.
    for (int k = 1; k < 4; ++k) EXPECT_EQ(Row(m, k), kStart);
  }
}

TEST(LspResidual, RefusesPredictorSetsThatDoNotExist) {
  // Only sets 0 and 1 exist. The number is first cut to its low 16 bits as a signed value, so
  // 0x8000 becomes -32768 and is refused as negative, while 0x7FFF is refused as too large.
  for (int32_t p : {-1, 2, 3, 4, 0x7FFF, 0x8000}) {
    G729LsfPredictorMemory m = StartMemory();
    const G729LsfPredictorMemory before = m;
    EXPECT_EQ(G729LspResidual(p, &m, kStart.data()), StatusOutOfRange) << p;
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
  }
  G729LsfPredictorMemory m = StartMemory();
  // Set 4 is wrong as well, yet the answer is the null status, because the pointers are checked
  // before the set number.
  EXPECT_EQ(G729LspResidual(4, nullptr, kStart.data()), StatusNullPointer);
  EXPECT_EQ(G729LspResidual(4, &m, nullptr), StatusNullPointer);
}

TEST(LspQuantizerKernels, WeightsAndSpacing) {
  const Vec10 lsf = {2340, 4680, 7020, 9360, 11700, 14040, 16380, 18720, 21060, 23400};
  Vec10 w{};
  G729LspQuantStep(lsf.data(), w.data());
  EXPECT_EQ(w, (Vec10{16680, 11620, 11620, 11620, 13944, 13944, 11620, 11620, 11620, 23066}));

  // A gap exactly 0 is not positive.
  Vec10 atEdge = lsf;
  atEdge[1] = 9221;
  G729LspQuantStep(atEdge.data(), w.data());
  EXPECT_GE(w[0], 2048);

  Vec10 v = {1000, 1000, 3000, 3004, 6000, 7000, 8000, 9000, 10000, 11000};
  // Neighbours closer than 10 are pushed apart by half of what is missing on each side. 1000 and
  // 1000 lack 10 and become 995 and 1005; 3000 and 3004 lack 6 and become 2997 and 3007.
  G729LspExpand(v.data(), 10, 1, 10);
  EXPECT_EQ(v, (Vec10{995, 1005, 2997, 3007, 6000, 7000, 8000, 9000, 10000, 11000}));
  const Vec10 unchanged = v;
  // Equal bounds must leave the vector as it is. The first call also left every gap at 10 or more.
  G729LspExpand(v.data(), 10, 5, 5);
  EXPECT_EQ(v, unchanged);

  // Starts at -1 so that a call that wrote nothing could not pass. Candidate and target are the
  // same array, so each difference is 0 whatever the weights and sums.
  int32_t d = -1;
  const int16_t sum[10] = {7798, 8447, 8205, 8293, 8126, 8477, 8447, 8703, 9043, 8604};
  G729LspWeightedDistance(w.data(), lsf.data(), &d, lsf.data(), sum);
  EXPECT_EQ(d, 0);
}

// The weights and the weighted distance of every slot give the generic
// values, on ordered frequencies as the quantiser sees them and on any 16-bit
// values (wrapping weights, extreme differences and sums).
TEST(LspQuantizerKernels, WeightsAndDistanceOfEverySlotMatchGeneric) {
  testing::Random rnd(606);
  // The generic slot is the reference and is skipped. The upper bound is the host's highest slot,
  // because a build beyond it may use instructions this processor does not have.
  for (int32_t slot = kSlotGeneric + 1; slot <= HostMaxDispatchIndex(); ++slot) {
    for (int iter = 0; iter < 3000; ++iter) {
      const bool ordered = iter % 2 == 0;
      int16_t lsf[10], w1[10], w2[10];
      int32_t x = static_cast<int32_t>(rnd.Range(40, 2000));
      for (int16_t& v : lsf) {
        v = ordered ? static_cast<int16_t>(x) : static_cast<int16_t>(rnd.Sample());
        x += static_cast<int32_t>(rnd.Range(1, 2500));
        if (x > 25681) x = 25681;
      }
      G729LspQuantStep(lsf, w1);
      kLspQuantStepBuilds[slot](lsf, w2);
      ASSERT_EQ(0, std::memcmp(w1, w2, sizeof w1)) << "weights, slot " << slot << " iter " << iter;

      int16_t cand[10], target[10], sum[10], w[10];
      for (int j = 0; j < 10; ++j) {
        cand[j] = static_cast<int16_t>(rnd.Sample());
        target[j] = static_cast<int16_t>(rnd.Sample());
        sum[j] = static_cast<int16_t>(rnd.Sample());
        // Ordered rounds use the weights just computed, and the others use arbitrary ones,
        // including negative values.
        w[j] = ordered ? w1[j] : static_cast<int16_t>(rnd.Sample());
      }
      if (iter % 7 == 0) {
        // Both ends of the vector get full-scale values of opposite sign. The difference -32768 -
        // 32767 = -65535 does not fit in 16 bits, and places 0 and 9 fall in different parts of a
        // vector build.
        cand[0] = -32768, target[0] = 32767, sum[0] = -32768, w[0] = -32768;
        cand[9] = 32767, target[9] = -32768, sum[9] = 32767, w[9] = 32767;
      }
      // The two results start out different, so a build that leaves its output untouched is
      // caught.
      int32_t d1 = 0, d2 = 1;
      G729LspWeightedDistance(w, cand, &d1, target, sum);
      kLspWeightedDistanceBuilds[slot](w, cand, &d2, target, sum);
      ASSERT_EQ(d1, d2) << "distance, slot " << slot << " iter " << iter;
    }
  }
}

TEST(LspQuantizerKernels, StageSearchTiesKeepTheLowerIndex) {
  // A target equal to a row gives distance 0 for that row only; the first
  // row of the first stage wins for its own vector.
  int16_t index = -1;
  G729LspStage1Search(G729LspCodebook1[0], &index);
  EXPECT_EQ(index, 0);
  // Rows 0 and 127 are the two ends of the first codebook, so a search that stops one row early or
  // late would show here.
  G729LspStage1Search(G729LspCodebook1[127], &index);
  EXPECT_EQ(index, 127);
  // Second stage with a target of row 5 + second-stage row 9: both halves find 9.
  int16_t target[10];
  // Taking row 5 off this target leaves exactly second-stage row 9, which makes every element's
  // error 0 for that row.
  for (int j = 0; j < 10; ++j) target[j] = static_cast<int16_t>(G729LspCodebook1[5][j] + G729LspCodebook2[9][j]);
  const int16_t w[10] = {16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384};
  int16_t lower = -1, upper = -1;
  G729LspStage2Search(target, w, G729LspMaPredictorSum[0], 5, &lower, &upper);
  EXPECT_EQ(lower, 9);
  EXPECT_EQ(upper, 9);
  // Zero weights make every distance 0: the first row wins.
  const int16_t zero[10] = {};
  // Every row ties at distance 0. A search that replaced its best on equal distance would end at
  // 31, the last row, instead of 0.
  G729LspStage2Search(target, zero, G729LspMaPredictorSum[1], 5, &lower, &upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 0);
}

// Targets and weights of coded speech frames (speech_gb, speech_f) where the
// recorded second-stage rows are the nearest only when the error of each
// element is measured on the frequencies, that is scaled by the predictor
// set's sum as in the distance that picks the set; unscaled weighted squares
// of the residual pick the rows in `unscaled`.
TEST(LspQuantizerKernels, SecondStageMeasuresTheErrorThroughThePredictorSum) {
  struct Case {
    int32_t predictor;
    int16_t target[10];
    int16_t w[10];
    int32_t row;
    int16_t lower, upper;
    int16_t unscaled[2];
  };
  const Case cases[] = {
      {0,
       {1966, 3452, 2755, 9656, 8419, 13065, 15868, 18496, 21865, 23239},
       {24350, 26196, 7960, 11830, 15414, 8118, 11936, 7430, 13390, 24900},
       4, 22, 17, {3, 17}},
      {1,
       {1914, 4503, 6002, 8967, 12360, 14500, 18741, 20219, 25410, 25654},
       {9198, 6573, 5388, 3818, 6264, 5763, 5353, 3600, 4500, 20400},
       64, 31, 11, {27, 11}},
      {1,
       {2356, 4639, 5619, 7617, 8521, 8685, 19193, 18654, 22430, 21330},
       {19260, 22060, 20750, 20370, 28806, 4914, 4096, 11970, 14520, 24986},
       99, 8, 9, {8, 27}},
  };
  for (const Case& c : cases) {
    int16_t lower = -1, upper = -1;
    G729LspStage2Search(c.target, c.w, G729LspMaPredictorSum[c.predictor], c.row, &lower, &upper);
    EXPECT_EQ(lower, c.lower) << "row " << c.row;
    EXPECT_EQ(upper, c.upper) << "row " << c.row;
    // Weighted squares of the residual error itself, unscaled, pick other rows.
    int16_t t[10];
    // What the second stage has to match: the target less the first-stage row.
    for (int j = 0; j < 10; ++j) t[j] = static_cast<int16_t>(c.target[j] - G729LspCodebook1[c.row][j]);
    int16_t unscaled[2] = {0, 0};
    int32_t best[2] = {INT32_MAX, INT32_MAX};
    for (int i = 0; i < 32; ++i) {
      // The sums are unsigned because they may pass 31 bits, and unsigned arithmetic wraps in a
      // defined way where signed overflow is undefined.
      uint32_t half[2] = {0, 0};
      for (int j = 0; j < 10; ++j) {
        const int32_t d = G729LspCodebook2[i][j] - t[j];
        // j / 5 is 0 for elements 0 to 4 and 1 for 5 to 9, so each half of the vector gathers its
        // own sum and picks its own row.
        half[j / 5] += static_cast<uint32_t>(d * ((d * c.w[j]) >> 15));
      }
      for (int h = 0; h < 2; ++h) {
        // The strict comparison keeps the lower index on a tie, the same rule that the real search
        // is tested for.
        if (static_cast<int32_t>(half[h]) < best[h]) {
          best[h] = static_cast<int32_t>(half[h]);
          unscaled[h] = static_cast<int16_t>(i);
        }
      }
    }
    // In each case one half differs from the real search and the other agrees. The first case has
    // lower row 3 here against 22 there, with upper row 17 in both.
    EXPECT_EQ(unscaled[0], c.unscaled[0]) << "row " << c.row;
    EXPECT_EQ(unscaled[1], c.unscaled[1]) << "row " << c.row;
  }
}

// Every processor build of the first stage gives the generic row: targets on
// rows, between rows, at full scale (where the squares wrap and the sums
// saturate) and random ones.
TEST(LspQuantizerKernels, FirstStageBuildsAgreeWithTheGenericSearch) {
  std::vector<std::vector<int16_t>> targets;
  // Every ninth row from 0 to 126, each copied as ten values from the start of the row.
  for (int r = 0; r < 128; r += 9) targets.emplace_back(G729LspCodebook1[r], G729LspCodebook1[r] + 10);
  targets.push_back(std::vector<int16_t>(10, 32767));
  targets.push_back(std::vector<int16_t>(10, -32768));
  targets.push_back({-32768, 32767, -32768, 32767, -32768, 32767, -32768, 32767, -32768, 32767});
  targets.push_back(std::vector<int16_t>(10, 0));
  uint64_t seed = 729;
  for (int n = 0; n < 300; ++n) {
    std::vector<int16_t> t(10);
    for (auto& v : t) {
      // A linear congruential step modulo 2^64. The fixed seed gives the same targets on every run
      // and host, and the top 16 bits are used because the low bits of such a generator repeat
      // with short periods.
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      v = static_cast<int16_t>(seed >> 48);
      // The mask and offset give 1000 to 17383.
      if (n % 2 == 0) v = static_cast<int16_t>((v & 0x3FFF) + 1000);  // LSF-like range
    }
    targets.push_back(t);
  }
  for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
    for (const auto& t : targets) {
      int16_t want = -1, got = -1;
      G729LspStage1Search(t.data(), &want);
      kLspStage1SearchBuilds[slot](t.data(), &got);
      ASSERT_EQ(got, want) << DispatchSlotName(slot) << " target " << t[0] << ", " << t[1];
    }
  }
}

// Every processor build of the second stage gives the generic rows: equal
// distances (zero weights: the first row of each half), a target on a row,
// negative weights, full-scale targets and sums of either sign (outside the
// narrow form), and LSF-like random ones under both predictor sums.
TEST(LspQuantizerKernels, SecondStageBuildsAgreeWithTheGenericSearch) {
  struct Case {
    std::vector<int16_t> target, w;
    int32_t row;
    // Set 0's sums are the default, so a case written with only target, weights and row still has
    // a complete set of inputs.
    std::vector<int16_t> sum = std::vector<int16_t>(G729LspMaPredictorSum[0], G729LspMaPredictorSum[0] + 10);
  };
  std::vector<Case> cases;
  std::vector<int16_t> onRow(10);
  for (int j = 0; j < 10; ++j) onRow[j] = static_cast<int16_t>(G729LspCodebook1[5][j] + G729LspCodebook2[9][j]);
  cases.push_back({onRow, std::vector<int16_t>(10, 0), 5});
  cases.push_back({onRow, std::vector<int16_t>(10, 16384), 5});
  // With a negative weight a larger error lowers the distance, so the nearest row is no longer the
  // winner and the sums go below zero.
  cases.push_back({onRow, {16384, -16384, 16384, -16384, 16384, -16384, 16384, -16384, 16384, -16384}, 5});
  // A difference of -32768 (at the column's smallest entry, the others
  // stay inside 16 bits) against a weight of -32768: the weighted factor is
  // 32768, one past 16 bits.
  for (int j = 0; j < 10; ++j) {
    int least = 0;
    for (int r = 1; r < 32; ++r) least = G729LspCodebook2[r][j] < G729LspCodebook2[least][j] ? r : least;
    // The residual must be the entry plus 32768, which fits in 16 bits only when the entry is
    // negative. An entry of -100 gives 32668, while an entry of 0 would give 32768.
    if (G729LspCodebook2[least][j] >= 0) continue;
    std::vector<int16_t> t(10, 0), w(10, 0);
    // The other columns equal first-stage row 3 and have weight 0, so column j alone decides the
    // distance.
    for (int k = 0; k < 10; ++k) t[k] = G729LspCodebook1[3][k];
    t[j] = static_cast<int16_t>(G729LspCodebook1[3][j] + G729LspCodebook2[least][j] + 32768);
    w[j] = -32768;
    cases.push_back({t, w, 3});
  }
  cases.push_back({std::vector<int16_t>(10, 32767), std::vector<int16_t>(10, 32767), 0});
  cases.push_back({std::vector<int16_t>(10, -32768), std::vector<int16_t>(10, 32767), 127});
  uint64_t seed = 2;
  const auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int16_t>(seed >> 48);
  };
  // Full-scale sums of either sign (the wide form) with full-scale targets.
  cases.push_back({std::vector<int16_t>(10, 32767), std::vector<int16_t>(10, 32767), 0,
                   std::vector<int16_t>(10, 32767)});
  cases.push_back({std::vector<int16_t>(10, -32768), std::vector<int16_t>(10, -32768), 127,
                   std::vector<int16_t>(10, -32768)});
  for (int n = 0; n < 300; ++n) {
    // Clearing the sign bit first keeps the remainder within 0 to 127, a valid first-stage row; a
    // negative value would give a negative remainder.
    Case c{std::vector<int16_t>(10), std::vector<int16_t>(10), (next() & 0x7FFF) % 128};
    for (int j = 0; j < 10; ++j) {
      c.target[j] = n % 3 == 0 ? next() : static_cast<int16_t>((next() & 0x3FFF) + 1000);
      c.w[j] = n % 5 == 0 ? next() : static_cast<int16_t>(next() & 0x7FFF);
    }
    if (n % 2 == 1) c.sum.assign(G729LspMaPredictorSum[1], G729LspMaPredictorSum[1] + 10);
    // This overrides the set chosen just above, so these rounds run with arbitrary sums of either
    // sign.
    if (n % 7 == 0) {
      for (auto& v : c.sum) v = next();
    }
    cases.push_back(c);
  }
  // The cases are built once and shared, so each slot sees identical input and a failure can be
  // compared between builds.
  for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
    for (const Case& c : cases) {
      int16_t wantLower = -1, wantUpper = -1, gotLower = -1, gotUpper = -1;
      G729LspStage2Search(c.target.data(), c.w.data(), c.sum.data(), c.row, &wantLower, &wantUpper);
      kLspStage2SearchBuilds[slot](c.target.data(), c.w.data(), c.sum.data(), c.row, &gotLower,
                                   &gotUpper);
      ASSERT_EQ(gotLower, wantLower) << DispatchSlotName(slot) << " row " << c.row;
      ASSERT_EQ(gotUpper, wantUpper) << DispatchSlotName(slot) << " row " << c.row;
    }
  }
}

TEST(QuantizeLsp, ExactBufferSizes) {
  auto lsp = std::make_unique<int16_t[]>(10);
  // 20 bytes are ten 16-bit values.
  std::memcpy(lsp.get(), kLspExample.data(), 20);
  auto m = std::make_unique<G729LsfPredictorMemory>(StartMemory());
  auto lspq = std::make_unique<int16_t[]>(10);
  auto packed = std::make_unique<int16_t[]>(2);
  auto residual = std::make_unique<int16_t[]>(10);
  auto lsf = std::make_unique<int16_t[]>(10);
  std::memcpy(lsf.get(), kStart.data(), 20);
  EXPECT_EQ(G729QuantizeLsp(lsp.get(), m.get(), lspq.get(), packed.get()), StatusOk);
  EXPECT_EQ(G729QuantizeLspWithState(lsp.get(), m.get(), residual.get(), lspq.get(), packed.get()),
            StatusOk);
  // The memory was already advanced by the first call above, and this pushes one more row into it.
  EXPECT_EQ(G729LspResidual(1, m.get(), lsf.get()), StatusOk);
}

void FillMemory(testing::CaseContext& ctx, G729LsfPredictorMemory* m) {
  // 40 values fill the four rows of ten, and the copy relies on the structure being no larger than
  // those 80 bytes. The range goes slightly below zero and up past pi in Q13, about 25736.
  std::memcpy(m, ctx.InputRange(40, -3000, 26000), sizeof *m);
}

G729_EQUIVALENCE_CASE(G729QuantizeLsp) {
  G729LsfPredictorMemory m;
  FillMemory(ctx, &m);
  const int16_t* lsp = ctx.Input(10);
  int16_t* lspq = ctx.Output(10);
  int16_t* packed = ctx.Output(2);
  ctx.RecordStatus(G729QuantizeLsp_Dispatch.CallSlot(ctx.slot(), lsp, &m, lspq, packed));
  ctx.Record(lspq, 10);
  ctx.Record(packed, 2);
  // The memory is recorded too, since the call pushes a row that later frames would predict from.
  // A build could return the right indices and still leave a wrong state.
  ctx.RecordValue(m);
}

G729_EQUIVALENCE_CASE(G729QuantizeLspWithState) {
  G729LsfPredictorMemory m;
  FillMemory(ctx, &m);
  const int16_t* lsp = ctx.Input(10);
  int16_t* residual = ctx.Output(10);
  int16_t* lspq = ctx.Output(10);
  int16_t* packed = ctx.Output(2);
  ctx.RecordStatus(
      G729QuantizeLspWithState_Dispatch.CallSlot(ctx.slot(), lsp, &m, residual, lspq, packed));
  // The residual is recorded in place of the memory, which this call takes as const.
  ctx.Record(residual, 10);
  ctx.Record(lspq, 10);
  ctx.Record(packed, 2);
}

G729_EQUIVALENCE_CASE(G729LspResidual) {
  G729LsfPredictorMemory m;
  FillMemory(ctx, &m);
  const int16_t* lsf = ctx.Input(10);
  // Sets 0 and 1 are valid, and -1 and 2 are the nearest refused values on either side. After a
  // refusal the recorded memory must still be the generated one.
  const int32_t p = static_cast<int32_t>(ctx.Int(-1, 2));
  ctx.RecordStatus(G729LspResidual_Dispatch.CallSlot(ctx.slot(), p, &m, lsf));
  ctx.RecordValue(m);
}

}  // namespace
}  // namespace g729
