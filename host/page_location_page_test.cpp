// The page engine of our own: window.location and document.location read
// the page's address and its parts, and every way script has of going
// somewhere (setting the address or a part of it, assign, replace, reload,
// navigate, window.open into the same window) goes there as a link does.
#include <gtest/gtest.h>

#include <string>

#include "host/behavior_page_test_support.h"
#include "host/page_host.h"
#include "host/page_host_test_support.h"
#include "host/renderer.h"
#include "host/stand_in/stand_in_internal.h"

namespace {

// Each address must survive a round trip: after its parts are compared, Compose has to give back
// the very text that was split. That covers what no compared part shows, such as "user:pw@" in the
// first case.
TEST(PageAddressTest, AnAddressSplitsIntoItsPartsAndComposesBack) {
  struct Case {
    const wchar_t* url;
    const wchar_t* protocol;
    const wchar_t* host;
    const wchar_t* path;
    const wchar_t* search;
    // The first "#" starts the hash, so a later "?" belongs to it: "page.htm?a#b?c" has search
    // "?a" and hash "#b?c". A lone "#" is kept, or the address could not be composed back.
    const wchar_t* hash;
  } cases[] = {
      {L"http://user:pw@example.com:8080/a/b.htm?x=1&y=2#end", L"http:", L"example.com:8080", L"/a/b.htm", L"?x=1&y=2",
       L"#end"},
      {L"vyn:/page.htm", L"vyn:", L"", L"/page.htm", L"", L""},
      {L"vyn:C:\\app\\page.htm#top", L"vyn:", L"", L"C:\\app\\page.htm", L"", L"#top"},
      {L"file:///C:/dir/page.htm", L"file:", L"", L"/C:/dir/page.htm", L"", L""},
      {L"C:\\dir\\page.htm", L"", L"", L"C:\\dir\\page.htm", L"", L""},  // a drive is no scheme
      {L"http://[::1]:5060?q#", L"http:", L"[::1]:5060", L"", L"?q", L"#"},
      {L"page.htm?a#b?c", L"", L"", L"page.htm", L"?a", L"#b?c"},
      {L"", L"", L"", L"", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url, c.url + wcslen(c.url)));
    const stand_in::AddressParts parts = stand_in::SplitAddress(c.url);
    EXPECT_EQ(parts.protocol, c.protocol);
    EXPECT_EQ(parts.Host(), c.host);
    EXPECT_EQ(parts.path, c.path);
    EXPECT_EQ(parts.search, c.search);
    EXPECT_EQ(parts.hash, c.hash);
    EXPECT_EQ(parts.Compose(), c.url);
  }
  const stand_in::AddressParts v6 = stand_in::SplitAddress(L"http://[::1]/");
  EXPECT_EQ(v6.PortColon(), std::wstring::npos) << "the colons of an IPv6 address are no port";
  const stand_in::AddressParts port = stand_in::SplitAddress(L"http://host:81/");
  // PortColon is an index into Host(): in "host:81" it is 4, so the port starts at 5. Without a
  // port it is npos, and npos + 1 wraps to 0, which would take the whole host; check for npos
  // first.
  EXPECT_EQ(port.Host().substr(port.PortColon() + 1), L"81");
}

class PageLocationPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    // With no margin, the 300px block puts "part" at exactly 300, and its 2000px leave room to
    // scroll there. The script sets loaded on every load, which tells a reload from a scroll.
    folder_.Write("start.htm",
                  "<html><head><title>Start</title></head><body style=\"margin: 0\">"
                  "<div style=\"height: 300px\">start</div><div id=\"part\" style=\"height: 2000px\">part</div>"
                  "<script>var loaded = 'yes';</script></body></html>");
    folder_.Write("next.htm", "<html><head><title>Next</title></head><body>next</body></html>");
  }
  // No window is closed here, so each test calls ClosePage itself before OLE is shut down on the
  // thread.
  void TearDown() override { OleUninitialize(); }

  HWND Open(const std::string& name) {
    HWND view = nullptr;
    return OpenShownPage(folder_.Url(name), 420, 300, false, &view);
  }
  // Script may return before the new page is there, so the address is polled while messages are
  // pumped.
  static bool Reached(HWND window, const wchar_t* name) {
    return PumpUntil([&] { return EvaluateText(window, "return document.URL").find(name) != std::wstring::npos; },
                     5000);
  }

  PageFolder folder_;
};

TEST_F(PageLocationPageTest, EveryWayOfSettingTheAddressFromScriptNavigates) {
  const char* scripts[] = {
      "location.href = 'next.htm'",
      "window.location.href = 'next.htm'",
      "location.assign('next.htm')",
      "location.replace('next.htm')",
      "document.location = 'next.htm'",
      "document.location.href = 'next.htm'",
      "window.location = 'next.htm'",
      "location = 'next.htm'",
      "navigate('next.htm')",
      "window.open('next.htm', '_self')",
      "location.pathname = location.pathname.replace('start.htm', 'next.htm')",
  };
  // A script that works leaves the start page, so each one gets a window of its own.
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    HWND window = Open("start.htm");
    ASSERT_TRUE(window);
    Evaluate(window, script);
    EXPECT_TRUE(Reached(window, L"next.htm"));
    // The title comes from the new page's markup, so this shows that the page was read and not
    // just that the address changed.
    EXPECT_EQ(EvaluateText(window, "return document.title"), L"Next");
    ClosePage(window);
  }
}

TEST_F(PageLocationPageTest, TheAddressAndItsPartsReadAsThePagesAddress) {
  HWND window = Open("start.htm");
  ASSERT_TRUE(window);
  const std::wstring url = EvaluateText(window, "return document.URL");
  EXPECT_EQ(EvaluateText(window, "return location.href"), url);
  EXPECT_EQ(EvaluateText(window, "return window.location.href"), url);
  EXPECT_EQ(EvaluateText(window, "return document.location.href"), url);
  EXPECT_EQ(EvaluateText(window, "return '' + location"), url) << "the object reads as its address";
  EXPECT_EQ(EvaluateText(window, "return location.toString()"), url);
  EXPECT_EQ(EvaluateText(window, "return location.protocol"), L"vyn:");
  EXPECT_EQ(EvaluateText(window, "return location.host + '|' + location.hostname + '|' + location.port"), L"||");
  // Dropping the four characters of "vyn:" leaves the path.
  EXPECT_EQ(EvaluateText(window, "return location.pathname"), url.substr(4));
  EXPECT_EQ(EvaluateText(window, "return location.search + '|' + location.hash"), L"|");
  // A fragment of the page's own: read back, the page scrolled, not loaded
  // again.
  Evaluate(window, "loaded = 'still'; location.hash = 'part'");
  EXPECT_EQ(EvaluateText(window, "return location.hash"), L"#part");
  EXPECT_EQ(EvaluateText(window, "return location.href"), url + L"#part");
  EXPECT_EQ(EvaluateNumber(window, "return document.body.scrollTop"), 300);
  // An empty fragment means the top of the page, so the scroll goes from 300 back to 0.
  Evaluate(window, "location.href = '#'");
  EXPECT_EQ(EvaluateNumber(window, "return document.body.scrollTop"), 0);
  // A full address that differs from the current one only in its fragment must scroll too, not
  // load.
  Evaluate(window, "location.href = location.href.replace(/#.*$/, '') + '#part'");
  EXPECT_EQ(EvaluateNumber(window, "return document.body.scrollTop"), 300);
  // The condition is never true, so this pumps for the whole time and lets an unwanted load show
  // itself before loaded is read.
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(EvaluateText(window, "return loaded"), L"still");
  // reload() reads the page again.
  Evaluate(window, "location.reload()");
  // While the page is being replaced loaded may not exist yet; typeof keeps the script from
  // failing then. "still" keeps the wait going until the page's script has run again.
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return typeof loaded == 'string' ? loaded : ''") == L"yes"; },
                        5000));
  ClosePage(window);
}

TEST_F(PageLocationPageTest, OnBeforeUnloadIsAskedBeforeScriptLeavesThePage) {
  // The "Stay?" in the middle is what the page's handler returns; the browser's own sentences
  // stand around it.
  SetBrowserMessageText(
      "Are you sure you want to navigate away from this page?\r\n\r\nStay?\r\n\r\n"
      "Press OK to continue, or Cancel to stay on the current page.");
  folder_.Write("ask.htm",
                "<html><head><title>Ask</title></head><body><script>var here = true;"
                "window.onbeforeunload = function () { return 'Stay?'; };</script></body></html>");
  HWND window = Open("ask.htm");
  ASSERT_TRUE(window);
  Evaluate(window, "location.href = 'next.htm'");
  // Staying gives no event to wait for, so messages are pumped long enough for a wrong navigation
  // to happen.
  PumpUntil([] { return false; }, 500);
  EXPECT_EQ(EvaluateText(window, "return document.title"), L"Ask") << "the user stayed";
  SetBrowserMessageText("");
  ClosePage(window);
}

}  // namespace
