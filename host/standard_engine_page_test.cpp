// Pages whose scripts run on the standard engine (VYNCC_PAGE_SCRIPT=quickjs): the object model through
// the bridge, calls into the page by name, script errors to the site, and the language JScript refused.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/page_host_test_support.h"
#include "script/page_call.h"

namespace {

const char kPage[] =
    "<html><head><title>Standard</title>\r\n"
    "<script type=\"text/javascript\">\r\n"
    "var version = new VBArray(window.external.VYNGetVersion()).toArray().join('.');\r\n"
    "var ticks = 0, lastTick = null;\r\n"
    "function tick(container, value) { ticks++; lastTick = value; return value * 2; }\r\n"
    "var errorLine = 0, errorCharacter = -1, errorMessage = '', errorCode = 0, errorCount = 0;\r\n"
    "function VYNOnScriptError(container, values) {\r\n"
    "  var list = new VBArray(values).toArray();\r\n"
    "  errorLine = list[0]; errorCharacter = list[1]; errorMessage = list[2];\r\n"
    "  errorCode = list[3]; errorCount++;\r\n"
    "  return true;\r\n"
    "}\r\n"
    "</script>\r\n"
    "</head><body><div id=\"box\">page</div></body></html>\r\n";

class StandardEnginePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _putenv_s("VYNCC_PAGE_SCRIPT", "quickjs");
    PageHostTestSetUp();
  }
  void TearDown() override {
    _putenv_s("VYNCC_PAGE_SCRIPT", "");
    OleUninitialize();
  }
  HWND Open(const char* page = kPage) {
    folder_.Write("page.htm", page);
    HWND window = OpenPage(folder_.Url("page.htm"));
    return window && WaitPageReady(window) ? window : nullptr;
  }
  PageFolder folder_;
};

TEST_F(StandardEnginePageTest, ThePageReachesTheObjectModelThroughTheBridge) {
  HWND window = Open();
  ASSERT_TRUE(window);
  EXPECT_EQ(EvaluateText(window, "return version"), L"0.3.1.707.2.1.0");
  EXPECT_EQ(EvaluateText(window, "return document.title"), L"Standard");
  // The script classes and constants the object model puts into the window's scope.
  EXPECT_EQ(EvaluateText(window, "return typeof new VYNList() + ' ' + typeof new VYNINIFile('x.ini', 0)"),
            L"object object");
  EXPECT_EQ(EvaluateText(window, "return typeof VYNCC_CLSID"), L"string");
  EXPECT_EQ(EvaluateText(window, "return window.name"), L"page");
  // Objects of the page answer "object" to typeof, as in the control; the window is the global object.
  EXPECT_EQ(EvaluateText(window, "return typeof window.external"), L"object");
  EXPECT_EQ(EvaluateText(window, "return String(window === this && self === window)"), L"true");
  // The engine's own language: get and set as names, ES5 built-ins.
  EXPECT_EQ(EvaluateNumber(window, "var o = { get: 2, set: 3 }; return o.get * o.set"), 6);
  EXPECT_EQ(EvaluateText(window, "return [1, 2, 3].map(function (x) { return x * 2; }).join()"), L"2,4,6");
  // Globals of the window: defined, deleted and enumerated as the engine's own properties.
  EXPECT_EQ(EvaluateNumber(window,
                           "Object.defineProperty(window, 'answer', { get: function () { return 42; },"
                           " configurable: true }); return answer"),
            42);
  EXPECT_EQ(EvaluateText(window, "window.extra = 1; delete window.extra; return typeof extra"), L"undefined");
  // Elements reached through the bridge, their members by name.
  EXPECT_EQ(EvaluateText(window, "return document.getElementById('box').innerHTML"), L"page");
  EXPECT_EQ(EvaluateText(window, "var e = document.getElementById('box'); e.note = 'kept';"
                                 " return document.getElementById('box').note"),
            L"kept");
  EXPECT_EQ(EvaluateText(window, "return String(document.getElementById('box') === document.getElementById('box'))"),
            L"true");
  ClosePage(window);
}

TEST_F(StandardEnginePageTest, CallsByNameReachThePagesFunctions) {
  HWND window = Open();
  ASSERT_TRUE(window);
  ContainerPointer container = ContainerOf(window);
  EXPECT_EQ(VYNDeliverAPCUInt(HostOf(window), "tick", 21, kAPCInterpretAnswer, &container), 42);
  EXPECT_EQ(EvaluateNumber(window, "return ticks"), 1);
  EXPECT_EQ(EvaluateNumber(window, "return lastTick"), 21);
  // Timers and execScript run script text and functions.
  Evaluate(window, "window.setTimeout(function () { ticks += 10; }, 1); window.setTimeout('ticks += 100', 1)");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return ticks") == 111; }, 5000));
  Evaluate(window, "window.execScript('ticks = 5')");
  EXPECT_EQ(EvaluateNumber(window, "return ticks"), 5);
  ClosePage(window);
}

TEST_F(StandardEnginePageTest, ScriptErrorsReachTheSiteWithTheirPlace) {
  HWND window = Open();
  ASSERT_TRUE(window);
  Evaluate(window, "window.setTimeout('var a = 1;\\n  noSuchFunction();', 1)");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return errorCount") == 1; }, 5000));
  EXPECT_EQ(EvaluateNumber(window, "return errorLine"), 2);
  EXPECT_EQ(EvaluateNumber(window, "return errorCharacter"), 2);
  EXPECT_NE(EvaluateText(window, "return errorMessage").find(L"noSuchFunction"), std::wstring::npos);
  // JScript's number for a name that is not defined.
  EXPECT_EQ(EvaluateNumber(window, "return errorCode"), static_cast<LONG>(0x800A1391));
  // A syntax error is reported too, and the page goes on.
  Evaluate(window, "window.setTimeout('var = ;', 1)");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return errorCount") == 2; }, 5000));
  EXPECT_EQ(EvaluateNumber(window, "return errorCode"), static_cast<LONG>(0x800A03EA));
  EXPECT_EQ(EvaluateNumber(window, "return ticks"), 0);
  ClosePage(window);
}

TEST_F(StandardEnginePageTest, ConditionalCompilationSeesJScriptNine) {
  HWND window = Open(
      "<script>\r\n"
      "var ie = /*@cc_on!@*/false;\r\n"
      "var level = 0;\r\n"
      "/*@cc_on @if (@_jscript_version >= 9) level = @_jscript_version; @else level = -1; @end @*/\r\n"
      "var mail = 'a@b.c';\r\n"
      "</script>\r\n");
  ASSERT_TRUE(window);
  EXPECT_EQ(EvaluateText(window, "return String(ie)"), L"true");
  EXPECT_EQ(EvaluateNumber(window, "return level"), 9);
  EXPECT_EQ(EvaluateText(window, "return mail"), L"a@b.c");
  ClosePage(window);
}

}  // namespace
