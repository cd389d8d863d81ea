/*
 * Checks with real windows that followers move, show, hide and stack with their anchor. The
 * fixture makes two visible windows, a test ties them through one of the anchor's lists, then
 * changes a window with plain Win32 calls and reads back the result. The last test needs no
 * fixture and reads a list directly.
 */
#include "ui/window_related.h"

#include <gtest/gtest.h>

#include "ui/window_test_support.h"

namespace {

class WindowRelatedTest : public ContainerWindowFixture {
 protected:
  void SetUp() override {
    ContainerWindowFixture::SetUp();
    // The expected numbers below rest on these places: the follower starts 220 to the right of the
    // anchor and 10 below it.
    RECT anchorRect = {100, 100, 300, 220}, followerRect = {320, 110, 420, 180};
    anchor_ = Make(WB_VISIBLE, &anchorRect);
    follower_ = Make(WB_VISIBLE, &followerRect);
    ASSERT_TRUE(IsWindow(anchor_) && IsWindow(follower_));
  }
  // Ties the follower to the anchor in one of the anchor's lists (as a
  // page's window placement does).
  static void Relate(HWND anchor, HWND follower, int list) {
    // Aborts if the anchor has no window object, since the list hangs on that object.
    WindowPointer object;
    VYNGetWindowObject(anchor, &object);
    ASSERT_TRUE(object.IsSet());
    object->lists[list]->List()->InsertObject(nullptr, follower, kListAppend, nullptr);
  }
  static POINT Where(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    return {rect.left, rect.top};
  }
  static void MoveTo(HWND window, LONG x, LONG y) {
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Gives messages left by the move a chance to run before the test reads positions.
    PumpFor(1);
  }
  FakePage page_;
  HWND anchor_ = nullptr;
  HWND follower_ = nullptr;
};

TEST_F(WindowRelatedTest, AttachedWindowsKeepTheirOffsetWhenTheAnchorMoves) {
  Relate(anchor_, follower_, kWindowListMoveFollowers);
  MoveTo(anchor_, 130, 80);
  // The anchor moved by +30 and -20, so the follower goes from 320, 110 to 350, 90.
  EXPECT_EQ(Where(follower_).x, 350);
  EXPECT_EQ(Where(follower_).y, 90);
  // Resizing in place moves nothing.
  SetWindowPos(anchor_, nullptr, 0, 0, 150, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(Where(follower_).x, 350);
  // An anchor laid out far off the screen leaves its followers where they are.
  MoveTo(anchor_, 4 * GetSystemMetrics(SM_CXVIRTUALSCREEN) + 50, 80);
  // Following would have put the follower at four screen widths plus 270, beyond the two-width
  // limit of TooFarAway.
  EXPECT_EQ(Where(follower_).x, 350);
}

TEST_F(WindowRelatedTest, WindowsInOtherListsDoNotMove) {
  // The shown-with list is read only for visibility, so the same move that shifts attached windows
  // must leave this one at 320, 110.
  Relate(anchor_, follower_, kWindowListShowFollowers);
  MoveTo(anchor_, 140, 90);
  EXPECT_EQ(Where(follower_).x, 320);
  EXPECT_EQ(Where(follower_).y, 110);
}

TEST_F(WindowRelatedTest, WindowsThatFollowEachOtherMoveOnce) {
  Relate(anchor_, follower_, kWindowListMoveFollowers);
  Relate(follower_, anchor_, kWindowListMoveFollowers);
  // The anchor's step of +10 takes the follower to 330. The follower's list names the anchor in
  // turn, and IsBeingWalked ends the chain when it comes back to a window whose walk is still
  // open.
  MoveTo(anchor_, 110, 100);
  EXPECT_EQ(Where(anchor_).x, 110);
  EXPECT_EQ(Where(follower_).x, 330);
  // Now the follower leads: it goes from 330 to 300, so the anchor goes from 110 to 80.
  MoveTo(follower_, 300, 110);
  EXPECT_EQ(Where(anchor_).x, 80);
  EXPECT_EQ(Where(follower_).x, 300);
}

TEST_F(WindowRelatedTest, ShownWithWindowsFollowTheAnchorsVisibility) {
  Relate(anchor_, follower_, kWindowListShowFollowers);
  ShowWindow(anchor_, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(follower_));
  ShowWindow(anchor_, SW_SHOWNA);
  EXPECT_TRUE(IsWindowVisible(follower_));
  // Asked for outright, whatever the anchor is.
  WindowPointer object;
  VYNGetWindowObject(anchor_, &object);
  // A null placement makes the flags decide; the anchor is still visible here, so only
  // kRelatedHideAll can explain the hidden follower.
  VYNMoveRelatedWindows(object.Get(), kRelatedShowHide | kRelatedHideAll, nullptr);
  EXPECT_FALSE(IsWindowVisible(follower_));
  VYNMoveRelatedWindows(object.Get(), kRelatedShowHide, nullptr);  // as the anchor is: shown
  EXPECT_TRUE(IsWindowVisible(follower_));
}

TEST_F(WindowRelatedTest, ZOrderFollowersStayBehindTheAnchor) {
  RECT thirdRect = {120, 240, 220, 300};
  HWND third = Make(WB_VISIBLE, &thirdRect);
  Relate(anchor_, follower_, kWindowListZOrderFollowers);
  Relate(anchor_, third, kWindowListZOrderFollowers);
  // SWP_NOZORDER is left out on purpose: KeepBehind skips placements that carry it.
  SetWindowPos(anchor_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(anchor_, GW_HWNDNEXT), follower_);
  // Followers stack in the order they were inserted, so the third window comes right behind the
  // first follower, not behind the anchor.
  EXPECT_EQ(GetWindow(follower_, GW_HWNDNEXT), third);
  // Raising a follower alone is undone at the anchor's next re-ordering.
  SetWindowPos(third, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(anchor_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(follower_, GW_HWNDNEXT), third);
}

TEST(WindowRelatedListTest, ListsLeaveOutDeadWindowsAndTheAnchorItself) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  HWND anchor = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
  HWND live = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
  HWND dead = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
  WindowPointer object;
  VYNCreateWindowParam(&object, anchor, nullptr, "anchor", 0);
  KeyedList* list = object->lists[kWindowListMoveFollowers]->List();
  // The anchor goes into its own list too, to show that it is filtered out.
  for (HWND window : {anchor, live, dead}) list->InsertObject(nullptr, window, kListAppend, nullptr);
  DestroyWindow(dead);
  std::vector<HWND> related = VYNRelatedWindowList(object.Get(), kWindowListMoveFollowers);
  // Asserted rather than expected, because the next line reads the first element.
  ASSERT_EQ(related.size(), 1u);
  EXPECT_EQ(related[0], live);
  // kWindowObjectLists is the first index past the lists, so it must give an empty result and no
  // read.
  EXPECT_TRUE(VYNRelatedWindowList(object.Get(), kWindowObjectLists).empty());
  EXPECT_TRUE(VYNRelatedWindowList(nullptr, kWindowListMoveFollowers).empty());
  DropWindowObject(anchor, &object);
  DestroyWindow(anchor);
  DestroyWindow(live);
}

}  // namespace
