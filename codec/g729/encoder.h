// The G.729 Annex A encoder: one 10-ms frame of 80 linear 16-bit samples at
// 8000 Hz in, one coded frame out (a 10-byte speech frame, or with
// voice-activity detection on a 2-byte SID frame or nothing).
//
// The state lives at the start of the codec handle's bank 0 (after the
// 16-byte handle header) and its work arrays come from the scratch bank; it
// is used by one thread at a time and allocates nothing.
#ifndef CODEC_G729_ENCODER_H_
#define CODEC_G729_ENCODER_H_

#include <cstdint>

#include "codec/g729/dtx.h"
#include "codec/g729/primitives/excitation_types.h"
#include "codec/g729/primitives/high_pass_filter.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/scratch.h"
#include "codec/g729/taming.h"
#include "codec/g729/vad.h"

namespace g729 {

inline constexpr int32_t kEncoderMarker = 0xECD729;
inline constexpr int32_t kCodecModeFull = 0;   // full-complexity 8 kbit/s
inline constexpr int32_t kCodecModeAnnexA = 1;

// Statuses of the state and frame functions.
inline constexpr int32_t kCodecFailed = -1;
inline constexpr int32_t kCodecNullBuffer = -3;
inline constexpr int32_t kCodecBadState = -4;
inline constexpr int32_t kCodecBadMarker = -5;

struct G729EncoderState {
  G729StateHeader header;  // size, marker, VAD flag, codec mode, scratch
  int16_t speech[240];     // analysis window: 120..199 the frame, 200..239 look-ahead
  G729LsfPredictorMemory lsfHistory;
  G729DtxState dtx;
  G729GainPredictorMemory gainMemory;
  int16_t targetMemory[10];   // memory of the target filter (mem_w0)
  int16_t weightMemory[10];   // memory of the weighting filter
  int16_t prevLsp[10];
  int16_t prevLspQ[10];
  int16_t sharp;              // pitch sharpening, Q14
  int16_t wsp[143 + 80];      // weighted speech
  int16_t exc[154 + 80];      // excitation
  int16_t params[12];         // frame kind, then the coded parameters
  int16_t prevLpc[11];
  int32_t rateMode;
  int16_t seed;               // comfort-noise generator
  int16_t prevRc[2];
  G729TamingMemory taming;
  G729HighPassState highPass;
  G729VadState vad;
  // Full-complexity mode only.
  int16_t synthMemory[10];  // the encoder's own synthesis 1/Aq(z)
  int16_t errorMemory[10];  // speech minus that synthesis
  int16_t prevLar[2];       // log-area ratios of the last frame, Q11
  int16_t weightingFlat;    // flat (1) or tilted (0) spectrum, with hysteresis
};

// Bytes the encoder state needs in bank 0 after the handle header, as the
// module reports it (the fixed part, the high-pass state, two filter
// histories, the voice-activity block and alignment slack).
int32_t G729EncoderStateSize(int32_t mode, int32_t* out);

// Resets the state for codec mode `mode` (1 Annex A, 0 full complexity) with
// the VAD flag; keeps the scratch binding. -3 for a null state, -5 for a mode
// outside 0..4, -1 for the multi-rate modes 2, 3 and 4, which this encoder
// does not code (the state is then left as it was).
int32_t G729EncoderInit(G729EncoderState* state, int32_t mode, int32_t vad);

// Switches voice-activity detection without resetting anything; -3 when vad
// is not 0 or 1.
int32_t G729EncoderSetVad(G729EncoderState* state, int32_t vad);

// Encodes 80 samples. bitstream receives up to 10 bytes; *frameType becomes
// 3 (speech, 10 bytes), 1 (SID, 2 bytes) or 0 (nothing). The rate mode must
// be the mode the state was set up for (0 or 1); others are refused with -1.
int32_t G729EncodeFrame(G729EncoderState* state, const int16_t* samples, uint8_t* bitstream,
                        int32_t rateMode, int32_t* frameType);

// Agreement of the encoder's decisions with a recorded stream: entry i
// counts speech parameter i (the order of G729UnpackSpeech); the parity
// (entry 3) is not a decision of its own and stays 0.
struct G729HeldTally {
  int64_t agree[11];
  int64_t total[11];
};

// Encodes a frame as G729EncodeFrame does, for an Annex A state without
// voice-activity detection, but holds it to a recorded stream: each decision
// (LSP indices, pitch delay, codebook positions and signs, gains) is counted
// in *tally against the recorded parameter (recorded: the frame's 11 speech
// parameters) and the recorded one is kept, so that every decision is taken
// from the state the recorded stream leads to. bitstream receives the
// recorded frame. -3 for a null pointer, -1 for another mode or with
// voice-activity detection on.
int32_t G729EncodeFrameHeld(G729EncoderState* state, const int16_t* samples,
                            const int16_t* recorded, uint8_t* bitstream, G729HeldTally* tally);

// y: the code's four pulses (positions from the codebook words, signs from
// the code vector) each filtered by the impulse response h, saturating.
void G729FilteredCodeFromIndex(const G729CodebookIndices& indices, const int16_t* code,
                               const int16_t* h, int16_t* y);

// Memory of the target filter after a subframe: the last 10 samples of the
// target less the filtered adaptive (y1, gain gp Q14) and fixed (y2, gain gc
// Q1) contributions.
void G729UpdateTargetMemory(const int16_t* x, const int16_t* y1, const int16_t* y2, int16_t gp,
                            int16_t gc, int16_t* memory);

}  // namespace g729

#endif  // CODEC_G729_ENCODER_H_
