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
