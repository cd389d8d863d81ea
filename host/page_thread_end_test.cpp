// Pages on threads of their own whose threads end: what the page's behaviours
// (a timer, a button, a form), its skin class, its text and its scripts kept
// for the thread is given back as the thread ends, with no fault and no hang.
// The page closes its own window while its script runs (the script waits
// for the window to go), so that its script context is retired and its
// thread ends right after.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/page_host_test_support.h"
#include "host/stand_in/stand_in_engine.h"
#include "script/area_containers.h"
#include "runtime/scoped_handle.h"
#include "script/area_windows.h"
#include "script/vyncc_object.h"

namespace {

const char kClass[] =
    "class\r\n"
    "\tpageThreadButton\r\n"
    "\t\tbutton\r\n"
    "\t\t\tnormal\r\n"
    "\t\t\t\tcolor\r\n"
    "\t\t\t\t\tback: 3366CC\r\n";

std::string ClosingPage(const std::string& classPath) {
  return "<html><head><title>Ends</title></head><body>\r\n"
         "<form id=\"f1\" style=\"behavior: url(#default#VYNForm)\"><input name=\"n\" value=\"1\"></form>\r\n"
         "<div id=\"b1\" style=\"behavior: url(#default#VYNButton); position: absolute; left: 10px; top: 10px; "
         "width: 80px; height: 30px; -vyn-class: " + classPath + "\"></div>\r\n"
         "<div id=\"m1\" style=\"behavior: url(#default#VYNAudioMeter); left: 200px; top: 10px; width: 20px; "
         "height: 100px\" Interval=\"20\" Level=\"0\"></div>\r\n"
         "<span id=\"t1\" style=\"behavior: url(#default#VYNParseInnerText)\">Hello <b>there</b></span>\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var ext = window.external;\r\n"
         "var kept = [];\r\n"
         "for (var i = 0; i < 50; i++) kept.push(document.createElement('div'));\r\n"
         "function closeWhileRunning() {\r\n"
         "  var own = new VBArray(ext.VYNGetWindow()).toArray()[1];\r\n"
         "  ext.VYNCloseWindow(own, 0, 1);\r\n"
         "  ext.VYNWaitWindowToClose(own);\r\n"
         "  kept.push(document.body);\r\n"
         "}\r\n"
         "</script>\r\n</body></html>\r\n";
}

class PageThreadEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _putenv_s("VYNCC_PAGE_SCRIPT", "quickjs");
    PageHostTestSetUp();
    previousWindows_ = GetVYNCCAreaCallback(kVYNCCAreaWindows);
    previousContainers_ = GetVYNCCAreaCallback(kVYNCCAreaContainers);
    SetVYNCCAreaCallback(kVYNCCAreaWindows, ExternalWindowDispatch);
    SetVYNCCAreaCallback(kVYNCCAreaContainers, ExternalContainerDispatch);
  }
  void TearDown() override {
    SetVYNCCAreaCallback(kVYNCCAreaWindows, previousWindows_);
    SetVYNCCAreaCallback(kVYNCCAreaContainers, previousContainers_);
    _putenv_s("VYNCC_PAGE_SCRIPT", "");
    OleUninitialize();
  }
  PageFolder folder_;
  DispatchExCallback previousWindows_ = nullptr;
  DispatchExCallback previousContainers_ = nullptr;
};

TEST_F(PageThreadEndTest, APageThreadThatClosesItsPageWhileItsScriptRunsEndsAndGivesEverythingBack) {
  folder_.Write("page.cls", kClass);
  folder_.Write("page.htm", ClosingPage(folder_.Path("page.cls")));
  const LONG before = StandInLiveObjects();
  for (int round = 0; round < 4; ++round) {
    HWND window = OpenPage(folder_.Url("page.htm"), WB_ALLOWSVYN | WB_SEPARATEDTHREAD);
    ASSERT_TRUE(window) << "round " << round;
    const DWORD threadId = GetWindowThreadProcessId(window, nullptr);
    ASSERT_NE(threadId, GetCurrentThreadId());
    ScopedHandle owned(OpenThread(SYNCHRONIZE, FALSE, threadId));
    HANDLE thread = owned.get();
    ASSERT_TRUE(thread);
    ASSERT_TRUE(WaitPageReady(window)) << "round " << round;
    EXPECT_EQ(EvaluateNumber(window, "return kept.length"), 50);
    // The meter's timer runs on the page's thread.
    PumpUntil([] { return false; }, 60);
    VARIANT ignored = Evaluate(window, "window.setTimeout(closeWhileRunning, 0); return 0");
    VariantClear(&ignored);
    EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, 15000))
        << "round " << round << ": the page's thread did not end";
    EXPECT_FALSE(IsWindow(window));
  }
  // The retired contexts held the pages' objects: all are gone.
  EXPECT_TRUE(PumpUntil([&] { return StandInLiveObjects() == before; }, 3000)) << StandInLiveObjects() - before;
}

}  // namespace
