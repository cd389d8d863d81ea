// Excitation-error tracking of the encoder ("taming"): guards the adaptive
// codebook against pitch gains that would let the excitation build up
// without bound. The four 32-bit error estimates live in the encoder state.
#ifndef CODEC_G729_TAMING_H_
#define CODEC_G729_TAMING_H_

#include <cstdint>

namespace g729 {

struct G729TamingMemory {
  int32_t error[4];  // Q14 error estimates of the last four 40-sample zones
};

// Every estimate 0x4000 (1.0).
void G729TamingInit(G729TamingMemory* memory);

// 1 when the pitch gain of a subframe with delay t0 (+1 for a positive
// fraction) must be limited to 0.95, else 0.
int16_t G729TamingTest(const G729TamingMemory* memory, int32_t t0, int32_t frac);

// Propagates the error of a subframe coded with gainPitch (Q14) and delay t0.
void G729TamingUpdate(G729TamingMemory* memory, int16_t gainPitch, int32_t t0);

}  // namespace g729

#endif  // CODEC_G729_TAMING_H_
