// State of the phase dispersion of the multi-rate decoder: the record that
// the dispersion and the gain-history update of its undispersed subframes
// share. Owned by the decoder (inside its state); one thread at a time.
#ifndef CODEC_G729_PRIMITIVES_PHASE_DISPERSION_STATE_H_
#define CODEC_G729_PRIMITIVES_PHASE_DISPERSION_STATE_H_

#include <cstdint>

namespace g729 {

struct G729PhaseDispersionState {
  int16_t gains[6];           // pitch gains (Q14) of the last six subframes, [0] the newest
  int16_t mode;               // previous subframe: 0 strong, 1 medium, 2 no dispersion
  int16_t previousFixedGain;  // fixed-codebook gain of the previous subframe
  int16_t onset;              // onset counter, 0..2
};

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_PHASE_DISPERSION_STATE_H_
