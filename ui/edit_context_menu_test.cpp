// The edit context menu: the items an edit's state offers, in Portuguese,
// and a right click (xdotool against the Wine display) that opens it and
// runs the chosen command on the edit.
#include "ui/edit_context_menu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "testing/message_pump.h"
#include "testing/peer_skip.h"
#include "ui/container_window.h"
#include "ui/menu_test_support.h"
#include "ui/window_test_support.h"

namespace {

using menu_test::DriveWhile;
using menu_test::ItemCentre;
using menu_test::WaitForVisibleClass;

// Checks the edit menu first as data and then on screen. The first test sets up clipboard,
// selection and undo state on a real edit and compares the items the fill function produces. The
// second drives the mouse with xdotool, reads the open menu's list and clicks an item. Both share
// a fixture that puts a subclassed edit in a container window, and both set the clipboard first,
// because its content decides whether "Colar" appears.
void SetClipboardText(HWND owner, const char* text) {
  ASSERT_TRUE(OpenClipboard(owner));
  // Emptying makes the owner window the clipboard's owner, which placing data requires. A null
  // text stops here and leaves the clipboard empty.
  EmptyClipboard();
  if (text) {
    const size_t size = strlen(text) + 1;
    // SetClipboardData needs movable memory; the size includes the terminator.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(GlobalLock(memory), text, size);
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory);  // the clipboard owns it now
  }
  CloseClipboard();
}

// Answers "" both when the clipboard cannot be opened and when it holds no text.
std::string ClipboardText(HWND owner) {
  std::string text;
  if (!OpenClipboard(owner)) return text;
  HANDLE data = GetClipboardData(CF_TEXT);
  if (data) {
    text = static_cast<const char*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

class EditContextMenuTest : public ContainerWindowFixture {
 protected:
  void SetUp() override {
    ContainerWindowFixture::SetUp();
    RECT place = {80, 80, 360, 200};
    owner_ = Make(WB_VISIBLE, &place);
    ASSERT_NE(owner_, nullptr);
    edit_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 24,
                            owner_, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(edit_, nullptr);
    SetWindowPos(edit_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The right click reaches the skinned menu through this subclassing, so the fixture insists
    // that exactly one child was taken.
    ASSERT_EQ(1, SubclassChildWindows(edit_));
    PumpFor(50);
  }
  // Fills a fresh record on each call, so the result reflects the edit's state at that moment.
  // Separators are normalised as for display and written as "-".
  std::vector<std::string> Labels() {
    VMENUWINDOW record(kEditContextMenuName, kEditContextMenuClass, edit_, 0, 0);
    VYNFillEditContextMenu(edit_, &record);
    VYNMenuNormalizeSeparators(&record);
    std::vector<std::string> labels;
    for (const VYNMenuItem* item : record.items) {
      labels.push_back((item->flags & kMenuItemSeparator) ? "-" : item->label);
    }
    return labels;
  }
  FakePage page_;
  HWND owner_ = nullptr;
  HWND edit_ = nullptr;
};

TEST_F(EditContextMenuTest, TheItemsFollowTheEditsState) {
  using Labels_ = std::vector<std::string>;
  // Nothing to undo, no selection, an empty clipboard: only the closing
  // separator, which the menu drops.
  SetClipboardText(owner_, nullptr);
  // Looks at the raw record, before normalising, to show that the closing separator is there;
  // Labels() then shows it dropped.
  VMENUWINDOW empty(kEditContextMenuName, kEditContextMenuClass, edit_, 0, 0);
  VYNFillEditContextMenu(edit_, &empty);
  ASSERT_EQ(1u, empty.items.size());
  EXPECT_TRUE(empty.items[0]->flags & kMenuItemSeparator);
  EXPECT_EQ(Labels_{}, Labels());

  SetWindowTextA(edit_, "ola mundo");
  // Selects "ola". Setting the text left nothing to undo, so "Desfazer" stays out.
  SendMessageA(edit_, EM_SETSEL, 0, 3);
  EXPECT_EQ((Labels_{"Copiar", "Recortar", "-", "Limpar"}), Labels());

  SetClipboardText(owner_, "texto");
  EXPECT_EQ((Labels_{"Copiar", "Recortar", "-", "Colar", "Limpar"}), Labels());

  // Puts the caret after "ol" without a selection. The TRUE in the next message makes the
  // insertion undoable, and the text becomes "olxa mundo".
  SendMessageA(edit_, EM_SETSEL, 2, 2);
  SendMessageA(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("x"));
  EXPECT_EQ((Labels_{"Desfazer", "-", "Colar"}), Labels());

  // Each item sends its own message to the edit.
  VMENUWINDOW record(kEditContextMenuName, kEditContextMenuClass, edit_, 0, 0);
  // With everything selected, the insertion still undoable and "texto" still on the clipboard, all
  // five commands apply at once.
  SendMessageA(edit_, EM_SETSEL, 0, -1);
  VYNFillEditContextMenu(edit_, &record);
  std::vector<LONG> commands;
  for (const VYNMenuItem* item : record.items) {
    if (item->flags & kMenuItemSeparator) continue;
    EXPECT_TRUE(item->flags & kMenuItemCommandIsMessage) << item->label;
    commands.push_back(item->command);
  }
  EXPECT_EQ((std::vector<LONG>{WM_UNDO, WM_COPY, WM_CUT, WM_PASTE, WM_CLEAR}), commands);
}

TEST_F(EditContextMenuTest, ARightClickOpensTheMenuAndTheChosenItemActsOnTheEdit) {
  if (!menu_test::HostHasTool("xdotool")) VYNCC_PEER_MISSING() << "no xdotool";
  SetClipboardText(owner_, nullptr);
  SetWindowTextA(edit_, "recortado");
  SetFocus(edit_);
  SendMessageA(edit_, EM_SETSEL, 0, -1);
  std::vector<std::string> shown;
  RECT menuBox = {};
  // Atomic because the driver sets it while the pump polls it. Both ways out of the driver set it;
  // otherwise the pump would wait its full 15 seconds.
  std::atomic<bool> done{false};
  std::string output = DriveWhile([&] { PumpUntil([&] { return done.load(); }, 15000); },
                                  [&]() -> std::string {
                                    POINT centre = menu_test::CentreOf(edit_);
                                    std::string out;
                                    host_tools::RunHostShell("xdotool mousemove --sync " + std::to_string(centre.x) +
                                                                 " " + std::to_string(centre.y) + " click 3",
                                                             &out);
                                    HWND menu = WaitForVisibleClass(kMenuWindowClassName);
                                    if (!menu) {
                                      done = true;
                                      return "echo no menu";
                                    }
                                    GetWindowRect(menu, &menuBox);
                                    HWND list = GetDlgItem(menu, kMenuListId);
                                    // Reads the items from the open list box, whose item data are
                                    // the menu items themselves, before the click closes the menu.
                                    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
                                    for (LRESULT i = 0; i < count; ++i) {
                                      auto* item = reinterpret_cast<VYNMenuItem*>(
                                          SendMessageA(list, LB_GETITEMDATA, i, 0));
                                      shown.push_back((item->flags & kMenuItemSeparator) ? "-" : item->label);
                                    }
                                    // Index 1 is "Recortar": the clipboard is empty and nothing
                                    // can be undone, so "Copiar" comes first at 0.
                                    POINT cut = ItemCentre(menu, 1);
                                    host_tools::RunHostShell(menu_test::ClickCommand(cut.x, cut.y), &out);
                                    // Leaves the command time to run before the pump is told to
                                    // stop.
                                    Sleep(400);
                                    done = true;
                                    return "true";
                                  });
  PumpFor(100);
  EXPECT_EQ((std::vector<std::string>{"Copiar", "Recortar", "-", "Limpar"}), shown) << output;
  char text[64] = {};
  GetWindowTextA(edit_, text, sizeof(text));
  EXPECT_STREQ("", text) << "Recortar cut the selection";
  // An empty edit alone could also come from "Limpar"; the text on the clipboard proves it was
  // cut.
  EXPECT_EQ("recortado", ClipboardText(owner_));
  // The menu has its fixed width (and the skin's frame around it).
  EXPECT_GE(menuBox.right - menuBox.left, kEditContextMenuWidth);
  // A menu window may still exist, as long as it is no longer visible.
  HWND menu = FindWindowA(kMenuWindowClassName, nullptr);
  EXPECT_FALSE(menu && IsWindowVisible(menu)) << "the menu closed";
}

}  // namespace
