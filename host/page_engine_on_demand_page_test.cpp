// A page makes its script engine when it first needs it: a page without script holds none, and still
// answers as a page with one does when it is scripted from outside (the object model's globals put on
// its window as it was shown are there), when a handler attribute of it runs, and when its only script
// is a link's script URL. On both engines.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>

#include "host/behavior_page_test_support.h"
#include "host/engine_cases_test_support.h"
#include "host/page_host_test_support.h"
#include "host/stand_in/stand_in_engine.h"
#include "script/script_args.h"

namespace {

const char kScriptFreePage[] = "<html><body><div id=\"d\">text</div></body></html>";

// What a page answers once scripted: the object model's constant put on the window as the page was
// shown, the tree, the engine's own globals, and a value the host put on the window.
const char kAnswers[] =
    "return [typeof VYNREADYSTATE_LOADING, VYNREADYSTATE_LOADING, document.getElementById('d').firstChild.nodeValue,"
    " typeof JSON, typeof Math.max, typeof window.hostValue].join(',')";

// The page's window as the host reaches it (one reference), or null.
IDispatchEx* PageWindowOf(HWND window) {
  CVYNRenderer* renderer = ContainerRenderer(ContainerOf(window));
  return renderer ? renderer->PageWindow() : nullptr;
}

// The first thing that reaches a script-free page's window from outside, and whether the page holds its
// engine after it.
struct FirstContact {
  const char* what;
  void (*reach)(IDispatchEx* window, HWND page);
  LONG engineMade;
};

const FirstContact kFirstContacts[] = {
    {"script run in it",
     [](IDispatchEx*, HWND page) { EXPECT_EQ(EvaluateText(page, "return typeof document"), L"object"); }, 1},
    {"a global the object model put read back",
     [](IDispatchEx* window, HWND) {
       VARIANT value;
       VariantInit(&value);
       ASSERT_TRUE(ScriptGetGlobal(window, L"VYNREADYSTATE_LOADING", &value));
       VARIANT number;
       VariantInit(&number);
       ASSERT_EQ(VariantChangeType(&number, &value, 0, VT_I4), S_OK);
       EXPECT_EQ(V_I4(&number), 20);
       VariantClear(&value);
     },
     1},
    {"a global put",
     [](IDispatchEx* window, HWND) { EXPECT_TRUE(VYNDefineGlobalNumber(window, L"hostValue", 7)); }, 0},
    {"a function of the object model's asked for",
     [](IDispatchEx* window, HWND) {
       BSTR name = SysAllocString(L"VYNOnSomethingHappened");
       DISPID id = 0;
       EXPECT_EQ(window->GetDispID(name, fdexNameCaseSensitive, &id), DISP_E_UNKNOWNNAME);
       EXPECT_EQ(id, DISPID_UNKNOWN);
       SysFreeString(name);
     },
     0},
    {"an engine's own global asked for",
     [](IDispatchEx* window, HWND) {
       BSTR name = SysAllocString(L"Math");
       DISPID id = DISPID_UNKNOWN;
       EXPECT_EQ(window->GetDispID(name, fdexNameCaseSensitive, &id), S_OK);
       EXPECT_NE(id, DISPID_UNKNOWN);
       SysFreeString(name);
     },
     1},
};

using PageEngineOnDemandTest = EnginePagesTest;

TEST_F(PageEngineOnDemandTest, AScriptFreePageMakesItsEngineWhenScriptedFromOutsideAndAnswersAsBefore) {
  folder_.Write("page.htm", kScriptFreePage);
  for (const char* engine : {"quickjs", "jscript"}) {
    _putenv_s("VYNCC_PAGE_SCRIPT", engine);
    for (const FirstContact& contact : kFirstContacts) {
      SCOPED_TRACE(std::string(engine) + ": " + contact.what);
      HWND page = OpenPage(folder_.Url("page.htm"));
      ASSERT_TRUE(page && WaitPageReady(page));
      EXPECT_EQ(StandInPageScriptEngineMade(page), 0);
      IDispatchEx* window = PageWindowOf(page);
      ASSERT_TRUE(window);
      contact.reach(window, page);
      EXPECT_EQ(StandInPageScriptEngineMade(page), contact.engineMade);
      // Then the host's value, and a function of the object model's the page defines, as on any page.
      EXPECT_TRUE(VYNDefineGlobalNumber(window, L"hostValue", 7));
      EXPECT_EQ(EvaluateText(page, kAnswers), L"number,20,text,object,function,number");
      EXPECT_EQ(EvaluateNumber(page, "window.VYNOnSomethingHappened = function () { return 1 + hostValue; };"
                                     " return 1"),
                1);
      VARIANT arguments;
      VariantInit(&arguments);
      VARIANT result;
      VariantInit(&result);
      EXPECT_EQ(VYNCallScriptFunction(window, L"VYNOnSomethingHappened", &arguments, &result), S_OK);
      VARIANT number;
      VariantInit(&number);
      EXPECT_EQ(VariantChangeType(&number, &result, 0, VT_I4), S_OK);
      EXPECT_EQ(V_I4(&number), 8);
      VariantClear(&result);
      window->Release();
      ClosePage(page);
    }
  }
  _putenv_s("VYNCC_PAGE_SCRIPT", "");
}

// A page whose only script is in an attribute: a handler, a body's window handler, a link's script URL.
struct AttributeOnlyPage {
  const char* what;
  const char* html;
  bool click;          // the script runs on a click at the page's top left corner
  const char* answer;  // read once it ran
  const wchar_t* expected;
};

const AttributeOnlyPage kAttributeOnlyPages[] = {
    {"a handler attribute",
     "<html><body style=\"margin:0\"><div id=\"d\" style=\"width:200px;height:80px\""
     " onclick=\"this.innerHTML = 'clicked ' + event.type + ' ' + (this === document.getElementById('d'))\">"
     "x</div></body></html>",
     true, "return document.getElementById('d').innerHTML", L"clicked click true"},
    {"a link's script URL",
     "<html><body style=\"margin:0\"><a id=\"a\" style=\"display:block;width:200px;height:80px\""
     " href=\"javascript:document.getElementById('a').innerHTML = 'went'; void 0\">go</a></body></html>",
     true, "return document.getElementById('a').innerHTML", L"went"},
    {"the body's load handler",
     "<html><body onload=\"document.body.setAttribute('seen', event.type)\">x</body></html>", false,
     "return document.body.getAttribute('seen')", L"load"},
};

TEST_F(PageEngineOnDemandTest, APageWhoseOnlyScriptIsAnAttributeRunsIt) {
  for (const char* engine : {"quickjs", "jscript"}) {
    _putenv_s("VYNCC_PAGE_SCRIPT", engine);
    for (const AttributeOnlyPage& one : kAttributeOnlyPages) {
      SCOPED_TRACE(std::string(engine) + ": " + one.what);
      folder_.Write("page.htm", one.html);
      HWND view = nullptr;
      HWND page = OpenShownPage(folder_.Url("page.htm"), 400, 300, false, &view);
      ASSERT_TRUE(page && view);
      // Not needed until the click (the body's handler was made as the body was read).
      EXPECT_EQ(StandInPageScriptEngineMade(page), one.click ? 0 : 1);
      if (one.click) ClickView(view, 20, 20);
      EXPECT_EQ(StandInPageScriptEngineMade(page), 1);
      EXPECT_EQ(EvaluateText(page, one.answer), one.expected);
      ClosePage(page);
    }
  }
  _putenv_s("VYNCC_PAGE_SCRIPT", "");
}

// A handler put on the window from outside before the page needed its engine runs on its event (the
// engine made then, with the handler in its global).
TEST_F(PageEngineOnDemandTest, AWindowHandlerPutFromOutsideRunsOnItsEvent) {
  folder_.Write("tall.htm", "<html><body><div style=\"height:3000px\">tall</div></body></html>");
  folder_.Write("page.htm", kScriptFreePage);
  for (const char* engine : {"quickjs", "jscript"}) {
    SCOPED_TRACE(engine);
    _putenv_s("VYNCC_PAGE_SCRIPT", engine);
    HWND view = nullptr;
    HWND page = OpenShownPage(folder_.Url("tall.htm"), 400, 300, false, &view);
    ASSERT_TRUE(page && view);
    IDispatchEx* window = PageWindowOf(page);
    ASSERT_TRUE(window);
    // A function of another page's engine as the scroll handler of this one's window.
    HWND other = OpenPage(folder_.Url("page.htm"));
    ASSERT_TRUE(other && WaitPageReady(other));
    VARIANT handler = Evaluate(other, "window.calls = 0; return function () { calls++; }");
    ASSERT_EQ(V_VT(&handler), VT_DISPATCH);
    EXPECT_TRUE(VYNDefineGlobalObject(window, V_DISPATCH(&handler), L"onscroll"));
    VariantClear(&handler);
    EXPECT_EQ(StandInPageScriptEngineMade(page), 0);
    SendMessageA(view, WM_VSCROLL, SB_LINEDOWN, 0);
    PumpUntil([] { return false; }, 30);
    EXPECT_EQ(EvaluateNumber(other, "return calls"), 1);
    EXPECT_EQ(StandInPageScriptEngineMade(page), 1);
    EXPECT_EQ(EvaluateText(page, "return String(onscroll != null)"), L"true");
    window->Release();
    ClosePage(other);
    ClosePage(page);
  }
  _putenv_s("VYNCC_PAGE_SCRIPT", "");
}

}  // namespace
