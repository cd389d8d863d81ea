// End-to-end tests of the codec on a recorded phrase (testdata/), on silence,
// on erasures and with discontinuous transmission.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/g729/adapter.h"
#include "codec/g729/bitstream.h"
#include "codec/g729/codec_module.h"
#include "codec/g729/vector/aligned_alloc.h"

namespace g729 {
namespace {

std::vector<int16_t> LoadSpeech() {
  std::string path = __FILE__;
  path = path.substr(0, path.find_last_of("/\\") + 1) + "testdata/speech_hello_8k_s16le.raw";
  std::vector<int16_t> samples;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int16_t buf[512];
    size_t n;
    while ((n = std::fread(buf, sizeof(int16_t), 512, f)) > 0) samples.insert(samples.end(), buf, buf + n);
    std::fclose(f);
  }
  samples.resize(samples.size() / 80 * 80);
  return samples;
}

// One module instance with its banks, for direct frame-type control.
class ModuleInstance {
 public:
  ModuleInstance(int32_t direction, int32_t vad) : m_(G729AnnexAModule()) {
    m_.GetInfo(nullptr, &info_);
    info_.options.direction = direction;
    info_.options.mode.vad = vad;
    m_.BankSizes(&info_.options, banks_);
    for (auto& b : banks_) b.pointer = AlignedAlloc(b.size);
    status_ = m_.Init(&info_.options, banks_, &handle_);
  }
  ~ModuleInstance() {
    for (auto& b : banks_) AlignedFree(b.pointer);
  }
  int32_t status() const { return status_; }
  void* handle() { return handle_; }
  const CodecModuleFunctions& module() { return m_; }

  // Encodes one frame; returns its type and appends its bytes.
  int32_t Encode(const int16_t* frame, std::vector<uint8_t>* out) {
    uint8_t bytes[16] = {};
    G729PcmStream pcm{const_cast<int16_t*>(frame), 160, 8000, 16, 1, 8000};
    G729BitStream bits{bytes, 0, -9, 0};
    EXPECT_EQ(m_.Encode(handle_, &pcm, &bits), 0);
    out->insert(out->end(), bytes, bytes + bits.bytes);
    return bits.frameType;
  }
  // Decodes one frame of the given type (null data: erasure).
  std::vector<int16_t> Decode(const uint8_t* data, int32_t bytes, int32_t type) {
    std::vector<int16_t> pcmOut(80, 12345);
    G729BitStream bits{const_cast<uint8_t*>(data), bytes, type, 8000};
    G729PcmStream pcm{pcmOut.data(), 0, 0, 0, 0, 0};
    EXPECT_EQ(m_.Decode(handle_, data ? &bits : nullptr, &pcm), 0);
    EXPECT_EQ(pcm.bytes, 160);
    return pcmOut;
  }

 private:
  const CodecModuleFunctions& m_;
  G729CodecInfo info_{};
  G729MemoryBank banks_[2]{};
  void* handle_ = nullptr;
  int32_t status_ = -99;
};

double Energy(const int16_t* x, size_t n) {
  double e = 0;
  for (size_t i = 0; i < n; ++i) e += static_cast<double>(x[i]) * x[i];
  return e;
}

// Mean segmental SNR (dB) of y delayed by `delay` against x, over the
// 80-sample segments where x is not quiet; each segment limited to -10..35.
double SegmentalSnr(const std::vector<int16_t>& x, const std::vector<int16_t>& y, size_t delay) {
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

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

TEST(CodecSpeech, RecordedPhraseRoundTrip) {
  const std::vector<int16_t> speech = LoadSpeech();
  ASSERT_GE(speech.size(), 8000u) << "speech fixture missing";
  G729Adapter* enc = nullptr;
  G729Adapter* dec = nullptr;
  ASSERT_EQ(G729_CreateEncoder(&enc), 0);
  ASSERT_EQ(G729_CreateDecoder(&dec), 0);
  ASSERT_EQ(G729_InitEncoder(enc, 0), 0);
  ASSERT_EQ(G729_InitDecoder(dec), 0);

  std::vector<uint8_t> stream;
  std::vector<int16_t> decoded;
  for (size_t f = 0; f < speech.size() / 80; ++f) {
    uint8_t bytes[10];
    ASSERT_EQ(G729_Encode(enc, speech.data() + 80 * f, 80, bytes), 10) << "frame " << f;
    stream.insert(stream.end(), bytes, bytes + 10);
    int16_t out[80];
    ASSERT_EQ(G729_Decode(dec, bytes, 10, out), 80);
    decoded.insert(decoded.end(), out, out + 80);
  }
  EXPECT_EQ(stream.size(), speech.size() / 8);

  double best = -1000;
  size_t bestDelay = 0;
  for (size_t d = 0; d <= 80; ++d) {
    const double snr = SegmentalSnr(speech, decoded, d);
    if (snr > best) {
      best = snr;
      bestDelay = d;
    }
  }
  std::printf("[ g729     ] segmental SNR %.2f dB at delay %zu samples, bitstream hash %016llx\n",
              best, bestDelay, static_cast<unsigned long long>(Fnv1a(stream)));
  EXPECT_GT(best, 0.0);
  G729_Free(enc);
  G729_Free(dec);
}

}  // namespace
}  // namespace g729
