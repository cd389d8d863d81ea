// Popup menus: item lists, layout, tracking with the pointer and keys
// (xdotool against the Wine display), and the skinned look.
#include "ui/menu_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "testing/message_pump.h"
#include "testing/peer_skip.h"
#include "runtime/heap.h"
#include "runtime/macro_table.h"
#include "runtime/text.h"
#include "testing/test_window.h"
#include "ui/menu_look.h"
#include "ui/menu_test_support.h"
#include "ui/skin_test_support.h"
#include "ui/textout.h"
#include "ui/window_operations.h"
#include "ui/window_test_support.h"

namespace {

using menu_test::ClickCommand;
using menu_test::ItemCentre;
using menu_test::WaitForSubMenu;
using menu_test::DriveWhile;
using menu_test::WaitForVisibleClass;

std::vector<std::string> Labels(const VMENUWINDOW& record) {
  std::vector<std::string> labels;
  for (const VYNMenuItem* item : record.items) labels.push_back(item->label);
  return labels;
}

TEST(MenuRecord, ItemIdsAreUniqueAcrossMenusAndFlagsFollowTheOptionWords) {
  LONG first = VYNMenuNewItemId();
  LONG second = VYNMenuNewItemId();
  EXPECT_EQ(first + 1, second);
  struct Case {
    const char* options;
    DWORD flags;
  } cases[] = {
      {"", 0},
      {"bold", kMenuItemBold},
      {"disabled, checked", kMenuItemDisabled | kMenuItemChecked},
      {"ascending descending", kMenuItemDescending},
      {"Bold", 0},  // words are compared with their case
      {"no-icon-area;large-icon", kMenuItemNoIconArea | kMenuItemLargeIcon},
      {"title-separator", kMenuItemTitleSeparator},
      {"sub-menu", kMenuItemSubMenu},
      {"edit-field, icon=3", kMenuItemEditField},
  };
  for (const Case& c : cases) EXPECT_EQ(c.flags, VYNMenuParseItemFlags(c.options)) << c.options;
  struct IconCase {
    const char* options;
    LONG cell;
  } icons[] = {{"icon=3", 3}, {"bold icon:12", 12}, {"icon", -1}, {"icon=", -1}, {"icon=-2", -1},
               {"myicon=2", -1}, {"Icon=2", -1}, {nullptr, -1}};
  for (const IconCase& c : icons) EXPECT_EQ(c.cell, VYNMenuParseItemIcon(c.options)) << (c.options ? c.options : "");

  VMENUWINDOW record("m", "", nullptr, 0, 0);
  MenuItemSpec entry;
  entry.label = "Title";
  ASSERT_TRUE(VYNMenuAddItem(&record, kMenuItemTitleSeparator, entry));
  entry.label = "Off";
  ASSERT_TRUE(VYNMenuAddItem(&record, kMenuItemDisabled, entry));
  EXPECT_EQ(kMenuItemTitleSeparator | kMenuItemUnselectable | kMenuItemBold, record.items[0]->flags);
  EXPECT_FALSE(record.items[0]->Selectable());
  EXPECT_FALSE(record.items[1]->Selectable());
  EXPECT_FALSE(IsMenuRecord(nullptr));
  char notARecord[sizeof(VMENUWINDOW)] = "+VMENUWINDOX";
  EXPECT_FALSE(IsMenuRecord(notARecord));
  EXPECT_TRUE(IsMenuRecord(&record));
}

TEST(MenuRecord, SeparatorsInARowAndAtTheEndsAreDropped) {
  VMENUWINDOW record("m", "", nullptr, 0, 0);
  VYNMenuAddSeparator(&record, 0x40000000, "");
  VYNMenuAppendItemText(&record, "a", 1);
  VYNMenuAddSeparator(&record, 0x40000000, "s1");
  VYNMenuAddSeparator(&record, 0x40000000, "s2");
  MenuItemSpec title;
  title.label = "T";
  VYNMenuAddItem(&record, kMenuItemTitleSeparator, title);
  VYNMenuAppendItemText(&record, "b", 2);
  VYNMenuAddSeparator(&record, 0x40000000, "");
  VYNMenuNormalizeSeparators(&record);
  // s1 and s2: the later goes; s1 before the title: the plain one goes.
  EXPECT_EQ((std::vector<std::string>{"a", "T", "b"}), Labels(record));
  // Positions insert before the item at that index.
  MenuItemSpec first;
  first.label = "first";
  first.position = 0;
  VYNMenuAddItem(&record, 0, first);
  EXPECT_EQ("first", Labels(record)[0]);
  VYNMenuReset(&record);
  EXPECT_TRUE(record.items.empty());
}

TEST(MenuText, PlainTextReachesTheRendererEscapedAndMarkupAsWritten) {
  static std::vector<std::string> seen;
  seen.clear();
  MenuTextHooks hooks;
  hooks.draw = [](void*, HDC, const char* text, RECT* rect, const char*, LONG, DWORD, DWORD flags, TextOutLayout**) {
    seen.push_back(text);
    if (flags & kMenuTextMeasure) *rect = RECT{rect->left, rect->top, rect->left + 10, rect->top + 10};
    return 1;
  };
  SetMenuTextHooks(hooks);
  SIZE plain = MenuTextMeasure("[b]a\\b[/b]", nullptr, 12, 0);
  MenuTextMeasure("[b]a[/b]", nullptr, 12, kMenuTextMarkup);
  SetMenuTextHooks(MenuTextHooks());
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ("\\[b\\]a\\\\b\\[/b\\]", seen[0]);
  EXPECT_EQ("[b]a[/b]", seen[1]);
  EXPECT_EQ(10, plain.cx);
  // Without a renderer the text is measured as written.
  SIZE measured = MenuTextMeasure("[b]", nullptr, 12, 0);
  EXPECT_GT(measured.cx, 0);
  EXPECT_GT(measured.cy, 0);
}

// A label's macros are expanded when the item is added.
TEST(MenuRecord, ALabelsMacrosAreExpanded) {
  ASSERT_TRUE(DefineMacro("menulabelmacro", "Discador"));
  VMENUWINDOW record("m", "", nullptr, 0, 0);
  VYNMenuAppendItemText(&record, "Sobre o %menulabelmacro%", 1);
  VYNMenuAppendItemText(&record, "", 2);
  DefineMacro("-menulabelmacro", "");
  EXPECT_EQ((std::vector<std::string>{"Sobre o Discador", ""}), Labels(record));
}

// The screen point 40 pixels into an item's row of a shown menu (on its
// label, left of an edit-field item's box).
POINT LabelPoint(HWND menu, int index) {
  HWND list = GetDlgItem(menu, kMenuListId);
  RECT item = {};
  SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
  POINT p = {item.left + 40, (item.top + item.bottom) / 2};
  ClientToScreen(list, &p);
  return p;
}

// A container window on the test's thread with a menu of four items.
class MenuTrackTest : public ContainerWindowFixture {
 protected:
  void SetUp() override {
    ContainerWindowFixture::SetUp();
    RECT place = {40, 40, 300, 200};
    owner_ = Make(WB_VISIBLE, &place);
    ASSERT_NE(owner_, nullptr);
    PumpFor(50);
    record_ = new VMENUWINDOW("files", "", owner_, 0, 0);
    VYNMenuAppendItemText(record_, "Abrir", 11);
    VYNMenuAppendItemText(record_, "Salvar", 12);
    VYNMenuAddSeparator(record_, 0x40000000, "");
    MenuItemSpec off;
    off.label = "Desligado";
    off.command = 13;
    VYNMenuAddItem(record_, kMenuItemDisabled, off);
    VYNMenuAppendItemText(record_, "Sair", 14);
  }
  void TearDown() override {
    VMENUWINDOW::Delete(record_);
    ContainerWindowFixture::TearDown();
  }
  // The screen pixel in the middle of an item's icon column, as ImageMagick
  // prints it ("... #RRGGBB ..."). The icon column follows the 16-pixel check
  // column and its gap.
  static std::string IconColumnPixel(HWND menu, int index) {
    HWND list = GetDlgItem(menu, kMenuListId);
    RECT item = {};
    SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    return ListPixel(list, {item.left + 16 + 2 + 8, (item.top + item.bottom) / 2});
  }
  // The screen pixel at a point of the list, as ImageMagick prints it.
  static std::string ListPixel(HWND list, POINT p) {
    ClientToScreen(list, &p);
    std::string out;
    host_tools::RunHostShell("sleep 0.2; import -window root -crop 1x1+" + std::to_string(p.x) + "+" +
                                 std::to_string(p.y) + " +repage -depth 8 txt:- | tail -1",
                             &out);
    return out;
  }
  LONG Track(const std::function<std::string(HWND)>& drive, DWORD options = kTrackVisible, HWND target = nullptr) {
    LONG result = -2;
    output_ = DriveWhile([&] { result = TrackMenu(record_, 100, 100, target ? target : owner_, 0, options, nullptr); },
                         [&]() -> std::string {
                           HWND menu = WaitForVisibleClass(kMenuWindowClassName);
                           return menu ? drive(menu) : std::string();
                         });
    // What the ended menu passed on (a click outside it goes on to the
    // window under it) reaches its window before anything else is tracked,
    // as the program's own message loop would deliver it.
    PumpMessages();
    return result;
  }
  FakePage page_;
  HWND owner_ = nullptr;
  VMENUWINDOW* record_ = nullptr;
  std::string output_;
};

TEST_F(MenuTrackTest, AClickOnAnItemReturnsItsCommand) {
  LONG result = Track([](HWND menu) {
    POINT p = ItemCentre(menu, 1);
    return ClickCommand(p.x, p.y);
  });
  EXPECT_EQ(12, result) << output_;
  EXPECT_EQ(kMenuEndHidden, record_->endReason);
  EXPECT_EQ(1, page_.Count("VYNOnBeforeTrackMenu"));
  EXPECT_EQ(1, page_.Count("VYNOnTrackMenu"));
  ASSERT_EQ(1, page_.Count("VYNOnAfterTrackMenu"));
  const FakePage::Call* after = page_.Last("VYNOnAfterTrackMenu");
  EXPECT_EQ(12, V_I4(&after->args[0]));
  EXPECT_EQ(nullptr, record_->menuWindow);
}

// A click on a disabled item, or on one marked only "unselectable" (it has a
// command all the same), chooses nothing; a click outside ends the menu.
TEST_F(MenuTrackTest, ADisabledOrUnselectableItemIsNotChosenAndAnOutsideClickEndsIt) {
  for (DWORD flags : {kMenuItemDisabled | kMenuItemUnselectable, kMenuItemUnselectable}) {
    record_->items[3]->flags = (record_->items[3]->flags & ~(kMenuItemDisabled | kMenuItemUnselectable)) | flags;
    ASSERT_EQ(13, record_->items[3]->command);
    LONG result = Track([this](HWND menu) {
      POINT p = ItemCentre(menu, 3);
      // Outside the menu, on the owner window.
      RECT owner;
      GetWindowRect(owner_, &owner);
      return ClickCommand(p.x, p.y) + "; sleep 0.3; " + ClickCommand(owner.left + 10, owner.top + 10);
    });
    EXPECT_EQ(-1, result) << flags << output_;
    EXPECT_EQ(kMenuEndOutsideClick, record_->endReason) << flags;
  }
}

// While the menu shows the wait cursor a click on an item chooses nothing.
TEST_F(MenuTrackTest, AClickWhileTheWaitCursorShowsDoesNothing) {
  LONG result = Track([this](HWND menu) {
    SetPropA(menu, "WAITCURSOR", reinterpret_cast<HANDLE>(1));
    POINT p = ItemCentre(menu, 1);
    RECT owner;
    GetWindowRect(owner_, &owner);
    return ClickCommand(p.x, p.y) + "; sleep 0.3; " + ClickCommand(owner.left + 10, owner.top + 10);
  });
  EXPECT_EQ(-1, result) << output_;
  EXPECT_EQ(kMenuEndOutsideClick, record_->endReason);
}

TEST_F(MenuTrackTest, KeysMoveOverSeparatorsAndEscapeCloses) {
  LONG result = Track([](HWND) { return std::string("xdotool key --delay 80 Down Down Down Return; echo rc=$?"); });
  // Down lands on Abrir, then Salvar, then skips the separator and the
  // disabled item.
  EXPECT_EQ(14, result) << output_;
  result = Track([](HWND) { return std::string("xdotool key Escape; echo rc=$?"); });
  EXPECT_EQ(-1, result) << output_;
  EXPECT_EQ(kMenuEndEscape, record_->endReason);
}

TEST_F(MenuTrackTest, AnItemAddedToAShownMenuIsListedAndTheMenuGrows) {
  EXPECT_EQ(-1, TrackMenu(record_, 100, 100, owner_, 0, kTrackVisible | kTrackNoModal, nullptr));
  HWND menu = record_->menuWindow;
  ASSERT_NE(nullptr, menu);
  EXPECT_TRUE(IsWindowVisible(menu));
  HWND list = GetDlgItem(menu, kMenuListId);
  const LRESULT before = SendMessageA(list, LB_GETCOUNT, 0, 0);
  RECT small;
  GetWindowRect(menu, &small);
  MenuItemSpec first;
  first.label = "Um item bem mais largo que os outros";
  first.position = 0;
  VYNMenuAddItem(record_, 0, first);
  EXPECT_EQ(before + 1, SendMessageA(list, LB_GETCOUNT, 0, 0));
  EXPECT_EQ(record_->items[0], reinterpret_cast<VYNMenuItem*>(SendMessageA(list, LB_GETITEMDATA, 0, 0)));
  RECT large;
  GetWindowRect(menu, &large);
  EXPECT_GT(large.right - large.left, small.right - small.left);
  EXPECT_GT(large.bottom - large.top, small.bottom - small.top);
  VYNMenuShowWindow(record_, FALSE);
  EXPECT_EQ(nullptr, record_->menuWindow);
  PumpFor(20);
  EXPECT_FALSE(IsWindow(menu));
}

// The owner learns which window takes the activation from it by
// WM_ACTIVATE: the menu itself taking it leaves the menu open, another
// window closes it, whatever WM_NCACTIVATE carried beside its flag.
TEST_F(MenuTrackTest, TheMenuTakingItsOwnersActivationStaysOpenAnotherWindowClosesIt) {
  HWND other = Make(0);
  ASSERT_NE(other, nullptr);
  bool openWhileItHasTheActivation = false;
  bool openAfterItsOwnActivation = false;
  LONG result = Track([&](HWND menu) {
    SendMessageA(menu, WM_NCACTIVATE, TRUE, 0);
    openAfterItsOwnActivation = IsWindowVisible(menu) != FALSE;
    SendMessageA(owner_, WM_NCACTIVATE, FALSE, 0);
    SendMessageA(owner_, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(menu));
    openWhileItHasTheActivation = IsWindowVisible(menu) != FALSE;
    SendMessageA(owner_, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(menu));
    SendMessageA(owner_, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(other));
    return std::string();
  });
  EXPECT_TRUE(openAfterItsOwnActivation);
  EXPECT_TRUE(openWhileItHasTheActivation);
  EXPECT_EQ(-1, result) << output_;
}

// A move asked of a frame that may not move is refused, and like every
// system command it closes the popup menu.
TEST_F(MenuTrackTest, AMoveRefusedToAFixedFrameClosesTheMenu) {
  WindowPointer object;
  VYNGetWindowObject(owner_, &object);
  ASSERT_TRUE(object.IsSet());
  SetWindowObjectBits(&object->options, WO_DONTMOVEFRAME);
  LRESULT answer = 0;
  LONG result = Track([&](HWND) {
    answer = SendMessageA(owner_, WM_SYSCOMMAND, SC_MOVE, 0);
    return std::string();
  });
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(-1, result) << output_;
  ClearWindowObjectBits(&object->options, WO_DONTMOVEFRAME);
}

LRESULT CALLBACK SharedHandlerOnly(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return CallSharedWindowHandler(window, message, wparam, lparam);
}

// A window without a window object leaves a system command to the default
// processing: the popup menu stays open.
TEST_F(MenuTrackTest, ASystemCommandToAWindowWithoutItsObjectLeavesTheMenuOpen) {
  HWND plain = CreateTestWindow("VYNCCMenuTestPlain", SharedHandlerOnly);
  ASSERT_NE(plain, nullptr);
  // A command the system does nothing with.
  constexpr WPARAM kNoSuchCommand = 0xF1F0;
  bool openAfterIt = false;
  LONG result = Track([&](HWND menu) {
    SendMessageA(plain, WM_SYSCOMMAND, kNoSuchCommand, 0);
    openAfterIt = IsWindowVisible(menu) != FALSE;
    SendMessageA(owner_, WM_SYSCOMMAND, kNoSuchCommand, 0);
    return std::string();
  });
  EXPECT_TRUE(openAfterIt);
  EXPECT_EQ(-1, result) << output_;
  DestroyWindow(plain);
}

// Nor does the handler answer activation, focus or enabling for such a
// window: each gets what the system's default gives.
TEST_F(MenuTrackTest, AWindowWithoutItsObjectGetsTheDefaultForActivationFocusAndEnabling) {
  HWND plain = CreateTestWindow("VYNCCMenuTestPlain", SharedHandlerOnly);
  ASSERT_NE(plain, nullptr);
  const struct {
    UINT message;
    WPARAM wparam;
    LRESULT expected;
  } cases[] = {
      {WM_ENABLE, TRUE, 0},
      {WM_ENABLE, FALSE, 0},
      {WM_SETFOCUS, 0, 0},
      {WM_KILLFOCUS, 0, 0},
      {WM_NCACTIVATE, FALSE, TRUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.expected, DefWindowProcA(plain, c.message, c.wparam, 0));
    EXPECT_EQ(c.expected, SendMessageA(plain, c.message, c.wparam, 0));
  }
  DestroyWindow(plain);
}

TEST_F(MenuTrackTest, AClickSoonAfterACommandDoesNothing) {
  // As if a command had just been chosen from this menu.
  record_->lastCommandTick = GetTickCount();
  LONG result = Track([](HWND menu) {
    POINT p = ItemCentre(menu, 0);
    return ClickCommand(p.x, p.y) + "; sleep 0.3; xdotool key Escape";
  });
  EXPECT_EQ(-1, result) << output_;
  EXPECT_EQ(kMenuEndEscape, record_->endReason);
}

TEST_F(MenuTrackTest, APageCanKeepTheMenuFromOpening) {
  page_.Answer("VYNOnBeforeTrackMenu", VYNACTION_CANCEL);
  EXPECT_EQ(-1, TrackMenu(record_, 100, 100, owner_, 0, kTrackVisible, nullptr));
  EXPECT_EQ(0, page_.Count("VYNOnTrackMenu"));
  // Without a container there is no one to ask: nothing opens.
  VMENUWINDOW orphan("o", "", nullptr, 0, 0);
  VYNMenuAppendItemText(&orphan, "x", 1);
  EXPECT_EQ(-1, TrackMenu(&orphan, 100, 100, nullptr, 0, kTrackVisible, nullptr));
}

TEST_F(MenuTrackTest, LayoutOpensLeftAtTheRightEdgeAndUpwardWhenAsked) {
  const LONG screenW = GetSystemMetrics(SM_CXSCREEN);
  VARIANT area;
  EXPECT_EQ(-1, TrackMenu(record_, screenW - 10, 100, owner_, 0, kTrackCalculateArea, &area));
  EXPECT_TRUE(record_->lastArea.alignment & kMenuOpenLeft);
  EXPECT_LE(record_->lastArea.left + record_->lastArea.width, screenW);
  EXPECT_EQ(-1, TrackMenu(record_, 100, 300, owner_, kTrackPlaceUpward, kTrackCalculateArea, &area));
  EXPECT_TRUE(record_->lastArea.alignment & kMenuOpenUp);
  EXPECT_EQ(300, record_->lastArea.top + record_->lastArea.height);
  // A tall menu shows its scroll buttons.
  record_->heightRequest = 40;
  EXPECT_EQ(-1, TrackMenu(record_, 100, 100, owner_, 0, kTrackCalculateArea, &area));
  EXPECT_TRUE(record_->lastArea.arrows);
}

// A menu that had to open to the left at the screen's edge opens to the
// right again, where there is room, the next time it is tracked.
TEST_F(MenuTrackTest, AMenuThatOpenedLeftAtTheEdgeOpensRightAtItsNextTrack) {
  const LONG screenW = GetSystemMetrics(SM_CXSCREEN);
  LONG result = -2;
  output_ = DriveWhile([&] { result = TrackMenu(record_, screenW - 10, 100, owner_, 0, kTrackVisible, nullptr); },
                       [&]() -> std::string {
                         HWND menu = WaitForVisibleClass(kMenuWindowClassName);
                         return menu ? std::string("xdotool key Escape; echo rc=$?") : std::string();
                       });
  PumpMessages();
  EXPECT_EQ(-1, result) << output_;
  EXPECT_TRUE(record_->alignment & kMenuOpenLeft);
  RECT box = {};
  result = Track([&](HWND menu) {
    GetWindowRect(menu, &box);
    return std::string("xdotool key Escape; echo rc=$?");
  });
  EXPECT_EQ(-1, result) << output_;
  EXPECT_TRUE(record_->alignment & kMenuOpenRight) << record_->alignment;
  EXPECT_FALSE(record_->alignment & kMenuOpenLeft);
  // It stands at the point it was tracked at, not at the screen's edge.
  EXPECT_EQ(100, box.left);
}

// The scroll buttons are drawn by no one but the menu's skin behind them:
// owner-drawn, transparent and subclassed as the system's child controls.
TEST_F(MenuTrackTest, TheScrollButtonsShowTheMenusSkinThroughThem) {
  if (!menu_test::HostHasTool("import") || !menu_test::HostHasTool("xdotool")) VYNCC_PEER_MISSING() << "no ImageMagick";
  SkinFromClass skin(OneLayerSkinKeys("203040", nullptr, "3,3,3,3"), "menu_scroll");
  menu_test::ClassSkinInstaller classSkin("PopupMenu", skin.get());
  for (int i = 0; i < 12; ++i) VYNMenuAppendItemText(record_, ("Linha " + std::to_string(i)).c_str(), 100 + i);
  record_->heightRequest = 90;
  std::vector<std::string> pixels;
  std::vector<bool> ownerDrawn, transparent, subclassed;
  LONG result = Track([&](HWND menu) {
    for (int id : {kMenuUpButtonId, kMenuDownButtonId}) {
      HWND button = GetDlgItem(menu, id);
      if (!button || !IsWindowVisible(button)) return std::string("echo no scroll button");
      ownerDrawn.push_back((GetWindowLongPtrA(button, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW);
      transparent.push_back(GetPropA(button, "TRANSPARENT") != nullptr);
      subclassed.push_back(GetPropA(button, "VYNWINDOWPARAM") != nullptr);
      RECT box;
      GetWindowRect(button, &box);
      std::string out;
      host_tools::RunHostShell("sleep 0.2; import -window root -crop 1x1+" + std::to_string(box.left + 20) + "+" +
                                   std::to_string((box.top + box.bottom) / 2) + " +repage -depth 8 txt:- | tail -1",
                               &out);
      pixels.push_back(out);
    }
    return std::string("xdotool key Escape; echo rc=$?");
  });
  EXPECT_EQ(-1, result) << output_;
  ASSERT_EQ(2u, pixels.size()) << output_;
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(ownerDrawn[i]) << i;
    EXPECT_TRUE(transparent[i]) << i;
    EXPECT_TRUE(subclassed[i]) << i;
    EXPECT_NE(std::string::npos, pixels[i].find("#203040")) << i << ": " << pixels[i];
  }
}

TEST_F(MenuTrackTest, APointerRestingOnAScrollButtonScrollsTheItems) {
  for (int i = 0; i < 12; ++i) VYNMenuAppendItemText(record_, ("Linha " + std::to_string(i)).c_str(), 100 + i);
  record_->heightRequest = 90;
  LONG topWhileResting = -1;
  LONG result = Track([&](HWND menu) {
    HWND down = GetDlgItem(menu, kMenuDownButtonId);
    if (!down || !IsWindowVisible(down)) return std::string("echo no scroll button");
    POINT p = menu_test::CentreOf(down);
    std::string out;
    host_tools::RunHostShell("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) +
                                 "; sleep 0.6",
                             &out);
    HWND list = GetDlgItem(menu, kMenuListId);
    topWhileResting = static_cast<LONG>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    return std::string("xdotool key Escape; echo rc=$?");
  });
  EXPECT_EQ(-1, result) << output_;
  EXPECT_GE(topWhileResting, 2) << "items scrolled while the pointer rested on the down button";
}

TEST_F(MenuTrackTest, TextTypedIntoAnEditFieldItemComesBackWithItsCommand) {
  MenuItemSpec find;
  find.label = "Buscar";
  find.command = 50;
  VYNMenuAddItem(record_, kMenuItemEditField, find);
  bool marked = false;
  LONG result = Track([&](HWND menu) {
    // On the label, left of the item's edit box.
    POINT p = LabelPoint(menu, 5);
    std::string out;
    host_tools::RunHostShell("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) +
                                 "; sleep 0.2; xdotool type --delay 40 'ana b'; sleep 0.2",
                             &out);
    HWND edit = record_->items[5]->editBox;
    marked = edit && GetPropA(edit, kPropMenuEditBoxHasData) != nullptr;
    return std::string("xdotool key Return; echo rc=$?");
  });
  EXPECT_EQ(50, result) << output_;
  ASSERT_NE(nullptr, record_->resultText);
  EXPECT_STREQ("ana b", record_->resultText);
  EXPECT_TRUE(marked);
}

// A click in an edit-field item's box reaches the box, which is one of the
// container's own edits: the first click gives it the focus with its text
// selected (the menu stays open), a second click puts the caret where it
// was, and what is typed next lands there. (The menu takes the focus, as a
// menu with a field to type in is tracked.)
TEST_F(MenuTrackTest, AClickInAnEditFieldItemsBoxPlacesItsCaret) {
  MenuItemSpec find;
  find.label = "Buscar";
  find.command = 51;
  VYNMenuAddItem(record_, kMenuItemEditField, find);
  record_->widthRequest = 300;
  bool subclassed = false, focused = false, narrowed = false;
  DWORD selStart = 99, selEnd = 99;
  LONG result = Track([&](HWND menu) {
    POINT label = LabelPoint(menu, 5);
    std::string out;
    // (Without --sync: the pointer may already rest there.)
    host_tools::RunHostShell("xdotool mousemove " + std::to_string(label.x) + " " + std::to_string(label.y) +
                                 "; sleep 0.3",
                             &out);
    HWND edit = record_->items[5]->editBox;
    if (!edit) return std::string();
    subclassed = GetPropA(edit, "VYNWINDOWPARAM") != nullptr;
    // The box holds a text with the caret before it.
    RECT empty = {};
    GetWindowRect(edit, &empty);
    SetWindowTextA(edit, "abc");
    SendMessageA(edit, EM_SETSEL, 0, 0);
    // The text marks the item: the list draws it again with the box 16
    // pixels narrower for the mark. The box is read once that is done (the
    // menu's own thread draws it; this one only watches).
    UpdateWindow(GetDlgItem(menu, kMenuListId));
    RECT box = {};
    for (DWORD start = GetTickCount(); !narrowed && GetTickCount() - start < 5000; Sleep(20)) {
      GetWindowRect(edit, &box);
      narrowed = box.right - box.left == empty.right - empty.left - 16;
    }
    const LONG middle = (box.top + box.bottom) / 2;
    host_tools::RunHostShell(ClickCommand(box.left + (box.right - box.left) / 2, middle) + "; sleep 0.3", &out);
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof(gui);
    focused = GetGUIThreadInfo(GetWindowThreadProcessId(edit, nullptr), &gui) && gui.hwndFocus == edit;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
    // The second click, right of the text and away from the first (no
    // double click).
    return ClickCommand(box.right - 4, middle) +
           "; sleep 0.3; xdotool type --delay 40 'X'; sleep 0.2; xdotool key Return; echo rc=$?";
  }, kTrackVisible | kTrackTakeFocus);
  EXPECT_EQ(51, result) << output_ << " end reason " << record_->endReason;
  EXPECT_TRUE(subclassed);
  EXPECT_TRUE(narrowed) << "the marked item's box kept its width";
  EXPECT_TRUE(focused);
  EXPECT_EQ(0u, selStart);
  EXPECT_EQ(3u, selEnd);
  ASSERT_NE(nullptr, record_->resultText);
  EXPECT_STREQ("abcX", record_->resultText);
}

// A title with a description: its first line bold from 4 pixels below the
// item's top, the rest after a line break in the same rectangle, centred
// there; a label of one line is drawn plainly.
TEST_F(MenuTrackTest, ATitleWithADescriptionDrawsItsTwoLinesInOneRectangle) {
  struct Draw {
    std::string text;
    RECT rect;
    DWORD flags;
  };
  static std::vector<Draw> drawn;
  drawn.clear();
  MenuTextHooks hooks;
  hooks.draw = [](void*, HDC, const char* text, RECT* rect, const char*, LONG, DWORD, DWORD flags, TextOutLayout**) {
    if (!(flags & kMenuTextMeasure)) drawn.push_back({text, *rect, flags});
    return 0;  // GDI draws it
  };
  SetMenuTextHooks(hooks);
  MenuItemSpec two;
  two.label = "Titulo\nDescricao";
  two.command = 17;
  VYNMenuAddItem(record_, kMenuItemTitleDescription, two);
  MenuItemSpec one;
  one.label = "Sozinha";
  one.command = 18;
  VYNMenuAddItem(record_, kMenuItemTitleDescription | kMenuItemBold, one);
  LONG itemHeight = 0;
  LONG result = Track([&](HWND menu) {
    RECT item = {};
    SendMessageA(GetDlgItem(menu, kMenuListId), LB_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&item));
    itemHeight = item.bottom - item.top;
    return std::string("sleep 0.5; xdotool key Escape; echo rc=$?");
  });
  SetMenuTextHooks(MenuTextHooks());
  EXPECT_EQ(-1, result) << output_;
  auto last = [](const std::string& text) -> const Draw* {
    const Draw* found = nullptr;
    for (const Draw& entry : drawn) {
      if (entry.text == text) found = &entry;
    }
    return found;
  };
  const Draw* first = last("Titulo");
  const Draw* second = last("[br]Descricao");
  const Draw* single = last("Sozinha");
  ASSERT_TRUE(first && second && single);
  EXPECT_EQ(4, first->rect.top);
  EXPECT_EQ(itemHeight, first->rect.bottom);
  EXPECT_TRUE(EqualRect(&first->rect, &second->rect));
  EXPECT_TRUE(first->flags & kMenuTextBold);
  EXPECT_EQ(0u, first->flags & kMenuTextMiddle);
  EXPECT_EQ(kMenuTextMiddle, second->flags & (kMenuTextMiddle | kMenuTextBold));
  // One line: bold for a bold item, nothing else of the usual label's flags.
  EXPECT_EQ(kMenuTextBold, single->flags & (kMenuTextBold | kMenuTextMiddle | kMenuTextWrap | 0x10));
  EXPECT_EQ(0, single->rect.top);
}

// A label reaches the rich-text renderer as the markup its page wrote,
// without any option asking for it.
TEST_F(MenuTrackTest, ALabelReachesTheRendererAsTheMarkupItsPageWrote) {
  static std::vector<std::pair<std::string, DWORD>> drawn;
  drawn.clear();
  MenuTextHooks hooks;
  hooks.draw = [](void*, HDC, const char* text, RECT*, const char*, LONG, DWORD, DWORD flags, TextOutLayout**) {
    if (!(flags & kMenuTextMeasure)) drawn.emplace_back(text, flags);
    return 0;  // GDI draws it
  };
  SetMenuTextHooks(hooks);
  const char* label = "[b]Negrito[/b] e \\[colchetes\\]";
  VYNMenuAppendItemText(record_, label, 16);
  LONG result = Track([](HWND) { return std::string("sleep 0.5; xdotool key Escape; echo rc=$?"); });
  SetMenuTextHooks(MenuTextHooks());
  EXPECT_EQ(-1, result) << output_;
  bool seen = false;
  for (const auto& entry : drawn) {
    if (entry.first != label) continue;
    seen = true;
    EXPECT_TRUE(entry.second & kMenuTextMarkup);
    // Wrapped, with an ellipsis where it does not fit, centred in the item.
    EXPECT_EQ(kMenuTextWrap | kMenuTextEllipsis | kMenuTextMiddle,
              entry.second & (kMenuTextWrap | kMenuTextEllipsis | kMenuTextMiddle | kMenuTextTop));
  }
  EXPECT_TRUE(seen) << "the label did not reach the renderer as written";
}

TEST_F(MenuTrackTest, AnItemShowsTheIconCellItNamesFromTheMenuSkinsStrip) {
  if (!menu_test::HostHasTool("import") || !menu_test::HostHasTool("xdotool")) VYNCC_PEER_MISSING() << "no ImageMagick";
  SkinFromClass skin(OneLayerSkinKeys("203040", nullptr, nullptr,
                                      "\timage\r\n\t\tfile: " + SkinFixture("menu-icon-strip.png") + "\r\n"),
                     "menu_icons");
  menu_test::ClassSkinInstaller classSkin("PopupMenu", skin.get());
  record_->items[0]->imageIndex = 1;  // green
  record_->items[1]->imageIndex = 0;  // red
  std::string first, second;
  LONG result = Track([&](HWND menu) {
    first = IconColumnPixel(menu, 0);
    second = IconColumnPixel(menu, 1);
    return std::string("xdotool key Escape; echo rc=$?");
  });
  EXPECT_EQ(-1, result) << output_;
  EXPECT_NE(first.find("#00FF00"), std::string::npos) << first;
  EXPECT_NE(second.find("#FF0000"), std::string::npos) << second;
}

TEST_F(MenuTrackTest, AnItemWithItsOwnImageShowsItsCellWithoutAnySkinStrip) {
  if (!menu_test::HostHasTool("import") || !menu_test::HostHasTool("xdotool")) VYNCC_PEER_MISSING() << "no ImageMagick";
  // Two 16 x 16 cells: blue, then yellow.
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 32;
  info.bmiHeader.biHeight = -16;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(bitmap && bits);
  auto* pixels = static_cast<DWORD*>(bits);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) pixels[y * 32 + x] = x < 16 ? 0xFF0000FFu : 0xFFFFFF00u;
  }
  LockedSharedPointer<GdiObjectRecord> image;
  GdiObjectRecord::CreateShared(&image, bitmap);
  MenuItemSpec own;
  own.label = "Imagem";
  own.command = 15;
  own.image = &image;
  own.imageIndex = 1;
  own.imageCellWidth = 16;
  ASSERT_EQ(1, VYNMenuAddItem(record_, 0, own));
  MenuItemSpec first;  // an image without a cell named shows its first cell
  first.label = "Primeira";
  first.command = 16;
  first.image = &image;
  ASSERT_EQ(1, VYNMenuAddItem(record_, 0, first));
  record_->items[0]->imageIndex = 1;  // a strip cell, but the menu has no skin
  image.Release();                    // the items keep their shares

  std::string withImage, firstCell, stripOnly;
  LONG result = Track([&](HWND menu) {
    withImage = IconColumnPixel(menu, 5);
    firstCell = IconColumnPixel(menu, 6);
    stripOnly = IconColumnPixel(menu, 0);
    return std::string("xdotool key Escape; echo rc=$?");
  });
  EXPECT_EQ(-1, result) << output_;
  EXPECT_NE(withImage.find("#FFFF00"), std::string::npos) << withImage;
  EXPECT_NE(firstCell.find("#0000FF"), std::string::npos) << firstCell;
  EXPECT_EQ(stripOnly.find("#0000FF"), std::string::npos) << stripOnly;
  EXPECT_EQ(stripOnly.find("#FFFF00"), std::string::npos) << stripOnly;
}

// A strip of ten 16 x 16 cells, cell i filled with kStripColors[i].
const COLORREF kStripColors[10] = {RGB(200, 0, 0),   RGB(0, 200, 0),   RGB(0, 0, 200),   RGB(200, 200, 0),
                                   RGB(200, 0, 200), RGB(0, 200, 200), RGB(90, 90, 90),  RGB(250, 130, 10),
                                   RGB(10, 130, 250), RGB(130, 250, 10)};

std::string WriteStripBitmap() {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + "vyncc_menu_strip_" + std::to_string(GetCurrentProcessId()) + ".bmp";
  EXPECT_TRUE(WriteTestBitmap(path, 160, 16, [](LONG x, LONG) { return kStripColors[x / 16]; })) << path;
  return path;
}

std::string HexColor(COLORREF color) {
  char text[16];
  std::snprintf(text, sizeof(text), "#%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
  return text;
}

// An edit-field item: its background is the skin's highlight layer in the
// "down" state; its box stands right of the label, keeps a pixel of the item
// at its left and top edges and draws itself; once it holds text the data
// mark stands at the item's top right, and the box leaves it free.
TEST_F(MenuTrackTest, AnEditFieldItemShowsItsBackgroundItsBoxAndItsDataMark) {
  if (!menu_test::HostHasTool("import") || !menu_test::HostHasTool("xdotool")) VYNCC_PEER_MISSING() << "no ImageMagick";
  const std::string strip = WriteStripBitmap();
  SkinFromClass skin(
      "\tlayer1\r\n\t\ttype: vector\r\n\t\tstate\r\n\t\t\tdefault\r\n\t\t\t\tcolor\r\n"
      "\t\t\t\t\tback: 203040\r\n"
      "\tlayer2\r\n\t\ttype: vector\r\n\t\tstate\r\n\t\t\tdefault\r\n\t\t\t\tcolor\r\n"
      "\t\t\t\t\tfore: E0E0E0\r\n\t\t\tover\r\n\t\t\t\tcolor\r\n\t\t\t\t\tback: F0C040\r\n"
      "\t\t\tdown\r\n\t\t\t\tcolor\r\n\t\t\t\t\tback: 30A050\r\n"
      "\tstateset\r\n\t\tdefault\r\n\t\t\tlayer1\r\n"
      "\timage\r\n\t\tfile: " + strip + "\r\n",
      "menu_edit_field");
  menu_test::ClassSkinInstaller classSkin("PopupMenu", skin.get());
  MenuItemSpec find;
  find.label = "Buscar";
  find.command = 52;
  VYNMenuAddItem(record_, kMenuItemEditField, find);
  record_->widthRequest = 300;
  std::string background, boxPixel, mark;
  RECT item = {}, box = {}, client = {};
  POINT clientOrigin = {};
  LONG labelWidth = 0;
  LONG result = Track([&](HWND menu) {
    std::string out;
    host_tools::RunHostShell("xdotool mousemove 0 0; sleep 0.3", &out);
    HWND list = GetDlgItem(menu, kMenuListId);
    HWND edit = record_->items[5]->editBox;
    if (!edit) return std::string("xdotool key Escape");
    SetWindowTextA(edit, "abc");
    auto pixel = [&](POINT p) { return ListPixel(list, p); };
    SendMessageA(list, LB_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&item));
    // The top row of the item's check column holds nothing but its
    // background.
    background = pixel({item.left + 8, item.top + 1});
    mark = pixel({item.right - 6, item.top + 1});
    GetWindowRect(edit, &box);
    MapWindowPoints(nullptr, list, reinterpret_cast<POINT*>(&box), 2);
    GetClientRect(edit, &client);
    MapWindowPoints(edit, list, &clientOrigin, 1);
    boxPixel = pixel({box.right - 4, (box.top + box.bottom) / 2});
    labelWidth = record_->items[5]->labelWidth;
    return std::string("xdotool key Escape; echo rc=$?");
  });
  EXPECT_EQ(-1, result) << output_;
  EXPECT_NE(std::string::npos, background.find("#30A050")) << background;
  EXPECT_NE(std::string::npos, mark.find(HexColor(kStripColors[9]))) << mark;
  EXPECT_NE(std::string::npos, boxPixel.find("#FFFFFF")) << boxPixel;
  // Right of the label (its measured width past the two 16-pixel columns and
  // 6 pixels) to the item's right edge less the mark's 16 pixels.
  EXPECT_EQ(item.left + labelWidth + 16 + 16 + 6, box.left);
  EXPECT_EQ(item.right - 16, box.right);
  EXPECT_EQ(item.top + 2, box.top);
  EXPECT_EQ(item.bottom - 2, box.bottom);
  EXPECT_EQ(box.left + 1, clientOrigin.x);
  EXPECT_EQ(box.top + 1, clientOrigin.y);
  EXPECT_EQ(box.right - box.left - 1, client.right);
  EXPECT_EQ(box.bottom - box.top - 1, client.bottom);
  DeleteFileA(strip.c_str());
}

TEST_F(MenuTrackTest, MarksOfCheckedSortedAndSubMenuItemsComeFromTheMenuSkinsStrip) {
  if (!menu_test::HostHasTool("import") || !menu_test::HostHasTool("xdotool")) VYNCC_PEER_MISSING() << "no ImageMagick";
  const std::string strip = WriteStripBitmap();
  SkinFromClass skin(OneLayerSkinKeys("203040", nullptr, nullptr, "\timage\r\n\t\tfile: " + strip + "\r\n"),
                     "menu_marks");
  menu_test::ClassSkinInstaller classSkin("PopupMenu", skin.get());
  VMENUWINDOW sub("marks_sub", "", owner_, 0, 0);
  VYNMenuAppendItemText(&sub, "Um", 21);
  record_->items[0]->flags |= kMenuItemChecked;
  record_->items[1]->flags |= kMenuItemAscending;
  record_->items[4]->flags |= kMenuItemDescending;
  MenuItemSpec opener;
  opener.label = "Mais";
  opener.command = 15;
  opener.subMenu = &sub;
  VYNMenuAddItem(record_, kMenuItemSubMenu, opener);
  std::string check, ascending, descending, arrow;
  LONG result = Track([&](HWND menu) {
    // The pointer away from the menu, so that no sub-menu opens under it.
    std::string moved;
    host_tools::RunHostShell("xdotool mousemove 0 0; sleep 0.3", &moved);
    HWND list = GetDlgItem(menu, kMenuListId);
    auto pixel = [&](int index, bool right) {
      RECT item = {};
      SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
      POINT p = {right ? item.right - 8 : item.left + 2 + 8, (item.top + item.bottom) / 2};
      ClientToScreen(list, &p);
      std::string out;
      host_tools::RunHostShell("sleep 0.2; import -window root -crop 1x1+" + std::to_string(p.x) + "+" +
                                   std::to_string(p.y) + " +repage -depth 8 txt:- | tail -1",
                               &out);
      return out;
    };
    check = pixel(0, false);
    ascending = pixel(1, true);
    descending = pixel(4, true);
    arrow = pixel(5, true);
    // A second Escape for a sub-menu that opened all the same.
    return std::string("xdotool key Escape; sleep 0.3; xdotool key Escape; echo rc=$?");
  });
  EXPECT_EQ(-1, result) << output_;
  EXPECT_NE(check.find(HexColor(kStripColors[4])), std::string::npos) << check;
  EXPECT_NE(ascending.find(HexColor(kStripColors[7])), std::string::npos) << ascending;
  EXPECT_NE(descending.find(HexColor(kStripColors[8])), std::string::npos) << descending;
  // A menu item reaching past the arrow threshold takes the far arrow.
  EXPECT_NE(arrow.find(HexColor(kStripColors[2])), std::string::npos) << arrow;
  DeleteFileA(strip.c_str());
}

TEST_F(MenuTrackTest, ASubMenuItemOpensItsMenuAndItsChoiceReturnsFromTheTop) {
  VMENUWINDOW sub("sub", "", owner_, 0, 0);
  VYNMenuAppendItemText(&sub, "Um", 21);
  VYNMenuAppendItemText(&sub, "Dois", 22);
  MenuItemSpec opener;
  opener.label = "Mais";
  opener.subMenu = &sub;
  VYNMenuAddItem(record_, kMenuItemSubMenu, opener);
  LONG result = Track([](HWND menu) {
    POINT p = ItemCentre(menu, 5);
    std::string first = ClickCommand(p.x, p.y);
    std::string out;
    host_tools::RunHostShell(first, &out);
    HWND subMenu = WaitForSubMenu(menu);
    if (!subMenu) return std::string();
    POINT q = ItemCentre(subMenu, 1);
    return "sleep 0.2; " + ClickCommand(q.x, q.y);
  });
  EXPECT_EQ(22, result) << output_;
  EXPECT_EQ(nullptr, sub.parentMenu);
}

// With a skin whose border lies around the items, a sub-menu stands at its
// item's top-right corner (inside the border), and a click on the border
// (outside the items) ends the menu as a click outside it does.
TEST_F(MenuTrackTest, ASubMenuOpensAtItsItemsCornerAndAClickOnTheBorderEndsTheMenu) {
  SkinFromClass skin(OneLayerSkinKeys("203040", nullptr, "12,12,12,12"), "menu_border");
  menu_test::ClassSkinInstaller classSkin("PopupMenu", skin.get());
  VMENUWINDOW sub("sub", "", owner_, 0, 0);
  VYNMenuAppendItemText(&sub, "Um", 21);
  MenuItemSpec opener;
  opener.label = "Mais";
  opener.subMenu = &sub;
  VYNMenuAddItem(record_, kMenuItemSubMenu, opener);
  RECT item = {}, menuBox = {};
  LONG result = Track([&](HWND menu) {
    HWND list = GetDlgItem(menu, kMenuListId);
    SendMessageA(list, LB_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&item));
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&item), 2);
    GetWindowRect(menu, &menuBox);
    POINT p = ItemCentre(menu, 5);
    std::string out;
    host_tools::RunHostShell(ClickCommand(p.x, p.y), &out);
    HWND subMenu = WaitForSubMenu(menu);
    if (!subMenu) return std::string();
    // The sub-menu's border, left of its list.
    RECT subBox;
    GetWindowRect(subMenu, &subBox);
    return "sleep 0.2; " + ClickCommand(subBox.left + 4, subBox.top + 20);
  });
  EXPECT_EQ(-1, result) << output_;
  ASSERT_LT(item.right, menuBox.right);
  // One pixel to the right of the corner, away from its parent.
  EXPECT_EQ(item.right + 1, sub.position.x);
  EXPECT_EQ(item.top, sub.position.y);
  // The click on the sub-menu's border ended it, and with it the whole menu.
  EXPECT_EQ(kMenuEndOutsideClick, sub.endReason);
  EXPECT_EQ(nullptr, record_->menuWindow);

  result = Track([](HWND menu) {
    RECT box;
    GetWindowRect(menu, &box);
    return ClickCommand(box.left + 4, box.top + 20);
  });
  EXPECT_EQ(-1, result) << output_;
  EXPECT_EQ(kMenuEndOutsideClick, record_->endReason);
}

// A second click on the item that opened a sub-menu closes the sub-menu
// (the release of the opening click keeps it).
TEST_F(MenuTrackTest, ASecondClickOnASubMenusItemClosesIt) {
  VMENUWINDOW sub("sub", "", owner_, 0, 0);
  VYNMenuAppendItemText(&sub, "Um", 21);
  MenuItemSpec opener;
  opener.label = "Mais";
  opener.subMenu = &sub;
  VYNMenuAddItem(record_, kMenuItemSubMenu, opener);
  bool openAfterFirst = false, openAfterSecond = true;
  LONG result = Track([&](HWND menu) {
    POINT p = ItemCentre(menu, 5);
    std::string out;
    host_tools::RunHostShell(ClickCommand(p.x, p.y) + "; sleep 0.4", &out);
    HWND subMenu = WaitForSubMenu(menu);
    openAfterFirst = subMenu && IsWindowVisible(subMenu);
    // The pointer is still on the item.
    host_tools::RunHostShell("xdotool click 1; sleep 0.4", &out);
    openAfterSecond = subMenu && IsWindow(subMenu) && IsWindowVisible(subMenu);
    return std::string("xdotool key Escape; echo rc=$?");
  });
  EXPECT_EQ(-1, result) << output_;
  EXPECT_TRUE(openAfterFirst);
  EXPECT_FALSE(openAfterSecond);
  EXPECT_EQ(kMenuEndEscape, record_->endReason);
}

// Commands picked from a menu tracked for a window reach that window.
std::vector<std::pair<UINT, WPARAM>>& ReceivedCommands() {
  static std::vector<std::pair<UINT, WPARAM>> received;
  return received;
}
LRESULT CALLBACK CommandSink(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND || message == WM_APP + 7) ReceivedCommands().push_back({message, wparam});
  return DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(MenuTrackTest, APickedCommandGoesToTheTargetWindowAsCommandOrOwnMessage) {
  // A child of the container window: the container resolves the menu's page.
  ASSERT_TRUE(RegisterTestWindowClass("MenuCommandSink", CommandSink));
  HWND sink = CreateWindowExA(0, "MenuCommandSink", "", WS_CHILD, 0, 0, 10, 10, owner_, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(nullptr, sink);
  ReceivedCommands().clear();
  LONG result = Track([](HWND menu) {
    POINT p = ItemCentre(menu, 0);
    return ClickCommand(p.x, p.y);
  }, kTrackVisible, sink);
  EXPECT_EQ(11, result) << output_;
  PumpUntil([] { return !ReceivedCommands().empty(); }, 2000);
  ASSERT_EQ(1u, ReceivedCommands().size());
  EXPECT_EQ(static_cast<UINT>(WM_COMMAND), ReceivedCommands()[0].first);
  EXPECT_EQ(11u, ReceivedCommands()[0].second);
  // An item whose command is a message number of its own.
  record_->items[1]->command = WM_APP + 7;
  record_->items[1]->flags |= kMenuItemCommandIsMessage;
  ReceivedCommands().clear();
  record_->lastCommandTick = 0;
  result = Track([](HWND menu) {
    POINT p = ItemCentre(menu, 1);
    return ClickCommand(p.x, p.y);
  }, kTrackVisible, sink);
  EXPECT_EQ(static_cast<LONG>(WM_APP + 7), result) << output_;
  ASSERT_EQ(1u, ReceivedCommands().size());
  EXPECT_EQ(static_cast<UINT>(WM_APP + 7), ReceivedCommands()[0].first);
  DestroyWindow(sink);
}

TEST_F(MenuTrackTest, RestingOnASubMenuItemOpensItAndAPageCanSupplyTheSubMenu) {
  VMENUWINDOW supplied("supplied", "", owner_, 0, 0);
  VYNMenuAppendItemText(&supplied, "Dado", 31);
  // The page answers VYNOnCallbackMenu with a menu object; the hooks turn
  // the answer into its record.
  MenuScriptHooks hooks;
  hooks.context = &supplied;
  hooks.menuOfObject = [](void* context, const VARIANT*) { return static_cast<VMENUWINDOW*>(context); };
  SetMenuScriptHooks(hooks);
  MenuItemSpec asked;
  asked.label = "Pergunte";
  asked.command = 40;
  VYNMenuAddItem(record_, kMenuItemCallback, asked);
  LONG result = Track([](HWND menu) {
    POINT p = ItemCentre(menu, 5);
    std::string out;
    // Rest on the item: its sub-menu opens without a click.
    host_tools::RunHostShell("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y), &out);
    HWND subMenu = WaitForSubMenu(menu);
    if (!subMenu) return std::string();
    POINT q = ItemCentre(subMenu, 0);
    return ClickCommand(q.x, q.y);
  });
  SetMenuScriptHooks(MenuScriptHooks());
  EXPECT_EQ(31, result) << output_;
  EXPECT_EQ(1, page_.Count("VYNOnCallbackMenu"));
  EXPECT_EQ(&supplied, record_->items[5]->subMenu);
}

// The rich-text renderer of the program, keeping the label's layout in the
// item's slot.
int DrawRichMenuText(void*, HDC dc, const char* text, RECT* rect, const char* face, LONG size, DWORD color,
                     DWORD flags, TextOutLayout** layout) {
  TextOutPaint paint;
  paint.dc = dc;
  const POINT origin = {rect->left, rect->top};
  if (!VYNTextOutDraw(layout, &paint, text, rect, face, size, color, flags & ~kMenuTextMarkup)) return 0;
  if (flags & kMenuTextMeasure) {
    const LONG width = rect->right - rect->left, height = rect->bottom - rect->top;
    *rect = RECT{origin.x, origin.y, origin.x + width, origin.y + height};
  }
  return 1;
}

// A link in a rich label answers the pointer: it is marked while the
// pointer rests on it, and a click on it opens it (a script link runs in the
// page that hears the menu) instead of choosing the item; the menu stays.
TEST_F(MenuTrackTest, ALinkInARichLabelIsMarkedAndOpensOnAClick) {
  static std::vector<std::pair<HWND, std::string>> scripts;
  scripts.clear();
  TextOutLinkHooks links;
  links.runScript = [](void*, HWND window, const char* script) {
    scripts.emplace_back(window, script);
    return 1;
  };
  struct Hooks {
    explicit Hooks(const TextOutLinkHooks& links) : previous(SetTextOutLinkHooks(links)) {
      SetMenuTextHooks({nullptr, DrawRichMenuText});
    }
    ~Hooks() {
      SetMenuTextHooks(MenuTextHooks());
      SetTextOutLinkHooks(previous);
    }
    TextOutLinkHooks previous;
  } hooks(links);
  MenuItemSpec rich;
  rich.label = "Ver os [link href=\"js:opened(7)\"]detalhes[/link]";
  rich.command = 15;
  VYNMenuAddItem(record_, 0, rich);
  const int index = static_cast<int>(record_->items.size()) - 1;
  VYNMenuItem* item = record_->items[static_cast<size_t>(index)];
  bool marked = false;
  LONG result = Track([&](HWND menu) {
    // The item under the pointer first: hot, it is laid out for that state.
    POINT centre = ItemCentre(menu, index);
    std::string out;
    host_tools::RunHostShell("xdotool mousemove --sync " + std::to_string(centre.x) + " " + std::to_string(centre.y),
                             &out);
    const TextOutRun* link = nullptr;
    for (DWORD start = GetTickCount(); !link && GetTickCount() - start < 5000; Sleep(50)) {
      if (!item->labelLayout || !(item->cachedState & ODS_SELECTED)) continue;
      for (const TextOutToken& token : item->labelLayout->tokens) {
        if (token.text == L"detalhes" && token.run) link = token.run.get();
      }
    }
    if (!link) return std::string();
    HWND list = GetDlgItem(menu, kMenuListId);
    RECT area = {};
    SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&area));
    POINT on = {area.left + static_cast<LONG>(link->x) + 3,
                area.top + static_cast<LONG>(link->y + item->labelLayout->offsetY + link->height / 2)};
    ClientToScreen(list, &on);
    host_tools::RunHostShell("xdotool mousemove --sync " + std::to_string(on.x) + " " + std::to_string(on.y), &out);
    for (DWORD start = GetTickCount(); !marked && GetTickCount() - start < 5000; Sleep(20)) marked = link->hover != 0;
    return ClickCommand(on.x, on.y) + "; sleep 0.3; xdotool key Escape";
  });
  EXPECT_TRUE(marked) << "the link under the pointer is marked";
  ASSERT_EQ(1u, scripts.size()) << output_;
  EXPECT_EQ("opened(7)", scripts[0].second);
  ContainerPointer container;
  VYNGetContainerOfWindow(owner_, &container);
  ASSERT_TRUE(container.IsSet());
  EXPECT_EQ(container->hostWindow, scripts[0].first) << "the script runs in the menu's page";
  EXPECT_EQ(-1, result) << "the click opened the link, not the item";
  EXPECT_EQ(kMenuEndEscape, record_->endReason);
}

TEST_F(MenuTrackTest, TheRightButtonOnAnItemTellsThePage) {
  LONG result = Track([](HWND menu) {
    POINT p = ItemCentre(menu, 1);
    char command[200];
    snprintf(command, sizeof(command), "xdotool mousemove --sync %ld %ld click 3; sleep 0.3; xdotool key Escape",
             static_cast<long>(p.x), static_cast<long>(p.y));
    return std::string(command);
  });
  EXPECT_EQ(-1, result) << output_;
  ASSERT_EQ(1, page_.Count("VYNOnMenuContextMenu"));
  EXPECT_EQ(12, V_I4(&page_.Last("VYNOnMenuContextMenu")->args[1]));
}

// A stand-in page element: any object the element hooks accept.
class FakeElement : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  ULONG refs = 1;
};

// Element events as the hooks hear them: the event, the attribute and the
// array's values as texts.
struct ElementEvents {
  struct Fired {
    IDispatch* element;
    std::string event, attribute;
    std::vector<std::string> data;
  };
  std::vector<Fired> fired;
  std::map<std::string, LONG> answers;
  bool takesEvents = true;

  static bool Fire(void* context, IDispatch* element, const char* eventName, const char* attribute, VARIANT* value,
                   VARIANT* result) {
    auto* self = static_cast<ElementEvents*>(context);
    Fired call{element, eventName, attribute ? attribute : "", {}};
    if (V_VT(value) == (VT_ARRAY | VT_VARIANT)) {
      SAFEARRAY* array = V_ARRAY(value);
      LONG low = 0, high = -1;
      SafeArrayGetLBound(array, 1, &low);
      SafeArrayGetUBound(array, 1, &high);
      for (LONG i = low; i <= high; ++i) {
        VARIANT item, text;
        VariantInit(&item);
        VariantInit(&text);
        SafeArrayGetElement(array, &i, &item);
        if (SUCCEEDED(VariantChangeType(&text, &item, 0, VT_BSTR))) {
          char narrow[256] = {};
          WideCharToMultiByte(CP_ACP, 0, V_BSTR(&text), -1, narrow, sizeof(narrow) - 1, nullptr, nullptr);
          call.data.push_back(narrow);
        } else {
          call.data.push_back("?");
        }
        VariantClear(&item);
        VariantClear(&text);
      }
    }
    VariantClear(value);
    if (!self->takesEvents) return false;
    const std::string name = call.data.empty() ? "" : call.data[0];
    self->fired.push_back(call);
    auto answer = self->answers.find(name);
    if (result && answer != self->answers.end()) {
      VariantClear(result);
      V_VT(result) = VT_I4;
      V_I4(result) = answer->second;
    }
    return true;
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const Fired& f : fired) n += !f.data.empty() && f.data[0] == name;
    return n;
  }
};

TEST_F(MenuTrackTest, AMenuTrackedForAnElementTellsTheElementInsteadOfThePage) {
  ElementEvents events;
  MenuElementHooks previous = SetMenuElementHooks({&events, ElementEvents::Fire});
  FakeElement element;
  LONG result = -2;
  output_ = DriveWhile([&] { result = TrackMenu(record_, 100, 100, owner_, 0, kTrackVisible, nullptr, &element); },
                       [&]() -> std::string {
                         HWND menu = WaitForVisibleClass(kMenuWindowClassName);
                         if (!menu) return "";
                         POINT p = ItemCentre(menu, 1);
                         return ClickCommand(p.x, p.y);
                       });
  EXPECT_EQ(12, result) << output_;
  EXPECT_EQ(0, page_.Count("VYNOnBeforeTrackMenu"));
  EXPECT_EQ(0, page_.Count("VYNOnAfterTrackMenu"));
  ASSERT_FALSE(events.fired.empty());
  for (const auto& fired : events.fired) {
    EXPECT_EQ(&element, fired.element);
    EXPECT_EQ("oncontextmenu", fired.event);
    EXPECT_EQ("VYNEventData", fired.attribute);
  }
  EXPECT_EQ(1, events.Count("VYNOnBeforeTrackMenu"));
  EXPECT_EQ(1, events.Count("VYNOnTrackMenu"));
  // The class question carries the target container's object (none here)
  // before the menu's name.
  auto query = std::find_if(events.fired.begin(), events.fired.end(),
                            [](const auto& call) { return !call.data.empty() && call.data[0] == "VYNOnQueryMenuClass"; });
  ASSERT_NE(events.fired.end(), query);
  EXPECT_EQ((std::vector<std::string>{"VYNOnQueryMenuClass", "", "files"}), query->data);
  EXPECT_EQ(0, page_.Count("VYNOnQueryMenuClass"));
  ASSERT_EQ(1, events.Count("VYNOnAfterTrackMenu"));
  const auto& after = events.fired.back();
  ASSERT_GE(after.data.size(), 2u);
  EXPECT_EQ("VYNOnAfterTrackMenu", after.data[0]);
  EXPECT_EQ("12", after.data[1]);
  EXPECT_GT(element.refs, 1u) << "the menu keeps its element";

  // The right button on an item tells the element the item's command and
  // data, after the event's name.
  MemFree(record_->items[1]->tag);
  record_->items[1]->tag = StrDuplicate("dados", 0);
  events.fired.clear();
  result = -2;
  output_ = DriveWhile([&] { result = TrackMenu(record_, 100, 100, owner_, 0, kTrackVisible, nullptr, &element); },
                       [&]() -> std::string {
                         HWND menu = WaitForVisibleClass(kMenuWindowClassName);
                         if (!menu) return "";
                         POINT p = ItemCentre(menu, 1);
                         // The pointer may still be there from the first track.
                         return "xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) +
                                "; sleep 0.3; xdotool click 3; sleep 0.3; xdotool key Escape";
                       });
  EXPECT_EQ(-1, result) << output_;
  auto context = std::find_if(events.fired.begin(), events.fired.end(), [](const auto& call) {
    return !call.data.empty() && call.data[0] == "VYNOnMenuContextMenu";
  });
  ASSERT_NE(events.fired.end(), context) << output_;
  EXPECT_EQ((std::vector<std::string>{"VYNOnMenuContextMenu", "12", "dados"}), context->data);
  EXPECT_EQ(0, page_.Count("VYNOnMenuContextMenu"));

  // The element's answer is the answer: a cancel keeps the menu closed.
  events.answers["VYNOnBeforeTrackMenu"] = VYNACTION_CANCEL;
  EXPECT_EQ(-1, TrackMenu(record_, 100, 100, owner_, 0, kTrackVisible, nullptr));
  EXPECT_EQ(nullptr, record_->menuWindow);
  EXPECT_EQ(1, events.Count("VYNOnTrackMenu"));

  // An object that takes no events leaves them to the page.
  events.takesEvents = false;
  page_.Answer("VYNOnBeforeTrackMenu", VYNACTION_CANCEL);
  EXPECT_EQ(-1, TrackMenu(record_, 100, 100, owner_, 0, kTrackVisible, nullptr));
  EXPECT_EQ(1, page_.Count("VYNOnBeforeTrackMenu"));
  SetMenuElementHooks(previous);
  VMENUWINDOW::Delete(record_);
  record_ = nullptr;
  EXPECT_EQ(1u, element.refs) << "the record let its element go";
}

// The skinned look against a golden picture.
// An item is drawn only for a menu window with its window object and a
// menu that reaches its target's container; otherwise its rectangle is left
// as it was.
TEST_F(MenuTrackTest, AnItemIsDrawnOnlyWithTheWindowObjectAndTheTarget) {
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 0, 0, 200, 100, window, nullptr, nullptr, nullptr);
  VMENUWINDOW orphan("o", "", nullptr, 0, 0);
  VYNMenuAppendItemText(&orphan, "Solta", 1);
  SetPropA(window, kPropMenuRecord, &orphan);
  ScopedWindowDC screen(nullptr);
  ScopedMemoryDC dc(CreateCompatibleDC(screen.get()));
  ScopedGdiObject bitmap(CreateCompatibleBitmap(screen.get(), 200, 20));
  ScopedSelectObject selected(dc.get(), bitmap.get());
  DRAWITEMSTRUCT draw = {};
  draw.CtlType = ODT_LISTBOX;
  draw.itemID = 0;
  draw.itemAction = ODA_DRAWENTIRE;
  draw.hwndItem = list;
  draw.hDC = dc.get();
  draw.rcItem = RECT{0, 0, 200, 20};
  draw.itemData = reinterpret_cast<ULONG_PTR>(orphan.items[0]);
  EXPECT_EQ(0, MenuPaint(window, &draw)) << "drawn without a window object";
  WindowPointer object;
  VYNCreateWindowParam(&object, window, "PopupMenu", "PopupMenu", 0x48);
  ASSERT_TRUE(object.IsSet());
  EXPECT_EQ(0, MenuPaint(window, &draw)) << "drawn without a target";
  orphan.ownerWindow = owner_;
  EXPECT_EQ(1, MenuPaint(window, &draw));
  RemovePropA(window, kPropMenuRecord);
  object = WindowPointer();
  VYNRemoveWindowParam(window);
  DestroyWindow(window);
}

class MenuLookTest : public MenuTrackTest {
 protected:
  void SetUp() override {
    MenuTrackTest::SetUp();
    skin_ = new SkinFromClass(
        "\tlayer1\r\n"
        "\t\ttype: vector\r\n"
        "\t\tclient\r\n"
        "\t\t\tarea: 3,3,3,3\r\n"
        "\t\tstate\r\n"
        "\t\t\tdefault\r\n"
        "\t\t\t\tcolor\r\n"
        "\t\t\t\t\tback: 203040\r\n"
        "\t\t\t\t\tline: 8090A0\r\n"
        "\t\t\t\t\tfore: E0E0E0\r\n"
        "\t\t\tover\r\n"
        "\t\t\t\tcolor\r\n"
        "\t\t\t\t\tfore: 000000\r\n"
        "\tlayer2\r\n"
        "\t\ttype: vector\r\n"
        "\t\tstate\r\n"
        "\t\t\tdefault\r\n"
        "\t\t\t\tcolor\r\n"
        "\t\t\t\t\tfore: 202020\r\n"
        "\t\t\tover\r\n"
        "\t\t\t\tcolor\r\n"
        "\t\t\t\t\tfore: FF0000\r\n"
        "\t\t\t\t\tback: F0C040\r\n"
        "\tstateset\r\n"
        "\t\tdefault\r\n"
        "\t\t\tlayer1\r\n",
        "menu_look");
    classSkin_ = new menu_test::ClassSkinInstaller("PopupMenu", skin_->get());
  }
  void TearDown() override {
    delete classSkin_;
    MenuTrackTest::TearDown();
    delete skin_;
  }
  SkinFromClass* skin_ = nullptr;
  menu_test::ClassSkinInstaller* classSkin_ = nullptr;
};

TEST_F(MenuLookTest, TheSkinnedMenuMatchesItsGoldenPicture) {
  if (!menu_test::HostHasTool("import") || !menu_test::HostHasTool("xdotool")) VYNCC_PEER_MISSING() << "no ImageMagick";
  long difference = -2;
  std::string compareLog;
  RECT shown = {};
  LONG result = Track([&](HWND menu) {
    // Hover over the second item, capture, then close with Escape.
    POINT p = ItemCentre(menu, 1);
    std::string out;
    host_tools::RunHostShell("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + "; sleep 0.4", &out);
    shown = menu_test::ShownWindowArea(menu);
    difference = menu_test::CompareWithGolden(shown, SkinFixture("menu-skinned-hover.png"), &compareLog);
    return std::string("xdotool key Escape");
  });
  EXPECT_EQ(-1, result);
  EXPECT_GE(difference, 0) << output_ << compareLog;
  EXPECT_LE(difference, 40) << "pixels that differ from the golden picture";
  EXPECT_GT(shown.right - shown.left, 40);
}

}  // namespace
