// Voice-activity detection of the discontinuous-transmission mode: one
// decision per 10-ms frame from the frame's autocorrelations, spectrum and
// zero-crossing rate, measured against running background estimates.
//
// The state lives in the encoder's bank; one thread at a time.
#ifndef CODEC_G729_VAD_H_
#define CODEC_G729_VAD_H_

#include <cstdint>

namespace g729 {

inline constexpr int16_t kVadNoise = 0;
inline constexpr int16_t kVadVoice = 1;

struct G729VadState {
  int16_t meanLsf[10];     // background LSF (normalised frequency, Q15)
  int16_t minBuffer[16];   // minima of the full-band energy, one per 8 frames
  int16_t prevMin;
  int16_t nextMin;
  int16_t min;
  int16_t meanE;           // mean full-band energy of the first loud frames
  int16_t meanSE;          // background full-band energy
  int16_t meanSLE;         // background low-band energy
  int16_t meanSZC;         // background zero-crossing rate
  int16_t prevEnergy;
  int16_t countSil;
  int16_t countUpdate;
  int16_t countExt;
  int16_t flag;
  int16_t vFlag;
  int16_t lessCount;       // quiet frames among the first 32
  int16_t frameCount;      // 1 for the first frame analysed; wraps to 256
  int16_t pastDecision;    // decision the encoder acted on in the previous frame
  int16_t pastDecision2;   // and in the one before
  int16_t smoothed;        // smoothed decision of the previous frame, before the hangover
  int16_t smoothed2;       // and of the one before
  int16_t hangover;        // smoothed noise decisions in a row
};

// Start values.
void G729VadInit(G729VadState* state);

// Decision for one frame (advances the frame counter first).
//  r: the 13 normalised autocorrelations of the windowed frame (lags 0..12)
//     before the lag window; expR0: their exponent (1 + 4 per rescaling
//     minus the normalisation);
//  lsf: the frame's 10 LSF as normalised frequencies (Q15);
//  rc: the second reflection coefficient of the frame's LPC filter (Q15);
//  speech: the 240-sample pre-processed speech buffer of the frame.
// Returns kVadVoice or kVadNoise: after the first 32 frames the first 11
// frames of a run of noise decisions still report voice (a hangover that
// keeps short pauses between words and the end of a word in speech frames).
// The smoothing stages look at the decisions before the hangover, which the
// state keeps itself; the history the encoder pushes is not touched.
int16_t G729VoiceActivity(G729VadState* state, const int32_t* r, int32_t expR0,
                          const int16_t* lsf, int16_t rc, const int16_t* speech);

}  // namespace g729

#endif  // CODEC_G729_VAD_H_
