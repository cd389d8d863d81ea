// Comfort-noise excitation of one 80-sample frame: per subframe a random
// adaptive-codebook delay and gain, Gaussian noise, and four random pulses
// whose gain brings the subframe's energy to the target level. The encoder
// runs it for inactive frames (keeping its memories in step with the far
// decoder) and the decoder for SID and untransmitted frames.
#ifndef CODEC_G729_CNG_EXCITATION_H_
#define CODEC_G729_CNG_EXCITATION_H_

#include <cstdint>

#include "codec/g729/taming.h"

namespace g729 {

// excitation: the 234-sample excitation buffer (154 past samples, then the
// frame, which is overwritten). gain: the target sample gain (Q3, from the
// SID gain table); seed: the comfort-noise generator, advanced. taming: the
// encoder's excitation-error memory, updated per subframe; null in the
// decoder.
void G729ComfortNoiseFrame(int16_t gain, int16_t* excitation, int16_t* seed,
                           G729TamingMemory* taming);

// The noise generator: seed = seed * 31821 + 13849 (16 bits); returns it.
int16_t G729NoiseRandom(int16_t* seed);

}  // namespace g729

#endif  // CODEC_G729_CNG_EXCITATION_H_
