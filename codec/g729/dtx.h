// Discontinuous transmission of the encoder: the running autocorrelation
// sums that describe the background noise, the choice between a SID frame
// and no transmission for each inactive frame, the SID parameters (LSF and
// energy indices) and the SID gain quantiser shared with the decoder.
//
// The state lives in the encoder's bank; one thread at a time.
#ifndef CODEC_G729_DTX_H_
#define CODEC_G729_DTX_H_

#include <cstdint>

#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/taming.h"

namespace g729 {

inline constexpr int32_t kSidGainLevels = 32;
// Sample gains (Q3) of the 32 SID energy indices.
extern const int16_t G729SidGainTable[kSidGainLevels];

// Frame kinds of the parameter array of an inactive frame.
inline constexpr int16_t kFrameKindNone = 0;
inline constexpr int16_t kFrameKindSid = 2;

struct G729DtxState {
  int16_t acf[2][11];     // autocorrelations of the last two frames (high halves)
  int16_t shAcf[2];       // their scale factors
  int16_t sumAcf[3][11];  // three sums of two-frame autocorrelations
  int16_t shSumAcf[3];
  int16_t ener[2];        // residual energies of the last two inactive frames
  int16_t shEner[2];
  int16_t refCoeff[11];   // autocorrelation of the reference (last sent) filter
  int16_t shRefCoeff;
  int16_t pastCoeff[11];  // average filter of the summed autocorrelations
  int16_t lspSid[10];     // LSP of the last SID frame
  int16_t frameInWindow;  // 0 or 1: position in the two-frame window
  int16_t curGain;        // smoothed comfort-noise gain (Q3)
  int16_t energyCount;    // number of energies averaged (1 or 2)
  int16_t sidGain;        // gain of the last SID frame (Q3)
  int16_t changed;        // the spectrum or energy moved since the last SID
  int16_t prevEnergy;     // quantised energy (dB) of the last SID frame
  int16_t prevEnergyIndex;
  int16_t framesSinceSid;
};

void G729DtxInit(G729DtxState* state);

// Keeps the frame's autocorrelations (11 high halves, exponent expR of the
// autocorrelation) in the two-frame window; every second frame of voice the
// window is added to the sums.
void G729UpdateCng(G729DtxState* state, const int16_t* rh, int32_t expR, int16_t vad);

// Encoder side of an inactive frame. excitation: the encoder's 234-sample
// excitation buffer (its frame part receives the comfort noise); pastVad: the
// previous frame's decision; lspOldQ: the previous quantised LSP, replaced by
// the SID LSP; aq: receives the interpolated filters of both subframes
// (2 x 11); params: receives the frame kind (2 SID, 0 nothing) and the four
// SID indices (switch, first stage, second stage, energy); lsfHistory: the
// encoder's predictor memory; prevLpc: fallback filter for an unstable
// analysis; seed, taming: the encoder's generator and error memory.
void G729EncodeSid(G729DtxState* state, int16_t* excitation, int16_t pastVad, int16_t* lspOldQ,
                   int16_t* aq, int16_t* params, G729LsfPredictorMemory* lsfHistory,
                   const int16_t* prevLpc, int16_t* seed, G729TamingMemory* taming);

// Quantises the average of nb energies (nb = 0: one saved energy of an erased
// first SID frame); writes the energy in dB and returns the index (0..31).
int16_t G729QuantizeSidGain(const int16_t* ener, const int16_t* shEner, int32_t nb,
                            int16_t* energyDb);

}  // namespace g729

#endif  // CODEC_G729_DTX_H_
