// Kernels of the fractional-delay long-term post-filter: interpolation,
// lag cross-correlations, headroom shift and the best of three delays, in
// the generic build and in every processor build the host can run, with the
// places where the builds differ on purpose (saturated 4-tap outputs,
// wrapping doublings) pinned down.
#include "codec/g729/kernels/ltp_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/ltp_kernels_variants.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

using HeadroomFn = void (*)(const int16_t*, int16_t*);
// Slot 0 is null because the generic G729SignalHeadroom returns its shift, whereas these builds
// store it through a pointer. Loops over this table must start at slot 1.
const HeadroomFn kHeadroomBuilds[kDispatchSlots] = {
    nullptr, &G729SignalHeadroom_SSE2, &G729SignalHeadroom_SSE3, &G729SignalHeadroom_SSSE3,
    &G729SignalHeadroom_SSE41, &G729SignalHeadroom_AVX};
using LongFn = void (*)(const int16_t*, const int16_t*, int32_t*, int32_t, int32_t);
// Slot 0 is null here too, so loops start at 1. The fourth argument is the highest lag, not a
// count: passing 2 fills three results.
const LongFn kLongBuilds[kDispatchSlots] = {
    nullptr, &G729CrossCorrLagsLong_SSE2, &G729CrossCorrLagsLong_SSE3, &G729CrossCorrLagsLong_SSSE3,
    &G729CrossCorrLagsLong_SSE41, &G729CrossCorrLagsLong_AVX};
using Lag3Fn = int32_t (*)(const int16_t*, const int16_t*, int32_t*);
// The first three slots have no build of this kernel, so a loop must start at slot 3.
const Lag3Fn kLag3Builds[kDispatchSlots] = {nullptr, nullptr, nullptr, &G729LagMaxCorrelation3_SSSE3,
                                           &G729LagMaxCorrelation3_SSE41, &G729LagMaxCorrelation3_AVX};

// Loops stop at this slot so that no build runs on a host lacking its instructions.
int32_t MaxSlot() { return HostMaxDispatchIndex(); }

TEST(InterpolateSignal, ArgumentChecksInEverySlot) {
  const int16_t h[4] = {1, 2, 3, 4};
  const int16_t x[8] = {};
  for (int32_t slot = 0; slot <= MaxSlot(); ++slot) {
    // The pattern has to survive every rejected call, which shows that nothing is written on an
    // error status.
    int16_t y[4] = {0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A};
    const auto f = kInterpolateSignalBuilds[slot];
    EXPECT_EQ(f(nullptr, x, 4, y, 4), StatusNullPointer) << slot;
    EXPECT_EQ(f(h, nullptr, 4, y, 4), StatusNullPointer) << slot;
    // Both the length and the output pointer are bad here: the null check has to win over the
    // length check.
    EXPECT_EQ(f(h, x, 0, nullptr, 4), StatusNullPointer) << slot;
    EXPECT_EQ(f(h, x, 0, y, 4), StatusBadLength) << slot;
    EXPECT_EQ(f(h, x, 4, y, 0), StatusBadLength) << slot;
    EXPECT_EQ(f(h, x, -1, y, 4), StatusBadLength) << slot;
    for (int16_t v : y) EXPECT_EQ(v, 0x5A5A) << slot;
  }
}

TEST(InterpolateSignal, RoundsHalvesUpAndWrapsWithoutSaturation) {
  // A tap of 16384 is one half in Q15. The samples 1, -1 and 3 become 0.5, -0.5 and 1.5, and
  // adding 2^14 before the arithmetic shift rounds them to 1, 0 and 2.
  const int16_t half[1] = {16384};
  const int16_t x[3] = {1, -1, 3};
  const int16_t full[2] = {32767, 32767};
  const int16_t top[3] = {32767, 32767, 32767};
  for (int32_t slot = 0; slot <= MaxSlot(); ++slot) {
    int16_t y[3];
    ASSERT_EQ(kInterpolateSignalBuilds[slot](half, x, 1, y, 3), StatusOk);
    EXPECT_EQ(y[0], 1);
    EXPECT_EQ(y[1], 0);
    EXPECT_EQ(y[2], 2);
    ASSERT_EQ(kInterpolateSignalBuilds[slot](full, top, 2, y, 2), StatusOk);
    EXPECT_EQ(y[0], -4) << slot;  // 65532 keeps its low 16 bits
  }
}

// The 4-tap paths store a rounded sum beyond 16 bits saturated, except the
// outputs left over after their pairs or blocks of four.
TEST(InterpolateSignal, FourTapOverflowFollowsEachSlotsBlocking) {
  // Two full-scale products round to 65532, so each output shows which path formed it: 32767 where
  // it was saturated, -4 where only the low 16 bits were kept.
  const int16_t h[4] = {32767, 32767, 0, 0};
  // Seven outputs of 4 taps read 7 + 4 - 1 = 10 samples.
  const std::vector<int16_t> x(10, 32767);
  // Number of leading outputs that saturate, by slot, out of seven. Slot 1 works in pairs, so
  // three pairs give 6 and the last output wraps; slots 4 and 5 take one block of four and wrap
  // the other three. The zeros stand for slots that wrap throughout.
  const int32_t saturated[kDispatchSlots] = {0, 6, 0, 0, 4, 4};
  for (int32_t slot = 0; slot <= MaxSlot(); ++slot) {
    int16_t y[7];
    ASSERT_EQ(kInterpolateSignalBuilds[slot](h, x.data(), 4, y, 7), StatusOk);
    for (int32_t i = 0; i < 7; ++i) {
      EXPECT_EQ(y[i], i < saturated[slot] ? 32767 : -4) << DispatchSlotName(slot) << " @" << i;
    }
  }
}

TEST(InterpolateSignal, SixteenTapsAtEveryOffsetMatchTheFormula) {
  testing::Random r(3);
  // The largest offset, 7, needs 7 + 40 + 16 - 1 = 62 samples, which leaves some to spare in the
  // 80.
  std::vector<int16_t> buffer(80);
  for (auto& v : buffer) v = static_cast<int16_t>(r.Range(-4096, 4095));
  int16_t h[16];
  for (auto& v : h) v = static_cast<int16_t>(r.Range(-32768, 32767));
  // Eight offsets of one sample each step the input through all 16-bit positions within a 16-byte
  // register.
  for (int32_t offset = 0; offset < 8; ++offset) {
    // The generic build supplies the reference, so the loop below starts at slot 1.
    int16_t want[40];
    ASSERT_EQ(G729InterpolateSignal(h, buffer.data() + offset, 16, want, 40), StatusOk);
    for (int32_t slot = 1; slot <= MaxSlot(); ++slot) {
      int16_t got[40];
      ASSERT_EQ(kInterpolateSignalBuilds[slot](h, buffer.data() + offset, 16, got, 40), StatusOk);
      for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(got[i], want[i]) << slot << "/" << offset << " @" << i;
    }
  }
  // A rounded sum of 32768 wraps to -32768 in every build.
  int16_t one[16] = {};
  // Adding the rounding constant 16384 brings the sum to exactly 2^30, and 2^30 >> 15 is 32768,
  // one past the largest 16-bit value.
  one[0] = 32767;
  one[1] = 32767;
  one[2] = 2;  // 2 * 32767 * 16384 + 2 * 8192 = 2^30 - 16384
  // 40 outputs of 16 taps read 40 + 16 - 1 = 55 samples.
  std::vector<int16_t> x(55, 0);
  x[0] = 16384;
  x[1] = 16384;
  x[2] = 8192;
  for (int32_t slot = 0; slot <= MaxSlot(); ++slot) {
    int16_t y[40];
    ASSERT_EQ(kInterpolateSignalBuilds[slot](one, x.data(), 16, y, 40), StatusOk);
    EXPECT_EQ(y[0], -32768) << slot;
  }
}

G729_EQUIVALENCE_CASE(G729InterpolateSignalKernel) {
  // Signals of the post-filter's range, where no build saturates.
  const int32_t taps = ctx.Int(0, 2) == 0 ? static_cast<int32_t>(ctx.Int(1, 40)) : (ctx.Int(0, 1) ? 4 : 16);
  // The 4-tap case usually gets an odd count, 41, so that a leftover output follows the pairs or
  // blocks of four.
  const int32_t n = ctx.Int(0, 2) == 0 ? static_cast<int32_t>(ctx.Int(1, 60)) : (taps == 4 ? 41 : 40);
  const int16_t* h = ctx.InputRange(taps, -9000, 32767);
  // With 4 taps the sum stays within 4 * 32768 * 4096 = 2^29, about 16384 after the shift, so
  // saturating and wrapping builds must agree. Widening this range would make them differ by
  // design.
  const int16_t* x = ctx.InputRange(n + taps - 1, -4096, 4095);
  int16_t* y = ctx.Output(n);
  ctx.RecordStatus(kInterpolateSignalBuilds[ctx.slot()](h, x, taps, y, n));
  ctx.Record(y, n);
}

// The two-size kernels that no entry calls (the 128-bit ones of SSE2 to SSSE3,
// the multimedia-register copy of every level): 4 taps saturated in pairs
// with a last odd output wrapped, 16 taps wrapped, against the formula, on
// full-scale signals that push every output past 16 bits.
TEST(InterpolateSignal, UncalledTwoSizeKernelsFollowTheirRule) {
  using TwoSizeFn = void (*)(const int16_t*, const int16_t*, int32_t, int16_t*, int32_t);
  // Each kernel is tied to its slot so that those beyond the host's level can be skipped.
  struct Kernel {
    int32_t slot;
    TwoSizeFn run;
  };
  const Kernel kernels[] = {{kSlotSse2, &G729InterpolateSignal4or16_SSE2},
                            {kSlotSse3, &G729InterpolateSignal4or16_SSE3},
                            {kSlotSsse3, &G729InterpolateSignal4or16_SSSE3},
                            {kSlotSse2, &G729InterpolateSignal4or16Mmx_SSE2},
                            {kSlotSse3, &G729InterpolateSignal4or16Mmx_SSE3},
                            {kSlotSsse3, &G729InterpolateSignal4or16Mmx_SSSE3},
                            {kSlotSse41, &G729InterpolateSignal4or16Mmx_SSE41},
                            {kSlotAvx, &G729InterpolateSignal4or16Mmx_AVX}};
  testing::Random r(182);
  for (int round = 0; round < 40; ++round) {
    int16_t h[16];
    std::vector<int16_t> y(64);
    for (auto& v : h) v = round % 2 ? int16_t{32767} : r.Sample();
    // Odd rounds use full-scale taps against a constant signal, 32767 in rounds 1, 5, 9 and so on,
    // -32768 in the other odd ones. Even rounds draw taps and signal at random.
    for (auto& v : y) v = round % 2 ? static_cast<int16_t>(round % 4 == 1 ? 32767 : -32768) : r.Sample();
    for (int32_t taps : {4, 16}) {
      // The counts cover a lone output, one pair, and odd and even runs; 41 outputs of 16 taps
      // need 56 of the 64 samples.
      for (int32_t count : {1, 2, 7, 40, 41}) {
        std::vector<int16_t> want(static_cast<size_t>(count));
        for (int32_t n = 0; n < count; ++n) {
          // The sum wraps at 32 bits before any clamp is applied. Four products of 32767 * 32767
          // leave -262140, which becomes -8 after rounding and shift, so the expected value is
          // then -8 whether the output is clamped or not.
          uint32_t acc = 16384;
          for (int32_t k = 0; k < taps; ++k) acc += static_cast<uint32_t>(h[k] * y[static_cast<size_t>(n + k)]);
          const int32_t v = static_cast<int32_t>(acc) >> 15;
          // An output belongs to a pair unless it is the last of an odd count. With count 7,
          // outputs 0 to 5 are clamped and output 6 wraps; with count 1 the only output wraps.
          const bool saturated = taps == 4 && (n + 1 < count || count % 2 == 0);
          want[static_cast<size_t>(n)] = saturated ? static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v))
                                                   : static_cast<int16_t>(static_cast<uint16_t>(v));
        }
        for (const Kernel& k : kernels) {
          if (k.slot > MaxSlot()) continue;
          // The extra element past the end is a guard that catches a kernel storing a whole pair
          // or block for a leftover output.
          std::vector<int16_t> got(static_cast<size_t>(count) + 1, 0x5A5A);
          k.run(h, y.data(), taps, got.data(), count);
          ASSERT_EQ(std::vector<int16_t>(got.begin(), got.begin() + count), want)
              << DispatchSlotName(k.slot) << " taps " << taps << " count " << count << " round " << round;
          ASSERT_EQ(got[static_cast<size_t>(count)], 0x5A5A);
        }
      }
    }
  }
}

TEST(CrossCorrelationLags, TwoLagsOfTheSubframe) {
  testing::Random r(5);
  // The extra sample of y is the history that lag 1 needs: with the pointer at y + 1, lag 0 reads
  // elements 1 to 40 and lag 1 reads 0 to 39.
  std::vector<int16_t> x(40), y(41);
  for (auto& v : x) v = static_cast<int16_t>(r.Range(-4096, 4095));
  // These ranges keep a sum within 40 * 4096 * 4886 = 800522240, below 2^30, so the doubling is
  // exact and can be compared with twice the 64-bit sum.
  for (auto& v : y) v = static_cast<int16_t>(r.Range(-4886, 4886));
  int64_t s0 = 0, s1 = 0;
  for (int32_t j = 0; j < 40; ++j) {
    s0 += x[j] * y[j + 1];
    s1 += x[j] * y[j];
  }
  for (int32_t slot = 0; slot <= MaxSlot(); ++slot) {
    int32_t out[2];
    kCrossCorrelationLagsBuilds[slot](x.data(), y.data() + 1, 40, out, 2);
    EXPECT_EQ(out[0], 2 * s0) << slot;
    EXPECT_EQ(out[1], 2 * s1) << slot;
  }
}

// A sum of exactly 2^30: every kernel saturates the doubling (a wrapped
// -2^31 would make the largest correlation the smallest).
TEST(CrossCorrelationLags, DoublingAtTwoToTheThirtySaturatesInEveryKernel) {
  struct Call {
    int32_t len, count;  // (40, 2), (60, 7), (120, 125): the fixed-size kernels
  } calls[] = {{40, 1}, {40, 2}, {60, 7}, {100, 1}, {120, 125}, {400, 1}};
  for (const Call& c : calls) {
    std::vector<int16_t> x(static_cast<size_t>(c.len), 0), y(static_cast<size_t>(c.len + c.count + 8), 0);
    // Four products of 16384 * 16384 = 2^28 meet at lag 0 and give exactly 2^30. Placing y's block
    // at index count leaves enough history in front for every lag.
    for (int32_t i = 0; i < 4; ++i) {
      x[static_cast<size_t>(i)] = 16384;
      y[static_cast<size_t>(c.count + i)] = 16384;
    }
    for (int32_t slot = 0; slot <= MaxSlot(); ++slot) {
      std::vector<int32_t> out(static_cast<size_t>(c.count), 0);
      kCrossCorrelationLagsBuilds[slot](x.data(), y.data() + c.count, c.len, out.data(), c.count);
      // Only lag 0 is checked, since only there do all four products line up.
      EXPECT_EQ(out[0], 2147483647) << DispatchSlotName(slot) << " len " << c.len << " count " << c.count;
    }
  }
}

TEST(CrossCorrLagsLong, SumsWrapAndDoublingsSaturate) {
  // Two samples in front of the 400 serve as history for lags 1 and 2.
  std::vector<int16_t> hundred(402, 100), low(402, -32768);
  for (int32_t slot = 1; slot <= MaxSlot(); ++slot) {
    int32_t r[3] = {1, 1, 1};
    // At each lag 400 products of 10000 make 4000000, doubled to 8000000. The initial ones in r
    // would expose a result left unwritten.
    kLongBuilds[slot](hundred.data() + 2, hundred.data() + 2, r, 2, 400);
    EXPECT_EQ(r[0], 8000000);
    EXPECT_EQ(r[1], 8000000);
    EXPECT_EQ(r[2], 8000000);
    kLongBuilds[slot](low.data() + 2, low.data() + 2, r, 0, 400);
    EXPECT_EQ(r[0], 0);  // 400 * 2^30 modulo 2^32
  }
  // The doubling saturates: 4 products of 2^28 give c = 2^30 (past 0x3FFFFFFF),
  // 5 negative ones c = -5 * 2^28 (below -0x40000000); lag 1 of the first
  // pair meets only 3 of them and stays exact.
  std::vector<int16_t> four(400, 0), five(400, 0), up(402, 0), down(402, 0);
  // The blocks start at index 100 in every signal, counted from the pointer passed to the kernel,
  // hence the extra 2 in up and down for their two samples of history.
  for (int32_t j = 0; j < 5; ++j) {
    four[100 + j] = j < 4 ? 16384 : 0;
    five[100 + j] = 16384;
    up[2 + 100 + j] = j < 4 ? 16384 : 0;
    down[2 + 100 + j] = -16384;
  }
  for (int32_t slot = 1; slot <= MaxSlot(); ++slot) {
    int32_t r[2] = {};
    // Highest lag 1, so two results are written: lag 0 saturates while lag 1 does not, which shows
    // that saturation is applied to each lag separately.
    kLongBuilds[slot](up.data() + 2, four.data(), r, 1, 400);
    EXPECT_EQ(r[0], INT32_MAX) << slot;
    EXPECT_EQ(r[1], 3 * (1 << 29)) << slot;  // 2 * 3 * 2^28
    kLongBuilds[slot](down.data() + 2, five.data(), r, 0, 400);
    EXPECT_EQ(r[0], INT32_MIN) << slot;
  }
  int32_t r = 0;
  std::vector<int16_t> zeros(8, 0);
  G729CrossCorrLags(zeros.data(), zeros.data() + 4, 0, &r, 1);
  EXPECT_EQ(r, 0);
}

G729_EQUIVALENCE_CASE(G729CrossCorrelationLagsKernel) {
  // The first three shapes are the fixed sizes with kernels of their own; the others go through
  // the paths for general lengths, with 33 and 7 leaving remainders.
  static const int32_t kShapes[][2] = {{40, 2}, {60, 7}, {120, 125}, {33, 3}, {400, 2}, {7, 1}};
  const auto& shape = kShapes[ctx.Int(0, 5)];
  const int32_t len = shape[0], count = shape[1];
  // Bounded so that no sum reaches 2^30, where the doublings differ.
  const int16_t* x = ctx.InputRange(len, -1600, 1600);
  const int16_t* y = ctx.InputRange(len + count - 1, -1600, 1600);
  int32_t* out = ctx.Output32(count);
  // The input starts with the history, so lag 0 begins count - 1 samples in and the highest lag
  // begins at the first element.
  kCrossCorrelationLagsBuilds[ctx.slot()](x, y + count - 1, len, out, count);
  ctx.Record(out, count);
}

TEST(SignalHeadroom, ShiftBringsTheBlockUnder4096) {
  // The shift is 3 minus the normalisation of the peak: 4095 normalises by 3 and gives 0, 4096 by
  // 2 and gives 1, 1 by 14 and gives -11, a left shift. Silence gives 3, because zero normalises
  // by 0.
  const struct {
    int16_t peak;
    int16_t shift;
  } cases[] = {{0, 3}, {1, -11}, {-1, -11}, {4095, 0}, {4096, 1}, {-4097, 1}, {16384, 3}, {-32768, 3}};
  for (const auto& c : cases) {
    std::vector<int16_t> x(192, 0);
    x[101] = c.peak;
    // A second, smaller sample must not change the result: 4096 and 2048 combine to 6144, which
    // still normalises by 2.
    x[7] = static_cast<int16_t>(c.peak / 2);
    EXPECT_EQ(G729SignalHeadroom(x.data()), c.shift) << c.peak;
    for (int32_t slot = 1; slot <= MaxSlot(); ++slot) {
      // The shift is never 99, so a build that stores nothing fails the comparison.
      int16_t shift = 99;
      kHeadroomBuilds[slot](x.data(), &shift);
      EXPECT_EQ(shift, c.shift) << c.peak << " slot " << slot;
    }
  }
}

TEST(LagMaxCorrelation3, TiesKeepTheEarlierDelayAndTheMaximumSaturates) {
  for (int32_t slot = 3; slot <= MaxSlot(); ++slot) {
    // Delay 0 starts at past + 4, which leaves samples in front for the reads of delays 1 and 2.
    alignas(16) int16_t x[48] = {};
    std::vector<int16_t> past(50, 0);
    int32_t best = 0;
    // All three equal (zero): index 0.
    EXPECT_EQ(kLag3Builds[slot](x, past.data() + 4, &best), 0);
    EXPECT_EQ(best, 0);
    // Candidates 1 and 2 equal and above candidate 0: index 1.
    x[0] = 100;
    past[3] = 5;  // y[-1] against x[0]
    past[2] = 5;  // y[-2] against x[0]
    EXPECT_EQ(kLag3Builds[slot](x, past.data() + 4, &best), 1);
    // The stored maximum is doubled like the other correlations: 2 * 100 * 5 = 1000.
    EXPECT_EQ(best, 1000);
    // A maximum of 2^30 is written as 0x7FFFFFFF.
    for (int32_t i = 0; i < 4; ++i) {
      x[i] = 16384;
      past[4 + i] = 16384;
    }
    // Delay 0 now meets all four products of 2^28, while delays 1 and 2 meet three and two of
    // them, so index 0 wins outright and not through a tie.
    past[3] = past[2] = 0;
    EXPECT_EQ(kLag3Builds[slot](x, past.data() + 4, &best), 0);
    EXPECT_EQ(best, 2147483647);
  }
}

}  // namespace
}  // namespace g729
