// How popup menus and message boxes draw their texts and find their skins.
//
// Menu labels are markup as written; message texts are markup unless the
// page asks for plain text (a message box with the plain-text flag). Texts
// go through the rich-text renderer when one is installed (MenuTextHooks):
// marked-up text as it is, plain text with its brackets and backslashes
// escaped, so that it shows as written. Without a renderer (or when it
// declines) GDI draws the text exactly as given: no
// markup, no macros, no prefix characters.
//
// The skin of a menu or box window comes from its Mirel class ("PopupMenu",
// "#messagebox", "#messagebox.button" ...) through the class reader
// (MenuClassSkinHooks). Without a reader, or for an unknown class, the window
// keeps an empty skin and draws with the system's colours.
//
// Threads: the hooks are installed once at start-up and read without a lock;
// the drawing and lookups run on the window's own thread.
#pragma once

#include <windows.h>

#include "ui/window_object.h"

// Text flags (VYNTextOutDraw words).
constexpr DWORD kMenuTextMeasure = 0x1;  // measure only: rect gets the size
constexpr DWORD kMenuTextWrap = 0x2;     // wrap at the rectangle's width
constexpr DWORD kMenuTextEllipsis = 0x10;  // an ellipsis ends what does not fit
constexpr DWORD kMenuTextBold = 0x100;
// Vertical placement in the rectangle. Without either a single line (or
// lines of their own, unwrapped) is centred by the plain drawing, wrapped
// text stands at the top (the renderer keeps all at the top).
constexpr DWORD kMenuTextTop = 0x80000;
constexpr DWORD kMenuTextMiddle = 0x100000;
constexpr DWORD kMenuTextMarkup = 0x1000000;  // the text is markup (else plain)
constexpr DWORD kMenuTextLineBreaks = 0x2000000;  // its line breaks start new lines

struct TextOutLayout;

// Rich-text renderer. draw gets markup (plain text already escaped) and
// answers 1 when it drew (or measured) the text; 0 leaves the text to the
// plain drawing. With a layout slot (else null) the renderer keeps the text
// laid out there and draws it again from the slot while the rectangle stays
// the same; the slot's owner frees it (TextOutLayout::Delete) when its text
// or colour changes. The context lives as long as the hooks are installed;
// called on the drawing window's thread.
struct MenuTextHooks {
  void* context = nullptr;
  int (*draw)(void* context, HDC dc, const char* text, RECT* rect, const char* face, LONG size,
              DWORD color, DWORD flags, TextOutLayout** layout) = nullptr;
};
void SetMenuTextHooks(const MenuTextHooks& hooks);

// Class skins. loadClassSkin fills *skin with a skin of the class bound to
// window and answers 1, or 0 when there is no such class.
struct MenuClassSkinHooks {
  void* context = nullptr;
  int (*loadClassSkin)(void* context, HWND window, const char* className, SkinPointer* skin) = nullptr;
};
void SetMenuClassSkinHooks(const MenuClassSkinHooks& hooks);
// The class skin for a window (see above); false leaves *skin as it was.
bool MenuLoadClassSkin(HWND window, const char* className, SkinPointer* skin);

// Draws or measures a text (flags above). Measuring sets rect->right and
// rect->bottom from rect's left and top. A layout slot keeps the text as
// the renderer laid it out (see MenuTextHooks); the plain drawing leaves it
// empty. Answers 1.
int MenuTextDraw(HDC dc, const char* text, RECT* rect, const char* face, LONG size, DWORD color,
                 DWORD flags, TextOutLayout** layout = nullptr);
// Measures a text on a screen-compatible DC; out gets width and height.
SIZE MenuTextMeasure(const char* text, const char* face, LONG size, DWORD flags, LONG wrapWidth = 0);

// The default face and size of menu and box texts for this system.
const char* MenuDefaultFontFace();
LONG MenuDefaultFontSize();

// A copy of page text made safe to hand to the markup renderer as plain
// text: "[", "]" and "\" are escaped with a backslash. Free with MemFree.
char* MenuEscapeMarkup(const char* text);

// Colours of a skin state entry (layer, state) answered as COLORREF, or the
// fallback when the skin is inactive or the colour is unset.
COLORREF MenuSkinColor(const SkinPointer& skin, LONG layer, LONG state, int which, COLORREF fallback);
constexpr int kMenuColorFore = 0;
constexpr int kMenuColorBack = 1;
constexpr int kMenuColorLine = 2;
constexpr int kMenuColorDisabled = 3;
