// Processor builds of the five-track search's own steps against the generic
// ones in every build the host runs: the response normalisation (silent,
// tiny, full-scale and loud responses whose energy needs no shift), the
// strided correlation (every length, step, count and shift, full-scale
// products whose sums wrap), the code-vector building (repeated positions,
// both signs, responses that saturate) and the whole ten- and twelve-pulse
// searches.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/spare_kernels.h"
#include "codec/g729/kernels/track_search_scalar_ops.h"
#include "codec/g729/kernels/track_search_core.h"
#include "codec/g729/kernels/multirate_kernels.h"
#include "codec/g729/primitives/multirate_search_variants.h"
#include "codec/g729/testing/equivalence.h"
#include "codec/g729/testing/slot_sharing.h"

namespace g729 {
namespace {

TEST(TrackKernelVariants, EverySlotHasItsOwnBuild) {
  testing::ExpectSlotSharing(kTrackNormalizeBuilds, "kTrackNormalizeBuilds");
  testing::ExpectSlotSharing(kTrackCorrMatrixApplySignsBuilds, "kTrackCorrMatrixApplySignsBuilds");
  testing::ExpectSlotSharing(kStridedCorrelationBuilds, "kStridedCorrelationBuilds");
  testing::ExpectSlotSharing(kBuildTrackCodevectorBuilds, "kBuildTrackCodevectorBuilds");
  testing::ExpectSlotSharing(kTrackPairSearch10Builds, "kTrackPairSearch10Builds");
  testing::ExpectSlotSharing(kTrackPairSearch12Builds, "kTrackPairSearch12Builds");
}

// Responses by kind: decaying random, silent, one tiny sample, full-scale
// alternating, all -32768, all 32767, random full-range.
void FillResponse(testing::Random& r, int kind, int16_t* h) {
  for (int32_t i = 0; i < 40; ++i) {
    h[i] = kind == 0   ? static_cast<int16_t>(i == 0 ? 4096 : r.Range(-4096 >> (i / 8), 4096 >> (i / 8)))
           : kind == 1 ? int16_t{0}
           : kind == 2 ? static_cast<int16_t>(i == 7 ? 3 : 0)
           : kind == 3 ? static_cast<int16_t>(i % 2 ? 32767 : -32768)
           : kind == 4 ? int16_t{-32768}
           : kind == 5 ? int16_t{32767}
                       : r.Sample();
  }
}

void FillSigns(testing::Random& r, int16_t* sign, int16_t* signNeg) {
  for (int32_t i = 0; i < 40; ++i) {
    const bool positive = r.Range(0, 1) == 1;
    sign[i] = positive ? 32767 : -32768;
    signNeg[i] = positive ? -32768 : 32767;
  }
}

TEST(TrackKernelVariants, NormalisationMatchesGenericInEveryBuild) {
  testing::Random r(131);
  for (int round = 0; round < 700; ++round) {
    int16_t h[40], sign[40], signNeg[40];
    FillResponse(r, round % 7, h);
    FillSigns(r, sign, signNeg);
    int16_t wantHs[40], wantNeg[40], wantDiag[40], wantCross[320];
    G729TrackNormalize(h, sign, signNeg, wantHs, wantNeg, wantDiag, wantCross);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      int16_t hs[40], neg[40], diag[40], cross[320];
      kTrackNormalizeBuilds[slot](h, sign, signNeg, hs, neg, diag, cross);
      ASSERT_EQ(0, std::memcmp(hs, wantHs, sizeof hs)) << DispatchSlotName(slot) << " round " << round;
      ASSERT_EQ(0, std::memcmp(neg, wantNeg, sizeof neg)) << DispatchSlotName(slot) << " round " << round;
      ASSERT_EQ(0, std::memcmp(diag, wantDiag, sizeof diag)) << DispatchSlotName(slot) << " round " << round;
      ASSERT_EQ(0, std::memcmp(cross, wantCross, sizeof cross)) << DispatchSlotName(slot) << " round " << round;
    }
  }
}

// The sign folding of every build against the generic one: the callers' sign
// vectors on full-range blocks, and any 16-bit sign values (-32768 against
// -32768 gives 2^30, whose bits 15 to 30 are -32768), on blocks at every
// alignment of their elements.
TEST(TrackKernelVariants, SignFoldingMatchesGenericInEveryBuild) {
  testing::Random r(149);
  // The worked entries: signs that agree scale by 32767/32768 (a positive
  // entry loses one), signs that differ negate exactly.
  {
    int16_t sign[40], signNeg[40];
    for (int32_t p = 0; p < 40; ++p) {
      sign[p] = p % 5 == 1 || p % 5 == 2 ? -32768 : 32767;  // tracks 1 and 2 negative
      signNeg[p] = sign[p] == 32767 ? -32768 : 32767;
    }
    for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
      int16_t cross[320];
      for (int16_t& v : cross) v = 100;
      cross[64] = -100;
      kTrackCorrMatrixApplySignsBuilds[slot](cross, sign, signNeg);
      EXPECT_EQ(cross[0], -100) << DispatchSlotName(slot);    // tracks 0 and 1: signs differ
      EXPECT_EQ(cross[64], -100) << DispatchSlotName(slot);   // tracks 1 and 2: both negative
      EXPECT_EQ(cross[65], 99) << DispatchSlotName(slot);
      EXPECT_EQ(cross[128], -100) << DispatchSlotName(slot);  // tracks 2 and 3: signs differ
      EXPECT_EQ(cross[192], 99) << DispatchSlotName(slot);    // tracks 3 and 4: both positive
    }
  }
  for (int round = 0; round < 300; ++round) {
    int16_t sign[40], signNeg[40];
    if (round % 3 == 0) {
      for (int32_t i = 0; i < 40; ++i) {
        sign[i] = round % 2 ? r.Sample() : static_cast<int16_t>(r.Range(0, 1) ? -32768 : 32767);
        signNeg[i] = r.Sample();
      }
    } else {
      FillSigns(r, sign, signNeg);
    }
    const int32_t at = round % 8;
    std::vector<int16_t> want(320 + 8);
    for (int16_t& v : want) {
      v = round % 4 == 0 ? static_cast<int16_t>(r.Range(0, 1) ? -32768 : 32767) : r.Sample();
    }
    std::vector<int16_t> input(want);
    G729TrackCorrMatrixApplySigns(want.data() + at, sign, signNeg);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      std::vector<int16_t> got(input);
      kTrackCorrMatrixApplySignsBuilds[slot](got.data() + at, sign, signNeg);
      ASSERT_EQ(got, want) << DispatchSlotName(slot) << " round " << round;
    }
  }
}

TEST(TrackKernelVariants, StridedCorrelationMatchesGenericInEveryBuild) {
  testing::Random r(137);
  for (int kind = 0; kind < 4; ++kind) {
    std::vector<int16_t> x(40), y(80);
    for (auto& v : x) v = kind == 0 ? r.Sample() : kind == 1 ? int16_t{-32768} : kind == 2 ? int16_t{32767} : static_cast<int16_t>(r.Range(-300, 300));
    for (auto& v : y) v = kind == 0 ? r.Sample() : kind == 1 ? int16_t{-32768} : kind == 2 ? int16_t{-32768} : r.Sample();
    for (int32_t step = 1; step <= 5; ++step) {
      for (int32_t count = 1; count <= 8; ++count) {
        for (int32_t n = (count - 1) * step; n <= 40; ++n) {
          for (int32_t shift = 0; shift <= 31; shift += (n % 3) + 1) {
            std::vector<int16_t> want(9, 0x5A5A);
            G729StridedCorrelation(x.data(), y.data(), n, step, want.data(), count, shift);
            for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
              std::vector<int16_t> got(9, 0x5A5A);
              kStridedCorrelationBuilds[slot](x.data(), y.data(), n, step, got.data(), count, shift);
              ASSERT_EQ(got, want) << DispatchSlotName(slot) << " kind " << kind << " step " << step
                                   << " count " << count << " n " << n << " shift " << shift;
            }
          }
        }
      }
    }
  }
}

TEST(TrackKernelVariants, CodeVectorBuildingMatchesGenericInEveryBuild) {
  testing::Random r(139);
  for (int round = 0; round < 600; ++round) {
    int16_t positions[10], sign[40], signNeg[40], hr[40];
    for (int32_t k = 0; k < 10; ++k) {
      // Two pulses a track, possibly on one position (their codes then meet).
      const int32_t t = k / 2;
      positions[k] = static_cast<int16_t>(round % 4 == 0 && k % 2 ? positions[k - 1] : t + 5 * r.Range(0, 7));
    }
    FillSigns(r, sign, signNeg);
    FillResponse(r, (round / 4) % 7, hr);
    int16_t wantCode[40], wantY[40], wantWords[5];
    G729BuildTrackCodevector(positions, sign, hr, wantCode, wantY, wantWords);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      int16_t code[40], y[40], words[5];
      kBuildTrackCodevectorBuilds[slot](positions, sign, hr, code, y, words);
      ASSERT_EQ(0, std::memcmp(code, wantCode, sizeof code)) << DispatchSlotName(slot) << " round " << round;
      ASSERT_EQ(0, std::memcmp(y, wantY, sizeof y)) << DispatchSlotName(slot) << " round " << round;
      ASSERT_EQ(0, std::memcmp(words, wantWords, sizeof words)) << DispatchSlotName(slot) << " round " << round;
    }
  }
}

// The arithmetic of the processor builds' pair step: the y correlation and
// the pair correlation added with saturation, and -sqBest formed in 16 bits
// in the pair test.
struct ProcessorPairStep : G729TrackSearchScalarOps {
  static bool Improves(int32_t sq, int32_t alp, int32_t sqBest, int32_t alpBest) {
    return G729PairImproves(static_cast<int16_t>(sq), static_cast<int16_t>(alp),
                            static_cast<int16_t>(sqBest), static_cast<int16_t>(alpBest));
  }
  static void PairScores(int16_t ps1, int16_t alp1, const int16_t* dy, const int16_t* ycor,
                         const int16_t* crossRow, int32_t* sq, int32_t* alp2) {
    for (int32_t j = 0; j < 8; ++j) {
      const int16_t ps2 = AddSat16(ps1, dy[j]);
      alp2[j] = AddSat16(alp1, AddSat16(ycor[j], crossRow[j]));
      sq[j] = G729SquareQ15(ps2);
    }
  }
};

// The whole searches: the sign-adjusted target, code vector, filtered vector
// and index words. Every processor build gives the search with the
// processor pair step; with responses that keep the pair energies within 16
// bits (kinds 0 to 2) that is the generic search's result too, while the
// full-scale responses make some searches differ.
TEST(TrackKernelVariants, WholeSearchesMatchGenericInEveryBuild) {
  testing::Random r(149);
  int32_t differing = 0;
  for (int round = 0; round < 280; ++round) {
    int16_t d[40], res[40], h[40];
    for (int32_t i = 0; i < 40; ++i) {
      d[i] = round % 5 == 0 ? static_cast<int16_t>(i % 2 ? 32767 : -32768) : static_cast<int16_t>(r.Range(-9000, 9000));
      res[i] = round % 3 == 0 ? r.Sample() : static_cast<int16_t>(r.Range(-500, 500));
    }
    const int kind = (round / 2) % 7;
    FillResponse(r, kind, h);
    const bool twelve = round % 2 == 1;
    int16_t wantD[40], wantCode[40], wantY[40], wantIndex[5];
    std::memcpy(wantD, d, sizeof d);
    if (twelve) {
      G729TrackPairSearch12With<ProcessorPairStep>(wantD, res, h, wantCode, wantY, wantIndex);
    } else {
      G729TrackPairSearch10With<ProcessorPairStep>(wantD, res, h, wantCode, wantY, wantIndex);
    }
    int16_t genericD[40], genericCode[40], genericY[40], genericIndex[5];
    std::memcpy(genericD, d, sizeof d);
    (twelve ? G729TrackPairSearch12 : G729TrackPairSearch10)(genericD, res, h, genericCode, genericY,
                                                             genericIndex);
    const bool same = std::memcmp(genericCode, wantCode, sizeof wantCode) == 0 &&
                      std::memcmp(genericY, wantY, sizeof wantY) == 0 &&
                      std::memcmp(genericIndex, wantIndex, sizeof wantIndex) == 0;
    if (kind <= 2) {
      EXPECT_TRUE(same) << "round " << round;
    }
    if (!same) ++differing;
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      int16_t gotD[40], code[40], y[40], index[5];
      std::memcpy(gotD, d, sizeof d);
      (twelve ? kTrackPairSearch12Builds : kTrackPairSearch10Builds)[slot](gotD, res, h, code, y, index);
      ASSERT_EQ(0, std::memcmp(gotD, wantD, sizeof gotD)) << DispatchSlotName(slot) << " round " << round;
      ASSERT_EQ(0, std::memcmp(code, wantCode, sizeof code)) << DispatchSlotName(slot) << " round " << round;
      ASSERT_EQ(0, std::memcmp(y, wantY, sizeof y)) << DispatchSlotName(slot) << " round " << round;
      ASSERT_EQ(0, std::memcmp(index, wantIndex, sizeof index)) << DispatchSlotName(slot) << " round " << round;
    }
  }
  EXPECT_GT(differing, 0);
}

}  // namespace
}  // namespace g729
