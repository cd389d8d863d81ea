// Screen region selection and bitmap files.
#include "script/screenshot.h"

#include <vector>

#include "runtime/scoped_handle.h"
#include "ui/skin_image.h"

namespace {

bool SaveBitmap(const std::string& path, HBITMAP bitmap, HDC screen) {
  BITMAP info = {};
  GetObjectA(bitmap, sizeof(info), &info);
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof(header);
  header.biWidth = info.bmWidth;
  header.biHeight = info.bmHeight;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  DWORD stride = ((static_cast<DWORD>(info.bmWidth) * 3 + 3) / 4) * 4;
  header.biSizeImage = stride * static_cast<DWORD>(info.bmHeight);
  std::vector<BYTE> pixels(header.biSizeImage);
  ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  bool read = GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(),
                        reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS) != 0;
  BITMAPFILEHEADER fileHeader = {};
  fileHeader.bfType = 0x4D42;  // "BM"
  fileHeader.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  fileHeader.bfSize = fileHeader.bfOffBits + header.biSizeImage;
  DWORD written = 0;
  WriteFile(file.get(), &fileHeader, sizeof(fileHeader), &written, nullptr);
  WriteFile(file.get(), &header, sizeof(header), &written, nullptr);
  WriteFile(file.get(), pixels.data(), header.biSizeImage, &written, nullptr);
  return read;
}

}  // namespace

LONG TakeScreenshotToFile(const std::string& path) {
  ScopedGdiObject picture(SKINTakeScreenShot());
  if (!picture.IsValid()) return 303;
  ScopedWindowDC screen(nullptr);
  return SaveBitmap(path, static_cast<HBITMAP>(picture.get()), screen.get()) ? 0 : 2;
}
