// g729_bench: nanoseconds per call of every registered primitive, for every
// dispatch slot the host can run, at the sizes the codec uses. After the usual
// per-run lines it prints one table with the slots side by side (ns per call,
// and each variant's speed-up over the generic body). On a busy machine run it
// with --benchmark_repetitions=5: the table shows the fastest repetition.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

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

namespace {

// Where a registered benchmark belongs in the side-by-side table.
struct TableCell {
  size_t row;
  int32_t slot;
};

// Console output as usual, plus the time of every run kept for the table.
class SideBySideReporter : public benchmark::ConsoleReporter {
 public:
  explicit SideBySideReporter(const std::map<std::string, TableCell>* cells) : cells_(cells) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto it = cells_->find(run.benchmark_name());
      if (it == cells_->end()) continue;
      // With --benchmark_repetitions the table keeps the fastest repetition,
      // which is the least disturbed by other load on the machine.
      const double t = run.GetAdjustedRealTime();
      auto& cell = times_[it->second.row];
      const auto prev = cell.find(it->second.slot);
      if (prev == cell.end() || t < prev->second) cell[it->second.slot] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const std::map<size_t, std::map<int32_t, double>>& times() const { return times_; }

 private:
  const std::map<std::string, TableCell>* cells_;
  std::map<size_t, std::map<int32_t, double>> times_;
};

void PrintTable(const std::vector<std::string>& rows, int32_t maxSlot,
                const std::map<size_t, std::map<int32_t, double>>& times) {
  std::printf("\nns per call, slots side by side (x: speed-up over generic); the dispatch picks %s\n",
              g729::DispatchSlotName(maxSlot));
  std::printf("%-44s", "primitive/size");
  for (int32_t slot = 0; slot <= maxSlot; ++slot) std::printf(" %17s", g729::DispatchSlotName(slot));
  std::printf("\n");
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto row = times.find(r);
    if (row == times.end()) continue;  // filtered out
    std::printf("%-44s", rows[r].c_str());
    const auto generic = row->second.find(0);
    for (int32_t slot = 0; slot <= maxSlot; ++slot) {
      const auto t = row->second.find(slot);
      if (t == row->second.end()) {
        std::printf(" %17s", "-");
      } else if (slot == 0 || generic == row->second.end() || t->second <= 0) {
        std::printf(" %10.1f       ", t->second);
      } else {
        std::printf(" %10.1f (%4.1fx)", t->second, generic->second / t->second);
      }
    }
    std::printf("\n");
  }
}

}  // namespace

}  // namespace g729::bench

int main(int argc, char** argv) {
  const int32_t maxSlot = g729::HostMaxDispatchIndex();
  std::vector<std::string> rows;
  std::map<std::string, g729::bench::TableCell> cells;
  for (const auto& c : g729::bench::BenchCases()) {
    for (int32_t size : c.sizes) rows.push_back(std::string(c.name) + "/" + std::to_string(size));
  }
  size_t firstRow = 0;
  for (const auto& c : g729::bench::BenchCases()) {
    for (int32_t slot = 0; slot <= maxSlot; ++slot) {
      size_t row = firstRow;
      for (int32_t size : c.sizes) {
        const std::string name = std::string(c.name) + "/" + g729::DispatchSlotName(slot) + "/" +
                                 std::to_string(size);
        cells[name] = g729::bench::TableCell{row++, slot};
        auto body = c.body;
        benchmark::RegisterBenchmark(name.c_str(), [body, slot, size](benchmark::State& st) {
          body(st, slot, size);
        })->Unit(benchmark::kNanosecond);
      }
    }
    firstRow += c.sizes.size();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  g729::bench::SideBySideReporter reporter(&cells);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::fflush(stdout);
  g729::bench::PrintTable(rows, maxSlot, reporter.times());
  // The quality beside the speed, when the codec's frame figures were run.
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].rfind("CodecEncodeFrameFull/", 0) == 0 && reporter.times().count(r) != 0) {
      g729::bench::PrintSpeechQuality();
      break;
    }
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].rfind("CodecDecodeFrame/", 0) == 0 && reporter.times().count(r) != 0) {
      g729::bench::PrintConformanceFigures();
      break;
    }
  }
  benchmark::Shutdown();
  return 0;
}
