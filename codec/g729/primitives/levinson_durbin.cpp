// Levinson-Durbin recursion in double precision with its instability test,
// and bandwidth expansion a[i] * gamma^i.
#include "codec/g729/basic_ops.h"
#include "codec/g729/primitives/lpc_analysis_variants.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/lpc_weighting_variants.h"

namespace g729 {

namespace {

constexpr int32_t kMaxOrder = 30;
constexpr int32_t kUnstableLimit = 32750;

// Quotient n/d of a non-negative n by a positive normalised d, both Q31,
// through a Q14 reciprocal refined once by Newton's step.
int32_t Div32(int32_t n, int32_t d) {
  const int32_t dh = SplitHigh(d);
  const int32_t dl = SplitLow(d);
  const int32_t q = Wrap16(536838144 / dh);
  const int32_t t = WrapSub32(kMax32, Wrap32(2 * (static_cast<int64_t>(q) * dh +
                                                 ((static_cast<int64_t>(dl) * q) >> 15))));
  const int64_t v = static_cast<int64_t>(SplitHigh(t)) * q + ((static_cast<int64_t>(q) * SplitLow(t)) >> 15);
  const int64_t p = Wrap16(v >> 15);
  const int64_t u = v & 0x7FFF;
  const int64_t nh = SplitHigh(n);
  const int64_t nl = SplitLow(n);
  return Wrap32(8 * (p * nh + ((nl * p) >> 15) + ((nh * u) >> 15)));
}

// |v| with -2147483648 taken as 2147483647.
int32_t AbsSat(int32_t v) { return Abs32(v); }

// Values below 65536 in magnitude leave no usable divisor; -2147483648 is large.
bool TooSmall(int32_t v) { return v != kMin32 && AbsSat(v) < 65536; }

// Normalises v in place; returns the shift (-1 gives -2147483648 and 31).
int32_t Normalize(int32_t* v) {
  const int32_t s = Norm32(*v);
  *v = WrapShl32(*v, s);
  return s;
}

}  // namespace

PrimitiveStatus G729LevinsonDurbin(const int32_t* r, int32_t order, int16_t* A, int16_t* rc,
                                   int16_t* err) {
  if (r == nullptr || A == nullptr || rc == nullptr || err == nullptr) return StatusNullPointer;
  if (order < 1 || order > kMaxOrder) return StatusRangeError;
  if (TooSmall(r[0])) return StatusOverflow;

  int32_t a[kMaxOrder + 1] = {};      // Q27, a[1..i]
  int32_t next[kMaxOrder + 1] = {};
  int16_t k16[kMaxOrder] = {};        // reflection coefficients, Q15

  int32_t k = Div32(AbsSat(r[1]), r[0]);
  if (r[1] > 0) k = WrapNeg32(k);
  k16[0] = SplitHigh(k);
  a[1] = k >> 4;
  int32_t alpha = Mpy32(r[0], kMax32 - AbsSat(Mpy32(k, k)));
  int32_t e = Normalize(&alpha);

  for (int32_t i = 2; i <= order; ++i) {
    if (TooSmall(alpha)) return StatusOverflow;
    uint32_t t = 0;
    for (int32_t j = 1; j < i; ++j) t += static_cast<uint32_t>(Mpy32(r[j], a[i - j]));
    t = t * 16u + static_cast<uint32_t>(r[i]);
    const int32_t ts = static_cast<int32_t>(t);
    k = Div32(AbsSat(ts), alpha);
    if (ts > 0) k = WrapNeg32(k);
    k = ShlSat32(k, e);
    k16[i - 1] = SplitHigh(k);
    if (Abs16(k16[i - 1]) > kUnstableLimit) return StatusOverflow;
    for (int32_t j = 1; j < i; ++j) next[j] = WrapAdd32(a[j], Mpy32(k, a[i - j]));
    next[i] = k >> 4;
    alpha = Mpy32(alpha, kMax32 - AbsSat(Mpy32(k, k)));
    e += Normalize(&alpha);
    for (int32_t j = 1; j <= i; ++j) a[j] = next[j];
  }

  *err = Wrap16(ShrArith32(alpha, e + 16));
  A[0] = 4096;
  for (int32_t j = 1; j <= order; ++j) A[j] = Sat16((static_cast<int64_t>(a[j]) + 16384) >> 15);
  for (int32_t j = 0; j < order; ++j) rc[j] = k16[j];
  return StatusOk;
}

PrimitiveStatus G729LevinsonDurbin10(const int32_t* r, int16_t* A, int16_t* rc2, int16_t* err) {
  if (rc2 == nullptr) return StatusNullPointer;
  int16_t rc[kLpcOrder] = {};
  const PrimitiveStatus status = G729LevinsonDurbin(r, kLpcOrder, A, rc, err);
  // On status 12 the copies carry no meaning (the callers ignore them); on an
  // argument error nothing is written.
  if (status >= 0) {
    rc2[0] = rc[0];
    rc2[1] = rc[1];
  }
  return status;
}

PrimitiveStatus G729WeightLpc(const int16_t* a, int16_t gamma, int16_t* ap, int32_t count,
                              int32_t shift) {
  if (a == nullptr || ap == nullptr) return StatusNullPointer;
  if (shift < 0) return StatusScaleRange;
  if (count < 1) return StatusBadLength;
  const auto product = [shift](int32_t x, int32_t y) -> int16_t {
    const int64_t p = static_cast<int64_t>(x) * y;
    if (shift == 15) return Wrap16((p + 16384) >> 15);
    if (shift == 0) return Sat16(p);
    const int32_t rounded = Sat32(p + (int64_t{1} << (shift > 31 ? 30 : shift - 1)));
    return Sat16(ShrArith32(rounded, shift));
  };
  ap[0] = a[0];
  int16_t f = gamma;
  for (int32_t i = 1; i < count; ++i) {
    ap[i] = product(f, a[i]);
    if (i != count - 1) f = product(f, gamma);
  }
  return StatusOk;
}

G729_DISPATCH_ROW(G729LevinsonDurbin, G729LevinsonDurbin, G729LevinsonDurbin_SSE2,
                  G729LevinsonDurbin_SSE3, G729LevinsonDurbin_SSSE3, G729LevinsonDurbin_SSE41,
                  G729LevinsonDurbin_AVX);
G729_DISPATCH_ROW(G729LevinsonDurbin10, G729LevinsonDurbin10, G729LevinsonDurbin10_SSE2,
                  G729LevinsonDurbin10_SSE3, G729LevinsonDurbin10_SSSE3, G729LevinsonDurbin10_SSE41,
                  G729LevinsonDurbin10_AVX);
// One body serves the three highest slots (see lpc_weighting_variants.h).
G729_DISPATCH_ROW(G729WeightLpc, G729WeightLpc, G729WeightLpc_SSE2, G729WeightLpc_SSE3,
                  G729WeightLpc_SSSE3, G729WeightLpc_SSSE3, G729WeightLpc_SSSE3);

}  // namespace g729
