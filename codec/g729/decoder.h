// The G.729 Annex A decoder with the comfort-noise generation of the
// discontinuous-transmission mode and the concealment of erased frames:
// one coded frame (or its absence) in, 80 samples of 16-bit PCM at 8000 Hz
// out, through the adaptive post-filter and the 100 Hz high-pass filter.
//
// The state lives at the start of the codec handle's bank 0 (after the
// 16-byte handle header); one thread at a time; nothing is allocated.
#ifndef CODEC_G729_DECODER_H_
#define CODEC_G729_DECODER_H_

#include <cstdint>

#include "codec/g729/primitives/excitation_types.h"
#include "codec/g729/primitives/high_pass_filter.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/scratch.h"

namespace g729 {

inline constexpr int32_t kDecoderMarker = 0xDEC729;

// Frame kinds of the decoder's parameter array.
inline constexpr int16_t kDecodedSpeech = 3;
inline constexpr int16_t kDecodedSid = 1;
inline constexpr int16_t kDecodedNothing = 0;

struct G729DecoderState {
  G729StateHeader header;      // size, marker, codec mode (twice), scratch
  int16_t exc[154 + 80];       // excitation
  int16_t res2[194];           // residual history of the long-term post-filter
  int16_t synth[10 + 80];      // 10 samples of synthesis memory, then the frame
  int16_t postMemory[10];      // memory of the post-filter's 1/A(z/0.7)
  int16_t tilt[1 + 40];        // carried input sample of the tilt filter, then a subframe
  G729LsfPredictorMemory lsfHistory;
  int16_t prevLsp[10];
  int16_t prevLsf[10];         // LSF of the last speech frame (concealment)
  int16_t sidLsp[10];
  int16_t kind;                // 3 speech, 1 SID, 0 nothing
  int16_t erased;
  int16_t params[11];          // speech parameters, or the four SID indices
  int16_t badPitch;            // parity of the first pitch index failed
  int16_t prevT0;
  int16_t sharp;               // Q14
  G729GainPredictorMemory gainMemory;
  int16_t gains[2];            // pitch (Q14) and code (Q1) gains of the last subframe
  int16_t seedErasure;
  int16_t seed;                // comfort-noise generator
  int16_t cngFrames;
  int16_t sidGain;
  int16_t curGain;
  int16_t prevKind;
  int16_t agcGain;             // Q12 (reduced complexity), Q14 (full complexity)
  int16_t lspSwitch;           // MA predictor of the last good frame
  int16_t frameEnergy;         // excitation energy of the last frame: mantissa
  int16_t frameEnergyExp;      // and exponent
  int32_t postFilterOn;
  G729HighPassState postProcess;
};

// Bytes the decoder state needs in bank 0 after the handle header, as the
// module reports it.
int32_t G729DecoderStateSize(int32_t mode, int32_t* out);

// Resets the state for codec mode `mode` (1 Annex A, 0 full complexity);
// keeps the scratch binding. -3 for a null state, -5 for a mode outside 0..4,
// -1 for the multi-rate modes 2, 3 and 4, which this decoder does not decode
// (the state is then left as it was).
int32_t G729DecoderInit(G729DecoderState* state, int32_t mode);

// Decodes one frame of the given type (3 speech: 10 bytes; 1 or 5 SID:
// 2 bytes; 0 nothing sent; -1 erased; any other type repeats the previous
// frame's parameters) into 80 samples. The caller guarantees that bitstream
// holds the type's bytes. The full-complexity mode decodes the same frames
// and differs in its post-filter. Statuses: 0; -1 for a codec mode other than
// Annex A or full complexity; -3 null bitstream or pcm; -4 bad size; -5 bad marker.
int32_t G729DecodeFrame(G729DecoderState* state, const uint8_t* bitstream, int32_t frameType,
                        int16_t* pcm);

}  // namespace g729

#endif  // CODEC_G729_DECODER_H_
