// Test and benchmark support: the recorded phrase and the speech vectors of
// testdata/, and the segmental SNR that speech is measured by.
#ifndef CODEC_G729_TESTING_SPEECH_FIXTURE_H_
#define CODEC_G729_TESTING_SPEECH_FIXTURE_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/g729/testing/testdata_dir.h"
#include "codec/g729/tools/read_file.h"

namespace g729 {

// The phrase (8 kHz, 16-bit), cut to whole frames and to at most maxFrames.
inline std::vector<int16_t> LoadRecordedPhrase(size_t maxFrames = static_cast<size_t>(-1)) {
  const std::string path = TestdataDir() + "/speech_hello_8k_s16le.raw";
  std::vector<int16_t> samples;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int16_t buf[512];
    size_t n;
    while ((n = std::fread(buf, sizeof(int16_t), 512, f)) > 0) {
      samples.insert(samples.end(), buf, buf + n);
    }
    std::fclose(f);
  }
  size_t frames = samples.size() / 80;
  if (frames > maxFrames) frames = maxFrames;
  samples.resize(frames * 80);
  return samples;
}

// Mean segmental SNR (dB) of y delayed by `delay` against x, over the
// 80-sample segments where x is not quiet; each segment limited to -10..35.
inline double SegmentalSnrDb(const std::vector<int16_t>& x, const std::vector<int16_t>& y,
                             size_t delay) {
  double sum = 0;
  int count = 0;
  for (size_t start = 0; start + 80 + delay <= y.size() && start + 80 <= x.size(); start += 80) {
    double sig = 0, err = 0;
    for (size_t i = start; i < start + 80; ++i) {
      const double d = static_cast<double>(x[i]) - y[i + delay];
      sig += static_cast<double>(x[i]) * x[i];
      err += d * d;
    }
    if (sig < 80.0 * 100 * 100) continue;  // quiet segment
    double snr = 10 * std::log10(sig / (err + 1));
    snr = snr > 35 ? 35 : (snr < -10 ? -10 : snr);
    sum += snr;
    ++count;
  }
  return count ? sum / count : -100;
}

// A speech vector of testdata/conformance/ (name.pcm, 16-bit little-endian)
// in whole frames; empty when the file is missing.
inline std::vector<int16_t> LoadSpeechVector(const char* name) {
  const std::string path = TestdataDir() + "/conformance/" + name + ".pcm";
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  std::vector<int16_t> speech(bytes.size() / 160 * 80);
  for (size_t i = 0; i < speech.size(); ++i) {
    speech[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return speech;
}

// The best SegmentalSnrDb of y against x over the delays 0..80; *delay gets
// the delay it was found at.
inline double BestSegmentalSnrDb(const std::vector<int16_t>& x, const std::vector<int16_t>& y,
                                 size_t* delay) {
  double best = -1000;
  for (size_t d = 0; d <= 80; ++d) {
    const double snr = SegmentalSnrDb(x, y, d);
    if (snr > best) {
      best = snr;
      *delay = d;
    }
  }
  return best;
}

}  // namespace g729

#endif  // CODEC_G729_TESTING_SPEECH_FIXTURE_H_
