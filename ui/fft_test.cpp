/*
 * Checks the spectrum transform from the bottom up: the lookup tables, the complex transform
 * alone, then ComputeSpectrum on tones, silence and windows that do not fit. Tones are generated
 * as PCM bytes and handed over through a SpectrumSampleReader that is pointed at the test's own
 * vector, so the vector has to outlive the call. Expected magnitudes are unscaled, and the
 * tolerances leave room for single-precision twiddles and the estimated square root.
 */
#include "ui/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

std::vector<BYTE> SineBlock16(LONG frames, double cyclesPerFrame, double amplitude, bool stereo) {
  std::vector<BYTE> bytes;
  for (LONG f = 0; f < frames; ++f) {
    int16_t value = static_cast<int16_t>(amplitude * std::sin(2 * 3.141592653589793 * cyclesPerFrame * f));
    for (int channel = 0; channel < (stereo ? 2 : 1); ++channel) {
      // In stereo only the first channel carries the tone; the second stays 0.
      int16_t sample = channel == 0 ? value : 0;
      bytes.push_back(static_cast<BYTE>(sample & 0xFF));
      bytes.push_back(static_cast<BYTE>((sample >> 8) & 0xFF));
    }
  }
  return bytes;
}

LONG PeakBin(const SpectrumFFT& fft) {
  LONG best = 0;
  for (LONG i = 1; i < fft.frames() / 2; ++i) {
    if (fft.magnitudes()[i] > fft.magnitudes()[best]) best = i;
  }
  return best;
}

}  // namespace

TEST(SpectrumFFTTest, TablesHoldTheNegativeAnglesAndTheBitReversal) {
  SpectrumFFT fft(8000, 64);
  // 64 frames pack into 32 complex points, and 32 is 2 to the 5th.
  EXPECT_EQ(fft.bitCount(), 5);
  EXPECT_FLOAT_EQ(fft.Sine(0), 0.0f);
  EXPECT_FLOAT_EQ(fft.Cosine(0), 1.0f);
  // A quarter of the table is a quarter turn, clockwise.
  EXPECT_NEAR(fft.Sine(2400), -1.0f, 1e-5);
  EXPECT_NEAR(fft.Cosine(4800), -1.0f, 1e-5);
}

TEST(SpectrumFFTTest, ComplexTransformOfAnImpulseIsFlat) {
  SpectrumFFT fft(8000, 64);
  std::vector<float> re(32, 0.0f), reOut(32), imOut(32);
  // A lone 1 at index 0 adds 1 to each output bin, whatever the other twiddles are.
  re[0] = 1.0f;
  ASSERT_TRUE(fft.Transform(32, re.data(), nullptr, reOut.data(), imOut.data()));
  for (int i = 0; i < 32; ++i) {
    EXPECT_NEAR(reOut[i], 1.0f, 1e-3) << i;
    EXPECT_NEAR(imOut[i], 0.0f, 1e-3) << i;
  }
  // A count that is not the record's size is refused.
  EXPECT_FALSE(fft.Transform(16, re.data(), nullptr, reOut.data(), imOut.data()));
}

TEST(SpectrumFFTTest, KnownTonesPeakInTheirBins) {
  // The expected bin is cycles per frame times frames, so 0.25 over 1024 frames gives 256. Each
  // tone fits whole cycles into its window, which keeps its energy in one bin.
  struct Case {
    LONG frames;
    double cycles;  // per frame
    bool stereo;
    LONG bin;
  } cases[] = {
      {64, 1.0 / 8, false, 8},   // one eighth of the rate
      {64, 3.0 / 64, false, 3},
      {256, 40.0 / 256, false, 40},
      {512, 100.0 / 512, true, 100},
      {1024, 0.25, false, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    SpectrumFFT fft(8000, c.frames);
    std::vector<BYTE> bytes = SineBlock16(c.frames, c.cycles, 32767, c.stereo);
    SpectrumSampleReader reader;
    reader.data = bytes.data();
    reader.size = bytes.size();
    reader.bytesPerSample = 2;
    reader.stereo = c.stereo;
    ASSERT_TRUE(fft.ComputeSpectrum(reader));
    EXPECT_EQ(PeakBin(fft), c.bin);
    // The peak carries about N/2 times the amplitude (no scaling).
    EXPECT_NEAR(fft.magnitudes()[c.bin], 32767.0 * c.frames / 2, 32767.0 * c.frames / 2 * 0.05);
  }
}

TEST(SpectrumFFTTest, SilenceIsNearZeroAndUnsignedEightBitSilenceLandsInBinZero) {
  SpectrumFFT fft(8000, 64);
  std::vector<BYTE> silent(128, 0);
  SpectrumSampleReader reader;
  reader.data = silent.data();
  reader.size = silent.size();
  ASSERT_TRUE(fft.ComputeSpectrum(reader));
  for (int i = 0; i < 32; ++i) {
    // Strictly above zero, because Magnitude(0, 0) gives about 5e-20.
    EXPECT_GT(fft.magnitudes()[i], 0.0f);
    EXPECT_LT(fft.magnitudes()[i], 1e-3f);
  }
  // Byte 128 is the midpoint of unsigned samples; as a constant offset it fills bin 0 and leaves
  // the others near 0.
  std::vector<BYTE> eightBit(64, 128);
  reader.data = eightBit.data();
  reader.size = eightBit.size();
  reader.bytesPerSample = 1;
  ASSERT_TRUE(fft.ComputeSpectrum(reader));
  EXPECT_GT(fft.magnitudes()[0], 1000.0f);
  for (int i = 1; i < 32; ++i) EXPECT_LT(fft.magnitudes()[i], 1.0f) << i;
}

TEST(SpectrumFFTTest, RecordsTooSmallForTheWindowRefuseAndShortBlocksReadSilence) {
  // Capacity 32 makes sample arrays of 16 floats, too few for the 32 points of 64 frames.
  SpectrumFFT small(32, 64);
  std::vector<BYTE> bytes = SineBlock16(64, 0.125, 1000, false);
  SpectrumSampleReader reader;
  reader.data = bytes.data();
  reader.size = bytes.size();
  EXPECT_FALSE(small.ComputeSpectrum(reader));
  SpectrumFFT tiny(8000, 2);
  EXPECT_EQ(tiny.bitCount(), -1);
  EXPECT_FALSE(tiny.ComputeSpectrum(reader));
  // Ten bytes hold five 16-bit samples, 0 to 4, so index 5 is the first past the end.
  reader.size = 10;
  EXPECT_EQ(reader.Sample(5), 0);
  EXPECT_EQ(reader.Sample(-1), 0);
}
