// A behaviour with a window of its own (a list view) follows its element's
// "VYNDisabled": its window takes no input while the element is disabled.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "host/behavior_page_test_support.h"
#include "host/page_host.h"
#include "host/page_host_test_support.h"

namespace {

// Checks behaviours in live pages: a list view's window is enabled and disabled through its
// element's attribute, and a ready callback reaches the expected elements once. Each test writes a
// page into the fixture's folder, opens it and changes or reads it by script. Waits go through
// PumpUntil, which keeps this thread's windows served while the page works.
class BehaviorWindowStatePageTest : public ::testing::Test {
 protected:
  void SetUp() override { PageHostTestSetUp(); }
  void TearDown() override { OleUninitialize(); }
  // Writes the page and opens it, ready; null when it does not get ready.
  HWND OpenReady(const char* name, const std::string& page, const char* title) {
    folder_.Write(name, page);
    HWND window = OpenPage(folder_.Url(name), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), title);
    return window && WaitPageReady(window) ? window : nullptr;
  }
  PageFolder folder_;
};

// The first list view found exactly two levels below the page's view: each child of the view is
// taken as a host, and FindWindowExA searches only that host's direct children. Null when there is
// no view or no list yet, so callers can poll it.
HWND ListControlOf(HWND window) {
  HWND view = FindIEServerWindow(window);
  for (HWND host = view ? GetWindow(view, GW_CHILD) : nullptr; host; host = GetWindow(host, GW_HWNDNEXT)) {
    HWND child = FindWindowExA(host, nullptr, WC_LISTVIEWA, nullptr);
    if (child) return child;
  }
  return nullptr;
}

}  // namespace

TEST_F(BehaviorWindowStatePageTest, TheWindowOfADisabledElementTakesNoInput) {
  HWND window = OpenReady("state.htm",
                          "<html><head><title>Window state</title></head><body>\r\n"
                          "<div id=\"l1\" style=\"behavior: url(#default#VYNListView); left: 10px; top: 20px; "
                          "width: 200px; height: 100px\"></div>\r\n"
                          "<script type=\"text/javascript\">var l = document.getElementById('l1');</script>\r\n"
                          "</body></html>\r\n",
                          "Window state");
  ASSERT_TRUE(window);
  // A ready page need not have its list window yet, so the handle is fetched only after this wait
  // succeeds.
  ASSERT_TRUE(PumpUntil([&] { return ListControlOf(window) != nullptr; }, 5000));
  HWND list = ListControlOf(window);
  EXPECT_TRUE(IsWindowEnabled(list));
  // The steps run in order on one element. The repeated "true" shows that setting the same value
  // again does not toggle the window back, and "yes" and "no" must work like "true" and "false".
  const struct {
    const char* value;
    bool enabled;
  } kSteps[] = {{"true", false}, {"true", false}, {"false", true}, {"yes", false}, {"no", true}};
  for (const auto& step : kSteps) {
    EvaluateText(window, std::string("l.setAttribute('VYNDisabled', '") + step.value + "'); return ''");
    // Read straight after the script with no pumping between, so the change must take effect
    // within the setAttribute call.
    EXPECT_EQ(IsWindowEnabled(list) != FALSE, step.enabled) << step.value;
  }
  ClosePage(window);
}

// At document-ready every behaviour but the page's base element and a
// container tells its element "VYNOnInterfaceReady" once (a container does
// when its window is there).
TEST_F(BehaviorWindowStatePageTest, InterfaceReadyReachesTheElementsOfEveryKindButTheBase) {
  // The script marks all four elements, the base too, so a call to the base would show up as an
  // extra id.
  HWND window = OpenReady("ready.htm",
                          "<html><head><title>Interface ready</title></head><body>\r\n"
                          "<div id=\"base\" style=\"behavior: url(#default#VYNBase)\"></div>\r\n"
                          "<div id=\"b1\" style=\"behavior: url(#default#VYNButton); width: 20px; "
                          "height: 20px\"></div>\r\n"
                          "<div id=\"l1\" style=\"behavior: url(#default#VYNListView); left: 10px; top: 40px; "
                          "width: 200px; height: 100px\"></div>\r\n"
                          "<div id=\"d1\" style=\"behavior: url(#default#VYNDummy)\"></div>\r\n"
                          "<script type=\"text/javascript\">\r\n"
                          "var ready = [];\r\n"
                          "function mark(id) {\r\n"
                          "  document.getElementById(id).VYNOnInterfaceReady = function() { ready.push(id); };\r\n"
                          "}\r\n"
                          "mark('base'); mark('b1'); mark('l1'); mark('d1');\r\n"
                          "</script>\r\n"
                          "</body></html>\r\n",
                          "Interface ready");
  ASSERT_TRUE(window);
  // Sorting makes the check independent of the order of the calls. Duplicates stay visible: a
  // second call for b1 would give "b1,b1,d1,l1".
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return ready.sort().join(',')") == L"b1,d1,l1"; }, 5000))
      << EvaluateText(window, "return ready.join(',')");
  // Once only.
  PumpUntil([] { return false; }, 200);
  // The list is compared again after 200 ms of serving messages, so a late repeat or a late call
  // to the base fails here.
  EXPECT_EQ(EvaluateText(window, "return ready.sort().join(',')"), L"b1,d1,l1");
  ClosePage(window);
}
