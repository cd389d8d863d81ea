/*
 * Runs the drawing helpers on real GDI and GDI+ objects and checks the results through pixels,
 * path bounds, region boxes and object types. Each test builds its own objects, so the order of
 * the tests does not matter. Ownership is tested by keeping a raw handle past its owner's end:
 * GetObjectType gives 0 once the handle no longer names an object.
 */
#include "ui/skin_draw.h"

#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <string>

#include "runtime/scoped_handle.h"
#include "ui/skin_test_support.h"

namespace {

TEST(SkinDefaultFontFace, ByWindowsVersion) {
  struct Case {
    DWORD major, minor;
    const char* face;
  } cases[] = {{5, 1, "Tahoma"}, {6, 0, "Segoe UI"}, {6, 1, "Segoe UI"}, {6, 2, "Segoe UI"},
               {6, 3, "Arial"},  {10, 0, "Arial"},   {5, 0, "Arial"}};
  // 5.0 and 6.3 lie just outside the versions that have a font of their own, so they catch a
  // comparison that is one step too wide.
  for (const Case& c : cases) {
    EXPECT_STREQ(SkinDefaultFontFaceFor(c.major, c.minor), c.face) << c.major << "." << c.minor;
  }
  EXPECT_NE(SKINGetDefaultFontFace(), nullptr);
}

TEST(SkinSmallHelpers, QuadsBitsBoxesAndWideTexts) {
  LONG quad[4];
  EXPECT_TRUE(ParseIntQuad(quad, "1, -2,3"));
  EXPECT_EQ(quad[0], 1);
  EXPECT_EQ(quad[1], -2);
  EXPECT_EQ(quad[2], 3);
  EXPECT_EQ(quad[3], 0);
  EXPECT_FALSE(ParseIntQuad(nullptr, "1"));
  EXPECT_EQ(SetBitFlag(3, 0x1, TRUE), 0x9u);
  EXPECT_EQ(SetBitFlag(0, 0x9, FALSE), 0x8u);
  EXPECT_TRUE(IsBoxEmpty(5, 5, 0, 10));
  EXPECT_FALSE(IsBoxEmpty(5, 5, 1, 1));

  wchar_t buffer[8];
  // Count excludes the terminator: 4 writes five characters, and 7 is the largest count this
  // buffer of 8 can take.
  WcsCopyN(L"abcdefghij", buffer, 4);
  EXPECT_STREQ(buffer, L"abcd");
  WcsCopyN(L"ab", buffer, 7);
  EXPECT_STREQ(buffer, L"ab");
  wchar_t replace[] = L"a-b-c";
  EXPECT_STREQ(WcsReplaceChar(L'-', L'+', replace), L"a+b+c");
  EXPECT_STREQ(WcsReplaceChar(L'+', 0, replace), L"abc");
  // The literal holds a backslash before the last quote. That escaped quote does not open a quoted
  // part, so the dashes in g--h still collapse while those in "c--d" stay.
  wchar_t dashes[] = L"a--b \"c--d\" e--f \\\"g--h";
  EXPECT_STREQ(WcsCollapseDoubleDash(dashes), L"a-b \"c--d\" e-f \\\"g-h");
}

TEST(SkinRoundRectPath, ZeroCornersBecomeOnePixelArcs) {
  SkinGdipPath path;
  LONG corners[4] = {0, 0, 0, 8};
  ASSERT_TRUE(SKINAddRoundRectPath(0, &path, 0, 20, 20, corners));
  ASSERT_NE(path.path, nullptr);
  Gdiplus::GpRectF bounds;
  ASSERT_EQ(Gdiplus::DllExports::GdipGetPathWorldBounds(
                static_cast<Gdiplus::GpPath*>(path.path), &bounds, nullptr, nullptr),
            Gdiplus::Ok);
  EXPECT_NEAR(bounds.X, 0, 0.01);
  // The path runs through pixel positions 0 to 19, so a width of 20 gives bounds of 19.
  EXPECT_NEAR(bounds.Width, 19, 0.01);
  INT points = 0;
  Gdiplus::DllExports::GdipGetPointCount(static_cast<Gdiplus::GpPath*>(path.path), &points);
  EXPECT_GT(points, 4);  // four arcs, not a rectangle

  LONG square[4] = {0, 0, 0, 0};
  // Reuses the same path object. Bounds that start at 2 and 3 show that the first figure is gone,
  // not added to.
  SKINAddRoundRectPath(2, &path, 3, 10, 6, square);
  Gdiplus::DllExports::GdipGetPathWorldBounds(static_cast<Gdiplus::GpPath*>(path.path), &bounds,
                                              nullptr, nullptr);
  EXPECT_NEAR(bounds.X, 2, 0.01);
  EXPECT_NEAR(bounds.Y, 3, 0.01);
  EXPECT_NEAR(bounds.Width, 9, 0.01);
  EXPECT_NEAR(bounds.Height, 5, 0.01);
}

TEST(SkinDrawRoundRect, FillsInsideTheCorners) {
  SkinCanvas canvas(20, 20, 0xFF000000);
  // Corners are diameters, so 12 means a radius of 6: pixel (0, 0) falls outside the arc, while
  // (10, 1) lies on the straight part of the top edge.
  LONG corners[4] = {12, 12, 12, 12};
  SkinColorRecord fill, line;
  fill.color = 0xFF00FF00;
  EXPECT_EQ(SKINDrawRoundRect(canvas.dc(), 0, 0, 20, 20, corners, 0, &line, &fill,
                              kRoundRectNoInset | kRoundRectNoAntiAlias),
            nullptr);
  EXPECT_EQ(canvas.Rgb(10, 10), 0x00FF00u);
  EXPECT_EQ(canvas.Rgb(0, 0), 0x000000u);
  EXPECT_EQ(canvas.Rgb(10, 1), 0x00FF00u);
}

TEST(SkinClipRegionToSize, CutsToTheRectangleFromTheOrigin) {
  ScopedGdiObject region(CreateRectRgn(-5, -5, 50, 8));
  SkinClipRegionToSize(static_cast<HRGN>(region.get()), 20, 10);
  RECT box;
  ASSERT_EQ(GetRgnBox(static_cast<HRGN>(region.get()), &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 20);
  // The region already ended at 8, above the limit of 10, and clipping must not extend it.
  EXPECT_EQ(box.bottom, 8);
}

TEST(ScopedIconInfo, HoldsTheIconBitmapsAndFreesThem) {
  HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
  HGDIOBJ mask = nullptr;
  {
    ScopedIconInfo info(icon);
    ASSERT_TRUE(info.valid);
    // Kept only to query the handle after the scope has ended; info still owns the bitmap.
    mask = info.info.hbmMask;
    EXPECT_EQ(GetObjectType(mask), static_cast<DWORD>(OBJ_BITMAP));
  }
  EXPECT_EQ(GetObjectType(mask), 0u);
  EXPECT_FALSE(ScopedIconInfo(nullptr).valid);
}

TEST(SkinMemoryDC, CopiesTheSourceAndFreesItsBitmap) {
  SkinCanvas canvas(4, 4, 0xFF112233);
  HBITMAP bitmap;
  {
    SkinMemoryDC memory;
    RECT source = {1, 1, 3, 3};
    ASSERT_NE(SKINCreateMemoryDC(canvas.dc(), &memory, 2, 2, &source, nullptr), nullptr);
    EXPECT_EQ(GetPixel(memory.dc, 1, 1), RGB(0x11, 0x22, 0x33));
    bitmap = memory.bitmap;
    EXPECT_EQ(SKINCreateMemoryDC(canvas.dc(), &memory, 0, 2, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetObjectType(bitmap), 0u);  // the old one went with the failed call's reset
  }
  void* bits = nullptr;
  HBITMAP dib = SKINCreateDIBSection32(nullptr, 3, 2, &bits);
  ASSERT_NE(dib, nullptr);
  // Height comes before width here: this asks for 4 wide and 5 high.
  HBITMAP like = SKINCreateBitmapLike(5, nullptr, dib, 4);
  EXPECT_TRUE(SkinIsDIB32(like));
  HBITMAP copy = SKINCopyBitmap(dib);
  EXPECT_TRUE(SkinIsDIB32(copy));
  EXPECT_EQ(SKINCreateBitmapLike(0, nullptr, dib, 4), nullptr);
  // These pixels would need only 800,000 bytes, so the null comes from the width and not from a
  // lack of memory.
  EXPECT_EQ(SKINCreateDIBSection32(nullptr, 100000, 2), nullptr);
  DeleteOwnedGdiObject(copy);
  DeleteOwnedGdiObject(like);
  DeleteOwnedGdiObject(dib);
}

}  // namespace
