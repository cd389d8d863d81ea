#include "codec/g729/primitives/gain_quantizer.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/energy_dot.h"
#include "codec/g729/kernels/gain_kernels.h"
#include "codec/g729/primitives/gain_decode_variants.h"
#include "codec/g729/primitives/gain_search_variants.h"
#include "codec/g729/primitives/tables_gain.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {
namespace {

constexpr int32_t kLen = kG729SubframeLength;
// Largest optimal pitch gain the pre-selection aims at: 16.0 in Q9.
constexpr int16_t kOptimalPitchGainMax = 8191;

// Right shift by s (at most 31) for s >= 0, saturating left shift for s < 0.
int32_t ShiftBy(int32_t v, int32_t s) { return s >= 0 ? ShrArith32(v, s) : ShlSat32(v, -s); }

// Normalised mantissa of 2v + 1 and its normalisation count.
void NormaliseDoubled(int32_t v, int16_t* mantissa, int32_t* count) {
  const int32_t w = WrapAdd32(WrapShl32(v, 1), 1);
  *count = Norm32(w);
  *mantissa = RoundTo16(WrapShl32(w, *count));
}

// Mantissa and exponent of (a - b) where a is given at exponent f1 and b at
// f2 (the larger exponent is shifted down), as the optimal-gain formulas use
// them; `halve` also halves both terms.
void AlignedDifference(int32_t a, int32_t f1, int32_t b, int32_t f2, bool halve, int16_t* mantissa,
                       int32_t* exponent) {
  const int32_t h = halve ? 1 : 0;
  int32_t diff;
  int32_t f;
  if (f1 > f2) {
    diff = WrapSub32(ShrArith32(a, f1 - f2 + h), ShrArith32(b, h));
    f = f2 - h;
  } else {
    diff = WrapSub32(ShrArith32(a, h), ShrArith32(b, f2 - f1 + h));
    f = f1 - h;
  }
  const int32_t n = Norm32(diff);
  *mantissa = static_cast<int16_t>(WrapShl32(diff, n) >> 16);
  *exponent = f + n - 16;
}

// The error terms with the slot's builds of the sums (the same result in
// every slot).
template <int32_t kSlot>
PrimitiveStatus ErrorTermsAt(const int16_t* xn, const int16_t* y1, const int16_t* code,
                             const int16_t* y2, const G729GainPredictorMemory* memory,
                             const int16_t* gains, const int16_t* indices, int32_t taming,
                             int16_t c[5], int32_t e[5]) {
  if (xn == nullptr || y1 == nullptr || y2 == nullptr || memory == nullptr || gains == nullptr ||
      indices == nullptr) {
    return StatusNullPointer;
  }
  if (code == nullptr) return StatusNullPointer;
  const int16_t tame = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(taming)));
  if (tame < 0 || tame > 1) return StatusRangeError;

  G729GainCoefficients g;
  int16_t gp = 0;
  G729OptimalGainWith(0, y1, xn, &g, &gp, kGainProductsBuilds[kSlot]);
  if (gp == 0) g.xyExp = -15;
  c[0] = g.yy;
  e[0] = -g.yyExp;
  c[1] = Negate16(g.xy);
  e[1] = -(g.xyExp + 1);

  int16_t scaled[kLen];
  VecShiftRight16_Dispatch.CallSlot(kSlot, y2, 3, scaled, kLen);
  int32_t energy = 0, cross = 0, mixed = 0;
  kVecEnergy16Builds[kSlot](scaled, kLen, 0, &energy);
  kVecDot16Builds[kSlot](xn, scaled, kLen, &cross);
  kVecDot16Builds[kSlot](y1, scaled, kLen, &mixed);
  int16_t m = 0;
  int32_t n = 0;
  NormaliseDoubled(energy, &m, &n);
  c[2] = m;
  e[2] = n + 3;
  NormaliseDoubled(cross, &m, &n);
  c[3] = Negate16(m);
  e[3] = n - 7;
  NormaliseDoubled(mixed, &m, &n);
  c[4] = m;
  e[4] = n - 7;
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729GainErrorTerms(const int16_t* xn, const int16_t* y1, const int16_t* code,
                                   const int16_t* y2, const G729GainPredictorMemory* memory,
                                   const int16_t* gains, const int16_t* indices, int32_t taming,
                                   int16_t c[5], int32_t e[5]) {
  return ErrorTermsAt<kSlotGeneric>(xn, y1, code, y2, memory, gains, indices, taming, c, e);
}

const G729GainErrorTermsFn kGainErrorTermsBuilds[kDispatchSlots] = {
    &ErrorTermsAt<kSlotGeneric>, &ErrorTermsAt<kSlotSse2>,  &ErrorTermsAt<kSlotSse3>,
    &ErrorTermsAt<kSlotSsse3>,   &ErrorTermsAt<kSlotSse41>, &ErrorTermsAt<kSlotAvx>};

namespace {

// The gain codebook search of each slot.
using GainSearchFn = void (*)(int32_t, int32_t, int32_t, const int16_t*, const int16_t*, uint16_t*,
                              uint16_t*, int32_t);
constexpr GainSearchFn kGainSearchBuilds[kDispatchSlots] = {
    &G729QuantizeGainKernel,       &G729QuantizeGainKernel_SSE2,  &G729QuantizeGainKernel_SSE3,
    &G729QuantizeGainKernel_SSSE3, &G729QuantizeGainKernel_SSE41, &G729QuantizeGainKernel_AVX};

// The body of every slot: the slot's codebook search.
template <int32_t kSlot>
PrimitiveStatus QuantizeGainAt(const int16_t* xn, const int16_t* y1, const int16_t* code,
                               const int16_t* y2, G729GainPredictorMemory* memory, int16_t* gains,
                               int16_t* indices, int32_t taming) {
  // Error coefficients c[k] * 2^-e[k]: <y1,y1>, -2<xn,y1>, <y2,y2>,
  // -2<xn,y2>, 2<y1,y2>.
  int16_t c[5];
  int32_t e[5];
  const PrimitiveStatus checked =
      ErrorTermsAt<kSlot>(xn, y1, code, y2, memory, gains, indices, taming, c, e);
  if (checked != StatusOk) return checked;
  const int16_t tame = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(taming)));

  int32_t codeEnergy = 0;
  kVecEnergy16Builds[kSlot](code, kLen, 0, &codeEnergy);


  int16_t g0 = 0, q = 0;
  kGainPredictBuilds[kSlot](memory, codeEnergy, &g0, &q);

  // Determinant 4*c0*c2 - c4^2 and its negated inverse.
  int16_t den = 0;
  int32_t fden = 0;
  AlignedDifference(LMult(c[0], c[2]), e[0] + e[2] - 1, LMult(c[4], c[4]), 2 * e[4] + 1, false,
                    &den, &fden);
  const int32_t inv = den > 16384 ? -(536870912 / den) : -32767;
  const int32_t finv = 29 - fden;

  // Optimal gains: pitch (Q9) and fixed-codebook (Q2).
  const auto optimal = [&](int32_t a, int32_t f1, int32_t b, int32_t f2, int32_t offset) {
    int16_t num = 0;
    int32_t fnum = 0;
    AlignedDifference(a, f1, b, f2, true, &num, &fnum);
    const int32_t p = 2 * num * inv;
    return static_cast<int16_t>(ShiftBy(p, fnum + finv - offset) >> 16);
  };
  int16_t bg0 = optimal(2 * c[2] * c[1], e[2] + e[1], 2 * c[3] * c[4], e[3] + e[4] + 1, 24);
  // A nearly silent filtered adaptive vector makes the optimal pitch gain
  // run far past any codebook entry (often to the saturated 64.0): it is
  // held at 16.0, which still puts the first-stage window on the top rows
  // with the second-stage window that the code gain asks for.
  if (bg0 > kOptimalPitchGainMax) bg0 = kOptimalPitchGainMax;
  if (tame == 1 && bg0 > 481) bg0 = 481;
  int16_t bg1 = optimal(2 * c[0] * c[3], e[0] + e[3], 2 * c[1] * c[4], e[1] + e[4] + 1, 17);
  // A silent filtered adaptive vector leaves no gain pair to aim at: the
  // pre-selection then starts from zero gains (the first rows of both
  // codebooks), as the recorded streams show in their quiet first frames.
  bool silentAdaptive = true;
  for (int32_t i = 0; i < kLen && silentAdaptive; ++i) silentAdaptive = y1[i] == 0;
  if (silentAdaptive) {
    bg0 = 0;
    bg1 = 0;
  }

  // Predicted gain in Q4.
  int32_t g4;
  if (q >= 4) {
    g4 = g0 >> (q - 4);
  } else {
    g4 = Sat16(static_cast<int64_t>(g0) << (4 - q));
  }

  // Pre-selection of the 4 x 8 search window.
  const int32_t A = 63762 * bg0;
  const int32_t hx = WrapAdd32(A, 55633) >> 16;
  const int32_t lx = Wrap32(128 * int64_t{bg1} - 2 * int64_t{hx} * g4);
  int32_t X = lx >> 14;
  X = X < kMin16 ? kMin16 : Wrap16(X);
  const int32_t tx = -34206 * X;
  const int32_t hy = WrapSub32(A, 1690642) >> 16;
  const int32_t my = (hy * g4) >> 15;
  const int32_t ly = Wrap32(63096 * int64_t{my} - ((31881 * bg1) >> 2));
  int32_t Y = ly >> 14;
  Y = Y > kMax16 ? kMax16 : Wrap16(Y);
  const int32_t ty = -34206 * Y;
  // g4 is at least 1: the predicted gain's exponent q never exceeds 18.
  int32_t k1 = 0;
  while (k1 < 4 && ty > ((G729GainThresholdsA[k1] * g4) >> 2)) ++k1;
  int32_t k2 = 0;
  while (k2 < 8 && tx > ((G729GainThresholdsB[k2] * g4) >> 4)) ++k2;

  // The five terms brought to the exponent of the largest one.
  const int32_t x[5] = {e[0] + 13, e[1] + 14, e[2] + 2 * q - 21, e[3] + q - 3, e[4] + q - 4};
  int32_t xmin = x[0];
  for (int k = 1; k < 5; ++k) xmin = x[k] < xmin ? x[k] : xmin;
  int16_t hi[5], lo[5];
  for (int k = 0; k < 5; ++k) {
    const int32_t v = ShrArith32(DepositHigh(c[k]), x[k] - xmin);
    hi[k] = SplitHigh(v);
    lo[k] = SplitLow(v);
  }

  uint16_t i1 = 0, i2 = 0;
  kGainSearchBuilds[kSlot](g0, k1, k2, hi, lo, &i1, &i2, tame);

  G729QuantizedGainPair(i1, i2, g0, q, memory, gains);
  indices[0] = static_cast<int16_t>(i1);
  indices[1] = static_cast<int16_t>(i2);
  return StatusOk;
}

}  // namespace

void G729QuantizedGainPair(int32_t row1, int32_t row2, int32_t g0, int32_t q,
                           G729GainPredictorMemory* memory, int16_t* gains) {
  const int32_t s = G729GainCodebookA[row1][1] + G729GainCodebookB[row2][1];
  gains[0] = static_cast<int16_t>(G729GainCodebookA[row1][0] + G729GainCodebookB[row2][0]);
  gains[1] = G729CodeGainQ1Truncated(s >> 1, g0, q);
  G729GainPredictorUpdate(memory, s);
}

PrimitiveStatus G729QuantizeGain(const int16_t* xn, const int16_t* y1, const int16_t* code,
                                 const int16_t* y2, G729GainPredictorMemory* memory, int16_t* gains,
                                 int16_t* indices, int32_t taming) {
  return QuantizeGainAt<kSlotGeneric>(xn, y1, code, y2, memory, gains, indices, taming);
}

G729_DISPATCH_ROW(G729QuantizeGain, G729QuantizeGain, QuantizeGainAt<kSlotSse2>,
                  QuantizeGainAt<kSlotSse3>, QuantizeGainAt<kSlotSsse3>, QuantizeGainAt<kSlotSse41>,
                  QuantizeGainAt<kSlotAvx>);

}  // namespace g729
