// One processor level of the comfort-noise excitation and the inverse square
// root (see primitives/comfort_noise_variants.h). Included once by each
// comfort_noise_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX)
// and G729_SIMD_SUFFIX and is compiled with that level's flag.
#include <cstdint>

#include "codec/g729/build_trace.h"
#include "codec/g729/primitives/comfort_noise.h"
#include "codec/g729/primitives/comfort_noise_variants.h"
#include "codec/g729/status.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

#if G729_SIMD_AVAILABLE

namespace {

// The generator x -> 31821 x + 13849 (mod 2^16) taken t times is
// x -> A(t) x + B(t).
struct NoiseJump {
  uint16_t multiplier;
  uint16_t increment;
};
constexpr NoiseJump NoiseJumpOf(int32_t t) {
  uint32_t a = 1, b = 0;
  for (int32_t i = 0; i < t; ++i) {
    a = (a * 31821u) & 0xFFFFu;
    b = (b * 31821u + 13849u) & 0xFFFFu;
  }
  return NoiseJump{static_cast<uint16_t>(a), static_cast<uint16_t>(b)};
}

// Rows 0..10: the jumps of 1..11 steps in every lane; row 11: the jumps of
// 12, 24, 36 and 48 steps, one per lane. Four lanes a row, as the kernel
// loads them.
struct NoiseJumpTables {
  uint16_t multipliers[48];
  uint16_t increments[48];
};
constexpr NoiseJumpTables MakeNoiseJumpTables() {
  NoiseJumpTables t{};
  for (int32_t j = 0; j < 11; ++j) {
    for (int32_t k = 0; k < 4; ++k) {
      t.multipliers[4 * j + k] = NoiseJumpOf(j + 1).multiplier;
      t.increments[4 * j + k] = NoiseJumpOf(j + 1).increment;
    }
  }
  for (int32_t k = 0; k < 4; ++k) {
    t.multipliers[44 + k] = NoiseJumpOf(12 * (k + 1)).multiplier;
    t.increments[44 + k] = NoiseJumpOf(12 * (k + 1)).increment;
  }
  return t;
}
alignas(16) constexpr NoiseJumpTables kNoiseJumps = MakeNoiseJumpTables();
static_assert(kNoiseJumps.multipliers[44] == 16561 && kNoiseJumps.increments[44] == 57348);
static_assert(kNoiseJumps.multipliers[47] == 39105 && kNoiseJumps.increments[47] == 57488);

inline __m128i LoadRow(const uint16_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// Four signed 16-bit lanes widened to 32 bits.
inline __m128i Widen4(__m128i v) { return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16); }

// n outputs (a multiple of four) from *seed; stores the final seed when n > 0.
void NoiseKernel(int16_t* seed, int16_t* out, const NoiseJumpTables& t, int32_t n) {
  if (n <= 0) return;
  int16_t s = *seed;
  const __m128i jumpMultipliers = LoadRow(t.multipliers + 44);
  const __m128i jumpIncrements = LoadRow(t.increments + 44);
  for (int32_t g = 0; g < n; g += 4) {
    // x(12), x(24), x(36), x(48) from s.
    const __m128i ends =
        _mm_add_epi16(_mm_mullo_epi16(_mm_set1_epi16(s), jumpMultipliers), jumpIncrements);
    // Lane k starts from x(12k): s, x(12), x(24), x(36).
    const __m128i base = _mm_insert_epi16(_mm_slli_si128(ends, 2), s, 0);
    __m128i sum = Widen4(ends);
    for (int32_t j = 0; j < 11; ++j) {
      const __m128i v = _mm_add_epi16(_mm_mullo_epi16(base, LoadRow(t.multipliers + 4 * j)),
                                      LoadRow(t.increments + 4 * j));
      sum = _mm_add_epi32(sum, Widen4(v));
    }
    const __m128i samples = _mm_srai_epi32(sum, 7);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + g), _mm_packs_epi32(samples, samples));
    s = static_cast<int16_t>(_mm_extract_epi16(ends, 3));
  }
  *seed = s;
}

}  // namespace

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729ComfortNoiseExcitation)(int16_t* seed, int16_t* out,
                                                                   int32_t count) {
  if (seed == nullptr || out == nullptr) return StatusNullPointer;
  if (count < 1) return StatusBadLength;
  const int32_t n = count & ~3;
  NoiseKernel(seed, out, kNoiseJumps, n);
  // The last one to three samples from the plain generator.
  if (n < count) G729ComfortNoiseExcitation(seed, out + n, count - n);
  return StatusOk;
}

#else  // !G729_SIMD_AVAILABLE: the generic body under this level's name.

PrimitiveStatus G729_V(G729ComfortNoiseExcitation)(int16_t* seed, int16_t* out, int32_t count) {
  return G729ComfortNoiseExcitation(seed, out, count);
}

#endif  // G729_SIMD_AVAILABLE

G729_SIMD_ENTRY PrimitiveStatus G729_V(G729InvSqrt32)(int32_t* values, int32_t count) {
  G729_NOTE_BUILD(InvSqrt32, G729_SIMD_LEVEL);
  if (values == nullptr) return StatusNullPointer;
  if (count < 1) return StatusBadLength;
  G729InvSqrt32Body(values, count);
  return StatusOk;
}

}  // namespace g729
