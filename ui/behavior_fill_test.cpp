/*
 * Checks the parsing of fill texts, the percentage-to-alpha rule and the word search, then paints
 * background records on a 40 by 20 canvas and reads pixels back. The painting test reuses one
 * canvas and one record through its stages, so each stage depends on the fields left by the one
 * before it.
 */
#include "ui/behavior_fill.h"

#include <gtest/gtest.h>

#include "ui/skin_test_support.h"

// One entry serves three parses, which also relies on ParseFillStyle clearing it before each.
TEST(BehaviorFillTest, FillSpecsAndAlphas) {
  FillStyle entry;
  ParseFillStyle("#336699", &entry);
  EXPECT_EQ(entry.solid, 1);
  EXPECT_EQ(entry.color, 0xFF336699u);
  EXPECT_EQ(entry.gradient, 0);
  ParseFillStyle("80FF0000 #0000FF", &entry);
  EXPECT_EQ(entry.color, 0x80FF0000u);
  EXPECT_EQ(entry.gradient, 1);
  EXPECT_EQ(entry.color2, 0xFF0000FFu);
  ParseFillStyle("transparent", &entry);
  EXPECT_EQ(entry.color, 0u);
  // The 20 percent row is the sensitive one: a factor of exactly 2.55 would give 204 there.
  struct {
    LONG percent, alpha;
  } alphas[] = {{0, 255}, {20, 205}, {50, 128}, {100, 1}};
  for (const auto& a : alphas) EXPECT_EQ(BkColorAlpha(a.percent), a.alpha) << a.percent;
  EXPECT_TRUE(HasExactWord("fill, dual", "dual"));
  EXPECT_FALSE(HasExactWord("Dual", "dual"));
  EXPECT_FALSE(HasExactWord("dualx", "dual"));
  EXPECT_FALSE(HasExactWord("\"dual\" x", "dual"));
}

TEST(BehaviorFillTest, BackgroundColourFillsSolidAndGradients) {
  SkinCanvas canvas(40, 20, 0xFF000000);
  RECT element = {0, 0, 40, 20};
  BkColorRecord record;
  record.color = 0x336699;
  BkColorPaint(element, record, canvas.dc());
  EXPECT_EQ(canvas.Rgb(0, 0), 0x336699u);
  EXPECT_EQ(canvas.Rgb(39, 19), 0x336699u);

  // Half transparent over black.
  canvas.Fill(0xFF000000);
  record.color = 0xFFFFFF;
  record.alpha = 128;
  BkColorPaint(element, record, canvas.dc());
  // White at alpha 128 over black gives about 255 * 128 / 255 = 128; the tolerance of 2 leaves
  // room for blending and rounding.
  EXPECT_NEAR(static_cast<int>(canvas.Rgb(20, 10) & 0xFF), 128, 2);

  // Horizontal gradient red to blue; dual comes back to red.
  auto red = [&](LONG x, LONG y) { return static_cast<int>((canvas.Rgb(x, y) >> 16) & 0xFF); };
  auto blue = [&](LONG x, LONG y) { return static_cast<int>(canvas.Rgb(x, y) & 0xFF); };
  // A fresh record brings both alphas back to 255 after the half transparent stage.
  record = BkColorRecord();
  record.gradient = 1;
  record.color = 0xFF0000;
  record.color2 = 0x0000FF;
  canvas.Fill(0xFF000000);
  BkColorPaint(element, record, canvas.dc());
  EXPECT_GT(red(1, 10), 150);
  EXPECT_GT(blue(38, 10), 150);
  EXPECT_GT(red(1, 10), red(20, 10));
  EXPECT_GT(red(20, 10), red(38, 10));
  record.dual = 1;
  BkColorPaint(element, record, canvas.dc());
  EXPECT_GT(blue(20, 10), blue(2, 10));
  EXPECT_GT(blue(20, 10), blue(37, 10));
  EXPECT_GT(red(37, 10), red(20, 10));
  // Vertical: red at the top, blue at the bottom.
  record.dual = 0;
  record.vertical = 1;
  BkColorPaint(element, record, canvas.dc());
  EXPECT_GT(red(20, 0), red(20, 19));
  EXPECT_GT(blue(20, 19), blue(20, 0));
}
