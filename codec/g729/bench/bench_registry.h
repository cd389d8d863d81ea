// Table of benchmark cases for g729_bench. Any bench/*.cpp adds cases with
//
//   G729_BENCH_CASE(VecAdd16, 40, 80) {        // the sizes the codec uses
//     BenchBuffers b(size);                     // `slot` and `size` are in scope
//     for (auto _ : state) VecAdd16_Dispatch.CallSlot(slot, b.a, b.b, b.out, size);
//   }
//
// The driver runs every case for every slot the host supports and every
// size, and prints nanoseconds per call.
#ifndef CODEC_G729_BENCH_BENCH_REGISTRY_H_
#define CODEC_G729_BENCH_BENCH_REGISTRY_H_

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace g729::bench {

using BenchBody = void (*)(benchmark::State& state, int32_t slot, int32_t size);

struct BenchCase {
  const char* name;
  BenchBody body;
  std::vector<int32_t> sizes;
};

bool RegisterBenchCase(const char* name, BenchBody body, std::initializer_list<int32_t> sizes);
const std::vector<BenchCase>& BenchCases();

// Segmental SNR of both 8 kbit/s encoders on the speech vectors of
// testdata/conformance/, side by side: each module through its own decoder
// and post-filter, and the synthesis alone (one decoder, post-filter off),
// plain and with both errors through one perceptual weighting filter; and
// the recorded Annex A decoding of each vector for scale.
void PrintSpeechQuality();

// The codec's figures on every reference vector of testdata/conformance/ in
// the slot the dispatch picks: decoded signal-to-error ratio against the
// recorded output, frames that decode and encode exactly.
void PrintConformanceFigures();

// Deterministic speech-like test data (16-bit), 64-byte aligned buffers.
struct BenchBuffers {
  explicit BenchBuffers(int32_t size);
  int16_t* a;
  int16_t* b;
  int16_t* out;
  int32_t* out32;

 private:
  std::vector<int16_t> storage_;
  std::vector<int32_t> storage32_;
};

}  // namespace g729::bench

#define G729_BENCH_CASE(name, ...)                                                              \
  static void name##_BenchBody(benchmark::State& state, int32_t slot, int32_t size);             \
  [[maybe_unused]] static const bool name##_BenchRegistered =                                    \
      ::g729::bench::RegisterBenchCase(#name, &name##_BenchBody, {__VA_ARGS__});                 \
  static void name##_BenchBody([[maybe_unused]] benchmark::State& state,                         \
                               [[maybe_unused]] int32_t slot, [[maybe_unused]] int32_t size)

#endif  // CODEC_G729_BENCH_BENCH_REGISTRY_H_
