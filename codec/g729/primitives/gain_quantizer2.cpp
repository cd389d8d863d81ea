/*
 * Reduces one subframe to five error terms, solves them for the unquantised optimal gains, and
 * uses those to choose a 6 x 6 window of codebook rows that is then searched for the smallest
 * error. The winning rows give the gains, the indices and the value stored in the predictor
 * memory. That memory is read by the gain prediction and changed only at the end, so a rejected
 * call leaves it untouched. One template body serves every dispatch slot, taking its sums,
 * prediction and search from tables indexed by the slot.
 */
#include "codec/g729/primitives/gain_quantizer2.h"

#include "codec/g729/primitives/gain_quantizer.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/energy_dot.h"
#include "codec/g729/kernels/gain_kernels.h"
#include "codec/g729/primitives/gain_decode_variants.h"
#include "codec/g729/primitives/gain_search_variants.h"
#include "codec/g729/primitives/tables_gain.h"
#include "codec/g729/primitives/tables_multirate.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {
namespace {

constexpr int32_t kLen = kG729SubframeLength;
// Each start row is at most 2, so the last row reached is 2 + 5 = 7, the end of an eight-row
// codebook. A larger window or another threshold would run past it.
constexpr int32_t kWindow = 6;  // rows searched per stage

// Right shift by s (at most 31) for s >= 0, saturating left shift for s < 0.
int32_t ShiftBy(int32_t v, int32_t s) { return s >= 0 ? ShrArith32(v, s) : ShlSat32(v, -s); }

// a at exponent f1 minus b at exponent f2, the finer one shifted down; with
// `halve` both terms are halved first. Returns the difference and its
// exponent.
int32_t AlignedDifference(int32_t a, int32_t f1, int32_t b, int32_t f2, bool halve, int32_t* f) {
  const int32_t h = halve ? 1 : 0;
  // For example, f1 = 10 and f2 = 7 shift a right by 3 and give exponent 7; with `halve` the
  // shifts are 4 and 1 and the exponent is 6.
  if (f1 > f2) {
    *f = f2 - h;
    return WrapSub32(ShrArith32(a, f1 - f2 + h), ShrArith32(b, h));
  }
  *f = f1 - h;
  return WrapSub32(ShrArith32(a, h), ShrArith32(b, f2 - f1 + h));
}

// Optimal gain hi(2 * num * inv shifted) for the numerator a*2^-f1 - b*2^-f2.
int16_t OptimalGain(int32_t a, int32_t f1, int32_t b, int32_t f2, int32_t inv, int32_t finv,
                    int32_t exponentBias, int32_t offset) {
  int32_t f = 0;
  // Halving both terms leaves headroom, so the subtraction cannot overflow 32 bits before the
  // result is normalised.
  const int32_t n32 = AlignedDifference(a, f1, b, f2, true, &f);
  const int32_t n = Norm32(n32);
  const int16_t num = static_cast<int16_t>(WrapShl32(n32, n) >> 16);
  const int32_t fnum = f + n - exponentBias;
  const int32_t p = Wrap32(int64_t{2} * num * inv);
  return static_cast<int16_t>(ShiftBy(p, fnum + finv - offset) >> 16);
}

}  // namespace

void G729QuantizeGain2Window(int32_t g0, int32_t k1, int32_t k2, const int16_t* hi,
                             const int16_t* lo, int32_t tame, int32_t* i1, int32_t* i2) {
  // A pair must be strictly better to replace the best, so ties keep the earlier rows. If no pair
  // qualifies, the outputs stay at the window's first rows.
  int32_t best = kMax32;
  *i1 = k1;
  *i2 = k2;
  for (int32_t r1 = k1; r1 < k1 + kWindow; ++r1) {
    for (int32_t r2 = k2; r2 < k2 + kWindow; ++r2) {
      const int32_t gpq = G729GainCodebookA2[r1][0] + G729GainCodebookB2[r2][0];
      // Pitch gains are Q14, so taming drops the pairs at or above 16383, just under 1.0.
      if (tame == 1 && gpq >= 16383) continue;
      const int32_t t = (G729GainCodebookA2[r1][1] + G729GainCodebookB2[r2][1]) >> 1;
      const int32_t gc = (g0 * t) >> 15;
      const int32_t z[5] = {(gpq * gpq) >> 15, gpq, (gc * gc) >> 15, gc, (gc * gpq) >> 15};
      int32_t dist = 0;
      // hi and lo are two parts of one 32-bit coefficient; the low product is shifted by 15 to
      // line up with the high one. The order of z must match that of c.
      for (int k = 0; k < 5; ++k) dist = WrapAdd32(dist, WrapAdd32(hi[k] * z[k], (lo[k] * z[k]) >> 15));
      if (dist < best) {
        best = dist;
        *i1 = r1;
        *i2 = r2;
      }
    }
  }
}

namespace {

// The body of every slot: the slot's sums, gain prediction and window search.
template <int32_t kSlot>
PrimitiveStatus QuantizeGain2At(const int16_t* xn, const int16_t* y1, const int16_t* code,
                                const int16_t* y2, G729GainPredictorMemory* memory, int16_t* gains,
                                int16_t* indices, int32_t taming) {
  // Error coefficients c[k] * 2^-e[k]: <y1,y1>, -2<xn,y1>, <y2,y2>,
  // -2<xn,y2>, 2<y1,y2>.
  int16_t c[5];
  int32_t e[5];
  const PrimitiveStatus checked =
      kGainErrorTermsBuilds[kSlot](xn, y1, code, y2, memory, gains, indices, taming, c, e);
  if (checked != StatusOk) return checked;
  const int16_t tame = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(taming)));


  int32_t codeEnergy = 0;
  kVecEnergy16Builds[kSlot](code, kLen, 0, &codeEnergy);
  int16_t g0 = 0, q = 0;
  kGainPredictBuilds[kSlot](memory, codeEnergy, &g0, &q);

  // Determinant c0*c2 - c4^2/4 (products not doubled) and its negated inverse.
  int32_t f = 0;
  // The exponents' -1 and +1 make the first product count four times as much as the second, which
  // supplies the division of c4^2 by 4.
  const int32_t det = AlignedDifference(static_cast<int32_t>(c[0]) * c[2], e[0] + e[2] - 1,
                                        static_cast<int32_t>(c[4]) * c[4], 2 * e[4] + 1, false, &f);
  int32_t inv;
  int32_t fden;
  if (det < 0) {
    inv = -32767;
    fden = f - 1 - 17;
  } else {
    const int32_t nd = Norm32(det);
    const int32_t den = det == 0 ? 0 : (WrapShl32(det, nd) >> 16);
    // 536870912 is 2^29, hence the 29 in finv. A den of 20000 gives -26843. A den of 16384 would
    // give -32768, whose doubled product with a numerator of -32768 overflows 32 bits, so -32767
    // is used; a zero determinant takes the same branch.
    inv = den > 16384 ? -(536870912 / den) : -32767;
    fden = f + nd - 17;
  }
  const int32_t finv = 29 - fden;

  // Optimal gains: pitch (Q9, products not doubled) and fixed-codebook (Q2).
  int16_t bg0 = OptimalGain(static_cast<int32_t>(c[2]) * c[1], e[2] + e[1], static_cast<int32_t>(c[3]) * c[4],
                            e[3] + e[4] + 1, inv, finv, 17, 24);
  if (tame == 1 && bg0 > 481) bg0 = 481;
  const int16_t bg1 = OptimalGain(Wrap32(int64_t{2} * c[0] * c[3]), e[0] + e[3],
                                  Wrap32(int64_t{2} * c[1] * c[4]), e[1] + e[4] + 1, inv, finv, 16, 17);

  // Predicted gain in Q4.
  const int32_t g4 = q >= 4 ? g0 >> (q - 4) : Sat16(static_cast<int64_t>(g0) << (4 - q));

  // Pre-selection of the 6 x 6 search window.
  const int32_t A = 18756 * bg0;
  const int32_t hx = WrapAdd32(A, 19322) >> 15;
  const int32_t lx = Wrap32(32 * int64_t{bg1} - int64_t{hx} * g4);
  const int32_t tx = -28940 * Wrap16(lx >> 13);
  const int32_t hy = WrapSub32(A, 659074) >> 15;
  const int32_t my = Wrap32(int64_t{hy} * g4) >> 15;
  const int32_t ly = Wrap32(26166 * int64_t{my} - ((18756 * bg1) >> 3));
  const int32_t ty = -28940 * Wrap16(ly >> 13);
  // Counts the thresholds passed. With g4 = 16 the limits are 39676 and 78700, so ty = 57880 gives
  // k1 = 1 and rows 1 to 6 are searched.
  int32_t k1 = 0;
  while (k1 < 2 && ty > ((G729GainThresholdsA2[k1] * g4) >> 2)) ++k1;
  int32_t k2 = 0;
  while (k2 < 2 && tx > ((G729GainThresholdsB2[k2] * g4) >> 5)) ++k2;

  // The five terms brought to the exponent of the largest one.
  const int32_t x[5] = {e[0] + 13, e[1] + 14, e[2] + 2 * q - 19, e[3] + q - 2, e[4] + q - 3};
  // The smallest exponent marks the coarsest scale. Every other term is shifted right towards it,
  // so no shift count is negative.
  int32_t xmin = x[0];
  for (int k = 1; k < 5; ++k) xmin = x[k] < xmin ? x[k] : xmin;
  int16_t hi[5], lo[5];
  for (int k = 0; k < 5; ++k) {
    const int32_t v = ShrArith32(DepositHigh(c[k]), x[k] - xmin);
    hi[k] = SplitHigh(v);
    lo[k] = SplitLow(v);
  }

  int32_t i1 = k1, i2 = k2;
  kQuantizeGain2WindowBuilds[kSlot](g0, k1, k2, hi, lo, tame, &i1, &i2);

  const int32_t t = (G729GainCodebookA2[i1][1] + G729GainCodebookB2[i2][1]) >> 1;
  const int32_t product = 2 * t * g0;
  // Brings the gain to Q1: with q = 5 the product is shifted right by 2 and then by 16. For q
  // below 3 the left shift saturates instead of wrapping.
  const int32_t gc = q < 3 ? ShlSat32(product, 3 - q) >> 16 : ShrArith32(product, q - 3) >> 16;
  gains[0] = static_cast<int16_t>(G729GainCodebookA2[i1][0] + G729GainCodebookB2[i2][0]);
  gains[1] = static_cast<int16_t>(gc);
  indices[0] = static_cast<int16_t>(i1);
  indices[1] = static_cast<int16_t>(i2);
  // Takes the halved sum t, whereas G729QuantizedGainPair passes its sum unhalved.
  G729GainPredictorUpdate(memory, t);
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729QuantizeGain2(const int16_t* xn, const int16_t* y1, const int16_t* code,
                                  const int16_t* y2, G729GainPredictorMemory* memory, int16_t* gains,
                                  int16_t* indices, int32_t taming) {
  return QuantizeGain2At<kSlotGeneric>(xn, y1, code, y2, memory, gains, indices, taming);
}

G729_DISPATCH_ROW(G729QuantizeGain2, G729QuantizeGain2, QuantizeGain2At<kSlotSse2>,
                  QuantizeGain2At<kSlotSse3>, QuantizeGain2At<kSlotSsse3>,
                  QuantizeGain2At<kSlotSse41>, QuantizeGain2At<kSlotAvx>);

}  // namespace g729
