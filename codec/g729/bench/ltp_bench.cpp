// Benchmarks of the fractional-delay long-term post-filter and its
// interpolation kernel in every slot, on a voiced residual whose delay search
// reaches the fractional candidates and the long filter.
#include <cmath>
#include <vector>

#include "codec/g729/bench/bench_registry.h"
#include "codec/g729/kernels/ltp_kernels.h"
#include "codec/g729/primitives/postfilter.h"
#include "codec/g729/primitives/tables_pitch.h"

namespace g729 {
namespace {

std::vector<int16_t> VoicedResidual(int32_t size) {
  std::vector<int16_t> v(size);
  for (int32_t i = 0; i < size; ++i) {
    const double w = 2 * 3.14159265358979 * i / 57.375;
    v[i] = static_cast<int16_t>(3000 * std::sin(w) + 1200 * std::sin(2 * w));
  }
  return v;
}

G729_BENCH_CASE(G729LongTermPostFilter, 192) {
  const std::vector<int16_t> r = VoicedResidual(size);
  int16_t dst[40];
  int16_t voicing = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        G729LongTermPostFilter_Dispatch.CallSlot(slot, 16384, 57, r.data() + 152, dst, &voicing));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(InterpolateSignalKernel, 41) {
  const std::vector<int16_t> r = VoicedResidual(size + 15);
  int16_t out[64];
  for (auto _ : state) {
    for (int32_t phase = 0; phase < 7; ++phase) {
      kInterpolateSignalBuilds[slot](G729ShortInterpolationFilter[phase], r.data(), 4, out, size);
    }
    kInterpolateSignalBuilds[slot](G729LongInterpolationFilter[3], r.data(), 16, out, 40);
    benchmark::ClobberMemory();
  }
}

}  // namespace
}  // namespace g729
