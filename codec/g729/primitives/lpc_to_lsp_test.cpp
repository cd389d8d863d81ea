#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/kernels/lsp_search_variants.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/tables_lsp.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

using Vec10 = std::array<int16_t, 10>;
using Coeffs = std::array<int16_t, 11>;

constexpr double kPi = 3.14159265358979323846;

// Multiplies poly (degree d) by (1 + b z^-1 + z^-2).
void MulQuadratic(double* p, int d, double b) {
  for (int i = d + 2; i >= 0; --i) {
    double v = p[i];
    if (i >= 1) v += b * p[i - 1];
    if (i >= 2) v += p[i - 2];
    p[i] = v;
  }
}

// A(z) of the given line spectral frequencies (radians, increasing).
void LpcFromLsf(const double* w, double* a) {
  double p[12] = {1.0}, q[12] = {1.0};
  for (int i = 0; i < 5; ++i) {
    MulQuadratic(p, 2 * i, -2.0 * std::cos(w[2 * i]));
    MulQuadratic(q, 2 * i, -2.0 * std::cos(w[2 * i + 1]));
  }
  // P(z)(1 + z^-1) and Q(z)(1 - z^-1), then A = (P + Q) / 2.
  double pp[12] = {}, qq[12] = {};
  for (int i = 0; i <= 10; ++i) {
    pp[i] += p[i];
    pp[i + 1] += p[i];
    qq[i] += q[i];
    qq[i + 1] -= q[i];
  }
  for (int i = 0; i <= 10; ++i) a[i] = 0.5 * (pp[i] + qq[i]);
}

// The sum and difference polynomials with the trivial roots removed, from the
// same fixed-point coefficients the search uses, evaluated in double.
struct Polynomials {
  double f[2][6];
  explicit Polynomials(const Coeffs& A) {
    int16_t f1[6], f2[6];
    const double one = G729LspRootPolynomials(A.data(), f1, f2) == 8 ? 2048.0 : 1024.0;
    for (int k = 0; k < 6; ++k) {
      f[0][k] = f1[k] / one;
      f[1][k] = f2[k] / one;
    }
  }
  // Value at x = cos(w): sum f[k] T_(5-k)(x) + f[5] / 2, T the Chebyshev
  // polynomials (T_n(cos w) = cos(n w)).
  double Value(int which, double x) const {
    double t[6] = {1.0, x};
    for (int n = 2; n <= 5; ++n) t[n] = 2.0 * x * t[n - 1] - t[n - 2];
    double v = f[which][5] / 2.0;
    for (int k = 0; k < 5; ++k) v += f[which][k] * t[5 - k];
    return v;
  }
};

// The ten roots, in double, alternating between the two polynomials.
bool ExactRoots(const Coeffs& A, double* roots) {
  const Polynomials p(A);
  int n = 0;
  int which = 0;
  double xh = 1.0;
  double yh = p.Value(which, xh);
  const int steps = 2000;
  for (int j = 1; j <= steps && n < 10; ++j) {
    const double xl = std::cos(kPi * j / steps);
    const double yl = p.Value(which, xl);
    if (yl * yh > 0) {
      xh = xl;
      yh = yl;
      continue;
    }
    double lo = xl, hi = xh, ylo = yl;
    for (int i = 0; i < 40; ++i) {
      const double mid = 0.5 * (lo + hi);
      const double ym = p.Value(which, mid);
      if (ym * ylo <= 0) {
        hi = mid;
      } else {
        lo = mid;
        ylo = ym;
      }
    }
    roots[n++] = 0.5 * (lo + hi);
    which ^= 1;
    xh = roots[n - 1];
    yh = p.Value(which, xh);
  }
  return n == 10;
}

// Random stable filter in Q12 built from ten frequencies at least minGap apart
// inside (margin, pi - margin). Returns false when a coefficient does not fit
// 16 bits, or when the sum/difference polynomials do not fit even at the
// reduced scale (their saturated coefficients describe another filter).
bool RandomFilter(testing::Random& rnd, double minGap, double margin, Coeffs* A, double* w) {
  for (;;) {
    double v[10];
    for (double& x : v) x = margin + (kPi - 2 * margin) * static_cast<double>(rnd.Range(0, 1000000)) / 1e6;
    std::sort(v, v + 10);
    bool ok = true;
    for (int i = 1; i < 10; ++i) ok = ok && v[i] - v[i - 1] >= minGap;
    if (!ok) continue;
    std::memcpy(w, v, sizeof v);
    double a[11];
    LpcFromLsf(w, a);
    for (int i = 0; i <= 10; ++i) {
      const double q = std::nearbyint(a[i] * 4096.0);
      if (q > 32767 || q < -32768) return false;
      (*A)[i] = static_cast<int16_t>(q);
    }
    int16_t f1[6], f2[6];
    if (G729LspRootPolynomials(A->data(), f1, f2) == 7) {
      for (int i = 1; i < 6; ++i) {
        if (f1[i] == 32767 || f1[i] == -32768 || f2[i] == 32767 || f2[i] == -32768) return false;
      }
    }
    return true;
  }
}

// Precision of the search against the exact roots of the same fixed-point
// polynomials, and of the filter rebuilt from the roots against the original.
// The full search refines each root to a sixteenth of a grid interval before
// interpolating, the reduced one to a quarter, and the root stays inside that
// final bracket: where the bracket's upper end is still a grid point, the
// walk's reference value stands for that end's value and pulls the root
// towards the lower end. A root that follows the previous one within the same
// grid interval is bracketed from the grid point below and lands up to a grid
// interval away; those cases (and the rare nearly flat brackets whose 16-bit
// interpolation step wraps) set the bounds, the final brackets the outlier
// limits.
constexpr double kRootBound[2] = {1024.0, 2048.0};
constexpr double kTypicalRoot[2] = {128.0, 512.0};
constexpr int kLpcBound[2] = {1024, 2048};
constexpr int kTypicalLpc[2] = {128, 512};

TEST(LpcToLsp, TenThousandRandomStableFilters) {
  testing::Random rnd(0x1729);
  int tested = 0;
  int skipped = 0;
  int rootOutliers[2] = {0, 0};
  int lpcOutliers[2] = {0, 0};
  double worstRoot[2] = {0, 0};
  int worstBack[2] = {0, 0};
  while (tested < 10000) {
    Coeffs A;
    double w[10];
    if (!RandomFilter(rnd, 0.04, 0.03, &A, w)) continue;
    // The fixed-point polynomials must still have ten interlaced roots inside
    // the grid, at least the codec's minimum line distance apart: Q12
    // rounding can pull together (or merge) the roots of a filter whose lines
    // crowd near 0 or pi, and then the 16-bit evaluation cannot separate them.
    double exact[10];
    bool usable = ExactRoots(A, exact) && exact[0] < 32760.0 / 32768 && exact[9] > -32760.0 / 32768;
    for (int i = 1; usable && i < 10; ++i) usable = std::acos(exact[i]) - std::acos(exact[i - 1]) >= 0.0392;
    if (!usable) {
      ++skipped;
      continue;
    }
    ++tested;
    for (int reduced = 0; reduced < 2; ++reduced) {
      Vec10 roots{};
      const int32_t n = reduced ? G729LspRootSearch(50, 2, 1, A.data(), roots.data(), 12)
                                : G729LspRootSearch(60, 4, 0, A.data(), roots.data(), 12);
      ASSERT_EQ(n, 10) << "filter " << tested << (reduced ? " reduced" : " full");
      for (int i = 1; i < 10; ++i) ASSERT_GT(roots[i - 1], roots[i]) << tested;
      // Each root lies within a few Q15 units of the exact root of the same
      // fixed-point polynomial.
      for (int i = 0; i < 10; ++i) {
        const double d = std::fabs(roots[i] - 32768.0 * exact[i]);
        worstRoot[reduced] = std::max(worstRoot[reduced], d);
        if (d > kTypicalRoot[reduced]) ++rootOutliers[reduced];
        ASSERT_LE(d, kRootBound[reduced]) << tested << " root " << i;
      }
      // The primitive returns the same roots, not the old ones.
      Vec10 old;
      old.fill(0x5A5A);
      Vec10 lsp{};
      ASSERT_EQ(reduced ? G729LpcToLspReduced(A.data(), old.data(), lsp.data())
                        : G729LpcToLsp(A.data(), old.data(), lsp.data()),
                StatusOk);
      ASSERT_EQ(lsp, roots);
      // Back to the filter.
      Coeffs back{};
      ASSERT_EQ(G729LspToLpc(lsp.data(), back.data()), StatusOk);
      ASSERT_EQ(back[0], 4096);
      for (int i = 1; i <= 10; ++i) {
        const int diff = std::abs(back[i] - A[i]);
        worstBack[reduced] = std::max(worstBack[reduced], diff);
        if (diff > kTypicalLpc[reduced]) ++lpcOutliers[reduced];
        ASSERT_LE(diff, kLpcBound[reduced]) << tested << " coefficient " << i;
      }
    }
  }
  EXPECT_LT(skipped, tested / 20);
  // 10 roots and 10 coefficients per filter and search: at most 0.5% of them
  // beyond the typical precision.
  for (int r = 0; r < 2; ++r) {
    EXPECT_LE(rootOutliers[r], tested * 10 / 200) << (r ? "reduced" : "full");
    EXPECT_LE(lpcOutliers[r], tested * 10 / 200) << (r ? "reduced" : "full");
  }
  RecordProperty("worst_root_error_full_q15", static_cast<int>(worstRoot[0]));
  RecordProperty("worst_root_error_reduced_q15", static_cast<int>(worstRoot[1]));
  RecordProperty("worst_lpc_error_full_q12", worstBack[0]);
  RecordProperty("worst_lpc_error_reduced_q12", worstBack[1]);
}

// Both conversions of A in every slot the host runs give the generic pairs;
// returns the generic ones (full, then reduced).
std::array<Vec10, 2> ExpectEverySlotAsGeneric(const Coeffs& A, const std::string& what) {
  std::array<Vec10, 2> generic{};
  for (int reduced = 0; reduced < 2; ++reduced) {
    Vec10 old;
    old.fill(0x1234);
    Vec10& want = generic[static_cast<size_t>(reduced)];
    EXPECT_EQ(reduced ? G729LpcToLspReduced(A.data(), old.data(), want.data())
                      : G729LpcToLsp(A.data(), old.data(), want.data()),
              StatusOk);
    for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
      Vec10 got{};
      EXPECT_EQ(reduced ? G729LpcToLspReduced_Dispatch.CallSlot(slot, A.data(), old.data(), got.data())
                        : G729LpcToLsp_Dispatch.CallSlot(slot, A.data(), old.data(), got.data()),
                StatusOk);
      EXPECT_EQ(got, want) << DispatchSlotName(slot) << " " << what << (reduced ? " reduced" : " full");
    }
  }
  return generic;
}

// Every slot finds the roots of stable filters (where the halvings and the
// interpolation all run, and the processor copies take two halvings at a
// time) exactly as the generic search does, wide and narrow bandwidths.
TEST(LpcToLsp, StableFiltersGiveTheSameRootsInEverySlot) {
  testing::Random rnd(0x5eed);
  for (int32_t count = 0; count < 3000;) {
    Coeffs A;
    double w[10];
    const double spread = (count % 3 == 0) ? 0.01 : 0.04;
    if (!RandomFilter(rnd, spread, 0.03, &A, w)) continue;
    ++count;
    ExpectEverySlotAsGeneric(A, "filter " + std::to_string(count));
    if (::testing::Test::HasFailure()) return;
  }
}

// A stable filter whose Q11 sum polynomial reaches exactly -32768 at F1[3]:
// F1[4] = 11686 + 32768 leaves 16 bits and every slot takes the Q10 form as
// the generic search does (a 16-bit negation would add -32768, keep Q11 with
// F1[4] of the wrong sign and find three roots, leaving the old pairs in
// place of all ten).
TEST(LpcToLsp, PreviousSumCoefficientOfMinimumIsSubtractedInEverySlot) {
  const Coeffs A = {4096, -10549, 19003, -24691, 24632, -18392, 9462, -1260, -2653, 2955, -1589};
  int16_t f1[6], f2[6];
  EXPECT_EQ(G729LspRootPolynomials(A.data(), f1, f2), 7);
  const std::array<Vec10, 2> generic = ExpectEverySlotAsGeneric(A, "minimum coefficient");
  for (const Vec10& lsp : generic) {
    for (size_t i = 0; i < lsp.size(); ++i) EXPECT_NE(lsp[i], 0x1234) << i;  // all ten roots found
  }
}

TEST(LpcToLsp, NearlyFlatBracketWrapsLikeTheStandard) {
  // The fifth root's refined bracket is 25986..26051 with values -2 and 0:
  // the 16-bit interpolation step wraps and the root lands at 25923.
  const Coeffs A = {4096, -14636, 16215, 5348, -26249, 16495, 6553, -10818, 1272, 2859, -1117};
  Vec10 old{}, lsp{};
  ASSERT_EQ(G729LpcToLsp(A.data(), old.data(), lsp.data()), StatusOk);
  EXPECT_EQ(lsp, (Vec10{32511, 30278, 29196, 28320, 25923, 25057, 20965, -13286, -29318, -32666}));
}

TEST(LpcToLsp, FlatSpectrumGivesEvenlySpacedPairs) {
  Coeffs flat{};
  flat[0] = 4096;
  Vec10 old{}, lsp{};
  ASSERT_EQ(G729LpcToLsp_Dispatch(flat.data(), old.data(), lsp.data()), StatusOk);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(lsp[i], 32768.0 * std::cos((i + 1) * kPi / 11), 8.0) << i;
  // The reduced grid brackets the second and the fourth root in the top
  // quarter of their grid intervals. The second takes the grid point's own
  // value as the upper one (the difference polynomial at the first root, its
  // walk's reference value, saturates) and lies within a few units; the
  // fourth takes the reference value at the third root and lies 125 below
  // the exact 13612, about 30 Q13 higher in frequency, as the recorded
  // streams of digital silence have it.
  ASSERT_EQ(G729LpcToLspReduced_Dispatch(flat.data(), old.data(), lsp.data()), StatusOk);
  EXPECT_EQ(lsp, (Vec10{31441, 27563, 21458, 13487, 4664, -4663, -13611, -21458, -27564, -31440}));
  Coeffs back{};
  ASSERT_EQ(G729LspToLpc(lsp.data(), back.data()), StatusOk);
  EXPECT_EQ(back[0], 4096);
  for (int i = 1; i <= 10; ++i) EXPECT_NEAR(back[i], 0, 16) << i;
}

TEST(LpcToLsp, UnsolvableFilterFallsBackToTheOldPairs) {
  // A non-minimum-phase filter: its polynomial roots are not interlaced on the
  // unit circle, so the search cannot find ten of them.
  Coeffs bad{};
  bad[0] = 4096;
  bad[10] = 16384;
  const Vec10 old = {30000, 25000, 20000, 15000, 10000, 5000, 0, -5000, -10000, -15000};
  Vec10 lsp;
  lsp.fill(0);
  Vec10 roots{};
  ASSERT_LT(G729LspRootSearch(60, 4, 0, bad.data(), roots.data(), 12), 10);
  ASSERT_EQ(G729LpcToLsp(bad.data(), old.data(), lsp.data()), StatusOk);
  EXPECT_EQ(lsp, old);
  lsp.fill(0);
  ASSERT_EQ(G729LpcToLspReduced(bad.data(), old.data(), lsp.data()), StatusOk);
  EXPECT_EQ(lsp, old);
  // The same array as old and output works too.
  Vec10 same = old;
  ASSERT_EQ(G729LpcToLsp(bad.data(), same.data(), same.data()), StatusOk);
  EXPECT_EQ(same, old);
}

TEST(LpcToLsp, NullPointers) {
  Coeffs a{};
  Vec10 old{}, lsp;
  lsp.fill(0x5A5A);
  EXPECT_EQ(G729LpcToLsp(nullptr, old.data(), lsp.data()), StatusNullPointer);
  EXPECT_EQ(G729LpcToLsp(a.data(), nullptr, lsp.data()), StatusNullPointer);
  EXPECT_EQ(G729LpcToLspReduced(a.data(), old.data(), nullptr), StatusNullPointer);
  for (int16_t v : lsp) EXPECT_EQ(v, 0x5A5A);
}

TEST(LspRootSearch, GridsAndPolynomialScaling) {
  EXPECT_EQ(G729LspGrid60[0], 32760);
  EXPECT_EQ(G729LspGrid60[20], 16384);
  EXPECT_EQ(G729LspGrid60[40], -16384);
  EXPECT_EQ(G729LspGrid60[60], -32760);
  for (int i = 61; i < 65; ++i) EXPECT_EQ(G729LspGrid60[i], -32760);
  EXPECT_EQ(G729LspGrid50[0], 32760);
  EXPECT_EQ(G729LspGrid50[25], 0);
  EXPECT_EQ(G729LspGrid50[50], -32760);
  for (int i = 51; i < 53; ++i) EXPECT_EQ(G729LspGrid50[i], -32760);
  // 32768 cos(pi k / N) truncated toward zero (exact values stay exact).
  const auto point = [](int k, int n) {
    const double v = 32768.0 * std::cos(kPi * k / n);
    const double r = std::nearbyint(v);
    return static_cast<int16_t>(std::fabs(v - r) < 1e-6 ? r : std::trunc(v));
  };
  for (int k = 1; k < 60; ++k) EXPECT_EQ(G729LspGrid60[k], point(k, 60)) << k;
  for (int k = 1; k < 50; ++k) EXPECT_EQ(G729LspGrid50[k], point(k, 50)) << k;

  int16_t f1[6], f2[6];
  Coeffs flat{};
  flat[0] = 4096;
  EXPECT_EQ(G729LspRootPolynomials(flat.data(), f1, f2), 8);
  EXPECT_EQ(f1[0], 2048);
  EXPECT_EQ(f1[1], -2048);
  EXPECT_EQ(f2[1], 2048);
  // Large coefficients overflow Q11 and switch to Q10 with saturation.
  Coeffs loud{};
  loud[0] = 4096;
  loud[1] = loud[2] = 30000;
  loud[9] = loud[10] = -30000;
  EXPECT_EQ(G729LspRootPolynomials(loud.data(), f1, f2), 7);
  EXPECT_EQ(f1[0], 1024);
  EXPECT_EQ(f1[1], -1024);
  EXPECT_EQ(f2[1], 15000 + 1024);
  EXPECT_EQ(f2[2], 15000 + 16024);
  // An evaluation beyond 16 bits is clamped.
  const int16_t big[6] = {2048, 0, 0, 0, 0, 32767};
  EXPECT_EQ(G729ChebyshevValue(32760, big, 8), 32767);
  const int16_t bigNeg[6] = {2048, 0, 0, 0, 0, -32768};
  EXPECT_EQ(G729ChebyshevValue(32760, bigNeg, 8), -32768);
}

// Every build of the point evaluation gives the generic values: one to nine
// points at a time (the bisection asks for one), both scales, points across
// the whole range, and coefficients from small to full scale (where the
// running value leaves [-2^30, 2^30) and wraps).
TEST(LspRootSearch, ValueBuildsAgreeWithTheGenericEvaluation) {
  const int16_t polys[][6] = {{2048, -2048, 1500, -900, 400, -100},
                              {2048, 32767, 32767, 32767, 32767, 32767},
                              {1024, -32768, 32767, -32768, 32767, -32768},
                              {2048, 0, 0, 0, 0, 32767},
                              {1024, 16000, -16000, 8000, -8000, 4000},
                              // At x = 32767 and scale 8 the running value
                              // ends just past 2^30 and just below -2^30.
                              {2048, 32767, 32767, 27671, -32768, 100},
                              {2048, -32768, -32768, -32753, 22464, -100}};
  std::vector<int16_t> points = {-32768, -32767, -16384, -1, 0, 1, 12345, 32760, 32767};
  uint64_t seed = 5;
  for (int n = 0; n < 40; ++n) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    points.push_back(static_cast<int16_t>(seed >> 48));
  }
  for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
    for (const auto& f : polys) {
      for (int32_t q : {7, 8}) {
        for (int32_t count = 1; count <= 9; ++count) {
          for (size_t at = 0; at + static_cast<size_t>(count) <= points.size(); ++at) {
            int16_t got[9];
            kChebyshevValuesBuilds[slot](&points[at], count, f, q, got);
            for (int32_t j = 0; j < count; ++j) {
              ASSERT_EQ(got[j], G729ChebyshevValue(points[at + static_cast<size_t>(j)], f, q))
                  << DispatchSlotName(slot) << " q " << q << " count " << count << " x "
                  << points[at + static_cast<size_t>(j)];
            }
          }
        }
      }
    }
  }
}

TEST(LspRootSearch, InconsistentArgumentsFindNothing) {
  Coeffs flat{};
  flat[0] = 4096;
  Vec10 lsp{};
  EXPECT_EQ(G729LspRootSearch(60, 4, 1, flat.data(), lsp.data(), 12), 0);
  EXPECT_EQ(G729LspRootSearch(50, 2, 0, flat.data(), lsp.data(), 12), 0);
  EXPECT_EQ(G729LspRootSearch(60, 4, 2, flat.data(), lsp.data(), 12), 0);
  EXPECT_EQ(G729LspRootSearch(60, 4, 0, flat.data(), lsp.data(), 13), 0);
  EXPECT_EQ(G729LspRootSearch(60, 4, 0, flat.data(), lsp.data(), 12), 10);
}

TEST(LpcToLsp, ExactBufferSizes) {
  auto a = std::make_unique<int16_t[]>(11);
  a[0] = 4096;
  a[1] = -3000;
  a[2] = 1500;
  auto old = std::make_unique<int16_t[]>(10);
  auto lsp = std::make_unique<int16_t[]>(10);
  EXPECT_EQ(G729LpcToLsp(a.get(), old.get(), lsp.get()), StatusOk);
  EXPECT_EQ(G729LpcToLspReduced(a.get(), old.get(), lsp.get()), StatusOk);
}

G729_EQUIVALENCE_CASE(G729LpcToLsp) {
  int16_t* a = ctx.InputRange(11, -8000, 8000);
  a[0] = 4096;
  const int16_t* old = ctx.Input(10);
  int16_t* lsp = ctx.Output(10);
  ctx.RecordStatus(G729LpcToLsp_Dispatch.CallSlot(ctx.slot(), a, old, lsp));
  ctx.Record(lsp, 10);
}

G729_EQUIVALENCE_CASE(G729LpcToLspReduced) {
  int16_t* a = ctx.Input(11);
  const int16_t* old = ctx.Input(10);
  int16_t* lsp = ctx.Output(10);
  ctx.RecordStatus(G729LpcToLspReduced_Dispatch.CallSlot(ctx.slot(), a, old, lsp));
  ctx.Record(lsp, 10);
}

}  // namespace
}  // namespace g729
