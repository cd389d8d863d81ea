// Fuzz target over the processor builds of the correlation kernels, the
// matrix body of the 5-track search and the adaptive-codebook vector
// decoding: on arbitrary samples and arguments,
// every slot the host runs must give the generic slot's outputs bit for bit
// (the target correlation: the first processor slot of its family) and stay
// inside its exactly sized buffers.
//
// Input layout: byte 0 picks the kernel, bytes 1..4 and 5..8 two arguments,
// the rest samples (at least 240 are provided, zero-padded).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/correlation_kernels_variants.h"
#include "codec/g729/kernels/multirate_kernels.h"
#include "codec/g729/kernels/spare_kernels.h"
#include "codec/g729/primitives/adaptive_codebook.h"

namespace {

using namespace g729;

int32_t ReadI32(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v);
}

constexpr int kOps = 10;

using TrackSumsFn = void (*)(const int32_t*, int16_t*, int32_t*);
// Slot-indexed builds of the matrix body (128-bit, then 64-bit forms); the
// levels below SSSE3 run the generic body.
constexpr TrackSumsFn kTrackSumsBuilds[2][kDispatchSlots] = {
    {&G729TrackCorrSums, &G729TrackCorrSums, &G729TrackCorrSums, &G729TrackCorrSums_SSSE3,
     &G729TrackCorrSums_SSE41, &G729TrackCorrSums_AVX},
    {&G729TrackCorrSums, &G729TrackCorrSums, &G729TrackCorrSums, &G729TrackCorrSumsMmx_SSSE3,
     &G729TrackCorrSumsMmx_SSE41, &G729TrackCorrSumsMmx_AVX}};

// Runs kernel `op` of `slot` on a copy of `samples`; returns every output.
std::vector<int32_t> Run(int op, int32_t slot, const std::vector<int16_t>& samples, int32_t a1,
                         int32_t a2) {
  std::vector<int16_t> s = samples;  // exactly sized
  const int32_t n = static_cast<int32_t>(s.size());
  std::vector<int32_t> out;
  const uint32_t u1 = static_cast<uint32_t>(a1), u2 = static_cast<uint32_t>(a2);
  switch (op) {
    case 0: {  // autocorrelation lags over the whole buffer
      std::vector<int32_t> r(12, 0x5A5A5A5A);
      kAutocorrelationLagsBuilds[slot](s.data(), n, r.data(), 12, a1, static_cast<int32_t>(u2 % 4));
      out = r;
      break;
    }
    case 1: {  // lag maximum over up to 150 lags of history
      const int32_t lagMax = static_cast<int32_t>(u1 % 150);
      const int32_t len = static_cast<int32_t>(u2 % static_cast<uint32_t>(n - lagMax)) + 1;
      const int32_t lagMin = static_cast<int32_t>((u1 >> 8) % static_cast<uint32_t>(lagMax + 2));
      int32_t m = 7, t = 7;
      out.push_back(kLagMaxCorrelationBuilds[slot](s.data() + lagMax, len, lagMin, lagMax, &m, &t));
      out.push_back(m);
      out.push_back(t);
      break;
    }
    case 2: {  // open-loop sections (80 samples after 143 of history)
      static const int32_t kSections[4][3] = {{20, 40, 1}, {40, 80, 1}, {80, 143, 2}, {18, 144, 3}};
      const auto& sec = kSections[u1 % 4];
      int32_t m = 7, t = 7;
      kOpenLoopSectionSearchBuilds[slot](s.data() + 143, sec[0], sec[1], sec[2], &m, &t);
      out = {m, t};
      break;
    }
    case 3: {  // decimated dot product
      const int32_t len = static_cast<int32_t>(u1 % static_cast<uint32_t>(n / 2)) + 1;
      int32_t r = 7;
      out.push_back(kDecimatedDotProductBuilds[slot](s.data(), s.data() + n - len, len, &r));
      out.push_back(r);
      break;
    }
    case 4: {  // integer-lag search of the reduced closed-loop search
      const int32_t count = static_cast<int32_t>(u1 % 41);
      const int32_t lagMax = 20 + static_cast<int32_t>(u2 % 135);
      const int32_t lagMin = lagMax - static_cast<int32_t>((u2 >> 8) % 12);
      int32_t m = 7, t = 7;
      kClosedLoopPitchReducedKernelBuilds[slot](s.data() + n - 40, s.data() + lagMax, count, lagMin,
                                                lagMax, &m, &t);
      out = {m, t};
      break;
    }
    case 5: {  // target correlation
      const int32_t len = static_cast<int32_t>(u1 % 80) + 1;
      std::vector<int16_t> d(static_cast<size_t>(len), 0x5A5A);
      int32_t scale = static_cast<int32_t>(u2 % 24) - 4;
      kCorrelateTargetKernelBuilds[slot](s.data(), s.data() + n - len, d.data(), len, &scale);
      out.assign(d.begin(), d.end());
      out.push_back(scale);
      break;
    }
    case 6: {  // convolution
      const int32_t len = static_cast<int32_t>(u1 % 100) + 1;
      std::vector<int16_t> y(static_cast<size_t>(len), 0x5A5A);
      out.push_back(kConvolveBuilds[slot](s.data(), s.data() + n - len, y.data(), len,
                                          static_cast<int32_t>(u2 % 40) - 1));
      out.insert(out.end(), y.begin(), y.end());
      break;
    }
    case 7: {  // correlation matrix
      std::vector<int32_t> rr(616, 0x5A5A5A5A);
      kCodebookCorrMatrixKernelBuilds[slot](s.data(), rr.data());
      out = rr;
      break;
    }
    case 8: {  // matrix body of the 5-track search, on exactly 40 response words
      std::vector<int32_t> words(40);
      for (int32_t i = 0; i < 40; ++i) words[i] = static_cast<uint16_t>(s[i]);
      std::vector<int16_t> diag(40, 0x5A5A);
      std::vector<int32_t> sums(320, 0x5A5A5A5A);
      kTrackSumsBuilds[u1 & 1][slot](words.data(), diag.data(), sums.data());
      out.assign(diag.begin(), diag.end());
      out.insert(out.end(), sums.begin(), sums.end());
      break;
    }
    default: {  // adaptive-codebook vector (any lag and fraction, checks included)
      const G729PitchDelay delay{static_cast<int16_t>(16 + u1 % 132),
                                 static_cast<int16_t>(static_cast<int32_t>(u2 % 5) - 2)};
      out.push_back(G729DecodeAdaptiveVector_Dispatch.CallSlot(slot, &delay, s.data()));
      out.insert(out.end(), s.begin(), s.begin() + kG729ExcitationBufferLength);
      break;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  const int op = data[0] % kOps;
  const int32_t a1 = ReadI32(data + 1);
  const int32_t a2 = ReadI32(data + 5);
  const size_t count = (size - 9) / 2;
  std::vector<int16_t> samples(count < 240 ? 240 : count, 0);
  for (size_t i = 0; i < count; ++i) std::memcpy(&samples[i], data + 9 + 2 * i, 2);
  const std::vector<int32_t> want = Run(op, 0, samples, a1, a2);
  // The target correlation's processor kernels store values beyond 16 bits
  // (reached only below the scale of 2 the codec passes) saturated, for
  // lengths up to 60 below SSE4.1 and up to 80 from it, so each slot is held
  // to the first slot of its family there.
  const auto referenceSlot = [op](int32_t slot) {
    return op != 5 ? kSlotGeneric : (slot < kSlotSse41 ? kSlotSse2 : kSlotSse41);
  };
  for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
    const int32_t ref = referenceSlot(slot);
    const std::vector<int32_t> got = Run(op, slot, samples, a1, a2);
    if (got != (ref == kSlotGeneric ? want : Run(op, ref, samples, a1, a2))) std::abort();
  }
  return 0;
}
