// Text-output pieces: tokenizer, tag attributes, GDI+ settings, manager and
// cached items.
#include "ui/text_out_parts.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cwchar>
#include <cwctype>
#include <string>

#include "runtime/heap.h"

namespace gp = Gdiplus::DllExports;

namespace {

// Attach, Get and Detach find the manager by this one name, so they must keep sharing it.
constexpr char kManagerProp[] = "VYNTEXTOUT::MANAGER";

// The kind is stored in the node's data word itself, not behind a pointer, and TextOutTokenKind
// reads it back from there. Nothing may free or dereference that word. The key length is in bytes
// with the terminator: "ab" gives 2 * 2 + 2 = 6.
void AddWide(KeyedList* list, const std::wstring& text, LONG kind) {
  void* data = reinterpret_cast<void*>(static_cast<uintptr_t>(kind));
  // An empty word is a token of its own (the key is just the terminator).
  list->Insert(text.c_str(), static_cast<LONG>(2 * text.size() + 2), kListAppend, data, nullptr,
               LLF_TEXT_KEY);
}

bool IsAttributeBoundary(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L',' || c == L';';
}

}  // namespace

// A tag becomes exactly one token and ignores `maxTokens`; the tokenizer checks for room before it
// adds one. A text may become many tokens, so the cap is tested between them.
int TextOutAddToken(const wchar_t* text, KeyedList* list, BOOL tag, LONG maxTokens) {
  if (!list) return 0;
  std::wstring value = text ? text : L"";
  if (tag) {
    size_t first = value.find_first_not_of(L" \t");
    size_t last = value.find_last_not_of(L" \t");
    value = first == std::wstring::npos ? L"" : value.substr(first, last - first + 1);
    // The first and last characters are dropped without a look at what they are, so the caller
    // must pass the brackets along: "[b]" gives "b". Anything shorter than two characters gives an
    // empty tag.
    value = value.size() >= 2 ? value.substr(1, value.size() - 2) : L"";
    AddWide(list, value, kTextOutTag);
    return 1;
  }
  std::wstring plain;
  for (size_t i = 0; i < value.size(); ++i) {
    // A single backslash is dropped and the next character is copied by the next round, so "x\[y]"
    // gives "x[y]". A doubled one is consumed as a pair, or its second half would be dropped too.
    // One at the very end vanishes.
    if (value[i] == L'\\') {
      if (i + 1 < value.size() && value[i + 1] == L'\\') {
        plain += L'\\';
        ++i;
      }
      continue;
    }
    plain += value[i];
  }
  // Counts the whole list, including tokens added by earlier calls.
  auto full = [&] { return maxTokens > 0 && list->Count() >= maxTokens; };
  size_t start = 0;
  // A blank always closes a word, even an empty one: " c" gives "", " " and "c". The rest after
  // the last blank is added only when it is not empty, so "a " gives "a" and " ".
  while (!full()) {
    size_t blank = plain.find(L' ', start);
    if (blank == std::wstring::npos) {
      std::wstring last = plain.substr(start);
      if (!last.empty()) AddWide(list, last, kTextOutWord);
      break;
    }
    AddWide(list, plain.substr(start, blank - start), kTextOutWord);
    // The cap may fall between a word and its blank, so it is tested here as well as at the top of
    // the loop.
    if (full()) break;
    AddWide(list, L" ", kTextOutWord);
    start = blank + 1;
  }
  return 1;
}

// Scans once, keeping the start of the pending text and of the open tag. Text is handed over when
// a bracket opens, a tag when it closes, and what is left at the end goes in as text.
KeyedList* VYNTextOutTokenize(const wchar_t* text, wchar_t open, wchar_t close, LONG maxTokens) {
  if (!text) return nullptr;
  std::wstring source;
  for (const wchar_t* p = text; *p; ++p) {
    if (*p != L'\r' && *p != L'\n' && *p != L'\t') source += *p;
  }
  KeyedList* list = KeyedList::Create();
  size_t textStart = 0;
  size_t tagStart = std::wstring::npos;
  auto full = [&] { return maxTokens > 0 && list->Count() >= maxTokens; };
  for (size_t i = 0; i < source.size() && !full(); ++i) {
    wchar_t c = source[i];
    // The escaped character is skipped, so it can neither open nor close a tag. The backslash
    // stays in the source; TextOutAddToken removes it from texts, while tags keep theirs.
    if (c == L'\\') {
      ++i;
      continue;
    }
    if (c == open) {
      // A second opening bracket restarts the tag: what the first one began
      // is text.
      size_t from = tagStart == std::wstring::npos ? textStart : tagStart;
      if (i > from) {
        TextOutAddToken(source.substr(from, i - from).c_str(), list, FALSE, maxTokens);
      }
      tagStart = i;
    } else if (tagStart != std::wstring::npos && c == close) {
      // No cap is passed: the loop condition has just made sure that there is room for one more
      // token.
      TextOutAddToken(source.substr(tagStart, i - tagStart + 1).c_str(), list, TRUE);
      tagStart = std::wstring::npos;
      textStart = i + 1;
    }
  }
  if (full()) return list;
  // A tag that never closes is shown as text, with its opening bracket: "open [tag" ends with the
  // word "[tag".
  if (tagStart != std::wstring::npos) {
    // The text before it was added when the tag began.
    TextOutAddToken(source.substr(tagStart).c_str(), list, FALSE, maxTokens);
  } else if (textStart < source.size()) {
    TextOutAddToken(source.substr(textStart).c_str(), list, FALSE, maxTokens);
  }
  return list;
}

int TextOutGetAttribute(const wchar_t* name, const wchar_t* tag, const wchar_t* format, void* out,
                        size_t outCount) {
  if (!name || !*name || !tag || !format || !*format || !out) return 0;
  size_t nameLength = wcslen(name);
  const wchar_t* found = nullptr;
  for (const wchar_t* q = tag; *q; ++q) {
    // The boundary test keeps "left" from matching inside "orgleft=4".
    if ((q == tag || IsAttributeBoundary(q[-1])) && _wcsnicmp(q, name, nameLength) == 0) {
      // A match over the whole length of `name` means the tag has that many characters left, so
      // this points at its terminator at the furthest.
      const wchar_t* after = q + nameLength;
      while (*after == L' ') ++after;
      // Without this character the search goes on, so a longer name that merely begins with `name`
      // is passed over.
      if (*after == format[0]) {
        found = after;
        break;
      }
    }
  }
  if (!found) return 0;
  bool text = wcsstr(format, L"%s") != nullptr;
  if (text) {
    // Without room for the terminator nothing can be written, and outCount - 1 below would wrap
    // around.
    if (outCount == 0) return 0;
    wchar_t* destination = static_cast<wchar_t*>(out);
    const wchar_t* value = found + 1;
    const wchar_t* end;
    if (*value == L'"') {
      // Quoted only directly after "=". A quote after a backslash belongs
      // to the value.
      ++value;
      end = value;
      while (*end && !(*end == L'"' && (end == value || end[-1] != L'\\'))) ++end;
    } else {
      while (*value == L' ') ++value;
      end = value;
      while (*end && !iswspace(*end)) ++end;
    }
    // Trimmed of blanks and of one quote at each end.
    while (value < end && (*value == L' ' || *value == L'\t')) ++value;
    while (end > value && (end[-1] == L' ' || end[-1] == L'\t')) --end;
    // Takes off a single quote mark too, so 'x' gives x, and a value "'q'" in double quotes gives
    // q.
    if (value < end && (*value == L'"' || *value == L'\'')) ++value;
    if (end > value && (end[-1] == L'"' || end[-1] == L'\'')) --end;
    size_t count = static_cast<size_t>(end - value);
    // A value that is too long is cut and still counts as read: a buffer of 8 takes 7 characters
    // and the terminator.
    if (count > outCount - 1) count = outCount - 1;
    wmemcpy(destination, value, count);
    destination[count] = 0;
    return 1;
  }
  // Scanning starts at the format's first character, which must therefore be in the format: "=%lg"
  // reads "= 90" as 90. `out` must point to the type the format names.
  return swscanf(found, format, out) == 1 ? 1 : 0;
}

DWORD SKINApplyEffectAlpha(DWORD color, LONG kind, LONG value) {
  if (kind != 2) return color;
  DWORD alpha = color >> 24;
  // Multiplied before the division, since value / 100 would be 0 for anything below 100: 255 * 60
  // / 100 = 153. The clamp below catches values above 100, which would otherwise spill out of the
  // byte.
  alpha = alpha ? alpha * static_cast<DWORD>(value) / 100 : 0;
  if (alpha > 255) alpha = 255;
  return (alpha << 24) | (color & 0xFFFFFF);
}

int SKINSetStringFormat(void* stringFormat, DWORD flags) {
  auto* format = static_cast<Gdiplus::GpStringFormat*>(stringFormat);
  if (!format) return 0;
  // Gdiplus::Ok is 0, so the combined status stays Ok only if all three calls succeed. Trailing
  // spaces must be measured because the tokenizer makes a blank a token of its own, which GDI+
  // would otherwise give no width.
  int status = gp::GdipSetStringFormatFlags(
      format, Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
  status |= gp::GdipSetStringFormatAlign(format, Gdiplus::StringAlignmentNear);
  // With both bits set, 0x10 wins.
  Gdiplus::StringTrimming trimming = (flags & 0x10)   ? Gdiplus::StringTrimmingEllipsisCharacter
                                     : (flags & 0x20) ? Gdiplus::StringTrimmingEllipsisPath
                                                      : Gdiplus::StringTrimmingCharacter;
  status |= gp::GdipSetStringFormatTrimming(format, trimming);
  return status == Gdiplus::Ok ? 1 : 0;
}

int TextOutSetQuality(void* /*font*/, LONG level, void* graphicsObject) {
  auto* graphics = static_cast<Gdiplus::GpGraphics*>(graphicsObject);
  if (!graphics) return 0;
  struct Quality {
    Gdiplus::SmoothingMode smoothing;
    Gdiplus::InterpolationMode interpolation;
    Gdiplus::TextRenderingHint text;
  };
  // Indexed by the level, so the order of the rows matters.
  static const Quality kLevels[4] = {
      {Gdiplus::SmoothingModeHighSpeed, Gdiplus::InterpolationModeLowQuality,
       Gdiplus::TextRenderingHintSingleBitPerPixelGridFit},
      {Gdiplus::SmoothingModeHighQuality, Gdiplus::InterpolationModeHighQuality,
       Gdiplus::TextRenderingHintClearTypeGridFit},
      {Gdiplus::SmoothingModeAntiAlias, Gdiplus::InterpolationModeHighQualityBilinear,
       Gdiplus::TextRenderingHintClearTypeGridFit},
      {Gdiplus::SmoothingModeAntiAlias, Gdiplus::InterpolationModeHighQualityBicubic,
       Gdiplus::TextRenderingHintAntiAlias},
  };
  if (level < 0 || level > 3) return 0;
  const Quality& q = kLevels[level];
  Gdiplus::SmoothingMode smoothing;
  // When the current mode cannot be read, it is set anyway. The results of the setters do not
  // change the return value.
  if (gp::GdipGetSmoothingMode(graphics, &smoothing) != Gdiplus::Ok || smoothing != q.smoothing) {
    gp::GdipSetSmoothingMode(graphics, q.smoothing);
  }
  Gdiplus::InterpolationMode interpolation;
  if (gp::GdipGetInterpolationMode(graphics, &interpolation) != Gdiplus::Ok ||
      interpolation != q.interpolation) {
    gp::GdipSetInterpolationMode(graphics, q.interpolation);
  }
  Gdiplus::TextRenderingHint text;
  if (gp::GdipGetTextRenderingHint(graphics, &text) != Gdiplus::Ok || text != q.text) {
    gp::GdipSetTextRenderingHint(graphics, q.text);
  }
  return 1;
}

// An earlier manager of the window is deleted first, so pointers obtained before this call are no
// longer valid.
TextOutManager* VYNTextOutManagerAttach(HWND window) {
  if (!window) return nullptr;
  VYNTextOutManagerDetach(window);
  TextOutManager* manager = new TextOutManager();
  manager->window = window;
  // Without the property nobody would own the manager, so it is deleted here.
  if (!SetPropA(window, kManagerProp, manager)) {
    delete manager;
    return nullptr;
  }
  return manager;
}

TextOutManager* VYNTextOutManagerGet(HWND window) {
  return window ? static_cast<TextOutManager*>(GetPropA(window, kManagerProp)) : nullptr;
}

void VYNTextOutManagerDetach(HWND window) {
  if (!window) return;
  // RemovePropA returns the stored pointer, or null when there is none, so a second detach does
  // nothing. Call it while the window still exists.
  delete static_cast<TextOutManager*>(RemovePropA(window, kManagerProp));
}

TextOutItem::~TextOutItem() {
  // Only kinds 1 and 7 free their font, so `kind` must match what `font` holds by the time the
  // item is destroyed.
  if (font && (kind == 1 || kind == 7)) gp::GdipDeleteFont(static_cast<Gdiplus::GpFont*>(font));
  font = nullptr;
  if (bitmap) gp::GdipDisposeImage(static_cast<Gdiplus::GpImage*>(bitmap));
  bitmap = nullptr;
  buffer.Free();
  image.Release();
}

// Clears the data word after the delete, so a repeated call on the same node deletes null.
int __stdcall VYNTextOutFontItemFree(LLITEM* node, void* /*context*/) {
  if (!LLITEM::IsValid(node)) return 0;
  delete static_cast<TextOutItem*>(node->data);
  node->data = nullptr;
  return 1;
}
