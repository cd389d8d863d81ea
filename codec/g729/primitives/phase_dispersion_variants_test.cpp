// Processor builds of the phase dispersion and its circular convolution
// against the generic ones in every slot the host runs: runs of subframes
// through every mode change (onsets, low-gain histories, the one-step limit),
// sparse and dense code vectors with full-scale pulses at every position,
// a corrupt mode and missing arguments.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/gain_decode_variants.h"
#include "codec/g729/primitives/phase_dispersion.h"
#include "codec/g729/primitives/tables_multirate.h"
#include "codec/g729/testing/equivalence.h"
#include "codec/g729/testing/slot_sharing.h"

namespace g729 {
namespace {

TEST(PhaseDispersionVariants, EverySlotHasItsOwnBody) {
  testing::ExpectRowSharing(G729PhaseDispersion_Dispatch);
}

TEST(PhaseDispersionVariants, ConvolutionMatchesGenericInEveryBuild) {
  using Fn = void (*)(const int16_t*, const int16_t*, int16_t*);
  // Entry i belongs to slot i + 1, because the loop below calls builds[slot - 1]; the generic body
  // has no entry, as it supplies the expected result. A new build has to be added at the position
  // of its slot number.
  const Fn builds[] = {&G729DispersePulses_SSE2, &G729DispersePulses_SSE3,
                       &G729DispersePulses_SSSE3, &G729DispersePulses_SSE41,
                       &G729DispersePulses_AVX};
  testing::Random r(73);
  std::vector<std::vector<int16_t>> responses;
  for (int m = 0; m < 3; ++m) responses.emplace_back(G729DispersionResponse[m], G729DispersionResponse[m] + 40);
  // Paired with a pulse of -32768 this response gives the product 2^30, and 2^30 >> 15 is 32768,
  // one more than int16_t holds. The three table responses are joined by this one to compare the
  // builds at that extreme.
  responses.push_back(std::vector<int16_t>(40, -32768));
  for (const auto& h : responses) {
    for (int round = 0; round < 200; ++round) {
      int16_t pulses[40] = {}, start[40];
      // Cycles through 0 to 40 pulses, so rounds 0, 41, 82 and so on run on an empty vector.
      // Positions may repeat and a later pulse then replaces an earlier one, so count is only an
      // upper limit.
      const int count = round % 41;
      for (int k = 0; k < count; ++k) {
        const int16_t a = round % 3 == 0 ? int16_t{-32768} : r.Sample();
        pulses[r.Range(0, 39)] = a;
      }
      // Odd rounds start from noise and even ones from zeros. Generic and processor builds get the
      // same start, so a build that treats the previous contents of the destination differently
      // fails the comparison.
      for (auto& v : start) v = round % 2 ? r.Sample() : int16_t{0};
      int16_t want[40];
      std::memcpy(want, start, sizeof want);
      G729DispersePulses(pulses, h.data(), want);
      for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {  // builds[slot - 1]
        int16_t got[40];
        std::memcpy(got, start, sizeof got);
        builds[slot - 1](pulses, h.data(), got);
        ASSERT_EQ(0, std::memcmp(got, want, sizeof got)) << DispatchSlotName(slot) << " round " << round;
      }
    }
  }
}

TEST(PhaseDispersionVariants, SubframeRunsMatchGenericInEverySlot) {
  testing::Random r(79);
  for (int run = 0; run < 20; ++run) {
    G729PhaseDispersionState want{};
    // Each slot carries its own state through the 30 subframes, so a wrong state update also shows
    // in later outputs. got[0] stays unused because want is the state of the generic run.
    std::vector<G729PhaseDispersionState> got(kDispatchSlots, want);
    for (int sub = 0; sub < 30; ++sub) {
      int16_t x[40], c[40] = {};
      for (auto& v : x) v = run % 4 == 0 ? int16_t{32767} : r.Sample();
      const int pulses = static_cast<int>(r.Range(0, sub % 5 == 0 ? 40 : 4));
      for (int k = 0; k < pulses; ++k) {
        c[r.Range(0, 39)] = static_cast<int16_t>(r.Range(0, 3) == 0 ? -32768 : r.Range(-8192, 8192));
      }
      // About one draw in five spans the whole int16_t range, negative gains included; the others
      // stay within 0..3000.
      const int16_t fixedGain = static_cast<int16_t>(r.Range(0, 4) == 0 ? r.Range(-32768, 32767) : r.Range(0, 3000));
      const int16_t pitchGain = static_cast<int16_t>(r.Range(0, 20000));
      int16_t wantOut[40], wantC[40];
      std::memcpy(wantC, c, sizeof c);
      const int32_t status = G729PhaseDispersion(x, wantOut, fixedGain, pitchGain, wantC, &want);
      for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
        int16_t out[40], cc[40];
        std::memcpy(cc, c, sizeof c);
        ASSERT_EQ(G729PhaseDispersion_Dispatch.CallSlot(slot, x, out, fixedGain, pitchGain, cc, &got[slot]),
                  status);
        ASSERT_EQ(0, std::memcmp(out, wantOut, sizeof out)) << DispatchSlotName(slot) << " run " << run << " sub " << sub;
        ASSERT_EQ(0, std::memcmp(cc, wantC, sizeof cc)) << DispatchSlotName(slot);
        // The state is nine int16_t fields without padding, so comparing its bytes compares
        // exactly its fields.
        ASSERT_EQ(0, std::memcmp(&got[slot], &want, sizeof want)) << DispatchSlotName(slot);
      }
    }
  }
  int16_t x[40] = {}, out[40], c[40] = {};
  G729PhaseDispersionState corrupt{};
  corrupt.mode = 3;
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    G729PhaseDispersionState s = corrupt;
    EXPECT_EQ(G729PhaseDispersion_Dispatch.CallSlot(slot, x, out, 1, 1, c, &s), StatusOutOfRange);
    EXPECT_EQ(0, std::memcmp(&s, &corrupt, sizeof s));
    // The mode of s is still 3 here, so the expected status also fixes the order of the checks:
    // missing pointers are reported before a corrupt mode.
    EXPECT_EQ(G729PhaseDispersion_Dispatch.CallSlot(slot, nullptr, out, 1, 1, c, &s), StatusNullPointer);
    EXPECT_EQ(G729PhaseDispersion_Dispatch.CallSlot(slot, x, out, 1, 1, nullptr, &s), StatusNullPointer);
  }
}

}  // namespace
}  // namespace g729
