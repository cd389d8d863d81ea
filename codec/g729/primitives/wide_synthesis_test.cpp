#include "codec/g729/primitives/wide_synthesis.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "codec/g729/primitives/lpc_lsp.h"

namespace g729 {
namespace {

// Cosines of (i + 1) pi / 11: the pairs of a flat spectrum.
void FlatLsp(int16_t* lsp) {
  const double pi = std::acos(-1.0);
  for (int i = 0; i < 10; ++i) lsp[i] = static_cast<int16_t>(std::lround(32767 * std::cos((i + 1) * pi / 11)));
}

TEST(WideSynthesisTest, FlatSpectrumGivesAnAlmostFlatFilter) {
  int16_t lsp[10];
  FlatLsp(lsp);
  int64_t a[11];
  G729LspToLpcWide(lsp, a);
  EXPECT_EQ(a[0], int64_t{1} << 24);
  for (int i = 1; i <= 10; ++i) EXPECT_LT(std::llabs(a[i]), int64_t{1} << 16) << i;
}

TEST(WideSynthesisTest, AgreesWithTheTwelveBitConversion) {
  const int16_t sets[][10] = {
      {30000, 26000, 21000, 15000, 8000, 0, -8000, -15000, -21000, -26000},
      {32000, 31500, 24000, 23500, 9000, 8600, -12000, -12400, -30000, -30300},  // sharp resonances
      {31441, 27566, 21458, 13612, 4663, -4663, -13612, -21458, -27566, -31441},
  };
  for (const auto& lsp : sets) {
    int64_t wide[11];
    int16_t narrow[11];
    G729LspToLpcWide(lsp, wide);
    ASSERT_EQ(G729LspToLpc(lsp, narrow), StatusOk);
    for (int i = 0; i <= 10; ++i) {
      // The 12-bit coefficient is the wide one rounded, give or take the
      // 32-bit steps of its own conversion.
      const double wideQ12 = static_cast<double>(wide[i]) / 4096.0;
      EXPECT_NEAR(wideQ12, narrow[i], 1.5) << i;
    }
  }
}

TEST(WideSynthesisTest, WholeStepCoefficientsFilterAsTheTwelveBitFilter) {
  // Coefficients that are whole multiples of 2^-12 give the same outputs as
  // the shared filter, memory included.
  const int16_t q12[11] = {4096, -6000, 4100, -1200, 300, -20, 0, 15, -7, 3, -1};
  int64_t wide[11];
  for (int i = 0; i < 11; ++i) wide[i] = int64_t{q12[i]} << 12;
  int16_t memory[10] = {100, -200, 300, -400, 500, -600, 700, -800, 900, -1000};
  int16_t x[40];
  for (int n = 0; n < 40; ++n) x[n] = static_cast<int16_t>((n * 37 % 23 - 11) * 40);
  int16_t expected[40], got[40];
  ASSERT_EQ(G729SynthesisFilter(q12, x, expected, 40, 12, memory), StatusOk);
  EXPECT_FALSE(G729SynthesisFilterWide(wide, x, got, memory));
  for (int n = 0; n < 40; ++n) EXPECT_EQ(got[n], expected[n]) << n;
}

TEST(WideSynthesisTest, LoudOutputIsClampedAndReported) {
  int64_t a[11] = {int64_t{1} << 24};
  a[1] = -(int64_t{1} << 24);  // an integrator: 1 / (1 - z^-1)
  const int16_t memory[10] = {};
  int16_t x[40];
  for (int n = 0; n < 40; ++n) x[n] = 30000;
  int16_t y[40];
  EXPECT_TRUE(G729SynthesisFilterWide(a, x, y, memory));
  EXPECT_EQ(y[0], 30000);
  for (int n = 1; n < 40; ++n) EXPECT_EQ(y[n], 32767) << n;
  // In place, with a quiet input, nothing is clamped.
  for (int n = 0; n < 40; ++n) x[n] = static_cast<int16_t>(n % 2 == 0 ? 100 : -100);
  EXPECT_FALSE(G729SynthesisFilterWide(a, x, x, memory));
  EXPECT_EQ(x[0], 100);
  EXPECT_EQ(x[1], 0);
}

}  // namespace
}  // namespace g729
