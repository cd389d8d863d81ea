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

struct Decoded {
  HBITMAP bitmap = nullptr;
  LONG hasAlpha = 0;
  DIBSECTION dib = {};
  ~Decoded() {
    DeleteOwnedGdiObject(bitmap);
  }
  // Memory row r (as stored), column x.
  uint32_t Stored(LONG r, LONG x) const {
    const BYTE* row = static_cast<const BYTE*>(dib.dsBm.bmBits) + r * dib.dsBm.bmWidthBytes;
    return reinterpret_cast<const uint32_t*>(row)[x];
  }
};

void Decode(const std::vector<BYTE>& data, Decoded* out) {
  out->bitmap = SKINDecodePNG(&out->hasAlpha, data.size(), data.data());
  if (out->bitmap) {
    ASSERT_TRUE(SkinIsDIB32(out->bitmap, &out->dib));
  }
}

std::vector<BYTE> Chunk(const char* type, const std::vector<BYTE>& data) {
  std::vector<BYTE> out;
  uint32_t length = static_cast<uint32_t>(data.size());
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<BYTE>(length >> (8 * i)));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<BYTE>(crc >> (8 * i)));
  return out;
}

// A PNG whose header announces width x height but whose data is one
// compressed row of zeros.
std::vector<BYTE> PngWithHeader(uint32_t width, uint32_t height) {
  std::vector<BYTE> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<BYTE> ihdr;
  for (uint32_t v : {width, height})
    for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<BYTE>(v >> (8 * i)));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  std::vector<BYTE> raw(5, 0);
  std::vector<BYTE> packed(64);
  uLongf packedSize = static_cast<uLongf>(packed.size());
  compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(packedSize);
  for (auto& c : {Chunk("IHDR", ihdr), Chunk("IDAT", packed), Chunk("IEND", {})})
    png.insert(png.end(), c.begin(), c.end());
  return png;
}

TEST(SkinDecodePNG, PremultipliesIntoBottomUpRows) {
  Decoded image;
  Decode(ReadFixture("skin-rgba-2x2.png"), &image);
  ASSERT_NE(image.bitmap, nullptr);
  EXPECT_EQ(image.dib.dsBm.bmWidth, 2);
  EXPECT_EQ(image.dib.dsBm.bmHeight, 2);
  EXPECT_GT(image.dib.dsBmih.biHeight, 0) << "bottom-up";
  EXPECT_EQ(image.hasAlpha, 1);
  // Picture row 0 (red at alpha 128, opaque green) is the last row in memory.
  EXPECT_EQ(image.Stored(1, 0), 0x80800000u);  // 255 * 128 / 255 = 128
  EXPECT_EQ(image.Stored(1, 1), 0xFF00FF00u);
  EXPECT_EQ(image.Stored(0, 0), 0x00000000u);  // blue at alpha 0
  EXPECT_EQ(image.Stored(0, 1), 0xFFFFFFFFu);
}

TEST(SkinDecodePNG, LayoutsTable) {
  struct Case {
    const char* file;
    LONG width, height, hasAlpha;
    uint32_t topLeft, topRight;  // picture row 0
  } cases[] = {
      {"skin-rgb-3x2.png", 3, 2, 0, 0xFF0A141Eu, 0xFF0A141Eu},
      {"skin-rgba-opaque.png", 2, 2, 0, 0xFF285078u, 0xFF285078u},
      {"skin-grey-2x1.png", 2, 1, 0, 0xFF646464u, 0xFFC8C8C8u},
      {"skin-palette-trns-2x1.png", 2, 1, 1, 0xFFFF0000u, 0x40000040u},
      {"skin-rgba16-1x1.png", 1, 1, 0, 0xFFFF8000u, 0xFFFF8000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Decoded image;
    Decode(ReadFixture(c.file), &image);
    ASSERT_NE(image.bitmap, nullptr);
    EXPECT_EQ(image.dib.dsBm.bmWidth, c.width);
    EXPECT_EQ(image.dib.dsBm.bmHeight, c.height);
    EXPECT_EQ(image.hasAlpha, c.hasAlpha);
    EXPECT_EQ(image.Stored(c.height - 1, 0), c.topLeft);
    EXPECT_EQ(image.Stored(c.height - 1, c.width - 1), c.topRight);
  }
}

TEST(SkinDecodePNG, RefusesDamagedData) {
  std::vector<BYTE> good = ReadFixture("skin-rgba-2x2.png");
  ASSERT_GT(good.size(), 40u);
  std::vector<BYTE> badSignature = good;
  badSignature[1] = 'Q';
  std::vector<BYTE> badCrc = good;
  badCrc[good.size() - 20] ^= 0xFF;  // inside the image data
  struct Case {
    const char* name;
    std::vector<BYTE> data;
  } cases[] = {
      {"empty", {}},
      {"signature only", std::vector<BYTE>(good.begin(), good.begin() + 8)},
      {"cut in the header", std::vector<BYTE>(good.begin(), good.begin() + 20)},
      {"cut in the data", std::vector<BYTE>(good.begin(), good.end() - 16)},
      {"no end chunk", std::vector<BYTE>(good.begin(), good.end() - 12)},
      {"bad signature", badSignature},
      {"damaged data", badCrc},
      {"huge sides", PngWithHeader(100000, 100000)},
      {"too many pixels", PngWithHeader(16384, 16384)},
      {"zero width", PngWithHeader(0, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LONG hasAlpha = 0;
    HBITMAP bitmap = SKINDecodePNG(&hasAlpha, c.data.size(), c.data.data());
    EXPECT_EQ(bitmap, nullptr);
    DeleteOwnedGdiObject(bitmap);
  }
  EXPECT_EQ(SKINDecodePNG(nullptr, 100, nullptr), nullptr);
}

TEST(SkinDecodeBMP, ReadsWithAndWithoutFileHeaderAndRefusesLies) {
  // A 2x1 24-bit BMP: blue, red.
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof(header);
  header.biWidth = 2;
  header.biHeight = 1;
  header.biPlanes = 1;
  header.biBitCount = 24;
  BYTE pixels[8] = {255, 0, 0, 0, 0, 255, 0, 0};
  std::vector<BYTE> dib(reinterpret_cast<BYTE*>(&header),
                        reinterpret_cast<BYTE*>(&header) + sizeof(header));
  dib.insert(dib.end(), pixels, pixels + sizeof(pixels));
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(header);
  file.bfSize = static_cast<DWORD>(sizeof(file) + dib.size());
  std::vector<BYTE> bmp(reinterpret_cast<BYTE*>(&file), reinterpret_cast<BYTE*>(&file) + sizeof(file));
  bmp.insert(bmp.end(), dib.begin(), dib.end());

  for (const std::vector<BYTE>* data : {&bmp, &dib}) {
    MemoryImage reader(data->data(), data->size());
    HBITMAP bitmap = SKINLoadBMPBitmap(&reader);
    ASSERT_NE(bitmap, nullptr);
    SkinCanvas canvas(2, 1);
    HDC memory = CreateCompatibleDC(canvas.dc());
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(canvas.dc(), 0, 0, 2, 1, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteOwnedDC(memory);
    EXPECT_EQ(canvas.Rgb(0, 0), 0x0000FFu);
    EXPECT_EQ(canvas.Rgb(1, 0), 0xFF0000u);
  }

  std::vector<BYTE> short_ = bmp;
  short_.resize(short_.size() - 4);
  BITMAPINFOHEADER huge = header;
  huge.biWidth = 1 << 20;
  std::vector<BYTE> hugeDib(reinterpret_cast<BYTE*>(&huge), reinterpret_cast<BYTE*>(&huge) + sizeof(huge));
  hugeDib.insert(hugeDib.end(), pixels, pixels + sizeof(pixels));
  std::vector<BYTE> oddHeader = dib;
  oddHeader[0] = 52;
  for (const std::vector<BYTE>* data : {&short_, &hugeDib, &oddHeader}) {
    MemoryImage reader(data->data(), data->size());
    EXPECT_EQ(SKINDecodeBMP(&reader), nullptr);
  }
}

TEST(SkinMemoryImage, ReadPastTheEndCopiesNothing) {
  BYTE data[4] = {1, 2, 3, 4};
  MemoryImage reader(data, sizeof(data));
  BYTE out[4] = {};
  EXPECT_EQ(reader.Read(out, 3), 3u);
  EXPECT_EQ(reader.Read(out, 2), 0u);
  EXPECT_EQ(reader.position, 3u);
  EXPECT_EQ(reader.Read(out, 1), 1u);
  EXPECT_EQ(out[0], 4);
}

TEST(SkinLoadImage, LoadsCropsAndReportsMissingFiles) {
  std::string path = SkinFixture("skin-layer-states-mask.png");
  LockedSharedPointer<GdiObjectRecord> image;
  SKINLoadImage(path.c_str(), &image, 0, nullptr, nullptr);
  ASSERT_TRUE(image.IsSet());
  ASSERT_NE(image->handle, nullptr);
  EXPECT_EQ(image->width, 16);
  EXPECT_EQ(image->height, 4);
  EXPECT_EQ(image->processed, kImagePremultiplied);
  EXPECT_EQ(image->hasAlpha, 1);

  // A second load comes from the cache and is a copy of its own.
  LockedSharedPointer<GdiObjectRecord> again;
  SKINLoadImage(("url(\"" + path + "\")").c_str(), &again, 0, nullptr, nullptr);
  ASSERT_NE(again->handle, nullptr);
  EXPECT_NE(again->handle, image->handle);
  EXPECT_EQ(again->hasAlpha, 1);

  // Crop: frame 2 (blue).
  LockedSharedPointer<GdiObjectRecord> cropped;
  SKINLoadImage((path + ",8,0,4,4").c_str(), &cropped, 0, nullptr, nullptr);
  ASSERT_NE(cropped->handle, nullptr);
  EXPECT_EQ(cropped->width, 4);
  EXPECT_EQ(cropped->height, 4);
  DIBSECTION dib;
  ASSERT_TRUE(SkinIsDIB32(cropped->handle, &dib));
  EXPECT_EQ(*SkinDIBRow(dib, 0), 0xFF0000FFu);

  LockedSharedPointer<GdiObjectRecord> missing;
  SKINLoadImage(SkinFixture("no-such-image.png").c_str(), &missing, 0, nullptr, nullptr);
  ASSERT_TRUE(missing.IsSet());
  EXPECT_EQ(missing->handle, nullptr);
  LockedSharedPointer<GdiObjectRecord> unknownKind;
  SKINLoadImage(SkinFixture("make_skin_fixtures.py").c_str(), &unknownKind, 0, nullptr, nullptr);
  EXPECT_EQ(unknownKind->handle, nullptr);
}

TEST(SkinCreateBrush, AlphaAndDibSurfaces) {
  SkinCanvas dib(2, 1, 0x12345678);
  RECT first = {0, 0, 1, 1};
  RECT second = {1, 0, 2, 1};
  // No alpha byte on a 32-bit DIB: a fully transparent pixel.
  HBRUSH transparent = SKINCreateBrush(dib.dc(), 0x00FF0000);
  FillRect(dib.dc(), &first, transparent);
  DeleteOwnedGdiObject(transparent);
  EXPECT_EQ(dib.At(0, 0), 0x00000000u);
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
  EXPECT_EQ(GetPixel(memory, 0, 0), RGB(255, 0, 0));
  SelectObject(memory, old);
  DeleteOwnedGdiObject(bitmap);
  DeleteOwnedDC(memory);
  ReleaseOwnedDC(nullptr, screen);

  EXPECT_EQ(SKINCreateBrush(nullptr, 0), GetStockObject(NULL_BRUSH));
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
  for (const Point& p : points) {
    EXPECT_EQ(PtInRegion(region, p.x, p.y) != 0, p.inside) << p.x << "," << p.y;
  }
  DeleteOwnedGdiObject(region);

  RECT limit = {0, 0, 3, 3};
  region = SKINCreateRegionFromAlpha(&limit, static_cast<HBITMAP>(frame->handle));
  ASSERT_NE(region, nullptr);
  EXPECT_FALSE(PtInRegion(region, 4, 4));
  EXPECT_TRUE(PtInRegion(region, 2, 2));
  DeleteOwnedGdiObject(region);

  LockedSharedPointer<GdiObjectRecord> opaque;
  SKINLoadImage(SkinFixture("skin-rgba-opaque.png").c_str(), &opaque, 0, nullptr, nullptr);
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LockedSharedPointer<GdiObjectRecord> image;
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
  ASSERT_TRUE(SkinIsDIB32(bitmap, &dib));
  EXPECT_EQ(SkinDIBRow(dib, 0)[1], 0xFF0000FEu);  // (255 * 255) >> 8 = 254
}

TEST(SkinImages, HandlesGoWithTheirRecordsAndTheCache) {
  ExpireImageCache();
  std::string path = SkinFixture("skin-layer-states-mask.png");
  std::vector<HGDIOBJ> handles;
  {
    LockedSharedPointer<GdiObjectRecord> image;
    SKINLoadImage(path.c_str(), &image, 0, nullptr, nullptr);
    LockedSharedPointer<GdiObjectRecord> cropped;
    SKINLoadImage((path + ",0,0,4,4").c_str(), &cropped, 0, nullptr, nullptr);
    handles = {image->handle, cropped->handle};
    LLITEM* cached = LoadCacheFind(path.c_str());
    ASSERT_NE(cached, nullptr);
    handles.push_back(cached->data);
    SkinCanvas canvas(16, 4);
    RECT destination = {0, 0, 16, 4};
    SKINDrawImage(&destination, -1, 0, 0, -1, SkinPaintEffect(), canvas.dc(), &image);
    EXPECT_EQ(GetObjectType(handles[2]), static_cast<DWORD>(OBJ_BITMAP));
  }
  EXPECT_EQ(GetObjectType(handles[0]), 0u);
  EXPECT_EQ(GetObjectType(handles[1]), 0u);
  ExpireImageCache();
  EXPECT_EQ(GetObjectType(handles[2]), 0u);
}

// An icon file with 32-bit entries of the given sizes.
std::vector<BYTE> IconFile(std::initializer_list<int> sizes) {
  std::vector<BYTE> file(6 + 16 * sizes.size());
  file[2] = 1;
  file[4] = static_cast<BYTE>(sizes.size());
  size_t entry = 6;
  for (int size : sizes) {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = size;
    header.biHeight = size * 2;
    header.biPlanes = 1;
    header.biBitCount = 32;
    std::vector<BYTE> image(reinterpret_cast<BYTE*>(&header),
                            reinterpret_cast<BYTE*>(&header) + sizeof(header));
    image.resize(image.size() + size * size * 4, 0xC0);
    image.resize(image.size() + size * ((size + 31) / 32 * 4), 0);
    DWORD bytes = static_cast<DWORD>(image.size()), offset = static_cast<DWORD>(file.size());
    file[entry] = static_cast<BYTE>(size);
    file[entry + 1] = static_cast<BYTE>(size);
    file[entry + 4] = 1;
    file[entry + 6] = 32;
    memcpy(&file[entry + 8], &bytes, 4);
    memcpy(&file[entry + 12], &offset, 4);
    file.insert(file.end(), image.begin(), image.end());
    entry += 16;
  }
  return file;
}

TEST(SkinDecodeICO, PicksTheEntryOfTheSize) {
  std::vector<BYTE> file = IconFile({16, 32});
  struct Case {
    LONG size;
    int width;  // 0: no icon
  } cases[] = {{16, 16}, {32, 32}, {24, 0}, {0, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    MemoryImage reader(file.data(), file.size());
    HICON icon = SKINDecodeICO(&reader, c.size);
    if (!c.width) {
      EXPECT_EQ(icon, nullptr);
      continue;
    }
    ASSERT_NE(icon, nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap = {};
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    EXPECT_EQ(bitmap.bmWidth, c.width);
    DeleteOwnedGdiObject(info.hbmColor);
    DeleteOwnedGdiObject(info.hbmMask);
    DestroyIcon(icon);
  }
  // Entries pointing outside the file, and directories longer than it.
  std::vector<BYTE> badOffset = file;
  DWORD outside = 1 << 20;
  memcpy(&badOffset[6 + 12], &outside, 4);
  std::vector<BYTE> shortDirectory(file.begin(), file.begin() + 10);
  for (const auto* data : {&badOffset, &shortDirectory}) {
    MemoryImage reader(data->data(), data->size());
    HICON icon = SKINDecodeICO(&reader, 16);
    EXPECT_EQ(icon, nullptr);
    if (icon) DestroyIcon(icon);
  }
}

std::string TempPath(const char* name) {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + "vyncc_skin_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

void WriteBytes(const std::string& path, const void* data, size_t size) {
  EXPECT_TRUE(WriteTestFile(path, data, size)) << path;
}

TEST(SkinLoadMaskRegion, ReadsRegionDataAndRefusesShortFiles) {
  HRGN shape = CreateRectRgn(0, 0, 4, 4);
  HRGN hole = CreateRectRgn(1, 1, 2, 2);
  CombineRgn(shape, shape, hole, RGN_DIFF);
  DeleteOwnedGdiObject(hole);
  DWORD size = GetRegionData(shape, 0, nullptr);
  std::vector<BYTE> data(size);
  GetRegionData(shape, size, reinterpret_cast<RGNDATA*>(data.data()));
  DeleteOwnedGdiObject(shape);
  std::string path = TempPath("frame.mask");
  WriteBytes(path, data.data(), data.size());
  LockedSharedPointer<HGDIOBJ> region;
  ASSERT_TRUE(SKINLoadMaskRegion(path.c_str(), nullptr, &region, nullptr));
  HRGN loaded = static_cast<HRGN>(*region.Get());
  EXPECT_TRUE(PtInRegion(loaded, 0, 0));
  EXPECT_FALSE(PtInRegion(loaded, 1, 1));
  EXPECT_TRUE(PtInRegion(loaded, 3, 3));

  // A count of rectangles the file does not hold is refused.
  WriteBytes(path, data.data(), data.size() - sizeof(RECT));
  LockedSharedPointer<HGDIOBJ> refused;
  EXPECT_FALSE(SKINLoadMaskRegion(path.c_str(), nullptr, &refused, nullptr));
  EXPECT_FALSE(refused.IsSet());
  DeleteFileA(path.c_str());

  // Any other file: the opaque pixels of an image.
  LockedSharedPointer<HGDIOBJ> fromImage;
  SkinPart part;
  ASSERT_TRUE(SKINLoadMaskRegion(SkinFixture("skin-frame-corners.png").c_str(), nullptr,
                                 &fromImage, &part));
  EXPECT_FALSE(PtInRegion(static_cast<HRGN>(*fromImage.Get()), 0, 0));
  EXPECT_TRUE(PtInRegion(static_cast<HRGN>(*fromImage.Get()), 1, 0));
}

TEST(SkinSaveImageToFile, EncodersByExtension) {
  LONG hasAlpha = 0;
  std::vector<BYTE> png = ReadFixture("skin-rgb-3x2.png");
  HBITMAP bitmap = SKINDecodePNG(&hasAlpha, png.size(), png.data());
  ASSERT_NE(bitmap, nullptr);
  Gdiplus::GpBitmap* gdip = nullptr;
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
    DeleteFileA(path.c_str());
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
  EXPECT_EQ(SkinDIBRow(dib, 1)[2] & 0xFFFFFF, 0xC86432u);
  EXPECT_EQ(SkinDIBRow(dib, 0)[0] & 0xFFFFFF, 0x0A141Eu);
  DeleteFileA(path.c_str());
  CLSID clsid;
  EXPECT_GE(SKINGetEncoderClsid(L"image/png", &clsid), 0);
  EXPECT_EQ(SKINGetEncoderClsid(L"image/none", &clsid), -1);
  Gdiplus::DllExports::GdipDisposeImage(gdip);
  DeleteOwnedGdiObject(bitmap);
  ExpireImageCache();
}

}  // namespace
