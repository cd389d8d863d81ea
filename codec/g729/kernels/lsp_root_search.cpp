// Root search of the LSP polynomials on a cosine grid: sign changes of the
// Chebyshev series are located interval by interval, alternating between the
// sum and the difference polynomial after each root, then refined by
// bisection and a final linear interpolation.
#include "codec/g729/basic_ops.h"
#include "codec/g729/build_trace.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/tables_lsp.h"

namespace g729 {

namespace {

constexpr int32_t kPolyOrder = 5;  // coefficients after the leading 1.0

// The pair form of the series evaluation: a 32-bit value b is carried as
// hi = bits 15..30 (signed 16-bit) and lo = bits 0..14.
inline int32_t PairHigh(int32_t b) { return Wrap16(b >> 15); }
inline int32_t PairLow(int32_t b) { return b & 0x7FFF; }

}  // namespace

int32_t G729LspRootPolynomials(const int16_t* a, int16_t* f1, int16_t* f2) {
  G729_NOTE_BUILD(LspPolynomials, kSlotGeneric);
  int32_t t1[kPolyOrder + 1];
  int32_t t2[kPolyOrder + 1];
  t1[0] = t2[0] = 2048;
  bool fits = true;
  for (int32_t i = 0; i < kPolyOrder && fits; ++i) {
    const int32_t s = (static_cast<int32_t>(a[i + 1]) + a[kLpcOrder - i]) >> 1;
    const int32_t d = (static_cast<int32_t>(a[i + 1]) - a[kLpcOrder - i]) >> 1;
    t1[i + 1] = s - t1[i];
    t2[i + 1] = d + t2[i];
    if (t1[i + 1] < kMin16 || t1[i + 1] > kMax16 || t2[i + 1] < kMin16 || t2[i + 1] > kMax16) {
      fits = false;
    }
  }
  if (fits) {
    for (int32_t i = 0; i <= kPolyOrder; ++i) {
      f1[i] = static_cast<int16_t>(t1[i]);
      f2[i] = static_cast<int16_t>(t2[i]);
    }
    return 8;
  }
  f1[0] = f2[0] = 1024;
  for (int32_t i = 0; i < kPolyOrder; ++i) {
    const int32_t s = (static_cast<int32_t>(a[i + 1]) + a[kLpcOrder - i]) >> 2;
    const int32_t d = (static_cast<int32_t>(a[i + 1]) - a[kLpcOrder - i]) >> 2;
    f1[i + 1] = Sat16(static_cast<int64_t>(s) - f1[i]);
    f2[i + 1] = Sat16(static_cast<int64_t>(d) + f2[i]);
  }
  return 7;
}

int16_t G729ChebyshevValue(int16_t x, const int16_t* f, int32_t q) {
  // All sums wrap at 32 bits; products of two 16-bit values are exact.
  const int32_t xv = x;
  int32_t b2 = WrapShl32(1, q + 15);
  int32_t b1 = WrapAdd32(WrapMul32(2 * xv, 1 << q), WrapMul32(f[1], 4096));
  for (int32_t k = 2; k <= 4; ++k) {
    const int32_t h = PairHigh(b1);
    const int32_t l = PairLow(b1);
    int32_t b0 = WrapMul32(2 * h, xv);
    b0 = WrapAdd32(b0, 2 * ((l * xv) >> 15));
    b0 = WrapSub32(b0, b2);
    b0 = WrapAdd32(b0, WrapMul32(f[k], 4096));
    b2 = WrapAdd32(WrapMul32(h, 32768), l);
    b1 = b0;
  }
  const int32_t h = PairHigh(b1);
  const int32_t l = PairLow(b1);
  int32_t v = WrapMul32(h, xv);
  v = WrapAdd32(v, (l * xv) >> 15);
  v = WrapSub32(v, b2);
  v = WrapAdd32(v, WrapMul32(f[5], 2048));
  return Sat16(v >> (q + 1));
}

void G729ChebyshevValues(const int16_t* x, int32_t count, const int16_t* f, int32_t q,
                         int16_t* out) {
  for (int32_t j = 0; j < count; ++j) out[j] = G729ChebyshevValue(x[j], f, q);
}

int32_t G729LspRootSearch(int32_t N, int32_t nb, int32_t sel, const int16_t* a, int16_t* lsp,
                          int32_t qa) {
  return G729LspRootSearchWith(N, nb, sel, a, lsp, qa, nullptr);
}

int32_t G729LspRootSearchWith(int32_t N, int32_t nb, int32_t sel, const int16_t* a, int16_t* lsp,
                              int32_t qa, G729ChebyshevValuesFn values,
                              G729LspPolynomialsFn polynomials) {
  const int16_t* grid = nullptr;
  if (sel == 0 && N == kLspGrid60Points - 1) grid = G729LspGrid60;
  if (sel == 1 && N == kLspGrid50Points - 1) grid = G729LspGrid50;
  if (grid == nullptr || qa != 12) return 0;

  int16_t f1[kPolyOrder + 1];
  int16_t f2[kPolyOrder + 1];
  int32_t q = 0;
  if (polynomials == nullptr) {
    q = G729LspRootPolynomials(a, f1, f2);
  } else {
    G729LspCoefLanes f1f1, f2f2, f1f2, f2f1;
    q = polynomials(a, &f1f1, &f2f2, &f1f2, &f2f1, 12);
    f1[0] = f2[0] = static_cast<int16_t>(q == 8 ? 2048 : 1024);
    for (int32_t k = 1; k <= kPolyOrder; ++k) {
      f1[k] = static_cast<int16_t>(f1f1.pairs[k - 1][0]);
      f2[k] = static_cast<int16_t>(f2f2.pairs[k - 1][0]);
    }
  }
  const int16_t* coef = f1;
  // With `values`, both polynomials at every grid point (N + 1 <= 61
  // points) up front; without, each point when the walk reaches it.
  int16_t atGrid1[64];
  int16_t atGrid2[64];
  if (values != nullptr) {
    values(grid, N + 1, f1, q, atGrid1);
    values(grid, N + 1, f2, q, atGrid2);
  }
  const auto atGrid = [&](int32_t j, const int16_t* f) {
    if (values == nullptr) return G729ChebyshevValue(grid[j], f, q);
    return f == f1 ? atGrid1[j] : atGrid2[j];
  };
  // A point off the grid: the generic evaluation, or one point of `values`.
  const auto at = [&](int16_t x, const int16_t* f) {
    if (values == nullptr) return G729ChebyshevValue(x, f, q);
    int16_t y = 0;
    values(&x, 1, f, q, &y);
    return y;
  };

  // The walk keeps one reference value: the polynomial's value where its
  // walk began (the first grid point, or the last root found). A grid point
  // whose value does not share its sign closes the bracket from that point
  // to the grid point above it, and the reference value stands for the
  // upper end's value there, unless it saturated (a value off the 16-bit
  // scale says nothing of where the root lies; the grid point's own value
  // stands in). After a root the other polynomial's walk takes up at the
  // grid point below the root's bracket with its value at the root as
  // reference, so a root of it between that grid point and the previous root
  // is bracketed from the grid point down.
  int32_t found = 0;
  int16_t reference = atGrid(0, coef);
  int16_t previous = reference;  // at grid[j - 1], or at the last root
  for (int32_t j = 1; j <= N; ++j) {
    int16_t xlow = grid[j];
    int16_t ylow = atGrid(j, coef);
    if (static_cast<int32_t>(ylow) * reference > 0) {
      previous = ylow;
      continue;
    }
    int16_t xhigh = grid[j - 1];
    int16_t yhigh = (reference == kMax16 || reference == kMin16) ? previous : reference;

    // One halving: the half of the bracket whose ends' values differ in
    // sign (or where one is zero) keeps the root.
    const auto halve = [&](int16_t xmid, int16_t ymid) {
      const bool lower = static_cast<int32_t>(ylow) * ymid <= 0;
      if (lower) {
        xhigh = xmid;
        yhigh = ymid;
      } else {
        xlow = xmid;
        ylow = ymid;
      }
      return lower;
    };
    int32_t i = 0;
    if (values != nullptr) {
      // Two steps at a time: the middle and both points the second step may
      // take (a quarter in from either end) in one call, evaluated side by
      // side instead of one after the other.
      for (; i + 2 <= nb; i += 2) {
        const int16_t xmid = static_cast<int16_t>((xlow >> 1) + (xhigh >> 1));
        const int16_t points[3] = {xmid, static_cast<int16_t>((xlow >> 1) + (xmid >> 1)),
                                   static_cast<int16_t>((xmid >> 1) + (xhigh >> 1))};
        int16_t y[3];
        values(points, 3, coef, q, y);
        const int32_t next = halve(xmid, y[0]) ? 1 : 2;
        halve(points[next], y[next]);
      }
    }
    for (; i < nb; ++i) {
      const int16_t xmid = static_cast<int16_t>((xlow >> 1) + (xhigh >> 1));
      halve(xmid, at(xmid, coef));
    }

    // Linear interpolation: xint = xlow - ylow * (xhigh - xlow) / (yhigh - ylow).
    const int16_t dx = SubSat16(xhigh, xlow);
    const int16_t dy = SubSat16(yhigh, ylow);
    int16_t xint;
    if (dy == 0) {
      xint = xlow;
    } else {
      const int16_t m = Abs16(dy);
      const int32_t s = Norm16(m);
      const int32_t t = Wrap16((536838144 / m) >> s);
      int16_t z = Wrap16((t * dx) >> (19 - s));
      if (dy < 0) z = Negate16(z);
      xint = Wrap16(xlow - Wrap16((static_cast<int32_t>(ylow) * z) >> 10));
    }

    lsp[found++] = xint;
    if (found == kLpcOrder) return found;
    coef = (coef == f1) ? f2 : f1;
    reference = at(xint, coef);
    previous = reference;
  }
  return found;
}

}  // namespace g729
