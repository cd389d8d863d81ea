// Processor builds of the full-rate algebraic codebook search against the
// generic one in every slot the host runs: matrices of filter-like responses
// and raw full-range ones (the generic sign weighting keeps the low 32 bits of
// every product and its energies wrap; every processor build weights the low
// 16 bits of each entry and saturates the energies, and from SSSE3 on negates
// the square in 16 bits), targets that run many fourth-pulse passes or none,
// every budget from exhausted to fresh, and the worked cases: an all-zero
// target and the tie between the two tracks of the fourth pulse.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/g729/basic_ops.h"
#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/codebook_kernels.h"
#include "codec/g729/kernels/full_search_core.h"
#include "codec/g729/kernels/full_search_variants.h"
#include "codec/g729/primitives/codebook_correlation.h"
#include "codec/g729/primitives/fixed_codebook_search.h"
#include "codec/g729/testing/equivalence.h"
#include "codec/g729/testing/slot_sharing.h"

namespace g729 {
namespace {

TEST(FullSearchVariants, EverySlotHasItsOwnBody) {
  testing::ExpectRowSharing(G729FixedCodebookSearch_Dispatch);
  testing::ExpectSlotSharing(kFixedCodebookSearchKernelBuilds, "kFixedCodebookSearchKernelBuilds");
}

struct Outcome {
  int32_t status;
  int16_t code[40];
  G729CodebookIndices indices;
  int16_t budget;
  G729CorrelationMatrix rr;
};

Outcome Search(int32_t slot, const int16_t* d, const G729CorrelationMatrix& rr, int16_t budget,
            int32_t subframe) {
  Outcome o{};
  o.rr = rr;
  o.budget = budget;
  o.indices = G729CodebookIndices{0x5A5A, 0x5A5A};
  o.status = G729FixedCodebookSearch_Dispatch.CallSlot(slot, d, &o.rr, o.code, &o.indices, &o.budget, subframe);
  return o;
}

void ExpectSame(const Outcome& got, const Outcome& want, int32_t slot, int round) {
  ASSERT_EQ(got.status, want.status) << DispatchSlotName(slot) << " round " << round;
  EXPECT_EQ(0, std::memcmp(got.code, want.code, sizeof got.code)) << DispatchSlotName(slot) << " round " << round;
  EXPECT_EQ(0, std::memcmp(&got.indices, &want.indices, sizeof got.indices)) << DispatchSlotName(slot);
  EXPECT_EQ(got.budget, want.budget) << DispatchSlotName(slot) << " round " << round;
  EXPECT_EQ(0, std::memcmp(&got.rr, &want.rr, sizeof got.rr)) << DispatchSlotName(slot);
}

// The arithmetic of every processor build: the low 16 bits of each cross
// entry meet its sign weight; the fourth-pulse steps and the pair test are
// the generic ones.
struct SixteenBitKernelSteps : G729FullSearchScalarOps {
  static void WeightSigns(const int32_t* s, int32_t* rr) {
    G729WeighCrossEntries(s, rr, [](int32_t e, int32_t w) { return (Wrap16(e) * w) >> 15; });
  }
};

template <typename Steps>
Outcome ModelSearch(const int16_t* d, const G729CorrelationMatrix& rr, int16_t budget,
                    int32_t subframe) {
  Outcome o{};
  o.rr = rr;
  o.budget = budget;
  for (int32_t& v : o.rr.value) v >>= 15;
  G729FixedCodebookSearchWith<Steps>(d, o.rr.value, o.code, &o.budget, subframe == 0, &o.indices);
  return o;
}

bool SameChoice(const Outcome& a, const Outcome& b) {
  return std::memcmp(&a.rr, &b.rr, sizeof a.rr) == 0 &&
         std::memcmp(&a.indices, &b.indices, sizeof a.indices) == 0;
}

// Filter-like matrices: every build gives the generic search's result. Raw
// full-range matrices: every processor build gives the search with its
// 16-bit kernel arithmetic, which differs from the generic one on some of
// them.
TEST(FullSearchVariants, SearchesMatchGenericInEverySlot) {
  testing::Random r(97);
  auto rr = std::make_unique<G729CorrelationMatrix>();
  int32_t differing = 0;
  for (int round = 0; round < 160; ++round) {
    int16_t d[40], h[40];
    const int kind = round % 4;
    if (kind < 2) {
      // A decaying response and a target correlation of a chosen loudness.
      int32_t v = static_cast<int32_t>(r.Range(2000, 8000));
      for (int i = 0; i < 40; ++i) {
        h[i] = static_cast<int16_t>(v * (r.Range(0, 1) ? 1 : -1));
        v = v * 7 / 8;
      }
      G729CodebookCorrMatrix(h, rr.get());
      const int32_t level = kind == 0 ? 8191 : 500;
      for (auto& x : d) x = static_cast<int16_t>(r.Range(-level, level));
    } else {
      for (auto& v : rr->value) v = static_cast<int32_t>(r.Next());
      for (auto& x : d) x = kind == 2 ? r.Sample() : static_cast<int16_t>(r.Range(-3000, 3000));
    }
    const int16_t budget = static_cast<int16_t>(r.Range(-80, 120));
    const int32_t subframe = round % 3 == 0 ? 0 : 40;
    const Outcome want = Search(kSlotGeneric, d, *rr, budget, subframe);
    const Outcome sixteen = ModelSearch<SixteenBitKernelSteps>(d, *rr, budget, subframe);
    if (kind < 2) {
      ExpectSame(sixteen, want, kSlotSse2, round);
    } else if (!SameChoice(sixteen, want)) {
      ++differing;
    }
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      ExpectSame(Search(slot, d, *rr, budget, subframe), sixteen, slot, round);
    }
  }
  EXPECT_GT(differing, 0);
}

// Four magnitudes summing to 32768: the 16-bit correlation wraps to -32768,
// whose square saturates to 32767 in every slot, so that candidate (track 3,
// 8192) beats the one of track 4 (8000, square 32385) as the largest square
// should. A square kept to its low 16 bits would read -32768 and lose.
TEST(FullSearchVariants, FourPulsesOfMagnitude32768KeepTheLargestSquare) {
  auto rr = std::make_unique<G729CorrelationMatrix>();
  int16_t h[40] = {4096};
  G729CodebookCorrMatrix(h, rr.get());
  int16_t d[40] = {};
  d[0] = d[1] = d[2] = d[3] = 8192;
  d[4] = 8000;
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    const Outcome o = Search(slot, d, *rr, 0, 0);
    EXPECT_EQ(o.indices.positions, 0) << DispatchSlotName(slot);  // pulses at 0, 1, 2 and 3
    EXPECT_EQ(o.indices.signs, 15) << DispatchSlotName(slot);
    EXPECT_EQ(o.code[3], 8191) << DispatchSlotName(slot);
    EXPECT_EQ(o.code[4], 0) << DispatchSlotName(slot);
  }
}

// A crafted matrix whose diagonal sits at the top of 16 bits after the shift
// (65535) and whose cross entries at 32767: the four-pulse energies, shifted
// by 4, pass 32767. Every slot, the generic one too, saturates them to 32767
// and gives the saturating model's choice (kept to their low 16 bits they read
// negative and won: the generic search once chose otherwise than the
// processor slots).
TEST(FullSearchVariants, EverySlotSaturatesTheFourthPulseEnergy) {
  auto rr = std::make_unique<G729CorrelationMatrix>();
  for (int32_t i = 0; i < 616; ++i) rr->value[i] = (i < 40 ? 65535 : 32767) * 32768;
  int16_t d[40];
  for (int32_t i = 0; i < 40; ++i) d[i] = static_cast<int16_t>(1000 + 37 * i);
  const Outcome model = ModelSearch<SixteenBitKernelSteps>(d, *rr, 0, 0);
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    ExpectSame(Search(slot, d, *rr, 0, 0), model, slot, 0);
  }
}

TEST(FullSearchVariants, WorkedCasesInEverySlot) {
  auto rr = std::make_unique<G729CorrelationMatrix>();
  int16_t h[40] = {4096};
  G729CodebookCorrMatrix(h, rr.get());
  int16_t zero[40] = {};
  int16_t tie[40];
  for (auto& v : tie) v = 1000;
  tie[2] = 2000;
  tie[4] = 1500;
  tie[5] = 1200;
  tie[8] = -1500;
  tie[11] = 1200;
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    const Outcome none = Search(slot, zero, *rr, 0, 0);
    EXPECT_EQ(none.indices.signs, 15) << DispatchSlotName(slot);
    EXPECT_EQ(none.indices.positions, 0);
    EXPECT_EQ(none.budget, 105);
    const Outcome tied = Search(slot, tie, *rr, 0, 0);
    EXPECT_EQ(tied.indices.signs, 15) << DispatchSlotName(slot);
    EXPECT_EQ(tied.indices.positions, 529) << DispatchSlotName(slot);
    EXPECT_EQ(tied.budget, 41) << DispatchSlotName(slot);
    EXPECT_EQ(tied.code[4], 8191);
    const Outcome one = Search(slot, tie, *rr, -74, 40);
    EXPECT_EQ(one.budget, 0) << DispatchSlotName(slot);
    const Outcome refused = Search(slot, tie, *rr, 7, -1);
    EXPECT_EQ(refused.status, StatusRangeError);
    EXPECT_EQ(refused.budget, 7);
    EXPECT_EQ(0, std::memcmp(&refused.rr, rr.get(), sizeof *rr));
    int16_t code[40], budget = 0;
    G729CodebookIndices idx{};
    EXPECT_EQ(G729FixedCodebookSearch_Dispatch.CallSlot(slot, tie, rr.get(), code, &idx, nullptr, 0),
              StatusNullPointer);
    EXPECT_EQ(G729FixedCodebookSearch_Dispatch.CallSlot(slot, nullptr, rr.get(), code, &idx, &budget, 0),
              StatusNullPointer);
  }
}

}  // namespace
}  // namespace g729
