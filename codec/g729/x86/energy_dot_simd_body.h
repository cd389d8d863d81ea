// One processor level of the energy and dot-product kernels. Included once by
// each energy_dot_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX)
// and G729_SIMD_SUFFIX, and is compiled with that level's flag.
//
// Same traps as x86/vector_ops_simd_body.h: internal linkage for every
// helper (no shared inline code compiled with these flags), unaligned 16-byte
// accesses only, element-wise tails (no read past x[n-1] or y[n-1]), and a
// stack realignment on entry for i686 callers.
//
// Exactness: the 16-bit multiply-add of pairs gives v[a]^2 + v[b]^2 exactly
// when read as unsigned 32 bits (at most 2^31), so the energy is summed as
// unsigned pair sums widened to 64 bits, and saturates exactly as the generic
// build does. The dot product and the block energies wrap modulo 2^32, where
// the pair sums are exact whatever their order (the one pair sum of 2^31, two
// samples of -32768, reads as 0x80000000, the same value modulo 2^32).
#include <cstdint>
#include <cstring>

#include "codec/g729/kernels/energy_dot.h"
#include "codec/g729/kernels/energy_dot_variants.h"
#include "codec/g729/status.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

// Adds the four unsigned 32-bit lanes of v to the two 64-bit lanes of acc.
inline __m128i AccumulateUnsigned(__m128i acc, __m128i v) {
#if G729_SIMD_LEVEL >= 4
  const __m128i lo = _mm_cvtepu32_epi64(v);
  const __m128i hi = _mm_cvtepu32_epi64(_mm_srli_si128(v, 8));
#else
  const __m128i z = _mm_setzero_si128();
  const __m128i lo = _mm_unpacklo_epi32(v, z);
  const __m128i hi = _mm_unpackhi_epi32(v, z);
#endif
  return _mm_add_epi64(acc, _mm_add_epi64(lo, hi));
}

inline uint64_t Sum64(__m128i acc) {
  uint64_t lanes[2];
  std::memcpy(lanes, &acc, sizeof lanes);
  return lanes[0] + lanes[1];
}

inline uint32_t Sum32(__m128i acc) {
  // Shuffles rather than the horizontal add: fewer micro-operations.
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(acc));
}

uint64_t EnergyLoop(const int16_t* x, int32_t n, int32_t shift) {
  const __m128i count = _mm_cvtsi32_si128(shift);
  __m128i acc0 = _mm_setzero_si128();
  __m128i acc1 = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_sra_epi16(Load(x + i), count);
    const __m128i b = _mm_sra_epi16(Load(x + i + 8), count);
    acc0 = AccumulateUnsigned(acc0, _mm_madd_epi16(a, a));
    acc1 = AccumulateUnsigned(acc1, _mm_madd_epi16(b, b));
  }
  if (i + 8 <= n) {
    const __m128i a = _mm_sra_epi16(Load(x + i), count);
    acc0 = AccumulateUnsigned(acc0, _mm_madd_epi16(a, a));
    i += 8;
  }
  uint64_t total = Sum64(_mm_add_epi64(acc0, acc1));
  for (; i < n; ++i) {
    const int32_t v = static_cast<int32_t>(x[i]) >> shift;
    total += static_cast<uint64_t>(static_cast<uint32_t>(v * v));
  }
  return total;
}

// Energy of p[0 .. 59] modulo 2^32: seven groups of eight samples, then the
// last four through an 8-byte load (nothing past p[59] is read).
inline int32_t BlockEnergy60(const int16_t* p) {
  __m128i acc0 = _mm_setzero_si128();
  __m128i acc1 = _mm_setzero_si128();
  for (int32_t i = 0; i < 48; i += 16) {
    const __m128i a = Load(p + i);
    const __m128i b = Load(p + i + 8);
    acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(a, a));
    acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(b, b));
  }
  const __m128i a = Load(p + 48);
  const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 56));
  acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(a, a));
  acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(b, b));  // the upper four lanes are zero
  return static_cast<int32_t>(Sum32(_mm_add_epi32(acc0, acc1)));
}

}  // namespace

G729_SIMD_ENTRY uint64_t G729_V(VecEnergy16Wide)(const int16_t* x, int32_t n, int32_t shift) {
  return EnergyLoop(x, n, WideEnergyShift(shift));
}

G729_SIMD_ENTRY PrimitiveStatus G729_V(VecEnergy16)(const int16_t* x, int32_t n, int32_t s,
                                                    int32_t* out) {
  if (n <= 0) {
    *out = 0;
    return StatusOk;
  }
  const uint64_t energy = EnergyLoop(x, n, s > 0 ? (s & 31) : 0);
  if (energy > 2147483647u) {
    *out = 2147483647;
    return StatusOverflow;
  }
  *out = static_cast<int32_t>(energy);
  return StatusOk;
}

G729_SIMD_ENTRY void G729_V(VecDot16)(const int16_t* x, const int16_t* y, int32_t n,
                                      int32_t* out) {
  __m128i acc0 = _mm_setzero_si128();
  __m128i acc1 = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(Load(x + i), Load(y + i)));
    acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(Load(x + i + 8), Load(y + i + 8)));
  }
  if (i + 8 <= n) {
    acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(Load(x + i), Load(y + i)));
    i += 8;
  }
  uint32_t sum = Sum32(_mm_add_epi32(acc0, acc1));
  for (; i < n; ++i) sum += static_cast<uint32_t>(static_cast<int32_t>(x[i]) * y[i]);
  *out = static_cast<int32_t>(sum);
}

G729_SIMD_ENTRY void G729_V(VecBlockEnergy60)(const int16_t* x, int32_t* out, int32_t count) {
  for (int32_t b = 0; b < count; ++b) out[b] = BlockEnergy60(x + 60 * b);
}

#else  // !G729_SIMD_AVAILABLE: the generic builds under this level's names.

uint64_t G729_V(VecEnergy16Wide)(const int16_t* x, int32_t n, int32_t shift) {
  uint64_t total = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t v = static_cast<int32_t>(x[i]) >> WideEnergyShift(shift);
    total += static_cast<uint64_t>(static_cast<uint32_t>(v * v));
  }
  return total;
}
PrimitiveStatus G729_V(VecEnergy16)(const int16_t* x, int32_t n, int32_t s, int32_t* out) {
  return VecEnergy16(x, n, s, out);
}
void G729_V(VecDot16)(const int16_t* x, const int16_t* y, int32_t n, int32_t* out) {
  VecDot16(x, y, n, out);
}
void G729_V(VecBlockEnergy60)(const int16_t* x, int32_t* out, int32_t count) {
  VecBlockEnergy60(x, out, count);
}

#endif  // G729_SIMD_AVAILABLE

}  // namespace g729
