/*
 * Pins the noise generator and the inverse square root to worked numbers, then checks what must
 * hold beyond them: output range, split calls, closeness to the exact root, and arguments refused
 * without side effects. The seed is the generator's only state, so the tests follow it as closely
 * as the samples. The two equivalence cases at the end call one dispatch slot with arguments drawn
 * from ctx and record the status and the buffers.
 */
#include "codec/g729/primitives/comfort_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

TEST(ComfortNoise, FirstSampleFromSeed11111) {
  int16_t seed = 11111;
  int16_t out = 0;
  ASSERT_EQ(G729ComfortNoiseExcitation(&seed, &out, 1), StatusOk);
  EXPECT_EQ(out, 114);  // (10260 - 3043 - ... - 24005) = 14594, >> 7
  EXPECT_EQ(seed, -24005);
  // The twelve intermediate seeds.
  const int16_t expected[12] = {10260, -3043, -20782, -31933, 9536, 27225,
                                20190, 30431, -1236,  4693,   -6742, -24005};
  // Rebuilds the chain without the function under test, so the listed seeds are shown to follow
  // from the recurrence itself.
  int32_t s = 11111;
  for (int16_t e : expected) {
    s = static_cast<int16_t>(static_cast<uint16_t>(s * 31821 + 13849));
    EXPECT_EQ(s, e);
  }
}

TEST(ComfortNoise, SplitCallsMatchOneCallAndStayInRange) {
  int16_t a = -777, b = -777;
  std::vector<int16_t> one(40), two(40);
  ASSERT_EQ(G729ComfortNoiseExcitation(&a, one.data(), 40), StatusOk);
  ASSERT_EQ(G729ComfortNoiseExcitation(&b, two.data(), 20), StatusOk);
  // The second half continues from the seed that the first call stored in b; nothing else links
  // the two calls.
  ASSERT_EQ(G729ComfortNoiseExcitation(&b, two.data() + 20, 20), StatusOk);
  EXPECT_EQ(one, two);
  EXPECT_EQ(a, b);
  int16_t seed = 1;
  std::vector<int16_t> many(4000);
  ASSERT_EQ(G729ComfortNoiseExcitation(&seed, many.data(), 4000), StatusOk);
  for (int16_t v : many) {
    EXPECT_GE(v, -3072);
    EXPECT_LE(v, 3071);
  }
}

TEST(ComfortNoise, ChecksTouchNeitherSeedNorOutput) {
  int16_t seed = 42, out[2] = {0x5A5A, 0x5A5A};
  // Both arguments are bad here: the null pointer is reported ahead of the length.
  EXPECT_EQ(G729ComfortNoiseExcitation(nullptr, out, 0), StatusNullPointer);
  EXPECT_EQ(G729ComfortNoiseExcitation(&seed, nullptr, 2), StatusNullPointer);
  EXPECT_EQ(G729ComfortNoiseExcitation(&seed, out, 0), StatusBadLength);
  EXPECT_EQ(G729ComfortNoiseExcitation_Dispatch(&seed, out, -3), StatusBadLength);
  EXPECT_EQ(seed, 42);
  EXPECT_EQ(out[0], 0x5A5A);
  EXPECT_EQ(out[1], 0x5A5A);
}

TEST(InvSqrt32, WorkedValues) {
  const struct {
    int32_t in;
    int32_t out;
  } cases[] = {
      {1, 1073709056}, {0, 1073741823}, {-5, 1073741823}, {2147483647, 23170},
      {1 << 30, 32767}, {4, 536854528}, {static_cast<int32_t>(0x80000000u), 1073741823},
  };
  for (const auto& c : cases) {
    int32_t v = c.in;
    ASSERT_EQ(G729InvSqrt32(&v, 1), StatusOk);
    EXPECT_EQ(v, c.out) << c.in;
  }
  // In place over several values, close to 2^30 / sqrt(x) everywhere.
  std::vector<int32_t> v;
  // x is 64 bits wide so that the last tripling can pass the int32_t limit and end the loop
  // without overflow.
  for (int64_t x = 1; x < 2147483647; x = x * 3 + 1) v.push_back(static_cast<int32_t>(x));
  std::vector<int32_t> r = v;
  ASSERT_EQ(G729InvSqrt32_Dispatch(r.data(), static_cast<int32_t>(r.size())), StatusOk);
  for (size_t i = 0; i < v.size(); ++i) {
    const double exact = 1073741824.0 / std::sqrt(static_cast<double>(v[i]));
    EXPECT_NEAR(r[i], exact, exact * 0.002 + 2) << v[i];
  }
}

TEST(InvSqrt32, TableAndChecks) {
  // Starts at 1 because the formula gives 32768 for k = 0, which int16_t cannot hold; that entry
  // is checked separately below.
  for (int k = 1; k < 49; ++k) {
    EXPECT_EQ(G729InvSqrtTable[k], static_cast<int16_t>(std::lround(32768.0 / std::sqrt(1.0 + k / 16.0))));
  }
  EXPECT_EQ(G729InvSqrtTable[0], 32767);
  EXPECT_EQ(G729InvSqrtTable[16], 23170);
  EXPECT_EQ(G729InvSqrtTable[48], 16384);
  int32_t v = 7;
  EXPECT_EQ(G729InvSqrt32(nullptr, 0), StatusNullPointer);
  EXPECT_EQ(G729InvSqrt32(&v, 0), StatusBadLength);
  EXPECT_EQ(v, 7);
}

G729_EQUIVALENCE_CASE(G729ComfortNoiseExcitation) {
  const int32_t n = ctx.Length(40);
  int16_t* seed = ctx.Input(1);
  int16_t* out = ctx.Output(n);
  // When the draw is 0 the call is refused, yet n samples are still recorded, so a write on the
  // refused path would show.
  const int32_t count = ctx.Int(0, 20) == 0 ? 0 : n;
  ctx.RecordStatus(G729ComfortNoiseExcitation_Dispatch.CallSlot(ctx.slot(), seed, out, count));
  ctx.Record(seed, 1);
  ctx.Record(out, n);
}

G729_EQUIVALENCE_CASE(G729InvSqrt32) {
  const int32_t n = ctx.Length(4);
  int32_t* v = ctx.Input32(n);
  ctx.RecordStatus(G729InvSqrt32_Dispatch.CallSlot(ctx.slot(), v, n));
  ctx.Record(v, n);
}

}  // namespace
}  // namespace g729
