#include "codec/g729/cng_excitation.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/primitives/adaptive_codebook.h"
#include "codec/g729/primitives/comfort_noise.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {

namespace {

constexpr int32_t kSubframe = 40;
constexpr int32_t kFrame = 80;
constexpr int32_t kHistory = 154;
constexpr int16_t kFrac1 = 19043;  // sqrt(40) * 19043 / 2^15 = 1 + 0.5 ...
constexpr int16_t kK0 = 24576;     // 1 - alpha^2, alpha = 0.5

// sqrt(num / 2) by bisection on 14 bits.
int16_t HalfSqrt(int32_t num) {
  int16_t result = 0;
  int16_t bit = 0x4000;
  for (int i = 0; i < 14; ++i) {
    const int16_t trial = AddSat16(result, bit);
    if (SubSat32(num, LMult(trial, trial)) >= 0) result = trial;
    bit = static_cast<int16_t>(bit >> 1);
  }
  return result;
}

}  // namespace

int16_t G729NoiseRandom(int16_t* seed) {
  *seed = Wrap16(static_cast<int32_t>(*seed) * 31821 + 13849);
  return *seed;
}

void G729ComfortNoiseFrame(int16_t gain, int16_t* excitation, int16_t* seed,
                           G729TamingMemory* taming) {
  int16_t* frame = excitation + kHistory;
  if (gain == 0) {
    for (int32_t i = 0; i < kFrame; ++i) frame[i] = 0;
    if (taming != nullptr) {
      for (int32_t s = 0; s < kFrame; s += kSubframe) G729TamingUpdate(taming, 0, kSubframe + 1);
    }
    return;
  }

  for (int32_t sub = 0; sub < kFrame; sub += kSubframe) {
    int16_t* cur = frame + sub;
    int16_t pos[4];
    int16_t sign[4];

    // Random adaptive-codebook and pulse parameters.
    int16_t t = G729NoiseRandom(seed);
    int16_t frac = static_cast<int16_t>((t & 3) - 1);
    if (frac == 2) frac = 0;
    t = static_cast<int16_t>(t >> 2);
    const int16_t t0 = static_cast<int16_t>((t & 0x3F) + 40);
    t = static_cast<int16_t>(t >> 6);
    pos[0] = static_cast<int16_t>(5 * (t & 7));
    t = static_cast<int16_t>(t >> 3);
    sign[0] = static_cast<int16_t>(t & 1);
    t = static_cast<int16_t>(t >> 1);
    pos[1] = static_cast<int16_t>(5 * (t & 7) + 1);
    t = static_cast<int16_t>(t >> 3);
    sign[1] = static_cast<int16_t>(t & 1);
    t = G729NoiseRandom(seed);
    pos[2] = static_cast<int16_t>(5 * (t & 7) + 2);
    t = static_cast<int16_t>(t >> 3);
    sign[2] = static_cast<int16_t>(t & 1);
    t = static_cast<int16_t>(t >> 1);
    const int16_t t4 = static_cast<int16_t>(t & 0xF);
    pos[3] = static_cast<int16_t>((t4 & 1) + 3 + 5 * ((t4 >> 1) & 7));
    t = static_cast<int16_t>(t >> 4);
    sign[3] = static_cast<int16_t>(t & 1);
    int16_t gp = static_cast<int16_t>(G729NoiseRandom(seed) & 0x1FFF);  // < 0.5 in Q14
    const int16_t gp2 = static_cast<int16_t>(gp << 1);                 // Q15

    // Gaussian excitation scaled to alpha * gain * sqrt(40 / energy).
    int16_t excg[kSubframe];
    G729ComfortNoiseExcitation_Dispatch(seed, excg, kSubframe);
    int32_t energy = 0;
    VecDotProduct16_Dispatch(excg, excg, kSubframe, &energy, 0);
    int32_t inv = energy;
    G729InvSqrt32_Dispatch(&inv, 1);  // Q30
    const int16_t g1 = AddSat16(gain, MultRoundQ15(gain, kFrac1));
    int32_t acc = LMac(LMult(SplitHigh(inv), g1), MultQ15(SplitLow(inv), g1), 1);
    int16_t sh = Norm32(acc);
    const int16_t fact = ExtractHigh(ShlSat32(acc, sh));
    sh = static_cast<int16_t>(sh - 14);
    for (int32_t i = 0; i < kSubframe; ++i) {
      excg[i] = ShrRound16(MultRoundQ15(excg[i], fact), sh);
    }

    // Random adaptive excitation.
    const G729PitchDelay delay{t0, frac};
    G729DecodeAdaptiveVector_Dispatch(&delay, excitation + sub);

    // Adaptive plus Gaussian.
    int16_t max = 0;
    for (int32_t i = 0; i < kSubframe; ++i) {
      cur[i] = AddSat16(MultRoundQ15(cur[i], gp2), excg[i]);
      const int16_t a = Abs16(cur[i]);
      if (a > max) max = a;
    }
    sh = max == 0 ? 0 : static_cast<int16_t>(3 - Norm16(max));
    if (sh < 0) sh = 0;
    int16_t excs[kSubframe];
    for (int32_t i = 0; i < kSubframe; ++i) excs[i] = Shr16(cur[i], sh);

    // Gain of the pulses: root of 4 X^2 + 2 b X + c = 0.
    int32_t ener = 0;
    for (int32_t i = 0; i < kSubframe; ++i) ener = LMac(ener, excs[i], excs[i]);
    int16_t inter = 0;
    for (int i = 0; i < 4; ++i) {
      inter = sign[i] == 0 ? SubSat16(inter, excs[pos[i]]) : AddSat16(inter, excs[pos[i]]);
    }
    acc = Shr32(LMult(gain, kSubframe), 6);
    const int16_t gl = ExtractLow(acc);
    const int32_t k = LMult(gain, gl);  // k << 2
    acc = Shr32(k, 1 + 2 * sh);
    acc = SubSat32(acc, ener);
    inter = Shr16(inter, 1);
    acc = LMac(acc, inter, inter);
    sh = static_cast<int16_t>(sh + 1);

    if (acc < 0) {
      // The adaptive part cannot be kept: Gaussian noise and pulses only.
      for (int32_t i = 0; i < kSubframe; ++i) cur[i] = excg[i];
      int16_t m = static_cast<int16_t>(Abs16(excg[pos[0]]) | Abs16(excg[pos[1]]));
      m = static_cast<int16_t>(m | Abs16(excg[pos[2]]) | Abs16(excg[pos[3]]));
      sh = (m & 0x4000) == 0 ? 1 : 2;
      inter = 0;
      for (int i = 0; i < 4; ++i) {
        const int16_t v = Shr16(excg[pos[i]], sh);
        inter = sign[i] == 0 ? SubSat16(inter, v) : AddSat16(inter, v);
      }
      acc = LMac(LMult(SplitHigh(k), kK0), MultQ15(SplitLow(k), kK0), 1);
      acc = Shr32(acc, 2 * sh - 1);
      acc = LMac(acc, inter, inter);
      gp = 0;
    }

    const int16_t root = HalfSqrt(acc);
    int16_t x1 = SubSat16(root, inter);
    const int16_t x2 = Negate16(AddSat16(inter, root));
    if (Abs16(x2) < Abs16(x1)) x1 = x2;
    // The pulse gain is not limited: loud comfort noise (a SID gain near the
    // top of its table) needs pulses above 5000, and a limit there leaves the
    // excitation short of the energy the gain asks for (the recorded streams'
    // decoders take the full root: square with voice-activity detection
    // decodes at 42.73 dB without a limit, 42.16 dB with the gain held to at
    // most 5000 and 28.53 dB with its magnitude held to 5000; no other vector
    // moves). The pulses are added with saturation.
    const int16_t g = ShrRound16(x1, 2 - sh);

    for (int i = 0; i < 4; ++i) {
      cur[pos[i]] = sign[i] != 0 ? AddSat16(cur[pos[i]], g) : SubSat16(cur[pos[i]], g);
    }
    if (taming != nullptr) G729TamingUpdate(taming, gp, t0);
  }
}

}  // namespace g729
