// Text drawing and class skins of popup menus and message boxes.
#include "ui/menu_look.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/heap.h"
#include "runtime/scoped_handle.h"
#include "runtime/system_helpers.h"
#include "ui/skin_draw.h"
#include "ui/textout.h"

namespace {

// Draws and measures the texts of popup menus and message boxes, and reads colours out of their
// skins. The two hook sets start empty and are replaced whole by their setters; later draws and
// class lookups read them. MenuTextDraw offers a text to the installed renderer first and falls
// back to GDI when there is none or it answers 0. MenuTextMeasure takes the same path on a memory
// DC, so a size comes from the same choice of renderer or GDI as the drawing.
MenuTextHooks g_textHooks;
MenuClassSkinHooks g_skinHooks;

UINT DrawFlagsOf(DWORD flags) {
  UINT format = DT_NOPREFIX | DT_LEFT | DT_TOP;
  format |= (flags & kMenuTextWrap) ? DT_WORDBREAK : DT_SINGLELINE;
  if (flags & kMenuTextMeasure) format |= DT_CALCRECT;
  return format;
}

// The text as wide characters of the system code page: measuring and
// drawing then agree for every character the font has.
std::wstring WideText(const char* text) {
  // The length counts the terminator: "abc" gives 4 and a string of 3, an empty text gives 1, and
  // 0 means the conversion failed. The last two both end as an empty string.
  int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(length > 0 ? static_cast<size_t>(length - 1) : 0, L'\0');
  if (length > 1) MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
  return wide;
}

}  // namespace

void SetMenuTextHooks(const MenuTextHooks& hooks) { g_textHooks = hooks; }
void SetMenuClassSkinHooks(const MenuClassSkinHooks& hooks) { g_skinHooks = hooks; }

bool MenuLoadClassSkin(HWND window, const char* className, SkinPointer* skin) {
  if (!g_skinHooks.loadClassSkin || !className || !*className || !skin) return false;
  return g_skinHooks.loadClassSkin(g_skinHooks.context, window, className, skin) != 0;
}

const char* MenuDefaultFontFace() { return SKINGetDefaultFontFace(); }
LONG MenuDefaultFontSize() { return GetDefaultSystemFontSize(); }

int MenuTextDraw(HDC dc, const char* text, RECT* rect, const char* face, LONG size, DWORD color,
                 DWORD flags, TextOutLayout** layout) {
  if (!dc || !rect) return 0;
  if (!text) text = "";
  if (g_textHooks.draw) {
    // The renderer reads markup: plain text reaches it escaped, so that it
    // shows every bracket and backslash as written.
    char* escaped = (flags & kMenuTextMarkup) ? nullptr : MenuEscapeMarkup(text);
    // The renderer reads line breaks as blanks: asked for, they become its
    // own.
    std::string broken;
    if (flags & kMenuTextLineBreaks) {
      broken = escaped ? escaped : text;
      TextOutConvertLineBreaks(&broken);
    }
    // The markup flag is always set here because plain text was escaped above. The line-break flag
    // is taken out because the breaks are already converted.
    const int drawn = g_textHooks.draw(g_textHooks.context, dc,
                                       (flags & kMenuTextLineBreaks) ? broken.c_str() : escaped ? escaped : text, rect,
                                       face, size, color, (flags & ~kMenuTextLineBreaks) | kMenuTextMarkup, layout);
    MemFree(escaped);
    if (drawn) return 1;
  }
  // A negative height asks GDI for the character height without internal leading, so size 12 is
  // passed as -12. A size of 0 or less takes the default.
  ScopedGdiObject font(CreateFontA(-(size > 0 ? size : MenuDefaultFontSize()), 0, 0, 0,
                                   (flags & kMenuTextBold) ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                   DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   NONANTIALIASED_QUALITY, DEFAULT_PITCH,
                                   face && *face ? face : MenuDefaultFontFace()));
  // Declared after the font so that it is destroyed first: a font must leave the DC before it is
  // deleted.
  ScopedSelectObject selected(dc, font.get());
  if (flags & kMenuTextMeasure) {
    RECT box = *rect;
    if (!(flags & kMenuTextWrap)) box.right = box.left;
    // An empty text still takes the height of one line, with no width.
    if (!*text) {
      TEXTMETRICA metrics = {};
      GetTextMetricsA(dc, &metrics);
      box.right = box.left;
      box.bottom = box.top + metrics.tmHeight;
    } else {
      std::wstring wide = WideText(text);
      DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &box, DrawFlagsOf(flags));
    }
    *rect = box;
    return 1;
  }
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(dc, SkinColorToColorRef(color));
  RECT box = *rect;
  // Glyphs may overhang the measured width by a pixel: the caller's bitmap
  // bounds the drawing, not the text rectangle.
  std::wstring wide = WideText(text);
  UINT format = DrawFlagsOf(flags) | DT_NOCLIP | ((flags & kMenuTextEllipsis) ? DT_END_ELLIPSIS : 0);
  const bool wrapped = (flags & kMenuTextWrap) != 0;
  if (wrapped || wide.find(L'\n') != std::wstring::npos) {
    // Lines: the block goes to the top, or is centred.
    format &= ~static_cast<UINT>(DT_SINGLELINE);
    // Middle wins over top when both are set; with neither, only unwrapped lines are centred.
    if ((flags & kMenuTextMiddle) || !(wrapped || (flags & kMenuTextTop))) {
      RECT measured = box;
      DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &measured, format | DT_CALCRECT);
      // A block 26 high in a box of 40 moves down 7. One taller than the box stays at the top, so
      // its first lines remain in view.
      box.top += std::max<LONG>(0, ((box.bottom - box.top) - (measured.bottom - measured.top)) / 2);
    }
  } else if (!(flags & kMenuTextTop)) {
    // DT_VCENTER works only together with DT_SINGLELINE, which is still set on this branch.
    format |= DT_VCENTER;
  }
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &box, format);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  return 1;
}

SIZE MenuTextMeasure(const char* text, const char* face, LONG size, DWORD flags, LONG wrapWidth) {
  SIZE answer = {0, 0};
  ScopedMemoryDC dc(CreateCompatibleDC(nullptr));
  if (!dc.get()) return answer;
  RECT box = {0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
  MenuTextDraw(dc.get(), text, &box, face, size, 0xFF000000, flags | kMenuTextMeasure |
                                                               (wrapWidth > 0 ? kMenuTextWrap : 0));
  answer.cx = box.right - box.left;
  answer.cy = box.bottom - box.top;
  return answer;
}

char* MenuEscapeMarkup(const char* text) {
  if (!text) text = "";
  size_t extra = 0;
  for (const char* p = text; *p; ++p) extra += (*p == '[' || *p == ']' || *p == '\\');
  // One extra byte for each escaped character: "a[1]" needs 4 + 2 + 1 = 7. The copying loop must
  // test the same three characters, or it would write past the end.
  char* copy = static_cast<char*>(MemAlloc(strlen(text) + extra + 1));
  char* out = copy;
  for (const char* p = text; *p; ++p) {
    if (*p == '[' || *p == ']' || *p == '\\') *out++ = '\\';
    *out++ = *p;
  }
  *out = 0;
  return copy;
}

COLORREF MenuSkinColor(const SkinPointer& skin, LONG layer, LONG state, int which, COLORREF fallback) {
  VYNBASESKIN* record = skin.Get();
  if (SkinIsInactive(record) || layer < 0 || layer >= kSkinMaxLayers || state < 0 ||
      state >= kSkinStateCount) {
    return fallback;
  }
  const SkinStateEntry& entry = record->State(layer, state);
  DWORD value = 0;
  switch (which) {
    case kMenuColorFore: value = entry.fore; break;
    case kMenuColorBack: value = entry.back; break;
    case kMenuColorLine: value = entry.line; break;
    default: value = entry.disabled; break;
  }
  // A stored 0 counts as unset; opaque black, 0xFF000000, is not 0 and is used.
  return value ? SkinColorToColorRef(value) : fallback;
}
