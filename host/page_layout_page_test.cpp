// Pages laid out and drawn by the page engine of our own: pixels read back
// from the view at landmarks the layout gives (not whole pictures), the
// element tree scripts change, and the page's load and unload events.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <cstdio>
#include <string>

#include "host/behavior_page_test_support.h"
#include "host/page_host.h"
#include "host/page_host_test_support.h"
#include "host/stand_in/stand_in_engine.h"
#include "runtime/scoped_handle.h"

namespace {

const char kBoxesPage[] =
    "<html><head><title>Boxes</title><style>\r\n"
    "body { margin: 0; font-family: Arial; }\r\n"
    "#a { height: 40px; background: #ff0000; }\r\n"
    "#hidden { display: none; height: 20px; background: #ff00ff; }\r\n"
    "#b { height: 30px; width: 100px; float: left; background: #00ff00; }\r\n"
    "#after { margin-left: 110px; height: 30px; background-color: rgb(128, 0, 128); }\r\n"
    "td { width: 60px; height: 20px; background: #ffff00; padding: 0; font-size: 20px; }\r\n"
    ".cyan { background: #00ffff; }\r\n"
    "#c { position: absolute; left: 300px; top: 100px; width: 50px; height: 50px; background: #0000ff;\r\n"
    "     border: 5px solid #000000; }\r\n"
    "#text { font-size: 24px; color: #000000; width: 200px; }\r\n"
    "ul { margin: 0; padding-left: 30px; color: #0000ff; font-size: 20px; }\r\n"
    "</style></head><body>\r\n"
    "<div id=\"a\"></div><div id=\"hidden\"></div><div id=\"b\"></div><div id=\"after\"></div>\r\n"
    "<table id=\"t\" cellspacing=\"0\" cellpadding=\"0\"><tr><td id=\"td1\">&nbsp;</td><td id=\"td2\" class=\"cyan\">"
    "&nbsp;</td></tr></table>\r\n"
    "<div id=\"text\">Ol\xC3\xA1, mundo</div>\r\n"
    "<ul id=\"list\"><li id=\"item\">um</li></ul>\r\n"
    "<div id=\"c\"></div>\r\n"
    "<script>var order = []; order.push('script:' + document.readyState);</script>\r\n"
    "</body></html>\r\n";

bool Near(COLORREF color, COLORREF expected) {
  return abs(GetRValue(color) - GetRValue(expected)) < 16 && abs(GetGValue(color) - GetGValue(expected)) < 16 &&
         abs(GetBValue(color) - GetBValue(expected)) < 16;
}

class PageLayoutPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    folder_.Write("boxes.htm", kBoxesPage);
  }
  void TearDown() override { OleUninitialize(); }

  HWND Open(const std::string& name) {
    HWND window = OpenPage(folder_.Url(name), WB_ALLOWSVYN | WB_VISIBLE);
    if (!window || !WaitPageReady(window)) return nullptr;
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 520, 400, SWP_NOMOVE);
    view_ = FindIEServerWindow(window);
    if (view_) UpdateWindow(view_);
    return window;
  }
  // An element's box in the view, from the layout.
  RECT Box(HWND window, const std::string& id) {
    const std::string rect = "return document.getElementById('" + id + "').getBoundingClientRect().";
    return {EvaluateNumber(window, rect + "left"), EvaluateNumber(window, rect + "top"),
            EvaluateNumber(window, rect + "right"), EvaluateNumber(window, rect + "bottom")};
  }
  POINT Centre(HWND window, const std::string& id) {
    RECT box = Box(window, id);
    return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  }
  COLORREF PixelAt(POINT point) { return ViewPixel(view_, point.x, point.y); }
  // True when some pixel of the element's box is dark (text drawn there).
  bool HasDarkPixel(HWND window, const std::string& id) {
    RECT box = Box(window, id);
    UpdateWindow(view_);
    ScopedWindowDC dc(view_);
    for (LONG y = box.top; y < box.bottom; ++y) {
      for (LONG x = box.left; x < box.right; ++x) {
        COLORREF color = GetPixel(dc.get(), x, y);
        if (GetRValue(color) < 90 && GetGValue(color) < 90 && GetBValue(color) < 90) return true;
      }
    }
    return false;
  }

  PageFolder folder_;
  HWND view_ = nullptr;
};

TEST_F(PageLayoutPageTest, BlocksFloatsTablesAndPositionedBoxesArePaintedWhereTheLayoutPutsThem) {
  HWND window = Open("boxes.htm");
  ASSERT_TRUE(window);
  ASSERT_TRUE(view_);
  // Block flow: a display:none element takes no room.
  EXPECT_EQ(EvaluateNumber(window, "return document.getElementById('a').offsetTop"), 0);
  EXPECT_EQ(EvaluateNumber(window, "return document.getElementById('b').offsetTop"), 40);
  EXPECT_TRUE(Near(PixelAt({10, 10}), RGB(255, 0, 0)));
  EXPECT_TRUE(Near(PixelAt(Centre(window, "b")), RGB(0, 255, 0)));
  // A float with the next block's content beside it.
  EXPECT_TRUE(Near(PixelAt({200, 55}), RGB(128, 0, 128)));
  // Table cells side by side, each with its own background.
  POINT first = Centre(window, "td1");
  POINT second = Centre(window, "td2");
  EXPECT_EQ(first.y, second.y);
  EXPECT_GT(second.x, first.x);
  EXPECT_TRUE(Near(PixelAt(first), RGB(255, 255, 0)));
  EXPECT_TRUE(Near(PixelAt(second), RGB(0, 255, 255)));
  // Absolute positioning, border and background.
  EXPECT_EQ(EvaluateNumber(window, "return document.getElementById('c').offsetLeft"), 300);
  EXPECT_TRUE(Near(PixelAt({300 + 2, 100 + 2}), RGB(0, 0, 0)));
  EXPECT_TRUE(Near(PixelAt({300 + 30, 100 + 30}), RGB(0, 0, 255)));
  // UTF-8 text and a list marker are drawn.
  EXPECT_EQ(EvaluateText(window, "return document.getElementById('text').innerText"), L"Ol\u00e1, mundo");
  EXPECT_TRUE(HasDarkPixel(window, "text"));
  const RECT item = Box(window, "item");
  bool marker = false;
  for (LONG x = 0; x < 30 && !marker; ++x) {
    for (LONG y = item.top; y < item.bottom && !marker; ++y) marker = Near(PixelAt({x, y}), RGB(0, 0, 255));
  }
  EXPECT_TRUE(marker) << "the list item's bullet";
  ClosePage(window);
}

TEST_F(PageLayoutPageTest, ScriptChangesToTheTreeAreLaidOutAndPainted) {
  HWND window = Open("boxes.htm");
  ASSERT_TRUE(window);
  // style.*: a colour and display.
  Evaluate(window, "document.getElementById('a').style.backgroundColor = '#0000ff'");
  EXPECT_TRUE(Near(PixelAt({10, 10}), RGB(0, 0, 255)));
  Evaluate(window, "document.getElementById('a').style.display = 'none'");
  EXPECT_EQ(EvaluateNumber(window, "return document.getElementById('b').offsetTop"), 0);
  EXPECT_TRUE(Near(PixelAt({10, 10}), RGB(0, 255, 0)));
  // className picks another rule; setAttribute changes the tree.
  Evaluate(window, "document.getElementById('td1').className = 'cyan'");
  EXPECT_TRUE(Near(PixelAt(Centre(window, "td1")), RGB(0, 255, 255)));
  Evaluate(window, "document.getElementById('hidden').setAttribute('style', 'display: block')");
  EXPECT_EQ(EvaluateNumber(window, "return document.getElementById('hidden').offsetHeight"), 20);
  // innerHTML makes elements that getElementById finds; createElement,
  // appendChild and removeChild move them.
  Evaluate(window,
           "document.getElementById('text').innerHTML = '<span id=\"inner\">novo</span> <b>texto</b>';"
           "var box = document.createElement('div'); box.id = 'made'; box.style.height = '25px';"
           "box.style.background = '#ff8000'; document.body.appendChild(box);");
  EXPECT_EQ(EvaluateText(window, "return document.getElementById('inner').innerText"), L"novo");
  EXPECT_EQ(EvaluateText(window, "return document.getElementById('text').innerText"), L"novo texto");
  EXPECT_EQ(EvaluateNumber(window, "return document.getElementById('made').offsetHeight"), 25);
  EXPECT_TRUE(Near(PixelAt(Centre(window, "made")), RGB(255, 128, 0)));
  EXPECT_EQ(EvaluateText(window,
                         "var made = document.getElementById('made'); document.body.removeChild(made);"
                         "return String(document.getElementById('made'))"),
            L"null");
  // Values of form fields.
  Evaluate(window,
           "document.body.innerHTML += '<input id=\"field\" value=\"5551234\"><select id=\"choice\">"
           "<option>a</option><option value=\"B\" selected>b</option></select>'");
  EXPECT_EQ(EvaluateText(window, "return document.getElementById('field').value"), L"5551234");
  EXPECT_EQ(EvaluateText(window, "var c = document.getElementById('choice'); return c.selectedIndex + c.value"),
            L"1B");
  ClosePage(window);
}

// A script change that widens a table's column: the view paints the
// columns beside it moved over (laid out without litehtml's layout of the
// whole page), where a page loaded with that content has them.
TEST_F(PageLayoutPageTest, AScriptChangeThatWidensAColumnMovesTheColumnsBesideIt) {
  auto table = [](const std::string& first) {
    std::string page =
        "<html><head><style>body { margin: 0; font-family: Arial; font-size: 16px; } td { background: #ffff00; }"
        " td.next { background: #00ffff; }</style></head><body><p>tabela</p><table id=\"t\">";
    for (int row = 0; row < 30; ++row) {
      const std::string n = std::to_string(row);
      page += "<tr><td id=\"a" + n + "\">" + (row == 3 ? first : n) + "</td><td class=\"next\" id=\"b" + n +
              "\">linha " + n + "</td><td>" + std::to_string(row * 7) + "</td></tr>";
    }
    return page + "</table><p>depois</p></body></html>";
  };
  const std::string wide = "uma celula muito mais larga";
  folder_.Write("table.htm", table("3"));
  folder_.Write("widened.htm", table(wide));
  HWND window = Open("widened.htm");
  ASSERT_TRUE(window);
  const RECT expected = Box(window, "b10");
  ClosePage(window);

  window = Open("table.htm");
  ASSERT_TRUE(window);
  const RECT before = Box(window, "b10");
  UpdateWindow(view_);
  Evaluate(window, "document.getElementById('a3').innerText = '" + wide + "'");
  UpdateWindow(view_);
  const StandInPaintFigures paint = StandInLastPaintFigures();
  EXPECT_STREQ(paint.path, "in place, columns");
  const RECT after = Box(window, "b10");
  EXPECT_GT(after.left, before.left + 40);
  EXPECT_EQ(expected.left, after.left);
  EXPECT_EQ(expected.top, after.top);
  EXPECT_EQ(expected.right, after.right);
  EXPECT_EQ(expected.bottom, after.bottom);
  // Where the second column began, the first one's background now; the
  // second column's in its new place.
  EXPECT_TRUE(Near(PixelAt({before.left + 2, (before.top + before.bottom) / 2}), RGB(255, 255, 0)));
  EXPECT_TRUE(Near(PixelAt({after.right - 2, (after.top + after.bottom) / 2}), RGB(0, 255, 255)));
  ClosePage(window);
}

// Inline elements answer the boxes of their parts on the lines: offsetLeft
// and offsetTop of the first part, the size and getBoundingClientRect of
// them all.
TEST_F(PageLayoutPageTest, InlineElementsHaveTheBoxesOfTheirLineParts) {
  folder_.Write("inline.htm",
                "<html><body style=\"margin: 0; font-family: Arial; font-size: 16px\">"
                "<div style=\"width: 200px; color: #000000\">abc <span id=\"s\">um texto que passa para a linha "
                "de baixo e mais uma</span> fim <a id=\"l\" href=\"#x\" style=\"color: #000000\">liga</a> "
                "<b id=\"b\">negrito</b></div>"
                "<div id=\"after\" style=\"height: 10px\"></div></body></html>");
  HWND window = Open("inline.htm");
  ASSERT_TRUE(window);
  const std::string span = "var s = document.getElementById('s'); ";
  const LONG line = EvaluateNumber(window, "return document.getElementById('b').offsetHeight");
  EXPECT_GT(line, 10);
  EXPECT_GT(EvaluateNumber(window, span + "return s.offsetLeft"), 10);
  EXPECT_EQ(EvaluateNumber(window, span + "return s.offsetTop"), 0);
  EXPECT_GE(EvaluateNumber(window, span + "return s.offsetHeight"), 2 * line);
  EXPECT_GT(EvaluateNumber(window, span + "return s.offsetWidth"), 150);
  EXPECT_LE(EvaluateNumber(window, span + "return s.offsetWidth"), 200);
  EXPECT_EQ(EvaluateText(window, span +
                                     "var r = s.getBoundingClientRect(); return [r.left, r.top, r.right - r.left, "
                                     "r.width, r.bottom - r.top, r.height].join(' ')"),
            std::wstring(L"0 0 ") + std::to_wstring(EvaluateNumber(window, span + "return s.offsetWidth")) + L" " +
                std::to_wstring(EvaluateNumber(window, span + "return s.offsetWidth")) + L" " +
                std::to_wstring(EvaluateNumber(window, span + "return s.offsetHeight")) + L" " +
                std::to_wstring(EvaluateNumber(window, span + "return s.offsetHeight")));
  // The link and the bold word sit after the span, inside the block, and
  // their text is drawn inside their boxes.
  const RECT link = Box(window, "l");
  const RECT after = Box(window, "after");
  EXPECT_GT(link.right - link.left, 10);
  EXPECT_LE(link.bottom, after.top);
  EXPECT_TRUE(HasDarkPixel(window, "l"));
  EXPECT_TRUE(HasDarkPixel(window, "b"));
  // A change of its text lays the span out again.
  Evaluate(window, "document.getElementById('s').innerText = 'curto'");
  EXPECT_EQ(EvaluateNumber(window, span + "return s.offsetHeight"), line);
  ClosePage(window);
}

// The font shorthand keeps the blanks of its family, quoted or not, from a
// style sheet, a linked sheet, a style attribute and script: the system
// control of each field gets the font the layout computed. (None of the
// first families is installed under Wine here, and their lists name no
// generic family, so each keeps its first family as written, but for the
// list that names an installed one after it.)
TEST_F(PageLayoutPageTest, TheFontShorthandKeepsTheBlanksOfItsFamily) {
  folder_.Write("fonts.css", "#linked { font: 13px 'Palatino Linotype' }");
  folder_.Write("fonts.htm",
                "<html><head><link rel=\"stylesheet\" href=\"fonts.css\"><style>\r\n"
                "#sheet { font: italic bold 14px/18px \"Lucida Console\", 'Lucida Sans Typewriter'; }\r\n"
                "#bare { font: 15px Times New Roman }\r\n"
                "#plain { font: 16px Arial }\r\n"
                "#strong { font: 17px 'Comic Sans MS' !important }\r\n"
                "#strong { font-family: Arial }\r\n"
                "#fallback { font: 13px 'No Such Face', DejaVu Serif, serif }\r\n"
                "</style></head><body>"
                "<input id=\"attribute\" style=\"font: 12px 'Courier New'\"><input id=\"sheet\"><input id=\"bare\">"
                "<input id=\"plain\"><input id=\"strong\"><input id=\"linked\"><input id=\"script\"><input id=\"fallback\">"
                "</body></html>");
  HWND window = Open("fonts.htm");
  ASSERT_TRUE(window);
  Evaluate(window, "document.getElementById('script').style.font = \"bold 11px 'Trebuchet MS'\"");
  UpdateWindow(view_);
  struct Case {
    const char* id;
    const wchar_t* face;
    LONG pixels;
    bool italic;
    LONG weight;
  } cases[] = {
      {"attribute", L"Courier New", 12, false, FW_NORMAL}, {"sheet", L"Lucida Console", 14, true, FW_BOLD},
      {"bare", L"Times New Roman", 15, false, FW_NORMAL},   {"plain", L"Arial", 16, false, FW_NORMAL},
      {"strong", L"Comic Sans MS", 17, false, FW_NORMAL},   {"linked", L"Palatino Linotype", 13, false, FW_NORMAL},
      {"script", L"Trebuchet MS", 11, false, FW_BOLD},
      // The first family of the list that the system has.
      {"fallback", L"DejaVu Serif", 13, false, FW_NORMAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const POINT centre = Centre(window, c.id);
    HWND field = ChildWindowFromPointEx(view_, centre, CWP_SKIPINVISIBLE);
    ASSERT_NE(field, view_);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(field, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW computed = {};
    ASSERT_EQ(static_cast<int>(sizeof(computed)), GetObjectW(font, sizeof(computed), &computed));
    EXPECT_STREQ(c.face, computed.lfFaceName);
    EXPECT_EQ(-c.pixels, computed.lfHeight);
    EXPECT_EQ(c.italic, computed.lfItalic != 0);
    EXPECT_EQ(c.weight, computed.lfWeight);
  }
  ClosePage(window);
}

TEST_F(PageLayoutPageTest, OnloadRunsAfterTheScriptsAndACancelledOneDoesNot) {
  struct Case {
    const char* name;
    const char* body;
    const char* script;
    const wchar_t* expected;
    const char* head = "";
  } cases[] = {
      {"attribute", "<body onload=\"order.push('body:' + document.readyState)\">",
       "window.attachEvent('onload', function () { order.push('attached'); });", L"script:loading,body:complete,attached"},
      {"window", "<body onload=\"order.push('body')\">", "window.onload = function () { order.push('window'); };",
       L"script:loading,window"},
      {"cancelled", "<body onload=\"order.push('body')\">", "document.body.onload = null;", L"script:loading"},
      {"property", "<body>", "document.body.onload = function () { order.push('property:' + window.event.type); };",
       L"script:loading,property:load"},
      // The body's attribute, read after a script before it, takes the
      // window's handler from it.
      {"attribute after a head script", "<body onload=\"order.push('body')\">", "", L"head:null,script:loading,body",
       "<script>var order = []; order.push('head:' + window.onload);"
       " window.onload = function () { order.push('head script'); };</script>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(c.name) + ".htm";
    folder_.Write(name, std::string("<html><head><title>Load</title>") + c.head + "</head>" + c.body +
                            "<script>if (!window.order) order = []; order.push('script:' + document.readyState);" +
                            c.script +
                            "</script></body></html>");
    HWND window = Open(name);
    ASSERT_TRUE(window);
    EXPECT_EQ(EvaluateText(window, "return order.join(',')"), c.expected);
    EXPECT_EQ(EvaluateText(window, "return document.readyState"), L"complete");
    ClosePage(window);
  }
}

const char kFormPage[] =
    "<html><head><title>Form</title></head><body style=\"margin: 0\">\r\n"
    "<div id=\"outer\" onclick=\"log.push('outer:' + window.event.srcElement.id)\">"
    "<div id=\"inner\" style=\"height: 30px; background: #cccccc\" onclick=\"log.push('inner')\">x</div></div>\r\n"
    "<form id=\"f\" action=\"next.htm\" method=\"get\" onsubmit=\"log.push('submit:' + document.getElementById('num').value); return false\">\r\n"
    "<input id=\"num\" name=\"num\" value=\"12\"><br>\r\n"
    "<input id=\"check\" type=\"checkbox\" name=\"c\" onclick=\"log.push('check:' + this.checked)\"><br>\r\n"
    "<select id=\"sel\" name=\"s\" onchange=\"log.push('sel:' + this.value)\"><option>a</option>"
    "<option>b</option></select><br>\r\n"
    "<input id=\"go\" type=\"submit\" value=\"Go\" onclick=\"log.push('go'); return false\">\r\n"
    "</form>\r\n"
    "<a id=\"link\" href=\"next.htm\" style=\"font-size: 20px\">next</a>\r\n"
    "<script>var log = [];</script></body></html>\r\n";

TEST_F(PageLayoutPageTest, MouseEventsBubbleFormFieldsAreSystemControlsAndSubmit) {
  folder_.Write("form.htm", kFormPage);
  folder_.Write("next.htm", "<html><body>next</body></html>");
  HWND window = Open("form.htm");
  ASSERT_TRUE(window);
  // A click bubbles from the element under the pointer to its ancestors;
  // cancelBubble stops it.
  POINT inner = Centre(window, "inner");
  ClickView(view_, inner.x, inner.y);
  EXPECT_EQ(EvaluateText(window, "return log.join(',')"), L"inner,outer:inner");
  Evaluate(window,
           "log = []; document.getElementById('inner').onclick = function () { log.push('set:' + this.id);"
           " window.event.cancelBubble = true; }");
  ClickView(view_, inner.x, inner.y);
  EXPECT_EQ(EvaluateText(window, "return log.join(',')"), L"set:inner");

  // Each field is a system control over its layout box.
  auto control = [&](const char* id) {
    POINT centre = Centre(window, id);
    return ChildWindowFromPointEx(view_, centre, CWP_SKIPINVISIBLE);
  };
  HWND edit = control("num");
  ASSERT_NE(edit, view_);
  char name[32] = {};
  GetClassNameA(edit, name, sizeof(name));
  EXPECT_STREQ(name, "Edit");
  char text[64] = {};
  GetWindowTextA(edit, text, sizeof(text));
  EXPECT_STREQ(text, "12");
  SetWindowTextA(edit, "5551234");
  EXPECT_EQ(EvaluateText(window, "return document.getElementById('num').value"), L"5551234");
  Evaluate(window, "document.getElementById('num').value = '99'; document.getElementById('num').disabled = true");
  UpdateWindow(view_);
  GetWindowTextA(edit, text, sizeof(text));
  EXPECT_STREQ(text, "99");
  EXPECT_FALSE(IsWindowEnabled(edit));
  Evaluate(window, "document.getElementById('num').disabled = false");
  UpdateWindow(view_);
  EXPECT_TRUE(IsWindowEnabled(edit));

  Evaluate(window, "log = []");
  HWND check = control("check");
  ASSERT_NE(check, view_);
  SendMessageA(check, BM_CLICK, 0, 0);
  UpdateWindow(view_);
  EXPECT_EQ(EvaluateText(window, "return log.join(',')"), L"check:true");
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  // A handler that cancels the click leaves the box as it was.
  Evaluate(window, "document.getElementById('check').onclick = function () { log.push('no'); return false; }");
  SendMessageA(check, BM_CLICK, 0, 0);
  UpdateWindow(view_);
  EXPECT_EQ(EvaluateText(window, "var r = log.pop() + ':' + document.getElementById('check').checked;"
                                 " document.getElementById('check').onclick = null; return r"),
            L"no:true");
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  HWND select = control("sel");
  ASSERT_NE(select, view_);
  EXPECT_EQ(SendMessageA(select, CB_GETCOUNT, 0, 0), 2);
  SendMessageA(select, CB_SETCURSEL, 1, 0);
  SendMessageA(view_, WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), reinterpret_cast<LPARAM>(select));
  EXPECT_EQ(EvaluateText(window, "return log.join(',') + '|' + document.getElementById('sel').selectedIndex"),
            L"check:true,sel:b|1");
  // A handler that returns false keeps the submit button from submitting.
  SendMessageA(control("go"), BM_CLICK, 0, 0);
  EXPECT_EQ(EvaluateText(window, "return log.join(',')"), L"check:true,sel:b,go");

  // Enter in the field submits the form through its onsubmit (which keeps
  // the page here by returning false).
  SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(EvaluateText(window, "return log.join(',')"), L"check:true,sel:b,go,submit:99");
  ClosePage(window);
}

// A button the page styles is drawn in the page's colours and shape, its
// caption centred on it, and stays a button: BM_CLICK runs its handler.
TEST_F(PageLayoutPageTest, AButtonThePageStylesIsDrawnInItsColours) {
  folder_.Write("styled.htm",
                "<html><head><style>body { margin: 10px; background: #ffffff; }\n"
                ".go { background: #2e7d32; color: #ffffff; width: 100px; height: 40px; border: 1px solid #1b5e20;"
                " border-radius: 8px; font-size: 16px; }</style></head><body>"
                "<button id=\"go\" class=\"go\" onclick=\"window.pressed = (window.pressed || 0) + 1\">"
                "Ligar</button> <input id=\"plain\" type=\"button\" value=\"Plain\"></body></html>");
  HWND window = Open("styled.htm");
  ASSERT_TRUE(window);
  POINT centre = Centre(window, "go");
  HWND button = ChildWindowFromPointEx(view_, centre, CWP_SKIPINVISIBLE);
  ASSERT_NE(button, view_);
  EXPECT_EQ(GetWindowLongPtrA(button, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  HWND plain = ChildWindowFromPointEx(view_, Centre(window, "plain"), CWP_SKIPINVISIBLE);
  ASSERT_NE(plain, view_);
  EXPECT_EQ(GetWindowLongPtrA(plain, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  // The button's own picture: the page's green inside, white behind its
  // rounded corner, white letters in its middle.
  RECT client = {};
  GetClientRect(button, &client);
  ASSERT_EQ(client.right, 100);
  ASSERT_EQ(client.bottom, 40);
  ScopedGdiObject bitmap;
  {
    ScopedWindowDC screen(nullptr);
    bitmap.reset(CreateCompatibleBitmap(screen.get(), client.right, client.bottom));
  }
  ScopedBitmapDC picture(nullptr, bitmap.get());
  HDC dc = picture.get();
  SendMessageA(button, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  EXPECT_TRUE(Near(GetPixel(dc, 10, 5), RGB(0x2e, 0x7d, 0x32)));
  EXPECT_TRUE(Near(GetPixel(dc, 0, 0), RGB(255, 255, 255)));
  bool letters = false;
  for (int y = 12; y < 28 && !letters; ++y) {
    for (int x = 30; x < 70 && !letters; ++x) letters = Near(GetPixel(dc, x, y), RGB(255, 255, 255));
  }
  EXPECT_TRUE(letters);
  SendMessageA(button, BM_CLICK, 0, 0);
  EXPECT_EQ(EvaluateNumber(window, "return window.pressed"), 1);
  ClosePage(window);
}

// The display's own pointer and keyboard (xdotool under Xvfb): a click
// puts the caret in the field, typing fills it, a click on the button runs
// its handler with the typed value.
TEST_F(PageLayoutPageTest, XdotoolTypesIntoAFieldAndClicksAButton) {
  folder_.Write("dial.htm",
                "<html><body style=\"margin: 10px\"><input id=\"number\"> "
                "<button id=\"call\" onclick=\"dialled = document.getElementById('number').value\">Ligar</button>"
                "<script>var dialled = '';</script></body></html>");
  HWND window = Open("dial.htm");
  ASSERT_TRUE(window);
  SetForegroundWindow(window);
  PumpUntil([] { return false; }, 200);
  POINT origin = {0, 0};
  ClientToScreen(view_, &origin);
  POINT field = Centre(window, "number");
  POINT button = Centre(window, "call");
  char command[512];
  std::snprintf(command, sizeof(command),
                "xdotool mousemove --sync %ld %ld click 1 sleep 0.3 type --delay 60 5551234; echo rc=$?",
                static_cast<long>(origin.x + field.x), static_cast<long>(origin.y + field.y));
  std::string output = RunPumping(command);
  if (!PumpUntil([&] { return EvaluateText(window, "return document.getElementById('number').value") == L"5551234"; },
                 5000)) {
    ClosePage(window);
    GTEST_SKIP() << "the display does not pass the pointer and keys on (" << output << ")";
  }
  std::snprintf(command, sizeof(command), "xdotool mousemove --sync %ld %ld click 1; echo rc=$?",
                static_cast<long>(origin.x + button.x), static_cast<long>(origin.y + button.y));
  RunPumping(command);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return dialled") == L"5551234"; }, 5000));
  ClosePage(window);
}

TEST_F(PageLayoutPageTest, ALinkNavigatesOnClick) {
  folder_.Write("form.htm", kFormPage);
  folder_.Write("next.htm", "<html><body>next</body></html>");
  HWND window = Open("form.htm");
  ASSERT_TRUE(window);
  POINT link = Centre(window, "link");
  ClickView(view_, link.x, link.y);
  EXPECT_TRUE(PumpUntil(
      [&] { return EvaluateText(window, "return document.URL").find(L"next.htm") != std::wstring::npos; },
      5000));
  ClosePage(window);
}

TEST_F(PageLayoutPageTest, ATallPageScrollsByBarWheelAndKeys) {
  folder_.Write("tall.htm",
                "<html><body style=\"margin: 0\"><div id=\"top\" style=\"height: 1000px; background: #ff0000\">"
                "</div><div id=\"end\" style=\"height: 200px; background: #0000ff\"></div>"
                "<script>var scrolled = 0; window.attachEvent('onscroll', function () { scrolled++; });</script>"
                "</body></html>");
  HWND window = Open("tall.htm");
  ASSERT_TRUE(window);
  EXPECT_TRUE(GetWindowLongPtrA(view_, GWL_STYLE) & WS_VSCROLL);
  RECT client = {};
  GetClientRect(view_, &client);
  EXPECT_TRUE(Near(PixelAt({10, client.bottom - 5}), RGB(255, 0, 0)));
  SendMessageA(view_, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
  UpdateWindow(view_);
  EXPECT_TRUE(Near(PixelAt({10, client.bottom - 5}), RGB(0, 0, 255)));
  EXPECT_GE(EvaluateNumber(window, "return scrolled"), 1);
  SendMessageA(view_, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA * 20), 0);
  UpdateWindow(view_);
  EXPECT_TRUE(Near(PixelAt({10, 5}), RGB(255, 0, 0)));
  SendMessageA(view_, WM_KEYDOWN, VK_END, 0);
  UpdateWindow(view_);
  EXPECT_TRUE(Near(PixelAt({10, client.bottom - 5}), RGB(0, 0, 255)));
  ClosePage(window);
}

// The wheel over a box whose content overflows it scrolls the box (the
// fields in it follow, those scrolled out of it are clipped away), until it
// can go no further: then the page scrolls. Away from the box, the page.
// After a click in the box, the keys scroll it the same way.
TEST_F(PageLayoutPageTest, TheWheelAndKeysScrollTheBoxUnderThePointerThenThePage) {
  folder_.Write("box.htm",
                "<html><body style=\"margin: 0\"><div id=\"box\" style=\"width: 200px; height: 100px; overflow: auto\">"
                "<input id=\"f1\" style=\"display: block; height: 20px\"><div style=\"height: 150px\"></div>"
                "<input id=\"f2\" style=\"display: block; height: 20px\"><div style=\"height: 200px\"></div></div>"
                "<div style=\"height: 2000px\"></div>"
                "<script>var scrolls = 0; document.getElementById('box').onscroll = function () { scrolls++; };"
                "</script></body></html>");
  HWND window = Open("box.htm");
  ASSERT_TRUE(window);
  auto wheel = [&](int x, int y, int notches) {
    POINT at = {x, y};
    ClientToScreen(view_, &at);
    SendMessageA(view_, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA * notches), MAKELPARAM(at.x, at.y));
    UpdateWindow(view_);
  };
  auto number = [&](const char* expression) { return EvaluateNumber(window, std::string("return ") + expression); };
  // The fields' windows by their place in the view, top first.
  auto fields = [&] {
    std::vector<std::pair<RECT, HWND>> found;
    for (HWND child = FindWindowExA(view_, nullptr, "Edit", nullptr); child;
         child = FindWindowExA(view_, child, "Edit", nullptr)) {
      RECT rect = {};
      GetWindowRect(child, &rect);
      MapWindowPoints(nullptr, view_, reinterpret_cast<POINT*>(&rect), 2);
      found.emplace_back(rect, child);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first.top < b.first.top; });
    return found;
  };
  auto shows = [](HWND control) {
    ScopedGdiObject region(CreateRectRgn(0, 0, 0, 0));
    return GetWindowRgn(control, static_cast<HRGN>(region.get())) != NULLREGION;
  };
  auto before = fields();
  ASSERT_EQ(2u, before.size());
  const LONG limit = number("document.getElementById('box').scrollHeight - document.getElementById('box').clientHeight");
  ASSERT_GT(limit, 240);
  wheel(100, 50, 1);
  EXPECT_EQ(120, number("document.getElementById('box').scrollTop"));
  EXPECT_EQ(0, number("document.body.scrollTop"));
  EXPECT_EQ(1, number("scrolls"));
  auto after = fields();
  ASSERT_EQ(2u, after.size());
  EXPECT_EQ(before[0].second, after[0].second) << "the same controls, moved";
  EXPECT_EQ(before[0].first.top - 120, after[0].first.top);
  EXPECT_EQ(before[1].first.top - 120, after[1].first.top);
  EXPECT_FALSE(shows(after[0].second)) << "scrolled out of the box";
  EXPECT_TRUE(shows(after[1].second));
  // To the box's end, then the page.
  wheel(100, 50, 20);
  EXPECT_EQ(limit, number("document.getElementById('box').scrollTop"));
  EXPECT_EQ(0, number("document.body.scrollTop"));
  wheel(100, 50, 1);
  EXPECT_EQ(120, number("document.body.scrollTop"));
  // Away from the box the page scrolls, the box stays.
  wheel(300, 50, -1);
  EXPECT_EQ(0, number("document.body.scrollTop"));
  EXPECT_EQ(limit, number("document.getElementById('box').scrollTop"));
  // Script scrolls it back: the fields follow again.
  Evaluate(window, "document.getElementById('box').scrollTop = 0");
  UpdateWindow(view_);
  after = fields();
  ASSERT_EQ(2u, after.size());
  EXPECT_EQ(before[0].first.top, after[0].first.top);
  EXPECT_TRUE(shows(after[0].second));
  // The keys, after a click in the box (not on its field).
  ClickView(view_, 150, 60);
  auto key = [&](WPARAM which) {
    SendMessageA(view_, WM_KEYDOWN, which, 0);
    UpdateWindow(view_);
  };
  key(VK_DOWN);
  EXPECT_EQ(40, number("document.getElementById('box').scrollTop"));
  key(VK_END);
  EXPECT_EQ(limit, number("document.getElementById('box').scrollTop"));
  EXPECT_EQ(0, number("document.body.scrollTop"));
  key(VK_DOWN);
  EXPECT_EQ(40, number("document.body.scrollTop")) << "the box at its end: the page";
  key(VK_HOME);
  EXPECT_EQ(0, number("document.getElementById('box').scrollTop"));
  ClosePage(window);
}

}  // namespace

