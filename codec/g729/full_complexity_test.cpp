// The full-complexity 8 kbit/s mode ("VYN_G729I"): what the module accepts
// and refuses at Init, the recorded phrase coded and decoded (segmental SNR
// printed and held to a floor), streams exchanged with the Annex A module,
// every processor slot against the generic one, discontinuous transmission,
// and the choice of the perceptual-weighting factors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec/g729/bitstream.h"
#include "codec/g729/codec_module.h"
#include "codec/g729/decoder.h"
#include "codec/g729/dispatch.h"
#include "codec/g729/encoder.h"
#include "codec/g729/encoder_full.h"
#include "codec/g729/testing/forced_slot.h"
#include "codec/g729/testing/module_instance.h"
#include "codec/g729/testing/speech_fixture.h"

namespace g729 {
namespace {

const CodecModuleFunctions& Full() { return G729FullComplexityModule(); }

struct Coded {
  std::vector<uint8_t> stream;  // frame type byte, then the frame's bytes
  std::vector<int16_t> decoded;
};

// Encodes the phrase with `encoder` and decodes each frame with `decoder`.
Coded RoundTrip(const std::vector<int16_t>& speech, const CodecModuleFunctions& encoder,
                const CodecModuleFunctions& decoder, int32_t vad = 0) {
  Coded c;
  ModuleInstance enc(kDirectionEncode, vad, encoder);
  ModuleInstance dec(kDirectionDecode, vad, decoder);
  EXPECT_EQ(enc.status(), 0);
  EXPECT_EQ(dec.status(), 0);
  for (size_t f = 0; f < speech.size() / 80; ++f) {
    std::vector<uint8_t> bytes;
    const int32_t type = enc.Encode(speech.data() + 80 * f, &bytes);
    c.stream.push_back(static_cast<uint8_t>(type));
    c.stream.insert(c.stream.end(), bytes.begin(), bytes.end());
    const std::vector<int16_t> out =
        dec.Decode(bytes.data(), static_cast<int32_t>(bytes.size()), type);
    c.decoded.insert(c.decoded.end(), out.begin(), out.end());
  }
  return c;
}

// Encodes the phrase with `encoder` and decodes it with the Annex A decoder
// with its post-filter off: the synthesis itself, so that two encoders are
// measured on equal terms.
std::vector<int16_t> SynthesisOf(const std::vector<int16_t>& speech,
                                 const CodecModuleFunctions& encoder) {
  std::vector<int16_t> out;
  ModuleInstance enc(kDirectionEncode, 0, encoder);
  ModuleInstance dec(kDirectionDecode, 0, G729AnnexAModule());
  EXPECT_EQ(enc.status(), 0);
  EXPECT_EQ(dec.status(), 0);
  auto* st = reinterpret_cast<G729DecoderState*>(static_cast<uint8_t*>(dec.handle()) +
                                                 kG729HandleHeaderSize);
  for (size_t f = 0; f < speech.size() / 80; ++f) {
    std::vector<uint8_t> bytes;
    const int32_t type = enc.Encode(speech.data() + 80 * f, &bytes);
    st->postFilterOn = 0;
    const std::vector<int16_t> frame =
        dec.Decode(bytes.data(), static_cast<int32_t>(bytes.size()), type);
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

TEST(FullComplexity, InfoNamesTheModuleAndItsOneBitRate) {
  G729CodecInfo info{};
  ASSERT_EQ(Full().GetInfo(nullptr, &info), 0);
  EXPECT_STREQ(info.name, "VYN_G729I");
  ASSERT_EQ(info.bitRateCount, 1);
  EXPECT_EQ(info.bitRates[0], 8000);
  EXPECT_EQ(Full().GetInfo(nullptr, nullptr), kModuleNullArgument);
}

// The multi-rate frames are not built: their bit rates never get an
// instance, so no frame can fail for them later.
TEST(FullComplexity, MultiRateBitRatesAreRefusedAtInit) {
  for (const int32_t rate : {6400, 11800}) {
    for (const int32_t direction : {kDirectionEncode, kDirectionDecode}) {
      G729CodecInfo info{};
      Full().GetInfo(nullptr, &info);
      info.options.direction = direction;
      info.options.mode.bitRate = rate;
      G729MemoryBank banks[2]{};
      EXPECT_EQ(Full().BankSizes(&info.options, banks), kModuleBadBitRate) << rate;
      info.options.mode.bitRate = 8000;
      ASSERT_EQ(Full().BankSizes(&info.options, banks), 0);
      std::vector<uint8_t> bank0(banks[0].size + 32), bank1(banks[1].size + 32);
      banks[0].pointer = bank0.data() + (32 - reinterpret_cast<uintptr_t>(bank0.data()) % 32) % 32;
      banks[1].pointer = bank1.data() + (32 - reinterpret_cast<uintptr_t>(bank1.data()) % 32) % 32;
      info.options.mode.bitRate = rate;
      void* handle = nullptr;
      EXPECT_EQ(Full().Init(&info.options, banks, &handle), kModuleBadBitRate) << rate;
      EXPECT_EQ(handle, nullptr);
      // Reinit and Control of a live instance refuse them the same way.
      info.options.mode.bitRate = 8000;
      ASSERT_EQ(Full().Init(&info.options, banks, &handle), 0);
      G729ModeRecord modes{rate, 0, 0, {0, 0, 0}};
      EXPECT_EQ(Full().Reinit(&modes, handle), kModuleBadBitRate);
      EXPECT_EQ(Full().Control(&modes, handle), kModuleBadBitRate);
    }
  }
}

// A rate mode other than the state's own is refused by the frame call.
TEST(FullComplexity, FrameInAnotherRateModeIsRefused) {
  ModuleBanks banks(kDirectionEncode, 0, Full());
  ASSERT_EQ(banks.status(), 0);
  auto* st = reinterpret_cast<G729EncoderState*>(static_cast<uint8_t*>(banks.handle()) +
                                                 kG729HandleHeaderSize);
  int16_t samples[80] = {};
  uint8_t out[10] = {};
  int32_t type = -9;
  EXPECT_EQ(G729EncodeFrame(st, samples, out, kCodecModeAnnexA, &type), kCodecFailed);
  EXPECT_EQ(G729EncodeFrame(st, samples, out, 2, &type), kCodecFailed);
  EXPECT_EQ(type, -9);
  EXPECT_EQ(G729EncodeFrame(st, samples, out, kCodecModeFull, &type), 0);
  EXPECT_EQ(type, kFrame8k);
}

// Reinit puts a running instance back to its start in the same mode: the
// same input then codes to the same frames again.
TEST(FullComplexity, ReinitRestartsInTheFullMode) {
  const std::vector<int16_t> speech = LoadRecordedPhrase(60);
  ASSERT_EQ(speech.size(), 4800u);
  ModuleInstance enc(kDirectionEncode, 0, Full());
  ASSERT_EQ(enc.status(), 0);
  std::vector<uint8_t> first, second;
  for (size_t f = 0; f < 60; ++f) enc.Encode(speech.data() + 80 * f, &first);
  G729ModeRecord modes{8000, 0, 0, {0, 0, 0}};
  ASSERT_EQ(Full().Reinit(&modes, enc.handle()), 0);
  for (size_t f = 0; f < 60; ++f) enc.Encode(speech.data() + 80 * f, &second);
  EXPECT_EQ(first, second);
  ModuleInstance reduced(kDirectionEncode, 0);
  std::vector<uint8_t> annexA;
  for (size_t f = 0; f < 60; ++f) reduced.Encode(speech.data() + 80 * f, &annexA);
  EXPECT_NE(second, annexA) << "Reinit kept the full-complexity mode";
}

TEST(FullComplexity, RecordedPhraseRoundTrip) {
  const std::vector<int16_t> speech = LoadRecordedPhrase();
  ASSERT_GE(speech.size(), 8000u) << "speech fixture missing";
  const Coded full = RoundTrip(speech, Full(), Full());
  const Coded reduced = RoundTrip(speech, G729AnnexAModule(), G729AnnexAModule());
  ASSERT_EQ(full.stream.size(), speech.size() / 80 * 11);
  size_t fullDelay = 0, reducedDelay = 0;
  const double fullSnr = BestSegmentalSnrDb(speech, full.decoded, &fullDelay);
  const double reducedSnr = BestSegmentalSnrDb(speech, reduced.decoded, &reducedDelay);
  // The same two streams on equal terms: one decoder, no post-filter.
  size_t delay = 0;
  const double fullSynth = BestSegmentalSnrDb(speech, SynthesisOf(speech, Full()), &delay);
  const double reducedSynth =
      BestSegmentalSnrDb(speech, SynthesisOf(speech, G729AnnexAModule()), &delay);
  std::printf("[ g729     ] full complexity: segmental SNR %.2f dB at delay %zu "
              "(Annex A on the same phrase: %.2f dB at %zu), each through its own decoder and "
              "post-filter; synthesis without post-filter: full %.2f dB, Annex A %.2f dB\n",
              fullSnr, fullDelay, reducedSnr, reducedDelay, fullSynth, reducedSynth);
  // Floor below the first good run's figure; the delay is the look-ahead.
  EXPECT_GT(fullSnr, 3.0);
  EXPECT_EQ(fullDelay, 40u);
  EXPECT_NE(full.stream, reduced.stream) << "the full searches code differently";
}

// The measure itself: the recorded decoding of the independent
// implementation against its input gives the figures that a plain script
// computes from the two files with the same definition (10-ms segments,
// quiet ones left out, each limited to -10..35 dB, best delay 0..80), and the
// delay is the encoder's 5-ms look-ahead.
TEST(FullComplexity, MeasureGivesTheIndependentFigureOfTheRecordedDecoding) {
  const struct {
    const char* input;
    const char* decoded;
    double db;
  } cases[] = {{"speech_gb", "speech_gb.a.out", 3.1142},
               {"speech_f", "speech_f.a.out", 3.9906},
               {"speech_de", "speech_de.a.out", 3.0536}};
  for (const auto& c : cases) {
    const std::vector<int16_t> speech = LoadSpeechVector(c.input);
    const std::vector<int16_t> decoded = LoadSpeechVector(c.decoded);
    ASSERT_GE(speech.size(), 8000u) << c.input;
    ASSERT_EQ(decoded.size(), speech.size()) << c.decoded;
    size_t delay = 0;
    const double snr = BestSegmentalSnrDb(speech, decoded, &delay);
    std::printf("[ g729     ] %-9s recorded Annex A decoding: segmental SNR %.4f dB at delay %zu\n",
                c.input, snr, delay);
    EXPECT_NEAR(snr, c.db, 5e-4) << c.input;
    EXPECT_EQ(delay, 40u) << c.input;
  }
}

// The speech vectors of testdata/conformance/ coded by both modules, printed
// side by side: segmental SNR of each module's own decoding (its own
// post-filter included), and of each encoder's synthesis alone (one decoder,
// post-filter off), which compares the encoders on equal terms.
TEST(FullComplexity, SpeechVectorsBesideAnnexA) {
  for (const char* name : {"speech_gb", "speech_f", "speech_de"}) {
    const std::vector<int16_t> speech = LoadSpeechVector(name);
    ASSERT_GE(speech.size(), 8000u) << name;
    const Coded full = RoundTrip(speech, Full(), Full());
    const Coded reduced = RoundTrip(speech, G729AnnexAModule(), G729AnnexAModule());
    size_t fullDelay = 0, reducedDelay = 0;
    const double fullSnr = BestSegmentalSnrDb(speech, full.decoded, &fullDelay);
    const double reducedSnr = BestSegmentalSnrDb(speech, reduced.decoded, &reducedDelay);
    // On equal terms: one decoder, no post-filter.
    size_t delay = 0;
    const double fullSynth = BestSegmentalSnrDb(speech, SynthesisOf(speech, Full()), &delay);
    const double reducedSynth = BestSegmentalSnrDb(speech, SynthesisOf(speech, G729AnnexAModule()), &delay);
    std::printf("[ g729     ] %-9s segmental SNR: full complexity %.2f dB, Annex A %.2f dB; "
                "synthesis without post-filter: full %.2f dB, Annex A %.2f dB\n",
                name, fullSnr, reducedSnr, fullSynth, reducedSynth);
    // Floors below the first run's figures (2.95, 3.87 and 2.99 dB).
    EXPECT_GT(fullSnr, 2.5) << name;
    EXPECT_GT(reducedSnr, 2.5) << name;
    // Floors below the first run's synthesis figures (2.61, 3.57 and 2.65 dB).
    EXPECT_GT(fullSynth, 2.3) << name;
    EXPECT_GT(reducedSynth, 2.3) << name;
  }
}

// The two encoders' synthesis (one decoder, post-filter off) measured where
// an analysis-by-synthesis coder works: the error weighted by one and the
// same perceptual filter for both, built from the original speech, once
// with the full mode's fixed factors (0.94, 0.6) and once with a filter
// near Annex A's (0.75 and no numerator weighting, 1.0).
TEST(FullComplexity, SpeechVectorsWeightedErrorBesideAnnexA) {
  for (const char* name : {"speech_gb", "speech_f", "speech_de"}) {
    const std::vector<int16_t> speech = LoadSpeechVector(name);
    ASSERT_GE(speech.size(), 8000u) << name;
    const std::vector<int16_t> full = SynthesisOf(speech, Full());
    const std::vector<int16_t> reduced = SynthesisOf(speech, G729AnnexAModule());
    size_t fullDelay = 0, reducedDelay = 0;
    const double fullPlain = BestSegmentalSnrDb(speech, full, &fullDelay);
    const double reducedPlain = BestSegmentalSnrDb(speech, reduced, &reducedDelay);
    const std::vector<FrameWeighting> wFull = WeightingOfSpeech(speech, 0.94, 0.6);
    const std::vector<FrameWeighting> wA = WeightingOfSpeech(speech, 1.0, 0.75);
    const double fullW = WeightedSegmentalSnrDb(speech, full, fullDelay, wFull);
    const double reducedW = WeightedSegmentalSnrDb(speech, reduced, reducedDelay, wFull);
    const double fullWA = WeightedSegmentalSnrDb(speech, full, fullDelay, wA);
    const double reducedWA = WeightedSegmentalSnrDb(speech, reduced, reducedDelay, wA);
    std::printf("[ g729     ] %-9s synthesis, segmental SNR plain: full %.2f dB, Annex A %.2f dB; "
                "weighted (0.94, 0.6): full %.2f dB, Annex A %.2f dB; weighted (1.0, 0.75): "
                "full %.2f dB, Annex A %.2f dB\n",
                name, fullPlain, reducedPlain, fullW, reducedW, fullWA, reducedWA);
    EXPECT_EQ(fullDelay, reducedDelay) << name;
    // Under the filters it minimises the error through, the full mode's
    // searches code better; its adaptive weighting moves error from the
    // plain measure to where the weighting lets it lie.
    EXPECT_GT(fullW, reducedW) << name;
    EXPECT_GT(fullWA, reducedWA) << name;
  }
}

// The frames are ordinary 8 kbit/s frames: each module decodes the other's.
TEST(FullComplexity, StreamsCrossBetweenTheModules) {
  const std::vector<int16_t> speech = LoadRecordedPhrase(200);
  ASSERT_GE(speech.size(), 8000u);
  size_t delay = 0;
  const Coded fullToReduced = RoundTrip(speech, Full(), G729AnnexAModule());
  const Coded reducedToFull = RoundTrip(speech, G729AnnexAModule(), Full());
  const double fullToA = BestSegmentalSnrDb(speech, fullToReduced.decoded, &delay);
  const double aToFull = BestSegmentalSnrDb(speech, reducedToFull.decoded, &delay);
  // The decoders share the frame decoding and differ in the post-filter.
  EXPECT_NE(fullToReduced.decoded, RoundTrip(speech, Full(), Full()).decoded);
  std::printf("[ g729     ] full stream, Annex A decoder %.2f dB; Annex A stream, full decoder "
              "%.2f dB\n", fullToA, aToFull);
  EXPECT_GT(fullToA, 2.0);
  EXPECT_GT(aToFull, 2.0);
}

TEST(FullComplexity, EveryProcessorSlotGivesTheGenericResult) {
  const std::vector<int16_t> speech = LoadRecordedPhrase(120);
  ASSERT_FALSE(speech.empty());
  ForcedSlot restore;
  SetCpuDispatchIndexForTesting(kSlotGeneric);
  const Coded generic = RoundTrip(speech, Full(), Full(), 1);
  for (int32_t slot = 1; slot <= HostMaxDispatchIndex(); ++slot) {
    SetCpuDispatchIndexForTesting(slot);
    const Coded c = RoundTrip(speech, Full(), Full(), 1);
    EXPECT_EQ(c.stream, generic.stream) << DispatchSlotName(slot);
    EXPECT_EQ(c.decoded, generic.decoded) << DispatchSlotName(slot);
  }
}

// With the VAD on, silence after speech becomes SID frames and untransmitted
// frames, which the full decoder turns into quiet comfort noise; speech that
// follows is coded as speech again.
TEST(FullComplexity, DiscontinuousTransmission) {
  std::vector<int16_t> speech = LoadRecordedPhrase(100);
  ASSERT_EQ(speech.size(), 8000u);
  std::vector<int16_t> input = speech;
  input.insert(input.end(), 80 * 60, 0);
  input.insert(input.end(), speech.begin(), speech.end());
  const Coded c = RoundTrip(input, Full(), Full(), 1);
  int counts[4] = {};
  size_t at = 0;
  for (size_t f = 0; f < input.size() / 80; ++f) {
    const int32_t type = c.stream[at];
    ASSERT_TRUE(type == kFrame8k || type == kFrameSid || type == kFrameNoTransmission) << f;
    ++counts[type];
    at += 1 + G729FrameTypeBytes(type);
  }
  EXPECT_GT(counts[kFrameSid], 0);
  EXPECT_GT(counts[kFrameNoTransmission], 0);
  EXPECT_GT(counts[kFrame8k], 100);
  // Late in the silent stretch the comfort noise is quiet.
  double energy = 0;
  for (size_t i = 80 * 150; i < 80 * 160; ++i) {
    energy += static_cast<double>(c.decoded[i]) * c.decoded[i];
  }
  EXPECT_LT(energy / 800, 100.0 * 100.0);
}

TEST(FullComplexity, LogAreaRatio) {
  struct Case {
    int16_t k;
    int16_t lar;  // Q11
  } const cases[] = {
      {0, 0}, {16384, 2250}, {-16384, -2250}, {1024, 128}, {32767, 16977}, {-32768, -16977},
  };
  for (const Case& c : cases) EXPECT_EQ(G729LogAreaRatio(c.k), c.lar) << c.k;
}

TEST(FullComplexity, WeightingFactorsFollowTiltAndLsfSpacing) {
  // Evenly spread LSF (Q13 radians), closest pair 0.05 rad apart.
  int16_t lsf[10];
  for (int i = 0; i < 10; ++i) lsf[i] = static_cast<int16_t>(2000 + 2000 * i);
  lsf[5] = static_cast<int16_t>(lsf[4] + 410);  // 0.05 rad
  int16_t flat = 1;
  const int16_t tilted[2] = {-4000, 2000};
  G729WeightingFactors g = G729PerceptualWeighting(tilted, lsf, &flat);
  EXPECT_EQ(flat, 0);
  EXPECT_EQ(g.gamma1, 32113);
  EXPECT_EQ(g.gamma2, 32768 - 24 * 410);  // 1 - 6 x 0.05
  // Between the two thresholds the decision holds (hysteresis).
  const int16_t between[2] = {-3300, 1000};
  g = G729PerceptualWeighting(between, lsf, &flat);
  EXPECT_EQ(flat, 0);
  flat = 1;
  g = G729PerceptualWeighting(between, lsf, &flat);
  EXPECT_EQ(flat, 1);
  EXPECT_EQ(g.gamma1, 30802);
  EXPECT_EQ(g.gamma2, 19661);
  // A tilted spectrum turns flat only when both ratios are back past the
  // inner thresholds (-1.52 and 0.43); one of them alone keeps it tilted.
  struct Back {
    int16_t lar[2];
    int16_t flat;
  } const backs[] = {
      {{-3000, 2000}, 0}, {{-4000, 800}, 0}, {{-3100, 880}, 1}, {{-3113, 880}, 0},
      {{-3100, 881}, 0},
  };
  for (const Back& b : backs) {
    flat = 0;
    G729PerceptualWeighting(b.lar, lsf, &flat);
    EXPECT_EQ(flat, b.flat) << b.lar[0] << " " << b.lar[1];
  }
  // A flat one turns tilted only when both are beyond the outer ones.
  const Back tilts[] = {{{-3565, 1332}, 0}, {{-3564, 1332}, 1}, {{-3565, 1331}, 1}, {{-4000, 0}, 1}};
  for (const Back& b : tilts) {
    flat = 1;
    G729PerceptualWeighting(b.lar, lsf, &flat);
    EXPECT_EQ(flat, b.flat) << b.lar[0] << " " << b.lar[1];
  }
  // gamma2 is limited to 0.4 .. 0.7.
  flat = 0;
  lsf[5] = static_cast<int16_t>(lsf[4] + 20);
  EXPECT_EQ(G729PerceptualWeighting(tilted, lsf, &flat).gamma2, 22938);
  for (int i = 0; i < 10; ++i) lsf[i] = static_cast<int16_t>(2400 * (i + 1));
  EXPECT_EQ(G729PerceptualWeighting(tilted, lsf, &flat).gamma2, 13107);
}

}  // namespace
}  // namespace g729
