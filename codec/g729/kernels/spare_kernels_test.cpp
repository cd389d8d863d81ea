// Kernels no frame function calls: the generic forms against hand-worked
// values, and the SSSE3 to AVX builds against the generic forms on random
// and extreme inputs.
#include "codec/g729/kernels/spare_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/multirate_kernels.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

// One row of entry points for one instruction set. The ForwardCorrelation tests look at forward80
// alone before they call both forward80 and forward160, so a row must set both pointers or leave
// both null.
struct SpareBuild {
  int32_t slot;
  void (*delay6)(int16_t*, int16_t, int16_t, int16_t, int32_t);
  // The trailing void* here and in dot64 is a work area that the generic forms do not take. The
  // tests pass 128 bytes aligned to 16.
  void (*energy64)(const int16_t*, int32_t*, int32_t, void*);
  void (*dot64)(const int16_t*, const int16_t*, int32_t*, int32_t, void*);
  void (*dot20)(const int16_t*, const int16_t*, int32_t*, int32_t);
  void (*normalize)(const int32_t*, int16_t*, int32_t);
  void (*double32)(int32_t*, int32_t);
  void (*forward80)(const int16_t*, const int16_t*, int32_t*, int32_t);
  void (*forward160)(const int16_t*, const int16_t*, int32_t*, int32_t);
};

// The rows are filled by position, so their entries must keep the member order of SpareBuild.
// Several members share a signature, such as dot20, forward80 and forward160, and the compiler
// would accept a swap among those.
const SpareBuild kBuilds[] = {
    {kSlotSsse3, &G729FractionalDelay6_SSSE3, &VecBlockEnergy64_SSSE3, &VecBlockDot64Sat_SSSE3,
     &VecBlockDot20Sat_SSSE3, &VecNormalize32To16_SSSE3, &VecDouble32Sat_SSSE3, nullptr, nullptr},
    {kSlotSse41, &G729FractionalDelay6_SSE41, &VecBlockEnergy64_SSE41, &VecBlockDot64Sat_SSE41,
     &VecBlockDot20Sat_SSE41, &VecNormalize32To16_SSE41, &VecDouble32Sat_SSE41,
     &G729ForwardCorrelation80_SSE41, &G729ForwardCorrelation160_SSE41},
    {kSlotAvx, &G729FractionalDelay6_AVX, &VecBlockEnergy64_AVX, &VecBlockDot64Sat_AVX,
     &VecBlockDot20Sat_AVX, &VecNormalize32To16_AVX, &VecDouble32Sat_AVX,
     &G729ForwardCorrelation80_AVX, &G729ForwardCorrelation160_AVX},
};

// Leaves out rows above the host's highest dispatch slot, since calling them could execute
// instructions the processor lacks. The pointers refer to the namespace-scope kBuilds and stay
// valid after the return. On a host below SSSE3 the list is empty and the loops over it do
// nothing.
std::vector<const SpareBuild*> HostBuilds() {
  std::vector<const SpareBuild*> out;
  for (const auto& b : kBuilds) {
    if (b.slot <= HostMaxDispatchIndex()) out.push_back(&b);
  }
  return out;
}

TEST(FractionalDelay6, ConstantExcitationAndThePhaseRules) {
  // The 20 taps of phase 0 sum to 32723.
  std::vector<int16_t> buf(200, 1000);
  // 1000 * 32723 / 32768 is 998.6, so the expected 999 shows that the filter sum is rounded;
  // truncation would give 998.
  G729FractionalDelay6(buf.data() + 160, 50, 0, 0, 40);
  for (int32_t j = 0; j < 40; ++j) EXPECT_EQ(buf[160 + j], 999);
  // thirds, frac 1 is the sixths fraction -2: phase 4 one sample further back.
  testing::Random r(11);
  std::vector<int16_t> a(200), b;
  for (auto& v : a) v = static_cast<int16_t>(r.Range(-8000, 8000));
  b = a;
  // Both calls ask for a delay of 40 + 1/3 = 40 + 2/6 samples: the fourth argument selects whether
  // the fraction counts thirds (1) or sixths (0).
  G729FractionalDelay6(a.data() + 160, 40, 1, 1, 40);
  G729FractionalDelay6(b.data() + 160, 40, 2, 0, 40);
  EXPECT_EQ(a, b);
  for (const SpareBuild* build : HostBuilds()) {
    // The end values -6 and 6 are a whole sample away, so the loop also crosses into the
    // neighbouring integer delays.
    for (int32_t frac = -6; frac <= 6; ++frac) {
      // The kernel reads and writes one buffer. At a delay of 20 the second half of the 40 samples
      // is interpolated from samples produced earlier in the same call, so a build must not load
      // its whole input before it starts storing.
      for (int16_t t0 : {20, 41, 143}) {
        std::vector<int16_t> want(240), got;
        for (auto& v : want) v = r.Sample();
        // Both buffers start out identical and are compared whole, history and the 40 samples
        // behind the block included, so a build also fails if it touches a sample the generic form
        // leaves alone.
        got = want;
        G729FractionalDelay6(want.data() + 160, t0, static_cast<int16_t>(frac), 0, 40);
        build->delay6(got.data() + 160, t0, static_cast<int16_t>(frac), 0, 40);
        EXPECT_EQ(got, want) << build->slot << " frac " << frac << " t0 " << t0;
      }
    }
  }
}

// A fraction of a whole sample or more (beyond the table's seven phases)
// moves the integer delay: the result is that of the same delay written with
// a fraction inside one sample, in every build.
TEST(FractionalDelay6, AFractionBeyondOneSampleMovesTheIntegerDelay) {
  const struct {
    // The delay is t0 + frac / 6, or t0 + frac / 3 when thirds is 1.
    int16_t t0, frac, thirds;     // asked for
    int16_t sameT0, sameFrac, sameThirds;  // the same delay
  } cases[] = {
      {40, -7, 0, 39, -1, 0},   // 40 - 7/6 = 39 - 1/6
      {40, 7, 0, 41, 1, 0},     // 40 + 7/6 = 41 + 1/6
      {40, 13, 0, 42, 1, 0},    // 40 + 13/6
      {40, -12, 0, 38, 0, 0},   // two whole samples
      {40, 4, 1, 41, 1, 1},     // 40 + 4/3 = 41 + 1/3
      {40, -5, 1, 38, 1, 1},    // 40 - 5/3 = 38 + 1/3
  };
  testing::Random r(17);
  std::vector<int16_t> start(260);
  for (auto& v : start) v = static_cast<int16_t>(r.Range(-8000, 8000));
  using Delay = void (*)(int16_t*, int16_t, int16_t, int16_t, int32_t);
  // The generic form joins the list as slot 0, because it has to fold an oversized fraction as
  // well. The expected block comes from the generic form too, but called with the fraction already
  // inside one sample.
  std::vector<std::pair<int32_t, Delay>> builds = {{0, &G729FractionalDelay6}};
  for (const SpareBuild* build : HostBuilds()) builds.emplace_back(build->slot, build->delay6);
  for (const auto& c : cases) {
    std::vector<int16_t> want = start;
    G729FractionalDelay6(want.data() + 200, c.sameT0, c.sameFrac, c.sameThirds, 40);
    for (const auto& [slot, delay] : builds) {
      std::vector<int16_t> got = start;
      delay(got.data() + 200, c.t0, c.frac, c.thirds, 40);
      EXPECT_EQ(got, want) << slot << " t0 " << c.t0 << " frac " << c.frac << " thirds " << c.thirds;
    }
  }
}

TEST(ForwardCorrelation, PairsOfLagsDoubledModuloTwoToThe32) {
  // x stays on a 16-byte boundary throughout this test, while y is moved through eight successive
  // sample offsets further down.
  alignas(16) int16_t x[160];
  std::vector<int16_t> y(180, 1);
  for (auto& v : x) v = 1;
  int32_t r[8] = {};
  // 80 products of 1 doubled make 160. The array has one entry more than the seven lags asked for,
  // and r[7] must keep its initial 0.
  G729ForwardCorrelation80(x, y.data(), r, 7);
  EXPECT_EQ(r[5], 160);
  EXPECT_EQ(r[6], 160);  // an odd count computes its last lag too
  EXPECT_EQ(r[7], 0);
  G729ForwardCorrelation160(x, y.data(), r, 2);
  EXPECT_EQ(r[1], 320);
  for (auto& v : x) v = -32768;
  std::vector<int16_t> low(180, -32768);
  // 80 products of 2^30 are 20 * 2^32, which is 0 modulo 2^32. A saturating sum would end at 2^31
  // - 1 instead.
  G729ForwardCorrelation80(x, low.data(), r, 2);
  EXPECT_EQ(r[0], 0);
  testing::Random rnd(2);
  // The furthest read is offset 7 plus sample 159 plus lag 5, index 171, so 200 samples cover both
  // kernels at each offset.
  std::vector<int16_t> yy(200);
  for (auto& v : x) v = rnd.Sample();
  for (auto& v : yy) v = rnd.Sample();
  for (const SpareBuild* build : HostBuilds()) {
    // The SSSE3 row has no forward correlation.
    if (build->forward80 == nullptr) continue;
    for (int32_t offset = 0; offset < 8; ++offset) {
      int32_t want[16], got[16];
      G729ForwardCorrelation80(x, yy.data() + offset, want, 16);
      build->forward80(x, yy.data() + offset, got, 16);
      for (int32_t k = 0; k < 16; ++k) EXPECT_EQ(got[k], want[k]) << build->slot << "/" << offset;
      G729ForwardCorrelation160(x, yy.data() + offset, want, 6);
      build->forward160(x, yy.data() + offset, got, 6);
      for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(got[k], want[k]) << build->slot << "/" << offset;
    }
  }
}

// Exactly count lags in every build: none for a count of 0 or less, one for
// 1, the last one of an odd count included, nothing past r[count - 1].
TEST(ForwardCorrelation, WritesExactlyCountLags) {
  alignas(16) int16_t x[160];
  std::vector<int16_t> y(180);
  testing::Random rnd(5);
  for (auto& v : x) v = rnd.Sample();
  for (auto& v : y) v = rnd.Sample();
  using Forward = void (*)(const int16_t*, const int16_t*, int32_t*, int32_t);
  std::vector<std::pair<int32_t, Forward>> builds = {{0, &G729ForwardCorrelation80},
                                                      {0, &G729ForwardCorrelation160}};
  for (const SpareBuild* build : HostBuilds()) {
    if (build->forward80 == nullptr) continue;
    builds.emplace_back(build->slot, build->forward80);
    builds.emplace_back(build->slot, build->forward160);
  }
  for (const auto& [slot, forward] : builds) {
    // The table does not carry the correlation length, so it is recovered from the function
    // pointer. An 80-sample build added to kBuilds must be named here too, or its sums would be
    // checked over 160 samples.
    const int32_t len = (forward == &G729ForwardCorrelation80 || forward == &G729ForwardCorrelation80_SSE41 ||
                         forward == &G729ForwardCorrelation80_AVX)
                            ? 80
                            : 160;
    for (int32_t count : {-3, 0, 1, 2, 5}) {
      int32_t r[8];
      // The fill pattern marks entries that were not written. The array is refilled for each
      // count, so results of a longer run cannot pass for those of a shorter one.
      std::fill(r, r + 8, 0x5A5A5A5A);
      forward(x, y.data() + 1, r, count);
      for (int32_t k = 0; k < 8; ++k) {
        // With a count of 0 or -3 this holds from k = 0 on, and the whole array must still carry
        // the pattern.
        if (k >= count) {
          EXPECT_EQ(r[k], 0x5A5A5A5A) << slot << " count " << count << " lag " << k;
          continue;
        }
        // A single product is at most 2^30 and fits an int, but the sum and its doubling may not.
        // Unsigned arithmetic gives the wanted result modulo 2^32, where signed overflow would be
        // undefined.
        uint32_t sum = 0;
        for (int32_t i = 0; i < len; ++i) sum += static_cast<uint32_t>(x[i] * y[1 + i + k]);
        EXPECT_EQ(r[k], static_cast<int32_t>(2u * sum)) << slot << " count " << count << " lag " << k;
      }
    }
  }
}

TEST(BlockKernels, NoBlockForACountOfZeroOrLess) {
  alignas(16) int16_t blocks[64 * 2 + 8];
  for (auto& v : blocks) v = 3;
  for (int32_t n : {0, -1}) {
    // The same two words pass through the generic and the processor builds without a refill, so a
    // store to out[0] by one of them makes the checks that follow fail.
    int32_t out[2] = {0x5A5A5A5A, 0x5A5A5A5A};
    VecBlockEnergy64(blocks, out, n);
    VecBlockDot64Sat(blocks, blocks, out, n);
    VecBlockDot20Sat(blocks, blocks, out, n);
    EXPECT_EQ(out[0], 0x5A5A5A5A) << n;
    for (const SpareBuild* build : HostBuilds()) {
      alignas(16) unsigned char scratch[128];
      std::fill(scratch, scratch + 128, 0xA5);
      // The first operand sits one sample off the 16-byte boundary. A build that copied its first
      // block into scratch before looking at the count would overwrite the 0xA5 pattern.
      build->energy64(blocks + 1, out, n, scratch);
      build->dot64(blocks + 1, blocks, out, n, scratch);
      build->dot20(blocks, blocks, out, n);
      EXPECT_EQ(out[0], 0x5A5A5A5A) << build->slot << " n " << n;
      EXPECT_EQ(scratch[0], 0xA5) << build->slot << " n " << n;  // nothing staged either
    }
  }
}

TEST(BlockKernels, EnergiesWrapAndDotProductsClampTheirHalves) {
  std::vector<int16_t> v(130, 1);
  int32_t out[2];
  // 64 squares of 1 give 64: the block energy is a plain sum, not doubled as in the forward
  // correlation.
  VecBlockEnergy64(v.data(), out, 1);
  EXPECT_EQ(out[0], 64);
  std::fill(v.begin(), v.end(), 0);
  // Two squares of 2^30 make 2^31, one more than int32_t holds. The expected INT32_MIN means that
  // energies wrap and do not clamp.
  v[0] = v[1] = -32768;
  VecBlockEnergy64(v.data(), out, 1);
  EXPECT_EQ(out[0], INT32_MIN);
  std::vector<int16_t> a(20, 0), b(20, 0);
  // The true sum of the four products is 2^32, which plain wrapping would turn into 0 and an exact
  // clamp into 2^31 - 1. The expected -2^31 is what two pair sums, each already wrapped to -2^31,
  // give when added with saturation.
  for (int32_t i = 0; i < 4; ++i) a[i] = b[i] = -32768;
  VecBlockDot20Sat(a.data(), b.data(), out, 1);
  EXPECT_EQ(out[0], INT32_MIN);
  std::vector<int16_t> m(64, -32768);
  // In each call of the 64-sample dot product in these tests the second operand starts on a
  // 16-byte boundary; only the first one is ever moved off it.
  alignas(16) int16_t mb[64];
  std::fill(mb, mb + 64, -32768);
  VecBlockDot64Sat(m.data(), mb, out, 1);
  // Two halves that have each stopped at -2^31 add up to -2^32, which is 0 modulo 2^32. Joining
  // the halves with a saturating add would give -2^31 here.
  EXPECT_EQ(out[0], 0);

  testing::Random r(9);
  for (const SpareBuild* build : HostBuilds()) {
    for (int32_t round = 0; round < 20; ++round) {
      const bool loud = round % 2 == 0;
      alignas(16) int16_t blocks[64 * 3 + 8];
      // Loud samples share one sign and have products of at least 900000000, so three of them
      // already exceed 2^31 - 1 and the overflow rules decide the result.
      for (auto& s : blocks) s = loud ? static_cast<int16_t>(r.Range(-32768, -30000)) : r.Sample();
      const int32_t off = static_cast<int32_t>(round % 4);
      alignas(16) unsigned char scratch[128];
      int32_t want[3], got[3];
      VecBlockEnergy64(blocks + off, want, 3);
      build->energy64(blocks + off, got, 3, scratch);
      for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(got[k], want[k]) << build->slot;
      VecBlockDot64Sat(blocks + 64 * 2 + off, blocks, want, 2);
      build->dot64(blocks + 64 * 2 + off, blocks, got, 2, scratch);
      for (int32_t k = 0; k < 2; ++k) EXPECT_EQ(got[k], want[k]) << build->slot;
      VecBlockDot20Sat(blocks + off, blocks + 100, want, 3);
      build->dot20(blocks + off, blocks + 100, got, 3);
      for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(got[k], want[k]) << build->slot;
    }
  }
}

TEST(VecNormalize32To16, UsesTheWholeSixteenBitRange) {
  // One shift serves the whole vector and brings the largest magnitude into 16384..32767, then
  // values are rounded and clamped. 0x12345 = 74565 is shifted right by 2: 18641.25 gives 18641
  // and -0.25 gives 0. With 0x8000 the shift is 1, and 0x7FFF becomes 16383.5, rounded to 16384.
  // 0x3FFFFFFF shifted by 15 would round to 32768 and is held at 32767. Small input goes the other
  // way: 1 is shifted left by 14. A vector of zeros stays zero.
  const struct {
    std::vector<int32_t> in;
    std::vector<int16_t> out;
  } cases[] = {{{32767, 1, -1}, {32767, 1, -1}},
               {{1, -1, 0}, {16384, -16384, 0}},
               {{0x8000, 0x7FFF, -0x8000}, {16384, 16384, -16384}},
               {{0x12345, -1}, {18641, 0}},
               {{0x3FFFFFFF, 0x18000}, {32767, 3}},
               {{0x7FFFFFFF, 0x7FFF7FFF, -0x7FFFFFFF}, {32767, 32767, -32768}},
               {{0, 0, 0}, {0, 0, 0}}};
  for (const auto& c : cases) {
    // Prefilled with 77 so that the row of zeros proves the outputs are really stored and not just
    // left at their initial value.
    std::vector<int16_t> got(c.in.size(), 77);
    VecNormalize32To16(c.in.data(), got.data(), static_cast<int32_t>(c.in.size()));
    EXPECT_EQ(got, c.out);
    for (const SpareBuild* build : HostBuilds()) {
      std::vector<int16_t> v(c.in.size(), 77);
      build->normalize(c.in.data(), v.data(), static_cast<int32_t>(c.in.size()));
      EXPECT_EQ(v, c.out) << build->slot;
    }
  }
  testing::Random r(4);
  for (const SpareBuild* build : HostBuilds()) {
    for (int32_t round = 0; round < 200; ++round) {
      // Lengths start at 0 and include many that are not multiples of four or eight, which
      // exercises the empty call and the leftover elements behind the last full vector.
      const int32_t n = static_cast<int32_t>(r.Range(0, 37));
      const int32_t bits = static_cast<int32_t>(r.Range(0, 31));
      std::vector<int32_t> in(n);
      // The bounds are computed in 64 bits because 1 << 31 does not fit int32_t. With bits = 31
      // the range is the whole of int32_t, with bits = 0 just -1 and 0.
      for (auto& v : in) v = static_cast<int32_t>(r.Range(-(int64_t{1} << bits), (int64_t{1} << bits) - 1));
      // INT32_MIN has no positive counterpart in 32 bits, so a build that finds the peak through
      // absolute values must still handle it like the generic form.
      if (n > 2 && round % 10 == 0) in[1] = INT32_MIN;
      // One element more than n: the last one must keep its 5, which catches a vector store that
      // runs past the end.
      std::vector<int16_t> want(n + 1, 5), got(n + 1, 5);
      VecNormalize32To16(in.data(), want.data(), n);
      build->normalize(in.data(), got.data(), n);
      EXPECT_EQ(got, want) << build->slot << " n " << n << " bits " << bits;
    }
  }
}

TEST(VecDouble32Sat, ClampsAtBothEnds) {
  // 0x3FFFFFFF is the largest value that doubles without clamping, to 0x7FFFFFFE. -0x40000000
  // doubles exactly to INT32_MIN, and -0x40000001 is the first that has to be clamped there. Nine
  // values leave one over after two groups of four.
  const std::vector<int32_t> in = {0x3FFFFFFF, 0x40000000, -0x40000000, -0x40000001, 5, -7, INT32_MIN, INT32_MAX, 1};
  const std::vector<int32_t> want = {0x7FFFFFFE, INT32_MAX, INT32_MIN, INT32_MIN, 10, -14, INT32_MIN, INT32_MAX, 2};
  std::vector<int32_t> v = in;
  VecDouble32Sat(v.data(), static_cast<int32_t>(v.size()));
  EXPECT_EQ(v, want);
  for (const SpareBuild* build : HostBuilds()) {
    // The kernel works in place, so the input is restored before each build.
    v = in;
    build->double32(v.data(), static_cast<int32_t>(v.size()));
    EXPECT_EQ(v, want) << build->slot;
  }
}

}  // namespace
}  // namespace g729

namespace g729 {
namespace {

using AutocorrelationFn = PrimitiveStatus (*)(const int16_t*, int32_t, int32_t*, int32_t, int32_t*);
// A slot can occur in several rows, because the plain and the Mmx forms are separate functions for
// the same instruction set. The slot is therefore a condition for running a row, not a key.
struct AutocorrelationBuild {
  int32_t slot;
  AutocorrelationFn fn;
};
const AutocorrelationBuild kAutocorrelationBuilds[] = {
    {kSlotSse2, &G729AutocorrelationNormalized_SSE2},
    {kSlotSse3, &G729AutocorrelationNormalized_SSE3},
    {kSlotSsse3, &G729AutocorrelationNormalized_SSSE3},
    {kSlotSse2, &G729AutocorrelationNormalizedMmx_SSE2},
    {kSlotSse3, &G729AutocorrelationNormalizedMmx_SSE3},
    {kSlotSsse3, &G729AutocorrelationNormalizedMmx_SSSE3},
    {kSlotSse41, &G729AutocorrelationNormalizedMmx_SSE41},
    {kSlotAvx, &G729AutocorrelationNormalizedMmx_AVX},
};

TEST(AutocorrelationNormalized, SilenceOverflowAndEveryBuild) {
  alignas(16) int16_t x[240] = {};
  int32_t r[11];
  int32_t norm = -1;
  ASSERT_EQ(G729AutocorrelationNormalized(x, 240, r, 11, &norm), StatusOk);
  // Silence is reported as if the energy sum were 1: shifted up by 30 places that is 2^30, the
  // largest power of two an int32_t can hold.
  EXPECT_EQ(norm, 30);
  EXPECT_EQ(r[0], 1 << 30);
  for (int32_t k = 1; k < 11; ++k) EXPECT_EQ(r[k], 0);
  // E = 2^30 - 1 fits (norm 0); 2^30 does not.
  std::fill(x, x + 240, 0);
  x[0] = 32767;
  x[1] = 2;  // 32767^2 + 4 = 2^30 - 65535 + 4
  ASSERT_EQ(G729AutocorrelationNormalized(x, 240, r, 11, &norm), StatusOk);
  EXPECT_EQ(norm, 0);
  // Sixteen squares of 2^30 make 2^34, far beyond the limit. The values put into r[0] and norm
  // beforehand must survive, as an overflow is reported by the status alone.
  for (int32_t i = 0; i < 16; ++i) x[i] = -32768;
  r[0] = 123;
  norm = 77;
  EXPECT_EQ(G729AutocorrelationNormalized(x, 240, r, 11, &norm), StatusOverflow);
  EXPECT_EQ(r[0], 123);
  EXPECT_EQ(norm, 77);

  testing::Random rnd(6);
  for (int32_t round = 0; round < 60; ++round) {
    // The amplitude runs from -1..0 up to full scale, so the rounds cover large shifts, small ones
    // and energies that overflow.
    const int32_t bits = static_cast<int32_t>(rnd.Range(0, 15));
    for (auto& v : x) v = static_cast<int16_t>(rnd.Range(-(1 << bits), (1 << bits) - 1));
    // At least 16 samples keep the frame longer than the largest number of lags, 13.
    const int32_t n = round % 3 == 0 ? 240 : static_cast<int32_t>(rnd.Range(16, 240));
    const int32_t m = static_cast<int32_t>(rnd.Range(2, 13));
    // Reference and build start from the same zeros and the same -1. A round that overflows leaves
    // its outputs alone and still compares equal.
    int32_t want[13] = {}, wantNorm = -1;
    const PrimitiveStatus status = G729AutocorrelationNormalized(x, n, want, m, &wantNorm);
    for (const auto& b : kAutocorrelationBuilds) {
      if (b.slot > HostMaxDispatchIndex()) continue;
      int32_t got[13] = {}, gotNorm = -1;
      EXPECT_EQ(b.fn(x, n, got, m, &gotNorm), status) << b.slot;
      EXPECT_EQ(gotNorm, wantNorm) << b.slot;
      for (int32_t k = 0; k < m; ++k) EXPECT_EQ(got[k], want[k]) << b.slot << " lag " << k;
    }
  }
}

}  // namespace
}  // namespace g729

namespace g729 {
namespace {

using TrackSearchFn = void (*)(const int16_t*, const int16_t*, int16_t*, int16_t*, int16_t*,
                               const int16_t*, const int16_t*, const int16_t*, const int16_t*);
using MatrixPairFn = int32_t (*)(const int16_t*, const int32_t*, const int32_t*, const int32_t*,
                                 int32_t, int32_t, int16_t*, int16_t*, int16_t*, int16_t*);

TEST(TrackSearchKernel, FirstBestPairInRowMajorOrderAndSaturatedSums) {
  // Every candidate alike: the first pair stays.
  alignas(16) int16_t dn[40], corX[8], corY[8], rr[64];
  std::fill(dn, dn + 40, 100);
  std::fill(corX, corX + 8, 50);
  std::fill(corY, corY + 8, 50);
  std::fill(rr, rr + 64, 10);
  const int16_t tracks[2] = {2, 3};
  const int16_t ps = 0;
  int16_t alp = 0, ix = -1, iy = -1;
  G729TrackSearchKernel(tracks, &ps, &alp, &ix, &iy, dn, corX, corY, rr);
  // Position = track + 5 * index, so index 0 on tracks 2 and 3 means 2 and 3. Equal candidates do
  // not replace an earlier one; that fixes the scan order which the vector builds have to
  // reproduce.
  EXPECT_EQ(ix, 2);
  EXPECT_EQ(iy, 3);
  // The energy term of the winning pair is 50 from corX, 50 from corY and 10 from rr.
  EXPECT_EQ(alp, 110);
  // Only row 7, column 7 stands out.
  dn[2 + 35] = 20000;
  dn[3 + 35] = 20000;  // 40000 saturates to 32767
  G729TrackSearchKernel(tracks, &ps, &alp, &ix, &iy, dn, corX, corY, rr);
  EXPECT_EQ(ix, 37);
  EXPECT_EQ(iy, 38);

  testing::Random r(12);
  const TrackSearchFn builds[] = {&G729TrackSearchKernel_SSE41, &G729TrackSearchKernel_AVX,
                                  &G729TrackSearchKernelMmx_AVX};
  // Runs parallel to builds: entry b is the slot that builds[b] needs. The two AVX entries are two
  // different functions.
  const int32_t slots[] = {kSlotSse41, kSlotAvx, kSlotAvx};
  for (int32_t round = 0; round < 300; ++round) {
    const bool loud = round % 3 == 0;
    for (auto& v : dn) v = loud ? r.Sample() : static_cast<int16_t>(r.Range(-3000, 3000));
    for (auto& v : corX) v = loud ? r.Sample() : static_cast<int16_t>(r.Range(0, 3000));
    for (auto& v : corY) v = loud ? r.Sample() : static_cast<int16_t>(r.Range(0, 3000));
    for (auto& v : rr) v = loud ? r.Sample() : static_cast<int16_t>(r.Range(-1000, 1000));
    // The second track follows the first, with 4 wrapping round to 0. The loud pattern repeats
    // every 3 rounds and the tracks every 5, so each pair of tracks meets both loud and quiet
    // input.
    const int16_t tr[2] = {static_cast<int16_t>(round % 5), static_cast<int16_t>((round + 1) % 5)};
    const int16_t ps0 = static_cast<int16_t>(r.Range(-5000, 5000));
    const int16_t alp0 = static_cast<int16_t>(r.Range(0, 5000));
    int16_t wantAlp = alp0, wantIx = 0, wantIy = 0;
    G729TrackSearchKernel(tr, &ps0, &wantAlp, &wantIx, &wantIy, dn, corX, corY, rr);
    for (int32_t b = 0; b < 3; ++b) {
      if (slots[b] > HostMaxDispatchIndex()) continue;
      // Starts from the same values as the reference run, because the search continues from the
      // energy term the caller hands in.
      int16_t gotAlp = alp0, gotIx = 0, gotIy = 0;
      builds[b](tr, &ps0, &gotAlp, &gotIx, &gotIy, dn, corX, corY, rr);
      EXPECT_EQ(gotAlp, wantAlp) << b;
      EXPECT_EQ(gotIx, wantIx) << b;
      EXPECT_EQ(gotIy, wantIy) << b;
    }
  }
}

TEST(MatrixPairSearchKernel, ContinuesTheCallersBestPair) {
  int16_t dn[40] = {};
  alignas(16) int32_t diagA[8] = {}, cross[64] = {}, diagB[8] = {};
  // The best pair so far is held as a square and an energy. These four variables are in-out, and a
  // return value of 0 promises that they are unchanged.
  int16_t column = -1, row = -1, bestSq = 0, bestAlp = 32767;
  // Nothing positive: no improvement, nothing written.
  EXPECT_EQ(G729MatrixPairSearchKernel(dn, diagA, cross, diagB, 0, 1, &column, &row, &bestSq, &bestAlp), 0);
  EXPECT_EQ(column, -1);
  EXPECT_EQ(bestAlp, 32767);
  // Row 7 and column 7 both carry a correlation: their pair wins.
  dn[0 + 35] = 300;
  dn[1 + 35] = 300;
  std::fill(diagA, diagA + 8, 1000);
  std::fill(diagB, diagB + 8, 1000);
  // The pointer to the column comes before the pointer to the row. The row lies on the track given
  // first (0 + 35) and the column on the second (1 + 35).
  EXPECT_EQ(G729MatrixPairSearchKernel(dn, diagA, cross, diagB, 0, 1, &column, &row, &bestSq, &bestAlp), 1);
  EXPECT_EQ(row, 35);
  EXPECT_EQ(column, 36);
  // The diagonal entries 1000 + 1000 and a cross term of 0 make 2000, and 2000 >> 4 = 125.
  EXPECT_EQ(bestAlp, 125);
  // 360000 >> 15 is 10. A pair with only one of the two correlations reaches 90000 >> 15 = 2 at
  // the same energy and loses.
  EXPECT_EQ(bestSq, (600 * 600) >> 15);
  // Energies saturate after the shift.
  EXPECT_EQ(G729MatrixPairEnergy(1 << 20, 0, 0), 32767);
  EXPECT_EQ(G729MatrixPairEnergy(-(1 << 20), 0, 0), -32768);
  // The square 2^30 >> 15 is 32768, which does not fit 16 bits; the result wraps to -32768 and is
  // not held at 32767.
  EXPECT_EQ(G729SquareQ15(-32768), -32768);

  testing::Random r(13);
  const MatrixPairFn builds[] = {&G729MatrixPairSearchKernel_SSSE3, &G729MatrixPairSearchKernel_SSE41,
                                 &G729MatrixPairSearchKernel_AVX, &G729MatrixPairSearchKernelMmx_AVX};
  const int32_t slots[] = {kSlotSsse3, kSlotSse41, kSlotAvx, kSlotAvx};
  for (int32_t round = 0; round < 300; ++round) {
    const bool loud = round % 3 == 0;
    for (auto& v : dn) v = loud ? r.Sample() : static_cast<int16_t>(r.Range(-3000, 3000));
    for (auto& v : diagA) v = static_cast<int32_t>(loud ? r.Range(INT32_MIN, INT32_MAX) : r.Range(0, 200000));
    for (auto& v : diagB) v = static_cast<int32_t>(loud ? r.Range(INT32_MIN, INT32_MAX) : r.Range(0, 200000));
    for (auto& v : cross) v = static_cast<int32_t>(loud ? r.Range(INT32_MIN, INT32_MAX) : r.Range(-100000, 100000));
    const int32_t a0 = round % 5, b0 = (round + 2) % 5;
    // A random starting best lets some searches end without an improvement, so the return value 0
    // and the untouched outputs are compared as well.
    const int16_t sq0 = static_cast<int16_t>(r.Range(0, 300)), alp0 = static_cast<int16_t>(r.Range(1, 32767));
    // The 7s stand for positions the caller already had. They must come back unchanged when no
    // better pair is found.
    int16_t wc = 7, wr = 7, ws = sq0, wa = alp0;
    const int32_t want = G729MatrixPairSearchKernel(dn, diagA, cross, diagB, a0, b0, &wc, &wr, &ws, &wa);
    for (int32_t b = 0; b < 4; ++b) {
      if (slots[b] > HostMaxDispatchIndex()) continue;
      int16_t gc = 7, gr = 7, gs = sq0, ga = alp0;
      EXPECT_EQ(builds[b](dn, diagA, cross, diagB, a0, b0, &gc, &gr, &gs, &ga), want) << b;
      EXPECT_EQ(gc, wc) << b;
      EXPECT_EQ(gr, wr) << b;
      EXPECT_EQ(gs, ws) << b;
      EXPECT_EQ(ga, wa) << b;
    }
  }
}

}  // namespace
}  // namespace g729

namespace g729 {
namespace {

TEST(FiveLagFilteredExcitation, RowsByConvolutionAndRecursion) {
  int16_t h[60] = {};
  alignas(16) int16_t a[64] = {};
  alignas(16) int16_t t[480];
  alignas(16) int16_t out[320];
  h[0] = h[1] = 32767;
  a[4] = a[5] = 32767;
  a[3] = 2;
  a[2] = -3;
  a[1] = 1;
  a[0] = -1;
  std::fill(out, out + 320, 0x5A5A);
  // The tap table is derived from h and has to be rebuilt whenever h changes, before the filter is
  // called. The filter takes both h and the table, and the two must belong together.
  G729FiveLagTapTable(h, t);
  G729FiveLagFilteredExcitation(h, a, t, out);
  // The last row starts at 4 * 64 = 256 and its first output is a[4] * h[0] >> 15, 1073676289 >>
  // 15 = 32766. The next one adds two such products before the shift: 2147352578 >> 15 = 65532.
  EXPECT_EQ(out[256 + 0], 32766);
  EXPECT_EQ(out[256 + 1], -4);  // 65532 keeps its low 16 bits
  EXPECT_EQ(out[192], 1);
  EXPECT_EQ(out[128], -1);
  EXPECT_EQ(out[64], 0);
  EXPECT_EQ(out[0], 0);
  for (int32_t k = 0; k < 5; ++k) {
    // Rows are 64 entries apart but hold 60 samples. The remaining four must be written as zeros,
    // which the 0x5A5A fill makes visible.
    for (int32_t j = 60; j < 64; ++j) EXPECT_EQ(out[64 * k + j], 0);
  }

  using Fn = void (*)(const int16_t*, const int16_t*, const int16_t*, int16_t*);
  const Fn builds[] = {&G729FiveLagFilteredExcitation_SSSE3, &G729FiveLagFilteredExcitation_SSE41,
                       &G729FiveLagFilteredExcitation_AVX};
  const int32_t slots[] = {kSlotSsse3, kSlotSse41, kSlotAvx};
  testing::Random r(14);
  for (int32_t round = 0; round < 100; ++round) {
    const bool loud = round % 2 == 0;
    for (auto& v : h) v = loud ? r.Sample() : static_cast<int16_t>(r.Range(-8000, 8000));
    for (auto& v : a) v = loud ? r.Sample() : static_cast<int16_t>(r.Range(-3000, 3000));
    // The product of these two is 2^30, and 2^30 >> 15 = 32768 is one more than a 16-bit sample
    // holds.
    if (round % 10 == 0) h[3] = a[2] = -32768;
    G729FiveLagTapTable(h, t);
    int16_t want[320];
    G729FiveLagFilteredExcitation(h, a, t, want);
    for (int32_t b = 0; b < 3; ++b) {
      if (slots[b] > HostMaxDispatchIndex()) continue;
      alignas(16) int16_t got[320];
      std::fill(got, got + 320, 0x5A5A);
      builds[b](h, a, t, got);
      for (int32_t i = 0; i < 320; ++i) ASSERT_EQ(got[i], want[i]) << b << " @" << i;
    }
  }
}

}  // namespace
}  // namespace g729

namespace g729 {
namespace {

// The response as the matrix body reads it: each sample in the low half of
// a 32-bit word, 0 in the high half.
std::vector<int32_t> ResponseWords(const int16_t* hs) {
  std::vector<int32_t> words(40);  // exactly 40: a read past them is a sanitizer report
  // The cast through uint16_t stops sign extension: -1 becomes 0x0000FFFF and not 0xFFFFFFFF, so
  // the high half stays 0 for negative samples too.
  for (int32_t i = 0; i < 40; ++i) words[i] = static_cast<uint16_t>(hs[i]);
  return words;
}

TEST(TrackCorrSums, DiagonalAndCrossSumsInEveryBuild) {
  // One sample of 5792 at position 0: every diagonal entry holds the whole
  // energy, (0x8000 + 5792^2) >> 16 = 512, and no two positions correlate.
  int16_t hs[40] = {};
  hs[0] = 5792;
  int16_t diag[40];
  std::vector<int32_t> sums(320, 0x5A5A5A5A);
  G729TrackCorrSums(ResponseWords(hs).data(), diag, sums.data());
  for (int16_t d : diag) EXPECT_EQ(d, 512);
  // 0x4000 is half of 2^15, the rounding term of the later shift by 15. Where nothing correlates
  // it is all that remains in the sum.
  for (int32_t s : sums) EXPECT_EQ(s, 0x4000);
  // Track 0 position 0 against track 1 position 1 correlates hs[n] with
  // hs[n + 1] over n = 0..38; the generic matrix keeps bits 15..30.
  for (int32_t i = 0; i < 40; ++i) hs[i] = static_cast<int16_t>(1000 + 37 * i);
  G729TrackCorrSums(ResponseWords(hs).data(), diag, sums.data());
  // The reference sum starts with the same rounding term. These samples are at most 2443, so the
  // 39 products stay far below 2^31 and the casts below lose nothing.
  int64_t lag1 = 0x4000;
  for (int32_t n = 0; n < 39; ++n) lag1 += static_cast<int64_t>(hs[n]) * hs[n + 1];
  EXPECT_EQ(sums[0], static_cast<int32_t>(lag1));
  int16_t diag2[40], cross[320];
  G729TrackCorrMatrix(hs, diag2, cross);
  EXPECT_EQ(cross[0], static_cast<int16_t>(lag1 >> 15));
  for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(diag2[i], diag[i]);

  using Fn = void (*)(const int32_t*, int16_t*, int32_t*);
  const Fn builds[] = {&G729TrackCorrSums_SSSE3,    &G729TrackCorrSums_SSE41,
                       &G729TrackCorrSums_AVX,      &G729TrackCorrSumsMmx_SSSE3,
                       &G729TrackCorrSumsMmx_SSE41, &G729TrackCorrSumsMmx_AVX};
  // Entry b names the slot for builds[b]; the first three are the plain forms, the last three the
  // Mmx forms.
  const int32_t slots[] = {kSlotSsse3, kSlotSse41, kSlotAvx, kSlotSsse3, kSlotSse41, kSlotAvx};
  testing::Random r(15);
  for (int32_t round = 0; round < 60; ++round) {
    // Quiet responses as the search scales them, and full-scale ones whose
    // sums wrap.
    for (auto& v : hs) v = round % 2 == 0 ? r.Sample() : static_cast<int16_t>(r.Range(-6000, 6000));
    // The most negative sample has the word 0x00008000 and the square 2^30. It lands only in the
    // rounds with full-scale samples.
    if (round % 10 == 0) hs[7] = -32768;
    const std::vector<int32_t> words = ResponseWords(hs);
    int16_t wantDiag[40];
    std::vector<int32_t> want(320);
    G729TrackCorrSums(words.data(), wantDiag, want.data());
    for (int32_t b = 0; b < 6; ++b) {
      if (slots[b] > HostMaxDispatchIndex()) continue;
      int16_t gotDiag[40];
      std::vector<int32_t> got(320, 0x5A5A5A5A);
      builds[b](words.data(), gotDiag, got.data());
      for (int32_t i = 0; i < 40; ++i) ASSERT_EQ(gotDiag[i], wantDiag[i]) << b << " @" << i;
      ASSERT_EQ(got, want) << b;
    }
  }
}

// ---- Uncalled lag-correlation, convolution and lag-search members -----------

TEST(AutocorrelationLagsShift, ShiftedLagSumsFromLagOne) {
  const int16_t x[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  int32_t r[3] = {0x5A5A5A5A, 0, 0};
  // Lag 1 of 1..8 is 2 + 6 + 12 + 20 + 30 + 42 + 56 = 168, doubled by the shift of 1. The lag
  // count 3 includes lag 0 although that entry is left to the caller.
  G729AutocorrelationLagsShift(x, r, 1, 3, 8);
  EXPECT_EQ(r[0], 0x5A5A5A5A);  // not written
  EXPECT_EQ(r[1], 2 * 168);
  EXPECT_EQ(r[2], 2 * (3 + 8 + 15 + 24 + 35 + 48));
  // A shift of 32 has to give 0. In C++ shifting a 32-bit value by 32 is undefined, and the x86
  // scalar shift would take the count modulo 32 and leave the sum as it is.
  G729AutocorrelationLagsShift(x, r, 32, 3, 8);
  EXPECT_EQ(r[1], 0);
  // Full scale: 7 products of 2^30 wrap to -2^30, shifted by 1 to -2^31.
  const int16_t loud[8] = {-32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768};
  G729AutocorrelationLagsShift(loud, r, 1, 2, 8);
  EXPECT_EQ(r[1], static_cast<int32_t>(0x80000000u));
}

TEST(CrossCorrForward, WrappingAndSaturatingForms) {
  const int16_t x[4] = {32767, 32767, 32767, 32767};
  // Four samples at three lags reach index 3 + 2 = 5, so y needs six entries. The two zeros leave
  // three products at lag 1 and two at lag 2.
  const int16_t y[6] = {32767, 32767, 32767, 32767, 0, 0};
  int32_t wrapped[3], saturated[3];
  G729CrossCorrForward(x, y, 4, wrapped, 3);
  G729CrossCorrForwardSat(x, y, 4, saturated, 3);
  // Four products 1073676289 sum to 4294705156, -262140 modulo 2^32.
  EXPECT_EQ(wrapped[0], -524280);
  EXPECT_EQ(saturated[0], 0x7FFFFFFF);
  // Three products: 3221028867 wraps; the saturating sum stops at 2^31 - 1.
  EXPECT_EQ(wrapped[1], static_cast<int32_t>(2u * 3221028867u));
  EXPECT_EQ(saturated[1], 0x7FFFFFFF);
  EXPECT_EQ(wrapped[2], -524280 / 2);  // 2 * 2147352578 modulo 2^32
  // The sum of the two products, 2147352578, is still below 2^31; here it is the doubling that
  // saturates.
  EXPECT_EQ(saturated[2], 0x7FFFFFFF);
}

TEST(ConvolveDirect, TruncatingShiftModuloThirtyTwo) {
  std::vector<int16_t> x(40, 32767), h(40, 32767), y(40);
  std::vector<int32_t> y32(40);
  // The first output is 1073676289 >> 12 = 262128, and 262128 - 4 * 65536 = -16 remains in 16
  // bits.
  G729ConvolveDirect(x.data(), h.data(), y.data(), 40, 12);
  G729ConvolveDirect32(x.data(), h.data(), y32.data(), 40);
  EXPECT_EQ(y32[0], 1073676289);
  EXPECT_EQ(y[0], -16);   // 262128 keeps its low 16 bits
  EXPECT_EQ(y[2], -48);   // the sum wraps to -1073938429
  // One product is 2^30 - 65535, so 40 of them are -2621400 modulo 2^32. Shifted right by 12 that
  // is -639.99, which an arithmetic shift takes down to -640.
  EXPECT_EQ(y[39], -640);
  G729ConvolveDirect(x.data(), h.data(), y.data(), 1, 44);  // shifts by 12 as well
  EXPECT_EQ(y[0], -16);
}

TEST(FirRound, DoubledSumRoundedAndShifted) {
  // sig[-4 .. 2] = 1 .. 7: five taps of 1 over the five newest samples.
  const int16_t sigBuf[7] = {1, 2, 3, 4, 5, 6, 7};
  // A filter of five taps reaches four samples back from the first output, so the caller must
  // provide that history in front of sig.
  const int16_t* sig = sigBuf + 4;
  const int16_t c[5] = {1, 1, 1, 1, 1};
  int16_t y[3];
  G729FirRound(c, sig, 5, y, 3, 0);
  EXPECT_EQ(y[0], 2 * 15);
  EXPECT_EQ(y[1], 2 * 20);
  EXPECT_EQ(y[2], 2 * 25);
  // The rounding term is half of 2^shift. Without it the first result would be 30 >> 2 = 7 and the
  // last 50 >> 2 = 12.
  G729FirRound(c, sig, 5, y, 3, 2);  // (30 + 2) >> 2, (40 + 2) >> 2, (50 + 2) >> 2
  EXPECT_EQ(y[0], 8);
  EXPECT_EQ(y[1], 10);
  EXPECT_EQ(y[2], 13);
}

TEST(LagMaxCorrelationForward, SmallestLagOfTheLargestDoubledValue) {
  std::vector<int16_t> x(60, 100);
  int32_t best = 0, lag = -1;
  G729LagMaxCorrelationForward(x.data(), 3, 9, 40, &best, &lag);
  EXPECT_EQ(best, 2 * 40 * 10000);
  // A constant signal gives each lag the same value, and the smallest lag wins the tie.
  EXPECT_EQ(lag, 3);
  // A range whose start lies above its end is empty. The outputs are written all the same, with
  // the lowest value and lag 0.
  G729LagMaxCorrelationForward(x.data(), 9, 3, 40, &best, &lag);
  EXPECT_EQ(best, static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(lag, 0);
  // Four products of 2^28 saturate at lags 6, 7 and 8 (three at 5 and 9
  // do not): the smallest of them wins.
  std::vector<int16_t> loud(60, 0);
  for (int32_t j = 0; j < 4; ++j) loud[j] = 16384;
  for (int32_t j = 6; j < 12; ++j) loud[j] = 16384;
  // Four products double to 2 * 4 * 2^28 = 2^31 and are held at 2^31 - 1. Three products double to
  // 1610612736 and still fit.
  G729LagMaxCorrelationForward(loud.data(), 5, 9, 4, &best, &lag);
  EXPECT_EQ(best, 0x7FFFFFFF);
  EXPECT_EQ(lag, 6);
  // Two products of 2^30 wrap to -2^31 at every lag (and six, 6 * 2^30):
  // all equal, the first lag of the range wins in every form (never lag 0,
  // outside the range).
  using ForwardFn = decltype(&G729LagMaxCorrelationForward);
  // The loop below uses the slot number as the index, so the forms must stand in slot order with
  // the generic one at 0, and there must be one for each slot the host can report.
  const ForwardFn forms[] = {&G729LagMaxCorrelationForward,       &G729LagMaxCorrelationForward_SSE2,
                             &G729LagMaxCorrelationForward_SSE3,  &G729LagMaxCorrelationForward_SSSE3,
                             &G729LagMaxCorrelationForward_SSE41, &G729LagMaxCorrelationForward_AVX};
  std::vector<int16_t> low(60, -32768);
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    for (int32_t len : {2, 6}) {
      best = 0;
      lag = -1;
      forms[slot](low.data(), 4, 9, len, &best, &lag);
      EXPECT_EQ(best, static_cast<int32_t>(0x80000000u)) << DispatchSlotName(slot);
      // Here the largest value equals INT32_MIN. A search that starts from INT32_MIN and accepts
      // only greater values would never take a lag and would return its initial one.
      EXPECT_EQ(lag, 4) << DispatchSlotName(slot) << " len " << len;
    }
  }
}

TEST(LagArgMax, FourLanesThenLaneZeroAlone) {
  // Lags 20 (a) to 30 (b): the value of lag L at p[-L].
  int32_t table[31] = {};
  // p points at the last element, so p[-30] is table[0] and p[-20] is table[10].
  const int32_t* p = table + 30;
  for (int32_t lag = 20; lag <= 30; ++lag) table[30 - lag] = 100;
  table[30 - 27] = 500;  // lane 3 (30 - 27 = 3)
  table[30 - 21] = 400;  // in lane 0's tail
  int32_t lags[5], values[5];
  // Lane i sees lags 30 - i and 26 - i. In lanes 0 to 2 both values are 100 and the smaller lag
  // wins: 26, 25 and 24. Lane 3 compares 500 at lag 27 with 100 at lag 23. The fifth result
  // belongs to the three lags left over, where 400 at lag 21 wins.
  G729LagArgMax(p, 20, 30, lags, values);
  // Eight values in the lanes (lags 30 .. 23, ties to the smaller lag), then
  // lane 0 alone over lags 22, 21, 20.
  const int32_t wantLags[5] = {26, 25, 24, 27, 21};
  const int32_t wantValues[5] = {100, 100, 100, 500, 400};
  for (int32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(lags[k], wantLags[k]) << k;
    EXPECT_EQ(values[k], wantValues[k]) << k;
  }
}

TEST(SpareLagKernels, ProcessorBuildsMatchTheGenericForms) {
  testing::Random r(23);
  for (int32_t round = 0; round < 40; ++round) {
    std::vector<int16_t> a(300), b(300), c(24);
    // In every fourth round a is the most negative value throughout, so its products with itself
    // are 2^30 and the lag sums overflow after two terms.
    for (auto& v : a) v = round % 4 == 0 ? int16_t{-32768} : r.Sample();
    for (auto& v : b) v = r.Sample();
    for (auto& v : c) v = r.Sample();
    const int32_t n = static_cast<int32_t>(r.Range(8, 200));
    const int32_t m = static_cast<int32_t>(r.Range(2, 12));
    // The range goes past 31 on purpose: the shifted lag sums become 0 from 32 on, while the
    // direct convolution takes its shift modulo 32.
    const int32_t shift = static_cast<int32_t>(r.Range(0, 33));
    std::vector<int32_t> want(16, 0x5A5A5A5A), got(16);
    std::vector<int16_t> want16(200), got16(200);
    unsigned char scratch[512];
    // decltype of the SSE2 form fixes each signature. The processor forms of the two forward
    // correlations take an extra scratch pointer that the generic ones lack.
    struct Older {
      int32_t slot;
      decltype(&G729AutocorrelationLagsShift_SSE2) lags;
      decltype(&G729CrossCorrForward_SSE2) forward;
      decltype(&G729CrossCorrForwardSat_SSE2) forwardSat;
      decltype(&G729ConvolveDirect_SSE2) convolve;
      decltype(&G729ConvolveDirect32_SSE2) convolve32;
      decltype(&G729FirRound_SSE2) fir;
    };
    const Older older[] = {
        {kSlotSse2, &G729AutocorrelationLagsShift_SSE2, &G729CrossCorrForward_SSE2,
         &G729CrossCorrForwardSat_SSE2, &G729ConvolveDirect_SSE2, &G729ConvolveDirect32_SSE2,
         &G729FirRound_SSE2},
        {kSlotSse3, &G729AutocorrelationLagsShift_SSE3, &G729CrossCorrForward_SSE3,
         &G729CrossCorrForwardSat_SSE3, &G729ConvolveDirect_SSE3, &G729ConvolveDirect32_SSE3,
         &G729FirRound_SSE3}};
    for (const Older& o : older) {
      if (o.slot > HostMaxDispatchIndex()) continue;
      want.assign(16, 0x5A5A5A5A);
      // Entry 0 and the entries from m on are not written by the shifted lag sums. Both arrays
      // need the same pattern there for the whole-vector comparison to hold.
      got.assign(16, 0x5A5A5A5A);
      G729AutocorrelationLagsShift(a.data(), want.data(), shift, m, n);
      o.lags(a.data(), got.data(), shift, m, n);
      ASSERT_EQ(got, want) << o.slot;
      G729CrossCorrForward(a.data(), b.data(), n, want.data(), m);
      o.forward(a.data(), b.data(), n, got.data(), m, scratch);
      ASSERT_EQ(got, want) << o.slot;
      G729CrossCorrForwardSat(a.data(), b.data(), n, want.data(), m);
      o.forwardSat(a.data(), b.data(), n, got.data(), m, scratch);
      ASSERT_EQ(got, want) << o.slot;
      // want32 and got32 hold 100 entries, which limits the length for the convolutions and the
      // filter.
      const int32_t len = n < 100 ? n : 100;
      G729ConvolveDirect(a.data(), b.data(), want16.data(), len, shift);
      o.convolve(a.data(), b.data(), got16.data(), len, shift);
      ASSERT_EQ(got16, want16) << o.slot;
      std::vector<int32_t> want32(100), got32(100);
      G729ConvolveDirect32(a.data(), b.data(), want32.data(), len);
      o.convolve32(a.data(), b.data(), got32.data(), len);
      ASSERT_EQ(got32, want32) << o.slot;
      // Twenty taps need 19 samples of history, so the signal starts 24 samples into a.
      G729FirRound(c.data(), a.data() + 24, 20, want16.data(), len, shift);
      o.fir(c.data(), a.data() + 24, 20, got16.data(), len, shift);
      ASSERT_EQ(got16, want16) << o.slot;
    }
    using ForwardFn = decltype(&G729LagMaxCorrelationForward_SSE2);
    const ForwardFn forwards[] = {&G729LagMaxCorrelationForward_SSE2, &G729LagMaxCorrelationForward_SSE3,
                                  &G729LagMaxCorrelationForward_SSSE3, &G729LagMaxCorrelationForward_SSE41,
                                  &G729LagMaxCorrelationForward_AVX};
    int32_t wantMax = 0, wantLag = 0;
    // When a is constant each lag gives the same sum, and only the tie rule decides which lag is
    // returned.
    G729LagMaxCorrelationForward(a.data(), 20, 60, 80, &wantMax, &wantLag);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      int32_t gotMax = 0, gotLag = 0;
      // Slot 0 is the generic form, which is the reference here, so the table starts at slot 1 and
      // is indexed by slot - 1.
      forwards[slot - 1](a.data(), 20, 60, 80, &gotMax, &gotLag);
      ASSERT_EQ(gotMax, wantMax) << slot;
      ASSERT_EQ(gotLag, wantLag) << slot;
    }
    std::vector<int32_t> table(160);
    // Only eleven different values over more than a hundred lags make ties common, so the order in
    // which lags are preferred is tested along with the maximum.
    for (auto& v : table) v = static_cast<int32_t>(r.Range(-5, 5));
    int32_t wantLags[5], wantValues[5];
    // The range holds 131 down to 128 lags as round % 4 rises, so three, two, one and no lags are
    // left over after the groups of four.
    G729LagArgMax(table.data() + 150, 20 + round % 4, 150, wantLags, wantValues);
    using ArgMaxFn = decltype(&G729LagArgMax_SSE41);
    const std::pair<int32_t, ArgMaxFn> argMaxes[] = {{kSlotSse41, &G729LagArgMax_SSE41},
                                                     {kSlotAvx, &G729LagArgMax_AVX}};
    for (const auto& [slot, fn] : argMaxes) {
      if (slot > HostMaxDispatchIndex()) continue;
      int32_t gotLags[5], gotValues[5];
      fn(table.data() + 150, 20 + round % 4, 150, gotLags, gotValues);
      for (int32_t k = 0; k < 5; ++k) {
        ASSERT_EQ(gotLags[k], wantLags[k]) << slot;
        ASSERT_EQ(gotValues[k], wantValues[k]) << slot;
      }
    }
  }
}

TEST(SearchMatrixBuildMmx, TheTwoPulseMatrixFromResponseWords) {
  if (kSlotAvx > HostMaxDispatchIndex()) GTEST_SKIP() << "no AVX";
  testing::Random r(29);
  for (int32_t round = 0; round < 20; ++round) {
    int16_t h[40];
    int32_t words[40];
    for (int32_t i = 0; i < 40; ++i) {
      h[i] = round % 5 == 0 ? int16_t{-32768} : r.Sample();
      // Same word form as ResponseWords: the sample in the low half, zero above it, also when the
      // sample is negative.
      words[i] = static_cast<uint16_t>(h[i]);
    }
    std::vector<int32_t> want(616, 0x5A5A5A5A), got(616, 0x5A5A5A5A);
    G729SearchMatrixBuild(h, want.data());
    G729SearchMatrixBuildMmx_AVX(words, got.data());
    ASSERT_EQ(got, want) << round;  // entries 552 .. 615 untouched in both
  }
  // A unit response: every pulse energy 1, block 1's diagonal as well.
  int32_t unit[40] = {1};
  // Filled with 7 so that the zeros checked below must have been stored, while entry 552 must
  // still hold its 7.
  std::vector<int32_t> rr(616, 7);
  G729SearchMatrixBuildMmx_AVX(unit, rr.data());
  for (int32_t e = 0; e < 40; ++e) EXPECT_EQ(rr[e], 1);
  // After the 40 energies come blocks of 64 words, so block 1 begins at 40 + 64 = 104. Its 8 by 8
  // diagonal has a step of 9: 104, 113 and so on up to 167.
  for (int32_t e = 40; e < 552; ++e) EXPECT_EQ(rr[e], e >= 104 && e < 168 && (e - 104) % 9 == 0 ? 1 : 0) << e;
  EXPECT_EQ(rr[552], 7);
}

}  // namespace
}  // namespace g729
