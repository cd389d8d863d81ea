// Processor builds of the predictor target and the LSF composition, and of
// the rows built on them (the residual after an erased frame, the
// comfort-noise LSF quantiser and decoder), against the generic bodies in
// every slot the host runs: full-scale memories and frequencies (the 32-bit
// sums wrap, the targets saturate), every index, argument errors.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <cstring>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/kernels/lsp_search_variants.h"
#include "codec/g729/primitives/lpc_analysis_variants.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/tables_lsp.h"
#include "codec/g729/testing/equivalence.h"
#include "codec/g729/testing/slot_sharing.h"

namespace g729 {
namespace {

TEST(LsfStepVariants, EverySlotHasItsOwnBody) {
  testing::ExpectRowSharing(G729LspResidual_Dispatch);
  testing::ExpectRowSharing(G729QuantizeSidLsf_Dispatch);
  testing::ExpectRowSharing(G729DecodeSidLsf_Dispatch);
  testing::ExpectSlotSharing(kLspMaPredictBuilds, "kLspMaPredictBuilds");
  testing::ExpectSlotSharing(kComposeLsfBuilds, "kComposeLsfBuilds");
  testing::ExpectSlotSharing(kLspExpandBuilds, "kLspExpandBuilds");
  testing::ExpectSlotSharing(kLspToLsfForSearchBuilds, "kLspToLsfForSearchBuilds");
}

// The frequencies the quantiser searches: every LSP value in every place of
// the ten, each build against the generic arc cosine, and the two ends.
TEST(LsfStepVariants, SearchFrequenciesMatchGenericInEveryBuildForEveryPair) {
  // The windows of ten consecutive values cover the whole int16_t range. The last one starts at
  // 32762, so its final four places, 32768 to 32771, are folded to -32768 to -32765 below.
  for (int32_t first = -32768; first <= 32767; first += kLpcOrder) {
    int16_t lsp[kLpcOrder];
    for (int32_t i = 0; i < kLpcOrder; ++i) {
      lsp[i] = static_cast<int16_t>(first + i > 32767 ? first + i - 65536 : first + i);
    }
    int16_t want[kLpcOrder];
    G729LspToLsfForSearch(lsp, want);
    // Slot 0 is left out because the reference comes from the generic body; the upper bound keeps
    // to builds whose instructions the host can run.
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      int16_t got[kLpcOrder];
      kLspToLsfForSearchBuilds[slot](lsp, got);
      ASSERT_EQ(0, std::memcmp(got, want, sizeof got)) << DispatchSlotName(slot) << " from " << first;
    }
  }
  // The same when the processor rounds toward zero (a host program may set
  // another rounding mode): the nearest step is still found.
  ASSERT_EQ(std::fesetround(FE_TOWARDZERO), 0);
  // A sample is enough here: one window in seven, with the bound set so that no value passes 32767
  // and needs folding.
  for (int32_t first = -32768; first <= 32767 - kLpcOrder; first += 7 * kLpcOrder) {
    int16_t lsp[kLpcOrder];
    for (int32_t i = 0; i < kLpcOrder; ++i) lsp[i] = static_cast<int16_t>(first + i);
    int16_t want[kLpcOrder];
    G729LspToLsfForSearch(lsp, want);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      int16_t got[kLpcOrder];
      kLspToLsfForSearchBuilds[slot](lsp, got);
      // EXPECT rather than ASSERT: a failed ASSERT would leave the test at once, with the rounding
      // mode still toward zero for whatever runs next.
      EXPECT_EQ(0, std::memcmp(got, want, sizeof got)) << DispatchSlotName(slot) << " from " << first;
    }
  }
  ASSERT_EQ(std::fesetround(FE_TONEAREST), 0);
  // These values are fixed, so slot 0 is tested too and not just used as the reference. The
  // results are angles in Q13: 0 gives pi/2 = 12868, -32768 gives pi = 25736, and 16384, a cosine
  // of one half, gives pi/3 = 8578.6, rounded to 8579.
  const int16_t ends[kLpcOrder] = {32767, 32766, 16384, 16383, 0, -1, -16384, -16385, -32767, -32768};
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    int16_t got[kLpcOrder];
    kLspToLsfForSearchBuilds[slot](ends, got);
    const int16_t want[kLpcOrder] = {64, 91, 8579, 8579, 12868, 12868, 17157, 17158, 25672, 25736};
    EXPECT_EQ(0, std::memcmp(got, want, sizeof got)) << DispatchSlotName(slot);
  }
}

// The target's products stay exact in 32 bits only for the inverse sums the
// tables hold: all positive and below 2^15.
TEST(LsfStepVariants, InverseSumsArePositive) {
  for (int32_t p = 0; p < kLspPredictorSets; ++p) {
    for (int32_t j = 0; j < kLpcOrder; ++j) {
      // The upper bound needs no check, since an int16_t cannot reach 2^15; only the sign can go
      // wrong.
      EXPECT_GT(G729LspMaPredictorSumInverse[p][j], 0);
      EXPECT_GT(G729SidMaPredictorSumInverse[p][j], 0);
    }
  }
}

// Kind 0 is random samples, 1 and 2 are constant runs at the two ends of int16_t, 3 alternates
// between those ends, and any other kind gives random frequencies from 0 to 25736, which is pi in
// Q13.
void Fill(testing::Random& r, int kind, int16_t* v, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    v[i] = kind == 0   ? r.Sample()
           : kind == 1 ? int16_t{-32768}
           : kind == 2 ? int16_t{32767}
           : kind == 3 ? static_cast<int16_t>(i % 2 ? 32767 : -32768)
                       : static_cast<int16_t>(r.Range(0, 25736));
  }
}

// The spacing step on rising vectors with some pairs closer than the gap
// (one close pair, a run of them, none), on full-scale and random ones (the
// halved differences wrap), for both gaps and every range of pairs.
TEST(LsfStepVariants, SpacingStepMatchesGenericInEveryBuild) {
  testing::Random r(61);
  // The end is exclusive and a pair is named by its upper index, so {1, 10} takes all nine pairs,
  // {1, 2} only the first, and {5, 5} none: a build must then leave the vector untouched.
  struct Range {
    int32_t start, end;
  } const ranges[] = {{1, 10}, {5, 5}, {1, 5}, {5, 10}, {2, 9}, {1, 2}};
  for (int round = 0; round < 600; ++round) {
    int16_t v[kLpcOrder];
    // Kinds 0 to 4 are those of Fill; 5 to 7 are the rising vectors built below.
    const int kind = round % 8;
    if (kind < 5) {
      Fill(r, kind, v, kLpcOrder);
    } else {
      // Rising: kind 5 far apart, 6 one close pair, 7 gaps of 0..12.
      int32_t at = r.Range(0, 2000);
      for (int32_t i = 0; i < kLpcOrder; ++i) {
        v[i] = static_cast<int16_t>(at);
        // The last element is at most 2000 + 9 * 2000 = 20000, so the rising vectors never wrap.
        // Steps of 0 to 12 fall on both sides of the two gaps, 5 and 10.
        at += kind == 5 ? r.Range(20, 2000) : kind == 7 ? r.Range(0, 12) : r.Range(20, 2000);
      }
      if (kind == 6) {
        // Starting at 1 keeps v[j - 1] inside the vector. Lowering v[j] to at most 9 above its
        // neighbour makes that pair too close for gap 10 and only widens the distance to the next
        // element.
        const int32_t j = r.Range(1, kLpcOrder - 1);
        v[j] = static_cast<int16_t>(v[j - 1] + r.Range(0, 9));
      }
    }
    for (const int32_t gap : {10, 5}) {
      for (const Range& range : ranges) {
        int16_t want[kLpcOrder];
        // The step works in place, so the reference and every build each start from a fresh copy
        // of v.
        std::memcpy(want, v, sizeof want);
        G729LspExpand(want, gap, range.start, range.end);
        for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
          int16_t got[kLpcOrder];
          std::memcpy(got, v, sizeof got);
          kLspExpandBuilds[slot](got, gap, range.start, range.end);
          ASSERT_EQ(0, std::memcmp(got, want, sizeof got))
              << DispatchSlotName(slot) << " round " << round << " gap " << gap;
        }
      }
    }
  }
}

TEST(LsfStepVariants, TargetAndCompositionMatchGenericInEveryBuild) {
  testing::Random r(59);
  for (int round = 0; round < 400; ++round) {
    G729LsfPredictorMemory memory;
    // The four rows of ten are filled as one run of 40 values.
    Fill(r, round % 5, &memory.rows[0][0], 40);
    int16_t lsf[kLpcOrder], code[kLpcOrder];
    // The kinds are the base-5 digits of round, so 125 rounds go through every mix of memory,
    // frequencies and code vector. Round 7, for example, has memory kind 2, frequency kind 1 and
    // code kind 0.
    Fill(r, (round / 5) % 5, lsf, kLpcOrder);
    Fill(r, (round / 25) % 5, code, kLpcOrder);
    for (int32_t set = 0; set < kLspPredictorSets; ++set) {
      // The speech and comfort-noise tables take turns. As 2 and 125 share no factor, 250 rounds
      // meet every mix of kinds with both table families, well within the 400.
      const bool sid = round % 2 == 1;
      const auto* predictor = sid ? G729SidMaPredictor[set] : G729LspMaPredictor[set];
      const int16_t* inverse = sid ? G729SidMaPredictorSumInverse[set] : G729LspMaPredictorSumInverse[set];
      const int16_t* sum = sid ? G729SidMaPredictorSum[set] : G729LspMaPredictorSum[set];
      int16_t want[kLpcOrder];
      G729LspMaPredict(lsf, want, predictor, memory.rows, inverse);
      // The composition shifts the memory it is given, so the reference and each build get their
      // own copy and the original serves every slot.
      G729LsfPredictorMemory wantMemory = memory;
      int16_t wantLsf[kLpcOrder];
      const int32_t status = G729ComposeLsf(predictor, sum, code, &wantMemory, wantLsf);
      for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
        int16_t got[kLpcOrder];
        kLspMaPredictBuilds[slot](lsf, got, predictor, memory.rows, inverse);
        ASSERT_EQ(0, std::memcmp(got, want, sizeof got)) << DispatchSlotName(slot) << " round " << round;
        G729LsfPredictorMemory m = memory;
        int16_t out[kLpcOrder];
        // The status is compared too, since it tells which clamps took effect; a build could reach
        // the same values and report them differently.
        ASSERT_EQ(kComposeLsfBuilds[slot](predictor, sum, code, &m, out), status);
        ASSERT_EQ(0, std::memcmp(out, wantLsf, sizeof out)) << DispatchSlotName(slot);
        ASSERT_EQ(0, std::memcmp(&m, &wantMemory, sizeof m)) << DispatchSlotName(slot);
      }
    }
  }
}

TEST(LsfStepVariants, ResidualAndComfortNoiseLsfMatchGenericInEverySlot) {
  testing::Random r(61);
  for (int round = 0; round < 200; ++round) {
    G729LsfPredictorMemory memory;
    Fill(r, round % 5, &memory.rows[0][0], 40);
    int16_t lsf[kLpcOrder];
    Fill(r, (round / 5) % 5, lsf, kLpcOrder);
    // Only 0 and 1 are valid sets. Every seventh round adds 65536, so that a build which cut the
    // index to 16 bits would take 65536 for 0 and accept what the generic body refuses.
    const int32_t predictor = static_cast<int32_t>(r.Range(-1, 2)) + (round % 7 == 0 ? 65536 : 0);
    // The ranges start at -1, below any table row, so error statuses are compared along with real
    // decodes.
    const G729SidLsfIndices indices{static_cast<int16_t>(r.Range(-1, 2)),
                                    static_cast<int16_t>(r.Range(-1, 32)),
                                    static_cast<int16_t>(r.Range(-1, 16))};
    // Each of the three functions is given its own copy of the memory, so that an update by one
    // cannot feed into another's reference.
    G729LsfPredictorMemory wantResidual = memory, wantQuantized = memory, wantDecoded = memory;
    const int32_t residualStatus = G729LspResidual(predictor, &wantResidual, lsf);
    // The outputs are cleared here and in the slot loop because they are compared even when a call
    // is refused; otherwise the comparison would read indeterminate values.
    int16_t wantLsfq[kLpcOrder] = {}, wantDecodedLsf[kLpcOrder] = {};
    G729SidLsfIndices wantIndices{};
    const int32_t quantizeStatus = G729QuantizeSidLsf(lsf, &wantQuantized, wantLsfq, &wantIndices);
    const int32_t decodeStatus = G729DecodeSidLsf(&indices, &wantDecoded, wantDecodedLsf);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      G729LsfPredictorMemory m1 = memory, m2 = memory, m3 = memory;
      ASSERT_EQ(G729LspResidual_Dispatch.CallSlot(slot, predictor, &m1, lsf), residualStatus);
      EXPECT_EQ(0, std::memcmp(&m1, &wantResidual, sizeof m1)) << DispatchSlotName(slot);
      int16_t lsfq[kLpcOrder] = {}, decoded[kLpcOrder] = {};
      G729SidLsfIndices found{};
      ASSERT_EQ(G729QuantizeSidLsf_Dispatch.CallSlot(slot, lsf, &m2, lsfq, &found), quantizeStatus);
      EXPECT_EQ(0, std::memcmp(lsfq, wantLsfq, sizeof lsfq)) << DispatchSlotName(slot);
      EXPECT_EQ(0, std::memcmp(&found, &wantIndices, sizeof found)) << DispatchSlotName(slot);
      EXPECT_EQ(0, std::memcmp(&m2, &wantQuantized, sizeof m2)) << DispatchSlotName(slot);
      ASSERT_EQ(G729DecodeSidLsf_Dispatch.CallSlot(slot, &indices, &m3, decoded), decodeStatus);
      EXPECT_EQ(0, std::memcmp(decoded, wantDecodedLsf, sizeof decoded)) << DispatchSlotName(slot);
      EXPECT_EQ(0, std::memcmp(&m3, &wantDecoded, sizeof m3)) << DispatchSlotName(slot);
    }
  }
  G729LsfPredictorMemory m{};
  int16_t v[kLpcOrder] = {};
  G729SidLsfIndices idx{};
  // The argument errors have fixed expected statuses, so this loop includes slot 0. Each call has
  // a single bad argument: 2 is the first predictor set past the table, and the other calls pass
  // one null pointer.
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    EXPECT_EQ(G729LspResidual_Dispatch.CallSlot(slot, 0, nullptr, v), StatusNullPointer);
    EXPECT_EQ(G729LspResidual_Dispatch.CallSlot(slot, 2, &m, v), StatusOutOfRange);
    EXPECT_EQ(G729QuantizeSidLsf_Dispatch.CallSlot(slot, v, &m, v, nullptr), StatusNullPointer);
    EXPECT_EQ(G729DecodeSidLsf_Dispatch.CallSlot(slot, &idx, &m, nullptr), StatusNullPointer);
  }
}

}  // namespace
}  // namespace g729
