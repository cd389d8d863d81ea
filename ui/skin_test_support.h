// Test support for the skin tests: GDI+ for the test process, a 32-bit
// top-down canvas whose pixels the tests read, fixture paths and skins read
// from class texts.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "package/load_cache.h"
#include "runtime/scoped_handle.h"
#include "testing/resource_growth.h"
#include "testing/test_files.h"
#include "ui/mirel_defs.h"
#include "ui/skin.h"
#include "ui/skin_defs.h"
#include "ui/skin_image.h"
#include "testing/test_paths.h"

// Alerts of images that failed to load, recorded instead of shown.
inline std::vector<std::string>& SkinAlerts() {
  static std::vector<std::string> alerts;
  return alerts;
}

// Starts GDI+ once for the whole test program and records alerts.
class SkinGdiplusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token_, &input, nullptr);
    SkinHostHooks hooks = SKINGetHostHooks();
    hooks.alert = [](void*, const char* title, const char* message) {
      SkinAlerts().push_back(std::string(title) + ": " + message);
    };
    SKINSetHostHooks(hooks);
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

 private:
  ULONG_PTR token_ = 0;
};

// The path of a fixture image. Tests that load fixtures fill the image load
// cache, whose entries expire and come back between runs.
inline std::string SkinFixture(const char* name) {
  AllowResourceGrowth("loads fixture images into the image load cache");
  return vyncc_testing::TestSourceDir() + "/ui/testdata/" + name;
}

// Class keys of a skin with one vector layer, drawn in the back colour
// (and the line colour when given) with the client insets when given, as
// its default state set; further keys follow.
inline std::string OneLayerSkinKeys(const char* back, const char* line = nullptr, const char* clientArea = nullptr,
                                    const std::string& more = std::string()) {
  std::string keys = "\tlayer1\r\n\t\ttype: vector\r\n";
  if (clientArea) keys += std::string("\t\tclient\r\n\t\t\tarea: ") + clientArea + "\r\n";
  keys += std::string("\t\tstate\r\n\t\t\tdefault\r\n\t\t\t\tcolor\r\n\t\t\t\t\tback: ") + back + "\r\n";
  if (line) keys += std::string("\t\t\t\t\tline: ") + line + "\r\n";
  return keys + "\tstateset\r\n\t\tdefault\r\n\t\t\tlayer1\r\n" + more;
}

inline std::vector<BYTE> ReadFixture(const char* name) {
  std::string bytes;
  if (!ReadTestFile(SkinFixture(name), &bytes)) return {};
  return std::vector<BYTE>(bytes.begin(), bytes.end());
}

// A memory DC holding a top-down 32-bit DIB section, cleared to a colour.
class SkinCanvas {
 public:
  SkinCanvas(LONG width, LONG height, uint32_t fill = 0) : width_(width), height_(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_),
                               nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    Fill(fill);
  }
  ~SkinCanvas() {
    SelectObject(dc_, old_);
    DeleteOwnedGdiObject(bitmap_);
    DeleteOwnedDC(dc_);
  }
  void Fill(uint32_t color) {
    GdiFlush();
    for (LONG i = 0; i < width_ * height_; ++i) bits_[i] = color;
  }
  uint32_t At(LONG x, LONG y) const {
    GdiFlush();
    return bits_[y * width_ + x];
  }
  uint32_t Rgb(LONG x, LONG y) const { return At(x, y) & 0xFFFFFF; }
  HDC dc() const { return dc_; }

 private:
  LONG width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
};

// A class text written to a temporary file and read into a new skin.
class SkinFromClass {
 public:
  explicit SkinFromClass(const std::string& body, const char* name = "skin") {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "vyncc_" + name + "_" + std::to_string(GetCurrentProcessId()) +
            ".def";
    EXPECT_TRUE(WriteTestFile(path_, "#class\r\n" + body)) << path_;
    MirelDefs* store = MirelDefsLoad(nullptr, path_.c_str(), 0, nullptr, FALSE);
    EXPECT_NE(store, nullptr);
    VYNBASESKIN::CreateShared(&skin_);
    SKINBindDefinitions(skin_.Get(), store);
    MirelDefsRelease(store);
    SKINReadWindowClass(skin_.Get());
    SKINLoadOverlays(skin_.Get());
  }
  ~SkinFromClass() {
    skin_.Release();
    DeleteFileA(path_.c_str());
  }
  VYNBASESKIN* get() const { return skin_.Get(); }
  VYNBASESKIN* operator->() const { return skin_.Get(); }
  LockedSharedPointer<VYNBASESKIN>& holder() { return skin_; }

 private:
  std::string path_;
  LockedSharedPointer<VYNBASESKIN> skin_;
};

// Drops every load-cache entry (so cached image copies do not count as
// leaks).
inline DWORD FarFutureTicks() { return GetTickCount() + 0x7FFFFFF0u; }
inline void ExpireImageCache() { LoadCacheExpire(FarFutureTicks); }
