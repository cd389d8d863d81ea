/*
 * Checks where a skin places a window title and what painting it leaves in a bitmap. Every test
 * starts with a fresh window titled "Conta" and a skin of its own, sets the skin's title fields,
 * and then calls the rectangle or paint function. Painting goes to a memory DC, so colours are
 * read back as pixels and do not depend on what is on screen. The text tests count matching pixels
 * instead of comparing pictures, as glyph shapes vary with the fonts installed.
 */
#include "ui/window_title.h"

#include <gtest/gtest.h>

#include "runtime/scoped_handle.h"
#include "ui/skin.h"
#include "ui/window_show.h"
#include "ui/window_test_support.h"

namespace {

// A 300 x 200 top-down 32-bit picture selected into a memory DC.
HBITMAP TopDownBitmap(HDC dc, void** pixels) {
  BITMAPINFO info = {};
  // The negative height makes row 0 the top row, so pixel x,y is at bits[y * 300 + x].
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 300, -200, 1, 32, BI_RGB};
  return CreateDIBSection(dc, &info, DIB_RGB_COLORS, pixels, nullptr, 0);
}
// The order of the members matters, as they are initialized from top to bottom: the bitmap needs
// the DC and writes its address into pixels, and bits copies that address last. They are destroyed
// in reverse, so the selection ends before the bitmap and the DC go.
struct Canvas {
  ScopedMemoryDC dc{CreateCompatibleDC(nullptr)};
  void* pixels = nullptr;
  ScopedGdiObject bitmap{TopDownBitmap(dc.get(), &pixels)};
  ScopedSelectObject selected{dc.get(), bitmap.get()};
  const uint32_t* bits = static_cast<const uint32_t*>(pixels);
};

class WindowTitleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWindowClasses();
    RECT rect = {0, 0, 300, 200};
    window_ = MakeWindow(0, &rect);
    VYNSetWindowTitle("Conta", window_);
    VYNBASESKIN::CreateShared(&skin_);
  }
  void TearDown() override {
    skin_.Release();
    DestroyNow(window_);
  }
  HWND window_ = nullptr;
  SkinPointer skin_;
};

TEST_F(WindowTitleTest, RectangleFromThePosition) {
  RECT client = {};
  ASSERT_TRUE(VYNGetWindowClientRect(window_, &client));
  skin_->title.font.height = 14;
  // In the first case x 5 plus width 100 gives right 105, and y 6 plus height 20 gives bottom 26.
  // In the last, the height comes from the font: 2 + 14 = 16. The client rectangle holds a width
  // in right, so its right edge is client.left + client.right.
  struct Case {
    RECT position;
    RECT expected;
  } cases[] = {
      {{5, 6, 100, 20}, {5, 6, 105, 26}},
      {{-1, -1, 50, 10}, {client.left, client.top, client.left + 50, client.top + 10}},
      {{10, 2, -1, -1}, {10, 2, client.left + client.right, 16}},
  };
  for (const Case& c : cases) {
    skin_->title.position = c.position;
    RECT out = {};
    ASSERT_TRUE(SKINGetTitleRect(skin_.Get(), window_, &out));
    EXPECT_TRUE(EqualRect(&out, &c.expected))
        << out.left << "," << out.top << "," << out.right << "," << out.bottom;
  }
  RECT out;
  EXPECT_FALSE(SKINGetTitleRect(nullptr, window_, &out));
}

TEST_F(WindowTitleTest, PaintsTheBackgroundOfTheActiveState) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 200);
  ReleaseOwnedDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  skin_->title.font.height = 12;
  skin_->title.activeBack = 0xFFFF0000;
  skin_->title.inactiveBack = 0xFF0000FF;
  // Without a position nothing is drawn.
  EXPECT_EQ(SKINPaintWindowTitle(window_, dc, true, skin_.Get()), 0);
  skin_->title.position = {2, 2, 120, 20};
  EXPECT_EQ(SKINPaintWindowTitle(window_, dc, true, skin_.Get()), 1);
  // Point 3,3 is just inside the title rectangle, which starts at 2,2. The text is centred
  // vertically in 20 rows, so this corner shows the fill and not a glyph.
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 0, 0));
  EXPECT_EQ(SKINPaintWindowTitle(window_, dc, false, skin_.Get()), 1);
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 255));
  // The position is still set here, so the font height of 0 alone stops the drawing.
  skin_->title.font.height = 0;
  EXPECT_EQ(SKINPaintWindowTitle(window_, dc, true, skin_.Get()), 0);
  // A bitmap cannot be deleted while it is selected into a DC.
  SelectObject(dc, old);
  DeleteOwnedGdiObject(bitmap);
  DeleteOwnedDC(dc);
}

TEST_F(WindowTitleTest, TheTitleIsDrawnAsRichText) {
  Canvas canvas;
  HDC dc = canvas.dc.get();
  const uint32_t* bits = canvas.bits;
  // On a white start, pixels the title does not touch count neither as green nor as dark.
  PatBlt(dc, 0, 0, 300, 200, WHITENESS);
  VYNSetWindowTitle("[color=#00C000]Verde[/color] ok", window_);
  skin_->title.font.height = 20;
  skin_->title.position = {2, 2, 200, 30};
  skin_->title.activeFore = 0xFF000000;
  ASSERT_EQ(SKINPaintWindowTitle(window_, dc, true, skin_.Get()), 1);
  // GDI may batch its drawing, so it is flushed before the bitmap's memory is read directly.
  GdiFlush();
  int green = 0, dark = 0;
  // The title covers rows 2 to 31, so the first 32 rows hold all of it. The mask drops the top
  // byte, which carries no colour in this format.
  for (int i = 0; i < 300 * 32; ++i) {
    uint32_t pixel = bits[i] & 0xFFFFFF;
    green += pixel == 0x00C000;
    dark += ((pixel >> 16) & 0xFF) < 0x40 && ((pixel >> 8) & 0xFF) < 0x40 && (pixel & 0xFF) < 0x40;
  }
  EXPECT_GT(green, 10);
  EXPECT_GT(dark, 10);
}

// White text (0xFFFFFFFF) on a dark title is drawn white, and a title
// without a fore colour in black.
TEST_F(WindowTitleTest, WhiteTextOnADarkTitleIsWhite) {
  Canvas canvas;
  HDC dc = canvas.dc.get();
  const uint32_t* bits = canvas.bits;
  VYNSetWindowTitle("Discador", window_);
  skin_->title.font.height = 20;
  skin_->title.position = {2, 2, 200, 30};
  skin_->title.activeBack = 0xFF1B2A41;
  struct Case {
    DWORD fore;
    uint32_t wanted;
  } cases[] = {{0xFFFFFFFF, 0xFFFFFF}, {0, 0x000000}};
  // Painting fills the title rectangle again, so the white text of the first case is gone before
  // black is counted. A fore colour of 0 means none is set and falls back to black.
  for (const Case& c : cases) {
    skin_->title.activeFore = c.fore;
    ASSERT_EQ(SKINPaintWindowTitle(window_, dc, true, skin_.Get()), 1);
    GdiFlush();
    int text = 0, back = 0;
    for (int i = 0; i < 300 * 32; ++i) {
      const uint32_t pixel = bits[i] & 0xFFFFFF;
      text += pixel == c.wanted;
      back += pixel == 0x1B2A41;
    }
    EXPECT_GT(text, 10) << std::hex << c.fore;
    EXPECT_GT(back, 100) << std::hex << c.fore;
  }
}

}  // namespace
