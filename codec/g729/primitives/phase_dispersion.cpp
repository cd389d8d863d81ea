/*
 * Spreads the pulses of a fixed code vector by circular convolution with one of three impulse
 * responses, then rebuilds the excitation with the spread vector in place of the original. The
 * response follows from the pitch gain, the recent gain history and jumps of the fixed gain, all
 * kept in a state that must be initialised before the first call. Each processor slot instantiates
 * the same templated body, so the mode decision is shared scalar code and just the vector
 * primitives differ.
 */
#include "codec/g729/primitives/phase_dispersion.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/primitives/gain_decode_variants.h"
#include "codec/g729/primitives/tables_multirate.h"
#include "codec/g729/primitives/weighted_sums.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {
namespace {

constexpr int32_t kLen = 40;
constexpr int32_t kStateBytes = 20;
// Callers are told kStateBytes as the state size, so a struct grown past it must fail to compile.
static_assert(sizeof(G729PhaseDispersionState) <= kStateBytes);

constexpr int16_t kLowGain = 9830;    // 0.6 in Q14
constexpr int16_t kHighGain = 14744;  // about 0.9 in Q14

}  // namespace

// Adds into c, so the caller clears c first and passes the pulses in a separate buffer. Each
// product is shifted before it is summed; shifting the sum instead would change the low bits.
void G729DispersePulses(const int16_t* pulses, const int16_t* h, int16_t* c) {
  for (int32_t p = 0; p < kLen; ++p) {
    const int32_t a = pulses[p];
    if (a == 0) continue;
    for (int32_t l = 0; l < kLen; ++l) {
      // Adding kLen keeps the index non-negative: p = 10, l = 3 gives 33, so the tail wraps to the
      // start.
      const int32_t tap = h[(l - p + kLen) % kLen];
      c[l] = WrapAdd16(c[l], (a * tap) >> 15);
    }
  }
}

namespace {

using DispersePulsesFn = void (*)(const int16_t*, const int16_t*, int16_t*);
constexpr DispersePulsesFn kDispersePulsesBuilds[kDispatchSlots] = {
    &G729DispersePulses,       &G729DispersePulses_SSE2,  &G729DispersePulses_SSE3,
    &G729DispersePulses_SSSE3, &G729DispersePulses_SSE41, &G729DispersePulses_AVX};

// The body of every slot: the slot's vector primitives, products and
// circular convolution.
template <int32_t kSlot>
PrimitiveStatus PhaseDispersionAt(const int16_t* x, int16_t* out, int16_t fixedGain,
                                  int16_t pitchGain, int16_t* c, G729PhaseDispersionState* state) {
  if (x == nullptr || out == nullptr || c == nullptr || state == nullptr) return StatusNullPointer;
  // The previous mode selects an impulse response below; a corrupt state
  // must not lead outside the table.
  if (state->mode < 0 || state->mode > 2) return StatusOutOfRange;

  int16_t part[kLen];
  int16_t rest[kLen];
  G729MulConst_Dispatch.CallSlot(kSlot, c, fixedGain, part, kLen, 14);
  // rest keeps x without the scaled code vector.
  VecSub16_Dispatch.CallSlot(kSlot, part, x, rest, kLen);

  int16_t saved[kLen];
  VecCopy16_Dispatch.CallSlot(kSlot, c, saved, kLen);
  VecZero16_Dispatch.CallSlot(kSlot, c, kLen);

  int32_t mode = pitchGain > kHighGain ? 2 : (pitchGain > kLowGain ? 1 : 0);
  // Runs from the oldest entry down so no gain is overwritten before it is moved.
  for (int32_t i = 5; i > 0; --i) state->gains[i] = state->gains[i - 1];
  state->gains[0] = pitchGain;
  // With a previous gain of 100, 202 starts an onset and 201 does not. The onset then lasts
  // through the next call too.
  if ((fixedGain >> 1) > state->previousFixedGain) {
    state->onset = 2;
  } else {
    state->onset = static_cast<int16_t>(state->onset - 1 < 0 ? 0 : state->onset - 1);
  }
  int32_t low = 0;
  for (const int16_t g : state->gains) low += g < kLowGain ? 1 : 0;
  // Three low gains of the six, the current one included, force mode 0 outside an onset.
  if (low > 2 && state->onset == 0) mode = 0;
  // state->mode is still the previous mode here, so a step from 0 to 2 becomes 1.
  if (mode > state->mode + 1 && state->onset == 0) --mode;
  if (state->onset != 0 && mode < 2) ++mode;
  state->mode = static_cast<int16_t>(mode);
  state->previousFixedGain = fixedGain;

  kDispersePulsesBuilds[kSlot](saved, G729DispersionResponse[mode], c);

  G729MulConst_Dispatch.CallSlot(kSlot, c, fixedGain, part, kLen, 14);
  VecAdd16_Dispatch.CallSlot(kSlot, rest, part, out, kLen);
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729PhaseDispersion(const int16_t* x, int16_t* out, int16_t fixedGain,
                                    int16_t pitchGain, int16_t* c,
                                    G729PhaseDispersionState* state) {
  return PhaseDispersionAt<kSlotGeneric>(x, out, fixedGain, pitchGain, c, state);
}

namespace {

// The body of every slot: the gain history cleared by the slot's zeroing.
template <int32_t kSlot>
PrimitiveStatus PhaseDispersionInitAt(G729PhaseDispersionState* state) {
  if (state == nullptr) return StatusNullPointer;
  // Cleared gains count as low, which holds early calls at mode 0 unless an onset is active.
  VecZero16_Dispatch.CallSlot(kSlot, state->gains, 6);
  state->mode = 0;
  state->previousFixedGain = 0;
  state->onset = 0;
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729PhaseDispersionInit(G729PhaseDispersionState* state) {
  return PhaseDispersionInitAt<kSlotGeneric>(state);
}

PrimitiveStatus G729PhaseDispersionStateSize(int32_t* size) {
  if (size == nullptr) return StatusNullPointer;
  *size = kStateBytes;
  return StatusOk;
}

G729_DISPATCH_ROW(G729PhaseDispersion, G729PhaseDispersion, PhaseDispersionAt<kSlotSse2>,
                  PhaseDispersionAt<kSlotSse3>, PhaseDispersionAt<kSlotSsse3>,
                  PhaseDispersionAt<kSlotSse41>, PhaseDispersionAt<kSlotAvx>);
G729_DISPATCH_ROW(G729PhaseDispersionInit, G729PhaseDispersionInit, PhaseDispersionInitAt<kSlotSse2>,
                  PhaseDispersionInitAt<kSlotSse3>, PhaseDispersionInitAt<kSlotSsse3>,
                  PhaseDispersionInitAt<kSlotSse41>, PhaseDispersionInitAt<kSlotAvx>);
G729_DISPATCH_ROW_SAME(G729PhaseDispersionStateSize, G729PhaseDispersionStateSize);

}  // namespace g729
