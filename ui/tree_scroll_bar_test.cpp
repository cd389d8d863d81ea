// The tree's narrow drawn scroll bar: the window that draws it, the tree's
// own bar narrowed under it, the adjustment that places, shows and hides it,
// scrolling that repaints it, and its end with the tree.
#include "ui/tree_scroll_bar.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>

#include "runtime/scoped_handle.h"
#include "runtime/window_messages.h"
#include "ui/behavior_window.h"
#include "ui/container_window.h"
#include "ui/window_object.h"

namespace {

// The host and the tree share this size, so expected edges can be worked out directly: right is
// 200 and bottom is 150.
constexpr LONG kHostWidth = 200, kHostHeight = 150;
constexpr LONG kBarWidth = 10;

// Runs what was posted, such as the adjustment that places the bar or the bar's own destruction,
// none of which has happened before the queue is read. It stops when the queue is empty or after
// 200 messages, so windows that keep posting to each other cannot hang a test.
void PumpPosted() {
  MSG message;
  for (int i = 0; i < 200 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// Builds a visible popup, a host inside it, and in the host two siblings, the tree and its drawn
// bar. Tests fill the tree, pump the queue and compare rectangles in host coordinates.
class TreeScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registers the tree view class; creating the tree fails without it.
    InitCommonControls();
    // The popup has to be visible because IsWindowVisible also asks every ancestor, and the tests
    // use it on the bar.
    parent_ = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 20, 20, 300, 220, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(parent_);
    host_ = CreateControlHostWindow(parent_);
    ASSERT_TRUE(host_);
    SetWindowPos(host_, nullptr, 10, 10, kHostWidth, kHostHeight, SWP_NOZORDER | SWP_SHOWWINDOW);
    tree_ = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TVS_NOHSCROLL, 0, 0,
                            kHostWidth, kHostHeight, host_, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(tree_);
    bar_ = TreeScrollBarCreate(tree_, kBarWidth);
    ASSERT_TRUE(bar_);
    // The tree is a subclassed container child, as the page's trees are.
    SubclassChildWindows(tree_);
    // Settles what creation and subclassing posted, so that each test starts with an empty queue.
    PumpPosted();
  }
  void TearDown() override {
    // Destroying the popup takes host, tree and bar with it. The check covers a SetUp that stopped
    // before the popup existed, and the pump keeps leftovers out of the next test.
    if (IsWindow(parent_)) DestroyWindow(parent_);
    PumpPosted();
  }

  // Appends rows after those already there, so a caller that wants an exact count empties the tree
  // first. Fill(0) adds nothing but still pumps, which lets a posted adjustment run before the
  // caller looks at the bar.
  void Fill(int count) {
    for (int i = 0; i < count; ++i) {
      std::string text = "row " + std::to_string(i);
      TVINSERTSTRUCTA insert = {};
      insert.hParent = TVI_ROOT;
      insert.hInsertAfter = TVI_LAST;
      insert.item.mask = TVIF_TEXT;
      // The field wants a writable pointer. The string needs to live only through the SendMessageA
      // call, which returns after the tree has handled the insertion.
      insert.item.pszText = &text[0];
      SendMessageA(tree_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert));
    }
    PumpPosted();
  }

  // A window's rectangle in the host's client coordinates.
  RECT InHost(HWND window) const {
    RECT rect = {};
    GetWindowRect(window, &rect);
    // Two points are mapped, so both corners of the rectangle move from screen to host
    // coordinates.
    MapWindowPoints(HWND_DESKTOP, host_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }

  bool OwnBarShown() const {
    // The size must be filled in first or the query fails. Entry 0 of the states describes the
    // scroll bar as a whole; the others are its parts.
    SCROLLBARINFO info = {sizeof(info)};
    return GetScrollBarInfo(tree_, OBJID_VSCROLL, &info) && !(info.rgstate[0] & STATE_SYSTEM_INVISIBLE);
  }

  HWND parent_ = nullptr, host_ = nullptr, tree_ = nullptr, bar_ = nullptr;
};

TEST_F(TreeScrollBarTest, TheDrawnBarIsASubclassedStaticNamingTheTree) {
  char className[32] = {};
  GetClassNameA(bar_, className, sizeof(className));
  EXPECT_STREQ(className, "Static");
  EXPECT_EQ(GetDlgCtrlID(bar_), kRelatedScrollId);
  EXPECT_EQ(GetParent(bar_), host_);
  EXPECT_EQ(RelatedScrollBar(tree_), bar_);
  EXPECT_EQ(GetPropA(bar_, kPropScrollBarSimulate), static_cast<HANDLE>(tree_));
  EXPECT_EQ(GetPropA(bar_, "TRANSPARENT"), reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(GetPropA(bar_, kPropTopMost), reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(GetPropA(tree_, kPropScrollBarNo), reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(GetPropA(tree_, kPropScrollBarWidth), reinterpret_cast<HANDLE>(kBarWidth));
  const LONG_PTR style = GetWindowLongPtrA(bar_, GWL_STYLE);
  EXPECT_EQ(style & (WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN), WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  ASSERT_TRUE(VYNGetWindowParamRecord(bar_)) << "subclassed as a container child";
  // The mouse goes through to the tree's own bar below.
  EXPECT_EQ(SendMessageA(bar_, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  // A tree with no room in its parent, or without a parent, gets none.
  EXPECT_FALSE(TreeScrollBarCreate(nullptr, kBarWidth));
  // A popup without an owner or parent has no window that could hold the drawn bar, so creation
  // must answer null.
  HWND alone = CreateWindowExA(0, WC_TREEVIEWA, "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  EXPECT_FALSE(TreeScrollBarCreate(alone, kBarWidth));
  DestroyWindow(alone);
}

TEST_F(TreeScrollBarTest, ATreeThatScrollsHasTheDrawnBarOverItsOwn) {
  EXPECT_FALSE(IsWindowVisible(bar_)) << "nothing to scroll yet";
  Fill(60);
  ASSERT_TRUE(OwnBarShown());
  // The adjustment the frame calculation posted has placed the bar at the
  // host's right edge, one pixel wider than the strip it covers.
  EXPECT_TRUE(IsWindowVisible(bar_));
  EXPECT_EQ(GetPropA(bar_, kPropScrollBarVisible), reinterpret_cast<HANDLE>(1));
  const RECT bar = InHost(bar_);
  // 200 - 10 - 1 = 189, so the drawn bar is 11 pixels wide over a strip of 10.
  EXPECT_EQ(bar.left, kHostWidth - kBarWidth - 1);
  EXPECT_EQ(bar.top, 0);
  EXPECT_EQ(bar.right, kHostWidth);
  EXPECT_EQ(bar.bottom, kHostHeight);
  // The tree keeps the host's size; its client area reaches over all but
  // the strip of its own bar.
  const RECT tree = InHost(tree_);
  EXPECT_EQ(tree.right - tree.left, kHostWidth);
  EXPECT_EQ(tree.bottom - tree.top, kHostHeight);
  RECT client = {};
  GetClientRect(tree_, &client);
  // 200 - 10 = 190: only the strip is taken from the client area, not the full width of a system
  // scroll bar.
  EXPECT_EQ(client.right, kHostWidth - kBarWidth);
  // Whatever of the own bar the tree's window shows lies under the drawn bar.
  SCROLLBARINFO info = {sizeof(info)};
  ASSERT_TRUE(GetScrollBarInfo(tree_, OBJID_VSCROLL, &info));
  // The system reports the own bar in screen coordinates and at its full width, part of which may
  // lie beyond the tree's right edge. Cutting it with the tree's rectangle leaves what could be
  // seen; if cutting that again with the drawn bar changes nothing, the drawn bar covers all of
  // it.
  RECT own = info.rcScrollBar;
  MapWindowPoints(HWND_DESKTOP, host_, reinterpret_cast<POINT*>(&own), 2);
  RECT shown = {}, covered = {};
  ASSERT_TRUE(IntersectRect(&shown, &own, &tree));
  ASSERT_TRUE(IntersectRect(&covered, &shown, &bar));
  EXPECT_TRUE(EqualRect(&covered, &shown));
  // The bar stays over its siblings when something puts it below them.
  SetWindowPos(bar_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // GW_CHILD gives the host's topmost child, so this holds only if the request for the bottom was
  // overruled.
  EXPECT_EQ(GetWindow(host_, GW_CHILD), bar_);
}

TEST_F(TreeScrollBarTest, ScrollingMovesTheDrawnThumbAndRepaintsTheBar) {
  Fill(60);
  ASSERT_TRUE(IsWindowVisible(bar_));
  const RECT placed = InHost(bar_);
  ScrollBarGeometry before = SimulatedScrollBarLayout(bar_);
  ASSERT_TRUE(before.shown);
  RECT client = {};
  GetClientRect(bar_, &client);
  EXPECT_EQ(before.bar.left, 0);
  EXPECT_EQ(before.bar.right, client.right);
  EXPECT_GE(before.thumb.top, before.upCap.bottom);
  EXPECT_LE(before.thumb.bottom, before.downCap.top);
  EXPECT_GT(before.thumb.bottom, before.thumb.top);
  HTREEITEM first = TreeView_GetFirstVisible(tree_);
  // Each step starts where the one before ended, so their order matters: page up needs the bottom
  // reached first. A line step must move the thumb by at least a pixel, which limits the row
  // count: with 600 rows in a bar of 150 pixels, one line would be a quarter pixel at most.
  struct Step {
    WPARAM code;
    int direction;  // of the thumb: 1 down, -1 up
  } const steps[] = {{SB_PAGEDOWN, 1}, {SB_LINEDOWN, 1}, {SB_BOTTOM, 1}, {SB_PAGEUP, -1}, {SB_TOP, -1}};
  for (const Step& step : steps) {
    // Paints whatever is pending, so that an update region found after the scroll message comes
    // from that message.
    UpdateWindow(bar_);
    const ScrollBarGeometry from = SimulatedScrollBarLayout(bar_);
    SendMessageA(tree_, WM_VSCROLL, step.code, 0);
    RECT dirty = {};
    EXPECT_TRUE(GetUpdateRect(bar_, &dirty, FALSE)) << step.code;
    const ScrollBarGeometry to = SimulatedScrollBarLayout(bar_);
    // Reduces the movement to 1, -1 or 0. No step expects 0, so a thumb that stays put fails.
    EXPECT_EQ(to.thumb.top > from.thumb.top ? 1 : to.thumb.top < from.thumb.top ? -1 : 0, step.direction)
        << step.code << ": " << from.thumb.top << " -> " << to.thumb.top;
    const RECT now = InHost(bar_);
    EXPECT_TRUE(EqualRect(&now, &placed)) << step.code;
  }
  EXPECT_EQ(TreeView_GetFirstVisible(tree_), first) << "back at the top";
  // A scroll without a scroll message: the bar follows once the tree paints.
  UpdateWindow(bar_);
  const ScrollBarGeometry atTop = SimulatedScrollBarLayout(bar_);
  // TreeView_GetLastVisible gives the last expanded item of the whole tree, here "row 59", not the
  // last one on screen, so this scrolls to the end.
  TreeView_EnsureVisible(tree_, TreeView_GetLastVisible(tree_));
  // Paints the tree at once, and the tree's painting is what marks the bar. The bar itself is not
  // updated here, so its update region is still there to be found.
  UpdateWindow(tree_);
  RECT followed = {};
  EXPECT_TRUE(GetUpdateRect(bar_, &followed, FALSE));
  EXPECT_GT(SimulatedScrollBarLayout(bar_).thumb.top, atTop.thumb.top);
  // Scrolling left the tree drawing and shown.
  EXPECT_TRUE(GetWindowLongPtrA(tree_, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(TreeScrollBarTest, TheDrawnThumbIsPaintedInTheSystemShadowColourWithoutPageColours) {
  Fill(60);
  ASSERT_TRUE(IsWindowVisible(bar_));
  const ScrollBarGeometry geometry = SimulatedScrollBarLayout(bar_);
  ASSERT_TRUE(geometry.shown);
  // The whole bar is marked and painted synchronously, so the pixel read below is from a finished
  // painting.
  InvalidateRect(bar_, nullptr, TRUE);
  UpdateWindow(bar_);
  ScopedWindowDC dc(bar_);
  const LONG middle = (geometry.thumb.top + geometry.thumb.bottom) / 2;
  EXPECT_EQ(GetPixel(dc.get(), geometry.thumb.left + 5, middle), GetSysColor(COLOR_3DSHADOW));
}

TEST_F(TreeScrollBarTest, TheAdjustmentFollowsTheOwnBarAndTheParentsVisibility) {
  // The bar is expected exactly when there are rows and either the parent is shown or force is
  // set. Force never brings up a bar for an empty tree.
  struct Case {
    int rows;
    bool parentShown;
    WPARAM force;
    bool barShown;
  } const cases[] = {
      {60, true, 0, true},  {60, false, 0, false}, {60, false, 1, true},
      {0, true, 0, false},  {0, true, 1, false},   {60, true, 1, true},
  };
  for (const Case& c : cases) {
    // Fill appends, so the rows of the previous case must go first.
    TreeView_DeleteAllItems(tree_);
    Fill(c.rows);
    ShowWindow(host_, c.parentShown ? SW_SHOWNA : SW_HIDE);
    SendMessageA(tree_, CMSG_WINDOWADJUSTRELATEDSCROLL, c.force, 0);
    // Reads the bar's own style bit, because IsWindowVisible would be false under a hidden host
    // and the forced case could not be told apart.
    const bool shown = (GetWindowLongPtrA(bar_, GWL_STYLE) & WS_VISIBLE) != 0;
    EXPECT_EQ(shown, c.barShown) << c.rows << " " << c.parentShown << " " << c.force;
    if (c.rows == 0) {
      // Without its own bar the tree takes the host's full width.
      EXPECT_FALSE(GetPropA(bar_, kPropScrollBarVisible));
      RECT client = {};
      GetClientRect(tree_, &client);
      EXPECT_EQ(client.right, kHostWidth);
    }
  }
  ShowWindow(host_, SW_SHOWNA);
}

TEST_F(TreeScrollBarTest, ItemsRemovedHideTheDrawnBarWithTheOwnOne) {
  Fill(60);
  ASSERT_TRUE(IsWindowVisible(bar_));
  TreeView_DeleteAllItems(tree_);
  // Deleting the items does not pump, so a posted adjustment still has to run before the bar's
  // state is checked.
  PumpPosted();
  EXPECT_FALSE(OwnBarShown());
  EXPECT_FALSE(IsWindowVisible(bar_));
  EXPECT_FALSE(GetPropA(bar_, kPropScrollBarVisible));
  EXPECT_FALSE(SimulatedScrollBarLayout(bar_).shown);
}

TEST_F(TreeScrollBarTest, AWindowWithoutADrawnBarIsLeftAsItIs) {
  // This second host has no child with the related scroll id, so the lookup finds nothing and even
  // a forced adjustment must leave the list at 40 by 30 instead of sizing it to its parent.
  HWND other = CreateControlHostWindow(parent_);
  HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE, 0, 0, 40, 30, other, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(list);
  SubclassChildWindows(list);
  EXPECT_EQ(RelatedScrollBar(list), nullptr);
  EXPECT_EQ(SendMessageA(list, CMSG_WINDOWADJUSTRELATEDSCROLL, 1, 0), 0);
  RECT rect = {};
  GetWindowRect(list, &rect);
  EXPECT_EQ(rect.right - rect.left, 40);
  EXPECT_EQ(rect.bottom - rect.top, 30);
  EXPECT_EQ(AdjustRelatedScroll(nullptr, 1), 0);
  EXPECT_FALSE(SimulatedScrollBarLayout(nullptr).shown);
  EXPECT_EQ(ScrollBarPaintParts(nullptr, ScrollBarGeometry(), FillStyle(), FillStyle(), FillStyle()), 0);
}

TEST_F(TreeScrollBarTest, TheDrawnBarGoesWithTheTree) {
  Fill(60);
  // The marks go at once but the bar's destruction is posted, so its property can still be queried
  // before the pump and the window is gone only after it.
  TreeScrollBarRelease(tree_);
  EXPECT_FALSE(GetPropA(tree_, kPropScrollBarNo));
  EXPECT_FALSE(GetPropA(tree_, kPropScrollBarWidth));
  EXPECT_FALSE(GetPropA(bar_, kPropScrollBarSimulate));
  PumpPosted();
  EXPECT_FALSE(IsWindow(bar_));
  EXPECT_EQ(RelatedScrollBar(tree_), nullptr);
  // Another release finds nothing to do.
  TreeScrollBarRelease(tree_);
  TreeScrollBarRelease(nullptr);
}

}  // namespace
