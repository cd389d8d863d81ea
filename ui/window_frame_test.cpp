// The shared window handler's placement rules, activation, background and
// control colours, dialog codes, commands and app-bar notices, on container
// windows of the test's own thread.
#include "ui/window_frame.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <utility>

#include "runtime/window_messages.h"
#include "ui/behavior_controls.h"
#include "ui/container_flags.h"
#include "ui/container_window.h"
#include "ui/skin_test_support.h"
#include "ui/window_skin_class.h"
#include "ui/window_test_support.h"
#include "ui/window_show.h"
#include "ui/window_utils.h"

namespace {

constexpr COLORREF kFrameBlue = RGB(0x20, 0x40, 0x60);

// A frame drawn in blue whose client area (inside 5-pixel borders) has a
// green background in the default state.
const char kFrameSkin[] =
    "\tlayer1\r\n\t\ttype: vector\r\n"
    "\t\tclient\r\n\t\t\tarea: 5,5,5,5\r\n"
    "\t\tstate\r\n\t\t\tdefault\r\n\t\t\t\tcolor\r\n\t\t\t\t\tback: 204060\r\n"
    "\tstateset\r\n\t\tdefault\r\n\t\t\tlayer1\r\n";

uint32_t Pixel(COLORREF colour) { return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour); }

class WindowFrameTest : public ContainerWindowFixture {
 protected:
  HWND Window(DWORD flags = 0) {
    RECT place = {60, 60, 260, 210};
    HWND window = Make(flags, &place);
    EXPECT_NE(window, nullptr);
    return window;
  }
  ContainerPointer ContainerOf(HWND window) {
    ContainerPointer container;
    VYNGetContainerOfWindow(window, &container);
    return container;
  }
  RECT Rect(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
  }
  FakePage page_;
};

TEST_F(WindowFrameTest, AProtectedWindowStaysHiddenAndInPlace) {
  HWND window = Window(WB_PROTECTED);
  ASSERT_TRUE(VYNWindowIsProtected(window));
  const RECT before = Rect(window);
  ShowWindow(window, SW_SHOW);
  SetWindowPos(window, HWND_TOP, 10, 10, 500, 400, SWP_SHOWWINDOW);
  EXPECT_FALSE(IsWindowVisible(window));
  const RECT after = Rect(window);
  EXPECT_TRUE(EqualRect(&before, &after));
  // An ordinary window goes where it is told.
  HWND plain = Window();
  EXPECT_FALSE(VYNWindowIsProtected(plain));
  SetWindowPos(plain, nullptr, 10, 10, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  EXPECT_TRUE(IsWindowVisible(plain));
  EXPECT_EQ(Rect(plain).left, 10);
}

TEST_F(WindowFrameTest, TheHiddenMainWindowStaysHiddenAndInPlace) {
  // A window without a window object, as the hidden main window is.
  HWND main = CreateWindowExA(0, "STATIC", "", WS_POPUP, 5, 5, 20, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SharedWindowHandler));
  VYNSetHiddenMainWindow(main);
  SetWindowPos(main, HWND_TOP, 100, 100, 300, 300, SWP_SHOWWINDOW);
  EXPECT_FALSE(IsWindowVisible(main));
  EXPECT_EQ(Rect(main).left, 5);
  VYNSetHiddenMainWindow(nullptr);
  SetWindowPos(main, nullptr, 100, 100, 300, 300, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  EXPECT_TRUE(IsWindowVisible(main));
  DestroyWindow(main);
}

TEST_F(WindowFrameTest, TopmostAnchorAndNoActivatePlacement) {
  HWND window = Window(WB_VISIBLE);
  HWND anchor = Window(WB_VISIBLE);
  HWND other = Window(WB_VISIBLE);
  // Behind its anchor, wherever it is asked to go.
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  ASSERT_TRUE(object.IsSet());
  object->anchor = anchor;
  SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(anchor, GW_HWNDNEXT), window);
  // A move that leaves the z-order alone still puts it behind the anchor.
  SetWindowPos(anchor, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(window, nullptr, 70, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(anchor, GW_HWNDNEXT), window);
  object->anchor = nullptr;

  // "TOPMOST" places it over all others.
  SetPropA(window, kPropTopMost, reinterpret_cast<HANDLE>(1));
  SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RemovePropA(window, kPropTopMost);

  // "NOACTIVATE": a placement does not activate it.
  SetActiveWindow(other);
  SetPropA(window, kPropNoActivate, reinterpret_cast<HANDLE>(1));
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_NE(GetActiveWindow(), window);
  RemovePropA(window, kPropNoActivate);
}

TEST_F(WindowFrameTest, NonClientActivationIsRefusedWithNoActivate) {
  HWND window = Window();
  EXPECT_EQ(SendMessageA(window, WM_NCACTIVATE, TRUE, 0), 1);
  SetPropA(window, kPropNoActivate, reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(SendMessageA(window, WM_NCACTIVATE, TRUE, 0), 0);
  RemovePropA(window, kPropNoActivate);
}

TEST_F(WindowFrameTest, TheSkinIsPaintedUntilThePagesNavigationCompletes) {
  HWND window = Window();
  SkinFromClass skin(kFrameSkin, "frame-erase");
  VYNWindowSetSkin(window, skin.holder());
  ContainerPointer container = ContainerOf(window);
  ASSERT_TRUE(container.IsSet());
  // Before the navigation completed: the whole skin, frame included.
  InterlockedAnd(&container->navigationState, ~kNavigationCompleted);
  const RECT r = Rect(window);
  SkinCanvas before(r.right - r.left, r.bottom - r.top, 0x00FFFFFF);
  EXPECT_EQ(SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(before.dc()), 0), 1);
  EXPECT_EQ(before.Rgb(1, 1), Pixel(kFrameBlue));
  EXPECT_EQ(before.Rgb(50, 50), Pixel(kFrameBlue));
  // Afterwards only the client part is filled, in the state's background.
  InterlockedOr(&container->navigationState, kNavigationCompleted);
  SkinCanvas after(r.right - r.left, r.bottom - r.top, 0x00FFFFFF);
  EXPECT_EQ(SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(after.dc()), 0), 1);
  EXPECT_EQ(after.Rgb(1, 1), 0xFFFFFFu) << "the frame is left to the paint";
  EXPECT_EQ(after.Rgb(50, 50), Pixel(kFrameBlue));
  // "PAINTING::DEFAULT" leaves the background to the system.
  SetPropA(window, "PAINTING::DEFAULT", reinterpret_cast<HANDLE>(1));
  SkinCanvas handled(r.right - r.left, r.bottom - r.top, 0x00FFFFFF);
  SkinCanvas system(r.right - r.left, r.bottom - r.top, 0x00FFFFFF);
  SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(handled.dc()), 0);
  DefWindowProcA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(system.dc()), 0);
  EXPECT_EQ(handled.Rgb(50, 50), system.Rgb(50, 50));
  EXPECT_NE(handled.Rgb(50, 50), Pixel(kFrameBlue));
  RemovePropA(window, "PAINTING::DEFAULT");
  VYNWindowSetSkin(window, SkinPointer());
}

TEST_F(WindowFrameTest, WithoutASkinTheBackgroundIsTheWindowColour) {
  HWND window = Window();
  const RECT r = Rect(window);
  SkinCanvas canvas(r.right - r.left, r.bottom - r.top, 0x00123456);
  EXPECT_EQ(SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc()), 0), 1);
  EXPECT_EQ(canvas.Rgb(3, 3), Pixel(GetSysColor(COLOR_WINDOW)));
  // A non-client paint without a skin is the system's.
  EXPECT_EQ(SendMessageA(window, WM_NCPAINT, 1, 0), DefWindowProcA(window, WM_NCPAINT, 1, 0));
}

TEST_F(WindowFrameTest, ControlColoursComeFromTheSkinForTheControlsState) {
  HWND window = Window();
  SkinFromClass skin(kFrameSkin, "frame-colour");
  VYNWindowSetSkin(window, skin.holder());
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_READONLY, 0, 0, 50, 20, window, nullptr, nullptr, nullptr);
  HWND button = CreateWindowExA(0, "BUTTON", "", WS_CHILD, 0, 30, 50, 20, window, nullptr, nullptr, nullptr);
  ASSERT_TRUE(edit && button);
  VYNWindowSetSkin(edit, skin.holder());
  VYNWindowSetSkin(button, skin.holder());
  SkinCanvas canvas(4, 4);
  const LRESULT editBrush = SendMessageA(window, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(canvas.dc()),
                                         reinterpret_cast<LPARAM>(edit));
  EXPECT_NE(editBrush, 0);
  EXPECT_EQ(GetPropA(edit, "BACKGROUNDBRUSH"), reinterpret_cast<HANDLE>(editBrush)) << "kept with the control";
  const LRESULT buttonBrush = SendMessageA(window, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(canvas.dc()),
                                           reinterpret_cast<LPARAM>(button));
  EXPECT_NE(buttonBrush, 0);
  EXPECT_EQ(GetPropA(button, "BACKGROUNDBRUSH"), reinterpret_cast<HANDLE>(buttonBrush));
  // Without a skin the system colours the control.
  VYNWindowSetSkin(window, SkinPointer());
  EXPECT_EQ(SendMessageA(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(canvas.dc()),
                         reinterpret_cast<LPARAM>(button)),
            DefWindowProcA(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(canvas.dc()),
                           reinterpret_cast<LPARAM>(button)));
  DestroyWindow(edit);
  DestroyWindow(button);
}

TEST_F(WindowFrameTest, DialogCodesCancelAndCancelMode) {
  HWND window = Window();
  EXPECT_EQ(static_cast<DWORD>(SendMessageA(window, WM_GETDLGCODE, 0, 0)), SKINGetControlKind(window));
  // IDCANCEL asks for the window's close, as a posted request.
  SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
  MSG posted = {};
  EXPECT_TRUE(PeekMessageA(&posted, window, CMSG_CLOSEWINDOW, CMSG_CLOSEWINDOW, PM_REMOVE));
  // A cancelled mode lets go of the mouse captured for the window.
  HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, window, nullptr, nullptr, nullptr);
  SetMouseCaptureOwner(window, child);
  EXPECT_EQ(GetMouseCaptureOwner(window), child);
  SendMessageA(window, WM_CANCELMODE, 0, 0);
  EXPECT_EQ(GetMouseCaptureOwner(window), nullptr);
  EXPECT_NE(GetCapture(), child);
  DestroyWindow(child);
}

TEST_F(WindowFrameTest, AppBarNoticesFollowTheTaskBar) {
  HWND window = Window(WB_VISIBLE);
  APPBARDATA data = {};
  data.cbSize = sizeof(data);
  const bool onTop = (SHAppBarMessage(ABM_GETSTATE, &data) & ABS_ALWAYSONTOP) != 0;
  auto topmost = [window] { return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
  SendMessageA(window, CMSG_APPBAR, ABN_STATECHANGE, 0);
  EXPECT_EQ(topmost(), onTop);
  // A full-screen application closing changes nothing unless the task bar
  // is on top.
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SendMessageA(window, CMSG_APPBAR, ABN_FULLSCREENAPP, 0);
  EXPECT_EQ(topmost(), onTop);
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SendMessageA(window, CMSG_APPBAR, ABN_FULLSCREENAPP, 1);
  EXPECT_EQ(topmost(), onTop);
  // A position change re-places only a docked window.
  const RECT before = Rect(window);
  SendMessageA(window, CMSG_APPBAR, ABN_POSCHANGED, 0);
  const RECT after = Rect(window);
  EXPECT_TRUE(EqualRect(&before, &after));
}

// The window's title font answers WM_GETFONT (none: the system's answer);
// a new title marks the window for painting at once, so the skin's title
// follows it without waiting for another paint.
TEST_F(WindowFrameTest, TheTitleFontAnswersAndANewTitleIsPaintedAtOnce) {
  HWND window = Window(WB_VISIBLE);
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  ASSERT_TRUE(object.IsSet());
  ASSERT_NE(object->titleFont, nullptr);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)), object->titleFont);
  HFONT kept = std::exchange(object->titleFont, nullptr);
  EXPECT_EQ(SendMessageA(window, WM_GETFONT, 0, 0), 0);
  object->titleFont = kept;

  UpdateWindow(window);
  ValidateRect(window, nullptr);
  RECT pending = {};
  ASSERT_FALSE(GetUpdateRect(window, &pending, FALSE));
  EXPECT_EQ(VYNSetWindowTitle("Novo t\xedtulo", window), 1);
  EXPECT_TRUE(GetUpdateRect(window, &pending, FALSE));
  EXPECT_STREQ(object->title, "Novo t\xedtulo");
  char text[64] = {};
  GetWindowTextA(window, text, sizeof(text));
  EXPECT_STREQ(text, "Novo t\xedtulo");
}

}  // namespace
