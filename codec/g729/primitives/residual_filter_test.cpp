#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/dispatch.h"
#include "codec/g729/testing/equivalence.h"
#include "codec/g729/testing/forced_slot.h"

namespace g729 {
namespace {

using Coeffs = std::array<int16_t, 11>;

// 10 samples of history followed by a 40-sample block.
struct Block {
  int16_t s[50];
  const int16_t* x() const { return s + 10; }
};

Block Ramp() {
  Block b;
  for (int i = 0; i < 50; ++i) b.s[i] = static_cast<int16_t>(i * 37 - 700);
  return b;
}

TEST(ResidualFilter, CopiesDifferencesAndWraps) {
  const Block b = Ramp();
  int16_t y[40];
  Coeffs a{};
  a[0] = 4096;
  ASSERT_EQ(G729ResidualFilter_Dispatch(b.x(), a.data(), y), StatusOk);
  for (int n = 0; n < 40; ++n) EXPECT_EQ(y[n], b.x()[n]);

  a[1] = -4096;
  ASSERT_EQ(G729ResidualFilter(b.x(), a.data(), y), StatusOk);
  for (int n = 0; n < 40; ++n) EXPECT_EQ(y[n], b.x()[n] - b.x()[n - 1]);  // reads x[-1] for n = 0

  Block big{};
  for (auto& v : big.s) v = 30000;
  Coeffs c{};
  c[0] = 32767;
  ASSERT_EQ(G729ResidualFilter(big.x(), c.data(), y), StatusOk);
  EXPECT_EQ(y[0], -22151);  // the low 16 bits of 239993, not 32767
  for (auto& v : big.s) v = -30000;
  ASSERT_EQ(G729ResidualFilter(big.x(), c.data(), y), StatusOk);
  EXPECT_EQ(y[0], 22151);  // the low 16 bits of -239993
}

TEST(ResidualFilter, FullScaleSumWrapsToZero) {
  // Eleven products of 2^30 and the rounding constant wrap to
  // -2^30 + 2048; shifted by 12, -262144, whose low 16 bits are 0.
  Block b;
  for (auto& v : b.s) v = -32768;
  Coeffs a;
  a.fill(-32768);
  int16_t y[40];
  G729ResidualKernel(b.x(), a.data(), y);
  for (int16_t v : y) EXPECT_EQ(v, 0);
}

TEST(ResidualFilter, KeepsTheLowBitsOfTheExactSum) {
  // The three products sum to 32767 * 32767 (nothing is clipped on the way);
  // with the rounding constant and shifted by 12 that is 262128, whose low
  // 16 bits are -16.
  Block b{};
  b.s[10] = 32767;
  b.s[9] = 32767;
  b.s[8] = 32767;
  Coeffs a{};
  a[0] = 32767;
  a[1] = 32767;
  a[2] = -32767;
  int16_t y[40];
  ASSERT_EQ(G729ResidualFilter(b.x(), a.data(), y), StatusOk);
  EXPECT_EQ(y[0], -16);
}

TEST(ResidualFilter, OnlyTenSamplesOfHistoryMatter) {
  Block b = Ramp();
  Coeffs a{};
  for (int k = 0; k <= 10; ++k) a[k] = static_cast<int16_t>(300 * (k + 1));
  int16_t before[40], after[40];
  int16_t padded[51];
  std::memcpy(padded + 1, b.s, sizeof b.s);
  padded[0] = 12345;
  G729ResidualFilter(padded + 11, a.data(), before);
  padded[0] = -4321;
  G729ResidualFilter(padded + 11, a.data(), after);
  EXPECT_EQ(0, std::memcmp(before, after, sizeof before));
}

TEST(ResidualFilterOrder, ChecksAndAgreementWithTheFixedForm) {
  const Block b = Ramp();
  Coeffs a{};
  a[0] = 4096;
  a[2] = -1234;
  a[10] = 777;
  int16_t y1[40], y2[40];
  G729ResidualFilter(b.x(), a.data(), y1);
  EXPECT_EQ(G729ResidualFilterOrder_Dispatch(a.data(), 10, b.x(), y2, 40), StatusOk);
  EXPECT_EQ(0, std::memcmp(y1, y2, sizeof y1));
  int16_t y3[40];
  y3[39] = 0x5A5A;
  EXPECT_EQ(G729ResidualFilterOrder(a.data(), 10, b.x(), y3, 39), StatusOk);
  EXPECT_EQ(0, std::memcmp(y1, y3, 39 * sizeof(int16_t)));
  EXPECT_EQ(y3[39], 0x5A5A);

  int16_t out[20] = {};
  EXPECT_EQ(G729ResidualFilterOrder(a.data(), 30, b.x(), out, 20), StatusBadLength);
  EXPECT_EQ(G729ResidualFilterOrder(a.data(), 0, b.x(), out, 20), StatusBadLength);
  EXPECT_EQ(G729ResidualFilterOrder(a.data(), 10, b.x(), out, 0), StatusBadLength);
  EXPECT_EQ(G729ResidualFilterOrder(a.data(), 10, nullptr, out, 20), StatusNullPointer);
  EXPECT_EQ(G729ResidualFilter(b.x(), a.data(), nullptr), StatusNullPointer);
  EXPECT_EQ(G729ResidualFilter(nullptr, a.data(), out), StatusNullPointer);
}

// Any order keeps the low 16 bits of its result (a sum beyond 16 bits wraps,
// it is not clipped) and gives the generic values in every slot, whatever the length
// (whole steps of eight and the rest) and the size of the coefficients.
TEST(ResidualFilterOrder, AnyOrderMatchesGenericInEverySlot) {
  ForcedSlot restore;
  for (int32_t slot = kSlotGeneric; slot <= HostMaxDispatchIndex(); ++slot) {
    SetCpuDispatchIndexForTesting(slot);
    const int16_t a1[2] = {8192, 0};
    const int16_t x1[2] = {0, 20000};
    int16_t y = 0;
    ASSERT_EQ(G729ResidualFilterOrder_Dispatch(a1, 1, x1 + 1, &y, 1), StatusOk);
    EXPECT_EQ(y, -25536) << slot;  // 40000 wrapped, not clipped
    // Three products of -32768 * -32768 wrap to -2^30; with the rounding
    // constant and shifted by 12 that is -262144, whose low 16 bits are 0.
    const int16_t a2[3] = {-32768, -32768, -32768};
    const int16_t x2[4] = {-32768, -32768, -32768, -32768};
    int16_t y2[2] = {1, 1};
    ASSERT_EQ(G729ResidualFilterOrder_Dispatch(a2, 2, x2 + 2, y2, 2), StatusOk);
    EXPECT_EQ(y2[0], 0) << slot;
    EXPECT_EQ(y2[1], 0) << slot;
    for (int32_t order : {1, 3, 4, 7, 8, 9, 30}) {
      for (int32_t len : {order, order + 7, order + 8, order + 17}) {
        for (int32_t step : {97, 977}) {  // coefficient sets below and above 2^15
          std::vector<int16_t> coeffs(order + 1), x(order + len), out(len), want(len);
          for (int32_t k = 0; k <= order; ++k) coeffs[k] = static_cast<int16_t>(4096 - step * k);
          for (int32_t i = 0; i < order + len; ++i) x[i] = static_cast<int16_t>(i * 7919 - 30000);
          ASSERT_EQ(G729ResidualFilterOrder(coeffs.data(), order, x.data() + order, want.data(), len),
                    StatusOk);
          ASSERT_EQ(G729ResidualFilterOrder_Dispatch(coeffs.data(), order, x.data() + order,
                                                     out.data(), len),
                    StatusOk);
          EXPECT_EQ(out, want) << "slot " << slot << " order " << order << " len " << len;
        }
      }
    }
  }
}

TEST(PreEmphasis, WorkedExamples) {
  struct Case {
    int32_t g;
    std::array<int16_t, 3> in;
    int32_t len;
    int16_t memory;
    std::array<int16_t, 3> out;
    int16_t memoryAfter;
  };
  const Case cases[] = {
      {22938, {4096, 1000, 0}, 3, 0, {4096, -1867, -700}, 0},
      {16384, {-1, 0, 0}, 1, -1, {0, 0, 0}, -1},
      {0x10000 + 22938, {4096, 1000, 0}, 3, 0, {4096, -1867, -700}, 0},  // low 16 bits count
  };
  for (const Case& c : cases) {
    std::array<int16_t, 3> y{};
    int16_t m = c.memory;
    EXPECT_EQ(G729PreEmphasis_Dispatch(c.g, c.in.data(), y.data(), c.len, &m), StatusOk);
    for (int i = 0; i < c.len; ++i) EXPECT_EQ(y[i], c.out[i]) << i;
    EXPECT_EQ(m, c.memoryAfter);
    // In place gives the same.
    std::array<int16_t, 3> s = c.in;
    m = c.memory;
    EXPECT_EQ(G729PreEmphasis(c.g, s.data(), s.data(), c.len, &m), StatusOk);
    for (int i = 0; i < c.len; ++i) EXPECT_EQ(s[i], c.out[i]) << i;
  }
  int16_t m = 0, x = 1, y = 0;
  EXPECT_EQ(G729PreEmphasis(22938, &x, &y, 1, nullptr), StatusNullPointer);
  EXPECT_EQ(G729PreEmphasis(22938, &x, &y, 0, &m), StatusBadLength);
}

// Every difference saturates, in every slot, at every length (the vector
// steps, their tails, and the long blocks of the generic body), out of place
// and in place: a loud sample after one of the other sign stays at full scale
// of its own sign instead of wrapping to the other.
TEST(PreEmphasis, DifferencesSaturateInEverySlot) {
  struct Case {
    int32_t g;
    int16_t previous;
    int16_t current;
    int16_t out;
  };
  const Case cases[] = {
      {32767, -16384, 32767, 32767},    // term -16384: 49151, not -16385
      {32767, 32767, -32768, -32768},   // term 32766: -65534, not 2
      {-32768, -32768, 0, -32768},      // term 32768 (the only one past 16 bits)
      {-32768, 32767, 32767, 32767},    // term -32767: 65534, not -2
      {22938, -32768, 32767, 32767},    // the encoder's coefficient
      {16384, 16384, 0, -8192},         // term 8192, the exact product's
      {32767, 100, 200, 101},           // no saturation
  };
  ForcedSlot restore;
  for (int32_t slot = kSlotGeneric; slot <= HostMaxDispatchIndex(); ++slot) {
    SetCpuDispatchIndexForTesting(slot);
    for (const Case& c : cases) {
      // The memory leads a block of alternating samples: every even output
      // follows `previous` and is the case's value.
      for (int32_t len : {1, 2, 11, 40, 43, 300}) {
        for (bool inPlace : {false, true}) {
          std::vector<int16_t> x(static_cast<size_t>(len) + 1), y(x.size(), 0x5A5A);
          for (int32_t i = 0; i < len; ++i) x[1 + i] = i % 2 == 0 ? c.current : c.previous;
          int16_t* in = x.data() + 1;  // at an odd element as well as even ones below
          int16_t* out = inPlace ? in : y.data() + (len % 2);
          int16_t memory = c.previous;
          ASSERT_EQ(G729PreEmphasis_Dispatch(c.g, in, out, len, &memory), StatusOk);
          for (int32_t i = 0; i < len; i += 2) {
            ASSERT_EQ(out[i], c.out) << DispatchSlotName(slot) << " g " << c.g << " len " << len
                                     << " at " << i << (inPlace ? " in place" : "");
          }
          EXPECT_EQ(memory, len % 2 == 1 ? c.current : c.previous) << DispatchSlotName(slot);
        }
      }
    }
  }
}

TEST(WeightingFilter, UnitCoefficientsCopyTheBlock) {
  const Block b = Ramp();
  int16_t coeffs[22] = {};
  coeffs[0] = 4096;
  coeffs[11] = 4096;
  int16_t y[40];
  int16_t mem[10] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
  ASSERT_EQ(G729WeightingFilter_Dispatch(coeffs, b.s, y, mem), StatusOk);
  for (int n = 0; n < 40; ++n) EXPECT_EQ(y[n], b.x()[n]);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(mem[i], b.x()[30 + i]);
}

TEST(WeightingFilter, EqualsResidualThenSynthesis) {
  testing::Random rnd(19);
  for (int trial = 0; trial < 30; ++trial) {
    int16_t coeffs[22];
    for (auto& v : coeffs) v = static_cast<int16_t>(rnd.Range(-3000, 3000));
    coeffs[0] = 4096;
    coeffs[11] = 4096;
    int16_t s[50];
    for (auto& v : s) v = static_cast<int16_t>(rnd.Range(-3000, 3000));
    int16_t mem[10];
    for (auto& v : mem) v = static_cast<int16_t>(rnd.Range(-3000, 3000));
    int16_t r[40], expected[40];
    G729ResidualFilter(s + 10, coeffs, r);
    G729SynthesisFilterInPlace(coeffs + 11, r, 40, 12, mem);
    std::memcpy(expected, r, sizeof r);
    int16_t y[40];
    ASSERT_EQ(G729WeightingFilter(coeffs, s, y, mem), StatusOk);
    ASSERT_EQ(0, std::memcmp(y, expected, sizeof y));
    ASSERT_EQ(0, std::memcmp(mem, y + 30, sizeof mem));
  }
}

TEST(WeightingFilter, NullPointers) {
  int16_t c[22] = {}, s[50] = {}, y[40] = {}, m[10] = {};
  EXPECT_EQ(G729WeightingFilter(nullptr, s, y, m), StatusNullPointer);
  EXPECT_EQ(G729WeightingFilter(c, nullptr, y, m), StatusNullPointer);
  EXPECT_EQ(G729WeightingFilter(c, s, nullptr, m), StatusNullPointer);
  EXPECT_EQ(G729WeightingFilter(c, s, y, nullptr), StatusNullPointer);
}

TEST(FirFilters, ExactBufferSizes) {
  auto a = std::make_unique<int16_t[]>(11);
  a[0] = 4096;
  a[10] = -100;
  auto s = std::make_unique<int16_t[]>(50);
  for (int i = 0; i < 50; ++i) s[i] = static_cast<int16_t>(i * 311);
  auto y = std::make_unique<int16_t[]>(40);
  EXPECT_EQ(G729ResidualFilter(s.get() + 10, a.get(), y.get()), StatusOk);
  EXPECT_EQ(G729ResidualFilterOrder(a.get(), 10, s.get() + 10, y.get(), 40), StatusOk);
  EXPECT_EQ(G729ResidualFilterOrder(a.get(), 10, s.get() + 10, y.get(), 39), StatusOk);
  auto c = std::make_unique<int16_t[]>(22);
  c[0] = 4096;
  c[11] = 4096;
  auto m = std::make_unique<int16_t[]>(10);
  EXPECT_EQ(G729WeightingFilter(c.get(), s.get(), y.get(), m.get()), StatusOk);
  auto one = std::make_unique<int16_t[]>(1);
  EXPECT_EQ(G729PreEmphasis(22938, s.get(), y.get(), 40, one.get()), StatusOk);
}

// Coefficients of either kind: any 16-bit values (their running sums clip),
// or magnitudes summing below 2^15 as LPC filters have them (nothing clips).
// Full-scale sets, filter-like sets, and sets whose magnitudes sum past 2^15
// (then whether a running sum can clip depends on the samples).
const int16_t* ResidualCoefficients(testing::CaseContext& ctx, int32_t n) {
  switch (ctx.Int(0, 2)) {
    case 0:
      return ctx.Input(n);
    case 1:
      return ctx.InputRange(n, -2900, 2900);
    default:
      return ctx.InputRange(n, -6000, 6000);
  }
}

G729_EQUIVALENCE_CASE(G729ResidualFilter) {
  // Now and then samples of a middling size, near the bound of the plain sums.
  int16_t* s = ctx.Int(0, 2) == 0 ? ctx.InputRange(50, -16000, 16000) : ctx.Input(50);
  const int16_t* a = ResidualCoefficients(ctx, 11);
  // Apart from the input, or over it (the loop then reads outputs it wrote).
  int16_t* y = ctx.Int(0, 3) ? ctx.Output(40) : s + 10;
  ctx.RecordStatus(G729ResidualFilter_Dispatch.CallSlot(ctx.slot(), s + 10, a, y));
  ctx.Record(y, 40);
}

G729_EQUIVALENCE_CASE(G729ResidualFilterOrder) {
  const int32_t order = static_cast<int32_t>(ctx.Int(1, 30));
  // Order 10 over one subframe half of the time, as the codec calls it.
  const int32_t n = order == 10 && ctx.Int(0, 1) ? 40 : order + ctx.Length(40);
  const int16_t* s = ctx.Input(n + order);
  const int16_t* a = order == 10 ? ResidualCoefficients(ctx, order + 1) : ctx.Input(order + 1);
  int16_t* y = ctx.Output(n);
  ctx.RecordStatus(G729ResidualFilterOrder_Dispatch.CallSlot(ctx.slot(), a, order, s + order, y, n));
  ctx.Record(y, n);
}

G729_EQUIVALENCE_CASE(G729PreEmphasis) {
  const int32_t n = ctx.Length(40);
  int16_t* x = ctx.Input(n);
  int16_t* y = ctx.Int(0, 2) ? ctx.Output(n) : x;  // in place a third of the time
  int16_t m = static_cast<int16_t>(ctx.Int(-32768, 32767));
  const int32_t g = static_cast<int32_t>(ctx.Int(-32768, 32767));
  ctx.RecordStatus(G729PreEmphasis_Dispatch.CallSlot(ctx.slot(), g, x, y, n, &m));
  ctx.Record(y, n);
  ctx.RecordValue(m);
}

G729_EQUIVALENCE_CASE(G729WeightingFilter) {
  const int16_t* c = ctx.Input(22);
  const int16_t* s = ctx.Input(50);
  int16_t* y = ctx.Output(40);
  int16_t* m = ctx.Input(10);
  ctx.RecordStatus(G729WeightingFilter_Dispatch.CallSlot(ctx.slot(), c, s, y, m));
  ctx.Record(y, 40);
  ctx.Record(m, 10);
}

}  // namespace
}  // namespace g729
