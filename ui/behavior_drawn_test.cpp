#include "ui/behavior_drawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "runtime/system_helpers.h"
#include "ui/behavior_test_support.h"
#include "ui/skin_draw.h"
#include "ui/skin_test_support.h"
#include "ui/textout.h"

namespace {

// Counts a pixel (0xRRGGBB) as clearly red or as dark.
void CountRedAndDark(uint32_t c, int* red, int* dark) {
  const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  if (r > 0xC0 && g < 0x60 && b < 0x60) ++*red;
  if (r < 0x60 && g < 0x60 && b < 0x60) ++*dark;
}

}  // namespace

TEST(BehaviorDrawnTest, IntegersAndPercentages) {
  struct {
    const char* text;
    LONG reference, value;
  } cases[] = {{"12", 200, 12}, {"-10", 200, -10}, {"50%", 200, 100}, {"-10%", 200, -20}, {"33%", 10, 3},
               {"", 100, 0},    {"abc", 100, 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseIntOrPercent(c.text, c.reference), c.value) << c.text;
}

TEST(BehaviorDrawnTest, TextFlagsFromStyleWords) {
  EXPECT_EQ(TextStyleFlags(L"", L"", L"", L"", L"", L"", L""), kTextOutWrap | 0x10000u);
  // Only "no-wrap" turns wrapping off; "nowrap" keeps it.
  EXPECT_EQ(TextStyleFlags(L"", L"nowrap", L"", L"", L"", L"", L"") & kTextOutWrap, kTextOutWrap);
  EXPECT_EQ(TextStyleFlags(L"", L"No-Wrap", L"", L"", L"", L"", L"") & kTextOutWrap, 0u);
  EXPECT_EQ(TextStyleFlags(L"700", L"", L"ITALIC", L"underline", L"ellipsis", L"middle", L"Center"),
            kTextOutBold | kTextOutWrap | kTextOutItalic | kTextOutUnderline | kTextOutEllipsisEnd |
                kTextOutVCenter | kTextOutAlignCenter);
  EXPECT_EQ(TextStyleFlags(L"600", L"", L"", L"line-through", L"ellipsiscenter", L"baseline", L"right"),
            kTextOutWrap | kTextOutStrikeout | kTextOutEllipsisCenter | kTextOutVTop | kTextOutAlignRight);
  EXPECT_EQ(TextStyleFlags(L"bold", L"", L"", L"", L"", L"bottom", L"left") & (kTextOutBold | kTextOutVBottom),
            kTextOutBold | kTextOutVBottom);
}

TEST(BehaviorDrawnTest, ScrollBarGeometry) {
  const LONG cap = GetSystemMetrics(SM_CYVSCROLL) + 1;
  // Content that fits shows no bar.
  EXPECT_FALSE(ScrollBarLayout(100, 100, 18, 100, 100, 0).shown);
  EXPECT_FALSE(ScrollBarLayout(100, 100, 18, 100, 0, 0).shown);
  // 100 pixels of 1000: the thumb keeps its least length of 10.
  ScrollBarGeometry g = ScrollBarLayout(100, 100, 18, 100, 1000, 0);
  ASSERT_TRUE(g.shown);
  EXPECT_EQ(g.bar.left, 82);
  EXPECT_EQ(g.bar.right, 100);
  EXPECT_EQ(g.upCap.bottom, cap);
  EXPECT_EQ(g.downCap.top, 100 - cap);
  EXPECT_EQ(g.thumb.top, cap);
  EXPECT_EQ(g.thumb.bottom - g.thumb.top, 10);
  // Client height less the cap of 70 over 100 of content: 48 (single
  // precision ratio), placed by the scroll position.
  g = ScrollBarLayout(20, 300, 20, 70 + cap, 100, 10);
  EXPECT_EQ(g.thumb.bottom - g.thumb.top, 48);
  EXPECT_EQ(g.thumb.top, cap + static_cast<LONG>(10.0 * (70 - cap) / 100.0));
}

TEST(BehaviorDrawnTest, RoundRectFrameLinesAndCutOuts) {
  SkinCanvas canvas(60, 40, 0xFFFFFFFF);
  RoundRectRecord record;
  record.lineColor = 0xFF0000FF;
  record.bkColor = 0xFF00FF00;
  record.lineWidth = 1;
  record.lines[0] = {true, 0, 30, 60, 30, 0xFFFF0000, 1};
  // A cut-out over the left half of the top 10 rows.
  record.clips[0] = {true, {0, 0, 30, 10}};
  RECT element = {0, 0, 60, 40};
  ASSERT_EQ(RoundRectPaint(&record, canvas.dc(), element), 1);
  EXPECT_EQ(canvas.Rgb(40, 20), 0x00FF00u) << "inside";
  EXPECT_EQ(canvas.Rgb(40, 0), 0x0000FFu) << "top line";
  EXPECT_EQ(canvas.Rgb(59, 20), 0x0000FFu) << "right line";
  EXPECT_EQ(canvas.Rgb(10, 5), 0xFFFFFFu) << "cut out";
  EXPECT_EQ(canvas.Rgb(10, 0), 0xFFFFFFu) << "cut out";
  EXPECT_EQ(canvas.Rgb(10, 15), 0x00FF00u);
  EXPECT_EQ(canvas.Rgb(20, 30), 0xFF0000u) << "free line";
  // The clip region is put back: the whole canvas takes a fill again.
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  FillRect(canvas.dc(), &element, black);
  EXPECT_EQ(canvas.Rgb(10, 5), 0u);
}

TEST(BehaviorDrawnTest, RoundRectLabelRunsThroughTheTopLine) {
  SkinCanvas canvas(120, 60, 0xFFFFFFFF);
  RoundRectRecord record;
  record.lineColor = 0xFF0000FF;
  record.labelColor = 0xFF000000;
  record.label = "Group [1]";
  record.labelFace = "Arial";
  record.labelFontSize = 12;
  RECT element = {0, 0, 120, 60};
  RoundRectPaint(&record, canvas.dc(), element);
  const LONG half = (record.labelRect.bottom - record.labelRect.top) / 2;
  ASSERT_GT(half, 3);
  // The top line runs at half the label's height, outside the label box.
  EXPECT_EQ(canvas.Rgb(record.labelRect.right + 5, half), 0x0000FFu);
  EXPECT_EQ(canvas.Rgb(119, half + 10), 0x0000FFu);
  // Nothing of the frame inside the label box; some dark text there.
  bool text = false;
  for (LONG y = record.labelRect.top; y < record.labelRect.bottom; ++y) {
    for (LONG x = record.labelRect.left; x < record.labelRect.right; ++x) {
      EXPECT_NE(canvas.Rgb(x, y), 0x0000FFu) << x << "," << y;
      if ((canvas.Rgb(x, y) & 0xFF) < 0x80) text = true;
    }
  }
  EXPECT_TRUE(text);
}

// An empty element's placeholder is markup: a colour tag colours the words
// after it and its own brackets never show.
TEST(BehaviorDrawnTest, TheEmptyTextPlaceholderIsDrawnAsMarkup) {
  SkinCanvas canvas(160, 40, 0xFFFFFF);
  ASSERT_EQ(DrawEmptyTextPlaceholder(L"[color=#FF0000]WWWW", 160, 40, canvas.dc()), 1);
  int red = 0, dark = 0;
  LONG left = 160, right = 0;
  for (LONG y = 0; y < 40; ++y) {
    for (LONG x = 0; x < 160; ++x) {
      const uint32_t c = canvas.Rgb(x, y);
      CountRedAndDark(c, &red, &dark);
      if (c != 0xFFFFFF) left = std::min(left, x), right = std::max(right, x);
    }
  }
  EXPECT_GT(red, 20);
  EXPECT_EQ(dark, 0) << "the tag drawn as text";
  // Centred: about as much room on either side.
  EXPECT_LE(std::abs(left - (159 - right)), 4) << left << " " << right;
  EXPECT_EQ(DrawEmptyTextPlaceholder(L"", 160, 40, canvas.dc()), 0);
}

// A rounded rectangle's label is markup: a colour tag colours the words
// after it and its brackets never show.
TEST(BehaviorDrawnTest, TheRoundRectLabelIsDrawnAsMarkup) {
  SkinCanvas canvas(160, 60, 0xFFFFFF);
  RoundRectRecord record;
  record.lineColor = 0xFF0000FF;
  record.labelColor = 0xFF000000;
  record.label = "[color=#FF0000]WWWW";
  record.labelFace = "Arial";
  record.labelFontSize = 14;
  RECT element = {0, 0, 160, 60};
  ASSERT_EQ(RoundRectPaint(&record, canvas.dc(), element), 1);
  int red = 0, dark = 0;
  for (LONG y = record.labelRect.top; y < record.labelRect.bottom; ++y) {
    for (LONG x = record.labelRect.left; x < record.labelRect.right; ++x) CountRedAndDark(canvas.Rgb(x, y), &red, &dark);
  }
  EXPECT_GT(red, 20);
  EXPECT_EQ(dark, 0) << "the tag drawn as text";
  // The label's box is measured from the words shown, not from the tag.
  RECT words = {0, 0, 160, 60};
  TextOutPaint paint;
  VYNTextOutDraw(nullptr, &paint, "WWWW", &words, "Arial", 14, 0, 0x100011);
  const LONG half = (words.bottom - words.top) / 2;
  EXPECT_EQ(record.labelRect.right - record.labelRect.left, words.right - words.left + half);
}

// The empty-element placeholder is drawn at the system's font size in the
// default face; the text kind keeps its layout in its own slot, which the
// element's text takes over once there is one.
TEST(BehaviorDrawnTest, ThePlaceholderIsDrawnAtTheSystemFontSizeAndCachedByTheTextKind) {
  auto picture = [](const std::function<void(HDC)>& draw) {
    SkinCanvas canvas(160, 40, 0xFFFFFF);
    draw(canvas.dc());
    std::vector<uint32_t> pixels;
    for (LONG y = 0; y < 40; ++y) {
      for (LONG x = 0; x < 160; ++x) pixels.push_back(canvas.Rgb(x, y));
    }
    return pixels;
  };
  auto at = [&](LONG size) {
    return picture([size](HDC dc) {
      RECT box = {0, 0, 160, 40};
      TextOutPaint paint;
      paint.dc = dc;
      VYNTextOutDraw(nullptr, &paint, "Vazio", &box, SKINGetDefaultFontFace(), size, 0,
                     kTextOutAlignCenter | kTextOutVCenter);
    });
  };
  const auto placeholder = picture([](HDC dc) { DrawEmptyTextPlaceholder(L"Vazio", 160, 40, dc); });
  EXPECT_EQ(placeholder, at(GetDefaultSystemFontSize()));
  EXPECT_NE(placeholder, at(GetDefaultSystemFontSize() + 4));
  EXPECT_NE(placeholder, at(GetDefaultSystemFontSize() - 3));

  TextKindRecord record;
  EXPECT_EQ(placeholder, picture([&](HDC dc) { DrawEmptyTextPlaceholder(L"Vazio", 160, 40, dc, &record); }));
  ASSERT_NE(record.layout, nullptr) << "the text kind's slot holds the placeholder's layout";
  TextOutLayout* cached = record.layout;
  EXPECT_EQ(placeholder, picture([&](HDC dc) { DrawEmptyTextPlaceholder(L"Vazio", 160, 40, dc, &record); }));
  EXPECT_EQ(record.layout, cached) << "drawn again from the slot";
  // The element's text, once there is one, is not drawn from that layout.
  behavior_test::FakeObject* element = behavior_test::MakeElement(0, 0, 160, 40);
  element->SetText(L"innerText", L"Outro");
  record.face = SKINGetDefaultFontFace();
  record.fontSize = GetDefaultSystemFontSize();
  record.color = 0xFF000000;
  record.flags = kTextOutAlignCenter | kTextOutVCenter;
  const auto other = picture([](HDC dc) { DrawEmptyTextPlaceholder(L"Outro", 160, 40, dc); });
  EXPECT_NE(other, placeholder);
  EXPECT_EQ(other, picture([&](HDC dc) { TextKindPaint(&record, element, dc); }));
  element->Release();
}
