#include "codec/g729/decoder_full.h"

#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/postfilter.h"
#include "codec/g729/primitives/weighted_sums.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {

namespace {

constexpr int32_t kSubframe = 40;
constexpr int32_t kOrder = 10;
constexpr int32_t kCoeffs = 11;
constexpr int32_t kImpulse = 20;
// The residual history of the fractional long-term post-filter: 152 past
// samples before the current subframe, which sits where the reduced filter
// keeps it (element 154 of the decoder's residual buffer).
constexpr int32_t kHistory = 152;
constexpr int32_t kCurrent = 154;
constexpr int32_t kOldest = kCurrent - kHistory;
constexpr int16_t kPitchGain = 16384;  // 0.5, Q15
constexpr int32_t kMinDelay = 18;
constexpr int32_t kMaxDelay = 143;

constexpr int16_t kGamma55[kCoeffs] = {32767, 18022, 9912, 5451, 2998, 1649,
                                       907,   499,   274,  151,  83};
constexpr int16_t kGamma70[kCoeffs] = {32767, 22938, 16057, 11240, 7868, 5508,
                                       3856,  2699,  1889,  1322,  925};

}  // namespace

void G729PostFilterFull(G729DecoderState* st, const int16_t* aq, int16_t t0, int32_t k,
                        int16_t* out) {
  const int32_t s = k * kSubframe;
  int16_t num[kCoeffs];
  int16_t den[kCoeffs];
  int16_t impulseIn[kImpulse] = {};
  int16_t impulse[kImpulse];
  const int16_t zero[kOrder] = {};
  G729MulRound_Dispatch(aq, kGamma55, num, kCoeffs, 15);
  G729MulRound_Dispatch(aq, kGamma70, den, kCoeffs, 15);

  // Residual of the synthesis through A(z/0.55), then the pitch post-filter
  // into the tilt buffer (whose element 0 carries the previous input sample).
  const int16_t* syn = st->synth + kOrder + s;
  G729ResidualFilter_Dispatch(syn, num, st->res2 + kCurrent);
  const int32_t delay = t0 < kMinDelay ? kMinDelay : (t0 > kMaxDelay ? kMaxDelay : t0);
  int16_t* filtered = st->tilt + 1;
  int16_t voicing = 0;
  G729LongTermPostFilter_Dispatch(kPitchGain, delay, st->res2 + kCurrent, filtered, &voicing);
  VecMove16_Dispatch(st->res2 + kOldest + kSubframe, st->res2 + kOldest, kHistory);

  // Tilt compensation from the response of A(z/0.55)/A(z/0.7).
  for (int32_t i = 0; i < kCoeffs; ++i) impulseIn[i] = num[i];
  G729SynthesisFilter_Dispatch(den, impulseIn, impulse, kImpulse, 12, zero);
  const int16_t lastInput = filtered[kSubframe - 1];
  G729TiltFromImpulse_Dispatch(impulse, filtered);
  st->tilt[0] = lastInput;

  // Formant synthesis and gain control.
  G729SynthesisFilter_Dispatch(den, filtered, out + s, kSubframe, 12, st->postMemory);
  VecCopy16_Dispatch(out + s + kSubframe - kOrder, st->postMemory, kOrder);
  G729PostFilterAgc_Dispatch(syn, out + s, &st->agcGain);
}

}  // namespace g729
