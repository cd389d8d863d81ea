// Which processor level's builds a primitive's slot runs. Every build gives
// the same values, so a slot that called another level's build (or the build
// of the process-wide dispatch index) would pass every equivalence test; here
// the builds note their level (build_trace.h) and each slot must have run its
// own level's builds only, whatever slot the process dispatches to.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "codec/g729/build_trace.h"
#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/multirate_codebook_search.h"
#include "codec/g729/primitives/pitch_search.h"
#include "codec/g729/tables_lsp.h"
#include "codec/g729/testing/forced_slot.h"

namespace g729 {
namespace {

// Names a build for failure messages only. The switch has no default, so a compiler that warns
// about unhandled enumerators can point out a build added without a name.
const char* BuildName(TracedBuild build) {
  switch (build) {
    case TracedBuild::LspMaPredict: return "LspMaPredict";
    case TracedBuild::ComposeLsf: return "ComposeLsf";
    case TracedBuild::DecodeLsf: return "DecodeLsf";
    case TracedBuild::LspExpand: return "LspExpand";
    case TracedBuild::InvSqrt32: return "InvSqrt32";
    case TracedBuild::SignSplit: return "SignSplit";
    case TracedBuild::LspPolynomials: return "LspPolynomials";
    case TracedBuild::Convert32To16: return "Convert32To16";
    case TracedBuild::kCount: break;
  }
  return "?";
}

// `calls` calls of `build` at `level` (any number when calls < 0, but at
// least one) and none at any other level.
void ExpectOnlyLevel(const BuildTrace& trace, TracedBuild build, int32_t level, int32_t calls = -1) {
  // With slot 2 and six expected calls, level 2 must show 6 and every other level 0. Checking the
  // other levels is what catches a primitive that mixes its own builds with another level's.
  for (int32_t other = 0; other < kDispatchSlots; ++other) {
    const std::string what = std::string(BuildName(build)) + " at level " + DispatchSlotName(other) +
                             " from slot " + DispatchSlotName(level);
    if (other != level) {
      EXPECT_EQ(trace.Of(build, other), 0) << what;
    } else if (calls < 0) {
      EXPECT_GT(trace.Of(build, other), 0) << what;
    } else {
      EXPECT_EQ(trace.Of(build, other), calls) << what;
    }
  }
}

// For builds that a primitive must not reach at all, its own level included.
void ExpectNoLevel(const BuildTrace& trace, TracedBuild build) {
  for (int32_t level = 0; level < kDispatchSlots; ++level) {
    EXPECT_EQ(trace.Of(build, level), 0) << BuildName(build) << " at level " << DispatchSlotName(level);
  }
}

// Runs `call(slot)` in every slot the host runs with the process dispatching
// to another slot (the highest for the generic slot, the generic one for the
// others), and hands the calls each made to `check(slot, trace)`.
template <typename Call, typename Check>
void InEverySlot(Call call, Check check) {
  // On a host with the generic slot alone no second slot exists to dispatch to, so a call to the
  // wrong level could not show.
  if (HostMaxDispatchIndex() < kSlotSse2) GTEST_SKIP() << "the host runs the generic slot only";
  ForcedSlot restore;
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    // A primitive in slot 1 that asked for the process-wide index would note level 0 here, and the
    // check would fail.
    SetCpuDispatchIndexForTesting(slot == kSlotGeneric ? HostMaxDispatchIndex() : kSlotGeneric);
    BuildTrace trace;
    {
      // The trace is new for each slot and its scope closes before the check, so the counts cover
      // this call alone. A fatal assertion inside the call leaves only the lambda, and the check
      // still runs.
      BuildTraceScope scope(&trace);
      call(slot);
    }
    SCOPED_TRACE(DispatchSlotName(slot));
    check(slot, trace);
  }
}

const int16_t kLsp[kLpcOrder] = {30000, 26000, 21000, 15000, 8000, 0, -8000, -15000, -21000, -26000};

TEST(SlotLevelCalls, LspQuantizerRunsItsLevelsTargetCompositionAndSpacing) {
  InEverySlot(
      [](int32_t slot) {
        G729LsfPredictorMemory memory;
        G729LsfPredictorMemoryReset(&memory);
        int16_t lspq[kLpcOrder], packed[2];
        ASSERT_EQ(G729QuantizeLsp_Dispatch.CallSlot(slot, kLsp, &memory, lspq, packed), StatusOk);
        // The packed words pin the outcome of the search, so the counts below belong to one known
        // result.
        EXPECT_EQ(packed[0], 213);
        EXPECT_EQ(packed[1], 916);
      },
      [](int32_t slot, const BuildTrace& trace) {
        ExpectOnlyLevel(trace, TracedBuild::LspMaPredict, slot, 2);  // one target per set
        ExpectOnlyLevel(trace, TracedBuild::DecodeLsf, slot, 1);
        ExpectOnlyLevel(trace, TracedBuild::ComposeLsf, slot, 1);
        // Two passes for each set's candidate and for the reconstruction.
        ExpectOnlyLevel(trace, TracedBuild::LspExpand, slot, 6);
      });
}

TEST(SlotLevelCalls, LspQuantizerWithStateRunsItsLevelsTargetCompositionAndSpacing) {
  InEverySlot(
      [](int32_t slot) {
        G729LsfPredictorMemory memory;
        G729LsfPredictorMemoryReset(&memory);
        int16_t residual[kLpcOrder], lspq[kLpcOrder], packed[2];
        ASSERT_EQ(G729QuantizeLspWithState_Dispatch.CallSlot(slot, kLsp, &memory, residual, lspq,
                                                             packed),
                  StatusOk);
        EXPECT_EQ(residual[0], 4737);
      },
      [](int32_t slot, const BuildTrace& trace) {
        ExpectOnlyLevel(trace, TracedBuild::LspMaPredict, slot, 2);
        ExpectOnlyLevel(trace, TracedBuild::ComposeLsf, slot, 1);
        // Still four passes for the two candidates and two for the reconstruction, although here
        // the composition is reached without DecodeLsf.
        ExpectOnlyLevel(trace, TracedBuild::LspExpand, slot, 6);
        ExpectNoLevel(trace, TracedBuild::DecodeLsf);  // the memory stays as it was
      });
}

TEST(SlotLevelCalls, LsfDecodingRunsItsLevelsSpacing) {
  InEverySlot(
      [](int32_t slot) {
        G729LsfPredictorMemory memory;
        G729LsfPredictorMemoryReset(&memory);
        const G729LspIndices indices{0, 0, 7, 0};  // the first pair moves apart
        int16_t lsf[kLpcOrder];
        ASSERT_EQ(G729DecodeLsf_Dispatch.CallSlot(slot, &indices, &memory, lsf), StatusOk);
        // The stored pair ends 9 apart (1364 and 1373), so the spacing had an effect on the values
        // and was not merely entered.
        EXPECT_EQ(memory.rows[0][0], 1364);
        EXPECT_EQ(memory.rows[0][1], 1373);
      },
      [](int32_t slot, const BuildTrace& trace) {
        ExpectOnlyLevel(trace, TracedBuild::DecodeLsf, slot, 1);
        ExpectOnlyLevel(trace, TracedBuild::ComposeLsf, slot, 1);
        // Decoding has no candidates to try, so only the two passes of the reconstruction remain
        // of the quantizer's six.
        ExpectOnlyLevel(trace, TracedBuild::LspExpand, slot, 2);
      });
}

TEST(SlotLevelCalls, CodebookVectorRunsTheSpacingOfTheLevelItIsGiven) {
  // This function takes its level as an argument and has no dispatch entry here, so the loop
  // passes each level directly and leaves the process-wide slot alone. It also runs on a host with
  // the generic slot only.
  for (int32_t level = 0; level <= HostMaxDispatchIndex(); ++level) {
    BuildTrace trace;
    int16_t v[kLpcOrder];
    {
      BuildTraceScope scope(&trace);
      ASSERT_EQ(G729LspCodebookVector(1, 0, 0, v, level), StatusOk);
    }
    SCOPED_TRACE(DispatchSlotName(level));
    // The fourth and fifth values come out 9 apart, the same gap as in the decoding test above.
    EXPECT_EQ(v[3], 5751);
    EXPECT_EQ(v[4], 5760);
    ExpectOnlyLevel(trace, TracedBuild::LspExpand, level, 2);
  }
  int16_t v[kLpcOrder];
  // Valid levels run from 0 to kDispatchSlots - 1; these two calls take the nearest values outside
  // that range.
  EXPECT_EQ(G729LspCodebookVector(0, 0, 0, v, kDispatchSlots), StatusOutOfRange);
  EXPECT_EQ(G729LspCodebookVector(0, 0, 0, v, -1), StatusOutOfRange);
}

TEST(SlotLevelCalls, ComfortNoiseLsfRunsItsLevelsSpacingAndComposition) {
  InEverySlot(
      [](int32_t slot) {
        G729LsfPredictorMemory memory;
        G729LsfPredictorMemoryReset(&memory);
        int16_t lsfq[kLpcOrder];
        G729SidLsfIndices indices{};
        ASSERT_EQ(G729QuantizeSidLsf_Dispatch.CallSlot(slot, G729LsfStartVector, &memory, lsfq,
                                                       &indices),
                  StatusOk);
        EXPECT_EQ(indices.first, 13);
        // Decoding uses the indices and the memory left by the quantizer in the same traced call,
        // so the counts checked below are totals over both steps.
        ASSERT_EQ(G729DecodeSidLsf_Dispatch.CallSlot(slot, &indices, &memory, lsfq), StatusOk);
      },
      [](int32_t slot, const BuildTrace& trace) {
        ExpectOnlyLevel(trace, TracedBuild::LspMaPredict, slot, 2);
        ExpectOnlyLevel(trace, TracedBuild::ComposeLsf, slot, 2);
        ExpectOnlyLevel(trace, TracedBuild::LspExpand, slot, 4);
      });
}

TEST(SlotLevelCalls, OpenLoopSearchesRunTheirLevelsInverseSquareRoot) {
  // 143 samples of history come before the 80 current ones, and x points at the first current
  // sample, so the search can read back from it.
  int16_t signal[143 + 80];
  for (int32_t n = 0; n < 223; ++n) {
    // A period of 50 samples.
    const int32_t phase = n % 50;
    // A triangle wave: it rises by 40 from -500 to 460 over phases 0 to 24, then falls from 500 to
    // -460 over phases 25 to 49.
    signal[n] = static_cast<int16_t>(phase < 25 ? 40 * phase - 500 : 1500 - 40 * phase);
  }
  const int16_t* x = signal + 143;
  // The full and the reduced search have the same signature, so one pair of lambdas serves both
  // through a pointer to the entry.
  for (const auto* entry : {&G729OpenLoopPitch_Dispatch, &G729OpenLoopPitchReduced_Dispatch}) {
    InEverySlot(
        [entry, x](int32_t slot) {
          int16_t lag = 0;
          ASSERT_EQ(entry->CallSlot(slot, x, &lag), StatusOk);
          // The lag starts at 0, so this loose bound shows that a result was written; its exact
          // value does not matter for a test of levels.
          EXPECT_GE(lag, 20);
        },
        [](int32_t slot, const BuildTrace& trace) {
          ExpectOnlyLevel(trace, TracedBuild::InvSqrt32, slot, 1);
        });
  }
}

TEST(SlotLevelCalls, RootSearchRunsItsLevelsPolynomialBuilder) {
  // The leading 4096 is 1.0 in Q12.
  const int16_t a[kLpcOrder + 1] = {4096, -3000, 2500, -1200, 800, -400, 300, -200, 100, -50, 20};
  int16_t old[kLpcOrder];
  // The previous LSPs fall evenly from 30000 to -24000, in decreasing order as cosines of rising
  // frequencies.
  for (int32_t i = 0; i < kLpcOrder; ++i) old[i] = static_cast<int16_t>(30000 - 6000 * i);
  for (const auto* entry : {&G729LpcToLsp_Dispatch, &G729LpcToLspReduced_Dispatch}) {
    InEverySlot(
        [entry, &a, &old](int32_t slot) {
          int16_t lsp[kLpcOrder];
          ASSERT_EQ(entry->CallSlot(slot, a, old, lsp), StatusOk);
        },
        [](int32_t slot, const BuildTrace& trace) {
          // One conversion builds the polynomials once, in the full and in the reduced search
          // alike.
          ExpectOnlyLevel(trace, TracedBuild::LspPolynomials, slot, 1);
        });
  }
}

TEST(SlotLevelCalls, TwoPulseSearchRunsItsLevelsSignSplit) {
  int16_t d[40], h[40];
  for (int32_t i = 0; i < 40; ++i) {
    // Values from -4000 to 3999 with both signs present, so the sign split has positive and
    // negative entries to separate.
    d[i] = static_cast<int16_t>((i * 3719) % 8000 - 4000);
    // The response halves at each sample from 4096 down to 32 at index 7 and is zero from there
    // on.
    h[i] = static_cast<int16_t>(i < 8 ? 4096 >> i : 0);
  }
  InEverySlot(
      [&d, &h](int32_t slot) {
        int16_t code[40], y[40], sign = 0, index = 0;
        ASSERT_EQ(G729FixedCodebookSearchMatrix_Dispatch.CallSlot(slot, d, h, code, y, &sign, &index),
                  StatusOk);
      },
      [](int32_t slot, const BuildTrace& trace) {
        ExpectOnlyLevel(trace, TracedBuild::SignSplit, slot, 1);
      });
}

// The five-track search's normalisation rounds its matrix with its own
// level's saturating conversion (once per subframe).
TEST(SlotLevelCalls, TrackSearchNormalisationRunsItsLevelsConversion) {
  int16_t x[40], cn[40], h[40];
  for (int32_t i = 0; i < 40; ++i) {
    x[i] = static_cast<int16_t>((i * 2713) % 9000 - 4500);
    cn[i] = static_cast<int16_t>((i * 1931) % 4000 - 2000);
    // This response holds each value for two samples, from 4096 down to 256 at indices 8 and 9,
    // then is zero.
    h[i] = static_cast<int16_t>(i < 10 ? 4096 >> (i / 2) : 0);
  }
  InEverySlot(
      [&](int32_t slot) {
        int16_t code[40], y[40], words[5];
        ASSERT_EQ(G729FixedCodebookSearchTracks_Dispatch.CallSlot(slot, 0, x, cn, h, code, y, words), StatusOk);
      },
      [](int32_t slot, const BuildTrace& trace) {
        // No count is passed, so at least one conversion at the slot's own level is enough, while
        // a single one at another level fails.
        ExpectOnlyLevel(trace, TracedBuild::Convert32To16, slot);
      });
}

}  // namespace
}  // namespace g729
