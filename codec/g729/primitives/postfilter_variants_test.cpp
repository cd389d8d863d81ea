// Processor variants of the reduced long-term post-filter and of the
// energy-based gain control against the generic bodies: quiet residuals (the
// eight-sample sums), loud ones (the saturating chains), every delay of the
// range and the delays just outside it; silent and full-scale subframes and
// any carried gain.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/postfilter_kernels.h"
#include "codec/g729/primitives/postfilter.h"
#include "codec/g729/primitives/postfilter_variants.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

constexpr int32_t kSyntheses = 50;  // 10 samples of memory and the subframe

G729_EQUIVALENCE_CASE(G729LongTermPostFilterReduced) {
  int16_t* syn = ctx.Input(kSyntheses);
  // A mild filter most of the time, a random one sometimes.
  int16_t* ap = ctx.InputRange(11, -2000, 2000);
  ap[0] = 4096;
  if (ctx.Int(0, 3) == 0) {
    for (int32_t i = 1; i < 11; ++i) ap[i] = static_cast<int16_t>(ctx.Int(-32768, 32767));
  }
  int16_t* res2 = ctx.Input(kPostFilterResidualLength);
  int16_t* dst = ctx.Output(40);
  const int32_t t0 = static_cast<int32_t>(ctx.Int(16, 147));
  ctx.RecordStatus(
      G729LongTermPostFilterReduced_Dispatch.CallSlot(ctx.slot(), t0, syn + 10, ap, res2, dst));
  ctx.Record(res2, kPostFilterResidualLength);
  ctx.Record(dst, 40);
}

G729_EQUIVALENCE_CASE(G729PostFilterAgcEnergy) {
  int16_t* in = ctx.Input(40);
  int16_t* out = ctx.Input(40);
  // Quiet subframes now and then, where the levels round to nothing.
  if (ctx.Int(0, 4) == 0) {
    for (int32_t i = 0; i < 40; ++i) out[i] = static_cast<int16_t>(ctx.Int(-4, 3));
  }
  // Now and then an output far below the input: the target gain reaches its
  // largest values and the ramp climbs all the way.
  if (ctx.Int(0, 4) == 0) {
    const int16_t level = static_cast<int16_t>(ctx.Int(4, 200));
    for (int32_t i = 0; i < 40; ++i) out[i] = static_cast<int16_t>(ctx.Int(-level, level));
  }
  // Now and then a silent input (no gain to aim at: the gain decays).
  if (ctx.Int(0, 5) == 0) {
    for (int32_t i = 0; i < 40; ++i) in[i] = 0;
  }
  int16_t* gain = ctx.Output(1);
  *gain = static_cast<int16_t>(ctx.Int(-32768, 32767));
  // The same subframe again and again, as in a steady sound: the gain
  // settles where one more step leaves it unchanged.
  const int32_t rounds = static_cast<int32_t>(ctx.Int(1, 10));
  int16_t* copy = ctx.Output(40);
  for (int32_t r = 0; r < rounds; ++r) {
    for (int32_t i = 0; i < 40; ++i) copy[i] = out[i];
    ctx.RecordStatus(G729PostFilterAgcEnergy_Dispatch.CallSlot(ctx.slot(), in, copy, gain));
    ctx.Record(copy, 40);
    ctx.Record(gain, 1);
  }
}

// Residual histories of a chosen loudness, just below and above the bound
// where the fast sums stop being exact.
TEST(LongTermPostFilterReducedVariants, LoudnessAroundTheExactSumBoundMatchesGeneric) {
  testing::Random r(7);
  const int32_t maxSlot = HostMaxDispatchIndex();
  const int16_t ap[11] = {4096, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int32_t peak : {100, 5180 * 4, 5181 * 4, 32767}) {
    for (int32_t t0 = 18; t0 <= 145; ++t0) {
      std::vector<int16_t> syn(kSyntheses), history(kPostFilterResidualLength);
      for (auto& v : syn) v = static_cast<int16_t>(r.Range(-peak, peak < 32767 ? peak : 32767));
      for (auto& v : history) v = static_cast<int16_t>(r.Range(-peak, peak < 32767 ? peak : 32767));
      std::vector<int16_t> wantRes = history, want(40);
      ASSERT_EQ(G729LongTermPostFilterReduced(t0, syn.data() + 10, ap, wantRes.data(), want.data()),
                StatusOk);
      for (int32_t slot = 1; slot <= maxSlot; ++slot) {
        std::vector<int16_t> res = history, got(40);
        ASSERT_EQ(G729LongTermPostFilterReduced_Dispatch.CallSlot(slot, t0, syn.data() + 10, ap,
                                                                  res.data(), got.data()),
                  StatusOk);
        EXPECT_EQ(res, wantRes) << "slot " << slot << " t0 " << t0 << " peak " << peak;
        EXPECT_EQ(got, want) << "slot " << slot << " t0 " << t0 << " peak " << peak;
      }
    }
  }
}

// The saturating in-place pre-emphasis of the short-term post-filter: every
// length up to past the vector limit, quiet, ordinary and full-scale signals
// of alternating sign (where the subtraction saturates), any factor, and a
// memory just before the signal (as the post-filter passes it) or inside it.
TEST(PreEmphasisInPlaceVariants, MatchesGenericIncludingSaturation) {
  using Fn = PrimitiveStatus (*)(int32_t, int16_t*, int32_t, int16_t*);
  const Fn builds[kDispatchSlots] = {&G729PreEmphasisInPlace,       &G729PreEmphasisInPlace_SSE2,
                                     &G729PreEmphasisInPlace_SSE3,  &G729PreEmphasisInPlace_SSSE3,
                                     &G729PreEmphasisInPlace_SSE41, &G729PreEmphasisInPlace_AVX};
  testing::Random r(11);
  const int32_t maxSlot = HostMaxDispatchIndex();
  for (int32_t amplitude : {3, 2000, 32768}) {
    for (int32_t len = 1; len <= 260; len += (len < 20 ? 1 : 17)) {
      for (int32_t memoryAt : {-1, -5, 0, len / 2}) {
        std::vector<int16_t> base(static_cast<size_t>(len) + 8);
        for (size_t i = 0; i < base.size(); ++i) {
          const int32_t v = static_cast<int32_t>(r.Range(0, amplitude - 1));
          base[i] = static_cast<int16_t>(amplitude == 32768 && (i & 1) ? -v - 1 : v);
        }
        const int32_t g = static_cast<int32_t>(r.Range(-65536, 65535));
        std::vector<int16_t> want = base;
        int16_t* wantSignal = want.data() + 6;
        ASSERT_EQ(G729PreEmphasisInPlace(g, wantSignal, len, wantSignal + memoryAt), StatusOk);
        for (int32_t slot = 1; slot <= maxSlot; ++slot) {
          std::vector<int16_t> got = base;
          int16_t* signal = got.data() + 6;
          ASSERT_EQ(builds[slot](g, signal, len, signal + memoryAt), StatusOk);
          EXPECT_EQ(got, want) << "slot " << slot << " len " << len << " memory " << memoryAt
                               << " amplitude " << amplitude;
        }
      }
    }
  }
  int16_t x[4] = {}, m = 0;
  for (int32_t slot = 1; slot <= maxSlot; ++slot) {
    EXPECT_EQ(builds[slot](1, nullptr, 4, &m), StatusNullPointer);
    EXPECT_EQ(builds[slot](1, x, 4, nullptr), StatusNullPointer);
    EXPECT_EQ(builds[slot](1, x, 0, &m), StatusBadLength);
  }
}

}  // namespace
}  // namespace g729
