// Measures how our decoding of a reference vector's recorded bitstream departs
// from the recorded output, as the response of a filter between the two: for
// each frame the recorded output's dominant frequency is found, both outputs
// are fitted there with a sine, a cosine and a constant (least squares over
// the frame's 80 samples), and the complex gain H = recorded / ours is taken.
// A linear filter that differs (a pole, a zero, a tilt factor, a delay) shows
// as a smooth curve of |H| and arg(H) over frequency; a difference that
// changes from frame to frame shows as a spread around it.
//   g729_response_check [--frames N] [--no-postfilter] [--kick F]
//                       <vector folder> <name> <a|b>
// prints, per group of N frames (25 by default) whose recorded fit is louder
// than 1000, the frequency range, the mean and spread of |H| in dB and of
// arg(H) in degrees, and the lowest frame signal-to-noise ratio.
// --no-postfilter decodes with the adaptive post-filter off.
// --kick F compares instead our decoding with itself after one unit is added
// to the newest excitation sample once frame F is decoded: the same figures
// and the whole file's signal-to-noise ratio show how far a single step of
// difference in the decoder's excitation carries on the vector.
// reads <name>.<a|b>.bit and <name>.<a|b>.out.pcm (the formats of
// testdata/conformance/README.md).
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/g729/basic_ops.h"
#include "codec/g729/bitstream.h"
#include "codec/g729/codec_module.h"
#include "codec/g729/decoder.h"
#include "codec/g729/testing/module_banks.h"
#include "codec/g729/tools/read_file.h"

namespace {

using namespace g729;

constexpr int kFrame = 80;
constexpr double kPi = 3.14159265358979323846;

struct Options {
  int group = 25;
  bool postFilter = true;
  long kick = -1;
};

// Our decoding of the recorded bitstream; with kick >= 0 one unit is added to
// the newest excitation sample after that frame.
std::vector<int16_t> Decode(const std::vector<uint8_t>& stream, bool vad, const Options& o,
                            long kick) {
  ModuleBanks dec(kDirectionDecode, vad ? 1 : 0);
  std::vector<int16_t> out;
  if (dec.status() != kModuleOk) return out;
  auto* st = reinterpret_cast<G729DecoderState*>(static_cast<uint8_t*>(dec.handle()) +
                                                 kG729HandleHeaderSize);
  size_t at = 0;
  for (long f = 0; at < stream.size(); ++f) {
    int32_t length = kSpeechFrameBytes;
    if (vad) length = stream[at++];
    if (at + static_cast<size_t>(length) > stream.size()) break;
    static const uint8_t kNoPayload[1] = {0};
    const uint8_t* payload = length > 0 ? stream.data() + at : kNoPayload;
    at += static_cast<size_t>(length);
    const int32_t type = length == kSpeechFrameBytes ? kFrame8k
                         : length == kSidFrameBytes  ? kFrameSid
                                                     : kFrameNoTransmission;
    if (!o.postFilter) st->postFilterOn = 0;
    int16_t pcm[kFrame] = {};
    G729BitStream bits{const_cast<uint8_t*>(payload), length, type, kG729BitRate};
    G729PcmStream samples{pcm, 0, 0, 0, 0, 0};
    dec.module().Decode(dec.handle(), &bits, &samples);
    out.insert(out.end(), pcm, pcm + kFrame);
    if (f == kick) {
      int16_t& newest = st->exc[sizeof(st->exc) / sizeof(st->exc[0]) - kFrame - 1];
      newest = AddSat16(newest, 1);
    }
  }
  return out;
}

// Least-squares fit of a*cos(wn) + b*sin(wn) + c over the frame; returns the
// complex amplitude a - jb.
std::complex<double> Fit(const int16_t* x, double w) {
  double m[3][4] = {};
  for (int n = 0; n < kFrame; ++n) {
    const double basis[3] = {std::cos(w * n), std::sin(w * n), 1.0};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m[i][j] += basis[i] * basis[j];
      m[i][3] += basis[i] * x[n];
    }
  }
  for (int i = 0; i < 3; ++i) {  // Gauss-Jordan with partial pivoting
    int pivot = i;
    for (int r = i + 1; r < 3; ++r) {
      if (std::fabs(m[r][i]) > std::fabs(m[pivot][i])) pivot = r;
    }
    for (int k = 0; k < 4; ++k) std::swap(m[i][k], m[pivot][k]);
    for (int r = 0; r < 3; ++r) {
      if (r == i || m[i][i] == 0) continue;
      const double f = m[r][i] / m[i][i];
      for (int k = 0; k < 4; ++k) m[r][k] -= f * m[i][k];
    }
  }
  if (m[0][0] == 0 || m[1][1] == 0) return {0, 0};
  return {m[0][3] / m[0][0], -m[1][3] / m[1][1]};
}

// The frame's dominant frequency in radians per sample: the strongest bin of
// a 10 Hz grid, refined by a golden-section search of the fitted amplitude.
double DominantFrequency(const int16_t* x) {
  double best = 0, bestW = 0;
  for (int hz = 40; hz < 4000; hz += 10) {
    const double w = 2 * kPi * hz / 8000;
    std::complex<double> s = 0;
    for (int n = 0; n < kFrame; ++n) s += static_cast<double>(x[n]) * std::polar(1.0, -w * n);
    if (std::abs(s) > best) {
      best = std::abs(s);
      bestW = w;
    }
  }
  const double step = 2 * kPi * 10 / 8000, ratio = 0.6180339887;
  double lo = bestW - step, hi = bestW + step;
  for (int i = 0; i < 30; ++i) {
    const double a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
    if (std::abs(Fit(x, a)) > std::abs(Fit(x, b))) {
      hi = b;
    } else {
      lo = a;
    }
  }
  return (lo + hi) / 2;
}

struct Summary {
  int frames = 0;
  long first = -1, last = -1;
  double lowHz = 1e9, highHz = 0;
  double db = 0, db2 = 0, deg = 0, deg2 = 0, worstSnr = 1e9;
};

void PrintGroup(const Summary& s) {
  if (s.frames == 0) return;
  const double n = s.frames;
  const double mdb = s.db / n, mdeg = s.deg / n;
  std::printf("frames %5ld-%5ld %6.0f-%6.0f Hz: |H| %+7.3f dB (spread %.3f), arg %+7.2f deg (spread %.2f), "
              "lowest frame SNR %.1f dB\n",
              s.first, s.last, s.lowHz, s.highHz, mdb, std::sqrt(std::fmax(0, s.db2 / n - mdb * mdb)),
              mdeg, std::sqrt(std::fmax(0, s.deg2 / n - mdeg * mdeg)), s.worstSnr);
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = argv[0];
  Options o;
  while (argc > 1 && argv[1][0] == '-' && argv[1][1] == '-') {
    const std::string option = argv[1];
    if (option == "--frames" && argc > 2) {
      o.group = std::atoi(argv[2]);
      argv += 2;
      argc -= 2;
    } else if (option == "--kick" && argc > 2) {
      o.kick = std::atol(argv[2]);
      argv += 2;
      argc -= 2;
    } else if (option == "--no-postfilter") {
      o.postFilter = false;
      argv += 1;
      argc -= 1;
    } else {
      break;
    }
  }
  if (argc < 4 || (argv[3][0] != 'a' && argv[3][0] != 'b') || o.group < 1) {
    std::fprintf(stderr,
                 "usage: %s [--frames N] [--no-postfilter] [--kick F] <vector folder> <name> <a|b>\n",
                 program);
    return 2;
  }
  const std::string base = std::string(argv[1]) + "/" + argv[2] + "." + argv[3];
  const bool vad = argv[3][0] == 'b';
  const std::vector<uint8_t> stream = ReadWholeFile(base + ".bit");
  const std::vector<uint8_t> recorded = ReadWholeFile(base + ".out.pcm");
  if (stream.empty() || recorded.empty()) {
    std::fprintf(stderr, "cannot read the vector %s\n", base.c_str());
    return 1;
  }
  const std::vector<int16_t> ours = Decode(stream, vad, o, -1);
  std::vector<int16_t> reference;
  if (o.kick >= 0) {
    reference = Decode(stream, vad, o, o.kick);
  } else {
    for (size_t i = 0; i + 1 < recorded.size(); i += 2) {
      reference.push_back(static_cast<int16_t>(recorded[i] | (recorded[i + 1] << 8)));
    }
  }
  const size_t frames = std::min(ours.size(), reference.size()) / kFrame;
  std::printf("%s.%s: H = %s / ours at each frame's dominant frequency\n", argv[2], argv[3],
              o.kick >= 0 ? "ours with one unit of excitation added" : "recorded");
  Summary group;
  double signal = 0, noise = 0;
  for (size_t f = 0; f < frames; ++f) {
    const int16_t* r = reference.data() + f * kFrame;
    const int16_t* x = ours.data() + f * kFrame;
    double s = 0, e = 0;
    for (int n = 0; n < kFrame; ++n) {
      s += static_cast<double>(r[n]) * r[n];
      e += static_cast<double>(r[n] - x[n]) * (r[n] - x[n]);
    }
    signal += s;
    noise += e;
    const double w = DominantFrequency(r);
    const std::complex<double> zr = Fit(r, w), zo = Fit(x, w);
    if (std::abs(zr) > 1000 && std::abs(zo) > 0) {
      const std::complex<double> h = zr / zo;
      const double db = 20 * std::log10(std::abs(h)), deg = std::arg(h) * 180 / kPi;
      const double hz = w * 8000 / (2 * kPi);
      if (group.first < 0) group.first = static_cast<long>(f);
      group.last = static_cast<long>(f);
      ++group.frames;
      group.db += db;
      group.db2 += db * db;
      group.deg += deg;
      group.deg2 += deg * deg;
      group.lowHz = std::fmin(group.lowHz, hz);
      group.highHz = std::fmax(group.highHz, hz);
      group.worstSnr = std::fmin(group.worstSnr, e > 0 ? 10 * std::log10(s / e) : 999.0);
    }
    if ((f + 1) % static_cast<size_t>(o.group) == 0 || f + 1 == frames) {
      PrintGroup(group);
      group = Summary();
    }
  }
  std::printf("whole file: SNR %.2f dB\n", noise > 0 ? 10 * std::log10(signal / noise) : 999.0);
  return 0;
}
