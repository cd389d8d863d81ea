// Benchmarks of the multi-rate primitives: the windowed autocorrelation (one
// 145-sample history per call), phase dispersion, the two-pulse and
// five-track codebook searches and the second gain quantiser (one 40-sample
// subframe per call).
#include "codec/g729/bench/bench_registry.h"
#include "codec/g729/primitives/gain_quantizer2.h"
#include "codec/g729/primitives/multirate_codebook_search.h"
#include "codec/g729/primitives/phase_dispersion.h"
#include "codec/g729/primitives/windowed_autocorrelation.h"

namespace g729 {
namespace {

using bench::BenchBuffers;

// A decaying impulse response in Q12.
void Response(int16_t* h) {
  int32_t v = 4096;
  for (int i = 0; i < 40; ++i) {
    // The sign is applied only to the stored sample, so v itself stays positive and decays
    // steadily: the response begins 4096, 3584, 3136, -2744.
    h[i] = static_cast<int16_t>(i % 4 == 3 ? -v : v);
    v = v * 7 / 8;
  }
}

G729_BENCH_CASE(G729WindowedAutocorrelation, 145) {
  BenchBuffers b(size);
  G729AutocorrelationMemory m{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(G729WindowedAutocorrelation_Dispatch.CallSlot(slot, b.a, b.out32, &m));
  }
}

G729_BENCH_CASE(G729PhaseDispersion, 40) {
  BenchBuffers b(size);
  G729PhaseDispersionState s{};
  int16_t code[40] = {};
  for (auto _ : state) {
    // code outlives the iteration and is passed as a writable array, so both pulses are set again
    // before each call. s is not reset, so the dispersion state carries over.
    code[3] = 8191;
    code[17] = -8192;
    benchmark::DoNotOptimize(G729PhaseDispersion_Dispatch.CallSlot(slot, b.a, b.out, 2000, 8000, code, &s));
  }
}

G729_BENCH_CASE(G729FixedCodebookSearchMatrix, 40) {
  BenchBuffers b(size);
  int16_t h[40], code[40], y[40], sign = 0, index = 0;
  Response(h);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        G729FixedCodebookSearchMatrix_Dispatch.CallSlot(slot, b.a, h, code, y, &sign, &index));
  }
}

G729_BENCH_CASE(G729FixedCodebookSearchTracks, 10, 12) {
  BenchBuffers b(40);
  int16_t h[40], code[40], y[40], words[5];
  Response(h);
  // Here size picks the mode and is not a length: 10 gives flag 0 and 12 gives flag 1, while the
  // buffers stay at 40 samples for both.
  const int32_t flag = size == 10 ? 0 : 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        G729FixedCodebookSearchTracks_Dispatch.CallSlot(slot, flag, b.a, b.b, h, code, y, words));
  }
}

G729_BENCH_CASE(G729QuantizeGain2, 40) {
  BenchBuffers b(size);
  int16_t h[40], code[40] = {}, gains[2], indices[2];
  Response(h);
  code[4] = 8191;
  code[21] = -8192;
  for (auto _ : state) {
    // Built anew in each iteration, so that every call starts from the same four past values even
    // if the quantiser updates them.
    G729GainPredictorMemory m{{-14336, -14336, -14336, -14336}};
    benchmark::DoNotOptimize(
        G729QuantizeGain2_Dispatch.CallSlot(slot, b.a, b.b, code, h, &m, gains, indices, 0));
  }
}

}  // namespace
}  // namespace g729
