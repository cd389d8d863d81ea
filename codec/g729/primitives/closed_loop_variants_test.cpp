// Processor builds of the closed-loop pitch searches and their normalised
// correlation against the generic ones in every slot the host runs: quiet and
// loud excitations (the scaled update), silent samples, every accepted and
// refused lag and subframe, the lag-range ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/closed_loop_variants.h"
#include "codec/g729/kernels/pitch_kernels.h"
#include "codec/g729/primitives/excitation_types.h"
#include "codec/g729/primitives/pitch_search.h"
#include "codec/g729/testing/equivalence.h"
#include "codec/g729/testing/slot_sharing.h"

namespace g729 {
namespace {

// Eight spare samples follow the excitation buffer. The search test compares whole vectors, so a
// build that writes past the buffer's end differs from the generic result.
constexpr int32_t kBuffer = kG729ExcitationBufferLength + 8;

// Covers the two dispatch rows and three build tables that the tests below call by slot. A table
// entry pointing at another build could still give equal results, so the comparisons alone would
// not reveal it.
TEST(ClosedLoopVariants, EverySlotHasItsOwnBody) {
  testing::ExpectRowSharing(G729ClosedLoopPitch_Dispatch);
  testing::ExpectRowSharing(G729ClosedLoopPitchRange_Dispatch);
  testing::ExpectSlotSharing(kNormalizedCorrelationBuilds, "kNormalizedCorrelationBuilds");
  testing::ExpectSlotSharing(kClosedLoopLagSelectBuilds, "kClosedLoopLagSelectBuilds");
  testing::ExpectSlotSharing(kRestrictedLagSelectBuilds, "kRestrictedLagSelectBuilds");
}

// Kind 0 is random samples, 1 quiet noise within 300, 2 loud noise with each third sample silent,
// and any other value an alternation of -32768 and 32767. The last kind draws nothing from r, so
// changing a kind also changes the random values that follow.
void Fill(testing::Random& r, int kind, int16_t* v, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    v[i] = kind == 0   ? r.Sample()
           : kind == 1 ? static_cast<int16_t>(r.Range(-300, 300))
           : kind == 2 ? static_cast<int16_t>(i % 3 == 0 ? 0 : r.Range(-20000, 20000))
                       : static_cast<int16_t>(i % 2 ? 32767 : -32768);
  }
}

TEST(ClosedLoopVariants, NormalizedCorrelationMatchesGenericInEveryBuild) {
  testing::Random r(83);
  for (int round = 0; round < 300; ++round) {
    std::vector<int16_t> exc(kBuffer), x(40), h(40);
    // The round number is read as base-4 digits, one for each vector: round 27 = 3 + 4 * 2 + 16 *
    // 1 gives exc kind 3, x kind 2 and h kind 1. The 64 combinations each come up at least four
    // times in 300 rounds.
    Fill(r, round % 4, exc.data(), kBuffer);
    Fill(r, (round / 4) % 4, x.data(), 40);
    Fill(r, (round / 16) % 4, h.data(), 40);
    if (round % 5 == 0) h[0] = 4096;
    const int32_t tLo = static_cast<int32_t>(r.Range(16, 140));
    // In each eleventh round the upper lag may lie one below the lower one, an empty range. The
    // widest range has 14 lags, which leaves spare elements in the 18 of the output.
    const int32_t tHi = tLo + static_cast<int32_t>(r.Range(round % 11 == 0 ? -1 : 0, 13));
    // Each thirteenth round may pass a length other than 40, so the returned status has to agree
    // too.
    const int32_t length = round % 13 == 0 ? static_cast<int32_t>(r.Range(0, 41)) : 40;
    // Lags reach backwards from the current subframe; starting after the history keeps those
    // negative offsets inside exc.
    const int16_t* current = exc.data() + kG729ExcitationHistory;
    // Both outputs start from the same pattern and are compared in full, so an element written by
    // only one build is caught.
    std::vector<int16_t> want(18, 0x5A5A);
    const int32_t status = G729NormalizedCorrelation(current, x.data(), h.data(), tLo, tHi, want.data(), length);
    // Slot 0 is left out because the direct call above already supplies the generic result.
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      std::vector<int16_t> got(18, 0x5A5A);
      ASSERT_EQ(kNormalizedCorrelationBuilds[slot](current, x.data(), h.data(), tLo, tHi, got.data(), length),
                status);
      ASSERT_EQ(got, want) << DispatchSlotName(slot) << " round " << round << " lags " << tLo << ".." << tHi;
    }
  }
}

TEST(ClosedLoopVariants, SearchesMatchGenericInEverySlot) {
  testing::Random r(89);
  for (int round = 0; round < 400; ++round) {
    std::vector<int16_t> exc(kBuffer), x(40), h(40);
    Fill(r, round % 4, exc.data(), kBuffer);
    Fill(r, (round / 4) % 4, x.data(), 40);
    // Only the first three kinds are used for h, and its first sample is then fixed at 4096.
    Fill(r, (round / 16) % 3, h.data(), 40);
    h[0] = 4096;
    // Most rounds stay within 18..145; each ninth may step up to two outside, where the searches
    // refuse the lag. The subframe likewise leaves 0..1 only in each seventeenth round.
    const int16_t T = static_cast<int16_t>(round % 9 == 0 ? r.Range(16, 147) : r.Range(18, 145));
    const int16_t subframe = static_cast<int16_t>(round % 17 == 0 ? r.Range(-1, 2) : r.Range(0, 1));
    // The closed-loop search changes the excitation in place, so the generic run works on a copy.
    // exc must keep the original input, because each slot below starts from its own copy of it.
    std::vector<int16_t> wantExc = exc, wantV(40, 0x5A5A);
    // The same -1 presets are used for each slot, so a delay that a refused call leaves unset
    // still compares equal.
    G729PitchDelay wantDelay{-1, -1}, wantRange{-1, -1};
    const int32_t status = G729ClosedLoopPitch(T, x.data(), h.data(), wantExc.data(), &wantDelay,
                                               wantV.data(), subframe);
    const int32_t rangeStatus = G729ClosedLoopPitchRange(T, x.data(), h.data(), exc.data(), subframe, &wantRange);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      std::vector<int16_t> e = exc, v(40, 0x5A5A);
      G729PitchDelay delay{-1, -1}, range{-1, -1};
      ASSERT_EQ(G729ClosedLoopPitch_Dispatch.CallSlot(slot, T, x.data(), h.data(), e.data(), &delay,
                                                      v.data(), subframe),
                status);
      // The whole buffer is compared, history included, not just the subframe that the search
      // updates.
      EXPECT_EQ(e, wantExc) << DispatchSlotName(slot) << " round " << round;
      EXPECT_EQ(v, wantV) << DispatchSlotName(slot);
      EXPECT_EQ(0, std::memcmp(&delay, &wantDelay, sizeof delay)) << DispatchSlotName(slot) << " T " << T;
      ASSERT_EQ(G729ClosedLoopPitchRange_Dispatch.CallSlot(slot, T, x.data(), h.data(), exc.data(),
                                                           subframe, &range),
                rangeStatus);
      EXPECT_EQ(0, std::memcmp(&range, &wantRange, sizeof range)) << DispatchSlotName(slot) << " T " << T;
    }
  }
  std::vector<int16_t> exc(kBuffer, 0), x(40, 0), h(40, 0), v(40);
  G729PitchDelay d{};
  // The expected statuses are written out here, so slot 0 is checked as well. Lags 146 and 17 are
  // the first values beyond either end of 18..145.
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    EXPECT_EQ(G729ClosedLoopPitch_Dispatch.CallSlot(slot, 40, nullptr, h.data(), exc.data(), &d, v.data(), 0),
              StatusNullPointer);
    EXPECT_EQ(G729ClosedLoopPitch_Dispatch.CallSlot(slot, 40, x.data(), h.data(), exc.data(), &d, nullptr, 0),
              StatusNullPointer);
    EXPECT_EQ(G729ClosedLoopPitch_Dispatch.CallSlot(slot, 146, x.data(), h.data(), exc.data(), &d, v.data(), 0),
              StatusRangeError);
    EXPECT_EQ(G729ClosedLoopPitchRange_Dispatch.CallSlot(slot, 17, x.data(), h.data(), exc.data(), 0, &d),
              StatusRangeError);
    EXPECT_EQ(G729ClosedLoopPitchRange_Dispatch.CallSlot(slot, 40, x.data(), h.data(), exc.data(), 2, &d),
              StatusRangeError);
  }
}

// The interpolation of the two processor bodies at every fraction, and the
// lag selections of each build over ranges with ties, flat and full-scale
// correlations, both subframes.
TEST(ClosedLoopVariants, LagSelectionsMatchGenericInEveryBuild) {
  testing::Random r(109);
  using Interp = int16_t (*)(const int16_t*, int32_t);
  struct Body {
    int32_t slot;  // the lowest level that runs it
    Interp interpolate;
  };
  const Body interps[] = {{kSlotSse2, &G729InterpolateCorrelation_SSE2},
                          {kSlotSsse3, &G729InterpolateCorrelation_SSSE3}};
  for (int round = 0; round < 2000; ++round) {
    // Interpolation is centred on corr + 5, which leaves 5 values before the centre and 12 after
    // it.
    int16_t corr[18];
    for (auto& v : corr) {
      // Values within 3 of zero produce many ties, where the order of comparison decides the lag.
      // The full-scale kind picks either extreme at random.
      v = round % 4 == 0   ? static_cast<int16_t>(r.Range(-3, 3))
          : round % 4 == 1 ? static_cast<int16_t>(r.Range(0, 1) ? 32767 : -32768)
                           : r.Sample();
    }
    for (int32_t f = -2; f <= 2; ++f) {
      const int16_t want = G729InterpolateCorrelation(corr + 5, f);
      for (const Body& g : interps) {
        // These are single functions and not per-slot tables, so each must be skipped on a host
        // below its level; calling it would run unsupported instructions.
        if (g.slot > HostMaxDispatchIndex()) continue;
        ASSERT_EQ(g.interpolate(corr + 5, f), want) << DispatchSlotName(g.slot) << " f " << f << " round " << round;
      }
    }
    const int32_t tMin = static_cast<int32_t>(r.Range(20, 134));
    // The span is 9 in odd rounds and 6 in even ones, so the small tied values come with 6, the
    // full-scale ones with 9 and the random samples with both.
    const int32_t tMax = tMin + (round % 2 ? 9 : 6);
    const int32_t flag = static_cast<int32_t>(r.Range(0, 1));
    // 9 is a common preset for all outputs, so one that a build fails to write differs from the
    // generic result unless that is 9 too.
    int32_t wantFrac = 9, wantLag = 9, wantRestrictedFrac = 9, wantRestrictedLag = 9;
    G729ClosedLoopLagSelect(corr, flag, tMin, tMax, &wantFrac, &wantLag);
    G729RestrictedLagSelect(corr, tMin, tMax, &wantRestrictedFrac, &wantRestrictedLag);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      int32_t frac = 9, lag = 9, rFrac = 9, rLag = 9;
      kClosedLoopLagSelectBuilds[slot](corr, flag, tMin, tMax, &frac, &lag);
      kRestrictedLagSelectBuilds[slot](corr, tMin, tMax, &rFrac, &rLag);
      ASSERT_EQ(frac, wantFrac) << DispatchSlotName(slot) << " round " << round;
      ASSERT_EQ(lag, wantLag) << DispatchSlotName(slot) << " round " << round;
      ASSERT_EQ(rFrac, wantRestrictedFrac) << DispatchSlotName(slot) << " round " << round;
      ASSERT_EQ(rLag, wantRestrictedLag) << DispatchSlotName(slot) << " round " << round;
    }
  }
}

// The fixed-shift updates of the SSE4.1 and AVX blocks against the generic
// update, on the host's blocks: full-scale taps and samples (products that
// saturate after the shift, sums that saturate), the excitation sample with
// high bits that do not count, and s at every alignment of its elements.
TEST(ClosedLoopVariants, FixedShiftUpdatesMatchTheGenericUpdate) {
  using UpdateFn = void (*)(const int16_t*, int16_t*, int32_t);
  // The shift is built into each update, so it is listed here only to give the generic update the
  // same shift and the matching shift - 12 for the first sample.
  struct Kernel {
    int32_t slot;
    UpdateFn update;
    int32_t shift;
  };
  const Kernel kernels[] = {{kSlotSse41, &G729ExcitationUpdate40Shift13_SSE41, 13},
                            {kSlotSse41, &G729ExcitationUpdate40Shift15_SSE41, 15},
                            {kSlotAvx, &G729ExcitationUpdate40Shift13_AVX, 13},
                            {kSlotAvx, &G729ExcitationUpdate40Shift15_AVX, 15}};
  testing::Random r(61);
  for (const Kernel& k : kernels) {
    if (k.slot > HostMaxDispatchIndex()) continue;
    // The worked values: the first sample is e >> (shift - 12), h[0] is never
    // read, and the rest move up by one with the saturated terms added.
    std::vector<int16_t> h(40, -32768), s(48, 0x5A5A);
    // The 40 samples sit in the middle of 48, with four pattern elements on either side that must
    // survive.
    for (int32_t j = 0; j < 40; ++j) s[4 + j] = static_cast<int16_t>(j % 2 ? 32767 : -32768);
    std::vector<int16_t> want(s);
    k.update(h.data(), s.data() + 4, -32768);
    G729ExcitationUpdate(h.data(), want.data() + 4, 40, -32768, k.shift, k.shift - 12);
    // The first sample is -32768 >> 1 = -16384 for shift 13 and -32768 >> 3 = -4096 for shift 15.
    EXPECT_EQ(s[4], k.shift == 13 ? -16384 : -4096) << DispatchSlotName(k.slot);
    // (-32768)^2 >> 13 is 131072 and >> 15 is 32768: both saturate to 32767.
    EXPECT_EQ(s[5], -1) << DispatchSlotName(k.slot);
    // Here the old 32767 moves up and gains 32767, so the sum saturates; in s[5] the old -32768
    // gained 32767, leaving -1.
    EXPECT_EQ(s[6], 32767) << DispatchSlotName(k.slot);
    EXPECT_EQ(s, want) << DispatchSlotName(k.slot) << " shift " << k.shift;
    for (int round = 0; round < 200; ++round) {
      Fill(r, round % 4, h.data(), 40);
      // Offsets 0 to 7 cover each position of a 16-bit element in a 16-byte block. The samples end
      // at 47 at the latest, so at least one pattern element remains behind them.
      const int32_t at = round % 8;
      std::vector<int16_t> got(48, 0x5A5A);
      Fill(r, (round / 4) % 4, got.data() + at, 40);
      std::vector<int16_t> expected(got);
      int32_t e = r.Sample();
      // Keeps the low half and replaces the high half: -2 becomes 0x7FFFFFFE, whose low 16 bits
      // still read as -2.
      if (round % 3 == 0) e = static_cast<int32_t>(static_cast<uint32_t>(e & 0xFFFF) | 0x7FFF0000u);
      // A zero excitation adds nothing, so s just moves up by one and starts with 0.
      if (round % 7 == 0) e = 0;
      k.update(h.data(), got.data() + at, e);
      G729ExcitationUpdate(h.data(), expected.data() + at, 40, e, k.shift, k.shift - 12);
      ASSERT_EQ(got, expected) << DispatchSlotName(k.slot) << " shift " << k.shift << " round "
                               << round;
    }
  }
}

}  // namespace
}  // namespace g729
