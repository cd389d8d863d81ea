#include "codec/g729/dtx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "codec/g729/bitstream.h"
#include "codec/g729/cng_excitation.h"
#include "codec/g729/codec_module.h"
#include "codec/g729/testing/module_banks.h"
#include "codec/g729/testing/speech_fixture.h"
#include "codec/g729/vad.h"

namespace g729 {
namespace {

TEST(Vad, StartValues) {
  G729VadState st;
  std::memset(&st, 0x5A, sizeof st);
  G729VadInit(&st);
  EXPECT_EQ(st.min, 32767);
  EXPECT_EQ(st.prevMin, 32767);
  EXPECT_EQ(st.nextMin, 32767);
  EXPECT_EQ(st.flag, 1);
  EXPECT_EQ(st.pastDecision, kVadVoice);
  EXPECT_EQ(st.pastDecision2, kVadVoice);
  EXPECT_EQ(st.frameCount, 0);
  EXPECT_EQ(st.meanSE, 0);
  for (int16_t v : st.minBuffer) EXPECT_EQ(v, 0);
}

// The frame type of one frame encoded by the module instance, -99 when the
// call fails.
int32_t EncodeFrameType(ModuleBanks& encoder, const int16_t* samples) {
  uint8_t out[16];
  G729PcmStream pcm{const_cast<int16_t*>(samples), 160, 8000, 16, 1, 8000};
  G729BitStream bits{out, 0, 0, 0};
  return encoder.module().Encode(encoder.handle(), &pcm, &bits) == 0 ? bits.frameType : -99;
}

TEST(Vad, DigitalSilenceFromTheStartIsNoise) {
  ModuleBanks encoder(kDirectionEncode, 1);
  ASSERT_EQ(encoder.status(), 0);
  std::vector<int16_t> zeros(80, 0);
  for (int f = 0; f < 40; ++f) {
    // The first inactive frame after the (assumed) voice before the start is
    // a SID frame; the rest of the silence sends nothing.
    EXPECT_EQ(EncodeFrameType(encoder, zeros.data()), f == 0 ? kFrameSid : kFrameNoTransmission) << f;
  }
}

// The recorded phrase has pauses of digital silence between its words: the
// short ones (4 frames and less) stay speech frames, the long ones start their
// comfort noise with a SID frame only after the hangover of 11 frames (a frame
// or two more, while the analysis window still reaches back into the word).
TEST(Vad, HangoverKeepsShortPausesAndTheStartOfLongOnesSpeech) {
  const std::vector<int16_t> phrase = LoadRecordedPhrase();
  ASSERT_GE(phrase.size(), 400u * 80);
  const size_t frames = phrase.size() / 80;
  ModuleBanks encoder(kDirectionEncode, 1);
  ASSERT_EQ(encoder.status(), 0);
  std::vector<int32_t> types(frames);
  std::vector<bool> silent(frames);
  for (size_t f = 0; f < frames; ++f) {
    const int16_t* frame = phrase.data() + 80 * f;
    int peak = 0;
    for (int i = 0; i < 80; ++i) peak = std::max(peak, std::abs(static_cast<int>(frame[i])));
    silent[f] = peak <= 4;
    types[f] = EncodeFrameType(encoder, frame);
    ASSERT_NE(types[f], -99) << f;
  }

  int shortPauses = 0, longPauses = 0;
  for (size_t f = 40; f < frames;) {
    if (!silent[f]) {
      ++f;
      continue;
    }
    size_t end = f;
    while (end < frames && silent[end]) ++end;
    if (end - f <= 4) {
      ++shortPauses;
      for (size_t g = f; g < end; ++g) EXPECT_EQ(types[g], kFrame8k) << g;
    } else if (end - f >= 16) {
      ++longPauses;
      size_t first = f;
      while (first < end && types[first] == kFrame8k) ++first;
      EXPECT_GE(first, f + 11) << f;
      EXPECT_LE(first, f + 14) << f;
      ASSERT_LT(first, end) << f;
      EXPECT_EQ(types[first], kFrameSid) << first;
    }
    f = end;
  }
  EXPECT_GE(shortPauses, 2);
  EXPECT_GE(longPauses, 3);
}

TEST(SidGain, QuantiserTable) {
  struct Case {
    int16_t ener, sh;
    int16_t index, db;
  };
  // ener * 2^-sh is the residual energy of two frames; the index follows the
  // level in 4 dB steps below 14 dB and 2 dB steps above.
  const Case cases[] = {
      {0, 0, 0, -12},           // nothing: the lowest level
      {16384, -40, 31, 66},     // beyond 65 dB: the highest
  };
  for (const auto& c : cases) {
    int16_t db = 0;
    EXPECT_EQ(G729QuantizeSidGain(&c.ener, &c.sh, 1, &db), c.index) << c.ener << " " << c.sh;
    EXPECT_EQ(db, c.db);
  }
  // Monotonic in the energy, every index reachable only once in order.
  int16_t last = 0;
  for (int sh = 30; sh >= -30; --sh) {
    const int16_t ener = 20000;
    const int16_t shE = static_cast<int16_t>(sh);
    int16_t db = 0;
    const int16_t index = G729QuantizeSidGain(&ener, &shE, 1, &db);
    EXPECT_GE(index, last) << sh;
    EXPECT_LE(index, 31);
    last = index;
  }
  EXPECT_EQ(last, 31);
  EXPECT_EQ(G729SidGainTable[0], 2);
  EXPECT_EQ(G729SidGainTable[31], 15962);
}

TEST(UpdateCng, SumsMoveEverySecondVoicedFrame) {
  G729DtxState st;
  G729DtxInit(&st);
  EXPECT_EQ(st.shAcf[0], 40);
  EXPECT_EQ(st.shSumAcf[2], 40);
  int16_t rh[11];
  for (int i = 0; i < 11; ++i) rh[i] = static_cast<int16_t>(16000 - 1000 * i);
  G729UpdateCng(&st, rh, 3, kVadVoice);
  EXPECT_EQ(st.shAcf[0], -19);
  EXPECT_EQ(st.acf[0][5], rh[5]);
  EXPECT_EQ(st.sumAcf[0][0], 0);  // first frame of the window: no sum yet
  G729UpdateCng(&st, rh, 3, kVadVoice);
  EXPECT_NE(st.sumAcf[0][0], 0);  // second voiced frame: the window is summed
  const int16_t summed = st.sumAcf[0][0];
  G729UpdateCng(&st, rh, 3, kVadNoise);
  G729UpdateCng(&st, rh, 3, kVadNoise);
  EXPECT_EQ(st.sumAcf[1][0], 0);  // noise frames do not push a new sum
  EXPECT_EQ(st.sumAcf[0][0], summed);
}

TEST(ComfortNoiseFrame, ZeroGainSilenceAndLevelFollowsGain) {
  std::vector<int16_t> exc(234, 0);
  int16_t seed = 11111;
  G729ComfortNoiseFrame(0, exc.data(), &seed, nullptr);
  for (int16_t v : exc) EXPECT_EQ(v, 0);
  EXPECT_EQ(seed, 11111);  // no draw for a zero gain

  double rms[2];
  const int16_t gains[2] = {G729SidGainTable[10], G729SidGainTable[20]};
  for (int g = 0; g < 2; ++g) {
    std::vector<int16_t> buf(234, 0);
    int16_t s = 11111;
    double e = 0;
    for (int frame = 0; frame < 20; ++frame) {
      G729ComfortNoiseFrame(gains[g], buf.data(), &s, nullptr);
      for (int i = 154; i < 234; ++i) e += static_cast<double>(buf[i]) * buf[i];
      std::copy(buf.begin() + 80, buf.end(), buf.begin());
    }
    rms[g] = std::sqrt(e / (20 * 80));
  }
  // Index 20 is 20 dB above index 10 (gains 127 and 1268, Q3).
  EXPECT_NEAR(rms[1] / rms[0], 1268.0 / 127.0, 3.0);
  EXPECT_NEAR(rms[0], 127.0 / 8, 127.0 / 8 * 0.6);
}

// At the loudest SID gain the pulses must carry what the noise lacks: every
// subframe reaches the energy the gain asks for (40 samples of rms gain / 8),
// which a limit on the pulse gain would cut short in some subframes.
TEST(ComfortNoiseFrame, LoudestGainReachesItsEnergyInEverySubframe) {
  const int16_t gain = G729SidGainTable[31];  // 15962, Q3
  const double target = 40.0 * (gain / 8.0) * (gain / 8.0);
  std::vector<int16_t> buf(234, 0);
  int16_t seed = 11111;
  double lowest = 1e30;
  for (int frame = 0; frame < 200; ++frame) {
    G729ComfortNoiseFrame(gain, buf.data(), &seed, nullptr);
    for (int sub = 154; sub < 234; sub += 40) {
      double e = 0;
      for (int i = sub; i < sub + 40; ++i) e += static_cast<double>(buf[i]) * buf[i];
      lowest = std::min(lowest, e / target);
    }
    std::copy(buf.begin() + 80, buf.end(), buf.begin());
  }
  EXPECT_GT(lowest, 0.9);
}

TEST(ComfortNoiseFrame, SameSeedSameNoise) {
  std::vector<int16_t> a(234, 0), b(234, 0);
  int16_t sa = 4321, sb = 4321;
  G729ComfortNoiseFrame(800, a.data(), &sa, nullptr);
  G729ComfortNoiseFrame(800, b.data(), &sb, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, 4321);
}

}  // namespace
}  // namespace g729
