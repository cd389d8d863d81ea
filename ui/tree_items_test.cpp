/*
 * Runs the tree helpers against a real tree-view control whose parent is a small popup window that
 * is never shown. The control's notifications go to that parent, which passes them to the helpers
 * that answer the children flag and free item records; page events go through the event hooks into
 * a list that the tests read. A test therefore checks up to three things after an action: the
 * control's own state, the item records, and the order and data of the events. The fixture's
 * switches play the page: they cancel, answer, or remove an item in the middle of an event. The
 * window and hooks must be in place before the tree is reset, and the reset must come before any
 * item is added, because items go under the hidden root it makes.
 */
#include "ui/tree_items.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/scoped_handle.h"
#include "runtime/script_array.h"
#include "testing/message_pump.h"
#include "testing/resource_growth.h"
#include "ui/behavior_treeview.h"
#include "ui/textout.h"

namespace {

// The tree's owner answers the children flag of items as a behaviour does.
// The item a page's selection-change script removes once selected.
HTREEITEM g_removedWhenSelected = nullptr;

// Stands in for the behaviour that would own the tree. `header` is cast before the message is
// known, which does no harm as long as it is read only after the WM_NOTIFY check, as each
// condition here does.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (message == WM_NOTIFY && header->code == TVN_GETDISPINFOA) {
    TreeViewFillDisplayInfo(header->hwndFrom, reinterpret_cast<NMTVDISPINFOA*>(lParam));
    return 0;
  }
  // The ANSI and wide forms of this notification differ only in the type of the text pointer, so
  // one cast serves both codes as long as the text itself is not read. The same holds for the
  // deletion notification below.
  if (message == WM_NOTIFY && (header->code == TVN_SELCHANGEDA || header->code == TVN_SELCHANGEDW) &&
      g_removedWhenSelected && reinterpret_cast<NMTREEVIEWA*>(lParam)->itemNew.hItem == g_removedWhenSelected) {
    // Cleared before the delete: removing the selected item makes the control move its selection,
    // and a selection change arriving from inside the delete must not start a second removal of
    // the same item.
    HTREEITEM removed = g_removedWhenSelected;
    g_removedWhenSelected = nullptr;
    TreeViewDeleteItem(header->hwndFrom, removed);
    return 0;
  }
  // And lets records go with their items.
  if (message == WM_NOTIFY && (header->code == TVN_DELETEITEMA || header->code == TVN_DELETEITEMW)) {
    // For a deletion the control fills `itemOld`, not `itemNew`. Its data word is the record, and
    // without this call the record would outlive its item and the page would hear no
    // "onitemremove".
    auto* view = reinterpret_cast<NMTREEVIEWA*>(lParam);
    TreeViewItemDeleted(header->hwndFrom, view->itemOld.hItem, view->itemOld.lParam);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// One event as the page would see it, with each array entry turned into text. Handles are
// therefore compared with std::to_string(handle).
struct FiredEvent {
  std::string name;
  std::vector<std::string> data;
};

// A hidden window with a tree view and a recorder of the tree's events.
class TreeItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    WNDCLASSA owner = {};
    owner.lpfnWndProc = OwnerProc;
    owner.hInstance = GetModuleHandleA(nullptr);
    owner.lpszClassName = "VynccTreeItemsTestOwner";
    // Runs for each test, but the class stays registered for the whole process, so from the second
    // test on this call fails and the window is made from the first registration. That is why the
    // result is not checked.
    RegisterClassA(&owner);
    owner_ = CreateWindowExA(0, "VynccTreeItemsTestOwner", "", WS_POPUP, 0, 0, 300, 300, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    // TVS_NONEVENHEIGHT matters because the reset sets the base item height to 1: without the
    // style the control rounds odd heights down to even ones. The 300 pixel height holds about
    // sixteen of the 18 pixel rows that Add makes, and the scrolling test counts on this.
    tree_ = CreateWindowExA(0, WC_TREEVIEWA, "",
                            WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_NONEVENHEIGHT, 0, 0, 300,
                            300, owner_, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(tree_, nullptr);
    ItemEventHooks hooks;
    hooks.context = this;
    // The lambda captures nothing so that it converts to the plain function pointer of the hooks;
    // the fixture comes in through `context`. The array is only read here, since ItemFireEvent
    // frees it.
    hooks.fire = [](void* context, HWND, const char* event, JSARRAY* data, VARIANT* answer) {
      auto* self = static_cast<TreeItemsTest*>(context);
      // Leaves before anything else happens, so with `record_` false the switches `cancel_`,
      // `answer_` and `removedOn_` have no effect either. It also means no memory is kept for the
      // event, which the tests that count heap blocks need.
      if (!self->record_) return 1;
      FiredEvent fired{event, {}};
      for (LONG i = 0; data && i < data->items->List()->Count(); ++i) {
        VARIANT* item = static_cast<VARIANT*>(data->items->List()->GetAt(i, false));
        // Truth values are written out by hand because VariantChangeType without flags turns them
        // into "-1" and "0".
        if (item->vt == VT_BOOL) {
          fired.data.emplace_back(item->boolVal ? "true" : "false");
          continue;
        }
        VARIANT text;
        VariantInit(&text);
        VariantChangeType(&text, item, 0, VT_BSTR);
        // A null BSTR is a valid empty string, but std::wstring cannot be built from a null
        // pointer.
        std::wstring wide = text.bstrVal ? text.bstrVal : L"";
        // Each wide character is cut to one byte, so ids and labels used in these tests have to
        // stay plain ASCII.
        fired.data.emplace_back(wide.begin(), wide.end());
        VariantClear(&text);
      }
      // Kept before the removal below, because that delete fires events of its own through this
      // same function. The list then reads in the order in which the events began: the handler's
      // event first, its "onitemremove" after it.
      self->events_.push_back(fired);
      if (self->removedOn_ == event) TreeViewDeleteItem(self->tree_, self->removed_);
      // A true answer is what cancels an expand or a collapse. Events that pass no `answer` cannot
      // be cancelled, so the switch does not touch them.
      if (answer && self->cancel_) {
        answer->vt = VT_BOOL;
        answer->boolVal = VARIANT_TRUE;
      }
      // Copied, not moved, so the same answer serves later events until the test clears it. It
      // replaces the answer of `cancel_` when both are set.
      if (answer && self->answer_.vt != VT_EMPTY) VariantCopy(answer, &self->answer_);
      return 1;
    };
    previous_ = SetItemEventHooks(hooks);
    TreeViewReset(tree_);
  }
  // The hooks go back first, so that events raised while the tree is emptied no longer reach this
  // fixture. The owner window goes last because it is the one that hands deletion notifications to
  // TreeViewItemDeleted.
  void TearDown() override {
    VariantClear(&answer_);
    SetItemEventHooks(previous_);
    // The records go as a behaviour's tree lets them go when its window ends.
    TreeViewBehaviorDestroy(tree_);
    DestroyWindow(owner_);
  }

  // Adds an item 18 pixels high at the end of `parent`, where null means the hidden root. The
  // record is filled in completely before the insert, which takes ownership of it even when it
  // fails; so nothing is freed here and the record must not be deleted by a test.
  HTREEITEM Add(const char* text, HTREEITEM parent = nullptr, const char* id = "",
                const char* options = "") {
    auto* record = new VYNTVITEM();
    record->id.Assign(id);
    record->height = 18;
    TreeItemApplyOptions(record, options);
    return TreeViewInsertItem(text, tree_, parent, TVI_LAST, record);
  }
  // Read from the window property at each call, since a reset deletes the old root item and makes
  // another one.
  HTREEITEM Root() const { return static_cast<HTREEITEM>(GetPropA(tree_, kTreeRootProp)); }
  std::string Label(HTREEITEM item) const {
    VYNTVITEM* record = TreeViewGetItemRecord(item, tree_);
    return record ? record->text.Text() : "<none>";
  }

  HWND owner_ = nullptr, tree_ = nullptr;
  // The hooks that were installed before the test, put back by TearDown. They must not be left
  // pointing at this fixture, which goes away after the test.
  ItemEventHooks previous_;
  std::vector<FiredEvent> events_;
  // While true, every recorded event that takes an answer is answered with true, which vetoes an
  // expand or a collapse.
  bool cancel_ = false;
  bool record_ = true;  // false: events are answered but not kept
  std::string removedOn_;  // the page's handler of this event removes removed_
  HTREEITEM removed_ = nullptr;
  // The test that sets a string here must clear it or leave that to TearDown, since the variant
  // owns the BSTR.
  VARIANT answer_ = {};  // what the page answers next (VT_EMPTY: nothing)
};

TEST_F(TreeItemsTest, ResetMakesTheHiddenRootAndSpacer) {
  ASSERT_NE(Root(), nullptr);
  EXPECT_NE(GetPropA(tree_, kTreeSpacerProp), nullptr);
  EXPECT_EQ(TreeViewGetItemRecord(Root(), tree_)->root, 1);
  // Starts at -1 so that the 0 expected below proves the helper wrote the count. The spacer,
  // though it exists by now, is not counted among the root's descendants.
  LONG count = -1;
  TreeViewCountChildren(tree_, Root(), TRUE, &count);
  EXPECT_EQ(count, 0);
  HTREEITEM first = Add("first");
  EXPECT_EQ(TreeView_GetParent(tree_, first), Root());
  // The first insert has opened the hidden root. Under a closed root no page item would have a
  // visible row.
  EXPECT_TRUE(TreeView_GetItemState(tree_, Root(), TVIS_EXPANDED) & TVIS_EXPANDED);
}

TEST_F(TreeItemsTest, HandlesAreCheckedAgainstTheirTree) {
  HTREEITEM item = Add("item", nullptr, "id-1");
  VYNTVITEM* record = TreeViewGetItemRecord(item, tree_);
  ASSERT_TRUE(record);
  ULONG handle = record->handle;
  EXPECT_EQ(TreeViewItemFromHandle(tree_, handle), item);
  // A handle is good for its own tree only: the same number asked of another window finds nothing.
  EXPECT_EQ(TreeViewItemFromHandle(owner_, handle), nullptr);
  EXPECT_EQ(TreeViewItemFromHandle(tree_, handle + 1000), nullptr);
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = static_cast<LONG>(handle);
  EXPECT_EQ(TreeViewItemFromVariant(&value, tree_), item);
  value.lVal = 0;
  EXPECT_EQ(TreeViewItemFromVariant(&value, tree_), Root());
  // A negative number, or one past 32 bits, names no item, never the root.
  value.lVal = -1;
  EXPECT_EQ(TreeViewItemFromVariant(&value, tree_), nullptr);
  value.vt = VT_R8;
  // These values would name a wrong item if they were simply cast to 32 bits. -0.5 would be cut to
  // 0, the hidden root, and with a handle of 3 the last one is 4294967299, whose low 32 bits are 3
  // again.
  for (double number : {-1.0, -0.5, 4294967296.0 + handle}) {
    value.dblVal = number;
    EXPECT_EQ(TreeViewItemFromVariant(&value, tree_), nullptr) << number;
  }
  value.dblVal = handle;
  EXPECT_EQ(TreeViewItemFromVariant(&value, tree_), item);
  // No argument, or null, is the hidden root.
  for (VARTYPE none : {VT_EMPTY, VT_NULL}) {
    value.vt = none;
    EXPECT_EQ(TreeViewItemFromVariant(&value, tree_), Root()) << none;
  }
  // The address of the item is no handle.
  value.vt = VT_I8;
  value.llVal = reinterpret_cast<LONGLONG>(item);
  EXPECT_EQ(TreeViewItemFromVariant(&value, tree_), nullptr);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(L"the root");
  EXPECT_EQ(TreeViewItemFromVariant(&value, tree_), Root());
  VariantClear(&value);
  // The handle must go stale together with the item, so that a page holding the old number gets
  // null and not a dangling item.
  TreeViewDeleteItem(tree_, item);
  EXPECT_EQ(TreeViewItemFromHandle(tree_, handle), nullptr);
}

TEST_F(TreeItemsTest, ExpandRaisesEventsUnlessFeedingAndACancelStopsIt) {
  HTREEITEM parent = Add("parent", nullptr, "p");
  Add("child", parent, "c");
  ULONG handle = TreeViewGetItemRecord(parent, tree_)->handle;
  // Toggling a closed item opens it; the same action on the open item further down asks for the
  // collapse instead.
  TreeViewExpandItem(tree_, parent, TVE_TOGGLE);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].name, "onitembeforeexpand");
  // The "before" event carries a third entry after the handle and the id; for this expand it is
  // true.
  EXPECT_EQ(events_[0].data,
            (std::vector<std::string>{std::to_string(handle), "p", "true"}));
  EXPECT_EQ(events_[1].name, "onitemafterexpand");
  EXPECT_TRUE(TreeView_GetItemState(tree_, parent, TVIS_EXPANDED) & TVIS_EXPANDED);

  events_.clear();
  cancel_ = true;
  TreeViewExpandItem(tree_, parent, TVE_TOGGLE);
  // After the veto there is no "after" event, and the row stays open.
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].name, "onitembeforecollapse");
  EXPECT_TRUE(TreeView_GetItemState(tree_, parent, TVIS_EXPANDED) & TVIS_EXPANDED);

  events_.clear();
  // Any non-null value marks the tree as being fed. `cancel_` is still true here, yet the collapse
  // goes through, because without an event there is nobody to veto it.
  SetPropA(tree_, kTreeFeedingProp, reinterpret_cast<HANDLE>(1));
  TreeViewExpandItem(tree_, parent, TVE_COLLAPSE);
  RemovePropA(tree_, kTreeFeedingProp);
  EXPECT_TRUE(events_.empty());
  EXPECT_FALSE(TreeView_GetItemState(tree_, parent, TVIS_EXPANDED) & TVIS_EXPANDED);
}

// Opening a parent row near the bottom scrolls its "child:yes" rows into
// view; other children are left where they are.
TEST_F(TreeItemsTest, OpeningAParentRowScrollsItsChildRowsIntoView) {
  for (const char* childOptions : {"child:yes", ""}) {
    record_ = false;
    TreeViewReset(tree_);
    // Feeding keeps the fill quiet. The mark must be gone before the expand that is tested.
    SetPropA(tree_, kTreeFeedingProp, reinterpret_cast<HANDLE>(1));
    for (int i = 0; i < 14; ++i) Add("row");
    HTREEITEM parent = Add("parent", nullptr, "p", "parent:yes");
    for (int i = 0; i < 6; ++i) Add("child", parent, "", childOptions);
    RemovePropA(tree_, kTreeFeedingProp);
    // Both rounds must start at the top. The hidden root takes 1 pixel, then come 14 rows and the
    // parent at 18 pixels each, so the children begin at 1 + 15 * 18 = 271 and the last of the six
    // at 271 + 5 * 18 = 361, below the 300 pixel client area.
    TreeView_EnsureVisible(tree_, Root());
    PumpFor(50);
    const HTREEITEM top = TreeView_GetFirstVisible(tree_);
    TreeViewExpandItem(tree_, parent, TVE_EXPAND);
    // The scrolls are posted to the tree, not sent, so nothing has moved until the messages are
    // pumped.
    PumpFor(100);
    RECT client = {}, last = {};
    GetClientRect(tree_, &client);
    HTREEITEM lastChild = TreeView_GetLastVisible(tree_);
    for (HTREEITEM child = TreeView_GetChild(tree_, parent); child; child = TreeView_GetNextSibling(tree_, child)) {
      lastChild = child;
    }
    TreeView_GetItemRect(tree_, lastChild, &last, FALSE);
    if (*childOptions) {
      // Five children do not fit, the second of them only in part, so five lines are scrolled: the
      // root's 1 pixel and four rows of 18, together 73. The last child's top moves from 361 to
      // 288, inside the 300 pixels, while its bottom at 306 is still cut off. For that reason the
      // top is tested and not the bottom.
      EXPECT_NE(TreeView_GetFirstVisible(tree_), top) << "scrolled";
      // One line per child row that was out of view (the first line is the
      // hidden root's single pixel).
      EXPECT_LT(last.top, client.bottom) << "the last child row shows";
    } else {
      EXPECT_EQ(TreeView_GetFirstVisible(tree_), top) << "not scrolled";
      EXPECT_GE(last.top, client.bottom) << "the last child row stays out of view";
    }
  }
}

TEST_F(TreeItemsTest, DeletingTheLastChildCollapsesTheParent) {
  HTREEITEM parent = Add("parent");
  HTREEITEM child = Add("child", parent);
  TreeViewExpandItem(tree_, parent, TVE_EXPAND);
  // With a null mode the item's own mode counts. It is the default one here, so the answer follows
  // from whether a first child exists: 1 now, 0 after the delete.
  EXPECT_EQ(TreeViewHasChildren(nullptr, parent, tree_), 1);
  TreeViewDeleteItem(tree_, child);
  EXPECT_FALSE(TreeView_GetItemState(tree_, parent, TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(TreeViewHasChildren(nullptr, parent, tree_), 0);
  LONG yes = kChildrenYes;
  // An explicit "yes" wins over the facts, so a page can show a button on a row whose children are
  // not loaded yet.
  EXPECT_EQ(TreeViewHasChildren(&yes, parent, tree_), 1);
}

// The collapse of a parent that lost its last child is the page's own: it
// hears of it and may keep the row open.
TEST_F(TreeItemsTest, TheParentOfADeletedLastChildCollapsesWithItsEvents) {
  for (bool veto : {false, true}) {
    SCOPED_TRACE(veto ? "vetoed" : "allowed");
    HTREEITEM parent = Add("parent", nullptr, "p");
    HTREEITEM child = Add("child", parent, "c");
    ULONG handle = TreeViewGetItemRecord(parent, tree_)->handle;
    TreeViewExpandItem(tree_, parent, TVE_EXPAND);
    events_.clear();
    // Set after the expand, which it would otherwise have stopped. The removal itself succeeds in
    // both rounds; a veto holds back the collapse alone.
    cancel_ = veto;
    ASSERT_TRUE(TreeViewDeleteItem(tree_, child));
    cancel_ = false;
    std::vector<std::string> names;
    for (const FiredEvent& event : events_) names.push_back(event.name);
    if (veto) {
      EXPECT_EQ(names, (std::vector<std::string>{"onitemremove", "onitembeforecollapse"}));
      EXPECT_TRUE(TreeView_GetItemState(tree_, parent, TVIS_EXPANDED) & TVIS_EXPANDED);
    } else {
      EXPECT_EQ(names, (std::vector<std::string>{"onitemremove", "onitembeforecollapse", "onitemaftercollapse"}));
      // The "after" event has two entries, handle and id, without the truth value that the
      // "before" event carries.
      EXPECT_EQ(events_.back().data, (std::vector<std::string>{std::to_string(handle), "p"}));
      EXPECT_FALSE(TreeView_GetItemState(tree_, parent, TVIS_EXPANDED) & TVIS_EXPANDED);
    }
    // Clears the row for the next round. It is the last page item, so the hidden root may collapse
    // too; the next Add opens it again.
    TreeViewDeleteItem(tree_, parent);
  }
}

// The last top-level item removed leaves the hidden root without children:
// it collapses as any parent does, with its events, and the page may keep
// it open. Items added afterwards show.
TEST_F(TreeItemsTest, RemovingTheLastTopLevelItemCollapsesTheHiddenRootWithItsEvents) {
  for (bool veto : {false, true}) {
    SCOPED_TRACE(veto ? "vetoed" : "allowed");
    HTREEITEM only = Add("only", nullptr, "o");
    ASSERT_TRUE(TreeView_GetItemState(tree_, Root(), TVIS_EXPANDED) & TVIS_EXPANDED);
    // The hidden root has a handle like other items, and its collapse events carry it.
    const ULONG root = TreeViewGetItemRecord(Root(), tree_)->handle;
    events_.clear();
    cancel_ = veto;
    ASSERT_TRUE(TreeViewDeleteItem(tree_, only));
    cancel_ = false;
    std::vector<std::string> names;
    for (const FiredEvent& event : events_) names.push_back(event.name);
    if (veto) {
      EXPECT_EQ(names, (std::vector<std::string>{"onitemremove", "onitembeforecollapse"}));
      EXPECT_TRUE(TreeView_GetItemState(tree_, Root(), TVIS_EXPANDED) & TVIS_EXPANDED);
    } else {
      EXPECT_EQ(names, (std::vector<std::string>{"onitemremove", "onitembeforecollapse", "onitemaftercollapse"}));
      EXPECT_EQ(events_.back().data[0], std::to_string(root));
      EXPECT_FALSE(TreeView_GetItemState(tree_, Root(), TVIS_EXPANDED) & TVIS_EXPANDED);
    }
    // In the first round the root was closed by the delete and this insert has to open it again;
    // in the vetoed round it was still open.
    HTREEITEM again = Add("again", nullptr, "a");
    EXPECT_TRUE(TreeView_GetItemState(tree_, Root(), TVIS_EXPANDED) & TVIS_EXPANDED);
    RECT row = {};
    // The control gives no rectangle for an item under a closed parent, so success here means that
    // the row can be seen.
    EXPECT_TRUE(TreeView_GetItemRect(tree_, again, &row, FALSE)) << "the new item shows";
    TreeViewDeleteItem(tree_, again);
  }
}

// Collapsing a parent with a reset lets the control drop its children; their
// records must be gone by then, not left behind with no item to find them by.
TEST_F(TreeItemsTest, DeletingChildrenOfAnOpenParentFreesTheirRecords) {
  SetPropA(tree_, kTreeFeedingProp, reinterpret_cast<HANDLE>(1));  // no expand events
  record_ = false;  // nor kept removal events
  struct Case {
    const char* name;
    int children;
    bool all;  // TreeViewDeleteChildren, else TreeViewDeleteItem of the only child
  } cases[] = {{"the last child", 1, false}, {"all children", 3, true}, {"one of one by all", 1, true}};
  for (const Case& c : cases) {
    HTREEITEM parent = Add("parent", nullptr, "p");
    std::vector<HTREEITEM> children;
    // Reserved before the heap is counted, so that the push_back calls below add no block of their
    // own to the figure.
    children.reserve(c.children);
    // Counted with the parent already in place. Whatever is above this number after the delete
    // belongs to the children, and an exact match shows that their records and strings were freed.
    long before = CountResources().heapBlocks;
    for (int i = 0; i < c.children; ++i) children.push_back(Add("child", parent, "c", "fullline:yes"));
    TreeViewExpandItem(tree_, parent, TVE_EXPAND);
    if (c.all) {
      EXPECT_TRUE(TreeViewDeleteChildren(tree_, parent)) << c.name;
    } else {
      EXPECT_TRUE(TreeViewDeleteItem(tree_, children[0])) << c.name;
    }
    EXPECT_EQ(TreeView_GetChild(tree_, parent), nullptr) << c.name;
    EXPECT_EQ(CountResources().heapBlocks, before) << c.name << ": records left behind";
    TreeViewDeleteItem(tree_, parent);
  }
  RemovePropA(tree_, kTreeFeedingProp);
}

// A page clears its tree through the hidden root and fills it again: the
// fresh rows open and close like the first ones did.
TEST_F(TreeItemsTest, ClearingTheRootAndFillingAgainLeavesAWorkingTree) {
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 14; ++i) Add("row");
    HTREEITEM parent = Add("parent", nullptr, "p", "parent:yes");
    for (int i = 0; i < 6; ++i) Add("child", parent, "c", "child:yes");
    TreeView_EnsureVisible(tree_, Root());
    TreeViewExpandItem(tree_, parent, TVE_EXPAND);
    // Puts the selection inside the part that is about to be deleted, so the clearing has to cope
    // with the control moving it while items go.
    TreeView_SelectItem(tree_, TreeView_GetChild(tree_, parent));
    PumpFor(50);
    ASSERT_TRUE(TreeViewDeleteChildren(tree_, Root())) << round;
    EXPECT_EQ(TreeView_GetChild(tree_, Root()), nullptr) << round;
    // Lets messages still queued from the expand and the clearing arrive while the tree is empty,
    // before the next round adds new rows.
    PumpFor(50);
  }
  HTREEITEM parent = Add("parent", nullptr, "p", "parent:yes");
  Add("child", parent, "c");
  TreeViewExpandItem(tree_, parent, TVE_EXPAND);
  PumpFor(50);
  EXPECT_TRUE(TreeView_GetItemState(tree_, parent, TVIS_EXPANDED) & TVIS_EXPANDED);
  TreeViewExpandItem(tree_, parent, TVE_COLLAPSE);
  EXPECT_FALSE(TreeView_GetItemState(tree_, parent, TVIS_EXPANDED) & TVIS_EXPANDED);
}

// A collapse with a reset asked of the tree itself, while the first visible
// row is one of the children: the children go one by one with their removal
// events, and the tree scrolls and fills again on live rows.
TEST_F(TreeItemsTest, CollapseWithResetDeletesChildrenUnderTheFirstVisibleRow) {
  for (int i = 0; i < 4; ++i) Add("row");
  HTREEITEM parent = Add("parent", nullptr, "p", "parent:yes");
  std::vector<HTREEITEM> children;
  for (int i = 0; i < 40; ++i) children.push_back(Add("child", parent, "c"));
  TreeViewExpandItem(tree_, parent, TVE_EXPAND);
  // Child 20 becomes the top row and child 21 the selection, so both of the control's own
  // references point into the rows that the collapse deletes.
  ASSERT_TRUE(TreeView_SelectSetFirstVisible(tree_, children[20]));
  TreeView_SelectItem(tree_, children[21]);
  PumpFor(50);
  events_.clear();
  EXPECT_TRUE(TreeViewExpandItem(tree_, parent, TVE_COLLAPSE | TVE_COLLAPSERESET));
  EXPECT_EQ(TreeView_GetChild(tree_, parent), nullptr);
  // Besides the open state, the mark that the item was opened once has to go, as after the
  // control's own collapse with a reset.
  EXPECT_EQ(TreeView_GetItemState(tree_, parent, TVIS_EXPANDED | TVIS_EXPANDEDONCE), 0u);
  ASSERT_GE(events_.size(), 2u);
  // The page is asked before any child is touched. Forty removals and a single "after" event must
  // follow, whatever order other events take among them.
  EXPECT_EQ(events_.front().name, "onitembeforecollapse");
  size_t removals = 0, afterCollapse = 0;
  for (const FiredEvent& fired : events_) {
    if (fired.name == "onitemremove") ++removals;
    if (fired.name == "onitemaftercollapse") ++afterCollapse;
  }
  EXPECT_EQ(removals, 40u);
  EXPECT_EQ(afterCollapse, 1u);
  // Scrolling and repainting make the control walk its visible rows again, which would reach a
  // deleted row if its first visible row had not been moved.
  for (int i = 0; i < 3; ++i) {
    SendMessageA(tree_, WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessageA(tree_, WM_VSCROLL, SB_LINEUP, 0);
    RedrawWindow(tree_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    PumpFor(20);
  }
  HTREEITEM first = TreeView_GetFirstVisible(tree_);
  ASSERT_NE(first, nullptr);
  // The top row must be a live item: its record can still be found through the control.
  EXPECT_NE(TreeViewGetItemRecord(first, tree_), nullptr);
  // Filled again, the parent opens and closes as before.
  Add("child", parent, "c");
  TreeViewExpandItem(tree_, parent, TVE_EXPAND);
  EXPECT_TRUE(TreeView_GetItemState(tree_, parent, TVIS_EXPANDED) & TVIS_EXPANDED);
  // A collapsed parent asked for a reset loses its children too; a parent
  // without any is left as it is.
  TreeViewExpandItem(tree_, parent, TVE_COLLAPSE);
  EXPECT_TRUE(TreeViewExpandItem(tree_, parent, TVE_COLLAPSE | TVE_COLLAPSERESET));
  EXPECT_EQ(TreeView_GetChild(tree_, parent), nullptr);
  // Nothing was open and nothing was deleted, so the result is FALSE, unlike the call above, which
  // found the parent closed but with a child.
  EXPECT_FALSE(TreeViewExpandItem(tree_, parent, TVE_COLLAPSE | TVE_COLLAPSERESET));
}

// A page that cancels the collapse keeps the children.
TEST_F(TreeItemsTest, CancelledCollapseWithResetKeepsTheChildren) {
  HTREEITEM parent = Add("parent", nullptr, "p");
  Add("child", parent, "c");
  TreeViewExpandItem(tree_, parent, TVE_EXPAND);
  cancel_ = true;
  // The veto comes before the deletion begins, so the answer is FALSE and the child is kept along
  // with the open state.
  EXPECT_FALSE(TreeViewExpandItem(tree_, parent, TVE_COLLAPSE | TVE_COLLAPSERESET));
  cancel_ = false;
  EXPECT_NE(TreeView_GetChild(tree_, parent), nullptr);
  EXPECT_TRUE(TreeView_GetItemState(tree_, parent, TVIS_EXPANDED) & TVIS_EXPANDED);
}

// The page hears of a removed item with its custom text while the record is
// still there; hidden items go without a word.
TEST_F(TreeItemsTest, RemovalEventsCarryTheCustomText) {
  HTREEITEM parent = Add("parent", nullptr, "p1");
  Add("child", parent, "c1");
  ULONG handle = TreeViewGetItemRecord(parent, tree_)->handle;
  events_.clear();
  ASSERT_TRUE(TreeViewDeleteItem(tree_, parent));
  std::vector<std::string> removed;
  for (const FiredEvent& event : events_) {
    if (event.name == "onitemremove" && event.data.size() == 2) removed.push_back(event.data[1]);
  }
  // The control reports descendants before the item itself, so "c1" comes ahead of "p1". The
  // parent was never opened, so no collapse events of its own come between them and entry 1 of the
  // list is the parent's removal.
  EXPECT_EQ(removed, (std::vector<std::string>{"c1", "p1"}));
  ASSERT_GE(events_.size(), 2u);
  EXPECT_EQ(events_[1].name, "onitemremove");
  EXPECT_EQ(events_[1].data[0], std::to_string(handle));
  EXPECT_EQ(TreeViewItemFromHandle(tree_, handle), nullptr);
  events_.clear();
  // Deletes and remakes the hidden items. They too pass through the deletion notification, but it
  // must raise no page event for them.
  TreeViewReset(tree_);
  EXPECT_TRUE(events_.empty()) << "the hidden root and spacer are no page items";
}

// Collapsing with a reset lets the control drop the children: their records
// go with them.
TEST_F(TreeItemsTest, CollapseResetFreesTheChildrenRecords) {
  record_ = false;
  HTREEITEM parent = Add("parent", nullptr, "p");
  // Taken after the parent is added and with event recording off, so that the difference at the
  // end is made up of the children's records alone.
  long before = CountResources().heapBlocks;
  for (int i = 0; i < 3; ++i) Add("child", parent, "c");
  TreeViewExpandItem(tree_, parent, TVE_EXPAND);
  TreeViewExpandItem(tree_, parent, TVE_COLLAPSE | TVE_COLLAPSERESET);
  EXPECT_EQ(TreeView_GetChild(tree_, parent), nullptr);
  EXPECT_EQ(CountResources().heapBlocks, before) << "records left behind";
}

TEST_F(TreeItemsTest, FindsByIdAndMeasuresDepthAndAreas) {
  // "indent:no" takes the group out of the count for indentation, which is why the leaf below it
  // has depth 0 further down.
  HTREEITEM group = Add("group", nullptr, "group", "indent:no parent:yes");
  HTREEITEM leaf = Add("leaf", group, "leaf-7", "child:yes disable:image");
  EXPECT_EQ(TreeViewFindItemById(tree_, nullptr, "leaf-*", TRUE), leaf);
  // Without recursion the search looks at the direct children of the start item, and the leaf lies
  // one level deeper.
  EXPECT_EQ(TreeViewFindItemById(tree_, nullptr, "leaf-*", FALSE), nullptr);
  EXPECT_EQ(TreeViewFindItemById(tree_, nullptr, "LEAF-*", TRUE), leaf) << "the case counts only when asked";
  EXPECT_EQ(TreeViewFindItemById(tree_, nullptr, "LEAF-*", TRUE, TRUE), nullptr);
  EXPECT_EQ(TreeViewFindItemById(tree_, nullptr, "leaf-?", TRUE, TRUE), leaf);
  EXPECT_EQ(TreeViewFindParentAncestor(leaf, tree_), TreeViewGetItemRecord(group, tree_));
  EXPECT_EQ(TreeViewFindHeaderAncestor(leaf, tree_), nullptr);
  VYNTVITEM* record = TreeViewGetItemRecord(leaf, tree_);
  EXPECT_EQ(TreeViewItemDepth(tree_, leaf, record), 0);
  RECT row = {0, 10, 200, 30}, button, image, text;
  // Depth 2 is passed in place of the leaf's own 0 so that the indentation shows in the numbers.
  // The button then starts at 40 and is 20 wide, the disabled image takes no width, and the text
  // begins 2 pixels after the button, at 62, and runs to the row's right edge at 200.
  ASSERT_EQ(TreeViewItemAreas(&button, 2, &image, &row, record, &text), 1);
  EXPECT_EQ(button.left, 40);
  EXPECT_EQ(button.right, 60);
  EXPECT_EQ(image.right - image.left, 0);
  EXPECT_EQ(text.left, 62);
  EXPECT_EQ(text.right, 200);
}

TEST_F(TreeItemsTest, LabelEditsAskThePage) {
  HWND edit = CreateWindowExA(0, "EDIT", "old", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  // No answer: the edit goes on.
  EXPECT_EQ(ItemBeginLabelEdit(edit, tree_, 5, "old"), 0);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].name, "onbeforelabeledit");
  EXPECT_EQ(events_[0].data, (std::vector<std::string>{"5", "old"}));
  // The sense is the reverse of expand and collapse: here a false answer cancels, and the result 1
  // tells the control to drop the edit.
  answer_.vt = VT_BOOL;
  answer_.boolVal = VARIANT_FALSE;
  EXPECT_EQ(ItemBeginLabelEdit(edit, tree_, 5, "old"), 1);
  VariantClear(&answer_);
  answer_.vt = VT_BSTR;
  answer_.bstrVal = SysAllocString(L"suggested");
  // A text answer lets the edit go on, with the page's text put in place of "old".
  EXPECT_EQ(ItemBeginLabelEdit(edit, tree_, 5, "old"), 0);
  char text[32] = {};
  GetWindowTextA(edit, text, sizeof(text));
  EXPECT_STREQ(text, "suggested");
  VariantClear(&answer_);
  answer_.vt = VT_BOOL;
  answer_.boolVal = VARIANT_TRUE;
  EXPECT_EQ(ItemEndLabelEdit("new", "id-5", tree_, 5), 1);
  EXPECT_EQ(events_.back().name, "onafterlabeledit");
  EXPECT_EQ(events_.back().data, (std::vector<std::string>{"5", "id-5", "new"}));
  DestroyWindow(edit);
}

TEST_F(TreeItemsTest, MouseOnTextOutLabelsOpensLinksSelectsAndExpands) {
  std::vector<std::string> scripts;
  TextOutLinkHooks links;
  links.context = &scripts;
  links.runScript = [](void* context, HWND, const char* script) {
    static_cast<std::vector<std::string>*>(context)->push_back(script);
    return 1;
  };
  TextOutLinkHooks previousLinks = SetTextOutLinkHooks(links);

  HTREEITEM parent = Add("parent", nullptr, "p");
  HTREEITEM child = Add("child", parent, "c");
  VYNTVITEM* record = TreeViewGetItemRecord(parent, tree_);
  RECT row = {}, button, image, text;
  ASSERT_TRUE(TreeView_GetItemRect(tree_, parent, &row, FALSE));
  ASSERT_EQ(TreeViewItemAreas(&button, TreeViewItemDepth(tree_, parent, record), &image, &row,
                              record, &text), 1);
  // The box keeps the horizontal position of the client area but starts at 0 vertically. The
  // positions in the label's layout are therefore relative to the row's top.
  RECT box = {text.left, 0, text.right, row.bottom - row.top};
  ScopedMemoryDC dc(CreateCompatibleDC(nullptr));
  TextOutPaint paint;
  paint.dc = dc.get();
  // Draws into a memory device context only to build the layout in `record->label`. The mouse code
  // finds links through that layout, and no paint of the tree has made one here.
  VYNTextOutDraw(&record->label, &paint, "[link href=js:picked()]go[/link] away", &box,
                 "DejaVu Sans", 12, 0, 0);
  ASSERT_NE(record->label, nullptr);
  // Points into the layout, which the record owns, and is valid as long as that layout is neither
  // rebuilt nor freed.
  const TextOutRun* go = nullptr;
  for (const TextOutToken& token : record->label->tokens) {
    if (token.text == L"go") go = token.run.get();
  }
  ASSERT_TRUE(go);
  // Two pixels inside the word. Only the vertical part needs the row's top added, as the box above
  // explains.
  LPARAM onLink = MAKELPARAM(static_cast<int>(go->x + 2), row.top + static_cast<int>(go->y + 2));
  // `previous` may be null because it is used for non-client button messages only. One click must
  // run the link's script, without its "js:" prefix, fire the item event and select the row.
  EXPECT_EQ(TextOutManagerSubclassProc(WM_LBUTTONUP, tree_, nullptr, 0, onLink), 0);
  EXPECT_EQ(scripts, std::vector<std::string>{"picked()"});
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_.back().name, "onitemclick");
  EXPECT_EQ(events_.back().data, (std::vector<std::string>{std::to_string(record->handle), "p"}));
  EXPECT_EQ(TreeView_GetSelection(tree_), parent);

  LPARAM onButton = MAKELPARAM((button.left + button.right) / 2, (row.top + row.bottom) / 2);
  EXPECT_FALSE(TreeView_GetItemState(tree_, parent, TVIS_EXPANDED) & TVIS_EXPANDED);
  TextOutManagerSubclassProc(WM_LBUTTONUP, tree_, nullptr, 0, onButton);
  EXPECT_TRUE(TreeView_GetItemState(tree_, parent, TVIS_EXPANDED) & TVIS_EXPANDED);
  (void)child;

  events_.clear();
  // The two rows end far above y = 290, so this point hits no item. The page still gets its
  // context menu event, but with no data, and the selection is cleared.
  TextOutManagerSubclassProc(WM_RBUTTONUP, tree_, nullptr, 0, MAKELPARAM(5, 290));
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].name, "oncontextmenu");
  EXPECT_TRUE(events_[0].data.empty());
  EXPECT_EQ(TreeView_GetSelection(tree_), nullptr);
  SetTextOutLinkHooks(previousLinks);
}

// A link's script that removes its own item: the click is still told with
// the item's handle and id, and nothing of the removed item is touched.
TEST_F(TreeItemsTest, ALinkWhoseScriptRemovesItsItemStillTellsTheClick) {
  struct Removal {
    HWND tree;
    HTREEITEM item;
    int ran = 0;
  } removal{tree_, nullptr};
  TextOutLinkHooks links;
  links.context = &removal;
  links.runScript = [](void* context, HWND, const char*) {
    auto* removing = static_cast<Removal*>(context);
    ++removing->ran;
    TreeViewDeleteItem(removing->tree, removing->item);
    return 1;
  };
  // Restores the hooks from a destructor, because an ASSERT that fails returns from the test at
  // once and `removal`, which the hooks point to, ends with it.
  struct HooksRestored {
    TextOutLinkHooks previous;
    ~HooksRestored() { SetTextOutLinkHooks(previous); }
  } restored{SetTextOutLinkHooks(links)};
  HTREEITEM parent = Add("parent", nullptr, "p");
  TreeViewGetItemRecord(parent, tree_)->parent = 1;
  HTREEITEM child = Add("child", parent, "c");
  // The child needs an open parent, or the control would give no rectangle for its row.
  TreeView_Expand(tree_, parent, TVE_EXPAND);
  removal.item = child;
  VYNTVITEM* record = TreeViewGetItemRecord(child, tree_);
  ASSERT_NE(record, nullptr);
  record->child = 1;  // a click would move the selection to the parent
  // Copied out now, since the click frees the record. After that neither `record` nor `go` may be
  // read.
  const ULONG handle = record->handle;
  RECT row = {}, button, image, text;
  ASSERT_TRUE(TreeView_GetItemRect(tree_, child, &row, FALSE));
  ASSERT_EQ(TreeViewItemAreas(&button, TreeViewItemDepth(tree_, child, record), &image, &row, record, &text), 1);
  RECT box = {text.left, 0, text.right, row.bottom - row.top};
  ScopedMemoryDC dc(CreateCompatibleDC(nullptr));
  TextOutPaint paint;
  paint.dc = dc.get();
  VYNTextOutDraw(&record->label, &paint, "[link href=js:drop()]go[/link]", &box, "DejaVu Sans", 12, 0, 0);
  ASSERT_NE(record->label, nullptr);
  const TextOutRun* go = nullptr;
  for (const TextOutToken& token : record->label->tokens) {
    if (token.text == L"go") go = token.run.get();
  }
  ASSERT_TRUE(go);
  events_.clear();
  LPARAM onLink = MAKELPARAM(static_cast<int>(go->x + 2), row.top + static_cast<int>(go->y + 2));
  EXPECT_EQ(TextOutManagerSubclassProc(WM_LBUTTONUP, tree_, nullptr, 0, onLink), 0);
  EXPECT_EQ(removal.ran, 1);
  EXPECT_EQ(TreeViewItemFromHandle(tree_, handle), nullptr) << "the script removed the item";
  std::vector<std::string> clicks;
  for (const auto& event : events_) {
    if (event.name == "onitemclick") clicks = event.data;
  }
  // The script ran before the event was raised, so the handle and id told here must have been
  // saved before the link was opened.
  EXPECT_EQ(clicks, (std::vector<std::string>{std::to_string(handle), "c"}));
}

// The page's script removes the item the mouse acted on: when the click
// selected it, or in its double-click or context-menu handler. The event
// still due is told (with the item's handle and id) or, once the item is
// gone before it, not told; nothing of the removed item is touched after.
TEST_F(TreeItemsTest, AScriptThatRemovesTheItemLeavesTheRestOfTheClickAlone) {
  struct Case {
    const char* name;
    UINT message;
    bool bySelection;
    const char* removedOn;    // the handler that removes the item, or ""
    const char* told;         // the event told with the item's data, or ""
  };
  const Case cases[] = {
      {"selected by a click", WM_LBUTTONUP, true, "", ""},
      {"selected by a double-click", WM_LBUTTONDBLCLK, true, "", ""},
      {"selected by a right click", WM_RBUTTONUP, true, "", ""},
      {"double-click handler", WM_LBUTTONDBLCLK, false, "onitemdblclick", "onitemdblclick"},
      {"context-menu handler", WM_RBUTTONUP, false, "oncontextmenu", "oncontextmenu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with nothing selected, so that clicking the item is a real selection change and the
    // owner is notified of it.
    TreeView_SelectItem(tree_, nullptr);
    HTREEITEM parent = Add("parent", nullptr, "p");
    // The item below is not marked as a child row, so a click selects the item itself and not this
    // parent.
    TreeViewGetItemRecord(parent, tree_)->parent = 1;
    HTREEITEM item = Add("item", parent, "i");
    Add("below", item, "b");  // a double-click would expand it
    TreeView_Expand(tree_, parent, TVE_EXPAND);
    VYNTVITEM* record = TreeViewGetItemRecord(item, tree_);
    ASSERT_NE(record, nullptr);
    const ULONG handle = record->handle;
    RECT row = {}, button, image, text;
    ASSERT_TRUE(TreeView_GetItemRect(tree_, item, &row, FALSE));
    ASSERT_EQ(TreeViewItemAreas(&button, TreeViewItemDepth(tree_, item, record), &image, &row, record, &text), 1);
    // Exactly one of the two ways to remove the item is armed in each case. An empty `removedOn_`
    // equals no event name, and a null item here makes the owner ignore selection changes.
    g_removedWhenSelected = c.bySelection ? item : nullptr;
    removedOn_ = c.removedOn;
    removed_ = item;
    events_.clear();
    TextOutManagerSubclassProc(c.message, tree_, nullptr, 0,
                               MAKELPARAM((text.left + text.right) / 2, (row.top + row.bottom) / 2));
    g_removedWhenSelected = nullptr;
    removedOn_.clear();
    EXPECT_EQ(TreeViewItemFromHandle(tree_, handle), nullptr) << "the script removed the item";
    std::vector<std::string> told;
    for (const auto& event : events_) {
      // The removal event carries the same handle and comes in each case, so it is left out. What
      // remains is what the page heard about the click itself.
      if (event.name != "onitemremove" && !event.data.empty() && event.data[0] == std::to_string(handle)) {
        told.push_back(event.name);
      }
    }
    // When the selection removed the item, the event still due must not be told at all. When the
    // handler did it, its event is told once and nothing follows, not even the expand of the
    // double-click.
    EXPECT_EQ(told, c.told[0] ? std::vector<std::string>{c.told} : std::vector<std::string>{});
    TreeViewDeleteItem(tree_, parent);
  }
}

TEST_F(TreeItemsTest, TenThousandItemsFillSortAndScroll) {
  constexpr int kItems = 10000;
  // Feeding and the redraw switch keep page events and painting out of the timed part.
  SetPropA(tree_, kTreeFeedingProp, reinterpret_cast<HANDLE>(1));
  SendMessageA(tree_, WM_SETREDRAW, FALSE, 0);
  auto start = std::chrono::steady_clock::now();
  char label[32];
  for (int i = 0; i < kItems; ++i) {
    // Labels are added in falling order, from "item 09999" to "item 00000", so the sort has to
    // turn the whole list round. The zero padding makes text order equal to number order.
    snprintf(label, sizeof(label), "item %05d", kItems - 1 - i);
    ASSERT_NE(Add(label), nullptr) << i;
  }
  auto filled = std::chrono::steady_clock::now();
  // A null item stands for the hidden root, whose direct children are all the rows here.
  ASSERT_TRUE(TreeViewSortChildren(tree_, nullptr, FALSE));
  auto sorted = std::chrono::steady_clock::now();
  SendMessageA(tree_, WM_SETREDRAW, TRUE, 0);
  RemovePropA(tree_, kTreeFeedingProp);

  LONG count = 0;
  TreeViewCountChildren(tree_, Root(), FALSE, &count);
  EXPECT_EQ(count, kItems);
  HTREEITEM first = TreeView_GetChild(tree_, Root());
  EXPECT_EQ(Label(first), "item 00000");
  HTREEITEM last = first;
  // Walks to the last sibling through the control's own links. That it is "item 09999" also shows
  // that the spacer does not lie among the root's children.
  for (HTREEITEM next; (next = TreeView_GetNextSibling(tree_, last));) last = next;
  EXPECT_EQ(Label(last), "item 09999");
  TreeView_EnsureVisible(tree_, last);
  EXPECT_NE(TreeView_GetFirstVisible(tree_), Root());

  // The rates are printed for reading and not tested. The lower bound of a microsecond prevents a
  // division by zero when the clock shows no time passed.
  auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
  printf("[ figures  ] tree: %d items filled at %.0f items/s, sorted at %.0f items/s\n", kItems,
         kItems / std::max(seconds(start, filled), 1e-6), kItems / std::max(seconds(filled, sorted), 1e-6));
}

}  // namespace
