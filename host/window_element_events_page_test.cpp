// What a page hears from its element behaviours: clicks with the name of the
// skin layer under the pointer, the data a behaviour's events are fired
// with, labels, pointer and double clicks raised on the element, a text's
// links under the pointer, a tree's keys and focus as events of its element,
// and the tips of a window's skin.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "host/behavior_page_test_support.h"
#include "host/page_host.h"
#include "host/page_host_test_support.h"
#include "testing/resource_growth.h"
#include "testing/test_paths.h"
#include "ui/behavior.h"
#include "ui/control_notify.h"
#include "ui/skin.h"
#include "ui/window_object.h"

namespace {

constexpr LONG kLeft = 20, kTop = 30, kWidth = 120, kHeight = 40;

// A blue button whose second layer, "closer", is a 4 x 4 frame of a strip
// centred on it that lights up under the pointer (the left half of its
// mask is opaque); the label is drawn in dark grey.
std::string ButtonClass() {
  return std::string("#class\r\n"
                     "\tlayer1\r\n"
                     "\t\ttype: vector\r\n"
                     "\t\tstate\r\n"
                     "\t\t\tdefault\r\n"
                     "\t\t\t\tcolor\r\n"
                     "\t\t\t\t\tback: 3366CC\r\n"
                     "\t\t\t\t\tfore: FF202020\r\n"
                     "\tlayer2\r\n"
                     "\t\tname: closer\r\n"
                     "\t\ttype: static\r\n"
                     "\t\tstatic\r\n"
                     "\t\t\tsize: 4,4\r\n"
                     "\t\t\talignment: center\r\n"
                     "\t\timage\r\n"
                     "\t\t\tfile: ") +
         vyncc_testing::TestSourceDir() + "/ui/testdata/skin-layer-states-mask.png\r\n"
                                          "\tlabel\r\n"
                                          "\t\tcolor: 202020\r\n"
                                          "\tstateset\r\n"
                                          "\t\tdefault\r\n"
                                          "\t\t\tlayer1\r\n"
                                          "\t\t\t\tproperty: nomouseclick\r\n"
                                          "\t\t\tlayer2\r\n"
                                          "\t\t\t\tproperty: hit\r\n";
}

std::string ButtonPage(const std::string& classPath) {
  char style[512];
  std::snprintf(style, sizeof(style),
                "behavior: url(#default#VYNButton); position: absolute; left: %ldpx; top: %ldpx; "
                "width: %ldpx; height: %ldpx; -vyn-class: %s",
                static_cast<long>(kLeft), static_cast<long>(kTop), static_cast<long>(kWidth),
                static_cast<long>(kHeight), classPath.c_str());
  return std::string("<html><head><title>Events</title></head><body>\r\n<div id=\"b1\" style=\"") + style +
         "\"></div>\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var heard = [], b = document.getElementById('b1');\r\n"
         "function data() { return window.event ? window.event.getAttribute('VYNEventData') : 'no event'; }\r\n"
         "b.onclick = function() { heard.push('click:' + data()); };\r\n"
         "</script>\r\n</body></html>\r\n";
}

class BehaviorEventsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    // The class file sits in this run's own page folder: each run adds an
    // entry of a new path to the load cache, which expires it later.
    AllowResourceGrowth("loads the class file into the load cache");
    folder_.Write("button.def", ButtonClass());
    folder_.Write("button.htm", ButtonPage(folder_.Path("button.def")));
  }
  void TearDown() override { OleUninitialize(); }

  HWND OpenButton(const char* title, HWND* view) {
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    HWND window = OpenPage(folder_.Url("button.htm"), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), title);
    if (!window || !WaitPageReady(window)) return nullptr;
    if (!PumpUntil([&] { return EvaluateText(window, "return b.VYNName") == L"VYNButton"; }, 5000)) return nullptr;
    *view = FindIEServerWindow(window);
    if (!*view) return nullptr;
    // Skins are bound by the first paint.
    UpdateWindow(*view);
    if (!PumpUntil([&] { return ViewPixel(*view, kLeft + 5, kTop + 5) == RGB(0x33, 0x66, 0xCC); }, 5000)) {
      return nullptr;
    }
    return window;
  }

  std::wstring Heard(HWND window) { return EvaluateText(window, "return heard.join(';')"); }

  PageFolder folder_;
};

// The pixels of the button that are not its blue: its label's.
LONG LabelPixels(HWND view) {
  UpdateWindow(view);
  ScopedWindowDC dc(view);
  LONG drawn = 0;
  for (LONG y = kTop; y < kTop + kHeight; ++y) {
    for (LONG x = kLeft; x < kLeft + kWidth; ++x) drawn += GetPixel(dc.get(), x, y) != RGB(0x33, 0x66, 0xCC) ? 1 : 0;
  }
  return drawn;
}

}  // namespace

// A click on the named layer tells the page's "onclick" the layer's name;
// a behaviour event fired with data carries it to the handler.
TEST_F(BehaviorEventsPageTest, AClickTellsTheLayersNameAndFiredEventsTheirData) {
  HWND view = nullptr;
  HWND window = OpenButton("Layer clicks", &view);
  ASSERT_TRUE(window);
  const LONG layerX = kLeft + (kWidth - 4) / 2, layerY = kTop + (kHeight - 4) / 2;
  ClickView(view, layerX, layerY + 1);
  EXPECT_TRUE(PumpUntil([&] { return !Heard(window).empty(); }, 3000));
  EXPECT_EQ(Heard(window), L"click:closer");
  EvaluateText(window, "heard = []; b.VYNFireEvent('onclick', 'given'); return ''");
  EXPECT_TRUE(PumpUntil([&] { return !Heard(window).empty(); }, 3000));
  EXPECT_EQ(Heard(window), L"click:given");
  ClosePage(window);
}

// A label the page gives the button later is drawn in place of the first.
TEST_F(BehaviorEventsPageTest, ALabelThePageChangesIsDrawn) {
  folder_.Write("label.def",
                "#class\r\n"
                "\tlayer1\r\n"
                "\t\ttype: vector\r\n"
                "\t\tstate\r\n"
                "\t\t\tdefault\r\n"
                "\t\t\t\tcolor\r\n"
                "\t\t\t\t\tback: 3366CC\r\n"
                "\tlabel\r\n"
                "\t\tcolor: 202020\r\n");
  folder_.Write("button.htm", ButtonPage(folder_.Path("label.def")));
  HWND view = nullptr;
  HWND window = OpenButton("Labels", &view);
  ASSERT_TRUE(window);
  EvaluateText(window, "b.setAttribute('-vyn-label', 'i'); return ''");
  UpdateWindow(view);
  const LONG narrow = LabelPixels(view);
  EXPECT_GT(narrow, 0) << "the first label is drawn";
  EvaluateText(window, "b.setAttribute('-vyn-label', 'WWWWWW'); return ''");
  EXPECT_TRUE(PumpUntil([&] { return LabelPixels(view) > 4 * narrow; }, 3000))
      << narrow << " -> " << LabelPixels(view);
  ClosePage(window);
}

// A double click on the button raises its element's "onmousedown", then
// its "onmouseup" a moment later; a release inside raises "onmouseover".
TEST_F(BehaviorEventsPageTest, ADoubleClickPressesAndReleasesTheElementAgain) {
  HWND view = nullptr;
  HWND window = OpenButton("Double clicks", &view);
  ASSERT_TRUE(window);
  EvaluateText(window,
               "function what() { return window.event ? 'event' : 'no event'; }\r\n"
               "b.onmousedown = function() { heard.push('down:' + what()); };\r\n"
               "b.onmouseup = function() { heard.push('up:' + what()); };\r\n"
               "b.onmouseover = function() { heard.push('over'); };\r\n"
               "b.onclick = null; return ''");
  const LPARAM point = MAKELPARAM(kLeft + 10, kTop + 10);
  SendMessageA(view, WM_MOUSEMOVE, 0, point);
  PumpUntil([] { return false; }, 30);
  EvaluateText(window, "heard = []; return ''");
  SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageA(view, WM_LBUTTONUP, 0, point);
  // The element hears "onmouseover" as the release is handled, before its
  // own handler of the release runs.
  EXPECT_TRUE(PumpUntil([&] { return Heard(window) == L"down:event;over;up:event"; }, 3000)) << Heard(window);
  EvaluateText(window, "heard = []; return ''");
  SendMessageA(view, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
  EXPECT_TRUE(PumpUntil([&] { return Heard(window).find(L"up:") != std::wstring::npos; }, 3000)) << Heard(window);
  EXPECT_EQ(Heard(window), L"down:event;up:event");
  ClosePage(window);
}

// A text element's link is underlined while the pointer is over it and
// loses the mark when the pointer leaves.
TEST_F(BehaviorEventsPageTest, ATextsLinkFollowsThePointer) {
  folder_.Write("text.htm",
                "<html><head><title>Links</title></head><body style=\"margin: 0\">\r\n"
                "<div id=\"t1\" style=\"behavior: url(#default#VYNText); position: absolute; left: 0px; top: 0px; "
                "width: 200px; height: 40px\" color=\"#000000\" fontSize=\"16\" textMarkup=\"true\">"
                "[link href=\"#x\"]WWWWWWWW[/link]</div>\r\n"
                "<script type=\"text/javascript\">var t = document.getElementById('t1');</script>\r\n"
                "</body></html>\r\n");
  HWND window = OpenPage(folder_.Url("text.htm"), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), "Links");
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  ASSERT_TRUE(PumpUntil([&] { return EvaluateText(window, "return t.VYNName") == L"VYNText"; }, 5000));
  HWND view = FindIEServerWindow(window);
  ASSERT_TRUE(view);
  auto darkRows = [&] {
    UpdateWindow(view);
    ScopedWindowDC dc(view);
    LONG rows = 0;
    for (LONG y = 0; y < 40; ++y) {
      LONG dark = 0;
      for (LONG x = 0; x < 200; ++x) dark += GetPixel(dc.get(), x, y) == RGB(0, 0, 0) ? 1 : 0;
      rows += dark > 40 ? 1 : 0;
    }
    return rows;
  };
  PumpUntil([] { return false; }, 100);
  const LONG plain = darkRows();
  SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(10, 8));
  EXPECT_TRUE(PumpUntil([&] { return darkRows() > plain; }, 3000)) << "no underline under the pointer: " << plain;
  SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(300, 300));
  EXPECT_TRUE(PumpUntil([&] { return darkRows() == plain; }, 3000)) << darkRows() << " rows, " << plain << " before";
  ClosePage(window);
}

// A tree's keys, focus and blur are events of its element: the key's
// code in "VYNEventData".
TEST_F(BehaviorEventsPageTest, ATreesKeysAndFocusAreEventsOfItsElement) {
  folder_.Write("tree.htm",
                "<html><head><title>Tree</title></head><body>\r\n"
                "<div id=\"t1\" style=\"behavior: url(#default#VYNTreeView); left: 10px; top: 10px; width: 200px; "
                "height: 150px\"></div>\r\n"
                "<script type=\"text/javascript\">\r\n"
                "var heard = [], t = document.getElementById('t1');\r\n"
                "function data() {\r\n"
                "  if (!window.event) return 'no event';\r\n"
                "  var v = window.event.getAttribute('VYNEventData');\r\n"
                "  return v ? new VBArray(v).toArray().join(',') : 'event';\r\n"
                "}\r\n"
                "t.onkeydown = function() { heard.push('key:' + data()); };\r\n"
                "t.onfocus = function() { heard.push('focus:' + data()); };\r\n"
                "t.onblur = function() { heard.push('blur:' + data()); };\r\n"
                "</script>\r\n</body></html>\r\n");
  HWND window = OpenPage(folder_.Url("tree.htm"), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), "Tree");
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  ASSERT_TRUE(PumpUntil([&] { return EvaluateText(window, "return t.VYNName") == L"VYNTreeView"; }, 5000));
  HWND view = FindIEServerWindow(window);
  ASSERT_TRUE(view);
  HWND tree = nullptr;
  for (HWND host = GetWindow(view, GW_CHILD); host && !tree; host = GetWindow(host, GW_HWNDNEXT)) {
    tree = FindWindowExA(host, nullptr, WC_TREEVIEWA, nullptr);
  }
  ASSERT_TRUE(tree);
  SetFocus(view);
  PumpUntil([] { return false; }, 50);
  EvaluateText(window, "heard = []; return ''");
  SetFocus(tree);
  SendMessageA(tree, WM_KEYDOWN, VK_DOWN, 0);
  SetFocus(view);
  EXPECT_TRUE(PumpUntil([&] { return Heard(window).find(L"blur:") != std::wstring::npos; }, 3000)) << Heard(window);
  const std::wstring heard = Heard(window);
  EXPECT_NE(heard.find(L"focus:event"), std::wstring::npos) << heard;
  EXPECT_NE(heard.find(L"key:40"), std::wstring::npos) << heard;
  EXPECT_NE(heard.find(L"blur:event"), std::wstring::npos) << heard;
  EXPECT_EQ(heard.find(L"no event"), std::wstring::npos) << heard;
  ClosePage(window);
}
