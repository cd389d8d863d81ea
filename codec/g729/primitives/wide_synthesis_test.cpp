#include "codec/g729/primitives/wide_synthesis.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/testing/equivalence.h"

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

// Every slot's body against the generic one: filters made from random
// ordered LSPs (the decoder's own), sharp resonances that clamp on loud
// input, and coefficients beyond the vector bodies' exact range. The input
// and the memory follow the harness's patterns (full scale among them), and
// the filter runs in place half of the time.
G729_EQUIVALENCE_CASE(G729SynthesisFilterWide) {
  int64_t a[11];
  const int64_t kind = ctx.Int(0, 3);
  if (kind <= 1) {
    int16_t lsp[10];
    int32_t cosine = 32767;
    for (int i = 0; i < 10; ++i) {
      // Decreasing cosines; kind 1 packs pairs closely (poles near the
      // unit circle).
      const int32_t step = kind == 1 && i % 2 == 1 ? static_cast<int32_t>(ctx.Int(1, 300))
                                                   : static_cast<int32_t>(ctx.Int(200, 6500));
      cosine = cosine - step < -32767 ? -32767 : cosine - step;
      lsp[i] = static_cast<int16_t>(cosine);
    }
    G729LspToLpcWide(lsp, a);
  } else {
    a[0] = int64_t{1} << 24;
    const int64_t limit = kind == 2 ? (int64_t{1} << 28) : (int64_t{1} << 40);
    for (int k = 1; k <= 10; ++k) a[k] = ctx.Int(-limit, limit);
    if (kind == 3) a[ctx.Int(1, 10)] = ctx.Int(0, 1) ? kG729WideVectorLimit : -kG729WideVectorLimit;
  }
  int16_t* x = ctx.Input(40);
  const int16_t* memory = ctx.Input(10);
  const bool inPlace = ctx.Int(0, 1) == 1;
  int16_t* y = inPlace ? x : ctx.Output(40);
  ctx.RecordValue(kG729SynthesisFilterWideSlots[ctx.slot()](a, x, y, memory));
  ctx.Record(y, 40);
}

TEST(WideSynthesisTest, EverySlotBodyMatchesTheGenericOneOnTheDecoderFilters) {
  // A resonant filter from the decoder's own conversion and a loud input:
  // every body the host runs clamps the same samples to the same values.
  const int16_t lsp[10] = {32000, 31500, 24000, 23500, 9000, 8600, -12000, -12400, -30000, -30300};
  int64_t a[11];
  G729LspToLpcWide(lsp, a);
  int16_t memory[10], x[40];
  for (int i = 0; i < 10; ++i) memory[i] = static_cast<int16_t>(i % 2 ? 20000 : -20000);
  for (int n = 0; n < 40; ++n) x[n] = static_cast<int16_t>(n % 7 < 3 ? 12000 : -9000);
  int16_t expected[40];
  const bool expectedClamped = G729SynthesisFilterWide(a, x, expected, memory);
  EXPECT_TRUE(expectedClamped);
  for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
    int16_t got[40];
    EXPECT_EQ(kG729SynthesisFilterWideSlots[slot](a, x, got, memory), expectedClamped) << slot;
    for (int n = 0; n < 40; ++n) EXPECT_EQ(got[n], expected[n]) << "slot " << slot << " n " << n;
  }
}

}  // namespace
}  // namespace g729
