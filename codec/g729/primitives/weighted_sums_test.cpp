/*
 * Pins the arithmetic of the element-wise products, weighted sums and target tail with hand-worked
 * numbers, then exercises the dispatched functions slot by slot. The fixed examples call the
 * generic functions directly and cover rounding, saturation and the order of the argument checks.
 * The equivalence cases instead draw lengths, vectors, factors and shifts from ctx, call the slot
 * that ctx names, and record both status and output. PickShift and PickFactor supply edge values
 * to those cases, including a shift that must be rejected.
 */
#include "codec/g729/primitives/weighted_sums.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

// The rows cover halves on both sides of zero (1 * 16384 at 15 gives 1, -1 * 16384 gives 0),
// saturation at shift 0, and the step from shift 31 to 32. For -32768 squared, 2^30 + 2^30 wraps
// to -2^31 at shift 31 and yields -1, while shift 32 yields 0.
TEST(WeightedSums, ProductExamples) {
  const struct {
    int16_t a, b;
    int32_t shift;
    int16_t out;
  } cases[] = {
      {16384, 16384, 15, 8192}, {1, 16384, 15, 1},   {-1, 16384, 15, 0},
      {-32768, -32768, 15, 32767}, {300, 300, 0, 32767}, {-300, 300, 0, -32768},
      {100, 100, 0, 10000},     {3, 5, 1, 8},        {-3, 5, 1, -7},
      {-32768, -32768, 31, -1},  {-32768, -32768, 32, 0}, {12345, -6789, 40, 0},
      {-32768, 32767, 30, -1},  {32767, 32767, 16, 16383},
  };
  for (const auto& c : cases) {
    // The fill value differs from every expected result, so an output that was never written fails
    // the comparison.
    int16_t out = 0x5A5A;
    ASSERT_EQ(G729MulRound(&c.a, &c.b, &out, 1, c.shift), StatusOk);
    EXPECT_EQ(out, c.out) << c.a << "*" << c.b << ">>" << c.shift;
    // The constant forms agree with the vector form.
    int16_t out2 = 0x5A5A, inPlace = c.a;
    ASSERT_EQ(G729MulConst(&c.a, c.b, &out2, 1, c.shift), StatusOk);
    ASSERT_EQ(G729MulConstInPlace(c.b, &inPlace, 1, c.shift), StatusOk);
    EXPECT_EQ(out2, c.out);
    EXPECT_EQ(inPlace, c.out);
  }
  // Only the low 16 bits of the constant count.
  const int16_t x = 1000;
  int16_t out = 0;
  // The factor 0x10000 + 16384 reduces to 16384, and (1000 * 16384 + 16384) >> 15 = 500. Below,
  // 0xFFFF reduces to -1.
  ASSERT_EQ(G729MulConst(&x, 0x10000 + 16384, &out, 1, 15), StatusOk);
  EXPECT_EQ(out, 500);
  ASSERT_EQ(G729MulConst(&x, 0xFFFF, &out, 1, 0), StatusOk);
  EXPECT_EQ(out, -1000);
}

// Each row sets the separately truncated sum beside the sum rounded once. For two products of
// -8192 at shift 14, plain gives -1 + -1 = -2, while rounded gives (-16384 + 8192) >> 14 = -1. At
// shift 31 with all inputs -32768, plain gives 0 + 0 and rounded gives (2^31 + 2^30) >> 31 = 1.
TEST(WeightedSums, SumExamples) {
  const struct {
    int16_t x, y;
    int32_t wx, wy, shift;
    int16_t plain, rounded;
  } cases[] = {
      {1, 1, 8192, 8192, 14, 0, 1},
      {-1, -1, 8192, 8192, 14, -2, -1},
      {32767, 32767, 32767, 32767, 14, 32767, 32767},
      {-32768, -32768, -32768, -32768, 0, 32767, 32767},
      {-32768, -32768, 32767, 32767, 0, -32768, -32768},
      {100, -100, 4096, 4096, 12, 100 - 100, 0},
      {1000, 2000, 3000, 4000, 14, 671, 671},
      {-32768, -32768, -32768, -32768, 31, 0, 1},
      {5, 5, 1, 1, 40, 0, 0},
  };
  for (const auto& c : cases) {
    int16_t plain = 0x5A5A, rounded = 0x5A5A;
    ASSERT_EQ(G729WeightedSum(&c.x, c.wx, &c.y, c.wy, &plain, 1, c.shift), StatusOk);
    ASSERT_EQ(G729WeightedSumRound(&c.x, c.wx, &c.y, c.wy, &rounded, 1, c.shift), StatusOk);
    EXPECT_EQ(plain, c.plain) << c.x << " " << c.wx << " " << c.y << " " << c.wy << " >>" << c.shift;
    EXPECT_EQ(rounded, c.rounded) << c.x << " " << c.wx << " " << c.y << " " << c.wy << " >>" << c.shift;
  }
  // Output written over x, as the decoder does.
  int16_t x[3] = {100, 200, 300};
  const int16_t y[3] = {10, 20, 30};
  // Equal factors of 16384 at shift 14 are a gain of 1, so x becomes x + y.
  ASSERT_EQ(G729WeightedSumRound(x, 16384, y, 16384, x, 3, 14), StatusOk);
  EXPECT_EQ(x[0], 110);
  EXPECT_EQ(x[2], 330);
}

// Several calls break more than one rule at once, so the returned status shows which check ran
// first.
TEST(WeightedSums, ArgumentChecksInOrder) {
  int16_t a[2] = {1, 2}, b[2] = {3, 4}, o[2] = {0x5A5A, 0x5A5A};
  const struct {
    const char* what;
    PrimitiveStatus got;
    PrimitiveStatus expected;
  } cases[] = {
      {"MulRound null a", G729MulRound(nullptr, b, o, 0, -1), StatusNullPointer},
      {"MulRound null out", G729MulRound(a, b, nullptr, 2, 0), StatusNullPointer},
      {"MulRound len0 shift-1", G729MulRound(a, b, o, 0, -1), StatusBadLength},
      {"MulRound shift-1", G729MulRound(a, b, o, 2, -1), StatusScaleRange},
      {"MulConst null x", G729MulConst(nullptr, 5, o, 0, -1), StatusNullPointer},
      {"MulConst len0", G729MulConst(a, 5, o, 0, -1), StatusBadLength},
      {"MulConst shift-1", G729MulConst(a, 5, o, 2, -1), StatusScaleRange},
      {"MulConstInPlace null", G729MulConstInPlace(5, nullptr, 0, -1), StatusNullPointer},
      {"MulConstInPlace len0", G729MulConstInPlace(5, o, 0, -1), StatusBadLength},
      {"MulConstInPlace shift-1", G729MulConstInPlace(5, o, 2, -1), StatusScaleRange},
      {"WeightedSum null y", G729WeightedSum(a, 1, nullptr, 1, o, 0, -1), StatusNullPointer},
      {"WeightedSum shift before length", G729WeightedSum(a, 1, b, 1, o, 0, -1), StatusScaleRange},
      {"WeightedSum len0", G729WeightedSum(a, 1, b, 1, o, 0, 14), StatusBadLength},
      {"WeightedSumRound null out", G729WeightedSumRound(a, 1, b, 1, nullptr, 0, -1), StatusNullPointer},
      {"WeightedSumRound shift before length", G729WeightedSumRound(a, 1, b, 1, o, -5, -1), StatusScaleRange},
      {"WeightedSumRound len-5", G729WeightedSumRound(a, 1, b, 1, o, -5, 0), StatusBadLength},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  // The calls above all failed, so o must still hold its fill, even where it was the in-place
  // signal.
  EXPECT_EQ(o[0], 0x5A5A);
  EXPECT_EQ(o[1], 0x5A5A);
  EXPECT_EQ(a[0], 1);
}

int32_t PickShift(testing::CaseContext& ctx) {
  // -1 takes the error path, 31 and 32 sit on either side of the cutoff in the products, and 45
  // lies past the clamp at 40 in the rounded sum.
  static const int32_t kShifts[] = {-1, 0, 1, 12, 14, 15, 16, 30, 31, 32, 45};
  return kShifts[ctx.Int(0, 10)];
}
int32_t PickFactor(testing::CaseContext& ctx) {
  // 0x18000 has bits above the low 16 and must act as -32768. The wide random draw likewise goes
  // beyond 16 bits.
  static const int32_t kFactors[] = {0, 1, -1, 32767, -32768, 16384, 24576, 0x18000, 8192};
  return ctx.Int(0, 3) == 0 ? static_cast<int32_t>(ctx.Int(-70000, 70000)) : kFactors[ctx.Int(0, 8)];
}

G729_EQUIVALENCE_CASE(G729MulRound) {
  const int32_t n = ctx.Length(40);
  const int16_t* a = ctx.Input(n);
  const int16_t* b = ctx.Input(n);
  int16_t* o = ctx.Output(n);
  ctx.RecordStatus(G729MulRound_Dispatch.CallSlot(ctx.slot(), a, b, o, n, PickShift(ctx)));
  ctx.Record(o, n);
}

G729_EQUIVALENCE_CASE(G729MulConst) {
  const int32_t n = ctx.Length(40);
  const int16_t* a = ctx.Input(n);
  int16_t* o = ctx.Output(n);
  // Drawn in its own statement, because C++ leaves the order of argument evaluation open and
  // PickShift also draws from ctx.
  const int32_t v = PickFactor(ctx);
  ctx.RecordStatus(G729MulConst_Dispatch.CallSlot(ctx.slot(), a, v, o, n, PickShift(ctx)));
  ctx.Record(o, n);
}

G729_EQUIVALENCE_CASE(G729MulConstInPlace) {
  const int32_t n = ctx.Length(40);
  // This buffer is both input and output, so recording it afterwards captures the result, or the
  // untouched input when the shift is rejected.
  int16_t* a = ctx.Input(n);
  const int32_t v = PickFactor(ctx);
  ctx.RecordStatus(G729MulConstInPlace_Dispatch.CallSlot(ctx.slot(), v, a, n, PickShift(ctx)));
  ctx.Record(a, n);
}

G729_EQUIVALENCE_CASE(G729WeightedSum) {
  const int32_t n = ctx.Length(40);
  const int16_t* x = ctx.Input(n);
  const int16_t* y = ctx.Input(n);
  int16_t* o = ctx.Output(n);
  const int32_t wx = PickFactor(ctx), wy = PickFactor(ctx);
  ctx.RecordStatus(G729WeightedSum_Dispatch.CallSlot(ctx.slot(), x, wx, y, wy, o, n, PickShift(ctx)));
  ctx.Record(o, n);
}

G729_EQUIVALENCE_CASE(G729WeightedSumRound) {
  const int32_t n = ctx.Length(40);
  int16_t* x = ctx.Input(n);
  const int16_t* y = ctx.Input(n);
  const int32_t wx = PickFactor(ctx), wy = PickFactor(ctx);
  // In place over x half of the time, as the codec calls it.
  int16_t* o = ctx.Int(0, 1) ? x : ctx.Output(n);
  ctx.RecordStatus(
      G729WeightedSumRound_Dispatch.CallSlot(ctx.slot(), x, wx, y, wy, o, n, PickShift(ctx)));
  ctx.Record(o, n);
}

// The scalar rows check the single rounding: for {1, 1, 4096, 2048} the sum is (2048 + 2048 +
// 4096) >> 13 = 1.
TEST(WeightedSums, TargetTailRoundsTheSumOnce) {
  struct Case {
    int16_t y1, y2, gp, gc, want;
  };
  const Case cases[] = {
      {1, 0, 8192, 0, 1},            // +0.5 rounds up
      {-1, 0, 8192, 0, 0},           // -0.5 rounds up to 0
      {1, 1, 4096, 2048, 1},         // 0.25 + 0.25: each alone rounds to 0
      {3, -2, 16384, 4096, 2},       // 3 * 1.0 + (-2) * 2048.0 / 4096
      {-32768, -32768, -32768, -32768, 32767},  // limited, no 32-bit overflow
      {-32768, 32767, 32767, -32768, -32768},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TargetTailSample(c.y1, c.y2, c.gp, c.gc), c.want)
        << c.y1 << " " << c.y2 << " " << c.gp << " " << c.gc;
  }
  // The tail: samples 30..39 of x less the filtered excitation, saturating.
  std::vector<int16_t> x(40), y1(40), y2(40);
  for (int i = 0; i < 40; ++i) {
    // Sample 39 is set apart to force saturation; the others have y2 = 0, so the second gain has
    // no effect on them.
    x[i] = static_cast<int16_t>(i == 39 ? -32768 : 100 * i);
    y1[i] = static_cast<int16_t>(i);
    y2[i] = static_cast<int16_t>(i == 39 ? 32767 : 0);
  }
  int16_t memory[10];
  // A gp of 16384 is 1.0 in Q14, so the filtered excitation equals i for samples 30..38, and the
  // first result is 3000 - 30 = 2970.
  G729TargetTail(x.data(), y1.data(), y2.data(), 16384, 32767, memory);
  for (int j = 0; j < 9; ++j) EXPECT_EQ(memory[j], 100 * (30 + j) - (30 + j)) << j;
  // The excitation is limited to 32767 first, then -32768 - 32767 saturates to -32768.
  EXPECT_EQ(memory[9], -32768);
}

}  // namespace
}  // namespace g729
