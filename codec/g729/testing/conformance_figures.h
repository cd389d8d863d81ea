// Test and benchmark support: the codec against one reference vector of
// testdata/conformance/ (the formats of its README): the input encoded frame by
// frame and compared with the recorded bitstream, the recorded bitstream
// decoded and compared with the recorded output, in the processor slot in
// use. The conformance test holds these figures to floors; g729_bench prints
// them beside the speed.
#ifndef CODEC_G729_TESTING_CONFORMANCE_FIGURES_H_
#define CODEC_G729_TESTING_CONFORMANCE_FIGURES_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/g729/bitstream.h"
#include "codec/g729/codec_module.h"
#include "codec/g729/testing/module_banks.h"
#include "codec/g729/testing/testdata_dir.h"
#include "codec/g729/tools/read_file.h"

namespace g729 {

// The vectors in the order the figures are printed.
inline constexpr const char* kConformanceVectors[] = {"speech_gb", "speech_f", "speech_de", "pauses",
                                                      "loud",      "sweep",    "tones",     "square"};

inline std::vector<uint8_t> ReadConformanceFile(const std::string& name) {
  return ReadWholeFile(TestdataDir() + "/conformance/" + name);
}

// 16-bit little-endian samples.
inline std::vector<int16_t> ConformanceSamples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return s;
}

// One frame of a recorded bitstream.
struct RecordedFrame {
  std::vector<uint8_t> payload;
  int32_t type;
};

// "a" files hold 10-byte frames; "b" files a length byte before each payload.
inline std::vector<RecordedFrame> SplitRecordedFrames(const std::vector<uint8_t>& bits,
                                                      bool lengthPrefixed) {
  std::vector<RecordedFrame> frames;
  size_t at = 0;
  while (at < bits.size()) {
    size_t length = kSpeechFrameBytes;
    if (lengthPrefixed) length = bits[at++];
    if (at + length > bits.size()) break;
    const int32_t type = length == kSpeechFrameBytes ? kFrame8k
                         : length == kSidFrameBytes  ? kFrameSid
                                                     : kFrameNoTransmission;
    frames.push_back({std::vector<uint8_t>(bits.begin() + at, bits.begin() + at + length), type});
    at += length;
  }
  return frames;
}

struct ConformanceFigures {
  bool complete = false;  // the three files read, of matching lengths
  bool callsOk = true;    // every encode and decode call succeeded
  double decodedSnrDb = 0;
  size_t frames = 0;
  size_t encodedMatch = 0;
  size_t kindMatch = 0;  // frames coded as the same kind: speech, SID or nothing
  size_t firstEncodedMismatch = SIZE_MAX;
  size_t decodedMatch = 0;
  size_t firstDecodedMismatch = SIZE_MAX;
};

// The figures of vector `name` without (vad false, the .a files) or with
// voice-activity detection (the .b files).
inline ConformanceFigures MeasureConformanceVector(const std::string& name, bool vad) {
  ConformanceFigures fig;
  const std::vector<int16_t> input = ConformanceSamples(ReadConformanceFile(name + ".pcm"));
  const std::string kind = vad ? ".b" : ".a";
  const std::vector<RecordedFrame> frames =
      SplitRecordedFrames(ReadConformanceFile(name + kind + ".bit"), vad);
  const std::vector<int16_t> expected = ConformanceSamples(ReadConformanceFile(name + kind + ".out.pcm"));
  fig.frames = input.size() / kG729FrameSamples;
  fig.complete = fig.frames > 0 && frames.size() == fig.frames && expected.size() == input.size();
  if (!fig.complete) return fig;

  ModuleBanks encoder(kDirectionEncode, vad ? 1 : 0);
  ModuleBanks decoder(kDirectionDecode, vad ? 1 : 0);
  fig.callsOk = encoder.status() == kModuleOk && decoder.status() == kModuleOk;
  if (!fig.callsOk) return fig;
  double signal = 0;
  double error = 0;
  for (size_t f = 0; f < fig.frames; ++f) {
    uint8_t produced[16] = {};
    G729PcmStream pcm{const_cast<int16_t*>(input.data()) + f * kG729FrameSamples, kG729FramePcmBytes,
                      kG729SampleRate, 16, 1, kG729BitRate};
    G729BitStream bits{produced, 0, -9, 0};
    fig.callsOk = fig.callsOk && encoder.module().Encode(encoder.handle(), &pcm, &bits) == kModuleOk;
    const std::vector<uint8_t>& recorded = frames[f].payload;
    if (static_cast<size_t>(bits.bytes) == recorded.size()) {
      ++fig.kindMatch;
      if (std::vector<uint8_t>(produced, produced + bits.bytes) == recorded) {
        ++fig.encodedMatch;
      } else if (fig.firstEncodedMismatch == SIZE_MAX) {
        fig.firstEncodedMismatch = f;
      }
    } else if (fig.firstEncodedMismatch == SIZE_MAX) {
      fig.firstEncodedMismatch = f;
    }
    // An untransmitted frame has no payload but is not an erasure: it keeps a
    // data pointer.
    static const uint8_t kNoPayload[1] = {0};
    int16_t out[kG729FrameSamples];
    G729BitStream in{const_cast<uint8_t*>(recorded.empty() ? kNoPayload : recorded.data()),
                     static_cast<int32_t>(recorded.size()), frames[f].type, kG729BitRate};
    G729PcmStream pcmOut{out, 0, 0, 0, 0, 0};
    fig.callsOk = fig.callsOk && decoder.module().Decode(decoder.handle(), &in, &pcmOut) == kModuleOk &&
                  pcmOut.bytes == kG729FramePcmBytes;
    bool same = true;
    for (int32_t i = 0; i < kG729FrameSamples; ++i) {
      const int16_t want = expected[f * kG729FrameSamples + i];
      same = same && out[i] == want;
      const double d = static_cast<double>(out[i]) - want;
      signal += static_cast<double>(want) * want;
      error += d * d;
    }
    if (same) {
      ++fig.decodedMatch;
    } else if (fig.firstDecodedMismatch == SIZE_MAX) {
      fig.firstDecodedMismatch = f;
    }
  }
  fig.decodedSnrDb = 10 * std::log10((signal + 1) / (error + 1));
  return fig;
}

}  // namespace g729

#endif  // CODEC_G729_TESTING_CONFORMANCE_FIGURES_H_
