/*
 * Checks the open-loop and closed-loop pitch searches on synthetic signals: silence, pulse trains
 * and seeded noise. Open-loop tests fill a frame with its history and compare the lag with a known
 * period or with the range 20..143. Closed-loop tests build a subframe, snapshot its excitation
 * before the search, then check the delay against a table of search ranges. For the
 * vector-producing forms, decoding that delay into the snapshot gives the buffer the search must
 * have left. Error tests fill outputs with a canary first and expect it to survive.
 */
#include "codec/g729/primitives/pitch_search.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "codec/g729/primitives/adaptive_codebook.h"

namespace g729 {
namespace {

// As a number this is 23130, neither a valid lag nor a valid fraction, so it cannot pass for a
// result.
constexpr int16_t kCanary = 0x5A5A;

// 223 samples on the heap: 143 of history and the 80 of the frame.
struct Frame {
  std::unique_ptr<int16_t[]> buf{new int16_t[223]()};
  // Index 143 is sample 0, so x[-143] is the first element and x[79] the last; the allocation has
  // no slack on either side.
  int16_t* x() { return buf.get() + 143; }
  int16_t& at(int n) { return buf[143 + n]; }  // n = -143..79
};

// Shared by all tests and never reseeded, so the noise a test sees depends on which tests ran
// before it.
uint32_t gSeed = 1;
// The right shift sets the loudness: shift 0 spans the whole 16-bit range, shift 4 gives
// -2048..2047, and shift 15 leaves only -1 or 0.
int16_t Rand(int shift) {
  gSeed = gSeed * 1664525u + 1013904223u;
  return static_cast<int16_t>(static_cast<int16_t>(gSeed >> 16) >> shift);
}

// With every sample 0 all lags tie, so the answer shows only how each search breaks ties, and the
// two differ.
TEST(OpenLoopPitchTest, SilenceAnswersTheFirstLagOfTheFavouredSection) {
  Frame f;
  int16_t lag = 0;
  ASSERT_EQ(G729OpenLoopPitch_Dispatch(f.x(), &lag), StatusOk);
  EXPECT_EQ(lag, 80);
  ASSERT_EQ(G729OpenLoopPitchReduced_Dispatch(f.x(), &lag), StatusOk);
  EXPECT_EQ(lag, 20);
}

TEST(OpenLoopPitchTest, PulseTrainOfPeriod50) {
  for (int16_t amplitude : {300, 10000, 32767}) {
    Frame f;
    // Pulses fall at -100, -50, 0 and 50. Lag 100 pairs two pulses just as lag 50 does, with equal
    // energy, so the search must prefer the shorter lag over its multiple. At 32767 the four
    // squares sum to about 4.29e9, beyond a signed 32-bit total.
    for (int n = -100; n < 80; n += 50) f.at(n) = amplitude;
    int16_t lag = 0;
    ASSERT_EQ(G729OpenLoopPitch(f.x(), &lag), StatusOk);
    EXPECT_EQ(lag, 50) << amplitude;
    ASSERT_EQ(G729OpenLoopPitchReduced(f.x(), &lag), StatusOk);
    EXPECT_EQ(lag, 50) << amplitude;
  }
}

// Short pulses (a, b, a) with the given period; the reduced search visits
// only even lags in 80..142 and refines at the two neighbours.
TEST(OpenLoopPitchTest, ReducedSearchRefinesTheLongestSection) {
  struct Case {
    int period;
    int16_t expected;
  } cases[] = {{143, 143}, {79, 79}};
  for (const Case& c : cases) {
    Frame f;
    for (int centre : {0, -c.period}) {
      for (int k = -1; k <= 1; ++k) {
        // For period 143 the early pulse would start at -144, before the buffer, so that sample is
        // dropped. Lag 143 still scores 9000*9000 + 3000*3000 = 90e6 against 27e6 at lag 142, the
        // nearest even lag.
        if (centre + k >= -143) f.at(centre + k) = k == 0 ? 9000 : 3000;
      }
    }
    int16_t lag = 0;
    ASSERT_EQ(G729OpenLoopPitchReduced(f.x(), &lag), StatusOk);
    EXPECT_EQ(lag, c.expected);
    ASSERT_EQ(G729OpenLoopPitch(f.x(), &lag), StatusOk);
    EXPECT_EQ(lag, c.expected);
  }
}

TEST(OpenLoopPitchTest, AlwaysWithinTheLagRange) {
  for (int iter = 0; iter < 120; ++iter) {
    Frame f;
    const int shift = iter % 16;
    // Noise has no correct lag, so only the bounds are asserted, at each loudness from full scale
    // down to -1 and 0.
    for (int n = -143; n < 80; ++n) f.at(n) = Rand(shift);
    int16_t lag = 0;
    ASSERT_EQ(G729OpenLoopPitch(f.x(), &lag), StatusOk);
    EXPECT_GE(lag, 20);
    EXPECT_LE(lag, 143);
    ASSERT_EQ(G729OpenLoopPitchReduced(f.x(), &lag), StatusOk);
    EXPECT_GE(lag, 20);
    EXPECT_LE(lag, 143);
  }
}

// 2048 at the even samples and 0 at the odd ones: the signal is scaled up
// (its decimated energy, taken at the odd samples, is 0) and every even lag's
// sum wraps to -2^31, so the longest section's largest sum is its first lag's.
// Every slot answers within the lag range, as the generic one does, and the
// refinement reads no sample outside the scaled signal.
TEST(OpenLoopPitchTest, ReducedSearchWithMinimumSumsStaysInRange) {
  Frame f;
  // Starting at -142 gives even lags up to 142 a full 40 products. The wrap follows from a scale
  // of 8: 2048 becomes 16384, and 40 squares of 2^28 make 5 * 2^31, which is -2^31 in 32 bits.
  for (int n = -142; n < 80; n += 2) f.at(n) = 2048;
  int16_t want = 0;
  ASSERT_EQ(G729OpenLoopPitchReduced(f.x(), &want), StatusOk);
  EXPECT_GE(want, 20);
  EXPECT_LE(want, 143);
  // The bound keeps the loop to slots this host can execute.
  for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
    int16_t lag = 0;
    ASSERT_EQ(G729OpenLoopPitchReduced_Dispatch.CallSlot(slot, f.x(), &lag), StatusOk);
    EXPECT_EQ(lag, want) << DispatchSlotName(slot);
  }
}

TEST(OpenLoopPitchTest, NullPointers) {
  Frame f;
  int16_t lag = kCanary;
  EXPECT_EQ(G729OpenLoopPitch(nullptr, &lag), StatusNullPointer);
  EXPECT_EQ(G729OpenLoopPitch(f.x(), nullptr), StatusNullPointer);
  EXPECT_EQ(G729OpenLoopPitchReduced(nullptr, &lag), StatusNullPointer);
  EXPECT_EQ(G729OpenLoopPitchReduced(f.x(), nullptr), StatusNullPointer);
  EXPECT_EQ(lag, kCanary);
}

// One subframe of the encoder: a 194-sample excitation buffer exactly on the
// heap, a decaying impulse response and a target.
struct Subframe {
  std::unique_ptr<int16_t[]> exc{new int16_t[kG729ExcitationBufferLength]};
  int16_t x[40];
  int16_t h[40];
};

Subframe MakeSubframe(int shift, int period) {
  Subframe s;
  for (int i = 0; i < kG729ExcitationBufferLength; ++i) {
    // The sum stays within 16 bits: at shift 0 the peak is 8000 + 2047.
    s.exc[i] = static_cast<int16_t>((i % period == 0 ? 8000 : 0) + Rand(shift + 4));
  }
  // 4096 is 1.0 in Q12; the response runs 4096, 3584, 3136 and so on.
  int32_t v = 4096;
  for (int i = 0; i < 40; ++i) {
    s.h[i] = static_cast<int16_t>(v);
    v = (v * 7) / 8;
  }
  // The target is the excitation one period back at half level plus noise, so the period is the
  // natural match. The period must not exceed 154, or the index goes negative; below 40 it also
  // reads the current subframe, filled above.
  for (int i = 0; i < 40; ++i) s.x[i] = static_cast<int16_t>(s.exc[154 - period + i] / 2 + Rand(shift + 2));
  return s;
}

struct Range {
  int16_t T;
  int16_t subframe;
  int32_t min, max;
};

// Subframe 0 spans T-3..T+3 and subframe 1 T-5..T+4. At the limits 20 and 143 the window slides
// instead of shrinking: T 140 in subframe 1 would end at 144, so it becomes 134..143.
const Range kRanges[] = {
    {18, 0, 20, 26},  {20, 0, 20, 26},   {60, 0, 57, 63},   {145, 0, 137, 143},
    {19, 1, 20, 29},  {60, 1, 55, 64},   {140, 1, 134, 143}, {145, 1, 134, 143},
};

using ClosedLoopFn = PrimitiveStatus (*)(int16_t, const int16_t*, const int16_t*, int16_t*,
                                         G729PitchDelay*, int16_t*, int16_t);

// The delay lies within the search range widened by 2/3 at either end, and
// v and exc[154..193] hold the adaptive vector of that delay.
void CheckVectorSearch(ClosedLoopFn fn, const char* name, bool* sawFractionZeroBelow85) {
  for (int iter = 0; iter < 40; ++iter) {
    for (const Range& r : kRanges) {
      // The period is independent of T, so the best match often lies outside the window and the
      // search must still stay inside it.
      Subframe s = MakeSubframe(iter % 8, 20 + (iter * 7) % 120);
      std::vector<int16_t> original(s.exc.get(), s.exc.get() + kG729ExcitationBufferLength);
      G729PitchDelay delay{kCanary, kCanary};
      int16_t v[40];
      ASSERT_EQ(fn(r.T, s.x, s.h, s.exc.get(), &delay, v, r.subframe), StatusOk) << name;
      // Delay in thirds of a sample. For 57..63 the bounds are 169..191, or 56 1/3 to 63 2/3, so
      // lag 64 with fraction -1 is valid.
      const int32_t d3 = 3 * delay.lag + delay.frac;
      EXPECT_GE(d3, 3 * r.min - 2) << name << " T " << r.T;
      EXPECT_LE(d3, 3 * r.max + 2) << name << " T " << r.T;
      ASSERT_GE(delay.frac, -1);
      ASSERT_LE(delay.frac, 1);
      // 84 2/3 is held as lag 85 with fraction -1, hence the check starts above 85.
      if (r.subframe == 0 && delay.lag > 85) {
        EXPECT_EQ(delay.frac, 0) << name;
      }
      if (delay.frac == 0 && delay.lag <= 84) *sawFractionZeroBelow85 = true;
      // Turns the snapshot into the expected buffer; comparing all 194 elements then also catches
      // a change to the history.
      ASSERT_EQ(G729DecodeAdaptiveVector(&delay, original.data()), StatusOk);
      for (int i = 0; i < kG729ExcitationBufferLength; ++i) {
        ASSERT_EQ(s.exc[i], original[i]) << name << " element " << i;
      }
      for (int i = 0; i < 40; ++i) ASSERT_EQ(v[i], original[154 + i]) << name;
    }
  }
}

TEST(ClosedLoopPitchTest, FullSearchDelaysAndVectors) {
  bool sawZero = false;
  CheckVectorSearch(&G729ClosedLoopPitch, "full", &sawZero);
}

TEST(ClosedLoopPitchTest, ReducedSearchDelaysAndVectors) {
  bool sawZero = false;
  CheckVectorSearch(&G729ClosedLoopPitchReduced, "reduced", &sawZero);
  EXPECT_TRUE(sawZero);  // the fraction-0 vector was restored at least once
}

TEST(ClosedLoopPitchTest, RangeFormWritesOnlyTheDelay) {
  for (int iter = 0; iter < 40; ++iter) {
    for (const Range& r : kRanges) {
      Subframe s = MakeSubframe(iter % 8, 20 + (iter * 11) % 120);
      std::vector<int16_t> original(s.exc.get(), s.exc.get() + kG729ExcitationBufferLength);
      G729PitchDelay delay{kCanary, kCanary};
      // This form takes the subframe before the delay and has no v, so it cannot go through
      // CheckVectorSearch.
      ASSERT_EQ(G729ClosedLoopPitchRange_Dispatch(r.T, s.x, s.h, s.exc.get(), r.subframe, &delay),
                StatusOk);
      for (int i = 0; i < kG729ExcitationBufferLength; ++i) ASSERT_EQ(s.exc[i], original[i]);
      const int32_t d3 = 3 * delay.lag + delay.frac;
      EXPECT_GE(d3, 3 * r.min - 2);
      EXPECT_LE(d3, 3 * r.max + 2);
      if (r.subframe == 1 && delay.frac != 0) {
        // Fractions only around the middle of the range.
        const int32_t mid = r.max - 4;
        // The middle follows the clamped window, not T. For 55..64 it is 60, allowing 175..182, or
        // 58 1/3 to 60 2/3.
        EXPECT_GE(d3, 3 * mid - 5) << r.T;
        EXPECT_LE(d3, 3 * mid + 2) << r.T;
      }
    }
  }
}

TEST(ClosedLoopPitchTest, ArgumentChecksInOrder) {
  Subframe s = MakeSubframe(4, 40);
  for (int i = 0; i < kG729ExcitationBufferLength; ++i) s.exc[i] = kCanary;
  G729PitchDelay delay{kCanary, kCanary};
  int16_t v[40];
  for (int16_t& e : v) e = kCanary;
  // "null before range" also has a bad T and subframe, so its expected status proves that null
  // checks come first.
  struct Case {
    const char* name;
    int16_t T;
    bool nullX, nullH, nullExc, nullDelay, nullV;
    int16_t subframe;
    PrimitiveStatus status;
  } cases[] = {
      {"x", 60, true, false, false, false, false, 0, StatusNullPointer},
      {"h", 60, false, true, false, false, false, 0, StatusNullPointer},
      {"exc", 60, false, false, true, false, false, 0, StatusNullPointer},
      {"delay", 60, false, false, false, true, false, 0, StatusNullPointer},
      {"v", 60, false, false, false, false, true, 0, StatusNullPointer},
      {"null before range", 5, false, false, false, false, true, 3, StatusNullPointer},
      {"T 17", 17, false, false, false, false, false, 0, StatusRangeError},
      {"T 146", 146, false, false, false, false, false, 0, StatusRangeError},
      {"T negative", -40, false, false, false, false, false, 0, StatusRangeError},
      {"subframe 2", 60, false, false, false, false, false, 2, StatusRangeError},
      {"subframe -1", 60, false, false, false, false, false, -1, StatusRangeError},
  };
  for (const Case& c : cases) {
    const int16_t* x = c.nullX ? nullptr : s.x;
    const int16_t* h = c.nullH ? nullptr : s.h;
    int16_t* exc = c.nullExc ? nullptr : s.exc.get();
    G729PitchDelay* d = c.nullDelay ? nullptr : &delay;
    int16_t* vv = c.nullV ? nullptr : v;
    EXPECT_EQ(G729ClosedLoopPitch(c.T, x, h, exc, d, vv, c.subframe), c.status) << c.name;
    EXPECT_EQ(G729ClosedLoopPitchReduced(c.T, x, h, exc, d, vv, c.subframe), c.status) << c.name;
    // The range form takes no v, so the "v" case would succeed there and overwrite the delay
    // canary checked at the end.
    if (!c.nullV) {
      EXPECT_EQ(G729ClosedLoopPitchRange(c.T, x, h, exc, c.subframe, d), c.status) << c.name;
    }
  }
  for (int i = 0; i < kG729ExcitationBufferLength; ++i) ASSERT_EQ(s.exc[i], kCanary);
  for (int16_t e : v) EXPECT_EQ(e, kCanary);
  EXPECT_EQ(delay.lag, kCanary);
  EXPECT_EQ(delay.frac, kCanary);
}

}  // namespace
}  // namespace g729
