// Small window operations of the window procedures: relations and
// geometry, paint device contexts, mouse capture and button states,
// child-control queries, the thread-input link, and text helpers of the
// style and event names.
//
// Window functions run on the window's own thread unless they say
// otherwise; the text helpers are pure.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "runtime/keyed_list.h"
#include "ui/window_object.h"

constexpr char kPropCaptureMouse[] = "HWNDCAPTUREMOUSE";
constexpr char kPropClicked[] = "CLICKED";
constexpr char kPropPushed[] = "PUSHED";
constexpr char kPropChecked[] = "checked";
constexpr char kPropNoActivate[] = "NOACTIVATE";
// A window kept over all others: placed at HWND_TOPMOST whenever it moves
// in the z-order.
constexpr char kPropTopMost[] = "TOPMOST";

// --- Relations and geometry -------------------------------------------------

// Class name "#32770" (any case).
bool IsDialogWindow(HWND window);
// The window's class name is the name (any case; names up to 63 characters).
bool WindowClassIs(HWND window, const char* name);
// A class name is the name (any case).
bool ClassNameIs(const char* className, const char* name);
// The window belongs to the calling thread.
bool OnWindowThread(HWND window);
// WindowFromPoint(GetCursorPos()).
HWND WindowUnderCursor();
// The primary mouse button (the right one with swapped buttons) is down.
bool PrimaryButtonHeld();
// cxWindowBorders / cyWindowBorders of GetWindowInfo; 0 for a dead window.
int GetWindowBorderWidth(HWND window);
int GetWindowBorderHeight(HWND window);
// Lets the system move the window with the mouse from its caption.
void VYNDragWindowByCaption(HWND window);
// WM_ERASEBKGND with the DC: sent on the window's own thread, else with a
// 250 ms time-out that gives up on a hung window. 0 for a dead window.
LRESULT EraseBackgroundNow(HWND window, HDC dc);
// Attaches (attach nonzero) or detaches the input of the window's thread
// (the calling thread for a null window) to the target window's thread and
// remembers the target in the window object. 1 when done.
int VYNLinkThreadInput(HWND window, HWND target, int attach);
// State of CollectVisibleChildRegion: the parent whose direct children are
// collected, a region to cut them out of (or null) and a DC whose clip
// excludes them (or null).
struct ChildRegionState {
  HWND parent = nullptr;
  HRGN region = nullptr;
  HDC dc = nullptr;
};
// EnumChildWindows callback (lparam: ChildRegionState*): cuts each visible
// direct child's rectangle (parent client coordinates) out of the region
// and out of the DC's clip. Always TRUE.
BOOL CALLBACK CollectVisibleChildRegion(HWND child, LPARAM state);
// Runs CollectVisibleChildRegion over the window's children. Returns 1.
int ExcludeChildWindows(HWND window, HRGN region, HDC dc);
// Sets the text of every window of an enumeration (lparam: the text).
BOOL CALLBACK VYNSetTitleEnumProc(HWND window, LPARAM text);

// --- Painting device contexts -------------------------------------------------

// The DC for a paint message: WM_PAINT BeginPaint (rect: the paint
// rectangle); WM_NCPAINT the window DC clipped to the update region in
// wparam (rect: its clip box); other messages the DC in wparam.
HDC BeginWindowPaintDC(UINT message, HWND window, RECT* rect, WPARAM wparam, LPARAM lparam,
                       PAINTSTRUCT* paint);
// Releases a WM_NCPAINT DC (and clears *dc); answers whether the message is
// WM_ERASEBKGND. WM_PAINT ends with EndPaint by the caller.
bool EndWindowPaintDC(UINT message, HDC* dc, HWND window);
// Releases a DC held in a variable and clears it.
void ReleaseDCVar(HDC* dc, HWND window);

// --- Mouse and buttons ----------------------------------------------------------

// The window that captured the mouse for window ("HWNDCAPTUREMOUSE" holds
// it plus 1), or null.
HWND GetMouseCaptureOwner(HWND window);
// Sets the capture record (the capturing window plus 1) and SetCapture.
void SetMouseCaptureOwner(HWND window, HWND capturing);
// ReleaseCapture and removes the record; answers the capturing window.
HWND ReleaseMouseCapture(HWND window);
// Click slop: with the primary button up, or stored point -1, clears the
// stored point and answers false; otherwise whether (x, y) lies within 3
// pixels (exclusive) of it. StoreClickPoint records the point of a press.
bool IsClickWithinSlop(int x, int y);
void StoreClickPoint(int x, int y);
// 2 pushed ("CLICKED" or "PUSHED"), 1 under the cursor, 0 otherwise; plus
// 0x20000000 with the focus and 0x10000000 when disabled.
DWORD GetButtonDrawState(HWND button);
// Phase 0: pushed look while the primary button is held over it; phase 3:
// released look and WM_COMMAND to the parent; other phases: pushed look.
// Nothing when the button's top-level window has "NOACTIVATE".
void VYNButtonPress(HWND button, int phase);
// "checked" and the skin state set "selected", or neither and "default".
void VYNSetButtonChecked(HWND button, int checked);

// --- Child controls -----------------------------------------------------------

// -1 when the item's top or bottom lies outside the rectangle's vertical
// range, else 0.
int TreeItemOutsideRect(HTREEITEM item, HWND tree, const RECT* rect);
// The last visible item wholly inside the client rectangle (rect receives
// its rectangle), or null.
HTREEITEM TreeLastVisibleItem(HWND tree, RECT* rect);
// The item's lParam (LVIF_PARAM), 0 when there is none.
LPARAM ListViewGetItemParam(HWND list, int index);
// Bytes of a BITMAPINFO for the bitmap's colour depth.
int BitmapInfoSize(HBITMAP bitmap);
int BitmapInfoSizeForBits(int bitsPerPixel);

// --- Keyed lists ----------------------------------------------------------------

// Release callbacks of keyed lists (run inside the list's lock; each checks
// that the node is a valid list node and answers 0 otherwise):
// the node's data word is a GdiObjectRecord (destroyed with its handle);
int __stdcall ReleaseGdiNode(LLITEM* node, void* context);
// the node's data and object words are heap blocks (both freed);
int __stdcall ReleaseHeapPairNode(LLITEM* node, void* context);
// the node's data word is a window list (KeyedListHolder, destroyed).
int __stdcall ReleaseWindowListNode(LLITEM* node, void* context);

// KeyedList::Find with a pointer key.
LONG KeyedListFindPointer(KeyedList* list, const void* pointer);

// --- Texts ---------------------------------------------------------------------

// 0xAARRGGBB of a colour text ("#" optional, "transparent" 0, six digits
// opaque, eight with alpha).
uint32_t ParseColorText(const char* text);
// The same with red and blue exchanged for GDI.
uint32_t ParseColorTextABGR(const char* text);
// Character equality, ASCII letters folded unless caseSensitive.
bool CharsEqual(char a, char b, bool caseSensitive);
// atol of a trimmed copy; 0 for null.
long TextToLong(const char* text);
// A style property name as CSS: "style." dropped; "-vyn..." unchanged (1);
// "vynFooBar" becomes "-vyn-foo-bar" (1); any other name is copied and 0
// answered. out holds outSize wide characters.
int StyleNameToCssName(wchar_t* out, size_t outSize, const wchar_t* name);
// "-vyn-<text>-" or "-vyn-" alone (null text), as a new heap wide text
// (MemFree it).
wchar_t* VynStyleName(const wchar_t* text);
// "any" -1; else 1 plus focus 2, blur 4, move 8, over 0x10, out 0x20, down
// 0x40, up 0x80, scroll 0x100, position 0x200.
DWORD ParseBehaviorEventMask(const char* text);
// Position of the first delimiter outside quotes (a backslash-escaped quote
// does not count); -1 when none or the text is empty.
int FindUnquotedDelimiter(const char* delimiters, const char* text);
// Whether the word stands in the text delimited by its ends, blanks, commas
// or semicolons (ASCII case-insensitive).
bool HasDelimitedWord(const char* text, const char* word);
// A new heap wide text of the formatted result (MemFree it).
wchar_t* FormatWideAlloc(const wchar_t* format, ...);
