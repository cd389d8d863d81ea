/*
 * Checks the duration arithmetic of animated window moves with tables of numbers, and the moves
 * themselves on real popup windows. The moves run on the test's own thread and finish before the
 * call returns, so the end rectangle can be read straight afterwards. What happens during a move
 * is seen from inside it, by a thread timer that samples the snapshot window or by a window
 * procedure that records its prints. The fixture makes a fresh visible window for each of its
 * tests and destroys it afterwards.
 */
#include "ui/splash_moves.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/skin_test_support.h"
#include "ui/window_object.h"
#include "ui/window_skin_class.h"

namespace {

TEST(AnimationDuration, FollowsTheWidthChangeWithinItsBounds) {
  // The 262 comes from a change of 100 raised to 175, then 175 x 1.5 = 262.5 with the fraction
  // dropped. A change of -1000 counts by its size and stops at 400, and a given 200 caps the 400
  // that a change of 1000 would take.
  struct Case {
    DWORD given;
    LONG widthChange;
    DWORD flags;
    DWORD expected;
  } cases[] = {
      {1000, 100, 0, 175},  {1000, -1000, 0, 400}, {1000, 100, kAnimateLonger, 262},
      {200, 1000, 0, 200},  {300, 5, kAnimateExactDuration, 300},
      {0, 5, kAnimateExactDuration, 1000}, {0, 0, 0, 175},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VYNAnimationDuration(c.given, c.widthChange, c.flags), c.expected)
        << c.given << " " << c.widthChange << " " << c.flags;
  }
}

TEST(AnimationDuration, APagesTimeIsBoundedToFiveSeconds) {
  struct Case {
    LONG given;
    DWORD bounded;
  } cases[] = {{-1, 5000}, {-400, 5000}, {0, 0}, {300, 300}, {5000, 5000}, {5001, 5000}, {0x7FFFFFFF, 5000}};
  for (const Case& c : cases) {
    EXPECT_EQ(VYNBoundedPageMoveTime(c.given), c.bounded) << c.given;
    // With the exact-duration flag the bounded time is the animation's.
    const DWORD expected = c.bounded == 0 ? 1000 : c.bounded;
    // A bounded 0 still animates for 1000 ms, because the duration function reads a given 0 that
    // way even with the exact flag. The width change of 10 has no influence here.
    EXPECT_EQ(VYNAnimationDuration(VYNBoundedPageMoveTime(c.given), 10, kAnimateExactDuration), expected) << c.given;
  }
}

class AnimatedMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A popup without a frame, so its window rectangle is exactly 10,10 to 110,60 in screen
    // coordinates, the system the move targets use too.
    window_ = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "moving", WS_POPUP | WS_VISIBLE, 10, 10,
                              100, 50, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override { DestroyWindow(window_); }
  RECT Rect() const {
    RECT rect = {};
    GetWindowRect(window_, &rect);
    return rect;
  }
  HWND window_ = nullptr;
};

TEST_F(AnimatedMoveTest, TheWindowItselfEndsAtItsTarget) {
  // Both place and size differ from the start: 100 x 50 at 10,10 becomes 150 x 80 at 200,150.
  RECT target = {200, 150, 350, 230};
  VYNAnimateWindowMove(&target, window_, nullptr, 80, kAnimateSelf | kAnimateExactDuration);
  RECT now = Rect();
  EXPECT_TRUE(EqualRect(&now, &target));
  EXPECT_TRUE(IsWindowVisible(window_));
}

TEST_F(AnimatedMoveTest, ASnapshotMovesAndGoesAway) {
  RECT target = {60, 40, 260, 90};
  VYNAnimateWindowMove(&target, window_, nullptr, 80, kAnimateExactDuration);
  RECT now = Rect();
  EXPECT_TRUE(EqualRect(&now, &target));
  EXPECT_TRUE(IsWindowVisible(window_));
  // The snapshot is a top-level window found by its class name; it must be gone by the time the
  // move returns, not some time later.
  EXPECT_EQ(FindWindowA("VYNCC Snapshot Window", nullptr), nullptr);

  // To its own rectangle: nothing animates.
  DWORD start = GetTickCount();
  // The window already lies at the target from the move above. The 1000 ms given must therefore
  // not be spent, and the limit of 500 leaves slack for a slow machine.
  VYNAnimateWindowMove(&target, window_, nullptr, 1000, kAnimateExactDuration);
  EXPECT_LT(GetTickCount() - start, 500u);
  EXPECT_EQ(FindWindowA("VYNCC Snapshot Window", nullptr), nullptr);
}

// The snapshot of a skinned window is never sized below the skin's smallest
// tracking size, nor above its largest.
TEST_F(AnimatedMoveTest, TheSnapshotKeepsWithinTheSizeLimitsOfTheWindowsSkin) {
  SkinFromClass skin(OneLayerSkinKeys("336699"));
  VYNWindowSetSkin(window_, skin.holder());
  // Static, because a timer procedure must be a lambda without captures, and such a lambda can
  // still use static locals.
  static SIZE smallest, largest;
  auto watch = [](HWND, UINT, UINT_PTR, DWORD) {
    HWND snapshot = FindWindowA("VYNCC Snapshot Window", nullptr);
    RECT rect = {};
    // Samples taken while there is no snapshot, or while it is still hidden, are dropped, so a
    // size it has before being shown does not count.
    if (!snapshot || !IsWindowVisible(snapshot) || !GetWindowRect(snapshot, &rect)) return;
    smallest.cx = std::min(smallest.cx, rect.right - rect.left);
    smallest.cy = std::min(smallest.cy, rect.bottom - rect.top);
    largest.cx = std::max(largest.cx, rect.right - rect.left);
    largest.cy = std::max(largest.cy, rect.bottom - rect.top);
  };
  // A limit of -1,-1 stands for none: the shrinking row has no maximum and the growing row no
  // minimum.
  struct Case {
    POINT minimum, maximum;
    RECT target;
    SIZE smallest, largest;
  } cases[] = {
      // Shrinking from 100 x 50 to 40 x 20 stops at 90 x 45.
      {{90, 45}, {-1, -1}, {10, 10, 50, 30}, {90, 45}, {100, 50}},
      // Growing to 300 x 200 stops at 160 x 90.
      {{-1, -1}, {160, 90}, {10, 10, 310, 210}, {90, 45}, {160, 90}},
  };
  for (const Case& c : cases) {
    skin->minTrackSize = c.minimum;
    skin->maxTrackSize = c.maximum;
    // Starts the row again from 100 x 50, since the move of the row before ended at another size.
    SetWindowPos(window_, nullptr, 10, 10, 100, 50, SWP_NOZORDER | SWP_NOACTIVATE);
    // Extreme starting values, so that the first sample replaces both. Without a sample the four
    // bounds below would hold by themselves, which is why the last check asks that a width was
    // recorded.
    smallest = {100000, 100000};
    largest = {0, 0};
    // A timer without a window posts to this thread's queue and its procedure runs when the
    // message is dispatched. The samples therefore depend on kAnimatePumpMessages in the move
    // below.
    UINT_PTR timer = SetTimer(nullptr, 0, 5, watch);
    VYNAnimateWindowMove(&c.target, window_, nullptr, 150, kAnimateExactDuration | kAnimatePumpMessages);
    KillTimer(nullptr, timer);
    EXPECT_GE(smallest.cx, c.smallest.cx) << c.target.right;
    EXPECT_GE(smallest.cy, c.smallest.cy) << c.target.right;
    EXPECT_LE(largest.cx, c.largest.cx) << c.target.right;
    EXPECT_LE(largest.cy, c.largest.cy) << c.target.right;
    EXPECT_GT(largest.cx, 0) << "the snapshot was seen";
  }
  // Done while `skin` is still in scope: the local is destroyed at the end of this body, before
  // TearDown destroys the window it was set on.
  VYNRemoveWindowParam(window_);
}

// A window that records its size and place when it is printed for the
// snapshot.
struct PrintedAt {
  RECT rect = {};
  BOOL visible = FALSE;
  int prints = 0;
};
PrintedAt g_printed;
LRESULT CALLBACK RecordPrintProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The default handling of WM_PRINT can send WM_PRINTCLIENT in turn, so one snapshot may count
  // twice; the test asks for at least one print, not exactly one.
  if (message == WM_PRINT || message == WM_PRINTCLIENT) {
    GetWindowRect(window, &g_printed.rect);
    g_printed.visible = IsWindowVisible(window);
    ++g_printed.prints;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// With flag 0x1 the window is laid out at its target size away from the
// screens and shown before its snapshot is taken; moved to its own
// rectangle it comes back there rather than staying away.
TEST_F(AnimatedMoveTest, LaidOutFirstTheWindowIsPrintedAwayAndEndsAtItsTarget) {
  // Registered once per process: a second registration of the same class name would fail if the
  // test were repeated.
  static ATOM atom = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RecordPrintProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VynccMoveRecordPrint";
    return RegisterClassA(&wc);
  }();
  ASSERT_NE(atom, 0);
  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, "VynccMoveRecordPrint", "", WS_POPUP | WS_VISIBLE, 10, 10, 100,
                                50, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  // The left edge expected during printing, beyond the right edge of the desktop: a virtual screen
  // 1920 wide gives 2 x 1920 + 50 = 3890.
  const LONG away = 2 * GetSystemMetrics(SM_CXVIRTUALSCREEN) + 50;
  struct Case {
    RECT target;
  } cases[] = {{{30, 20, 190, 60}}, {{30, 20, 190, 60}}};  // the second is its own rectangle by then
  for (const Case& c : cases) {
    g_printed = PrintedAt();
    VYNAnimateWindowMove(&c.target, window, nullptr, 40, kAnimateLayOutFirst | kAnimateExactDuration);
    EXPECT_GE(g_printed.prints, 1);
    EXPECT_EQ(g_printed.rect.left, away);
    // In the first row the print must already show 160 x 40, not the 100 x 50 the window was
    // created with.
    EXPECT_EQ(g_printed.rect.right - g_printed.rect.left, c.target.right - c.target.left);
    EXPECT_EQ(g_printed.rect.bottom - g_printed.rect.top, c.target.bottom - c.target.top);
    EXPECT_TRUE(g_printed.visible);
    RECT now = {};
    GetWindowRect(window, &now);
    EXPECT_TRUE(EqualRect(&now, &c.target)) << now.left << "," << now.top << " " << now.right << "," << now.bottom;
    EXPECT_TRUE(IsWindowVisible(window));
  }
  DestroyWindow(window);
}

TEST_F(AnimatedMoveTest, SlideOutOfAHiddenWindowDoesNothing) {
  ShowWindow(window_, SW_HIDE);
  RECT before = Rect();
  // The slide answers 1 here as well, so the unchanged rectangle is what shows that nothing moved.
  EXPECT_EQ(VYNSlideOutDown(0, window_), 1);
  RECT after = Rect();
  EXPECT_TRUE(EqualRect(&before, &after));
}

}  // namespace
