/*
 * Tests the two searches and their kernels against results written out from the definition,
 * against hand-worked numbers, and slot against slot. The two-pulse search is compared with a
 * plain pair-by-pair reference. For the five-track search the code vector is read back into
 * pulses, from which the words and the filtered vector are formed again and compared. Buffers are
 * prefilled with marker values where a test has to show that nothing was written.
 */
#include "codec/g729/primitives/multirate_codebook_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include <gtest/gtest.h>

#include "codec/g729/basic_ops.h"
#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/multirate_kernels.h"
#include "codec/g729/primitives/multirate_search_variants.h"
#include "codec/g729/primitives/tables_multirate.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

using Vec = std::array<int16_t, 40>;

// ---- Two-pulse search --------------------------------------------------------------

// The search written out from its definition, position pair by position
// pair, with every correlation formed directly.
struct TwoPulseResult {
  Vec code{}, y{};
  int16_t sign = 0, index = 0;
};

// Scales the response, scores the pairs of eight track blocks in search order, then forms code, y,
// sign and index from the winning positions. Block order and the strict comparison decide ties, so
// both are part of the expected result.
TwoPulseResult ReferenceTwoPulse(const Vec& d, const Vec& h) {
  int64_t energy = 0;
  for (int16_t v : h) energy += v * v;
  const int32_t e = static_cast<int32_t>(std::min<int64_t>(energy, kMax32));
  Vec hs{};
  // Energies below 32768 leave hs all zero, as for silence.
  if ((e >> 15) == 0) {
  } else if ((e >> 15) > 32000) {
    for (int i = 0; i < 40; ++i) hs[i] = static_cast<int16_t>(h[i] >> 1);
  } else {
    // A shift of k raises the energy by 2k bits, hence half the norm. An energy of 2^24 (h[0] =
    // 4096) has norm 6, so k = 2 and the sample becomes 16384, whose square is 2^28.
    const int k = (Norm32(e) - 1) >> 1;
    for (int i = 0; i < 40; ++i) hs[i] = static_cast<int16_t>(h[i] * (1 << k));
  }
  // Correlation of the responses of pulses at a and b. The later pulse has 40 - max(a, b) samples
  // left in the subframe, which sets the number of terms. The sum wraps modulo 2^32 and is then
  // shifted as a signed value.
  auto r = [&](int a, int b) {
    const int dist = std::abs(a - b);
    uint32_t s = 0;
    for (int n = 0; n <= 39 - std::max(a, b); ++n) s += static_cast<uint32_t>(hs[n] * hs[n + dist]);
    return static_cast<int32_t>(s) >> 15;
  };
  auto pos = [&](int p) { return d[p] >= 0; };
  // The negation of -32768 does not fit 16 bits, so that value keeps -32768 as its magnitude.
  auto mag = [&](int p) { return static_cast<int16_t>(d[p] >= 0 ? d[p] : -d[p]); };
  // Pulse A lies on track 1 or 3, and outerIsA tells which loop holds it: in {1, 3, false} pulse A
  // takes track 3 and pulse B track 1.
  const struct {
    int outer, inner;
    bool outerIsA;
  } blocks[8] = {{0, 1, false}, {1, 1, true}, {0, 3, false}, {3, 4, true},
                 {1, 2, true},  {1, 3, false}, {1, 4, true}, {2, 3, false}};
  // The start is a score of 0 / 32767 at A = 1, B = 0. A pair needs a sq above 0 to beat it.
  int32_t sqB = 0, alpB = 32767;
  int a = 1, b = 0;
  for (const auto& blk : blocks) {
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 8; ++j) {
        const int po = 5 * i + blk.outer, pi = 5 * j + blk.inner;
        // Like signs add the correlation and unlike signs subtract it, with Q15 weights just short
        // of one: 8192 becomes 8191 for like signs and -8192 for unlike ones.
        const int w = pos(po) != pos(pi) ? -32767 : (pos(po) ? 32766 : 32767);
        const int32_t cross = static_cast<int32_t>((int64_t{r(po, pi)} * w) >> 15);
        const int16_t ps = static_cast<int16_t>(std::min(mag(po) + mag(pi), 32767));  // saturated
        const int32_t sq = static_cast<int16_t>((ps * ps) >> 15);
        // Energy of the pair divided by 16. The cast keeps the low 16 bits instead of saturating.
        const int32_t alp = static_cast<int16_t>((r(po, po) + r(pi, pi) + 2 * cross) >> 4);
        // For positive energies this compares sq / alp with sqB / alpB without dividing. An equal
        // score does not replace the pair, so the first one found stays.
        if (int64_t{alpB} * sq - int64_t{sqB} * alp > 0) {
          sqB = sq;
          alpB = alp;
          a = blk.outerIsA ? po : pi;
          b = blk.outerIsA ? pi : po;
        }
      }
    }
  }
  TwoPulseResult res;
  res.code[a] = static_cast<int16_t>(pos(a) ? 8191 : -8192);
  res.code[b] = static_cast<int16_t>(res.code[b] + (pos(b) ? 8191 : -8192));
  std::array<int32_t, 40> y{};
  // The filtered vector uses h as given, not the scaled hs. Pulse A's part is narrowed to 16 bits
  // first, so -(-32768) wraps back to -32768; pulse B's part is then added with saturation. One
  // combined sum would differ at full scale.
  for (int n = a; n < 40; ++n) y[n] = pos(a) ? h[n - a] : -h[n - a];
  for (int n = 0; n < 40; ++n) y[n] = static_cast<int16_t>(y[n]);
  for (int n = b; n < 40; ++n) y[n] = Sat16(int64_t{y[n]} + (pos(b) ? h[n - b] : -h[n - b]));
  for (int n = 0; n < 40; ++n) res.y[n] = static_cast<int16_t>(y[n]);
  res.sign = static_cast<int16_t>((pos(a) ? 1 : 0) + (pos(b) ? 2 : 0));
  // The index carries the Gray codes of table entries, not positions. Position 6 is entry 25 of
  // B's table and entry 2 of A's, with codes 21 and 3, giving 16 * 21 + 3 = 339.
  const int ja = static_cast<int>(std::find(G729TwoPulseTrackA, G729TwoPulseTrackA + 16, a) - G729TwoPulseTrackA);
  const int ib = static_cast<int>(std::find(G729TwoPulseTrackB, G729TwoPulseTrackB + 32, b) - G729TwoPulseTrackB);
  res.index = static_cast<int16_t>(16 * G729GrayCode32[ib] + G729GrayCode32[ja]);
  return res;
}

// The generic slot, whatever slot the process dispatches to (a coder made by
// an earlier test sets the host's): the processor builds saturate the pair
// energies where the definition keeps their low 16 bits (MatrixSearchVariants).
TwoPulseResult RunTwoPulse(const Vec& d, const Vec& h) {
  TwoPulseResult r;
  EXPECT_EQ(G729FixedCodebookSearchMatrix_Dispatch.CallSlot(kSlotGeneric, d.data(), h.data(), r.code.data(),
                                                            r.y.data(), &r.sign, &r.index),
            StatusOk);
  return r;
}

TEST(TwoPulseSearchTest, TablesCoverTheirTracks) {
  for (int i = 0; i < 16; ++i) {
    const int p = G729TwoPulseTrackA[i];
    EXPECT_TRUE(p % 5 == 1 || p % 5 == 3) << p;
  }
  std::vector<int> b(G729TwoPulseTrackB, G729TwoPulseTrackB + 32);
  std::sort(b.begin(), b.end());
  EXPECT_EQ(std::unique(b.begin(), b.end()), b.end());
  for (int p : b) EXPECT_NE(p % 5, 3) << p;
  // A Gray code: neighbours differ in one bit, every 5-bit value once.
  std::vector<int> g(G729GrayCode32, G729GrayCode32 + 32);
  for (int i = 1; i < 32; ++i) EXPECT_EQ(std::popcount(static_cast<unsigned>(g[i] ^ g[i - 1])), 1);
  std::sort(g.begin(), g.end());
  for (int i = 0; i < 32; ++i) EXPECT_EQ(g[i], i);
}

TEST(TwoPulseSearchTest, MissingArgumentsWriteNothing) {
  Vec d{}, h{};
  h[0] = 4096;
  // Nulls one argument at a time and keeps the other five valid, so each check is reached on its
  // own.
  for (int missing = 0; missing < 6; ++missing) {
    Vec code, y;
    code.fill(0x5A5A);
    y.fill(0x5A5A);
    int16_t sign = 0x5A5A, index = 0x5A5A;
    EXPECT_EQ(G729FixedCodebookSearchMatrix_Dispatch(missing == 0 ? nullptr : d.data(),
                                                     missing == 1 ? nullptr : h.data(),
                                                     missing == 2 ? nullptr : code.data(),
                                                     missing == 3 ? nullptr : y.data(),
                                                     missing == 4 ? nullptr : &sign,
                                                     missing == 5 ? nullptr : &index),
              StatusNullPointer);
    for (int16_t v : code) EXPECT_EQ(v, 0x5A5A);
    for (int16_t v : y) EXPECT_EQ(v, 0x5A5A);
    EXPECT_EQ(sign, 0x5A5A);
    EXPECT_EQ(index, 0x5A5A);
  }
}

// With d all zero each sq is 0, and 32767 * 0 - 0 * alp is not above 0, so the search ends where
// it starts. Zero targets count as positive, which gives sign 3.
TEST(TwoPulseSearchTest, ZeroTargetKeepsTheStartingPair) {
  Vec d{}, h;
  for (int i = 0; i < 40; ++i) h[i] = static_cast<int16_t>(30000 - 700 * i);
  const TwoPulseResult r = RunTwoPulse(d, h);
  EXPECT_EQ(r.code[0], 8191);
  EXPECT_EQ(r.code[1], 8191);
  for (int i = 2; i < 40; ++i) EXPECT_EQ(r.code[i], 0);
  EXPECT_EQ(r.sign, 3);
  EXPECT_EQ(r.index, 0);
  EXPECT_EQ(r.y[0], h[0]);
  // The two responses overlap one sample apart. The sums saturate up to n = 19 and fit from n = 20
  // on, where 16000 + 16700 = 32700.
  for (int n = 1; n < 40; ++n) EXPECT_EQ(r.y[n], Sat16(int64_t{h[n]} + h[n - 1])) << n;
}

TEST(TwoPulseSearchTest, WorkedPlacements) {
  Vec h{};
  h[0] = 4096;
  // One strong positive value on a track-1 position: both pulses there.
  {
    Vec d{};
    // The scaled response gives energies of 8192. Two pulses at 6 score (20000^2 >> 15) / (32766
    // >> 4) = 12207 / 2047, about 6, while one at 6 and one elsewhere score 3051 / 1024, about 3.
    d[6] = 10000;
    const TwoPulseResult r = RunTwoPulse(d, h);
    EXPECT_EQ(r.code[6], 16382);
    EXPECT_EQ(r.y[6], 8192);
    EXPECT_EQ(r.sign, 3);
    EXPECT_EQ(r.index, 16 * 21 + 3);  // B at entry 25 of its table, A at entry 2
  }
  // One strong negative value at 38: pulse A there (negative); all pairs
  // with it score alike, so pulse B stays at 0, the first of them.
  {
    Vec d{};
    // Position 38 is on track 3, which pulse B's table leaves out, so the pulses cannot stack
    // there as they did at 6.
    d[38] = -10000;
    const TwoPulseResult r = RunTwoPulse(d, h);
    EXPECT_EQ(r.code[38], -8192);
    EXPECT_EQ(r.code[0], 8191);
    EXPECT_EQ(r.y[38], -4096);
    EXPECT_EQ(r.y[39], 0);
    EXPECT_EQ(r.y[0], 4096);
    EXPECT_EQ(r.sign, 2);
    EXPECT_EQ(r.index, 16 * G729GrayCode32[0] + G729GrayCode32[15]);
  }
}

TEST(TwoPulseSearchTest, MatchesTheDefinitionOnRandomSubframes) {
  testing::Random rnd(0x2B0);
  for (int iter = 0; iter < 300; ++iter) {
    Vec d, h;
    const int ds = static_cast<int>(rnd.Range(0, 10));
    const int hs = static_cast<int>(rnd.Range(1, 9));
    for (int i = 0; i < 40; ++i) {
      d[i] = static_cast<int16_t>(rnd.Sample() >> ds);
      h[i] = static_cast<int16_t>((rnd.Sample() >> hs) * (40 - i) / 40);
    }
    // Plants the one value whose magnitude does not fit 16 bits.
    if (iter % 7 == 0) d[rnd.Range(0, 39)] = -32768;
    const TwoPulseResult ref = ReferenceTwoPulse(d, h);
    const TwoPulseResult got = RunTwoPulse(d, h);
    ASSERT_EQ(got.code, ref.code) << iter;
    ASSERT_EQ(got.y, ref.y) << iter;
    ASSERT_EQ(got.sign, ref.sign) << iter;
    ASSERT_EQ(got.index, ref.index) << iter;
  }
}

TEST(TwoPulseKernelTest, SearchMatrixExamples) {
  std::array<int32_t, 616> rr;
  // All ones.
  rr.fill(-5);
  int16_t ones[40];
  std::fill(ones, ones + 40, 1);
  // With all ones an entry equals its number of terms, 40 minus the later position, which exposes
  // the layout: the diagonal track by track (entry 7 is position 35, 5 terms), then eight blocks
  // of 64 up to entry 551. Entry 105 is positions 1 and 6 with 34 terms, entry 551 positions 37
  // and 38 with 2.
  G729SearchMatrixBuild(ones, rr.data());
  EXPECT_EQ(rr[0], 40);
  EXPECT_EQ(rr[7], 5);
  EXPECT_EQ(rr[8], 39);
  EXPECT_EQ(rr[39], 1);
  EXPECT_EQ(rr[40], 39);
  EXPECT_EQ(rr[104], 39);
  EXPECT_EQ(rr[105], 34);
  EXPECT_EQ(rr[551], 2);
  for (int i = 552; i < 616; ++i) EXPECT_EQ(rr[i], -5);
  // A unit impulse: only the diagonal and block 1's diagonal.
  int16_t unit[40] = {1};
  G729SearchMatrixBuild(unit, rr.data());
  for (int i = 0; i < 552; ++i) {
    // Block 1 pairs track 1 with itself, so its diagonal, a step of 9 in an 8 by 8 block, has both
    // pulses at one position. The other blocks pair different tracks and have no zero distance.
    const bool diagonal = i < 40 || (i >= 104 && i < 168 && (i - 104) % 9 == 0);
    EXPECT_EQ(rr[i], diagonal ? 1 : 0) << i;
  }
  // Full-scale samples wrap.
  int16_t low[40];
  std::fill(low, low + 40, static_cast<int16_t>(-32768));
  G729SearchMatrixBuild(low, rr.data());
  // Each product is 2^30 and four of them make 2^32, so the number of terms counts modulo 4: 40
  // terms give 0, 35 give 3 * 2^30, which reads as -2^30, and one gives 2^30.
  EXPECT_EQ(rr[0], 0);
  EXPECT_EQ(rr[1], -(1 << 30));
  EXPECT_EQ(rr[39], 1 << 30);
}

// The cases sit on both sides of the thresholds. Energy 32767 shifts right by 15 to 0, while 32768
// gives 1 and has norm 15, hence the shift of 7: 181 * 128 = 23168. Likewise 0x3E807FFF gives
// 32000, which is still left unchanged, and one more gives 32001, which halves the response.
TEST(TwoPulseKernelTest, ResponseScalingByEnergy) {
  struct Case {
    std::vector<int16_t> head;
    int32_t energyAt39;  // entry 39: the scaled hs[0] squared
  } cases[] = {
      {{181, 2, 1, 1}, 0},                      // energy 32767: all zero
      {{181, 2, 1, 1, 1}, 23168 * 23168},       // energy 32768: shifted by 7
      {{32381, 282, 9, 1}, 32381 * 32381},      // 0x3E807FFF: unchanged
      {{32381, 282, 9, 1, 1}, 16190 * 16190},   // 0x3E808000: halved
      {{4096}, 0x10000000},                     // shifted by 2
  };
  for (const Case& c : cases) {
    int16_t h[40] = {};
    std::copy(c.head.begin(), c.head.end(), h);
    std::array<int32_t, 616> rr;
    rr.fill(-9);
    EXPECT_EQ(G729PulsePairCorrMatrix(h, rr.data()), 0);
    EXPECT_EQ(rr[39], c.energyAt39) << c.head[0];
    EXPECT_EQ(rr[615], -9);
  }
  int16_t pulse[40] = {4096};
  std::array<int32_t, 616> rr{};
  G729PulsePairCorrMatrix(pulse, rr.data());
  for (int i = 0; i < 40; ++i) EXPECT_EQ(rr[i], 0x10000000);
  for (int i = 40; i < 552; ++i) {
    const bool diagonal = i >= 104 && i < 168 && (i - 104) % 9 == 0;
    EXPECT_EQ(rr[i], diagonal ? 0x10000000 : 0) << i;
  }
}

// Every slot's matrix builder gives the generic entries, for responses of
// every scaling path (silent, shifted up, halved) and full-scale samples, and
// leaves the entries past the matrix alone.
TEST(PulsePairCorrMatrix, EverySlotGivesTheGenericEntries) {
  testing::Random rnd(0x616);
  for (int32_t slot = kSlotGeneric + 1; slot <= HostMaxDispatchIndex(); ++slot) {
    for (int iter = 0; iter < 200; ++iter) {
      int16_t h[40];
      // At a shift of 15 the random samples are 0 or -1, with an energy of at most 40, and take
      // the silent path unless -32768 is planted below.
      const int shift = iter % 16;
      for (int16_t& v : h) v = static_cast<int16_t>(rnd.Sample() >> shift);
      if (iter % 5 == 0) h[rnd.Range(0, 39)] = -32768;
      std::array<int32_t, 616> want, got;
      want.fill(-9);
      got.fill(-9);
      EXPECT_EQ(G729PulsePairCorrMatrix(h, want.data()), 0);
      EXPECT_EQ(kPulsePairCorrMatrixBuilds[slot](h, got.data()), 0);
      ASSERT_EQ(want, got) << "slot " << slot << " iter " << iter;
    }
  }
}

// Within range: magnitudes up to 16383 and responses whose scaled matrix
// keeps the pair energies within 16 bits, where the processor builds'
// saturating pair sums give the generic search's result.
G729_EQUIVALENCE_CASE_N(G729FixedCodebookSearchMatrix, 6) {
  int16_t* d = ctx.Input(40);
  // Two magnitudes of at most 16383 add up to 32766 at most, so the pair sum does not reach
  // saturation.
  for (int32_t i = 0; i < 40; ++i) d[i] = static_cast<int16_t>(d[i] < -16383 ? -16383 : (d[i] > 16383 ? 16383 : d[i]));
  const int16_t* h = ctx.InputRange(40, -4096, 4096);
  int16_t* code = ctx.Output(40);
  int16_t* y = ctx.Output(40);
  int16_t* sign = ctx.Output(1);
  int16_t* index = ctx.Output(1);
  ctx.RecordStatus(G729FixedCodebookSearchMatrix_Dispatch.CallSlot(ctx.slot(), d, h, code, y, sign, index));
  ctx.Record(code, 40);
  ctx.Record(y, 40);
  ctx.Record(sign, 1);
  ctx.Record(index, 1);
}

// ---- Five-track search -------------------------------------------------------------

struct Pulse {
  int index;  // position index in the track
  bool negative;
};

// The pulses of one track read back from a code vector of +-4096 steps.
std::vector<Pulse> TrackPulses(const Vec& code, int t) {
  std::vector<Pulse> out;
  for (int i = 0; i < 8; ++i) {
    const int v = code[t + 5 * i];
    // Stacked pulses come back as separate entries of one sign: -8192 at index 3 gives two
    // negative pulses there.
    for (int k = 0; k < std::abs(v) / 4096; ++k) out.push_back({i, v < 0});
  }
  return out;
}

// Three index bits with the sign in bit 3: index 5 gives 5 when positive and 13 when negative.
int FullCode(const Pulse& p) { return p.index + (p.negative ? 8 : 0); }

// 7-bit word of two pulses: bits 0-3 the full code of one pulse, bits 4-6 the
// index of the other, whose sign is the same when its index is not larger.
int TwoPulseWord(std::vector<Pulse> p) {
  std::sort(p.begin(), p.end(), [](const Pulse& a, const Pulse& b) { return a.index < b.index; });
  if (p[0].negative == p[1].negative) return 16 * p[0].index + FullCode(p[1]);
  return 16 * p[1].index + FullCode(p[0]);
}

// 10-bit word of three pulses sorted by index (a, b, c).
int ThreePulseWord(std::vector<Pulse> p) {
  std::sort(p.begin(), p.end(), [](const Pulse& a, const Pulse& b) { return a.index < b.index; });
  const Pulse &a = p[0], &b = p[1], &c = p[2];
  if (a.negative == b.negative && b.negative == c.negative) return 128 * a.index + 16 * b.index + FullCode(c);
  if (a.negative == b.negative) return 128 * c.index + 16 * a.index + FullCode(b);  // c differs
  if (a.negative == c.negative) return 128 * b.index + 16 * a.index + FullCode(c);  // b differs
  return 128 * b.index + 16 * c.index + FullCode(a);                               // a differs
}

struct TrackResult {
  Vec code, y;
  std::array<int16_t, 5> words;
};

TrackResult RunTracks(int32_t flag, const Vec& x, const Vec& cn, const Vec& h) {
  TrackResult r;
  EXPECT_EQ(G729FixedCodebookSearchTracks_Dispatch(flag, x.data(), cn.data(), h.data(), r.code.data(),
                                                   r.y.data(), r.words.data()),
            StatusOk);
  return r;
}

// The words describe the code vector, and y is the code filtered by h / 2.
void CheckConsistent(int32_t flag, const Vec& h, const TrackResult& r) {
  std::array<int32_t, 40> y{};
  int total = 0;
  for (int p = 0; p < 40; ++p) {
    ASSERT_EQ(r.code[p] % 4096, 0);
    total += std::abs(r.code[p]) / 4096;
    // The response is halved before it is multiplied by the pulse count, so odd samples lose their
    // last bit: a sample of 5 under two pulses adds 4, not 5.
    for (int n = p; n < 40; ++n) y[n] += (r.code[p] / 4096) * (h[n - p] >> 1);
  }
  for (int n = 0; n < 40; ++n) ASSERT_EQ(r.y[n], y[n]) << n;
  if (flag == 0) {
    ASSERT_EQ(total, 10);
    for (int t = 0; t < 5; ++t) {
      const std::vector<Pulse> p = TrackPulses(r.code, t);
      ASSERT_EQ(p.size(), 2u) << t;
      ASSERT_EQ(r.words[t], TwoPulseWord(p)) << t;
    }
    return;
  }
  ASSERT_EQ(total, 12);
  // Word 0 holds the first track above ten bits of pulses, and the other words follow the tracks
  // cyclically: with t0 = 3, word 1 is track 4 and words 2 to 4 are tracks 0, 1 and 2.
  const int t0 = r.words[0] >> 10;
  ASSERT_GE(t0, 0);
  ASSERT_LE(t0, 4);
  const std::vector<Pulse> first = TrackPulses(r.code, t0);
  const std::vector<Pulse> second = TrackPulses(r.code, (t0 + 1) % 5);
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), 3u);
  ASSERT_EQ(r.words[0] & 1023, ThreePulseWord(first));
  ASSERT_EQ(r.words[1], ThreePulseWord(second));
  for (int u = 0; u < 3; ++u) {
    const int t = (t0 + 2 + u) % 5;
    const std::vector<Pulse> p = TrackPulses(r.code, t);
    ASSERT_EQ(p.size(), 2u);
    ASSERT_EQ(r.words[2 + u], TwoPulseWord(p));
  }
}

TEST(TrackSearchTest, MissingArgumentsWriteNothing) {
  Vec v{};
  for (int missing = 0; missing < 6; ++missing) {
    Vec code, y;
    code.fill(0x5A5A);
    y.fill(0x5A5A);
    std::array<int16_t, 5> words;
    words.fill(0x5A5A);
    EXPECT_EQ(G729FixedCodebookSearchTracks_Dispatch(1, missing == 0 ? nullptr : v.data(),
                                                     missing == 1 ? nullptr : v.data(),
                                                     missing == 2 ? nullptr : v.data(),
                                                     missing == 3 ? nullptr : code.data(),
                                                     missing == 4 ? nullptr : y.data(),
                                                     missing == 5 ? nullptr : words.data()),
              StatusNullPointer);
    for (int16_t w : code) EXPECT_EQ(w, 0x5A5A);
    for (int16_t w : y) EXPECT_EQ(w, 0x5A5A);
    for (int16_t w : words) EXPECT_EQ(w, 0x5A5A);
  }
}

TEST(TrackSearchTest, WordsAndFilteredVectorFollowTheCodeOnRandomSubframes) {
  testing::Random rnd(0x5E7);
  for (int iter = 0; iter < 200; ++iter) {
    Vec x, cn, h;
    const int xs = static_cast<int>(rnd.Range(0, 10));
    for (int i = 0; i < 40; ++i) {
      x[i] = static_cast<int16_t>(rnd.Sample() >> xs);
      cn[i] = static_cast<int16_t>(rnd.Sample() >> static_cast<int>(rnd.Range(2, 12)));
      h[i] = static_cast<int16_t>((4096 >> (i / 6)) * (i % 3 == 2 ? -1 : 1) + rnd.Range(-64, 64));
    }
    for (int32_t flag : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "iter " << iter << " flag " << flag);
      const TrackResult r = RunTracks(flag, x, cn, h);
      CheckConsistent(flag, h, r);
    }
  }
}

// Inputs that leave the search little or nothing to rank by must still end in ten or twelve placed
// pulses and words that describe them.
TEST(TrackSearchTest, DegenerateInputsStillGiveCompleteCodes) {
  Vec zero{};
  Vec x, cn, h;
  for (int i = 0; i < 40; ++i) {
    x[i] = static_cast<int16_t>(1000 * ((i * 7) % 11) - 5000);
    cn[i] = static_cast<int16_t>(i * 10);
    h[i] = static_cast<int16_t>(i == 0 ? 4096 : 0);
  }
  struct Case {
    const char* what;
    const Vec& x;
    const Vec& cn;
    const Vec& h;
  } cases[] = {
      {"zero response", x, cn, zero},
      {"zero target", zero, cn, h},
      {"zero residual", x, zero, h},
      {"all zero", zero, zero, zero},
  };
  for (const Case& c : cases) {
    for (int32_t flag : {0, 7, 65536}) {
      SCOPED_TRACE(::testing::Message() << c.what << " flag " << flag);
      const TrackResult r = RunTracks(flag, c.x, c.cn, c.h);
      // The search reads the low 16 bits of flag, so 65536 has to be checked as a ten-pulse code
      // while 7 counts as twelve.
      CheckConsistent(static_cast<int16_t>(flag) == 0 ? 0 : 1, c.h, r);
    }
  }
}

TEST(TrackSearchTest, SignsFollowTheTargetWhenTheResidualIsZero) {
  testing::Random rnd(0x516);
  Vec zero{};
  for (int iter = 0; iter < 40; ++iter) {
    Vec x, h{};
    for (int16_t& v : x) v = static_cast<int16_t>(rnd.Sample() >> 3);
    for (int i = 0; i < 12; ++i) h[i] = static_cast<int16_t>((4096 >> (i / 2)) * (i % 2 ? -1 : 1));
    int32_t d32[40];
    // The search starts from this same correlation with shift 0, so its signs can be held against
    // the pulses; zero counts as positive.
    ASSERT_EQ(G729BackwardCorrelation(h.data(), x.data(), 40, d32, 0), StatusOk);
    for (int32_t flag : {0, 1}) {
      const TrackResult r = RunTracks(flag, x, zero, h);
      for (int p = 0; p < 40; ++p) {
        if (r.code[p] != 0) {
          EXPECT_EQ(r.code[p] > 0, d32[p] >= 0) << iter << " " << p;
        }
      }
    }
  }
}

TEST(TrackSearchTest, EqualScoresStartOnTrackZero) {
  // Zero target and residual: every score is 0, the start tracks are 0, 1
  // and 2, and no later descent beats the first.
  Vec zero{}, h{};
  h[0] = 4096;
  h[1] = -2048;
  const TrackResult r = RunTracks(1, zero, zero, h);
  EXPECT_EQ(r.words[0] >> 10, 0);
  CheckConsistent(1, h, r);
}

TEST(TrackKernelTest, BackwardCorrelationAndRoundShiftExamples) {
  const int16_t h[3] = {2, 3, -1};
  const int16_t x[3] = {100, -200, 300};
  int32_t d[3] = {-9, -9, -9};
  ASSERT_EQ(G729BackwardCorrelation(h, x, 3, d, 0), StatusOk);
  // Entry n sums x[n + j] * h[j] over the samples left: 200 - 600 - 300 = -700 for n = 0.
  EXPECT_EQ(d[0], 100 * 2 - 200 * 3 - 300);
  EXPECT_EQ(d[1], -200 * 2 + 300 * 3);
  EXPECT_EQ(d[2], 600);
  // A negative shift scales up: 100 * 2 * 4 = 800.
  ASSERT_EQ(G729BackwardCorrelation(h, x, 1, d, -2), StatusOk);
  EXPECT_EQ(d[0], 800);
  const int16_t big[2] = {-32768, -32768};
  ASSERT_EQ(G729BackwardCorrelation(big, big, 2, d, -2), StatusOk);
  EXPECT_EQ(d[0], 0);  // 2^31 * 4 wraps
  d[0] = -9;
  // The null check comes before the length check, so a call that fails both reports the pointer.
  EXPECT_EQ(G729BackwardCorrelation(nullptr, x, 0, d, 0), StatusNullPointer);
  EXPECT_EQ(G729BackwardCorrelation(h, x, 0, d, 0), StatusBadLength);
  EXPECT_EQ(d[0], -9);

  const int32_t src[6] = {3, -3, 0x7FFF7FFF, 0x7FFF8000, 100000, -100000};
  int16_t out[6];
  // Half is added before the shift, so ties go upwards: (3 + 1) >> 1 = 2 and (-3 + 1) >> 1 = -1.
  G729RoundShift32To16(src, out, 2, 1);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], -1);
  G729RoundShift32To16(src + 2, out, 2, 16);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);  // the rounding addition wraps
  G729RoundShift32To16(src + 4, out, 2, 0);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
  G729RoundShift32To16(src, out, 2, -3);
  EXPECT_EQ(out[0], 24);
  EXPECT_EQ(out[1], -24);
}

TEST(TrackKernelTest, StridedCorrelationExamples) {
  int16_t x[40], y[41];
  for (int i = 0; i < 40; ++i) x[i] = static_cast<int16_t>(i + 1);
  for (int i = 0; i < 41; ++i) y[i] = static_cast<int16_t>(1000 - 37 * i);
  int16_t out[8];
  // Length 35, stride 5, eight outputs, shift 15. Output k has 35 - 5 * k terms, so the last one
  // has none and is 0.
  G729StridedCorrelation(x, y, 35, 5, out, 8, 15);
  for (int k = 0; k < 8; ++k) {
    int32_t s = 0;
    for (int j = 0; j < 35 - 5 * k; ++j) s += x[j] * y[5 * k + j];
    EXPECT_EQ(out[k], static_cast<int16_t>((s + 16384) >> 15)) << k;
  }
  EXPECT_EQ(out[7], 0);
  G729StridedCorrelation(x, y, 40, 5, out, 8, 0);
  int32_t s0 = 0;
  for (int j = 0; j < 40; ++j) s0 += x[j] * y[j];
  EXPECT_EQ(out[0], static_cast<int16_t>(s0));  // low 16 bits, no saturation
}

TEST(TrackKernelTest, NormalisationExamples) {
  int16_t sign[40], signNeg[40];
  for (int i = 0; i < 40; ++i) {
    sign[i] = static_cast<int16_t>(i % 3 == 0 ? -32768 : 32767);
    signNeg[i] = static_cast<int16_t>(i % 3 == 0 ? 32767 : -32768);
  }
  // The response is brought to nearly one level whatever its gain: 1 and 4096 both become 5792.
  // The scaling rounds down, so -1 gives -5793 and its negated copy 5793.
  struct Case {
    int16_t sample;
    int16_t scaled;
  } cases[] = {{1, 5792}, {-1, -5793}, {4096, 5792}};
  for (const Case& c : cases) {
    int16_t h[40] = {c.sample};
    int16_t hs[40], hsNeg[40], diag[40], cross[320];
    G729TrackNormalize(h, sign, signNeg, hs, hsNeg, diag, cross);
    EXPECT_EQ(hs[0], c.scaled);
    EXPECT_EQ(hsNeg[0], static_cast<int16_t>(-c.scaled));
    for (int i = 1; i < 40; ++i) EXPECT_EQ(hs[i], 0);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(diag[i], 512) << i;  // (5792^2 + 0x8000) >> 16
    for (int i = 0; i < 320; ++i) {
      // Only positions 4 and 5 of blocks 4 -> 0 meet (distance 0 never occurs
      // between neighbouring tracks), so every cross entry is 0.
      EXPECT_EQ(cross[i], 0) << i;
    }
  }
  // Zero response.
  int16_t h[40] = {};
  int16_t hs[40], hsNeg[40], diag[40], cross[320];
  // hs starts at 7, so the zeros found below were written by the call.
  std::fill(hs, hs + 40, 7);
  G729TrackNormalize(h, sign, signNeg, hs, hsNeg, diag, cross);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(hs[i] | hsNeg[i] | diag[i], 0);
  for (int i = 0; i < 320; ++i) EXPECT_EQ(cross[i], 0);

  // Sign folding: agreeing signs scale by 32767/32768, differing ones negate.
  int16_t block[320];
  // Entry 8 * i + j of block 0 is row i on track 0 and column j on track 1. 1000 * 32767 >> 15 is
  // 999, while -1000 * -32768 >> 15 is exactly 1000.
  std::fill(block, block + 320, static_cast<int16_t>(1000));
  block[1] = -1000;
  int16_t plus[40], minus[40];
  std::fill(plus, plus + 40, static_cast<int16_t>(32767));
  std::fill(minus, minus + 40, static_cast<int16_t>(-32768));
  plus[6] = -32768;  // position 6: track 1, index 1
  minus[6] = 32767;
  G729TrackCorrMatrixApplySigns(block, plus, minus);
  EXPECT_EQ(block[0], 999);    // row position 0 (+), column position 1 (+)
  EXPECT_EQ(block[1], 1000);  // column position 6 (-): negated exactly
  EXPECT_EQ(block[2], 999);
}

TEST(TrackKernelTest, CorrelationMatrixMatchesItsDefinition) {
  testing::Random rnd(0xC0DE);
  for (int iter = 0; iter < 50; ++iter) {
    int16_t hs[40];
    const int shift = static_cast<int>(rnd.Range(0, 15));
    for (int16_t& v : hs) v = static_cast<int16_t>(rnd.Sample() >> shift);
    int16_t diag[40], cross[320];
    G729TrackCorrMatrix(hs, diag, cross);
    auto corr = [&](int p, int q) {
      const int dist = std::abs(p - q);
      uint32_t s = 0;
      for (int n = 0; n <= 39 - std::max(p, q); ++n) s += static_cast<uint32_t>(hs[n] * hs[n + dist]);
      return s;
    };
    for (int t = 0; t < 5; ++t) {
      for (int m = 0; m < 8; ++m) {
        const int p = t + 5 * m;
        // Diagonal entries are rounded to sum / 2^16, the cross entries below to sum / 2^15. On
        // these scales diag + diag + cross is the energy of a pair, with no doubling of the cross
        // term.
        ASSERT_EQ(diag[8 * t + m], static_cast<int16_t>(static_cast<int32_t>(corr(p, p) + 0x8000) >> 16));
      }
    }
    for (int k = 0; k < 5; ++k) {
      for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
          // Block k pairs track k with the next one, cyclically, so block 4 joins track 4 to track
          // 0.
          const int p1 = k + 5 * i, p2 = (k + 1) % 5 + 5 * j;
          ASSERT_EQ(cross[64 * k + 8 * i + j],
                    static_cast<int16_t>(static_cast<int32_t>(corr(p1, p2) + 0x4000) >> 15))
              << k << " " << i << " " << j;
        }
      }
    }
  }
}

TEST(TrackKernelTest, CodevectorWords) {
  int16_t sign[40];
  for (int i = 0; i < 40; ++i) sign[i] = static_cast<int16_t>(i == 36 ? -32768 : 32767);
  int16_t hr[40] = {};
  hr[0] = 100;
  hr[1] = 50;
  // Track 1: positive pulses at indices 2 and 5 (positions 11 and 26).
  // Track 1 again would be full, so the other tracks get fixed pairs; track 2
  // holds two pulses at one position; track 1 of the second case holds
  // indices 7 (negative, position 36) and 2 (positive).
  const int16_t positions[10] = {0, 5, 11, 26, 2, 2, 3, 8, 4, 39};
  int16_t code[40], y[40], words[5];
  // Positions 11 and 26 are indices 2 and 5 of track 1, so the low seven bits are 16 * 2 + 5 = 37.
  // The two pulses at position 2 add up to 8192.
  G729BuildTrackCodevector(positions, sign, hr, code, y, words);
  EXPECT_EQ(words[1] & 127, 37);
  EXPECT_EQ(words[2], 0x100 + 17 * 0);
  EXPECT_EQ(code[2], 8192);
  EXPECT_EQ(y[39], 100);  // the pulse at 39 adds hr[0] there only
  EXPECT_EQ(y[38], 0);
  // Both lists hold the same pulses with track 1's pair swapped, and the word must not depend on
  // that order. The raw word 0x1F2 has bits above the low seven, which are 0x72: index 7 on top,
  // full code 2 below.
  const int16_t mixed[10] = {0, 5, 36, 11, 2, 7, 3, 8, 4, 9};
  const int16_t reversed[10] = {0, 5, 11, 36, 2, 7, 3, 8, 4, 9};
  for (const int16_t* p : {mixed, reversed}) {
    G729BuildTrackCodevector(p, sign, hr, code, y, words);
    EXPECT_EQ(words[1], 0x100 + 16 * 15 + 2);
    EXPECT_EQ(words[1] & 0x7F, 0x72);
    EXPECT_EQ(code[36], -4096);
  }
}

G729_EQUIVALENCE_CASE_N(G729FixedCodebookSearchTracks, 4) {
  const int16_t* x = ctx.Input(40);
  const int16_t* cn = ctx.Input(40);
  const int16_t* h = ctx.InputRange(40, -4096, 4096);
  int16_t* code = ctx.Output(40);
  int16_t* y = ctx.Output(40);
  int16_t* words = ctx.Output(5);
  // Zero and one select the ten- and twelve-pulse searches, so both can come up in the comparison.
  const int32_t flag = static_cast<int32_t>(ctx.Int(0, 1));
  ctx.RecordStatus(G729FixedCodebookSearchTracks_Dispatch.CallSlot(ctx.slot(), flag, x, cn, h, code, y, words));
  ctx.Record(code, 40);
  ctx.Record(y, 40);
  ctx.Record(words, 5);
}

}  // namespace
}  // namespace g729
