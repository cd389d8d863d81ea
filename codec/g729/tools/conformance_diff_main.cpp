// Compares the codec with a set of reference vectors frame by frame, for the
// work on bit-exactness: the first frames whose coded parameters differ (each
// parameter shown as reference/ours, differing ones starred), and per decoded
// frame the samples that differ, the largest difference and the level.
//   g729_conformance_diff [--slot N] [--frames] <vector folder> <name> <a|b> [lines] [frame]
// --slot runs every primitive in the given processor slot (0 generic .. 5
// AVX); --frames prints one line per frame: number, payload bytes, mean
// square of the reference output, sum of squared differences, and for a
// speech frame the switch, first-stage and two second-stage LSP indices.
// The summary gives, for each of the 11 speech parameters (in the order the
// frame lines print them), the frames where ours equals the recorded one
// among those both streams code as speech, the level of the recorded output
// relative to ours (the least-squares factor) with the signal-to-noise ratio
// once that factor is applied, and ends with the signal-to-noise ratio of the
// decoded output and the first frame whose bitstream and whose decoded
// samples differ.
// With a frame number, that frame's samples are printed before the
// post-processing high-pass filter, for the reference and for us: the filter
// is inverted sample by sample on both outputs (it is a fixed recursive
// filter with one rounding, so each input is the one value that reproduces
// the output), which shows the post-filter's output of the reference.
// reads <name>.pcm, <name>.<a|b>.bit and <name>.<a|b>.out.pcm (the formats of
// testdata/conformance/README.md).
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/g729/bitstream.h"
#include "codec/g729/tools/read_file.h"
#include "codec/g729/codec_module.h"
#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/high_pass_filter.h"
#include "codec/g729/testing/module_banks.h"

namespace {

using namespace g729;

int16_t SampleAt(const std::vector<uint8_t>& bytes, size_t i) {
  return static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

// One module instance with its banks and the two frame calls.
class Instance : public ModuleBanks {
 public:
  Instance(int32_t direction, int32_t vad) : ModuleBanks(direction, vad) {}
  bool ok() const { return status() == kModuleOk; }
  int32_t Encode(int16_t* frame, uint8_t* out) {
    G729PcmStream pcm{frame, kG729FramePcmBytes, kG729SampleRate, 16, 1, kG729BitRate};
    G729BitStream bits{out, 0, -9, 0};
    return module().Encode(handle(), &pcm, &bits) == kModuleOk ? bits.bytes : -1;
  }
  bool Decode(const uint8_t* data, int32_t bytes, int32_t type, int16_t* out) {
    G729BitStream bits{const_cast<uint8_t*>(data), bytes, type, kG729BitRate};
    G729PcmStream pcm{out, 0, 0, 0, 0, 0};
    return module().Decode(handle(), &bits, &pcm) == kModuleOk;
  }
};

void PrintParams(size_t frame, const uint8_t* ref, int32_t refBytes, const uint8_t* ours,
                 int32_t ourBytes) {
  if (refBytes != kSpeechFrameBytes || ourBytes != kSpeechFrameBytes) {
    std::printf("frame %zu: reference %d bytes, ours %d bytes\n", frame, refBytes, ourBytes);
    return;
  }
  int16_t a[kSpeechParamCount], b[kSpeechParamCount];
  G729UnpackSpeech(ref, a);
  G729UnpackSpeech(ours, b);
  std::printf("frame %zu:", frame);
  for (int i = 0; i < kSpeechParamCount; ++i) std::printf(" %s%d/%d", a[i] == b[i] ? "" : "*", a[i], b[i]);
  std::printf("\n");
}

// Undoes the decoder's post-processing high-pass filter: feeds one sample at
// a time and keeps the input that reproduces each output. Returns false when
// no input in the searched window does (the output was clipped).
class HighPassInverse {
 public:
  HighPassInverse() { G729HighPassInit(kG729PostProcessCoefficients, &state_); }
  bool Next(int16_t output, int16_t* input) {
    G729HighPassState probe = state_;
    int16_t zero = 0;
    G729HighPassFilter(&zero, 1, 13, &probe);
    // The filter's gain on a new sample is 2 * 7699 / 8192, about 1.88.
    const int32_t guess = static_cast<int32_t>((output - zero) / 1.8796);
    for (int32_t d = 0; d <= 4; ++d) {
      for (int32_t sign = -1; sign <= 1; sign += 2) {
        const int32_t x = guess + sign * d;
        if (x < -32768 || x > 32767) continue;
        probe = state_;
        int16_t v = static_cast<int16_t>(x);
        G729HighPassFilter(&v, 1, 13, &probe);
        if (v == output) {
          state_ = probe;
          *input = static_cast<int16_t>(x);
          return true;
        }
      }
    }
    return false;
  }

 private:
  G729HighPassState state_{};
};

}  // namespace

int main(int argc, char** argv) {
  const char* program = argv[0];
  bool perFrame = false;
  while (argc > 1 && argv[1][0] == '-' && argv[1][1] == '-') {
    const std::string option = argv[1];
    if (option == "--slot" && argc > 2) {
      const int slot = std::atoi(argv[2]);
      if (slot < 0 || slot >= kDispatchSlots || slot > HostMaxDispatchIndex()) {
        std::fprintf(stderr, "slot %d cannot run here\n", slot);
        return 2;
      }
      SetCpuDispatchIndexForTesting(slot);
      argv += 2;
      argc -= 2;
    } else if (option == "--frames") {
      perFrame = true;
      argv += 1;
      argc -= 1;
    } else {
      break;
    }
  }
  if (argc < 4 || (argv[3][0] != 'a' && argv[3][0] != 'b')) {
    std::fprintf(stderr, "usage: %s [--slot N] [--frames] <vector folder> <name> <a|b> [lines] [frame]\n",
                 program);
    return 2;
  }
  const std::string base = std::string(argv[1]) + "/" + argv[2];
  const bool vad = argv[3][0] == 'b';
  const int lines = argc > 4 ? std::atoi(argv[4]) : 20;
  const long shownFrame = argc > 5 ? std::atol(argv[5]) : -1;
  HighPassInverse refInverse, ourInverse;
  const std::vector<uint8_t> input = ReadWholeFile(base + ".pcm");
  const std::vector<uint8_t> stream = ReadWholeFile(base + "." + argv[3] + ".bit");
  const std::vector<uint8_t> decoded = ReadWholeFile(base + "." + argv[3] + ".out.pcm");
  if (input.empty() || stream.empty() || decoded.size() != input.size()) {
    std::fprintf(stderr, "cannot read the vector %s\n", base.c_str());
    return 1;
  }
  Instance encoder(kDirectionEncode, vad ? 1 : 0);
  Instance decoder(kDirectionDecode, vad ? 1 : 0);
  if (!encoder.ok() || !decoder.ok()) return 1;

  const size_t frames = input.size() / kG729FramePcmBytes;
  size_t at = 0;
  int shownEncoded = 0, shownDecoded = 0;
  size_t encodedMatch = 0, decodedMatch = 0;
  // Per-parameter agreement over the frames that both streams code as speech.
  size_t bothSpeech = 0;
  size_t fieldMatch[kSpeechParamCount] = {};
  // The first frame of each kind that differs: later frames inherit the
  // decoder's diverged state, so this is where a fault shows itself.
  long firstEncodedDiff = -1, firstDecodedDiff = -1;
  double signal = 0, noise = 0;
  // Sums for the level of the recorded output relative to ours: a decoder
  // whose output is a scaled copy of the recorded one shows a ratio off 1
  // and a much higher ratio once the level is matched.
  double crossSum = 0, ourEnergy = 0;
  for (size_t f = 0; f < frames && at < stream.size(); ++f) {
    int32_t length = kSpeechFrameBytes;
    if (vad) length = stream[at++];
    if (at + static_cast<size_t>(length) > stream.size()) break;
    const uint8_t* ref = stream.data() + at;
    at += static_cast<size_t>(length);

    int16_t pcm[kG729FrameSamples];
    for (int i = 0; i < kG729FrameSamples; ++i) pcm[i] = SampleAt(input, f * kG729FrameSamples + i);
    uint8_t ours[16] = {};
    const int32_t ourBytes = encoder.Encode(pcm, ours);
    bool same = ourBytes == length;
    for (int32_t i = 0; same && i < length; ++i) same = ours[i] == ref[i];
    if (!same && firstEncodedDiff < 0) firstEncodedDiff = static_cast<long>(f);
    if (length == kSpeechFrameBytes && ourBytes == kSpeechFrameBytes) {
      int16_t a[kSpeechParamCount], b[kSpeechParamCount];
      G729UnpackSpeech(ref, a);
      G729UnpackSpeech(ours, b);
      ++bothSpeech;
      for (int i = 0; i < kSpeechParamCount; ++i) fieldMatch[i] += a[i] == b[i];
    }
    if (same) {
      ++encodedMatch;
    } else if (shownEncoded++ < lines) {
      PrintParams(f, ref, length, ours, ourBytes);
    }

    static const uint8_t kNoPayload[1] = {0};
    const int32_t type = length == kSpeechFrameBytes ? kFrame8k : length == kSidFrameBytes ? kFrameSid : kFrameNoTransmission;
    int16_t out[kG729FrameSamples] = {};
    decoder.Decode(length > 0 ? ref : kNoPayload, length, type, out);
    int16_t refBefore[kG729FrameSamples], ourBefore[kG729FrameSamples];
    bool inverted = true;
    for (int i = 0; i < kG729FrameSamples; ++i) {
      inverted = refInverse.Next(SampleAt(decoded, f * kG729FrameSamples + i), &refBefore[i]) && inverted;
      inverted = ourInverse.Next(out[i], &ourBefore[i]) && inverted;
    }
    if (static_cast<long>(f) == shownFrame) {
      std::printf("frame %zu before the high-pass filter%s\n reference:", f,
                  inverted ? "" : " (some samples were clipped)");
      for (int i = 0; i < kG729FrameSamples; ++i) std::printf(" %d", refBefore[i]);
      std::printf("\n ours:     ");
      for (int i = 0; i < kG729FrameSamples; ++i) std::printf(" %d", ourBefore[i]);
      std::printf("\n");
    }
    int differing = 0, largest = 0;
    double level = 0, error = 0;
    for (int i = 0; i < kG729FrameSamples; ++i) {
      const int16_t want = SampleAt(decoded, f * kG729FrameSamples + i);
      const int d = std::abs(static_cast<int>(out[i]) - want);
      differing += d != 0;
      largest = d > largest ? d : largest;
      level += static_cast<double>(want) * want;
      error += static_cast<double>(d) * d;
      crossSum += static_cast<double>(want) * out[i];
      ourEnergy += static_cast<double>(out[i]) * out[i];
    }
    signal += level;
    noise += error;
    if (perFrame) {
      int16_t p[kSpeechParamCount] = {};
      if (length == kSpeechFrameBytes) G729UnpackSpeech(ref, p);
      const G729LspIndices lsp = G729LspIndicesFromWords(p);
      std::printf("F %zu %d %.0f %.0f %d %d %d %d\n", f, length, level / kG729FrameSamples, error,
                  lsp.predictor, lsp.first, lsp.lower, lsp.upper);
    }
    if (differing != 0 && firstDecodedDiff < 0) firstDecodedDiff = static_cast<long>(f);
    if (differing == 0) {
      ++decodedMatch;
    } else if (shownDecoded++ < lines) {
      std::printf("decoded frame %zu (type %d): %d samples differ, largest by %d, level %.0f\n", f, type,
                  differing, largest, level / kG729FrameSamples);
    }
  }
  std::printf("parameters alike over %zu frames coded as speech by both:", bothSpeech);
  for (int i = 0; i < kSpeechParamCount; ++i) std::printf(" %zu", fieldMatch[i]);
  std::printf("\n");
  if (ourEnergy > 0) {
    const double ratio = crossSum / ourEnergy;
    const double scaledNoise = signal - 2 * ratio * crossSum + ratio * ratio * ourEnergy;
    std::printf("recorded output = %.4f x ours at best; decoded SNR at that level %.2f dB\n", ratio,
                scaledNoise > 0 ? 10.0 * std::log10(signal / scaledNoise) : 999.0);
  }
  std::printf("%s.%s: %zu of %zu frames encode alike, %zu decode alike, decoded SNR %.2f dB; "
              "first differing frame encoded %ld, decoded %ld (-1: none)\n",
              argv[2], argv[3], encodedMatch, frames, decodedMatch,
              noise > 0 ? 10.0 * std::log10(signal / noise) : 999.0, firstEncodedDiff, firstDecodedDiff);
  return 0;
}
