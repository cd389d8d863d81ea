/*
 * Wraps window, rectangle and GDI calls with the checks that windows of other threads or already
 * destroyed windows need. OwnedByCallingThread decides between direct and cross-thread paths: it
 * selects how a background erase is sent, whether a move is asynchronous and where the browser
 * interface comes from. The rectangle functions rewrite their argument in place, in some cases
 * turning edges into a position and size. FlushMemoryDC ends a buffered paint and must run after
 * all drawing into the memory DC.
 */
#include "runtime/window_helpers.h"

#include "runtime/com_pointer.h"
#include "runtime/scoped_handle.h"
#include "runtime/shared_pointer.h"

namespace {

// The parent of a child window; null for a top-level window (never the
// desktop).
HWND ParentOf(HWND window) {
  // GA_PARENT gives the real parent, not the owner, and yields the desktop for a top-level window,
  // which is turned into null here.
  HWND parent = GetAncestor(window, GA_PARENT);
  return parent == GetDesktopWindow() ? nullptr : parent;
}

bool OwnedByCallingThread(HWND window) {
  // A destroyed window has thread id 0, so the answer is then false.
  return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

// WM_ERASEBKGND with the DC: sent directly on the window's own thread; from
// another thread with a 250 ms limit that gives up on a hung window.
LRESULT EraseBackgroundNow(HWND window, HDC dc) {
  if (!IsWindow(window)) return 0;
  if (OwnedByCallingThread(window)) {
    return SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  }
  // Stays 0, meaning not erased, when the send fails or times out. SMTO_NOTIMEOUTIFNOTHUNG lets
  // the wait exceed 250 ms while the receiver still responds.
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0,
                      SMTO_ABORTIFHUNG | SMTO_NOTIMEOUTIFNOTHUNG, 250, &answer);
  return static_cast<LRESULT>(answer);
}

}  // namespace

HWND CreateWindowExt(HMENU menu, const char* title, DWORD extendedStyle, const char* className,
                     DWORD style, int x, int y, int width, int height, HWND parent,
                     HINSTANCE instance, void* parameter) {
  HWND window = CreateWindowExA(extendedStyle, className, title, style, x, y, width, height,
                                parent, menu, instance, parameter);
  if (window) SetWindowTextA(window, title);
  return window;
}

HWND CreateDialogExt(LPARAM parameter, HWND owner, DLGPROC dialogProc, HINSTANCE instance,
                     const char* dialogTemplate) {
  return CreateDialogParamA(instance, dialogTemplate, owner, dialogProc, parameter);
}

UINT SetWindowPosExtFlags(UINT flags, HWND window) {
  // Posts the request to the owning thread, so the caller does not block on it.
  if (!OwnedByCallingThread(window)) flags |= SWP_ASYNCWINDOWPOS;
  // Discards the old client pixels instead of copying them to the new position, which forces a
  // full repaint.
  if (GetPropA(window, "TRANSPARENT")) flags |= SWP_NOCOPYBITS;
  return flags | SWP_NOACTIVATE;
}

BOOL SetWindowPosExt(UINT flags, HWND window, HWND insertAfter, int x, int y, int width,
                     int height) {
  if (!window || !IsWindow(window)) return FALSE;
  return SetWindowPos(window, insertAfter, x, y, width, height,
                      SetWindowPosExtFlags(flags, window));
}

BOOL InvalidateRectExt(HWND window, const RECT* rect, BOOL erase) {
  // The null check matters: InvalidateRect with a null window would invalidate all windows.
  if (!window || !IsWindow(window)) return FALSE;
  return InvalidateRect(window, rect, erase);
}

int InvalidateWindow(HWND window) {
  if (!window || !IsWindow(window)) return 0;
  InvalidateRect(window, nullptr, FALSE);
  return 1;
}

HWND GetTopLevelParent(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  for (;;) {
    // Tested before the parent lookup, so an owned popup counts as its own top level.
    if (!(GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) return window;
    HWND parent = ParentOf(window);
    if (!parent) return window;
    window = parent;
  }
}

HWND VYNGetContainerHostWindow(HWND window) {
  HWND top = GetTopLevelParent(window);
  return top ? GetDlgItem(top, kContainerHostControlId) : nullptr;
}

HWND ChildWindowUnderCursor(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  POINT point;
  if (!GetCursorPos(&point)) return nullptr;
  ScreenToClient(window, &point);
  // Searches immediate children only. Returns the window itself when the point is inside it but on
  // no matching child, and null when the point is outside.
  return ChildWindowFromPointEx(window, point, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED);
}

int DetachThreadInputFrom(HWND window, HWND other) {
  if (other) {
    DWORD first = window ? GetWindowThreadProcessId(window, nullptr) : GetCurrentThreadId();
    DWORD second = GetWindowThreadProcessId(other, nullptr);
    // A zero id means that other no longer exists; a thread cannot be detached from itself.
    if (second && first != second) AttachThreadInput(first, second, FALSE);
  }
  return 1;
}

void SetFocusSelectAll(HWND window) {
  // Returning early when the window already has the focus keeps the user's current selection in an
  // edit control.
  if (!window || !IsWindow(window) || GetFocus() == window) return;
  SetFocus(window);
  char className[16] = {};
  GetClassNameA(window, className, sizeof(className));
  // The range 0 to -1 selects all text. A class name cut to 15 characters cannot match "EDIT" by
  // mistake.
  if (lstrcmpiA(className, "EDIT") == 0) SendMessageA(window, EM_SETSEL, 0, -1);
}

LRESULT EraseParentBackgroundAt(HWND window, int y, int x, HWND parent, HDC dc) {
  if (!window || !parent || !dc) return 1;
  POINT point = {x, y};
  MapWindowPoints(window, parent, &point, 1);
  POINT origin = {};
  // If the window's (0, 0) is (10, 20) in the parent, the origin moves by (10, 20), so what the
  // parent paints there lands at the DC's old origin.
  OffsetWindowOrgEx(dc, point.x, point.y, &origin);
  LRESULT answer = EraseBackgroundNow(parent, dc);
  SetWindowOrgEx(dc, origin.x, origin.y, nullptr);
  return answer;
}

IWebBrowser2* ContainerGetWebBrowser(HWND hostWindow, IUnknown* browserObject,
                                     DWORD browserCookie) {
  IWebBrowser2* browser = nullptr;
  // On the owning thread the cookie is not tried, even when the browser object is null or refuses
  // the interface.
  if (hostWindow && OwnedByCallingThread(hostWindow)) {
    if (browserObject) {
      browserObject->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
    }
    return browser;
  }
  if (!browserCookie) return nullptr;
  return static_cast<IWebBrowser2*>(GITGetInterface(browserCookie, IID_IWebBrowser2));
}

void ScreenRectToWindowRectAt(RECT* rect, const RECT& windowRect) {
  LONG left = rect->left;
  LONG top = rect->top;
  LONG right = rect->right;
  LONG bottom = rect->bottom;
  LONG x = left - windowRect.left;
  LONG y = top - windowRect.top;
  LONG width = right - left;
  LONG height = bottom - top;
  // Cutting at the left edge shrinks the width too: rect 90..150 against a window starting at 100
  // gives x 0 and width 150 - 100 = 50. A rect wholly to the left gives a negative width, and the
  // right edge is not clipped.
  if (x < 0) {
    x = 0;
    width = right - windowRect.left;
  }
  if (y < 0) {
    y = 0;
    height = bottom - windowRect.top;
  }
  rect->left = x;
  rect->top = y;
  rect->right = width;
  rect->bottom = height;
}

int ScreenRectToWindowRect(RECT* rect, HWND window) {
  RECT windowRect;
  if (!rect || !window || !IsWindow(window) || !GetWindowRect(window, &windowRect)) return 0;
  ScreenRectToWindowRectAt(rect, windowRect);
  return 1;
}

bool IsPointInRect(const RECT* rect, int x, int y) {
  // Unlike PtInRect, the right and bottom edges are inside: {0, 0, 10, 10} contains (10, 10).
  return rect && x >= rect->left && x <= rect->right && y >= rect->top && y <= rect->bottom;
}

int ApplyInsetsToRect(RECT* rect, const RECT* insets, BOOL sizeMode) {
  // With rect {0, 0, 100, 50} and insets {-30, 5, 10, 5}, left is 100 - 30 = 70 and top 5. Size
  // mode then gives right 80 and bottom 10; otherwise they are 90 and 45. Results are stored last
  // because these sums need the old edges.
  LONG left = insets->left < 0 ? rect->right + insets->left : rect->left + insets->left;
  LONG top = insets->top < 0 ? rect->bottom + insets->top : rect->top + insets->top;
  LONG right;
  LONG bottom;
  if (sizeMode) {
    right = left + insets->right;
    bottom = top + insets->bottom;
  } else {
    right = rect->right - insets->right;
    bottom = rect->bottom - insets->bottom;
    if (right < left) right = left;
    if (bottom < top) bottom = top;
  }
  rect->left = left;
  rect->top = top;
  rect->right = right;
  rect->bottom = bottom;
  return 1;
}

HBITMAP FlushMemoryDC(MemoryDCRecord* record, HDC targetDC, BOOL keepBitmap) {
  if (!record) return nullptr;
  BITMAP info = {};
  // Leaves the DC and bitmap untouched, so they still belong to the caller.
  if (!record->bitmap || !GetObjectA(record->bitmap, sizeof(info), &info)) return nullptr;
  const RECT& target = record->target;
  if (targetDC && !IsRectEmpty(&target)) {
    int width = target.right - target.left;
    int height = target.bottom - target.top;
    if (info.bmBitsPixel == 32 && info.bmPlanes != 0) {
      // AC_SRC_ALPHA expects color values already multiplied by their alpha.
      BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      GdiAlphaBlend(targetDC, target.left, target.top, width, height, record->dc, 0, 0, width,
                    height, blend);
    } else {
      BitBlt(targetDC, target.left, target.top, width, height, record->dc, 0, 0, SRCCOPY);
    }
  }
  // The bitmap must leave the DC first, since GDI does not delete a bitmap that is still selected.
  if (record->dc) SelectObject(record->dc, record->previous);
  record->previous = nullptr;
  if (!keepBitmap) {
    HGDIOBJ bitmap = record->bitmap;
    DestroyGdiHandle(&bitmap);
    record->bitmap = nullptr;
  }
  DeleteOwnedDC(record->dc);
  // With keepBitmap the caller must free the returned bitmap. Null follows both normal destruction
  // and an unreadable bitmap, so it does not by itself signal failure.
  return record->bitmap;
}
