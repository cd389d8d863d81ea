/*
 * Checks the conversions among line spectral pairs, line spectral frequencies and the LPC filter
 * in two ways. The fixed tests compare results with worked values, with the C++ library's cosine,
 * and with a fill pattern that shows where a stopped or refused call left its output alone. The
 * equivalence cases draw their input from a context, call one slot of a dispatch row through
 * CallSlot and record the status and the output. Some calls pass one buffer as both input and
 * output, so a body has to read a value before it overwrites it.
 */
#include <array>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/tables_lsp.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

using Vec10 = std::array<int16_t, 10>;

constexpr double kPi = 3.14159265358979323846;

Vec10 Filled(int16_t v) {
  Vec10 a;
  a.fill(v);
  return a;
}

// Each input is shifted right by one before the sum, which keeps the result within 16 bits but
// drops odd low bits. 3 gives 1 + 1 = 2, and -3 gives -2 + -2 = -4 because the shift rounds down.
TEST(InterpolateLsp, HalvesBeforeAdding) {
  const int16_t a[4] = {3, -3, 32767, -32768};
  const int16_t b[4] = {3, -3, 32767, -32768};
  int16_t out[4];
  ASSERT_EQ(G729InterpolateLsp_Dispatch(a, b, out, 4), StatusOk);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], -4);
  EXPECT_EQ(out[2], 32766);
  EXPECT_EQ(out[3], -32768);
  // In place on either input.
  int16_t c[2] = {100, 201};
  const int16_t d[2] = {300, 1};
  ASSERT_EQ(G729InterpolateLsp(c, d, c, 2), StatusOk);
  EXPECT_EQ(c[0], 200);
  // 201 >> 1 is 100 and 1 >> 1 is 0; adding before halving would give 101.
  EXPECT_EQ(c[1], 100);
  // A count below 1 is refused with a status, not taken as an empty vector.
  EXPECT_EQ(G729InterpolateLsp(a, b, out, 0), StatusBadLength);
  EXPECT_EQ(G729InterpolateLsp(a, nullptr, out, 4), StatusNullPointer);
}

TEST(LspToLsf, TableEdges) {
  struct Case {
    int16_t lsp;
    int16_t normalized;  // Q15, 16384 = pi
    int16_t radians;     // Q13
  };
  // A cosine of 0 is a quarter turn: 32768 / 4 = 8192 normalised, and pi/2 * 8192 = 12867.96,
  // rounded to 12868, in Q13.
  const Case cases[] = {
      {32767, 0, 0},
      {0, 8192, 12868},
  };
  for (const Case& c : cases) {
    const Vec10 lsp = Filled(c.lsp);
    Vec10 n{}, r{};
    ASSERT_EQ(G729LspToLsfNormalized_Dispatch(lsp.data(), n.data()), StatusOk);
    ASSERT_EQ(G729LspToLsf_Dispatch(lsp.data(), r.data()), StatusOk);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(n[i], c.normalized) << c.lsp;
      EXPECT_EQ(r[i], c.radians) << c.lsp;
    }
  }
}

TEST(LspLsfConversions, RoundTripAgainstFloatingPoint) {
  // Ten ordered frequencies across the band.
  Vec10 lsf;
  // The values run from 1000 to 22600, below pi at about 25736. Beyond pi the cosine repeats
  // earlier values, and the way back would not return the same frequency.
  for (int i = 0; i < 10; ++i) lsf[i] = static_cast<int16_t>(1000 + 2400 * i);
  Vec10 lsp{};
  ASSERT_EQ(G729LsfToLsp_Dispatch(lsf.data(), lsp.data()), StatusOk);
  // The table conversion follows straight segments between cosine points, so it may miss the true
  // cosine by a few steps.
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(lsp[i], 32768.0 * std::cos(lsf[i] / 8192.0), 12.0) << i;
  Vec10 back{}, norm{};
  ASSERT_EQ(G729LspToLsf(lsp.data(), back.data()), StatusOk);
  ASSERT_EQ(G729LspToLsfNormalized(lsp.data(), norm.data()), StatusOk);
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(back[i], lsf[i], 8.0) << i;
    // Radians over 2 pi give the fraction of a full turn, and a full turn is 32768 here, so pi
    // would give 16384.
    EXPECT_NEAR(norm[i], lsf[i] / 8192.0 / (2 * kPi) * 32768.0, 8.0) << i;
  }
}

TEST(LsfToLspRounded, EveryFrequencyGivesTheNearestCosine) {
  // Every Q13 frequency from 0 to pi and a little beyond (limited to pi).
  int mismatches = 0;
  for (int32_t x = 0; x <= 26000; ++x) {
    Vec10 lsf = Filled(static_cast<int16_t>(x));
    Vec10 lsp{};
    ASSERT_EQ(G729LsfToLspRounded(lsf.data(), lsp.data()), StatusOk);
    const double angle = (x > 25736 ? 25736 : x) / 8192.0;
    // pi in Q13 is 25735.9, so 25736 lies a hair beyond it: cos is -1.
    const long want = x >= 25736 ? -32768 : std::min(32767L, std::lround(32768.0 * std::cos(angle)));
    // Counting instead of asserting lets the sweep finish and report how many frequencies differ.
    mismatches += lsp[0] != want;
    for (int i = 1; i < 10; ++i) ASSERT_EQ(lsp[i], lsp[0]);
  }
  EXPECT_EQ(mismatches, 0);
  // Landmarks: 0 gives 32767 (1.0 limited), pi/2 (12868) gives 0.
  Vec10 lsf = Filled(0);
  lsf[1] = 12868;
  Vec10 lsp{};
  ASSERT_EQ(G729LsfToLspRounded(lsf.data(), lsp.data()), StatusOk);
  EXPECT_EQ(lsp[0], 32767);
  // 12868 / 8192 lies about 0.0000045 beyond pi/2, so the scaled cosine is about -0.15 and rounds
  // to 0.
  EXPECT_EQ(lsp[1], static_cast<int16_t>(std::lround(32768.0 * std::cos(12868 / 8192.0))));
  // A negative frequency stops the conversion, the pairs before it written.
  lsf = Filled(0);
  lsf[3] = -1;
  lsp = Filled(0x5A5A);
  EXPECT_EQ(G729LsfToLspRounded(lsf.data(), lsp.data()), StatusDomainError);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lsp[i], 32767);
  for (int i = 3; i < 10; ++i) EXPECT_EQ(lsp[i], 0x5A5A);
  EXPECT_EQ(G729LsfToLspRounded(nullptr, lsp.data()), StatusNullPointer);
}

TEST(LsfToLsp, NegativeFrequencyStopsTheConversion) {
  Vec10 lsf = Filled(0);
  // The bad value at index 3 ends the loop: places 0 to 2 hold the cosine of 0, and the fill
  // pattern survives from 3 on.
  lsf[3] = -1;
  Vec10 lsp = Filled(0x5A5A);
  EXPECT_EQ(G729LsfToLsp(lsf.data(), lsp.data()), StatusDomainError);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lsp[i], 32767);
  for (int i = 3; i < 10; ++i) EXPECT_EQ(lsp[i], 0x5A5A);
  // Beyond pi*(63/64) the last segment serves with offsets up to 255.
  lsf = Filled(25736);
  EXPECT_EQ(G729LsfToLsp(lsf.data(), lsp.data()), StatusOk);
  // Q13 radians become a normalised frequency here: 25736 gives g = 16384. Its high bits would
  // name segment 64, but the last one is 63, and g & 255 = 0 adds nothing to that segment's start
  // value.
  const int32_t g = (25736 * 20861) >> 15;
  EXPECT_EQ(lsp[0], static_cast<int16_t>(G729CosineTable[63] + (((g & 255) * G729CosineSlopeTable[63]) >> 12)));
  EXPECT_EQ(G729LsfToLsp(nullptr, lsp.data()), StatusNullPointer);
}

TEST(LsfToLspKernel, WorkedExamples) {
  struct Case {
    int16_t freq;
    int16_t lsp;
  };
  // The kernel takes normalised frequencies, where 16384 is pi. That input yields the start of
  // segment 63, -32729, and not -32768, while 255 is the last offset within segment 0.
  const Case cases[] = {{0, 32767}, {8192, 0}, {16384, -32729}, {255, 32727}};
  for (const Case& c : cases) {
    const Vec10 f = Filled(c.freq);
    Vec10 lsp{};
    EXPECT_EQ(G729LsfToLspKernel(G729CosineSlopeTable, 12, f.data(), lsp.data()), StatusOk);
    EXPECT_EQ(lsp[9], c.lsp) << c.freq;
  }
}

TEST(LspToLpc, NullPointersWriteNothing) {
  Vec10 lsp{};
  // Eleven places, because the filter has a leading A[0] before its ten coefficients.
  std::array<int16_t, 11> a;
  a.fill(0x5A5A);
  EXPECT_EQ(G729LspToLpc(nullptr, a.data()), StatusNullPointer);
  EXPECT_EQ(G729LspToLpc(lsp.data(), nullptr), StatusNullPointer);
  EXPECT_EQ(G729LspToLsf(lsp.data(), nullptr), StatusNullPointer);
  EXPECT_EQ(G729LspToLsfNormalized(nullptr, a.data()), StatusNullPointer);
  for (int16_t v : a) EXPECT_EQ(v, 0x5A5A);
}

// Heap buffers of exactly the needed sizes put a read or write past the end outside the
// allocation, where a memory checker can report it.
TEST(LspConversions, ExactBufferSizes) {
  auto lsp = std::make_unique<int16_t[]>(10);
  for (int i = 0; i < 10; ++i) lsp[i] = static_cast<int16_t>(30000 - 6000 * i);
  auto a = std::make_unique<int16_t[]>(11);
  auto lsf = std::make_unique<int16_t[]>(10);
  auto out = std::make_unique<int16_t[]>(10);
  EXPECT_EQ(G729LspToLpc(lsp.get(), a.get()), StatusOk);
  EXPECT_EQ(G729LspToLsf(lsp.get(), lsf.get()), StatusOk);
  EXPECT_EQ(G729LspToLsfNormalized(lsp.get(), out.get()), StatusOk);
  EXPECT_EQ(G729LsfToLsp(lsf.get(), out.get()), StatusOk);
  // The second input is also the output, which works because element i is read before it is
  // written and is not needed again.
  EXPECT_EQ(G729InterpolateLsp(lsp.get(), out.get(), out.get(), 10), StatusOk);
}

G729_EQUIVALENCE_CASE(G729LspToLpc) {
  const int16_t* lsp = ctx.Input(10);
  int16_t* a = ctx.Output(11);
  ctx.RecordStatus(G729LspToLpc_Dispatch.CallSlot(ctx.slot(), lsp, a));
  ctx.Record(a, 11);
}

// The length is drawn as well, so vector bodies also meet counts that leave a remainder after
// whole registers.
G729_EQUIVALENCE_CASE(G729InterpolateLsp) {
  const int32_t n = ctx.Length(10);
  const int16_t* a = ctx.Input(n);
  const int16_t* b = ctx.Input(n);
  int16_t* out = ctx.Output(n);
  ctx.RecordStatus(G729InterpolateLsp_Dispatch.CallSlot(ctx.slot(), a, b, out, n));
  ctx.Record(out, n);
}

G729_EQUIVALENCE_CASE(G729LspToLsfNormalized) {
  const int16_t* lsp = ctx.Input(10);
  int16_t* lsf = ctx.Output(10);
  ctx.RecordStatus(G729LspToLsfNormalized_Dispatch.CallSlot(ctx.slot(), lsp, lsf));
  ctx.Record(lsf, 10);
}

G729_EQUIVALENCE_CASE(G729LspToLsf) {
  const int16_t* lsp = ctx.Input(10);
  int16_t* lsf = ctx.Output(10);
  ctx.RecordStatus(G729LspToLsf_Dispatch.CallSlot(ctx.slot(), lsp, lsf));
  ctx.Record(lsf, 10);
}

G729_EQUIVALENCE_CASE(G729LsfToLsp) {
  const int16_t* lsf = ctx.Input(10);
  int16_t* lsp = ctx.Output(10);
  ctx.RecordStatus(G729LsfToLsp_Dispatch.CallSlot(ctx.slot(), lsf, lsp));
  ctx.Record(lsp, 10);
}

// Ten pairs as the analysis gives them: cosines falling from near 32767 to
// near -32768, with now and then two equal neighbours or an end at full scale.
void OrderedPairs(testing::CaseContext& ctx, int16_t* lsp) {
  // The step is 0 when the draw from 0 to 7 gives 0, which makes equal neighbours. Nine steps of
  // up to 9000 can pass the 16-bit floor, so v is held at -32768 before it is stored.
  int32_t v = static_cast<int32_t>(ctx.Int(20000, 32767));
  for (int32_t i = 0; i < 10; ++i) {
    lsp[i] = static_cast<int16_t>(v);
    const int32_t step = ctx.Int(0, 7) == 0 ? 0 : static_cast<int32_t>(ctx.Int(1, 9000));
    v = v - step < -32768 ? -32768 : v - step;
  }
  // Both overrides keep the falling order, since they put the smallest 16-bit value last and the
  // largest first.
  if (ctx.Int(0, 7) == 0) lsp[9] = -32768;
  if (ctx.Int(0, 7) == 0) lsp[0] = 32767;
}

// The conversions on ordered pairs, each also in place (output over input).
G729_EQUIVALENCE_CASE(G729LspConversionsOrdered) {
  int16_t* lsp = ctx.Input(10);
  OrderedPairs(ctx, lsp);
  int16_t* out = ctx.Output(11);
  ctx.RecordStatus(G729LspToLpc_Dispatch.CallSlot(ctx.slot(), lsp, out));
  ctx.Record(out, 11);
  ctx.RecordStatus(G729LspToLsf_Dispatch.CallSlot(ctx.slot(), lsp, out));
  ctx.Record(out, 10);
  ctx.RecordStatus(G729LspToLsfNormalized_Dispatch.CallSlot(ctx.slot(), lsp, out));
  ctx.Record(out, 10);
  // Eleven places, although the pairs fill ten: the filter conversion at the end writes eleven
  // values over its own input.
  int16_t* same = ctx.Output(11);
  for (int32_t i = 0; i < 10; ++i) same[i] = lsp[i];
  ctx.RecordStatus(G729LspToLsf_Dispatch.CallSlot(ctx.slot(), same, same));
  ctx.Record(same, 10);
  // Back to pairs, in place as well.
  ctx.RecordStatus(G729LsfToLsp_Dispatch.CallSlot(ctx.slot(), same, same));
  ctx.Record(same, 10);
  // The previous conversion overwrote the pairs, so they are copied in again before each new start
  // from them.
  for (int32_t i = 0; i < 10; ++i) same[i] = lsp[i];
  ctx.RecordStatus(G729LspToLsfNormalized_Dispatch.CallSlot(ctx.slot(), same, same));
  ctx.Record(same, 10);
  for (int32_t i = 0; i < 10; ++i) same[i] = lsp[i];
  ctx.RecordStatus(G729LspToLpc_Dispatch.CallSlot(ctx.slot(), same, same));
  ctx.Record(same, 11);
}

// Frequencies in the usable band, rising, and now and then one below zero
// (the conversion stops there, keeping the pairs before it).
G729_EQUIVALENCE_CASE(G729LsfToLspBand) {
  int16_t* lsf = ctx.Input(10);
  // The last stored value is at most 3000 + 9 * 3300 = 32700, so the input also reaches beyond pi,
  // where the last table segment serves.
  int32_t v = static_cast<int32_t>(ctx.Int(0, 3000));
  for (int32_t i = 0; i < 10; ++i) {
    lsf[i] = static_cast<int16_t>(v);
    v += static_cast<int32_t>(ctx.Int(0, 3300));
    if (v > 32767) v = 32767;
  }
  if (ctx.Int(0, 3) == 0) lsf[ctx.Int(0, 9)] = static_cast<int16_t>(ctx.Int(-32768, -1));
  int16_t* lsp = ctx.Output(10);
  ctx.RecordStatus(G729LsfToLsp_Dispatch.CallSlot(ctx.slot(), lsf, lsp));
  ctx.Record(lsp, 10);
}

}  // namespace
}  // namespace g729
