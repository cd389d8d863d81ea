// Small GDI and GDI+ routines shared by skin painting, image loading,
// window regions and control colours.
//
// Colours are 0xAARRGGBB. An alpha byte of 0 means "no alpha" for the GDI
// paths: such a colour is drawn opaque, except on 32-bit DIB surfaces, where
// it is written as a fully transparent pixel. 0 is "none".
//
// Ownership: every handle a function here returns belongs to the caller
// (brushes from SKINCreateBrush included; the stock NULL_BRUSH may be
// deleted harmlessly). The GDI+ routines need GDI+ started by the process;
// without it they draw nothing and return 0. Any thread may call these on
// its own DCs.
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/scoped_handle.h"

// GDI+ path handle, kept opaque here.
struct SkinGdipPath {
  void* path = nullptr;  // GpPath*
  int status = 0;        // last nonzero GDI+ status
  ~SkinGdipPath();
};

// A colour for SKINDrawRoundRect: kind 1 and the colour, then zeros.
struct SkinColorRecord {
  LONG kind = 1;
  DWORD color = 0;
  LONG reserved[3] = {};
};

// SKINDrawRoundRect flags.
constexpr DWORD kRoundRectRegion = 1;
constexpr DWORD kRoundRectNoInset = 2;
constexpr DWORD kRoundRectNoAntiAlias = 4;
constexpr DWORD kRoundRectNoHighQuality = 8;

// Brush of a colour: 0 gives the stock NULL_BRUSH; a colour with alpha, or
// any colour on a DC whose selected bitmap is a 32-bit DIB section, gives a
// one-pixel premultiplied pattern brush; otherwise a solid brush.
HBRUSH SKINCreateBrush(HDC dc, DWORD color);
// (R * a / 255, G * a / 255, B * a / 255) with alpha byte a.
DWORD SKINPremultiplyColor(DWORD color, BYTE alpha);
// SetTextColor / SetBkColor of the RGB when the colour is not 0.
DWORD SKINSetTextColor(DWORD color, HDC dc);
DWORD SKINSetBkColor(DWORD color, HDC dc);
// The GDI COLORREF of a 0xAARRGGBB colour.
inline COLORREF SkinColorToColorRef(DWORD color) {
  return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}
// Fills the rectangle with a solid brush of the colour.
void FillSolidRect(HDC dc, const RECT& box, COLORREF color);
inline LONG RectWidth(const RECT& r) { return r.right - r.left; }
inline LONG RectHeight(const RECT& r) { return r.bottom - r.top; }

// A memory DC holding a bitmap of its own. Owns the DC and the bitmap:
// Free (also run by the destructor) selects the old object back and deletes
// both.
struct SkinMemoryDC {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldObject = nullptr;
  RECT source = {};
  RECT size = {};

  SkinMemoryDC() = default;
  ~SkinMemoryDC() { Free(); }
  SkinMemoryDC(const SkinMemoryDC&) = delete;
  SkinMemoryDC& operator=(const SkinMemoryDC&) = delete;
  void Free();
};

// Cuts a region down to the rectangle (0, 0)-(width, height).
void SkinClipRegionToSize(HRGN region, LONG width, LONG height);

// A DC compatible with dc holding a new width x height bitmap (made like
// the model when given, else compatible); with a source rectangle, that
// part of dc is copied to (0, 0). The memory DC, or null.
HDC SKINCreateMemoryDC(HDC dc, SkinMemoryDC* out, LONG width, LONG height, const RECT* source,
                       HBITMAP model);

HBITMAP SKINCreateCompatibleBitmap(LONG height, HDC dc, LONG width);
// A 32-bit DIB section when the model is one with bits, else a compatible
// bitmap. Null for no model or an empty size.
HBITMAP SKINCreateBitmapLike(LONG height, HDC dc, HBITMAP model, LONG width);
// Bottom-up 32-bit BI_RGB DIB section; *bits (optional) gets its pixels.
HBITMAP SKINCreateDIBSection32(HDC dc, LONG width, LONG height, void** bits = nullptr);
// CopyImage of a bitmap (a DIB section stays one). Null for non-bitmaps.
HBITMAP SKINCopyBitmap(HBITMAP bitmap);
// True when the bitmap is a 32-bit DIB section with bits; fills the
// section's description when asked.
bool SkinIsDIB32(HGDIOBJ bitmap, DIBSECTION* section = nullptr);
// Address of picture row y (0 the top row) of a 32-bit DIB section.
uint32_t* SkinDIBRow(const DIBSECTION& section, LONG y);

// Region of the bitmap's pixels whose alpha byte is not 0 (size limited by
// the rectangle's); null when the bitmap has no bits or no pixel is
// transparent.
HRGN SKINCreateRegionFromAlpha(const RECT* limit, HBITMAP bitmap);

// Rounded-rectangle path (corner diameters top-left, top-right,
// bottom-right, bottom-left).
int SKINAddRoundRectPath(LONG x, SkinGdipPath* path, LONG y, LONG width, LONG height,
                         const LONG corners[4]);
// Draws (fill, then a pen of penWidth) or, in region mode, makes a rounded
// rectangle. The region (caller owns it) in region mode, else null.
HRGN SKINDrawRoundRect(HDC dc, LONG x, LONG y, LONG width, LONG height, const LONG corners[4],
                       LONG penWidth, const SkinColorRecord* line, const SkinColorRecord* fill,
                       DWORD flags);

// "Tahoma" on NT 5.1, "Segoe UI" on NT 6.0 to 6.2, "Arial" otherwise.
const char* SKINGetDefaultFontFace();
const char* SkinDefaultFontFaceFor(DWORD major, DWORD minor);

bool IsBoxEmpty(LONG x, LONG y, LONG width, LONG height);
// Four comma-separated integers (atoi; missing ones 0). 0 for a null output.
int ParseIntQuad(LONG out[4], const char* text);
DWORD SetBitFlag(int bit, DWORD word, BOOL on);
// Copies min(count, length + 1) characters and terminates (the destination
// holds count + 1 characters); a null source zero-fills count bytes.
wchar_t* WcsCopyN(const wchar_t* source, wchar_t* destination, size_t count);
// Replaces every occurrence, or removes them when the replacement is 0.
wchar_t* WcsReplaceChar(wchar_t character, wchar_t replacement, wchar_t* text);
// Outside double quotes each "--" loses one dash.
wchar_t* WcsCollapseDoubleDash(wchar_t* text);

// Packed DIB helpers of the BMP decoder. A packed DIB is an info or core
// header, its colour table and its bits.
DWORD DIBGetColorCount(const void* header);
DWORD DIBGetPaletteSize(const void* header);
HPALETTE DIBCreatePaletteFromTable(const RGBQUAD* table, DWORD count);
HPALETTE DIBCreatePalette(const BITMAPINFO* info);
// A device-dependent bitmap of a packed DIB on the screen DC.
HBITMAP DIBToBitmap(const BITMAPINFO* info, const void* bits, HPALETTE palette);
// Builds a packed DIB (GlobalAlloc, movable) from BMP data with or without
// its file header; null when the data is not a BMP we can read.
HGLOBAL DIBLoadFromMemory(const void* data, size_t size);
