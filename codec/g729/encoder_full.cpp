#include "codec/g729/encoder_full.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/bitstream.h"
#include "codec/g729/primitives/adaptive_codebook.h"
#include "codec/g729/primitives/codebook_correlation.h"
#include "codec/g729/primitives/fixed_codebook_search.h"
#include "codec/g729/primitives/gain_quantizer.h"
#include "codec/g729/primitives/pitch_search.h"
#include "codec/g729/primitives/weighted_sums.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {

namespace {

constexpr int32_t kSubframe = 40;
constexpr int32_t kOrder = 10;
constexpr int32_t kCoeffs = 11;
constexpr int32_t kFrameStart = 120;
constexpr int32_t kPitchMax = 143;
constexpr int32_t kExcHistory = 154;

// 2 atanh(i/32) in Q11, i = 0..32 (the last entry stands for |k| near 1).
constexpr int16_t kLarTable[33] = {0,    128,  256,  385,  515,  645,  777,  911,  1046,
                                   1184, 1324, 1468, 1615, 1766, 1922, 2083, 2250, 2424,
                                   2607, 2799, 3003, 3220, 3454, 3707, 3985, 4295, 4646,
                                   5055, 5546, 6169, 7033, 8485, 16986};

// Decision thresholds on the two log-area ratios (Q11), with hysteresis: a
// flat spectrum becomes tilted when the first ratio is below -1.74 and the
// second above 0.65; a tilted one becomes flat again only when the first is
// above -1.52 and the second below 0.43. Anything else keeps the state.
constexpr int16_t kTiltedLar1 = -3564;
constexpr int16_t kTiltedLar2 = 1331;
constexpr int16_t kFlatLar1 = -3113;
constexpr int16_t kFlatLar2 = 881;

constexpr int16_t kGamma1Flat = 30802;    // 0.94
constexpr int16_t kGamma2Flat = 19661;    // 0.6
constexpr int16_t kGamma1Tilted = 32113;  // 0.98
constexpr int16_t kGamma2Min = 13107;     // 0.4
constexpr int16_t kGamma2Max = 22938;     // 0.7

// Work arrays of the full-complexity subframes, from the scratch bank.
struct FullWork {
  int16_t mid[kOrder];
  int16_t lsf[2][kOrder];
  int16_t at[2 * kCoeffs];        // unquantised filters of the two subframes
  int16_t weights[2][2 * kCoeffs];  // A(z/g1) then A(z/g2), per subframe
  int16_t impulse[kSubframe];
  int16_t zero[kOrder];
  int16_t error[kOrder + kSubframe];  // speech minus synthesis, with history
  int16_t synth[kSubframe];
  int16_t h[kSubframe];
  int16_t x[kSubframe];
  int16_t x2[kSubframe];
  int16_t y1[kSubframe];
  int16_t y2[kSubframe];
  int16_t code[kSubframe];
  int16_t v[kSubframe];
  int16_t dn[kSubframe];
  G729CorrelationMatrix rr;
};

// The weighting filters of both subframes of a frame whose unquantised LSP
// are lsp (the previous frame's LSP still in st->prevLsp).
void WeightingFilters(G729EncoderState* st, const int16_t* lsp, const int16_t* rc, FullWork* w) {
  G729InterpolateLsp_Dispatch(st->prevLsp, lsp, w->mid, kOrder);
  G729LspToLpc_Dispatch(w->mid, w->at);
  G729LspToLpc_Dispatch(lsp, w->at + kCoeffs);
  G729LspToLsf_Dispatch(w->mid, w->lsf[0]);
  G729LspToLsf_Dispatch(lsp, w->lsf[1]);

  const int16_t lar[2] = {G729LogAreaRatio(rc[0]), G729LogAreaRatio(rc[1])};
  const int16_t larMid[2] = {static_cast<int16_t>((st->prevLar[0] + lar[0]) >> 1),
                             static_cast<int16_t>((st->prevLar[1] + lar[1]) >> 1)};
  st->prevLar[0] = lar[0];
  st->prevLar[1] = lar[1];
  for (int32_t k = 0; k < 2; ++k) {
    const G729WeightingFactors g =
        G729PerceptualWeighting(k == 0 ? larMid : lar, w->lsf[k], &st->weightingFlat);
    G729WeightLpc_Dispatch(w->at + k * kCoeffs, g.gamma1, w->weights[k], kCoeffs, 15);
    G729WeightLpc_Dispatch(w->at + k * kCoeffs, g.gamma2, w->weights[k] + kCoeffs, kCoeffs, 15);
  }
}

// Synthesis of the subframe's excitation through 1/Aq(z) and the error
// memory that the next subframe's target starts from.
void UpdateSynthesis(G729EncoderState* st, const int16_t* aq, int32_t s, FullWork* w) {
  G729SynthesisFilter_Dispatch(aq, st->exc + kExcHistory + s, w->synth, kSubframe, 12,
                               st->synthMemory);
  VecCopy16_Dispatch(w->synth + kSubframe - kOrder, st->synthMemory, kOrder);
  VecSub16_Dispatch(st->speech + kFrameStart + s + kSubframe - kOrder,
                    w->synth + kSubframe - kOrder, st->errorMemory, kOrder);
}

// Target of the subframe: the speech minus the zero-input part, weighted;
// the residual of the subframe is in the excitation buffer.
void Target(G729EncoderState* st, const int16_t* aq, const int16_t* weights, int32_t s,
            FullWork* w) {
  VecCopy16_Dispatch(st->errorMemory, w->error, kOrder);
  G729SynthesisFilter_Dispatch(aq, st->exc + kExcHistory + s, w->error + kOrder, kSubframe, 12,
                               st->errorMemory);
  G729WeightingFilter_Dispatch(weights, w->error, w->x, st->targetMemory);
}

}  // namespace

int16_t G729LogAreaRatio(int16_t k) {
  const int32_t m = Abs16(k);
  const int32_t i = m >> 10;
  const int32_t f = m & 1023;
  const int32_t lar = kLarTable[i] + (((kLarTable[i + 1] - kLarTable[i]) * f) >> 10);
  return static_cast<int16_t>(k < 0 ? -lar : lar);
}

G729WeightingFactors G729PerceptualWeighting(const int16_t lar[2], const int16_t* lsf,
                                             int16_t* flat) {
  if (*flat != 0) {
    if (lar[0] < kTiltedLar1 && lar[1] > kTiltedLar2) *flat = 0;
  } else if (lar[0] > kFlatLar1 && lar[1] < kFlatLar2) {
    *flat = 1;
  }
  if (*flat != 0) return {kGamma1Flat, kGamma2Flat};
  int32_t dmin = 32767;
  for (int32_t i = 0; i < kOrder - 1; ++i) {
    const int32_t d = lsf[i + 1] - lsf[i];
    if (d < dmin) dmin = d;
  }
  // g2 = 1 - 6 dmin with dmin in radians (Q13 here), limited to 0.4 .. 0.7.
  int32_t g2 = 32768 - 24 * dmin;
  if (g2 < kGamma2Min) g2 = kGamma2Min;
  if (g2 > kGamma2Max) g2 = kGamma2Max;
  return {kGamma1Tilted, static_cast<int16_t>(g2)};
}

void G729EncoderFullReset(G729EncoderState* st) {
  for (auto& m : st->synthMemory) m = 0;
  for (auto& m : st->errorMemory) m = 0;
  st->prevLar[0] = 0;
  st->prevLar[1] = 0;
  st->weightingFlat = 1;
}

void G729EncodeSpeechFull(G729EncoderState* st, const int16_t* lsp, const int16_t* aq,
                          const int16_t* rc, int16_t* params) {
  FullWork* w = ScratchTake<FullWork>(&st->header.scratch);
  if (w == nullptr) return;  // the scratch bank is sized for the frame: not reached
  WeightingFilters(st, lsp, rc, w);
  VecCopy16_Dispatch(lsp, st->prevLsp, kOrder);

  // Residual, weighted speech and open-loop pitch.
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t s = k * kSubframe;
    G729ResidualFilter_Dispatch(st->speech + kFrameStart + s, aq + k * kCoeffs,
                                st->exc + kExcHistory + s);
    G729WeightingFilter_Dispatch(w->weights[k], st->speech + kFrameStart + s - kOrder,
                                 st->wsp + kPitchMax + s, st->weightMemory);
  }
  int16_t openLoop = 0;
  G729OpenLoopPitch_Dispatch(st->wsp + kPitchMax, &openLoop);

  int16_t t0First = openLoop;
  int16_t budget = 0;
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t s = k * kSubframe;
    const int16_t* aqk = aq + k * kCoeffs;
    const int16_t* weights = w->weights[k];
    int16_t* excSub = st->exc + s;  // 194-sample window, current subframe at 154

    // Impulse response of A(z/g1) / (Aq(z) A(z/g2)).
    for (int32_t i = 0; i < kSubframe; ++i) w->impulse[i] = i < kCoeffs ? weights[i] : 0;
    G729SynthesisFilter_Dispatch(aqk, w->impulse, w->h, kSubframe, 12, w->zero);
    G729SynthesisFilter_Dispatch(weights + kCoeffs, w->h, w->h, kSubframe, 12, w->zero);
    Target(st, aqk, weights, s, w);

    G729PitchDelay delay{0, 0};
    G729ClosedLoopPitch_Dispatch(k == 0 ? openLoop : t0First, w->x, w->h, excSub, &delay, w->v,
                                 static_cast<int16_t>(k));
    const int32_t t0 = delay.lag;
    const int32_t frac = delay.frac;
    G729StorePitchIndices(k, t0, frac, &t0First, params);

    int16_t gainPitch = 0;
    G729PitchGainConv_Dispatch(w->x, w->h, w->v, w->y1, &gainPitch);
    const int16_t taming = G729TamingTest(&st->taming, t0, frac);
    G729UpdateTarget_Dispatch(G729TamePitchGain(gainPitch, taming), w->y1, w->x, w->x2);
    const G729SubframeBuffers b{w->h, w->x, w->x2, w->y1, w->y2, w->code, w->dn, &w->rr};
    G729CodeSubframe(st, k, t0, taming, b, excSub, &budget, s, params);
    UpdateSynthesis(st, aqk, s, w);
  }
}

void G729UpdateInactiveFull(G729EncoderState* st, const int16_t* aq) {
  FullWork* w = ScratchTake<FullWork>(&st->header.scratch);
  if (w == nullptr) return;
  // The comfort noise follows the frame's own spectrum: weight it as a
  // flat spectrum would be.
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t s = k * kSubframe;
    const int16_t* aqk = aq + k * kCoeffs;
    G729WeightLpc_Dispatch(aqk, kGamma1Flat, w->weights[k], kCoeffs, 15);
    G729WeightLpc_Dispatch(aqk, kGamma2Flat, w->weights[k] + kCoeffs, kCoeffs, 15);
    G729WeightingFilter_Dispatch(w->weights[k], st->speech + kFrameStart + s - kOrder,
                                 st->wsp + kPitchMax + s, st->weightMemory);
    // Error and weighted error of the noise excitation.
    VecCopy16_Dispatch(st->errorMemory, w->error, kOrder);
    UpdateSynthesis(st, aqk, s, w);
    VecSub16_Dispatch(st->speech + kFrameStart + s, w->synth, w->error + kOrder, kSubframe);
    G729WeightingFilter_Dispatch(w->weights[k], w->error, w->x, st->targetMemory);
  }
}

}  // namespace g729
