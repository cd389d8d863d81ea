// The conversions between line spectral pairs and frequencies written once:
// the generic bodies (lsp_conversions.cpp, kernels/lsf_to_lsp_kernel.cpp) and
// the processor builds (x86/lsp_conversion_<level>.cpp, SSE2 ... AVX) compile
// these same scalar sources, each build with its own level's flag, its own
// copy of the cosine and slope tables, and each conversion to cosines
// calling its own build of the table kernel. Same checks, statuses and
// outputs in every slot, bit for bit.
//
// They stay scalar: the table search walks down a falling table with
// branches the processor predicts, and every vector form tried (prefix counts
// by compare and mask, eight entries a step) ran slower, chained through the
// segment index or the mask arithmetic.
#ifndef CODEC_G729_PRIMITIVES_LSP_CONVERSION_VARIANTS_H_
#define CODEC_G729_PRIMITIVES_LSP_CONVERSION_VARIANTS_H_

#include <cstdint>

#include "codec/g729/basic_ops.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/status.h"
#include "codec/g729/tables_cosine.h"
#include "codec/g729/tables_lsp.h"

namespace g729 {

// Internal linkage on purpose: each translation unit, generic or built for
// a processor level, keeps its own copy, so the linker can never hand a copy
// compiled with a level's instructions to generic code.
namespace {

// This translation unit's copies of the cosine table and its slope tables
// (the values of G729CosineTable, G729AcosSlopeTable, G729CosineSlopeTable).
constexpr int16_t kCosine[kCosineTableSize] = {G729_COSINE_TABLE_VALUES};
constexpr int16_t kAcosSlope[kCosineTableSize] = {G729_ACOS_SLOPE_TABLE_VALUES};
constexpr int16_t kCosineSlope[kCosineTableSize] = {G729_COSINE_SLOPE_TABLE_VALUES};

// Index k of the cosine-table segment holding value, searched downwards from
// k (never below 0, since C[0] = 32767 stops the search).
inline int32_t CosineSegmentBelow(int32_t k, int16_t value) {
  while (kCosine[k] < value) --k;
  return k;
}

// Walks the cosine table down for the ten pairs, last to first (the segment
// index carries over from one pair to the next), and gives each pair's
// segment k and its distance d from the segment's start to frequency(k, d).
template <typename Frequency>
inline PrimitiveStatus LspToLsfByTable(const int16_t* lsp, int16_t* lsf, Frequency frequency) {
  if (lsp == nullptr || lsf == nullptr) return StatusNullPointer;
  int16_t out[kLpcOrder];
  int32_t k = kCosineTableSize - 1;
  for (int32_t i = kLpcOrder - 1; i >= 0; --i) {
    k = CosineSegmentBelow(k, lsp[i]);
    out[i] = frequency(k, static_cast<int32_t>(lsp[i]) - kCosine[k]);
  }
  for (int32_t i = 0; i < kLpcOrder; ++i) lsf[i] = out[i];
  return StatusOk;
}

inline PrimitiveStatus LspToLsfNormalizedBody(const int16_t* lsp, int16_t* lsf) {
  return LspToLsfByTable(lsp, lsf, [](int32_t k, int32_t d) {
    return Wrap16(256 * k + ((d * kAcosSlope[k] + 2048) >> 12));
  });
}

inline PrimitiveStatus LspToLsfBody(const int16_t* lsp, int16_t* lsf) {
  return LspToLsfByTable(lsp, lsf, [](int32_t k, int32_t d) {
    const int32_t f = Wrap16(512 * k + ((d * kAcosSlope[k]) >> 11));  // omega/pi, Q15
    return Wrap16((f * 3217) >> 12);                                   // times pi/4 -> Q13
  });
}

// The table kernel: cosines of ten normalised frequencies (Q15) by the
// 64-entry table and the given slope table; -12 at the first negative one.
inline PrimitiveStatus LsfToLspKernelBody(const int16_t* slope, int32_t shift, const int16_t* freq,
                                          int16_t* lsp) {
  for (int32_t i = 0; i < kLpcOrder; ++i) {
    const int32_t f = freq[i];
    if (f < 0) return StatusDomainError;
    int32_t k = f >> 8;
    if (k > kCosineTableSize - 1) k = kCosineTableSize - 1;
    const int32_t offset = f & 0xFF;
    lsp[i] = Wrap16(kCosine[k] + ShrArith32(offset * slope[k], shift));
  }
  return StatusOk;
}

// ---- The exactly rounded conversion (G729LsfToLspRounded) ----

// Angles in Q30 radians.
constexpr int64_t kOneQ30 = int64_t{1} << 30;
constexpr int64_t kPiQ30 = 3373259426;
constexpr int64_t kHalfPiQ30 = 1686629713;
constexpr int64_t kQuarterPiQ30 = 843314857;

// One frequency brought into 0..pi/4: the cosine of lsf (Q13 radians, not
// negative, at most pi) is (negate ? -1 : 1) times cos(t), or sin(t) when
// `sine`.
struct ReducedAngle {
  int64_t t;
  bool sine;
  bool negate;
};

inline ReducedAngle ReduceLsfAngle(int16_t lsf) {
  int64_t x = static_cast<int64_t>(lsf) << 17;  // Q13 to Q30
  if (x > kPiQ30) x = kPiQ30;
  const bool upper = x > kHalfPiQ30;
  const int64_t folded = upper ? kPiQ30 - x : x;  // 0 .. pi/2
  const bool sine = folded > kQuarterPiQ30;
  return {sine ? kHalfPiQ30 - folded : folded, sine, upper};
}

// The Horner steps of the series in t^2, from the highest power down: step
// s (0 .. 6) divides by n (n - 1), n = 14 - 2 s for the cosine (down to 2)
// and 15 - 2 s for the sine (down to 3).
constexpr int32_t kCosineSeriesSteps = 7;
constexpr int64_t CosineSeriesDivisor(int32_t step, bool sine) {
  const int64_t n = 14 + (sine ? 1 : 0) - 2 * step;
  return n * (n - 1);
}

// The Q15 pair from the Q30 cosine or sine c (0 .. 2^30) of a reduced angle.
inline int16_t RoundedPair(int64_t c, const ReducedAngle& angle) {
  const int64_t v = ((angle.negate ? -c : c) + (int64_t{1} << 14)) >> 15;
  return static_cast<int16_t>(v > kMax16 ? kMax16 : v);
}

}  // namespace

using LsfToLspKernelFn = PrimitiveStatus (*)(const int16_t* slope, int32_t shift,
                                             const int16_t* freq, int16_t* lsp);

namespace {  // internal: each unit, generic or built for a processor level, has its own copy
template <LsfToLspKernelFn Kernel>
inline PrimitiveStatus LsfToLspWith(const int16_t* lsf, int16_t* lsp) {
  if (lsf == nullptr || lsp == nullptr) return StatusNullPointer;
  int16_t freq[kLpcOrder];
  for (int32_t i = 0; i < kLpcOrder; ++i) {
    freq[i] = Wrap16((static_cast<int32_t>(lsf[i]) * 20861) >> 15);  // omega/(2 pi), Q15
  }
  return Kernel(kCosineSlope, 12, freq, lsp);
}
}  // namespace

#define G729_DECLARE_LSP_CONVERSION_VARIANTS(S)                                                  \
  PrimitiveStatus G729LspToLsfNormalized##S(const int16_t* lsp, int16_t* lsf);                   \
  PrimitiveStatus G729LspToLsf##S(const int16_t* lsp, int16_t* lsf);                             \
  PrimitiveStatus G729LsfToLsp##S(const int16_t* lsf, int16_t* lsp);                             \
  PrimitiveStatus G729LsfToLspRounded##S(const int16_t* lsf, int16_t* lsp);                      \
  PrimitiveStatus G729LsfToLspKernel##S(const int16_t* slope, int32_t shift, const int16_t* freq, \
                                        int16_t* lsp)

G729_DECLARE_LSP_CONVERSION_VARIANTS(_SSE2);
G729_DECLARE_LSP_CONVERSION_VARIANTS(_SSE3);
G729_DECLARE_LSP_CONVERSION_VARIANTS(_SSSE3);
G729_DECLARE_LSP_CONVERSION_VARIANTS(_SSE41);
G729_DECLARE_LSP_CONVERSION_VARIANTS(_AVX);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_LSP_CONVERSION_VARIANTS_H_
