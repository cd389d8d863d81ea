// Text widths for the page engine's GDI drawing, as the browsers lay text
// out.
//
// GDI measures a font at its size with the font's hinting, which rounds every
// glyph's advance to whole pixels: a word at 9 px comes out a few per cent
// wider than the browsers lay it out, and GDI does not kern. Here a face's
// advances and kerning pairs are read once, in the face's design units (from
// a font made at the face's em size, where a unit is a pixel and hinting
// moves nothing), and a text's width at any size is the sum of its glyphs'
// advances and kerning scaled to that size and rounded once at the end, as
// chromium adds them. Drawing places each glyph at its cumulative position
// rounded to the pixel, so that a word drawn spans the width it was measured.
//
// A text with a character the face lacks (or a control character, a
// surrogate pair) is left to GDI, which measures and draws it with its own
// fallbacks. The faces are read once for the process (Shared); their calls
// are serialised, so any thread may make them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/locks.h"
#include "runtime/scoped_handle.h"

namespace stand_in {

class TextFaces {
 public:
  // A face at every size: its advances in design units, read 256 characters
  // at a time as they are first met, and its kerning pairs.
  struct Face {
    ScopedGdiObject design;  // the font at the em size
    int em = 0;
    bool fixedPitch = false;  // every letter in a cell of one width: neither kerned nor joined
    std::vector<std::unique_ptr<int32_t[]>> blocks;  // by character / 256; -1: missing
    bool kerningRead = false;
    std::unordered_map<uint32_t, int> kerning;  // (first << 16 | second) -> units
  };

  // The faces every page of the process measures with: each read once, on
  // first use. Never destroyed.
  static TextFaces& Shared();

  // dc: a memory DC the faces are selected into while they are read; the
  // caller owns it and keeps it for the life of this object.
  explicit TextFaces(HDC dc);
  TextFaces(const TextFaces&) = delete;
  TextFaces& operator=(const TextFaces&) = delete;

  // The first family of a CSS font-family list that the system has, as the
  // browsers take it, where a generic family comes before it: "serif" and
  // "monospace" the first face of their kind the system has, "sans-serif"
  // and "system-ui" `fallback`. A list none of whose families the system
  // has and that names no generic one takes its first family as written
  // (GDI maps it to a face of its choice); a list without a family takes
  // `fallback`.
  std::wstring PickFamily(const char* list, const std::wstring& fallback);

  // The face of the fonts made from `font` at any size (the size,
  // underline and strike-out do not matter), or null where its advances
  // cannot be read unscaled (a bitmap font). Lives as long as this object.
  Face* FaceOf(const LOGFONTW& font);

  // The width in pixels of `text` (length characters) set in `face` at
  // `size` pixels to the em (a fraction too), kerned, with the ligatures the browsers set
  // ("fi", "ffl"...) where the face has them. With `dx` and `shown`, what to
  // draw: the characters (a ligature in the place of the letters it joins)
  // and each one's advance to the next one's pixel (ExtTextOut's spacing),
  // adding up to the width; with `exact`, the width unrounded. False where
  // the face lacks a character of the text (nothing is measured then).
  bool Measure(Face* face, double size, const wchar_t* text, size_t length, int* width, std::vector<int>* dx,
               std::wstring* shown, double* exact = nullptr);

 private:
  // The family's name as the system spells it, or empty where the system
  // lacks it.
  std::wstring Installed(const std::wstring& family);
  int32_t Advance(Face* face, wchar_t c);  // -1: missing
  const int32_t* Block(Face* face, unsigned block);
  wchar_t Ligature(Face* face, const wchar_t* text, size_t length, size_t* taken);
  int Kerning(Face* face, wchar_t first, wchar_t second);

  HDC dc_;
  CriticalSection lock_;
  std::map<std::string, std::unique_ptr<Face>> faces_;  // by the LOGFONT bytes that make a face
  std::map<std::wstring, std::wstring> installed_;      // by family name in lower case
};

}  // namespace stand_in
