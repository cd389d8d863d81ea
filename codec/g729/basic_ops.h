// Fixed-point basic operations of the G.729 arithmetic, written as defined C++.
//
// Every helper here is a pure constexpr function of internal linkage. Nothing relies on signed
// overflow or on shifts of the operand width or more:
//  - "Wrap" helpers give the two's-complement low bits that wrapping hardware
//    arithmetic gives (computed through unsigned types);
//  - "Sat" helpers clamp to the 16-bit or 32-bit signed range;
//  - shift helpers clamp their counts (a right shift by the width or more
//    fills with the sign, a left shift by the width or more gives 0 or
//    saturates, as each helper says).
// Right shifts of negative values are arithmetic (C++20 defines them so).
//
// Names follow the classic G.729 operators where one exists:
//   AddSat16 = add, SubSat16 = sub, MultQ15 = mult, MultRoundQ15 = mult_r,
//   LMult = L_mult, LMac = L_mac, LMsu = L_msu, AddSat32 = L_add,
//   SubSat32 = L_sub, ShlSat16 = shl, Shr16 = shr, ShrRound16 = shr_r,
//   ShlSat32 = L_shl, Shr32 = L_shr, ShrRound32 = L_shr_r, Abs16 = abs_s,
//   Abs32 = L_abs, Negate16 = negate, Negate32 = L_negate,
//   ExtractHigh = extract_h, ExtractLow = extract_l, RoundTo16 = round,
//   Norm16 = norm_s, Norm32 = norm_l, Div16 = div_s, DepositHigh = L_deposit_h,
//   SplitHigh/SplitLow = L_Extract, Mpy32 = Mpy_32, Mpy32By16 = Mpy_32_16.
#ifndef CODEC_G729_BASIC_OPS_H_
#define CODEC_G729_BASIC_OPS_H_

#include <bit>
#include <cstdint>

namespace g729 {

inline constexpr int32_t kMax16 = 32767;
inline constexpr int32_t kMin16 = -32768;
inline constexpr int32_t kMax32 = 2147483647;
inline constexpr int32_t kMin32 = -2147483647 - 1;

// The helpers have internal linkage: a translation unit built for a processor
// level (-mavx and the like) that calls one out of line gets its own copy, so
// the linker can never hand such a copy to code of another level.
namespace {

// ---- Saturation -----------------------------------------------------------

constexpr int16_t Sat16(int64_t v) {
  return static_cast<int16_t>(v > kMax16 ? kMax16 : (v < kMin16 ? kMin16 : v));
}
constexpr int32_t Sat32(int64_t v) {
  return static_cast<int32_t>(v > kMax32 ? kMax32 : (v < kMin32 ? kMin32 : v));
}

// ---- Defined wrap-around ---------------------------------------------------

// Low 16 bits of v as a signed value.
constexpr int16_t Wrap16(int64_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v)));
}
// Low 32 bits of v as a signed value.
constexpr int32_t Wrap32(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}
constexpr int32_t WrapAdd32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t WrapMul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t WrapNeg32(int32_t a) {
  return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}
constexpr int16_t WrapAdd16(int32_t a, int32_t b) { return Wrap16(static_cast<int64_t>(a) + b); }
constexpr int16_t WrapSub16(int32_t a, int32_t b) { return Wrap16(static_cast<int64_t>(a) - b); }
constexpr int16_t WrapMul16(int32_t a, int32_t b) {
  return Wrap16(static_cast<int64_t>(a) * b);
}

// ---- Clamped shifts (no saturation) -----------------------------------------

// Arithmetic right shift; a count of 31 or more gives the sign fill (0 or -1),
// a count of 0 or less returns v unchanged.
constexpr int32_t ShrArith32(int32_t v, int32_t s) {
  return s <= 0 ? v : (s >= 31 ? (v < 0 ? -1 : 0) : (v >> s));
}
constexpr int64_t ShrArith64(int64_t v, int32_t s) {
  return s <= 0 ? v : (s >= 63 ? (v < 0 ? -1 : 0) : (v >> s));
}
// Low 32 bits of v shifted left; 32 or more gives 0, 0 or less gives v.
constexpr int32_t WrapShl32(int32_t v, int32_t s) {
  return s <= 0 ? v : (s >= 32 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(v) << s));
}
// Low 16 bits of v shifted left; 16 or more gives 0, 0 or less gives v.
constexpr int16_t WrapShl16(int32_t v, int32_t s) {
  return s <= 0 ? Wrap16(v) : (s >= 16 ? 0 : Wrap16(static_cast<int64_t>(static_cast<uint32_t>(v) << s)));
}
// v times 2^s for 0 <= s <= 62 in 64 bits (wrapping); larger s gives 0.
constexpr int64_t WrapShl64(int64_t v, int32_t s) {
  return s <= 0 ? v : (s >= 64 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(v) << s));
}

// Rounding right shift to nearest with ties to the even neighbour:
// (x + 2^(s-1) - 1 + bit s of x) >> s. For s <= 0 returns x.
// Exact for |x| < 2^62.
constexpr int64_t ShrRoundEven64(int64_t x, int32_t s) {
  if (s <= 0) return x;
  if (s >= 63) return 0;  // |x| < 2^62 rounds to 0
  const int64_t bit = (x >> s) & 1;
  return (x + ((int64_t{1} << (s - 1)) - 1) + bit) >> s;
}

// ---- 16-bit operators --------------------------------------------------------

constexpr int16_t AddSat16(int32_t a, int32_t b) { return Sat16(static_cast<int64_t>(a) + b); }
constexpr int16_t SubSat16(int32_t a, int32_t b) { return Sat16(static_cast<int64_t>(a) - b); }
constexpr int16_t Abs16(int16_t v) { return v == kMin16 ? static_cast<int16_t>(kMax16) : static_cast<int16_t>(v < 0 ? -v : v); }
constexpr int16_t Negate16(int16_t v) { return v == kMin16 ? static_cast<int16_t>(kMax16) : static_cast<int16_t>(-v); }

// (a*b) >> 15 saturated (only -32768*-32768 saturates).
constexpr int16_t MultQ15(int16_t a, int16_t b) {
  return Sat16((static_cast<int32_t>(a) * b) >> 15);
}
// (a*b + 16384) >> 15 saturated.
constexpr int16_t MultRoundQ15(int16_t a, int16_t b) {
  return Sat16((static_cast<int32_t>(a) * b + 16384) >> 15);
}

// Arithmetic right shift with the classic semantics: a negative count shifts
// left with saturation; counts of 15 or more give the sign fill.
constexpr int16_t ShlSat16(int16_t v, int32_t s);
constexpr int16_t Shr16(int16_t v, int32_t s) {
  if (s < 0) return ShlSat16(v, s <= -16 ? 16 : -s);
  if (s >= 15) return static_cast<int16_t>(v < 0 ? -1 : 0);
  return static_cast<int16_t>(v >> s);
}
// Left shift with saturation; a negative count shifts right arithmetically.
constexpr int16_t ShlSat16(int16_t v, int32_t s) {
  if (s < 0) return Shr16(v, s <= -16 ? 16 : -s);
  if (v == 0) return 0;
  if (s >= 15) return static_cast<int16_t>(v > 0 ? kMax16 : kMin16);
  return Sat16(static_cast<int64_t>(v) * (int64_t{1} << s));
}
// Right shift with rounding (halves toward plus infinity); negative count
// shifts left with saturation.
constexpr int16_t ShrRound16(int16_t v, int32_t s) {
  if (s > 15) return 0;
  if (s <= 0) return Shr16(v, s);
  int16_t r = static_cast<int16_t>(v >> s);
  if (s > 0 && ((v >> (s - 1)) & 1)) r = static_cast<int16_t>(r + 1);
  return r;
}

// ---- 32-bit operators --------------------------------------------------------

constexpr int32_t AddSat32(int32_t a, int32_t b) { return Sat32(static_cast<int64_t>(a) + b); }
constexpr int32_t SubSat32(int32_t a, int32_t b) { return Sat32(static_cast<int64_t>(a) - b); }
constexpr int32_t Abs32(int32_t v) { return v == kMin32 ? kMax32 : (v < 0 ? -v : v); }
constexpr int32_t Negate32(int32_t v) { return v == kMin32 ? kMax32 : -v; }

// 2*a*b saturated (only -32768*-32768 saturates).
constexpr int32_t LMult(int16_t a, int16_t b) {
  return Sat32(2 * static_cast<int64_t>(a) * b);
}
// acc + 2*a*b with saturation of the product and of the sum (L_mac).
constexpr int32_t LMac(int32_t acc, int16_t a, int16_t b) { return AddSat32(acc, LMult(a, b)); }
constexpr int32_t LMsu(int32_t acc, int16_t a, int16_t b) { return SubSat32(acc, LMult(a, b)); }

// v shifted left by s >= 0 with saturation to 32 bits; any non-zero v
// saturates for s >= 31. A negative count shifts right arithmetically.
constexpr int32_t Shr32(int32_t v, int32_t s);
constexpr int32_t ShlSat32(int32_t v, int32_t s) {
  if (s < 0) return Shr32(v, s <= -32 ? 32 : -s);
  if (v == 0) return 0;
  if (s >= 31) return v > 0 ? kMax32 : kMin32;
  return Sat32(static_cast<int64_t>(v) * (int64_t{1} << s));
}
// Arithmetic right shift (31 or more gives the sign fill); a negative count
// shifts left with saturation.
constexpr int32_t Shr32(int32_t v, int32_t s) {
  if (s < 0) return ShlSat32(v, s <= -32 ? 32 : -s);
  return ShrArith32(v, s);
}
// Right shift with rounding (halves toward plus infinity).
constexpr int32_t ShrRound32(int32_t v, int32_t s) {
  if (s > 31) return 0;
  if (s <= 0) return Shr32(v, s);
  return static_cast<int32_t>((static_cast<int64_t>(v) + (int64_t{1} << (s - 1))) >> s);
}

constexpr int16_t ExtractHigh(int32_t v) { return static_cast<int16_t>(v >> 16); }
constexpr int16_t ExtractLow(int32_t v) { return Wrap16(v); }
constexpr int32_t DepositHigh(int16_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(v)) << 16); }
constexpr int32_t DepositLow(int16_t v) { return v; }

// 32767 for v >= 0x7FFF8000, else (v + 32768) >> 16.
constexpr int16_t RoundTo16(int32_t v) {
  return v >= 0x7FFF8000 ? static_cast<int16_t>(kMax16)
                         : static_cast<int16_t>((static_cast<int64_t>(v) + 32768) >> 16);
}

// ---- Normalisation ------------------------------------------------------------

// Leading zero bits of x > 0. The compiler's own count where it has one: the
// standard library's count is a template of external linkage, which a unit
// built for a processor level must not instantiate out of line.
constexpr int32_t LeadingZeros(uint32_t x) {
#if defined(__GNUC__)
  return __builtin_clz(x);
#else
  return std::countl_zero(x);
#endif
}

// Number of left shifts that bring v into 16384..32767 (or -32768..-16385);
// 0 for 0, 15 for -1.
constexpr int16_t Norm16(int16_t v) {
  if (v == 0) return 0;
  const uint16_t x = static_cast<uint16_t>(v < 0 ? ~v : v);
  if (x == 0) return 15;  // v == -1
  return static_cast<int16_t>(LeadingZeros(x) - 17);
}
// Number of redundant sign bits of v; 0 for 0, 31 for -1.
constexpr int16_t Norm32(int32_t v) {
  if (v == 0) return 0;
  const uint32_t x = static_cast<uint32_t>(v < 0 ? ~v : v);
  if (x == 0) return 31;  // v == -1
  return static_cast<int16_t>(LeadingZeros(x) - 1);
}

// Fractional division num/den in Q15 for 0 <= num <= den, den > 0
// (32767 when num == den). Out-of-contract inputs give 0.
constexpr int16_t Div16(int16_t num, int16_t den) {
  if (num < 0 || den <= 0 || num > den) return 0;
  if (num == 0) return 0;
  if (num == den) return static_cast<int16_t>(kMax16);
  // The fifteen steps of restoring division give floor(num 2^15 / den).
  return static_cast<int16_t>((static_cast<int32_t>(num) << 15) / den);
}

// ---- Double-precision (hi, lo) pairs ------------------------------------------

// v = hi*2^16 + lo*2, lo in 0..32767.
constexpr int16_t SplitHigh(int32_t v) { return static_cast<int16_t>(v >> 16); }
constexpr int16_t SplitLow(int32_t v) { return static_cast<int16_t>((v >> 1) & 32767); }
// hi*2^16 + lo*2 (L_Comp).
constexpr int32_t ComposeHiLo(int16_t hi, int16_t lo) {
  return WrapAdd32(DepositHigh(hi), 2 * static_cast<int32_t>(lo));
}

// 2*(hi(x)*hi(y) + ((hi(x)*lo(y)) >> 15) + ((lo(x)*hi(y)) >> 15)) in 32-bit
// arithmetic that wraps (no saturation).
constexpr int32_t Mpy32(int32_t x, int32_t y) {
  const int64_t xh = SplitHigh(x), xl = SplitLow(x), yh = SplitHigh(y), yl = SplitLow(y);
  return Wrap32(2 * (xh * yh + ((xh * yl) >> 15) + ((xl * yh) >> 15)));
}
// Product of a split 32-bit value and a 16-bit factor:
// 2*c*hi(x) + 2*((c*lo(x)) >> 15), wrapping.
constexpr int32_t Mpy32By16(int32_t x, int16_t c) {
  const int64_t xh = SplitHigh(x), xl = SplitLow(x);
  return Wrap32(2 * c * xh + 2 * ((c * xl) >> 15));
}

}  // namespace

}  // namespace g729

#endif  // CODEC_G729_BASIC_OPS_H_
