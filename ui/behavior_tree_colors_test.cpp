/*
 * Checks how colour properties of an element are read into a TreeColorRecord and passed on to a
 * live tree control. The first test reads two elements into the same record, so it also shows what
 * a second read leaves alone. The second test creates a real tree window and asks the control
 * itself which colours it holds.
 */
#include "ui/behavior_tree_colors.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include "runtime/com_pointer.h"
#include "ui/behavior_test_support.h"

using behavior_test::FakeObject;
using behavior_test::MakeElement;

TEST(TreeColorsTest, OnlyGivenFillsChangeAndTwoColoursMakeAGradient) {
  ComPointer<FakeObject> element(MakeElement(0, 0, 100, 100));
  TreeColorRecord record;
  element->SetText(L"-vyn-color-item", L"#336699");
  // No window is given, so the record alone receives the colours.
  ASSERT_TRUE(TreeViewReadColors(&record, element.Get(), L"", nullptr));
  for (int slot = 0; slot < kTreeColorSlots; ++slot) {
    if (slot == kTreeItem) continue;
    EXPECT_EQ(record.fills[slot].solid, 0) << TreeColorName(slot);
  }
  EXPECT_EQ(record.fills[kTreeItem].solid, 1);
  // Pages write red, green, blue; the record keeps ARGB with full alpha, so #336699 becomes
  // 0xFF336699.
  EXPECT_EQ(record.fills[kTreeItem].color, 0xFF336699u);

  // A class part in the names; two colours give a gradient; a property no
  // longer present keeps its fill; the style word.
  ComPointer<FakeObject> classed(MakeElement(0, 0, 100, 100));
  classed->SetText(L"-vyn-dark-color-fore", L"#000000 #FFFFFF");
  classed->SetText(L"-vyn-dark-style", L"7");
  TreeViewReadColors(&record, classed.Get(), L"dark", nullptr);
  EXPECT_EQ(record.fills[kTreeFore].gradient, 1);
  EXPECT_EQ(record.fills[kTreeFore].color2, 0xFFFFFFFFu);
  EXPECT_EQ(record.fills[kTreeItem].color, 0xFF336699u);
  EXPECT_EQ(record.style, 7);
}

TEST(TreeColorsTest, LineAndInsertMarkColoursGoToTheControl) {
  INITCOMMONCONTROLSEX init = {sizeof(init), ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&init);
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(tree);
  ComPointer<FakeObject> element(MakeElement(0, 0, 100, 100));
  element->SetText(L"-vyn-color-line", L"#102030");
  element->SetText(L"-vyn-color-insertmark", L"#405060");
  TreeColorRecord record;
  TreeViewReadColors(&record, element.Get(), L"", tree);
  // The control answers a COLORREF, whose low byte is red: #102030 comes back as 0x00302010.
  EXPECT_EQ(static_cast<COLORREF>(SendMessageW(tree, TVM_GETLINECOLOR, 0, 0)), RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(static_cast<COLORREF>(SendMessageW(tree, TVM_GETINSERTMARKCOLOR, 0, 0)), RGB(0x40, 0x50, 0x60));
  DestroyWindow(tree);
}
