// Pieces of the text-output renderer that skins and controls share: the
// markup tokenizer (words, spaces and tags in brackets), the attribute
// reader of tags, the GDI+ quality and string-format settings, the fade of
// colours by a paint effect, the window's text-output manager and the
// cached text items of a layout.
//
// Threads: tokenizing and attribute reading are pure functions; the
// manager and the GDI+ settings are used on the window's thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/heap_buffer.h"
#include "runtime/keyed_list.h"
#include "runtime/records.h"
#include "runtime/shared_pointer.h"

// Token kinds (data word of a token node).
constexpr LONG kTextOutWord = 1;  // a word or a single space
constexpr LONG kTextOutTag = 2;   // a tag, brackets removed

// A new token list of the markup text (CR, LF and TAB removed first); a
// backslash keeps the next character as text. Keys are wide strings.
// Free with KeyedList::Delete. Null for a null text. With `maxTokens` above
// 0 the list stops growing once it holds that many tokens (what follows is
// not read).
KeyedList* VYNTextOutTokenize(const wchar_t* text, wchar_t open, wchar_t close, LONG maxTokens = 0);
// Adds a tag (trimmed, first and last character removed) or a text (its
// backslashes removed, a doubled one leaving one; each blank-separated word
// followed by a " " token, the last without one). 1, 0 for a null list.
// With `maxTokens` above 0 no word is added once the list holds that many.
int TextOutAddToken(const wchar_t* text, KeyedList* list, BOOL tag, LONG maxTokens = 0);
// The token kind of a node.
inline LONG TextOutTokenKind(const LLITEM* node) {
  return node ? static_cast<LONG>(reinterpret_cast<uintptr_t>(node->data)) : 0;
}

// Reads the attribute `name` of a tag: the name at the start or after a
// blank, tab, CR, LF, comma or semicolon (letter case ignored), blanks, then
// the format's first character ("="). A "%s" format copies the value (the
// double-quoted text, or the text up to the next blank) into `out`, at most
// outCount - 1 characters and a terminator; other formats are read with
// swscanf into `out`. 1 when found and read.
int TextOutGetAttribute(const wchar_t* name, const wchar_t* tag, const wchar_t* format, void* out,
                        size_t outCount = 0);

// Paint-effect kind 2 scales the colour's alpha byte by value percent.
DWORD SKINApplyEffectAlpha(DWORD color, LONG kind, LONG value);

// GDI+ objects passed opaquely (GpStringFormat*, GpGraphics*, GpFont*).
// NoWrap and MeasureTrailingSpaces, near alignment, trimming by flags (0x10
// ellipsis character, 0x20 ellipsis path, else character). 1, or 0 when
// GDI+ refused.
int SKINSetStringFormat(void* stringFormat, DWORD flags);
// Quality levels 0 to 3 of smoothing, interpolation and text rendering;
// each setting is changed only when it differs. 1, or 0 for no graphics.
int TextOutSetQuality(void* font, LONG level, void* graphics);

// A window's text-output manager (window property "VYNTEXTOUT::MANAGER").
// The window owns it: VYNTextOutManagerDetach frees it (at destruction).
struct TextOutManager {
  HWND window = nullptr;
  RECT rect = {};
};
TextOutManager* VYNTextOutManagerAttach(HWND window);
TextOutManager* VYNTextOutManagerGet(HWND window);
void VYNTextOutManagerDetach(HWND window);

// A cached font or image of a layout. Kinds 1 and 7 hold a GDI+ font.
struct TextOutItem {
  LONG kind = 0;
  void* font = nullptr;    // GpFont*, owned
  void* bitmap = nullptr;  // GpBitmap*, owned
  HeapBuffer buffer;
  LockedSharedPointer<GdiObjectRecord> image;

  TextOutItem() = default;
  ~TextOutItem();
  TextOutItem(const TextOutItem&) = delete;
  TextOutItem& operator=(const TextOutItem&) = delete;
};
// Release callback of list nodes whose data word is a TextOutItem: destroys
// and frees it. 1, or 0 for a foreign node.
int __stdcall VYNTextOutFontItemFree(LLITEM* node, void* context);
