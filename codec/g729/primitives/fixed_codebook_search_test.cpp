/*
 * Runs both pulse searches on flat matrices, where ties, the threshold and the pass budget can be
 * predicted by hand, and on matrices computed from impulse responses, where consistency or
 * relative worth is checked instead. FlatMatrix cancels the scaling that the searches apply, and
 * ExpectConsistent ties position word, sign word and code vector together. A search changes its
 * matrix in place, so each successful search here works on a new matrix or on a copy taken
 * beforehand.
 */
#include "codec/g729/primitives/fixed_codebook_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "codec/g729/primitives/codebook_correlation.h"

namespace g729 {
namespace {

// A matrix that the searches see (after their shift by 15) with every
// diagonal entry `diag` and every cross entry `cross`.
std::unique_ptr<G729CorrelationMatrix> FlatMatrix(int32_t diag, int32_t cross) {
  auto rr = std::make_unique<G729CorrelationMatrix>();
  // The factor 32768 is undone exactly by the shift of 15. Arguments must stay below 65536 in
  // magnitude for the product to fit int32_t.
  for (int i = 0; i < kG729CorrelationMatrixSize; ++i) rr->value[i] = (i < 40 ? diag : cross) * 32768;
  return rr;
}

// Pulse positions of the words agree with the code vector, each pulse lies in
// its track, and the sign word matches the pulse signs.
void ExpectConsistent(const int16_t* code, const G729CodebookIndices& idx, const char* what) {
  int32_t pos[4];
  G729DecodePulsePositions(idx.positions, pos);
  EXPECT_EQ(pos[0] % 5, 0) << what;
  EXPECT_EQ(pos[1] % 5, 1) << what;
  EXPECT_EQ(pos[2] % 5, 2) << what;
  // The fourth pulse may lie in track 3 or track 4, so the remainder is 3 or 4.
  EXPECT_GE(pos[3] % 5, 3) << what;
  EXPECT_EQ(idx.positions & ~0x1FFF, 0) << what;
  EXPECT_EQ(idx.signs & ~0xF, 0) << what;
  // The four decoded positions lie in different tracks and so are distinct. With exactly four
  // non-zero samples, and each decoded position holding a pulse, no stray pulse can exist
  // elsewhere.
  int nonzero = 0;
  for (int i = 0; i < 40; ++i) nonzero += code[i] != 0;
  EXPECT_EQ(nonzero, 4) << what;
  for (int k = 0; k < 4; ++k) {
    const int16_t expected = (idx.signs >> k) & 1 ? 8191 : -8192;
    EXPECT_EQ(code[pos[k]], expected) << what << " pulse " << k;
  }
}

struct FlatCase {
  const char* name;
  int16_t fill;
  int16_t signs;
  int16_t pulse;
};

// With a constant d and no cross correlations all pulse choices tie, so keeping the first means
// position word 0, that is pulses at 0, 1, 2 and 3.
TEST(FixedCodebookSearchReducedTest, EqualCandidatesKeepTheFirst) {
  const FlatCase cases[] = {{"positive", 1000, 15, 8191}, {"negative", -1000, 0, -8192},
                            {"zero counts positive", 0, 15, 8191}};
  for (const FlatCase& c : cases) {
    int16_t d[40], code[40];
    for (int16_t& v : d) v = c.fill;
    auto rr = FlatMatrix(4000, 0);
    G729CodebookIndices idx{};
    ASSERT_EQ(G729FixedCodebookSearchReduced_Dispatch(d, rr.get(), code, &idx), StatusOk);
    // For an all-zero d only the sign word and the consistency are pinned; the positions are left
    // open.
    if (c.fill != 0) {
      EXPECT_EQ(idx.positions, 0) << c.name;
      for (int p : {0, 1, 2, 3}) EXPECT_EQ(code[p], c.pulse) << c.name;
    }
    EXPECT_EQ(idx.signs, c.signs) << c.name;
    ExpectConsistent(code, idx, c.name);
  }
}

TEST(FixedCodebookSearchReducedTest, FourthPulseInTrackFourSetsBitNine) {
  int16_t d[40], code[40];
  for (int16_t& v : d) v = 100;
  // The largest magnitude draws the fourth pulse to position 9, where i3 = 2*1 + 1 = 3 and its low
  // bit lands in bit 9 of the word. The negative value makes the pulse -8192 and leaves sign bit 3
  // clear.
  d[9] = -5000;  // track 4, index 1
  auto rr = FlatMatrix(4000, 0);
  G729CodebookIndices idx{};
  ASSERT_EQ(G729FixedCodebookSearchReduced(d, rr.get(), code, &idx), StatusOk);
  EXPECT_NE(idx.positions & 0x200, 0);
  EXPECT_EQ(code[9], -8192);
  EXPECT_EQ(idx.signs & 8, 0);
  ExpectConsistent(code, idx, "track 4");
}

TEST(FixedCodebookSearchReducedTest, DegenerateMatrixStillGivesAValidCodeVector) {
  // All-zero correlations: no candidate is ever better than the start.
  int16_t d[40] = {}, code[40];
  auto rr = FlatMatrix(0, 0);
  G729CodebookIndices idx{};
  ASSERT_EQ(G729FixedCodebookSearchReduced(d, rr.get(), code, &idx), StatusOk);
  ExpectConsistent(code, idx, "degenerate");
  int32_t pos[4];
  G729DecodePulsePositions(idx.positions, pos);
  // Position 18 is track 3, index 3, so i3 is 6. This pins the fourth pulse that remains when no
  // candidate wins.
  EXPECT_EQ(pos[3], 18);
  // Negative energies everywhere (outside what any response gives).
  for (int16_t& v : d) v = -3;
  // Rebuilt because the search above has already changed the first matrix.
  rr = FlatMatrix(-20000, 0);
  ASSERT_EQ(G729FixedCodebookSearchReduced(d, rr.get(), code, &idx), StatusOk);
  ExpectConsistent(code, idx, "negative energies");
}

TEST(FixedCodebookSearchReducedTest, ErrorsLeaveTheMatrixUntouched) {
  int16_t d[40] = {}, code[40];
  auto rr = FlatMatrix(1, 1);
  G729CodebookIndices idx{};
  EXPECT_EQ(G729FixedCodebookSearchReduced(nullptr, rr.get(), code, &idx), StatusNullPointer);
  EXPECT_EQ(G729FixedCodebookSearchReduced(d, nullptr, code, &idx), StatusNullPointer);
  EXPECT_EQ(G729FixedCodebookSearchReduced(d, rr.get(), nullptr, &idx), StatusNullPointer);
  EXPECT_EQ(G729FixedCodebookSearchReduced(d, rr.get(), code, nullptr), StatusNullPointer);
  // Still the value FlatMatrix stored; a shift by 15 would have left 1. The first and the last
  // entry are looked at.
  EXPECT_EQ(rr->value[0], 32768);
  EXPECT_EQ(rr->value[615], 32768);
}

// The ratio (x . y)^2 / (y . y) that the searches maximise, in floating
// point, for the code vector filtered through h: the real worth of a choice.
double CodeWorth(const int16_t* code, const int16_t* h, const int16_t* x) {
  // Each y is one sample of the code vector convolved with h, with pulses scaled to about 1.
  // Scaling the code leaves the ratio unchanged, since numerator and denominator both grow with
  // its square. The filtered energy must not be zero; a code with pulses and h[0] = 4096 ensures
  // that.
  double corr = 0, energy = 0;
  for (int n = 0; n < 40; ++n) {
    double y = 0;
    for (int k = 0; k <= n; ++k) y += code[k] / 8192.0 * h[n - k];
    corr += y * x[n];
    energy += y * y;
  }
  return corr * corr / energy;
}

// The focused search of the full-rate coder looks at far more pulse
// combinations than the reduced one: on decaying impulse responses and noise
// targets its codes are worth more far more often than less (its pass
// budget cuts some searches short), and more in total.
TEST(FixedCodebookSearchTest, CodesBetterThanTheReducedSearch) {
  // The raw generator sequence is fixed by the C++ standard, but the algorithm of
  // normal_distribution is not, so targets can differ between standard libraries. The final
  // assertions compare only totals and win counts.
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 1000);
  int fullBetter = 0, reducedBetter = 0;
  double fullTotal = 0, reducedTotal = 0;
  for (int t = 0; t < 400; ++t) {
    int16_t h[40], x[40];
    // Decay runs from 0.6 to 0.9465 per sample and the turn from 0 to 2.7 radians, so the
    // responses range from short and smooth to long and oscillating.
    const double decay = 0.6 + 0.0035 * (rng() % 100);
    const double turn = 0.3 * (rng() % 10);
    h[0] = 4096;
    for (int i = 1; i < 40; ++i) {
      h[i] = static_cast<int16_t>(4096 * std::pow(decay, i) * std::cos(turn * i));
    }
    for (int16_t& v : x) v = static_cast<int16_t>(noise(rng));
    int16_t d[40];
    ASSERT_EQ(G729CorrelateTarget(h, x, 40, d), StatusOk);
    auto full = std::make_unique<G729CorrelationMatrix>();
    ASSERT_EQ(G729CodebookCorrMatrix(h, full.get()), StatusOk);
    // Copied before either search runs, since both must start from the same unshifted matrix.
    auto reduced = std::make_unique<G729CorrelationMatrix>(*full);
    int16_t fullCode[40], reducedCode[40];
    G729CodebookIndices fi{0, 0}, ri{0, 0};
    int16_t budget = 0;
    ASSERT_EQ(G729FixedCodebookSearch(d, full.get(), fullCode, &fi, &budget, 0), StatusOk);
    ASSERT_EQ(G729FixedCodebookSearchReduced(d, reduced.get(), reducedCode, &ri), StatusOk);
    const double f = CodeWorth(fullCode, h, x);
    const double r = CodeWorth(reducedCode, h, x);
    fullTotal += f;
    reducedTotal += r;
    // The margin of 0.01 percent counts equal codes, and differences at rounding level, for
    // neither side.
    if (f > r * 1.0001) ++fullBetter;
    if (r > f * 1.0001) ++reducedBetter;
  }
  EXPECT_GT(fullBetter, 2 * reducedBetter);
  EXPECT_GT(fullTotal, reducedTotal);
}

TEST(FixedCodebookSearchTest, NoTripleAboveThresholdGivesFirstPositions) {
  int16_t d[40], code[40];
  for (int16_t& v : d) v = 1000;  // every three-pulse sum equals the threshold
  auto rr = FlatMatrix(4000, 0);
  G729CodebookIndices idx{};
  int16_t budget = 0;
  ASSERT_EQ(G729FixedCodebookSearch_Dispatch(d, rr.get(), code, &idx, &budget, 0), StatusOk);
  EXPECT_EQ(idx.positions, 0);
  EXPECT_EQ(idx.signs, 15);
  // No triple is strictly above the threshold, so no fourth-pulse pass is spent and the starting
  // 105 remains.
  EXPECT_EQ(budget, 105);
  for (int p : {0, 1, 2, 3}) EXPECT_EQ(code[p], 8191);
  ExpectConsistent(code, idx, "flat");
}

TEST(FixedCodebookSearchTest, BudgetCarriedIntoTheSecondSubframe) {
  struct Case {
    int16_t budgetIn;
    int32_t subframe;
    int16_t budgetOut;
  } cases[] = {{1, 40, 76}, {0, 40, 75}, {50, 0, 105}, {33, 0x10028, 108}};
  for (const Case& c : cases) {
    int16_t d[40], code[40];
    for (int16_t& v : d) v = 1000;
    auto rr = FlatMatrix(4000, 0);
    G729CodebookIndices idx{};
    int16_t budget = c.budgetIn;
    ASSERT_EQ(G729FixedCodebookSearch(d, rr.get(), code, &idx, &budget, c.subframe), StatusOk);
    EXPECT_EQ(budget, c.budgetOut) << c.budgetIn;
  }
}

TEST(FixedCodebookSearchTest, EqualFourthPulseCandidatesKeepTheFirst) {
  int16_t d[40], code[40];
  for (int16_t& v : d) v = 1000;
  d[0] = 2000;  // only triples with i0 = 0 pass the threshold
  d[8] = 3000;  // positions 8 and 9 tie as fourth pulse
  d[9] = 3000;
  auto rr = FlatMatrix(4000, 0);
  G729CodebookIndices idx{};
  int16_t budget = 0;
  ASSERT_EQ(G729FixedCodebookSearch(d, rr.get(), code, &idx, &budget, 0), StatusOk);
  int32_t pos[4];
  G729DecodePulsePositions(idx.positions, pos);
  EXPECT_EQ(pos[0], 0);
  EXPECT_EQ(pos[3], 8);
  // With i0 fixed at 0 there are 8 * 8 = 64 choices of the second and third pulse. Each passes the
  // threshold and costs one pass, leaving 41.
  EXPECT_EQ(budget, 105 - 64);
  ExpectConsistent(code, idx, "tie");
}

TEST(FixedCodebookSearchTest, NegativeSubframeRefused) {
  int16_t d[40] = {}, code[40];
  for (int16_t& v : code) v = 0x5A5A;
  auto rr = FlatMatrix(1, 1);
  G729CodebookIndices idx{0x5A5A, 0x5A5A};
  int16_t budget = 7;
  // 65535 is -1 in 16 bits, so it is refused just like the plain -1 on the next line.
  EXPECT_EQ(G729FixedCodebookSearch(d, rr.get(), code, &idx, &budget, 65535), StatusRangeError);
  EXPECT_EQ(G729FixedCodebookSearch(d, rr.get(), code, &idx, &budget, -1), StatusRangeError);
  EXPECT_EQ(G729FixedCodebookSearch(d, rr.get(), code, &idx, nullptr, 0), StatusNullPointer);
  EXPECT_EQ(G729FixedCodebookSearch(d, rr.get(), code, nullptr, &budget, 0), StatusNullPointer);
  EXPECT_EQ(budget, 7);
  EXPECT_EQ(idx.positions, 0x5A5A);
  EXPECT_EQ(code[0], 0x5A5A);
  // The matrix must survive refusal too: a search that shifted before checking would leave 1 here.
  EXPECT_EQ(rr->value[0], 32768);
}

// Real responses and targets: both searches always give consistent words.
TEST(FixedCodebookSearchTest, ConsistentOnRealResponses) {
  uint32_t seed = 4242;
  const auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int16_t>(seed >> 16);
  };
  // Lives outside the loop so that what an even iteration leaves is carried into the odd one after
  // it.
  int16_t budget = 0;
  for (int iter = 0; iter < 60; ++iter) {
    int16_t h[40], x[40], d[40], code[40];
    h[0] = 4096;
    // Each sample keeps three quarters of the last and adds noise of -512..511. From 4096 the
    // magnitude only shrinks towards about 2048, so the cast loses nothing.
    for (int i = 1; i < 40; ++i) h[i] = static_cast<int16_t>((h[i - 1] * 3) / 4 + (next() >> 6));
    // The shift cycles through 0..7, taking targets from the full 16-bit range down to -256..255.
    for (int16_t& v : x) v = static_cast<int16_t>(next() >> (iter % 8));
    ASSERT_EQ(G729CorrelateTarget(h, x, 40, d), StatusOk);
    auto rr = std::make_unique<G729CorrelationMatrix>();
    ASSERT_EQ(G729CodebookCorrMatrix(h, rr.get()), StatusOk);
    auto rr2 = std::make_unique<G729CorrelationMatrix>(*rr);
    G729CodebookIndices idx{};
    ASSERT_EQ(G729FixedCodebookSearchReduced(d, rr.get(), code, &idx), StatusOk);
    ExpectConsistent(code, idx, "reduced");
    // Alternates subframe 0 and 40, the order in which an encoder would pass the budget along.
    ASSERT_EQ(G729FixedCodebookSearch(d, rr2.get(), code, &idx, &budget, (iter & 1) * 40), StatusOk);
    ExpectConsistent(code, idx, "full");
    // A search may use up its passes but must not overspend them, or the next second subframe
    // would start short.
    EXPECT_GE(budget, 0);
  }
}

}  // namespace
}  // namespace g729
