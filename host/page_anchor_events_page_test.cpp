// Pages of the page engine of our own: "page#anchor" and links within the
// page scroll to their anchors, the document's own event handlers hear what
// bubbles up to it, and onbeforeunload may keep the user on the page.
#include <gtest/gtest.h>

#include <string>

#include "host/behavior_page_test_support.h"
#include "host/page_host.h"
#include "host/page_host_test_support.h"
#include "host/renderer.h"

namespace {

// Anchors 300, 700 and 1100 pixels down a page much taller than its view.
const char kAnchorsPage[] =
    "<html><head><title>Anchors</title></head><body style=\"margin: 0\">\r\n"
    "<div style=\"height: 300px\"><a id=\"jump\" href=\"#second\" style=\"display: block; height: 30px\">down</a>"
    "<a id=\"top\" href=\"#\" style=\"display: block; height: 30px\">top</a></div>\r\n"
    "<a name=\"first\"></a><div style=\"height: 400px\">one</div>\r\n"
    "<h2 id=\"second\" style=\"margin: 0; height: 400px\">two</h2>\r\n"
    "<div id=\"third part\" style=\"height: 400px\">three</div>\r\n"
    "<div style=\"height: 2000px\"></div>\r\n"
    "<script>var loaded = 'yes';</script></body></html>\r\n";

class PageAnchorEventsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    folder_.Write("anchors.htm", kAnchorsPage);
  }
  void TearDown() override { OleUninitialize(); }

  HWND Open(const std::string& address) {
    HWND window = OpenPage(address, WB_ALLOWSVYN | WB_VISIBLE);
    if (!window || !WaitPageReady(window)) return nullptr;
    SetWindowPos(window, nullptr, 0, 0, 520, 400, SWP_NOMOVE | SWP_NOZORDER);
    view_ = FindIEServerWindow(window);
    if (view_) UpdateWindow(view_);
    return window;
  }
  LONG ScrollTop(HWND window) { return EvaluateNumber(window, "return document.body.scrollTop"); }
  POINT Centre(HWND window, const std::string& id) {
    const std::string element = "document.getElementById('" + id + "')";
    const LONG top = EvaluateNumber(window, "return " + element + ".offsetTop") - ScrollTop(window);
    return {EvaluateNumber(window, "return " + element + ".offsetLeft + " + element + ".offsetWidth / 2"),
            top + EvaluateNumber(window, "return " + element + ".offsetHeight") / 2};
  }

  PageFolder folder_;
  HWND view_ = nullptr;
};

TEST_F(PageAnchorEventsPageTest, APageLoadedWithAnAnchorIsScrolledToIt) {
  struct Case {
    const char* fragment;
    LONG top;
  } cases[] = {
      {"#first", 300},          // an empty <a name>: where the content after it starts
      {"#second", 700},         // an element's id
      {"#third%20part", 1100},  // escaped in the address
      {"#missing", 0},          // no such anchor: the top
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fragment);
    HWND window = Open(folder_.Url("anchors.htm") + c.fragment);
    ASSERT_TRUE(window);
    EXPECT_EQ(ScrollTop(window), c.top);
    ClosePage(window);
  }
}

TEST_F(PageAnchorEventsPageTest, LinksWithinThePageAndScriptScrollWithoutLoadingItAgain) {
  HWND window = Open(folder_.Url("anchors.htm"));
  ASSERT_TRUE(window);
  Evaluate(window, "loaded = 'still'");
  POINT jump = Centre(window, "jump");
  ClickView(view_, jump.x, jump.y);
  EXPECT_EQ(ScrollTop(window), 700);
  // The page was not read again: its script's values stay.
  EXPECT_EQ(EvaluateText(window, "return loaded"), L"still");
  Evaluate(window, "document.body.scrollTop = 0");
  POINT top = Centre(window, "top");
  Evaluate(window, "document.body.scrollTop = 20");
  ClickView(view_, top.x, top.y - 20);
  EXPECT_EQ(ScrollTop(window), 0) << "\"#\" alone goes to the top";
  // scrollIntoView aligns the top, or with false the bottom.
  Evaluate(window, "document.getElementById('second').scrollIntoView()");
  EXPECT_EQ(ScrollTop(window), 700);
  RECT client = {};
  GetClientRect(view_, &client);
  Evaluate(window, "document.getElementById('second').scrollIntoView(false)");
  EXPECT_EQ(ScrollTop(window), 1100 - client.bottom);
  // The named anchors, by index and by name.
  EXPECT_EQ(EvaluateText(window, "var a = document.anchors; return a.length + ':' + a.item(0).getAttribute('name') + "
                                 "':' + a.item('first').getAttribute('name') + ':' + a.item('nothing')"),
            L"1:first:first:null");
  EXPECT_EQ(EvaluateText(window, "return loaded"), L"still");
  ClosePage(window);
}

const char kEventsPage[] =
    "<html><head><title>Events</title></head><body style=\"margin: 0\">\r\n"
    "<div id=\"box\" style=\"height: 40px; background: #cccccc\" onclick=\"log.push('box')\">x</div>\r\n"
    "<div id=\"stop\" style=\"height: 40px\" onclick=\"log.push('stop'); window.event.cancelBubble = true\">y</div>\r\n"
    "<script>var log = [];\r\n"
    "document.onclick = function () { log.push('doc:' + window.event.srcElement.id + ':' + window.event.type); };\r\n"
    "function attached() { log.push('attached'); }\r\n"
    "document.attachEvent('onclick', attached);\r\n"
    "document.onkeydown = function () { log.push('key:' + window.event.keyCode); };\r\n"
    "document.title2 = 'kept';\r\n"
    "</script></body></html>\r\n";

TEST_F(PageAnchorEventsPageTest, EventsBubbleToTheDocumentsHandlersUnlessCancelled) {
  folder_.Write("events.htm", kEventsPage);
  HWND window = Open(folder_.Url("events.htm"));
  ASSERT_TRUE(window);
  POINT box = Centre(window, "box");
  ClickView(view_, box.x, box.y);
  EXPECT_EQ(EvaluateText(window, "return log.join(',')"), L"box,doc:box:click,attached");
  Evaluate(window, "log = []");
  POINT stop = Centre(window, "stop");
  ClickView(view_, stop.x, stop.y);
  EXPECT_EQ(EvaluateText(window, "return log.join(',')"), L"stop");
  // A key of the view reaches the document from the body.
  Evaluate(window, "log = []");
  SendMessageA(view_, WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(EvaluateText(window, "return log.join(',')"), L"key:65");
  // Detached and cleared handlers are not called; other values stay.
  Evaluate(window, "log = []; document.detachEvent('onclick', attached)");
  ClickView(view_, box.x, box.y);
  Evaluate(window, "document.onclick = null");
  ClickView(view_, box.x, box.y);
  EXPECT_EQ(EvaluateText(window, "return log.join(',')"), L"box,doc:box:click,box");
  EXPECT_EQ(EvaluateText(window, "return document.title2 + ':' + document.readyState"), L"kept:complete");
  ClosePage(window);
}

// The site answers the question before the page is left "No" without a box
// when it is the browser's own message (SetBrowserMessageText): a page that
// asks stays, a page that does not ask is left.
TEST_F(PageAnchorEventsPageTest, OnBeforeUnloadAsksTheUserBeforeThePageIsLeft) {
  folder_.Write("next.htm", "<html><body>next</body></html>");
  SetBrowserMessageText(
      "Are you sure you want to navigate away from this page?\r\n\r\nKeep the call?\r\n\r\n"
      "Press OK to continue, or Cancel to stay on the current page.");
  struct Case {
    const char* name;
    const char* body;
    const char* script;
    bool leaves;
  } cases[] = {
      {"returned", "<body>", "window.onbeforeunload = function () { return 'Keep the call?'; };", false},
      {"attribute", "<body onbeforeunload=\"window.event.returnValue = 'Keep the call?'\">", "", false},
      {"attached", "<body>", "window.attachEvent('onbeforeunload', function () { return 'Keep the call?'; });",
       false},
      {"silent", "<body>", "window.onbeforeunload = function () { heard = true; };", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(c.name) + ".htm";
    folder_.Write(name, std::string("<html><head><title>Leave</title></head>") + c.body +
                            "<script>var heard = false;" + c.script + "</script></body></html>");
    HWND window = Open(folder_.Url(name));
    ASSERT_TRUE(window);
    Evaluate(window, "location = " + JScriptLiteral(folder_.Url("next.htm")));
    auto left = [&] { return EvaluateText(window, "return document.URL").find(L"next.htm") != std::wstring::npos; };
    if (c.leaves) {
      EXPECT_TRUE(PumpUntil(left, 5000));
    } else {
      PumpUntil([] { return false; }, 500);
      EXPECT_FALSE(left());
      EXPECT_EQ(EvaluateText(window, "return typeof heard"), L"boolean") << "the page is still there";
    }
    ClosePage(window);
  }
  SetBrowserMessageText("");
}

}  // namespace
