/*
 * Checks the autocorrelation, lag window, 16-bit normalised autocorrelation and self-scaling dot
 * product against results worked out by hand, along with the two lag kernels beneath them. The
 * plain tests call an entry directly or through its dispatch row and look at the values, the
 * normalisation shift, the refused arguments and the elements that must stay untouched. The
 * equivalence cases at the end instead run the one slot named by the context on generated input
 * and record the status and everything the call may have written.
 */
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/tables_lpc.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

// A silent signal has energy 0, which the code replaces by d = 1. Norm32(1) is 30, so r[0] becomes
// 1 << 30 = 1073741824, while the lags stay true zeros.
TEST(Autocorrelation, ZeroSignal) {
  const int16_t x[240] = {};
  int32_t r[11];
  int32_t norm = -1;
  ASSERT_EQ(G729Autocorrelation_Dispatch(x, 240, r, 11, &norm), StatusOk);
  EXPECT_EQ(r[0], 1073741824);
  EXPECT_EQ(norm, 30);
  for (int k = 1; k < 11; ++k) EXPECT_EQ(r[k], 0);
}

TEST(Autocorrelation, EnergyLimit) {
  // 32767^2 + 255^2 + 22^2 + 5^2 = 1073741823.
  const int16_t atLimit[4] = {32767, 255, 22, 5};
  int32_t r[3] = {7, 7, 7};
  int32_t norm = -1;
  // 1073741823 is 0x3FFFFFFF, the largest energy accepted. Doubled it is 2147483646, which already
  // fills 31 bits, so the norm is 0 and the lags are shifted by norm + 1 = 1, a plain doubling.
  ASSERT_EQ(G729Autocorrelation(atLimit, 4, r, 3, &norm), StatusOk);
  EXPECT_EQ(r[0], 2147483646);
  EXPECT_EQ(norm, 0);
  EXPECT_EQ(r[1], 2 * (32767 * 255 + 255 * 22 + 22 * 5));

  const int16_t over[5] = {32767, 255, 22, 5, 1};
  int32_t untouched[3] = {7, 7, 7};
  norm = -1;
  // The extra sample of 1 lifts the energy to 2^30, whose double no longer fits in 32 bits. The
  // call gives up before its first write, so r and norm keep their presets.
  EXPECT_EQ(G729Autocorrelation(over, 5, untouched, 3, &norm), StatusOverflow);
  EXPECT_EQ(norm, -1);
  for (int32_t v : untouched) EXPECT_EQ(v, 7);
}

TEST(Autocorrelation, SmallSignalAndSurplusLags) {
  const int16_t x[3] = {100, -50, 25};
  int32_t r[5];
  int32_t norm = 0;
  ASSERT_EQ(G729Autocorrelation(x, 3, r, 5, &norm), StatusOk);
  // r[0] is twice the energy, nothing added: in a quiet frame an added 1
  // would weigh as a noise floor of its own.
  const int32_t d = 2 * (10000 + 2500 + 625);  // 26250
  // 26250 lies between 2^14 and 2^15, so s is 16 and r[0] is 26250 * 65536 = 1720320000.
  const int32_t s = Norm32(d);
  EXPECT_EQ(norm, s);
  EXPECT_EQ(r[0], d << s);
  // The lags take one shift more than r[0] because their sums are not yet doubled: -6250 * 2^17 =
  // -819200000.
  EXPECT_EQ(r[1], (100 * -50 + -50 * 25) * (1 << (s + 1)));
  EXPECT_EQ(r[2], (100 * 25) * (1 << (s + 1)));
  // Three samples have no pair at distance 3 or more, so surplus lags are written as zeros and not
  // left alone.
  EXPECT_EQ(r[3], 0);
  EXPECT_EQ(r[4], 0);
}

TEST(Autocorrelation, ArgumentChecks) {
  int16_t x[4] = {1, 2, 3, 4};
  int32_t r[4];
  int32_t norm;
  EXPECT_EQ(G729Autocorrelation(nullptr, 4, r, 4, &norm), StatusNullPointer);
  EXPECT_EQ(G729Autocorrelation(x, 4, nullptr, 4, &norm), StatusNullPointer);
  EXPECT_EQ(G729Autocorrelation(x, 4, r, 4, nullptr), StatusNullPointer);
  EXPECT_EQ(G729Autocorrelation(x, 0, r, 4, &norm), StatusBadLength);
  EXPECT_EQ(G729Autocorrelation(x, 4, r, 0, &norm), StatusBadLength);
}

TEST(LagWindow, TableAndLimits) {
  const int32_t hi[12] = {32728, 32619, 32438, 32187, 31867, 31480, 31029, 30517, 29946, 29321, 28645, 27923};
  const int32_t lo[12] = {11904, 17280, 30720, 25856, 24192, 28992, 24384, 7360, 19520, 14784, 22092, 12924};
  // Each table entry is a high 16-bit part and a low 15-bit part, joined as hi * 65536 + lo * 2.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(G729LagWindowTable[i], hi[i] * 65536 + lo[i] * 2) << i;

  // One element more than the table holds: it serves the refused count of 13 and then shows that a
  // count of 12 leaves the thirteenth value as it was.
  int32_t r[13];
  for (int i = 0; i < 13; ++i) r[i] = 2147483647 - i * 1000003;
  int32_t w[13];
  std::memcpy(w, r, sizeof r);
  EXPECT_EQ(G729LagWindow_Dispatch(w, 13), StatusRangeError);
  EXPECT_EQ(0, std::memcmp(w, r, sizeof r));
  EXPECT_EQ(G729LagWindow(w, 0), StatusBadLength);
  EXPECT_EQ(G729LagWindow(nullptr, 12), StatusNullPointer);
  ASSERT_EQ(G729LagWindow(w, 12), StatusOk);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(w[i], Mpy32(r[i], G729LagWindowTable[i])) << i;
  EXPECT_EQ(w[12], r[12]);
  // Every factor is below 1.0: a full-scale value shrinks and stays positive.
  for (int i = 0; i < 12; ++i) {
    EXPECT_GT(w[i], 0);
    EXPECT_LT(w[i], r[i]);
  }
}

TEST(AutocorrelationNorm16, ZeroVectorAndRounding) {
  const int16_t zero[11] = {};
  int16_t r[11];
  int32_t norm = -1;
  ASSERT_EQ(G729AutocorrelationNorm16_Dispatch(zero, 11, r, 11, &norm), StatusOk);
  // Unlike the 32-bit version, an all-zero vector is not given a substitute energy of 1: norm and
  // r[0] are both 0.
  EXPECT_EQ(norm, 0);
  for (int16_t v : r) EXPECT_EQ(v, 0);

  const int16_t a[3] = {4096, -2048, 1024};
  ASSERT_EQ(G729AutocorrelationNorm16(a, 3, r, 4, &norm), StatusOk);
  const int32_t d = 2 * (4096 * 4096 + 2048 * 2048 + 1024 * 1024);
  EXPECT_EQ(norm, Norm32(d));
  // The squares add up to 22020096, so d is 44040192 and norm is 5. The product 1409286144 is
  // 21504 * 65536, giving r[0] = 21504.
  EXPECT_EQ(r[0], RoundTo16(d << norm));
  // Lag 1 sums to -10485760, and shifted by norm + 1 = 6 it is -671088640, or -10240 after
  // rounding. The 64-bit factor keeps the test's own product from overflowing.
  const int64_t c1 = (4096 * -2048 + -2048 * 1024) * (int64_t{1} << (norm + 1));
  EXPECT_EQ(r[1], RoundTo16(static_cast<int32_t>(c1)));
  EXPECT_EQ(r[3], 0);

  // Energy at 2^30 or more: d = 2147483647, norm 0; the lag, 1073676289 * 2,
  // stays just below the rounding edge.
  const int16_t loud[2] = {32767, 32767};
  ASSERT_EQ(G729AutocorrelationNorm16(loud, 2, r, 2, &norm), StatusOk);
  EXPECT_EQ(norm, 0);
  EXPECT_EQ(r[0], 32767);
  EXPECT_EQ(r[1], 32766);
}

TEST(AutocorrelationKernels, LagLoopsAndSaturation) {
  const int16_t x[2] = {300, -7};
  int32_t r[4] = {1, 1, 1, 1};
  // The last three arguments are the number of lags, the left shift and the first lag. With two
  // samples only lag 1 has a product, -2100, and the shift by 4 makes it -33600.
  G729AutocorrelationLags(x, 2, r, 3, 4, 1);
  EXPECT_EQ(r[0], 300 * -7 * 16);
  EXPECT_EQ(r[1], 0);
  EXPECT_EQ(r[2], 0);
  EXPECT_EQ(r[3], 1);  // count respected
  const int16_t one[1] = {5};
  G729AutocorrelationLags(one, 1, r, 4, 3, 1);
  for (int32_t v : r) EXPECT_EQ(v, 0);
  // A shifted value beyond 32 bits saturates in the generic loop.
  const int16_t big[2] = {32767, 32767};
  // 1073676289 << 2 is 4294705156, about twice the largest 32-bit value.
  G729AutocorrelationLags(big, 2, r, 1, 2, 1);
  EXPECT_EQ(r[0], 2147483647);
  const int16_t neg[2] = {32767, -32768};
  G729AutocorrelationLags(neg, 2, r, 1, 2, 1);
  EXPECT_EQ(r[0], -2147483647 - 1);
  // The shift is taken modulo 32.
  G729AutocorrelationLags(x, 2, r, 1, 33, 1);
  EXPECT_EQ(r[0], 300 * -7 * 2);
  // count <= 0 writes nothing.
  r[0] = 99;
  G729AutocorrelationLags(x, 2, r, 0, 1, 1);
  EXPECT_EQ(r[0], 99);
}

TEST(AutocorrelationKernels, Norm16Rounding) {
  // out = round16(sum << shift): pick sums that land on the rounding edges.
  struct Case {
    // The two samples give a single lag-1 product, a * b, which makes the kernel's input to the
    // rounding exact.
    int16_t a, b;
    int32_t shift;
    int16_t expected;
  };
  const Case cases[] = {
      {32767, 32767, 1, 32766},   // 2147352578 is below 0x7FFF8000
      {32767, 32767, 2, 32767},   // saturates to 0x7FFFFFFF
      {-32768, 32767, 2, -32768}, // saturates to 0x80000000
      {-32768, 1, 1, -1},         // -65536 -> (-65536 + 32768) >> 16 = -1
      {-16384, 1, 1, 0},          // -32768 -> 0
      {16384, 1, 1, 1},           // 32768 -> 1
      {16383, 1, 1, 0},           // 32766 -> 0
  };
  for (const Case& c : cases) {
    const int16_t x[2] = {c.a, c.b};
    // The kernel's count includes lag 0 but it does not write that element:
    // G729AutocorrelationNorm16 stores r[0] itself. The preset must therefore survive.
    int16_t out[2] = {0x5A5A, 0};
    G729AutocorrelationNorm16Kernel(x, 2, out, 2, c.shift);
    EXPECT_EQ(out[0], 0x5A5A);
    EXPECT_EQ(out[1], c.expected) << c.a << " " << c.b;
  }
}

TEST(DotProductAutoScale, SingleTermAndRescaling) {
  const int16_t x1[1] = {-32768};
  const int16_t y1[1] = {-32768};
  int32_t v = 0, s = -1;
  // The product is 2^30, which fits. Were the first term doubled like the later ones, it would be
  // 2^31 and force a shift.
  ASSERT_EQ(G729DotProductAutoScale_Dispatch(x1, y1, 1, &v, &s), StatusOk);
  EXPECT_EQ(v, 1073741824);  // not doubled
  EXPECT_EQ(s, 0);

  // 32767*32767 + 2*32767*32767 overflows; with y shifted by 1 it fits.
  const int16_t x2[2] = {32767, 32767};
  const int16_t y2[2] = {32767, 32767};
  ASSERT_EQ(G729DotProductAutoScale(x2, y2, 2, &v, &s), StatusOk);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(v, 32767 * 16383 + 2 * 32767 * 16383);

  // Many full-scale terms need shifts on both vectors, y first.
  std::vector<int16_t> x(100, 32767), y(100, -32768);
  ASSERT_EQ(G729DotProductAutoScale(x.data(), y.data(), 100, &v, &s), StatusOk);
  int64_t expect = 0;
  // The shifts alternate starting with y, so an odd total gives y the extra one. Here the weights
  // add up to 199, and a total of 6 still leaves 199 * 4095 * 4096 = 3337850880, too large; s = 7
  // splits into sy = 4 and sx = 3.
  const int32_t sy = (s + 1) / 2, sx = s / 2;
  expect += static_cast<int64_t>(x[0] >> sx) * (y[0] >> sy);
  for (int i = 1; i < 100; ++i) expect += 2 * static_cast<int64_t>(x[i] >> sx) * (y[i] >> sy);
  EXPECT_EQ(v, expect);

  EXPECT_EQ(G729DotProductAutoScale(x.data(), y.data(), 0, &v, &s), StatusBadLength);
  // The vectors hold only 100 samples, so this count must be refused before any sample is read.
  EXPECT_EQ(G729DotProductAutoScale(x.data(), y.data(), 32768, &v, &s), StatusRangeError);
  EXPECT_EQ(G729DotProductAutoScale(x.data(), nullptr, 1, &v, &s), StatusNullPointer);
  EXPECT_EQ(G729DotProductAutoScale(x.data(), y.data(), 1, &v, nullptr), StatusNullPointer);
}

TEST(Autocorrelation, ExactBufferSizes) {
  // Each buffer is a separate heap block of just the size the call may use, so a memory checker
  // can see any access beyond it. Samples stay within 2000 in magnitude, so the energy is at most
  // 240 * 4000000 = 960000000 and is not refused.
  auto x = std::make_unique<int16_t[]>(240);
  for (int i = 0; i < 240; ++i) x[i] = static_cast<int16_t>((i * 7919) % 4000 - 2000);
  auto r = std::make_unique<int32_t[]>(13);
  auto norm = std::make_unique<int32_t>();
  EXPECT_EQ(G729Autocorrelation(x.get(), 240, r.get(), 13, norm.get()), StatusOk);
  // The window leaves out r[0]: its first factor belongs to lag 1, so the caller passes r + 1 and
  // at most 12 lags.
  EXPECT_EQ(G729LagWindow(r.get() + 1, 12), StatusOk);
  auto r16 = std::make_unique<int16_t[]>(11);
  EXPECT_EQ(G729AutocorrelationNorm16(x.get(), 11, r16.get(), 11, norm.get()), StatusOk);
  auto v = std::make_unique<int32_t>();
  EXPECT_EQ(G729DotProductAutoScale(x.get(), x.get() + 100, 11, v.get(), norm.get()), StatusOk);
}

G729_EQUIVALENCE_CASE(G729Autocorrelation) {
  const int32_t n = ctx.Length(240);
  const int32_t count = static_cast<int32_t>(ctx.Int(1, 13));
  const int16_t* x = ctx.Input(n);
  int32_t* r = ctx.Output32(count);
  // An energy overflow returns without writing norm, so the recorded -1 is part of the expected
  // result.
  int32_t norm = -1;
  ctx.RecordStatus(G729Autocorrelation_Dispatch.CallSlot(ctx.slot(), x, n, r, count, &norm));
  ctx.Record(r, count);
  ctx.RecordValue(norm);
}

G729_EQUIVALENCE_CASE(G729LagWindow) {
  // Both ends are refused counts: 0 is a bad length and 13 exceeds the table.
  const int32_t count = static_cast<int32_t>(ctx.Int(0, 13));
  int32_t* r = ctx.Input32(13);
  ctx.RecordStatus(G729LagWindow_Dispatch.CallSlot(ctx.slot(), r, count));
  // All 13 values are recorded whatever count was, so a write past count shows as well.
  ctx.Record(r, 13);
}

G729_EQUIVALENCE_CASE(G729AutocorrelationNorm16) {
  const int32_t n = ctx.Length(11);
  const int32_t count = static_cast<int32_t>(ctx.Int(1, 11));
  const int16_t* x = ctx.Input(n);
  int16_t* r = ctx.Output(count);
  int32_t norm = -1;
  ctx.RecordStatus(G729AutocorrelationNorm16_Dispatch.CallSlot(ctx.slot(), x, n, r, count, &norm));
  ctx.Record(r, count);
  ctx.RecordValue(norm);
}

G729_EQUIVALENCE_CASE(G729DotProductAutoScale) {
  const int32_t n = ctx.Length(11);
  const int16_t* x = ctx.Input(n);
  const int16_t* y = ctx.Input(n);
  // The presets are recorded unchanged if a slot refuses the call.
  int32_t v = -1, s = -1;
  ctx.RecordStatus(G729DotProductAutoScale_Dispatch.CallSlot(ctx.slot(), x, y, n, &v, &s));
  ctx.RecordValue(v);
  ctx.RecordValue(s);
}

}  // namespace
}  // namespace g729
