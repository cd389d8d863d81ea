// Test and benchmark support: the recorded phrase and the speech vectors of
// testdata/, and the segmental SNR that speech is measured by, plain and
// through a perceptual weighting filter built from the speech.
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

// The segmental measure: 10-ms segments of 80 samples; a segment whose mean
// square is below 100^2 (about -50 dB of full scale) is quiet and left out;
// each counted segment's SNR is limited to -10..35 dB, and the mean of those
// is the figure.
constexpr size_t kSegment = 80;
constexpr double kQuietSegmentEnergy = 80.0 * 100 * 100;

// SNR (dB) of one counted segment of signal energy sig and error energy err.
inline double SegmentSnrDb(double sig, double err) {
  const double snr = 10 * std::log10(sig / (err + 1));
  return snr > 35 ? 35 : (snr < -10 ? -10 : snr);
}

// Mean segmental SNR (dB) of y delayed by `delay` against x.
inline double SegmentalSnrDb(const std::vector<int16_t>& x, const std::vector<int16_t>& y,
                             size_t delay) {
  double sum = 0;
  int count = 0;
  for (size_t start = 0; start + kSegment + delay <= y.size() && start + kSegment <= x.size();
       start += kSegment) {
    double sig = 0, err = 0;
    for (size_t i = start; i < start + kSegment; ++i) {
      const double d = static_cast<double>(x[i]) - y[i + delay];
      sig += static_cast<double>(x[i]) * x[i];
      err += d * d;
    }
    if (sig < kQuietSegmentEnergy) continue;
    sum += SegmentSnrDb(sig, err);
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

// Weighting filters W(z) = A(z/g1) / A(z/g2), one per 80-sample frame, from a
// double-precision LPC analysis of the original speech (Hamming window of
// 240 samples around the frame, 60 Hz lag window, Levinson-Durbin of order
// 10). They depend on the speech only, so the errors of two encoders pass
// through the very same filters.
struct FrameWeighting {
  double num[11];
  double den[11];
};

inline std::vector<FrameWeighting> WeightingOfSpeech(const std::vector<int16_t>& speech,
                                                     double g1, double g2) {
  const double kPi = 3.14159265358979323846;
  std::vector<FrameWeighting> out;
  for (size_t start = 0; start + 80 <= speech.size(); start += 80) {
    double win[240];
    for (int i = 0; i < 240; ++i) {
      const long at = static_cast<long>(start) - 80 + i;
      const double v = at >= 0 && at < static_cast<long>(speech.size()) ? speech[at] : 0.0;
      win[i] = v * (0.54 - 0.46 * std::cos(2 * kPi * i / 239));
    }
    double r[11];
    for (int k = 0; k <= 10; ++k) {
      r[k] = 0;
      for (int i = k; i < 240; ++i) r[k] += win[i] * win[i - k];
      r[k] *= std::exp(-0.5 * (2 * kPi * 60.0 * k / 8000) * (2 * kPi * 60.0 * k / 8000));
    }
    r[0] = r[0] * 1.0001 + 1.0;
    double a[11] = {1.0};
    double err = r[0];
    for (int i = 1; i <= 10; ++i) {
      double acc = r[i];
      for (int j = 1; j < i; ++j) acc += a[j] * r[i - j];
      const double k = -acc / err;
      double next[11];
      for (int j = 0; j <= 10; ++j) next[j] = a[j];
      for (int j = 1; j < i; ++j) next[j] = a[j] + k * a[i - j];
      next[i] = k;
      for (int j = 0; j <= 10; ++j) a[j] = next[j];
      err *= 1 - k * k;
    }
    FrameWeighting w;
    double p1 = 1, p2 = 1;
    for (int j = 0; j <= 10; ++j) {
      w.num[j] = a[j] * p1;
      w.den[j] = a[j] * p2;
      p1 *= g1;
      p2 *= g2;
    }
    out.push_back(w);
  }
  return out;
}

// x through the frames' weighting filters, the filter memories carried
// from frame to frame.
inline std::vector<double> Weighted(const std::vector<double>& x,
                                    const std::vector<FrameWeighting>& w) {
  std::vector<double> y(x.size(), 0.0);
  for (size_t n = 0; n < x.size() && n / 80 < w.size(); ++n) {
    const FrameWeighting& f = w[n / 80];
    double acc = 0;
    for (int j = 0; j <= 10; ++j) acc += n >= static_cast<size_t>(j) ? f.num[j] * x[n - j] : 0.0;
    for (int j = 1; j <= 10; ++j) acc -= n >= static_cast<size_t>(j) ? f.den[j] * y[n - j] : 0.0;
    y[n] = acc;
  }
  return y;
}

// Segmental ratio of the weighted speech to the weighted error of `decoded`
// (taken `delay` samples late), over the frames the plain measure counts.
inline double WeightedSegmentalSnrDb(const std::vector<int16_t>& speech,
                                     const std::vector<int16_t>& decoded, size_t delay,
                                     const std::vector<FrameWeighting>& w) {
  const size_t n = speech.size() < decoded.size() - delay ? speech.size() : decoded.size() - delay;
  std::vector<double> s(n), e(n);
  for (size_t i = 0; i < n; ++i) {
    s[i] = speech[i];
    e[i] = static_cast<double>(speech[i]) - decoded[i + delay];
  }
  const std::vector<double> ws = Weighted(s, w), we = Weighted(e, w);
  double sum = 0;
  int count = 0;
  for (size_t start = 0; start + kSegment <= n; start += kSegment) {
    double plain = 0, sig = 0, err = 0;
    for (size_t i = start; i < start + kSegment; ++i) {
      plain += s[i] * s[i];
      sig += ws[i] * ws[i];
      err += we[i] * we[i];
    }
    if (plain < kQuietSegmentEnergy) continue;
    sum += SegmentSnrDb(sig, err);
    ++count;
  }
  return count ? sum / count : -100;
}

}  // namespace g729

#endif  // CODEC_G729_TESTING_SPEECH_FIXTURE_H_
