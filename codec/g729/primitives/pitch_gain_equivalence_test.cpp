// Equivalence cases of the pitch, codebook and gain primitives: every slot
// against the generic one on the same inputs.
#include <memory>

#include "codec/g729/primitives/adaptive_codebook.h"
#include "codec/g729/primitives/codebook_correlation.h"
#include "codec/g729/primitives/fixed_codebook_search.h"
#include "codec/g729/primitives/gain_decoder.h"
#include "codec/g729/primitives/gain_quantizer.h"
#include "codec/g729/primitives/pitch_search.h"
#include "codec/g729/testing/equivalence.h"

namespace g729 {
namespace {

// A decaying impulse response (h[0] = 4096) with some pattern ripple.
int16_t* Response(testing::CaseContext& ctx) {
  int16_t* h = ctx.InputRange(40, -300, 300);
  int32_t v = 4096;
  for (int i = 0; i < 40; ++i) {
    // The ripple is left out of h[0], which stays exactly 4096. The decay runs 4096, 3584, 3136,
    // 2744, so the largest later value is 3584 + 300 = 3884 and the cast loses nothing.
    h[i] = static_cast<int16_t>(v + (i == 0 ? 0 : h[i]));
    v = v * 7 / 8;
  }
  return h;
}

// Draws the predictor memory element by element, so that each gain case starts from a different
// but repeatable history.
G729GainPredictorMemory Memory(testing::CaseContext& ctx) {
  G729GainPredictorMemory m;
  for (int16_t& v : m.value) v = static_cast<int16_t>(ctx.Int(-24660, 14000));
  return m;
}

void RecordMemory(testing::CaseContext& ctx, const G729GainPredictorMemory& m) {
  ctx.Record(m.value, 4);
}

G729_EQUIVALENCE_CASE_N(G729OpenLoopPitch, 4) {
  // The search reads x[-143..79], which is 143 + 80 = 223 samples; moving the pointer to sample
  // 143 keeps all of them inside the input.
  const int16_t* x = ctx.Input(223) + 143;
  // 0x5A5A is 23130, far above any lag the search can return, so a slot that leaves the lag
  // unwritten differs from one that stores it.
  int16_t lag = 0x5A5A;
  ctx.RecordStatus(G729OpenLoopPitch_Dispatch.CallSlot(ctx.slot(), x, &lag));
  ctx.RecordValue(lag);
}

G729_EQUIVALENCE_CASE_N(G729OpenLoopPitchReduced, 4) {
  const int16_t* x = ctx.Input(223) + 143;
  int16_t lag = 0x5A5A;
  ctx.RecordStatus(G729OpenLoopPitchReduced_Dispatch.CallSlot(ctx.slot(), x, &lag));
  ctx.RecordValue(lag);
}

struct ClosedLoopArgs {
  int16_t T;
  int16_t subframe;
  int16_t* x;
  int16_t* h;
  int16_t* exc;
};

// Draws the arguments shared by the closed-loop cases. T runs from 16 to 147 and subframe from -1
// to 2, a little past the accepted 18..145 and 0..1 on both sides, so refused calls are compared
// as well as accepted ones. The order of the draws is part of the inputs: changing it changes the
// data of each case that uses them.
ClosedLoopArgs ClosedLoop(testing::CaseContext& ctx) {
  ClosedLoopArgs a;
  a.T = static_cast<int16_t>(ctx.Int(16, 147));
  a.subframe = static_cast<int16_t>(ctx.Int(-1, 2));
  a.x = ctx.Input(40);
  a.h = Response(ctx);
  a.exc = ctx.Input(kG729ExcitationBufferLength);
  return a;
}

G729_EQUIVALENCE_CASE_N(G729ClosedLoopPitch, 4) {
  ClosedLoopArgs a = ClosedLoop(ctx);
  G729PitchDelay delay{0x5A5A, 0x5A5A};
  int16_t* v = ctx.Output(40);
  ctx.RecordStatus(
      G729ClosedLoopPitch_Dispatch.CallSlot(ctx.slot(), a.T, a.x, a.h, a.exc, &delay, v, a.subframe));
  ctx.RecordValue(delay);
  ctx.Record(v, 40);
  // The search decodes its chosen vector into the current part of exc, so the whole buffer is
  // recorded; a write outside that part would show here too.
  ctx.Record(a.exc, kG729ExcitationBufferLength);
}

G729_EQUIVALENCE_CASE_N(G729ClosedLoopPitchRange, 4) {
  ClosedLoopArgs a = ClosedLoop(ctx);
  G729PitchDelay delay{0x5A5A, 0x5A5A};
  ctx.RecordStatus(
      G729ClosedLoopPitchRange_Dispatch.CallSlot(ctx.slot(), a.T, a.x, a.h, a.exc, a.subframe, &delay));
  // This variant takes exc as const and returns no vector, so the delay is its only result besides
  // the status.
  ctx.RecordValue(delay);
}

G729_EQUIVALENCE_CASE_N(G729ClosedLoopPitchReduced, 4) {
  ClosedLoopArgs a = ClosedLoop(ctx);
  G729PitchDelay delay{0x5A5A, 0x5A5A};
  int16_t* v = ctx.Output(40);
  ctx.RecordStatus(G729ClosedLoopPitchReduced_Dispatch.CallSlot(ctx.slot(), a.T, a.x, a.h, a.exc,
                                                                &delay, v, a.subframe));
  ctx.RecordValue(delay);
  ctx.Record(v, 40);
  // The processor slots may reach the chosen vector by a shorter path than the generic one.
  // Recording exc as well as v checks that both paths leave the same samples behind.
  ctx.Record(a.exc, kG729ExcitationBufferLength);
}

G729_EQUIVALENCE_CASE(G729DecodeAdaptiveVector) {
  int16_t* exc = ctx.Input(kG729ExcitationBufferLength);
  // The lags reach past the 19..144 that the closed-loop search passes on, and the fraction goes
  // to two steps on either side of zero.
  const G729PitchDelay delay{static_cast<int16_t>(ctx.Int(16, 146)), static_cast<int16_t>(ctx.Int(-2, 2))};
  ctx.RecordStatus(G729DecodeAdaptiveVector_Dispatch.CallSlot(ctx.slot(), &delay, exc));
  ctx.Record(exc, kG729ExcitationBufferLength);
}

G729_EQUIVALENCE_CASE(G729PitchGainConv) {
  const int16_t* x = ctx.Input(40);
  const int16_t* v = ctx.Input(40);
  const int16_t* h = Response(ctx);
  int16_t* y = ctx.Output(40);
  int16_t gain = 0x5A5A;
  ctx.RecordStatus(G729PitchGainConv_Dispatch.CallSlot(ctx.slot(), x, h, v, y, &gain));
  ctx.Record(y, 40);
  ctx.RecordValue(gain);
}

G729_EQUIVALENCE_CASE(G729PitchGainSyn) {
  const int16_t* x = ctx.Input(40);
  const int16_t* v = ctx.Input(40);
  int16_t* a = ctx.InputRange(11, -2000, 2000);
  // The leading coefficient is set after the random fill, so it is the same in each case while the
  // other ten vary within -2000..2000.
  a[0] = 4096;
  int16_t* y = ctx.Output(40);
  int16_t gain = 0x5A5A;
  ctx.RecordStatus(G729PitchGainSyn_Dispatch.CallSlot(ctx.slot(), x, a, v, y, &gain));
  ctx.Record(y, 40);
  ctx.RecordValue(gain);
}

G729_EQUIVALENCE_CASE(G729UpdateTarget) {
  const int16_t* y = ctx.Input(40);
  int16_t* x = ctx.Input(40);
  const int16_t gain = static_cast<int16_t>(ctx.Int(-32768, 32767));
  const bool inPlace = ctx.Int(0, 1) != 0;
  // In about half the cases the output is the target itself, which checks that a slot working on
  // blocks of samples still agrees with the generic one when source and destination are the same
  // array.
  int16_t* x2 = inPlace ? x : ctx.Output(40);
  ctx.RecordStatus(G729UpdateTarget_Dispatch.CallSlot(ctx.slot(), gain, y, x, x2));
  ctx.Record(x2, 40);
}

G729_EQUIVALENCE_CASE(G729PitchSharpen) {
  int16_t* v = ctx.Input(40);
  const int32_t lag = static_cast<int32_t>(ctx.Int(-1, 39));
  // Starting at the lag makes v[start - lag] the first sample read, which is v[0], so a positive
  // lag never reaches before the buffer. With lag 39 only one sample is left to process; with lag
  // -1 the start is 0 and at most 39 samples are processed, the last one reading v[39].
  const int32_t start = lag < 0 ? 0 : lag;
  // The lag is not checked: a negative one reads ahead, so the count leaves
  // room for it.
  const int32_t room = lag < 0 ? 40 + lag : 40 - start;
  const int32_t count = static_cast<int32_t>(ctx.Int(-1, room));
  const int16_t gain = static_cast<int16_t>(ctx.Int(-32768, 32767));
  ctx.RecordStatus(G729PitchSharpen_Dispatch.CallSlot(ctx.slot(), gain, lag, v + start, count));
  ctx.Record(v, 40);
}

// Samples above -32768, so that no correlation is exactly -2^31, which the
// processor kernels store otherwise (see the correlation kernel builds).
G729_EQUIVALENCE_CASE(G729CorrelateTarget) {
  const int32_t n = ctx.Length(40);
  int16_t* h = ctx.Input(n);
  int16_t* x = ctx.Input(n);
  for (int32_t i = 0; i < n; ++i) {
    if (h[i] == -32768) h[i] = -32767;
    if (x[i] == -32768) x[i] = -32767;
  }
  int16_t* d = ctx.Output(n);
  ctx.RecordStatus(G729CorrelateTarget_Dispatch.CallSlot(ctx.slot(), h, x, n, d));
  ctx.Record(d, n);
}

G729_EQUIVALENCE_CASE(G729CodebookCorrMatrix) {
  const int16_t* h = ctx.Input(40);
  // make_unique zeroes the matrix, so elements the primitive leaves alone are still recorded with
  // defined values.
  auto rr = std::make_unique<G729CorrelationMatrix>();
  ctx.RecordStatus(G729CodebookCorrMatrix_Dispatch.CallSlot(ctx.slot(), h, rr.get()));
  ctx.Record(rr->value, kG729CorrelationMatrixSize);
}

// A matrix and target from a real response, or (when raw is allowed) raw
// pattern values.
void CodebookInputs(testing::CaseContext& ctx, int16_t** d, G729CorrelationMatrix* rr,
                    bool rawAllowed = true) {
  // About one case in four uses raw values if they are allowed. The draw stands before the flag so
  // that it is consumed either way.
  if (ctx.Int(0, 3) != 0 || !rawAllowed) {
    const int16_t* h = Response(ctx);
    const int16_t* x = ctx.Input(40);
    *d = ctx.Output(40);
    // The inputs are built with the generic primitives whichever slot is under test, so a
    // difference in the results can only come from the search itself.
    G729CorrelateTarget(h, x, 40, *d);
    G729CodebookCorrMatrix(h, rr);
  } else {
    *d = ctx.Input(40);
    const int32_t* raw = ctx.Input32(kG729CorrelationMatrixSize);
    for (int i = 0; i < kG729CorrelationMatrixSize; ++i) rr->value[i] = raw[i];
  }
}

// Matrices of real responses only: on raw full-range matrices the processor
// kernels weight the low 16 bits of the entries and saturate the energies
// (FullSearchVariants.SearchesMatchGenericInEverySlot).
G729_EQUIVALENCE_CASE_N(G729FixedCodebookSearch, 6) {
  int16_t* d = nullptr;
  auto rr = std::make_unique<G729CorrelationMatrix>();
  CodebookInputs(ctx, &d, rr.get(), false);
  int16_t* code = ctx.Output(40);
  G729CodebookIndices idx{0x5A5A, 0x5A5A};
  int16_t budget = static_cast<int16_t>(ctx.Int(0, 105));
  // A quarter of the cases pass -1; the rest are split between 0 and 40.
  const int32_t subframe = ctx.Int(0, 3) == 0 ? -1 : (ctx.Int(0, 1) ? 40 : 0);
  ctx.RecordStatus(
      G729FixedCodebookSearch_Dispatch.CallSlot(ctx.slot(), d, rr.get(), code, &idx, &budget, subframe));
  ctx.Record(code, 40);
  ctx.RecordValue(idx);
  // The budget is passed by pointer, so its value after the call is a result that has to agree
  // between slots.
  ctx.RecordValue(budget);
  ctx.Record(rr->value, kG729CorrelationMatrixSize);
}

// Runs the reduced search in the case's slot and records what it wrote.
void RunReducedSearch(testing::CaseContext& ctx, int16_t* d, G729CorrelationMatrix* rr) {
  int16_t* code = ctx.Output(40);
  G729CodebookIndices idx{0x5A5A, 0x5A5A};
  ctx.RecordStatus(G729FixedCodebookSearchReduced_Dispatch.CallSlot(ctx.slot(), d, rr, code, &idx));
  ctx.Record(code, 40);
  ctx.RecordValue(idx);
  // The search receives the matrix through a non-const pointer, so its contents after the call are
  // compared too.
  ctx.Record(rr->value, kG729CorrelationMatrixSize);
}

G729_EQUIVALENCE_CASE_N(G729FixedCodebookSearchReduced, 6) {
  int16_t* d = nullptr;
  auto rr = std::make_unique<G729CorrelationMatrix>();
  CodebookInputs(ctx, &d, rr.get());
  RunReducedSearch(ctx, d, rr.get());
}

// The reduced search on many filter-like inputs: responses that decay, and
// targets that are noise in a few level ranges (so that the pair and block
// stages take their candidates at every lane and most of the choices
// differ from one run to the next).
G729_EQUIVALENCE_CASE_N(G729FixedCodebookSearchReducedManyTargets, 48) {
  const int16_t* h = Response(ctx);
  // About a third of the cases use the full level and the rest 16..4000. Because the lower bound
  // is -level, the loudest case stops at -32767, so the target never contains -32768.
  const int16_t level = static_cast<int16_t>(ctx.Int(0, 2) == 0 ? 32767 : ctx.Int(16, 4000));
  const int16_t* x = ctx.InputRange(40, static_cast<int16_t>(-level), level);
  int16_t* d = ctx.Output(40);
  auto rr = std::make_unique<G729CorrelationMatrix>();
  G729CorrelateTarget(h, x, 40, d);
  G729CodebookCorrMatrix(h, rr.get());
  RunReducedSearch(ctx, d, rr.get());
}

G729_EQUIVALENCE_CASE(G729QuantizeGain) {
  const int16_t* xn = ctx.Input(40);
  const int16_t* y1 = ctx.Input(40);
  int16_t* code = ctx.InputRange(40, 0, 0);
  // Places up to four pulses in a zero vector. Positions may coincide, in which case the later
  // pulse replaces the earlier one and fewer than four remain.
  for (int k = 0; k < 4; ++k) code[ctx.Int(0, 39)] = ctx.Int(0, 1) ? 8191 : -8192;
  const int16_t* y2 = ctx.Input(40);
  G729GainPredictorMemory mem = Memory(ctx);
  int16_t gains[2] = {0x5A5A, 0x5A5A};
  int16_t indices[2] = {0x5A5A, 0x5A5A};
  // Covers 0 and 1 together with one value on either side of them.
  const int32_t taming = static_cast<int32_t>(ctx.Int(-1, 2));
  ctx.RecordStatus(G729QuantizeGain_Dispatch.CallSlot(ctx.slot(), xn, y1, code, y2, &mem, gains,
                                                      indices, taming));
  ctx.Record(gains, 2);
  ctx.Record(indices, 2);
  RecordMemory(ctx, mem);
}

G729_EQUIVALENCE_CASE(G729DecodeGain) {
  G729GainPredictorMemory mem = Memory(ctx);
  int16_t* indices = ctx.Input(2);
  // The gains are handed in with varying values instead of a fixed pattern, so a result that
  // depends on the previous gains is compared as well.
  int16_t gains[2] = {static_cast<int16_t>(ctx.Int(0, 32767)), static_cast<int16_t>(ctx.Int(0, 32767))};
  const int32_t energy = static_cast<int32_t>(ctx.Int(0, 0x7FFFFFFF));
  // One case in four passes no indices, which selects the path for an erased frame; the memory is
  // recorded afterwards in both situations.
  const bool erased = ctx.Int(0, 3) == 0;
  ctx.RecordStatus(G729DecodeGain_Dispatch.CallSlot(ctx.slot(), energy, &mem,
                                                    erased ? nullptr : indices, gains));
  ctx.Record(gains, 2);
  RecordMemory(ctx, mem);
}

G729_EQUIVALENCE_CASE(G729DecodeGain2) {
  G729GainPredictorMemory mem = Memory(ctx);
  int16_t* indices = ctx.InputRange(2, -1, 8);
  int16_t gains[2] = {static_cast<int16_t>(ctx.Int(0, 32767)), static_cast<int16_t>(ctx.Int(0, 32767))};
  const int32_t energy = static_cast<int32_t>(ctx.Int(0, 0x7FFFFFFF));
  // The factor goes beyond the int16_t range on both sides, so slots that narrow it differently
  // would disagree.
  const int32_t factor = static_cast<int32_t>(ctx.Int(-40000, 40000));
  const bool erased = ctx.Int(0, 3) == 0;
  ctx.RecordStatus(G729DecodeGain2_Dispatch.CallSlot(ctx.slot(), energy, factor, &mem,
                                                     erased ? nullptr : indices, gains));
  ctx.Record(gains, 2);
  RecordMemory(ctx, mem);
}

G729_EQUIVALENCE_CASE(G729UpdateGainHistory) {
  const int16_t* raw = ctx.Input(9);
  G729PhaseDispersionState st;
  // Nine raw words fill the six gains and the three remaining fields without any limit, so mode
  // and onset also take values outside their documented ranges.
  for (int i = 0; i < 6; ++i) st.gains[i] = raw[i];
  st.mode = raw[6];
  st.previousFixedGain = raw[7];
  st.onset = raw[8];
  // Both gains exceed the int16_t range on either side, so the way each slot brings them down to
  // the 16-bit fields of the state is compared.
  const int32_t pitch = static_cast<int32_t>(ctx.Int(-70000, 70000));
  const int32_t code = static_cast<int32_t>(ctx.Int(-70000, 70000));
  const bool null = ctx.Int(0, 7) == 0;
  ctx.RecordStatus(G729UpdateGainHistory_Dispatch.CallSlot(ctx.slot(), pitch, code, null ? nullptr : &st));
  // The state is recorded even when null was passed; it then has to hold the raw words unchanged.
  ctx.RecordValue(st);
}

}  // namespace
}  // namespace g729
