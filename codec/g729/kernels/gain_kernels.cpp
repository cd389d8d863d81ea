/*
 * Forms the pitch gain from two 40-sample correlations, predicts and tracks the fixed-codebook
 * gain, and searches a window of the two gain codebooks. G729OptimalGainWith takes its sums
 * through a function pointer, which G729OptimalGain fills with the generic G729GainProducts. The
 * predictor memory holds four values, newest at index 0: the prediction only reads it, while
 * either update function shifts it by one place and so changes what the next prediction sees.
 */
#include "codec/g729/kernels/gain_kernels.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/fixed_log_pow.h"
#include "codec/g729/primitives/tables_gain.h"

namespace g729 {
namespace {

constexpr int32_t kLen = kG729SubframeLength;

// Exact sum of (v[i] >> shift)^2 limited to 2^31 - 1.
int32_t EnergySat(const int16_t* v, int32_t len, int32_t shift) {
  int64_t sum = 0;
  for (int32_t i = 0; i < len; ++i) {
    const int32_t s = v[i] >> shift;
    sum += static_cast<int64_t>(s) * s;
  }
  return sum > kMax32 ? kMax32 : static_cast<int32_t>(sum);
}

// Sum of a[i]*b[i] in wrapping 32-bit arithmetic.
int32_t DotWrap(const int16_t* a, const int16_t* b, int32_t len) {
  // Unsigned addition wraps by definition, where a signed sum of 40 full-scale products would
  // overflow.
  uint32_t sum = 0;
  for (int32_t i = 0; i < len; ++i) sum += static_cast<uint32_t>(static_cast<int32_t>(a[i]) * b[i]);
  return static_cast<int32_t>(sum);
}

}  // namespace

void G729GainProducts(const int16_t* y, const int16_t* x, int32_t* energy, int32_t* cross) {
  *energy = EnergySat(y, kLen, 0);
  *cross = DotWrap(y, x, kLen);
}

void G729OptimalGain(int32_t init, const int16_t* y, const int16_t* x, G729GainCoefficients* coeff,
                     int16_t* gain) {
  G729OptimalGainWith(init, y, x, coeff, gain, &G729GainProducts);
}

void G729OptimalGainWith(int32_t init, const int16_t* y, const int16_t* x,
                         G729GainCoefficients* coeff, int16_t* gain, G729GainProductsFn products) {
  int32_t e = 0;
  int32_t c = 0;
  products(y, x, &e, &c);
  // Energy <y,y>: the exact sum, rescaled by 1/4 per sample when it comes
  // near overflow.
  int32_t ay = 0;
  // Shifting each sample by 2 divides the energy by 16; ay = -4 carries that factor into the
  // exponent.
  if (e >= 1073741823) {
    e = EnergySat(y, kLen, 2);
    ay = -4;
  }
  // The added 1 keeps a positive for an all-zero y: a = 1 gives ky = 30 and yy = 16384, so the
  // division by yy below has a nonzero divisor.
  const int32_t a = Sat32(2 * static_cast<int64_t>(e) + 1);
  const int32_t ky = Norm32(a);
  const int16_t yy = RoundTo16(a << ky);  // a > 0 normalised: no overflow
  const int32_t eyy = ky + ay;

  // Cross product <x,y>; the overflow test looks at the wrapped sum.
  int32_t ax = 0;
  // Only y is scaled here, so the sum falls by 4 and ax is -2, not -4.
  if (c >= 1073741823 || c <= -1073741824) {
    int16_t scaled[kLen];
    for (int32_t i = 0; i < kLen; ++i) scaled[i] = static_cast<int16_t>(y[i] >> 2);
    c = DotWrap(x, scaled, kLen);
    ax = -2;
  }
  const int32_t b = Sat32(static_cast<int64_t>(init) + 2 * static_cast<int64_t>(c));
  const int32_t kx = Norm32(b);
  const int16_t xy = RoundTo16(WrapShl32(b, kx));  // normalised: no bits lost
  const int32_t exy = kx + ax;

  coeff->yy = yy;
  coeff->yyExp = Wrap16(15 - eyy);
  coeff->xy = xy;
  coeff->xyExp = Wrap16(15 - exy);

  // A positive normalised b rounds to 16384 or more, so this catches zero and negative
  // correlation. The coefficients are already stored by then.
  if (xy < 4) {
    *gain = 0;
    return;
  }
  // Halving xy keeps q within 16 bits: at most 16383 * 32768 / 16384 = 32766. With xy = yy =
  // 31250, q is 16384, which is 1.0 in Q14.
  const int32_t q = ((xy >> 1) * 32768) / yy;
  const int32_t d = exy - eyy;
  int32_t g;
  if (d >= 0) {
    g = ShrArith32(q, d);
  } else {
    g = ShlSat16(static_cast<int16_t>(q), -d);
  }
  *gain = static_cast<int16_t>(g > 19661 ? 19661 : g);
}

void G729GainPredict(const G729GainPredictorMemory* mem, int32_t energy, int16_t* gcode0,
                     int16_t* expGcode0) {
  G729GainPredictWith<FixedPow2>(mem, energy, gcode0, expGcode0);
}

int16_t G729CodeGainQ1(int32_t t, int32_t g0, int32_t e) {
  const int32_t product = LMult(Wrap16(t), Wrap16(g0));
  return RoundTo16(ShlSat32(product, 4 - e));
}

int16_t G729CodeGainQ1Truncated(int32_t t, int32_t g0, int32_t e) {
  const int64_t product = static_cast<int64_t>(Wrap16(t)) * Wrap16(g0);
  // The clamp keeps the shift count valid; at 31 a positive 16x16-bit product is already 0.
  const int32_t shift = e + 11 < 0 ? 0 : (e + 11 > 31 ? 31 : e + 11);
  const int64_t gain = product >> shift;
  return static_cast<int16_t>(gain > kMax16 ? kMax16 : (gain < kMin16 ? kMin16 : gain));
}

void G729GainPredictorUpdate(G729GainPredictorMemory* mem, int32_t L) {
  mem->value[3] = mem->value[2];
  mem->value[2] = mem->value[1];
  mem->value[1] = mem->value[0];
  int16_t ex = 0;
  int16_t fr = 0;
  FixedLog2(L, &ex, &fr);
  const int32_t a = (ex - 13) * 65536 + 2 * fr;   // log2(L / 2^13), Q16
  // Saturates once L is a factor of 16 or more from 8192. L = 16384 gives a = 65536, t = 8192 and
  // a stored 6165, about 6.02 dB.
  const int32_t t = ShlSat32(a, 13) >> 16;        // Q13
  mem->value[0] = Wrap16((t * 24660) >> 15);      // 20*log10, Q10
}

void G729GainPredictorUpdateErased(G729GainPredictorMemory* mem) {
  // The mean must be taken before the shift below drops the oldest value.
  const int32_t sum = mem->value[0] + mem->value[1] + mem->value[2] + mem->value[3];
  const int32_t mean = sum >> 2;
  int32_t e = SubSat16(mean, 4096);
  if (e < kG729GainPredictorStart) e = kG729GainPredictorStart;
  mem->value[3] = mem->value[2];
  mem->value[2] = mem->value[1];
  mem->value[1] = mem->value[0];
  mem->value[0] = static_cast<int16_t>(e);
}

void G729QuantizeGainKernel(int32_t gcode0, int32_t cand1, int32_t cand2, const int16_t* hi,
                            const int16_t* lo, uint16_t* index1, uint16_t* index2, int32_t tame) {
  const int32_t g0 = static_cast<int16_t>(gcode0);
  // The strict comparison below keeps the first of equal pairs; if tame skips every pair, the
  // starting pair is returned.
  int32_t best = kMax32;
  int32_t bestRow = cand1;
  int32_t bestCol = cand2;
  for (int32_t r = cand1; r < cand1 + 4; ++r) {
    for (int32_t c = cand2; c < cand2 + 8; ++c) {
      const int32_t gp = G729GainCodebookA[r][0] + G729GainCodebookB[c][0];
      if (tame == 1 && gp >= 16383) continue;
      const int32_t t = (G729GainCodebookA[r][1] + G729GainCodebookB[c][1]) >> 1;
      const int32_t gc = (g0 * t) >> 15;
      // The order of these terms must match that of the weights in hi and lo.
      const int32_t m[5] = {(gp * gp) >> 15, gp, (gc * gc) >> 15, gc, (gc * gp) >> 15};
      int32_t dist = 0;
      for (int k = 0; k < 5; ++k) {
        dist = WrapAdd32(dist, WrapAdd32(hi[k] * m[k], (lo[k] * m[k]) >> 15));
      }
      if (dist < best) {
        best = dist;
        bestRow = r;
        bestCol = c;
      }
    }
  }
  *index1 = static_cast<uint16_t>(bestRow);
  *index2 = static_cast<uint16_t>(bestCol);
}

}  // namespace g729
