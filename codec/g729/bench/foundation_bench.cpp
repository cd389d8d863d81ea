// Benchmarks of the vector primitives, the energy/dot kernels and the
// high-pass, weighted-sum and comfort-noise primitives.
#include "codec/g729/bench/bench_registry.h"
#include "codec/g729/kernels/energy_dot.h"
#include "codec/g729/primitives/comfort_noise.h"
#include "codec/g729/primitives/high_pass_filter.h"
#include "codec/g729/primitives/weighted_sums.h"
#include "codec/g729/vector/aligned_alloc.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {
namespace {

using bench::BenchBuffers;

// Allocation and release are timed as a pair. Freeing inside the loop keeps memory use constant
// however many iterations run, and using one slot for both hands the pointer back to the matching
// variant.
G729_BENCH_CASE(AlignedAllocFree, 64, 4096) {
  for (auto _ : state) {
    void* p = AlignedAlloc_Dispatch.CallSlot(slot, size);
    benchmark::DoNotOptimize(p);
    AlignedFree_Dispatch.CallSlot(slot, p);
  }
}

G729_BENCH_CASE(VecZero16, 40, 80, 240) {
  BenchBuffers b(size);
  for (auto _ : state) {
    // DoNotOptimize keeps the returned value alive, and ClobberMemory makes the compiler assume
    // the buffer is read, so the stores cannot be removed. The cases below use the same pair.
    benchmark::DoNotOptimize(VecZero16_Dispatch.CallSlot(slot, b.out, size));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(VecCopy16, 10, 40, 80, 154) {
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VecCopy16_Dispatch.CallSlot(slot, b.a, b.out, size));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(VecMove16, 80, 154) {
  // The extra 40 elements make room for the offset. With size 80 the two regions are elements 40
  // to 119 and 0 to 79, so they overlap in 40 to 79, the situation a plain copy need not handle.
  BenchBuffers b(size + 40);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VecMove16_Dispatch.CallSlot(slot, b.a + 40, b.a, size));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(VecAdd16, 40, 80) {
  // BenchBuffers fills a and b with values from 0 to 16383, so a sum is at most 32766 and stays
  // within 16 bits.
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VecAdd16_Dispatch.CallSlot(slot, b.a, b.b, b.out, size));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(VecSub16, 40, 80) {
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VecSub16_Dispatch.CallSlot(slot, b.a, b.b, b.out, size));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(VecSub16InPlace, 40, 80) {
  // b.out is operand and result at once. It starts as zeros and is not refilled, so each iteration
  // works on what the previous one left.
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VecSub16InPlace_Dispatch.CallSlot(slot, b.a, b.out, size));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(VecShiftRight16InPlace, 40, 80, 240) {
  // The buffer starts as zeros, and shifting zeros leaves zeros, so the data is the same in each
  // iteration.
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VecShiftRight16InPlace_Dispatch.CallSlot(slot, 2, b.out, size));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(VecShiftRight16, 40, 80, 240) {
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VecShiftRight16_Dispatch.CallSlot(slot, b.a, 2, b.out, size));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(VecShiftLeft16InPlace, 40, 80) {
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VecShiftLeft16InPlace_Dispatch.CallSlot(slot, 1, b.out, size));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(VecShiftLeft16, 40, 80) {
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VecShiftLeft16_Dispatch.CallSlot(slot, b.a, 1, b.out, size));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(VecDotProduct16, 40, 80, 240) {
  // Each product can reach 16383 * 16383, so eight of them still fit in a signed 32-bit sum but
  // nine may not.
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VecDotProduct16_Dispatch.CallSlot(slot, b.a, b.b, size, b.out32, 0));
  }
}

G729_BENCH_CASE(VecSum16, 40, 80) {
  // Even 80 values of 16383 add up to only 1310640, far inside 32 bits.
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VecSum16_Dispatch.CallSlot(slot, b.a, size, b.out32, 1));
  }
}

G729_BENCH_CASE(VecAbs16InPlace, 40, 80) {
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VecAbs16InPlace_Dispatch.CallSlot(slot, b.out, size));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(VecMin16, 10, 40) {
  // The input in b.a is separate from the result in b.out, so each iteration searches the same
  // data.
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VecMin16_Dispatch.CallSlot(slot, b.a, size, b.out));
  }
}

G729_BENCH_CASE(VecMax16, 10, 40) {
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VecMax16_Dispatch.CallSlot(slot, b.a, size, b.out));
  }
}

G729_BENCH_CASE(VecAddConst16InPlace, 40, 80) {
  // The constant is added to the same buffer over and over: 10922 additions of 3 bring a zero to
  // 32766, so a long run also reaches the edge of the 16-bit range.
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VecAddConst16InPlace_Dispatch.CallSlot(slot, 3, b.out, size));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(VecAddScaled16InPlace, 40, 80) {
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VecAddScaled16InPlace_Dispatch.CallSlot(slot, b.a, b.out, size, 1));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(VecEnergy16, 39, 40, 80) {
  BenchBuffers b(size);
  for (auto _ : state) {
    // Indexes the table of builds directly instead of going through CallSlot, so the table needs
    // an entry for each slot the driver runs, from 0 to the host's highest.
    benchmark::DoNotOptimize(kVecEnergy16Builds[slot](b.a, size, 0, b.out32));
  }
}

G729_BENCH_CASE(VecDot16, 22, 40, 80) {
  BenchBuffers b(size);
  for (auto _ : state) {
    // No return value is used here. The result goes through b.out32, and the clobber below keeps
    // that write from being optimised away.
    kVecDot16Builds[slot](b.a, b.b, size, b.out32);
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(G729HighPassFilter, 80) {
  BenchBuffers b(size);
  G729HighPassState s;
  // Initialised once, before the loop, so the filter memory in s runs on from call to call as it
  // would over successive frames of a signal.
  G729HighPassInit(kG729PreProcessCoefficients, &s);
  for (auto _ : state) {
    benchmark::DoNotOptimize(G729HighPassFilter_Dispatch.CallSlot(slot, b.out, size, 12, &s));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(G729MulRound, 22, 240) {
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(G729MulRound_Dispatch.CallSlot(slot, b.a, b.b, b.out, size, 15));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(G729MulConst, 40) {
  // Reads b.a and writes b.out, so the operands stay the same throughout, unlike the in-place case
  // that follows.
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(G729MulConst_Dispatch.CallSlot(slot, b.a, 24576, b.out, size, 15));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(G729MulConstInPlace, 40) {
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(G729MulConstInPlace_Dispatch.CallSlot(slot, 32000, b.out, size, 15));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(G729WeightedSum, 10, 30) {
  // The two weights are equal and add up to 16384, which is 2^14 and matches the final argument,
  // so the result is the plain average. The largest sum before scaling, 2 * 16383 * 8192, is below
  // 2^28 and fits in 32 bits.
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        G729WeightedSum_Dispatch.CallSlot(slot, b.a, 8192, b.b, 8192, b.out, size, 14));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(G729WeightedSumRound, 40) {
  BenchBuffers b(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        G729WeightedSumRound_Dispatch.CallSlot(slot, b.a, 8192, b.b, 8192, b.out, size, 14));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(G729ComfortNoiseExcitation, 40) {
  BenchBuffers b(size);
  // Declared outside the loop and passed by address, so whatever the primitive writes back becomes
  // the starting point of the next iteration.
  int16_t seed = 11111;
  for (auto _ : state) {
    benchmark::DoNotOptimize(G729ComfortNoiseExcitation_Dispatch.CallSlot(slot, &seed, b.out, size));
    benchmark::ClobberMemory();
  }
}

G729_BENCH_CASE(G729InvSqrt32, 1) {
  int32_t v = 123456;
  for (auto _ : state) {
    // The primitive receives the address of v and may overwrite it, so the operand is restored
    // each time. Without this, later iterations could measure a different input from the first.
    v = 123456;
    benchmark::DoNotOptimize(G729InvSqrt32_Dispatch.CallSlot(slot, &v, size));
    benchmark::DoNotOptimize(v);
  }
}

}  // namespace
}  // namespace g729
