// One processor level of the gain prediction and its power of two (the one
// scalar source compiled with this level's flag) and, for SSE2, the body of
// the phase-dispersion history update. Included once by each
// gain_decode_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX)
// and G729_SIMD_SUFFIX and is compiled with that level's flag.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/fixed_log_pow.h"
#include "codec/g729/kernels/gain_kernels.h"
#include "codec/g729/primitives/gain_decode_variants.h"
#include "codec/g729/primitives/gain_decoder.h"
#include "codec/g729/status.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

G729_SIMD_ENTRY int32_t G729_V(FixedPow2)(int16_t exponent, int16_t fraction) {
  return FixedPow2Body(exponent, fraction);
}

G729_SIMD_ENTRY void G729_V(G729GainPredict)(const G729GainPredictorMemory* mem, int32_t energy,
                                             int16_t* gcode0, int16_t* expGcode0) {
  G729GainPredictWith<G729_V(FixedPow2)>(mem, energy, gcode0, expGcode0);
}

#if G729_SIMD_AVAILABLE
G729_SIMD_ENTRY void G729_V(G729DispersePulses)(const int16_t* pulses, const int16_t* h,
                                                int16_t* c) {
  constexpr int32_t kLen = 40;
  // h twice over: h[(l - p) mod 40] = twice[40 + l - p] for 0 <= p, l < 40.
  int16_t twice[2 * kLen];
  for (int32_t i = 0; i < kLen; ++i) twice[i] = twice[kLen + i] = h[i];
  __m128i sums[kLen / 8];
  for (int32_t b = 0; b < kLen / 8; ++b) sums[b] = Load(c + 8 * b);
  for (int32_t p = 0; p < kLen; ++p) {
    const int16_t a = pulses[p];
    if (a == 0) continue;
    const __m128i amplitude = _mm_set1_epi16(a);
    for (int32_t b = 0; b < kLen / 8; ++b) {
      const __m128i tap = Load(twice + kLen + 8 * b - p);
      const __m128i lo = _mm_mullo_epi16(amplitude, tap), hi = _mm_mulhi_epi16(amplitude, tap);
      // (a * tap) >> 15, low 16 bits, added with wrapping.
      const __m128i t0 = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 15);
      const __m128i t1 = _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 15);
      const __m128i t = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(t0, 16), 16),
                                        _mm_srai_epi32(_mm_slli_epi32(t1, 16), 16));
      sums[b] = _mm_add_epi16(sums[b], t);
    }
  }
  for (int32_t b = 0; b < kLen / 8; ++b) Store(c + 8 * b, sums[b]);
}
#else
void G729_V(G729DispersePulses)(const int16_t* pulses, const int16_t* h, int16_t* c) {
  G729DispersePulses(pulses, h, c);
}
#endif

#if G729_SIMD_LEVEL == 1
static_assert(std::is_standard_layout_v<G729PhaseDispersionState> &&
                  sizeof(G729PhaseDispersionState) == 18,
              "nine 16-bit fields: six gains, mode, previous fixed gain, onset");

#if G729_SIMD_AVAILABLE
G729_SIMD_ENTRY PrimitiveStatus G729UpdateGainHistory_SSE2(int32_t pitchGain, int32_t codeGain,
                                                           G729PhaseDispersionState* state) {
  if (state == nullptr) return StatusNullPointer;
  // Lanes 0..5 the gains, 6 the mode, 7 the previous fixed gain: the gains
  // move up one lane (the oldest lands on the mode's lane, rewritten next).
  __m128i v = _mm_slli_si128(Load(state), 2);
  v = _mm_insert_epi16(v, pitchGain, 0);
  v = _mm_insert_epi16(v, 2, 6);
  v = _mm_insert_epi16(v, codeGain, 7);
  Store(state, v);
  state->onset = 0;
  return StatusOk;
}
#else
PrimitiveStatus G729UpdateGainHistory_SSE2(int32_t pitchGain, int32_t codeGain,
                                           G729PhaseDispersionState* state) {
  return G729UpdateGainHistory(pitchGain, codeGain, state);
}
#endif
#endif

}  // namespace g729
