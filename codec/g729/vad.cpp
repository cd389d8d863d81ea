/*
 * Judges each 10 ms frame as voice or noise by comparing its log energy, low-band energy, spectrum
 * and zero-crossing rate with background means kept in the state. G729VadInit must run before the
 * first G729VoiceActivity call, and frames must arrive in order, since the frame counter steers
 * start-up. Frames 1 to 32 gather sums over loud frames; frame 32 turns them into background
 * estimates, and MultiBoundaryDecision then judges the differences. Smoothing may overturn its
 * result, and a final hangover alters only the returned value, not the remembered decisions.
 */
#include "codec/g729/vad.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/fixed_log_pow.h"

namespace g729 {

namespace {

constexpr int kOrder = 10;
constexpr int kLags = 13;
// Tied to the literal 32 in NormalisationFactor and to the gain 1024 of the start-up sums, which
// weighs a loud frame by 2 * 1024 / 65536 = 1/32; change them together.
constexpr int16_t kInitFrames = 32;
constexpr int16_t kInitCount = 20;
constexpr int16_t kHangover = 11;
constexpr int kZeroCrossStart = 120;
constexpr int kZeroCrossEnd = 200;

// Correlation of a low-pass filter, weighting the autocorrelations into the
// low-band energy.
constexpr int16_t kLowBandCorrelation[kLags] = {7869, 7011, 4838, 2299, 321, -660, -782,
                                                -484, -164, 3,    39,   21,   4};

// (hi, lo) * n in the double-precision arithmetic.
int32_t Mpy32By16Split(int16_t hi, int16_t lo, int16_t n) {
  return LMac(LMult(hi, n), MultQ15(lo, n), 1);
}

// 10 log10 of a frame energy in Q11 (tenths of a bel), from its logarithm
// and the exponent of the autocorrelation.
int16_t EnergyOf(int32_t value, int32_t expR0) {
  int16_t exponent = 0, fraction = 0;
  FixedLog2(value, &exponent, &fraction);
  // 9864 / 32768 is log10(2), so the result has 2048 for each factor of ten in energy. If the
  // logarithm plus expR0 - 2 is 10, acc is 197280, the shift and ExtractHigh give 6165, and 1290
  // is returned.
  int32_t acc = Mpy32By16Split(exponent, fraction, 9864);
  acc = LMac(acc, 9864, Sat16(expR0 - 2));
  acc = ShlSat32(acc, 11);
  return SubSat16(ExtractHigh(acc), 4875);
}

// Mean normalisation after the first 32 frames: factor * 2^shift / 32768
// equals 32 / (number of loud frames).
void NormalisationFactor(int16_t quiet, int16_t* factor, int16_t* shift) {
  const int32_t loud = 32 - quiet;
  if (loud <= 0) {
    *factor = kMax16;
    *shift = 0;
    return;
  }
  int32_t s = 0;
  while ((loud << s) < 32) ++s;  // smallest s with 32 / (loud * 2^s) <= 1
  // For quiet = 12, loud is 20, s is 1 and f is 1048576 / 40 rounded, 26214; 26214 * 2 / 32768 is
  // 1.6, or 32 / 20. With 32 loud frames f comes to 32768, hence the clamp.
  const int64_t num = int64_t{32} * 32768;
  const int64_t den = int64_t{loud} << s;
  int64_t f = (2 * num + den) / (2 * den);  // rounded
  if (f > kMax16) f = kMax16;
  *factor = static_cast<int16_t>(f);
  *shift = static_cast<int16_t>(s);
}

int16_t ScaleMean(int16_t mean, int16_t factor, int16_t shift) {
  return ExtractHigh(ShlSat32(LMult(mean, factor), shift));
}

// Multi-boundary decision on the four differences: low-band energy, full-band
// energy (both Q11, tenths of a bel), spectral distortion and zero-crossing
// rate (Q15).
int16_t MultiBoundaryDecision(int16_t dSLE, int16_t dSE, int16_t sd, int16_t dSZC) {
  int32_t acc;
  // Spectral distortion against zero-crossing rate.
  acc = LMac(LMult(dSZC, -14680), 8192, -28521);
  acc = AddSat32(Shr32(acc, 8), DepositHigh(sd));
  if (acc > 0) return kVadVoice;
  acc = LMac(LMult(dSZC, 19065), 8192, -19446);
  acc = AddSat32(Shr32(acc, 7), DepositHigh(sd));
  if (acc > 0) return kVadVoice;
  // Full-band energy against zero-crossing rate.
  acc = LMac(LMult(dSZC, 20480), 8192, 16384);
  acc = AddSat32(Shr32(acc, 2), DepositHigh(dSE));
  if (acc < 0) return kVadVoice;
  acc = LMac(LMult(dSZC, -16384), 8192, 19660);
  acc = AddSat32(Shr32(acc, 2), DepositHigh(dSE));
  if (acc < 0) return kVadVoice;
  acc = LMac(LMult(dSE, 32767), 1024, 30802);
  if (acc < 0) return kVadVoice;
  // Full-band energy against spectral distortion.
  acc = LMac(LMac(LMult(sd, -28160), 64, 19988), dSE, 512);
  if (acc < 0) return kVadVoice;
  acc = LMac(LMult(sd, 32767), 32, -30199);
  if (acc > 0) return kVadVoice;
  // Full-band energy against zero-crossing rate, second set.
  acc = LMac(LMult(dSZC, -20480), 8192, 22938);
  acc = AddSat32(Shr32(acc, 2), DepositHigh(dSE));
  if (acc < 0) return kVadVoice;
  acc = LMac(LMult(dSZC, 23831), 4096, 31576);
  acc = AddSat32(Shr32(acc, 2), DepositHigh(dSE));
  if (acc < 0) return kVadVoice;
  acc = LMac(LMult(dSE, 32767), 2048, 17367);
  if (acc < 0) return kVadVoice;
  // Low-band energy against spectral distortion and full-band energy, in
  // exact integer arithmetic.
  const int64_t le = dSLE, fe = dSE, s = sd;
  // With fe = 0 and s = 0 these four limits leave noise only for le from -438 to 234: 140 * 235 =
  // 32900 exceeds 32768, and 70 * -439 = -30730 is below -30720.
  if (160 * le < 14000 * s - 507904) return kVadVoice;
  if (140 * le > 130 * fe + 32768) return kVadVoice;
  if (10 * le < -15 * fe - 18432) return kVadVoice;
  if (70 * le < 50 * fe - 30720) return kVadVoice;
  return kVadNoise;
}

}  // namespace

void G729VadInit(G729VadState* state) {
  *state = G729VadState{};
  state->prevMin = kMax16;
  state->nextMin = kMax16;
  state->min = kMax16;
  state->flag = 1;
  state->pastDecision = kVadVoice;
  state->pastDecision2 = kVadVoice;
  state->smoothed = kVadVoice;
  state->smoothed2 = kVadVoice;
}

int16_t G729VoiceActivity(G729VadState* st, const int32_t* r, int32_t expR0, const int16_t* lsf,
                          int16_t rc, const int16_t* speech) {
  // Wrapping to 256 keeps the start-up branches from running again, and since 32768 and 256 are
  // both multiples of 8, the 8-frame blocks of the minimum tracking keep their phase.
  st->frameCount = st->frameCount == kMax16 ? 256 : static_cast<int16_t>(st->frameCount + 1);
  const int16_t frame = st->frameCount;

  int16_t rh[kLags];
  for (int i = 0; i < kLags; ++i) rh[i] = SplitHigh(r[i]);

  // Full-band energy.
  const int16_t energy = EnergyOf(ComposeHiLo(rh[0], SplitLow(r[0])), expR0);
  // Low-band energy.
  int32_t acc = 0;
  // An autocorrelation is symmetric, so lags 1 to 12 count twice and lag 0 once; lag 0 is
  // therefore added after the doubling.
  for (int i = 1; i < kLags; ++i) acc = LMac(acc, rh[i], kLowBandCorrelation[i]);
  acc = ShlSat32(acc, 1);
  acc = LMac(acc, rh[0], kLowBandCorrelation[0]);
  const int16_t energyLow = EnergyOf(acc, expR0);
  // Spectral distortion.
  acc = 0;
  for (int i = 0; i < kOrder; ++i) {
    const int16_t d = SubSat16(lsf[i], st->meanLsf[i]);
    acc = LMac(acc, d, d);
  }
  const int16_t sd = ExtractHigh(acc);
  // Zero-crossing rate.
  int16_t zc = 0;
  for (int i = kZeroCrossStart + 1; i <= kZeroCrossEnd; ++i) {
    // One of 80 pairs adds 410, about 32768 / 80. A zero sample gives no negative product and so
    // never counts.
    if (MultQ15(speech[i - 1], speech[i]) < 0) zc = AddSat16(zc, 410);
  }

  // Minimum tracking.
  if (frame < 129) {
    if (energy < st->min) {
      st->min = energy;
      st->prevMin = energy;
    }
    if ((frame & 7) == 0) {
      st->minBuffer[(frame >> 3) - 1] = st->min;
      st->min = kMax16;
    }
  }
  if ((frame & 7) == 0) {
    int16_t m = st->minBuffer[0];
    for (int i = 1; i < 16; ++i) m = st->minBuffer[i] < m ? st->minBuffer[i] : m;
    st->prevMin = m;
  }
  if (frame >= 129) {
    if ((frame & 7) == 1) {
      // Frames 8 to 128 have filled all 16 slots by now. From here min is the lowest energy of the
      // previous 128 frames and the current block so far, while nextMin covers the current block
      // alone.
      st->min = st->prevMin;
      st->nextMin = kMax16;
    }
    if (energy < st->min) st->min = energy;
    if (energy < st->nextMin) st->nextMin = energy;
    if ((frame & 7) == 0) {
      for (int i = 0; i < 15; ++i) st->minBuffer[i] = st->minBuffer[i + 1];
      st->minBuffer[15] = st->nextMin;
      int16_t m = st->minBuffer[0];
      for (int i = 1; i < 16; ++i) m = st->minBuffer[i] < m ? st->minBuffer[i] : m;
      st->prevMin = m;
    }
  }

  int16_t decision = kVadVoice;
  if (frame <= kInitFrames) {
    if (energy < 3072) {
      decision = kVadNoise;
      st->lessCount = static_cast<int16_t>(st->lessCount + 1);
    } else {
      decision = kVadVoice;
      st->meanE = ExtractHigh(LMac(DepositHigh(st->meanE), energy, 1024));
      st->meanSZC = ExtractHigh(LMac(DepositHigh(st->meanSZC), zc, 1024));
      for (int i = 0; i < kOrder; ++i) {
        st->meanLsf[i] = ExtractHigh(LMac(DepositHigh(st->meanLsf[i]), lsf[i], 1024));
      }
    }
  }

  if (frame >= kInitFrames) {
    // The sums must be normalised before the differences below read them. The background starts
    // 2048, a factor of ten in energy, under the loud mean; the low-band one also derives from
    // meanE, as no low-band sum is gathered.
    if (frame == kInitFrames) {
      int16_t factor = 0, shift = 0;
      NormalisationFactor(st->lessCount, &factor, &shift);
      st->meanE = ScaleMean(st->meanE, factor, shift);
      st->meanSZC = ScaleMean(st->meanSZC, factor, shift);
      for (int i = 0; i < kOrder; ++i) st->meanLsf[i] = ScaleMean(st->meanLsf[i], factor, shift);
      st->meanSE = SubSat16(st->meanE, 2048);
      st->meanSLE = SubSat16(st->meanE, 2458);
    }
    const int16_t dSE = SubSat16(st->meanSE, energy);
    const int16_t dSLE = SubSat16(st->meanSLE, energyLow);
    const int16_t dSZC = SubSat16(st->meanSZC, zc);

    decision = energy < 3072 ? kVadNoise : MultiBoundaryDecision(dSLE, dSE, sd, dSZC);

    st->vFlag = 0;
    if (st->smoothed == kVadVoice && decision == kVadNoise && AddSat16(dSE, 410) < 0 &&
        energy > 3072) {
      decision = kVadVoice;
      st->vFlag = 1;
    }
    if (st->flag == 1) {
      // Steady energy after two voice frames extends voice. The fifth extension clears flag, so
      // the next frame skips this stage and sets flag again; countExt is reset only there and
      // carries over voice frames in between.
      if (st->smoothed2 == kVadVoice && st->smoothed == kVadVoice &&
          decision == kVadNoise && Abs16(SubSat16(st->prevEnergy, energy)) <= 614) {
        st->countExt = static_cast<int16_t>(st->countExt + 1);
        decision = kVadVoice;
        st->vFlag = 1;
        if (st->countExt <= 4) {
          st->flag = 1;
        } else {
          st->countExt = 0;
          st->flag = 0;
        }
      }
    } else {
      st->flag = 1;
    }
    if (decision == kVadNoise) st->countSil = AddSat16(st->countSil, 1);
    // After more than 10 noise frames, voice without an energy rise above 614 is taken back. This
    // must precede the reset on voice below, which would wipe the count.
    if (decision == kVadVoice && st->countSil > 10 && SubSat16(energy, st->prevEnergy) <= 614) {
      decision = kVadNoise;
      st->countSil = 0;
    }
    if (decision == kVadVoice) st->countSil = 0;

    const int16_t aboveBackground = SubSat16(SubSat16(energy, 614), st->meanSE);
    if (aboveBackground < 0 && frame > 128 && st->vFlag == 0 && rc < 19661) decision = kVadNoise;

    if (aboveBackground < 0 && rc < 24576 && sd < 83) {
      st->countUpdate = AddSat16(st->countUpdate, 1);
      int16_t coef, cCoef, coefZc, cCoefZc, coefSd, cCoefSd;
      // The means move more slowly as updates add up: new energy weighs 8192 / 32768 = 1/4 at
      // first and 164 / 32768 = 1/200 at last. In the first step a mean of 2000 and an energy of
      // 2400 give 2100. The energy and zero-crossing weight pairs sum to 32768.
      if (st->countUpdate < kInitCount) {
        coef = 24576; cCoef = 8192; coefZc = 26214; cCoefZc = 6554; coefSd = 19661; cCoefSd = 13017;
      } else if (st->countUpdate < kInitCount + 10) {
        coef = 31130; cCoef = 1638; coefZc = 30147; cCoefZc = 2621; coefSd = 21299; cCoefSd = 11469;
      } else if (st->countUpdate < kInitCount + 20) {
        coef = 31785; cCoef = 983; coefZc = 30802; cCoefZc = 1966; coefSd = 22938; cCoefSd = 9830;
      } else if (st->countUpdate < kInitCount + 30) {
        coef = 32440; cCoef = 328; coefZc = 31457; cCoefZc = 1311; coefSd = 24576; cCoefSd = 8192;
      } else if (st->countUpdate < kInitCount + 40) {
        coef = 32604; cCoef = 164; coefZc = 32440; cCoefZc = 328; coefSd = 24576; cCoefSd = 8192;
      } else {
        coef = 32604; cCoef = 164; coefZc = 32702; cCoefZc = 66; coefSd = 24576; cCoefSd = 8192;
      }
      st->meanSE = ExtractHigh(LMac(LMult(coef, st->meanSE), cCoef, energy));
      st->meanSLE = ExtractHigh(LMac(LMult(coef, st->meanSLE), cCoef, energyLow));
      st->meanSZC = ExtractHigh(LMac(LMult(coefZc, st->meanSZC), cCoefZc, zc));
      for (int i = 0; i < kOrder; ++i) {
        st->meanLsf[i] = ExtractHigh(LMac(LMult(coefSd, st->meanLsf[i]), cCoefSd, lsf[i]));
      }
    }
    // Pulls a background that has drifted from the tracked minimum back to it, and the zeroed
    // count restores the fast weights. Up to frame 128 min spans a single block, too short to
    // correct against.
    if (frame > 128 && ((st->meanSE < st->min && sd < 83) ||
                        SubSat16(SubSat16(st->meanSE, st->min), 2048) > 0)) {
      st->meanSE = st->min;
      st->countUpdate = 0;
    }
  }
  st->prevEnergy = energy;
  st->smoothed2 = st->smoothed;
  st->smoothed = decision;
  // Hangover: after the first 32 frames the first kHangover noise decisions
  // of a run still report voice. The run counts from the first frame, so a
  // stream that starts in silence stays silent.
  st->hangover = decision == kVadVoice ? 0 : AddSat16(st->hangover, 1);
  // A noise run that starts at frame 30 has a count of 4 at frame 33, so frames 33 to 40 report
  // voice and frame 41 is noise again.
  if (frame > kInitFrames && decision == kVadNoise && st->hangover <= kHangover) return kVadVoice;
  return decision;
}

}  // namespace g729
