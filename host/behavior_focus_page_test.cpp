// The focus in a page with behaviours: element.focus() and blur(), Tab in
// tabindex order, document.activeElement, the page's focus and blur
// handlers, and a list view's window taking the keyboard when its element
// takes the focus.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "host/behavior_page_test_support.h"
#include "host/page_host.h"
#include "host/page_host_test_support.h"
#include "ui/behavior.h"

namespace {

const char kPage[] =
    "<html><head><title>Focus</title></head><body>\r\n"
    "<div id=\"l1\" tabindex=\"2\" style=\"behavior: url(#default#VYNListView); left: 10px; top: 20px; "
    "width: 200px; height: 120px\"></div>\r\n"
    "<div id=\"b1\" tabindex=\"1\" style=\"behavior: url(#default#VYNButton); left: 220px; top: 20px; "
    "width: 40px; height: 20px\"></div>\r\n"
    "<div id=\"b2\" style=\"behavior: url(#default#VYNButton); left: 220px; top: 60px; "
    "width: 40px; height: 20px\"></div>\r\n"
    "<div id=\"b3\" tabindex=\"0\" style=\"behavior: url(#default#VYNButton); left: 220px; top: 100px; "
    "width: 40px; height: 20px\"></div>\r\n"
    "<script type=\"text/javascript\">\r\n"
    "var l = document.getElementById('l1'), b1 = document.getElementById('b1');\r\n"
    "var b2 = document.getElementById('b2'), b3 = document.getElementById('b3');\r\n"
    "var seen = '';\r\n"
    "function note(text) { return function() { seen += text + (window.event ? ':' + window.event.type : '') + ';'; }; }\r\n"
    "l.onfocus = note('l+'); l.onblur = note('l-'); b1.onfocus = note('b1+'); b1.onblur = note('b1-');\r\n"
    "function active() { var a = document.activeElement; return a == document.body ? 'body' : a.id; }\r\n"
    "</script>\r\n</body></html>\r\n";

class BehaviorFocusPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    folder_.Write("focus.htm", kPage);
  }
  void TearDown() override { OleUninitialize(); }

  static HWND ListOf(HWND view) {
    for (HWND host = view ? GetWindow(view, GW_CHILD) : nullptr; host; host = GetWindow(host, GW_HWNDNEXT)) {
      HWND child = FindWindowExA(host, nullptr, WC_LISTVIEWA, nullptr);
      if (child) return child;
    }
    return nullptr;
  }
  // Takes and empties the page's record of focus events.
  static std::wstring Seen(HWND window) { return EvaluateText(window, "var s = seen; seen = ''; return s"); }
  static std::wstring Active(HWND window) { return EvaluateText(window, "return active()"); }

  PageFolder folder_;
};

}  // namespace

TEST_F(BehaviorFocusPageTest, FocusMovesByScriptAndTabAndTheListsWindowTakesTheKeyboard) {
  HWND window = OpenPage(folder_.Url("focus.htm"), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), "Focus");
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  ASSERT_TRUE(PumpUntil([&] { return EvaluateText(window, "return l.VYNName") == L"VYNListView"; }, 5000));
  HWND view = FindIEServerWindow(window);
  HWND list = ListOf(view);
  ASSERT_TRUE(view && list);
  EXPECT_EQ(L"body", Active(window)) << "nothing has the focus at first";

  // The list's element takes the focus: its window takes the keyboard.
  EvaluateText(window, "l.focus(); return ''");
  EXPECT_EQ(L"l1", Active(window));
  EXPECT_EQ(list, GetFocus());
  PumpUntil([] { return false; }, 100);
  EXPECT_NE(std::wstring::npos, Seen(window).find(L"l+:focus;"));

  // Tab: tabindex 1, then 2, then the zero ones; b2 has none and is passed.
  SendMessageA(view, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(L"b3", Active(window)) << "after 2 come the elements with tabindex 0";
  SendMessageA(view, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(L"b1", Active(window)) << "after the last it starts again";
  EXPECT_EQ(view, GetFocus()) << "a button has no window: the page keeps the keyboard";
  PumpUntil([] { return false; }, 100);
  const std::wstring moved = Seen(window);
  EXPECT_NE(std::wstring::npos, moved.find(L"l-:blur;")) << std::string(moved.begin(), moved.end());
  EXPECT_NE(std::wstring::npos, moved.find(L"b1+:focus;")) << std::string(moved.begin(), moved.end());
  SendMessageA(view, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(L"l1", Active(window));
  EXPECT_EQ(list, GetFocus());

  // blur() gives the focus back to the body; an element without a tabindex
  // still takes it from script.
  EvaluateText(window, "b1.focus(); b1.blur(); return ''");
  EXPECT_EQ(L"body", Active(window));
  const std::wstring last = Seen(window);
  EXPECT_NE(std::wstring::npos, last.find(L"b1+:focus;b1-:blur;")) << std::string(last.begin(), last.end());
  EvaluateText(window, "b2.focus(); return ''");
  EXPECT_EQ(L"b2", Active(window));
  EvaluateText(window, "b3.blur(); return ''");
  EXPECT_EQ(L"b2", Active(window)) << "blur() of an element without the focus changes nothing";

  // Shift+Tab goes backward; from an element outside the order it starts
  // at the end.
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] |= 0x80;
  SetKeyboardState(keys);
  SendMessageA(view, WM_KEYDOWN, VK_TAB, 0);
  const std::wstring fromOutside = Active(window);
  SendMessageA(view, WM_KEYDOWN, VK_TAB, 0);
  const std::wstring back = Active(window);
  keys[VK_SHIFT] &= ~0x80;
  SetKeyboardState(keys);
  EXPECT_EQ(L"b3", fromOutside);
  EXPECT_EQ(L"l1", back);
  ClosePage(window);
}
