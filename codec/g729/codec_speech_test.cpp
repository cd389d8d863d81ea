// End-to-end tests of the codec on a recorded phrase (testdata/), on silence,
// on erasures and with discontinuous transmission.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/g729/adapter.h"
#include "codec/g729/bitstream.h"
#include "codec/g729/codec_module.h"
#include "codec/g729/testing/module_instance.h"
#include "codec/g729/testing/speech_fixture.h"
#include "codec/g729/vector/aligned_alloc.h"

namespace g729 {
namespace {

std::vector<int16_t> LoadSpeech() { return LoadRecordedPhrase(); }

double Energy(const int16_t* x, size_t n) {
  double e = 0;
  for (size_t i = 0; i < n; ++i) e += static_cast<double>(x[i]) * x[i];
  return e;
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
    const double snr = SegmentalSnrDb(speech, decoded, d);
    if (snr > best) {
      best = snr;
      bestDelay = d;
    }
  }
  std::printf("[ g729     ] segmental SNR %.2f dB at delay %zu samples, bitstream hash %016llx\n",
              best, bestDelay, static_cast<unsigned long long>(Fnv1a(stream)));
  // Floor set from the first good run (3.52 dB at a delay of 40 samples:
  // the look-ahead); the two high-pass filters keep waveform SNR modest.
  EXPECT_GT(best, 3.0);
  EXPECT_EQ(bestDelay, 40u);
  // Frozen bitstream: any change to the coded bits shows here.
  EXPECT_EQ(Fnv1a(stream), 0x90587ca3a61b1af7ull);
  G729_Free(enc);
  G729_Free(dec);
}

TEST(CodecSpeech, SilenceInSilenceOut) {
  ModuleInstance enc(kDirectionEncode, 0);
  ModuleInstance dec(kDirectionDecode, 0);
  ASSERT_EQ(enc.status(), 0);
  ASSERT_EQ(dec.status(), 0);
  const std::vector<int16_t> zeros(80, 0);
  int peak = 0;
  for (int f = 0; f < 100; ++f) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(enc.Encode(zeros.data(), &bytes), kFrame8k);
    ASSERT_EQ(bytes.size(), 10u);
    for (int16_t v : dec.Decode(bytes.data(), 10, kFrame8k)) peak = std::max(peak, std::abs(v));
  }
  EXPECT_LE(peak, 2);
}

TEST(CodecSpeech, ErasuresDecayToSilence) {
  // From Init: only erasures.
  ModuleInstance fresh(kDirectionDecode, 0);
  for (int f = 0; f < 20; ++f) {
    for (int16_t v : fresh.Decode(nullptr, 0, kFrameErased)) ASSERT_EQ(v, 0);
  }
  // After speech: the concealed frames fade out.
  const std::vector<int16_t> speech = LoadSpeech();
  ASSERT_GE(speech.size(), 8000u);
  ModuleInstance enc(kDirectionEncode, 0);
  ModuleInstance dec(kDirectionDecode, 0);
  double lastSpeech = 0;
  for (int f = 0; f < 60; ++f) {
    std::vector<uint8_t> bytes;
    enc.Encode(speech.data() + 80 * (100 + f), &bytes);
    const std::vector<int16_t> out = dec.Decode(bytes.data(), 10, kFrame8k);
    lastSpeech = Energy(out.data(), out.size());
  }
  ASSERT_GT(lastSpeech, 0);
  double energy = 0;
  for (int f = 0; f < 200; ++f) {
    const std::vector<int16_t> out = dec.Decode(nullptr, 0, kFrameErased);
    ASSERT_EQ(out.size(), 80u);
    energy = Energy(out.data(), out.size());
  }
  // The excitation dies out; the synthesis filter, rounding each output with
  // its full-precision coefficients, may keep circling in its dead band: a
  // pattern of a few units (here 2, -3, -3, 5 repeating, about -76 dBFS).
  EXPECT_LT(energy, 80.0 * 16);  // |sample| about 4 or less
}

TEST(CodecSpeech, DtxAfterSpeechSendsSidThenNothingOverSilence) {
  const std::vector<int16_t> speech = LoadSpeech();
  ASSERT_GE(speech.size(), 8000u);
  ModuleInstance enc(kDirectionEncode, 1);
  ASSERT_EQ(enc.status(), 0);
  std::vector<int32_t> types;
  const size_t speechFrames = speech.size() / 80;
  const std::vector<int16_t> zeros(80, 0);
  for (size_t f = 0; f < speechFrames + 150; ++f) {
    std::vector<uint8_t> bytes;
    const int16_t* frame = f < speechFrames ? speech.data() + 80 * f : zeros.data();
    const int32_t type = enc.Encode(frame, &bytes);
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), G729FrameTypeBytes(type));
    types.push_back(type);
  }
  size_t lastSpeech = 0;
  int speechCount = 0;
  for (size_t f = 0; f < types.size(); ++f) {
    if (types[f] == kFrame8k) {
      lastSpeech = f;
      ++speechCount;
    }
  }
  EXPECT_GT(speechCount, 150);
  // The first inactive frame after the last speech frame is a SID frame; a
  // SID is repeated only while the level is still settling (at most twice in
  // the next 20 frames); from then on nothing is sent over the silence.
  ASSERT_LT(lastSpeech + 1, types.size());
  EXPECT_EQ(types[lastSpeech + 1], kFrameSid);
  int settlingSids = 0;
  for (size_t f = lastSpeech + 2; f < lastSpeech + 22; ++f) settlingSids += types[f] == kFrameSid;
  EXPECT_LE(settlingSids, 2);
  for (size_t f = lastSpeech + 22; f < types.size(); ++f) {
    EXPECT_EQ(types[f], kFrameNoTransmission) << "frame " << f;
  }
}

TEST(CodecSpeech, DtxOverSteadyNoiseKeepsTheComfortNoiseAtTheSidLevel) {
  // Steady low noise: once the detector has learnt it as background (it
  // adapts within the first 130 frames), one SID frame then nothing, and the
  // decoder's comfort noise keeps the level of that SID frame.
  std::vector<int16_t> noise(80 * 300);
  uint32_t r = 1;
  for (auto& v : noise) {
    r = r * 1103515245u + 12345u;
    v = static_cast<int16_t>(static_cast<int32_t>((r >> 16) & 0x1FF) - 256);
  }
  ModuleInstance enc(kDirectionEncode, 1);
  ModuleInstance dec(kDirectionDecode, 0);
  std::vector<int32_t> types;
  std::vector<double> rms;
  for (size_t f = 0; f < noise.size() / 80; ++f) {
    std::vector<uint8_t> bytes;
    const int32_t type = enc.Encode(noise.data() + 80 * f, &bytes);
    types.push_back(type);
    const std::vector<int16_t> out =
        dec.Decode(bytes.data(), static_cast<int32_t>(bytes.size()), type);
    rms.push_back(std::sqrt(Energy(out.data(), 80) / 80));
  }
  size_t firstSid = 0;
  while (firstSid < types.size() && types[firstSid] != kFrameSid) ++firstSid;
  ASSERT_LT(firstSid, 150u) << "noise never detected as background";
  int sids = 0, none = 0, speechFrames = 0;
  double sum = 0, lo = 1e9, hi = 0;
  for (size_t f = firstSid + 10; f < types.size(); ++f) {
    sids += types[f] == kFrameSid;
    none += types[f] == kFrameNoTransmission;
    speechFrames += types[f] == kFrame8k;
    sum += rms[f];
    lo = std::min(lo, rms[f]);
    hi = std::max(hi, rms[f]);
  }
  const size_t n = types.size() - (firstSid + 10);
  const double mean = sum / n;
  const double inputRms = std::sqrt(Energy(noise.data(), noise.size()) / noise.size());
  std::printf("[ g729     ] first SID at frame %zu; then %d SID, %d empty, %d speech; comfort noise"
              " rms %.1f (%.1f..%.1f), input rms %.1f\n",
              firstSid, sids, none, speechFrames, mean, lo, hi, inputRms);
  EXPECT_EQ(speechFrames, 0);
  EXPECT_GT(none, 10 * (sids + 1));
  EXPECT_GT(mean, inputRms / 4);
  EXPECT_LT(mean, inputRms * 4);
  EXPECT_LT(hi, 2.5 * mean);
  EXPECT_GT(lo, mean / 2.5);
}

TEST(CodecSpeech, LoudInputNeverWrapsInTheOutput) {
  // Full-scale square wave: decoded samples stay in step with the input's
  // sign pattern instead of flipping at wrapped gains.
  ModuleInstance enc(kDirectionEncode, 0);
  ModuleInstance dec(kDirectionDecode, 0);
  std::vector<int16_t> square(80);
  int maxJump = 0;
  int prev = 0;
  for (int f = 0; f < 100; ++f) {
    for (int i = 0; i < 80; ++i) square[i] = ((f * 80 + i) / 20) % 2 ? 32767 : -32768;
    std::vector<uint8_t> bytes;
    enc.Encode(square.data(), &bytes);
    for (int16_t v : dec.Decode(bytes.data(), 10, kFrame8k)) {
      maxJump = std::max(maxJump, std::abs(v - prev));
      prev = v;
    }
  }
  EXPECT_LT(maxJump, 65535);  // a jump between the two extremes is a wrap
}

}  // namespace
}  // namespace g729

namespace g729 {
namespace {

TEST(CodecSpeech, TwoDecodersFedTheSameFramesAgree) {
  const std::vector<int16_t> speech = LoadSpeech();
  ASSERT_GE(speech.size(), 8000u);
  ModuleInstance enc(kDirectionEncode, 0);
  ModuleInstance a(kDirectionDecode, 0);
  ModuleInstance b(kDirectionDecode, 0);
  for (int f = 0; f < 100; ++f) {
    std::vector<uint8_t> bytes;
    enc.Encode(speech.data() + 80 * f, &bytes);
    const bool erase = f % 17 == 5;
    const uint8_t* data = erase ? nullptr : bytes.data();
    ASSERT_EQ(a.Decode(data, 10, kFrame8k), b.Decode(data, 10, kFrame8k)) << "frame " << f;
  }
}

}  // namespace
}  // namespace g729

namespace g729 {
namespace {

TEST(CodecSpeech, SidWithTheLowestEnergyGivesNearSilence) {
  const std::vector<int16_t> speech = LoadSpeech();
  ASSERT_GE(speech.size(), 8000u);
  ModuleInstance enc(kDirectionEncode, 0);
  ModuleInstance dec(kDirectionDecode, 0);
  for (int f = 0; f < 40; ++f) {
    std::vector<uint8_t> bytes;
    enc.Encode(speech.data() + 80 * (100 + f), &bytes);
    dec.Decode(bytes.data(), 10, kFrame8k);
  }
  const int16_t sid[kSidParamCount] = {0, 3, 5, 0};
  uint8_t sidBytes[kSidFrameBytes];
  G729PackSid(sid, sidBytes);
  dec.Decode(sidBytes, 2, kFrameSid);
  int peak = 0;
  for (int f = 0; f < 40; ++f) {
    const std::vector<int16_t> out = dec.Decode(sidBytes, 0, kFrameNoTransmission);
    if (f >= 10) {
      for (int16_t v : out) peak = std::max(peak, std::abs(v));
    }
  }
  EXPECT_LT(peak, 40);
}

TEST(CodecSpeech, UnknownFrameTypeRepeatsThePreviousParameters) {
  const std::vector<int16_t> speech = LoadSpeech();
  ASSERT_GE(speech.size(), 8000u);
  ModuleInstance enc(kDirectionEncode, 0);
  ModuleInstance a(kDirectionDecode, 0);
  ModuleInstance b(kDirectionDecode, 0);
  const uint8_t unrelated[10] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (int f = 0; f < 30; ++f) {
    std::vector<uint8_t> bytes;
    enc.Encode(speech.data() + 80 * (120 + f), &bytes);
    ASSERT_EQ(a.Decode(bytes.data(), 10, kFrame8k), b.Decode(bytes.data(), 10, kFrame8k));
    // The 6.4 kbit/s type is not decoded here: the last frame's parameters are.
    ASSERT_EQ(a.Decode(unrelated, 8, kFrame6k4), b.Decode(bytes.data(), 10, kFrame8k)) << f;
  }
}

}  // namespace
}  // namespace g729
