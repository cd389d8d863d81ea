/*
 * Checks window showing, titles, styles, sizes, placement and docking against real windows,
 * reading the outcome back through Win32 calls, window properties and the window object. The zoom
 * arithmetic is the one part tested without a window. The windows belong to the test thread, so
 * effects that are posted or requested from another thread are expected after PumpUntil or PumpFor
 * has given that thread a chance to handle messages. Several expected values are taken from the
 * desktop in use, such as its work area and resolution.
 */
#include "ui/window_show.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <thread>

#include "runtime/scoped_handle.h"
#include "runtime/window_messages.h"
#include "ui/window_test_support.h"

namespace {

class WindowShowTest : public ContainerWindowFixture {};

TEST(WindowShowPureTest, ZoomFollowsTheScreenResolution) {
  struct Case {
    int dpi;
    LONG zoom;
  } cases[] = {{96, 100}, {120, 125}, {144, 150}, {72, 75}, {97, 101}};
  // The zoom is dpi * 100 / 96 as a whole number: 72 gives 75, and 97 gives 101.04, which must
  // come out as 101.
  for (const Case& c : cases) EXPECT_EQ(ZoomPercentForDpi(c.dpi), c.zoom) << c.dpi;
}

TEST_F(WindowShowTest, StartMaximizedAppliesToTheFirstShowOnly) {
  HWND w = Make(WB_STARTMAXIMIZED);
  EXPECT_NE(GetPropA(w, kPropShowMaximized), nullptr);
  ShowWindowExt(SW_SHOW, w);
  EXPECT_TRUE(IsZoomed(w));
  EXPECT_EQ(GetPropA(w, kPropShowMaximized), nullptr);
  // The first show consumed the start request and removed its property, so after this restore a
  // second SW_SHOW has nothing left that would maximize the window again.
  ShowWindow(w, SW_RESTORE);
  ShowWindowExt(SW_SHOW, w);
  EXPECT_FALSE(IsZoomed(w));
}

TEST_F(WindowShowTest, HidingAMinimizedWindowRestoresIt) {
  HWND w = Make(0);
  ShowWindow(w, SW_SHOWMINIMIZED);
  ASSERT_TRUE(IsIconic(w));
  ShowWindowExt(SW_HIDE, w);
  EXPECT_FALSE(IsIconic(w));
  EXPECT_EQ(ShowWindowExt(SW_SHOW, nullptr), 0);
  EXPECT_EQ(VYNHideWindow(nullptr), 0);
}

TEST_F(WindowShowTest, OtherThreadsShowAsynchronously) {
  HWND w = Make(0);
  std::thread other([w] { ShowWindowExt(SW_SHOWNA, w); });
  // The window's own thread is blocked here and handles no messages. A show that waited for the
  // window to answer would deadlock with this join, so the visible state is polled afterwards.
  other.join();  // never waits on this thread's loop
  EXPECT_TRUE(PumpUntil([w] { return IsWindowVisible(w) != 0; }));
  std::thread hider([w] { VYNHideWindow(w); });
  hider.join();
  EXPECT_TRUE(PumpUntil([w] { return !IsWindowVisible(w); }));
}

TEST_F(WindowShowTest, MovesStayOnTheWorkArea) {
  HWND w = Make(0);
  POINT origin = {0, 0};
  // The move picks the monitor under the cursor. Point 0,0 lies on the primary monitor, the same
  // one whose work area is read below.
  SetCursorPos(0, 0);
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  GetMonitorInfoA(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &info);
  const int workWidth = info.rcWork.right - info.rcWork.left;
  // Top -5 is raised to 0, and width 2000 is cut to what remains right of x = 100: a 1920 wide
  // work area leaves 1820. The numbers assume a work area that starts at 0,0 and is at most 2100
  // wide.
  VYNMoveWindowOnScreen(w, 100, -5, 2000, 100, SWP_NOZORDER);
  RECT r = {};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right - r.left, workWidth - 100);
  EXPECT_EQ(r.bottom - r.top, 100);
}

TEST_F(WindowShowTest, ClientSizeAndTitle) {
  HWND w = Make(0);
  VYNSetClientSize(w, 250, 150);
  RECT client = {};
  // The rectangle holds left, top, width and height, so right and bottom are compared with the
  // requested size directly.
  ASSERT_EQ(VYNGetWindowClientRect(w, &client), 1);
  EXPECT_EQ(client.right, 250);
  EXPECT_EQ(client.bottom, 150);
  EXPECT_EQ(VYNSetWindowTitle("", w), 0);
  EXPECT_EQ(VYNSetWindowTitle(nullptr, w), 0);
  EXPECT_NE(VYNSetWindowTitle("Título", w), 0);
  WindowPointer object;
  VYNGetWindowObject(w, &object);
  EXPECT_STREQ(object->title, "Título");
  char text[32] = {};
  GetWindowTextA(w, text, sizeof(text));
  EXPECT_STREQ(text, "Título");
}

TEST_F(WindowShowTest, StylesFollowTheOptions) {
  struct Case {
    DWORD flags;
    LONG style;
    LONG absent;
    LONG exStyle;
  } cases[] = {
      {WB_ALLOWSMINIMIZE, WS_MINIMIZEBOX | WS_SYSMENU, WS_MAXIMIZEBOX, WS_EX_TOOLWINDOW},
      {WB_ALLOWSMAXIMIZE | WB_SYSTEMAPPWINDOW, WS_MAXIMIZEBOX | WS_THICKFRAME, WS_MINIMIZEBOX, WS_EX_APPWINDOW},
      {WB_DENYCLOSE, 0, WS_SYSMENU, WS_EX_TOOLWINDOW},
  };
  for (const Case& c : cases) {
    HWND w = Make(c.flags);
    LONG style = GetWindowLongA(w, GWL_STYLE);
    // Every bit of the style mask must be present. The WB_DENYCLOSE row has mask 0 and passes here
    // trivially; its real check is the missing WS_SYSMENU below.
    EXPECT_EQ(style & c.style, c.style) << std::hex << c.flags;
    EXPECT_EQ(style & c.absent, 0) << std::hex << c.flags;
    EXPECT_TRUE(GetWindowLongA(w, GWL_EXSTYLE) & c.exStyle) << std::hex << c.flags;
    WindowPointer object;
    VYNGetWindowObject(w, &object);
    EXPECT_NE(object->titleFont, nullptr);
  }
}

TEST_F(WindowShowTest, DpiZoomIsPostedToTheHost) {
  HWND w = Make(0);
  ContainerPointer container;
  VYNGetContainerOfWindow(w, &container);
  ASSERT_TRUE(container.IsSet());
  EXPECT_EQ(container->zoomPercent, 100);
  VYNAdjustToScreenDPI(container);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(container->zoomPercent, ZoomPercentForDpi(GetDeviceCaps(screen, LOGPIXELSX)));
  ReleaseOwnedDC(nullptr, screen);
  MSG m;
  // On a 96 dpi screen the zoom stays 100, so the stored value alone would not show that the call
  // did anything; the queued message does.
  EXPECT_TRUE(PeekMessageA(&m, container->hostWindow, CMSG_VYNIBCZOOM, CMSG_VYNIBCZOOM, PM_REMOVE));
}

TEST_F(WindowShowTest, CascadedWindowsDoNotCoverEachOther) {
  // The first one lands in the centre; the next ones move away from it.
  RECT size = {0, 0, 300, 200};
  HWND first = Make(0, &size);
  VYNPlaceWindowCascaded(first, 4);
  ShowWindow(first, SW_SHOWNA);  // a visible window counts as open
  HWND second = Make(0, &size);
  VYNPlaceWindowCascaded(second, 4);
  EXPECT_FALSE(IsWindowVisible(second));  // flag 4: not shown
  RECT a = {};
  RECT b = {};
  GetWindowRect(first, &a);
  GetWindowRect(second, &b);
  // A shift of more than 20 pixels along one axis is enough, since the windows may still overlap
  // in part.
  EXPECT_TRUE(std::abs(a.left - b.left) > 20 || std::abs(a.top - b.top) > 20);
  EXPECT_GE(b.left, 0);
  EXPECT_GE(b.top, 0);
  EXPECT_EQ(b.right - b.left, 300);
  ShowWindow(first, SW_HIDE);
}

TEST_F(WindowShowTest, AppBarDocksAndUndocks) {
  FakePage page;
  RECT start = {200, 150, 300, 200};
  HWND w = Make(0, &start);
  RECT before = {};
  GetWindowRect(w, &before);
  // The window's property points at this local record, not at a copy, so the window has to be
  // undocked before the record goes out of scope.
  AppBarRecord bar;
  bar.window = w;
  bar.edge = ABE_LEFT;
  // -1 keeps the current thickness, which for the left edge is the width; the docked width is
  // therefore compared with the one before.
  bar.size = -1;
  ASSERT_EQ(VYNAppBarRegister(1, &bar), 1);
  EXPECT_EQ(GetPropA(w, kPropAppBar), &bar);
  EXPECT_TRUE(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  WindowPointer object;
  VYNGetWindowObject(w, &object);
  EXPECT_TRUE(HasWindowObjectBits(&object->options, WO_DONTMOVEFRAME));
  // The position is set by the window's own handler of the posted message.
  PumpFor(20);
  RECT docked = {};
  GetWindowRect(w, &docked);
  EXPECT_EQ(docked.left, 0);
  EXPECT_EQ(docked.right - docked.left, before.right - before.left);
  EXPECT_TRUE(EqualRect(&bar.saved, &before));
  EXPECT_EQ(page.Count("VYNOnAfterAppBarPosChange"), 1);
  // Docking again keeps the first saved rectangle.
  VYNAppBarRegister(1, &bar);
  PumpFor(20);
  EXPECT_TRUE(EqualRect(&bar.saved, &before));
  // A docked window is not hidden by VYNHideWindow.
  EXPECT_EQ(VYNHideWindow(w), 0);
  VYNAppBarRegister(0, &bar);
  // Read without pumping: undocking must put the old rectangle back before the call returns,
  // unlike docking, which positions the window through a posted message.
  RECT after = {};
  GetWindowRect(w, &after);
  EXPECT_TRUE(EqualRect(&after, &before));
  EXPECT_EQ(GetPropA(w, kPropAppBar), nullptr);
  EXPECT_FALSE(HasWindowObjectBits(&object->options, WO_DONTMOVEFRAME));
  ShowWindow(w, SW_HIDE);
}

}  // namespace
