// The web-browser area driven from page script: navigation of the page's
// own container, its travel log, and cookies; and what a page of another
// thread reaches in a container (its travel log, its script, its
// behaviours).
#include <gtest/gtest.h>

#include <string>

#include "host/container_object.h"
#include "host/page_host.h"
#include "host/page_host_test_support.h"
#include "runtime/charset.h"
#include "runtime/macro_table.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_messages.h"
#include "testing/process_log_capture.h"
#include "script/area_app.h"
#include "script/area_browser.h"
#include "script/area_containers.h"
#include "script/class_thread.h"
#include "script/vyncc_object.h"

namespace {

const char kFirstPage[] =
    "<html><head><title>First</title><script type=\"text/javascript\">\r\n"
    "var ext = window.external;\r\n"
    "function list(value) { return new VBArray(value).toArray(); }\r\n"
    "function errorNumber(code) { try { code(); } catch (e) { return e.number; } return 0; }\r\n"
    "</script></head><body>first</body></html>\r\n";

IWebBrowser2* BrowserForTest(void*, const ContainerPointer& container) { return VYNContainerWebBrowser(container); }

class BrowserAreaPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    previous_ = GetVYNCCAreaCallback(kVYNCCAreaWebBrowser);
    SetVYNCCAreaCallback(kVYNCCAreaWebBrowser, ExternalWebBrowserDispatch);
    previousHooks_ = SetWebBrowserAreaHooks({nullptr, BrowserForTest});
    previousContainers_ = GetVYNCCAreaCallback(kVYNCCAreaContainers);
    SetVYNCCAreaCallback(kVYNCCAreaContainers, ExternalContainerDispatch);
    folder_.Write("first.htm", kFirstPage);
    folder_.Write("second.htm", "<html><head><title>Second</title></head><body>second</body></html>\r\n");
  }
  void TearDown() override {
    SetWebBrowserAreaHooks(previousHooks_);
    SetVYNCCAreaCallback(kVYNCCAreaContainers, previousContainers_);
    SetVYNCCAreaCallback(kVYNCCAreaWebBrowser, previous_);
    OleUninitialize();
  }
  // A page of the folder whose script reads the travel log (history) and
  // counts its entries (count); its URL.
  std::string TravelPage(const char* name, const char* title) {
    folder_.Write(name, std::string("<html><head><title>") + title +
                            "</title><script type=\"text/javascript\">\r\n"
                            "var ext = window.external;\r\n"
                            "function list(value) { return new VBArray(value).toArray(); }\r\n"
                            "function history(flags) {\r\n"
                            "  var all = list(ext.VYNWBGetHistoryList(flags)), out = [all[0]];\r\n"
                            "  for (var i = 1; i < all.length; i++) out.push(list(all[i]).join('|'));\r\n"
                            "  return out.join(',');\r\n"
                            "}\r\n"
                            "function count(flags) { return list(ext.VYNWBGetCountFromHistoryList(flags)).join(','); }\r\n"
                            "</script></head><body>" + title + "</body></html>\r\n");
    return folder_.Url(name);
  }
  // Opens a page that starts a thread object on the thread page and waits
  // until the thread has published its function; the page's window.
  // The starter's body gets `body` after its own text.
  HWND OpenThreadStarter(const std::string& threadPage, const std::string& function, const std::string& body = "") {
    SetThreadPageNavigator(NavigateThreadPage);
    SetProcessState(kProcessStateRunning);
    std::string starter(kFirstPage);
    starter.insert(starter.find("</body>"), body);
    starter.insert(starter.find("</script>"),
                   "var t = null;\r\n"
                   "function start(url) { t = new VYNThread(url, 'input', 0); return t.Start().Success ? 1 : 0; }\r\n"
                   "function publish() { try { return t.RegisterInterface('" + function +
                       "', true); } catch (e) { return -2; } }\r\n");
    folder_.Write("starter.htm", starter);
    HWND window = OpenPage(folder_.Url("starter.htm"), WB_ALLOWSVYN | WB_ALLOWSRENAVIGATION);
    EXPECT_TRUE(WaitPageReady(window));
    EXPECT_EQ(EvaluateNumber(window, "return start(" + JScriptLiteral(folder_.Url(threadPage)) + ")"), 1);
    EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return publish()") == 0; }));
    return window;
  }
  PageFolder folder_;
  DispatchExCallback previous_ = nullptr;
  DispatchExCallback previousContainers_ = nullptr;
  WebBrowserAreaHooks previousHooks_;
};

TEST_F(BrowserAreaPageTest, APageNavigatesItsContainerAndReadsItsTravelLog) {
  HWND window = OpenPage(folder_.Url("first.htm"), WB_ALLOWSVYN | WB_ALLOWSRENAVIGATION);
  ASSERT_TRUE(WaitPageReady(window));
  EXPECT_EQ(EvaluateText(window, "return list(ext.VYNWBGetHistoryList(0)).join(',')"), L"701");
  EXPECT_EQ(EvaluateText(window, "return list(ext.VYNWBGetCountFromHistoryList(0)).join(',')"), L"0,0");
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNWBNavigateToURL('')"), 2);
  EXPECT_EQ(EvaluateNumber(window, "return errorNumber(function() { ext.VYNWBRefresh(); })"),
            static_cast<LONG>(DISP_E_BADPARAMCOUNT));
  std::string code = "return ext.VYNWBNavigateToURL(" + JScriptLiteral(folder_.Url("second.htm")) + ")";
  EXPECT_EQ(EvaluateNumber(window, code), 0);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return document.title") == L"Second"; }, 5000));
  ClosePage(window);
}

// The pages a container showed, read and changed from page script: back
// and forward move through them, a new page drops what lay ahead, and
// entries are added and removed around the current one.
TEST_F(BrowserAreaPageTest, BackForwardAndTheTravelLogFollowThePagesShown) {
  const std::string one = TravelPage("one.htm", "One"), two = TravelPage("two.htm", "Two"),
                    three = TravelPage("three.htm", "Three");
  HWND window = OpenPage(one, WB_ALLOWSVYN | WB_ALLOWSRENAVIGATION);
  ASSERT_TRUE(WaitPageReady(window));
  auto title = [&] { return EvaluateText(window, "return document.title"); };
  auto go = [&](const std::string& code, const wchar_t* expected) {
    EXPECT_EQ(EvaluateNumber(window, "return " + code), 0) << code;
    EXPECT_TRUE(PumpUntil([&] { return title() == expected && EvaluateText(window, "return typeof history") == L"function"; }, 5000))
        << code << " gave " << title();
  };
  EXPECT_EQ(EvaluateText(window, "return history(0x31)"), L"0,One|" + std::wstring(one.begin(), one.end()));
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNWBNavigateBack()"), 2) << "nothing behind the first page";
  go("ext.VYNWBNavigateToURL(" + JScriptLiteral(two) + ")", L"Two");
  go("ext.VYNWBNavigateToURL(" + JScriptLiteral(three) + ")", L"Three");
  const std::wstring oneW(one.begin(), one.end()), twoW(two.begin(), two.end()), threeW(three.begin(), three.end());
  EXPECT_EQ(EvaluateText(window, "return history(0x31)"),
            L"0,One|" + oneW + L",Two|" + twoW + L",Three|" + threeW);
  EXPECT_EQ(EvaluateText(window, "return count(0x31)"), L"0,3");
  EXPECT_EQ(EvaluateText(window, "return count(0x10)"), L"0,2");
  EXPECT_EQ(EvaluateText(window, "return history(0)"), L"701");

  go("ext.VYNWBNavigateBack()", L"Two");
  go("ext.VYNWBNavigateBack()", L"One");
  EXPECT_EQ(EvaluateText(window, "return count(0x20)"), L"0,2");
  EXPECT_EQ(EvaluateText(window, "return history(0x1)"), L"0,One|" + oneW);
  go("ext.VYNWBNavigateForward()", L"Two");
  EXPECT_EQ(EvaluateText(window, "return history(0x20)"), L"0,Three|" + threeW);

  // Added after (flags 1) and before (flags 0) the current page, removed by
  // offset; the current page stays.
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNWBAddToHistoryList(0, 'After', 'http://after/', 1)"), 0);
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNWBAddToHistoryList(0, 'Before', 'http://before/', 0)"), 0);
  EXPECT_EQ(EvaluateText(window, "return history(0x31)"),
            L"0,One|" + oneW + L",Before|http://before/,Two|" + twoW + L",After|http://after/,Three|" + threeW);
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNWBRemoveFromHistoryList(1, 0)"), 0);
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNWBRemoveFromHistoryList(-1, 0)"), 0);
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNWBRemoveFromHistoryList(0, 0)"), 2) << "the current page";
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNWBRemoveFromHistoryList(9, 0)"), 2);
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNWBAddToHistoryList(9, 'x', 'http://x/', 0)"), 2);
  EXPECT_EQ(EvaluateText(window, "return count(0x31)"), L"0,3");

  // A page of its own from the middle drops the pages ahead.
  go("ext.VYNWBNavigateBack()", L"One");
  go("ext.VYNWBNavigateToURL(" + JScriptLiteral(three) + ")", L"Three");
  EXPECT_EQ(EvaluateText(window, "return history(0x31)"), L"0,One|" + oneW + L",Three|" + threeW);
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNWBNavigateForward()"), 2);
  ClosePage(window);
}

// A refresh loads the page again in its own place: the travel log keeps its
// entries, those behind the page and those ahead of it.
TEST_F(BrowserAreaPageTest, ARefreshKeepsTheTravelLogAsItIs) {
  const std::string one = TravelPage("one.htm", "One"), two = TravelPage("two.htm", "Two"),
                    three = TravelPage("three.htm", "Three");
  HWND window = OpenPage(one, WB_ALLOWSVYN | WB_ALLOWSRENAVIGATION);
  ASSERT_TRUE(WaitPageReady(window));
  auto go = [&](const std::string& code, const wchar_t* expected) {
    // The page loaded anew has no mark.
    Evaluate(window, "window.oldPage = true");
    EXPECT_EQ(EvaluateNumber(window, "return " + code), 0) << code;
    EXPECT_TRUE(PumpUntil([&] {
      return EvaluateText(window, "return document.title + (typeof count == 'function' && "
                                  "typeof oldPage == 'undefined')") == std::wstring(expected) + L"true";
    }, 5000)) << code;
  };
  go("ext.VYNWBNavigateToURL(" + JScriptLiteral(two) + ")", L"Two");
  go("ext.VYNWBNavigateToURL(" + JScriptLiteral(three) + ")", L"Three");
  go("ext.VYNWBNavigateBack()", L"Two");
  go("ext.VYNWBRefresh(0)", L"Two");
  EXPECT_EQ(EvaluateText(window, "return count(0x31) + '/' + count(0x10) + '/' + count(0x20)"), L"0,3/0,1/0,1");
  go("ext.VYNWBRefresh(0)", L"Two");
  EXPECT_EQ(EvaluateText(window, "return count(0x31)"), L"0,3");
  go("ext.VYNWBNavigateBack()", L"One");
  go("ext.VYNWBNavigateForward()", L"Two");
  go("ext.VYNWBNavigateForward()", L"Three");
  ClosePage(window);
}

// A refresh is logged as it begins and as it ends, with the page's address,
// the container and its host window.
TEST_F(BrowserAreaPageTest, ARefreshWritesItsEnterAndLeaveLines) {
  HWND window = OpenPage(folder_.Url("first.htm"), WB_ALLOWSVYN | WB_ALLOWSRENAVIGATION);
  ASSERT_TRUE(WaitPageReady(window));
  ContainerPointer container = ContainerOf(window);
  std::wstring address;
  {
    ComPointer<IWebBrowser2> browser(VYNContainerWebBrowser(container));
    ASSERT_TRUE(browser);
    BSTR location = nullptr;
    ASSERT_EQ(browser->get_LocationURL(&location), S_OK);
    address = location ? location : L"";
    SysFreeString(location);
  }
  ASSERT_GE(address.size(), 9u);
  EXPECT_EQ(address.substr(address.size() - 9), L"first.htm");
  char tail[64];
  snprintf(tail, sizeof(tail), " - IBC: %08X, hwnd: %08X", static_cast<unsigned>(container.HandleIfAny()),
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(container->hostWindow)));
  std::string logged;
  {
    ProcessLogCapture log("refresh");
    ASSERT_TRUE(log.opened());
    EXPECT_EQ(EvaluateNumber(window, "return ext.VYNWBRefresh(0)"), 0);
    logged = log.Text();
  }
  const std::string url(address.begin(), address.end());
  // (The log sets a line that begins with "-" off as "-- ".)
  const size_t enter = logged.find("REFRESH: [ENTER] - " + url + tail);
  const size_t leave = logged.find("REFRESH: [LEAVE] - " + url + tail);
  EXPECT_NE(enter, std::string::npos) << logged;
  EXPECT_NE(leave, std::string::npos) << logged;
  EXPECT_LT(enter, leave) << logged;
  container.Release();
  ClosePage(window);
}

// A page on a thread of its own reads the travel log of a container of
// another thread: the request runs on the container's thread.
TEST_F(BrowserAreaPageTest, APageOfAnotherThreadReadsAContainersTravelLog) {
  folder_.Write("counter.htm",
                "<script>var ext = window.external;\r\n"
                "function list(v) { return new VBArray(v).toArray(); }\r\n"
                "function countOf(c) { return list(ext.VYNWBGetCountFromHistoryList(c, 0x31)).join(','); }\r\n"
                "</script>\r\n");
  HWND window = OpenThreadStarter("counter.htm", "countOf");
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(EvaluateText(window, "return t.countOf(list(ext.VYNGetContainer())[1])"), L"0,1");
  EXPECT_EQ(EvaluateNumber(window, "return t.Exit('bye').Success ? 1 : 0"), 1);
  EXPECT_EQ(EvaluateText(window, "return t.Wait(5000).ExitArguments"), L"bye");
  SetThreadPageNavigator(nullptr);
  ClosePage(window);
}

// Stop drops a navigation the browser has queued and not yet started. A
// navigation made with WB_ASYNC is posted to the container's thread: it
// reaches the browser after the page's script has returned, so a stop in
// the same script finds nothing to drop.
TEST_F(BrowserAreaPageTest, AStopDropsAQueuedNavigationButNotOnePostedToTheContainersThread) {
  struct Case {
    DWORD flags;
    const wchar_t* title;  // the page shown once the queue is empty
  } cases[] = {{0, L"First"}, {WB_ASYNC, L"Second"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    HWND window = OpenPage(folder_.Url("first.htm"), WB_ALLOWSVYN | WB_ALLOWSRENAVIGATION);
    ASSERT_TRUE(WaitPageReady(window));
    const std::string code = "var went = ext.VYNWBNavigateToURL(" + JScriptLiteral(folder_.Url("second.htm")) + ", " +
                             std::to_string(c.flags) + "), stopped = ext.VYNWBNavigateStop();\r\n"
                             // A timer comes after every message posted before it.
                             "window.settled = 0; setTimeout(function () { window.settled = 1; }, 0);\r\n"
                             "return went + ',' + stopped";
    EXPECT_EQ(EvaluateText(window, code), L"0,0");
    EXPECT_TRUE(PumpUntil([&] {
      return EvaluateText(window, "return document.title + (window.settled === 0 ? '' : '+')") ==
             std::wstring(c.title) + L"+";
    })) << EvaluateText(window, "return document.title");
    EXPECT_EQ(EvaluateText(window, "return new VBArray(window.external.VYNWBGetCountFromHistoryList(0x31))"
                                   ".toArray().join(',')"),
              c.flags ? L"0,2" : L"0,1");
    ClosePage(window);
  }
}

// A posted navigation carries a number, not an address: the number runs
// only in the host window it was posted to, and only once; a number that
// names nothing does nothing.
TEST_F(BrowserAreaPageTest, APostedNavigationRunsOnceAndOnlyInItsOwnWindow) {
  HWND window = OpenPage(folder_.Url("first.htm"), WB_ALLOWSVYN | WB_ALLOWSRENAVIGATION);
  ASSERT_TRUE(WaitPageReady(window));
  HWND other = OpenPage(folder_.Url("first.htm"), WB_ALLOWSVYN | WB_ALLOWSRENAVIGATION);
  ASSERT_TRUE(WaitPageReady(other));
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNWBNavigateToURL(" + JScriptLiteral(folder_.Url("second.htm")) +
                                       ", " + std::to_string(WB_ASYNC) + ")"),
            0);
  // The posted message is taken off the queue before the window sees it.
  MSG posted = {};
  ASSERT_TRUE(PeekMessageA(&posted, HostOf(window), CMSG_VYNVBCNAVIGATEASYNCH, CMSG_VYNVBCNAVIGATEASYNCH, PM_REMOVE));
  EXPECT_FALSE(VYNRunNavigateRequest(HostOf(other), posted.lParam));
  EXPECT_FALSE(VYNRunNavigateRequest(HostOf(window), posted.lParam + 1000));
  EXPECT_TRUE(VYNRunNavigateRequest(HostOf(window), posted.lParam));
  EXPECT_FALSE(VYNRunNavigateRequest(HostOf(window), posted.lParam));
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return document.title") == L"Second"; }));
  EXPECT_EQ(EvaluateText(other, "return document.title"), L"First");
  ClosePage(other);
  ClosePage(window);
}

// A page on a thread of its own runs script in the page of a container of
// another thread, and updates that container's interface: the script runs
// in that page (on its thread, while the caller waits for the answer), and
// every behaviour of that page hears the update there.
TEST_F(BrowserAreaPageTest, APageOfAnotherThreadRunsScriptInAContainerAndUpdatesItsInterface) {
  folder_.Write("worker.htm",
                "<script>var ext = window.external;\r\n"
                "function reach(c, code) {\r\n"
                "  return code === null ? ext.VYNForceInterfaceUpdate(c) : ext.VYNExecScript(code, c);\r\n"
                "}\r\n"
                "</script>\r\n");
  const char kColour[] = "behavior: url(#default#VYNBkColor); width: 30px; height: 30px; -vyn-color: #FF8000";
  HWND window = OpenThreadStarter("worker.htm", "reach",
                                  std::string("<div id=\"c1\" style=\"") + kColour + "\"></div>\r\n" +
                                      "<div id=\"c2\" style=\"" + kColour + "\"></div>\r\n");
  ASSERT_TRUE(window);
  EvaluateText(window,
               "me = list(ext.VYNGetContainer())[1]; updates = [];\r\n"
               "document.getElementById('c1').VYNOnInterfaceUpdate = function() { updates.push(1); };\r\n"
               "document.getElementById('c2').VYNOnInterfaceUpdate = function() { updates.push(2); };\r\n"
               "return ''");
  const struct {
    const char* code;
    LONG answer;
    LONG marked;  // the page's "marked" afterwards
  } kCases[] = {{"'marked = 7;'", 0, 7}, {"'marked += 1;'", 0, 8}, {"''", 2, 8}};
  EvaluateText(window, "marked = 0; return ''");
  for (const auto& c : kCases) {
    EXPECT_EQ(EvaluateNumber(window, std::string("return t.reach(me, ") + c.code + ")"), c.answer) << c.code;
    EXPECT_EQ(EvaluateNumber(window, "return marked"), c.marked) << c.code;
  }
  EXPECT_EQ(EvaluateNumber(window, "return t.reach(me, null)"), 0);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return updates.sort().join(',')") == L"1,2"; }, 5000))
      << EvaluateText(window, "return updates.join(',')");
  EXPECT_EQ(EvaluateNumber(window, "return t.Exit('bye').Success ? 1 : 0"), 1);
  EXPECT_EQ(EvaluateText(window, "return t.Wait(5000).ExitArguments"), L"bye");
  SetThreadPageNavigator(nullptr);
  ClosePage(window);
}

TEST_F(BrowserAreaPageTest, AContainerThatMayNotRenavigateRefusesToGoBack) {
  HWND window = OpenPage(folder_.Url("first.htm"), WB_ALLOWSVYN);
  ASSERT_TRUE(WaitPageReady(window));
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNWBNavigateBack()"), 2);
  std::string code = "return ext.VYNWBNavigateToURL(" + JScriptLiteral(folder_.Url("second.htm")) + ")";
  EXPECT_EQ(EvaluateNumber(window, code), 2);
  ClosePage(window);
}

TEST_F(BrowserAreaPageTest, CookiesAreSetReadAndDeleted) {
  HWND window = OpenPage(folder_.Url("first.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNWBSetCookie('http://127.0.0.1/', 'flavour', 'mint')"), 0);
  EXPECT_EQ(EvaluateText(window, "return list(ext.VYNWBGetCookie('http://127.0.0.1/', 'flavour')).join(',')"),
            L"0,flavour=mint");
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNWBExpireCookie('*')"), 0);
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNWBEndSessions()"), 1);
  ClosePage(window);
}

TEST_F(BrowserAreaPageTest, ContainerObjectsTellTheirBrowsersRegistrations) {
  HWND window = OpenPage(folder_.Url("first.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  Evaluate(window, "c = list(ext.VYNGetContainer())[1]");
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNRegisterContainerAsDropTarget(false, c)"), 0);
  EXPECT_EQ(EvaluateText(window, "return c.Name + ',' + c.IsDropTarget + ',' + c.IsBusy"), L"page,false,false");
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNRegisterContainerAsDropTarget(true, c)"), 0);
  EXPECT_EQ(EvaluateText(window, "return String(c.IsDropTarget)"), L"true");
  // A page with the VYNCC object is never registered as a browser.
  EXPECT_EQ(EvaluateNumber(window, "return ext.VYNRegisterContainerAsBrowser(c)"), 2);
  EXPECT_EQ(EvaluateText(window, "return String(c.IsBrowser)"), L"false");
  EXPECT_EQ(EvaluateText(window, "return String(c.LocationURL.indexOf('first.htm') >= 0)"), L"true");
  ClosePage(window);
}

// A container object's LocationURL is written to navigate its container; its Name is its page window's
// name once the page gives its window one.
TEST_F(BrowserAreaPageTest, AContainerObjectNavigatesToTheLocationWrittenAndNamesItsPageWindow) {
  HWND window = OpenPage(folder_.Url("first.htm"), WB_ALLOWSVYN | WB_ALLOWSRENAVIGATION);
  ASSERT_TRUE(WaitPageReady(window));
  Evaluate(window, "c = list(ext.VYNGetContainer())[1]");
  EXPECT_EQ(EvaluateText(window, "return c.Name"), L"page") << "an unnamed page window: the container's name";
  Evaluate(window, "window.name = 'principal'");
  EXPECT_EQ(EvaluateText(window, "return c.Name"), L"principal");
  std::string code = "return errorNumber(function() { c.LocationURL = ' ' + " +
                     JScriptLiteral(folder_.Url("second.htm")) + " + ' '; })";
  EXPECT_EQ(EvaluateNumber(window, code), 0);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return document.title") == L"Second"; }, 5000));
  ClosePage(window);
}

TEST_F(BrowserAreaPageTest, AContainerObjectFreezesAndThawsItsPage) {
  HWND window = OpenPage(folder_.Url("first.htm"), WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(WaitPageReady(window));
  HWND host = HostOf(window);
  HWND embedding = FindWindowExA(host, nullptr, "Shell Embedding", nullptr);
  ASSERT_TRUE(embedding);
  Evaluate(window, "c = list(ext.VYNGetContainer())[1]");
  // Thawing a page that was not frozen still shows it.
  EXPECT_EQ(EvaluateText(window, "return String(c.UnfreezeUI())"), L"true");
  EXPECT_EQ(EvaluateText(window, "return String(c.FreezeUI())"), L"true");
  EXPECT_FALSE(IsWindowVisible(embedding));
  EXPECT_EQ(EvaluateText(window, "return String(c.UnfreezeUI())"), L"true");
  EXPECT_TRUE(IsWindowVisible(embedding));
  EXPECT_FALSE(GetPropA(host, "PAINTING::FROZEN"));
  EXPECT_EQ(EvaluateText(window, "return String(c.SetFocus())"), L"true");
  EXPECT_EQ(EvaluateNumber(window, "return errorNumber(function() { c.FreezeUI(1); })"),
            static_cast<LONG>(DISP_E_BADPARAMCOUNT));
  ClosePage(window);
}

// A container that may not renavigate refuses a LocationURL write (the put answers false and the page
// stays); one that may navigates to the text with its macros expanded. IsIEAtLeastVersion answers from the
// page host's rendering control.
TEST_F(BrowserAreaPageTest, LocationWritesFollowTheContainersRenavigationRuleAndExpandMacros) {
  // The application area as start-up wires it: the version comes from the page host's control.
  const DispatchExCallback previousApp = GetVYNCCAreaCallback(kVYNCCAreaApplication);
  SetVYNCCAreaCallback(kVYNCCAreaApplication, ExternalAppDispatch);
  const AppAreaHooks previousAppHooks = SetAppAreaHooks({nullptr, [](void*) { return GetMSHTMLVersion(); }});
  HWND fixed = OpenPage(folder_.Url("first.htm"), WB_ALLOWSVYN);
  ASSERT_TRUE(WaitPageReady(fixed));
  EXPECT_EQ(EvaluateText(fixed, "return [ext.IsIEAtLeastVersion(0), ext.IsIEAtLeastVersion(1000)].join()"),
            L"true,false");
  Evaluate(fixed, "c = list(ext.VYNGetContainer())[1]");
  std::string logged;
  {
    ProcessLogCapture log("renavigation");
    ASSERT_TRUE(log.opened());
    std::string code = "return errorNumber(function() { c.LocationURL = " + JScriptLiteral(folder_.Url("second.htm")) +
                       "; })";
    EXPECT_EQ(EvaluateNumber(fixed, code), 0);
    logged = log.Text();
  }
  EXPECT_NE(logged.find("VYNIBCCheckRenavigation: Renavigation inside container not allowed."), std::string::npos)
      << logged;
  EXPECT_EQ(EvaluateText(fixed, "return document.title"), L"First");
  ClosePage(fixed);

  DefineMacro("LOCATIONTEST", folder_.Url("second.htm").c_str());
  HWND free = OpenPage(folder_.Url("first.htm"), WB_ALLOWSVYN | WB_ALLOWSRENAVIGATION);
  ASSERT_TRUE(WaitPageReady(free));
  Evaluate(free, "c = list(ext.VYNGetContainer())[1]");
  EXPECT_EQ(EvaluateNumber(free, "return errorNumber(function() { c.LocationURL = '%LOCATIONTEST%'; })"), 0);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(free, "return document.title") == L"Second"; }, 5000))
      << "the macro's text is where it goes";
  ClosePage(free);
  SetAppAreaHooks(previousAppHooks);
  SetVYNCCAreaCallback(kVYNCCAreaApplication, previousApp);
}

// A top-level window closed while its page is frozen gives back the picture
// it kept of the page.
TEST_F(BrowserAreaPageTest, ATopLevelWindowClosedWhileFrozenFreesItsPicture) {
  HWND window = OpenPage(folder_.Url("first.htm"), WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(WaitPageReady(window));
  HWND host = HostOf(window);
  ASSERT_TRUE(host);
  Evaluate(window, "c = list(ext.VYNGetContainer())[1]");
  EXPECT_EQ(EvaluateText(window, "return String(c.FreezeUI())"), L"true");
  auto picture = static_cast<HGDIOBJ>(GetPropA(host, "PAINTING::FROZEN"));
  ASSERT_TRUE(picture);
  ASSERT_NE(GetObjectType(picture), 0u);
  ClosePage(window);
  EXPECT_FALSE(IsWindow(host));
  EXPECT_EQ(GetObjectType(picture), 0u);
}

}  // namespace
