// Processor variants of the reduced long-term post-filter and of the
// energy-based gain control against the generic bodies: quiet residuals (the
// eight-sample sums), loud ones (the saturating chains), every delay of the
// range and the delays just outside it; silent and full-scale subframes and
// any carried gain.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/postfilter.h"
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

}  // namespace
}  // namespace g729
