/*
 * Tracks how far an error in the past excitation could grow through the pitch predictor. Each
 * update turns the worst estimate the delay reaches into 1 + gain * estimate and pushes it in as
 * the newest zone; the test only reads the zones. Memory must be initialised first and updated
 * once per subframe, since a zone stands for 40 samples.
 */
#include "codec/g729/taming.h"

#include "codec/g729/basic_ops.h"

namespace g729 {

namespace {

constexpr int32_t kSubframe = 40;
constexpr int32_t kInterpolation = 10;
// 60000.0 in Q14 (60000 * 16384).
constexpr int32_t kThreshold = 983040000;  // 0x3A980000
constexpr int32_t kPitchMax = 143;

// Zone (0..3) of a delay: which 40-sample block of the past it reaches.
int32_t Zone(int32_t i) {
  if (i < 0) i = 0;
  if (i > kPitchMax + kInterpolation - 2) i = kPitchMax + kInterpolation - 2;
  const int32_t z = i / 40;
  return z > 3 ? 3 : z;
}

int32_t Propagate(int32_t error, int16_t gainPitch) {
  const int32_t t = ShlSat32(Mpy32By16(error, gainPitch), 1);
  return AddSat32(0x4000, t);
}

}  // namespace

void G729TamingInit(G729TamingMemory* memory) {
  for (int32_t& e : memory->error) e = 0x4000;
}

int16_t G729TamingTest(const G729TamingMemory* memory, int32_t t0, int32_t frac) {
  const int32_t t1 = frac > 0 ? t0 + 1 : t0;
  // The range is widened around the delay: t0 = 60 with a positive fraction gives t1 = 61,
  // positions 11 to 69, hence zones 0 and 1.
  const int32_t zone1 = Zone(t1 - (kSubframe + kInterpolation));
  const int32_t zone2 = Zone(t1 + (kInterpolation - 2));
  int32_t worst = -1;
  for (int32_t i = zone2; i >= zone1; --i) {
    if (memory->error[i] > worst) worst = memory->error[i];
  }
  return static_cast<int16_t>(worst > kThreshold ? 1 : 0);
}

void G729TamingUpdate(G729TamingMemory* memory, int16_t gainPitch, int32_t t0) {
  int32_t worst = -1;
  const int32_t n = t0 - kSubframe;
  // A delay below 40 makes the subframe repeat its own start, so the gain is applied twice to zone
  // 0.
  if (n < 0) {
    int32_t t = Propagate(memory->error[0], gainPitch);
    if (t > worst) worst = t;
    t = Propagate(t, gainPitch);
    if (t > worst) worst = t;
  } else {
    const int32_t zone1 = Zone(n);
    const int32_t zone2 = Zone(t0 - 1);
    for (int32_t i = zone1; i <= zone2; ++i) {
      const int32_t t = Propagate(memory->error[i], gainPitch);
      if (t > worst) worst = t;
    }
  }
  // Runs from the oldest entry down so that each value is copied before it is overwritten.
  for (int i = 3; i >= 1; --i) memory->error[i] = memory->error[i - 1];
  memory->error[0] = worst;
}

}  // namespace g729
