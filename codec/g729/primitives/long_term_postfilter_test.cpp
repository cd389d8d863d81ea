// Long-term post-filter of the full-complexity decoders: argument checks,
// the silent and uncorrelated cases, a periodic residual (the filter finds its
// period and keeps it), and the equivalence of every slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/postfilter.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

constexpr int32_t kHistory = 152;
constexpr int32_t kSub = 40;

// A residual buffer: 152 samples of history, then the subframe.
struct Residual {
  std::vector<int16_t> samples = std::vector<int16_t>(kHistory + kSub, 0);
  int16_t* current() { return samples.data() + kHistory; }
};

TEST(LongTermPostFilter, ChecksArgumentsBeforeWriting) {
  Residual r;
  int16_t dst[kSub];
  int16_t voicing = 77;
  for (int16_t& v : dst) v = 0x5A5A;
  const struct {
    int32_t gamma, t0;
    PrimitiveStatus status;
  } cases[] = {{16385, 60, StatusRangeError}, {-1, 60, StatusRangeError}, {8192, 17, StatusRangeError},
               {8192, 144, StatusRangeError}, {8192, 18, StatusOk},        {0, 143, StatusOk}};
  for (const auto& c : cases) {
    EXPECT_EQ(G729LongTermPostFilter(c.gamma, c.t0, r.current(), dst, &voicing), c.status)
        << c.gamma << "/" << c.t0;
    if (c.status != StatusOk) {
      EXPECT_EQ(dst[0], 0x5A5A);
      EXPECT_EQ(voicing, 77);
    }
  }
  EXPECT_EQ(G729LongTermPostFilter(0, 60, nullptr, dst, &voicing), StatusNullPointer);
  EXPECT_EQ(G729LongTermPostFilter(0, 60, r.current(), nullptr, &voicing), StatusNullPointer);
  EXPECT_EQ(G729LongTermPostFilter(0, 60, r.current(), dst, nullptr), StatusNullPointer);
}

TEST(LongTermPostFilter, SilenceAndUncorrelatedSignalsPassUnchanged) {
  Residual silent;
  int16_t dst[kSub];
  int16_t voicing = -1;
  ASSERT_EQ(G729LongTermPostFilter(16384, 60, silent.current(), dst, &voicing), StatusOk);
  EXPECT_EQ(voicing, 0);
  for (int16_t v : dst) EXPECT_EQ(v, 0);

  // The subframe alone, no history: no correlation at any lag.
  Residual lonely;
  for (int32_t n = 0; n < kSub; ++n) lonely.current()[n] = static_cast<int16_t>((n % 7) * 300 - 900);
  ASSERT_EQ(G729LongTermPostFilter(16384, 60, lonely.current(), dst, &voicing), StatusOk);
  EXPECT_EQ(voicing, 0);
  for (int32_t n = 0; n < kSub; ++n) EXPECT_EQ(dst[n], lonely.current()[n]);
}

TEST(LongTermPostFilter, PeriodicResidualKeepsItsPeriod) {
  for (int32_t period : {40, 57, 100}) {
    Residual r;
    for (int32_t i = 0; i < kHistory + kSub; ++i) {
      const double phase = 2 * 3.14159265358979 * (i % period) / period;
      r.samples[i] = static_cast<int16_t>(3000 * std::sin(phase) + 1500 * std::sin(2 * phase));
    }
    int16_t dst[kSub];
    int16_t voicing = 0;
    ASSERT_EQ(G729LongTermPostFilter(16384, period, r.current(), dst, &voicing), StatusOk);
    EXPECT_GE(voicing, period - 1) << period;
    EXPECT_LE(voicing, period + 2) << period;
    // A periodic input mixed with its own delayed copy stays close to itself.
    for (int32_t n = 0; n < kSub; ++n) EXPECT_NEAR(dst[n], r.current()[n], 200) << period << " @" << n;
  }
}

// A pure tone whose period is a fractional number of samples: the search
// lands on the integer delay next to it, and every slot gives the generic
// output at the loudness extremes of the input scaling (peaks of 1 and 2,
// where the block is shifted left by up to 11, and full scale, shifted right
// by 3).
TEST(LongTermPostFilter, FractionalPeriodFoundAndEverySlotAgreesAtAnyLoudness) {
  const double period = 57.375;  // 57 and 3/8 samples
  for (double peak : {1.0, 2.0, 300.0, 4095.0, 4096.0, 32767.0}) {
    Residual r;
    for (int32_t i = 0; i < kHistory + kSub; ++i) {
      r.samples[i] = static_cast<int16_t>(std::lround(peak * std::sin(2 * 3.14159265358979 * i / period)));
    }
    int16_t want[kSub];
    int16_t voicing = 0;
    ASSERT_EQ(G729LongTermPostFilter(16384, 57, r.current(), want, &voicing), StatusOk);
    if (peak >= 300.0) {
      EXPECT_TRUE(voicing == 57 || voicing == 58) << peak << ": " << voicing;
      for (int32_t n = 0; n < kSub; ++n) EXPECT_NEAR(want[n], r.current()[n], peak / 20 + 2) << peak;
    }
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      int16_t got[kSub];
      int16_t v = -1;
      ASSERT_EQ(G729LongTermPostFilter_Dispatch.CallSlot(slot, 16384, 57, r.current(), got, &v), StatusOk);
      EXPECT_EQ(v, voicing) << peak << " slot " << slot;
      for (int32_t n = 0; n < kSub; ++n) EXPECT_EQ(got[n], want[n]) << peak << " slot " << slot;
    }
  }
}

// Periodic residuals of random period, phase, gain and loudness, so that the
// search reaches its fractional candidates and the long filter.
G729_EQUIVALENCE_CASE(G729LongTermPostFilterPeriodic) {
  int16_t* buffer = ctx.Output(kHistory + kSub);
  const int32_t period8 = static_cast<int32_t>(ctx.Int(18 * 8, 143 * 8));
  const int32_t peak = static_cast<int32_t>(ctx.Int(0, 3) == 0 ? ctx.Int(1, 40) : ctx.Int(41, 32767));
  const double phase = static_cast<double>(ctx.Int(0, 999)) / 1000.0;
  for (int32_t i = 0; i < kHistory + kSub; ++i) {
    const double w = 2 * 3.14159265358979 * (i * 8.0 / period8 + phase);
    const double noise = static_cast<double>(ctx.Int(-50, 50)) / 1000.0;
    buffer[i] = static_cast<int16_t>(std::lround(peak * (0.7 * std::sin(w) + 0.25 * std::sin(2 * w) + noise)));
  }
  int16_t* dst = ctx.Output(kSub);
  int16_t* voicing = ctx.Output(1);
  const int32_t t0 = std::min<int32_t>(143, std::max<int32_t>(18, period8 / 8 + static_cast<int32_t>(ctx.Int(-1, 1))));
  const int32_t gamma = static_cast<int32_t>(ctx.Int(0, 1) ? 16384 : ctx.Int(0, 16384));
  ctx.RecordStatus(
      G729LongTermPostFilter_Dispatch.CallSlot(ctx.slot(), gamma, t0, buffer + kHistory, dst, voicing));
  ctx.Record(dst, kSub);
  ctx.Record(voicing, 1);
}

G729_EQUIVALENCE_CASE(G729LongTermPostFilter) {
  int16_t* buffer = ctx.Input(kHistory + kSub);
  int16_t* dst = ctx.Output(kSub);
  int16_t* voicing = ctx.Output(1);
  const int32_t gamma = static_cast<int32_t>(ctx.Int(-2, 16386));
  const int32_t t0 = static_cast<int32_t>(ctx.Int(16, 145));
  ctx.RecordStatus(
      G729LongTermPostFilter_Dispatch.CallSlot(ctx.slot(), gamma, t0, buffer + kHistory, dst, voicing));
  ctx.Record(dst, kSub);
  ctx.Record(voicing, 1);
}

}  // namespace
}  // namespace g729
