/*
 * Checks the meter from its settings to its pixels: orientation words, the bar rectangle for an
 * orientation and level, and the painting on an in-memory canvas. The painting tests fill the
 * canvas with one blank colour, paint, then count the pixels that changed and measure the box
 * around them. One of them shifts the element inside the device, so that drawing and clipping must
 * agree on the offset. The last one checks the clip region instead, which painting must hand back
 * as it found it.
 */
#include "ui/audio_meter.h"

#include <gtest/gtest.h>

#include "ui/skin_test_support.h"

namespace {

// Must differ from the bar colours used below, or painted pixels would be taken for blank ones.
constexpr uint32_t kBlank = 0x00102030;

// The painted pixels of a canvas (those no longer blank).
LONG PaintedPixels(const SkinCanvas& canvas, LONG width, LONG height, RECT* box) {
  LONG count = 0;
  // Starts inside out, so the first painted pixel sets all four edges. With nothing painted it
  // stays that way, so callers look at the count before the box. Right and bottom are exclusive.
  RECT found = {width, height, 0, 0};
  for (LONG y = 0; y < height; ++y) {
    for (LONG x = 0; x < width; ++x) {
      if (canvas.Rgb(x, y) == kBlank) continue;
      ++count;
      found.left = std::min(found.left, x);
      found.top = std::min(found.top, y);
      found.right = std::max(found.right, x + 1);
      found.bottom = std::max(found.bottom, y + 1);
    }
  }
  if (box) *box = found;
  return count;
}

}  // namespace

TEST(AudioMeterTest, OrientationWords) {
  EXPECT_EQ(AudioMeterOrientation("BottomTop"), kMeterBottomTop);
  EXPECT_EQ(AudioMeterOrientation("leftright"), kMeterLeftRight);
  EXPECT_EQ(AudioMeterOrientation("diagonal"), 0u);
  EXPECT_EQ(AudioMeterOrientation(nullptr), 0u);
}

TEST(AudioMeterTest, BarRectanglesFollowTheOrientation) {
  struct Case {
    DWORD orientation;
    LONG level;
    bool painted;
    RECT bar;
  } cases[] = {
      {kMeterBottomTop, 25, true, {0, 75, 40, 100}},
      {kMeterTopBottom, 25, true, {0, 0, 40, 25}},
      {kMeterLeftRight, 50, true, {0, 0, 20, 100}},
      {kMeterRightLeft, 50, true, {20, 0, 40, 100}},
      {kMeterBottomTop, 0, false, {}},
      {kMeterLeftRight, 2, false, {}},  // 0.8 pixels: nothing
      {kMeterBottomTop, 150, true, {0, 0, 40, 100}},
      {0, 50, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    RECT bar = {};
    EXPECT_EQ(AudioMeterBarRect(c.orientation, c.level, 40, 100, &bar), c.painted);
    // A refused bar leaves the rectangle unwritten, so there is nothing to compare.
    if (!c.painted) continue;
    EXPECT_EQ(bar.left, c.bar.left);
    EXPECT_EQ(bar.top, c.bar.top);
    EXPECT_EQ(bar.right, c.bar.right);
    EXPECT_EQ(bar.bottom, c.bar.bottom);
  }
}

TEST(AudioMeterTest, TheBarFollowsALevelRamp) {
  const LONG width = 20, height = 100;
  SkinCanvas canvas(width + 10, height + 10, kBlank);
  AudioMeterRecord meter;
  meter.orientation = kMeterBottomTop;
  meter.barColor = 0xFF00C000;
  RECT element = {0, 0, width, height};
  // Below any pixel count, so that the 0 pixels of level 0 pass the strict growth check.
  LONG previous = -1;
  for (LONG level = 0; level <= 100; level += 10) {
    canvas.Fill(kBlank);
    meter.level = level;
    // The element lies at (5, 5) of the device.
    SetViewportOrgEx(canvas.dc(), 5, 5, nullptr);
    // The viewport origin moves the drawing, while the clip needs the same offset passed as
    // origin.
    int painted = AudioMeterPaint(meter, canvas.dc(), POINT{5, 5}, element, nullptr);
    SetViewportOrgEx(canvas.dc(), 0, 0, nullptr);
    RECT box;
    LONG pixels = PaintedPixels(canvas, width + 10, height + 10, &box);
    EXPECT_EQ(painted, level > 0 ? 1 : 0) << level;
    // At level 30 this is 20 x 100 x 30 / 100 = 600 pixels, 30 full rows.
    EXPECT_EQ(pixels, width * height * level / 100) << level;
    if (pixels) {
      EXPECT_EQ(box.bottom, 5 + height) << level;
      EXPECT_EQ(box.top, 5 + height - height * level / 100) << level;
      EXPECT_EQ(canvas.Rgb(6, box.bottom - 1), 0x00C000u);
    }
    EXPECT_GT(pixels, previous);
    previous = pixels;
  }
}

TEST(AudioMeterTest, AnImagePathWithoutImagePaintsNothingButKeepsTheClip) {
  SkinCanvas canvas(40, 40, kBlank);
  AudioMeterRecord meter;
  meter.orientation = kMeterLeftRight;
  meter.level = 100;
  meter.imagePath = "C:\\missing.png";
  RECT element = {0, 0, 40, 40};
  // Smaller than the 40 x 40 bar, so that dropping this clip or replacing it with the bar's would
  // be noticed.
  HRGN clip = CreateRectRgn(0, 0, 30, 30);
  SelectClipRgn(canvas.dc(), clip);
  AudioMeterPaint(meter, canvas.dc(), POINT{0, 0}, element, nullptr);
  EXPECT_EQ(PaintedPixels(canvas, 40, 40, nullptr), 0);
  HRGN after = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetClipRgn(canvas.dc(), after), 1);
  EXPECT_TRUE(EqualRgn(after, clip));
  SelectClipRgn(canvas.dc(), nullptr);
  // SelectClipRgn works on a copy, so both regions still belong to the test.
  DeleteOwnedGdiObject(after);
  DeleteOwnedGdiObject(clip);
}
