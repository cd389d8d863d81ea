// Prints how long the codec takes per 10-ms frame, encoding and decoding through the adapter, for each
// processor variant this machine can run, each one's speed as a multiple of the generic slot's, and the
// slot the dispatch picks on this machine. Plain C++ timing, so that the same program runs natively and
// in the Windows build (where Google Benchmark is not available).
//   g729_frame_timing [speech.raw ...]   (8 kHz, 16-bit little-endian mono; a synthetic voice otherwise)
// Each file is coded from a fresh encoder and decoder. The frames are timed in short runs, every slot
// in turn over several rounds, and each run keeps its fastest round: on a busy machine another process
// takes the processor for a few milliseconds at a time, which spoils some rounds of a run but seldom
// all of them, so the sum of the fastest runs is what a quiet machine shows.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "codec/g729/adapter.h"
#include "codec/g729/dispatch.h"
#include "codec/g729/tools/read_file.h"

namespace {

constexpr int kFrameSamples = 80;
constexpr int kFrameBytes = 10;
constexpr size_t kRunFrames = 8;  // frames per timed run
constexpr int kRounds = 15;

struct Clip {
  std::vector<int16_t> samples;  // whole frames
};

std::vector<int16_t> Synthetic() {
  std::vector<int16_t> samples(kFrameSamples * 400);
  double phase = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    phase += 2 * 3.14159265358979 * (110 + 40 * std::sin(i / 4000.0)) / 8000;
    double v = 0;
    for (int h = 1; h <= 8; ++h) v += std::sin(h * phase) * 4000 / h;
    samples[i] = static_cast<int16_t>(v);
  }
  return samples;
}

std::vector<Clip> LoadClips(int argc, char** argv) {
  std::vector<Clip> clips;
  for (int i = 1; i < argc; ++i) {
    const std::vector<uint8_t> bytes = g729::ReadWholeFile(argv[i]);
    Clip clip;
    for (size_t j = 0; j + 1 < bytes.size(); j += 2) {
      clip.samples.push_back(static_cast<int16_t>(bytes[j] | (bytes[j + 1] << 8)));
    }
    clip.samples.resize(clip.samples.size() / kFrameSamples * kFrameSamples);
    if (clip.samples.empty()) {
      std::fprintf(stderr, "cannot read %s; left out\n", argv[i]);
      continue;
    }
    std::printf("input %s: %zu frames\n", argv[i], clip.samples.size() / kFrameSamples);
    clips.push_back(std::move(clip));
  }
  if (clips.empty()) {
    std::printf("input: a synthetic voice, 400 frames\n");
    clips.push_back(Clip{Synthetic()});
  }
  return clips;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Clip> clips = LoadClips(argc, argv);

  g729::G729Adapter* encoder = nullptr;
  g729::G729Adapter* decoder = nullptr;
  if (g729::G729_CreateEncoder(&encoder) != 0 || g729::G729_CreateDecoder(&decoder) != 0) {
    std::fprintf(stderr, "cannot create the codec\n");
    return 1;
  }
  // Creating the encoder ran the processor detection: this is the slot calls run in.
  const int32_t picked = g729::CpuDispatchIndex.load();
  const int32_t slots = g729::HostMaxDispatchIndex() + 1;

  size_t frames = 0;
  std::vector<size_t> runsOf;
  for (const Clip& clip : clips) {
    const size_t n = clip.samples.size() / kFrameSamples;
    frames += n;
    runsOf.push_back((n + kRunFrames - 1) / kRunFrames);
  }
  size_t runs = 0;
  for (size_t r : runsOf) runs += r;
  std::vector<uint8_t> bits(frames * kFrameBytes);
  std::vector<int16_t> output(kRunFrames * kFrameSamples);

  using Clock = std::chrono::steady_clock;
  // Fastest time of every run, per slot (microseconds).
  std::vector<std::vector<double>> encodeRun(slots, std::vector<double>(runs, 1e30));
  std::vector<std::vector<double>> decodeRun(slots, std::vector<double>(runs, 1e30));
  for (int round = 0; round < kRounds; ++round) {
    for (int32_t slot = 0; slot < slots; ++slot) {
      g729::SetCpuDispatchIndexForTesting(slot);
      size_t run = 0;
      size_t frameAt = 0;
      for (const Clip& clip : clips) {
        const size_t n = clip.samples.size() / kFrameSamples;
        g729::G729_InitEncoder(encoder, 0);
        g729::G729_InitDecoder(decoder);
        for (size_t first = 0; first < n; first += kRunFrames, ++run) {
          const size_t last = first + kRunFrames < n ? first + kRunFrames : n;
          const auto t0 = Clock::now();
          for (size_t f = first; f < last; ++f) {
            g729::G729_Encode(encoder, &clip.samples[f * kFrameSamples], kFrameSamples,
                              &bits[(frameAt + f) * kFrameBytes]);
          }
          const auto t1 = Clock::now();
          for (size_t f = first; f < last; ++f) {
            g729::G729_Decode(decoder, &bits[(frameAt + f) * kFrameBytes], kFrameBytes,
                              &output[(f - first) * kFrameSamples]);
          }
          const auto t2 = Clock::now();
          const double e = std::chrono::duration<double, std::micro>(t1 - t0).count();
          const double d = std::chrono::duration<double, std::micro>(t2 - t1).count();
          if (e < encodeRun[slot][run]) encodeRun[slot][run] = e;
          if (d < decodeRun[slot][run]) decodeRun[slot][run] = d;
        }
        frameAt += n;
      }
    }
  }
  g729::SetCpuDispatchIndexForTesting(picked);

  std::printf("g729 frame timing: %zu frames, runs of %zu frames, fastest of %d rounds per run\n", frames,
              kRunFrames, kRounds);
  std::printf("%-8s %14s %14s %12s %12s\n", "slot", "encode us/frm", "decode us/frm", "encode x", "decode x");
  std::vector<double> encodeUs(slots, 0), decodeUs(slots, 0);
  for (int32_t slot = 0; slot < slots; ++slot) {
    for (size_t r = 0; r < runs; ++r) {
      encodeUs[slot] += encodeRun[slot][r];
      decodeUs[slot] += decodeRun[slot][r];
    }
    encodeUs[slot] /= static_cast<double>(frames);
    decodeUs[slot] /= static_cast<double>(frames);
    std::printf("%-8s %14.2f %14.2f %11.2fx %11.2fx%s\n", g729::DispatchSlotName(slot), encodeUs[slot],
                decodeUs[slot], encodeUs[0] / encodeUs[slot], decodeUs[0] / decodeUs[slot],
                slot == picked ? "  <- picked" : "");
  }
  std::printf("the dispatch picks %s: encode %.2fx, decode %.2fx as fast as generic (goal 4x and 3x)\n",
              g729::DispatchSlotName(picked), encodeUs[0] / encodeUs[picked],
              decodeUs[0] / decodeUs[picked]);
  g729::G729_Free(encoder);
  g729::G729_Free(decoder);
  return 0;
}
