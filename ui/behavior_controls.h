// Small helpers of the skinned controls: control kinds and classes, the
// key and button state word, rectangle placement, colours from script
// values, filling a combo box from a list text.
//
// Window helpers run on the window's thread; the rest are pure.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

// Control kind bits.
constexpr DWORD kControlAny = 0x4;
constexpr DWORD kControlRadio = 0x40;
constexpr DWORD kControlStatic = 0x100;
constexpr DWORD kControlButton = 0x2000;

// Control classes.
enum ControlClass : int {
  kClassOther = 0,  // "Internet Explorer_Server" and unknown classes
  kClassListView = 1,
  kClassTreeView = 2,
  kClassListBox = 3,
  kClassTooltip = 4,
  kClassHeader = 5,
  kClassTab = 6,
};

// 0x4 for every control, plus 0x2000 for a "BUTTON" (plus 0x40 with the
// property "BUTTON::RADIOBUTTON") and 0x100 for a "STATIC".
DWORD SKINGetControlKind(HWND control);
// The class of a class name (any case).
int ControlClassOfName(const char* className);
int VYNGetControlClassKind(HWND control);

// Bits of the keys and buttons held down: left Shift 0x1, right Shift 0x2,
// left Ctrl 0x4, right Ctrl 0x8, left Alt 0x10, right Alt 0x20, left
// Windows 0x40, right Windows 0x80, Num Lock 0x100, Caps Lock 0x200, Scroll
// Lock 0x400 (toggled on), left button 0x1000, right button 0x2000, middle
// button 0x4000, Break 0x8000, Menu key 0x10000.
DWORD VYNGetKeyState();
// The same from a key-down test (for tests and other sources of key state).
DWORD KeyStateWord(bool (*down)(int key), bool (*toggled)(int key));

// Moves inner so that its right edge meets outer's and it is centred
// vertically; sizes kept.
void RectAlignRightCenter(const RECT& outer, RECT* inner);
// Centres inner in outer; sizes kept.
void RectCenter(RECT* inner, const RECT& outer);

// A colour from a script value: texts as colour text ("#RRGGBB",
// "#AARRGGBB", "transparent"), numbers as they are (references followed).
DWORD VariantToColorARGB(const VARIANT& value);
// The same with red and blue swapped.
DWORD VariantToColorABGR(const VARIANT& value);

// Fills a combo box from a list text: entries split at commas outside
// double quotes and unquoted; an entry "text,true" (after unquoting) is
// selected. Answers the widest text (default GUI font) plus the insets.
LONG VYNComboFillFromList(const char* list, HWND combo, LONG insets);
// 1 for a text beginning with "url(" (any case), an absolute path or a URL.
int IsSkinImageReference(const char* text);
