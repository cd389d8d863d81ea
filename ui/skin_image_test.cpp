/*
 * Checks what skin images and brushes become as pixels and regions, mostly by comparing exact
 * values. Fixture files are loaded into records, then cut into regions, drawn on a small canvas or
 * recoloured in place, and the results are read back. Colours are written as alpha, red, green,
 * blue, and 32-bit bitmaps hold them premultiplied. GDI+ is started by a global test environment,
 * which has to be registered before the tests run.
 */
#include "ui/skin_image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/records.h"
#include "runtime/scoped_handle.h"
#include "testing/test_files.h"
#include "ui/skin_draw.h"
#include "ui/skin_test_support.h"

namespace {

::testing::Environment* const kGdiplus =
    ::testing::AddGlobalTestEnvironment(new SkinGdiplusEnvironment);

TEST(SkinCreateBrush, AlphaAndDibSurfaces) {
  // The canvas starts with a non-zero pattern, so a brush that writes zeros can be told from one
  // that writes nothing.
  SkinCanvas dib(2, 1, 0x12345678);
  RECT first = {0, 0, 1, 1};
  RECT second = {1, 0, 2, 1};
  // No alpha byte on a 32-bit DIB: a fully transparent pixel.
  HBRUSH transparent = SKINCreateBrush(dib.dc(), 0x00FF0000);
  FillRect(dib.dc(), &first, transparent);
  DeleteOwnedGdiObject(transparent);
  EXPECT_EQ(dib.At(0, 0), 0x00000000u);
  // Half alpha scales the red: 255 * 0x80 / 255 = 0x80, which gives the stored pixel 0x80800000.
  HBRUSH half = SKINCreateBrush(dib.dc(), 0x80FF0000);
  FillRect(dib.dc(), &second, half);
  DeleteOwnedGdiObject(half);
  EXPECT_EQ(dib.At(1, 0), 0x80800000u);

  // On a screen-compatible surface the alpha-less colour is a solid red.
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 1, 1);
  HGDIOBJ old = SelectObject(memory, bitmap);
  HBRUSH red = SKINCreateBrush(memory, 0x00FF0000);
  FillRect(memory, &first, red);
  DeleteOwnedGdiObject(red);
  // GetPixel returns a COLORREF with red in the lowest byte, hence the RGB macro and not a
  // 0xRRGGBB number.
  EXPECT_EQ(GetPixel(memory, 0, 0), RGB(255, 0, 0));
  // The old bitmap goes back first, because a bitmap still selected into a DC cannot be deleted.
  SelectObject(memory, old);
  DeleteOwnedGdiObject(bitmap);
  DeleteOwnedDC(memory);
  ReleaseOwnedDC(nullptr, screen);

  // Without a DC the result is a stock object, which belongs to the system.
  EXPECT_EQ(SKINCreateBrush(nullptr, 0), GetStockObject(NULL_BRUSH));
  // The given alpha replaces the colour's own 0xFF and scales each channel: 0xFF becomes 0x80,
  // 0x80 becomes 0x40 and 0x40 becomes 0x20.
  EXPECT_EQ(SKINPremultiplyColor(0xFFFF8040, 0x80), 0x80804020u);
}

TEST(SkinRegionFromAlpha, CutsTransparentPixelsOnly) {
  LockedSharedPointer<GdiObjectRecord> frame;
  SKINLoadImage(SkinFixture("skin-frame-corners.png").c_str(), &frame, 0, nullptr, nullptr);
  ASSERT_NE(frame->handle, nullptr);
  HRGN region = SKINCreateRegionFromAlpha(nullptr, static_cast<HBITMAP>(frame->handle));
  ASSERT_NE(region, nullptr);
  struct Point {
    int x, y;
    bool inside;
  } points[] = {{0, 0, false}, {5, 0, false}, {0, 5, false}, {5, 5, false},
                {1, 0, true},  {0, 1, true},  {3, 3, true},  {4, 5, true}, {6, 3, false}};
  // The four corners are cut while their neighbours stay; (6, 3) lies just past the last column,
  // 5.
  for (const Point& p : points) {
    EXPECT_EQ(PtInRegion(region, p.x, p.y) != 0, p.inside) << p.x << "," << p.y;
  }
  DeleteOwnedGdiObject(region);

  // Limits the region to columns and rows 0 to 2, so (2, 2) is the last pixel that can be inside.
  RECT limit = {0, 0, 3, 3};
  region = SKINCreateRegionFromAlpha(&limit, static_cast<HBITMAP>(frame->handle));
  ASSERT_NE(region, nullptr);
  EXPECT_FALSE(PtInRegion(region, 4, 4));
  EXPECT_TRUE(PtInRegion(region, 2, 2));
  DeleteOwnedGdiObject(region);

  LockedSharedPointer<GdiObjectRecord> opaque;
  SKINLoadImage(SkinFixture("skin-rgba-opaque.png").c_str(), &opaque, 0, nullptr, nullptr);
  // Null here means that there was no transparent pixel to cut, so callers cannot take it as a
  // failed load.
  EXPECT_EQ(SKINCreateRegionFromAlpha(nullptr, static_cast<HBITMAP>(opaque->handle)), nullptr);
}

TEST(SkinDrawImage, BlendsWithFadeAndEffects) {
  std::string path = SkinFixture("skin-rgba-2x2.png");
  RECT destination = {0, 0, 2, 2};
  struct Case {
    const char* name;
    SkinColorEffect effect;
    SkinPaintEffect paint;
    uint32_t opaqueWhiteOverBlack;  // pixel (1, 1)
  } cases[] = {
      {"plain", {}, {}, 0xFFFFFF},
      {"fade 60", {}, {2, 60, {}}, 0x3C3C3C},
      {"acb 50% wins over the fade", {2, 127, 0, {}}, {2, 60, {}}, 0x7F7F7F},
  };
  // White over black shows the weight directly: a fade of 60 gives 255 * 60 / 255 = 60 = 0x3C, and
  // 127 gives 0x7F. In the last case both are set and the image's own effect decides.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LockedSharedPointer<GdiObjectRecord> image;
    // Each case loads a new record, because drawing changes the record's state to processed.
    SKINLoadImage(path.c_str(), &image, 0, &c.effect, nullptr);
    SkinCanvas canvas(2, 2, 0xFF000000);
    EXPECT_TRUE(SKINDrawImage(&destination, -1, 0, 0, -1, c.paint, canvas.dc(), &image));
    EXPECT_EQ(canvas.Rgb(1, 1), c.opaqueWhiteOverBlack);
    EXPECT_EQ(image->processed, kImageProcessed);
  }
  // The half-transparent red keeps its premultiplied value (no second
  // premultiplication): 128 over black.
  LockedSharedPointer<GdiObjectRecord> image;
  SKINLoadImage(path.c_str(), &image, 0, nullptr, nullptr);
  SkinCanvas canvas(2, 2, 0xFF000000);
  SKINDrawImage(&destination, -1, 0, 0, -1, SkinPaintEffect(), canvas.dc(), &image);
  EXPECT_EQ(canvas.Rgb(0, 0), 0x800000u);
  EXPECT_EQ(canvas.Rgb(0, 1), 0x000000u);  // transparent blue leaves black
}

TEST(SkinApplyImageEffect, GreyKeepsAlphaAndMappingUsesRedAndGreen) {
  std::string path = SkinFixture("skin-rgba-2x2.png");
  SkinColorEffect grey = {1, 0, 0, {}};
  LockedSharedPointer<GdiObjectRecord> image;
  SKINLoadImage(path.c_str(), &image, 0, &grey, nullptr);
  HBITMAP bitmap = static_cast<HBITMAP>(image->handle);
  // Works on the bitmap in place, with the effect that the load stored in the record. For red 128
  // the grey is about 30 % of it, 38 or 0x26, and the alpha of 0x80 stays.
  ASSERT_TRUE(SKINApplyImageEffect(bitmap, 2, 2, 0, 0, &image, image->effect));
  DIBSECTION dib;
  ASSERT_TRUE(SkinIsDIB32(bitmap, &dib));
  // Premultiplied red 128 at alpha 128: grey of the stored values.
  EXPECT_EQ(SkinDIBRow(dib, 0)[0], 0x80262626u);
  EXPECT_EQ(SkinDIBRow(dib, 1)[0], 0x00000000u);  // transparent stays transparent
  EXPECT_EQ(SkinDIBRow(dib, 1)[1], 0xFFFFFFFFu);
  EXPECT_EQ(image->hasAlpha, 1);
  // A second application changes nothing.
  ASSERT_TRUE(SKINApplyImageEffect(bitmap, 2, 2, 0, 0, &image, image->effect));
  EXPECT_EQ(SkinDIBRow(dib, 0)[0], 0x80262626u);

  // "mcb" with fore blue and back red over opaque green (r 0, g 255): the fore colour.
  SkinColorEffect map = {4, static_cast<LONG>(0xFF0000FF), static_cast<LONG>(0xFFFF0000), {}};
  LockedSharedPointer<GdiObjectRecord> mapped;
  SKINLoadImage(path.c_str(), &mapped, 0, &map, nullptr);
  bitmap = static_cast<HBITMAP>(mapped->handle);
  ASSERT_TRUE(SKINApplyImageEffect(bitmap, 2, 2, 0, 0, &mapped, mapped->effect));
  // Until this call, dib still describes the grey bitmap of the first half.
  ASSERT_TRUE(SkinIsDIB32(bitmap, &dib));
  EXPECT_EQ(SkinDIBRow(dib, 0)[1], 0xFF0000FEu);  // (255 * 255) >> 8 = 254
}

}  // namespace
