// Inline code run in a page from outside ("JS:" names) leaves nothing of its call on the page: after many
// calls, those that answer and those that throw, the page has the globals it had, and the function the code
// ran in is none of them; what the code makes on purpose stays, and it runs with the global as `this`. On
// the standard engine and on JScript alike.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>

#include "host/engine_cases_test_support.h"
#include "host/page_host_test_support.h"
#include "script/page_call.h"

namespace {

const char kInlineCodePage[] =
    "<html><body><script>\r\n"
    "// The global's enumerable names, sorted, and how many.\r\n"
    "function globalNames(scope) {\r\n"
    "  var names = [];\r\n"
    "  for (var name in scope) names.push(name);\r\n"
    "  return names.length + ':' + names.sort().join(',');\r\n"
    "}\r\n"
    "</script></body></html>";

TEST(PageInlineCode, ManyCallsLeaveNothingOfThemOnThePage) {
  PageHostTestSetUp();
  PageFolder folder;
  folder.Write("inline.htm", kInlineCodePage);
  OnEveryEngine(folder, "inline.htm", [](const char* engine, HWND window) {
    // Globals the code makes on purpose, by assignment and through `this`; the name of the function the
    // code runs in, when it has one.
    EXPECT_EQ(EvaluateText(window,
                           "made = 7; this.alsoMade = 8;"
                           " ranIn = (/^function\\s*([\\w$]+)/.exec(String(arguments.callee)) || [])[1] || '';"
                           " return this.globalNames === globalNames ? 'global' : 'other'"),
              L"global")
        << engine << ": the code's `this` is the page's global";
    EvaluateText(window, "return globalNames(this)");
    const std::wstring before = EvaluateText(window, "return globalNames(this)");
    for (int i = 0; i < 50; ++i) {
      EXPECT_EQ(EvaluateNumber(window, "return " + std::to_string(i)), i) << engine;
      // Code that throws answers as before (the call was not delivered).
      EXPECT_EQ(VYNDeliverAPC(HostOf(window), "JS:throw new Error('thrown on purpose')", nullptr, nullptr, nullptr,
                              nullptr, kAPCInterpretAnswer, nullptr, 0, nullptr),
                kAPCNotDelivered)
          << engine;
    }
    EXPECT_EQ(EvaluateText(window, "return globalNames(this)"), before) << engine;
    EXPECT_EQ(EvaluateText(window, "return ranIn == '' || typeof this[ranIn] == 'undefined' ? 'gone' : ranIn"),
              L"gone")
        << engine << ": the function the code ran in";
    EXPECT_EQ(EvaluateText(window, "return made + alsoMade"), L"15") << engine;
    // A comment on the code's last line ends with it.
    EXPECT_EQ(EvaluateNumber(window, "return 3 // the answer"), 3) << engine;
  });
}

}  // namespace
