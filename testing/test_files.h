// Files for tests: whole-file writes and reads through the system's file
// functions, for fixtures that tests make in the temporary folder.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/scoped_handle.h"

// Writes the bytes to a new file (replacing one), closed before it returns;
// true when all were written. A fixture that cannot be written fails its
// test here, at its cause, rather than later as a file the program under
// test finds missing or short.
inline bool WriteTestFile(const std::string& path, const void* data, size_t size) {
  bool whole = false;
  {
    ScopedHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    whole = file && (size == 0 || WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr)) &&
            written == size;
  }
  if (!whole) ADD_FAILURE() << "the test could not write " << path << " (error " << GetLastError() << ")";
  return whole;
}

inline bool WriteTestFile(const std::string& path, const std::string& bytes) {
  return WriteTestFile(path, bytes.data(), bytes.size());
}

// Reads a whole file; false when it cannot be opened or read.
inline bool ReadTestFile(const std::string& path, std::string* bytes) {
  ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr));
  if (!file) return false;
  DWORD size = GetFileSize(file.get(), nullptr);
  bytes->assign(size, '\0');
  DWORD read = 0;
  BOOL ok = size == 0 || ReadFile(file.get(), &(*bytes)[0], size, &read, nullptr);
  return ok && read == size;
}

// Writes a bottom-up 24-bit BMP file of the size, each pixel the colour the
// function gives for (x, y) counted from the top-left; true when written.
inline bool WriteTestBitmap(const std::string& path, LONG width, LONG height,
                            const std::function<COLORREF(LONG x, LONG y)>& color) {
  const DWORD row = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  const DWORD offset = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  std::string bytes(offset + row * height, '\0');
  BITMAPFILEHEADER* file = reinterpret_cast<BITMAPFILEHEADER*>(&bytes[0]);
  file->bfType = 0x4D42;
  file->bfSize = static_cast<DWORD>(bytes.size());
  file->bfOffBits = offset;
  BITMAPINFOHEADER* info = reinterpret_cast<BITMAPINFOHEADER*>(&bytes[sizeof(BITMAPFILEHEADER)]);
  info->biSize = sizeof(BITMAPINFOHEADER);
  info->biWidth = width;
  info->biHeight = height;
  info->biPlanes = 1;
  info->biBitCount = 24;
  BYTE* pixels = reinterpret_cast<BYTE*>(&bytes[offset]);
  for (LONG y = 0; y < height; ++y) {
    for (LONG x = 0; x < width; ++x) {
      COLORREF c = color(x, height - 1 - y);
      BYTE* p = pixels + y * row + x * 3;
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  }
  return WriteTestFile(path, bytes);
}
