// Whole-frame figures of the codec: microseconds per 10-ms frame for
// encoding and decoding through the codec modules (Annex A and full
// complexity), per dispatch slot; and the two encoders' segmental SNR on the
// speech vectors.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/g729/bench/bench_registry.h"
#include "codec/g729/codec_module.h"
#include "codec/g729/decoder.h"
#include "codec/g729/dispatch.h"
#include "codec/g729/testing/conformance_figures.h"
#include "codec/g729/testing/speech_fixture.h"
#include "codec/g729/vector/aligned_alloc.h"

namespace g729::bench {
namespace {

// 200 frames of 80 samples are 16000 samples, or two seconds at 8000 Hz. The timed loops start
// again from frame 0 after the last one.
constexpr int kFrames = 200;

// Voiced-speech-like input: a few harmonics of a slowly gliding pitch.
std::vector<int16_t> Input() {
  std::vector<int16_t> x(80 * kFrames);
  double phase = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    // The argument runs from 0 to about 4 radians, so the pitch rises from 110 to 150 Hz and then
    // falls to about 80 Hz. Adding up the phase, rather than computing it from i, keeps the
    // waveform continuous while the pitch moves.
    const double f0 = 110 + 40 * std::sin(i / 4000.0);
    phase += 2 * 3.14159265358979 * f0 / 8000;
    double v = 0;
    // The amplitudes 4000 / h for h = 1 to 8 add up to about 10871, so even if all harmonics
    // peaked together the cast to 16 bits below could not overflow.
    for (int h = 1; h <= 8; ++h) v += std::sin(h * phase) * 4000 / h;
    x[i] = static_cast<int16_t>(v);
  }
  return x;
}

// One encoder or decoder together with the memory it runs in. The object owns both banks and frees
// them when it goes out of scope, so the handle must not be used after that, and a copy would free
// the same banks twice.
struct Instance {
  Instance(int32_t direction, const CodecModuleFunctions& module) : m(module) {
    G729CodecInfo info{};
    // The info is queried first and the direction and vad fields are set afterwards, so these
    // choices replace whatever the query left there. The same options then go to BankSizes and
    // Init, which keeps the allocated sizes in step with the instance being set up.
    m.GetInfo(nullptr, &info);
    info.options.direction = direction;
    info.options.mode.vad = 0;
    m.BankSizes(&info.options, banks);
    // The sizes come from the BankSizes call above, and Init below needs the pointers, so the
    // allocation has to sit between the two.
    for (auto& b : banks) b.pointer = AlignedAlloc(b.size);
    m.Init(&info.options, banks, &handle);
  }
  ~Instance() {
    for (auto& b : banks) AlignedFree(b.pointer);
  }
  // Held by reference, so the module table must outlive the instance.
  const CodecModuleFunctions& m;
  G729MemoryBank banks[2]{};
  void* handle = nullptr;
};

// Adds a per-frame counter to the benchmark's output line. One iteration is one frame, so 5000 us
// over 1000 iterations is shown as 5.
void ReportMicrosecondsPerFrame(benchmark::State& state,
                                std::chrono::steady_clock::duration elapsed) {
  const double us = std::chrono::duration<double, std::micro>(elapsed).count();
  // Guards the division for a run that made no iterations.
  state.counters["us_per_frame"] =
      state.iterations() > 0 ? us / static_cast<double>(state.iterations()) : 0.0;
}

// The slot is forced before the instance is created, so setup and coding both run under it, and
// the earlier index is put back at the end so that later benchmarks are not affected. Input
// synthesis and Init stay outside the measured time.
void EncodeFrames(benchmark::State& state, int32_t slot, const CodecModuleFunctions& module) {
  const int32_t previous = SetCpuDispatchIndexForTesting(slot);
  const std::vector<int16_t> input = Input();
  Instance enc(kDirectionEncode, module);
  uint8_t out[16];
  int frame = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The frame is 80 samples of two bytes, hence 160. The const_cast is needed because the stream
    // structure holds a non-const pointer.
    G729PcmStream pcm{const_cast<int16_t*>(input.data()) + 80 * frame, 160, 8000, 16, 1, 8000};
    G729BitStream bits{out, 0, 0, 0};
    enc.m.Encode(enc.handle, &pcm, &bits);
    benchmark::DoNotOptimize(out);
    // The encoder is not reset at the wrap, so its state carries over from the last frame to the
    // first.
    frame = (frame + 1) % kFrames;
  }
  ReportMicrosecondsPerFrame(state, std::chrono::steady_clock::now() - start);
  SetCpuDispatchIndexForTesting(previous);
}

void DecodeFrames(benchmark::State& state, int32_t slot, const CodecModuleFunctions& module) {
  const int32_t previous = SetCpuDispatchIndexForTesting(slot);
  const std::vector<int16_t> input = Input();
  // Room for ten bytes per frame, 2000 in all. The whole input is encoded in advance, in a scope
  // of its own, so the encoder's banks are freed before the decoder is created and its work is not
  // timed.
  std::vector<uint8_t> stream(10 * kFrames);
  {
    Instance enc(kDirectionEncode, module);
    for (int f = 0; f < kFrames; ++f) {
      G729PcmStream pcm{const_cast<int16_t*>(input.data()) + 80 * f, 160, 8000, 16, 1, 8000};
      G729BitStream bits{stream.data() + 10 * f, 0, 0, 0};
      enc.m.Encode(enc.handle, &pcm, &bits);
    }
  }
  Instance dec(kDirectionDecode, module);
  int16_t out[80];
  int frame = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The length and frame type are fixed at 10 and 3 here, where Coded passes on the values the
    // encoder reported in the same two fields.
    G729BitStream bits{stream.data() + 10 * frame, 10, 3, 8000};
    G729PcmStream pcm{out, 0, 0, 0, 0, 0};
    dec.m.Decode(dec.handle, &bits, &pcm);
    benchmark::DoNotOptimize(out);
    frame = (frame + 1) % kFrames;
  }
  ReportMicrosecondsPerFrame(state, std::chrono::steady_clock::now() - start);
  SetCpuDispatchIndexForTesting(previous);
}

// The speech coded by `encoder` and decoded by `decoder`, its post-filter on or
// off.
std::vector<int16_t> Coded(const std::vector<int16_t>& speech, const CodecModuleFunctions& encoder,
                           const CodecModuleFunctions& decoder, bool postFilter) {
  // Both instances live for the whole signal, so each keeps its history from frame to frame, and
  // each frame is decoded right after it is encoded.
  Instance enc(kDirectionEncode, encoder);
  Instance dec(kDirectionDecode, decoder);
  // The decoder's state begins kG729HandleHeaderSize bytes into the handle. The pointer is valid
  // only while dec exists.
  auto* st = reinterpret_cast<G729DecoderState*>(static_cast<uint8_t*>(dec.handle) +
                                                 kG729HandleHeaderSize);
  std::vector<int16_t> out(speech.size());
  // Only whole frames are coded. With 200 samples, two frames are processed and the last 40 output
  // samples stay zero.
  for (size_t f = 0; f + 80 <= speech.size(); f += 80) {
    uint8_t bytes[16] = {};
    G729PcmStream pcm{const_cast<int16_t*>(speech.data()) + f, 160, 8000, 16, 1, 8000};
    G729BitStream bits{bytes, 0, 0, 0};
    enc.m.Encode(enc.handle, &pcm, &bits);
    // Cleared before every decode, not just once, so the setting holds whatever the previous call
    // left in the state.
    if (!postFilter) st->postFilterOn = 0;
    // Size and type are taken from what the encoder wrote into bits, so frames of differing length
    // decode correctly.
    G729BitStream in{bytes, bits.bytes, bits.frameType, 8000};
    G729PcmStream pcmOut{out.data() + f, 0, 0, 0, 0, 0};
    dec.m.Decode(dec.handle, &in, &pcmOut);
  }
  return out;
}

}  // namespace

void PrintSpeechQuality() {
  const int32_t previous = SetCpuDispatchIndexForTesting(HostMaxDispatchIndex());
  std::printf("\nsegmental SNR (dB) on the speech vectors: full complexity beside Annex A\n");
  std::printf("%-10s %22s %22s %22s %10s\n", "vector", "own decoder, post-f.", "synthesis, plain",
              "synthesis, weighted", "recorded");
  std::printf("%-10s %22s %22s %22s %10s\n", "", "full / Annex A", "full / Annex A",
              "full / Annex A", "Annex A");
  for (const char* name : {"speech_gb", "speech_f", "speech_de"}) {
    const std::vector<int16_t> speech = LoadSpeechVector(name);
    if (speech.empty()) {
      std::printf("%-10s (missing)\n", name);
      continue;
    }
    const CodecModuleFunctions& full = G729FullComplexityModule();
    const CodecModuleFunctions& annexA = G729AnnexAModule();
    size_t delay = 0;
    const double fullOwn = BestSegmentalSnrDb(speech, Coded(speech, full, full, true), &delay);
    const double aOwn = BestSegmentalSnrDb(speech, Coded(speech, annexA, annexA, true), &delay);
    // Both streams go through the same Annex A decoder with the post-filter off, so a difference
    // between the two results comes from the encoders alone.
    const std::vector<int16_t> fullSynthesis = Coded(speech, full, annexA, false);
    const std::vector<int16_t> aSynthesis = Coded(speech, annexA, annexA, false);
    // Each synthesis keeps its own delay, because the weighted measure below must use the
    // alignment found here for the same signal.
    size_t fullDelay = 0, aDelay = 0;
    const double fullSyn = BestSegmentalSnrDb(speech, fullSynthesis, &fullDelay);
    const double aSyn = BestSegmentalSnrDb(speech, aSynthesis, &aDelay);
    // Derived from the input speech once and used for both encoders, so their errors are weighted
    // identically.
    const std::vector<FrameWeighting> weighting = WeightingOfSpeech(speech, 0.94, 0.6);
    const double fullW = WeightedSegmentalSnrDb(speech, fullSynthesis, fullDelay, weighting);
    const double aW = WeightedSegmentalSnrDb(speech, aSynthesis, aDelay, weighting);
    const std::string recordedName = std::string(name) + ".a.out";
    const std::vector<int16_t> recorded = LoadSpeechVector(recordedName.c_str());
    // A missing recording is printed as 0.00 and does not drop the row.
    const double recordedSnr = recorded.empty() ? 0 : BestSegmentalSnrDb(speech, recorded, &delay);
    std::printf("%-10s %14.2f / %5.2f %14.2f / %5.2f %14.2f / %5.2f %10.2f\n", name, fullOwn, aOwn,
                fullSyn, aSyn, fullW, aW, recordedSnr);
  }
  std::printf(
      "(plain: 10-ms segments, quiet ones left out, each limited to -10..35 dB; weighted: both\n"
      " errors through one filter A(z/0.94)/A(z/0.6) from the speech's own LPC; recorded: the\n"
      " recorded decoding of the vectors' Annex A streams, for scale. The full mode's adaptive\n"
      " weighting shapes the noise under the formants, which the plain measure counts against\n"
      " it.)\n");
  SetCpuDispatchIndexForTesting(previous);
}

void PrintConformanceFigures() {
  const int32_t slot = HostMaxDispatchIndex();
  const int32_t previous = SetCpuDispatchIndexForTesting(slot);
  std::printf("\nreference vectors (%s slot): decoded signal-to-error ratio against the recorded output,\n"
              "frames decoded sample for sample and frames encoded byte for byte\n",
              DispatchSlotName(slot));
  std::printf("%-10s %28s %28s\n", "vector", "without voice detection", "with voice detection");
  for (const char* name : kConformanceVectors) {
    std::printf("%-10s", name);
    for (const bool vad : {false, true}) {
      const ConformanceFigures fig = MeasureConformanceVector(name, vad);
      // Failed codec calls are shown the same way as absent files, and the loop goes on so the
      // other column is still filled.
      if (!fig.complete || !fig.callsOk) {
        std::printf(" %28s", "(missing)");
        continue;
      }
      // The usual text is 24 characters wide and is right-aligned in the 28-character column. It
      // is built separately because the column width applies to the cell as a whole.
      char cell[64];
      std::snprintf(cell, sizeof cell, "%6.2f dB %4zu/%-4zu %4zu", fig.decodedSnrDb, fig.decodedMatch,
                    fig.frames, fig.encodedMatch);
      std::printf(" %28s", cell);
    }
    std::printf("\n");
  }
  SetCpuDispatchIndexForTesting(previous);
}

// The 80 is the frame length and only labels the row, since these bodies do not use size. The
// driver looks for the row prefixes CodecEncodeFrameFull/ and CodecDecodeFrame/ to decide whether
// to print the quality and conformance tables, so renaming those cases would silently drop the
// tables.
G729_BENCH_CASE(CodecEncodeFrame, 80) { EncodeFrames(state, slot, G729AnnexAModule()); }
G729_BENCH_CASE(CodecDecodeFrame, 80) { DecodeFrames(state, slot, G729AnnexAModule()); }
G729_BENCH_CASE(CodecEncodeFrameFull, 80) { EncodeFrames(state, slot, G729FullComplexityModule()); }
G729_BENCH_CASE(CodecDecodeFrameFull, 80) { DecodeFrames(state, slot, G729FullComplexityModule()); }

}  // namespace g729::bench
