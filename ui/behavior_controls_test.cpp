/*
 * Checks the control helpers against fixed inputs and against real but invisible windows. The
 * class, key, rectangle and colour cases compare results with literal values, so a changed bit or
 * rounding shows up at once. The combo box case goes through the window itself, reading back what
 * the fill routine put there. Windows and strings made by a test are released within that test,
 * and an ASSERT stops a case early when its window could not be created.
 */
#include "ui/behavior_controls.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/scoped_handle.h"

TEST(BehaviorControlsTest, ControlClassesAndKinds) {
  struct {
    const char* name;
    int kind;
  } cases[] = {{"SysListView32", kClassListView}, {"listview", kClassListView}, {"SysTreeView32", kClassTreeView},
               {"ListBox", kClassListBox},        {"tooltips_class32", kClassTooltip}, {"SysHeader32", kClassHeader},
               {"SysTabControl32", kClassTab},    {"Internet Explorer_Server", kClassOther}, {"Edit", kClassOther}};
  for (const auto& c : cases) EXPECT_EQ(ControlClassOfName(c.name), c.kind) << c.name;
  HWND button = CreateWindowExA(0, "BUTTON", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND label = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(button && label);
  EXPECT_EQ(SKINGetControlKind(button), kControlAny | kControlButton);
  // Only the presence of the property counts, so any non-null handle value will do. It is removed
  // again before the window is destroyed, as Windows expects of window properties.
  SetPropA(button, "BUTTON::RADIOBUTTON", reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(SKINGetControlKind(button), kControlAny | kControlButton | kControlRadio);
  RemovePropA(button, "BUTTON::RADIOBUTTON");
  EXPECT_EQ(SKINGetControlKind(label), kControlAny | kControlStatic);
  EXPECT_EQ(VYNGetControlClassKind(label), kClassOther);
  DestroyWindow(button);
  DestroyWindow(label);
}

TEST(BehaviorControlsTest, KeyStateWordSetsOneBitPerKey) {
  // Static because the lambdas must convert to plain function pointers and so can't capture a
  // local variable.
  static int held = 0;
  auto down = [](int key) { return key == held; };
  auto toggled = [](int key) { return key == VK_CAPITAL; };
  struct {
    int key;
    DWORD bit;
  } keys[] = {{VK_LSHIFT, 0x1},   {VK_RCONTROL, 0x8},  {VK_RMENU, 0x20},   {VK_LWIN, 0x40},
              {VK_LBUTTON, 0x1000}, {VK_MBUTTON, 0x4000}, {VK_CANCEL, 0x8000}, {VK_APPS, 0x10000}};
  for (const auto& k : keys) {
    held = k.key;
    // The toggled callback reports Caps Lock throughout, so 0x200 is part of each expected word;
    // right Alt, for instance, gives 0x20 | 0x200 = 0x220.
    EXPECT_EQ(KeyStateWord(down, toggled), k.bit | 0x200u) << k.key;
  }
}

TEST(BehaviorControlsTest, RectanglePlacementKeepsSizes) {
  RECT outer = {10, 20, 110, 70};
  RECT inner = {0, 0, 20, 10};
  RectAlignRightCenter(outer, &inner);
  EXPECT_EQ(inner.left, 90);
  EXPECT_EQ(inner.right, 110);
  EXPECT_EQ(inner.top, 40);
  EXPECT_EQ(inner.bottom, 50);
  inner = {0, 0, 20, 10};
  RectCenter(&inner, outer);
  // (100 - 20) / 2 = 40 beyond the outer left edge of 10.
  EXPECT_EQ(inner.left, 50);
  EXPECT_EQ(inner.top, 40);
  EXPECT_EQ(inner.right - inner.left, 20);
}

TEST(BehaviorControlsTest, ColoursFromScriptValues) {
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = VT_BSTR;
  V_BSTR(&value) = SysAllocString(L"#102030");
  EXPECT_EQ(VariantToColorARGB(value), 0xFF102030u);
  EXPECT_EQ(VariantToColorABGR(value), 0xFF302010u);
  // Frees the string before the same VARIANT is reused for a number; overwriting the type first
  // would leak it.
  VariantClear(&value);
  V_VT(&value) = VT_I4;
  V_I4(&value) = 0x11223344;
  EXPECT_EQ(VariantToColorARGB(value), 0x11223344u);
  VARIANT reference;
  VariantInit(&reference);
  V_VT(&reference) = VT_VARIANT | VT_BYREF;
  // The reference only points at value and owns nothing, so it needs no clearing of its own.
  V_VARIANTREF(&reference) = &value;
  EXPECT_EQ(VariantToColorABGR(reference), 0x11443322u);
  V_VT(&value) = VT_BSTR;
  V_BSTR(&value) = SysAllocString(L"transparent");
  EXPECT_EQ(VariantToColorARGB(value), 0u);
  VariantClear(&value);
}

TEST(BehaviorControlsTest, ComboBoxFillsFromAListAndSelectsTheMarkedEntry) {
  HWND combo = CreateWindowExA(0, "COMBOBOX", "", CBS_DROPDOWNLIST, 0, 0, 100, 200, nullptr, nullptr, nullptr,
                               nullptr);
  ASSERT_TRUE(combo);
  // The quoted comma keeps "two, three" whole, and "four,true" loses its marker, which leaves four
  // entries. The box has no sort style, so index 1 is the second entry of the list.
  LONG width = VYNComboFillFromList("one,\"two, three\",\"four,true\",five", combo, 7);
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 4);
  char text[64] = {};
  SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "two, three");
  LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  SendMessageA(combo, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "four");
  EXPECT_GT(width, 7);
  DestroyWindow(combo);
  EXPECT_EQ(IsSkinImageReference("URL(x.png)"), 1);
  EXPECT_EQ(IsSkinImageReference("C:\\skins\\a.png"), 1);
  EXPECT_EQ(IsSkinImageReference("http://host/a.png"), 1);
  EXPECT_EQ(IsSkinImageReference("a.png"), 0);
  EXPECT_EQ(IsSkinImageReference(nullptr), 0);
}
