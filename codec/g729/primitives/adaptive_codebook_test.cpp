#include "codec/g729/primitives/adaptive_codebook.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "codec/g729/basic_ops.h"
#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/tables_pitch.h"
#include "codec/g729/testing/forced_slot.h"

namespace g729 {
namespace {

constexpr int16_t kCanary = 0x5A5A;

// An excitation buffer on the heap of exactly 194 samples, so that the
// sanitizer sees any read before element 0 or after element 193.
std::unique_ptr<int16_t[]> Excitation(int16_t value) {
  std::unique_ptr<int16_t[]> exc(new int16_t[kG729ExcitationBufferLength]);
  for (int i = 0; i < kG729ExcitationBufferLength; ++i) exc[i] = value;
  return exc;
}

TEST(DecodeAdaptiveVectorTest, ConstantExcitation) {
  struct Case {
    int16_t value;
    int16_t frac;
    int16_t expected;
  } cases[] = {
      {1000, 0, 999},    {1000, -1, 1000},  {1000, 1, 1000},    // exact route
      {32767, 0, 29762}, {32767, -1, 25642}, {32767, 1, 25642},  // clipped route
  };
  for (const Case& c : cases) {
    auto exc = Excitation(c.value);
    const G729PitchDelay delay{100, c.frac};
    ASSERT_EQ(G729DecodeAdaptiveVector_Dispatch(&delay, exc.get()), StatusOk);
    for (int j = 0; j < 40; ++j) {
      ASSERT_EQ(exc[154 + j], c.expected) << c.value << " frac " << c.frac << " j " << j;
    }
  }
}

// The interpolation by its definition: an output whose two central samples
// x1(0) + x2(0) reach 9656 in magnitude sums its twenty doubled products in a
// chain of saturating multiply-accumulates (the past side and the future side
// in turn); any other output sums them exactly. The output is the sum rounded
// to 16 bits, saturated.
std::vector<int16_t> Interpolated(const int16_t* buffer, int32_t lag, int32_t frac) {
  std::vector<int16_t> exc(buffer, buffer + kG729ExcitationBufferLength);
  const int16_t* c = G729InterpolationFilterExcitation;
  int32_t f = -frac, b = kG729ExcitationHistory - lag;
  if (f < 0) {
    f += 3;
    b -= 1;
  }
  const auto at = [&exc](int32_t k) { return exc[static_cast<size_t>(k)]; };
  for (int32_t j = 0; j < 40; ++j) {
    const int32_t centre = at(b + j) + at(b + j + 1);
    int64_t s = 0;
    if (centre >= 9656 || centre <= -9656) {
      int32_t chain = 0;
      for (int32_t i = 0; i < 10; ++i) {
        chain = LMac(chain, at(b + j - i), c[f + 3 * i]);
        chain = LMac(chain, at(b + j + 1 + i), c[3 - f + 3 * i]);
      }
      s = chain;
    } else {
      for (int32_t i = 0; i < 10; ++i) {
        s += 2 * int64_t{at(b + j - i)} * c[f + 3 * i];
        s += 2 * int64_t{at(b + j + 1 + i)} * c[3 - f + 3 * i];
      }
    }
    const int64_t r = (s + 32768) >> 16;
    exc[static_cast<size_t>(kG729ExcitationHistory + j)] =
        static_cast<int16_t>(r > 32767 ? 32767 : (r < -32768 ? -32768 : r));
  }
  return exc;
}

// The first output's doubled products summed exactly, and through the chain
// of saturating multiply-accumulates, each rounded to 16 bits.
struct FirstOutputSums {
  int16_t exact;
  int16_t chain;
};
FirstOutputSums FirstOutput(const int16_t* exc, int32_t at) {
  int64_t exact = 0;
  int32_t chain = 0;
  for (int32_t i = 0; i < 10; ++i) {
    const int16_t past = exc[at - i], next = exc[at + 1 + i];
    const int16_t cPast = G729InterpolationFilterExcitation[3 * i];
    const int16_t cNext = G729InterpolationFilterExcitation[3 + 3 * i];
    exact += 2 * int64_t{past} * cPast + 2 * int64_t{next} * cNext;
    chain = LMac(LMac(chain, past, cPast), next, cNext);
  }
  const int64_t r = (exact + 32768) >> 16;
  return {static_cast<int16_t>(r > 32767 ? 32767 : (r < -32768 ? -32768 : r)), RoundTo16(chain)};
}

TEST(DecodeAdaptiveVectorTest, CentralSamplesChooseBetweenTheExactSumAndTheClippedChain) {
  // Around the interpolation point of the first output the running sum passes
  // 2^31 after the fourth product and comes back below it afterwards, so the
  // exact sum and the clipped chain differ. With the two central samples at
  // 32767 and -23767 (9000 together) the exact sum stands; at 32767 and
  // -23111 (9656 together) the chain does.
  for (const int16_t next : {int16_t{-23767}, int16_t{-23111}}) {
    SCOPED_TRACE(next);
    auto exc = Excitation(0);
    const int32_t at = kG729ExcitationHistory - 40;
    exc[at] = 32767;
    exc[at + 1] = next;
    exc[at - 1] = 32767;
    exc[at + 2] = -32767;
    exc[at - 2] = 32767;
    const FirstOutputSums sums = FirstOutput(exc.get(), at);
    ASSERT_NE(sums.exact, sums.chain);  // the case shows the choice
    const std::vector<int16_t> want = Interpolated(exc.get(), 40, 0);
    EXPECT_EQ(want[kG729ExcitationHistory], next == -23767 ? sums.exact : sums.chain);
    for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
      std::unique_ptr<int16_t[]> copy(new int16_t[kG729ExcitationBufferLength]);
      for (int32_t i = 0; i < kG729ExcitationBufferLength; ++i) copy[i] = exc[i];
      const G729PitchDelay delay{40, 0};
      ASSERT_EQ(G729DecodeAdaptiveVector_Dispatch.CallSlot(slot, &delay, copy.get()), StatusOk);
      EXPECT_EQ(std::vector<int16_t>(copy.get(), copy.get() + kG729ExcitationBufferLength), want)
          << "slot " << slot;
    }
  }
}

TEST(DecodeAdaptiveVectorTest, Lag18BuildsOnItsOwnOutputs) {
  auto exc = Excitation(1000);
  for (int j = 0; j < 40; ++j) exc[154 + j] = 0;  // must not be read as input
  const G729PitchDelay delay{18, 0};
  ASSERT_EQ(G729DecodeAdaptiveVector(&delay, exc.get()), StatusOk);
  for (int j = 0; j < 40; ++j) {
    const int16_t expected = j < 18 ? 999 : (j < 36 ? 998 : 997);
    EXPECT_EQ(exc[154 + j], expected) << j;
  }
}

TEST(DecodeAdaptiveVectorTest, LongestDelayReadsFromElementZero) {
  for (int16_t frac : {-1, 0, 1}) {
    auto exc = Excitation(0);
    exc[0] = 30000;  // only the longest delay with frac +1 reaches it
    const G729PitchDelay delay{144, frac};
    ASSERT_EQ(G729DecodeAdaptiveVector(&delay, exc.get()), StatusOk);
    if (frac == 1) {
      EXPECT_NE(exc[154], 0);
    }
  }
}

TEST(DecodeAdaptiveVectorTest, RefusesDelaysOutsideTheBuffer) {
  const G729PitchDelay bad[] = {{17, 0}, {145, 0}, {-5, 0}, {-32768, 1}, {60, 2}, {60, -2}};
  for (const G729PitchDelay& d : bad) {
    auto exc = Excitation(kCanary);
    EXPECT_EQ(G729DecodeAdaptiveVector(&d, exc.get()), StatusOutOfRange) << d.lag << "/" << d.frac;
    for (int i = 0; i < kG729ExcitationBufferLength; ++i) ASSERT_EQ(exc[i], kCanary);
  }
  auto exc = Excitation(0);
  const G729PitchDelay ok{40, 0};
  EXPECT_EQ(G729DecodeAdaptiveVector(nullptr, exc.get()), StatusNullPointer);
  EXPECT_EQ(G729DecodeAdaptiveVector(&ok, nullptr), StatusNullPointer);
}

TEST(UpdateTargetTest, GainZeroCopiesAndUnitGainSubtracts) {
  int16_t x[40], y[40], x2[40];
  for (int i = 0; i < 40; ++i) {
    x[i] = static_cast<int16_t>(100 * i - 2000);
    y[i] = static_cast<int16_t>(37 * i - 500);
  }
  ASSERT_EQ(G729UpdateTarget_Dispatch(0, y, x, x2), StatusOk);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(x2[i], x[i]);
  ASSERT_EQ(G729UpdateTarget(16384, y, x, x2), StatusOk);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(x2[i], x[i] - y[i]);
  // In place, in every slot; neither the shifted product nor the difference
  // saturates: both keep their low 16 bits.
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    SCOPED_TRACE(slot);
    int16_t w[40] = {};
    int16_t big[40] = {};
    w[0] = -32768;
    big[0] = 16384;  // -32768 - 16384 wraps to 16384
    w[1] = 32767;
    big[1] = -16384;  // 32767 + 16384 wraps to -16385
    w[2] = 0;
    big[2] = -32768;  // 0 + 32768 wraps to -32768
    w[3] = 1000;
    big[3] = 2000;  // 1000 - 2000, no wrap
    ASSERT_EQ(G729UpdateTarget_Dispatch.CallSlot(slot, 16384, big, w, w), StatusOk);
    EXPECT_EQ(w[0], 16384);
    EXPECT_EQ(w[1], -16385);
    EXPECT_EQ(w[2], -32768);
    EXPECT_EQ(w[3], -1000);
    // (-32768 * -32768) >> 14 = 65536, whose low 16 bits are 0.
    int16_t v[40] = {};
    v[0] = 1234;
    int16_t top[40] = {};
    top[0] = -32768;
    ASSERT_EQ(G729UpdateTarget_Dispatch.CallSlot(slot, -32768, top, v, v), StatusOk);
    EXPECT_EQ(v[0], 1234);
  }
  EXPECT_EQ(G729UpdateTarget(1, nullptr, x, x2), StatusNullPointer);
  EXPECT_EQ(G729UpdateTarget(1, y, nullptr, x2), StatusNullPointer);
  EXPECT_EQ(G729UpdateTarget(1, y, x, nullptr), StatusNullPointer);
}

TEST(PitchSharpenTest, LaterSamplesAddAlreadySharpenedOnes) {
  int16_t v[40];
  for (int i = 0; i < 40; ++i) v[i] = 1000;
  // Lag 18 on the tail of a 40-sample vector: v points at element 18.
  ASSERT_EQ(G729PitchSharpen_Dispatch(16384, 18, v + 18, 22), StatusOk);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(v[i], 1000);
  for (int i = 18; i < 36; ++i) EXPECT_EQ(v[i], 1500) << i;   // 1000 + 1000/2
  for (int i = 36; i < 40; ++i) EXPECT_EQ(v[i], 1750) << i;   // 1000 + 1500/2
}

TEST(PitchSharpenTest, TruncatesTowardMinusInfinityInEverySlot) {
  ForcedSlot restore;
  for (int32_t slot = kSlotGeneric; slot <= HostMaxDispatchIndex(); ++slot) {
    SetCpuDispatchIndexForTesting(slot);
    // Lags 5 (four samples a step) and 9 (eight): terms of +-1.5 and +-0.5,
    // shifted toward minus infinity.
    for (int32_t lag : {5, 9}) {
      int16_t v[40] = {};
      v[0] = 3;
      v[1] = -3;
      v[2] = 1;
      v[3] = -1;
      ASSERT_EQ(G729PitchSharpen_Dispatch(16384, lag, v + lag, 40 - lag), StatusOk);
      EXPECT_EQ(v[lag], 1) << slot;
      EXPECT_EQ(v[lag + 1], -2) << slot;
      EXPECT_EQ(v[lag + 2], 0) << slot;
      EXPECT_EQ(v[lag + 3], -1) << slot;
    }
  }
}

TEST(PitchSharpenTest, SaturatesAndChecksArguments) {
  int16_t v[4] = {30000, 30000, 30000, 30000};
  ASSERT_EQ(G729PitchSharpen(32767, 1, v + 1, 3), StatusOk);
  EXPECT_EQ(v[1], 32767);
  EXPECT_EQ(v[3], 32767);
  int16_t c[4] = {kCanary, kCanary, kCanary, kCanary};
  EXPECT_EQ(G729PitchSharpen(100, 1, nullptr, 3), StatusNullPointer);
  EXPECT_EQ(G729PitchSharpen(100, 1, c + 1, 0), StatusBadLength);
  for (int16_t s : c) EXPECT_EQ(s, kCanary);
  // The lag is the caller's business: a negative one reads the samples
  // ahead, which the caller keeps readable, and is not refused.
  int16_t ahead[4] = {0, 16384, 16384, 16384};
  EXPECT_EQ(G729PitchSharpen(16384, -1, ahead, 3), StatusOk);
  EXPECT_EQ(ahead[0], 8192);
  EXPECT_EQ(ahead[1], 16384 + 8192);
  EXPECT_EQ(ahead[2], 16384 + 8192);
  EXPECT_EQ(ahead[3], 16384);
}

struct SharpenSubframeCase {
  const char* name;
  int16_t sharp;  // Q14
  int32_t lag;
  int16_t first;  // v[0]; the other samples start at 0
  int16_t atLag;  // expected v[lag]
  int16_t atTwiceLag;  // expected v[2 * lag] when it is inside the subframe
};

TEST(SharpenSubframeTest, ShiftsEachProductTowardMinusInfinity) {
  const SharpenSubframeCase cases[] = {
      {"plain", 13107, 25, 8192, 6553, 0},        // 6553.5 goes down
      {"a half and one", 8192, 30, 3, 1, 0},      // 1.5 goes down to 1
      {"below minus one", 8192, 30, -3, -2, 0},   // -1.5 goes down to -2
      {"minus a half", 8192, 30, -1, -1, 0},      // -0.5 goes down to -1
      {"feeds itself", 8192, 18, 1000, 500, 250},
      {"largest factor", 16383, 20, -32768, -32766, 0},  // -32766 exactly
  };
  for (const SharpenSubframeCase& c : cases) {
    int16_t v[40] = {};
    v[0] = c.first;
    G729SharpenSubframe(c.sharp, c.lag, v);
    EXPECT_EQ(v[0], c.first) << c.name;
    EXPECT_EQ(v[c.lag], c.atLag) << c.name;
    if (2 * c.lag < 40) {
      EXPECT_EQ(v[2 * c.lag], c.atTwiceLag) << c.name;
    }
    for (int32_t i = 1; i < 40; ++i) {
      if (i != c.lag && i != 2 * c.lag) {
        EXPECT_EQ(v[i], 0) << c.name << " at " << i;
      }
    }
  }
}

TEST(SharpenSubframeTest, SumsSaturate) {
  int16_t v[40];
  for (int16_t& s : v) s = -30000;
  G729SharpenSubframe(13017, 20, v);  // -30000 - 23834 clips
  for (int i = 0; i < 20; ++i) EXPECT_EQ(v[i], -30000) << i;
  for (int i = 20; i < 40; ++i) EXPECT_EQ(v[i], -32768) << i;
}

TEST(SharpenSubframeTest, LagOfASubframeOrMoreChangesNothing) {
  for (int32_t lag : {40, 41, 143}) {
    int16_t v[40];
    for (int i = 0; i < 40; ++i) v[i] = static_cast<int16_t>(100 * i - 2000);
    G729SharpenSubframe(16384, lag, v);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(v[i], 100 * i - 2000) << lag;
  }
}

struct PitchGainCase {
  const char* name;
  int16_t v, x;  // constant vector and target (y = v with a unit response)
  int16_t gain;
};

TEST(PitchGainTest, ConvolutionAndSynthesisForms) {
  const PitchGainCase cases[] = {
      {"zero vector", 0, 1000, 0},
      {"equal", 1000, 1000, 16383},
      {"target twice", 1000, 2000, 19661},
      {"opposite", 1000, -1000, 0},
  };
  int16_t h[40] = {};
  h[0] = 4096;  // unit impulse in Q12
  int16_t a[11] = {4096};  // 1/A(z) = 1
  for (const PitchGainCase& c : cases) {
    int16_t v[40], x[40], y[40], y2[40];
    for (int i = 0; i < 40; ++i) {
      v[i] = c.v;
      x[i] = c.x;
    }
    int16_t gain = -1, gain2 = -1;
    ASSERT_EQ(G729PitchGainConv_Dispatch(x, h, v, y, &gain), StatusOk);
    ASSERT_EQ(G729PitchGainSyn_Dispatch(x, a, v, y2, &gain2), StatusOk);
    EXPECT_EQ(gain, c.gain) << c.name;
    EXPECT_EQ(gain2, c.gain) << c.name;
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(y[i], c.v) << c.name;
      EXPECT_EQ(y2[i], c.v) << c.name;
    }
  }
}

TEST(PitchGainTest, ChecksPointersInOrder) {
  int16_t x[40] = {}, h[40] = {}, v[40] = {}, y[40];
  int16_t gain = kCanary;
  for (int16_t& s : y) s = kCanary;
  EXPECT_EQ(G729PitchGainConv(nullptr, h, v, y, &gain), StatusNullPointer);
  EXPECT_EQ(G729PitchGainConv(x, nullptr, v, y, &gain), StatusNullPointer);
  EXPECT_EQ(G729PitchGainConv(x, h, nullptr, y, &gain), StatusNullPointer);
  EXPECT_EQ(G729PitchGainConv(x, h, v, nullptr, &gain), StatusNullPointer);
  EXPECT_EQ(G729PitchGainConv(x, h, v, y, nullptr), StatusNullPointer);
  EXPECT_EQ(G729PitchGainSyn(x, nullptr, v, y, &gain), StatusNullPointer);
  EXPECT_EQ(G729PitchGainSyn(x, h, v, y, nullptr), StatusNullPointer);
  EXPECT_EQ(gain, kCanary);
  for (int16_t s : y) EXPECT_EQ(s, kCanary);
}

}  // namespace
}  // namespace g729
