// Processor builds of the two-pulse codebook search against the generic one
// in every slot the host runs: decaying and full-scale responses (matrix
// entries at the ends of their range after the shift), targets of every
// sign pattern, equal magnitudes (the first pair keeps its place), silence,
// and missing arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/multirate_kernels.h"
#include "codec/g729/primitives/multirate_codebook_search.h"
#include "codec/g729/primitives/multirate_search_variants.h"
#include "codec/g729/testing/equivalence.h"
#include "codec/g729/testing/slot_sharing.h"

namespace g729 {
namespace {

TEST(MatrixSearchVariants, EverySlotHasItsOwnBody) {
  testing::ExpectRowSharing(G729FixedCodebookSearchMatrix_Dispatch);
  testing::ExpectRowSharing(G729FixedCodebookSearchTracks_Dispatch);
}

// Within range (responses whose matrix energies fit 16 bits, any target)
// every processor build gives the generic search's result; beyond it the
// processor builds, which saturate the energies where the generic one keeps
// their low 16 bits, agree with one another.
TEST(MatrixSearchVariants, SearchesMatchGenericInEverySlot) {
  testing::Random r(101);
  for (int round = 0; round < 300; ++round) {
    int16_t d[40], h[40];
    const int kind = round % 6;
    int32_t v = static_cast<int32_t>(r.Range(1000, 8000));
    for (int i = 0; i < 40; ++i) {
      switch (kind) {
        case 0: h[i] = static_cast<int16_t>(v); v = v * 13 / 16; break;
        case 1: h[i] = r.Sample(); break;
        case 2: h[i] = int16_t{-32768}; break;
        case 3: h[i] = static_cast<int16_t>(i % 2 ? 32767 : -32768); break;
        case 4: h[i] = static_cast<int16_t>(i == 0 ? 4096 : 0); break;
        default: h[i] = 0; break;
      }
      d[i] = round % 5 == 0 ? int16_t{700} : round % 5 == 1 ? int16_t{-32768} : r.Sample();
    }
    const bool inRange = kind != 2 && kind != 3;
    int16_t wantCode[40], wantY[40], wantSign = -1, wantIndex = -1;
    if (inRange) {
      ASSERT_EQ(G729FixedCodebookSearchMatrix(d, h, wantCode, wantY, &wantSign, &wantIndex), StatusOk);
    } else if (HostMaxDispatchIndex() >= 1) {
      ASSERT_EQ(G729FixedCodebookSearchMatrix_Dispatch.CallSlot(1, d, h, wantCode, wantY, &wantSign, &wantIndex),
                StatusOk);
    } else {
      continue;
    }
    for (int32_t slot = inRange ? 1 : 2; slot <= HostMaxDispatchIndex(); ++slot) {
      int16_t code[40], y[40], sign = -1, index = -1;
      ASSERT_EQ(G729FixedCodebookSearchMatrix_Dispatch.CallSlot(slot, d, h, code, y, &sign, &index), StatusOk);
      EXPECT_EQ(0, std::memcmp(code, wantCode, sizeof code)) << DispatchSlotName(slot) << " round " << round;
      EXPECT_EQ(0, std::memcmp(y, wantY, sizeof y)) << DispatchSlotName(slot) << " round " << round;
      EXPECT_EQ(sign, wantSign) << DispatchSlotName(slot);
      EXPECT_EQ(index, wantIndex) << DispatchSlotName(slot) << " round " << round;
    }
  }
  int16_t d[40] = {}, h[40] = {}, code[40], y[40], sign, index;
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    EXPECT_EQ(G729FixedCodebookSearchMatrix_Dispatch.CallSlot(slot, nullptr, h, code, y, &sign, &index),
              StatusNullPointer);
    EXPECT_EQ(G729FixedCodebookSearchMatrix_Dispatch.CallSlot(slot, d, h, code, y, &sign, nullptr),
              StatusNullPointer);
  }
}

// Magnitudes 20000 (positions 0 and 1) and 15000 (positions 2 and 3) over a
// unit response (equal energies off block 1's diagonal): every slot
// saturates 20000 + 20000 to 32767 (square 32766), so the first pair
// searched, pulse A at 1 and pulse B at 0, is not beaten. Sums kept to their
// low 16 bits (40000 and 35000 as -25536 and -30536) would let the pair of
// the larger wrapped square (28456), pulse A at 3 and pulse B at 0, win.
TEST(MatrixSearchVariants, EverySlotSaturatesTheMagnitudeSum) {
  int16_t d[40] = {20000, 20000, 15000, 15000};
  int16_t h[40] = {4096};
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    int16_t code[40], y[40], sign = -1, index = -1;
    ASSERT_EQ(G729FixedCodebookSearchMatrix_Dispatch.CallSlot(slot, d, h, code, y, &sign, &index), StatusOk);
    for (int32_t p = 0; p < 40; ++p) {
      EXPECT_EQ(code[p], p == 1 || p == 0 ? 8191 : 0) << DispatchSlotName(slot) << " " << p;
    }
    EXPECT_EQ(sign, 3) << DispatchSlotName(slot);
  }
}

// The backward correlation at every length up to 60 and every shift, the
// rounding at every length up to 41 and every shift, full-scale inputs.
TEST(MatrixSearchVariants, TrackSearchStepsMatchGenericInEveryBuild) {
  testing::Random r(103);
  for (int kind = 0; kind < 3; ++kind) {
    std::vector<int16_t> h(60), x(60);
    for (int i = 0; i < 60; ++i) {
      h[i] = kind == 0 ? r.Sample() : kind == 1 ? int16_t{-32768} : static_cast<int16_t>(r.Range(-50, 50));
      x[i] = kind == 0 ? r.Sample() : kind == 1 ? int16_t{-32768} : static_cast<int16_t>(r.Range(-50, 50));
    }
    for (int32_t len = 0; len <= 60; ++len) {
      for (int32_t shift : {-2147483647 - 1, -40, -32, -31, -5, 0, 1, 7, 30, 31, 32, 40, 2147483647}) {
        std::vector<int32_t> want(61, 0x5A5A5A5A);
        const int32_t status = G729BackwardCorrelation(h.data(), x.data(), len, want.data(), shift);
        for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
          std::vector<int32_t> got(61, 0x5A5A5A5A);
          ASSERT_EQ(kBackwardCorrelationBuilds[slot](h.data(), x.data(), len, got.data(), shift), status);
          ASSERT_EQ(got, want) << DispatchSlotName(slot) << " len " << len << " shift " << shift;
        }
      }
    }
  }
  std::vector<int32_t> src(41);
  for (int kind = 0; kind < 3; ++kind) {
    for (auto& v : src) {
      v = kind == 0 ? static_cast<int32_t>(r.Next()) : kind == 1 ? 2147483647 : -2147483647 - 1;
    }
    for (int32_t len = 0; len <= 41; ++len) {
      for (int64_t wide = -41; wide <= 41; ++wide) {
        // -41 and 41 stand for the extremes of the shift.
        const int32_t shift = wide == -41 ? -2147483647 - 1 : wide == 41 ? 2147483647 : static_cast<int32_t>(wide);
        std::vector<int16_t> want(42, 0x5A5A);
        G729RoundShift32To16(src.data(), want.data(), len, shift);
        for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
          std::vector<int16_t> got(42, 0x5A5A);
          kRoundShift32To16Builds[slot](src.data(), got.data(), len, shift);
          ASSERT_EQ(got, want) << DispatchSlotName(slot) << " len " << len << " shift " << shift;
        }
      }
    }
  }
}

// The track-pair stage of each build: loud, quiet and saturating targets and
// residuals, both pulse counts; the positions, both sign vectors and the
// sign-adjusted target.
TEST(MatrixSearchVariants, TrackPairStagesMatchGenericInEveryBuild) {
  testing::Random r(113);
  for (int round = 0; round < 300; ++round) {
    int16_t d[40], res[40], h[40];
    for (int i = 0; i < 40; ++i) {
      d[i] = round % 5 == 0 ? static_cast<int16_t>(i % 2 ? 32767 : -32768) : static_cast<int16_t>(r.Range(-9000, 9000));
      res[i] = round % 3 == 0 ? r.Sample() : static_cast<int16_t>(r.Range(-500, 500));
      h[i] = static_cast<int16_t>(i == 0 ? 4096 : r.Range(-3000 >> (i / 10), 3000 >> (i / 10)));
    }
    const int32_t pulses = round % 2 ? 12 : 10;
    int16_t wantD[40], wantBest[12] = {}, wantSign[40], wantNeg[40];
    std::memcpy(wantD, d, sizeof d);
    G729TrackPairStage(pulses, wantD, res, h, wantBest, wantSign, wantNeg);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      int16_t gotD[40], best[12] = {}, sign[40], neg[40];
      std::memcpy(gotD, d, sizeof d);
      kTrackPairStageBuilds[slot](pulses, gotD, res, h, best, sign, neg);
      ASSERT_EQ(0, std::memcmp(best, wantBest, sizeof best)) << DispatchSlotName(slot) << " round " << round;
      ASSERT_EQ(0, std::memcmp(gotD, wantD, sizeof gotD)) << DispatchSlotName(slot);
      ASSERT_EQ(0, std::memcmp(sign, wantSign, sizeof sign)) << DispatchSlotName(slot);
      ASSERT_EQ(0, std::memcmp(neg, wantNeg, sizeof neg)) << DispatchSlotName(slot);
    }
  }
}

TEST(MatrixSearchVariants, TrackSearchesMatchGenericInEverySlot) {
  testing::Random r(107);
  for (int round = 0; round < 120; ++round) {
    int16_t x[40], cn[40], h[40];
    for (int i = 0; i < 40; ++i) {
      x[i] = round % 4 == 0 ? int16_t{-32768} : r.Sample();
      cn[i] = static_cast<int16_t>(r.Range(-4000, 4000));
      h[i] = static_cast<int16_t>(i == 0 ? 4096 : r.Range(-4096 >> (i / 8), 4096 >> (i / 8)));
    }
    const int32_t flag = static_cast<int32_t>(r.Range(0, 1)) + (round % 5 == 0 ? 65536 : 0);
    int16_t wantCode[40], wantY[40], wantWords[5];
    ASSERT_EQ(G729FixedCodebookSearchTracks(flag, x, cn, h, wantCode, wantY, wantWords), StatusOk);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      int16_t code[40], y[40], words[5];
      ASSERT_EQ(G729FixedCodebookSearchTracks_Dispatch.CallSlot(slot, flag, x, cn, h, code, y, words), StatusOk);
      EXPECT_EQ(0, std::memcmp(code, wantCode, sizeof code)) << DispatchSlotName(slot) << " round " << round;
      EXPECT_EQ(0, std::memcmp(y, wantY, sizeof y)) << DispatchSlotName(slot);
      EXPECT_EQ(0, std::memcmp(words, wantWords, sizeof words)) << DispatchSlotName(slot);
    }
  }
  int16_t v[40] = {}, words[5];
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    EXPECT_EQ(G729FixedCodebookSearchTracks_Dispatch.CallSlot(slot, 0, nullptr, v, v, v, v, words),
              StatusNullPointer);
    EXPECT_EQ(G729FixedCodebookSearchTracks_Dispatch.CallSlot(slot, 0, v, v, v, v, v, nullptr),
              StatusNullPointer);
  }
}

}  // namespace
}  // namespace g729
