// Text widths as the browsers lay text out (see stand_in_text.h).
#include "host/stand_in/stand_in_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <iterator>

#include "host/stand_in/stand_in_dom.h"

namespace stand_in {
namespace {

constexpr unsigned kBlockSize = 256;

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// The faces a generic family may name, the first the system has taken.
const wchar_t* const kSerif[] = {L"Times New Roman", L"Liberation Serif", L"DejaVu Serif"};
const wchar_t* const kMonospace[] = {L"Courier New", L"Liberation Mono", L"DejaVu Sans Mono"};

}  // namespace

TextFaces::TextFaces(HDC dc) : dc_(dc) {}

TextFaces& TextFaces::Shared() {
  static TextFaces* shared = new TextFaces(CreateCompatibleDC(nullptr));
  return *shared;
}

std::wstring TextFaces::Installed(const std::wstring& family) {
  const std::wstring key = Lower(family);
  auto found = installed_.find(key);
  if (found != installed_.end()) return found->second;
  // GDI makes a font of any name, with a face of its choice where the
  // system has none of that name.
  std::wstring installed;
  if (!family.empty() && family.size() < LF_FACESIZE) {
    LOGFONTW font = {};
    wcsncpy(font.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    font.lfHeight = -16;
    font.lfCharSet = DEFAULT_CHARSET;
    ScopedGdiObject made(CreateFontIndirectW(&font));
    wchar_t picked[LF_FACESIZE] = {};
    if (made) {
      ScopedSelectObject select(dc_, made.get());
      GetTextFaceW(dc_, LF_FACESIZE, picked);
    }
    if (_wcsicmp(picked, family.c_str()) == 0) installed = picked;
  }
  installed_.emplace(key, installed);
  return installed;
}

std::wstring TextFaces::PickFamily(const char* list, const std::wstring& fallback) {
  SectionLock lock(lock_);
  std::string text = list ? list : "";
  std::wstring firstNamed;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    name.erase(0, name.find_first_not_of(" \t\"'"));
    size_t last = name.find_last_not_of(" \t\"'");
    name.erase(last == std::string::npos ? 0 : last + 1);
    if (!name.empty()) {
      if (_stricmp(name.c_str(), "sans-serif") == 0 || _stricmp(name.c_str(), "system-ui") == 0) return fallback;
      const bool serif = _stricmp(name.c_str(), "serif") == 0;
      if (serif || _stricmp(name.c_str(), "monospace") == 0) {
        const wchar_t* const* faces = serif ? kSerif : kMonospace;
        const size_t count = serif ? std::size(kSerif) : std::size(kMonospace);
        for (size_t i = 0; i < count; ++i) {
          if (!Installed(faces[i]).empty()) return faces[i];
        }
        return faces[0];
      }
      std::wstring family = Utf16Of(name);
      std::wstring installed = Installed(family);
      if (!installed.empty()) return installed;
      if (firstNamed.empty()) firstNamed = family;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // No family of the list is installed and it names no generic one: GDI
  // maps the first to a face of its choice.
  return firstNamed.empty() ? fallback : firstNamed;
}

TextFaces::Face* TextFaces::FaceOf(const LOGFONTW& font) {
  SectionLock lock(lock_);
  LOGFONTW face = font;
  face.lfHeight = face.lfWidth = face.lfEscapement = face.lfOrientation = 0;
  face.lfUnderline = face.lfStrikeOut = FALSE;
  face.lfQuality = DEFAULT_QUALITY;
  std::string key(reinterpret_cast<const char*>(&face), sizeof(face));
  auto found = faces_.find(key);
  if (found != faces_.end()) return found->second.get();
  std::unique_ptr<Face> made;
  // The em of an outline face (a bitmap font has none: GDI measures it).
  face.lfHeight = -16;
  ScopedGdiObject probe(CreateFontIndirectW(&face));
  int em = 0;
  bool fixedPitch = false;
  if (probe) {
    ScopedSelectObject select(dc_, probe.get());
    TEXTMETRICW text = {};
    // (The flag's name says the opposite of what it means.)
    if (GetTextMetricsW(dc_, &text)) fixedPitch = (text.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
    const UINT size = GetOutlineTextMetricsW(dc_, 0, nullptr);
    if (size >= sizeof(OUTLINETEXTMETRICW)) {
      std::vector<char> buffer(size);
      auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
      if (GetOutlineTextMetricsW(dc_, size, metrics)) em = static_cast<int>(metrics->otmEMSquare);
    }
  }
  if (em > 0 && em <= 16384) {
    face.lfHeight = -em;
    made.reset(new Face);
    made->design.reset(CreateFontIndirectW(&face));
    made->em = em;
    made->fixedPitch = fixedPitch;
    if (!made->design) made.reset();
  }
  return faces_.emplace(key, std::move(made)).first->second.get();
}

int32_t TextFaces::Advance(Face* face, wchar_t c) { return Block(face, c / kBlockSize)[c % kBlockSize]; }

const int32_t* TextFaces::Block(Face* face, unsigned block) {
  if (block >= face->blocks.size()) face->blocks.resize(block + 1);
  std::unique_ptr<int32_t[]>& widths = face->blocks[block];
  if (widths) return widths.get();
  widths.reset(new int32_t[kBlockSize]);
  std::fill(widths.get(), widths.get() + kBlockSize, -1);
  const wchar_t first = static_cast<wchar_t>(block * kBlockSize);
  // Surrogate halves measure nothing alone.
  if (first >= 0xD800 && first <= 0xDFFF) return widths.get();
  wchar_t characters[kBlockSize];
  WORD glyphs[kBlockSize];
  INT advances[kBlockSize];
  for (unsigned i = 0; i < kBlockSize; ++i) characters[i] = static_cast<wchar_t>(first + i);
  ScopedSelectObject select(dc_, face->design.get());
  if (GetGlyphIndicesW(dc_, characters, kBlockSize, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR ||
      !GetCharWidth32W(dc_, first, static_cast<UINT>(first + kBlockSize - 1), advances)) {
    return widths.get();
  }
  for (unsigned i = 0; i < kBlockSize; ++i) {
    const wchar_t c = characters[i];
    // Control characters and the soft hyphen are GDI's to show or not.
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD;
    if (!control && glyphs[i] != 0xFFFF && advances[i] >= 0) widths[i] = advances[i];
  }
  return widths.get();
}

int TextFaces::Kerning(Face* face, wchar_t first, wchar_t second) {
  if (!face->kerningRead) {
    face->kerningRead = true;
    ScopedSelectObject select(dc_, face->design.get());
    const DWORD count = GetKerningPairsW(dc_, 0, nullptr);
    if (count > 0) {
      std::vector<KERNINGPAIR> pairs(count);
      const DWORD read = GetKerningPairsW(dc_, count, pairs.data());
      for (DWORD i = 0; i < read && i < count; ++i) {
        if (pairs[i].iKernAmount == 0) continue;
        face->kerning[static_cast<uint32_t>(pairs[i].wFirst) << 16 | pairs[i].wSecond] = pairs[i].iKernAmount;
      }
    }
  }
  if (face->kerning.empty()) return 0;
  auto found = face->kerning.find(static_cast<uint32_t>(first) << 16 | static_cast<uint16_t>(second));
  return found == face->kerning.end() ? 0 : found->second;
}

wchar_t TextFaces::Ligature(Face* face, const wchar_t* text, size_t length, size_t* taken) {
  // The ligatures the browsers set by default, where the face has their
  // presentation forms (a fixed-pitch face sets none: its letters keep
  // their cells). Faces differ on "ffi" (DejaVu Sans Bold joins the
  // three letters, DejaVu Serif "ff" and leaves the "i"): "ff" then "i"
  // is the closer of the two where a face does either.
  static const struct {
    const wchar_t* letters;
    wchar_t ligature;
  } kLigatures[] = {{L"ffl", 0xFB04}, {L"ff", 0xFB00}, {L"fi", 0xFB01}, {L"fl", 0xFB02}};
  for (const auto& one : kLigatures) {
    const size_t count = wcslen(one.letters);
    if (length >= count && wcsncmp(text, one.letters, count) == 0 && Advance(face, one.ligature) >= 0) {
      *taken = count;
      return one.ligature;
    }
  }
  *taken = 1;
  return text[0];
}

bool TextFaces::Measure(Face* face, double size, const wchar_t* text, size_t length, int* width, std::vector<int>* dx,
                        std::wstring* shown, double* exact) {
  if (!face || face->em <= 0) return false;
  SectionLock lock(lock_);
  if (dx) dx->clear();
  if (shown) shown->clear();
  const double scale = size / face->em;
  int64_t units = 0;  // where the next glyph starts, in design units
  int placed = 0;     // the pixel where the glyph being placed starts
  wchar_t previous = 0;
  for (size_t i = 0; i < length;) {
    size_t taken = 1;
    const wchar_t c = text[i] == L'f' && !face->fixedPitch ? Ligature(face, text + i, length - i, &taken) : text[i];
    const int32_t advance = Advance(face, c);
    if (advance < 0) return false;
    if (i > 0) {
      if (!face->fixedPitch) units += Kerning(face, previous, c);
      if (dx) {
        const int at = static_cast<int>(std::lround(static_cast<double>(units) * scale));
        dx->push_back(at - placed);
        placed = at;
      }
    }
    if (shown) shown->push_back(c);
    units += advance;
    previous = c;
    i += taken;
  }
  if (exact) *exact = std::max(0.0, static_cast<double>(units) * scale);
  *width = std::max(0, static_cast<int>(std::lround(static_cast<double>(units) * scale)));
  if (dx && length > 0) dx->push_back(*width - placed);
  return true;
}

}  // namespace stand_in
