/*
 * Turns one coded frame, or the news that none arrived, into 80 PCM samples. G729DecodeFrame
 * checks the state, takes a per-frame work area from scratch and hands over to DecodeAnnexA. There
 * Unpack sorts the frame into speech or comfort noise, the matching routine fills the excitation
 * and synthesis buffers, and a post-filter and the high-pass filter produce the output. Whatever
 * the next frame needs stays in G729DecoderState, so frames must be decoded in order, after
 * G729DecoderInit.
 */
#include "codec/g729/decoder.h"

#include <cstring>

#include "codec/g729/basic_ops.h"
#include "codec/g729/bitstream.h"
#include "codec/g729/cng_excitation.h"
#include "codec/g729/decoder_full.h"
#include "codec/g729/dtx.h"
#include "codec/g729/encoder.h"
#include "codec/g729/primitives/adaptive_codebook.h"
#include "codec/g729/primitives/fixed_codebook_search.h"
#include "codec/g729/primitives/gain_decoder.h"
#include "codec/g729/primitives/phase_dispersion.h"
#include "codec/g729/primitives/postfilter.h"
#include "codec/g729/primitives/weighted_sums.h"
#include "codec/g729/primitives/wide_synthesis.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {

namespace {

constexpr int32_t kFrame = 80;
constexpr int32_t kSubframe = 40;
constexpr int32_t kOrder = 10;
constexpr int32_t kCoeffs = 11;
// The excitation buffer holds 154 past samples followed by the 80 of the current frame, so sample
// 0 of the frame sits at exc + 154.
constexpr int32_t kExcHistory = 154;
constexpr int32_t kExcLength = kExcHistory + kFrame;
constexpr int32_t kPitchMax = 143;
// Limits of the pitch sharpening gain in Q14: 3277 is about 0.2 and 13017 about 0.794.
constexpr int16_t kSharpMin = 3277;
constexpr int16_t kSharpMax = 13017;
constexpr int16_t kInitSeed = 11111;
// The two weights add up to 32768, 1.0 in Q15, so a steady gain is neither raised nor lowered by
// the smoothing.
constexpr int16_t kGainSmoothOld = 28672;
constexpr int16_t kGainSmoothNew = 4096;

constexpr int16_t kLspStart[kOrder] = {30000, 26000, 21000, 15000, 8000,
                                       0,     -8000, -15000, -21000, -26000};
constexpr int16_t kSidLspStart[kOrder] = {31441, 27566, 21458, 13612, 4663,
                                          -4663, -13612, -21458, -27566, -31441};
// gamma^i for the post-filter's numerator (0.55) and denominator (0.7), Q15.
constexpr int16_t kGamma55[kCoeffs] = {32767, 18022, 9912, 5451, 2998, 1649,
                                       907,   499,   274,  151,  83};
constexpr int16_t kGamma70[kCoeffs] = {32767, 22938, 16057, 11240, 7868, 5508,
                                       3856,  2699,  1889,  1322,  925};

// Values that live for one frame only. Each field is written before it is read within the frame,
// so nothing may be expected to survive here until the next call.
struct DecoderWork {
  int16_t lsf[kOrder];
  int16_t lsp[kOrder];
  int16_t mid[kOrder];
  int16_t aq[2 * kCoeffs];
  int64_t wide[2 * kCoeffs];  // the same two filters in Q24, for the synthesis
  int16_t code[kSubframe];
  int16_t coef[2 * kCoeffs];  // A(z/0.55) then A(z/0.7)
  int16_t out[kFrame];
  int16_t t2[2];              // integer pitch delay of each subframe
};

// Adds fixed amounts to two sizes asked of the primitives. It is not derived from
// sizeof(G729DecoderState), so a new field in the state does not change the result.
int32_t ReportedStateSize() {
  int32_t highPass = 0;
  G729HighPassStateSize_Dispatch(&highPass);
  int32_t phaseDispersion = 0;
  G729PhaseDispersionStateSize_Dispatch(&phaseDispersion);
  return highPass + 1940 + 2 * 100 + phaseDispersion + 128;
}

// The two subframes' filters of the frame, Q12 for the post-filter and Q24
// for the synthesis, from the interpolated and the frame's LSP.
void FrameFilters(const int16_t* mid, const int16_t* lsp, DecoderWork* w) {
  G729LspToLpc_Dispatch(mid, w->aq);
  G729LspToLpc_Dispatch(lsp, w->aq + kCoeffs);
  G729LspToLpcWide(mid, w->wide);
  G729LspToLpcWide(lsp, w->wide + kCoeffs);
}

// Synthesis of one subframe through 1/A(z) with the wide coefficients; on
// overflow the whole excitation buffer is scaled down by 4 and the subframe
// filtered again from the same memory.
void Synthesize(G729DecoderState* st, const int64_t* a, int32_t s) {
  int16_t* out = st->synth + kOrder + s;
  // The filter memory is the ten samples just before the subframe: for s = 0 the tail of the
  // previous frame kept at the front of synth, for s = 40 samples 30 to 39 of this frame.
  const int16_t* memory = st->synth + s;
  if (G729SynthesisFilterWideInSlot(a, st->exc + kExcHistory + s, out, memory)) {
    // The history is scaled along with the current frame because later adaptive vectors are built
    // from it; scaling only the subframe would leave a step in level between the two.
    VecShiftRight16InPlace_Dispatch(2, st->exc, kExcLength);
    G729SynthesisFilterWideInSlot(a, st->exc + kExcHistory + s, out, memory);
  }
}

// Sets kind and erased, which steer the rest of the frame, and refreshes params only when the
// frame carries data.
void Unpack(G729DecoderState* st, const uint8_t* bitstream, int32_t frameType) {
  switch (frameType) {
    case kFrame8k: {
      G729UnpackSpeech(bitstream, st->params);
      st->kind = kDecodedSpeech;
      st->erased = 0;
      const int16_t parity = G729PitchParity(st->params[2]);
      // Word 3 is the received parity bit. An odd sum marks the first pitch index as damaged, and
      // DecodeSpeech then falls back to the stored delay for the first subframe.
      st->badPitch = static_cast<int16_t>((parity + st->params[3]) & 1);
      break;
    }
    case kFrameSid:
    case 5:
      G729UnpackSid(bitstream, st->params);
      st->kind = kDecodedSid;
      st->erased = 0;
      break;
    case kFrameNoTransmission:
      st->kind = kDecodedNothing;
      st->erased = 0;
      break;
    case kFrameErased:
      st->erased = 1;
      // An erased frame continues what came before it: speech is concealed as speech, while a loss
      // after SID or silence yields more comfort noise. Since prevKind takes over this kind, a run
      // of losses keeps the same choice.
      st->kind = st->prevKind == kDecodedSpeech ? kDecodedSpeech : kDecodedNothing;
      break;
    default:
      break;  // the previous frame's parameters are decoded again
  }
}

// Decodes the LSP once per frame, then builds each subframe's excitation from the adaptive and
// fixed codes and filters it. The second subframe depends on the delay, sharpening gain,
// excitation and synthesis left by the first.
void DecodeSpeech(G729DecoderState* st, DecoderWork* w) {
  const bool erased = st->erased != 0;
  // Restarting the noise generator here makes the comfort noise after any speech frame begin from
  // the same seed.
  st->seed = kInitSeed;
  st->cngFrames = 0;

  // LSP of the frame and the interpolated filters.
  if (!erased) {
    const G729LspIndices indices = G729LspIndicesFromWords(st->params);
    G729DecodeLsf_Dispatch(&indices, &st->lsfHistory, w->lsf);
    st->lspSwitch = indices.predictor;
    VecCopy16_Dispatch(w->lsf, st->prevLsf, kOrder);
  } else {
    // The LSF of the last received speech frame is reused, with the predictor choice remembered
    // from that frame.
    VecCopy16_Dispatch(st->prevLsf, w->lsf, kOrder);
    G729LspResidual_Dispatch(st->lspSwitch, &st->lsfHistory, w->lsf);
  }
  G729LsfToLspRoundedInSlot(w->lsf, w->lsp);
  // Must run before prevLsp is overwritten below, as the first subframe's filter lies between the
  // old and the new LSP.
  G729InterpolateLsp_Dispatch(st->prevLsp, w->lsp, w->mid, kOrder);
  FrameFilters(w->mid, w->lsp, w);
  VecCopy16_Dispatch(w->lsp, st->prevLsp, kOrder);

  int32_t t0 = st->prevT0;
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t s = k * kSubframe;
    // The first subframe uses words 2 to 6 and the second 7 to 10. The first has an extra parity
    // word after the pitch index, which is why the later offsets from p differ by one.
    const int16_t* p = st->params + (k == 0 ? 2 : 7);  // pitch index of the subframe
    // Pitch delay.
    int32_t frac = 0;
    // Parity covers only the first pitch index, so the second one is still decoded after a parity
    // failure, relative to the substituted delay.
    const bool goodPitch = !erased && (k == 1 || st->badPitch == 0);
    if (goodPitch) {
      if (k == 0) {
        G729DecodePitchIndexFirst(p[0], &t0, &frac);
      } else {
        G729DecodePitchIndexSecond(p[0], t0, &t0, &frac);
      }
      st->prevT0 = static_cast<int16_t>(t0);
    } else {
      t0 = st->prevT0;
      frac = 0;
      // Each substituted delay makes the stored one grow by a sample, up to 143. With prevT0 at
      // 60, an erased frame uses 60 and 61 and leaves 62.
      st->prevT0 = static_cast<int16_t>(st->prevT0 + 1 > kPitchMax ? kPitchMax : st->prevT0 + 1);
    }
    w->t2[k] = static_cast<int16_t>(t0);

    const G729PitchDelay delay{static_cast<int16_t>(t0), static_cast<int16_t>(frac)};
    G729DecodeAdaptiveVector_Dispatch(&delay, st->exc + s);

    // Fixed code: four pulses of +8191 or -8192 (plus or minus one in Q13;
    // the encoder's excitation takes +8192, each side in the form that agrees
    // better with the recorded streams).
    int16_t positions, signs;
    if (erased) {
      // Positions take 13 random bits and signs 4. Both draws advance the same seed, so swapping
      // them changes the concealed output.
      positions = static_cast<int16_t>(G729NoiseRandom(&st->seedErasure) & 0x1FFF);
      signs = static_cast<int16_t>(G729NoiseRandom(&st->seedErasure) & 0x000F);
    } else {
      positions = p[k == 0 ? 2 : 1];
      signs = p[k == 0 ? 3 : 2];
    }
    int32_t pos[4];
    G729DecodePulsePositions(positions, pos);
    for (int32_t i = 0; i < kSubframe; ++i) w->code[i] = 0;
    for (int j = 0; j < 4; ++j) {
      // A position outside the subframe is dropped rather than written past the code buffer.
      if (pos[j] >= 0 && pos[j] < kSubframe) {
        // Bit j of signs belongs to pulse j: signs = 5 makes pulses 0 and 2 positive, 1 and 3
        // negative.
        w->code[pos[j]] = static_cast<int16_t>(((signs >> j) & 1) ? 8191 : -8192);
      }
    }
    // Uses the gain of the previous subframe; st->sharp is renewed only after this subframe's
    // gains are known.
    G729SharpenSubframe(st->sharp, t0, w->code);

    // Gains.
    int32_t energy = 0;
    // Measured after sharpening, because the gain decoder needs the energy of the code as it will
    // be used.
    VecDotProduct16_Dispatch(w->code, w->code, kSubframe, &energy, 0);
    const int16_t gainIndex = p[k == 0 ? 4 : 3];
    // Bits 4 to 6 give the first index and the low four bits the second: 0x5A splits into 5 and
    // 10.
    const int16_t indices[2] = {static_cast<int16_t>((gainIndex >> 4) & 7),
                                static_cast<int16_t>(gainIndex & 15)};
    // A null pointer in place of the indices tells the gain decoder that the subframe was erased.
    G729DecodeGain_Dispatch(energy, &st->gainMemory, erased ? nullptr : indices, st->gains);
    const int16_t gp = st->gains[0];
    const int16_t gc = st->gains[1];
    st->sharp = gp > kSharpMax ? kSharpMax : (gp < kSharpMin ? kSharpMin : gp);

    int16_t* excSub = st->exc + kExcHistory + s;
    // excSub holds the adaptive vector on entry and the full excitation afterwards. Pitch gain in
    // Q14, and code gain in Q1 times code in Q13, both come out at the excitation's own scale
    // after the shift by 14.
    G729WeightedSumRound_Dispatch(excSub, gp, w->code, gc, excSub, kSubframe, 14);
    Synthesize(st, w->wide + k * kCoeffs, s);
  }
}

// Produces a frame of noise from a gain and an LSP set that stay in the state, so frames without
// data can go on using the last SID description.
void DecodeComfortNoise(G729DecoderState* st, DecoderWork* w) {
  const bool afterSpeech = st->prevKind == kDecodedSpeech;
  if (st->kind == kDecodedSid) {
    // The masks on the SID words keep the indices within their bit widths, here 0 to 31 for the
    // gain table.
    st->sidGain = G729SidGainTable[st->params[3] & 31];
    G729SidLsfIndices indices;
    indices.predictor = static_cast<int16_t>(st->params[0] & 1);
    indices.first = static_cast<int16_t>(st->params[1] & 31);
    indices.second = static_cast<int16_t>(st->params[2] & 15);
    G729DecodeSidLsf_Dispatch(&indices, &st->lsfHistory, w->lsf);
    G729LsfToLspRoundedInSlot(w->lsf, st->sidLsp);
  } else if (afterSpeech) {
    // The first SID frame was not received: estimate its gain from the
    // energy of the last speech frame, quantised as the encoder would.
    int16_t energyDb = 0;
    const int16_t index = G729QuantizeSidGain(&st->frameEnergy, &st->frameEnergyExp, 0, &energyDb);
    st->sidGain = G729SidGainTable[index];
  }
  if (afterSpeech) {
    // The first noise frame after speech takes the target gain at once, as curGain may still date
    // from an earlier pause.
    st->curGain = st->sidGain;
  } else {
    // Moves an eighth of the way to the target: from 800 towards 1600 gives 700 + 200 = 900.
    st->curGain = AddSat16(MultRoundQ15(st->curGain, kGainSmoothOld),
                           MultRoundQ15(st->sidGain, kGainSmoothNew));
  }
  G729ComfortNoiseFrame(st->curGain, st->exc, &st->seed, nullptr);

  G729InterpolateLsp_Dispatch(st->prevLsp, st->sidLsp, w->mid, kOrder);
  FrameFilters(w->mid, st->sidLsp, w);
  VecCopy16_Dispatch(st->sidLsp, st->prevLsp, kOrder);
  for (int32_t k = 0; k < 2; ++k) {
    Synthesize(st, w->wide + k * kCoeffs, k * kSubframe);
    w->t2[k] = st->prevT0;
  }
  // The next speech frame starts with the weakest sharpening, since no pitch gain was decoded
  // here.
  st->sharp = kSharpMin;
  st->cngFrames = AddSat16(st->cngFrames, 1);
}

// Adaptive post-filter of one subframe (in w->out at offset s).
void PostFilter(G729DecoderState* st, DecoderWork* w, int32_t k) {
  const int32_t s = k * kSubframe;
  const int16_t* aq = w->aq + k * kCoeffs;
  // The weights start at 32767 rather than 1.0, but rounding keeps a leading Q12 coefficient of
  // 4096 at 4096.
  G729MulRound_Dispatch(aq, kGamma55, w->coef, kCoeffs, 15);
  G729MulRound_Dispatch(aq, kGamma70, w->coef + kCoeffs, kCoeffs, 15);
  const int16_t* syn = st->synth + kOrder + s;
  int16_t* filtered = st->tilt + 1;
  G729LongTermPostFilterReduced_Dispatch(w->t2[k], syn, w->coef, st->res2, filtered);
  // Keeps the newest 143 residual samples, elements 51 to 193, as history for the next subframe.
  // Source and target overlap, hence a move and not a copy.
  VecMove16_Dispatch(st->res2 + 11 + kSubframe, st->res2 + 11, 143);
  G729ShortTermPostFilterReduced_Dispatch(w->coef, filtered);
  G729SynthesisFilter_Dispatch(w->coef + kCoeffs, filtered, w->out + s, kSubframe, 12,
                               st->postMemory);
  // Saved before the gain control gets the samples, so the recursive filter continues from its own
  // unscaled output.
  VecCopy16_Dispatch(w->out + s + kSubframe - kOrder, st->postMemory, kOrder);
  G729PostFilterAgcEnergy_Dispatch(syn, w->out + s, &st->agcGain);
}

int32_t DecodeAnnexA(G729DecoderState* st, const uint8_t* bitstream, int32_t frameType,
                     int16_t* pcm, DecoderWork* w) {
  Unpack(st, bitstream, frameType);
  if (st->kind == kDecodedSpeech) {
    DecodeSpeech(st, w);
  } else {
    DecodeComfortNoise(st, w);
  }

  // Excitation energy of a received frame, for the gain of a later
  // untransmitted frame.
  if (st->erased == 0) {
    int32_t energy = 0;
    VecDotProduct16_Dispatch(st->exc + kExcHistory, st->exc + kExcHistory, kFrame, &energy, -1);
    // Energy is kept as mantissa times 2^(16 - n): 65536 has n = 14, giving mantissa 16384 and
    // exponent 2.
    const int16_t n = Norm32(energy);
    st->frameEnergy = RoundTo16(ShlSat32(energy, n));
    st->frameEnergyExp = static_cast<int16_t>(16 - n);
  }
  // Updated only after decoding, because DecodeComfortNoise reads the previous frame's kind from
  // it.
  st->prevKind = st->kind;
  // The newest 154 samples become the history. The energy above must be taken first, while the
  // frame still lies behind the old history.
  VecMove16_Dispatch(st->exc + kFrame, st->exc, kExcHistory);

  if (st->postFilterOn != 0 && st->header.word2 == kCodecModeFull) {
    G729PostFilterFull(st, w->aq, w->t2[0], 0, w->out);
    G729PostFilterFull(st, w->aq + kCoeffs, w->t2[1], 1, w->out);
  } else if (st->postFilterOn != 0) {
    PostFilter(st, w, 0);
    PostFilter(st, w, 1);
  } else {
    // The synthesis as it is: the post-processing filter doubles it, as it
    // does the post-filter's output.
    VecCopy16_Dispatch(st->synth + kOrder, w->out, kFrame);
  }
  VecMove16_Dispatch(st->synth + kFrame, st->synth, kOrder);
  G729HighPassFilter_Dispatch(w->out, kFrame, 13, &st->postProcess);
  VecCopy16_Dispatch(w->out, pcm, kFrame);
  return 0;
}

}  // namespace

// Accepts modes 0 to 4, including those G729DecoderInit refuses. The mode is checked first, so a
// bad mode is reported even when out is null.
int32_t G729DecoderStateSize(int32_t mode, int32_t* out) {
  if (mode < 0 || mode > 4) return kCodecBadMarker;
  if (out == nullptr) return kCodecNullBuffer;
  *out = ReportedStateSize();
  return 0;
}

int32_t G729DecoderInit(G729DecoderState* st, int32_t mode) {
  if (st == nullptr) return kCodecNullBuffer;
  if (mode < 0 || mode > 4) return kCodecBadMarker;
  // The multi-rate modes are not decoded: they are refused here, before the
  // state changes, rather than at every frame.
  if (mode != kCodecModeAnnexA && mode != kCodecModeFull) return kCodecFailed;
  // The scratch binding is carried across the memset; everything else in the state starts from
  // zero.
  const G729Scratch scratch = st->header.scratch;
  std::memset(static_cast<void*>(st), 0, sizeof(*st));
  st->header.scratch = scratch;
  st->header.stateSize = ReportedStateSize();
  st->header.marker = kDecoderMarker;
  st->header.word2 = mode;
  st->header.word3 = mode;
  G729LsfPredictorMemoryReset(&st->lsfHistory);
  for (int32_t i = 0; i < kOrder; ++i) {
    st->prevLsp[i] = kLspStart[i];
    st->sidLsp[i] = kSidLspStart[i];
    st->prevLsf[i] = G729LsfStartVector[i];
  }
  st->kind = kDecodedSpeech;
  // Starting as if speech had come before means a lost first frame is concealed as speech, from
  // the start values of the LSF and delay set here.
  st->prevKind = kDecodedSpeech;
  st->prevT0 = 60;
  st->sharp = kSharpMin;
  for (auto& g : st->gainMemory.value) g = kG729GainPredictorStart;
  st->seedErasure = 21845;
  st->seed = kInitSeed;
  // Both start values are 1.0, in Q14 for the full mode and Q12 for the other.
  st->agcGain = mode == kCodecModeFull ? kFullPostFilterGainStart : 4096;
  st->postFilterOn = 1;
  st->frameEnergy = 0;
  st->frameEnergyExp = 1;
  G729HighPassInit_Dispatch(kG729PostProcessCoefficients, &st->postProcess);
  return 0;
}

int32_t G729DecodeFrame(G729DecoderState* st, const uint8_t* bitstream, int32_t frameType,
                        int16_t* pcm) {
  // A bitstream pointer is required even for erased or untransmitted frames, although Unpack does
  // not read it then.
  if (st == nullptr || bitstream == nullptr || pcm == nullptr) return kCodecNullBuffer;
  if (st->header.stateSize <= 0) return kCodecBadState;
  if (st->header.marker != kDecoderMarker) return kCodecBadMarker;
  // Annex A and full-complexity frames are decoded; a state of another
  // coding mode is refused.
  if (st->header.word2 != kCodecModeAnnexA && st->header.word2 != kCodecModeFull) {
    return kCodecFailed;
  }
  G729Scratch* scratch = &st->header.scratch;
  // The work area is taken from a freshly reset scratch and given back by the second reset, so no
  // pointer into it may outlive the call.
  ScratchReset(scratch);
  DecoderWork* work = ScratchTake<DecoderWork>(scratch);
  if (work == nullptr) return kCodecBadState;
  const int32_t status = DecodeAnnexA(st, bitstream, frameType, pcm, work);
  ScratchReset(scratch);
  return status;
}

}  // namespace g729
