// What the layout draws of CSS 3 (rounded borders, opacity, translucent
// colours, shadows, ellipses) and of overflow: a page drawn into a bitmap,
// its pixels read back at landmarks its layout gives.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/stand_in/stand_in_dom.h"
#include "host/stand_in/stand_in_layout.h"
#include "runtime/scoped_handle.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

// A page laid out and drawn on white into a 32-bit bitmap.
class Drawn {
 public:
  explicit Drawn(const std::string& body, const std::string& style) {
    const std::string html = "<html><head><style>body { margin: 0; font-family: 'DejaVu Sans'; font-size: 13px; }\n" +
                             style + "</style></head><body>" + body + "</body></html>";
    root_ = stand_in::DomParseDocument(html, &serial_);
    layout_.reset(new stand_in::PageLayout(L"file:///C:/page.htm", [](const std::wstring&, std::string*) {
      return false;
    }));
    layout_->SetRoot(root_);
    layout_->Layout(kWidth, kHeight);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    bitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0));
    dc_ = std::make_unique<ScopedBitmapDC>(nullptr, bitmap_.get());
    RECT all = {0, 0, kWidth, kHeight};
    FillRect(dc_->get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    layout_->Paint(dc_->get(), all, POINT{0, 0});
    GdiFlush();
  }
  COLORREF At(int x, int y) const {
    const DWORD pixel = bits_[y * kWidth + x];
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
  }
  RECT Box(const char* id) {
    RECT box = {};
    stand_in::DomNode* node = stand_in::DomFindById(root_.get(), id);
    EXPECT_TRUE(node && layout_->BoxOf(node->serial, &box)) << id;
    return box;
  }
  // True when a pixel of the area is darker than mid grey.
  bool Ink(int left, int top, int right, int bottom) const {
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        const COLORREF c = At(x, y);
        if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128) return true;
      }
    }
    return false;
  }

 private:
  unsigned serial_ = 1;
  std::shared_ptr<stand_in::DomNode> root_;
  std::unique_ptr<stand_in::PageLayout> layout_;
  ScopedGdiObject bitmap_;
  std::unique_ptr<ScopedBitmapDC> dc_;  // holds bitmap_ selected (goes first)
  DWORD* bits_ = nullptr;
};

::testing::AssertionResult Near(COLORREF color, COLORREF expected, int tolerance = 12) {
  if (abs(GetRValue(color) - GetRValue(expected)) <= tolerance &&
      abs(GetGValue(color) - GetGValue(expected)) <= tolerance &&
      abs(GetBValue(color) - GetBValue(expected)) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  char text[96];
  snprintf(text, sizeof(text), "rgb(%d, %d, %d), not rgb(%d, %d, %d)", GetRValue(color), GetGValue(color),
           GetBValue(color), GetRValue(expected), GetGValue(expected), GetBValue(expected));
  return ::testing::AssertionFailure() << text;
}

TEST(LayoutDrawingTest, ABorderWithARadiusIsRoundedAndSoIsItsBackground) {
  Drawn page("<div id=\"box\"></div>",
             "#box { margin: 20px; width: 100px; height: 60px; border: 4px solid #cc0000; border-radius: 20px; "
             "background: #00cc00; }");
  const RECT box = page.Box("box");
  // The corner outside the curve keeps the page's white; the straight
  // parts of the border and the inside have their colours.
  EXPECT_TRUE(Near(page.At(box.left + 1, box.top + 1), RGB(255, 255, 255)));
  EXPECT_TRUE(Near(page.At(box.right - 2, box.bottom - 2), RGB(255, 255, 255)));
  EXPECT_TRUE(Near(page.At((box.left + box.right) / 2, box.top + 1), RGB(204, 0, 0)));
  EXPECT_TRUE(Near(page.At(box.left + 1, (box.top + box.bottom) / 2), RGB(204, 0, 0)));
  EXPECT_TRUE(Near(page.At((box.left + box.right) / 2, (box.top + box.bottom) / 2), RGB(0, 204, 0)));
  // On the curve (45 degrees into the corner) the border is drawn.
  const int in = 20 - static_cast<int>(20 * 0.7071) + 1;
  EXPECT_TRUE(Near(page.At(box.left + in, box.top + in), RGB(204, 0, 0), 60));
}

TEST(LayoutDrawingTest, ADashedBorderWithARadiusLeavesItsCornersOpen) {
  Drawn page("<div id=\"box\"></div>",
             "#box { margin: 20px; width: 120px; height: 50px; border: 2px dashed #0000cc; border-radius: 10px; }");
  const RECT box = page.Box("box");
  EXPECT_TRUE(Near(page.At(box.left, box.top), RGB(255, 255, 255)));
  bool dash = false, gap = false;
  for (int x = box.left + 12; x < box.right - 12; ++x) {
    const COLORREF c = page.At(x, box.top);
    dash = dash || Near(c, RGB(0, 0, 204), 40);
    gap = gap || Near(c, RGB(255, 255, 255));
  }
  EXPECT_TRUE(dash);
  EXPECT_TRUE(gap);
}

TEST(LayoutDrawingTest, TranslucentColoursAndOpacityShowWhatIsBehind) {
  Drawn page(
      "<div id=\"rgba\"></div><div id=\"hsla\"></div><div id=\"hsl\"></div>"
      "<div id=\"faint\">x<div id=\"inner\"></div></div>",
      "div { height: 20px; }\n"
      "#rgba { background: rgba(255, 0, 0, 0.5); }\n"
      "#hsla { background: hsla(120, 100%, 25%, 0.5); }\n"
      "#hsl { background: hsl(240, 100%, 50%); }\n"
      "#faint { background: #0000ff; opacity: 0.5; height: 40px; }\n"
      "#inner { background: #000000; width: 50px; margin-left: 200px; }\n");
  auto centre = [&](const char* id) {
    const RECT box = page.Box(id);
    return page.At((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  };
  EXPECT_TRUE(Near(centre("rgba"), RGB(255, 127, 127)));
  EXPECT_TRUE(Near(centre("hsla"), RGB(127, 191, 127)));
  EXPECT_TRUE(Near(centre("hsl"), RGB(0, 0, 255)));
  const RECT faint = page.Box("faint");
  EXPECT_TRUE(Near(page.At(faint.left + 100, faint.bottom - 3), RGB(127, 127, 255)));
  // A child takes its ancestor's opacity.
  EXPECT_FALSE(Near(centre("inner"), RGB(0, 0, 0)));
}

TEST(LayoutDrawingTest, AShadowLiesOutsideTheBoxOffsetAsAsked) {
  Drawn page("<div id=\"box\"></div><div id=\"blurred\"></div>",
             "#box { margin: 20px; width: 80px; height: 40px; background: #ffffff; box-shadow: 6px 8px 0 #000000; }\n"
             "#blurred { margin: 30px; width: 80px; height: 40px; box-shadow: 0 0 8px rgba(0, 0, 0, 0.8); }\n");
  const RECT box = page.Box("box");
  EXPECT_TRUE(Near(page.At(box.right + 3, box.bottom + 4), RGB(0, 0, 0)));
  EXPECT_TRUE(Near(page.At(box.right + 3, box.top + 4), RGB(255, 255, 255)));  // above the offset
  EXPECT_TRUE(Near(page.At(box.left + 20, box.top + 20), RGB(255, 255, 255)));  // not under the box
  const RECT blurred = page.Box("blurred");
  const COLORREF close = page.At(blurred.right + 1, (blurred.top + blurred.bottom) / 2);
  const COLORREF away = page.At(blurred.right + 5, (blurred.top + blurred.bottom) / 2);
  EXPECT_LT(GetRValue(close), GetRValue(away));  // fainter away from the box
  EXPECT_LT(GetRValue(away), 255);
  EXPECT_TRUE(Near(page.At(blurred.right + 12, (blurred.top + blurred.bottom) / 2), RGB(255, 255, 255)));
}

TEST(LayoutDrawingTest, ALineCutByItsBoxEndsInAnEllipsis) {
  const std::string style =
      ".cut { width: 100px; white-space: nowrap; overflow: hidden; font-size: 16px; line-height: 20px; }\n"
      "#dots { text-overflow: ellipsis; }\n";
  Drawn page("<div class=\"cut\" id=\"clip\">WWWWWWWWWWWW</div><div class=\"cut\" id=\"dots\">WWWWWWWWWWWW</div>",
             style);
  const RECT clip = page.Box("clip");
  const RECT dots = page.Box("dots");
  // Cut: the letters run to the edge. With an ellipsis the last letters
  // make way for three dots on the baseline: nothing in the upper half
  // of the line near the edge, and something in its lower half.
  EXPECT_TRUE(page.Ink(clip.right - 8, clip.top + 3, clip.right, clip.top + 10));
  EXPECT_FALSE(page.Ink(dots.right - 8, dots.top + 3, dots.right, dots.top + 10));
  EXPECT_TRUE(page.Ink(dots.right - 16, dots.top + 10, dots.right, dots.bottom));
  // Nothing is drawn past the box.
  EXPECT_FALSE(page.Ink(dots.right, dots.top, dots.right + 40, dots.bottom));
}

// A word is drawn with each glyph where its measure placed it: at 9 px the
// font's hinting makes every "m" a whole pixel wider than its advance, so a
// word drawn as GDI spaces it would run 5 px past its box.
TEST(LayoutDrawingTest, AWordIsDrawnOverTheWidthItWasMeasured) {
  Drawn page("<span id=\"word\">mmmmmmmmmmmmmmmmmmmm</span><br><span id=\"joined\">office office office</span>",
             "span { font-size: 9px; font-weight: bold; }");
  for (const char* id : {"word", "joined"}) {
    const RECT box = page.Box(id);
    EXPECT_TRUE(page.Ink(box.right - 3, box.top, box.right, box.bottom)) << id;
    EXPECT_FALSE(page.Ink(box.right + 1, box.top, box.right + 12, box.bottom)) << id;
  }
}

TEST(LayoutDrawingTest, OverflowClipsAtThePaddingBoxAndItsPlacedChildren) {
  Drawn page(
      "<div id=\"box\"><div id=\"tall\"></div><div id=\"placed\"></div></div><div id=\"after\"></div>",
      "#box { position: relative; width: 100px; height: 50px; padding: 5px; overflow: hidden; margin: 10px; }\n"
      "#tall { height: 200px; background: #000000; }\n"
      "#placed { position: absolute; left: 80px; top: 20px; width: 100px; height: 10px; background: #ff0000; }\n"
      "#after { height: 10px; }\n");
  const RECT box = page.Box("box");
  // The padding shows the content; below the box nothing is drawn.
  EXPECT_TRUE(Near(page.At(box.left + 50, box.bottom - 2), RGB(0, 0, 0)));
  EXPECT_TRUE(Near(page.At(box.left + 50, box.bottom + 3), RGB(255, 255, 255)));
  // The placed child is clipped at the box's edge too.
  EXPECT_TRUE(Near(page.At(box.right - 3, box.top + 27), RGB(255, 0, 0)));
  EXPECT_TRUE(Near(page.At(box.right + 5, box.top + 27), RGB(255, 255, 255)));
}

}  // namespace

// The lengths of the runs of dark pixels along a line of the picture.
std::vector<int> DarkRuns(const Drawn& page, int x0, int y0, int dx, int dy, int steps) {
  std::vector<int> runs;
  bool inRun = false;
  for (int i = 0; i < steps; ++i) {
    const bool dark = page.Ink(x0 + i * dx, y0 + i * dy, x0 + i * dx + 1, y0 + i * dy + 1);
    if (dark && !inRun) runs.push_back(0);
    if (dark) ++runs.back();
    inRun = dark;
  }
  return runs;
}

// Collapsed borders: a border two cells share is drawn once, centred on the
// line between them; where borders meet the widest is drawn (the table's
// outer border over its cells', a cell's wide top over its neighbour's
// bottom), and the table draws no border of its own inside its cells'.
TEST(LayoutDrawingTest, CollapsedBordersAreDrawnOnceOnTheGridLines) {
  Drawn page("<table id=\"t\"><tr><td id=\"a\"></td><td id=\"b\"></td></tr>"
             "<tr><td id=\"c\"></td><td id=\"d\"></td></tr></table>",
             "table { border-collapse: collapse; border: 3px solid #000; margin: 10px; }\n"
             "td { border: 1px solid #000; padding: 0; width: 40px; height: 30px; }\n"
             "#d { border-top: 5px solid #000; }");
  const RECT table = page.Box("t");
  const RECT a = page.Box("a");
  const RECT b = page.Box("b");
  // Across the first row: the table's left border, the line between the
  // cells, the table's right border.
  const int across = (a.top + a.bottom) / 2;
  EXPECT_EQ((std::vector<int>{3, 1, 3}), DarkRuns(page, table.left - 4, across, 1, 0, table.right - table.left + 8));
  // Down the second column: the table's top, the wide top of the cell
  // below, the table's bottom.
  const int down = (b.left + b.right) / 2;
  EXPECT_EQ((std::vector<int>{3, 5, 3}), DarkRuns(page, down, table.top - 4, 0, 1, table.bottom - table.top + 8));
}

// Separate borders: each cell draws its own border inside its box, apart
// from its neighbour's by the spacing.
TEST(LayoutDrawingTest, SeparateCellBordersAreDrawnApart) {
  Drawn page("<table id=\"t\"><tr><td id=\"a\"></td><td id=\"b\"></td></tr></table>",
             "table { border-spacing: 4px; border: 2px solid #000; margin: 10px; }\n"
             "td { border: 1px solid #000; padding: 0; width: 40px; height: 30px; }");
  const RECT table = page.Box("t");
  const RECT a = page.Box("a");
  const int across = (a.top + a.bottom) / 2;
  EXPECT_EQ((std::vector<int>{2, 1, 1, 1, 1, 2}),
            DarkRuns(page, table.left - 4, across, 1, 0, table.right - table.left + 8));
}
