/*
 * Checks the resampler by its output: tone level for all pairs of listed rates, repeatable
 * results, kept or cleared history, refused input and clipping. Tone makes the input, Convert
 * feeds it through Push in 10-ms blocks as a live stream would, and ToneLevel measures how much of
 * a frequency is left.
 */
#include "media/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace webrtc {
namespace {

constexpr double kPi = 3.14159265358979323846;

const int kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};

std::vector<int16_t> Tone(int rate, int blocks, double hz, double amplitude) {
  int n = rate / 100 * blocks;
  std::vector<int16_t> out(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) {
    // The division comes first, so 11025 becomes 11000: the time base that matches blocks of 110
    // samples.
    out[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * hz * i / (rate / 100 * 100))));
  }
  return out;
}

// Level of a frequency (Goertzel), relative to a full-scale sine.
double ToneLevel(const std::vector<int16_t>& s, size_t from, int rate, double hz) {
  double w = 2 * kPi * hz / rate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
  size_t n = s.size() - from;
  for (size_t i = from; i < s.size(); i++) {
    double s0 = s[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // The last two states give the squared magnitude at hz. A sine of amplitude A over n samples of
  // whole cycles has magnitude A * n / 2, so the scaling below returns A in sample units.
  double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  return 2 * std::sqrt(power) / n;
}

// Pushing block by block makes the filter history matter at each border. A partial block at the
// end of the input is left out.
std::vector<int16_t> Convert(Resampler& r, const std::vector<int16_t>& in, int inRate, int outRate) {
  std::vector<int16_t> out;
  int inBlock = inRate / 100, outBlock = outRate / 100;
  std::vector<int16_t> block(static_cast<size_t>(outBlock));
  for (size_t at = 0; at + inBlock <= in.size(); at += inBlock) {
    // Starts at a value Push cannot produce, so an outLen left unset would show.
    int made = -1;
    EXPECT_EQ(0, r.Push(in.data() + at, inBlock, block.data(), outBlock, made));
    EXPECT_EQ(outBlock, made);
    out.insert(out.end(), block.begin(), block.begin() + made);
  }
  return out;
}

TEST(ResamplerTest, EveryListedPairKeepsATonesLevelAndFrequency) {
  // Equal rates are among the pairs; they take Push's plain copy path.
  for (int in : kRates) {
    for (int out : kRates) {
      Resampler r;
      ASSERT_EQ(0, r.Reset(in, out, kResamplerSynchronous)) << in << "->" << out;
      // 1 kHz lies below every Nyquist frequency; 20 blocks (200 ms). Rates
      // count as 100 blocks a second (11025 as 11000).
      auto input = Tone(in, 20, 1000, 10000);
      auto output = Convert(r, input, in, out);
      ASSERT_EQ(static_cast<size_t>(out / 100 * 20), output.size());
      // The second half: past the filter's delay, 100 whole cycles.
      double level = ToneLevel(output, output.size() / 2, out / 100 * 100, 1000);
      EXPECT_NEAR(10000, level, 800) << in << "->" << out;
    }
  }
}

TEST(ResamplerTest, DeterministicAfterReset) {
  auto input = Tone(44100, 10, 440, 12000);
  // Compares a first run, a rerun after Reset on the same object and a run on a fresh one; history
  // left over from the first run would make the second differ.
  Resampler a(44100, 8000, kResamplerSynchronous);
  auto first = Convert(a, input, 44100, 8000);
  ASSERT_EQ(0, a.Reset(44100, 8000, kResamplerSynchronous));
  auto second = Convert(a, input, 44100, 8000);
  Resampler b(44100, 8000, kResamplerSynchronous);
  auto third = Convert(b, input, 44100, 8000);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, third);
}

TEST(ResamplerTest, ResetIfNeededKeepsHistoryForTheSameRates) {
  auto input = Tone(16000, 4, 500, 8000);
  Resampler a(16000, 8000, kResamplerSynchronous);
  Resampler b(16000, 8000, kResamplerSynchronous);
  // These runs fill both histories with the end of the tone.
  auto a1 = Convert(a, input, 16000, 8000);
  auto b1 = Convert(b, input, 16000, 8000);
  ASSERT_EQ(0, a.ResetIfNeeded(16000, 8000, kResamplerSynchronous));  // no reset
  ASSERT_EQ(0, b.Reset(16000, 8000, kResamplerSynchronous));
  // a continues from that history while b starts from zeroes, so their first output samples
  // differ.
  EXPECT_NE(Convert(a, input, 16000, 8000), Convert(b, input, 16000, 8000));
}

TEST(ResamplerTest, RefusesUnlistedRatesAndPartialBlocks) {
  Resampler r;
  int16_t in[480] = {0}, out[480];
  // A nonzero start shows that a refused Push clears outLen.
  int made = 7;
  EXPECT_EQ(-1, r.Push(in, 80, out, 480, made));  // never reset
  EXPECT_EQ(0, made);
  EXPECT_EQ(-1, r.Reset(12000, 8000, kResamplerSynchronous));
  EXPECT_EQ(-1, r.Reset(8000, 96000, kResamplerSynchronous));
  // 80 samples in give 480 out, so 79 is a partial block and 479 is one too few. The refused calls
  // leave the object usable for the good one.
  ASSERT_EQ(0, r.Reset(8000, 48000, kResamplerSynchronous));
  EXPECT_EQ(-1, r.Push(in, 79, out, 480, made));   // not a whole block
  EXPECT_EQ(-1, r.Push(in, 80, out, 479, made));   // output does not fit
  EXPECT_EQ(0, r.Push(in, 80, out, 480, made));
  EXPECT_EQ(480, made);
}

TEST(ResamplerTest, SaturatesInsteadOfWrapping) {
  // A full-scale square wave rings above full scale in the filter.
  std::vector<int16_t> in(160 * 10);
  // Flips between the extremes every 20 samples.
  for (size_t i = 0; i < in.size(); i++) in[i] = (i / 20) % 2 ? 32767 : -32768;
  Resampler r(16000, 48000, kResamplerSynchronous);
  auto out = Convert(r, in, 16000, 48000);
  for (size_t i = 1; i < out.size(); i++) {
    // A wrap would jump by almost 65536 between neighbours.
    EXPECT_LT(std::abs(out[i] - out[i - 1]), 40000) << i;
  }
}

}  // namespace
}  // namespace webrtc
