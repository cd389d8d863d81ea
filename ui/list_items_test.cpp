/*
 * Exercises the list-view helpers against a real list-view control, while the value splitting and
 * the column format bits are checked without any window. The fixture builds a report list with
 * three columns under an owner window, and items enter it through Add, which takes the same path
 * as other callers: a new record, its options, then the insertion. The tests read results back
 * from the control itself, so they cover what it stores as well as what the helpers answer.
 * Records must be released through the helpers before the window goes.
 */
#include "ui/list_items.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/script_array.h"
#include "ui/skin_defs.h"
#include "ui/skin_test_support.h"
#include "ui/window_object.h"
#include "ui/window_skin_class.h"

namespace {

class ListItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list-view class has to be registered before a window of it can be created.
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    owner_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    list_ = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 400,
                            300, owner_, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(list_, nullptr);
    ListViewInsertColumn(list_, 0, 100, "Name");
    ListViewInsertColumn(list_, 1, 100, "Number");
    ListViewInsertColumn(list_, 2, 100, "Note");
  }
  void TearDown() override {
    // The items go before the window does, because their records are freed by this helper and not
    // by the control.
    ListViewDeleteAllItems(list_);
    DestroyWindow(owner_);
  }
  int Add(const char* text, const char* values, const char* options = "") {
    // The insertion takes the record over, also when it fails, so there is nothing to free here.
    // Index -1 appends.
    auto* record = new VYNLVITEM();
    ListItemApplyOptions(record, options);
    return ListViewInsertItem(list_, text, -1, values, record);
  }
  std::string Text(int index, int column) {
    char buffer[256] = {};
    ListView_GetItemText(list_, index, column, buffer, sizeof(buffer));
    return buffer;
  }

  HWND owner_ = nullptr, list_ = nullptr;
};

TEST(ListViewSplitValues, QuotedPiecesKeepTheirCommas) {
  struct Case {
    const char* values;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a, \"b, c\" ,d", {"a", "b, c", "d"}},
      {" one ", {"one"}},
      {"x,,y", {"x", "", "y"}},
      {"\"\"", {""}},
      // An empty text is no piece at all; blanks are one empty piece.
      {"", {}},
      {" ", {""}},
      // A quote after a backslash neither opens nor closes quoting.
      {"a\\\"b,c", {"a\\\"b", "c"}},
      {"\"x\\\", y\", z", {"x\\\", y", "z"}},
      // One quote at either end goes on its own.
      {"\"left, right\"", {"left, right"}},
      {"\"open", {"open"}},
      {"close\"", {"close"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ListViewSplitValues(c.values), c.pieces) << c.values;
}

// The inputs 0x80, 0x100, 0x20 and 0x2 set one bit each, so a wrong shift shows up in its own
// line; 0xE fills the three-bit group completely.
TEST(ListViewColumnFormat, BitsMoveToTheirPlaces) {
  EXPECT_EQ(ListViewColumnFormatFromFlags(0x80), 0x1);
  EXPECT_EQ(ListViewColumnFormatFromFlags(0x100), 0x2);
  EXPECT_EQ(ListViewColumnFormatFromFlags(0x20), 0x4);
  EXPECT_EQ(ListViewColumnFormatFromFlags(0x2), 0x100);
  EXPECT_EQ(ListViewColumnFormatFromFlags(0xE), 0x700);
}

TEST_F(ListItemsTest, ItemsCarryRecordsHandlesAndSubItems) {
  int first = Add("first", "1, \"a, b\"", "checkbox checked");
  int second = Add("second", "2,c");
  ASSERT_EQ(first, 0);
  ASSERT_EQ(second, 1);
  EXPECT_EQ(Text(0, 1), "1");
  EXPECT_EQ(Text(0, 2), "a, b");
  VYNLVITEM* record = ListViewGetItemData(0, list_);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->hasCheckBox, 1);
  EXPECT_EQ(record->checked, 1);
  EXPECT_EQ(ListViewFindItemByData(record, list_), 0);
  EXPECT_EQ(ListViewItemFromHandle(list_, record->handle), 0);
  // The handle is valid, but the window is not the list that owns it.
  EXPECT_EQ(ListViewItemFromHandle(owner_, record->handle), -1);

  ListView_SetItemState(list_, 1, LVIS_SELECTED, LVIS_SELECTED);
  auto* selected = new JSARRAY();
  ListViewCollectItems(list_, LVIS_SELECTED, -1, 0, selected);
  // The array starts with a 0, so one selected item makes a count of two.
  EXPECT_EQ(selected->items->List()->Count(), 2);
  JSArrayDelete(selected);
  auto* checked = new JSARRAY();
  ListViewCollectItems(list_, 0, 1, 0, checked);
  ASSERT_EQ(checked->items->List()->Count(), 2);
  // Position 0 holds the leading 0; the first handle is at position 1.
  VARIANT* handle = static_cast<VARIANT*>(checked->items->List()->GetAt(1, false));
  EXPECT_EQ(handle->ulVal, record->handle);
  JSArrayDelete(checked);

  // Copied first, because deleting the item frees the record.
  ULONG gone = record->handle;
  EXPECT_TRUE(ListViewDeleteItem(list_, 0));
  EXPECT_EQ(ListViewItemFromHandle(list_, gone), -1);
}

TEST_F(ListItemsTest, TenThousandItemsFillSortAndScroll) {
  constexpr int kItems = 10000;
  // Redrawing is off while filling and sorting, so the timings do not include painting.
  SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
  auto start = std::chrono::steady_clock::now();
  char text[32], values[64];
  for (int i = 0; i < kItems; ++i) {
    snprintf(text, sizeof(text), "name %05d", i);
    // 7919 shares no factor with 10000, so each number from 0 to 9999 occurs exactly once, out of
    // order: 0, 7919, 5838 and so on. The checks after the sort rely on this.
    snprintf(values, sizeof(values), "%d, note %d", (i * 7919) % kItems, i);
    ASSERT_EQ(Add(text, values), i);
  }
  auto filled = std::chrono::steady_clock::now();
  ASSERT_TRUE(ListViewSortByColumn(list_, 1, false));
  auto sorted = std::chrono::steady_clock::now();
  SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
  ASSERT_EQ(ListView_GetItemCount(list_), kItems);
  // Numbers sort as numbers: 0, 1, 2, ... not 0, 1, 10, 100.
  EXPECT_EQ(Text(0, 1), "0");
  EXPECT_EQ(Text(1, 1), "1");
  EXPECT_EQ(Text(2, 1), "2");
  EXPECT_EQ(Text(kItems - 1, 1), std::to_string(kItems - 1));
  ASSERT_TRUE(ListViewSortByColumn(list_, 0, true));
  // The names are no numbers and compare as texts; padding to five digits makes that order match
  // the counter, so descending starts with the last one.
  EXPECT_EQ(Text(0, 0), "name 09999");
  ListView_EnsureVisible(list_, kItems - 1, FALSE);
  EXPECT_GT(ListView_GetTopIndex(list_), 0);

  auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
  // The lower bound on the time prevents a division by zero when the clock shows no progress.
  printf("[ figures  ] list: %d items filled at %.0f items/s, sorted at %.0f items/s\n", kItems,
         kItems / std::max(seconds(start, filled), 1e-6), kItems / std::max(seconds(filled, sorted), 1e-6));
}

}  // namespace

// The list's own skin colours the list: ground and text from its first
// state; a skin with one colour only leaves the text colour alone.
TEST_F(ListItemsTest, TheListTakesItsSkinColours) {
  EXPECT_EQ(ListViewApplySkinColors(list_), 0) << "no skin";
  // The colour before any skin, which the second case must leave in place.
  const COLORREF text = ListView_GetTextColor(list_);
  struct Case {
    const char* colours;
    COLORREF back;
    bool ownText;
    COLORREF fore;
  } cases[] = {
      {"\t\t\t\t\tfore: E0E0E0\r\n\t\t\t\t\tback: 203040\r\n", RGB(0x20, 0x30, 0x40), true, RGB(0xE0, 0xE0, 0xE0)},
      {"\t\t\t\t\tfore: 406080\r\n", RGB(0x40, 0x60, 0x80), false, 0},
  };
  for (const Case& c : cases) {
    // Undoes the first case's text colour, so that the second one can show that it sets none.
    ListView_SetTextColor(list_, text);
    SkinFromClass skin(std::string("\tlayer1\r\n\t\ttype: vector\r\n\t\tstate\r\n\t\t\tdefault\r\n"
                                   "\t\t\t\tcolor\r\n") + c.colours, "list_colours");
    // The list gets its own shared copy of the skin, bound to its window.
    SkinPointer copy;
    VYNBASESKIN::CreateShared(&copy);
    SKINCopySkin(copy.Get(), *skin.get());
    copy->binding.window = list_;
    VYNWindowSetSkin(list_, copy);
    EXPECT_EQ(ListViewApplySkinColors(list_), 1);
    EXPECT_EQ(ListView_GetBkColor(list_), c.back) << c.colours;
    EXPECT_EQ(ListView_GetTextBkColor(list_), c.back) << c.colours;
    EXPECT_EQ(ListView_GetTextColor(list_), c.ownText ? c.fore : text) << c.colours;
  }
}
