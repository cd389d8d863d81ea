// Tests of the skin image decoders.
#include "ui/skin_image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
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

// Runs the PNG, BMP and ICO decoders over fixture files and byte arrays built here, and checks
// both the pixels they produce and the null they return for refused input. Chunk and PngWithHeader
// assemble PNG data with correct checksums, and IconFile assembles an icon file, so a test can
// then falsify a single field. A Decoded owns the bitmap that Decode puts into it and reads pixels
// straight from the bitmap's memory. It therefore serves for one decode, and Stored may be called
// only once the bitmap is known to be non-null.
struct Decoded {
  HBITMAP bitmap = nullptr;
  LONG hasAlpha = 0;
  DIBSECTION dib = {};
  ~Decoded() {
    DeleteOwnedGdiObject(bitmap);
  }
  // Memory row r (as stored), column x.
  uint32_t Stored(LONG r, LONG x) const {
    // Rows lie bmWidthBytes apart. In a bottom-up bitmap row 0 is the lowest picture row, so the
    // top one is Stored(height - 1, x). Neither index is checked.
    const BYTE* row = static_cast<const BYTE*>(dib.dsBm.bmBits) + r * dib.dsBm.bmWidthBytes;
    return reinterpret_cast<const uint32_t*>(row)[x];
  }
};

// A null bitmap is not a failure here, because the refusal tests expect one. A failed ASSERT
// leaves only this helper, not the test that called it, so callers check the bitmap themselves.
void Decode(const std::vector<BYTE>& data, Decoded* out) {
  out->bitmap = SKINDecodePNG(&out->hasAlpha, data.size(), data.data());
  if (out->bitmap) {
    ASSERT_TRUE(SkinIsDIB32(out->bitmap, &out->dib));
  }
}

// Lays out length, type, data and CRC in that order. The CRC covers type and data but not the
// length, so a test can change the length afterwards without touching the rest.
std::vector<BYTE> Chunk(const char* type, const std::vector<BYTE>& data) {
  std::vector<BYTE> out;
  uint32_t length = static_cast<uint32_t>(data.size());
  // Big-endian, as PNG requires: a length of 6 becomes 00 00 00 06.
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<BYTE>(length >> (8 * i)));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  // Given a null buffer, crc32 returns its start value instead of continuing, which would lose the
  // CRC of the type for an empty chunk such as IEND.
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
  // 8 bits per channel, colour type 6 (RGBA), then default compression, default filtering and no
  // interlacing.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  // One filter byte and one four-byte pixel, which is a full row only for a picture one pixel
  // wide.
  std::vector<BYTE> raw(5, 0);
  std::vector<BYTE> packed(64);
  // Goes in as the room available and comes back as the compressed length, to which the buffer is
  // then cut.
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
  // Premultiplying clears the colour as well: 255 * 0 / 255 = 0.
  EXPECT_EQ(image.Stored(0, 0), 0x00000000u);  // blue at alpha 0
  EXPECT_EQ(image.Stored(0, 1), 0xFFFFFFFFu);
}

TEST(SkinDecodePNG, LayoutsTable) {
  // Colours are 0xAARRGGBB, premultiplied. hasAlpha follows the pixels and not the file's layout:
  // the opaque RGBA file expects 0. In the palette file, blue at alpha 0x40 is stored as 255 * 64
  // / 255 = 64, giving 0x40000040.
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
  // Keeps the slices below inside the data: they reach 20 bytes in from either end.
  ASSERT_GT(good.size(), 40u);
  std::vector<BYTE> badSignature = good;
  badSignature[1] = 'Q';
  std::vector<BYTE> badCrc = good;
  // An end chunk takes 12 bytes and the CRC before it 4, so this hits the last four bytes of the
  // preceding chunk's data.
  badCrc[good.size() - 20] ^= 0xFF;  // inside the image data
  // The oversized headers differ in kind: 16384 by 16384 has moderate sides but comes to 268435456
  // pixels, or 1 GiB at four bytes each.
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
  // A null buffer must be refused even when the size claims 100 bytes, and the alpha result may be
  // null too.
  EXPECT_EQ(SKINDecodePNG(nullptr, 100, nullptr), nullptr);
}

// The decoder itself only warns about an ancillary chunk longer than it
// allows and then clears a buffer of the claimed size: such data is refused
// before it gets there, while good data with text and trailing bytes reads.
TEST(SkinDecodePNG, ChunksThatClaimMoreThanTheDataAreRefused) {
  std::vector<BYTE> good = ReadFixture("skin-rgba-2x2.png");
  // 33 is the 8-byte signature plus the IHDR chunk: 4 length, 4 type, 13 data and 4 CRC bytes.
  ASSERT_GT(good.size(), 33u);
  auto withAfterHeader = [&](const std::vector<BYTE>& chunk) {
    std::vector<BYTE> out(good.begin(), good.begin() + 33);  // signature and IHDR
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), good.begin() + 33, good.end());
    return out;
  };
  std::vector<BYTE> text = Chunk("tEXt", {'d', 'a', 't', 'e', 0, '1'});
  std::vector<BYTE> lyingText = text;
  // The length was 00 00 00 06 and becomes 0x74000006, or 1946157062 bytes.
  lyingText[0] = 0x74;  // claims 1.9 GB
  std::vector<BYTE> oneTooLong = text;
  oneTooLong[3] = static_cast<BYTE>(good.size() + 1);
  std::vector<BYTE> trailing = good;
  // Read as another chunk, these bytes would claim a length of 0x74655874, so the case passes only
  // if checking ends at the end chunk.
  trailing.insert(trailing.end(), {0x74, 0x65, 0x58, 0x74, 'j', 'u', 'n', 'k'});
  struct Case {
    const char* name;
    std::vector<BYTE> data;
    bool fits;
  } cases[] = {
      {"good", good, true},
      {"with a text chunk", withAfterHeader(text), true},
      {"bytes after the end chunk", trailing, true},
      {"a text chunk claiming 1.9 GB", withAfterHeader(lyingText), false},
      {"a chunk one byte past the data", withAfterHeader(oneTooLong), false},
      {"a header cut short", std::vector<BYTE>(good.begin(), good.begin() + 20), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The check and the decoder must agree on every case, so one flag serves both.
    EXPECT_EQ(SKINPngChunksFit(c.data.data(), c.data.size()), c.fits);
    Decoded image;
    Decode(c.data, &image);
    EXPECT_EQ(image.bitmap != nullptr, c.fits);
  }
}

TEST(SkinDecodeBMP, ReadsWithAndWithoutFileHeaderAndRefusesLies) {
  // A 2x1 24-bit BMP: blue, red.
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof(header);
  header.biWidth = 2;
  header.biHeight = 1;
  header.biPlanes = 1;
  header.biBitCount = 24;
  // Pixels are stored blue, green, red. Two of them take 6 bytes, and rows are padded to a
  // multiple of 4, hence 8.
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
    // Reading moves the reader's position, so each pass needs a fresh one.
    MemoryImage reader(data->data(), data->size());
    HBITMAP bitmap = SKINLoadBMPBitmap(&reader);
    ASSERT_NE(bitmap, nullptr);
    SkinCanvas canvas(2, 1);
    HDC memory = CreateCompatibleDC(canvas.dc());
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(canvas.dc(), 0, 0, 2, 1, memory, 0, 0, SRCCOPY);
    // A bitmap has to be deselected before its DC is deleted.
    SelectObject(memory, old);
    DeleteOwnedDC(memory);
    EXPECT_EQ(canvas.Rgb(0, 0), 0x0000FFu);
    EXPECT_EQ(canvas.Rgb(1, 0), 0xFF0000u);
  }

  std::vector<BYTE> short_ = bmp;
  // Leaves 4 of the 8 pixel bytes, less than the one row the header announces.
  short_.resize(short_.size() - 4);
  BITMAPINFOHEADER huge = header;
  // 1048576 pixels of 3 bytes need 3145728 bytes, and 8 follow.
  huge.biWidth = 1 << 20;
  std::vector<BYTE> hugeDib(reinterpret_cast<BYTE*>(&huge), reinterpret_cast<BYTE*>(&huge) + sizeof(huge));
  hugeDib.insert(hugeDib.end(), pixels, pixels + sizeof(pixels));
  std::vector<BYTE> oddHeader = dib;
  // The header now claims 52 bytes while the whole buffer holds 48.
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
  // One byte is left, so a request for two gets none and leaves the position at 3. The next read
  // can still fetch that byte.
  EXPECT_EQ(reader.Read(out, 2), 0u);
  EXPECT_EQ(reader.position, 3u);
  EXPECT_EQ(reader.Read(out, 1), 1u);
  EXPECT_EQ(out[0], 4);
}

// Writes the 6-byte header, one 16-byte directory entry per size, then the images. Sizes and their
// number are stored in single bytes, so both must stay below 256.
std::vector<BYTE> IconFile(std::initializer_list<int> sizes) {
  std::vector<BYTE> file(6 + 16 * sizes.size());
  file[2] = 1;
  file[4] = static_cast<BYTE>(sizes.size());
  size_t entry = 6;
  for (int size : sizes) {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = size;
    // An icon's bitmap header counts the colour rows and the mask rows together.
    header.biHeight = size * 2;
    header.biPlanes = 1;
    header.biBitCount = 32;
    std::vector<BYTE> image(reinterpret_cast<BYTE*>(&header),
                            reinterpret_cast<BYTE*>(&header) + sizeof(header));
    image.resize(image.size() + size * size * 4, 0xC0);
    // The mask has one bit per pixel in rows padded to 4 bytes: 16 rows of 4 bytes for size 16, 32
    // rows of 4 for size 32.
    image.resize(image.size() + size * ((size + 31) / 32 * 4), 0);
    // The offset must be taken before the image is appended. With two entries the first image
    // starts at 6 + 32 = 38 and takes 40 + 1024 + 64 = 1128 bytes, so the second starts at 1166.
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
  // Only an exact size matches, so 24 finds nothing. Size 0 accepts the 16-pixel entry, the first
  // in this file.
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
    // GetIconInfo hands out new bitmaps that DestroyIcon does not release.
    DeleteOwnedGdiObject(info.hbmColor);
    DeleteOwnedGdiObject(info.hbmMask);
    DestroyIcon(icon);
  }
  // Entries pointing outside the file, and directories longer than it.
  std::vector<BYTE> badOffset = file;
  DWORD outside = 1 << 20;
  memcpy(&badOffset[6 + 12], &outside, 4);
  // The directory still announces two entries, which need 38 bytes.
  std::vector<BYTE> shortDirectory(file.begin(), file.begin() + 10);
  // A bitmap header that disagrees with its directory entry: the entry's
  // bytes were sized for 16 by 16, not for what the header claims.
  const size_t firstHeader = 6 + 16 * 2;
  std::vector<BYTE> wider = file;
  // 4096 by 16 pixels of 4 bytes would need 262144 bytes, and the entry covers 1128.
  LONG claimedWidth = 4096;
  memcpy(&wider[firstHeader + offsetof(BITMAPINFOHEADER, biWidth)], &claimedWidth, 4);
  std::vector<BYTE> taller = file;
  // Half of this height is colour rows: 200 rows of 64 bytes are 12800, again beyond the entry's
  // 1128.
  LONG claimedHeight = 2 * 200;
  memcpy(&taller[firstHeader + offsetof(BITMAPINFOHEADER, biHeight)], &claimedHeight, 4);
  for (const auto* data : {&badOffset, &shortDirectory, &wider, &taller}) {
    MemoryImage reader(data->data(), data->size());
    HICON icon = SKINDecodeICO(&reader, 16);
    EXPECT_EQ(icon, nullptr);
    if (icon) DestroyIcon(icon);
  }
}

}  // namespace
