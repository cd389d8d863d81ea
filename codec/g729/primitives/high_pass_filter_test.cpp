#include "codec/g729/primitives/high_pass_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

G729HighPassState Initialised(const int16_t* coefficients) {
  G729HighPassState s;
  std::memset(&s, 0x5A, sizeof s);
  EXPECT_EQ(G729HighPassInit(coefficients, &s), StatusOk);
  return s;
}

struct FilterCase {
  const char* what;
  const int16_t* coefficients;
  int32_t scale;
  std::vector<int16_t> in;
  std::vector<int16_t> out;
};

TEST(HighPassFilter, WorkedExamples) {
  std::vector<int16_t> constant(12, 32767);
  const std::vector<FilterCase> cases = {
      {"encoder impulse", kG729PreProcessCoefficients, 12, {1000, 0, 0, 0, 0}, {464, -44, -42, -40, -39}},
      {"decoder impulse", kG729PostProcessCoefficients, 13, {1000, 0, 0, 0, 0}, {1880, -126, -123, -119, -116}},
      {"decoder full-scale constant", kG729PostProcessCoefficients, 13, constant,
       {32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 31727, 28529, 25455, 22506}},
      {"encoder constant decays", kG729PreProcessCoefficients, 12, std::vector<int16_t>(6, 10000),
       {4636, 4200, 3781, 3378, 2993, 2625}},
      {"zeros stay zero", kG729PreProcessCoefficients, 12, std::vector<int16_t>(8, 0), std::vector<int16_t>(8, 0)},
  };
  for (const auto& c : cases) {
    G729HighPassState s = Initialised(c.coefficients);
    std::vector<int16_t> v = c.in;
    ASSERT_EQ(G729HighPassFilter(v.data(), static_cast<int32_t>(v.size()), c.scale, &s), StatusOk)
        << c.what;
    EXPECT_EQ(v, c.out) << c.what;
    EXPECT_EQ(s.x1, c.in.back()) << c.what;
  }
}

TEST(HighPassFilter, StateSizeAndInit) {
  int32_t size = 0;
  EXPECT_EQ(G729HighPassStateSize(&size), StatusOk);
  EXPECT_EQ(size, 24);
  EXPECT_EQ(G729HighPassStateSize(nullptr), StatusNullPointer);
  EXPECT_EQ(G729HighPassStateSize_Dispatch(&size), StatusOk);

  G729HighPassState s;
  std::memset(&s, 0x5A, sizeof s);
  EXPECT_EQ(G729HighPassInit(nullptr, &s), StatusNullPointer);
  EXPECT_EQ(G729HighPassInit(kG729PreProcessCoefficients, nullptr), StatusNullPointer);
  EXPECT_EQ(s.y1, 0x5A5A5A5A);
  ASSERT_EQ(G729HighPassInit_Dispatch(kG729PostProcessCoefficients, &s), StatusOk);
  EXPECT_EQ(s.y1, 0);
  EXPECT_EQ(s.y2, 0);
  EXPECT_EQ(s.x1, 0);
  EXPECT_EQ(s.x2, 0);
  EXPECT_EQ(s.a0, 8192);
  EXPECT_EQ(s.a1, 15836);
  EXPECT_EQ(s.a2, -7667);
  EXPECT_EQ(s.b0, 7699);
  EXPECT_EQ(s.b1, -15398);
  EXPECT_EQ(s.b2, 7699);
}

TEST(HighPassFilter, ArgumentChecksWriteNothing) {
  G729HighPassState s = Initialised(kG729PreProcessCoefficients);
  s.y1 = 77;
  const G729HighPassState before = s;
  int16_t v[4] = {1, 2, 3, 4};
  const struct {
    int16_t* signal;
    int32_t length;
    int32_t scale;
    G729HighPassState* state;
    PrimitiveStatus expected;
  } cases[] = {
      {v, 0, 14, nullptr, StatusNullPointer}, {nullptr, 4, 12, &s, StatusNullPointer},
      {v, 0, 14, &s, StatusBadLength},        {v, -1, 12, &s, StatusBadLength},
      {v, 4, 14, &s, StatusScaleRange},       {v, 4, 11, &s, StatusScaleRange},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(G729HighPassFilter_Dispatch(c.signal, c.length, c.scale, c.state), c.expected);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[3], 4);
    EXPECT_EQ(0, std::memcmp(&s, &before, sizeof s));
  }
}

TEST(HighPassFilter, SplitBlocksEqualOneBlock) {
  std::vector<int16_t> in(80);
  uint32_t r = 1;
  for (auto& x : in) {
    r = r * 1103515245u + 12345u;
    x = static_cast<int16_t>(r >> 16);
  }
  for (int32_t scale : {12, 13}) {
    const int16_t* coef = scale == 12 ? kG729PreProcessCoefficients : kG729PostProcessCoefficients;
    G729HighPassState one = Initialised(coef), two = Initialised(coef);
    std::vector<int16_t> a = in, b = in;
    ASSERT_EQ(G729HighPassFilter(a.data(), 80, scale, &one), StatusOk);
    ASSERT_EQ(G729HighPassFilter(b.data(), 40, scale, &two), StatusOk);
    ASSERT_EQ(G729HighPassFilter(b.data() + 40, 40, scale, &two), StatusOk);
    EXPECT_EQ(a, b);
    EXPECT_EQ(0, std::memcmp(&one, &two, sizeof one));
  }
}

// History values at the saturation boundaries: the stored value is the
// shifted accumulator, saturated only when it leaves 32 bits.
TEST(HighPassFilter, SaturationBoundaries) {
  const struct {
    int32_t scale;
    int16_t b0, b1, x0, x1;  // accumulator L = 2 * (b0*x0 + b1*x1)
    int16_t out;
    int32_t y1;
  } cases[] = {
      {12, 32767, 4095, 4096, 1, 32767, 2147483632},   // L = 268435454
      {13, 32767, 8191, 8192, 1, 32767, 2147483640},   // L = 536870910
      {12, 16384, 0, 8192, 0, 32767, 2147483647},      // L = 2^28: 8L leaves 32 bits
      {12, 16384, 0, -8192, 0, -32768, -2147483647 - 1},
      {13, 16384, 0, 16384, 0, 32767, 2147483647},     // L = 2^29
      {13, 16384, 0, 8192, 0, 32767, 1073741824},      // L = 2^28: doubled output saturates
      {12, 16383, 0, 8192, 0, 32766, 2147352576},      // 8L = 2^31 - 2^17
  };
  for (const auto& c : cases) {
    const int16_t coef[6] = {4096, 0, 0, c.b0, c.b1, 0};
    G729HighPassState s = Initialised(coef);
    s.x1 = c.x1;
    int16_t v = c.x0;
    ASSERT_EQ(G729HighPassFilter(&v, 1, c.scale, &s), StatusOk);
    EXPECT_EQ(v, c.out) << c.scale << " " << c.b0 << "*" << c.x0;
    EXPECT_EQ(s.y1, c.y1) << c.scale << " " << c.b0 << "*" << c.x0;
    EXPECT_EQ(s.x1, c.x0);
    EXPECT_EQ(s.x2, c.x1);
    EXPECT_EQ(s.y2, 0);
  }
}

TEST(HighPassFilter, SumBeyond32BitsSaturatesInsteadOfWrapping) {
  // A history at the top of the range plus a full-scale input step ends
  // beyond 2^31: the history and the sample saturate (a wrapped sum would
  // turn into the most negative output).
  G729HighPassState s = Initialised(kG729PostProcessCoefficients);
  s.y1 = 2147483647;
  s.x1 = -32768;
  int16_t v = 32767;
  ASSERT_EQ(G729HighPassFilter(&v, 1, 13, &s), StatusOk);
  EXPECT_EQ(v, 32767);
  EXPECT_EQ(s.y1, 2147483647);
}

// The two feedback products at full weight on a history at the rail pass
// 2^31 together; two input products of the other sign bring the sum back to
// a few units. The sum is taken whole (as the wrapping 32-bit sum gives it
// when it ends inside 32 bits), not clipped on the way, which would leave a
// full-scale sample of the opposite sign. Every slot gives the same.
TEST(HighPassFilter, FeedbackSumPastTheRailBroughtBackWholeInEverySlot) {
  const struct {
    int32_t rail;
    int16_t in;
    int32_t scale;
    int16_t out;
    int32_t y1;
  } cases[] = {
      {2147483647, -32768, 12, 0, -32},  // L = -4
      {2147483647, -32768, 13, 0, -16},
      {-2147483647 - 1, 32767, 12, -16, -1048544},  // L = -131068
      {-2147483647 - 1, 32767, 13, -16, -524272},
  };
  const int16_t coef[6] = {4096, 32767, 32767, 32767, 32767, 0};
  for (const auto& c : cases) {
    for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
      SCOPED_TRACE(::testing::Message() << c.rail << " scale " << c.scale << " " << DispatchSlotName(slot));
      G729HighPassState state = Initialised(coef);
      state.y1 = c.rail;
      state.y2 = c.rail;
      state.x1 = c.in;
      int16_t v = c.in;
      ASSERT_EQ(G729HighPassFilter_Dispatch.CallSlot(slot, &v, 1, c.scale, &state), StatusOk);
      EXPECT_EQ(v, c.out);
      EXPECT_EQ(state.y1, c.y1);
      EXPECT_EQ(state.y2, c.rail);
    }
  }
}

TEST(HighPassFilter, A0HasNoEffect) {
  int16_t coef[6];
  std::memcpy(coef, kG729PreProcessCoefficients, sizeof coef);
  G729HighPassState a = Initialised(coef);
  coef[0] = -1234;
  G729HighPassState b = Initialised(coef);
  int16_t x[5] = {1000, -2000, 3000, 0, 32767}, y[5] = {1000, -2000, 3000, 0, 32767};
  G729HighPassFilter(x, 5, 12, &a);
  G729HighPassFilter(y, 5, 12, &b);
  EXPECT_EQ(0, std::memcmp(x, y, sizeof x));
}

G729_EQUIVALENCE_CASE(G729HighPassFilter) {
  const int32_t scale = ctx.Int(0, 1) ? 12 : 13;
  auto* s = static_cast<G729HighPassState*>(ctx.Scratch(sizeof(G729HighPassState)));
  G729HighPassInit(scale == 12 ? kG729PreProcessCoefficients : kG729PostProcessCoefficients, s);
  if (ctx.Int(0, 3) == 0) {
    // Any coefficients: large ones clip the running sum at some step.
    const int16_t* any = ctx.InputRange(6, -32768, 32767);
    G729HighPassInit(any, s);
  }
  s->y1 = static_cast<int32_t>(ctx.Int(-(int64_t{1} << 31), (int64_t{1} << 31) - 1));
  s->y2 = static_cast<int32_t>(ctx.Int(-(int64_t{1} << 31), (int64_t{1} << 31) - 1));
  s->x1 = static_cast<int16_t>(ctx.Int(-32768, 32767));
  s->x2 = static_cast<int16_t>(ctx.Int(-32768, 32767));
  const int32_t n = ctx.Length(80);
  int16_t* v = ctx.Input(n);
  const int32_t badScale = ctx.Int(0, 15) == 0 ? 14 : scale;
  ctx.RecordStatus(G729HighPassFilter_Dispatch.CallSlot(ctx.slot(), v, n, badScale, s));
  ctx.Record(v, n);
  ctx.RecordBytes(s, sizeof *s);
}

// The first sample's running sums steered to within a few thousand of the
// 32-bit limits, now and then within a step of them: the newest history
// value is solved for a target of one of the four sums (after the feedback
// products, after each input product). Coefficients are the
// post-processing set, or feedback weights of any size with input weights
// whose magnitudes sum below 2^15; with those, a later input product can
// bring a clipped sum back into the range where the output shows it.
G729_EQUIVALENCE_CASE_N(G729HighPassFilterNearClip, 96) {
  int16_t c[6] = {8192};
  if (ctx.Int(0, 2) == 0) {
    for (int k = 0; k < 6; ++k) c[k] = kG729PostProcessCoefficients[k];
  } else {
    c[1] = static_cast<int16_t>(ctx.Int(-32767, 32767));
    c[2] = static_cast<int16_t>(ctx.Int(-32767, 32767));
    for (int k = 3; k < 6; ++k) c[k] = static_cast<int16_t>(ctx.Int(-10900, 10900));
  }
  if (c[1] == 0) c[1] = 1;
  auto* s = static_cast<G729HighPassState*>(ctx.Scratch(sizeof(G729HighPassState)));
  G729HighPassInit(c, s);
  const int32_t n = static_cast<int32_t>(ctx.Int(1, 8));
  int16_t* v = ctx.Input(n);
  v[0] = static_cast<int16_t>(ctx.Int(-32768, 32767));
  s->x1 = static_cast<int16_t>(ctx.Int(-32768, 32767));
  s->x2 = static_cast<int16_t>(ctx.Int(-32768, 32767));
  s->y2 = static_cast<int32_t>(ctx.Int(-(int64_t{1} << 31), (int64_t{1} << 31) - 1));
  const int64_t fed = 2 * ((static_cast<int64_t>(s->y2 >> 1) * c[2]) >> 15);
  const int64_t d0 = 2 * int64_t{c[3]} * v[0];
  const int64_t d1 = d0 + 2 * int64_t{c[4]} * s->x1;
  const int64_t ahead[4] = {0, d0, d1, d1 + 2 * int64_t{c[5]} * s->x2};
  const int64_t edge = ctx.Int(0, 1) ? 2147483647 : -2147483648LL;
  const int64_t off = ctx.Int(0, 1) ? ctx.Int(-4, 4) : ctx.Int(-3000, 3000);
  const int64_t target = edge + off - ahead[ctx.Int(0, 3)] - fed;
  int64_t y1 = target * 32768 / c[1];
  y1 = y1 > 2147483647 ? 2147483647 : (y1 < -2147483648LL ? -2147483648LL : y1);
  s->y1 = static_cast<int32_t>(y1);
  const int32_t scale = static_cast<int32_t>(ctx.Int(12, 13));
  ctx.RecordStatus(G729HighPassFilter_Dispatch.CallSlot(ctx.slot(), v, n, scale, s));
  ctx.Record(v, n);
  ctx.RecordBytes(s, sizeof *s);
}

G729_EQUIVALENCE_CASE(G729HighPassStateSize) {
  int32_t size = -1;
  ctx.RecordStatus(G729HighPassStateSize_Dispatch.CallSlot(ctx.slot(), &size));
  ctx.RecordValue(size);
  ctx.RecordStatus(G729HighPassStateSize_Dispatch.CallSlot(ctx.slot(), nullptr));
}

// Any six coefficients over a state full of pattern bytes; missing pointers.
G729_EQUIVALENCE_CASE(G729HighPassInit) {
  const int16_t* c = ctx.Input(6);
  G729HighPassState s;
  std::memcpy(&s, ctx.Input(sizeof s / 2), sizeof s);
  ctx.RecordStatus(G729HighPassInit_Dispatch.CallSlot(ctx.slot(), c, &s));
  ctx.RecordBytes(&s, sizeof s);
  ctx.RecordStatus(G729HighPassInit_Dispatch.CallSlot(ctx.slot(), nullptr, &s));
  ctx.RecordStatus(G729HighPassInit_Dispatch.CallSlot(ctx.slot(), c, nullptr));
}

}  // namespace
}  // namespace g729
