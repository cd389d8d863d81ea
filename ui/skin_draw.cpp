// Drawing helpers of the skins: brushes, memory DCs, bitmaps, alpha
// regions, GDI+ rounded rectangles, packed DIBs.
#include "ui/skin_draw.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>
#include <vector>

#include "runtime/heap.h"

namespace gp = Gdiplus::DllExports;

namespace {

// Largest side accepted for images decoded from outside data.
constexpr LONG kMaxImageSide = 16384;

// A null DC answers false, so callers may ask without checking their DC first. The answer concerns
// the bitmap selected at this moment; selecting another one can change it.
bool SelectedBitmapIsDIB32(HDC dc) {
  if (!dc) return false;
  HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  return bitmap && SkinIsDIB32(bitmap);
}

// Skin colours may be written without an alpha byte, which GDI+ would draw fully transparent.
// 0x00102030 therefore becomes 0xFF102030, while 0 stays 0 and still means no colour.
Gdiplus::ARGB ToGdipColor(DWORD color) {
  if ((color >> 24) == 0 && (color & 0xFFFFFF) != 0) color |= 0xFF000000;
  return color;
}

}  // namespace

SkinGdipPath::~SkinGdipPath() {
  if (path) gp::GdipDeletePath(static_cast<Gdiplus::GpPath*>(path));
  path = nullptr;
}

// Scales each channel by alpha/255, rounding down, and puts alpha in the top byte; the alpha
// already in the colour is ignored. 0x80FF0000 with alpha 128 gives 0x80800000, the premultiplied
// form that AlphaBlend expects.
DWORD SKINPremultiplyColor(DWORD color, BYTE alpha) {
  DWORD r = ((color >> 16) & 0xFF) * alpha / 255;
  DWORD g = ((color >> 8) & 0xFF) * alpha / 255;
  DWORD b = (color & 0xFF) * alpha / 255;
  return (static_cast<DWORD>(alpha) << 24) | (r << 16) | (g << 8) | b;
}

void FillSolidRect(HDC dc, const RECT& box, COLORREF color) {
  ScopedGdiObject brush(CreateSolidBrush(color));
  FillRect(dc, &box, static_cast<HBRUSH>(brush.get()));
}

// Colour 0 gives the stock null brush, which paints nothing. Any other result is a new GDI object
// that the caller must delete.
HBRUSH SKINCreateBrush(HDC dc, DWORD color) {
  if (color == 0) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  BYTE alpha = static_cast<BYTE>(color >> 24);
  // A solid GDI brush carries no alpha, so it would leave the alpha byte of a 32-bit DIB at 0. A
  // one-pixel DIB pattern writes all four bytes as given.
  if (alpha != 0 || SelectedBitmapIsDIB32(dc)) {
    struct {
      BITMAPINFOHEADER header;
      DWORD pixel;
    } pattern = {};
    // CreateDIBPatternBrushPt wants a packed DIB, so the pixel must follow the header directly, as
    // it does in this struct.
    pattern.header.biSize = sizeof(BITMAPINFOHEADER);
    pattern.header.biWidth = 1;
    pattern.header.biHeight = 1;
    pattern.header.biPlanes = 1;
    pattern.header.biBitCount = 32;
    pattern.header.biCompression = BI_RGB;
    pattern.pixel = SKINPremultiplyColor(color, alpha);
    return CreateDIBPatternBrushPt(&pattern, DIB_RGB_COLORS);
  }
  return CreateSolidBrush(SkinColorToColorRef(color));
}

// Colour 0 leaves the DC's text colour as it was. The value returned is the colour passed in, not
// the previous one, so it can't be used to restore the DC.
DWORD SKINSetTextColor(DWORD color, HDC dc) {
  if (color) SetTextColor(dc, SkinColorToColorRef(color));
  return color;
}

DWORD SKINSetBkColor(DWORD color, HDC dc) {
  if (color) SetBkColor(dc, SkinColorToColorRef(color));
  return color;
}

// The order matters: GDI won't delete a bitmap while it is selected into a DC, so the old object
// goes back first and the bitmap is deleted last. Clearing the members keeps a later call from
// deleting the bitmap twice.
void SkinMemoryDC::Free() {
  if (dc && oldObject) SelectObject(dc, oldObject);
  DeleteOwnedDC(dc);
  ScopedGdiObject ownBitmap(std::exchange(bitmap, nullptr));
  oldObject = nullptr;
}

// Changes the caller's region in place. Parts left of or above the origin are cut off too, since
// the limit starts at 0,0.
void SkinClipRegionToSize(HRGN region, LONG width, LONG height) {
  ScopedGdiObject limit(CreateRectRgn(0, 0, width, height));
  CombineRgn(region, region, static_cast<HRGN>(limit.get()), RGN_AND);
}

// Whatever the record held is released first, so after a failure it holds no old drawing surface.
// On success the record owns both the DC and the bitmap, and the DC returned is only borrowed from
// it.
HDC SKINCreateMemoryDC(HDC dc, SkinMemoryDC* out, LONG width, LONG height, const RECT* source,
                       HBITMAP model) {
  if (!out) return nullptr;
  out->Free();
  if (width <= 0 || height <= 0) return nullptr;
  // The bitmap is made from the caller's DC, not from the new memory DC: a fresh memory DC holds a
  // monochrome bitmap, and a bitmap compatible with it would be monochrome too. The scoped holder
  // deletes it if creating the DC fails.
  ScopedGdiObject bitmap(model ? SKINCreateBitmapLike(height, dc, model, width)
                               : SKINCreateCompatibleBitmap(height, dc, width));
  if (!bitmap) return nullptr;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return nullptr;
  out->dc = memory;
  out->bitmap = static_cast<HBITMAP>(bitmap.release());
  out->oldObject = SelectObject(memory, out->bitmap);
  SetRect(&out->size, 0, 0, width, height);
  // With a source rectangle, its pixels are copied unscaled to 0,0, so the surface starts as a
  // picture of what lies there. Without one, the new bitmap's contents are not initialised here.
  if (source) {
    out->source = *source;
    BitBlt(memory, 0, 0, source->right - source->left, source->bottom - source->top, dc,
           source->left, source->top, SRCCOPY);
  } else {
    out->source = out->size;
  }
  return memory;
}

HBITMAP SKINCreateCompatibleBitmap(LONG height, HDC dc, LONG width) {
  if (height <= 0 || width <= 0) return nullptr;
  if (dc) return CreateCompatibleBitmap(dc, width, height);
  // The temporary DC lives until the end of the full expression, so it is still valid during the
  // call.
  return CreateCompatibleBitmap(ScopedWindowDC(nullptr).get(), width, height);
}

// The side limit keeps the pixel data within 16384 * 16384 * 4 bytes, or 1 GiB, which fits a LONG.
// The positive height makes the rows bottom-up. The pixels belong to the bitmap and are gone once
// it is deleted.
HBITMAP SKINCreateDIBSection32(HDC dc, LONG width, LONG height, void** bits) {
  if (bits) *bits = nullptr;
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return nullptr;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (bits) *bits = pixels;
  return bitmap;
}

// Tells DIB sections from device bitmaps by the size GetObject answers: only a DIB section fills
// the whole DIBSECTION. The optional output is written only when the answer is true.
bool SkinIsDIB32(HGDIOBJ bitmap, DIBSECTION* section) {
  if (!bitmap || GetObjectType(bitmap) != OBJ_BITMAP) return false;
  DIBSECTION dib = {};
  if (GetObjectA(bitmap, sizeof(dib), &dib) != sizeof(dib)) return false;
  if (dib.dsBm.bmBitsPixel != 32 || !dib.dsBm.bmBits) return false;
  if (section) *section = dib;
  return true;
}

// Maps a row counted from the top to its place in memory. A positive header height means bottom-up
// storage, so in a bitmap 3 high, y 0 is the stored row 2. y is not checked and must lie in 0 to
// height - 1.
uint32_t* SkinDIBRow(const DIBSECTION& section, LONG y) {
  LONG height = section.dsBm.bmHeight;
  LONG row = section.dsBmih.biHeight > 0 ? height - 1 - y : y;
  return reinterpret_cast<uint32_t*>(static_cast<BYTE*>(section.dsBm.bmBits) +
                                     static_cast<size_t>(row) * section.dsBm.bmWidthBytes);
}

// Only the model's kind is taken over, not its size or pixels: a 32-bit DIB section yields another
// one, and any other model yields a bitmap compatible with the DC or, without a DC, with the
// default one.
HBITMAP SKINCreateBitmapLike(LONG height, HDC dc, HBITMAP model, LONG width) {
  if (!model || width <= 0 || height <= 0) return nullptr;
  if (SkinIsDIB32(model)) return SKINCreateDIBSection32(dc, width, height);
  if (dc) return CreateCompatibleBitmap(dc, width, height);
  return SKINCreateCompatibleBitmap(height, nullptr, width);
}

HBITMAP SKINCopyBitmap(HBITMAP bitmap) {
  if (!bitmap || GetObjectType(bitmap) != OBJ_BITMAP) return nullptr;
  // Without this flag CopyImage could turn a DIB section into a device bitmap, and the copy would
  // then fail SkinIsDIB32 and lose direct access to its pixels. The zero sizes keep the original's
  // size.
  UINT flags = SkinIsDIB32(bitmap) ? LR_CREATEDIBSECTION : 0;
  return static_cast<HBITMAP>(CopyImage(bitmap, IMAGE_BITMAP, 0, 0, flags));
}

// Null means that no region could be derived or none is needed, because no pixel in the examined
// area has alpha 0. A wholly transparent area gives an empty region instead. The caller owns the
// region returned.
HRGN SKINCreateRegionFromAlpha(const RECT* limit, HBITMAP bitmap) {
  DIBSECTION dib;
  if (!SkinIsDIB32(bitmap, &dib)) return nullptr;
  LONG width = dib.dsBm.bmWidth;
  LONG height = dib.dsBm.bmHeight;
  // Only the limit's size counts, not its position; the scan always starts at the bitmap's top
  // left corner.
  if (limit) {
    width = std::min<LONG>(width, limit->right - limit->left);
    height = std::min<LONG>(height, limit->bottom - limit->top);
  }
  if (width <= 0 || height <= 0) return nullptr;
  // Opaque runs of each row, as region rectangles.
  std::vector<RECT> runs;
  bool anyTransparent = false;
  // Each row is cut into runs of non-zero alpha. Alphas 0, 255, 9, 0, 255 in row 2 give the
  // rectangles 1,2,3,3 and 4,2,5,3, with right and bottom exclusive. Partly transparent pixels
  // count as inside.
  for (LONG y = 0; y < height; ++y) {
    const uint32_t* row = SkinDIBRow(dib, y);
    LONG x = 0;
    while (x < width) {
      if ((row[x] >> 24) == 0) {
        anyTransparent = true;
        ++x;
        continue;
      }
      LONG start = x;
      while (x < width && (row[x] >> 24) != 0) ++x;
      runs.push_back(RECT{start, y, x, y + 1});
    }
  }
  if (!anyTransparent) return nullptr;
  // ExtCreateRegion takes one block: the header, then the rectangles. Building it in one go avoids
  // a CombineRgn call for each run.
  size_t bytes = sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT);
  std::vector<BYTE> data(bytes);
  RGNDATA* region = reinterpret_cast<RGNDATA*>(data.data());
  region->rdh.dwSize = sizeof(RGNDATAHEADER);
  region->rdh.iType = RDH_RECTANGLES;
  region->rdh.nCount = static_cast<DWORD>(runs.size());
  region->rdh.nRgnSize = static_cast<DWORD>(runs.size() * sizeof(RECT));
  SetRect(&region->rdh.rcBound, 0, 0, width, height);
  if (!runs.empty()) memcpy(region->Buffer, runs.data(), runs.size() * sizeof(RECT));
  HRGN result = ExtCreateRegion(nullptr, static_cast<DWORD>(bytes), region);
  // An empty region stands in for a failure here, because null would tell the caller that nothing
  // is transparent.
  if (!result) result = CreateRectRgn(0, 0, 0, 0);
  return result;
}

// The corner values are arc diameters, in the order top left, top right, bottom right, bottom
// left. The path object is created on first use and emptied on each later call, so one
// SkinGdipPath can serve several shapes. The result is 1 once the path object exists, even if a
// later step fails; such a failure is left in its status.
int SKINAddRoundRectPath(LONG x, SkinGdipPath* path, LONG y, LONG width, LONG height,
                         const LONG corners[4]) {
  if (!path) return 0;
  if (!path->path) {
    Gdiplus::GpPath* created = nullptr;
    int status = gp::GdipCreatePath(Gdiplus::FillModeAlternate, &created);
    if (status) {
      path->status = status;
      return 0;
    }
    path->path = created;
  }
  auto* p = static_cast<Gdiplus::GpPath*>(path->path);
  auto keep = [path](int status) {
    if (status) path->status = status;
  };
  keep(gp::GdipResetPath(p));
  if (!corners[0] && !corners[1] && !corners[2] && !corners[3]) {
    // GDI+ outlines include their end coordinate, hence the minus 1: a width of 10 from x 0 runs
    // from 0 to 9. The arcs below subtract 1 for the same reason.
    keep(gp::GdipAddPathRectangleI(p, x, y, width - 1, height - 1));
  } else {
    LONG d[4];
    // GDI+ rejects an arc of size zero, so a square corner among round ones becomes an arc of
    // diameter 1.
    for (int i = 0; i < 4; ++i) d[i] = corners[i] ? corners[i] : 1;
    // The arcs run clockwise, and GDI+ joins each to the one before with a straight line; closing
    // the figure adds the left side. With x 0, width 100 and a diameter of 10, the top right arc
    // spans 89 to 99.
    keep(gp::GdipAddPathArcI(p, x, y, d[0], d[0], 180, 90));
    keep(gp::GdipAddPathArcI(p, x + width - d[1] - 1, y, d[1], d[1], 270, 90));
    keep(gp::GdipAddPathArcI(p, x + width - d[2] - 1, y + height - d[2] - 1, d[2], d[2], 0, 90));
    keep(gp::GdipAddPathArcI(p, x, y + height - d[3] - 1, d[3], d[3], 90, 90));
    keep(gp::GdipClosePathFigure(p));
  }
  return 1;
}

// Works in two modes. With kRoundRectRegion nothing is painted and the shape comes back as a
// region the caller owns; otherwise it is painted and the result is null even on success.
HRGN SKINDrawRoundRect(HDC dc, LONG x, LONG y, LONG width, LONG height, const LONG corners[4],
                       LONG penWidth, const SkinColorRecord* line, const SkinColorRecord* fill,
                       DWORD flags) {
  Gdiplus::GpGraphics* graphics = nullptr;
  if (!dc || gp::GdipCreateFromHDC(dc, &graphics) != Gdiplus::Ok) return nullptr;
  Gdiplus::GraphicsState state = 0;
  gp::GdipSaveGraphics(graphics, &state);
  if (!(flags & kRoundRectNoAntiAlias)) {
    gp::GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeAntiAlias);
  }
  if (!(flags & kRoundRectNoHighQuality)) {
    gp::GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQuality);
  }
  gp::GdipSetPageUnit(graphics, Gdiplus::UnitPixel);
  // A centred pen spreads half its width to each side of the path, so the box shrinks to keep the
  // line inside. A pen of 3 moves the origin by 1 and takes 3 off each side; for a pen of 1 the
  // added 1 cancels the loss and the box stays as it was.
  if (!(flags & kRoundRectNoInset)) {
    x += penWidth / 2;
    y += penWidth / 2;
    width -= penWidth;
    height -= penWidth;
    if (penWidth == 1) {
      width += 1;
      height += 1;
    }
  }
  // Moves the left and top edges out by one pixel while right and bottom stay: x 0 and width 10
  // become x -1 and width 11, which still ends at 10.
  if (flags & kRoundRectRegion) {
    x -= 1;
    y -= 1;
    width += 1;
    height += 1;
  }
  HRGN result = nullptr;
  SkinGdipPath path;
  if (SKINAddRoundRectPath(x, &path, y, width, height, corners)) {
    auto* p = static_cast<Gdiplus::GpPath*>(path.path);
    if (flags & kRoundRectRegion) {
      Gdiplus::GpRegion* region = nullptr;
      if (gp::GdipCreateRegionPath(p, &region) == Gdiplus::Ok) {
        gp::GdipGetRegionHRgn(region, graphics, &result);
        gp::GdipDeleteRegion(region);
      }
    } else {
      // The fill comes before the line so that the line stays visible on top of it. A missing
      // record or a colour of 0 skips that part.
      if (fill && fill->color) {
        Gdiplus::GpSolidFill* brush = nullptr;
        if (gp::GdipCreateSolidFill(ToGdipColor(fill->color), &brush) == Gdiplus::Ok) {
          gp::GdipFillPath(graphics, brush, p);
          gp::GdipDeleteBrush(brush);
        }
      }
      if (penWidth > 0 && line && line->color) {
        Gdiplus::GpPen* pen = nullptr;
        if (gp::GdipCreatePen1(ToGdipColor(line->color), static_cast<Gdiplus::REAL>(penWidth),
                               Gdiplus::UnitPixel, &pen) == Gdiplus::Ok) {
          // When the box was not shrunk for the pen, an inset pen keeps the line within the path
          // instead.
          gp::GdipSetPenMode(pen, (flags & kRoundRectNoInset) ? Gdiplus::PenAlignmentInset
                                                              : Gdiplus::PenAlignmentCenter);
          gp::GdipDrawPath(graphics, pen, p);
          gp::GdipDeletePen(pen);
        }
      }
    }
  }
  gp::GdipRestoreGraphics(graphics, state);
  gp::GdipDeleteGraphics(graphics);
  return result;
}

// Versions 6.0 to 6.2 get Segoe UI. Everything not listed falls to Arial, including 5.2, 6.3 and
// 10.0.
const char* SkinDefaultFontFaceFor(DWORD major, DWORD minor) {
  if (major == 5 && minor == 1) return "Tahoma";
  if (major == 6 && minor <= 2) return "Segoe UI";
  return "Arial";
}

const char* SKINGetDefaultFontFace() {
  OSVERSIONINFOA version = {};
  // GetVersionExA fails unless the structure's size is set beforehand. Windows 8.1 and later
  // report 6.2 to a program whose manifest doesn't name them, and such a program gets Segoe UI
  // here.
  version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&version)) return "Arial";
#pragma GCC diagnostic pop
  return SkinDefaultFontFaceFor(version.dwMajorVersion, version.dwMinorVersion);
}

// A zero or negative width or height counts as empty; the position doesn't affect this.
bool IsBoxEmpty(LONG x, LONG y, LONG width, LONG height) {
  RECT box = {x, y, x + width, y + height};
  return IsRectEmpty(&box) != 0;
}

// Missing or empty fields are 0: "1,,3" gives 1, 0, 3, 0, and null text gives four zeros. Text
// after the fourth number is ignored. The result is 0 only when there is no output array.
int ParseIntQuad(LONG out[4], const char* text) {
  if (!out) return 0;
  for (int i = 0; i < 4; ++i) out[i] = 0;
  const char* p = text;
  for (int i = 0; i < 4 && p && *p; ++i) {
    out[i] = atoi(p);
    p = strchr(p, ',');
    if (p) ++p;
  }
  return 1;
}

DWORD SetBitFlag(int bit, DWORD word, BOOL on) {
  // Masking the bit number keeps the shift within the word's 32 bits, so bit 33 acts on bit 1.
  DWORD mask = 1u << (bit & 31);
  return on ? (word | mask) : (word & ~mask);
}

wchar_t* WcsCopyN(const wchar_t* source, wchar_t* destination, size_t count) {
  if (!destination) return nullptr;
  if (!source) {
    memset(destination, 0, count);
    return destination;
  }
  size_t n = std::min(count, wcslen(source) + 1);
  wmemcpy(destination, source, n);
  destination[n] = 0;
  return destination;
}

// Works in place, as the text can only keep its length or shrink. A replacement of 0 removes the
// character: taking '-' out of "a-b" leaves "ab".
wchar_t* WcsReplaceChar(wchar_t character, wchar_t replacement, wchar_t* text) {
  if (!text) return text;
  wchar_t* out = text;
  for (wchar_t* in = text; *in; ++in) {
    if (*in == character) {
      if (replacement) *out++ = replacement;
    } else {
      *out++ = *in;
    }
  }
  *out = 0;
  return text;
}

// Works in place, and each pair outside quotes becomes one dash, so "a---b" becomes "a--b" and not
// "a-b". Dashes between double quotes are kept.
wchar_t* WcsCollapseDoubleDash(wchar_t* text) {
  if (!text) return text;
  bool quoted = false;
  wchar_t* out = text;
  for (wchar_t* in = text; *in; ++in) {
    // A quote after a backslash doesn't open or close a quoted part. Looking back at the source is
    // valid although the text is being rewritten, since the write position never overtakes the
    // read position.
    if (*in == L'"' && (in == text || in[-1] != L'\\')) quoted = !quoted;
    if (!quoted && in[0] == L'-' && in[1] == L'-') {
      *out++ = L'-';
      ++in;
      continue;
    }
    *out++ = *in;
  }
  *out = 0;
  return text;
}

// --- Packed DIBs ---

DWORD DIBGetColorCount(const void* header) {
  // Answers the number of colour table entries after the header; a 4-bit image without an explicit
  // count has 16. An info header's own count wins at any depth, so a true-colour image may have a
  // table too. A core header has no such field and is told apart by its size.
  if (!header) return 0;
  DWORD size = *static_cast<const DWORD*>(header);
  if (size == sizeof(BITMAPCOREHEADER)) {
    WORD bits = static_cast<const BITMAPCOREHEADER*>(header)->bcBitCount;
    return bits <= 8 ? (1u << bits) : 0;
  }
  const BITMAPINFOHEADER* info = static_cast<const BITMAPINFOHEADER*>(header);
  if (info->biClrUsed) return info->biClrUsed;
  return info->biBitCount <= 8 ? (1u << info->biBitCount) : 0;
}

// The distance in bytes from the end of the header to the pixels of a packed DIB. A full 8-bit
// table takes 768 bytes after a core header, whose entries have three bytes, and 1024 after an
// info header.
DWORD DIBGetPaletteSize(const void* header) {
  if (!header) return 0;
  DWORD size = *static_cast<const DWORD*>(header);
  if (size == sizeof(BITMAPCOREHEADER)) return DIBGetColorCount(header) * sizeof(RGBTRIPLE);
  const BITMAPINFOHEADER* info = static_cast<const BITMAPINFOHEADER*>(header);
  DWORD bytes = DIBGetColorCount(header) * sizeof(RGBQUAD);
  // With BI_BITFIELDS, three DWORD colour masks lie between the info header and the pixels.
  if (info->biCompression == BI_BITFIELDS) bytes += 12;
  return bytes;
}

HPALETTE DIBCreatePaletteFromTable(const RGBQUAD* table, DWORD count) {
  if (!table || count == 0 || count > 256) return nullptr;
  // LOGPALETTE declares just one entry, so this struct repeats its layout with room for 256, the
  // most the count check above lets through.
  struct {
    WORD version;
    WORD entries;
    PALETTEENTRY colors[256];
  } palette = {};
  palette.version = 0x300;
  palette.entries = static_cast<WORD>(count);
  for (DWORD i = 0; i < count; ++i) {
    // The entries are copied by field because RGBQUAD stores blue first and PALETTEENTRY red
    // first.
    palette.colors[i].peRed = table[i].rgbRed;
    palette.colors[i].peGreen = table[i].rgbGreen;
    palette.colors[i].peBlue = table[i].rgbBlue;
    palette.colors[i].peFlags = 0;
  }
  return CreatePalette(reinterpret_cast<LOGPALETTE*>(&palette));
}

// The colours are read directly after a BITMAPINFOHEADER, so the block must begin with one, not
// with a core header. Images above 8 bits get no palette even when they carry a table.
HPALETTE DIBCreatePalette(const BITMAPINFO* info) {
  if (!info) return nullptr;
  DWORD count = DIBGetColorCount(&info->bmiHeader);
  if (count == 0 || info->bmiHeader.biBitCount > 8) return nullptr;
  return DIBCreatePaletteFromTable(info->bmiColors, count);
}

// The result is a device bitmap owned by the caller; the DIB's memory is no longer needed
// afterwards.
HBITMAP DIBToBitmap(const BITMAPINFO* info, const void* bits, HPALETTE palette) {
  if (!info || !bits) return nullptr;
  ScopedWindowDC screen(nullptr);
  HPALETTE oldPalette = nullptr;
  // The palette must be selected and realised before the conversion, which maps colours through
  // the DC. It is taken out again below because a palette still selected can't be deleted
  // properly.
  if (palette) {
    oldPalette = SelectPalette(screen.get(), palette, FALSE);
    RealizePalette(screen.get());
  }
  HBITMAP bitmap =
      CreateDIBitmap(screen.get(), &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
  if (oldPalette) SelectPalette(screen.get(), oldPalette, FALSE);
  return bitmap;
}

// Takes a whole bitmap file or a bare packed DIB and rebuilds it in one layout: BITMAPINFOHEADER,
// masks if any, four-byte colour table, pixels. The input is only read. The caller owns the block
// and frees it with GlobalFree; null means the data was refused or memory ran out.
HGLOBAL DIBLoadFromMemory(const void* data, size_t size) {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  if (!bytes || size < sizeof(BITMAPCOREHEADER)) return nullptr;
  size_t headerOffset = 0;
  size_t bitsOffset = 0;
  bool fileHeader = size >= sizeof(BITMAPFILEHEADER) && bytes[0] == 'B' && bytes[1] == 'M';
  if (fileHeader) {
    BITMAPFILEHEADER file;
    memcpy(&file, bytes, sizeof(file));
    headerOffset = sizeof(BITMAPFILEHEADER);
    bitsOffset = file.bfOffBits;
  }
  if (size < headerOffset + sizeof(DWORD)) return nullptr;
  DWORD headerSize;
  // Headers are copied out with memcpy because the data may start at any address, aligned or not.
  memcpy(&headerSize, bytes + headerOffset, sizeof(headerSize));

  BITMAPINFOHEADER header = {};
  size_t tableOffset;
  bool core = false;
  // Only the 40-byte info header and the 12-byte core header are accepted; longer header variants
  // are refused. The core header is widened here so that the rest can work on one type.
  if (headerSize == sizeof(BITMAPINFOHEADER)) {
    if (size < headerOffset + sizeof(header)) return nullptr;
    memcpy(&header, bytes + headerOffset, sizeof(header));
  } else if (headerSize == sizeof(BITMAPCOREHEADER)) {
    BITMAPCOREHEADER old;
    if (size < headerOffset + sizeof(old)) return nullptr;
    memcpy(&old, bytes + headerOffset, sizeof(old));
    core = true;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = old.bcWidth;
    header.biHeight = old.bcHeight;
    header.biPlanes = old.bcPlanes;
    header.biBitCount = old.bcBitCount;
    header.biCompression = BI_RGB;
  } else {
    return nullptr;
  }
  tableOffset = headerOffset + headerSize;
  LONG absHeight = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  if (header.biWidth <= 0 || absHeight <= 0 || header.biWidth > kMaxImageSide ||
      absHeight > kMaxImageSide) {
    return nullptr;
  }
  WORD bitCount = header.biBitCount;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
      bitCount != 32) {
    return nullptr;
  }
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, rounded up to 96, or 12 bytes.
  // The 64-bit arithmetic and the side limit keep the product at 1 GiB or less, so it fits the
  // DWORD below.
  uint64_t stride = (static_cast<uint64_t>(header.biWidth) * bitCount + 31) / 32 * 4;
  uint64_t plainSize = stride * static_cast<uint64_t>(absHeight);
  bool compressed = header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4;
  // The stated image size counts only for run-length data, whose length can't be worked out from
  // the dimensions. Otherwise it is replaced by the computed one.
  if (header.biSizeImage == 0 || !compressed) header.biSizeImage = static_cast<DWORD>(plainSize);
  // Writing out the implied count makes the stored header agree with the full table copied below.
  if (bitCount <= 8 && header.biClrUsed == 0) header.biClrUsed = 1u << bitCount;
  if (header.biClrUsed > 256 && bitCount <= 8) return nullptr;

  DWORD colors = bitCount <= 8 ? header.biClrUsed : 0;
  size_t sourceTable = core ? colors * 3 : colors * 4;
  size_t masks = (!core && header.biCompression == BI_BITFIELDS) ? 12 : 0;
  // The table is counted in the source so that the pixels behind it are found, but it is not
  // copied.
  if (!core && bitCount > 8 && header.biClrUsed && !masks) {
    // A colour table an info header announces for a true-colour image.
    sourceTable = static_cast<size_t>(header.biClrUsed) * 4;
    colors = 0;
  }
  // A file header states where its pixels start, and a gap before them is allowed. In a bare DIB
  // they follow the table directly.
  if (!fileHeader) bitsOffset = tableOffset + masks + sourceTable;
  if (tableOffset + masks + sourceTable > size) return nullptr;
  // Comparing with the bytes left after the offset, rather than adding offset and size, avoids an
  // overflow of the sum.
  if (bitsOffset > size || size - bitsOffset < header.biSizeImage) return nullptr;

  size_t tableBytes = colors * sizeof(RGBQUAD);
  // An 8-bit image of 10 by 10 takes 40 + 1024 + 12 * 10 = 1184 bytes.
  size_t total = sizeof(BITMAPINFOHEADER) + masks + tableBytes + header.biSizeImage;
  HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total);
  if (!global) return nullptr;
  BYTE* out = static_cast<BYTE*>(GlobalLock(global));
  if (!out) {
    GlobalFree(global);
    return nullptr;
  }
  BITMAPINFOHEADER stored = header;
  // The table was dropped for these depths, so the count must go too; otherwise DIBGetPaletteSize
  // would place the pixels too far into the block.
  if (bitCount > 8) stored.biClrUsed = 0;
  memcpy(out, &stored, sizeof(stored));
  BYTE* cursor = out + sizeof(stored);
  if (masks) {
    memcpy(cursor, bytes + tableOffset, masks);
    cursor += masks;
  }
  const BYTE* table = bytes + tableOffset + masks;
  // Core tables hold three bytes per colour and are widened to RGBQUAD with the fourth byte 0;
  // info tables already have four and are copied as they are.
  for (DWORD i = 0; i < colors; ++i) {
    RGBQUAD quad = {};
    if (core) {
      quad.rgbBlue = table[i * 3];
      quad.rgbGreen = table[i * 3 + 1];
      quad.rgbRed = table[i * 3 + 2];
    } else {
      memcpy(&quad, table + i * 4, 4);
    }
    memcpy(cursor, &quad, sizeof(quad));
    cursor += sizeof(quad);
  }
  memcpy(cursor, bytes + bitsOffset, header.biSizeImage);
  GlobalUnlock(global);
  return global;
}
