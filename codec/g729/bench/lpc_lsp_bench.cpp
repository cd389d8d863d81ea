// Benchmarks of the LPC filters, the linear-prediction analysis and the LSP
// conversions and quantisers (the sizes one frame or subframe uses).
#include <cstring>

#include "codec/g729/bench/bench_registry.h"
#include "codec/g729/primitives/lpc_lsp.h"

namespace g729 {
namespace {

using bench::BenchBuffers;

// A mildly resonant order-10 filter in Q12 and its pairs.
const int16_t kFilter[11] = {4096, -5837, 3891, -1620, 1055, -712, 455, -212, 160, -95, 40};
const int16_t kLsp[10] = {31000, 27500, 21000, 15500, 8000, 1000, -7000, -15000, -22000, -28500};
// The values rise in near-equal steps of about 2339.6, so no two neighbours lie close together.
const int16_t kLsf[10] = {2339, 4679, 7018, 9358, 11698, 14037, 16377, 18717, 21056, 23396};

G729_BENCH_CASE(G729SynthesisFilter, 40) {
  BenchBuffers b(size);
  // Lives outside the timed loop, so whatever the filter leaves here is the starting state of the
  // next call, not ten fresh zeros.
  int16_t mem[10] = {};
  for (auto _ : state) {
    benchmark::DoNotOptimize(G729SynthesisFilter_Dispatch.CallSlot(slot, kFilter, b.a, b.out, size, 12, mem));
  }
}

G729_BENCH_CASE(G729SynthesisFilterNoMem, 40) {
  BenchBuffers b(size);
  for (auto _ : state) {
    // b.out is the only signal buffer passed, so each iteration runs on whatever the previous call
    // left in it.
    benchmark::DoNotOptimize(G729SynthesisFilterNoMem_Dispatch.CallSlot(slot, kFilter, b.out, size, 12));
  }
}

G729_BENCH_CASE(G729ResidualFilter, 40) {
  // The call passes b.a + 10, so samples 0 to 9 are the history an order-10 filter reaches back
  // to; with size 40 the buffer holds 50 samples.
  BenchBuffers b(size + 10);
  for (auto _ : state) {
    benchmark::DoNotOptimize(G729ResidualFilter_Dispatch.CallSlot(slot, b.a + 10, kFilter, b.out));
  }
}

G729_BENCH_CASE(G729WeightingFilter, 50) {
  BenchBuffers b(size);
  int16_t coeffs[22];
  std::memcpy(coeffs, kFilter, sizeof kFilter);
  // sizeof kFilter is 22 bytes while the offset counts int16_t elements, so this copy fills
  // coeffs[11] to coeffs[21] and the array holds two complete filters back to back.
  std::memcpy(coeffs + 11, kFilter, sizeof kFilter);
  int16_t mem[10] = {};
  for (auto _ : state) {
    benchmark::DoNotOptimize(G729WeightingFilter_Dispatch.CallSlot(slot, coeffs, b.a, b.out, mem));
  }
}

G729_BENCH_CASE(G729Autocorrelation, 240) {
  BenchBuffers b(size);
  int32_t norm = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(G729Autocorrelation_Dispatch.CallSlot(slot, b.b, size, b.out32, 13, &norm));
  }
}

G729_BENCH_CASE(G729LevinsonDurbin10, 11) {
  int32_t r[11];
  // Alternating signs with falling magnitudes: r[0] is 1073741824, r[1] is -536870912 and r[2] is
  // 357913941. No term exceeds r[0] in magnitude, as an autocorrelation requires.
  for (int k = 0; k <= 10; ++k) r[k] = 1073741824 / (k + 1) * ((k & 1) ? -1 : 1);
  int16_t A[11], rc2[2], err;
  for (auto _ : state) benchmark::DoNotOptimize(G729LevinsonDurbin10_Dispatch.CallSlot(slot, r, A, rc2, &err));
}

G729_BENCH_CASE(G729LpcToLsp, 11) {
  int16_t lsp[10];
  for (auto _ : state) benchmark::DoNotOptimize(G729LpcToLsp_Dispatch.CallSlot(slot, kFilter, kLsp, lsp));
}

G729_BENCH_CASE(G729LpcToLspReduced, 11) {
  int16_t lsp[10];
  for (auto _ : state) benchmark::DoNotOptimize(G729LpcToLspReduced_Dispatch.CallSlot(slot, kFilter, kLsp, lsp));
}

G729_BENCH_CASE(G729LspToLpc, 10) {
  int16_t A[11];
  for (auto _ : state) benchmark::DoNotOptimize(G729LspToLpc_Dispatch.CallSlot(slot, kLsp, A));
}

G729_BENCH_CASE(G729LspToLsf, 10) {
  int16_t lsf[10];
  for (auto _ : state) benchmark::DoNotOptimize(G729LspToLsf_Dispatch.CallSlot(slot, kLsp, lsf));
}

G729_BENCH_CASE(G729LsfToLsp, 10) {
  int16_t lsp[10];
  for (auto _ : state) benchmark::DoNotOptimize(G729LsfToLsp_Dispatch.CallSlot(slot, kLsf, lsp));
}

G729_BENCH_CASE(G729QuantizeLsp, 10) {
  G729LsfPredictorMemory m;
  int16_t lspq[10], packed[2];
  for (auto _ : state) {
    // The quantiser gets m by pointer, so a reset before each call gives every iteration the same
    // predictor history; its cost is timed along with the search.
    G729LsfPredictorMemoryReset(&m);
    benchmark::DoNotOptimize(G729QuantizeLsp_Dispatch.CallSlot(slot, kLsp, &m, lspq, packed));
  }
}

G729_BENCH_CASE(G729DecodeLsf, 10) {
  G729LsfPredictorMemory m;
  // Reset once only, so unlike in the quantiser benchmarks the memory carries over from one decode
  // to the next.
  G729LsfPredictorMemoryReset(&m);
  const G729LspIndices idx{1, 85, 28, 20};
  int16_t lsf[10];
  for (auto _ : state) benchmark::DoNotOptimize(G729DecodeLsf_Dispatch.CallSlot(slot, &idx, &m, lsf));
}

G729_BENCH_CASE(G729QuantizeSidLsf, 10) {
  G729LsfPredictorMemory m;
  int16_t lsfq[10];
  G729SidLsfIndices idx{};
  for (auto _ : state) {
    G729LsfPredictorMemoryReset(&m);
    benchmark::DoNotOptimize(G729QuantizeSidLsf_Dispatch.CallSlot(slot, kLsf, &m, lsfq, &idx));
  }
}

}  // namespace
}  // namespace g729
