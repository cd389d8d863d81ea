// The focus in a page with behaviours: element.focus() and blur(), Tab in
// tabindex order, document.activeElement, the page's focus and blur
// handlers, a list view's window taking the keyboard when its element
// takes the focus, clicks that give the clicked element the focus, Tab
// pressed in a behaviour's list or tree moving the page's focus on, and keys
// reaching a behaviour's element. Real input comes from xdotool.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "host/behavior_page_test_support.h"
#include "host/page_host.h"
#include "host/page_host_test_support.h"
#include "ui/behavior.h"
#include "ui/container_window.h"
#include "ui/message_loop.h"

namespace {

// In standards mode: the body holds only boxes placed absolutely, so that a
// click below them is beside every element.
const char kPage[] =
    "<!DOCTYPE html>\r\n<html><head><title>Focus</title></head><body>\r\n"
    "<div id=\"l1\" tabindex=\"2\" style=\"behavior: url(#default#VYNListView); left: 10px; top: 20px; "
    "width: 200px; height: 120px\"></div>\r\n"
    "<div id=\"b1\" tabindex=\"1\" style=\"behavior: url(#default#VYNButton); left: 220px; top: 20px; "
    "width: 40px; height: 20px\"></div>\r\n"
    "<div id=\"b2\" style=\"behavior: url(#default#VYNButton); left: 220px; top: 60px; "
    "width: 40px; height: 20px\"></div>\r\n"
    "<div id=\"b3\" tabindex=\"0\" style=\"behavior: url(#default#VYNButton); left: 220px; top: 100px; "
    "width: 40px; height: 20px\"></div>\r\n"
    "<div id=\"b4\" unselectable=\"on\" style=\"behavior: url(#default#VYNButton); left: 220px; top: 140px; "
    "width: 40px; height: 20px\"></div>\r\n"
    "<div id=\"b5\" VYNDisabled=\"true\" style=\"behavior: url(#default#VYNButton); left: 220px; top: 180px; "
    "width: 40px; height: 20px\"></div>\r\n"
    "<div id=\"t1\" style=\"behavior: url(#default#VYNTreeView); left: 300px; top: 20px; width: 200px; "
    "height: 100px\"></div>\r\n"
    "<script type=\"text/javascript\">\r\n"
    "var l = document.getElementById('l1'), b1 = document.getElementById('b1');\r\n"
    "var b2 = document.getElementById('b2'), b3 = document.getElementById('b3');\r\n"
    "var seen = '';\r\n"
    "function note(text) { return function() { seen += text + (window.event ? ':' + window.event.type : '') + ';'; }; }\r\n"
    "l.onfocus = note('l+'); l.onblur = note('l-'); b1.onfocus = note('b1+'); b1.onblur = note('b1-');\r\n"
    "b1.onclick = note('b1!');\r\n"
    "var t = document.getElementById('t1'); t.onfocus = note('t+'); t.onblur = note('t-');\r\n"
    "function active() { var a = document.activeElement; return a == document.body ? 'body' : a.id; }\r\n"
    "</script>\r\n</body></html>\r\n";

class BehaviorFocusPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    folder_.Write("focus.htm", kPage);
  }
  void TearDown() override { OleUninitialize(); }

  // A behaviour's control of that class in the view.
  static HWND ControlOf(HWND view, const char* className) {
    for (HWND host = view ? GetWindow(view, GW_CHILD) : nullptr; host; host = GetWindow(host, GW_HWNDNEXT)) {
      HWND child = FindWindowExA(host, nullptr, className, nullptr);
      if (child) return child;
    }
    return nullptr;
  }
  static HWND ListOf(HWND view) { return ControlOf(view, WC_LISTVIEWA); }
  // Opens the page and waits until its list behaviour has made its control.
  ::testing::AssertionResult OpenFocusPage(const char* title, HWND* window, HWND* view, HWND* list) {
    *window = OpenPage(folder_.Url("focus.htm"), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), title);
    if (!*window) return ::testing::AssertionFailure() << "the page did not open";
    if (!WaitPageReady(*window)) return ::testing::AssertionFailure() << "the page did not get ready";
    if (!PumpUntil([&] { return EvaluateText(*window, "return l.VYNName") == L"VYNListView"; }, 5000))
      return ::testing::AssertionFailure() << "the list behaviour did not start";
    *view = FindIEServerWindow(*window);
    *list = ListOf(*view);
    if (!*view || !*list) return ::testing::AssertionFailure() << "no view or no list control";
    return ::testing::AssertionSuccess();
  }
  // Takes and empties the page's record of focus events.
  static std::wstring Seen(HWND window) { return EvaluateText(window, "var s = seen; seen = ''; return s"); }
  static std::wstring Active(HWND window) { return EvaluateText(window, "return active()"); }

  // Runs a host command while this thread serves its windows as the
  // application's message loop does: key presses reach a page's browser
  // before the window that has the keyboard.
  static std::string RunAsApplication(const std::string& command) {
    return RunServing(command, [](auto done, DWORD limitMs) {
      DWORD start = GetTickCount();
      while (!done()) {
        if (GetTickCount() - start > limitMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG message;
        while (!done() && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) VYNDispatchOneMessage(&message, nullptr);
      }
      return true;
    });
  }
  static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

  PageFolder folder_;
};

}  // namespace

TEST_F(BehaviorFocusPageTest, FocusMovesByScriptAndTabAndTheListsWindowTakesTheKeyboard) {
  HWND window = nullptr, view = nullptr, list = nullptr;
  ASSERT_TRUE(OpenFocusPage("Focus", &window, &view, &list));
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

TEST_F(BehaviorFocusPageTest, AClickGivesTheClickedElementTheFocus) {
  HWND window = nullptr, view = nullptr, list = nullptr;
  ASSERT_TRUE(OpenFocusPage("Focus", &window, &view, &list));

  // Each click starts with the list holding the focus and the keyboard.
  struct Case {
    LONG x, y;
    const wchar_t* active;
    const char* why;
  };
  const Case cases[] = {
      {240, 30, L"b1", "a button in the tab order"},
      {240, 70, L"b2", "a button outside the tab order takes the focus by its click"},
      {240, 150, L"l1", "an unselectable button leaves the focus where it was"},
      {240, 190, L"l1", "a disabled button takes no click"},
      {300, 250, L"l1", "a click beside every element changes nothing"},
  };
  for (const Case& click : cases) {
    EvaluateText(window, "l.focus(); return ''");
    ASSERT_EQ(list, GetFocus()) << click.why;
    ClickView(view, click.x, click.y);
    EXPECT_EQ(click.active, Active(window)) << click.why;
    const bool moved = std::wstring(click.active) != L"l1";
    EXPECT_EQ(moved ? view : list, GetFocus())
        << click.why << ": a button has no window, the page takes the keyboard";
  }

  // The page hears of the focus before the click (which comes later, posted).
  EvaluateText(window, "l.focus(); seen = ''; return ''");
  ClickView(view, 240, 30);
  PumpUntil([&] { return EvaluateText(window, "return seen").find(L"b1!") != std::wstring::npos; }, 3000);
  const std::wstring order = Seen(window);
  const size_t blur = order.find(L"l-:blur;"), focus = order.find(L"b1+:focus;"), click = order.find(L"b1!");
  EXPECT_NE(std::wstring::npos, blur) << Narrow(order);
  EXPECT_NE(std::wstring::npos, click) << Narrow(order);
  EXPECT_TRUE(blur < focus && focus < click) << Narrow(order);
  EXPECT_EQ(std::wstring::npos, order.find(L"b1+:focus;", focus + 1))
      << "one focus event for one click: " << Narrow(order);
  ClosePage(window);
}

TEST_F(BehaviorFocusPageTest, ClickedListAndTreeTakeTheFocusAndTabInTheirWindowsMovesOn) {
  char title[64];
  std::snprintf(title, sizeof(title), "Focus input %lu", GetCurrentProcessId());
  HWND window = nullptr, view = nullptr, list = nullptr;
  ASSERT_TRUE(OpenFocusPage(title, &window, &view, &list));
  // Large enough to show the tree too.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 600, 400, SWP_NOMOVE | SWP_SHOWWINDOW);
  UpdateWindow(window);
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(L"body", Active(window));
  RECT client = {};
  GetClientRect(view, &client);
  ASSERT_GE(client.right, 500) << "the view follows its window's size";
  ASSERT_GE(client.bottom, 240);
  RECT listRect = {};
  GetWindowRect(list, &listRect);
  EXPECT_EQ(200, listRect.right - listRect.left) << "a larger view leaves the list where its element puts it";
  EXPECT_EQ(120, listRect.bottom - listRect.top);

  // A click in the list's window: the list's element takes the focus.
  POINT origin = {0, 0};
  ClientToScreen(view, &origin);
  char command[200];
  std::snprintf(command, sizeof(command), "xdotool mousemove --sync %ld %ld click 1 2>&1; echo rc=$?",
                static_cast<long>(origin.x + 60), static_cast<long>(origin.y + 60));
  std::string output = RunAsApplication(command);
  if (!PumpUntil([&] { return GetFocus() == list; }, 3000)) {
    ClosePage(window);
    GTEST_SKIP() << "the display does not pass the pointer on (" << output << ")";
  }
  EXPECT_EQ(L"l1", Active(window));
  const std::wstring clicked = Seen(window);
  EXPECT_NE(std::wstring::npos, clicked.find(L"l+:focus;")) << Narrow(clicked);

  // Tab in the list's window moves on in tab order (1, 2, then the zero
  // ones), Shift+Tab comes back and the list takes the keyboard again: the
  // list is no trap.
  struct Press {
    const char* keys;
    const wchar_t* active;
    HWND keyboard;
  };
  const Press presses[] = {
      {"Tab", L"b3", view},
      {"shift+Tab", L"l1", list},
      {"shift+Tab", L"b1", view},
      {"Tab", L"l1", list},
      {"Tab", L"b3", view},
  };
  for (const Press& press : presses) {
    output = RunAsApplication(std::string("xdotool key ") + press.keys + " 2>&1; echo rc=$?");
    EXPECT_TRUE(PumpUntil([&] { return Active(window) == press.active; }, 3000))
        << press.keys << " gave " << Narrow(Active(window)) << " (" << output << ")";
    EXPECT_EQ(press.keyboard, GetFocus()) << press.keys;
  }

  // A click in the tree (outside the tab order): its element takes the
  // focus, and Tab in the tree's window goes on to the first in tab order.
  HWND tree = ControlOf(view, WC_TREEVIEWA);
  ASSERT_TRUE(tree);
  std::snprintf(command, sizeof(command), "xdotool mousemove --sync %ld %ld click 1 2>&1; echo rc=$?",
                static_cast<long>(origin.x + 400), static_cast<long>(origin.y + 60));
  output = RunAsApplication(command);
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == tree; }, 3000)) << output;
  const std::wstring treeClicked = Seen(window);
  EXPECT_EQ(L"t1", Active(window)) << Narrow(treeClicked);
  EXPECT_NE(std::wstring::npos, treeClicked.find(L"t+:focus;")) << Narrow(treeClicked);
  output = RunAsApplication("xdotool key Tab 2>&1; echo rc=$?");
  EXPECT_TRUE(PumpUntil([&] { return Active(window) == L"b1"; }, 3000)) << Narrow(Active(window)) << " " << output;
  EXPECT_EQ(view, GetFocus());

  // A window of the page's own that asks for every key (a multi-line edit)
  // keeps its Tab; a single-line one hands it on.
  HWND lines = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, 10, 150, 150, 40,
                               view, nullptr, GetModuleHandleA(nullptr), nullptr);
  HWND line = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 200, 150, 20, view, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(lines && line);
  SetFocus(lines);
  output = RunAsApplication("xdotool key Tab 2>&1; echo rc=$?");
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(lines, GetFocus());
  char text[16] = {};
  GetWindowTextA(lines, text, sizeof(text));
  EXPECT_STREQ("\t", text) << "the edit took the Tab as text";
  EXPECT_EQ(L"b1", Active(window)) << output;
  SetFocus(line);
  output = RunAsApplication("xdotool key Tab 2>&1; echo rc=$?");
  EXPECT_TRUE(PumpUntil([&] { return Active(window) == L"l1"; }, 3000)) << Narrow(Active(window)) << " " << output;
  EXPECT_EQ(list, GetFocus());
  DestroyWindow(line);
  DestroyWindow(lines);
  ClosePage(window);
}

// A behaviour's window that takes the keyboard by itself (a script member
// that focuses its control, the application focusing it) takes the page's
// focus to its element, as a click does: one focus event, and the window
// keeps the keyboard. An unselectable element keeps the page's focus where
// it was.
TEST_F(BehaviorFocusPageTest, AWindowThatTakesTheKeyboardByItselfTakesThePagesFocusToItsElement) {
  HWND window = nullptr, view = nullptr, list = nullptr;
  ASSERT_TRUE(OpenFocusPage("Focus", &window, &view, &list));
  HWND tree = ControlOf(view, WC_TREEVIEWA);
  ASSERT_TRUE(tree);
  ASSERT_EQ(L"ok", EvaluateText(window, "window.node = t.AddItem(0, 'last', 'node', '', 18, '', null, 0).Item; "
                                        "l.SetMode(1); l.AddColumn(0, 'Name', 100); "
                                        "l.AddItem(0, 'row', '', '', '', null, 0); return 'ok'"));
  struct Case {
    const char* what;
    const char* script;  // empty: the application focuses the window
    HWND focused;
    const wchar_t* active;
    const wchar_t* event;
  };
  const Case cases[] = {
      {"the tree's label edit", "t.BeginItemLabelEdit(node); return ''", tree, L"t1", L"t+:focus;"},
      {"the list's label edit", "l.BeginItemLabelEdit(0); return ''", list, L"l1", L"l+:focus;"},
      {"the application focuses the tree", "", tree, L"t1", L"t+:focus;"},
  };
  for (const Case& c : cases) {
    EvaluateText(window, "b1.focus(); return ''");
    ASSERT_EQ(L"b1", Active(window)) << c.what;
    ASSERT_EQ(view, GetFocus()) << c.what;
    Seen(window);
    if (*c.script) {
      EvaluateText(window, c.script);
    } else {
      SetFocus(c.focused);
    }
    EXPECT_EQ(c.active, Active(window)) << c.what;
    // The control (or the label's edit box inside it) keeps the keyboard;
    // the edit box ends when the next case moves the focus.
    HWND keyboard = GetFocus();
    EXPECT_TRUE(keyboard == c.focused || IsChild(c.focused, keyboard)) << c.what << ": the window keeps the keyboard";
    PumpUntil([] { return false; }, 100);
    const std::wstring seen = Seen(window);
    const size_t at = seen.find(c.event);
    EXPECT_NE(std::wstring::npos, at) << c.what << ": " << Narrow(seen);
    EXPECT_EQ(std::wstring::npos, seen.find(c.event, at + 1)) << c.what << ": one focus event, " << Narrow(seen);
    EXPECT_NE(std::wstring::npos, seen.find(L"b1-:blur;")) << c.what << ": " << Narrow(seen);
  }

  // The window takes the keyboard again while its element has the focus:
  // the page's focus does not move again (the control's own focus
  // notifications still reach the element's handlers, without a page
  // event).
  SetFocus(view);
  SetFocus(tree);
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(L"t1", Active(window));
  const std::wstring again = Seen(window);
  EXPECT_EQ(std::wstring::npos, again.find(L":focus;")) << "no second focus event: " << Narrow(again);
  EXPECT_EQ(std::wstring::npos, again.find(L":blur;")) << Narrow(again);

  // An unselectable element does not take the page's focus.
  EvaluateText(window, "b1.focus(); t.setAttribute('unselectable', 'on'); return ''");
  Seen(window);
  SetFocus(tree);
  EXPECT_EQ(L"b1", Active(window));
  EXPECT_EQ(tree, GetFocus());
  EvaluateText(window, "t.removeAttribute('unselectable'); return ''");
  ClosePage(window);
}

// Keys in a subclassed behaviour's window reach its element: "onkeydown"
// and "onkeyup" with the key code as the event data; a handler that
// answers false ends the key there (answered 1).
TEST_F(BehaviorFocusPageTest, KeysInABehavioursWindowReachItsElementWhichMayEndThem) {
  HWND window = nullptr, view = nullptr, list = nullptr;
  ASSERT_TRUE(OpenFocusPage("Focus keys", &window, &view, &list));
  ASSERT_EQ(L"ok", EvaluateText(window,
                                "window.keys = ''; window.refuse = false;\r\n"
                                "function key(type) {\r\n"
                                "  return function() {\r\n"
                                "    keys += type + ':' + new VBArray(window.event.getAttribute("
                                "'VYNEventData')).toArray().join(',') + ';';\r\n"
                                "    if (refuse) window.event.returnValue = false;\r\n"
                                "  };\r\n"
                                "}\r\n"
                                "l.VYNRegisterEvent('onkeydown'); l.VYNRegisterEvent('onkeyup');\r\n"
                                "l.onkeydown = key('keydown'); l.onkeyup = key('keyup'); return 'ok'"));
  struct Case {
    bool refuse;
    UINT message;
    WPARAM key;
    const wchar_t* heard;
  } cases[] = {
      {false, WM_KEYDOWN, 'A', L"keydown:65;"},
      {false, WM_KEYUP, 'A', L"keyup:65;"},
      {true, WM_KEYDOWN, VK_DOWN, L"keydown:40;"},
      {true, WM_KEYUP, VK_DOWN, L"keyup:40;"},
  };
  // The list's window is subclassed from the moment it is made.
  ASSERT_TRUE(GetPropA(list, "VYNWINDOWPARAM"));
  for (const Case& c : cases) {
    EvaluateText(window, c.refuse ? "refuse = true; keys = ''; return ''" : "refuse = false; keys = ''; return ''");
    const LRESULT result = SendMessageA(list, c.message, c.key, 1);
    EXPECT_EQ(c.heard, EvaluateText(window, "return keys")) << c.message << " " << c.key;
    if (c.refuse) {
      EXPECT_EQ(result, 1) << c.message << " " << c.key << ": ended by the element";
    } else {
      EXPECT_EQ(result, 0) << c.message << " " << c.key << ": the list's own answer";
    }
  }
  ClosePage(window);
}
