// One processor level of the conversion of line spectral pairs to the LPC
// filter. Included once by each
// lsp_convert_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX)
// and G729_SIMD_SUFFIX and is compiled with that level's flag.
//
// Exactness:
// - Each step of a polynomial's product computes
//   f[k] + f[k-2] - 4 (h q + (l q >> 15)) for k = 2..i from the previous
//   step's values only (the generic loop runs k downwards, so it reads old
//   values too), with every operation wrapping in 32 bits; four lanes
//   (k = 2..5) do one step, the lanes past i being rewritten before any step
//   reads them. The two products run side by side.
// - The closing (f1[i] + f2[i] + 4096) >> 13, which the generic body takes in
//   64 bits, is the sum of the quotients by 8192 plus the rounded sum of the
//   remainders (likewise for the difference), all within 32 bits; the
//   saturating pack gives the 16-bit clamp.
// The filter is written after every pair has been read (the arguments may
// be the same array).
//
// Like the other bodies here, this file calls no inline function of a shared
// header (see vector_ops_simd_body.h).
#include <cstdint>

#include "codec/g729/primitives/lpc_analysis_variants.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/status.h"
#include "codec/g729/tables_lsp.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

constexpr int32_t kHalf = 5;

// Lanes of `a` where mask is set, else lanes of `b`.
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
#if G729_SIMD_LEVEL >= 4
  return _mm_blendv_epi8(b, a, mask);
#else
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
#endif
}

// Elements n..n+3 of the eight values held as lo = f[0..3], hi = f[4..7].
template <int N>
inline __m128i Window(__m128i lo, __m128i hi) {
#if G729_SIMD_LEVEL >= 3
  return _mm_alignr_epi8(hi, lo, 4 * N);
#else
  return _mm_or_si128(_mm_srli_si128(lo, 4 * N), _mm_slli_si128(hi, 16 - 4 * N));
#endif
}

// One step i (2..5) of a polynomial's product by (1 - 2 q z^-1 + z^-2),
// the values held as lo = f[0..3], hi = f[4..7]; f1 is f[1], kept apart
// since it changes by a plain product.
inline void Step(int32_t i, int32_t q, __m128i* lo, __m128i* hi, int32_t* f1) {
  const __m128i lane = _mm_setr_epi32(2, 3, 4, 5);  // k of each lane
  const __m128i qv = _mm_set1_epi32(q & 0xFFFF);
  const __m128i prev = Window<1>(*lo, *hi);  // f[k-1]
  const __m128i cur = Window<2>(*lo, *hi);   // f[k]
  // Lane k = i starts from f[i-2] instead of f[i] (lanes past i are
  // rewritten by a later step before they are read).
  const __m128i base = Select(_mm_cmpgt_epi32(lane, _mm_set1_epi32(i - 1)), *lo, cur);
  const __m128i h = _mm_srli_epi32(prev, 16);
  const __m128i l = _mm_and_si128(_mm_srli_epi32(prev, 1), _mm_set1_epi32(0x7FFF));
  const __m128i t = _mm_slli_epi32(
      _mm_add_epi32(_mm_madd_epi16(h, qv), _mm_srai_epi32(_mm_madd_epi16(l, qv), 15)), 2);
  const __m128i fresh = _mm_sub_epi32(_mm_add_epi32(base, *lo), t);  // f[2..5]
  *f1 = static_cast<int32_t>(static_cast<uint32_t>(*f1) - static_cast<uint32_t>(q) * 1024u);
  *lo = _mm_unpacklo_epi64(_mm_setr_epi32(16777216, *f1, 0, 0), fresh);
  *hi = _mm_unpackhi_epi64(fresh, _mm_setzero_si128());
}

// floor((x + y + 4096) / 8192) and floor((x - y + 4096) / 8192) per lane
// without leaving 32 bits: the quotients of x and y by 8192 apart, and the
// sum or difference of their remainders (0..8191) with the rounding term.
inline __m128i RoundSum(__m128i x, __m128i y) {
  const __m128i m = _mm_set1_epi32(8191);
  const __m128i rest = _mm_add_epi32(_mm_add_epi32(_mm_and_si128(x, m), _mm_and_si128(y, m)),
                                     _mm_set1_epi32(4096));
  return _mm_add_epi32(_mm_add_epi32(_mm_srai_epi32(x, 13), _mm_srai_epi32(y, 13)),
                       _mm_srai_epi32(rest, 13));
}
inline __m128i RoundDifference(__m128i x, __m128i y) {
  const __m128i m = _mm_set1_epi32(8191);
  const __m128i rest = _mm_add_epi32(_mm_sub_epi32(_mm_and_si128(x, m), _mm_and_si128(y, m)),
                                     _mm_set1_epi32(4096));
  return _mm_add_epi32(_mm_sub_epi32(_mm_srai_epi32(x, 13), _mm_srai_epi32(y, 13)),
                       _mm_srai_epi32(rest, 13));
}

}  // namespace

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729LspToLpc)(const int16_t* lsp, int16_t* A) {
  if (lsp == nullptr || A == nullptr) return StatusNullPointer;
  // The two products side by side: P over lsp[0], lsp[2], ..., Q over
  // lsp[1], lsp[3], ... (coefficients Q24).
  int32_t p1 = static_cast<int32_t>(0u - static_cast<uint32_t>(lsp[0]) * 1024u);
  int32_t q1 = static_cast<int32_t>(0u - static_cast<uint32_t>(lsp[1]) * 1024u);
  __m128i pLo = _mm_setr_epi32(16777216, p1, 0, 0), pHi = _mm_setzero_si128();
  __m128i qLo = _mm_setr_epi32(16777216, q1, 0, 0), qHi = _mm_setzero_si128();
  for (int32_t i = 2; i <= kHalf; ++i) {
    Step(i, lsp[2 * (i - 1)], &pLo, &pHi, &p1);
    Step(i, lsp[2 * (i - 1) + 1], &qLo, &qHi, &q1);
  }
  // Times (1 + z^-1) and (1 - z^-1): k = 1..4 and k = 5 (lane 0).
  const __m128i zero = _mm_setzero_si128();
  const __m128i sLow = _mm_add_epi32(Window<1>(pLo, pHi), pLo);
  const __m128i sHigh = _mm_add_epi32(Window<1>(pHi, zero), pHi);
  const __m128i dLow = _mm_sub_epi32(Window<1>(qLo, qHi), qLo);
  const __m128i dHigh = _mm_sub_epi32(Window<1>(qHi, zero), qHi);
  // Saturating packs: A[1..5], then A[10], A[9], ..., A[6].
  int16_t out[16];
  Store(out, _mm_packs_epi32(RoundSum(sLow, dLow), RoundSum(sHigh, dHigh)));
  Store(out + 8, _mm_packs_epi32(RoundDifference(sLow, dLow), RoundDifference(sHigh, dHigh)));
  A[0] = 4096;
  for (int32_t i = 1; i <= kHalf; ++i) {
    A[i] = out[i - 1];
    A[kLpcOrder + 1 - i] = out[8 + i - 1];
  }
  return StatusOk;
}

#else  // !G729_SIMD_AVAILABLE: the generic bodies under this level's names.

PrimitiveStatus G729_V(G729LspToLpc)(const int16_t* lsp, int16_t* A) {
  return G729LspToLpc(lsp, A);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
