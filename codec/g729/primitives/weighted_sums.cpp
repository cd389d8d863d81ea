// Generic element-wise products and weighted sums.
#include "codec/g729/primitives/weighted_sums.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/primitives/weighted_sums_variants.h"

namespace g729 {

namespace {

// sat16((p + R) >> shift) with p + R formed in 32 bits (it wraps only for
// -32768 * -32768 at shift 31). Shifts of 32 or more give 0: the exact
// (p + R) lies in [0, 2^shift) for every 16-by-16 product p.
int16_t RoundedProduct(int32_t p, int32_t shift) {
  // With no bits to drop there is no rounding term, and shift - 1 below would be a negative shift
  // count.
  if (shift == 0) return Sat16(p);
  if (shift >= 32) return 0;
  // The shift is 1 to 31 here, so r is at most 2^30 and fits a signed 32-bit value.
  const int32_t r = static_cast<int32_t>(uint32_t{1} << (shift - 1));
  // Adding half before the arithmetic shift rounds halves up: -3 * 5 at shift 1 gives (-15 + 1) >>
  // 1 = -7, not -8.
  return Sat16(WrapAdd32(p, r) >> shift);
}

}  // namespace

PrimitiveStatus G729MulRound(const int16_t* a, const int16_t* b, int16_t* out, int32_t length,
                             int32_t shift) {
  if (a == nullptr || b == nullptr || out == nullptr) return StatusNullPointer;
  if (length <= 0) return StatusBadLength;
  if (shift < 0) return StatusScaleRange;
  for (int32_t i = 0; i < length; ++i) {
    out[i] = RoundedProduct(static_cast<int32_t>(a[i]) * b[i], shift);
  }
  return StatusOk;
}

PrimitiveStatus G729MulConst(const int16_t* x, int32_t value, int16_t* out, int32_t length,
                             int32_t shift) {
  if (x == nullptr || out == nullptr) return StatusNullPointer;
  if (length <= 0) return StatusBadLength;
  if (shift < 0) return StatusScaleRange;
  // Narrowing the factor first keeps each product within 2^30 in magnitude, so x[i] * v cannot
  // overflow 32 bits.
  const int32_t v = Wrap16(value);
  for (int32_t i = 0; i < length; ++i) out[i] = RoundedProduct(x[i] * v, shift);
  return StatusOk;
}

PrimitiveStatus G729MulConstInPlace(int32_t value, int16_t* signal, int32_t length, int32_t shift) {
  if (signal == nullptr) return StatusNullPointer;
  if (length <= 0) return StatusBadLength;
  if (shift < 0) return StatusScaleRange;
  const int32_t v = Wrap16(value);
  // Each element is read before it is overwritten and no other element is used, so the vector can
  // serve as its own output.
  for (int32_t i = 0; i < length; ++i) signal[i] = RoundedProduct(signal[i] * v, shift);
  return StatusOk;
}

PrimitiveStatus G729WeightedSum(const int16_t* x, int32_t wx, const int16_t* y, int32_t wy,
                                int16_t* out, int32_t length, int32_t shift) {
  if (x == nullptr || y == nullptr || out == nullptr) return StatusNullPointer;
  // Shift is tested before length here, the reverse of the product functions, so length 0 with
  // shift -1 returns StatusScaleRange.
  if (shift < 0) return StatusScaleRange;
  if (length <= 0) return StatusBadLength;
  const int32_t vx = Wrap16(wx), vy = Wrap16(wy);
  for (int32_t i = 0; i < length; ++i) {
    // Each product loses its fraction on its own: two products of 8192 at shift 14 give 0 + 0 = 0,
    // where G729WeightedSumRound gives 1. The 64-bit terms matter at shift 0, where the sum can
    // reach 2^31.
    const int64_t sx = ShrArith32(x[i] * vx, shift);
    const int64_t sy = ShrArith32(y[i] * vy, shift);
    out[i] = Sat16(sx + sy);
  }
  return StatusOk;
}

PrimitiveStatus G729WeightedSumRound(const int16_t* x, int32_t wx, const int16_t* y, int32_t wy,
                                     int16_t* out, int32_t length, int32_t shift) {
  if (x == nullptr || y == nullptr || out == nullptr) return StatusNullPointer;
  if (shift < 0) return StatusScaleRange;
  if (length <= 0) return StatusBadLength;
  // 64-bit factors widen both products and their sum, which reaches 2^31 when all four inputs are
  // -32768.
  const int64_t vx = Wrap16(wx), vy = Wrap16(wy);
  // The exact sum needs up to 33 bits; beyond a shift of 40 every result is
  // 0 (|sum| < 2^32 <= R), so clamp there and keep 2^(shift-1) in range.
  const int32_t s = shift > 40 ? 40 : shift;
  const int64_t r = s == 0 ? 0 : (int64_t{1} << (s - 1));
  for (int32_t i = 0; i < length; ++i) {
    const int64_t sum = x[i] * vx + y[i] * vy + r;
    out[i] = Sat16(sum >> s);
  }
  return StatusOk;
}

G729_DISPATCH_ROW(G729MulRound, G729MulRound, G729MulRound_SSE2, G729MulRound_SSE3,
                  G729MulRound_SSSE3, G729MulRound_SSE41, G729MulRound_AVX);
G729_DISPATCH_ROW(G729MulConst, G729MulConst, G729MulConst_SSE2, G729MulConst_SSE3,
                  G729MulConst_SSSE3, G729MulConst_SSE41, G729MulConst_AVX);
G729_DISPATCH_ROW(G729MulConstInPlace, G729MulConstInPlace, G729MulConstInPlace_SSE2,
                  G729MulConstInPlace_SSE3, G729MulConstInPlace_SSSE3, G729MulConstInPlace_SSE41,
                  G729MulConstInPlace_AVX);
G729_DISPATCH_ROW(G729WeightedSum, G729WeightedSum, G729WeightedSum_SSE2, G729WeightedSum_SSE3,
                  G729WeightedSum_SSSE3, G729WeightedSum_SSE41, G729WeightedSum_AVX);
G729_DISPATCH_ROW(G729WeightedSumRound, G729WeightedSumRound, G729WeightedSumRound_SSE2,
                  G729WeightedSumRound_SSE3, G729WeightedSumRound_SSSE3,
                  G729WeightedSumRound_SSE41, G729WeightedSumRound_AVX);

// y is cleared before h and code are read, so it must not overlap either.
void G729PulseResponseSum(const int32_t pos[4], const int16_t* code, const int16_t* h,
                          int16_t* y) {
  constexpr int32_t kLen = 40;
  for (int32_t i = 0; i < kLen; ++i) y[i] = 0;
  for (int k = 0; k < 4; ++k) {
    const int32_t p = pos[k];
    // The range test comes before code[p] is read, so a position outside 0..39 touches no memory.
    if (p < 0 || p >= kLen) continue;
    // A zero at the pulse position counts as negative, so h is subtracted there.
    const bool positive = code[p] > 0;
    for (int32_t i = p, j = 0; i < kLen; ++i, ++j) {
      // Saturating at each step makes the pulse order matter: 30000 + 10000 - 10000 ends at 22767,
      // because the first sum stops at 32767.
      y[i] = positive ? AddSat16(y[i], h[j]) : SubSat16(y[i], h[j]);
    }
  }
}

const G729PulseResponseSumFn kPulseResponseSumBuilds[kDispatchSlots] = {
    &G729PulseResponseSum,       &G729PulseResponseSum_SSE2,  &G729PulseResponseSum_SSE3,
    &G729PulseResponseSum_SSSE3, &G729PulseResponseSum_SSE41, &G729PulseResponseSum_AVX};

void G729TargetTail(const int16_t* x, const int16_t* y1, const int16_t* y2, int16_t gp, int16_t gc,
                    int16_t* memory) {
  for (int32_t j = 0; j < 10; ++j) {
    // x, y1 and y2 are indexed from the start of the 40-sample block, so callers pass whole
    // vectors, while memory holds just ten values.
    const int32_t i = 30 + j;
    memory[j] = SubSat16(x[i], TargetTailSample(y1[i], y2[i], gp, gc));
  }
}

const G729TargetTailFn kTargetTailBuilds[kDispatchSlots] = {
    &G729TargetTail,       &G729TargetTail_SSE2,  &G729TargetTail_SSE3,
    &G729TargetTail_SSSE3, &G729TargetTail_SSE41, &G729TargetTail_AVX};

}  // namespace g729
