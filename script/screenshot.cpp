// Screen region selection and bitmap files.
#include "script/screenshot.h"

#include <vector>

#include "package/vfs.h"
#include "runtime/paths.h"
#include "runtime/scoped_handle.h"
#include "ui/skin_image.h"
#include "ui/window_utils.h"

namespace {

// A picture goes to a file: a URL would only overwrite the browser's cached
// copy of that address.
bool IsFileTarget(const std::string& path) { return !path.empty() && !IsURLPath(SkipVYNPrefix(path.c_str())); }

// Writes the whole block; false when the write fails or falls short (a
// read-only package entry takes nothing).
bool WriteAll(HANDLE file, const void* data, DWORD size) {
  DWORD written = 0;
  return VFSWriteFile(file, data, size, &written) && written == size;
}

}  // namespace

bool SaveBitmapFile(const std::string& path, HBITMAP bitmap, HDC dc) {
  if (!IsFileTarget(path)) return false;
  BITMAP info = {};
  if (!GetObjectA(bitmap, sizeof(info), &info)) return false;
  // The bitmap's own depth: a palette of 2, 16 or 256 colours up to 8 bits.
  const int bits = info.bmPlanes * info.bmBitsPixel;
  const int infoSize = BitmapInfoSizeForBits(bits);
  const DWORD paletteBytes = static_cast<DWORD>(infoSize) - sizeof(BITMAPINFOHEADER);
  std::vector<BYTE> infoBlock(static_cast<size_t>(infoSize), 0);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(infoBlock.data());
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = info.bmWidth;
  header->biHeight = info.bmHeight;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(bits);
  header->biCompression = BI_RGB;
  DWORD stride = ((static_cast<DWORD>(info.bmWidth) * static_cast<DWORD>(bits) + 31) / 32) * 4;
  header->biSizeImage = stride * static_cast<DWORD>(info.bmHeight);
  std::vector<BYTE> pixels(header->biSizeImage);
  ScopedVFSHandle file(CreateFileExt(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL));
  if (!file.IsValid()) return false;
  bool read = GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(),
                        reinterpret_cast<BITMAPINFO*>(infoBlock.data()), DIB_RGB_COLORS) != 0;
  BITMAPFILEHEADER fileHeader = {};
  fileHeader.bfType = 0x4D42;  // "BM"
  fileHeader.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + paletteBytes;
  fileHeader.bfSize = fileHeader.bfOffBits + header->biSizeImage;
  bool written = WriteAll(file.Get(), &fileHeader, sizeof(fileHeader)) &&
                 WriteAll(file.Get(), infoBlock.data(), static_cast<DWORD>(infoBlock.size())) &&
                 WriteAll(file.Get(), pixels.data(), header->biSizeImage);
  return read && written;
}

LONG TakeScreenshotToFile(const std::string& path) {
  // Refused before the user picks anything.
  if (!IsFileTarget(path)) return 2;
  ScopedGdiObject picture(SKINTakeScreenShot());
  if (!picture.IsValid()) return 303;
  ScopedWindowDC screen(nullptr);
  return SaveBitmapFile(path, static_cast<HBITMAP>(picture.get()), screen.get()) ? 0 : 2;
}
