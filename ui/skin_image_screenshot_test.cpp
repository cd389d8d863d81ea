// Tests of saving skin images.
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

std::string TempPath(const char* name) {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + "vyncc_skin_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

TEST(SkinSaveImageToFile, EncodersByExtension) {
  LONG hasAlpha = 0;
  std::vector<BYTE> png = ReadFixture("skin-rgb-3x2.png");
  HBITMAP bitmap = SKINDecodePNG(&hasAlpha, png.size(), png.data());
  ASSERT_NE(bitmap, nullptr);
  Gdiplus::GpBitmap* gdip = nullptr;
  // GDI+ object and HBITMAP are separate and both belong to the test, which frees each at the end.
  ASSERT_EQ(Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &gdip), Gdiplus::Ok);
  SkinGdipImage image;
  image.image = gdip;
  struct Case {
    const char* name;
    int saved;
  } cases[] = {{"out.png", 1}, {"out.BMP", 1}, {"out.JPG", 1}, {"out.jpeg", 0},
               {"out.tiff", 0}, {"out", 0}};
  for (const Case& c : cases) {
    std::string path = TempPath(c.name);
    // A file left by an earlier run would make a refused save look as if it had written something.
    DeleteFileA(path.c_str());
    // Upper-case extensions work, whereas "jpeg" and "tiff" are refused because the encoder table
    // lists only "jpg" and "tif".
    EXPECT_EQ(SKINSaveImageToFile(path.c_str(), &image), c.saved) << c.name;
    EXPECT_EQ(GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES, c.saved == 1) << c.name;
    DeleteFileA(path.c_str());
  }
  // The saved PNG decodes to the same pixels.
  std::string path = TempPath("roundtrip.png");
  ASSERT_TRUE(SKINSaveImageToFile(path.c_str(), &image));
  LockedSharedPointer<GdiObjectRecord> again;
  SKINLoadImage(path.c_str(), &again, 0, nullptr, nullptr);
  ASSERT_NE(again->handle, nullptr);
  DIBSECTION dib;
  ASSERT_TRUE(SkinIsDIB32(again->handle, &dib));
  // The mask drops the alpha byte, since only the colours are compared: 0xC86432 is red 200, green
  // 100, blue 50.
  EXPECT_EQ(SkinDIBRow(dib, 1)[2] & 0xFFFFFF, 0xC86432u);
  EXPECT_EQ(SkinDIBRow(dib, 0)[0] & 0xFFFFFF, 0x0A141Eu);
  DeleteFileA(path.c_str());
  CLSID clsid;
  EXPECT_GE(SKINGetEncoderClsid(L"image/png", &clsid), 0);
  // An unknown type must give -1, as 0 would name the first encoder.
  EXPECT_EQ(SKINGetEncoderClsid(L"image/none", &clsid), -1);
  Gdiplus::DllExports::GdipDisposeImage(gdip);
  DeleteOwnedGdiObject(bitmap);
  // The round-trip load went through the image cache, so the entry for the deleted file is dropped
  // here.
  ExpireImageCache();
}

}  // namespace
