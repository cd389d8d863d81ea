#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "codec/g729/basic_ops.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

// Normalised autocorrelation of an AR(1)-like sequence rho^k, r[0] = 2^30.
std::vector<int32_t> Geometric(double rho, int order) {
  std::vector<int32_t> r(order + 1);
  for (int k = 0; k <= order; ++k) r[k] = static_cast<int32_t>(std::lround(1073741824.0 * std::pow(rho, k)));
  return r;
}

TEST(LevinsonDurbin, SmallEnergyIsRefusedAndNothingWritten) {
  for (int32_t r0 : {65535, 0, -65535, 1}) {
    std::vector<int32_t> r = Geometric(0.5, 10);
    r[0] = r0;
    std::array<int16_t, 11> A;
    A.fill(0x5A5A);
    std::array<int16_t, 10> rc;
    rc.fill(0x5A5A);
    int16_t err = 0x5A5A;
    EXPECT_EQ(G729LevinsonDurbin_Dispatch(r.data(), 10, A.data(), rc.data(), &err), StatusOverflow) << r0;
    for (int16_t v : A) EXPECT_EQ(v, 0x5A5A);
    for (int16_t v : rc) EXPECT_EQ(v, 0x5A5A);
    EXPECT_EQ(err, 0x5A5A);
  }
  std::vector<int32_t> r = {65536, 0};
  int16_t A[2], rc[1], err;
  EXPECT_EQ(G729LevinsonDurbin(r.data(), 1, A, rc, &err), StatusOk);
}

TEST(LevinsonDurbin, OrderRangeAndPointers) {
  std::vector<int32_t> r = Geometric(0.5, 31);
  int16_t A[32], rc[31], err;
  EXPECT_EQ(G729LevinsonDurbin(r.data(), 0, A, rc, &err), StatusRangeError);
  EXPECT_EQ(G729LevinsonDurbin(r.data(), 31, A, rc, &err), StatusRangeError);
  EXPECT_EQ(G729LevinsonDurbin(r.data(), 30, A, rc, &err), StatusOk);
  EXPECT_EQ(G729LevinsonDurbin(nullptr, 0, A, rc, &err), StatusNullPointer);
  EXPECT_EQ(G729LevinsonDurbin(r.data(), 10, A, nullptr, &err), StatusNullPointer);
  EXPECT_EQ(G729LevinsonDurbin(r.data(), 10, A, rc, nullptr), StatusNullPointer);
}

TEST(LevinsonDurbin, OrderOneAndAnAr1Process) {
  // rho = 0.5: A(z) = 1 - 0.5 z^-1, k1 = -0.5, later reflections 0.
  const std::vector<int32_t> r = Geometric(0.5, 10);
  int16_t A[11], rc[10], err;
  ASSERT_EQ(G729LevinsonDurbin(r.data(), 1, A, rc, &err), StatusOk);
  EXPECT_EQ(A[0], 4096);
  EXPECT_NEAR(A[1], -2048, 1);
  EXPECT_NEAR(rc[0], -16384, 1);
  ASSERT_EQ(G729LevinsonDurbin(r.data(), 10, A, rc, &err), StatusOk);
  EXPECT_NEAR(A[1], -2048, 1);
  for (int k = 2; k <= 10; ++k) EXPECT_NEAR(A[k], 0, 1) << k;
  for (int k = 1; k < 10; ++k) EXPECT_NEAR(rc[k], 0, 2) << k;
}

TEST(LevinsonDurbin, AgreesWithFloatingPoint) {
  // Autocorrelations of random stable all-pole filters driven by white noise,
  // computed in floating point and normalised like the codec does it.
  testing::Random rnd(2026);
  int checked = 0;
  for (int trial = 0; trial < 200; ++trial) {
    double k[10];
    for (double& v : k) v = (static_cast<double>(rnd.Range(-800, 800))) / 1000.0;
    // Step-up: reflection coefficients to the polynomial.
    double a[11] = {1.0};
    for (int i = 1; i <= 10; ++i) {
      double next[11];
      std::memcpy(next, a, sizeof a);
      for (int j = 1; j < i; ++j) next[j] = a[j] + k[i - 1] * a[i - j];
      next[i] = k[i - 1];
      std::memcpy(a, next, sizeof a);
    }
    bool fits = true;
    for (double v : a) fits = fits && std::fabs(v) < 7.9;
    if (!fits) continue;
    // Autocorrelation by step-down recursion (inverse Levinson).
    double R[11];
    {
      double aa[11][11] = {};
      for (int j = 0; j <= 10; ++j) aa[10][j] = a[j];
      for (int i = 10; i >= 2; --i) {
        const double ki = aa[i][i];
        for (int j = 1; j < i; ++j) aa[i - 1][j] = (aa[i][j] - ki * aa[i][i - j]) / (1 - ki * ki);
      }
      R[0] = 1.0;
      for (int i = 1; i <= 10; ++i) {
        double s = 0;
        for (int j = 1; j < i; ++j) s += aa[i][j] * R[i - j];
        R[i] = -aa[i][i] - s;
      }
    }
    int32_t r[11];
    for (int i = 0; i <= 10; ++i) r[i] = static_cast<int32_t>(std::lround(R[i] * 1073741824.0));
    int16_t A[11], rc2[2], err;
    const PrimitiveStatus s = G729LevinsonDurbin10_Dispatch(r, A, rc2, &err);
    ASSERT_EQ(s, StatusOk) << trial;
    ++checked;
    for (int i = 1; i <= 10; ++i) EXPECT_NEAR(A[i], a[i] * 4096.0, 12.0) << trial << " " << i;
    EXPECT_NEAR(rc2[0], -R[1] * 32768.0, 4.0);
  }
  EXPECT_GT(checked, 50);
}

TEST(LevinsonDurbin, UnstableReflectionLimitIs32750) {
  // With r[1] = 0 the second reflection coefficient is -r[2]/r[0]; walk r[2]
  // toward -r[0] until the recursion refuses, and check that the last accepted
  // value is exactly 32750.
  int32_t r[3] = {1073741824, 0, 0};
  int16_t A[3], rc[2], err;
  int16_t lastAccepted = 0;
  bool refused = false;
  for (int32_t v = -1073000000; v > -1073741824; v -= 1024) {
    r[2] = v;
    const PrimitiveStatus s = G729LevinsonDurbin(r, 2, A, rc, &err);
    if (s == StatusOverflow) {
      refused = true;
      break;
    }
    ASSERT_EQ(s, StatusOk);
    lastAccepted = rc[1];
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(lastAccepted, 32750);
}

TEST(LevinsonDurbin10, MissingRc2IsCheckedFirst) {
  const std::vector<int32_t> r = Geometric(0.3, 10);
  int16_t A[11], err;
  A[0] = 0x5A5A;
  EXPECT_EQ(G729LevinsonDurbin10(r.data(), A, nullptr, &err), StatusNullPointer);
  EXPECT_EQ(A[0], 0x5A5A);
  int16_t rc2[2] = {0x5A5A, 0x5A5A};
  EXPECT_EQ(G729LevinsonDurbin10(nullptr, A, rc2, &err), StatusNullPointer);
  EXPECT_EQ(rc2[0], 0x5A5A);
  ASSERT_EQ(G729LevinsonDurbin10(r.data(), A, rc2, &err), StatusOk);
  int16_t A2[11], rc[10], err2;
  ASSERT_EQ(G729LevinsonDurbin(r.data(), 10, A2, rc, &err2), StatusOk);
  EXPECT_EQ(0, std::memcmp(A, A2, sizeof A));
  EXPECT_EQ(rc2[0], rc[0]);
  EXPECT_EQ(rc2[1], rc[1]);
  EXPECT_EQ(err, err2);
}

TEST(WeightLpc, PowersOfGamma) {
  const int16_t a[4] = {4096, -8000, 3000, 1000};
  int16_t ap[4] = {0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A};
  ASSERT_EQ(G729WeightLpc_Dispatch(a, 24576, ap, 1, 15), StatusOk);
  EXPECT_EQ(ap[0], 4096);
  EXPECT_EQ(ap[1], 0x5A5A);
  ASSERT_EQ(G729WeightLpc(a, 24576, ap, 2, 15), StatusOk);
  EXPECT_EQ(ap[1], (24576 * -8000 + 16384) >> 15);
  ASSERT_EQ(G729WeightLpc(a, 24576, ap, 4, 15), StatusOk);
  const int32_t g2 = (24576 * 24576 + 16384) >> 15;
  const int32_t g3 = (g2 * 24576 + 16384) >> 15;
  EXPECT_EQ(ap[2], (g2 * 3000 + 16384) >> 15);
  EXPECT_EQ(ap[3], (g3 * 1000 + 16384) >> 15);
  // In place.
  int16_t b[4];
  std::memcpy(b, a, sizeof a);
  ASSERT_EQ(G729WeightLpc(b, 24576, b, 4, 15), StatusOk);
  EXPECT_EQ(0, std::memcmp(b, ap, sizeof b));
  // Other shifts: 14 rounds and saturates, 0 saturates the plain product.
  ASSERT_EQ(G729WeightLpc(a, 16384, ap, 2, 14), StatusOk);
  EXPECT_EQ(ap[1], -8000);
  ASSERT_EQ(G729WeightLpc(a, 300, ap, 2, 0), StatusOk);
  EXPECT_EQ(ap[1], -32768);
  // The shift is checked before the count.
  EXPECT_EQ(G729WeightLpc(a, 24576, ap, 0, -1), StatusScaleRange);
  EXPECT_EQ(G729WeightLpc(a, 24576, ap, 0, 15), StatusBadLength);
  EXPECT_EQ(G729WeightLpc(nullptr, 24576, ap, 4, 15), StatusNullPointer);
}

TEST(LevinsonDurbin, ExactBufferSizes) {
  const std::vector<int32_t> g = Geometric(-0.6, 30);
  auto r = std::make_unique<int32_t[]>(31);
  std::memcpy(r.get(), g.data(), 31 * sizeof(int32_t));
  auto A = std::make_unique<int16_t[]>(31);
  auto rc = std::make_unique<int16_t[]>(30);
  auto err = std::make_unique<int16_t>();
  EXPECT_EQ(G729LevinsonDurbin(r.get(), 30, A.get(), rc.get(), err.get()), StatusOk);
  auto rc2 = std::make_unique<int16_t[]>(2);
  auto A11 = std::make_unique<int16_t[]>(11);
  EXPECT_EQ(G729LevinsonDurbin10(r.get(), A11.get(), rc2.get(), err.get()), StatusOk);
  auto ap = std::make_unique<int16_t[]>(31);
  EXPECT_EQ(G729WeightLpc(A.get(), 32113, ap.get(), 31, 15), StatusOk);
}

// Runs the recursion of `order` on r in the case's slot and records all it
// writes.
void RecordLevinson(::g729::testing::CaseContext& ctx, int32_t* r, int32_t order) {
  int16_t* A = ctx.Output(order + 1);
  int16_t* rc = ctx.Output(order);
  int16_t err = 0x5A5A;
  ctx.RecordStatus(G729LevinsonDurbin_Dispatch.CallSlot(ctx.slot(), r, order, A, rc, &err));
  ctx.Record(A, order + 1);
  ctx.Record(rc, order);
  ctx.RecordValue(err);
}

// The same for the order-10 recursion with its two reflection coefficients.
void RecordLevinson10(::g729::testing::CaseContext& ctx, int32_t* r) {
  int16_t* A = ctx.Output(11);
  int16_t* rc2 = ctx.Output(2);
  int16_t err = 0x5A5A;
  ctx.RecordStatus(G729LevinsonDurbin10_Dispatch.CallSlot(ctx.slot(), r, A, rc2, &err));
  ctx.Record(A, 11);
  ctx.Record(rc2, 2);
  ctx.RecordValue(err);
}

G729_EQUIVALENCE_CASE(G729LevinsonDurbin) {
  const int32_t order = static_cast<int32_t>(ctx.Int(1, 30));
  int32_t* r = ctx.Input32(order + 1);
  RecordLevinson(ctx, r, order);
}

G729_EQUIVALENCE_CASE(G729LevinsonDurbin10) {
  int32_t* r = ctx.Input32(11);
  RecordLevinson10(ctx, r);
}

// Autocorrelations of a random two-pole resonance driven by noise, scaled
// as the analysis scales them (r[0] just below 2^31 or a few bits lower), so
// that the recursion usually runs to the requested order. Now and then a lag
// is disturbed, which drives some runs into the instability exit late.
void ResonantCorrelations(testing::CaseContext& ctx, int32_t order, int32_t* r) {
  const double radius = 0.5 + 0.49 * static_cast<double>(ctx.Int(0, 1000)) / 1000.0;
  const double angle = 3.14159265358979 * static_cast<double>(ctx.Int(1, 999)) / 1000.0;
  const int64_t c1 = std::llround(16384.0 * 2.0 * radius * std::cos(angle));
  const int64_t c2 = std::llround(-16384.0 * radius * radius);
  constexpr int32_t kLength = 240;
  int64_t x[kLength];
  int64_t x1 = 0, x2 = 0;
  for (int32_t n = 0; n < kLength; ++n) {
    int64_t v = ctx.Int(-2000, 2000) + ((c1 * x1 + c2 * x2) >> 14);
    v = v > (1 << 20) ? (1 << 20) : (v < -(1 << 20) ? -(1 << 20) : v);
    x[n] = v;
    x2 = x1;
    x1 = v;
  }
  int64_t acc[31] = {};
  for (int32_t k = 0; k <= order; ++k) {
    for (int32_t n = k; n < kLength; ++n) acc[k] += x[n] * x[n - k];
  }
  acc[0] += 1;
  int32_t shift = 0;
  while ((acc[0] << 1) < (int64_t{1} << 31) && shift < 62) {
    for (int32_t k = 0; k <= order; ++k) acc[k] *= 2;
    ++shift;
  }
  while (acc[0] >= (int64_t{1} << 31)) {
    for (int32_t k = 0; k <= order; ++k) acc[k] /= 2;
  }
  const int32_t drop = static_cast<int32_t>(ctx.Int(0, 3)) * 3;
  for (int32_t k = 0; k <= order; ++k) r[k] = static_cast<int32_t>(acc[k] >> drop);
  if (ctx.Int(0, 5) == 0) {
    const int32_t lag = static_cast<int32_t>(ctx.Int(1, order));
    r[lag] = static_cast<int32_t>(ctx.Int(-2147483647 - 1, 2147483647));
  }
}

G729_EQUIVALENCE_CASE(G729LevinsonDurbinResonant) {
  const int32_t order = ctx.Int(0, 2) == 0 ? static_cast<int32_t>(ctx.Int(1, 30)) : 10;
  int32_t* r = ctx.Input32(order + 1);
  ResonantCorrelations(ctx, order, r);
  RecordLevinson(ctx, r, order);
}

G729_EQUIVALENCE_CASE(G729LevinsonDurbin10Resonant) {
  int32_t* r = ctx.Input32(11);
  ResonantCorrelations(ctx, 10, r);
  RecordLevinson10(ctx, r);
}

// First-order runs over the whole range of divisors (r[0] of any size and
// sign that passes the energy test), each quotient checked in every slot.
G729_EQUIVALENCE_CASE_N(G729LevinsonDurbinDivisors, 200) {
  int32_t* r = ctx.Input32(2);
  const int64_t magnitude = ctx.Int(65536, 2147483647);
  r[0] = static_cast<int32_t>(ctx.Int(0, 3) == 0 ? -magnitude : magnitude);
  r[1] = static_cast<int32_t>(ctx.Int(-magnitude, magnitude));
  RecordLevinson(ctx, r, 1);
}

// The resonant inputs do reach the end of the recursion in most runs (the
// equivalence cases above would otherwise compare early exits only).
TEST(LevinsonDurbin, ResonantInputsMostlyRunToTheEnd) {
  int ok = 0;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    testing::CaseContext ctx(0, testing::InputPattern::kRandom, 0, seed);
    int32_t r[11];
    ResonantCorrelations(ctx, 10, r);
    int16_t A[11], rc[10], err;
    if (G729LevinsonDurbin(r, 10, A, rc, &err) == StatusOk) ++ok;
  }
  EXPECT_GT(ok, 120);
}

G729_EQUIVALENCE_CASE(G729WeightLpc) {
  const int32_t n = ctx.Length(11);
  const int16_t* a = ctx.Input(n);
  int16_t* ap = ctx.Output(n);
  const int16_t gamma = static_cast<int16_t>(ctx.Int(0, 32767));
  const int32_t shift = static_cast<int32_t>(ctx.Int(-1, 20));
  ctx.RecordStatus(G729WeightLpc_Dispatch.CallSlot(ctx.slot(), a, gamma, ap, n, shift));
  ctx.Record(ap, n);
}

}  // namespace
}  // namespace g729
