// Benchmarks of the correlation kernel builds, one per slot: the generic
// kernel in slot 0 and the SSE2 ... AVX builds beside it.
#include <vector>

#include "codec/g729/bench/bench_registry.h"
#include "codec/g729/kernels/correlation_kernels_variants.h"

namespace g729 {
namespace {

using bench::BenchBuffers;

// A speech-like signal with `history` samples before the returned pointer.
struct History {
  History(int32_t history, int32_t size) : b(history + size) { at = b.a + history; }
  BenchBuffers b;
  int16_t* at;
};

G729_BENCH_CASE(AutocorrelationLagsKernel, 240) {
  BenchBuffers b(size);
  for (auto _ : state) {
    kAutocorrelationLagsBuilds[slot](b.a, size, b.out32, 10, 1, 1);
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(LagMaxCorrelationKernel, 40) {
  History h(150, size);
  for (auto _ : state) {
    int32_t m = 0, t = 0;
    benchmark::DoNotOptimize(kLagMaxCorrelationBuilds[slot](h.at, size, 18, 150, &m, &t));
    benchmark::DoNotOptimize(m);
  }
}

G729_BENCH_CASE(OpenLoopSectionSearchKernel, 80) {
  History h(143, size);
  for (auto _ : state) {
    int32_t m = 0, t = 0;
    kOpenLoopSectionSearchBuilds[slot](h.at, 20, 40, 1, &m, &t);
    kOpenLoopSectionSearchBuilds[slot](h.at, 40, 80, 1, &m, &t);
    kOpenLoopSectionSearchBuilds[slot](h.at, 80, 143, 2, &m, &t);
    benchmark::DoNotOptimize(m);
  }
}

G729_BENCH_CASE(DecimatedDotProductKernel, 80) {
  BenchBuffers b(size);
  for (auto _ : state) {
    int32_t r = 0;
    benchmark::DoNotOptimize(kDecimatedDotProductBuilds[slot](b.a, b.b, size, &r));
    benchmark::DoNotOptimize(r);
  }
}

G729_BENCH_CASE(ClosedLoopPitchReducedKernel, 40) {
  History h(154, size);
  for (auto _ : state) {
    int32_t m = 0, t = 0;
    kClosedLoopPitchReducedKernelBuilds[slot](h.b.b, h.at, size, 60, 69, &m, &t);
    benchmark::DoNotOptimize(m);
  }
}

G729_BENCH_CASE(CorrelateTargetKernel, 40) {
  BenchBuffers b(size);
  for (auto _ : state) {
    int32_t scale = 2;
    kCorrelateTargetKernelBuilds[slot](b.a, b.b, b.out, size, &scale);
    benchmark::ClobberMemory();
  }
}

// The reduced codebook search on the matrix as built: a decaying response
// and a noise-like target; the matrix is copied back before each search
// (the search folds it in place).
G729_BENCH_CASE(FixedCodebookSearchReducedRawKernel, 40) {
  BenchBuffers b(size);
  int16_t h[40], d[40], code[40];
  int32_t v = 4096;
  for (int i = 0; i < 40; ++i) {
    h[i] = static_cast<int16_t>(v);
    v = v * 7 / 8;
  }
  int32_t scale = 2;
  kCorrelateTargetKernelBuilds[0](h, b.a, d, 40, &scale);
  std::vector<int32_t> built(616), rr(616);
  kCodebookCorrMatrixKernelBuilds[0](h, built.data());
  G729CodebookIndices idx{};
  for (auto _ : state) {
    rr = built;
    kFixedCodebookSearchReducedRawKernelBuilds[slot](d, rr.data(), code, &idx);
    benchmark::DoNotOptimize(idx);
  }
}

}  // namespace
}  // namespace g729
