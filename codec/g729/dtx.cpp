/*
 * Decides for each inactive frame whether to send a SID frame, quantises its filter and energy,
 * and generates the encoder's own comfort noise. G729UpdateCng first stores a frame's
 * autocorrelations in a two-frame window; G729EncodeSid then derives the current filter and energy
 * from that window and compares them with what was last sent. Finished windows go into a history
 * of three sums, from which the average filter comes: G729UpdateCng adds them for voice,
 * G729EncodeSid for inactive frames. All of this lives in G729DtxState, which G729DtxInit must set
 * up first. Values carry separate scales: v with scale s stands for v * 2^-s.
 */
#include "codec/g729/dtx.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/cng_excitation.h"
#include "codec/g729/kernels/fixed_log_pow.h"

namespace g729 {

// Indexed directly by the result of G729QuantizeSidGain, which therefore has to stay within 0..31.
const int16_t G729SidGainTable[kSidGainLevels] = {
    2,    5,    8,    13,   20,   32,   50,   64,   80,   101,  127,  160,  201,  253,  318,  401,
    505,  635,  800,  1007, 1268, 1596, 2010, 2530, 3185, 4009, 5048, 6355, 8000, 10071, 12679, 15962};

namespace {

constexpr int kOrder = 10;
constexpr int kCoeffs = 11;
constexpr int16_t kMinFramesBetweenSid = 3;
constexpr int16_t kThresholdChange = 4855;     // spectral change that calls for a new SID
constexpr int16_t kThresholdAverage = 3161;    // stationarity that allows the average filter
constexpr int16_t kGainSmoothOld = 28672;      // 0.875
constexpr int16_t kGainSmoothNew = 4096;       // 0.125
// Both tables are indexed by the number of energies. The factor for two is half that for one,
// which turns the sum into an average, and the margin of one bit leaves room for adding two
// values.
constexpr int16_t kEnergyFactor[3] = {410, 26, 13};
constexpr int16_t kEnergyMargin[3] = {0, 0, 1};

// Multiplies a split 32-bit value by a Q15 factor without a 64-bit product. With hi = 1, lo = 0
// (65536) and n = 16384 (0.5) the result is 32768.
int32_t Mpy32By16Split(int16_t hi, int16_t lo, int16_t n) {
  return LMac(LMult(hi, n), MultQ15(lo, n), 1);
}

// Sum of nb autocorrelation sets of different scales: sum[] (11 values,
// normalised) and its scale.
void SumAcf(const int16_t* acf, const int16_t* shAcf, int32_t nb, int16_t* sum, int16_t* shSum) {
  // The smallest scale sets the common one, since that set needs the largest left shift. Scales 3
  // and 20 give sh0 = 17 and shifts of 14 left and 3 right. A 16-bit value shifted by 14 stays
  // within 2^29, so even three sets add up without saturating.
  int16_t sh0 = shAcf[0];
  for (int32_t i = 1; i < nb; ++i) sh0 = shAcf[i] < sh0 ? shAcf[i] : sh0;
  sh0 = static_cast<int16_t>(sh0 + 14);  // two bits of margin
  int32_t tab[kCoeffs] = {};
  for (int32_t i = 0; i < nb; ++i) {
    const int16_t t = static_cast<int16_t>(sh0 - shAcf[i]);
    for (int j = 0; j < kCoeffs; ++j) tab[j] = AddSat32(tab[j], Shr32(acf[i * kCoeffs + j], -t));
  }
  // Lag 0 is the largest autocorrelation value, so its headroom fits all lags, and one shared
  // shift keeps their ratios. Taking the high half drops 16 bits, hence the -16 in the scale.
  const int16_t n = Norm32(tab[0]);
  for (int j = 0; j < kCoeffs; ++j) sum[j] = ExtractHigh(ShlSat32(tab[j], n));
  *shSum = static_cast<int16_t>(sh0 + n - 16);
}

// LPC filter of a set of 16-bit autocorrelations; false when unstable.
bool LpcOf(const int16_t* acf, int16_t* coeff, int16_t* err) {
  int32_t r[kCoeffs];
  for (int j = 0; j < kCoeffs; ++j) r[j] = DepositHigh(acf[j]);
  int16_t rc[2];
  return G729LevinsonDurbin10_Dispatch(r, coeff, rc, err) == StatusOk;
}

// Autocorrelation of a filter's coefficients (the reference for the
// spectral distance) and its scale.
void CoeffAutocorrelation(const int16_t* coeff, int16_t* out, int16_t* sh) {
  // Lag 0 comes first because its normalising shift is reused for the other lags, none of which
  // can exceed it. For the filter 4096, 0, ... the sum is 2^25, the shift 5 and out[0] 16384.
  int32_t acc = 0;
  for (int j = 0; j < kCoeffs; ++j) acc = LMac(acc, coeff[j], coeff[j]);
  const int16_t n = Norm32(acc);
  out[0] = RoundTo16(ShlSat32(acc, n));
  for (int i = 1; i < kCoeffs; ++i) {
    acc = 0;
    for (int j = 0; j < kCoeffs - i; ++j) acc = LMac(acc, coeff[j], coeff[j + i]);
    out[i] = RoundTo16(ShlSat32(acc, n));
  }
  *sh = n;
}

// True when the filter of `acf` (residual energy `alpha`) lies farther from
// the reference than the threshold allows.
bool FilterDiffers(const int16_t* ref, int16_t shRef, const int16_t* acf, int16_t alpha,
                   int16_t threshold) {
  int32_t dist = 0, shift = 0;
  G729DotProductAutoScale_Dispatch(ref, acf, kCoeffs, &dist, &shift);
  // The limit is alpha * (1 + threshold / 32768): about 1.148 alpha for kThresholdChange and 1.096
  // alpha for kThresholdAverage. The shift after it brings the limit to the scale of dist.
  int32_t limit = AddSat32(MultRoundQ15(alpha, threshold), alpha);
  limit = ShlSat32(limit, shRef + 9 - shift);
  return SubSat32(dist, limit) > 0;
}

// Runs once per finished two-frame window, so the three sums cover six frames without overlap. The
// oldest entry is overwritten first; the other direction would copy the newest sum into every
// place.
void PushSum(G729DtxState* st) {
  for (int i = 2; i >= 1; --i) {
    for (int j = 0; j < kCoeffs; ++j) st->sumAcf[i][j] = st->sumAcf[i - 1][j];
    st->shSumAcf[i] = st->shSumAcf[i - 1];
  }
  SumAcf(&st->acf[0][0], st->shAcf, 2, st->sumAcf[0], &st->shSumAcf[0]);
}

// Fills aq with two filters of 11 coefficients: the first subframe uses the interpolated LSP, the
// second the new LSP as it is.
void InterpolatedFilters(const int16_t* lspOld, const int16_t* lspNew, int16_t* aq) {
  int16_t mid[kOrder];
  G729InterpolateLsp_Dispatch(lspOld, lspNew, mid, kOrder);
  G729LspToLpc_Dispatch(mid, aq);
  G729LspToLpc_Dispatch(lspNew, aq + kCoeffs);
}

}  // namespace

void G729DtxInit(G729DtxState* st) {
  *st = G729DtxState{};
  // SumAcf and the gain quantiser align to the smallest scale. A high start value keeps the empty,
  // all-zero entries from setting it and costing the real ones precision.
  for (auto& s : st->shSumAcf) s = 40;
  for (auto& s : st->shAcf) s = 40;
  for (auto& s : st->shEner) s = 40;
}

void G729UpdateCng(G729DtxState* st, const int16_t* rh, int32_t expR, int16_t vad) {
  for (int j = 0; j < kCoeffs; ++j) st->acf[1][j] = st->acf[0][j];
  st->shAcf[1] = st->shAcf[0];
  // The 16 accounts for rh holding only high halves: expR = 3 gives scale -19. The sum is formed
  // in 64 bits so that a large expR saturates instead of wrapping.
  st->shAcf[0] = Negate16(Sat16(16 + static_cast<int64_t>(expR)));
  for (int j = 0; j < kCoeffs; ++j) st->acf[0][j] = rh[j];
  st->frameInWindow = static_cast<int16_t>(st->frameInWindow + 1);
  if (st->frameInWindow == 2) {
    st->frameInWindow = 0;
    // For an inactive frame the window is left to G729EncodeSid, which adds it after using the
    // older sums; adding it here as well would count it twice.
    if (vad != 0) PushSum(st);
  }
}

int16_t G729QuantizeSidGain(const int16_t* ener, const int16_t* shEner, int32_t nb,
                            int16_t* energyDb) {
  int32_t x;
  int16_t sh1;
  if (nb == 0) {
    const int32_t acc = Shr32(ener[0], -shEner[0]);
    x = Mpy32By16Split(SplitHigh(acc), SplitLow(acc), kEnergyFactor[0]);
    sh1 = 0;
  } else {
    if (nb > 2) nb = 2;
    sh1 = shEner[0];
    for (int32_t i = 1; i < nb; ++i) sh1 = shEner[i] < sh1 ? shEner[i] : sh1;
    sh1 = static_cast<int16_t>(sh1 + 16 - kEnergyMargin[nb]);
    x = 0;
    for (int32_t i = 0; i < nb; ++i) x = AddSat32(x, Shr32(ener[i], -(sh1 - shEner[i])));
    x = Mpy32By16Split(SplitHigh(x), SplitLow(x), kEnergyFactor[nb]);
  }
  // 2^10 log2(x 2^-sh1)
  int16_t exponent = 0, fraction = 0;
  FixedLog2(x, &exponent, &fraction);
  // The logarithm has 10 fraction bits, so 1 dB is about 340 units; the limits below are dB values
  // on that scale.
  int16_t e = ShlSat16(SubSat16(exponent, sh1), 10);
  e = AddSat16(e, MultRoundQ15(fraction, 1024));
  if (e <= -2721) {  // -8 dB
    *energyDb = -12;
    return 0;
  }
  if (e > 22111) {  // 65 dB
    *energyDb = 66;
    return 31;
  }
  if (e <= 4762) {  // 14 dB
    e = AddSat16(e, 3401);
    // Steps of 4 dB: index k covers 4k - 10 to 4k - 6 dB and reports the middle, 4k - 8. Just
    // above -8 dB the product truncates to 0, which is raised to 1 because 0 belongs to the branch
    // for the lowest level.
    int16_t index = MultQ15(e, 24);
    if (index < 1) index = 1;
    *energyDb = SubSat16(ShlSat16(index, 2), 8);
    return index;
  }
  e = SubSat16(e, 340);
  // Steps of 2 dB, reported as 2k + 4. Just above 14 dB the formula gives 5, which is raised to 6
  // so the two ranges do not overlap; at 65 dB it reaches 31, the end of the gain table.
  int16_t index = SubSat16(Shr16(MultQ15(e, 193), 2), 1);
  if (index < 6) index = 6;
  *energyDb = AddSat16(ShlSat16(index, 1), 4);
  return index;
}

void G729EncodeSid(G729DtxState* st, int16_t* excitation, int16_t pastVad, int16_t* lspOldQ,
                   int16_t* aq, int16_t* params, G729LsfPredictorMemory* lsfHistory,
                   const int16_t* prevLpc, int16_t* seed, G729TamingMemory* taming) {
  st->ener[1] = st->ener[0];
  st->shEner[1] = st->shEner[0];

  int16_t curAcf[kCoeffs];
  SumAcf(&st->acf[0][0], st->shAcf, 2, curAcf, &st->shEner[0]);
  int16_t curCoeff[kCoeffs];
  // Without energy in the window there is nothing to analyse, so the energy is zero and the
  // caller's previous filter stands in.
  if (curAcf[0] == 0) {
    st->ener[0] = 0;
    for (int j = 0; j < kCoeffs; ++j) curCoeff[j] = prevLpc[j];
  } else if (!LpcOf(curAcf, curCoeff, &st->ener[0])) {
    for (int j = 0; j < kCoeffs; ++j) curCoeff[j] = prevLpc[j];
  }

  int16_t energyDb = 0;
  int16_t gainIndex = 0;
  // The first inactive frame after speech always sends a SID. Only its own energy is used, because
  // ener[1] dates from an earlier pause.
  if (pastVad != 0) {
    params[0] = kFrameKindSid;
    st->framesSinceSid = 0;
    st->energyCount = 1;
    gainIndex = G729QuantizeSidGain(st->ener, st->shEner, st->energyCount, &energyDb);
  } else {
    st->energyCount = static_cast<int16_t>(st->energyCount + 1);
    if (st->energyCount > 2) st->energyCount = 2;
    gainIndex = G729QuantizeSidGain(st->ener, st->shEner, st->energyCount, &energyDb);
    if (FilterDiffers(st->refCoeff, st->shRefCoeff, curAcf, st->ener[0], kThresholdChange)) {
      st->changed = 1;
    }
    // A move of three or more indices counts as a change: from 10, index 12 is tolerated and 13 is
    // not.
    if (Abs16(SubSat16(st->prevEnergyIndex, gainIndex)) > 2) st->changed = 1;
    st->framesSinceSid = static_cast<int16_t>(st->framesSinceSid + 1);
    // After a SID the next two inactive frames send nothing. A change seen meanwhile stays in
    // st->changed and is sent with the third. The counter is then held at 3 so it cannot overflow
    // in a long pause.
    if (st->framesSinceSid < kMinFramesBetweenSid) {
      params[0] = kFrameKindNone;
    } else {
      params[0] = st->changed != 0 ? kFrameKindSid : kFrameKindNone;
      st->framesSinceSid = kMinFramesBetweenSid;
    }
  }

  if (params[0] == kFrameKindSid) {
    st->framesSinceSid = 0;
    st->changed = 0;
    // Average filter of the summed autocorrelations.
    int16_t sum[kCoeffs], shSum = 0, bid = 0;
    SumAcf(&st->sumAcf[0][0], st->shSumAcf, 3, sum, &shSum);
    // An empty history, as after initialisation, or an unstable result falls back to the flat
    // filter, 1.0 in Q12 followed by zeros.
    if (sum[0] == 0 || !LpcOf(sum, st->pastCoeff, &bid)) {
      st->pastCoeff[0] = 4096;
      for (int j = 1; j < kCoeffs; ++j) st->pastCoeff[j] = 0;
    }
    CoeffAutocorrelation(st->pastCoeff, st->refCoeff, &st->shRefCoeff);
    // A stationary background sends the average filter, else the current one.
    const int16_t* lpc = st->pastCoeff;
    if (FilterDiffers(st->refCoeff, st->shRefCoeff, curAcf, st->ener[0], kThresholdAverage)) {
      lpc = curCoeff;
      // The reference must describe the filter that is really sent, since later frames measure
      // their spectral change against it.
      CoeffAutocorrelation(curCoeff, st->refCoeff, &st->shRefCoeff);
    }
    int16_t lsp[kOrder], lsf[kOrder], lsfq[kOrder];
    // The full root search in either mode: with the reduced one in the
    // reduced mode the SID frames agree less with the recorded streams
    // (frames coded as recorded with voice activity on: 226 of 3348 against
    // 228 for pauses, 56 of 400 against 57 for the square wave, 98 of 1265
    // against 97 for speech_gb).
    G729LpcToLsp_Dispatch(lpc, lspOldQ, lsp);
    G729LspToLsf_Dispatch(lsp, lsf);
    G729SidLsfIndices indices{};
    G729QuantizeSidLsf_Dispatch(lsf, lsfHistory, lsfq, &indices);
    G729LsfToLspRoundedInSlot(lsfq, st->lspSid);  // the decoder's conversion of the SID LSF
    // Entries 1 to 4 are written only for a SID frame; otherwise params[0] alone is valid.
    params[1] = indices.predictor;
    params[2] = indices.first;
    params[3] = indices.second;
    params[4] = gainIndex;
    st->prevEnergy = energyDb;
    st->prevEnergyIndex = gainIndex;
    st->sidGain = G729SidGainTable[gainIndex];
  }

  // After speech the gain jumps to the new SID gain; later it moves an eighth of the way per
  // frame, also in frames that send nothing. From 800 towards 1600 the next value is 700 + 200 =
  // 900.
  if (pastVad != 0) {
    st->curGain = st->sidGain;
  } else {
    st->curGain = AddSat16(MultRoundQ15(st->curGain, kGainSmoothOld),
                           MultRoundQ15(st->sidGain, kGainSmoothNew));
  }
  G729ComfortNoiseFrame(st->curGain, excitation, seed, taming);

  // Interpolation needs the previous frame's LSP, so it comes before the copy that overwrites it.
  // While no new SID arrives both ends are equal and the filter stays constant.
  InterpolatedFilters(lspOldQ, st->lspSid, aq);
  for (int j = 0; j < kOrder; ++j) lspOldQ[j] = st->lspSid[j];

  // G729UpdateCng resets the position to 0 when a window is complete. Adding the window only now
  // keeps it out of the average filter computed above, which describes the background before it.
  if (st->frameInWindow == 0) PushSum(st);
}

}  // namespace g729
