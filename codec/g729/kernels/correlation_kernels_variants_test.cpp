// Processor builds of the correlation kernels: every build the host runs gives
// the generic kernel's outputs and status, on the harness's patterns and on
// exactly sized buffers (AddressSanitizer sees any read outside the samples
// the generic kernel reads).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/correlation_kernels_variants.h"
#include "codec/g729/testing/equivalence.h"
#include "codec/g729/testing/slot_sharing.h"

namespace g729 {
namespace {

G729_EQUIVALENCE_CASE(AutocorrelationLagsBuilds) {
  const int32_t n = ctx.Length(240);
  const int16_t* x = ctx.Input(n);
  const int32_t count = static_cast<int32_t>(ctx.Int(1, 12));
  const int32_t lagStart = static_cast<int32_t>(ctx.Int(0, 3)) == 0 ? n - 2 : static_cast<int32_t>(ctx.Int(0, 2));
  const int32_t shift = static_cast<int32_t>(ctx.Int(-2, 33));
  int32_t* out = ctx.Output32(count);
  kAutocorrelationLagsBuilds[ctx.slot()](x, n, out, count, shift, lagStart < 0 ? 0 : lagStart);
  ctx.Record(out, count);
}

G729_EQUIVALENCE_CASE(LagMaxCorrelationBuilds) {
  const int32_t len = ctx.Length(40);
  const int32_t lagMax = static_cast<int32_t>(ctx.Int(0, 150));
  const int32_t lagMin = static_cast<int32_t>(ctx.Int(0, lagMax + 2));
  const int16_t* buf = ctx.Input(lagMax + len);
  int32_t* out = ctx.Output32(2);
  ctx.RecordStatus(
      kLagMaxCorrelationBuilds[ctx.slot()](buf + lagMax, len, lagMin, lagMax, &out[0], &out[1]));
  ctx.Record(out, 2);
}

G729_EQUIVALENCE_CASE(OpenLoopSectionSearchBuilds) {
  static const int32_t kSections[][3] = {{20, 40, 1}, {40, 80, 1}, {80, 143, 2}, {143, 143, 1},
                                         {30, 31, 1}, {20, 143, 0}};
  const auto& sec = kSections[ctx.Int(0, 5)];
  const int16_t* buf = ctx.Input(143 + 80);
  int32_t* out = ctx.Output32(2);
  kOpenLoopSectionSearchBuilds[ctx.slot()](buf + 143, sec[0], sec[1], sec[2], &out[0], &out[1]);
  ctx.Record(out, 2);
}

G729_EQUIVALENCE_CASE(DecimatedDotProductBuilds) {
  const int32_t n = ctx.Length(80);
  const int16_t* x = ctx.Input(n);
  const int16_t* y = ctx.Int(0, 2) == 0 ? x : ctx.Input(n);
  int32_t* out = ctx.Output32(1);
  ctx.RecordStatus(kDecimatedDotProductBuilds[ctx.slot()](x, y, n, out));
  ctx.Record(out, 1);
}

G729_EQUIVALENCE_CASE(ClosedLoopPitchReducedKernelBuilds) {
  const int32_t count = ctx.Length(40);
  const int32_t lagMax = static_cast<int32_t>(ctx.Int(20, 154));
  const int32_t lagMin = static_cast<int32_t>(ctx.Int(lagMax - 9, lagMax + 1));
  const int16_t* x = ctx.Input(count);
  const int16_t* exc = ctx.Input(lagMax + count);
  int32_t* out = ctx.Output32(2);
  kClosedLoopPitchReducedKernelBuilds[ctx.slot()](x, exc + lagMax, count, lagMin, lagMax, &out[0],
                                                  &out[1]);
  ctx.Record(out, 2);
}

// The builds agree wherever the stored values fit 16 bits: the scale the
// primitive passes (2), and no correlation of exactly -2^31 (samples kept
// above -32768), which the processor kernels normalise and store otherwise
// (ProcessorKernelsSaturateAndCountTheMostNegativeCorrelation).
G729_EQUIVALENCE_CASE(CorrelateTargetKernelBuilds) {
  const int32_t len = ctx.Int(0, 3) == 0 ? static_cast<int32_t>(ctx.Int(1, 80)) : 40;
  int16_t* h = ctx.Input(len);
  int16_t* x = ctx.Input(len);
  for (int32_t i = 0; i < len; ++i) {
    if (h[i] == -32768) h[i] = -32767;
    if (x[i] == -32768) x[i] = -32767;
  }
  int16_t* d = ctx.Output(len);
  int32_t scale = 2;
  kCorrelateTargetKernelBuilds[ctx.slot()](h, x, d, len, &scale);
  ctx.Record(d, len);
  ctx.RecordValue(scale);
}

G729_EQUIVALENCE_CASE(SignCorrectRrBuilds) {
  int32_t* sign = ctx.Output32(40);
  int32_t* signInv = ctx.Output32(40);
  for (int32_t i = 0; i < 40; ++i) {
    const bool negative = ctx.Int(0, 1) != 0;
    sign[i] = negative ? -32768 : 32767;
    signInv[i] = negative ? 32767 : -32768;
  }
  int32_t* rr = ctx.Input32(576);
  kSignCorrectRrBuilds[ctx.slot()](sign, signInv, rr);
  ctx.Record(rr, 576);
}

G729_EQUIVALENCE_CASE(ConvolveBuilds) {
  const int32_t len = ctx.Length(40);
  const int16_t* x = ctx.Input(len);
  const int16_t* h = ctx.Input(len);
  int16_t* y = ctx.Output(len);
  static const int32_t kShifts[] = {-1, 0, 1, 12, 15, 31, 32, 40};
  ctx.RecordStatus(kConvolveBuilds[ctx.slot()](x, h, y, len, kShifts[ctx.Int(0, 7)]));
  ctx.Record(y, len);
}

G729_EQUIVALENCE_CASE(CodebookCorrMatrixKernelBuilds) {
  const int16_t* h = ctx.Input(40);
  int32_t* rr = ctx.Output32(616);
  kCodebookCorrMatrixKernelBuilds[ctx.slot()](h, rr);
  ctx.Record(rr, 616);
}

// The reduced search on an unshifted matrix: the processor builds shift it in
// their sign-folding pass; the matrix is left as the generic build leaves it.
G729_EQUIVALENCE_CASE(FixedCodebookSearchReducedRawKernelBuilds) {
  const int16_t* d = ctx.Input(40);
  int32_t* rr = ctx.Input32(616);
  int16_t* code = ctx.Output(40);
  G729CodebookIndices idx{0x5A5A, 0x5A5A};
  kFixedCodebookSearchReducedRawKernelBuilds[ctx.slot()](d, rr, code, &idx);
  ctx.Record(code, 40);
  ctx.RecordValue(idx);
  ctx.Record(rr, 616);
}

// The extremes of the doubled correlation, the same in every slot: a sum of
// -2^30 (h = {-32768, -32768}, x = {32767, 1}: y = {-2^31, -65536}) counts as
// the largest magnitude (2^31 - 1, shift 18), and a sum of 2^30 (h = x =
// {-32768, 0}: y[0] = 2^31) saturates to 2^31 - 1 instead of wrapping to
// -2^31, so that the largest value keeps its sign and its place. Out of
// range (a scale below 2), every processor kernel saturates where the generic
// one keeps the low 16 bits.
TEST(CorrelationKernelBuilds, ExtremeCorrelationsSaturateInEverySlot) {
  struct Case {
    int16_t h[2], x[2];
    int16_t d0, d1;
  } cases[] = {{{-32768, -32768}, {32767, 1}, -8192, -1}, {{-32768, 0}, {-32768, 0}, 8191, 0}};
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    for (const Case& c : cases) {
      for (int32_t len : {2, 40, 70}) {  // a short call, a subframe, and past the processor kernel
        std::vector<int16_t> h(static_cast<size_t>(len), 0), x(static_cast<size_t>(len), 0);
        std::copy(c.h, c.h + 2, h.begin());
        std::copy(c.x, c.x + 2, x.begin());
        std::vector<int16_t> d(static_cast<size_t>(len), 0x5A5A);
        int32_t scale = 2;
        kCorrelateTargetKernelBuilds[slot](h.data(), x.data(), d.data(), len, &scale);
        EXPECT_EQ(d[0], c.d0) << DispatchSlotName(slot) << " len " << len;
        EXPECT_EQ(d[1], c.d1) << DispatchSlotName(slot) << " len " << len;
        EXPECT_EQ(scale, 18) << DispatchSlotName(slot) << " len " << len;
      }
    }
  }
  // A scale that leaves 25 bits: y = 2 * 16384 * 1001 = 32800768 shifted by
  // 1 is 16400384, whose low 16 bits are 16384.
  int16_t hb[40] = {16384}, xb[40];
  for (int16_t& v : xb) v = 1001;
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    int16_t d[40];
    int32_t scale = -9;  // shift -9 + 16 - 6
    kCorrelateTargetKernelBuilds[slot](hb, xb, d, 40, &scale);
    EXPECT_EQ(scale, 1);
    for (int i = 0; i < 40; ++i) {
      ASSERT_EQ(d[i], slot == 0 ? 16384 : 32767) << DispatchSlotName(slot) << " " << i;
    }
  }
}

// A heap block holding exactly `v`; the returned pointer is block + at.
std::unique_ptr<int16_t[]> Exact(const std::vector<int16_t>& v) {
  std::unique_ptr<int16_t[]> p(new int16_t[v.size()]);
  for (size_t i = 0; i < v.size(); ++i) p[i] = v[i];
  return p;
}

std::vector<int16_t> Samples(testing::Random& r, size_t n, int kind) {
  std::vector<int16_t> v(n);
  for (auto& s : v) {
    s = kind == 0 ? r.Sample()
                  : (kind == 1 ? int16_t{-32768} : static_cast<int16_t>((r.Next() & 1) ? 32767 : -32768));
  }
  return v;
}

// A signal of -32768 throughout: every product is 2^30, so a block of a
// length 2 more than a multiple of 4 sums to 2^31 at every lag, which wraps
// to -2^31, the start of the search. Every build reports the first lag of the
// range (never a lag outside it) with the doubled value -2^31.
TEST(CorrelationKernelBuilds, LagMaximumWhereEverySumWrapsToTheMostNegativeTakesTheFirstLag) {
  struct Range {
    int32_t lagMin, lagMax;
  };
  const Range ranges[] = {{20, 39}, {40, 79}, {80, 143}, {5, 5}, {1, 3}, {137, 143}};
  for (int32_t len : {2, 6, 38, 78, 82, 258}) {
    for (const Range& r : ranges) {
      std::vector<int16_t> buf(static_cast<size_t>(r.lagMax + len), -32768);
      for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
        int32_t max = 7, lag = -1;
        ASSERT_EQ(kLagMaxCorrelationBuilds[slot](buf.data() + r.lagMax, len, r.lagMin, r.lagMax,
                                                 &max, &lag),
                  StatusOk);
        EXPECT_EQ(lag, r.lagMin) << DispatchSlotName(slot) << " len " << len << " lags "
                                 << r.lagMin << ".." << r.lagMax;
        EXPECT_EQ(max, static_cast<int32_t>(0x80000000u)) << DispatchSlotName(slot);
      }
    }
  }
}

TEST(CorrelationKernelBuilds, ReadOnlyWhatTheGenericKernelReads) {
  const int32_t maxSlot = HostMaxDispatchIndex();
  testing::Random r(99);
  for (int kind = 0; kind < 3; ++kind) {
    for (int32_t len = 1; len <= 45; ++len) {
      // Lag search over x[-lagMax .. len-1].
      const int32_t lagMax = 20 + len;
      auto lagBuf = Exact(Samples(r, static_cast<size_t>(lagMax + len), kind));
      const int16_t* x = lagBuf.get() + lagMax;
      int32_t want[2], got[2];
      const PrimitiveStatus ws = kLagMaxCorrelationBuilds[0](x, len, 3, lagMax, &want[0], &want[1]);
      // Closed-loop integer lags: exc[-lagMax .. len-1-lagMin].
      int32_t cw[2] = {7, 7};
      kClosedLoopPitchReducedKernelBuilds[0](x, x, len, 1, lagMax, &cw[0], &cw[1]);
      // Autocorrelation lags over x[0 .. len-1] (lags up to len + 1: empty sums).
      int32_t aw[12];
      kAutocorrelationLagsBuilds[0](x, len, aw, 12, 1, 0);
      int32_t dw = 0;
      const PrimitiveStatus dws = kDecimatedDotProductBuilds[0](x, x - 1, len, &dw);
      std::vector<int16_t> tw(static_cast<size_t>(len)), tg(static_cast<size_t>(len));
      int32_t sw = 2;
      kCorrelateTargetKernelBuilds[0](x, x - lagMax, tw.data(), len, &sw);
      for (int32_t slot = 1; slot <= maxSlot; ++slot) {
        EXPECT_EQ(kLagMaxCorrelationBuilds[slot](x, len, 3, lagMax, &got[0], &got[1]), ws);
        EXPECT_EQ(got[0], want[0]) << "slot " << slot << " len " << len;
        EXPECT_EQ(got[1], want[1]) << "slot " << slot << " len " << len;
        int32_t cg[2] = {7, 7};
        kClosedLoopPitchReducedKernelBuilds[slot](x, x, len, 1, lagMax, &cg[0], &cg[1]);
        EXPECT_EQ(cg[0], cw[0]) << "slot " << slot << " len " << len;
        EXPECT_EQ(cg[1], cw[1]);
        int32_t ag[12];
        kAutocorrelationLagsBuilds[slot](x, len, ag, 12, 1, 0);
        for (int k = 0; k < 12; ++k) EXPECT_EQ(ag[k], aw[k]) << "slot " << slot << " lag " << k;
        int32_t dg = 0;
        EXPECT_EQ(kDecimatedDotProductBuilds[slot](x, x - 1, len, &dg), dws);
        EXPECT_EQ(dg, dw) << "slot " << slot << " len " << len;
        int32_t sg = 2;
        kCorrelateTargetKernelBuilds[slot](x, x - lagMax, tg.data(), len, &sg);
        EXPECT_EQ(tg, tw) << "slot " << slot << " len " << len;
        EXPECT_EQ(sg, sw);
      }
    }
    // The open-loop sections read s[-142 .. 79] exactly.
    auto frame = Exact(Samples(r, 143 + 80, kind));
    const int16_t* s = frame.get() + 143;
    for (const auto& sec : {std::vector<int32_t>{20, 40, 1}, {40, 80, 1}, {80, 143, 2}}) {
      int32_t want[2], got[2];
      kOpenLoopSectionSearchBuilds[0](s, sec[0], sec[1], sec[2], &want[0], &want[1]);
      for (int32_t slot = 1; slot <= maxSlot; ++slot) {
        kOpenLoopSectionSearchBuilds[slot](s, sec[0], sec[1], sec[2], &got[0], &got[1]);
        EXPECT_EQ(got[0], want[0]) << "slot " << slot << " section " << sec[0];
        EXPECT_EQ(got[1], want[1]) << "slot " << slot << " section " << sec[0];
      }
    }
  }
}

// Sums that all wrap to -2^31 (16384 at every even sample: 40 * 2^28 =
// 10 * 2^30): every slot reports the section's first lag, never one outside
// the section. Odd lags meet only zeros and sum to 0.
TEST(CorrelationKernelBuilds, SectionOfMinimumSumsReportsItsFirstLag) {
  auto frame = Exact(std::vector<int16_t>(143 + 80, 0));
  for (int32_t n = -142; n < 80; n += 2) frame[static_cast<size_t>(143 + n)] = 16384;
  const int16_t* s = frame.get() + 143;
  struct Case {
    int32_t lagMin, lagEnd, step, maxCorr, lag;
  } cases[] = {{80, 143, 2, -2147483647 - 1, 80}, {40, 80, 1, 0, 41}, {20, 40, 1, 0, 21}};
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    for (const Case& c : cases) {
      int32_t maxCorr = 1, lag = -1;
      kOpenLoopSectionSearchBuilds[slot](s, c.lagMin, c.lagEnd, c.step, &maxCorr, &lag);
      EXPECT_EQ(maxCorr, c.maxCorr) << DispatchSlotName(slot) << " section " << c.lagMin;
      EXPECT_EQ(lag, c.lag) << DispatchSlotName(slot) << " section " << c.lagMin;
    }
  }
}

// The block scan of the reduced search: each slot has a build of its own,
// and a tie of worth goes to the first pair in row-major order (outer index,
// then inner), both when every energy is positive (the processor builds'
// tournament) and when one is not (their pair-by-pair scan). Every square is
// 2048 ((4096 + 4096)^2 >> 15); the energies are 1000 but 500 at the pairs
// (2, 6) and (5, 1). In the second case the pair (7, 7) has energy 0 and,
// like its whole row (outer sum -4096), square 0, so that it cannot win.
TEST(CorrelationKernelBuilds, BlockScanOfEverySlotKeepsTheFirstOfEqualWorth) {
  testing::ExpectSlotSharing(kReducedBlockScanBuilds, "kReducedBlockScanBuilds");
  int32_t s1[8], ev[8], inner[8];
  uint32_t e1[8];
  for (int32_t i = 0; i < 8; ++i) {
    s1[i] = 4096;
    inner[i] = 4096;
    e1[i] = 0;
    ev[i] = 0;
  }
  for (bool allPositive : {true, false}) {
    int32_t cross[64];
    for (int32_t& c : cross) c = 8 * 1000 - 4;  // energy (2 c + 8) >> 4 = 1000
    cross[8 * 2 + 6] = cross[8 * 5 + 1] = 8 * 500 - 4;
    s1[7] = allPositive ? 4096 : -4096;
    if (!allPositive) cross[63] = -4;
    for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
      int32_t bestCorr = 1, bestEnergy = 30000, outer = -1, innerIndex = -1;
      EXPECT_TRUE(kReducedBlockScanBuilds[slot](s1, e1, cross, ev, inner, &bestCorr, &bestEnergy, &outer,
                                                &innerIndex))
          << DispatchSlotName(slot);
      EXPECT_EQ(outer, 2) << DispatchSlotName(slot) << (allPositive ? "" : " with a zero energy");
      EXPECT_EQ(innerIndex, 6) << DispatchSlotName(slot) << (allPositive ? "" : " with a zero energy");
      EXPECT_EQ(bestCorr, 2048) << DispatchSlotName(slot);
      EXPECT_EQ(bestEnergy, 500) << DispatchSlotName(slot);
    }
  }
}

// Energies and sums beyond 16 bits saturate in every slot. Rows 1 to 7 have
// sums of 0 (square 0) and energy 1000; the scan starts at square 1, energy
// 30000.
// - Row 0 of energy 40000 (kept in 16 bits it read -25536 and won with any
//   square): with square 1 it is worth less than the start, nothing is taken.
// - Row 0 of outer sum S and pair (0, 0) of inner magnitude S, energy 1000:
//   the pair's sum 2S saturates and keeps the largest square (32767^2 >> 15),
//   where a wrapped square read as negative lost to pair (0, 1).
TEST(CorrelationKernelBuilds, BlockScanSaturatesLargeEnergiesAndSums) {
  struct Case {
    const char* what;
    uint32_t e1;     // the outer term of row 0 (its cross entries -4)
    int32_t s1;      // the outer sum of row 0
    int32_t inner0;  // the inner magnitude of column 0
    bool taken;
    int32_t innerIndex, sq;
  } cases[] = {
      {"energy 40000", 40000u * 16, 182, 0, false, 0, 0},
      {"sum 32768", 0, 16384, 16384, true, 0, 32766},
      {"sum 40000", 0, 20000, 20000, true, 0, 32766},
      {"sum -40000", 0, -20000, -20000, true, 0, 32767},
  };
  for (const Case& c : cases) {
    int32_t s1[8] = {0}, ev[8] = {0}, inner[8] = {0}, cross[64];
    uint32_t e1[8] = {0};
    for (int32_t& x : cross) x = 8 * 1000 - 4;  // energy (2 x + 8) >> 4 = 1000
    e1[0] = c.e1;
    if (c.e1 != 0) {
      for (int32_t d = 0; d < 8; ++d) cross[d] = -4;  // row 0's energy is e1 >> 4
    }
    s1[0] = c.s1;
    inner[0] = c.inner0;
    for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
      int32_t bestCorr = 1, bestEnergy = 30000, outer = -1, innerIndex = -1;
      const bool taken = kReducedBlockScanBuilds[slot](s1, e1, cross, ev, inner, &bestCorr, &bestEnergy,
                                                       &outer, &innerIndex);
      EXPECT_EQ(taken, c.taken) << DispatchSlotName(slot) << " " << c.what;
      if (!c.taken) {
        EXPECT_EQ(bestCorr, 1) << DispatchSlotName(slot) << " " << c.what;
        EXPECT_EQ(bestEnergy, 30000) << DispatchSlotName(slot) << " " << c.what;
        continue;
      }
      EXPECT_EQ(outer, 0) << DispatchSlotName(slot) << " " << c.what;
      EXPECT_EQ(innerIndex, c.innerIndex) << DispatchSlotName(slot) << " " << c.what;
      EXPECT_EQ(bestCorr, c.sq) << DispatchSlotName(slot) << " " << c.what;
      EXPECT_EQ(bestEnergy, 1000) << DispatchSlotName(slot) << " " << c.what;
    }
  }
}

TEST(CorrelationKernelBuilds, ConvolveReadsAndWritesOnlyItsSamples) {
  testing::Random r(7);
  for (int32_t len : {1, 2, 7, 8, 9, 16, 17, 40, 41, 300}) {
    auto x = Exact(Samples(r, static_cast<size_t>(len), 0));
    auto h = Exact(Samples(r, static_cast<size_t>(len), 2));
    std::vector<int16_t> want(static_cast<size_t>(len));
    ASSERT_EQ(kConvolveBuilds[0](x.get(), h.get(), want.data(), len, 12), StatusOk);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      std::unique_ptr<int16_t[]> y(new int16_t[static_cast<size_t>(len)]);
      ASSERT_EQ(kConvolveBuilds[slot](x.get(), h.get(), y.get(), len, 12), StatusOk);
      EXPECT_EQ(std::vector<int16_t>(y.get(), y.get() + len), want) << "slot " << slot << " len " << len;
      EXPECT_EQ(kConvolveBuilds[slot](nullptr, h.get(), y.get(), len, 12), StatusNullPointer);
      EXPECT_EQ(kConvolveBuilds[slot](x.get(), h.get(), y.get(), 0, -1), StatusBadArgument);
      EXPECT_EQ(kConvolveBuilds[slot](x.get(), h.get(), y.get(), 0, 1), StatusBadLength);
    }
  }
}

TEST(CorrelationKernelBuilds, CorrelationMatrixOnExactBuffers) {
  testing::Random r(616);
  for (int kind = 0; kind < 3; ++kind) {
    auto h = Exact(Samples(r, 40, kind));
    std::vector<int32_t> want(616, 0x5A5A5A5A);
    kCodebookCorrMatrixKernelBuilds[0](h.get(), want.data());
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      std::unique_ptr<int32_t[]> rr(new int32_t[616]);
      for (int i = 0; i < 616; ++i) rr[i] = 0x5A5A5A5A;
      kCodebookCorrMatrixKernelBuilds[slot](h.get(), rr.get());
      EXPECT_EQ(std::vector<int32_t>(rr.get(), rr.get() + 616), want) << "slot " << slot;
    }
  }
}

// Sums that leave 32 bits: every build saturates or wraps exactly as the generic one.
TEST(CorrelationKernelBuilds, FullScaleSums) {
  std::vector<int16_t> v(400, -32768);
  const int16_t* x = v.data() + 200;
  for (int32_t slot = 0; slot <= HostMaxDispatchIndex(); ++slot) {
    int32_t r = 0;
    EXPECT_EQ(kDecimatedDotProductBuilds[slot](x, x, 80, &r), StatusOverflow) << slot;
    EXPECT_EQ(r, 2147483647);
    EXPECT_EQ(kDecimatedDotProductBuilds[slot](x, x, 1, &r), StatusOverflow);
    int32_t m = 0, t = 0;
    kClosedLoopPitchReducedKernelBuilds[slot](x, x, 40, 20, 30, &m, &t);
    EXPECT_EQ(m, 2147483647) << slot;
    EXPECT_EQ(t, 20);
    // 40 products of 2^30 wrap to 0 modulo 2^32: doubled it stays 0.
    EXPECT_EQ(kLagMaxCorrelationBuilds[slot](x, 40, 20, 30, &m, &t), StatusOk);
    EXPECT_EQ(m, 0) << slot;
    EXPECT_EQ(t, 20);
  }
}

}  // namespace
}  // namespace g729
