/*
 * Turns 80-sample frames into G.729 speech parameters, comfort-noise frames or no output, with the
 * history between frames kept in the caller's G729EncoderState. G729EncodeFrame checks the state
 * and takes work arrays from scratch; EncodeAnnexA then runs the LPC analysis and voice decision,
 * and either codes noise, hands a full-complexity frame to G729EncodeSpeechFull, or searches both
 * subframes itself. Both speech paths meet in G729CodeSubframe, which picks pulses and gains and
 * rebuilds the excitation that later pitch searches use. G729EncoderInit must succeed before the
 * first frame. A thread-local pointer lets G729EncodeFrameHeld substitute recorded decisions while
 * the same code runs.
 */
#include "codec/g729/encoder.h"

#include <cstring>

#include "codec/g729/basic_ops.h"
#include "codec/g729/bitstream.h"
#include "codec/g729/encoder_full.h"
#include "codec/g729/kernels/gain_kernels.h"
#include "codec/g729/primitives/adaptive_codebook.h"
#include "codec/g729/primitives/codebook_correlation.h"
#include "codec/g729/primitives/fixed_codebook_search.h"
#include "codec/g729/primitives/gain_quantizer.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/pitch_search.h"
#include "codec/g729/primitives/tables_gain.h"
#include "codec/g729/primitives/weighted_sums.h"
#include "codec/g729/tables_lpc.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {

namespace {

constexpr int32_t kFrame = 80;
constexpr int32_t kSubframe = 40;
constexpr int32_t kOrder = 10;
constexpr int32_t kCoeffs = 11;
constexpr int32_t kWindow = 240;
constexpr int32_t kFrameStart = 120;  // first sample of the analysed frame in the speech buffer
constexpr int32_t kPitchMax = 143;
constexpr int32_t kExcHistory = 154;
// Bounds of st->sharp in Q14: 3277 is 0.2 and 13017 is about 0.794.
constexpr int16_t kSharpMin = 3277;
constexpr int16_t kSharpMax = 13017;
constexpr int16_t kTamingClip = 15564;  // 0.95 in Q14
constexpr int16_t kInitSeed = 11111;

// gamma^i, gamma = 0.75, Q15: coefficients of the perceptual weighting.
constexpr int16_t kGamma75[kCoeffs] = {32767, 24576, 18432, 13824, 10368, 7776,
                                       5832,  4374,  3281,  2461,  1846};
// Transmitted codes of the gain codebook rows.
constexpr int16_t kGainCodeA[8] = {5, 1, 4, 7, 3, 0, 6, 2};
constexpr int16_t kGainCodeB[16] = {4, 6, 0, 2, 12, 14, 8, 10, 15, 11, 9, 13, 7, 3, 1, 5};

// The recorded stream and the tally of a G729EncodeFrameHeld call, for the
// decisions of that call only (null otherwise).
struct HeldRun {
  const int16_t* recorded;  // the 11 speech parameters of the frame
  G729HeldTally* tally;
};
// Being thread-local, a held run on one thread leaves encoders on other threads unaffected.
thread_local const HeldRun* tlsHeld = nullptr;

// Counts decision `param` (params[param + 1]) against the recorded one; true
// when they differ, and the caller then continues with the recorded one.
bool HeldDiffers(int32_t param, int16_t ours) {
  // param counts from 0 as in the recorded frame, one below the index in params, whose entry 0 is
  // the frame kind. tlsHeld is dereferenced unchecked, so callers test it first.
  const bool same = ours == tlsHeld->recorded[param];
  ++tlsHeld->tally->total[param];
  if (same) ++tlsHeld->tally->agree[param];
  return !same;
}

// Strictly descending start values that G729EncoderInit copies into both the unquantised and the
// quantised LSP history.
constexpr int16_t kLspStart[kOrder] = {30000, 26000, 21000, 15000, 8000,
                                       0,     -8000, -15000, -21000, -26000};

// Work arrays of one frame, taken from the scratch bank.
struct EncoderWork {
  int16_t windowed[kWindow];
  // Lags 0 to 12: the order-10 filter needs 11 of them, voice-activity detection asks for two
  // more.
  int32_t r[13];
  int16_t lpc[kCoeffs];
  int16_t lsp[kOrder];
  int16_t lspq[kOrder];
  int16_t lsf[kOrder];
  int16_t mid[kOrder];
  // Two filters of 11 coefficients, subframe 0 at index 0 and subframe 1 at index 11; ap is laid
  // out the same way.
  int16_t aq[2 * kCoeffs];
  int16_t ap[2 * kCoeffs];
  int16_t ap1[kCoeffs];
  int16_t h[kSubframe];
  int16_t x[kSubframe];
  int16_t x2[kSubframe];
  int16_t y1[kSubframe];
  int16_t y2[kSubframe];
  int16_t code[kSubframe];
  int16_t v[kSubframe];
  int16_t dn[kSubframe];
  int16_t rh[kCoeffs];
  G729CorrelationMatrix rr;
};

// Adds fixed amounts totalling 4392 bytes to the high-pass state size obtained at run time. The
// sum does not follow sizeof(G729EncoderState), so a new field there does not change it.
int32_t ReportedStateSize() {
  int32_t highPass = 0;
  G729HighPassStateSize_Dispatch(&highPass);
  return highPass + 3040 + 2 * 100 + 1024 + 128;
}

// Ap1 = Ap(z) (1 - 0.7 z^-1).
void WeightingPreEmphasis(const int16_t* ap, int16_t* ap1) {
  // Zero memory makes ap1[0] equal ap[0]. Only 11 coefficients of the product are kept, so the
  // result still fits the order-10 synthesis filter. 22938 is 0.7 in Q15.
  int16_t memory = 0;
  G729PreEmphasis_Dispatch(22938, ap, ap1, kCoeffs, &memory);
}

// Ages the three histories by one frame: speech keeps 160 samples, wsp 143 and exc 154. Source and
// destination overlap, hence moves rather than copies. It has to run once at the end of each coded
// frame, speech or noise, after the last use of the current samples.
void ShiftBuffers(G729EncoderState* st) {
  VecMove16_Dispatch(st->speech + kFrame, st->speech, kWindow - kFrame);
  VecMove16_Dispatch(st->wsp + kFrame, st->wsp, kPitchMax);
  VecMove16_Dispatch(st->exc + kFrame, st->exc, kExcHistory);
}

// Weighted speech and target-filter memory of an inactive frame, from the
// comfort-noise excitation, so that the next speech frame starts in step
// with the decoder.
void UpdateInactiveMemories(G729EncoderState* st, EncoderWork* w) {
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t s = k * kSubframe;
    const int16_t* aq = w->aq + k * kCoeffs;
    int16_t* ap = w->ap;
    G729ResidualFilter_Dispatch(st->speech + kFrameStart + s, aq, w->x);
    G729MulRound_Dispatch(aq, kGamma75, ap, kCoeffs, 15);
    WeightingPreEmphasis(ap, w->ap1);
    G729SynthesisFilter_Dispatch(w->ap1, w->x, st->wsp + kPitchMax + s, kSubframe, 12,
                                 st->weightMemory);
    // The last 10 outputs become the filter memory, so the next subframe continues the recursion
    // without a break.
    VecCopy16_Dispatch(st->wsp + kPitchMax + s + kSubframe - kOrder, st->weightMemory, kOrder);
    VecSub16_Dispatch(w->x, st->exc + kExcHistory + s, w->x, kSubframe);  // exc - residual
    // x holds the difference between residual and comfort-noise excitation; filtered through 1/Ap
    // it is the weighted coding error, whose tail the next target computation starts from.
    G729SynthesisFilterInPlace_Dispatch(ap, w->x, kSubframe, 12, st->targetMemory);
    VecCopy16_Dispatch(w->x + kSubframe - kOrder, st->targetMemory, kOrder);
  }
}

void PushDecision(G729VadState* vad, int16_t decision) {
  vad->pastDecision2 = vad->pastDecision;
  vad->pastDecision = decision;
}

// A held pitch decision: the recorded delay of subframe k and its adaptive
// vector (written at excSub + 154 and copied to v) replace ours.
void HoldPitch(int32_t k, int16_t t0First, G729PitchDelay* delay, int16_t* excSub, int16_t* v) {
  // Our indices go to a local array and a copy of t0First, because storing them for subframe 0
  // would overwrite the caller's values before the held delay is known.
  int16_t ours[12];
  int16_t first = t0First;
  G729StorePitchIndices(k, delay->lag, delay->frac, &first, ours);
  const int32_t param = k == 0 ? 2 : 7;
  if (!HeldDiffers(param, ours[param + 1])) return;
  int32_t t0 = 0;
  int32_t frac = 0;
  if (k == 0) {
    G729DecodePitchIndexFirst(tlsHeld->recorded[param], &t0, &frac);
  } else {
    G729DecodePitchIndexSecond(tlsHeld->recorded[param], t0First, &t0, &frac);
  }
  delay->lag = static_cast<int16_t>(t0);
  delay->frac = static_cast<int16_t>(frac);
  // The adaptive vector must be rebuilt for the recorded delay, since the gain search reads v and
  // the final excitation is formed from excSub + 154.
  G729DecodeAdaptiveVector_Dispatch(delay, excSub);
  VecCopy16_Dispatch(excSub + kExcHistory, v, kSubframe);
}

// Runs one frame for both codec modes, despite its name; the mode in header.word3 selects the LSP
// conversion and the subframe coder. New samples enter at speech[160..239] while the coded frame
// is 120..199, so the output lags the input by 40 samples of look-ahead.
int32_t EncodeAnnexA(G729EncoderState* st, const int16_t* samples, uint8_t* bitstream,
                     int32_t* frameType, EncoderWork* w) {
  st->rateMode = st->header.word3;
  VecCopy16_Dispatch(samples, st->speech + kWindow - kFrame, kFrame);
  G729HighPassFilter_Dispatch(st->speech + kWindow - kFrame, kFrame, 12, &st->highPass);

  // LPC analysis.
  const bool vadOn = st->header.word2 == 1;
  const int32_t lags = vadOn ? 13 : 11;
  G729MulRound_Dispatch(st->speech, G729AnalysisWindow, w->windowed, kWindow, 15);
  int32_t expR0 = 1;
  int32_t norm = 0;
  // On overflow the windowed samples are shifted right by 2, which divides the energy by 16, so
  // the exponent rises by 4. With one retry and a norm of 3, expR0 ends as 1 + 4 - 3 = 2.
  for (int guard = 0; guard < 8; ++guard) {
    if (G729Autocorrelation_Dispatch(w->windowed, kWindow, w->r, lags, &norm) != StatusOverflow) {
      break;
    }
    VecShiftRight16InPlace_Dispatch(2, w->windowed, kWindow);
    expR0 += 4;
  }
  expR0 -= norm;
  // The comfort-noise statistics take the autocorrelation before the lag window, which changes r
  // in place from lag 1 on, so this copy has to come first.
  for (int32_t i = 0; i < kCoeffs; ++i) w->rh[i] = SplitHigh(w->r[i]);
  G729LagWindow_Dispatch(w->r + 1, lags - 1);
  int16_t rc[2] = {0, 0};
  int16_t err = 0;
  // A failed recursion falls back on the last good filter and reflection coefficients; a
  // successful one replaces them.
  if (G729LevinsonDurbin10_Dispatch(w->r, w->lpc, rc, &err) == StatusOk) {
    VecCopy16_Dispatch(w->lpc, st->prevLpc, kCoeffs);
    st->prevRc[0] = rc[0];
    st->prevRc[1] = rc[1];
  } else {
    VecCopy16_Dispatch(st->prevLpc, w->lpc, kCoeffs);
    rc[0] = st->prevRc[0];
    rc[1] = st->prevRc[1];
  }
  const bool full = st->header.word3 == kCodecModeFull;
  if (full) {
    G729LpcToLsp_Dispatch(w->lpc, st->prevLsp, w->lsp);
  } else {
    G729LpcToLspReduced_Dispatch(w->lpc, st->prevLsp, w->lsp);
  }

  // Voice activity; an inactive frame is handled by the transmission part.
  if (vadOn) {
    G729LspToLsfNormalized_Dispatch(w->lsp, w->lsf);
    const int16_t decision = G729VoiceActivity(&st->vad, w->r, expR0, w->lsf, rc[1], st->speech);
    // Called for speech and noise frames alike, so the noise statistics are already current when a
    // pause begins.
    G729UpdateCng(&st->dtx, w->rh, expR0, decision);
    if (decision == kVadNoise) {
      int16_t* params = st->params;
      // This call needs the decision of the previous frame, so PushDecision must come after it. It
      // also works on the quantised LSP, LSF history, seed and taming state that speech frames
      // share.
      G729EncodeSid(&st->dtx, st->exc, st->vad.pastDecision, st->prevLspQ, w->aq, params,
                    &st->lsfHistory, st->prevLpc, &st->seed, &st->taming);
      PushDecision(&st->vad, kVadNoise);
      if (full) {
        G729UpdateInactiveFull(st, w->aq);
      } else {
        UpdateInactiveMemories(st, w);
      }
      // Speech after a pause starts with the smallest sharpening rather than a pitch gain from
      // before it.
      st->sharp = kSharpMin;
      ShiftBuffers(st);
      if (params[0] == kFrameKindSid) {
        G729PackSid(params + 1, bitstream);
        *frameType = kFrameSid;
      } else {
        *frameType = kFrameNoTransmission;
      }
      return 0;
    }
  }

  // Active frame.
  int16_t* params = st->params;
  params[0] = 1;
  // Each speech frame restarts the noise generator, so a following pause begins from the same seed
  // whatever came before.
  st->seed = kInitSeed;
  PushDecision(&st->vad, kVadVoice);

  // The quantiser advances this predictor history. A held run that changes the indices must
  // restore it and advance it with the recorded ones instead.
  const G729LsfPredictorMemory lsfHistoryBefore = st->lsfHistory;
  G729QuantizeLsp_Dispatch(w->lsp, &st->lsfHistory, w->lspq, params + 1);
  if (tlsHeld != nullptr) {
    const bool first = HeldDiffers(0, params[1]);
    // HeldDiffers stands left of the || so that the second index is counted even when the first
    // already differs.
    if (HeldDiffers(1, params[2]) || first) {
      params[1] = tlsHeld->recorded[0];
      params[2] = tlsHeld->recorded[1];
      const G729LspIndices recorded = G729LspIndicesFromWords(params + 1);
      st->lsfHistory = lsfHistoryBefore;
      int16_t lsfq[kOrder];
      G729DecodeLsf_Dispatch(&recorded, &st->lsfHistory, lsfq);
      G729LsfToLspRoundedInSlot(lsfq, w->lspq);
    }
  }
  // Subframe 0 uses LSPs interpolated from the previous frame and subframe 1 the new ones, so
  // prevLspQ may be overwritten only after this.
  G729InterpolateLsp_Dispatch(st->prevLspQ, w->lspq, w->mid, kOrder);
  G729LspToLpc_Dispatch(w->mid, w->aq);
  G729LspToLpc_Dispatch(w->lspq, w->aq + kCoeffs);
  if (full) {
    // Only the quantised LSP is saved here; G729EncodeSpeechFull still needs the old prevLsp for
    // its own interpolation and updates it itself.
    VecCopy16_Dispatch(w->lspq, st->prevLspQ, kOrder);
    G729EncodeSpeechFull(st, w->lsp, w->aq, rc, params);
    ShiftBuffers(st);
    G729PackSpeech(params + 1, bitstream);
    *frameType = kFrame8k;
    return 0;
  }
  G729MulRound_Dispatch(w->aq, kGamma75, w->ap, kCoeffs, 15);
  G729MulRound_Dispatch(w->aq + kCoeffs, kGamma75, w->ap + kCoeffs, kCoeffs, 15);
  VecCopy16_Dispatch(w->lsp, st->prevLsp, kOrder);
  VecCopy16_Dispatch(w->lspq, st->prevLspQ, kOrder);

  // Residual, weighted speech and open-loop pitch.
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t s = k * kSubframe;
    // The residual is parked in the excitation buffer, where it feeds the weighted speech and the
    // subframe target until the coded excitation replaces it.
    G729ResidualFilter_Dispatch(st->speech + kFrameStart + s, w->aq + k * kCoeffs,
                                st->exc + kExcHistory + s);
  }
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t s = k * kSubframe;
    WeightingPreEmphasis(w->ap + k * kCoeffs, w->ap1);
    G729SynthesisFilter_Dispatch(w->ap1, st->exc + kExcHistory + s, st->wsp + kPitchMax + s,
                                 kSubframe, 12, st->weightMemory);
    VecCopy16_Dispatch(st->wsp + kPitchMax + s + kSubframe - kOrder, st->weightMemory, kOrder);
  }
  int16_t openLoop = 0;
  // One estimate serves the whole frame, which is why the weighted speech of both subframes is
  // completed first.
  G729OpenLoopPitchReduced_Dispatch(st->wsp + kPitchMax, &openLoop);

  int16_t t0First = openLoop;
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t s = k * kSubframe;
    const int16_t* ap = w->ap + k * kCoeffs;
    int16_t* excSub = st->exc + s;  // 194-sample window whose current subframe is excSub[154..]

    G729SynthesisFilterNoMem_Dispatch(ap, w->h, kSubframe, 12);
    // The target must be computed while excSub + 154 still holds the residual of this subframe.
    G729SynthesisFilter_Dispatch(ap, excSub + kExcHistory, w->x, kSubframe, 12, st->targetMemory);

    G729PitchDelay delay{0, 0};
    // Subframe 0 searches around the open-loop lag, subframe 1 around the lag chosen for subframe
    // 0.
    G729ClosedLoopPitchReduced_Dispatch(k == 0 ? openLoop : t0First, w->x, w->h, excSub, &delay,
                                        w->v, static_cast<int16_t>(k));
    // Must sit between the search and the code below, so that indices, filtered vector, taming and
    // gains all follow the recorded delay.
    if (tlsHeld != nullptr) HoldPitch(k, t0First, &delay, excSub, w->v);
    const int32_t t0 = delay.lag;
    const int32_t frac = delay.frac;
    G729StorePitchIndices(k, t0, frac, &t0First, params);

    int16_t gainPitch = 0;
    G729PitchGainSyn_Dispatch(w->x, ap, w->v, w->y1, &gainPitch);
    const int16_t taming = G729TamingTest(&st->taming, t0, frac);
    // The limited gain only shapes x2, the target of the pulse search. The gain that is sent comes
    // from the quantiser, which receives the taming flag separately.
    G729UpdateTarget_Dispatch(G729TamePitchGain(gainPitch, taming), w->y1, w->x, w->x2);
    const G729SubframeBuffers b{w->h, w->x, w->x2, w->y1, w->y2, w->code, w->dn, &w->rr};
    // A null budget selects the reduced pulse search; the full-complexity coder passes a budget
    // that is kept across its two subframes.
    G729CodeSubframe(st, k, t0, taming, b, excSub, nullptr, s, params);
  }

  ShiftBuffers(st);
  G729PackSpeech(params + 1, bitstream);
  *frameType = kFrame8k;
  return 0;
}

}  // namespace

// Subframe 0 gets an index of its own plus parity and publishes its lag through t0First. Subframe
// 1 is coded relative to that lag, so the calls must run in the order k = 0, 1.
void G729StorePitchIndices(int32_t k, int32_t t0, int32_t frac, int16_t* t0First,
                           int16_t* params) {
  if (k == 0) {
    params[3] = G729PitchIndexFirst(t0, frac);
    params[4] = G729PitchParity(params[3]);
    *t0First = static_cast<int16_t>(t0);
  } else {
    params[8] = G729PitchIndexSecond(t0, frac, *t0First);
  }
}

// Limits the gain only when taming is exactly 1: 16000 becomes 15564, while 12000 passes
// unchanged.
int16_t G729TamePitchGain(int16_t gainPitch, int16_t taming) {
  return taming == 1 && gainPitch > kTamingClip ? kTamingClip : gainPitch;
}

// Second half of a subframe for both coders: pulse search, gain quantisation, then the update of
// excitation and filter memory. On entry b.h must be unsharpened, b.y1 and b.x2 ready, and excSub
// + 154 must hold the adaptive vector.
void G729CodeSubframe(G729EncoderState* st, int32_t k, int32_t t0, int16_t taming,
                      const G729SubframeBuffers& b, int16_t* excSub, int16_t* budget, int32_t s,
                      int16_t* params) {
  // The impulse response and the chosen code vector are sharpened with the
  // decoder's rounding, so the excitation kept here is the decoder's.
  G729SharpenSubframe(st->sharp, t0, b.h);
  // Correlations are taken with the sharpened response, so the search already accounts for the
  // pitch sharpening the code vector receives later.
  G729CorrelateTarget_Dispatch(b.h, b.x2, kSubframe, b.dn);
  G729CodebookCorrMatrix_Dispatch(b.h, b.rr);
  G729CodebookIndices cb{0, 0};
  if (budget != nullptr) {
    G729FixedCodebookSearch_Dispatch(b.dn, b.rr, b.code, &cb, budget, s);
  } else {
    G729FixedCodebookSearchReduced_Dispatch(b.dn, b.rr, b.code, &cb);
  }
  if (tlsHeld != nullptr) {
    const int32_t param = k == 0 ? 4 : 8;
    const bool positions = HeldDiffers(param, cb.positions);
    if (HeldDiffers(param + 1, cb.signs) || positions) {
      cb.positions = tlsHeld->recorded[param];
      cb.signs = tlsHeld->recorded[param + 1];
      int32_t pos[4];
      G729DecodePulsePositions(cb.positions, pos);
      VecZero16_Dispatch(b.code, kSubframe);
      for (int32_t j = 0; j < 4; ++j) {
        // Bit j of the sign word belongs to pulse j: signs = 5 makes pulses 0 and 2 positive and
        // pulses 1 and 3 negative.
        b.code[pos[j]] = static_cast<int16_t>(((cb.signs >> j) & 1) ? 8191 : -8192);
      }
    }
  }
  // The code is still unsharpened here because h already carries the sharpening; sharpening it
  // earlier would apply the effect twice in y2.
  G729FilteredCodeFromIndex(cb, b.code, b.h, b.y2);
  // The encoder's excitation takes a positive pulse as +1.0 exactly (8192),
  // where the searches report it and the decoder builds it as 8191: each
  // form is the one that agrees better with the recorded streams (see the
  // comments above kFloors in conformance_test.cpp).
  for (int32_t i = 0; i < kSubframe; ++i) {
    if (b.code[i] == 8191) b.code[i] = 8192;
  }
  G729SharpenSubframe(st->sharp, t0, b.code);
  params[k == 0 ? 5 : 9] = cb.positions;
  params[k == 0 ? 6 : 10] = cb.signs;

  int16_t gains[2] = {0, 0};
  int16_t gainIndex[2] = {0, 0};
  // Saved because the quantiser moves the gain predictor on, and a differing recorded gain has to
  // be predicted from the state before that.
  const G729GainPredictorMemory gainMemoryBefore = st->gainMemory;
  G729QuantizeGain_Dispatch(b.x, b.y1, b.code, b.y2, &st->gainMemory, gains, gainIndex, taming);
  // Three bits of the first row code above four of the second: rows 2 and 3 give 4 * 16 + 2 = 66.
  params[k == 0 ? 7 : 11] =
      static_cast<int16_t>(kGainCodeA[gainIndex[0] & 7] * 16 + kGainCodeB[gainIndex[1] & 15]);
  if (tlsHeld != nullptr && HeldDiffers(k == 0 ? 6 : 10, params[k == 0 ? 7 : 11])) {
    // The recorded gains, as the quantiser hands them out for their rows.
    const int16_t recorded = tlsHeld->recorded[k == 0 ? 6 : 10];
    params[k == 0 ? 7 : 11] = recorded;
    st->gainMemory = gainMemoryBefore;
    int32_t energy = 0;
    // The energy is that of the sharpened code vector, the same one the quantiser was given.
    VecDotProduct16_Dispatch(b.code, b.code, kSubframe, &energy, 0);
    int16_t g0 = 0, q = 0;
    G729GainPredict(&st->gainMemory, energy, &g0, &q);
    G729QuantizedGainPair(G729GainIndexMapA[(recorded >> 4) & 7], G729GainIndexMapB[recorded & 15],
                          g0, q, &st->gainMemory, gains);
  }
  const int16_t gp = gains[0];
  const int16_t gc = gains[1];
  G729TamingUpdate(&st->taming, gp, t0);
  // Takes effect from the next subframe, since both sharpening calls above used the old value. A
  // gain of 15000 is stored as 13017 and one of 2000 as 3277.
  st->sharp = gp > kSharpMax ? kSharpMax : (gp < kSharpMin ? kSharpMin : gp);

  // Both products are in Q14, from gp (Q14) times samples and gc (Q1) times code (Q13). With gp =
  // 8192, a sample of 1000, gc = 20 and a pulse of 8192 the result is 500 + 10 = 510. It is
  // written in place, so the next pitch search sees it as history.
  G729WeightedSumRound_Dispatch(excSub + kExcHistory, gp, b.code, gc, excSub + kExcHistory,
                                kSubframe, 14);
  // Uses the quantised gains, so the next subframe's target includes the error actually left by
  // this one.
  G729UpdateTargetMemory(b.x, b.y1, b.y2, gp, gc, st->targetMemory);
}

void G729FilteredCodeFromIndex(const G729CodebookIndices& indices, const int16_t* code,
                               const int16_t* h, int16_t* y) {
  int32_t pos[4];
  G729DecodePulsePositions(indices.positions, pos);
  // The table entry for the detected CPU is used; the entries take the same arguments.
  kPulseResponseSumBuilds[CpuDispatchIndex.load(std::memory_order_relaxed)](pos, code, h, y);
}

void G729UpdateTargetMemory(const int16_t* x, const int16_t* y1, const int16_t* y2, int16_t gp,
                            int16_t gc, int16_t* memory) {
  kTargetTailBuilds[CpuDispatchIndex.load(std::memory_order_relaxed)](x, y1, y2, gp, gc, memory);
}

// Accepts modes 0 to 4 and reports one size for them all, although G729EncoderInit refuses 2 to 4.
// The mode is checked before the pointer.
int32_t G729EncoderStateSize(int32_t mode, int32_t* out) {
  if (mode < 0 || mode > 4) return kCodecBadMarker;
  if (out == nullptr) return kCodecNullBuffer;
  *out = ReportedStateSize();
  return 0;
}

// Refusals happen before anything is written. vad is stored as given, and only the value 1 turns
// detection on.
int32_t G729EncoderInit(G729EncoderState* st, int32_t mode, int32_t vad) {
  if (st == nullptr) return kCodecNullBuffer;
  if (mode < 0 || mode > 4) return kCodecBadMarker;
  // The multi-rate modes are not coded: they are refused here, before the
  // state changes, rather than at every frame.
  if (mode != kCodecModeAnnexA && mode != kCodecModeFull) return kCodecFailed;
  // The clear below would wipe the scratch binding, so the caller must have bound it before this
  // call and it is put back afterwards.
  const G729Scratch scratch = st->header.scratch;
  std::memset(static_cast<void*>(st), 0, sizeof(*st));
  st->header.scratch = scratch;
  st->header.stateSize = ReportedStateSize();
  st->header.marker = kEncoderMarker;
  st->header.word2 = vad;
  st->header.word3 = mode;
  G729LsfPredictorMemoryReset(&st->lsfHistory);
  for (auto& g : st->gainMemory.value) g = kG729GainPredictorStart;
  for (int32_t i = 0; i < kOrder; ++i) {
    st->prevLsp[i] = kLspStart[i];
    st->prevLspQ[i] = kLspStart[i];
  }
  st->sharp = kSharpMin;
  // 4096 is 1.0 in Q12: with the other coefficients zero, a recursion failing on the very first
  // frame falls back on a filter that passes the signal unchanged.
  st->prevLpc[0] = 4096;
  st->seed = kInitSeed;
  G729TamingInit(&st->taming);
  G729HighPassInit_Dispatch(kG729PreProcessCoefficients, &st->highPass);
  G729DtxInit(&st->dtx);
  G729VadInit(&st->vad);
  // Has to follow the clear, because the weighting flag starts at 1 rather than 0.
  G729EncoderFullReset(st);
  return 0;
}

// Takes effect at the next frame. A null state and a value other than 0 or 1 share one status.
int32_t G729EncoderSetVad(G729EncoderState* st, int32_t vad) {
  if (st == nullptr || (vad != 0 && vad != 1)) return kCodecNullBuffer;
  st->header.word2 = vad;
  return 0;
}

// Runs the normal frame path with tlsHeld set. Counts are added to *tally without clearing it, so
// one tally can cover a whole stream if the caller zeroes it first.
int32_t G729EncodeFrameHeld(G729EncoderState* st, const int16_t* samples, const int16_t* recorded,
                            uint8_t* bitstream, G729HeldTally* tally) {
  if (st == nullptr || recorded == nullptr || tally == nullptr) return kCodecNullBuffer;
  if (st->header.marker != kEncoderMarker) return kCodecBadMarker;
  if (st->header.word3 != kCodecModeAnnexA || st->header.word2 == 1) return kCodecFailed;
  const HeldRun run{recorded, tally};
  // Points at a local variable, so it must be cleared before returning, whatever the status;
  // otherwise the next ordinary frame on this thread would read a dead object.
  tlsHeld = &run;
  int32_t frameType = 0;
  const int32_t status = G729EncodeFrame(st, samples, bitstream, kCodecModeAnnexA, &frameType);
  tlsHeld = nullptr;
  return status;
}

// Checks run from pointers to state size, marker and mode, and a refused call leaves the state and
// *frameType untouched.
int32_t G729EncodeFrame(G729EncoderState* st, const int16_t* samples, uint8_t* bitstream,
                        int32_t rateMode, int32_t* frameType) {
  if (st == nullptr || samples == nullptr || bitstream == nullptr || frameType == nullptr) {
    return kCodecNullBuffer;
  }
  if (st->header.stateSize <= 0) return kCodecBadState;
  if (st->header.marker != kEncoderMarker) return kCodecBadMarker;
  // The frame is coded in the mode the state was set up for (Annex A or full
  // complexity); another rate mode is refused.
  if (rateMode != st->header.word3 ||
      (rateMode != kCodecModeAnnexA && rateMode != kCodecModeFull)) {
    return kCodecFailed;
  }
  G729Scratch* scratch = &st->header.scratch;
  // Starts the frame with an empty bank. Full-complexity coding takes a second block from it while
  // work is still in use, so no reset may happen until the frame is done.
  ScratchReset(scratch);
  EncoderWork* work = ScratchTake<EncoderWork>(scratch);
  if (work == nullptr) return kCodecBadState;
  const int32_t status = EncodeAnnexA(st, samples, bitstream, frameType, work);
  ScratchReset(scratch);
  return status;
}

}  // namespace g729
