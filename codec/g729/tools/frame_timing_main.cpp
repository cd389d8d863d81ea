// Prints how long the codec takes per 10-ms frame, encoding and decoding through the adapter, for each
// processor variant this machine can run, and how many times as fast as the generic slot the best one is
// (measured in the same run; each figure is the fastest pass). Plain C++ timing, so that the same
// program runs natively and in the Windows build (where Google Benchmark is not available).
//   g729_frame_timing [speech.raw]   (8 kHz, 16-bit little-endian mono; a synthetic voice otherwise)
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "codec/g729/adapter.h"
#include "codec/g729/dispatch.h"

namespace {

constexpr int kFrameSamples = 80;
constexpr int kFrameBytes = 10;
constexpr int kMinimumFrames = 2000;

std::vector<int16_t> LoadOrSynthesise(const char* path) {
  std::vector<int16_t> samples;
  if (path != nullptr) {
    if (FILE* f = std::fopen(path, "rb")) {
      int16_t buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, sizeof(int16_t), 4096, f)) > 0) samples.insert(samples.end(), buffer, buffer + n);
      std::fclose(f);
    } else {
      std::fprintf(stderr, "cannot read %s; using a synthetic voice\n", path);
    }
  }
  if (samples.size() < kFrameSamples) {
    samples.resize(kFrameSamples * 400);
    double phase = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      phase += 2 * 3.14159265358979 * (110 + 40 * std::sin(i / 4000.0)) / 8000;
      double v = 0;
      for (int h = 1; h <= 8; ++h) v += std::sin(h * phase) * 4000 / h;
      samples[i] = static_cast<int16_t>(v);
    }
  }
  samples.resize(samples.size() / kFrameSamples * kFrameSamples);
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<int16_t> input = LoadOrSynthesise(argc > 1 ? argv[1] : nullptr);
  const size_t frames = input.size() / kFrameSamples;
  const int passes = static_cast<int>((kMinimumFrames + frames - 1) / frames);

  g729::G729Adapter* encoder = nullptr;
  g729::G729Adapter* decoder = nullptr;
  if (g729::G729_CreateEncoder(&encoder) != 0 || g729::G729_CreateDecoder(&decoder) != 0) {
    std::fprintf(stderr, "cannot create the codec\n");
    return 1;
  }
  const int32_t detected = g729::CpuDispatchIndex.load();
  std::vector<uint8_t> bits(frames * kFrameBytes);
  std::vector<int16_t> output(frames * kFrameSamples);

  constexpr int kRounds = 12;
  std::printf("g729 frame timing: %zu frames x %d passes, fastest pass of %d rounds\n", frames, passes, kRounds);
  std::printf("%-8s %14s %14s\n", "slot", "encode us/frm", "decode us/frm");
  // Slots are timed in turn, several rounds, and each keeps its fastest pass:
  // a busy machine slows some passes, not the figures.
  const size_t slots = static_cast<size_t>(detected) + 1;
  std::vector<double> encodeUs(slots, 1e30), decodeUs(slots, 1e30);
  for (int round = 0; round < kRounds; ++round) {
    for (int32_t slot = 0; slot <= detected; ++slot) {
      g729::SetCpuDispatchIndexForTesting(slot);
      using Clock = std::chrono::steady_clock;
      const double n = static_cast<double>(frames);
      for (int pass = 0; pass < passes; ++pass) {
        g729::G729_InitEncoder(encoder, 0);
        g729::G729_InitDecoder(decoder);
        auto t0 = Clock::now();
        for (size_t f = 0; f < frames; ++f)
          g729::G729_Encode(encoder, &input[f * kFrameSamples], kFrameSamples, &bits[f * kFrameBytes]);
        auto t1 = Clock::now();
        for (size_t f = 0; f < frames; ++f)
          g729::G729_Decode(decoder, &bits[f * kFrameBytes], kFrameBytes, &output[f * kFrameSamples]);
        auto t2 = Clock::now();
        const double e = std::chrono::duration<double, std::micro>(t1 - t0).count() / n;
        const double d = std::chrono::duration<double, std::micro>(t2 - t1).count() / n;
        encodeUs[slot] = e < encodeUs[slot] ? e : encodeUs[slot];
        decodeUs[slot] = d < decodeUs[slot] ? d : decodeUs[slot];
      }
    }
  }
  for (int32_t slot = 0; slot <= detected; ++slot) {
    std::printf("%-8s %14.2f %14.2f\n", g729::DispatchSlotName(slot), encodeUs[slot], decodeUs[slot]);
  }
  // The best slot is the one that encodes fastest; the ratios compare it with the generic slot.
  size_t best = 0;
  for (size_t i = 1; i < encodeUs.size(); ++i) {
    if (encodeUs[i] < encodeUs[best]) best = i;
  }
  std::printf("best slot %s: encode %.2fx, decode %.2fx as fast as generic (goal 3x and 2x)\n",
              g729::DispatchSlotName(static_cast<int32_t>(best)), encodeUs[0] / encodeUs[best],
              decodeUs[0] / decodeUs[best]);
  g729::G729_Free(encoder);
  g729::G729_Free(decoder);
  return 0;
}
