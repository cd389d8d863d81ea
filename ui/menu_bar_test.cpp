// Main menu bars: a tab control marked "VMAINMENU" opens the menu of the
// tab clicked (xdotool against the Wine display) and hands the choice to
// its window.
#include "ui/menu_bar.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/window_messages.h"
#include "testing/message_pump.h"
#include "testing/peer_skip.h"
#include "ui/container_window.h"
#include "ui/menu_test_support.h"
#include "ui/window_test_support.h"

namespace {

using menu_test::ClickCommand;
using menu_test::DriveWhile;
using menu_test::ItemCentre;
using menu_test::WaitForVisibleClass;

WNDPROC g_ownerProcedure = nullptr;
LONG g_lastCommand = -1;

// The bar's window hears the chosen command as WM_COMMAND.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND) g_lastCommand = static_cast<LONG>(LOWORD(wparam));
  return CallWindowProcA(g_ownerProcedure, window, message, wparam, lparam);
}

class MenuBarTest : public ContainerWindowFixture {
 protected:
  void SetUp() override {
    ContainerWindowFixture::SetUp();
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    RECT place = {60, 60, 420, 260};
    owner_ = Make(WB_VISIBLE, &place);
    ASSERT_NE(owner_, nullptr);
    g_lastCommand = -1;
    g_ownerProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(owner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProc)));
    tab_ = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 300, 26, owner_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(2001)), GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(tab_, nullptr);
    const char* names[] = {"Arquivo", "Editar", "Ajuda"};
    for (int i = 0; i < 3; ++i) {
      TCITEMA item = {};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<char*>(names[i]);
      SendMessageA(tab_, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
    }
    ASSERT_EQ(1, SubclassChildWindows(tab_));
    SetWindowPos(tab_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    edit_ = new VMENUWINDOW("bar-edit", "", owner_, 0, 0);
    VYNMenuAppendItemText(edit_, "Copiar", 21);
    VYNMenuAppendItemText(edit_, "Colar", 22);
    ASSERT_EQ(1, VYNMainMenuSetTabMenu(tab_, 1, edit_));
    PumpFor(100);
  }
  void TearDown() override {
    VMENUWINDOW::Delete(edit_);
    if (IsWindow(owner_)) SetWindowLongPtrA(owner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_ownerProcedure));
    ContainerWindowFixture::TearDown();
  }
  // The screen centre of a tab (asked from the helper thread).
  POINT TabCentre(int tab) {
    RECT box = {};
    SendMessageA(tab_, TCM_GETITEMRECT, tab, reinterpret_cast<LPARAM>(&box));
    MapWindowPoints(tab_, nullptr, reinterpret_cast<POINT*>(&box), 2);
    return POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  }
  // Pumps this thread (where the menu's loop runs) while the helper thread
  // runs the commands that drive builds.
  void Drive(const std::function<std::string()>& drive, const std::function<bool()>& done) {
    output_ = DriveWhile([&] { PumpUntil(done, 15000); }, drive);
  }
  FakePage page_;
  HWND owner_ = nullptr;
  HWND tab_ = nullptr;
  VMENUWINDOW* edit_ = nullptr;
  std::string output_;
};

TEST_F(MenuBarTest, ATabOpensItsMenuUnderItAndThePickedItemComesBack) {
  if (!menu_test::HostHasTool("xdotool")) VYNCC_PEER_MISSING() << "no xdotool";
  RECT menuBox = {};
  Drive(
      [&]() -> std::string {
        POINT tab = TabCentre(1);
        std::string out;
        host_tools::RunHostShell(ClickCommand(tab.x, tab.y), &out);
        HWND menu = WaitForVisibleClass(kMenuWindowClassName);
        if (!menu) return "echo no menu";
        GetWindowRect(menu, &menuBox);
        POINT item = ItemCentre(menu, 1);
        return ClickCommand(item.x, item.y);
      },
      [&] { return page_.Count("VYNOnAfterTrackMenu") > 0 && g_lastCommand != -1; });
  EXPECT_EQ(22, g_lastCommand) << output_;
  ASSERT_EQ(1, page_.Count("VYNOnShowMainMenu")) << output_;
  const FakePage::Call* shown = page_.Last("VYNOnShowMainMenu");
  EXPECT_EQ(1, V_I4(&shown->args[0]));
  RECT tabBox = {};
  SendMessageA(tab_, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tabBox));
  MapWindowPoints(tab_, nullptr, reinterpret_cast<POINT*>(&tabBox), 2);
  EXPECT_EQ(tabBox.left, V_I4(&shown->args[1]));
  EXPECT_EQ(tabBox.bottom, V_I4(&shown->args[2]));
  // The menu stood under its tab.
  EXPECT_EQ(tabBox.left, menuBox.left);
  EXPECT_GE(menuBox.top, tabBox.bottom);
  EXPECT_EQ(22, V_I4(&page_.Last("VYNOnAfterTrackMenu")->args[0]));
  EXPECT_EQ(1, SendMessageA(tab_, TCM_GETCURSEL, 0, 0));
}

TEST_F(MenuBarTest, AClickOnTheOpenTabClosesItsMenuWithoutOpeningItAgain) {
  if (!menu_test::HostHasTool("xdotool")) VYNCC_PEER_MISSING() << "no xdotool";
  bool sawMenu = false;
  Drive(
      [&]() -> std::string {
        POINT tab = TabCentre(1);
        std::string out;
        host_tools::RunHostShell(ClickCommand(tab.x, tab.y), &out);
        sawMenu = WaitForVisibleClass(kMenuWindowClassName) != nullptr;
        // A little beside the first click: a move to where the pointer is
        // already would wait for a motion that never comes.
        return ClickCommand(tab.x + 3, tab.y) + "; sleep 0.6";
      },
      [&] { return page_.Count("VYNOnAfterTrackMenu") > 0; });
  PumpFor(600);
  EXPECT_TRUE(sawMenu) << output_;
  EXPECT_EQ(1, page_.Count("VYNOnShowMainMenu")) << output_;
  EXPECT_EQ(-1, g_lastCommand);
  EXPECT_EQ(kMenuEndOutsideClick, edit_->endReason);
  EXPECT_EQ(nullptr, VYNCurrentPopupMenu());
}

TEST_F(MenuBarTest, APageCanTrackItsOwnMenuForATabWithoutOne) {
  // Tab 0 has no menu set: the page hears the tab and where it stands.
  EXPECT_EQ(-1, VYNMainMenuShowPopup(owner_, 0, reinterpret_cast<LPARAM>(tab_)));
  ASSERT_EQ(1, page_.Count("VYNOnShowMainMenu"));
  EXPECT_EQ(0, V_I4(&page_.Last("VYNOnShowMainMenu")->args[0]));
  EXPECT_EQ(0, SendMessageA(tab_, TCM_GETCURSEL, 0, 0));
  // A page that refuses keeps even a set menu closed.
  page_.Answer("VYNOnShowMainMenu", VYNACTION_CANCEL);
  EXPECT_EQ(-1, VYNMainMenuShowPopup(owner_, 1, reinterpret_cast<LPARAM>(tab_)));
  EXPECT_EQ(0, page_.Count("VYNOnBeforeTrackMenu"));
}

TEST_F(MenuBarTest, AForgedShowMessageOpensNothing) {
  HWND stranger = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD, 0, 0, 10, 10, owner_, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
  struct Case {
    WPARAM tab;
    LPARAM control;
  } cases[] = {
      {1, reinterpret_cast<LPARAM>(stranger)},     // no "VMAINMENU"
      {7, reinterpret_cast<LPARAM>(tab_)},         // no such tab
      {static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(tab_)},
      {1, reinterpret_cast<LPARAM>(owner_)},       // not a tab control
      {1, 0x12345678},                             // not a window
  };
  for (const Case& c : cases) EXPECT_EQ(-1, VYNMainMenuShowPopup(owner_, c.tab, c.control));
  // Another window's bar is not this window's.
  HWND other = Make(0);
  EXPECT_EQ(-1, VYNMainMenuShowPopup(other, 1, reinterpret_cast<LPARAM>(tab_)));
  EXPECT_EQ(0, page_.Count("VYNOnShowMainMenu"));
  // A posted one is answered 0 and opens nothing either.
  PostMessageA(owner_, CMSG_SHOWPOPUPMENU, 1, reinterpret_cast<LPARAM>(stranger));
  PumpFor(50);
  EXPECT_EQ(0, page_.Count("VYNOnShowMainMenu"));
  DestroyWindow(stranger);
}

TEST_F(MenuBarTest, ADeletedMenuIsForgottenByItsBar) {
  VMENUWINDOW* gone = new VMENUWINDOW("gone", "", owner_, 0, 0);
  VYNMenuAppendItemText(gone, "x", 1);
  ASSERT_EQ(1, VYNMainMenuSetTabMenu(tab_, 2, gone));
  VMENUWINDOW::Delete(gone);
  page_.Answer("VYNOnShowMainMenu", VYNACTION_CONTINUE);
  EXPECT_EQ(-1, VYNMainMenuShowPopup(owner_, 2, reinterpret_cast<LPARAM>(tab_)));
  EXPECT_EQ(0, page_.Count("VYNOnBeforeTrackMenu"));
  EXPECT_EQ(0, VYNMainMenuSetTabMenu(owner_, 0, edit_));
  EXPECT_EQ(0, VYNMainMenuSetTabMenu(tab_, -1, edit_));
}

}  // namespace
