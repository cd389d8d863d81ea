// The page engine of our own: form controls show the font and colours
// their elements' style gives, raise the page's mouse and key events, Tab
// goes through fields and links in document order, window.event.returnValue
// = false cancels a link or a submission, and the window's resize and
// scroll events reach the page.
#include <gtest/gtest.h>

#include <string>

#include "host/behavior_page_test_support.h"
#include "host/page_host.h"
#include "host/page_host_test_support.h"

namespace {

class PageEventsPageTest : public ::testing::Test {
 protected:
  void SetUp() override { PageHostTestSetUp(); }
  void TearDown() override { OleUninitialize(); }

  // Writes the page and opens it.
  HWND Open(const std::string& name, const char* text) {
    folder_.Write(name, text);
    return OpenShownPage(folder_.Url(name), 520, 400, true, &view_);
  }
  POINT Centre(HWND window, const std::string& id) {
    const std::string element = "document.getElementById('" + id + "')";
    return {EvaluateNumber(window, "return " + element + ".offsetLeft + " + element + ".offsetWidth / 2") -
                EvaluateNumber(window, "return document.body.scrollLeft"),
            EvaluateNumber(window, "return " + element + ".offsetTop + " + element + ".offsetHeight / 2") -
                EvaluateNumber(window, "return document.body.scrollTop")};
  }
  // The system control over an element.
  HWND Control(HWND window, const std::string& id) {
    HWND control = ChildWindowFromPointEx(view_, Centre(window, id), CWP_SKIPINVISIBLE);
    return control == view_ ? nullptr : control;
  }
  static LOGFONTW FontOf(HWND control) {
    LOGFONTW font = {};
    HFONT handle = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (handle) GetObjectW(handle, sizeof(font), &font);
    return font;
  }
  static std::wstring Log(HWND window) { return EvaluateText(window, "var s = log.join(','); log = []; return s"); }

  PageFolder folder_;
  HWND view_ = nullptr;
};

const char kFieldsPage[] =
    "<html><head><title>Fields</title><style>\r\n"
    "body { margin: 0; font: 13px Arial; }\r\n"
    "#big { font: italic bold 20px Arial; color: #ff0000; background: #00ff00; width: 200px; height: 30px; }\r\n"
    "#go { font-size: 18px; font-family: 'Courier New'; }\r\n"
    "#pick { font-family: 'Times New Roman'; font-size: 15px; }\r\n"
    "</style></head><body>\r\n"
    "<input id=\"big\" value=\"WWWW\"><br><input id=\"plain\"><br><button id=\"go\">Go</button><br>"
    "<select id=\"pick\"><option>a</option></select>\r\n"
    "</body></html>\r\n";

TEST_F(PageEventsPageTest, FormControlsTakeTheFontAndColoursOfTheirStyle) {
  HWND window = Open("fields.htm", kFieldsPage);
  ASSERT_TRUE(window);
  HWND big = Control(window, "big");
  ASSERT_TRUE(big);
  LOGFONTW font = FontOf(big);
  EXPECT_EQ(font.lfHeight, -20);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_TRUE(font.lfItalic);
  EXPECT_STREQ(font.lfFaceName, L"Arial");
  // A field the style says nothing of keeps the system's message font, not
  // the text's around it.
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof(metrics);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
  HWND plain = Control(window, "plain");
  ASSERT_TRUE(plain);
  font = FontOf(plain);
  EXPECT_STREQ(font.lfFaceName, metrics.lfMessageFont.lfFaceName);
  EXPECT_EQ(font.lfWeight, FW_NORMAL);
  HWND go = Control(window, "go");
  ASSERT_TRUE(go);
  EXPECT_EQ(FontOf(go).lfHeight, -18);
  EXPECT_STREQ(FontOf(go).lfFaceName, L"Courier New");
  HWND pick = Control(window, "pick");
  ASSERT_TRUE(pick);
  EXPECT_STREQ(FontOf(pick).lfFaceName, L"Times New Roman");
  EXPECT_EQ(FontOf(pick).lfHeight, -15);

  // The field paints its background and text in the style's colours.
  RECT client = {};
  GetClientRect(big, &client);
  auto pixels = [&](auto test) {
    UpdateWindow(big);
    ScopedWindowDC dc(big);
    int count = 0;
    for (LONG y = 0; y < client.bottom; ++y) {
      for (LONG x = 0; x < client.right; ++x) count += test(GetPixel(dc.get(), x, y)) ? 1 : 0;
    }
    return count;
  };
  InvalidateRect(big, nullptr, TRUE);
  EXPECT_GT(pixels([](COLORREF c) { return GetRValue(c) < 40 && GetGValue(c) > 215 && GetBValue(c) < 40; }),
            client.right * client.bottom / 3)
      << "green background";
  EXPECT_GT(pixels([](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 90 && GetBValue(c) < 90; }), 10)
      << "red text";

  // A script's change of style reaches the control.
  Evaluate(window, "document.getElementById('big').style.fontSize = '26px'");
  UpdateWindow(view_);
  EXPECT_EQ(FontOf(big).lfHeight, -26);
  // The same style shares one font.
  Evaluate(window, "document.getElementById('plain').style.font = 'italic bold 26px Arial'");
  UpdateWindow(view_);
  EXPECT_EQ(SendMessageW(plain, WM_GETFONT, 0, 0), SendMessageW(big, WM_GETFONT, 0, 0));
  ClosePage(window);
}

const char kEventsPage[] =
    "<html><head><title>Events</title></head><body style=\"margin: 0\" onscroll=\"scrolled++\">\r\n"
    "<div id=\"row\" onclick=\"log.push('row:' + window.event.srcElement.id)\">"
    "<input id=\"field\" onmousedown=\"log.push('down')\" onmouseup=\"log.push('up')\" onclick=\"log.push('click')\""
    " ondblclick=\"log.push('dbl')\" onkeydown=\"log.push('key:' + window.event.keyCode)\""
    " onkeyup=\"log.push('up:' + window.event.keyCode)\" onkeypress=\"log.push('press:' + window.event.keyCode)\">"
    "</div>\r\n"
    "<a id=\"stay\" href=\"next.htm\" onclick=\"window.event.returnValue = false\">stay</a><br>\r\n"
    "<form id=\"f\" action=\"next.htm\"><input name=\"q\" value=\"1\">"
    "<input id=\"send\" type=\"submit\" value=\"Send\" onclick=\"window.event.returnValue = false\"></form>\r\n"
    "<form id=\"g\" action=\"next.htm\" onsubmit=\"log.push('submit'); window.event.returnValue = false\">"
    "<input id=\"other\" type=\"submit\" value=\"Other\"></form>\r\n"
    "<div style=\"height: 2000px\"></div>\r\n"
    "<script>var log = [], resized = 0, scrolled = 0;\r\n"
    "document.onkeydown = function () { log.push('doc:' + window.event.keyCode); };\r\n"
    "window.onresize = function () { resized++; };</script></body></html>\r\n";

TEST_F(PageEventsPageTest, ControlsRaiseMouseAndKeyEventsAndReturnValueCancels) {
  folder_.Write("next.htm", "<html><head><title>Next</title></head><body>next</body></html>");
  HWND window = Open("events.htm", kEventsPage);
  ASSERT_TRUE(window);
  HWND field = Control(window, "field");
  ASSERT_TRUE(field);
  const LPARAM at = MAKELPARAM(5, 5);
  SendMessageW(field, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(field, WM_LBUTTONUP, 0, at);
  SendMessageW(field, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageW(field, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(Log(window), L"down,up,click,row:field,dbl,up");
  // A key in the field reaches the field's handler and then the document's.
  SendMessageW(field, WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(Log(window), L"key:65,doc:65");
  SendMessageW(field, WM_CHAR, 'a', 0);
  SendMessageW(field, WM_KEYUP, 'A', 0);
  EXPECT_EQ(Log(window), L"press:97,up:65");

  // returnValue = false keeps a link from being followed and a submit
  // button or onsubmit from submitting.
  POINT stay = Centre(window, "stay");
  ClickView(view_, stay.x, stay.y);
  SendMessageW(Control(window, "send"), BM_CLICK, 0, 0);
  SendMessageW(Control(window, "other"), BM_CLICK, 0, 0);
  PumpUntil([] { return false; }, 500);
  EXPECT_EQ(EvaluateText(window, "return document.title"), L"Events");
  EXPECT_EQ(Log(window), L"submit");

  // The window's size and the page's scrolling reach their handlers.
  Evaluate(window, "resized = 0");
  SetWindowPos(window, nullptr, 0, 0, 480, 360, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return resized") > 0; }, 2000));
  SendMessageW(view_, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  EXPECT_EQ(EvaluateNumber(window, "return scrolled"), 1);

  // Without the handler the link is followed, and the page being left
  // hears its unload (its handler leaves a file behind).
  const std::string mark = folder_.Path("unloaded.txt");
  Evaluate(window, "window.onunload = function () { new ActiveXObject('Scripting.FileSystemObject')"
                   ".CreateTextFile(" + JScriptLiteral(mark) + ").Close(); };");
  Evaluate(window, "document.body.scrollTop = 0; document.getElementById('stay').onclick = null");
  ClickView(view_, stay.x, stay.y);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return document.title") == L"Next"; }, 5000));
  EXPECT_NE(GetFileAttributesA(mark.c_str()), INVALID_FILE_ATTRIBUTES) << "onunload ran";
  ClosePage(window);
}

const char kFocusPage[] =
    "<html><head><title>Focus</title></head><body style=\"margin: 0\">\r\n"
    "<form id=\"f\"><input id=\"a\"> <input id=\"b\"></form>\r\n"
    "<script>var log = [];\r\n"
    "function note(e) { log.push(e.type + ':' + (e.target || e.srcElement).id); }\r\n"
    "var a = document.getElementById('a'), b = document.getElementById('b');\r\n"
    "var kinds = ['focus', 'blur'];\r\n"
    "for (var i = 0; i < kinds.length; i++) { a.addEventListener(kinds[i], note, false);"
    " b.addEventListener(kinds[i], note, false); }\r\n"
    "document.getElementById('f').addEventListener('focusin', note, false);\r\n"
    "document.addEventListener('focusout', note, false);\r\n"
    "a.attachEvent('onpropertychange', function () {"
    " log.push('change:' + window.event.propertyName + '=' + window.event.srcElement.value); });\r\n"
    "</script></body></html>\r\n";

// Focus moved by Tab, by the user's click on a field's control and by script raises blur and focusout on
// the element that had it, then focus and focusin (which bubble up to the form and document) on the
// one that gets it; a field's value changed by typing or by script raises propertychange for the
// listeners attachEvent gave it, with the property's name, as IE9 raises it.
TEST_F(PageEventsPageTest, FocusMovesRaiseFocusEventsAndValueChangesRaisePropertyChange) {
  HWND window = Open("focus.htm", kFocusPage);
  ASSERT_TRUE(window);
  HWND a = Control(window, "a");
  HWND b = Control(window, "b");
  ASSERT_TRUE(a && b);
  SetFocus(view_);
  SendMessageW(view_, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(Log(window), L"focus:a,focusin:a");
  SendMessageW(a, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(Log(window), L"blur:a,focusout:a,focus:b,focusin:b");
  // The user's click gives the control under it the keyboard.
  SetFocus(a);
  EXPECT_EQ(Log(window), L"blur:b,focusout:b,focus:a,focusin:a");
  Evaluate(window, "b.focus()");
  EXPECT_EQ(Log(window), L"blur:a,focusout:a,focus:b,focusin:b");
  EXPECT_EQ(GetFocus(), b);
  Evaluate(window, "b.blur()");
  EXPECT_EQ(Log(window), L"blur:b,focusout:b");
  EXPECT_EQ(EvaluateText(window, "return document.activeElement === b ? 'b' : 'not b'"), L"not b");

  SendMessageW(a, WM_CHAR, 'x', 0);
  EXPECT_EQ(Log(window), L"change:value=x");
  Evaluate(window, "a.value = 'set'");
  EXPECT_EQ(Log(window), L"change:value=set");
  // A field without such a listener hears nothing of it.
  Evaluate(window, "b.value = 'quiet'");
  EXPECT_EQ(Log(window), L"");
  ClosePage(window);
}

const char kTabPage[] =
    "<html><head><title>Tab</title></head><body style=\"margin: 0\">\r\n"
    "<a id=\"l1\" href=\"#x\">one</a> <input id=\"f1\"> <a id=\"plain\">no address</a>\r\n"
    "<input id=\"h\" type=\"hidden\"> <input id=\"gone\" style=\"display: none\">\r\n"
    "<a id=\"l2\" href=\"#y\" onclick=\"log.push('l2')\">two</a> <select id=\"s1\"><option>a</option></select>\r\n"
    "<button id=\"b1\">b</button> <input id=\"f2\" tabindex=\"1\"> <input id=\"off\" disabled>\r\n"
    "<script>var log = [];\r\n"
    "function active() { var a = document.activeElement; return a == document.body ? 'body' : a.id; }\r\n"
    "</script></body></html>\r\n";

TEST_F(PageEventsPageTest, TabGoesThroughFieldsAndLinksInDocumentOrder) {
  HWND window = Open("tab.htm", kTabPage);
  ASSERT_TRUE(window);
  std::wstring order;
  for (int i = 0; i < 7; ++i) {
    // From the control that has the keyboard, else from the view.
    HWND from = GetFocus();
    if (!from || (from != view_ && !IsChild(view_, from))) from = view_;
    SendMessageW(from, WM_KEYDOWN, VK_TAB, 0);
    order += EvaluateText(window, "return active()") + L" ";
  }
  EXPECT_EQ(order, L"f2 l1 f1 l2 s1 b1 f2 ");
  HWND f1 = Control(window, "f1");
  EXPECT_TRUE(f1);
  // Enter on a link that has the focus clicks it.
  Evaluate(window, "document.getElementById('l2').focus()");
  EXPECT_EQ(GetFocus(), view_);
  SendMessageW(view_, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(Log(window), L"l2");
  ClosePage(window);
}

}  // namespace
