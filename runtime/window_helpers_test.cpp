/*
 * Runs the window helpers against real windows, device contexts and bitmaps, and the pure
 * rectangle functions against tables of numbers. Apart from one edit control, the windows use a
 * test class whose procedure notes the DC origin of WM_ERASEBKGND in g_eraseOrigin, where the
 * erase test reads it. Destroying a top-level window takes its children along, so cleanup goes
 * through the top one. One test starts a second thread with its own window and steers it by two
 * events. Tests that need the focus or the cursor skip themselves when the session refuses it.
 */
#include "runtime/window_helpers.h"

#include <gtest/gtest.h>
#include <process.h>

#include <functional>

#include "runtime/scoped_handle.h"
#include "testing/message_pump.h"
#include "testing/test_window.h"

namespace {

constexpr DWORD kDeadlineMs = kPumpDeadlineMs;

// Window origin seen by the parent's WM_ERASEBKGND, and its answer.
POINT g_eraseOrigin;
// Neither 0 nor 1, so the erase test can tell that the helper handed back this procedure's own
// answer.
constexpr LRESULT kEraseAnswer = 77;

// The origin has to be read while the message is handled, because the helper puts the old one back
// before it returns.
LRESULT CALLBACK HelperWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    GetWindowOrgEx(reinterpret_cast<HDC>(wParam), &g_eraseOrigin);
    return kEraseAnswer;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Runs for every window made, on either thread, so a repeated registration must report true as
// well.
const char* HelperClass() {
  EXPECT_TRUE(RegisterTestWindowClass("VYNCC Helper Test Window", HelperWindowProc));
  return "VYNCC Helper Test Window";
}

HWND MakeTopLevel(const char* title = "top") {
  return CreateWindowExt(nullptr, title, 0, HelperClass(), WS_OVERLAPPEDWINDOW, 100,
                         100, 300, 200, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// For a WS_CHILD window the menu argument carries the control id, hence the cast of id to HMENU.
HWND MakeChild(HWND parent, int id, int x = 10, int y = 20) {
  return CreateWindowExt(reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), "child", 0,
                         HelperClass(), WS_CHILD | WS_VISIBLE, x, y, 100, 50, parent,
                         GetModuleHandleA(nullptr), nullptr);
}

TEST(WindowHelpersTest, RectangleRules) {
  RECT window = {100, 200, 400, 500};
  // The result holds a position and a size, not edges: 110..160 in a window starting at 100 gives
  // left 10 and right 50, the width. A part outside the left or top edge is cut off, so 90..160
  // gives left 0 and width 60.
  struct Case {
    RECT screen;
    RECT expected;
  } cases[] = {
      {{110, 220, 160, 260}, {10, 20, 50, 40}},
      {{90, 220, 160, 260}, {0, 20, 60, 40}},    // 10 pixels left of the window
      {{110, 190, 160, 260}, {10, 0, 50, 60}},   // 10 pixels above
      {{100, 200, 100, 200}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    RECT rect = c.screen;
    ScreenRectToWindowRectAt(&rect, window);
    EXPECT_TRUE(EqualRect(&c.expected, &rect))
        << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
  }

  // The right and bottom edges count as inside, unlike PtInRect: (100, 50) is a hit and (101, 10)
  // is not.
  RECT box = {0, 0, 100, 50};
  struct Point {
    int x, y;
    bool inside;
  } points[] = {{0, 0, true}, {100, 50, true}, {100, 0, true}, {50, 25, true},
                {101, 10, false}, {-1, 10, false}, {10, 51, false}};
  for (const Point& p : points) EXPECT_EQ(p.inside, IsPointInRect(&box, p.x, p.y)) << p.x << "," << p.y;
  EXPECT_FALSE(IsPointInRect(nullptr, 0, 0));

  // A negative left or top counts back from the far edge: -20 on a width of 100 gives 80. With
  // sizeMode TRUE the last two insets are a width and a height: left 10 and 40 give right 50, top
  // -30 gives 70, and 20 more gives bottom 90. With FALSE they are margins from the right and
  // bottom.
  struct Insets {
    RECT rect;
    RECT insets;
    BOOL sizeMode;
    RECT expected;
  } insetCases[] = {
      {{0, 0, 100, 100}, {-20, 0, 0, 0}, FALSE, {80, 0, 100, 100}},
      {{0, 0, 100, 100}, {10, 5, 10, 5}, FALSE, {10, 5, 90, 95}},
      {{0, 0, 100, 100}, {10, -30, 40, 20}, TRUE, {10, 70, 50, 90}},
      {{0, 0, 100, 100}, {60, 60, 60, 60}, FALSE, {60, 60, 60, 60}},  // raised to left/top
      {{10, 10, 50, 50}, {-5, -5, 0, 0}, FALSE, {45, 45, 50, 50}},
  };
  for (const Insets& c : insetCases) {
    RECT rect = c.rect;
    EXPECT_EQ(1, ApplyInsetsToRect(&rect, &c.insets, c.sizeMode));
    EXPECT_TRUE(EqualRect(&c.expected, &rect))
        << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
  }
}

TEST(WindowHelpersTest, MissingWindowsAreRefused) {
  HWND gone = MakeTopLevel();
  // The handle stays non-null but names no window any more, which a plain null check would not
  // catch.
  DestroyWindow(gone);
  RECT rect = {0, 0, 1, 1};
  EXPECT_FALSE(SetWindowPosExt(SWP_NOZORDER, gone, nullptr, 0, 0, 10, 10));
  EXPECT_FALSE(InvalidateRectExt(gone, nullptr, TRUE));
  EXPECT_EQ(0, InvalidateWindow(gone));
  EXPECT_EQ(nullptr, GetTopLevelParent(gone));
  EXPECT_EQ(nullptr, GetTopLevelParent(nullptr));
  EXPECT_EQ(nullptr, ChildWindowUnderCursor(gone));
  EXPECT_EQ(0, ScreenRectToWindowRect(&rect, gone));
  // Here the answer for missing windows is 1, not 0 as for the helpers above.
  EXPECT_EQ(1, EraseParentBackgroundAt(nullptr, 0, 0, nullptr, nullptr));
  SetFocusSelectAll(gone);  // nothing happens
}

TEST(WindowHelpersTest, CreationSetsTheTitleAndParentsClimbToTheTop) {
  HWND top = MakeTopLevel("Título");
  ASSERT_NE(nullptr, top);
  char title[32] = {};
  GetWindowTextA(top, title, sizeof(title));
  EXPECT_STREQ("Título", title);
  // The one window with this id; inner and innermost lie below it and top above, so the two host
  // lookups start from opposite sides.
  HWND host = MakeChild(top, kContainerHostControlId);
  HWND inner = MakeChild(host, 5);
  HWND innermost = MakeChild(inner, 6);
  EXPECT_EQ(top, GetTopLevelParent(innermost));
  EXPECT_EQ(top, GetTopLevelParent(top));
  EXPECT_EQ(host, VYNGetContainerHostWindow(innermost));
  EXPECT_EQ(host, VYNGetContainerHostWindow(top));
  RECT rect;
  GetWindowRect(top, &rect);
  // Relative to the window this spans x -10..40 and y 5..25, so right and bottom come back as a
  // size of 40 by 20.
  RECT screen = {rect.left - 10, rect.top + 5, rect.left + 40, rect.top + 25};
  ASSERT_EQ(1, ScreenRectToWindowRect(&screen, top));
  EXPECT_EQ(0, screen.left);
  EXPECT_EQ(5, screen.top);
  EXPECT_EQ(40, screen.right);  // ten pixels narrower
  EXPECT_EQ(20, screen.bottom);
  DestroyWindow(top);
}

TEST(WindowHelpersTest, InvalidationOfALiveWindow) {
  // Only a shown window collects an update region.
  HWND top = MakeTopLevel();
  ShowWindow(top, SW_SHOWNOACTIVATE);
  UpdateWindow(top);
  // Empties the update region, so the one found below can only stem from InvalidateWindow.
  ValidateRect(top, nullptr);
  EXPECT_EQ(1, InvalidateWindow(top));
  RECT update;
  EXPECT_TRUE(GetUpdateRect(top, &update, FALSE));
  // GetUpdateRect leaves the region in place; without this the check after InvalidateRectExt would
  // pass on the old one.
  ValidateRect(top, nullptr);
  RECT part = {1, 1, 5, 5};
  EXPECT_TRUE(InvalidateRectExt(top, &part, FALSE));
  EXPECT_TRUE(GetUpdateRect(top, &update, FALSE));
  DestroyWindow(top);
}

// Shared by the test and the window thread without a lock: window is written before ready is set
// and read by the test only after waiting for it. The struct lives on the test's stack, so the
// thread must end first.
struct OtherThreadWindow {
  HWND window = nullptr;
  HANDLE ready = nullptr;
  HANDLE quit = nullptr;
};

unsigned __stdcall OtherWindowThread(void* parameter) {
  OtherThreadWindow* other = static_cast<OtherThreadWindow*>(parameter);
  other->window = MakeTopLevel("other");
  SetEvent(other->ready);
  // Position requests from the test's thread are carried out only while this thread handles
  // messages.
  PumpUntilSignalled(other->quit);
  // A window can be destroyed only by the thread that created it.
  DestroyWindow(other->window);
  return 0;
}

TEST(WindowHelpersTest, SetWindowPosFlagsForOwnAndForeignWindows) {
  HWND own = MakeTopLevel();
  EXPECT_EQ(static_cast<UINT>(SWP_NOZORDER | SWP_NOACTIVATE),
            SetWindowPosExtFlags(SWP_NOZORDER, own));
  // The mere presence of this property adds SWP_NOCOPYBITS; SWP_NOACTIVATE is added with or
  // without it.
  SetPropA(own, "TRANSPARENT", reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(static_cast<UINT>(SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS),
            SetWindowPosExtFlags(SWP_NOZORDER, own));
  RemovePropA(own, "TRANSPARENT");
  EXPECT_TRUE(SetWindowPosExt(SWP_NOZORDER, own, nullptr, 50, 60, 222, 111));
  RECT rect;
  GetWindowRect(own, &rect);
  EXPECT_EQ(222, rect.right - rect.left);
  EXPECT_EQ(111, rect.bottom - rect.top);
  DestroyWindow(own);

  OtherThreadWindow other;
  // Manual-reset and initially unsignalled, so a signal given before the other side waits is not
  // lost.
  other.ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  other.quit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, 0, OtherWindowThread, &other, 0, nullptr));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(other.ready, kDeadlineMs));
  ASSERT_NE(nullptr, other.window);
  // A window of another thread also gets SWP_ASYNCWINDOWPOS, so the caller does not block on that
  // thread.
  EXPECT_EQ(static_cast<UINT>(SWP_NOZORDER | SWP_ASYNCWINDOWPOS | SWP_NOACTIVATE),
            SetWindowPosExtFlags(SWP_NOZORDER, other.window));
  EXPECT_TRUE(SetWindowPosExt(SWP_NOZORDER, other.window, nullptr, 10, 10, 180, 90));
  // The move is made by the window's own thread.
  EXPECT_TRUE(PumpUntil([&] {
    RECT r;
    GetWindowRect(other.window, &r);
    return r.right - r.left == 180 && r.bottom - r.top == 90;
  }));
  SetEvent(other.quit);
  // The thread still uses other and its quit event until it ends, so the handles are closed after
  // this wait.
  WaitForSingleObject(thread, kDeadlineMs);
  CloseOwnedHandle(thread);
  CloseOwnedHandle(other.ready);
  CloseOwnedHandle(other.quit);
}

TEST(WindowHelpersTest, EraseParentBackgroundMovesTheOriginAndRestoresIt) {
  HWND top = MakeTopLevel();
  HWND child = MakeChild(top, 1, 30, 40);
  HDC dc = GetDC(child);
  // A non-zero start shows that the helper adds to the current origin and later restores it,
  // rather than resetting it to 0.
  SetWindowOrgEx(dc, 3, 4, nullptr);
  g_eraseOrigin = {-1, -1};
  // The y offset comes before the x offset: the child sits at (30, 40), so x is 30 + 1 = 31 and y
  // is 40 + 2 = 42.
  EXPECT_EQ(kEraseAnswer, EraseParentBackgroundAt(child, 2, 1, top, dc));
  // (1, 2) in the child is (31, 42) in the parent; the origin moved by it.
  EXPECT_EQ(3 + 31, g_eraseOrigin.x);
  EXPECT_EQ(4 + 42, g_eraseOrigin.y);
  POINT origin;
  GetWindowOrgEx(dc, &origin);
  EXPECT_EQ(3, origin.x);
  EXPECT_EQ(4, origin.y);
  ReleaseOwnedDC(child, dc);
  DestroyWindow(top);
}

TEST(WindowHelpersTest, FocusSelectsTheWholeEditText) {
  HWND top = MakeTopLevel();
  HWND edit = CreateWindowExA(0, "edit", "texto de teste", WS_CHILD | WS_VISIBLE, 0, 0, 120, 20,
                              top, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(nullptr, edit);
  // Clears the selection, and the focus then goes to top, so both changes seen later come from
  // SetFocusSelectAll.
  SendMessageA(edit, EM_SETSEL, 0, 0);
  SetFocus(top);
  SetFocusSelectAll(edit);
  if (GetFocus() != edit) {
    DestroyWindow(top);
    GTEST_SKIP() << "this display gives no keyboard focus";
  }
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(0u, start);
  // "texto de teste" has 14 characters, and the end of a selection is the position after the last
  // one.
  EXPECT_EQ(14u, end);
  DestroyWindow(top);
}

// A memory DC of 8 x 8 pixels of one colour over a DIB section of the depth.
MemoryDCRecord MakeMemoryDC(WORD bits, DWORD colour) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = 8;
  info.bmiHeader.biHeight = 8;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bits;
  void* pixels = nullptr;
  MemoryDCRecord record = {};
  record.dc = CreateCompatibleDC(nullptr);
  record.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  // The DC's original bitmap is kept because a bitmap cannot be deleted while it is selected into
  // a DC.
  record.previous = static_cast<HBITMAP>(SelectObject(record.dc, record.bitmap));
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all = {0, 0, 8, 8};
  FillRect(record.dc, &all, brush);
  DeleteOwnedGdiObject(brush);
  // FillRect leaves the alpha byte at 0, which a per-pixel blend would treat as fully transparent.
  if (bits == 32) {
    // Opaque pixels for the alpha blend.
    for (int i = 0; i < 64; ++i) static_cast<DWORD*>(pixels)[i] |= 0xFF000000;
  }
  // Right and bottom are exclusive: pixels 2 to 5 are copied, so (3, 3) changes while (1, 1) and
  // (7, 7) stay black.
  record.target = {2, 2, 6, 6};
  return record;
}

TEST(WindowHelpersTest, FlushMemoryDCCopiesAndReleases) {
  for (WORD bits : {24, 32}) {
    SCOPED_TRACE(bits);
    MemoryDCRecord target = MakeMemoryDC(24, RGB(0, 0, 0));
    MemoryDCRecord source = MakeMemoryDC(bits, RGB(200, 10, 30));
    EXPECT_EQ(nullptr, FlushMemoryDC(&source, target.dc, FALSE));
    EXPECT_EQ(nullptr, source.dc);
    EXPECT_EQ(nullptr, source.bitmap);
    EXPECT_EQ(RGB(200, 10, 30), GetPixel(target.dc, 3, 3));
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(target.dc, 7, 7));
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(target.dc, 1, 1));
    HBITMAP kept = target.bitmap;
    // With TRUE the DC is released but the bitmap passes to the caller, who must delete it; no
    // destination DC is needed. GetObjectA below proves that it still exists.
    EXPECT_EQ(kept, FlushMemoryDC(&target, nullptr, TRUE));
    EXPECT_EQ(nullptr, target.dc);
    BITMAP readable;
    EXPECT_NE(0, GetObjectA(kept, sizeof(readable), &readable));
    DeleteOwnedGdiObject(kept);
  }
  // A bitmap that cannot be read: nothing is released.
  MemoryDCRecord broken = {};
  broken.dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(nullptr, FlushMemoryDC(&broken, nullptr, FALSE));
  EXPECT_NE(nullptr, broken.dc);
  DeleteOwnedDC(broken.dc);
}

TEST(WindowHelpersTest, ChildUnderTheCursor) {
  HWND top = MakeTopLevel();
  HWND child = MakeChild(top, 9, 0, 0);
  UpdateWindow(top);
  POINT point = {10, 10};
  ClientToScreen(child, &point);
  if (!SetCursorPos(point.x, point.y)) {
    DestroyWindow(top);
    GTEST_SKIP() << "the cursor cannot be moved here";
  }
  // SetCursorPos can report success while the cursor ends up elsewhere, so the real position is
  // compared too.
  POINT actual;
  GetCursorPos(&actual);
  if (actual.x != point.x || actual.y != point.y) {
    DestroyWindow(top);
    GTEST_SKIP() << "the cursor cannot be moved here";
  }
  EXPECT_EQ(child, ChildWindowUnderCursor(top));
  ShowWindow(child, SW_HIDE);
  // With the child hidden, the answer falls back to the window that was asked about.
  EXPECT_EQ(top, ChildWindowUnderCursor(top));
  DestroyWindow(top);
}

TEST(WindowHelpersTest, DetachThreadInputAlwaysAnswersOne) {
  HWND own = MakeTopLevel();
  // Null windows and two windows of the same thread leave nothing to detach, and the answer is
  // still 1.
  EXPECT_EQ(1, DetachThreadInputFrom(nullptr, nullptr));
  EXPECT_EQ(1, DetachThreadInputFrom(own, own));
  EXPECT_EQ(1, DetachThreadInputFrom(nullptr, own));
  DestroyWindow(own);
}

}  // namespace
