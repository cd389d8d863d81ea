/*
 * Checks the windowed autocorrelation through its dispatch entries: fixed values for the window
 * table, the decay and the kernels, null arguments, and frames compared with a plain reference.
 * The reference and the tested code each carry their own memory from frame to frame, so a
 * difference in one frame would also show in later ones. The equivalence cases at the end hand
 * every slot the harness's inputs and record the result, the status and the memory.
 */
#include "codec/g729/primitives/windowed_autocorrelation.h"

#include <array>
#include <cstring>

#include <gtest/gtest.h>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/multirate_kernels.h"
#include "codec/g729/primitives/tables_multirate.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

using Input = std::array<int16_t, 145>;
using Lags = std::array<int32_t, 31>;

G729AutocorrelationMemory Filled(int32_t v) {
  G729AutocorrelationMemory m;
  for (int32_t& x : m.value) x = v;
  return m;
}

// Reference of one call written out from the definition.
void Reference(const Input& x, Lags& r, G729AutocorrelationMemory& mem) {
  int16_t w[145];
  for (int n = 0; n < 145; ++n) w[n] = static_cast<int16_t>((x[n] * G729HybridWindow[n]) >> 15);
  for (int k = 0; k < 31; ++k) {
    // Sums are kept in 64 bits and saturated once at the end. Saturating after each product could
    // give another value when products of both signs meet near the 32-bit limit.
    int64_t a = 0, b = 0;
    for (int n = 30; n < 110; ++n) a += w[n] * w[n - k];
    for (int n = 110; n < 145; ++n) b += w[n] * w[n - k];
    const int32_t m = mem.value[k];
    // The low half is taken as 15 bits, (m >> 1) & 32767, which drops the lowest bit of m; the
    // tested code has to lose the same bit to match.
    const int32_t d = 2 * ((m >> 16) * 10368 + ((((m >> 1) & 32767) * 10368) >> 15));
    mem.value[k] = Sat32(int64_t{d} + Sat32(a));
    const int32_t s = Sat32(int64_t{mem.value[k]} + Sat32(b));
    r[k] = s > 0x3FFFFFFF ? 0x3FFFFFFF : s;
  }
}

TEST(WindowedAutocorrelationTest, WindowTableHasItsTellingValues) {
  EXPECT_EQ(G729HybridWindow[0], 14795);
  EXPECT_EQ(G729HybridWindow[80], 26303);
  EXPECT_EQ(G729HybridWindow[109], 32403);
  EXPECT_EQ(G729HybridWindow[112], 32767);
  EXPECT_EQ(G729HybridWindow[144], 1565);
  // The window rises strictly up to the last sample of the recursive block (109) and falls
  // strictly after its peak at 112; the samples between are left out of both loops.
  for (int n = 1; n < 110; ++n) EXPECT_GT(G729HybridWindow[n], G729HybridWindow[n - 1]) << n;
  for (int n = 113; n < 145; ++n) EXPECT_LT(G729HybridWindow[n], G729HybridWindow[n - 1]) << n;
  // 0.5625^2 is the decay of the recursive part.
  EXPECT_EQ(kG729HybridWindowDecay, 10368);
}

TEST(WindowedAutocorrelationTest, InitAndStateSize) {
  G729AutocorrelationMemory m = Filled(0x5A5A5A5A);
  ASSERT_EQ(G729WindowedAutocorrelationInit_Dispatch(&m), StatusOk);
  for (int32_t v : m.value) EXPECT_EQ(v, 0);
  EXPECT_EQ(G729WindowedAutocorrelationInit_Dispatch(nullptr), StatusNullPointer);
  // All slots are called, even those the host cannot run, because the size row is built with one
  // shared body.
  for (int slot = 0; slot < kDispatchSlots; ++slot) {
    int32_t size = 0;
    EXPECT_EQ(G729WindowedAutocorrelationStateSize_Dispatch.CallSlot(slot, &size), StatusOk);
    EXPECT_EQ(size, 124);
  }
  EXPECT_EQ(G729WindowedAutocorrelationStateSize_Dispatch(nullptr), StatusNullPointer);
}

TEST(WindowedAutocorrelationTest, MissingArgumentsWriteNothing) {
  Input x{};
  x.fill(1000);
  // Each pass leaves out one pointer. The fill values in r and the memory show that the null check
  // comes before the first write.
  for (int missing = 0; missing < 3; ++missing) {
    Lags r;
    r.fill(0x5A5A5A5A);
    G729AutocorrelationMemory m = Filled(777);
    EXPECT_EQ(G729WindowedAutocorrelation_Dispatch(missing == 0 ? nullptr : x.data(),
                                                   missing == 1 ? nullptr : r.data(),
                                                   missing == 2 ? nullptr : &m),
              StatusNullPointer);
    for (int32_t v : r) EXPECT_EQ(v, 0x5A5A5A5A);
    for (int32_t v : m.value) EXPECT_EQ(v, 777);
  }
}

TEST(WindowedAutocorrelationTest, ZeroInputDecaysTheMemory) {
  Input x{};
  // Zero memory and zero input stay zero.
  {
    Lags r;
    G729AutocorrelationMemory m = Filled(0);
    ASSERT_EQ(G729WindowedAutocorrelation_Dispatch(x.data(), r.data(), &m), StatusOk);
    for (int k = 0; k < 31; ++k) {
      EXPECT_EQ(r[k], 0);
      EXPECT_EQ(m.value[k], 0);
    }
  }
  // Each call scales the memory by 0.31640625 in the double-precision form;
  // r follows the memory, clamped at 0x3FFFFFFF.
  struct Case {
    int32_t start;
    int32_t after;
  } cases[] = {
      {2147483647, 679477246},  // 2*(32767*10368 + ((32767*10368) >> 15))
      {1073741824, 339738624},
      {-2147483647 - 1, -679477248},
      {100000, 31640},
  };
  // With zero input both correlation blocks are zero, so the result is the decay alone. For
  // 1073741824 the high half is 16384 and the low half 0, giving 2 * 16384 * 10368 = 339738624.
  for (const Case& c : cases) {
    G729AutocorrelationMemory m = Filled(c.start);
    Lags r;
    ASSERT_EQ(G729WindowedAutocorrelation_Dispatch(x.data(), r.data(), &m), StatusOk);
    EXPECT_EQ(m.value[0], c.after) << c.start;
    EXPECT_EQ(r[0], c.after > 0x3FFFFFFF ? 0x3FFFFFFF : c.after) << c.start;
  }
}

TEST(WindowedAutocorrelationTest, FullScaleInputClampsTheOutputOnly) {
  Input x;
  x.fill(32767);
  G729AutocorrelationMemory m = Filled(0);
  Lags r;
  // Each windowed sample of the recursive block is at least 14794, so the 80 squares pass 2^31 and
  // the memory saturates in the first call. Later calls add a positive decayed value and stay at
  // the limit.
  for (int call = 0; call < 3; ++call) {
    ASSERT_EQ(G729WindowedAutocorrelation_Dispatch(x.data(), r.data(), &m), StatusOk);
    EXPECT_EQ(r[0], 0x3FFFFFFF);
  }
  EXPECT_GT(m.value[0], 0x3FFFFFFF);  // the memory keeps the full 32-bit range
}

TEST(WindowedAutocorrelationTest, MatchesTheDefinitionOverSeveralFrames) {
  testing::Random rnd(0x3A17);
  G729AutocorrelationMemory m = Filled(0), ref = Filled(0);
  for (int frame = 0; frame < 40; ++frame) {
    Input x;
    // A shift drawn for each frame mixes loud and quiet input, so both saturated and exact sums
    // can occur along one chain of memories.
    const int shift = static_cast<int>(rnd.Range(0, 8));
    for (int16_t& v : x) v = static_cast<int16_t>(rnd.Sample() >> shift);
    Lags r, rr;
    ASSERT_EQ(G729WindowedAutocorrelation_Dispatch(x.data(), r.data(), &m), StatusOk);
    Reference(x, rr, ref);
    ASSERT_EQ(r, rr) << frame;
    // The memory is compared as well as r, since the cap on r can hide a difference in it.
    ASSERT_EQ(std::memcmp(&m, &ref, sizeof m), 0) << frame;
  }
}

TEST(WindowedAutocorrelationKernelTest, MulShiftAndLagCorrelationExamples) {
  // The shift rounds down, not towards zero: 1000 * 32767 = 32767000 gives 999, and -3 * 32767 =
  // -98301 gives -3.
  const int16_t a[4] = {-32768, 1000, -3, 32767};
  const int16_t b[4] = {-32768, 32767, 32767, 32767};
  int16_t out[4];
  VecMulShift16(a, b, out, 4, 15);
  EXPECT_EQ(out[0], -32768);  // 2^30 >> 15 wraps
  EXPECT_EQ(out[1], 999);
  EXPECT_EQ(out[2], -3);
  EXPECT_EQ(out[3], 32766);

  struct Case {
    int16_t value;
    int32_t n;
    int32_t expected;
  } cases[] = {
      {1000, 80, 80000000},
      {100, 80, 800000},
      {-32768, 80, 2147483647},  // exact sums saturate
      {100, 35, 350000},
      {100, 0, 0},
  };
  for (const Case& c : cases) {
    // 30 samples for the lags to reach back into plus the longest block of 80. A constant signal
    // gives the same sum at every lag, as 1000 * 1000 * 80 = 80000000.
    std::array<int16_t, 110> x;
    x.fill(c.value);
    Lags r;
    r.fill(-1);
    // With n = 0 the kernel still writes its 31 outputs, as zeros over the -1 fill; only a lag
    // count of zero leaves the output alone.
    G729WindowedAutocorrelationKernel(x.data() + 30, c.n, r.data(), 31);
    for (int k = 0; k < 31; ++k) EXPECT_EQ(r[k], c.expected) << c.value << " " << k;
  }
  Lags r;
  r.fill(-7);
  std::array<int16_t, 40> x{};
  G729LagCorrelation(x.data() + 30, 5, r.data(), 0);  // no lags: nothing written
  EXPECT_EQ(r[0], -7);
}

G729_EQUIVALENCE_CASE(G729WindowedAutocorrelation) {
  const int16_t* x = ctx.Input(145);
  int32_t* r = ctx.Output32(31);
  G729AutocorrelationMemory m;
  const int32_t* init = ctx.Input32(31);
  // The memory starts from harness values, not zero, so the decay and the saturating additions
  // take part in the comparison.
  std::memcpy(m.value, init, sizeof m.value);
  ctx.RecordStatus(G729WindowedAutocorrelation_Dispatch.CallSlot(ctx.slot(), x, r, &m));
  ctx.Record(r, 31);
  ctx.RecordValue(m);
}

G729_EQUIVALENCE_CASE(G729WindowedAutocorrelationInit) {
  G729AutocorrelationMemory m;
  std::memcpy(m.value, ctx.Input32(31), sizeof m.value);
  ctx.RecordStatus(G729WindowedAutocorrelationInit_Dispatch.CallSlot(ctx.slot(), &m));
  ctx.RecordValue(m);
}

G729_EQUIVALENCE_CASE(G729WindowedAutocorrelationStateSize) {
  int32_t size = -1;
  ctx.RecordStatus(G729WindowedAutocorrelationStateSize_Dispatch.CallSlot(ctx.slot(), &size));
  ctx.RecordValue(size);
  // The null call is recorded too, so the slots must agree on the error status as well as on the
  // size.
  ctx.RecordStatus(G729WindowedAutocorrelationStateSize_Dispatch.CallSlot(ctx.slot(), nullptr));
}

}  // namespace
}  // namespace g729
