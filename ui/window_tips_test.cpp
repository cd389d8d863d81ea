// Tips owned by pages: the tip list, hiding by event mask, the tip
// procedure's answers to activation and clicks.
#include "ui/window_tips.h"

#include <gtest/gtest.h>

#include "ui/window_operations.h"
#include "ui/window_test_support.h"

namespace {

// Each tip made through MakeTip is kept in tips_ together with its TOOLINFOA, whose address goes
// into the listed TrackingTip and into the activation messages. The tool therefore has to outlive
// the tooltip window. Tests may destroy a tooltip themselves; its tool still stays in tips_ until
// TearDown.
class WindowTipsTest : public ContainerWindowFixture {
 protected:
  struct Made {
    HWND tooltip;
    TOOLINFOA* tool;
  };
  void TearDown() override {
    // The window goes before its tool, so the tool is still valid while the subclassed tooltip
    // handles its own destruction. A tooltip the test already destroyed is skipped, but its tool
    // is still freed.
    for (Made& made : tips_) {
      if (IsWindow(made.tooltip)) DestroyWindow(made.tooltip);
      delete made.tool;
    }
    ContainerWindowFixture::TearDown();
  }
  // Null when the window has no container, which is why callers that need a host assert on the
  // result.
  HWND Host(HWND window) {
    ContainerPointer container;
    VYNGetContainerOfWindow(window, &container);
    return container.IsSet() ? container->hostWindow : nullptr;
  }
  // A listed, subclassed tracking tip on the host, shown at 100,100.
  HWND MakeTip(HWND host, DWORD options, TrackingTipHooks hooks = {}) {
    // The tooltip has no owner window, so destroying the host leaves the tooltip alive. The test
    // of tips without their owner window depends on this.
    HWND tooltip = CreateWindowExA(WS_EX_TOPMOST, "tooltips_class32", nullptr, 0x80000011,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                   nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    auto* tool = new TOOLINFOA();
    tool->cbSize = sizeof(TOOLINFOA);
    tool->uFlags = TTF_TRACK;
    tool->hwnd = host;
    // Without TTF_IDISHWND the id is a free value, and the tool's own address keeps it unique
    // among several tips on one host. The control finds the tool again by hwnd and uId together.
    tool->uId = reinterpret_cast<UINT_PTR>(tool);
    tool->lpszText = const_cast<char*>("tip");
    SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(tool));
    tips_.push_back({tooltip, tool});
    TrackingTip tip;
    tip.tooltip = tooltip;
    tip.tool = tool;
    tip.host = host;
    tip.options = options;
    tip.hooks = hooks;
    // The tip is listed and subclassed before it is shown, so it can already be found and hidden
    // when it first appears.
    VYNAddTrackingTip(tip);
    VYNSubclassTrackingTip(tooltip);
    // The position is set before the activation, so the tip comes up at 100,100 instead of
    // appearing elsewhere and jumping.
    SendMessageA(tooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(100, 100));
    SendMessageA(tooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(tool));
    return tooltip;
  }
  std::vector<Made> tips_;
};

TEST_F(WindowTipsTest, HideMasksPickTheTipsOfTheWindow) {
  HWND window = Make(0);
  HWND other = Make(0);
  HWND host = Host(window);
  ASSERT_TRUE(host);
  MakeTip(host, kTipHideOnMoveOrSize);
  // kTipBalloon is no hide reason; it is here to show that further option bits do not disturb the
  // match on kTipHideOnPress.
  MakeTip(host, kTipHideOnPress | kTipBalloon);
  struct Case {
    HWND window;
    LONG mask;
    int hidden;
  } cases[] = {
      {window, kTipHideOnMoveOrSize, 1},
      {window, kTipHideOnPress, 1},
      {window, kTipHideOnVisibility, 0},
      {window, kTipHideOnMoveOrSize | kTipHideOnPress, 2},
      {host, -1, 2},
      {other, -1, 0},
  };
  // Nothing shows the tips again between cases, yet the fourth still expects 2 after the first two
  // have hidden both. The result counts the tips that match, whether or not they were still
  // showing. The host window itself is accepted in place of the page window.
  for (const Case& c : cases) {
    EXPECT_EQ(c.hidden, VYNHideTrackingTooltips(c.window, c.mask)) << c.mask;
  }
  // While the owners of all tips exist, -1 and 0 give the same count; the flags matter once an
  // owner is gone.
  EXPECT_EQ(2, VYNHideContainerTooltips(window, -1));
  EXPECT_EQ(2, VYNHideContainerTooltips(window, 0));

  // A second container in the same window keeps its own tips shown.
  HWND inner = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window, nullptr, nullptr, nullptr);
  ASSERT_TRUE(inner);
  ContainerPointer innerContainer;
  innerContainer.Attach(new VYNBASECONTAINER());
  innerContainer->hostWindow = inner;
  VYNSetWindowContainer(inner, innerContainer);
  MakeTip(inner, kTipHideOnPress);
  EXPECT_EQ(2, VYNHideContainerTooltips(window, -1)) << "only the window's own container's tips";
  EXPECT_EQ(1, VYNHideContainerTooltips(inner, 0x10));
  // The two tips on the host plus the one on the inner window make 3, while the container call
  // above stays at 2.
  EXPECT_EQ(3, VYNHideTrackingTooltips(window, -1)) << "the window's tips are all of its containers'";
  VYNRemoveWindowContainer(inner);
  DestroyWindow(inner);
}

// A tip whose owner window is gone still belongs to its container: hidden
// with it, unless bit 0x10 asks for the tips whose owner is still there.
TEST_F(WindowTipsTest, ContainerTipsWithoutTheirOwnerWindowAreHiddenUnlessBit10AsksForOwnedOnes) {
  HWND window = Make(0);
  HWND host = Host(window);
  ASSERT_TRUE(host);
  MakeTip(host, kTipHideOnPress);
  // The owner gets no container of its own, so its tip counts for the container of the window
  // around it.
  HWND owner = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner);
  HWND orphan = MakeTip(owner, kTipHideOnPress);
  DestroyWindow(owner);
  // Flags 0 count both tips. 0x10 leaves out the orphan and gives 1, and so does -1, because it
  // has that bit set too.
  struct Case {
    LONG flags;
    int hidden;
  } cases[] = {{0, 2}, {0x10, 1}, {-1, 1}};
  for (const Case& c : cases) {
    // The case before may have hidden the orphan, so it is shown again. tips_.back() is its tool
    // because it was the last tip made.
    SendMessageA(orphan, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(tips_.back().tool));
    EXPECT_EQ(c.hidden, VYNHideContainerTooltips(window, c.flags)) << c.flags;
  }
  EXPECT_EQ(0, VYNHideContainerTooltips(Make(0), 0)) << "another container's window";
}

// A destroyed container's tips leave the list: a container made later
// (at whatever address) has none of them.
TEST_F(WindowTipsTest, AContainersTipsLeaveTheListWhenItIsDestroyed) {
  HWND window = Make(0);
  HWND inner = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window, nullptr, nullptr, nullptr);
  ASSERT_TRUE(inner);
  // The second round puts a new container on the same window, possibly at the address of the
  // first. A tip left over from round one would make the first count 1 instead of 0.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ContainerPointer container;
    container.Attach(new VYNBASECONTAINER());
    container->hostWindow = inner;
    VYNSetWindowContainer(inner, container);
    EXPECT_EQ(0, VYNHideContainerTooltips(inner, 0)) << "a new container has no tips";
    HWND tooltip = MakeTip(inner, kTipHideOnPress);
    EXPECT_EQ(1, VYNHideContainerTooltips(inner, 0));
    VYNRemoveWindowContainer(inner);
    // The lookup comes after both the window's hold on the container and this local one are given
    // up. The tooltip window still exists here, so the tip can have left the list only on account
    // of the container.
    container.Release();
    TrackingTip found;
    EXPECT_FALSE(VYNFindTrackingTip(tooltip, &found));
  }
  DestroyWindow(inner);
}

// A menu's edit box losing the focus has its menu's list drawn again;
// another control's parent is left as it is.
TEST_F(WindowTipsTest, AMenusEditBoxLosingTheFocusTellsItsMenu) {
  HWND window = Make(0);
  // A child of a hidden window collects no update region, so without this the first case could not
  // see the redraw.
  ShowWindow(window, SW_SHOWNA);
  struct Case {
    bool menuEditBox;
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menuEditBox);
    HWND list = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 120, 40, window, nullptr, nullptr,
                                nullptr);
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 4, 4, 80, 20, list, nullptr, nullptr, nullptr);
    ASSERT_TRUE(edit);
    if (c.menuEditBox) SetPropA(edit, kPropMenuEditBox, reinterpret_cast<HANDLE>(1));
    // Painting what is pending and validating the rest leaves the list with an empty update
    // region. Whatever GetUpdateRect reports below then comes from VYNControlLostFocus.
    UpdateWindow(list);
    ValidateRect(list, nullptr);
    VYNControlLostFocus(edit);
    RECT update = {};
    EXPECT_EQ(GetUpdateRect(list, &update, FALSE) != 0, c.menuEditBox);
    // Window properties are to be removed before their window is destroyed, and destroying the
    // list takes the edit box with it.
    RemovePropA(edit, kPropMenuEditBox);
    DestroyWindow(list);
  }
}

TEST_F(WindowTipsTest, TipNeverActivatesAndLeavesTheListWithItsWindow) {
  HWND window = Make(0);
  HWND tooltip = MakeTip(Host(window), 0);
  EXPECT_TRUE(GetPropA(tooltip, kPropOldWndProc));
  EXPECT_TRUE(GetPropA(tooltip, kPropTooltipHandle));
  // This answer keeps the tip from being activated and also discards the mouse message that asked.
  EXPECT_EQ(MA_NOACTIVATEANDEAT, SendMessageA(tooltip, WM_MOUSEACTIVATE, 0, 0));
  TrackingTip found;
  EXPECT_TRUE(VYNFindTrackingTip(tooltip, &found));
  // Destroying the window is all the test does; the subclassed procedure has to take the entry off
  // the list, so both the lookup and the count come up empty.
  DestroyWindow(tooltip);
  EXPECT_FALSE(VYNFindTrackingTip(tooltip, &found));
  EXPECT_EQ(0, VYNHideTrackingTooltips(window, -1));
}

TEST_F(WindowTipsTest, ClickNearTheCornerDoesNotHide) {
  HWND window = Make(0);
  HWND tooltip = MakeTip(Host(window), kTipClickHides);
  SetWindowPos(tooltip, nullptr, 100, 100, 80, 30, SWP_NOZORDER | SWP_NOACTIVATE);
  // The offsets below are taken from the real frame, as the tooltip control may have a say in its
  // own place and size.
  RECT frame = {};
  GetWindowRect(tooltip, &frame);
  struct Case {
    int dx, dy;
    bool hides;
  } cases[] = {{2, 2, false}, {4, 20, false}, {10, 10, true}, {200, 10, false}};
  // At 4,20 the point is well below the top but still close to the left edge, and it does not
  // hide. 10,10 is well inside, and 200,10 lies outside a tip 80 wide.
  for (const Case& c : cases) {
    POINT point = {frame.left + c.dx, frame.top + c.dy};
    EXPECT_EQ(c.hides, TipClickHides(tooltip, point)) << c.dx << "," << c.dy;
  }
}

TEST_F(WindowTipsTest, ClickAsksThePageWithTheTipObject) {
  FakePage page;
  HWND window = Make(0);
  int made = 0;
  // The hook counts its calls through the context pointer. It returns no object, and the page is
  // expected to get its event all the same.
  TrackingTipHooks hooks = {&made, [](void* context) -> IDispatch* {
                              ++*static_cast<int*>(context);
                              return nullptr;
                            }};
  HWND tooltip = MakeTip(Host(window), 0, hooks);
  SendMessageA(tooltip, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(1, page.Count("VYNOnToolTipClick"));
  EXPECT_EQ(1, made);
  HWND hiding = MakeTip(Host(window), kTipClickHides, hooks);
  // The tip answers 1 for a click that hides it, and the page's count stays at the 1 from the
  // first tip.
  EXPECT_EQ(1, SendMessageA(hiding, WM_RBUTTONUP, 0, 0));
  EXPECT_EQ(1, page.Count("VYNOnToolTipClick")) << "a hiding tip raises nothing";
}

}  // namespace

namespace {

TEST_F(WindowTipsTest, MovingThePageWindowHidesItsMoveTips) {
  HWND window = Make(0);
  HWND moves = MakeTip(Host(window), kTipHideOnMoveOrSize);
  HWND stays = MakeTip(Host(window), kTipHideOnPress);
  PumpFor(1);
  // The checks below compare visible with hidden, which says nothing on a display where the tip
  // never came up.
  if (!IsWindowVisible(moves)) GTEST_SKIP() << "tracking tips not shown on this display";
  // SWP_NOSIZE makes the two zeros ignored, so this is a pure move. Only the tip with the move
  // option may vanish.
  SetWindowPos(window, nullptr, 60, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_FALSE(IsWindowVisible(moves));
  EXPECT_TRUE(IsWindowVisible(stays));
  SendMessageA(window, WM_RBUTTONDOWN, 0, 0);
  EXPECT_FALSE(IsWindowVisible(stays)) << "a right press hides the press tips";
}

}  // namespace

namespace {

TEST_F(WindowTipsTest, AChildLosingTheFocusHidesThePagesTips) {
  HWND window = Make(WB_VISIBLE);
  HWND host = Host(window);
  ASSERT_TRUE(host);
  HWND first = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, host, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  HWND second = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 30, 80, 20, host, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  // The edits must be subclassed for their focus loss to be noticed. A count of 1 means that just
  // the edit itself was taken.
  ASSERT_EQ(1, SubclassChildWindows(first));
  ASSERT_EQ(1, SubclassChildWindows(second));
  // The focus is placed before the tip is made, so the only focus change the tip lives through is
  // the one under test.
  SetFocus(first);
  HWND tip = MakeTip(host, kTipHideOnPress);
  PumpFor(1);
  if (!IsWindowVisible(tip)) GTEST_SKIP() << "tracking tips not shown on this display";
  SetFocus(second);
  EXPECT_FALSE(IsWindowVisible(tip)) << "the edit that lost the focus hid the tip";
}

}  // namespace
