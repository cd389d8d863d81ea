/*
 * Decodes the pitch and code gain of a subframe for two codebook sets and records gains in the
 * phase-dispersion history. With indices, a body predicts from the predictor memory, combines that
 * with the codebook sums and then feeds the correction back into the memory; without them it
 * attenuates the gains the caller still holds from the previous subframe. The slots' decoder
 * instances differ only in the prediction they take from kGainPredictBuilds.
 */
#include "codec/g729/primitives/gain_decoder.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/gain_kernels.h"
#include "codec/g729/primitives/gain_decode_variants.h"
#include "codec/g729/primitives/tables_gain.h"

namespace g729 {

namespace {

// The bodies of every slot: the slot's gain prediction.
template <int32_t kSlot>
PrimitiveStatus DecodeGainAt(int32_t energy, G729GainPredictorMemory* memory,
                             const int16_t* indices, int16_t* gains) {
  if (memory == nullptr) return StatusNullPointer;
  if (gains == nullptr) return StatusNullPointer;
  if (indices == nullptr) {
    int16_t pitch = Wrap16((gains[0] * 29491) >> 15);
    if (pitch > 29491) pitch = 29491;
    gains[0] = pitch;
    gains[1] = Wrap16((gains[1] * 32111) >> 15);
    G729GainPredictorUpdateErased(memory);
    return StatusOk;
  }
  // Masking brings each index into 0..7 or 0..15, negative ones included (-8 & 7 is 0), so this
  // body needs no range status. The maps then turn the transmitted index into a codebook row.
  const int32_t a = G729GainIndexMapA[indices[0] & 7];
  const int32_t b = G729GainIndexMapB[indices[1] & 15];
  int16_t g0 = 0, e = 0;
  // The prediction has to read the memory before G729GainPredictorUpdate changes it below.
  kGainPredictBuilds[kSlot](memory, energy, &g0, &e);
  // The full sum goes to the memory, the halved one to the code gain: 1516 + 2005 = 3521 gives t =
  // 1760.
  const int32_t G = G729GainCodebookA[a][1] + G729GainCodebookB[b][1];
  const int32_t t = Wrap16(G >> 1);
  gains[0] = Wrap16(G729GainCodebookA[a][0] + G729GainCodebookB[b][0]);
  gains[1] = G729CodeGainQ1Truncated(t, g0, e);
  G729GainPredictorUpdate(memory, G);
  return StatusOk;
}

template <int32_t kSlot>
PrimitiveStatus DecodeGain2At(int32_t energy, int32_t factor, G729GainPredictorMemory* memory,
                              const int16_t* indices, int16_t* gains) {
  if (memory == nullptr) return StatusNullPointer;
  if (gains == nullptr) return StatusNullPointer;
  if (indices == nullptr) {
    // The low 16 bits are read as signed: 0x18000 becomes -32768 and turns a gain of 20000 into
    // -20000.
    const int32_t f = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(factor)));
    gains[0] = Wrap16((gains[0] * f) >> 15);
    gains[1] = Wrap16((gains[1] * f) >> 15);
    G729GainPredictorUpdateErased(memory);
    return StatusOk;
  }
  // Comes after the erasure branch, which has no indices to read, and before the memory or gains
  // are touched, so a refused call changes neither.
  if (indices[0] < 0 || indices[0] > 7 || indices[1] < 0 || indices[1] > 7) return StatusOutOfRange;
  const int32_t a = G729GainIndexMapA2[indices[0]];
  const int32_t b = G729GainIndexMapB2[indices[1]];
  int16_t g0 = 0, e = 0;
  kGainPredictBuilds[kSlot](memory, energy, &g0, &e);
  // Unlike in DecodeGainAt, the halved sum also goes to the memory: 0 + 4175 gives 2087.
  const int32_t G = (G729GainCodebookA2[a][1] + G729GainCodebookB2[b][1]) >> 1;
  const int32_t gc = ShrArith32(Wrap16(G) * g0, e + 12);
  gains[0] = Wrap16(G729GainCodebookA2[a][0] + G729GainCodebookB2[b][0]);
  gains[1] = static_cast<int16_t>(gc > kMax16 ? kMax16 : gc);
  G729GainPredictorUpdate(memory, G);
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729DecodeGain(int32_t energy, G729GainPredictorMemory* memory,
                               const int16_t* indices, int16_t* gains) {
  return DecodeGainAt<kSlotGeneric>(energy, memory, indices, gains);
}

PrimitiveStatus G729DecodeGain2(int32_t energy, int32_t factor, G729GainPredictorMemory* memory,
                                const int16_t* indices, int16_t* gains) {
  return DecodeGain2At<kSlotGeneric>(energy, factor, memory, indices, gains);
}

PrimitiveStatus G729UpdateGainHistory(int32_t pitchGain, int32_t codeGain,
                                      G729PhaseDispersionState* state) {
  if (state == nullptr) return StatusNullPointer;
  // Runs from the oldest place down so that each gain is copied before it is overwritten; counting
  // up would spread gains[0] over all six.
  for (int i = 5; i > 0; --i) state->gains[i] = state->gains[i - 1];
  state->gains[0] = Wrap16(pitchGain);
  state->mode = 2;
  state->previousFixedGain = Wrap16(codeGain);
  state->onset = 0;
  return StatusOk;
}

G729_DISPATCH_ROW(G729DecodeGain, G729DecodeGain, DecodeGainAt<kSlotSse2>, DecodeGainAt<kSlotSse3>,
                  DecodeGainAt<kSlotSsse3>, DecodeGainAt<kSlotSse41>, DecodeGainAt<kSlotAvx>);
G729_DISPATCH_ROW(G729DecodeGain2, G729DecodeGain2, DecodeGain2At<kSlotSse2>,
                  DecodeGain2At<kSlotSse3>, DecodeGain2At<kSlotSsse3>, DecodeGain2At<kSlotSse41>,
                  DecodeGain2At<kSlotAvx>);

// The SSE2 slot has a body of its own; the other five share the generic one.
G729_DISPATCH_ROW(G729UpdateGainHistory, G729UpdateGainHistory, G729UpdateGainHistory_SSE2,
                  G729UpdateGainHistory, G729UpdateGainHistory, G729UpdateGainHistory,
                  G729UpdateGainHistory);

}  // namespace g729
