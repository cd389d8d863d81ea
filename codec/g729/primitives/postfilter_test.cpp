#include "codec/g729/primitives/postfilter.h"

#include <array>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/postfilter_kernels.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

constexpr int16_t kCanary = 0x5A5A;

std::array<int16_t, 22> FlatCoefficients() {
  std::array<int16_t, 22> c{};
  c[0] = 4096;
  c[11] = 4096;
  return c;
}

TEST(LongTermPostFilterReduced, ArgumentChecksWriteNothing) {
  std::vector<int16_t> syn(50, 100), res2(194, kCanary), dst(40, kCanary);
  const auto coef = FlatCoefficients();
  const int16_t* s = syn.data() + 10;
  EXPECT_EQ(G729LongTermPostFilterReduced(60, nullptr, coef.data(), res2.data(), dst.data()),
            StatusNullPointer);
  EXPECT_EQ(G729LongTermPostFilterReduced(60, s, nullptr, res2.data(), dst.data()), StatusNullPointer);
  EXPECT_EQ(G729LongTermPostFilterReduced(60, s, coef.data(), nullptr, dst.data()), StatusNullPointer);
  EXPECT_EQ(G729LongTermPostFilterReduced(60, s, coef.data(), res2.data(), nullptr), StatusNullPointer);
  for (int32_t t : {17, 146, -1, 0x10000 + 17}) {
    EXPECT_EQ(G729LongTermPostFilterReduced(t, s, coef.data(), res2.data(), dst.data()),
              StatusRangeError)
        << t;
  }
  for (int16_t v : res2) ASSERT_EQ(v, kCanary);
  for (int16_t v : dst) ASSERT_EQ(v, kCanary);
  // 144 and 145 are accepted (and the low 16 bits of the argument count).
  EXPECT_EQ(G729LongTermPostFilterReduced(145, s, coef.data(), res2.data(), dst.data()), StatusOk);
  EXPECT_EQ(G729LongTermPostFilterReduced(0x10000 + 144, s, coef.data(), res2.data(), dst.data()),
            StatusOk);
}

TEST(LongTermPostFilterReduced, SilentSynthesisGivesSilence) {
  std::vector<int16_t> syn(50, 0), res2(194, 0), dst(40, kCanary);
  const auto coef = FlatCoefficients();
  ASSERT_EQ(G729LongTermPostFilterReduced(60, syn.data() + 10, coef.data(), res2.data(), dst.data()),
            StatusOk);
  for (int16_t v : dst) EXPECT_EQ(v, 0);
  for (int i = 154; i < 194; ++i) EXPECT_EQ(res2[i], 0);
}

TEST(LongTermPostFilterReduced, WritesTheResidualOfTheSubframe) {
  std::vector<int16_t> syn(50), res2(194, 0), dst(40);
  for (int i = 0; i < 50; ++i) syn[i] = static_cast<int16_t>(i * 37 - 900);
  const auto coef = FlatCoefficients();  // A(z) = 1: the residual is the signal
  ASSERT_EQ(G729LongTermPostFilterReduced(30, syn.data() + 10, coef.data(), res2.data(), dst.data()),
            StatusOk);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(res2[154 + i], syn[10 + i]) << i;
}

TEST(ShortTermPostFilterReduced, NoFirstLagCorrelationLeavesTheSignal) {
  const auto coef = FlatCoefficients();  // response 4096, 0, 0, ...: r1 = 0
  std::vector<int16_t> sig(41);
  sig[0] = 1234;
  for (int i = 1; i <= 40; ++i) sig[i] = static_cast<int16_t>(i * 100);
  const std::vector<int16_t> before = sig;
  ASSERT_EQ(G729ShortTermPostFilterReduced(coef.data(), sig.data() + 1), StatusOk);
  for (int i = 1; i <= 40; ++i) EXPECT_EQ(sig[i], before[i]);
  EXPECT_EQ(sig[0], before[40]);  // the carried sample is the last input
  EXPECT_EQ(G729ShortTermPostFilterReduced(nullptr, sig.data() + 1), StatusNullPointer);
  EXPECT_EQ(G729ShortTermPostFilterReduced(coef.data(), nullptr), StatusNullPointer);
}

TEST(ShortTermPostFilterReduced, LowPassResponseTiltsTheSignal) {
  auto coef = FlatCoefficients();
  coef[12] = -3000;  // 1/A(z/0.7) with a pole at +0.73: positive first-lag correlation
  std::vector<int16_t> sig(41, 1000);
  sig[0] = 1000;
  ASSERT_EQ(G729ShortTermPostFilterReduced(coef.data(), sig.data() + 1), StatusOk);
  // 1 - k z^-1 with 0 < k <= 0.8 on a constant: every sample shrinks alike.
  for (int i = 1; i <= 40; ++i) {
    EXPECT_LT(sig[i], 1000);
    EXPECT_GE(sig[i], 200);
    EXPECT_EQ(sig[i], sig[1]);
  }
}

TEST(ShortTermPostFilterReduced, FullScaleResponseSaturatesItsCorrelations) {
  // Numerator 32767 at every tap over a flat denominator: eleven response
  // samples of 32767. Both doubled correlations clip at 2^31 - 1, so their
  // high halves are 32767 and k = 0.8 * 32767 / 32767 = 26213 in Q15 (wrapped
  // sums would give an arbitrary coefficient).
  auto coef = FlatCoefficients();
  for (int i = 0; i <= 10; ++i) coef[static_cast<size_t>(i)] = 32767;
  std::vector<int16_t> sig(41, 1000);
  ASSERT_EQ(G729ShortTermPostFilterReduced(coef.data(), sig.data() + 1), StatusOk);
  for (int i = 1; i <= 40; ++i) EXPECT_EQ(sig[i], 1000 - ((26213 * 1000) >> 15)) << i;
}

// A quiet, nearly flat response (numerator 1 - 0.05 z^-1 over a denominator
// with a pole at +0.12, as a decoded subframe of near-silence gives): the
// correlations are normalised before their high halves are taken, so the
// coefficient keeps its precision (without the normalisation the high halves
// are about 512 and 25 here, and the coefficient comes out some 55 steps low).
TEST(ShortTermPostFilterReduced, QuietResponseKeepsTheCoefficientsPrecision) {
  auto coef = FlatCoefficients();
  coef[1] = -205;
  coef[12] = -491;
  std::array<int16_t, 51> u{};
  for (int i = 0; i < 11; ++i) u[static_cast<size_t>(i)] = coef[static_cast<size_t>(i)];
  std::array<int16_t, 22> h{};
  ASSERT_EQ(G729SynthesisFilter(coef.data() + 11, u.data(), h.data(), 22, 12, nullptr), StatusOk);
  int64_t r0 = 0, r1 = 0;
  for (int i = 0; i < 22; ++i) r0 += 2 * h[static_cast<size_t>(i)] * h[static_cast<size_t>(i)];
  for (int i = 0; i < 21; ++i) r1 += 2 * h[static_cast<size_t>(i)] * h[static_cast<size_t>(i) + 1];
  // 0.8 * r1 / r0 in Q15 from the exact sums, against the filtered constant.
  const double k = 0.8 * static_cast<double>(r1) / static_cast<double>(r0) * 32768.0;
  std::vector<int16_t> sig(41, 10000);
  ASSERT_EQ(G729ShortTermPostFilterReduced(coef.data(), sig.data() + 1), StatusOk);
  const double applied = (10000.0 - sig[2]) / 10000.0 * 32768.0;  // k from one output
  EXPECT_NEAR(applied, k, 8.0) << "exact k " << k;
}

// The two correlations of the response taken as plain sums while they cannot
// clip and as saturating chains otherwise: against the chains themselves on
// responses from quiet to loud enough that a chain clips part-way (random
// signs, so a clipped chain can come back down).
TEST(ShortTermPostFilterReduced, CorrelationsEqualTheSaturatingChains) {
  testing::Random r(41);
  for (int32_t amplitude : {300, 4000, 20000, 32768}) {
    for (int32_t round = 0; round < 200; ++round) {
      std::array<int16_t, 22> coef{};
      for (int i = 0; i < 11; ++i) coef[static_cast<size_t>(i)] = static_cast<int16_t>(r.Range(-amplitude, amplitude - 1));
      coef[11] = 4096;
      for (int i = 12; i < 22; ++i) coef[static_cast<size_t>(i)] = static_cast<int16_t>(r.Range(-3000, 3000));
      std::vector<int16_t> sig(41);
      for (auto& v : sig) v = static_cast<int16_t>(r.Range(-20000, 20000));
      // The reference: the response, the chains, the coefficient, the filter.
      std::array<int16_t, 51> u{};
      for (int i = 0; i < 11; ++i) u[static_cast<size_t>(i)] = coef[static_cast<size_t>(i)];
      std::array<int16_t, 22> h{};
      ASSERT_EQ(G729SynthesisFilter(coef.data() + 11, u.data(), h.data(), 22, 12, nullptr), StatusOk);
      int32_t r0 = 0, r1 = 0;
      for (int i = 0; i < 22; ++i) r0 = LMac(r0, h[static_cast<size_t>(i)], h[static_cast<size_t>(i)]);
      for (int i = 0; i < 21; ++i) r1 = LMac(r1, h[static_cast<size_t>(i)], h[static_cast<size_t>(i) + 1]);
      std::vector<int16_t> want = sig;
      if (r1 <= 0) {
        want[0] = want[40];
      } else {
        const int32_t norm = Norm32(r0);
        const int32_t t1 = ExtractHigh(WrapShl32(r0, norm));
        const int32_t t3 = Wrap16((RoundTo16(WrapShl32(r1, norm)) * 26214) >> 15);
        const int32_t k = t1 <= 0 ? kMax16 : Wrap16((t3 * 32768) / t1);
        ASSERT_EQ(G729PreEmphasisInPlace(k, want.data() + 1, 40, want.data()), StatusOk);
      }
      ASSERT_EQ(G729ShortTermPostFilterReduced(coef.data(), sig.data() + 1), StatusOk);
      ASSERT_EQ(sig, want) << "amplitude " << amplitude << " round " << round;
    }
  }
}

TEST(PostFilterAgcEnergy, SilentOutputResetsTheGain) {
  std::array<int16_t, 40> in{}, out{};
  in.fill(1000);
  out.fill(3);  // 9 / 16 truncates to 0: no energy
  int16_t gain = 4096;
  ASSERT_EQ(G729PostFilterAgcEnergy(in.data(), out.data(), &gain), StatusOk);
  EXPECT_EQ(gain, 0);
  for (int16_t v : out) EXPECT_EQ(v, 3);
  EXPECT_EQ(G729PostFilterAgcEnergy(nullptr, out.data(), &gain), StatusNullPointer);
  EXPECT_EQ(G729PostFilterAgcEnergy(in.data(), nullptr, &gain), StatusNullPointer);
  EXPECT_EQ(G729PostFilterAgcEnergy(in.data(), out.data(), nullptr), StatusNullPointer);
}

TEST(PostFilterAgcEnergy, SamplesWithinThreeOfZeroCountAsSilentWhateverTheirSign) {
  // The opening of a quiet decoded frame: -1 counts as silent as +1 does.
  std::array<int16_t, 40> in{}, out{};
  const int16_t opening[10] = {1, 2, 3, 3, 2, 0, 0, -1, -1, 1};
  for (int i = 0; i < 10; ++i) out[i] = opening[i];
  for (int i = 0; i < 10; ++i) in[i] = static_cast<int16_t>(opening[i] < 3 ? opening[i] : 2);
  const std::array<int16_t, 40> before = out;
  int16_t gain = 4096;
  ASSERT_EQ(G729PostFilterAgcEnergy(in.data(), out.data(), &gain), StatusOk);
  EXPECT_EQ(gain, 0);
  EXPECT_EQ(out, before);
}

TEST(PostFilterAgcEnergy, EqualSmallLevelsLeaveTheSamplesExactly) {
  // One sample of 4 makes the subframe audible; with equal levels the gain
  // stays exactly 4096 and every sample, negative ones included, is kept.
  std::array<int16_t, 40> in{}, out{};
  const int16_t start[12] = {1, 2, 3, 4, 3, 1, 0, -1, -1, 0, 1, 1};
  for (int i = 0; i < 12; ++i) in[i] = out[i] = start[i];
  const std::array<int16_t, 40> before = out;
  int16_t gain = 4096;
  ASSERT_EQ(G729PostFilterAgcEnergy(in.data(), out.data(), &gain), StatusOk);
  EXPECT_EQ(gain, 4096);
  EXPECT_EQ(out, before);
}

TEST(PostFilterAgcEnergy, EqualLevelsKeepUnityGain) {
  std::array<int16_t, 40> in{}, out{};
  for (int i = 0; i < 40; ++i) in[i] = out[i] = static_cast<int16_t>((i % 7 - 3) * 1500);
  int16_t gain = 4096;
  ASSERT_EQ(G729PostFilterAgcEnergy(in.data(), out.data(), &gain), StatusOk);
  EXPECT_NEAR(gain, 4096, 16);
  for (int i = 0; i < 40; ++i) EXPECT_NEAR(out[i], in[i], 20) << i;
}

TEST(PostFilterAgcEnergy, QuietOutputOfLoudInputSaturatesInsteadOfWrapping) {
  // Output 40 dB below the input: the target gain exceeds the Q12 range.
  std::array<int16_t, 40> in{}, out{};
  for (int i = 0; i < 40; ++i) {
    in[i] = static_cast<int16_t>(i % 2 ? 30000 : -30000);
    out[i] = static_cast<int16_t>(i % 2 ? 300 : -300);
  }
  int16_t gain = 4096;
  for (int round = 0; round < 20; ++round) {
    std::array<int16_t, 40> o = out;
    ASSERT_EQ(G729PostFilterAgcEnergy(in.data(), o.data(), &gain), StatusOk);
    EXPECT_GT(gain, 0);
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(o[i] > 0, out[i] > 0) << "round " << round << " sample " << i;  // no sign flip
    }
  }
  EXPECT_GT(gain, 32000);  // the steady gain of the recursion, near full scale
}

TEST(PostFilterAgc, Table) {
  std::array<int16_t, 40> in{}, out{};
  // Silent output: gain reset, output unchanged.
  in.fill(100);
  out.fill(0);
  int16_t gain = 16384;
  ASSERT_EQ(G729PostFilterAgc(in.data(), out.data(), &gain), StatusOk);
  EXPECT_EQ(gain, 0);
  // Equal magnitude sums with unity gain: unchanged.
  for (int i = 0; i < 40; ++i) in[i] = out[i] = static_cast<int16_t>(i * 50 - 1000);
  const auto copy = out;
  gain = 16384;
  ASSERT_EQ(G729PostFilterAgc(in.data(), out.data(), &gain), StatusOk);
  EXPECT_EQ(gain, 16384);
  EXPECT_EQ(out, copy);
  // Silent input: the gain decays from its first step 16179.
  in.fill(0);
  out.fill(10000);
  gain = 16384;
  ASSERT_EQ(G729PostFilterAgc(in.data(), out.data(), &gain), StatusOk);
  EXPECT_EQ(out[0], (16179 * 10000 + 8192) >> 14);
  EXPECT_LT(gain, 16179);
}

TEST(TiltCompensation, Table) {
  std::array<int16_t, 41> src{};
  for (int i = 0; i < 41; ++i) src[i] = static_cast<int16_t>(i * 300 - 6000);
  std::array<int16_t, 40> dst{};
  // k = 0: the filter passes the subframe unchanged.
  ASSERT_EQ(G729TiltCompensation(0, src.data(), dst.data()), StatusOk);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(dst[i], src[i + 1]) << i;
  // A loud result saturates.
  src.fill(30000);
  ASSERT_EQ(G729TiltCompensation(32767, src.data(), dst.data()), StatusOk);
  for (int16_t v : dst) EXPECT_EQ(v, 32767);
  for (int i = 0; i < 41; ++i) src[i] = static_cast<int16_t>(i % 2 ? 30000 : -30000);
  ASSERT_EQ(G729TiltCompensation(-32768, src.data(), dst.data()), StatusOk);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(dst[i], src[i + 1] > 0 ? 32767 : -32768) << i;
  EXPECT_EQ(G729TiltCompensation(0, nullptr, dst.data()), StatusNullPointer);
  EXPECT_EQ(G729TiltCompensation(0, src.data(), nullptr), StatusNullPointer);
}

TEST(TiltFromImpulse, FlatOrOverflowingResponsesPassTheSignal) {
  std::array<int16_t, 41> sig{};
  for (int i = 0; i < 41; ++i) sig[i] = static_cast<int16_t>(i * 321 - 7000);
  const auto before = sig;
  std::array<int16_t, 20> h{};
  h[0] = 4096;  // no first-lag correlation: k = 0
  ASSERT_EQ(G729TiltFromImpulse(h.data(), sig.data() + 1), StatusOk);
  EXPECT_EQ(sig, before);
  h.fill(32767);  // energy beyond the autocorrelation's range: k = 0 as well
  ASSERT_EQ(G729TiltFromImpulse(h.data(), sig.data() + 1), StatusOk);
  EXPECT_EQ(sig, before);
  EXPECT_EQ(G729TiltFromImpulse(nullptr, sig.data() + 1), StatusNullPointer);
  EXPECT_EQ(G729TiltFromImpulse(h.data(), nullptr), StatusNullPointer);
}

TEST(TiltFromImpulse, LowPassResponseRaisesTheHighs) {
  std::array<int16_t, 20> h{};
  for (int i = 0; i < 20; ++i) h[i] = static_cast<int16_t>(4000 - 150 * i);  // smooth: r1 > 0
  std::array<int16_t, 41> sig{};
  for (int i = 0; i < 41; ++i) sig[i] = static_cast<int16_t>(i % 2 ? 1000 : -1000);
  ASSERT_EQ(G729TiltFromImpulse(h.data(), sig.data() + 1), StatusOk);
  // k < 0: mu = 0.9k, so x(n) + mu x(n-1) grows for an alternating signal.
  for (int i = 1; i <= 40; ++i) EXPECT_GT(std::abs(sig[i]), 1000) << i;
  EXPECT_EQ(sig[0], -1000);  // the sample before the subframe is not written
}

TEST(ShortTermPostFilterNorm, UnitFilterPassesTheSignal) {
  std::array<int16_t, 11> a{};
  a[0] = 4096;
  std::array<int16_t, 40> src{};
  for (int i = 0; i < 40; ++i) src[i] = static_cast<int16_t>(i * 500 - 10000);
  std::array<int16_t, 50> dst{};
  std::array<int16_t, 20> h{};
  ASSERT_EQ(G729ShortTermPostFilterNorm(a.data(), src.data(), dst.data() + 10, h.data()), StatusOk);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(dst[10 + i], src[i]) << i;
  EXPECT_EQ(h[0], 4096);
  for (int i = 1; i < 20; ++i) EXPECT_EQ(h[i], 0);
  EXPECT_EQ(G729ShortTermPostFilterNorm(nullptr, src.data(), dst.data() + 10, h.data()),
            StatusNullPointer);
  EXPECT_EQ(G729ShortTermPostFilterNorm(a.data(), src.data(), dst.data() + 10, nullptr),
            StatusNullPointer);
}

TEST(ShortTermPostFilterNorm, ResonantFilterScalesItsInputDown) {
  std::array<int16_t, 11> a{};
  a[0] = 4096;
  a[1] = -3900;  // a strong low-frequency pole: the response's magnitude sum exceeds 1
  std::array<int16_t, 40> src{};
  src[0] = 8000;
  std::array<int16_t, 50> dst{};
  std::array<int16_t, 20> h{};
  ASSERT_EQ(G729ShortTermPostFilterNorm(a.data(), src.data(), dst.data() + 10, h.data()), StatusOk);
  int32_t sum = 0;
  for (int16_t v : h) sum += std::abs(v);
  ASSERT_GT(sum, 4096);
  EXPECT_LT(dst[10], 8000);  // the impulse was scaled before the synthesis
  EXPECT_GT(dst[10], 0);
}

// ---- Every slot against the generic one --------------------------------------------

G729_EQUIVALENCE_CASE(G729LongTermPostFilterReduced) {
  int16_t* syn = ctx.Input(50);
  int16_t* ap = ctx.InputRange(11, -6000, 6000);
  ap[0] = 4096;
  int16_t* res2 = ctx.Input(194);
  int16_t* dst = ctx.Output(40);
  const int32_t t0 = static_cast<int32_t>(ctx.Int(16, 147));
  ctx.RecordStatus(G729LongTermPostFilterReduced_Dispatch.CallSlot(ctx.slot(), t0, syn + 10, ap,
                                                                   res2, dst));
  ctx.Record(res2, 194);
  ctx.Record(dst, 40);
}

G729_EQUIVALENCE_CASE(G729ShortTermPostFilterReduced) {
  int16_t* coef = ctx.InputRange(22, -5000, 5000);
  coef[0] = 4096;
  coef[11] = 4096;
  int16_t* sig = ctx.Input(41);
  ctx.RecordStatus(G729ShortTermPostFilterReduced_Dispatch.CallSlot(ctx.slot(), coef, sig + 1));
  ctx.Record(sig, 41);
}

G729_EQUIVALENCE_CASE(G729PostFilterAgcEnergy) {
  int16_t* in = ctx.Input(40);
  int16_t* out = ctx.Input(40);
  int16_t gain = static_cast<int16_t>(ctx.Int(0, 32767));
  ctx.RecordStatus(G729PostFilterAgcEnergy_Dispatch.CallSlot(ctx.slot(), in, out, &gain));
  ctx.Record(out, 40);
  ctx.RecordValue(gain);
}

G729_EQUIVALENCE_CASE(G729PostFilterAgc) {
  int16_t* in = ctx.Input(40);
  int16_t* out = ctx.Input(40);
  int16_t gain = static_cast<int16_t>(ctx.Int(0, 32767));
  ctx.RecordStatus(G729PostFilterAgc_Dispatch.CallSlot(ctx.slot(), in, out, &gain));
  ctx.Record(out, 40);
  ctx.RecordValue(gain);
}

G729_EQUIVALENCE_CASE(G729TiltCompensation) {
  int16_t* src = ctx.Input(41);
  int16_t* dst = ctx.Output(40);
  const int32_t k = static_cast<int32_t>(ctx.Int(-32768, 32767));
  ctx.RecordStatus(G729TiltCompensation_Dispatch.CallSlot(ctx.slot(), k, src, dst));
  ctx.Record(dst, 40);
}

G729_EQUIVALENCE_CASE(G729TiltFromImpulse) {
  int16_t* h = ctx.Input(20);
  int16_t* sig = ctx.Input(41);
  ctx.RecordStatus(G729TiltFromImpulse_Dispatch.CallSlot(ctx.slot(), h, sig + 1));
  ctx.Record(sig, 41);
}

G729_EQUIVALENCE_CASE(G729ShortTermPostFilterNorm) {
  int16_t* a = ctx.InputRange(11, -4000, 4000);
  a[0] = 4096;
  int16_t* src = ctx.Input(40);
  int16_t* dst = ctx.Input(50);
  int16_t* h = ctx.Output(20);
  ctx.RecordStatus(G729ShortTermPostFilterNorm_Dispatch.CallSlot(ctx.slot(), a, src, dst + 10, h));
  ctx.Record(dst, 50);
  ctx.Record(h, 20);
}

}  // namespace
}  // namespace g729
