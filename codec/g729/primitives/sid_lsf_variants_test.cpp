// Processor builds of the comfort-noise LSF quantiser's steps (weighting,
// first-stage candidates, second-stage choice) against the generic steps in
// every build the host runs: ordered and disordered frequencies, full-scale
// targets and residuals (the distances reach their cap), zero and negative
// weights (every score ties).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/primitives/sid_lsf_variants.h"
#include "codec/g729/testing/equivalence.h"
#include "codec/g729/testing/slot_sharing.h"

namespace g729 {
namespace {

TEST(SidLsfVariants, EverySlotHasItsOwnBuild) {
  EXPECT_EQ(kSidLsfWeightsBuilds[0], &G729SidLsfWeights);
  testing::ExpectSlotSharing(kSidLsfWeightsBuilds, "kSidLsfWeightsBuilds");
  testing::ExpectSlotSharing(kSidLsfStage1Builds, "kSidLsfStage1Builds");
  testing::ExpectSlotSharing(kSidLsfStage2Builds, "kSidLsfStage2Builds");
}

// Kinds of 16-bit vectors: random, all -32768, all 32767, alternating
// extremes, rising frequencies, all zero.
void Fill(testing::Random& r, int kind, int16_t* v, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    v[i] = kind == 0   ? r.Sample()
           : kind == 1 ? int16_t{-32768}
           : kind == 2 ? int16_t{32767}
           : kind == 3 ? static_cast<int16_t>(i % 2 ? 32767 : -32768)
           : kind == 4 ? static_cast<int16_t>(r.Range(0, 25736))
                       : int16_t{0};
  }
  if (kind == 4) std::sort(v, v + n);
}

TEST(SidLsfVariants, WeightsMatchTheGenericStepInEveryBuild) {
  testing::Random r(67);
  for (int round = 0; round < 3000; ++round) {
    int16_t lsf[kLpcOrder];
    Fill(r, round % 6, lsf, kLpcOrder);
    if (round % 6 == 4 && round % 4 == 0) {
      // Close neighbours: small gaps give the largest weights.
      for (int32_t j = 1; j < kLpcOrder; ++j) lsf[j] = static_cast<int16_t>(lsf[j - 1] + r.Range(0, 40));
    }
    int16_t want[kLpcOrder];
    G729LspQuantStep(lsf, want);
    for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
      int16_t got[kLpcOrder];
      kSidLsfWeightsBuilds[slot](lsf, got);
      ASSERT_EQ(0, std::memcmp(got, want, sizeof got)) << DispatchSlotName(slot) << " round " << round;
    }
  }
}

bool SameCandidates(const SidCandidate* a, const SidCandidate* b) {
  for (int32_t q = 0; q < kSidCandidates; ++q) {
    if (a[q].predictor != b[q].predictor || a[q].first != b[q].first) return false;
    if (std::memcmp(a[q].residual, b[q].residual, sizeof a[q].residual) != 0) return false;
  }
  return true;
}

TEST(SidLsfVariants, StageSearchesMatchGenericInEveryBuild) {
  testing::Random r(71);
  for (int round = 0; round < 1500; ++round) {
    int16_t target[kLspPredictorSets][kLpcOrder];
    Fill(r, round % 6, target[0], kLpcOrder);
    Fill(r, (round / 6) % 6, target[1], kLpcOrder);
    SidCandidate want[kSidCandidates];
    G729SidLsfStage1Search(target, want);
    int16_t w[kLpcOrder];
    Fill(r, (round / 36) % 6, w, kLpcOrder);
    int16_t wantChosen = -1, wantSecond = -1;
    G729SidLsfStage2Search(want, w, &wantChosen, &wantSecond);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      SidCandidate got[kSidCandidates];
      kSidLsfStage1Builds[slot](target, got);
      ASSERT_TRUE(SameCandidates(got, want)) << DispatchSlotName(slot) << " round " << round;
      int16_t chosen = -1, second = -1;
      kSidLsfStage2Builds[slot](want, w, &chosen, &second);
      ASSERT_EQ(chosen, wantChosen) << DispatchSlotName(slot) << " round " << round;
      ASSERT_EQ(second, wantSecond) << DispatchSlotName(slot) << " round " << round;
    }
  }
}

// Residuals and weights of every kind straight into the second stage,
// including candidates that repeat (equal scores across candidates).
TEST(SidLsfVariants, SecondStageMatchesGenericOnRawCandidates) {
  testing::Random r(73);
  for (int round = 0; round < 1500; ++round) {
    SidCandidate cands[kSidCandidates];
    for (int32_t q = 0; q < kSidCandidates; ++q) {
      cands[q].predictor = static_cast<int16_t>(r.Range(0, 1));
      cands[q].first = static_cast<int16_t>(r.Range(0, kSidCodebook1Size - 1));
      Fill(r, (round + q) % 6, cands[q].residual, kLpcOrder);
    }
    if (round % 5 == 0) cands[3] = cands[1];
    int16_t w[kLpcOrder];
    Fill(r, (round / 6) % 6, w, kLpcOrder);
    int16_t wantChosen = -1, wantSecond = -1;
    G729SidLsfStage2Search(cands, w, &wantChosen, &wantSecond);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      int16_t chosen = -1, second = -1;
      kSidLsfStage2Builds[slot](cands, w, &chosen, &second);
      ASSERT_EQ(chosen, wantChosen) << DispatchSlotName(slot) << " round " << round;
      ASSERT_EQ(second, wantSecond) << DispatchSlotName(slot) << " round " << round;
    }
  }
}

// With zero weights every second-stage score is 0: the first candidate and
// pair win in every build.
TEST(SidLsfVariants, AllTiedSecondStagePicksTheFirst) {
  SidCandidate cands[kSidCandidates] = {};
  const int16_t w[kLpcOrder] = {};
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    int16_t chosen = -1, second = -1;
    kSidLsfStage2Builds[slot](cands, w, &chosen, &second);
    EXPECT_EQ(chosen, 0) << DispatchSlotName(slot);
    EXPECT_EQ(second, 0) << DispatchSlotName(slot);
  }
}

}  // namespace
}  // namespace g729
