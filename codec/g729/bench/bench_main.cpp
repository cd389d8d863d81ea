// g729_bench: nanoseconds per call of every registered primitive, for every
// dispatch slot the host can run, at the sizes the codec uses.
#include <benchmark/benchmark.h>

#include <string>

#include "codec/g729/bench/bench_registry.h"
#include "codec/g729/dispatch.h"

namespace g729::bench {

namespace {
std::vector<BenchCase>& Registry() {
  static std::vector<BenchCase> cases;
  return cases;
}
}  // namespace

bool RegisterBenchCase(const char* name, BenchBody body, std::initializer_list<int32_t> sizes) {
  Registry().push_back(BenchCase{name, body, std::vector<int32_t>(sizes)});
  return true;
}

const std::vector<BenchCase>& BenchCases() { return Registry(); }

BenchBuffers::BenchBuffers(int32_t size) {
  const size_t n = static_cast<size_t>(size < 1 ? 1 : size);
  const size_t pad = 32;  // elements: room to align each buffer to 64 bytes
  storage_.resize(3 * (n + pad));
  storage32_.resize(n + pad);
  auto align = [](auto* p) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t skip = ((64 - a % 64) % 64) / sizeof(*p);
    return p + skip;
  };
  a = align(storage_.data());
  b = align(storage_.data() + (n + pad));
  out = align(storage_.data() + 2 * (n + pad));
  out32 = align(storage32_.data());
  uint32_t r = 12345;
  for (size_t i = 0; i < n; ++i) {
    r = r * 1664525u + 1013904223u;
    a[i] = static_cast<int16_t>(static_cast<int32_t>(r >> 16) / 4);
    r = r * 1664525u + 1013904223u;
    b[i] = static_cast<int16_t>(static_cast<int32_t>(r >> 16) / 4);
    out[i] = 0;
  }
}

}  // namespace g729::bench

int main(int argc, char** argv) {
  const int32_t maxSlot = g729::HostMaxDispatchIndex();
  for (const auto& c : g729::bench::BenchCases()) {
    for (int32_t slot = 0; slot <= maxSlot; ++slot) {
      for (int32_t size : c.sizes) {
        const std::string name = std::string(c.name) + "/" + g729::DispatchSlotName(slot) + "/" +
                                 std::to_string(size);
        auto body = c.body;
        benchmark::RegisterBenchmark(name.c_str(), [body, slot, size](benchmark::State& st) {
          body(st, slot, size);
        })->Unit(benchmark::kNanosecond);
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
