// The processor levels' builders of the root search's polynomials: the
// generic coefficients and shift laid out in the four two-lane records, the
// exact subtraction of F1's previous coefficient, and the mode other than 12.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/kernels/lsp_search_variants.h"
#include "codec/g729/testing/slot_sharing.h"

namespace g729 {
namespace {

struct Records {
  G729LspCoefLanes f1f1, f2f2, f1f2, f2f1;
};

int32_t Build(int32_t level, const int16_t* a, Records* r, int32_t mode) {
  return kLspPolynomialsBuilds[level](a, &r->f1f1, &r->f2f2, &r->f1f2, &r->f2f1, mode);
}

void ExpectRecords(const Records& r, const int16_t* f1, const int16_t* f2, const char* what) {
  for (int32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(r.f1f1.pairs[k][0], f1[k]) << what << " F1 pair " << k;
    EXPECT_EQ(r.f1f1.pairs[k][1], f1[k]) << what << " F1 pair " << k;
    EXPECT_EQ(r.f2f2.pairs[k][0], f2[k]) << what << " F2 pair " << k;
    EXPECT_EQ(r.f2f2.pairs[k][1], f2[k]) << what << " F2 pair " << k;
    EXPECT_EQ(r.f1f2.pairs[k][0], f1[k]) << what << " F1F2 pair " << k;
    EXPECT_EQ(r.f1f2.pairs[k][1], f2[k]) << what << " F1F2 pair " << k;
    EXPECT_EQ(r.f2f1.pairs[k][0], f2[k]) << what << " F2F1 pair " << k;
    EXPECT_EQ(r.f2f1.pairs[k][1], f1[k]) << what << " F2F1 pair " << k;
  }
}

TEST(LspPolynomials, EveryProcessorLevelHasABuilderOfItsOwn) {
  EXPECT_EQ(kLspPolynomialsBuilds[kSlotGeneric], nullptr);
  for (int32_t a = 1; a < kDispatchSlots; ++a) {
    ASSERT_NE(kLspPolynomialsBuilds[a], nullptr);
    for (int32_t b = a + 1; b < kDispatchSlots; ++b) {
      EXPECT_NE(kLspPolynomialsBuilds[a], kLspPolynomialsBuilds[b]) << a << " " << b;
    }
  }
}

// Filters of every loudness, so that both the Q11 and the Q10 forms occur:
// the generic coefficients.
TEST(LspPolynomials, GenericCoefficientsInEveryLevelsRecords) {
  std::mt19937 random(7);
  int32_t q10 = 0;
  for (int32_t round = 0; round < 3000; ++round) {
    int16_t a[11];
    a[0] = 4096;
    const int32_t span = 1000 + (round % 30) * 1000;
    for (int32_t i = 1; i <= 10; ++i) {
      a[i] = static_cast<int16_t>(static_cast<int32_t>(random() % (2 * span + 1)) - span);
    }
    int16_t f1[6], f2[6];
    const int32_t shift = G729LspRootPolynomials(a, f1, f2);
    q10 += shift == 7;
    for (int32_t level = 1; level <= HostMaxDispatchIndex(); ++level) {
      Records r;
      ASSERT_EQ(Build(level, a, &r, 12), shift) << DispatchSlotName(level) << " round " << round;
      ExpectRecords(r, f1 + 1, f2 + 1, DispatchSlotName(level));
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(q10, 100);  // the Q10 form was tried too
}

// A previous F1 coefficient of exactly -32768 is subtracted exactly, as the
// generic builder does. First: -30720 - 2048 = -32768, then 0 - (-32768) =
// 32768 leaves 16 bits and the Q11 attempt gives way to Q10 (a 16-bit
// negation would keep -32768 and stay in Q11). Second: -32768 again, then
// -32768 - (-32768) = 0 fits and Q11 holds (a 16-bit negation would give
// -65536 and fall back to Q10).
TEST(LspPolynomials, PreviousMinimumIsSubtractedExactly) {
  struct Case {
    int16_t a[11];
    int32_t shift;
    int16_t f1[5];
  };
  const Case cases[] = {
      {{4096, -30720, 0, 0, 0, 0, 0, 0, 0, 0, -30720}, 7, {-16384, 16384, -16384, 16384, -16384}},
      {{4096, -30720, -32768, 0, 0, 0, 0, 0, 0, -32768, -30720}, 8, {-32768, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    int16_t g1[6], g2[6];
    ASSERT_EQ(G729LspRootPolynomials(c.a, g1, g2), c.shift);
    for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(g1[k + 1], c.f1[k]) << k;
    for (int32_t level = 1; level <= HostMaxDispatchIndex(); ++level) {
      Records r;
      EXPECT_EQ(Build(level, c.a, &r, 12), c.shift) << DispatchSlotName(level);
      ExpectRecords(r, g1 + 1, g2 + 1, DispatchSlotName(level));
    }
  }
}

// Any mode other than 12: Q10 from the saturated sums and differences, shift 8.
TEST(LspPolynomials, OtherModeBuildsQ10FromSaturatedSums) {
  int16_t a[11] = {4096, 30000, 0, 0, 0, 0, 0, 0, 0, -30000, 30000};
  // Quartered sums: sat16(60000) = 32767 -> 8191, then -30000 -> -7500, then
  // zeros; quartered differences: 0, then 30000 -> 7500, then zeros.
  const int16_t f1[5] = {7167, -14667, 14667, -14667, 14667};
  const int16_t f2[5] = {1024, 8524, 8524, 8524, 8524};
  for (int32_t level = 1; level <= HostMaxDispatchIndex(); ++level) {
    Records r;
    EXPECT_EQ(Build(level, a, &r, 13), 8) << DispatchSlotName(level);
    ExpectRecords(r, f1, f2, DispatchSlotName(level));
  }
}

}  // namespace
}  // namespace g729
