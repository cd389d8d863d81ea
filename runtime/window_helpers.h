// Window and GDI helpers that the window, skin and service code use instead
// of the raw system calls: they check that a window still exists, choose the
// right flags for a window of another thread, convert rectangles and finish
// memory device contexts.
//
// Unless a function says otherwise it may be called from any thread; calls
// that change a window of another thread are asynchronous (SetWindowPosExt)
// or only read it.
#pragma once

#include <windows.h>
#include <exdisp.h>

// Control id of the container host window, the child of a container window
// that hosts its browser control.
constexpr int kContainerHostControlId = 2000;

// --- Windows ---------------------------------------------------------------

// CreateWindowExA; then SetWindowTextA with the same title when the window
// was made. Returns the window (null on failure).
HWND CreateWindowExt(HMENU menu, const char* title, DWORD extendedStyle, const char* className,
                     DWORD style, int x, int y, int width, int height, HWND parent,
                     HINSTANCE instance, void* parameter);
// CreateDialogParamA.
HWND CreateDialogExt(LPARAM parameter, HWND owner, DLGPROC dialogProc, HINSTANCE instance,
                     const char* dialogTemplate);
// 0 when the window is gone. Otherwise SetWindowPos with the flags plus
// SWP_NOACTIVATE, SWP_ASYNCWINDOWPOS for a window of another thread and
// SWP_NOCOPYBITS for a window that has the property "TRANSPARENT".
BOOL SetWindowPosExt(UINT flags, HWND window, HWND insertAfter, int x, int y, int width,
                     int height);
// The flags SetWindowPosExt passes for that window from the calling thread.
UINT SetWindowPosExtFlags(UINT flags, HWND window);
// InvalidateRect only when the window still exists (0 otherwise).
BOOL InvalidateRectExt(HWND window, const RECT* rect, BOOL erase);
// InvalidateRect of the whole window without erasing: 1, or 0 when the
// window is gone.
int InvalidateWindow(HWND window);
// Climbs parents while the window has WS_CHILD and a parent; null for a
// missing window.
HWND GetTopLevelParent(HWND window);
// The child with control id 2000 of the window's top-level parent.
HWND VYNGetContainerHostWindow(HWND window);
// The child of the window under the cursor, skipping invisible and disabled
// children; null for a missing window.
HWND ChildWindowUnderCursor(HWND window);
// When other is given and belongs to another thread than window (or, without
// window, the calling thread): AttachThreadInput(that thread, other's
// thread, FALSE). Returns 1.
int DetachThreadInputFrom(HWND window, HWND other);
// Nothing for a missing window or one that already has the focus; else
// SetFocus, and for an "EDIT" window selects all its text.
void SetFocusSelectAll(HWND window);
// 1 when window, parent or dc is missing. Otherwise maps (x, y) from the
// window to the parent, moves the DC's window origin by it, has the parent
// erase its background into the DC (directly on the parent's thread, else
// with a 250 ms send that gives up on a hung parent), restores the origin
// and returns the parent's answer.
LRESULT EraseParentBackgroundAt(HWND window, int y, int x, HWND parent, HDC dc);
// The container's IWebBrowser2 with a reference for the caller: on the
// thread that owns hostWindow the browser object is queried directly; on any
// other thread the interface comes from the Global Interface Table by the
// cookie. Null when there is none.
IWebBrowser2* ContainerGetWebBrowser(HWND hostWindow, IUnknown* browserObject,
                                     DWORD browserCookie);

// --- Rectangles ------------------------------------------------------------

// rect (screen left, top, right, bottom) becomes {x, y, width, height}
// relative to the window's rectangle, clipped at the window's left and top
// edges. 0 when the window is gone or its rectangle cannot be read.
int ScreenRectToWindowRect(RECT* rect, HWND window);
// The same against a given window rectangle (pure).
void ScreenRectToWindowRectAt(RECT* rect, const RECT& windowRect);
// left <= x <= right and top <= y <= bottom (edges count).
bool IsPointInRect(const RECT* rect, int x, int y);
// Applies insets (left, top, right, bottom) to rect: a negative left or top
// inset counts from the right or bottom edge. In size mode the right and
// bottom insets are the new width and height; otherwise right and bottom
// move in by their insets, never past the new left and top. Returns 1.
int ApplyInsetsToRect(RECT* rect, const RECT* insets, BOOL sizeMode);

// --- GDI -------------------------------------------------------------------

// A memory device context prepared for one paint: the target rectangle, the
// memory DC, the bitmap selected into it and the bitmap it replaced.
struct MemoryDCRecord {
  RECT target;
  HDC dc;
  HBITMAP bitmap;
  HBITMAP previous;
};

// Copies the memory DC's content to targetDC at the record's rectangle (when
// a target is given and the rectangle is not empty): AlphaBlend with constant
// alpha 255 and per-pixel alpha for a 32-bit bitmap, BitBlt otherwise. Then
// puts the replaced bitmap back, destroys the bitmap unless keepBitmap, and
// deletes the memory DC; the record's handles are cleared. Returns the bitmap
// (null when it was destroyed), or null without releasing anything when the
// bitmap cannot be read.
HBITMAP FlushMemoryDC(MemoryDCRecord* record, HDC targetDC, BOOL keepBitmap);
