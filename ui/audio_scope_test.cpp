#include "ui/audio_scope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "ui/skin_image.h"
#include "ui/skin_test_support.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000;

std::vector<BYTE> Tone(double hertz, LONG frames, double amplitude) {
  std::vector<BYTE> bytes;
  for (LONG f = 0; f < frames; ++f) {
    int16_t value = static_cast<int16_t>(amplitude * std::sin(2 * 3.141592653589793 * hertz * f / 8000.0));
    bytes.push_back(static_cast<BYTE>(value & 0xFF));
    bytes.push_back(static_cast<BYTE>((value >> 8) & 0xFF));
  }
  return bytes;
}

// A running scope of 20 bars, 4 pixels each, over 80 x 60 pixels.
void MakeScope(AudioSpectrumData* scope) {
  AudioScopeDefaults(scope, 20, 60);
  scope->sampleWidth = 512;
  scope->sampleWidthToProcess = 512;
  scope->barWidth = 4;
  scope->barSeparation = 1;
  scope->barColor = 0xFF00FF00;
  scope->peakColor = 0xFFFF0000;
  scope->paintPeaks = 0;
  AudioScopeSetup(scope);
  scope->runCount = 1;
}

// Height of each bar's green column.
std::vector<LONG> BarHeights(const SkinCanvas& canvas) {
  std::vector<LONG> heights;
  for (LONG bar = 0; bar < 20; ++bar) {
    LONG height = 0;
    for (LONG y = 0; y < 60; ++y) {
      if (canvas.Rgb(bar * 4 + 1, y) == 0x00FF00) ++height;
    }
    heights.push_back(height);
  }
  return heights;
}

LONG Tallest(const std::vector<LONG>& heights) {
  LONG best = 0;
  for (LONG i = 1; i < static_cast<LONG>(heights.size()); ++i) {
    if (heights[i] > heights[best]) best = i;
  }
  return best;
}

}  // namespace

TEST(AudioScopeTest, SetupRoundsSizesAndSizesTheTransform) {
  AudioSpectrumData scope;
  AudioScopeDefaults(&scope, 30, 100);
  EXPECT_EQ(scope.sampleWidth, 80);
  scope.sampleWidthToProcess = 300;
  AudioScopeSetup(&scope);
  EXPECT_EQ(scope.sampleWidth, 128);
  EXPECT_EQ(scope.sampleWidthToProcess, 512);
  EXPECT_EQ(scope.fft->frames(), 256);
  EXPECT_EQ(scope.barValues.size(), 30u);
  EXPECT_EQ(scope.peakHeight, 2);
  EXPECT_EQ(scope.barWidth, 10);
  // Page settings out of range are bounded.
  scope.sampleWidth = 0x7FFFFFFF;
  scope.width = -5;
  scope.sampleRate = -1;
  AudioScopeSetup(&scope);
  EXPECT_EQ(scope.sampleWidth, 1 << 20);
  EXPECT_EQ(scope.width, 0);
  EXPECT_EQ(scope.sampleRate, 1);
}

TEST(AudioScopeTest, HigherTonesLightBarsFurtherRightAndSilenceNone) {
  const RECT element = {0, 0, 80, 60};
  LONG previous = -1;
  for (double hertz : {250.0, 1000.0, 3000.0}) {
    SCOPED_TRACE(hertz);
    AudioSpectrumData scope;
    MakeScope(&scope);
    std::vector<BYTE> tone = Tone(hertz, 256, 1000);
    AudioScopeFeed(&scope, tone.data(), tone.size());
    SkinCanvas canvas(80, 60, kBlack);
    AudioScopePaint(&scope, canvas.dc(), element);
    std::vector<LONG> heights = BarHeights(canvas);
    LONG tallest = Tallest(heights);
    EXPECT_GT(heights[tallest], 10);
    EXPECT_GT(tallest, previous);
    previous = tallest;
  }
  AudioSpectrumData quiet;
  MakeScope(&quiet);
  AudioScopeFeed(&quiet, nullptr, 0);
  SkinCanvas canvas(80, 60, kBlack);
  AudioScopePaint(&quiet, canvas.dc(), element);
  for (LONG height : BarHeights(canvas)) EXPECT_EQ(height, 0);
}

TEST(AudioScopeTest, StoppedScopesPaintNothingAndBarsSinkByTheirDecay) {
  const RECT element = {0, 0, 80, 60};
  AudioSpectrumData scope;
  MakeScope(&scope);
  scope.powerDecay = 10;
  std::vector<BYTE> tone = Tone(1000, 256, 1000);
  AudioScopeFeed(&scope, tone.data(), tone.size());
  SkinCanvas canvas(80, 60, kBlack);
  AudioScopePaint(&scope, canvas.dc(), element);
  std::vector<LONG> loud = BarHeights(canvas);
  LONG tallest = Tallest(loud);
  // Silence next: the bar sinks by 110 x decay of 12287 per frame.
  AudioScopeFeed(&scope, nullptr, 0);
  canvas.Fill(kBlack);
  AudioScopePaint(&scope, canvas.dc(), element);
  std::vector<LONG> after = BarHeights(canvas);
  EXPECT_LT(after[tallest], loud[tallest]);
  EXPECT_GT(after[tallest], 0);
  // Not running: nothing.
  scope.runCount = 0;
  canvas.Fill(kBlack);
  AudioScopePaint(&scope, canvas.dc(), element);
  for (LONG height : BarHeights(canvas)) EXPECT_EQ(height, 0);
}

TEST(AudioScopeTraceTest, TracesTheWaveAndTurnsALoudOneDown) {
  SkinCanvas canvas(100, 60, 0xFF000000);
  AudioSpectrumData a;
  a.mode = 1;
  a.sampleRate = 8000;
  a.sampleWidth = 256;
  a.sampleWidthToProcess = 256;
  a.width = 10;
  ASSERT_EQ(AudioScopeSetup(&a), 1);
  a.lineColor = 0xFFFF0000;
  a.runCount = 1;
  // A quiet sine: a red trace around the centre line, over the width.
  std::vector<int16_t> wave(128);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int16_t>(3000 * std::sin(i * 0.2));
  AudioScopeFeed(&a, reinterpret_cast<const BYTE*>(wave.data()), wave.size() * 2);
  RECT element = {0, 0, 100, 60};
  AudioScopePaint(&a, canvas.dc(), element);
  LONG columns = 0, farOff = 0;
  for (LONG x = 0; x < 100; ++x) {
    bool red = false;
    for (LONG y = 0; y < 60; ++y) {
      if (canvas.Rgb(x, y) == 0xFF0000u) {
        red = true;
        if (y < 10 || y > 50) ++farOff;
      }
    }
    columns += red ? 1 : 0;
  }
  EXPECT_GT(columns, 90);
  EXPECT_EQ(farOff, 0);
  const double gain = a.traceGain;
  EXPECT_NEAR(gain, 100.0 / 32767.0, 1e-9);
  // A full-scale signal does not fit: the gain shrinks while it paints.
  std::vector<int16_t> loud(128, 32000);
  AudioScopeFeed(&a, reinterpret_cast<const BYTE*>(loud.data()), loud.size() * 2);
  AudioScopePaint(&a, canvas.dc(), element);
  EXPECT_LT(a.traceGain, gain);
  // Stopped: nothing is drawn.
  canvas.Fill(0xFF000000);
  a.runCount = 0;
  AudioScopePaint(&a, canvas.dc(), element);
  EXPECT_EQ(canvas.Rgb(50, 30), 0u);
}

// The scope's bitmaps: the background tiled over the element, bars cut from
// the power bitmap (whose size the bars take, whatever the bar settings
// said) and peaks from the peak bitmap.
TEST(AudioScopeTest, BitmapsPaintTheBackgroundTheBarsAndThePeaks) {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string base = std::string(temp) + "vyncc_scope_" + std::to_string(GetCurrentProcessId());
  const std::string back = base + "_back.bmp", power = base + "_power.bmp", peak = base + "_peak.bmp";
  // A background of two colours in 8 x 8 tiles, a power bitmap 4 wide and
  // 60 high in blue, a peak bitmap in yellow.
  ASSERT_TRUE(WriteTestBitmap(back, 8, 8, [](LONG x, LONG) { return x < 4 ? RGB(40, 40, 40) : RGB(80, 80, 80); }));
  ASSERT_TRUE(WriteTestBitmap(power, 4, 60, [](LONG, LONG) { return RGB(0, 0, 255); }));
  ASSERT_TRUE(WriteTestBitmap(peak, 4, 60, [](LONG, LONG) { return RGB(255, 255, 0); }));

  AudioSpectrumData scope;
  MakeScope(&scope);
  scope.barWidth = 9;
  scope.barHeight = 7;
  scope.paintPeaks = 1;
  ASSERT_EQ(1, AudioScopeLoadBitmaps(&scope, back, power, peak));
  EXPECT_EQ(4, scope.barWidth);
  EXPECT_EQ(60, scope.barHeight);

  // Stopped: only the background, tiled from the top-left corner.
  const RECT element = {0, 0, 80, 60};
  scope.runCount = 0;
  SkinCanvas still(80, 60, kBlack);
  AudioScopePaint(&scope, still.dc(), element);
  EXPECT_EQ(0x282828u, still.Rgb(1, 1));
  EXPECT_EQ(0x505050u, still.Rgb(5, 1));
  EXPECT_EQ(0x282828u, still.Rgb(9, 57));
  EXPECT_EQ(0x505050u, still.Rgb(77, 30));

  scope.runCount = 1;
  std::vector<BYTE> tone = Tone(1000, 256, 1000);
  AudioScopeFeed(&scope, tone.data(), tone.size());
  SkinCanvas canvas(80, 60, kBlack);
  AudioScopePaint(&scope, canvas.dc(), element);
  LONG blue = 0, yellow = 0;
  for (LONG x = 0; x < 80; ++x) {
    for (LONG y = 0; y < 60; ++y) {
      if (canvas.Rgb(x, y) == 0x0000FF) ++blue;
      if (canvas.Rgb(x, y) == 0xFFFF00) ++yellow;
    }
  }
  EXPECT_GT(blue, 10);
  EXPECT_GT(yellow, 0);

  // An empty path lets its bitmap go: the bars are filled again.
  ASSERT_EQ(1, AudioScopeLoadBitmaps(&scope, "", "", ""));
  EXPECT_FALSE(scope.powerImage.IsSet() && scope.powerImage->handle);
  DeleteFileA(back.c_str());
  DeleteFileA(power.c_str());
  DeleteFileA(peak.c_str());
}

// Ten refresh intervals without a paint (a hidden or covered scope) clear
// the bars, peaks and the window of samples before the next paint; a
// shorter pause keeps them, so the bars go on sinking from where they were.
TEST(AudioScopeTest, AScopeNotPaintedForMoreThanTenIntervalsStartsFromClearedBuffers) {
  const RECT element = {0, 0, 80, 60};
  for (const bool long_pause : {false, true}) {
    SCOPED_TRACE(long_pause ? "eleven intervals" : "nine intervals");
    AudioSpectrumData scope;
    MakeScope(&scope);
    scope.powerDecay = 1;
    std::vector<BYTE> tone = Tone(1000, 256, 1000);
    AudioScopeFeed(&scope, tone.data(), tone.size());
    SkinCanvas canvas(80, 60, kBlack);
    AudioScopePaint(&scope, canvas.dc(), element);
    const LONG tallest = Tallest(BarHeights(canvas));
    ASSERT_GT(BarHeights(canvas)[tallest], 10);
    AudioScopeFeed(&scope, nullptr, 0);
    scope.lastPaint = GetTickCount() - (long_pause ? 11 : 9) * static_cast<DWORD>(scope.refreshInterval);
    canvas.Fill(kBlack);
    AudioScopePaint(&scope, canvas.dc(), element);
    if (long_pause) {
      for (LONG height : BarHeights(canvas)) EXPECT_EQ(height, 0);
      for (LONG stored : scope.storedHeights) EXPECT_EQ(stored, 0);
    } else {
      EXPECT_GT(BarHeights(canvas)[tallest], 10) << "the bar sinks from its height";
    }
  }
  // The oscilloscope draws from the cleared window: a flat line.
  AudioSpectrumData trace;
  trace.mode = 1;
  trace.sampleWidth = trace.sampleWidthToProcess = 256;
  ASSERT_EQ(AudioScopeSetup(&trace), 1);
  trace.lineColor = 0xFFFF0000;
  trace.runCount = 1;
  std::vector<BYTE> tone = Tone(1000, 128, 3000);
  AudioScopeFeed(&trace, tone.data(), tone.size());
  trace.lastPaint = GetTickCount() - 11 * static_cast<DWORD>(trace.refreshInterval);
  SkinCanvas canvas(100, 60, kBlack);
  AudioScopePaint(&trace, canvas.dc(), RECT{0, 0, 100, 60});
  LONG rows = 0;
  for (LONG y = 0; y < 60; ++y) {
    bool red = false;
    for (LONG x = 0; x < 100; ++x) red = red || canvas.Rgb(x, y) == 0xFF0000u;
    rows += red ? 1 : 0;
  }
  EXPECT_EQ(rows, 1);
  for (BYTE sample : trace.samples) EXPECT_EQ(sample, 0);
}

// The background bitmap is blended over what the element shows (its alpha
// kept), tile by tile from the top-left corner, and the last tiles are cut
// at the element's edges.
TEST(AudioScopeTest, BackgroundTilesAreBlendedAndCutAtTheEdges) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 6;
  info.bmiHeader.biHeight = -6;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(bitmap && bits);
  // Half-transparent white, premultiplied; the top-left pixel of each tile opaque red.
  auto* pixels = static_cast<DWORD*>(bits);
  for (int i = 0; i < 36; ++i) pixels[i] = i == 0 ? 0xFFFF0000u : 0x80808080u;
  AudioSpectrumData scope;
  GdiObjectRecord::CreateShared(&scope.backImage, bitmap);
  scope.backImage->hasAlpha = 1;
  scope.backImage->processed = kImageProcessed;
  scope.runCount = 0;
  SkinCanvas canvas(20, 20, 0xFF0000FF);
  AudioScopePaint(&scope, canvas.dc(), RECT{0, 0, 10, 10});
  const uint32_t blended = canvas.Rgb(2, 2);
  EXPECT_NEAR(static_cast<int>((blended >> 16) & 0xFF), 0x80, 2) << std::hex << blended;
  EXPECT_NEAR(static_cast<int>(blended & 0xFF), 0x80 + 0x7F, 2) << "the element shows through: " << std::hex << blended;
  EXPECT_EQ(canvas.Rgb(0, 0), 0xFF0000u);
  EXPECT_EQ(canvas.Rgb(6, 0), 0xFF0000u) << "the second column of tiles";
  EXPECT_EQ(canvas.Rgb(6, 6), 0xFF0000u);
  EXPECT_EQ(canvas.Rgb(9, 9), blended) << "the last tile reaches the edge";
  EXPECT_EQ(canvas.Rgb(10, 2), 0x0000FFu) << "nothing past the element's right edge";
  EXPECT_EQ(canvas.Rgb(2, 10), 0x0000FFu) << "nor past its bottom";
  // Without a bitmap nothing is tiled.
  EXPECT_EQ(0, SKINTileImage(canvas.dc(), RECT{0, 0, 10, 10}, LockedSharedPointer<GdiObjectRecord>()));
}
