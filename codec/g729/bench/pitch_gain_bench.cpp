// Benchmarks of the pitch searches, the adaptive-codebook primitives, the
// algebraic codebook preparation and searches, and the gain quantiser and
// decoder (one 40-sample subframe or one 80-sample frame per call).
#include <memory>

#include "codec/g729/bench/bench_registry.h"
#include "codec/g729/primitives/adaptive_codebook.h"
#include "codec/g729/primitives/codebook_correlation.h"
#include "codec/g729/primitives/fixed_codebook_search.h"
#include "codec/g729/primitives/gain_decoder.h"
#include "codec/g729/primitives/gain_quantizer.h"
#include "codec/g729/primitives/pitch_search.h"

namespace g729 {
namespace {

using bench::BenchBuffers;

// A decaying impulse response in Q12.
void Response(int16_t* h) {
  int32_t v = 4096;
  for (int i = 0; i < 40; ++i) {
    h[i] = static_cast<int16_t>(v);
    // Integer division truncates, so the decay is slightly faster than 7/8 per sample: 4096, 3584,
    // 3136, 2744, 2401, then 2100 instead of 2100.875.
    v = v * 7 / 8;
  }
}

G729_BENCH_CASE(G729OpenLoopPitch, 223) {
  BenchBuffers b(size);
  int16_t lag = 0;
  // The 223 samples are 143 of history and an 80-sample frame. Passing the start of the frame lets
  // a lag of up to 143 read backwards without leaving the buffer.
  for (auto _ : state) benchmark::DoNotOptimize(G729OpenLoopPitch_Dispatch.CallSlot(slot, b.a + 143, &lag));
}

G729_BENCH_CASE(G729OpenLoopPitchReduced, 223) {
  BenchBuffers b(size);
  int16_t lag = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(G729OpenLoopPitchReduced_Dispatch.CallSlot(slot, b.a + 143, &lag));
  }
}

G729_BENCH_CASE(G729ClosedLoopPitch, 194) {
  // 194 samples are 154 of past excitation followed by the 40-sample subframe, the same layout
  // that G729DecodeAdaptiveVector works on below.
  BenchBuffers b(size);
  int16_t h[40], v[40];
  Response(h);
  G729PitchDelay delay{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        G729ClosedLoopPitch_Dispatch.CallSlot(slot, 60, b.b, h, b.a, &delay, v, 1));
  }
}

G729_BENCH_CASE(G729ClosedLoopPitchReduced, 194) {
  BenchBuffers b(size);
  int16_t h[40], v[40];
  Response(h);
  G729PitchDelay delay{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        G729ClosedLoopPitchReduced_Dispatch.CallSlot(slot, 60, b.b, h, b.a, &delay, v, 1));
  }
}

G729_BENCH_CASE(G729DecodeAdaptiveVector, 194) {
  BenchBuffers b(size);
  // The fraction counts thirds of a sample and is added to the integer part, so {61, -1} is a
  // delay of 60 2/3 and exercises the fractional case.
  const G729PitchDelay delay{61, -1};
  for (auto _ : state) benchmark::DoNotOptimize(G729DecodeAdaptiveVector_Dispatch.CallSlot(slot, &delay, b.a));
}

G729_BENCH_CASE(G729PitchGainConv, 40) {
  BenchBuffers b(size);
  int16_t h[40], gain = 0;
  Response(h);
  for (auto _ : state) {
    benchmark::DoNotOptimize(G729PitchGainConv_Dispatch.CallSlot(slot, b.a, h, b.b, b.out, &gain));
  }
}

G729_BENCH_CASE(G729CorrelateTarget, 40) {
  BenchBuffers b(size);
  int16_t h[40];
  Response(h);
  for (auto _ : state) benchmark::DoNotOptimize(G729CorrelateTarget_Dispatch.CallSlot(slot, h, b.a, 40, b.out));
}

G729_BENCH_CASE(G729CodebookCorrMatrix, 40) {
  int16_t h[40];
  Response(h);
  // Allocated once before the loop, so the heap allocation is not part of the measured time.
  auto rr = std::make_unique<G729CorrelationMatrix>();
  for (auto _ : state) benchmark::DoNotOptimize(G729CodebookCorrMatrix_Dispatch.CallSlot(slot, h, rr.get()));
}

// Search benchmarks rebuild the matrix each iteration (the search consumes
// it); the matrix cost is timed separately above.
G729_BENCH_CASE(G729FixedCodebookSearchReduced, 40) {
  BenchBuffers b(size);
  int16_t h[40], d[40], code[40];
  Response(h);
  // The target correlation is set up once through the plain function and not through a slot, so
  // only the search itself varies with the slot under test.
  G729CorrelateTarget(h, b.a, 40, d);
  auto rr = std::make_unique<G729CorrelationMatrix>();
  G729CodebookIndices idx{};
  for (auto _ : state) {
    // This call takes no slot either, but it runs inside the loop, so its time is included in the
    // figure reported for the search.
    G729CodebookCorrMatrix(h, rr.get());
    benchmark::DoNotOptimize(G729FixedCodebookSearchReduced_Dispatch.CallSlot(slot, d, rr.get(), code, &idx));
  }
}

G729_BENCH_CASE(G729FixedCodebookSearch, 40) {
  BenchBuffers b(size);
  int16_t h[40], d[40], code[40];
  Response(h);
  G729CorrelateTarget(h, b.a, 40, d);
  auto rr = std::make_unique<G729CorrelationMatrix>();
  G729CodebookIndices idx{};
  // Declared outside the loop and passed by pointer, so a value the search leaves here is what the
  // next iteration starts with.
  int16_t budget = 0;
  for (auto _ : state) {
    G729CodebookCorrMatrix(h, rr.get());
    benchmark::DoNotOptimize(
        G729FixedCodebookSearch_Dispatch.CallSlot(slot, d, rr.get(), code, &idx, &budget, 0));
  }
}

G729_BENCH_CASE(G729QuantizeGain, 40) {
  BenchBuffers b(size);
  int16_t code[40] = {};
  // Four pulses of alternating sign and nearly equal size; 8191 stands opposite -8192 because
  // +8192 would break that pairing's full-scale limit of 2^13 - 1.
  code[3] = 8191;
  code[11] = -8192;
  code[22] = 8191;
  code[39] = -8192;
  int16_t gains[2], indices[2];
  for (auto _ : state) {
    // Rebuilt for each call so that every iteration quantises against the same past values,
    // whatever the previous call stored.
    G729GainPredictorMemory mem{{-14336, -14336, -14336, -14336}};
    benchmark::DoNotOptimize(
        G729QuantizeGain_Dispatch.CallSlot(slot, b.a, b.b, code, b.out, &mem, gains, indices, 0));
  }
}

G729_BENCH_CASE(G729DecodeGain, 40) {
  const int16_t indices[2] = {3, 9};
  int16_t gains[2] = {};
  // Set up once, in contrast to the quantiser benchmark: successive decodes share this memory.
  G729GainPredictorMemory mem{{-14336, -14336, -14336, -14336}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(G729DecodeGain_Dispatch.CallSlot(slot, 268435456, &mem, indices, gains));
  }
}

}  // namespace
}  // namespace g729
