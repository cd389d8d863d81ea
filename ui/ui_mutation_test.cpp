// Mutation runs of the window layer's readers: definitions texts, skin class
// files (the class readers over the definitions they give), PNG, BMP and
// ICO images, region masks, class files and text-out markup. Seeds in testdata/mutation/;
// scripts/mutation-bench.sh runs a target long.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/mutation_runner.h"
#include "runtime/scoped_handle.h"
#include "ui/mirel_defs.h"
#include "ui/skin.h"
#include "ui/skin_defs.h"
#include "ui/skin_class.h"
#include "ui/skin_image.h"
#include "ui/textout.h"
#include "testing/test_paths.h"

namespace {

const std::string kMutationData = vyncc_testing::TestSourceDir() + "/ui/testdata/mutation";

// Imports in a mutant are looked for beside this (missing) file.
const char kMutantName[] = "C:\\vyncc-mutation\\mutant.def";

// --- Definitions and skin classes ------------------------------------------------

mutation::Verdict ReadDefinitions(const uint8_t* data, size_t size) {
  MirelDefs* store = MirelDefsLoadText(nullptr, kMutantName, reinterpret_cast<const char*>(data), size, nullptr);
  if (!store) return mutation::Verdict::kRefused;
  // What callers then read: sections, typed values, references.
  KeyedList* all = MirelDefsGetSection(store, "", "system", nullptr, TRUE);
  if (all) KeyedList::Delete(all);
  int number = 0;
  POINT pair;
  DWORD color = 0;
  MirelDefsGetInteger(store, "log", "max size", &number, 0);
  MirelDefsGetIntPair(store, "window.main", "position", &pair, POINT{0, 0});
  MirelDefsGetColor(store, "window.main", "color", &color, 0);
  MirelDefsGetPercentage(store, "idioma", "percent", &number, 0);
  char text[64];
  MirelDefsGetText(store, "window.main", "title", text, sizeof(text) - 1, "");
  MirelDefsRelease(store);
  return mutation::Verdict::kAccepted;
}

mutation::Verdict ReadSkinClass(const uint8_t* data, size_t size) {
  MirelDefs* store = MirelDefsLoadText(nullptr, kMutantName, reinterpret_cast<const char*>(data), size, nullptr);
  if (!store) return mutation::Verdict::kRefused;
  LockedSharedPointer<VYNBASESKIN> skin;
  VYNBASESKIN::CreateShared(&skin);
  SKINBindDefinitions(skin.Get(), store);
  MirelDefsRelease(store);
  SKINReadWindowClass(skin.Get());
  SKINSetStateSet(skin.Get(), "ativo");
  RECT rect;
  for (LONG layer = 0; layer < skin->layerCount && layer < kSkinMaxLayers; ++layer) {
    SKINGetLayerRect(layer, skin.Get(), 0, &rect, 0, 640, 480);
    SKINGetLayerStateValue(layer, skin.Get(), 1);
  }
  LockedSharedPointer<VYNBASESKIN> copy;
  VYNBASESKIN::CreateShared(&copy);
  SKINCopySkin(copy.Get(), *skin.Get());
  return mutation::Verdict::kAccepted;
}

// Class files: classes stay registered, so a mutant that repeats a name is
// refused at its define line; only the reading must hold.
mutation::Verdict ReadClassFile(const uint8_t* data, size_t size) {
  if (size == 0) return mutation::Verdict::kRefused;
  int read = MirelClassDefsLoad(nullptr, reinterpret_cast<const char*>(data), size);
  MirelFindClass(nullptr, "#mutdialog", true);
  return read ? mutation::Verdict::kAccepted : mutation::Verdict::kRefused;
}

// Text-out markup, measured and drawn into a small canvas.
mutation::Verdict ReadTextOut(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // the markup is a zero-terminated text
  static ScopedMemoryDC dc(CreateCompatibleDC(nullptr));
  static ScopedGdiObject canvas(CreateCompatibleBitmap(dc.get(), 200, 60));
  static HGDIOBJ selected = SelectObject(dc.get(), canvas.get());
  (void)selected;
  TextOutPaint paint;
  paint.dc = dc.get();
  RECT measured = {0, 0, 200, 60};
  VYNTextOutDraw(nullptr, &paint, text.c_str(), &measured, "DejaVu Sans", 12, 0,
                 kTextOutMeasure | kTextOutWrap);
  TextOutLayout* layout = nullptr;
  RECT rect = {0, 0, 200, 60};
  int drawn = VYNTextOutDraw(&layout, &paint, text.c_str(), &rect, "DejaVu Sans", 12, 0, kTextOutWrap);
  if (layout) {
    layout->HitTest(POINT{20, 10});
    RECT area;
    for (size_t i = 0; i < layout->tokens.size(); ++i) {
      if (layout->tokens[i].run && layout->tokens[i].run->linkId >= 0) {
        layout->MarkLink(layout->tokens[i].run->linkId, 0, &area);
        break;
      }
    }
    VYNTextOutDrawRuns(layout, &paint);
    TextOutLayout::Delete(layout);
  }
  return drawn ? mutation::Verdict::kAccepted : mutation::Verdict::kRefused;
}

// --- Images ------------------------------------------------------------------------

bool BitmapWithinLimits(HBITMAP bitmap) {
  BITMAP info = {};
  if (!GetObjectA(bitmap, sizeof(info), &info)) return false;
  return info.bmWidth > 0 && info.bmWidth <= kSkinMaxImageSide && info.bmHeight > 0 &&
         info.bmHeight <= kSkinMaxImageSide;
}

mutation::Verdict ReadPng(const uint8_t* data, size_t size) {
  LONG hasAlpha = 0;
  ScopedGdiObject bitmap(SKINDecodePNG(&hasAlpha, size, data));
  if (!bitmap.IsValid()) return mutation::Verdict::kRefused;
  return BitmapWithinLimits(static_cast<HBITMAP>(bitmap.get())) ? mutation::Verdict::kAccepted
                                                                 : mutation::Verdict::kForbidden;
}

// The bytes an uncompressed BMP's header promises (file header, info
// header, pixel rows from the bits offset), or 0 when it is compressed or
// the header is not one this check knows.
uint64_t PromisedBmpBytes(const uint8_t* data, size_t size) {
  if (size < 26 || data[0] != 'B' || data[1] != 'M') return 0;
  uint32_t offset, headerSize;
  memcpy(&offset, data + 10, 4);
  memcpy(&headerSize, data + 14, 4);
  int64_t width, height;
  uint32_t bits, compression = 0;
  if (headerSize == 12) {
    uint16_t w, h, b;
    memcpy(&w, data + 18, 2);
    memcpy(&h, data + 20, 2);
    memcpy(&b, data + 24, 2);
    width = w;
    height = h;
    bits = b;
  } else if (headerSize >= 40 && size >= 14 + 40) {
    int32_t w, h;
    uint16_t b;
    memcpy(&w, data + 18, 4);
    memcpy(&h, data + 22, 4);
    memcpy(&b, data + 28, 2);
    memcpy(&compression, data + 30, 4);
    width = w;
    height = h < 0 ? -static_cast<int64_t>(h) : h;
    bits = b;
  } else {
    return 0;
  }
  if (compression != BI_RGB && compression != BI_BITFIELDS) return 0;
  uint64_t stride = (static_cast<uint64_t>(width < 0 ? 0 : width) * bits + 31) / 32 * 4;
  return offset + stride * static_cast<uint64_t>(height);
}

mutation::Verdict ReadBmp(const uint8_t* data, size_t size) {
  MemoryImage reader(data, size);
  ScopedGdiObject bitmap(SKINDecodeBMP(&reader));
  if (!bitmap.IsValid()) return mutation::Verdict::kRefused;
  // Accepted pixels must have been in the file.
  if (!BitmapWithinLimits(static_cast<HBITMAP>(bitmap.get())) || PromisedBmpBytes(data, size) > size) {
    return mutation::Verdict::kForbidden;
  }
  return mutation::Verdict::kAccepted;
}

mutation::Verdict ReadIco(const uint8_t* data, size_t size) {
  MemoryImage reader(data, size);
  HICON icon = SKINDecodeICO(&reader, 16);
  MemoryImage cursorReader(data, size);
  SKINDecodeCursor(&cursorReader);  // kept and destroyed by its reader
  if (!icon) return mutation::Verdict::kRefused;
  ICONINFO info = {};
  bool sane = GetIconInfo(icon, &info) != 0;
  BITMAP bitmap = {};
  if (sane && info.hbmMask) GetObjectA(info.hbmMask, sizeof(bitmap), &bitmap);
  ScopedGdiObject color(info.hbmColor), mask(info.hbmMask);
  DestroyIcon(icon);
  // An icon entry is at most 256 pixels on a side.
  return sane && bitmap.bmWidth <= 256 ? mutation::Verdict::kAccepted : mutation::Verdict::kForbidden;
}

// Masks are read from files: each mutant is written to one first.
mutation::Verdict ReadMask(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + "vyncc-mutation-" + std::to_string(GetCurrentProcessId()) + ".mask";
  }();
  if (!mutation::WriteWholeFile(path, std::string(reinterpret_cast<const char*>(data), size))) {
    return mutation::Verdict::kRefused;
  }
  LockedSharedPointer<HGDIOBJ> region;
  if (!SKINLoadMaskRegion(path.c_str(), nullptr, &region, nullptr)) return mutation::Verdict::kRefused;
  // The header must be a rectangle list whose count fits the file.
  uint32_t headerSize = 0, type = 0, count = 0;
  if (size >= 12) {
    memcpy(&headerSize, data, 4);
    memcpy(&type, data + 4, 4);
    memcpy(&count, data + 8, 4);
  }
  if (size < 32 || headerSize != 32 || type != RDH_RECTANGLES || 32 + static_cast<uint64_t>(count) * 16 > size) {
    return mutation::Verdict::kForbidden;
  }
  return mutation::Verdict::kAccepted;
}

// --- Targets -------------------------------------------------------------------------

// Skin classes, icons and masks are slower per mutant than the others.
const mutation::Reader kReaders[] = {{"definitions", ReadDefinitions, 3000}, {"skin-class", ReadSkinClass, 1000},
                                     {"png", ReadPng, 3000},                 {"bmp", ReadBmp, 3000},
                                     {"ico", ReadIco, 1000},                 {"mask", ReadMask, 800},
                                     {"class-file", ReadClassFile, 500},     {"textout", ReadTextOut, 300}};

mutation::Target TargetOf(size_t reader) { return mutation::MakeTarget(kMutationData, kReaders[reader]); }

}  // namespace

TEST(UiMutation, SeedsAreAccepted) { EXPECT_EQ(mutation::SeedsNotAccepted(kMutationData, kReaders), ""); }

TEST(UiMutation, Definitions) { EXPECT_TRUE(mutation::RunsClean(TargetOf(0))); }
TEST(UiMutation, SkinClasses) { EXPECT_TRUE(mutation::RunsClean(TargetOf(1))); }
TEST(UiMutation, PngImages) { EXPECT_TRUE(mutation::RunsClean(TargetOf(2))); }
TEST(UiMutation, BmpImages) { EXPECT_TRUE(mutation::RunsClean(TargetOf(3))); }
TEST(UiMutation, IcoImages) { EXPECT_TRUE(mutation::RunsClean(TargetOf(4))); }
TEST(UiMutation, Masks) { EXPECT_TRUE(mutation::RunsClean(TargetOf(5))); }
TEST(UiMutation, ClassFiles) { EXPECT_TRUE(mutation::RunsClean(TargetOf(6))); }
TEST(UiMutation, TextOutMarkup) { EXPECT_TRUE(mutation::RunsClean(TargetOf(7))); }

// Every input that once crashed one of these readers is read again.
TEST(UiMutation, SavedCrashesAreRefusedOrRead) { mutation::ReplaySavedInputs(kMutationData, kReaders); }
