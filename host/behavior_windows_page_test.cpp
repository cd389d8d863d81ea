// Behaviours with windows of their own in a page: a list view and a tree
// view over their elements, filled, sorted and scrolled from page script,
// with their controls' notifications reaching the page's handlers.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <string>

#include "host/page_host.h"
#include "host/behavior_page_test_support.h"
#include "host/page_host_test_support.h"
#include "runtime/scoped_handle.h"
#include "testing/resource_growth.h"
#include "ui/behavior.h"
#include "ui/behavior_window.h"
#include "ui/container_window.h"
#include "ui/control_notify.h"
#include "ui/text_out_parts.h"
#include "ui/textout.h"
#include "ui/tree_draw.h"
#include "ui/tree_items.h"
#include "ui/tree_scroll_bar.h"
#include "ui/window_object.h"
#include "ui/menu_test_support.h"
#include "testing/test_paths.h"

namespace {

constexpr LONG kListLeft = 10, kListTop = 20, kListWidth = 260, kListHeight = 150;
constexpr LONG kTreeLeft = 290, kTreeTop = 20;

const char kPage[] =
    "<html><head><title>Lists</title></head><body>\r\n"
    "<div id=\"l1\" style=\"behavior: url(#default#VYNListView); left: 10px; top: 20px; width: 260px; "
    "height: 150px\"></div>\r\n"
    "<div id=\"t1\" style=\"behavior: url(#default#VYNTreeView); left: 290px; top: 20px; width: 200px; "
    "height: 150px; -vyn-color-back: #FFFFFF; -vyn-color-item: #336699; -vyn-color-item-selected: #CC3300\"></div>\r\n"
    "<div id=\"h1\" style=\"behavior: url(#default#VYNContainer); left: 10px; top: 180px; width: 100px; "
    "height: 40px; display: none\"></div>\r\n"
    "<form id=\"f1\" style=\"behavior: url(#default#VYNForm)\"></form>\r\n"
    "<script type=\"text/javascript\">\r\n"
    "var l = document.getElementById('l1'), t = document.getElementById('t1');\r\n"
    "var columnClicks = '', selections = '', ready = 0;\r\n"
    "l.oncolumnclick = function() { columnClicks += new VBArray(window.event.getAttribute('VYNEventData'))"
    ".toArray().join(',') + ';'; };\r\n"
    "t.onitemselectionchanged = function() { selections += new VBArray(window.event.getAttribute("
    "'VYNEventData')).toArray().join(',') + ';'; };\r\n"
    "function items(a) { return new VBArray(a).toArray(); }\r\n"
    // The two values a sort compares, whether they come as one array or
    // as two arguments.
    "function pair(x, y) { try { return items(x); } catch (e) { return [x, y]; } }\r\n"
    "var forms = '';\r\n"
    "function VYNOnWBFormElement(container, form) { forms += (form ? form.id : 'none') + ';'; }\r\n"
    "</script>\r\n</body></html>\r\n";

class BehaviorWindowPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    folder_.Write("lists.htm", kPage);
  }
  void TearDown() override { OleUninitialize(); }

  HWND Open() {
    HWND window = OpenPage(folder_.Url("lists.htm"), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), "Lists");
    if (!window || !WaitPageReady(window)) return nullptr;
    PumpUntil([&] { return EvaluateText(window, "return l.VYNName") == L"VYNListView"; }, 5000);
    return window;
  }

  // A page with a report-ready list and a button styled with the class at
  // `classPath`; answers the page once the button has painted in `classBack`
  // (the class file is read at the button's first paint), with its list and
  // view. Null when that does not happen.
  HWND OpenListWithClassButton(const std::string& page, const std::string& classPath, COLORREF classBack,
                               HWND* list, HWND* view) {
    folder_.Write(page,
                  "<html><head><title>Lists</title></head><body>\r\n"
                  "<div id=\"k1\" style=\"behavior: url(#default#VYNButton); left: 10px; top: 180px; width: 20px; "
                  "height: 20px; -vyn-class: " + classPath + "\"></div>\r\n"
                  "<div id=\"l1\" style=\"behavior: url(#default#VYNListView); left: 10px; top: 20px; width: 260px; "
                  "height: 150px\"></div>\r\n"
                  "<script type=\"text/javascript\">var l = document.getElementById('l1');</script>\r\n"
                  "</body></html>\r\n");
    HWND window = OpenPage(folder_.Url(page), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), "Lists");
    if (!window || !WaitPageReady(window)) return nullptr;
    if (!PumpUntil([&] { return EvaluateText(window, "return l.VYNName") == L"VYNListView"; }, 5000)) return nullptr;
    *list = ControlOf(window, WC_LISTVIEWA);
    *view = FindIEServerWindow(window);
    if (!*list || !*view) return nullptr;
    InvalidateRect(*view, nullptr, TRUE);
    const bool painted = PumpUntil([&] { return ViewPixel(*view, 20, 190) == classBack; }, 5000);
    EXPECT_TRUE(painted) << std::hex << ViewPixel(*view, 20, 190);
    return painted ? window : nullptr;
  }

  // Opens a page (the lists page, or `page` once its tree behaviour has
  // started) and finds its tree's control.
  ::testing::AssertionResult OpenTree(HWND* window, HWND* tree, const char* page = nullptr) {
    if (page) {
      *window = OpenPage(folder_.Url(page), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), "Lists");
      if (!*window || !WaitPageReady(*window)) return ::testing::AssertionFailure() << page << " did not get ready";
      if (!PumpUntil([&] { return EvaluateText(*window, "return t.VYNName") == L"VYNTreeView"; }, 5000))
        return ::testing::AssertionFailure() << "the tree behaviour did not start";
    } else {
      *window = Open();
      if (!*window) return ::testing::AssertionFailure() << "the lists page did not get ready";
    }
    *tree = ControlOf(*window, WC_TREEVIEWA);
    if (!*tree) return ::testing::AssertionFailure() << "no tree control";
    return ::testing::AssertionSuccess();
  }

  static HWND ControlOf(HWND window, const char* className) {
    HWND view = FindIEServerWindow(window);
    for (HWND host = view ? GetWindow(view, GW_CHILD) : nullptr; host; host = GetWindow(host, GW_HWNDNEXT)) {
      HWND child = FindWindowExA(host, nullptr, className, nullptr);
      if (child) return child;
    }
    return nullptr;
  }

  PageFolder folder_;
};

// The page's own text of what the code returns (truth values as "true" and
// "false", as the page sees them).
std::wstring PageText(HWND window, const std::string& code) {
  return EvaluateText(window, "return '' + (function() { " + code + " })()");
}

// The left and top of a tree item's row (the page script's name of the
// item), from its client part, which starts 20 pixels in.
POINT TreeRowOf(HWND window, const char* item) {
  std::wstring client = PageText(window, std::string("return t.Get('itemrects', ") + item + ").Client");
  long x = 0, y = 0;
  swscanf(client.c_str(), L"%ld, %ld", &x, &y);
  return POINT{x - 20, y};
}

// A pixel of a tree row once the tree has finished filling and painted.
COLORREF TreeRowPixel(HWND tree, POINT row, LONG dx, LONG dy) {
  PumpUntil([&] { return !GetPropA(tree, "CVYNBEHAVIOR::FILLING"); }, 3000);
  InvalidateRect(tree, nullptr, TRUE);
  UpdateWindow(tree);
  ScopedWindowDC dc(tree);
  return GetPixel(dc.get(), row.x + dx, row.y + dy);
}

std::wstring Fill(HWND window, int count) {
  char script[640];
  std::snprintf(script, sizeof(script),
                "l.SetMode(1); l.AddColumn(0, 'Name', 120); l.AddColumn(1, 'Number', 80);"
                "for (var i = 0; i < %d; i++) {"
                "  var n = (i * 7919) %% %d; l.AddItem(i, 'item ' + n, '' + n, '', 'c' + n, null, 0);"
                "  t.AddItem(0, 'last', 'node ' + n, '', 18, 'c' + n, null, 0); }"
                "return items(l.GetItems(-1, 0)).length > 1 ? 'ok' : 'none'",
                count, count);
  return EvaluateText(window, script);
}

}  // namespace

TEST_F(BehaviorWindowPageTest, ListAndTreeWindowsSitOverTheirElements) {
  LONG before = BehaviorLiveObjects();
  HWND window = Open();
  ASSERT_TRUE(window);
  HWND list = ControlOf(window, WC_LISTVIEWA);
  HWND tree = ControlOf(window, WC_TREEVIEWA);
  ASSERT_TRUE(list);
  ASSERT_TRUE(tree);
  HWND view = FindIEServerWindow(window);
  RECT rect;
  GetWindowRect(GetParent(list), &rect);
  MapWindowPoints(HWND_DESKTOP, view, reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, kListLeft);
  EXPECT_EQ(rect.top, kListTop);
  EXPECT_EQ(rect.right - rect.left, kListWidth);
  EXPECT_EQ(rect.bottom - rect.top, kListHeight);
  GetClientRect(list, &rect);
  EXPECT_EQ(rect.right, kListWidth);
  EXPECT_TRUE(IsWindowVisible(list));
  GetWindowRect(GetParent(tree), &rect);
  MapWindowPoints(HWND_DESKTOP, view, reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, kTreeLeft);
  EXPECT_EQ(rect.top, kTreeTop);
  // The form was announced to the page once.
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return forms") == L"f1;"; }, 3000))
      << EvaluateText(window, "return forms");
  // The container element is hidden with its element.
  // The container behaviour answers its members once its container is made.
  EXPECT_TRUE(PumpUntil(
      [&] { return EvaluateText(window, "return typeof document.getElementById('h1').TopMost") == L"boolean"; }, 5000));
  // LockInterface marks the control's window.
  EvaluateText(window, "l.LockInterface(true); return ''");
  EXPECT_TRUE(GetPropA(list, kPropPaintDisabled));
  EvaluateText(window, "l.LockInterface(false); return ''");
  EXPECT_FALSE(GetPropA(list, kPropPaintDisabled));
  ClosePage(window);
  // The container behaviour goes with its child container's window.
  EXPECT_TRUE(PumpUntil([&] { return BehaviorLiveObjects() == before; }, 5000)) << BehaviorLiveObjects();
}

// The page hides and shows a list through its element's style after load:
// the list's window follows "display" and "visibility".
TEST_F(BehaviorWindowPageTest, ListWindowFollowsTheDisplayAndVisibilityThePageSets) {
  HWND window = Open();
  ASSERT_TRUE(window);
  HWND list = ControlOf(window, WC_LISTVIEWA);
  ASSERT_TRUE(list);
  HWND host = GetParent(list);
  ASSERT_TRUE(IsWindowVisible(list));
  struct Step {
    const char* code;
    bool shown;
  } steps[] = {
      {"l.style.display = 'none'", false},          {"l.style.display = ''", true},
      {"l.style.visibility = 'hidden'", false},     {"l.style.visibility = 'visible'", true},
      {"l.style.display = 'NONE'", false},          {"l.style.display = 'block'", true},
  };
  for (const Step& step : steps) {
    EvaluateText(window, std::string(step.code) + "; return ''");
    EXPECT_TRUE(PumpUntil([&] { return (IsWindowVisible(host) != FALSE) == step.shown; }, 3000)) << step.code;
    EXPECT_EQ(step.shown, IsWindowVisible(list) != FALSE) << step.code;
  }
  // The page reads back what it set, in its style and its current style.
  EXPECT_EQ(L"block", EvaluateText(window, "return l.style.display"));
  EXPECT_EQ(L"block", EvaluateText(window, "return l.currentStyle.display"));
  // Shown again, the window still sits over its element.
  RECT rect;
  GetWindowRect(host, &rect);
  MapWindowPoints(HWND_DESKTOP, FindIEServerWindow(window), reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(kListLeft, rect.left);
  EXPECT_EQ(kListTop, rect.top);
  ClosePage(window);
}

// The page scrolls, and its window is made wider, which widens the list's
// element (half the page wide): the list's window follows the element's box
// each time.
TEST_F(BehaviorWindowPageTest, ListWindowFollowsItsElementAsThePageScrollsAndSizesIt) {
  folder_.Write("scrolled.htm",
                "<html><head><title>Lists</title></head><body>\r\n"
                "<div id=\"l1\" style=\"behavior: url(#default#VYNListView); left: 10px; top: 20px; width: 50%; "
                "height: 150px\"></div>\r\n"
                "<div style=\"height: 3000px\"></div>\r\n"
                "<script type=\"text/javascript\">var l = document.getElementById('l1');</script>\r\n"
                "</body></html>\r\n");
  HWND window = OpenPage(folder_.Url("scrolled.htm"), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), "Lists");
  ASSERT_TRUE(window && WaitPageReady(window));
  ASSERT_TRUE(PumpUntil([&] { return EvaluateText(window, "return l.VYNName") == L"VYNListView"; }, 5000));
  HWND list = ControlOf(window, WC_LISTVIEWA);
  ASSERT_TRUE(list);
  HWND host = GetParent(list);
  HWND view = FindIEServerWindow(window);
  auto placed = [&] {
    RECT rect = {};
    GetWindowRect(host, &rect);
    MapWindowPoints(HWND_DESKTOP, view, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  };
  // The element's box in the view, as the page sees it.
  auto element = [&] {
    const std::wstring text = EvaluateText(
        window, "return [l.offsetLeft - document.body.scrollLeft, l.offsetTop - document.body.scrollTop, "
                "l.offsetWidth, l.offsetHeight].join(' ')");
    long left = 0, top = 0, width = 0, height = 0;
    swscanf(text.c_str(), L"%ld %ld %ld %ld", &left, &top, &width, &height);
    return RECT{left, top, left + width, top + height};
  };
  const RECT first = placed();
  EXPECT_EQ(10, first.left);
  EXPECT_EQ(20, first.top);
  const LONG firstWidth = first.right - first.left;
  RECT frame = {};
  GetWindowRect(window, &frame);
  struct Step {
    const char* name;
    std::function<void()> act;
    LONG top;
    bool wider;
  } steps[] = {
      {"scrolled down", [&] { EvaluateText(window, "document.body.scrollTop = 60; return ''"); }, -40, false},
      {"window widened", [&] {
         SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + 120, frame.bottom - frame.top,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
       }, -40, true},
      {"scrolled back", [&] { EvaluateText(window, "document.body.scrollTop = 0; return ''"); }, 20, true},
  };
  for (const Step& step : steps) {
    step.act();
    InvalidateRect(view, nullptr, FALSE);
    RECT rect = {}, box = {};
    EXPECT_TRUE(PumpUntil([&] {
      rect = placed();
      box = element();
      return EqualRect(&rect, &box) && rect.top == step.top && (rect.right - rect.left > firstWidth) == step.wider;
    }, 3000)) << step.name << ": window " << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom
               << "; element " << box.left << ", " << box.top << ", " << box.right << ", " << box.bottom;
    GetClientRect(list, &rect);
    EXPECT_EQ(box.right - box.left, rect.right) << step.name;
  }
  ClosePage(window);
}

TEST_F(BehaviorWindowPageTest, ListMembersFillQueryAndColourItems) {
  HWND window = Open();
  ASSERT_TRUE(window);
  HWND list = ControlOf(window, WC_LISTVIEWA);
  ASSERT_TRUE(list);
  EXPECT_EQ(EvaluateNumber(window, "return l.SetMode(1)"), 0);
  EXPECT_EQ(EvaluateNumber(window, "return l.AddColumn(0, 'Name', 100)"), 0);
  EXPECT_EQ(EvaluateNumber(window, "return l.AddColumn(1, 'A', 50)"), 0);
  EXPECT_EQ(EvaluateNumber(window, "return l.AddColumn(2, 'B', 50)"), 0);
  EXPECT_EQ(EvaluateNumber(window, "return l.AddColumn(3, 'C', 50)"), 0);
  EXPECT_EQ(EvaluateText(window,
                         "h1 = l.AddItem(0, 'one', 'a, \"b,c\" , d', 'checkbox checked', 'first', null, 0);"
                         "h2 = l.AddItem(1, 'two', '', 7, 'second', null, 0); var r = items(l.GetItem(h1));"
                         "return [r[0], r[1], r[2], r[5] == h1].join('|')"),
            L"0|0|one|true");
  EXPECT_EQ(EvaluateText(window, "return items(l.GetSubItem(h1, 2)).join('|').split('|')[2]"), L"b,c");
  EXPECT_EQ(EvaluateText(window, "return items(l.GetSubItem(h1, 3)).join('|').split('|')[2]"), L"d");
  EXPECT_EQ(EvaluateText(window, "return l.GetItemCustomParam(h2)"), L"second");
  EXPECT_EQ(EvaluateText(window, "return items(l.GetCheckedItems(-1)).join(',')"), L"0," + EvaluateText(window, "return h1"));
  EXPECT_EQ(EvaluateText(window, "return items(l.GetUncheckedItems(-1)).join(',')"), L"0," + EvaluateText(window, "return h2"));
  EXPECT_EQ(EvaluateNumber(window, "return l.SetItemExpando(h1, 'n', 5)"), 0);
  EXPECT_EQ(EvaluateNumber(window, "return l.GetItemExpando(h1, 'n')"), 5);
  EXPECT_EQ(EvaluateNumber(window, "return l.GetItemExpando(h1, 'other')"), 2);
  EXPECT_EQ(EvaluateNumber(window, "return l.UpdateItem(h2, 'TWO', 'x', 0)"), 0);
  EXPECT_EQ(EvaluateText(window, "return items(l.GetItem(h2))[2]"), L"TWO");
  EXPECT_EQ(EvaluateNumber(window, "l.SetItemState(h2, 8, 8); return items(l.GetItems(-1, 0x100)).length"), 2);
  // An empty sub-item text leaves the sub-items as they are.
  EXPECT_EQ(EvaluateNumber(window, "return l.UpdateItem(h1, 'one', '', 0)"), 0);
  EXPECT_EQ(EvaluateText(window, "return items(l.GetSubItem(h1, 1))[2]"), L"a");
  // A point on a row: with the state filter "selected" only the selected
  // row (h2) is hit.
  for (int row = 0; row < 2; ++row) {
    RECT bounds = {};
    bounds.left = LVIR_BOUNDS;
    SendMessageA(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&bounds));
    const std::string at = std::to_string(bounds.left + 20) + ", " + std::to_string((bounds.top + bounds.bottom) / 2);
    const std::wstring own = EvaluateText(window, row == 0 ? "return '' + h1" : "return '' + h2");
    EXPECT_EQ(EvaluateText(window, "return '' + items(l.GetItemFromPoint(" + at + ", 0))[1]"), own) << row;
    EXPECT_EQ(EvaluateText(window, "var r = items(l.GetItemFromPoint(" + at + ", 0x100)); return '' + (r[0] == 104 ? 104 : r[1])"),
              row == 0 ? L"104" : own)
        << row;
  }
  EXPECT_EQ(EvaluateText(window, "return items(l.NavigateItems(-1, 0))[2]"), L"one");
  // A row's own background colour is drawn behind its text.
  EXPECT_EQ(EvaluateNumber(window, "return l.SetItemColor(h1, '#FF0000', '#FFFFFF')"), 0);
  EXPECT_EQ(EvaluateNumber(window, "return l.SetItemFont(h1, 'Arial', 20, 700, 0, 0, 0)"), 0);
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  RECT label = {};
  label.left = LVIR_LABEL;
  SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label));
  COLORREF pixel = GetPixel(ScopedWindowDC(list).get(), label.right - 3, (label.top + label.bottom) / 2);
  // The colour word keeps the text's byte order: its first pair lands in blue.
  EXPECT_EQ(pixel, static_cast<COLORREF>(0xFF0000)) << std::hex << pixel;
  // Deleted items are gone for every member.
  EXPECT_EQ(EvaluateNumber(window, "return l.DeleteItem(h1)"), 0);
  EXPECT_EQ(EvaluateNumber(window, "return items(l.GetItem(h1))[0]"), 104);
  EXPECT_EQ(EvaluateNumber(window, "return l.SetItemColor(h1, '#FF0000', '')"), 2);
  EXPECT_EQ(EvaluateNumber(window, "return l.DeleteItem(-1); "), 0);
  EXPECT_EQ(ListView_GetItemCount(list), 0);
  // Wrong counts and property reads are refused.
  EXPECT_EQ(EvaluateText(window, "try { l.AddColumn(0); return 'ok'; } catch (e) { return 'refused'; }"), L"refused");
  ClosePage(window);
}

TEST_F(BehaviorWindowPageTest, NotificationsReachThePage) {
  HWND window = Open();
  ASSERT_TRUE(window);
  HWND list = ControlOf(window, WC_LISTVIEWA);
  ASSERT_TRUE(list);
  PageText(window, "l.SetMode(1); l.AddColumn(0, 'Name', 100); l.AddColumn(1, 'Value', 80); return ''");
  // A click on the second column's header: the header tells the list, the
  // list its host, and the page hears "oncolumnclick".
  HWND header = ListView_GetHeader(list);
  ASSERT_TRUE(header);
  RECT column = {};
  Header_GetItemRect(header, 1, &column);
  LPARAM point = MAKELPARAM((column.left + column.right) / 2, (column.top + column.bottom) / 2);
  SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageA(header, WM_LBUTTONUP, 0, point);
  EXPECT_TRUE(PumpUntil([&] { return PageText(window, "return columnClicks") == L"1;"; }, 3000))
      << PageText(window, "return columnClicks");
  // The tree's selection changes reach the page with both items and the cause.
  std::wstring first = PageText(window, "var r = t.AddItem(0, 'last', 'a', '', 18, 'ca', null, 0); return r.Item");
  std::wstring second = PageText(window, "var r = t.AddItem(0, 'last', 'b', '', 18, 'cb', null, 0); return r.Item");
  EXPECT_TRUE(PageText(window, "return t.SelectItem(" + std::string(first.begin(), first.end()) + ").Success") == L"true");
  PageText(window, "t.SelectItem(" + std::string(second.begin(), second.end()) + "); return ''");
  std::wstring expected = first + L",ca,undefined;" + second + L",cb," + first + L",ca,undefined;";
  EXPECT_TRUE(PumpUntil([&] { return PageText(window, "return selections") == expected; }, 3000))
      << PageText(window, "return selections");
  ClosePage(window);
}

// Where AddItem puts an item: the root position under the root whatever
// the parent (also one that names no item), another position under the
// parent, and a parent that names no item refuses the item elsewhere.
TEST_F(BehaviorWindowPageTest, TreeAddItemTakesTheRootPositionOverItsParent) {
  HWND window = Open();
  ASSERT_TRUE(window);
  EXPECT_EQ(PageText(window, "root = t.Get('root').Item;"
                             "a = t.AddItem(0, 'last', 'a', 'children:yes', 20, 'a', null, 0).Item; return a > 0"),
            L"true");
  struct Row {
    const char* parent;
    const char* position;
    const wchar_t* placed;  // "root", "a", or "none" when refused
  } const rows[] = {
      {"a", "'root'", L"root"},        {"-1", "'root'", L"root"},     {"'999999'", "'last root'", L"root"},
      {"a", "'last'", L"a"},           {"a", "'first'", L"a"},        {"undefined", "'last'", L"root"},
      {"null", "'first'", L"root"},    {"-1", "'last'", L"none"},     {"123456789", "'sort'", L"none"},
  };
  for (const Row& row : rows) {
    const std::string call = std::string("var r = t.AddItem(") + row.parent + ", " + row.position +
                             ", 'n', '', 20, 'n', null, 0); if (!r.Success) return 'none';"
                             "var p = t.Get('itemparent', r.Item).Item; return p == root ? 'root' : p == a ? 'a' : p";
    EXPECT_EQ(PageText(window, call), row.placed) << row.parent << " " << row.position;
  }
  ClosePage(window);
}

TEST_F(BehaviorWindowPageTest, TreeMembersBuildQueryAndSort) {
  HWND window = Open();
  ASSERT_TRUE(window);
  EXPECT_EQ(PageText(window, "return t.Initialize(0).Success"), L"true");
  EXPECT_EQ(PageText(window,
                         "a = t.AddItem(0, 'last', 'Beta', 'children:yes', 20, 'b', null, 0).Item;"
                         "b = t.AddItem(0, 'first last', 'alpha', '', 20, 'a', null, 0).Item;"
                         "c = t.AddItem(a, 'last', 'child', '', 20, 'x', null, 0).Item;"
                         "var root = t.Get('root').Item; return t.Get('itemparent', a).Item == root"),
            L"true");
  EXPECT_EQ(PageText(window, "return t.Get('itemtext', b).Text"), L"alpha");
  EXPECT_EQ(PageText(window, "return t.Get('itemcustom', c).Custom"), L"x");
  // A parent that names no item adds nothing (not an item under the root).
  for (const char* parent : {"-1", "123456789", "'999999'"}) {
    EXPECT_EQ(PageText(window, std::string("return t.AddItem(") + parent +
                                   ", 'last', 'stray', '', 20, 's', null, 0).Success"),
              L"false")
        << parent;
  }
  EXPECT_EQ(EvaluateNumber(window, "return t.Get('count').Count"), 5);
  EXPECT_EQ(EvaluateNumber(window, "return t.Get('itemcount', 0, true).Count"), 3);
  EXPECT_EQ(PageText(window, "return t.Get('itembycustom', 0, 'x', true, false).Item == c"), L"true");
  // The case of the custom text counts only when asked; a parent that is no
  // item holds nothing.
  EXPECT_EQ(PageText(window, "return t.Get('itembycustom', 0, 'X', true, false).Item == c"), L"true");
  EXPECT_EQ(PageText(window, "return t.Get('itembycustom', 0, 'X', true, true).Success"), L"false");
  EXPECT_EQ(PageText(window, "return t.Get('itembycustom', -1, 'x', true, false).Success"), L"false");
  // A negative item number is no item: nothing is removed.
  EXPECT_EQ(PageText(window, "return t.RemoveItem(-1).Success"), L"false");
  EXPECT_EQ(EvaluateNumber(window, "return t.Get('count').Count"), 5);
  EXPECT_EQ(PageText(window, "t.ExpandItem(a); t.SelectItem(a); return t.Get('itemstate', a).State"),
            L"expanded expandedonce selected");
  EXPECT_EQ(PageText(window, "t.Set('itemexpando', a, 'k', 5); return t.Get('itemexpando', a, 'k')"), L"5");
  EXPECT_EQ(PageText(window, "return t.Get('nosuchthing').Success"), L"false");
  // Sorting by text, descending then ascending; the hidden items stay put.
  EXPECT_EQ(PageText(window,
                         "t.AutoSort(0, false, false); var first = t.Get('itemchild', 0).Item;"
                         "t.AutoSort(0, true, false); return [first == a, t.Get('itemchild', 0).Item == b].join()"),
            L"true,true");
  // A label the user renames (the page agrees) is drawn and sorted as renamed.
  HWND tree = ControlOf(window, WC_TREEVIEWA);
  ASSERT_TRUE(tree);
  SetWindowLongPtrA(tree, GWL_STYLE, GetWindowLongPtrA(tree, GWL_STYLE) | TVS_EDITLABELS);
  EXPECT_EQ(PageText(window, "t.onafterlabeledit = function() { window.event.returnValue = true; };"
                             " return t.BeginItemLabelEdit(b).ErrorCode != 0"),
            L"true");
  HWND edit = TreeView_GetEditControl(tree);
  ASSERT_TRUE(edit);
  SetWindowTextA(edit, "zeta");
  EXPECT_EQ(PageText(window, "return t.EndItemLabelEdit(b, false).Success"), L"true");
  EXPECT_EQ(PageText(window, "return t.Get('itemtext', b).Text"), L"zeta");
  bool drawnAsRenamed = false;
  for (HTREEITEM item = TreeView_GetRoot(tree); item && !drawnAsRenamed; item = TreeView_GetNextVisible(tree, item)) {
    VYNTVITEM* record = TreeViewGetItemRecord(item, tree);
    drawnAsRenamed = record && std::string(record->text.Text()) == "zeta";
  }
  EXPECT_TRUE(drawnAsRenamed) << "the row draws its old name";
  EXPECT_EQ(PageText(window, "t.AutoSort(0, false, false); return t.Get('itemchild', 0).Item == b"), L"true");
  EXPECT_EQ(PageText(window, "t.Set('itemtext', b, 'alpha'); t.AutoSort(0, true, false);"
                             " return t.Get('itemchild', 0).Item == b"),
            L"true");
  // A page function sorts by the custom texts.
  EXPECT_EQ(PageText(window,
                         "window.byCustom = function(x, y) { var v = pair(x, y);"
                         " return v[v.length - 2] < v[v.length - 1] ? 1 : -1; };"
                         "t.Sort(0, 'byCustom', false); return t.Get('itemchild', 0).Item == a"),
            L"true");
  // The page hears of the removed item with its custom text.
  EXPECT_EQ(PageText(window, "removed = ''; t.onitemremove = function() { removed += items(window.event.getAttribute("
                             "'VYNEventData')).join(',') + ';'; }; return t.RemoveItem(c).Success"),
            L"true");
  EXPECT_EQ(PageText(window, "return removed == c + ',x;'"), L"true") << PageText(window, "return removed");
  EXPECT_EQ(PageText(window, "return t.Get('itemtext', c).Success"), L"false");
  EXPECT_EQ(PageText(window, "t.Feeding = true; var f = t.Feeding; t.Feeding = false; return f"), L"true");
  EXPECT_EQ(PageText(window, "var h = t.HitTest(5000, 5000); return [h.Success, h.ErrorCode].join()"), L"true,0");
  EXPECT_EQ(PageText(window, "return t.Reset().Success"), L"true");
  EXPECT_EQ(EvaluateNumber(window, "return t.Get('count').Count"), 2);
  ClosePage(window);
}

TEST_F(BehaviorWindowPageTest, TenThousandItemsFillSortAndScroll) {
  HWND window = Open();
  ASSERT_TRUE(window);
  HWND list = ControlOf(window, WC_LISTVIEWA);
  HWND tree = ControlOf(window, WC_TREEVIEWA);
  ASSERT_TRUE(list && tree);
  ASSERT_EQ(Fill(window, 10000), L"ok");
  EXPECT_EQ(ListView_GetItemCount(list), 10000);
  EXPECT_EQ(EvaluateNumber(window, "return t.Get('count').Count"), 10002);
  EXPECT_EQ(PageText(window, "t.AutoSort(0, true, false); return t.Get('itemtext', t.Get('itemchild', 0).Item).Text"),
            L"node 0");
  EXPECT_EQ(PageText(window,
                         "var all = items(l.GetItems(-1, 0)); return l.EnsureItemIsVisible(all[all.length - 1])"),
            L"0");
  EXPECT_GT(ListView_GetTopIndex(list), 9000);
  EXPECT_EQ(PageText(window, "var all = items(l.GetItems(-1, 0)); return t.EnsureItemIsVisible("
                                 "t.Get('itemprevsibling', t.Get('itemchild', 0).Item).Item || 0).Success"),
            L"true");
  ClosePage(window);
}

// The tree's vertical bar is a narrow one drawn over the tree's own: its
// window lies at the right edge of the tree's host while the tree has rows
// to scroll, stays there while the tree scrolls, and goes with the tree.
TEST_F(BehaviorWindowPageTest, ATreeThatScrollsShowsItsDrawnBarOverItsOwn) {
  HWND window = nullptr, tree = nullptr;
  ASSERT_TRUE(OpenTree(&window, &tree));
  HWND host = GetParent(tree);
  EXPECT_EQ(GetPropA(tree, "SCROLLBAR:NO"), reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(GetPropA(tree, "SCROLLBAR:WIDTH"), reinterpret_cast<HANDLE>(10));
  EXPECT_EQ(GetPropA(host, "TRANSPARENT"), reinterpret_cast<HANDLE>(1));
  ASSERT_TRUE(VYNTextOutManagerGet(tree));
  EXPECT_EQ(VYNTextOutManagerGet(tree)->window, tree);
  HWND bar = RelatedScrollBar(tree);
  ASSERT_TRUE(bar);
  EXPECT_EQ(GetParent(bar), host);
  EXPECT_EQ(GetDlgCtrlID(bar), kRelatedScrollId);
  EXPECT_EQ(GetPropA(bar, "SCROLLBAR:SIMULATE"), static_cast<HANDLE>(tree));
  EXPECT_EQ(GetPropA(bar, "TOPMOST"), reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(GetPropA(bar, "TRANSPARENT"), reinterpret_cast<HANDLE>(1));
  EXPECT_FALSE(IsWindowVisible(bar)) << "the hidden rows need no bar";

  ASSERT_EQ(EvaluateText(window, "for (var i = 0; i < 40; i++) t.AddItem(0, 'last', 'node ' + i, '', 18, "
                                 "'c' + i, null, 0); return 'ok'"),
            L"ok");
  PumpUntil([&] { return !GetPropA(tree, "CVYNBEHAVIOR::FILLING"); }, 3000);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(bar) != FALSE; }, 3000));
  RECT hostRect = {}, barRect = {}, treeRect = {};
  GetWindowRect(host, &hostRect);
  GetWindowRect(bar, &barRect);
  GetWindowRect(tree, &treeRect);
  EXPECT_EQ(barRect.left, hostRect.right - 11);
  EXPECT_EQ(barRect.right, hostRect.right);
  EXPECT_EQ(barRect.top, hostRect.top);
  EXPECT_EQ(barRect.bottom, hostRect.bottom);
  EXPECT_TRUE(EqualRect(&treeRect, &hostRect)) << "the tree keeps its host's size";
  // What the tree's window shows of its own bar lies under the drawn one.
  SCROLLBARINFO info = {sizeof(info)};
  ASSERT_TRUE(GetScrollBarInfo(tree, OBJID_VSCROLL, &info));
  RECT shown = {}, covered = {};
  ASSERT_TRUE(IntersectRect(&shown, &info.rcScrollBar, &treeRect));
  IntersectRect(&covered, &shown, &barRect);
  EXPECT_TRUE(EqualRect(&covered, &shown));

  // Scrolling, by the bar or by a member, moves the drawn thumb and leaves
  // the bar where it is.
  UpdateWindow(bar);
  const ScrollBarGeometry top = SimulatedScrollBarLayout(bar);
  ASSERT_TRUE(top.shown);
  // A line moves one row. (A page asks for as many rows as one-pixel rows
  // fit, the base row height, which is more than this tree has.)
  for (int line = 0; line < 5; ++line) SendMessageA(tree, WM_VSCROLL, SB_LINEDOWN, 0);
  UpdateWindow(tree);
  const ScrollBarGeometry moved = SimulatedScrollBarLayout(bar);
  EXPECT_GT(moved.thumb.top, top.thumb.top);
  EXPECT_EQ(PageText(window, "return t.EnsureItemIsVisible(t.Get('itemchild', 0).Item).Success"), L"true");
  UpdateWindow(tree);
  EXPECT_LT(SimulatedScrollBarLayout(bar).thumb.top, moved.thumb.top);
  RECT now = {};
  GetWindowRect(bar, &now);
  EXPECT_TRUE(EqualRect(&now, &barRect));

  // The drawn bar goes with the tree, whoever destroys it.
  SendMessageA(tree, WM_CLOSE, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(tree) && !IsWindow(bar); }, 5000))
      << IsWindow(tree) << " " << IsWindow(bar);
  ClosePage(window);
}

// Two 16 by 16 cells side by side, red then green, as a 24-bit bitmap file.
std::string TwoCellStrip() {
  const int width = 32, height = 16, row = width * 3;
  std::string bytes(54 + row * height, '\0');
  auto put32 = [&](size_t at, DWORD value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, static_cast<DWORD>(bytes.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  bytes[26] = 1;
  bytes[28] = 24;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      size_t at = 54 + static_cast<size_t>(y * row + x * 3);
      bytes[at + 1] = static_cast<char>(x >= 16 ? 0xFF : 0);  // green
      bytes[at + 2] = static_cast<char>(x < 16 ? 0xFF : 0);   // red
    }
  }
  return bytes;
}

// An item's image is the cell of its page image list, drawn in the item's
// icon room; SetItemImage moves it to another cell.
TEST_F(BehaviorWindowPageTest, ListItemsDrawTheirImageListCells) {
  folder_.Write("cells.bmp", TwoCellStrip());
  // The image file sits in this run's own page folder: each run adds an entry of a new
  // path to the image load cache, which expires it later.
  AllowResourceGrowth("loads the page's image list into the image load cache");
  HWND window = Open();
  ASSERT_TRUE(window);
  HWND list = ControlOf(window, WC_LISTVIEWA);
  ASSERT_TRUE(list);
  std::string path = JScriptLiteral(folder_.Path("cells.bmp"));
  EXPECT_EQ(PageText(window, "strip = new VYNImageList(" + path + ", 16, 16); l.SetMode(1);"
                             "l.AddColumn(0, 'Name', 120); h = l.AddItem(0, 'one', '', '', 'c', strip, 1);"
                             "return strip.Success && h > 0"),
            L"true");
  auto cellColour = [&] {
    // Items added by the page are drawn once its script has returned.
    PumpUntil([&] { return !GetPropA(list, "CVYNBEHAVIOR::FILLING"); }, 3000);
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    RECT icon = {};
    icon.left = LVIR_ICON;
    SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon));
    ScopedWindowDC dc(list);
    return GetPixel(dc.get(), icon.right - 2 - 8, (icon.top + icon.bottom) / 2);
  };
  EXPECT_EQ(cellColour(), RGB(0, 0xFF, 0));
  EXPECT_EQ(EvaluateNumber(window, "return l.SetItemImage(h, strip, 0)"), 0);
  EXPECT_EQ(cellColour(), RGB(0xFF, 0, 0));
  // Anything else than an image list keeps the item's list.
  EXPECT_EQ(EvaluateNumber(window, "return l.SetItemImage(h, 'none', 1)"), 0);
  EXPECT_EQ(cellColour(), RGB(0, 0xFF, 0));
  // A list without a small image list makes one for an item's image even
  // when a wide image gave it a normal list before.
  ImageList_Destroy(ListView_SetImageList(list, nullptr, LVSIL_SMALL));
  EXPECT_EQ(PageText(window, "wide = new VYNImageList(" + path + ", 32, 16);"
                             "g = l.AddItem(1, 'two', '', '', 'd', null, 0); return l.SetItemImage(g, wide, 0)"),
            L"0");
  EXPECT_EQ(ListView_GetImageList(list, LVSIL_SMALL), nullptr);
  EXPECT_NE(ListView_GetImageList(list, LVSIL_NORMAL), nullptr) << "a wide image's room is in the normal list";
  EXPECT_EQ(EvaluateNumber(window, "return l.SetItemImage(g, strip, 1)"), 0);
  EXPECT_NE(ListView_GetImageList(list, LVSIL_SMALL), nullptr);
  ClosePage(window);
}

// A tree item takes the page's image list and cell when it is added; Set
// moves it to another cell, gives it a description (read back by Get) or
// shows it as an image; values that are no image list are refused.
TEST_F(BehaviorWindowPageTest, TreeItemsTakeImagesAndDescriptions) {
  folder_.Write("cells.bmp", TwoCellStrip());
  // The image file sits in this run's own page folder: each run adds an entry of a new
  // path to the image load cache, which expires it later.
  AllowResourceGrowth("loads the page's image list into the image load cache");
  HWND window = Open();
  ASSERT_TRUE(window);
  std::string path = JScriptLiteral(folder_.Path("cells.bmp"));
  EXPECT_EQ(PageText(window, "strip = new VYNImageList(" + path + ", 16, 16);"
                             "n = t.AddItem(0, 'last', 'one', '', 20, 'c1', strip, 1).Item; return strip.Success && n > 0"),
            L"true");
  EXPECT_EQ(PageText(window, "return t.Get('itemdescription', n).Description"), L"");
  EXPECT_EQ(PageText(window, "return [t.Set('itemdescription', n, 'first [b]one[/b]').Success,"
                             "t.Get('itemdescription', n).Description].join()"),
            L"true,first [b]one[/b]");
  EXPECT_EQ(PageText(window, "return [t.Set('itemimageindex', n, 0).Success, t.Set('itemselectedimageindex', n, 1).Success,"
                             "t.Set('itemasimage', n, 'none').Success, t.Set('itemasimage', n, strip).Success].join()"),
            L"true,true,false,true");
  // An item the tree does not hold.
  EXPECT_EQ(PageText(window, "return [t.Set('itemdescription', 99999, 'x').Success,"
                             "t.Get('itemdescription', 99999).Success].join()"),
            L"false,false");
  ClosePage(window);
}

// The tree paints its rows itself: the row fill of the element's colour
// styles (another for the selected row), the item's image cell in the image
// column after the button column.
TEST_F(BehaviorWindowPageTest, TreeRowsPaintTheirFillsAndImageCells) {
  folder_.Write("cells.bmp", TwoCellStrip());
  // The image file sits in this run's own page folder: each run adds an entry of a new
  // path to the image load cache, which expires it later.
  AllowResourceGrowth("loads the page's image list into the image load cache");
  HWND window = nullptr, tree = nullptr;
  ASSERT_TRUE(OpenTree(&window, &tree));
  std::string path = JScriptLiteral(folder_.Path("cells.bmp"));
  ASSERT_EQ(PageText(window, "strip = new VYNImageList(" + path + ", 16, 16);"
                             "n = t.AddItem(0, 'last', 'one', '', 20, 'c1', strip, 1).Item;"
                             "m = t.AddItem(0, 'last', 'two', '', 20, 'c2', null, 0).Item; return n > 0 && m > 0"),
            L"true");
  auto rowOf = [&](const char* item) { return TreeRowOf(window, item); };
  auto pixel = [&](POINT row, LONG dx, LONG dy) { return TreeRowPixel(tree, row, dx, dy); };
  POINT one = rowOf("n"), two = rowOf("m");
  RECT client = {};
  GetClientRect(tree, &client);
  // Past the short labels, inside the part of the tree the window shows.
  const LONG pastLabel = std::min<LONG>(80, client.right - 6 - one.x);
  EXPECT_EQ(two.y - one.y, 20);
  // The image column lies after the 20-pixel button column: cell 1 is green.
  EXPECT_EQ(pixel(one, 30, 10), RGB(0, 0xFF, 0));
  EXPECT_EQ(pixel(one, pastLabel, 10), RGB(0x33, 0x66, 0x99));
  EXPECT_EQ(pixel(two, pastLabel, 10), RGB(0x33, 0x66, 0x99));
  EXPECT_EQ(pixel(two, 30, 10), RGB(0x33, 0x66, 0x99)) << "an item without an image list has no cell";
  EXPECT_EQ(PageText(window, "t.SelectItem(n); return t.Set('itemimageindex', n, 0).Success"), L"true");
  EXPECT_EQ(pixel(one, pastLabel, 10), RGB(0xCC, 0x33, 0x00));
  EXPECT_EQ(pixel(one, 30, 10), RGB(0xFF, 0, 0));
  EXPECT_EQ(pixel(two, pastLabel, 10), RGB(0x33, 0x66, 0x99));
  // A row shown as an image is left to the page.
  EXPECT_EQ(PageText(window, "return t.Set('itemasimage', m, strip).Success"), L"true");
  EXPECT_EQ(pixel(two, pastLabel, 10), RGB(0xFF, 0xFF, 0xFF));
  ClosePage(window);
}

// The tree reads its colours again when its element's style changes: the
// rows already there take the new item colour, a colour no longer named
// keeps what was read before, and VYNResetCache reads them once more.
TEST_F(BehaviorWindowPageTest, TreeColoursFollowTheElementStyle) {
  HWND window = nullptr, tree = nullptr;
  ASSERT_TRUE(OpenTree(&window, &tree));
  ASSERT_EQ(PageText(window, "n = t.AddItem(0, 'last', 'one', '', 20, 'c1', null, 0).Item;"
                             "m = t.AddItem(0, 'last', 'two', '', 20, 'c2', null, 0).Item; return n > 0 && m > 0"),
            L"true");
  const POINT one = TreeRowOf(window, "n"), two = TreeRowOf(window, "m");
  RECT client = {};
  GetClientRect(tree, &client);
  const LONG pastLabel = std::min<LONG>(80, client.right - 6 - one.x);
  EXPECT_EQ(TreeRowPixel(tree, one, pastLabel, 10), RGB(0x33, 0x66, 0x99));
  EvaluateText(window, "t.setAttribute('-vyn-color-item', '#008040'); return ''");
  EXPECT_EQ(TreeRowPixel(tree, one, pastLabel, 10), RGB(0x00, 0x80, 0x40));
  EXPECT_EQ(TreeRowPixel(tree, two, pastLabel, 10), RGB(0x00, 0x80, 0x40));
  // The selected colour was not named again: it stays.
  EXPECT_EQ(PageText(window, "return t.SelectItem(n).Success"), L"true");
  EXPECT_EQ(TreeRowPixel(tree, one, pastLabel, 10), RGB(0xCC, 0x33, 0x00));
  EXPECT_EQ(PageText(window, "t.setAttribute('-vyn-color-item-selected', '#402010'); return t.VYNResetCache()"), L"0");
  EXPECT_EQ(TreeRowPixel(tree, one, pastLabel, 10), RGB(0x40, 0x20, 0x10));
  EXPECT_EQ(TreeRowPixel(tree, two, pastLabel, 10), RGB(0x00, 0x80, 0x40));
  // An item added now takes the colours of the last read.
  ASSERT_EQ(PageText(window, "k = t.AddItem(0, 'last', 'three', '', 20, 'c3', null, 0).Item; return k > 0"), L"true");
  EXPECT_EQ(TreeRowPixel(tree, TreeRowOf(window, "k"), pastLabel, 10), RGB(0x00, 0x80, 0x40));
  ClosePage(window);
}

// A tree whose class skin has an image list draws its expand buttons from
// it: the first cell while the item is collapsed, the second while it is
// expanded. Without the class the tree draws its own buttons.
TEST_F(BehaviorWindowPageTest, TreeExpandButtonsComeFromTheClassImageList) {
  folder_.Write("cells.bmp", TwoCellStrip());
  // A class is defined once per run: every pass of the test names its own.
  static int pass = 0;
  const std::string cls = "#tree" + std::to_string(++pass);
  folder_.Write("tree.hdc",
                "@define " + cls + " as public\r\n\timagelist\r\n\t\tfile: " + folder_.Path("cells.bmp") + "\r\n");
  folder_.Write("treeclass.htm",
                "<html><head><title>Lists</title></head><body>\r\n"
                "<div id=\"t1\" style=\"behavior: url(#default#VYNTreeView); left: 10px; top: 20px; width: 200px; "
                "height: 150px; -vyn-color-back: #FFFFFF; -vyn-color-item: #336699; -vyn-class: " +
                    folder_.Path("tree.hdc") + cls + "\"></div>\r\n"
                "<script type=\"text/javascript\">var t = document.getElementById('t1');\r\n"
                "function items(a) { return new VBArray(a).toArray(); }</script>\r\n"
                "</body></html>\r\n");
  HWND window = nullptr, tree = nullptr;
  ASSERT_TRUE(OpenTree(&window, &tree, "treeclass.htm"));
  ASSERT_EQ(PageText(window, "p = t.AddItem(0, 'last', 'parent', '', 20, 'pc', null, 0).Item;"
                             "q = t.AddItem(p, 'last', 'child', '', 20, 'qc', null, 0).Item; return p > 0 && q > 0"),
            L"true");
  const POINT row = TreeRowOf(window, "p");
  // The 16-pixel cell sits in the middle of the 20-pixel button column.
  EXPECT_EQ(TreeRowPixel(tree, row, 10, 10), RGB(0xFF, 0, 0)) << "collapsed";
  EXPECT_EQ(TreeRowPixel(tree, row, 1, 1), RGB(0x33, 0x66, 0x99)) << "the row's fill around the cell";
  EXPECT_EQ(PageText(window, "return t.ExpandItem(p).Success"), L"true");
  EXPECT_EQ(TreeRowPixel(tree, row, 10, 10), RGB(0, 0xFF, 0)) << "expanded";
  if (menu_test::HostHasTool("import")) {
    // The two rows on the screen: the parent's button cell and the child's
    // row, against the golden picture kept in the source tree.
    RECT area = {row.x, row.y, row.x + 60, row.y + 40};
    MapWindowPoints(tree, nullptr, reinterpret_cast<POINT*>(&area), 2);
    std::string log;
    long difference = -2;
    menu_test::DriveWhile([&] { PumpUntil([] { return false; }, 300); },
                          [&]() -> std::string {
                            difference = menu_test::CompareWithGolden(
                                area, vyncc_testing::TestSourceDir() + "/host/testdata/tree-class-buttons.png",
                                &log);
                            return "";
                          });
    EXPECT_GE(difference, 0) << log;
    EXPECT_LE(difference, 40) << "pixels that differ from the golden picture";
  }
  // The child has no children, so no button.
  EXPECT_EQ(TreeRowPixel(tree, TreeRowOf(window, "q"), 10, 10), RGB(0x33, 0x66, 0x99));
  // A class that does not resolve leaves the tree its own drawn buttons.
  EvaluateText(window, "t.setAttribute('-vyn-class', '#noSuchTreeClass'); return ''");
  EXPECT_EQ(TreeRowPixel(tree, row, 10, 10), RGB(0x33, 0x66, 0x99)) << "the drawn box is hollow";
  EXPECT_EQ(TreeRowPixel(tree, row, 5, 9), RGB(0, 0, 0)) << "the drawn box's frame";
  ClosePage(window);
}

// A report list's header takes the skin of the "#header" class when the
// page's classes define one, and shows the sort mark of the marked column.
TEST_F(BehaviorWindowPageTest, ListHeaderTakesItsSkinAndShowsTheSortMark) {
  folder_.Write("header.hdc",
                "@define #header as public\r\n"
                "\tlayer1\r\n\t\ttype: vector\r\n\t\tstate\r\n\t\t\tdefault\r\n\t\t\t\tcolor\r\n"
                "\t\t\t\t\tback: 203040\r\n\t\t\t\t\tline: 8090A0\r\n"
                "\tlayer2\r\n\t\ttype: vector\r\n\t\tstate\r\n\t\t\tdefault\r\n\t\t\t\tcolor\r\n"
                "\t\t\t\t\tfore: E0E0E0\r\n\t\t\t\t\tback: 304860\r\n"
                "\tstateset\r\n\t\tdefault\r\n\t\t\tlayer1\r\n");
  HWND list = nullptr, view = nullptr;
  HWND window = OpenListWithClassButton("header.htm", folder_.Path("header.hdc") + "#header", RGB(0x20, 0x30, 0x40),
                                        &list, &view);
  ASSERT_TRUE(window);
  EXPECT_EQ(EvaluateNumber(window, "l.SetMode(1); l.AddColumn(0, 'Name', 120); return l.AddColumn(1, 'N', 60)"), 0);
  HWND header = ListView_GetHeader(list);
  ASSERT_TRUE(header);
  // The class's skin was bound when the list turned to report view: set
  // the mode again now that the header exists.
  EXPECT_EQ(EvaluateNumber(window, "return l.SetMode(1)"), 0);
  auto pixel = [&](LONG x) {
    RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RECT box = {};
    GetClientRect(header, &box);
    ScopedWindowDC dc(header);
    return GetPixel(dc.get(), x, box.bottom / 2);
  };
  EXPECT_EQ(pixel(108), RGB(0x30, 0x48, 0x60)) << "the skin's item colour";
  EXPECT_EQ(EvaluateNumber(window, "return l.MarkColumn(0, 1)"), 0);
  EXPECT_EQ(pixel(108), RGB(0xE0, 0xE0, 0xE0)) << "the mark in the item's text colour";
  EXPECT_EQ(pixel(168), RGB(0x30, 0x48, 0x60)) << "no mark on the other column";
  EXPECT_EQ(EvaluateNumber(window, "return l.MarkColumn(-1, 0)"), 0);
  EXPECT_EQ(pixel(108), RGB(0x30, 0x48, 0x60));
  ClosePage(window);
}

// Item check boxes are painted with the "#messagebox.checkbox" class of the
// page: its "default" set for an unchecked box, "selected" for a checked one.
TEST_F(BehaviorWindowPageTest, ListCheckBoxesTakeTheirClassSkin) {
  folder_.Write("checkbox.hdc",
                "@define #messagebox.checkbox as public\r\n"
                "\tlayer1\r\n\t\ttype: vector\r\n\t\tstate\r\n\t\t\tdefault\r\n\t\t\t\tcolor\r\n"
                "\t\t\t\t\tback: 2060C0\r\n"
                "\tlayer2\r\n\t\ttype: vector\r\n\t\tstate\r\n\t\t\tdefault\r\n\t\t\t\tcolor\r\n"
                "\t\t\t\t\tback: C06020\r\n"
                "\tstateset\r\n\t\tdefault\r\n\t\t\tlayer1\r\n\t\tselected\r\n\t\t\tlayer2\r\n");
  HWND list = nullptr, view = nullptr;
  HWND window = OpenListWithClassButton("checkbox.htm", folder_.Path("checkbox.hdc") + "#messagebox.checkbox",
                                        RGB(0x20, 0x60, 0xC0), &list, &view);
  ASSERT_TRUE(window);
  EXPECT_EQ(PageText(window, "l.SetMode(1); l.AddColumn(0, 'Name', 120);"
                             "a = l.AddItem(0, 'off', '', 'checkbox', 'a', null, 0);"
                             "b = l.AddItem(1, 'on', '', 'checkbox checked', 'b', null, 0); return a > 0 && b > 0"),
            L"true");
  auto boxColour = [&](int row) {
    PumpUntil([&] { return !GetPropA(list, "CVYNBEHAVIOR::FILLING"); }, 3000);
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    RECT icon = {};
    icon.left = LVIR_ICON;
    SendMessageA(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&icon));
    ScopedWindowDC dc(list);
    return GetPixel(dc.get(), icon.left + 8, icon.top + 8);
  };
  EXPECT_EQ(boxColour(0), RGB(0x20, 0x60, 0xC0));
  EXPECT_EQ(boxColour(1), RGB(0xC0, 0x60, 0x20));
  ClosePage(window);
}

// Clicks land on the parts where the tree paints them: the expand button
// toggles its item (with the page's events), the label selects the item and
// raises "onitemclick".
TEST_F(BehaviorWindowPageTest, TreeRowPartsTakeClicks) {
  HWND window = nullptr, tree = nullptr;
  ASSERT_TRUE(OpenTree(&window, &tree));
  ASSERT_EQ(PageText(window, "clicks = ''; expands = 0;"
                             "t.onitemclick = function() { clicks += items(window.event.getAttribute('VYNEventData'))"
                             ".join(',') + ';'; };"
                             "t.onitemafterexpand = function() { expands++; };"
                             "p = t.AddItem(0, 'last', 'parent', '', 20, 'pc', null, 0).Item;"
                             "q = t.AddItem(p, 'last', 'child', '', 20, 'qc', null, 0).Item; return p > 0 && q > 0"),
            L"true");
  PumpUntil([&] { return !GetPropA(tree, "CVYNBEHAVIOR::FILLING"); }, 3000);
  std::wstring client = PageText(window, "return t.Get('itemrects', p).Client");
  long x = 0, y = 0;
  swscanf(client.c_str(), L"%ld, %ld", &x, &y);
  const LONG rowLeft = x - 20, rowTop = y;
  auto click = [&](LONG dx) {
    LPARAM point = MAKELPARAM(rowLeft + dx, rowTop + 10);
    // The control follows a press until the button comes up: the release
    // waits in the queue.
    PostMessageA(tree, WM_LBUTTONUP, 0, point);
    SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PumpUntil([] { return false; }, 50);
  };
  click(10);  // the button column
  EXPECT_EQ(PageText(window, "return (' ' + t.Get('itemstate', p).State + ' ').indexOf(' expanded ') >= 0"), L"true");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return expands") == 1; }, 3000));
  EXPECT_EQ(PageText(window, "return clicks"), L"") << "the button is no label";
  click(50);  // the label
  EXPECT_TRUE(PumpUntil([&] { return PageText(window, "return clicks == p + ',pc;'") == L"true"; }, 3000))
      << PageText(window, "return clicks");
  EXPECT_EQ(PageText(window, "return t.Get('itemselected').Item == p"), L"true");
  EXPECT_EQ(PageText(window, "return t.Get('itemrects', p).Client"), client);
  click(10);
  EXPECT_EQ(PageText(window, "return (' ' + t.Get('itemstate', p).State + ' ').indexOf(' expanded ') >= 0"), L"false")
      << PageText(window, "return t.Get('itemstate', p).State");
  ClosePage(window);
}

// Hooks set for one test, the previous ones set again after it.
template <typename Hooks, Hooks (*Set)(const Hooks&)>
class HooksInPlace {
 public:
  explicit HooksInPlace(const Hooks& hooks) : saved_(Set(hooks)) {}
  ~HooksInPlace() { Set(saved_); }

 private:
  Hooks saved_;
};

// The presses are the control's: a click focuses the tree (keyboard and
// "onfocus") and still raises "onitemclick" once, a press dragged off the
// row starts a drag, a right press raises "oncontextmenu" once.
TEST_F(BehaviorWindowPageTest, TreePressesReachTheControl) {
  static LONG dragged;
  dragged = 0;
  BehaviorServiceHooks hooks = GetBehaviorServiceHooks();
  hooks.startDrag = [](void*, IUnknown*, HWND, LONG value, const char*) {
    dragged = value;
    return 0;
  };
  const HooksInPlace<BehaviorServiceHooks, SetBehaviorServiceHooks> inPlace(hooks);
  HWND window = nullptr, tree = nullptr;
  ASSERT_TRUE(OpenTree(&window, &tree));
  ASSERT_EQ(PageText(window, "clicks = 0; focused = 0; menus = 0;"
                             "t.onitemclick = function() { clicks++; };"
                             "t.onfocus = function() { focused++; };"
                             "t.oncontextmenu = function() { menus++; };"
                             "p = t.AddItem(0, 'last', 'parent', '', 20, 'pc', null, 0).Item;"
                             "q = t.AddItem(0, 'last', 'other', '', 20, 'qc', null, 0).Item; return p > 0 && q > 0"),
            L"true");
  PumpUntil([&] { return !GetPropA(tree, "CVYNBEHAVIOR::FILLING"); }, 3000);
  HTREEITEM first = TreeView_GetChild(tree, TreeView_GetRoot(tree));
  ASSERT_TRUE(first);
  RECT text = {};
  ASSERT_TRUE(TreeView_GetItemRect(tree, first, &text, TRUE));
  const LPARAM onLabel = MAKELPARAM((text.left + text.right) / 2, (text.top + text.bottom) / 2);
  SetFocus(window);
  ASSERT_NE(GetFocus(), tree);

  // The control follows the press and takes the release waiting in the queue.
  PostMessageA(tree, WM_LBUTTONUP, 0, onLabel);
  SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, onLabel);
  EXPECT_EQ(GetFocus(), tree) << "a click leaves the keyboard elsewhere";
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return focused") >= 1; }, 3000));
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return clicks") >= 1; }, 3000));
  EXPECT_EQ(EvaluateNumber(window, "return clicks"), 1);
  EXPECT_EQ(PageText(window, "return t.Get('itemselected').Item == p"), L"true");
  // The keyboard moves the selection now the tree has it.
  SendMessageA(tree, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(PageText(window, "return t.Get('itemselected').Item == q"), L"true");

  // A press that leaves the row while held starts a drag of its item.
  PostMessageA(tree, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(text.right + 60, text.bottom + 60));
  SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, onLabel);
  EXPECT_EQ(dragged, EvaluateNumber(window, "return p")) << "no drag started";

  PostMessageA(tree, WM_RBUTTONUP, 0, onLabel);
  SendMessageA(tree, WM_RBUTTONDOWN, MK_RBUTTON, onLabel);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return menus") >= 1; }, 3000));
  EXPECT_EQ(EvaluateNumber(window, "return menus"), 1);
  ClosePage(window);
}

// The running tree under the user's pointer: a link in a label underlines
// under the pointer and opens on the release, which selects the row and
// raises "onitemclick"; a "child:yes" row
// passes the selection to its parent; a click on empty space clears it.
TEST_F(BehaviorWindowPageTest, ThePointerOnTheTreeFollowsLinksAndClicksOnRelease) {
  // A "js:" link's script, as the program's page layer would get it.
  static std::string ran;
  ran.clear();
  TextOutLinkHooks links;
  links.runScript = [](void*, HWND, const char* script) {
    ran = script;
    return 1;
  };
  const HooksInPlace<TextOutLinkHooks, SetTextOutLinkHooks> inPlace(links);
  HWND window = nullptr, tree = nullptr;
  ASSERT_TRUE(OpenTree(&window, &tree));
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  ASSERT_EQ(PageText(window, "clicks = '';"
                             "t.onitemclick = function() { clicks += items(window.event.getAttribute('VYNEventData'))"
                             ".join(',') + ';'; };"
                             "p = t.AddItem(0, 'last', 'parent', 'parent:yes', 20, 'pc', null, 0).Item;"
                             "q = t.AddItem(p, 'last', 'child', 'child:yes', 20, 'qc', null, 0).Item;"
                             "k = t.AddItem(0, 'last', '[link href=\"js:linked = 1\"]ligacao[/link]', '', 20, 'kc',"
                             " null, 0).Item; t.ExpandItem(p); return p > 0 && q > 0 && k > 0"),
            L"true");
  PumpUntil([&] { return !GetPropA(tree, "CVYNBEHAVIOR::FILLING"); }, 3000);
  RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // A point on a row's label, on the screen.
  auto label = [&](const char* item) {
    std::wstring text = PageText(window, std::string("return t.Get('itemrects', ") + item + ").Text");
    long left = 0, top = 0, right = 0, bottom = 0;
    swscanf(text.c_str(), L"%ld, %ld, %ld, %ld", &left, &top, &right, &bottom);
    POINT point = {left + 12, (top + bottom) / 2};
    ClientToScreen(tree, &point);
    return std::to_string(point.x) + " " + std::to_string(point.y);
  };
  const std::string onLink = label("k");
  std::string output = RunPumping("xdotool mousemove --sync " + onLink + "; echo rc=$?");
  HTREEITEM linkItem = nullptr;
  for (HTREEITEM item = TreeView_GetChild(tree, TreeView_GetRoot(tree)); item; item = TreeView_GetNextSibling(tree, item)) {
    VYNTVITEM* record = TreeViewGetItemRecord(item, tree);
    if (record && std::string(record->id.Text()) == "kc") linkItem = item;
  }
  VYNTVITEM* linkRecord = TreeViewGetItemRecord(linkItem, tree);
  ASSERT_TRUE(linkRecord && linkRecord->label) << "the link's label is not laid out";
  auto underlined = [&] {
    for (const TextOutToken& token : linkRecord->label->tokens) {
      if (token.run && token.run->hover) return true;
    }
    return false;
  };
  if (output.find("rc=0") == std::string::npos) {
    ClosePage(window);
    GTEST_SKIP() << "the display does not pass the pointer on (" << output << ")";
  }
  EXPECT_TRUE(PumpUntil(underlined, 3000)) << "the link under the pointer is not marked";

  // The press is the control's (it follows the button until it comes up);
  // the release opens the link and raises "onitemclick", once.
  output = RunPumping("xdotool mousedown 1 sleep 0.2 mouseup 1; echo rc=$?");
  EXPECT_TRUE(PumpUntil([&] { return PageText(window, "return clicks == k + ',kc;'") == L"true"; }, 3000))
      << PageText(window, "return clicks") << " " << output;
  EXPECT_EQ(ran, "linked = 1") << "the link did not open";
  EXPECT_EQ(PageText(window, "return t.Get('itemselected').Item == k"), L"true");

  output = RunPumping("xdotool mousemove --sync " + label("q") + " click 1 sleep 0.3; echo rc=$?");
  EXPECT_TRUE(PumpUntil([&] { return PageText(window, "return clicks.indexOf(q + ',qc;') >= 0") == L"true"; }, 3000))
      << PageText(window, "return clicks");
  EXPECT_EQ(PageText(window, "return t.Get('itemselected').Item == p"), L"true") << "the child kept the selection";

  RECT client = {};
  GetClientRect(tree, &client);
  POINT empty = {client.right / 2, client.bottom - 5};
  ClientToScreen(tree, &empty);
  output = RunPumping("xdotool mousemove --sync " + std::to_string(empty.x) + " " + std::to_string(empty.y) +
                      " click 1 sleep 0.3; echo rc=$?");
  EXPECT_TRUE(PumpUntil([&] { return PageText(window, "return t.Get('itemselected').Success") == L"false"; }, 3000))
      << "a click on empty space left the selection " << output;
  ClosePage(window);
}

// The header behaviour's columns are drawn by the behaviour: face, text and
// the sort mark of the column the page sorts by.
TEST_F(BehaviorWindowPageTest, HeaderBehaviourDrawsItsColumnsAndSortMark) {
  folder_.Write("headers.htm",
                "<html><head><title>Lists</title></head><body>\r\n"
                "<div id=\"l1\" style=\"behavior: url(#default#VYNListView); left: 10px; top: 20px; width: 60px; "
                "height: 50px\"></div>\r\n"
                "<div id=\"d1\" style=\"behavior: url(#default#VYNHeader); left: 10px; top: 100px; width: 220px; "
                "height: 24px\"></div>\r\n"
                "<script type=\"text/javascript\">var l = document.getElementById('l1'), "
                "d = document.getElementById('d1');</script>\r\n"
                "</body></html>\r\n");
  HWND window = OpenPage(folder_.Url("headers.htm"), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), "Lists");
  ASSERT_TRUE(window && WaitPageReady(window));
  ASSERT_TRUE(PumpUntil([&] { return EvaluateText(window, "return typeof d.SetSort") != L"undefined"; }, 5000));
  HWND header = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (header = ControlOf(window, WC_HEADERA)) != nullptr; }, 3000));
  EXPECT_EQ(EvaluateNumber(window, "d.AddColumn(0, 'Name', 100, 7); return d.AddColumn(1, 'Number', 80, 8)"), 0);
  auto pixel = [&](LONG x, LONG y) {
    RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    ScopedWindowDC dc(header);
    return GetPixel(dc.get(), x, y);
  };
  RECT box = {};
  GetClientRect(header, &box);
  const LONG middle = box.bottom / 2;
  const COLORREF face = GetSysColor(COLOR_BTNFACE), text = GetSysColor(COLOR_BTNTEXT);
  EXPECT_EQ(pixel(88, middle), face);
  // The column's text is drawn: some pixel of its start is the text colour.
  bool lettered = false;
  for (LONG x = 6; x < 40 && !lettered; ++x) {
    for (LONG y = 2; y < box.bottom - 2 && !lettered; ++y) lettered = pixel(x, y) == text;
  }
  EXPECT_TRUE(lettered) << "no text in the first column";
  EXPECT_EQ(EvaluateNumber(window, "return d.SetSort(0, 1)"), 0);
  EXPECT_EQ(pixel(88, middle), text) << "the sort mark";
  EXPECT_EQ(pixel(168, middle), face) << "no mark on the other column";
  EXPECT_EQ(EvaluateNumber(window, "return d.SetSort(0, 0)"), 0);
  EXPECT_EQ(pixel(88, middle), face);
  ClosePage(window);
}

// A header class: frame line on layer 1, column colours by state on layer 2
// ("over" under the pointer, "down" while pressed there).
const char kHeaderClass[] =
    "@define #hdr as public\r\n"
    "\tlayer1\r\n\t\ttype: vector\r\n\t\tstate\r\n\t\t\tdefault\r\n\t\t\t\tcolor\r\n"
    "\t\t\t\t\tback: 203040\r\n\t\t\t\t\tline: 8090A0\r\n"
    "\tlayer2\r\n\t\ttype: vector\r\n\t\tstate\r\n"
    "\t\t\tdefault\r\n\t\t\t\tcolor\r\n\t\t\t\t\tfore: E0E0E0\r\n\t\t\t\t\tback: 304860\r\n"
    "\t\t\tover\r\n\t\t\t\tcolor\r\n\t\t\t\t\tfore: 000000\r\n\t\t\t\t\tback: F0C040\r\n"
    "\t\t\tdown\r\n\t\t\t\tcolor\r\n\t\t\t\t\tfore: FFFFFF\r\n\t\t\t\t\tback: C04030\r\n"
    "\tstateset\r\n\t\tdefault\r\n\t\t\tlayer1\r\n";

void PressPrimary(bool down) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &input, sizeof(input));
  PumpUntil([] { return false; }, 100);
}

// A header element with a class draws its columns in the class's colours:
// the column under the pointer in the "over" colours, pressed in the "down"
// ones, and the sort mark in the column's text colour.
TEST_F(BehaviorWindowPageTest, HeaderBehaviourDrawsItsClassSkin) {
  folder_.Write("hdr.hdc", kHeaderClass);
  folder_.Write("skinnedheader.htm",
                "<html><head><title>Lists</title></head><body>\r\n"
                "<div id=\"d1\" style=\"behavior: url(#default#VYNHeader); left: 10px; top: 100px; width: 220px; "
                "height: 24px; -vyn-class: " + folder_.Path("hdr.hdc") + "#hdr\"></div>\r\n"
                "<script type=\"text/javascript\">var d = document.getElementById('d1');</script>\r\n"
                "</body></html>\r\n");
  HWND window = OpenPage(folder_.Url("skinnedheader.htm"), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), "Lists");
  ASSERT_TRUE(window && WaitPageReady(window));
  ASSERT_TRUE(PumpUntil([&] { return EvaluateText(window, "return typeof d.SetSort") != L"undefined"; }, 5000));
  HWND header = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (header = ControlOf(window, WC_HEADERA)) != nullptr; }, 3000));
  EXPECT_EQ(EvaluateNumber(window, "d.AddColumn(0, 'Nome', 100, 7); return d.AddColumn(1, 'Numero', 80, 8)"), 0);
  RECT box = {};
  GetClientRect(header, &box);
  const LONG middle = box.bottom / 2;
  auto pixel = [&](LONG x, LONG y) {
    RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    PumpUntil([] { return false; }, 50);
    ScopedWindowDC dc(header);
    return GetPixel(dc.get(), x, y);
  };
  SetCursorPos(0, 0);
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(pixel(50, 3), RGB(0x30, 0x48, 0x60)) << "the class's column colour";
  EXPECT_EQ(pixel(150, 3), RGB(0x30, 0x48, 0x60));
  EXPECT_EQ(pixel(0, 0), RGB(0x80, 0x90, 0xA0)) << "the class's frame line";
  if (menu_test::HostHasTool("import")) {
    RECT area = box;
    MapWindowPoints(header, nullptr, reinterpret_cast<POINT*>(&area), 2);
    std::string log;
    long difference = -2;
    menu_test::DriveWhile([&] { PumpUntil([] { return false; }, 300); },
                          [&]() -> std::string {
                            difference = menu_test::CompareWithGolden(
                                area, vyncc_testing::TestSourceDir() + "/host/testdata/header-behaviour-skinned.png",
                                &log);
                            return "";
                          });
    EXPECT_GE(difference, 0) << log;
    EXPECT_LE(difference, 40) << "pixels that differ from the golden picture";
  }
  POINT over = {50, middle};
  ClientToScreen(header, &over);
  SetCursorPos(over.x, over.y);
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(pixel(50, 3), RGB(0xF0, 0xC0, 0x40)) << "the column under the pointer";
  EXPECT_EQ(pixel(150, 3), RGB(0x30, 0x48, 0x60)) << "the other column";
  PressPrimary(true);
  EXPECT_EQ(pixel(50, 3), RGB(0xC0, 0x40, 0x30)) << "the pressed column";
  PressPrimary(false);
  SetCursorPos(0, 0);
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(EvaluateNumber(window, "return d.SetSort(0, 1)"), 0);
  EXPECT_EQ(pixel(88, middle), RGB(0xE0, 0xE0, 0xE0)) << "the sort mark in the text colour";
  // A class taken away leaves the system's colours.
  EvaluateText(window, "d.setAttribute('-vyn-class', '#noSuchHeaderClass'); return ''");
  EXPECT_EQ(pixel(50, 3), GetSysColor(COLOR_BTNFACE));
  ClosePage(window);
}

// A tree shows its label ("-vyn-label", else the "vynLabel" attribute) in the
// room its rows leave free, and its tip becomes the element's title. Both
// follow the element's style.
TEST_F(BehaviorWindowPageTest, TreeShowsItsLabelBelowItsRows) {
  folder_.Write("treelabel.htm",
                "<html><head><title>Lists</title></head><body>\r\n"
                "<div id=\"t1\" style=\"behavior: url(#default#VYNTreeView); left: 10px; top: 20px; width: 200px; "
                "height: 150px; -vyn-color-back: #FFFFFF; -vyn-color-fore: #C00000; -vyn-color-item: #336699; "
                "-vyn-label: Nenhum contato; -vyn-tip: Contatos\"></div>\r\n"
                "<script type=\"text/javascript\">var t = document.getElementById('t1');</script>\r\n"
                "</body></html>\r\n");
  HWND window = nullptr, tree = nullptr;
  ASSERT_TRUE(OpenTree(&window, &tree, "treelabel.htm"));
  EXPECT_EQ(EvaluateText(window, "return t.title"), L"Contatos");
  // Pixels of the label's colour inside the area, none outside it.
  auto lettered = [&](const RECT& area) {
    PumpUntil([&] { return !GetPropA(tree, "CVYNBEHAVIOR::FILLING"); }, 3000);
    RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    ScopedWindowDC dc(tree);
    LONG count = 0;
    for (LONG y = area.top; y < area.bottom; ++y) {
      for (LONG x = area.left; x < area.right; ++x) {
        COLORREF c = GetPixel(dc.get(), x, y);
        if (GetRValue(c) > 0x80 && GetGValue(c) < 0x60 && GetBValue(c) < 0x60) ++count;
      }
    }
    return count;
  };
  RECT client = {};
  GetClientRect(tree, &client);
  RECT free = {};
  ASSERT_TRUE(TreeViewLabelArea(tree, &free));
  EXPECT_GT(lettered(free), 0) << "the label in the empty tree";
  if (menu_test::HostHasTool("import")) {
    RECT area = client;
    MapWindowPoints(tree, nullptr, reinterpret_cast<POINT*>(&area), 2);
    std::string log;
    long difference = -2;
    menu_test::DriveWhile([&] { PumpUntil([] { return false; }, 300); },
                          [&]() -> std::string {
                            difference = menu_test::CompareWithGolden(
                                area, vyncc_testing::TestSourceDir() + "/host/testdata/tree-label.png", &log);
                            return "";
                          });
    EXPECT_GE(difference, 0) << log;
    EXPECT_LE(difference, 40) << "pixels that differ from the golden picture";
  }
  // Rows push the label down; their own text is the fore colour too, so
  // only the room below them is counted.
  ASSERT_EQ(PageText(window, "for (var i = 0; i < 3; i++) t.AddItem(0, 'last', '', '', 20, 'c' + i, null, 0);"
                             "return t.Get('count').Count"),
            L"5");
  RECT below = {};
  ASSERT_TRUE(TreeViewLabelArea(tree, &below));
  EXPECT_GE(below.top, free.top + 60);
  EXPECT_GT(lettered(below), 0) << "the label below the rows";
  // Taken away, it is gone; the attribute gives it back.
  EvaluateText(window, "t.setAttribute('-vyn-label', ''); return ''");
  EXPECT_EQ(lettered(below), 0) << "no label";
  EvaluateText(window, "t.setAttribute('vynLabel', 'Vazio'); return ''");
  EXPECT_GT(lettered(below), 0) << "the vynLabel attribute";
  ClosePage(window);
}

// The tree's own child windows are subclassed for the container again after
// a reset, a VYNResetCache and a style change.
TEST_F(BehaviorWindowPageTest, TreeSubclassesItsChildWindowsAgainAfterAReset) {
  HWND window = nullptr, tree = nullptr;
  ASSERT_TRUE(OpenTree(&window, &tree));
  auto child = [&] {
    return CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 40, 16, tree, nullptr, GetModuleHandleA(nullptr), nullptr);
  };
  auto subclassed = [](HWND control) {
    return GetPropA(control, kPropWindowParam) != nullptr &&
           GetWindowLongPtrA(control, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(ChildSubclassProc);
  };
  const struct {
    const char* what;
    const char* script;
  } resets[] = {
      {"Reset", "return t.Reset().Success"},
      {"VYNResetCache", "return t.VYNResetCache() == 0"},
      {"a style change", "t.setAttribute('-vyn-color-item', '#008040'); return true"},
  };
  for (const auto& reset : resets) {
    HWND edit = child();
    ASSERT_TRUE(edit);
    EXPECT_FALSE(subclassed(edit)) << reset.what;
    EXPECT_EQ(PageText(window, reset.script), L"true") << reset.what;
    EXPECT_TRUE(subclassed(edit)) << reset.what;
    DestroyWindow(edit);
  }
  ClosePage(window);
}

// A page that collapses a parent with a reset while the first visible row is
// one of its children: the children go with their removal events and the
// tree scrolls and fills again.
TEST_F(BehaviorWindowPageTest, TreeCollapseWithResetDeletesTheChildren) {
  HWND window = nullptr, tree = nullptr;
  ASSERT_TRUE(OpenTree(&window, &tree));
  ASSERT_EQ(PageText(window, "removed = 0; t.onitemremove = function() { removed++; };"
                             "for (var i = 0; i < 4; i++) t.AddItem(0, 'last', 'row', '', 18, 'r', null, 0);"
                             "p = t.AddItem(0, 'last', 'parent', 'parent:yes', 18, 'p', null, 0).Item;"
                             "for (var i = 0; i < 30; i++) c = t.AddItem(p, 'last', 'child', '', 18, 'c' + i, null, 0).Item;"
                             "t.ExpandItem(p); return t.SetItemFirstVisible(c).Success"),
            L"true");
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(PageText(window, "return t.CollapseItem(p, 'collapsereset').Success"), L"true");
  EXPECT_EQ(PageText(window, "return t.Get('itemcount', p, false).Count"), L"0");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return removed") == 30; }, 3000))
      << EvaluateNumber(window, "return removed");
  for (int i = 0; i < 3; ++i) {
    SendMessageA(tree, WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessageA(tree, WM_VSCROLL, SB_LINEUP, 0);
    RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    PumpUntil([] { return false; }, 20);
  }
  EXPECT_EQ(PageText(window, "return t.Get('itemfirstvisible').Item > 0"), L"true");
  EXPECT_EQ(PageText(window, "c = t.AddItem(p, 'last', 'again', '', 18, 'a', null, 0).Item;"
                             "return t.ExpandItem(p).Success && t.Get('itemcount', p, false).Count == 1"),
            L"true");
  ClosePage(window);
}

// Speed of filling, sorting (the list through a page function) and
// scrolling 10,000 items; prints items per second.
TEST_F(BehaviorWindowPageTest, DISABLED_BenchmarkTenThousandItems) {
  HWND window = Open();
  ASSERT_TRUE(window);
  HWND list = ControlOf(window, WC_LISTVIEWA);
  ASSERT_TRUE(list);
  using Clock = std::chrono::steady_clock;
  auto rate = [](int items, Clock::time_point start) {
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return seconds > 0 ? items / seconds : 0.0;
  };
  auto start = Clock::now();
  ASSERT_EQ(Fill(window, 10000), L"ok");
  std::printf("fill (list and tree): %.0f items/s\n", rate(10000, start));
  start = Clock::now();
  EvaluateText(window, "window.byHandle = function(x, y) { var v = pair(x, y);"
                       " return v[v.length - 2] - v[v.length - 1]; }; l.SortItems('byHandle'); return ''");
  std::printf("list sort by page function: %.0f items/s\n", rate(10000, start));
  start = Clock::now();
  EvaluateText(window, "t.AutoSort(0, false, false); return ''");
  std::printf("tree sort by text: %.0f items/s\n", rate(10000, start));
  start = Clock::now();
  for (int i = 0; i < 10000; i += 50) {
    SendMessageA(list, LVM_ENSUREVISIBLE, i, FALSE);
    UpdateWindow(list);
  }
  std::printf("list scroll: %.0f items/s\n", rate(10000, start));
  ClosePage(window);
}
