// Subclassed children drawn from skins: tab controls and headers against
// golden pictures (ImageMagick), the painting switches, and the keys of
// tree views.
#include "ui/container_window_child_paint.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>

#include "runtime/scoped_handle.h"
#include "testing/message_pump.h"
#include "testing/peer_skip.h"
#include "ui/container_window.h"
#include "ui/menu_test_support.h"
#include "ui/skin_test_support.h"
#include "ui/window_skin_class.h"
#include "ui/window_test_support.h"

namespace {

// Frame line on layer 1, item colours by state on layer 2.
const char kControlSkin[] =
    "\tlayer1\r\n"
    "\t\ttype: vector\r\n"
    "\t\tstate\r\n"
    "\t\t\tdefault\r\n"
    "\t\t\t\tcolor\r\n"
    "\t\t\t\t\tback: 203040\r\n"
    "\t\t\t\t\tline: 8090A0\r\n"
    "\tlayer2\r\n"
    "\t\ttype: vector\r\n"
    "\t\tstate\r\n"
    "\t\t\tdefault\r\n"
    "\t\t\t\tcolor\r\n"
    "\t\t\t\t\tfore: E0E0E0\r\n"
    "\t\t\t\t\tback: 304860\r\n"
    "\t\t\tover\r\n"
    "\t\t\t\tcolor\r\n"
    "\t\t\t\t\tfore: 000000\r\n"
    "\t\t\t\t\tback: F0C040\r\n"
    "\t\t\tdown\r\n"
    "\t\t\t\tcolor\r\n"
    "\t\t\t\t\tfore: FFFFFF\r\n"
    "\t\t\t\t\tback: C04030\r\n"
    "\tstateset\r\n"
    "\t\tdefault\r\n"
    "\t\t\tlayer1\r\n";

// Each test puts one control under owner_, subclasses it so that its messages reach
// ChildPaintMessage or ChildKeyMessage, and then checks pixels, results or the caret. A skin is
// bound only after the subclassing.
class ChildPaintTest : public ContainerWindowFixture {
 protected:
  void SetUp() override {
    ContainerWindowFixture::SetUp();
    // Controls are created by class name, so the classes must be registered first. The list view
    // flag registers the header class too.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    RECT place = {100, 100, 420, 240};
    owner_ = Make(WB_VISIBLE, &place);
    // A fatal failure in SetUp keeps the test body from running, so the tests use owner_ without
    // checking it again.
    ASSERT_NE(owner_, nullptr);
  }
  // The box holds edges in the owner's client coordinates, not a size: {10, 10, 250, 40} makes a
  // control 240 wide and 30 high. The id travels in the menu argument, as it does for any child
  // window.
  HWND Control(const char* className, DWORD style, int id, RECT box) {
    HWND control = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, box.left, box.top,
                                   box.right - box.left, box.bottom - box.top, owner_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                                   nullptr);
    // Puts the control above its siblings without moving it. A sibling on top would show up in the
    // captured picture and would be what WindowFromPoint finds when the painter looks for the hot
    // item.
    if (control) SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return control;
  }
  // Binds a copy, so the window binding is written into the copy and not into the skin the test
  // holds.
  void BindSkin(HWND control, SkinFromClass* skin) {
    SkinPointer copy;
    VYNBASESKIN::CreateShared(&copy);
    SKINCopySkin(copy.Get(), *skin->get());
    copy->binding.window = control;
    VYNWindowSetSkin(control, copy);
  }
  // Returns the number of differing pixels, or a negative value when no comparison was made, with
  // details in the log.
  long Golden(HWND control, const char* name, std::string* log) {
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    PumpFor(300);
    RECT box;
    // Screen coordinates, because the picture is captured from the screen and not from the
    // control's own context.
    GetWindowRect(control, &box);
    // Stays -2 if the comparison never assigns a result. Callers therefore test for at least 0 as
    // well as for at most 40, since -2 alone would pass the upper limit.
    long difference = -2;
    // The capture runs on a helper thread while this one keeps painting.
    menu_test::DriveWhile([&] { PumpFor(100); },
                          [&]() -> std::string {
                            difference = menu_test::CompareWithGolden(box, SkinFixture(name), log);
                            return "";
                          });
    return difference;
  }
  FakePage page_;
  HWND owner_ = nullptr;
};

// With tab 1 selected and none hot, ChildItemState gives the tabs 0, 2 and 0, so one picture
// covers both the normal and the selected colours.
TEST_F(ChildPaintTest, ASkinnedTabControlDrawsItsTabsByState) {
  if (!menu_test::HostHasTool("import")) VYNCC_PEER_MISSING() << "no ImageMagick";
  SkinFromClass skin(kControlSkin, "child_tab");
  HWND tab = Control(WC_TABCONTROLA, WS_CLIPSIBLINGS, 2001, RECT{10, 10, 250, 40});
  ASSERT_NE(tab, nullptr);
  const char* names[] = {"Chamadas", "Contatos", "Ajustes"};
  for (int i = 0; i < 3; ++i) {
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(names[i]);
    SendMessageA(tab, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  ASSERT_EQ(1, SubclassChildWindows(tab));
  BindSkin(tab, &skin);
  SendMessageA(tab, TCM_SETCURSEL, 1, 0);
  SetCursorPos(0, 0);  // no tab under the pointer
  std::string log;
  const long difference = Golden(tab, "child-tab-skinned.png", &log);
  EXPECT_GE(difference, 0) << log;
  EXPECT_LE(difference, 40) << "pixels that differ from the golden picture";
}

// Two columns of 110 fill 220 of the 240 pixels. The last 20 belong to no item, so the picture
// also covers what PaintBackground leaves there.
TEST_F(ChildPaintTest, ASkinnedHeaderDrawsItsColumns) {
  if (!menu_test::HostHasTool("import")) VYNCC_PEER_MISSING() << "no ImageMagick";
  SkinFromClass skin(kControlSkin, "child_header");
  HWND header = Control(WC_HEADERA, HDS_HORZ, 0, RECT{10, 50, 250, 72});
  ASSERT_NE(header, nullptr);
  const char* names[] = {"Nome", "Numero"};
  for (int i = 0; i < 2; ++i) {
    HDITEMA item = {};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.pszText = const_cast<char*>(names[i]);
    item.cxy = 110;
    item.fmt = HDF_STRING | HDF_LEFT;
    SendMessageA(header, HDM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  ASSERT_EQ(1, SubclassChildWindows(header));
  BindSkin(header, &skin);
  // Off the header, ControlItemUnderCursor answers -1. A header has no selected item either, so
  // both columns are drawn in state 0.
  SetCursorPos(0, 0);
  std::string log;
  const long difference = Golden(header, "child-header-skinned.png", &log);
  EXPECT_GE(difference, 0) << log;
  EXPECT_LE(difference, 40) << "pixels that differ from the golden picture";
}

// The selected item is decided first, then whether the item is hot and enabled, and only then
// whether it is pressed. For {0, -1, 0, true, true} the first two tests pass by and the last gives
// 2.
TEST(ChildItemStateTest, SelectedHotAndPressedItems) {
  // In selected and hot, -1 stands for no item. It can match no index, as these start at 0.
  struct Case {
    LONG index, selected, hot;
    bool enabled, pressed;
    LONG state;
  } cases[] = {
      {0, -1, -1, true, false, 0},  // nothing under the pointer
      {1, 1, -1, true, false, 2},   // the selected tab
      {1, 1, 1, true, true, 2},     // selected and pressed alike
      {0, -1, 0, true, false, 1},   // under the pointer
      {0, -1, 0, true, true, 2},    // pressed under the pointer
      {1, -1, 0, true, true, 0},    // another column is pressed
      {0, -1, 0, false, true, 0},   // a disabled control shows no hot or pressed column
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChildItemState(c.index, c.selected, c.hot, c.enabled, c.pressed), c.state)
        << c.index << " " << c.selected << " " << c.hot << " " << c.enabled << " " << c.pressed;
  }
}

// A skinned header draws the column under the pointer in the skin's "over"
// colours and, while the primary button is held there, in its "down" ones.
TEST_F(ChildPaintTest, ASkinnedHeaderShowsItsHotAndPressedColumn) {
  SkinFromClass skin(kControlSkin, "child_header_states");
  HWND header = Control(WC_HEADERA, HDS_HORZ | HDS_BUTTONS, 0, RECT{10, 50, 250, 72});
  ASSERT_NE(header, nullptr);
  for (int i = 0; i < 2; ++i) {
    HDITEMA item = {};
    // No text is set, so the pixels read below fall on the plain fill and not on a letter.
    item.mask = HDI_WIDTH | HDI_FORMAT;
    item.cxy = 110;
    item.fmt = HDF_STRING | HDF_LEFT;
    SendMessageA(header, HDM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  ASSERT_EQ(1, SubclassChildWindows(header));
  BindSkin(header, &skin);
  // Repaints before reading, so the colour reflects the cursor and button at this moment. Column 0
  // spans 0 to 110 and column 1 spans 110 to 220, so x 50 and x 160 lie well inside them, and y 11
  // is half of the height of 22.
  auto pixel = [&](LONG x) {
    RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    PumpFor(50);
    ScopedWindowDC dc(header);
    return GetPixel(dc.get(), x, 11);
  };
  // Sends real input, which goes to whatever is under the cursor, so the cursor must be placed
  // first. The pump lets the messages arrive before the next check.
  auto button = [](DWORD flag) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flag;
    SendInput(1, &input, sizeof(input));
    PumpFor(100);
  };
  SetCursorPos(0, 0);
  PumpFor(100);
  EXPECT_EQ(pixel(50), RGB(0x30, 0x48, 0x60)) << "no column under the pointer";
  POINT over = {50, 11};
  ClientToScreen(header, &over);
  SetCursorPos(over.x, over.y);
  PumpFor(100);
  EXPECT_EQ(pixel(50), RGB(0xF0, 0xC0, 0x40)) << "the column under the pointer";
  EXPECT_EQ(pixel(160), RGB(0x30, 0x48, 0x60)) << "the other column";
  // Only the picture comparisons need the tool; the pixel checks run without it.
  const bool pictures = menu_test::HostHasTool("import");
  std::string log;
  if (pictures) {
    const long difference = Golden(header, "child-header-hot.png", &log);
    EXPECT_GE(difference, 0) << log;
    EXPECT_LE(difference, 40) << "pixels that differ from the golden picture";
  }
  // Injected button flags name the physical button. With swapped buttons the primary one is the
  // right, and the painter shows a column pressed only for the primary button.
  const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  button(swapped ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
  EXPECT_EQ(pixel(50), RGB(0xC0, 0x40, 0x30)) << "the pressed column";
  EXPECT_EQ(pixel(160), RGB(0x30, 0x48, 0x60));
  if (pictures) {
    const long difference = Golden(header, "child-header-pressed.png", &log);
    EXPECT_GE(difference, 0) << log;
    EXPECT_LE(difference, 40) << "pixels that differ from the golden picture";
  }
  // Must name the same button as the press, or it would stay down for the whole session. The
  // checks in between are EXPECTs, so a failure there still reaches this release.
  button(swapped ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
  EXPECT_EQ(pixel(50), RGB(0xF0, 0xC0, 0x40)) << "released";
  SetCursorPos(0, 0);
  PumpFor(100);
}

TEST_F(ChildPaintTest, PaintingSwitchesLeaveTheControlAlone) {
  HWND tab = Control(WC_TABCONTROLA, 0, 2001, RECT{0, 0, 100, 30});
  ASSERT_EQ(1, SubclassChildWindows(tab));
  ScopedWindowDC windowDC(tab);
  HDC dc = windowDC.get();
  SetPropA(tab, "PAINT:DISABLED", reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(1, SendMessageA(tab, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
  // DefWindowProc answers 0 to this message, so 1 shows that ChildPaintMessage took it.
  EXPECT_EQ(1, SendMessageA(tab, WM_NCPAINT, 1, 0));
  RemovePropA(tab, "PAINT:DISABLED");
  SetPropA(tab, "NOPAINTBACKGROUND", reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(1, SendMessageA(tab, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
  windowDC.reset();
  // Classes the container does not draw are not taken.
  LRESULT result = 0;
  // The null procedure is never called: a class outside the five drawn kinds is turned down before
  // any painting.
  EXPECT_FALSE(ChildPaintMessage(owner_, "COMBOBOX", nullptr, WM_PAINT, 0, 0, &result));
}

// A frozen page host erases to the picture it froze with, whatever its
// painting switches, and the picture goes with the window when it is
// closed while still frozen.
TEST_F(ChildPaintTest, AFrozenHostShowsItsPictureAndDropsItWhenItGoes) {
  // STATIC is not a class drawn from skins, but the frozen picture is tried before the class and
  // the PAINTING::DEFAULT mark are looked at.
  HWND host = Control("STATIC", 0, 2000, RECT{0, 0, 40, 20});
  ASSERT_EQ(1, SubclassChildWindows(host));
  SetPropA(host, kPropPaintingDefault, reinterpret_cast<HANDLE>(1));
  HBITMAP frozen = nullptr;
  {
    // The scope must end before the erase. A bitmap can be selected into only one context at a
    // time, and VYNEraseHostWithoutPage selects it into its own.
    ScopedWindowDC screen(nullptr);
    frozen = CreateCompatibleBitmap(screen.get(), 40, 20);
    ASSERT_NE(frozen, nullptr);
    ScopedMemoryDC dc(CreateCompatibleDC(screen.get()));
    ScopedSelectObject selected(dc.get(), frozen);
    ScopedGdiObject brush(CreateSolidBrush(RGB(0x33, 0x66, 0x99)));
    RECT all = {0, 0, 40, 20};
    FillRect(dc.get(), &all, static_cast<HBRUSH>(brush.get()));
  }
  // From here the window owns the bitmap, so the test does not delete it.
  SetPropA(host, kPropPaintingFrozen, frozen);
  SkinCanvas erased(40, 20, 0xFF000000);
  EXPECT_EQ(1, SendMessageA(host, WM_ERASEBKGND, reinterpret_cast<WPARAM>(erased.dc()), 0));
  EXPECT_EQ(erased.Rgb(5, 5), 0x336699u);
  // The last pixel of the 40 by 20 picture, which shows that all of it was copied.
  EXPECT_EQ(erased.Rgb(39, 19), 0x336699u);
  DestroyWindow(host);
  // DestroyWindow sends WM_NCDESTROY before it returns, so the handle is already invalid here and
  // its type reads as 0.
  EXPECT_EQ(GetObjectType(frozen), 0u) << "the picture was deleted with its window";
}

TEST_F(ChildPaintTest, TreeKeysExpandCollapseAndMoveOverTheHiddenItems) {
  HWND tree = Control(WC_TREEVIEWA, TVS_HASBUTTONS | TVS_HASLINES, 0, RECT{10, 10, 200, 120});
  ASSERT_NE(tree, nullptr);
  auto insert = [&](HTREEITEM parent, const char* text) {
    TVINSERTSTRUCTA entry = {};
    entry.hParent = parent;
    entry.hInsertAfter = TVI_LAST;
    entry.item.mask = TVIF_TEXT;
    entry.item.pszText = const_cast<char*>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&entry)));
  };
  // The top level is raiz, primeiro, enchimento, ultimo, with filho under primeiro. The first and
  // third are marked hidden by the properties below, which hold item handles that NextCaretItem
  // compares.
  HTREEITEM root = insert(TVI_ROOT, "raiz");
  HTREEITEM first = insert(TVI_ROOT, "primeiro");
  HTREEITEM child = insert(first, "filho");
  HTREEITEM dummy = insert(TVI_ROOT, "enchimento");
  HTREEITEM last = insert(TVI_ROOT, "ultimo");
  SetPropA(tree, "ITEM::ROOT", root);
  SetPropA(tree, "ITEM::DUMMY", dummy);
  ASSERT_EQ(1, SubclassChildWindows(tree));
  auto caret = [&] {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  };
  auto key = [&](WPARAM code) { return SendMessageA(tree, WM_KEYDOWN, code, 0); };
  auto expanded = [&](HTREEITEM item) {
    return (SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  };
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
  EXPECT_EQ(0, key(VK_RIGHT));
  EXPECT_TRUE(expanded(first));
  EXPECT_EQ(0, key(VK_SUBTRACT));
  EXPECT_FALSE(expanded(first));
  // Expanded again so that filho is visible; the moves walk visible items only.
  EXPECT_EQ(0, key(VK_ADD));
  EXPECT_EQ(0, key(VK_DOWN));
  EXPECT_EQ(child, caret());
  // The step from filho lands on enchimento, which is hidden and not counted, so the same key
  // press goes on to ultimo.
  key(VK_DOWN);  // over the filler
  EXPECT_EQ(last, caret());
  key(VK_DOWN);  // nothing below: stays
  EXPECT_EQ(last, caret());
  key(VK_HOME);  // the hidden root is skipped
  EXPECT_EQ(first, caret());
  // Above primeiro there is only the hidden root, so NextCaretItem finds no target. The key still
  // counts as handled and the caret stays.
  key(VK_UP);
  EXPECT_EQ(first, caret());
  key(VK_END);
  EXPECT_EQ(last, caret());
  // Left only collapses the caret item and never moves to a parent. ultimo has no children, so
  // primeiro stays expanded and the next Up passes enchimento to reach filho.
  key(VK_LEFT);
  key(VK_UP);
  EXPECT_EQ(child, caret());
}

}  // namespace
