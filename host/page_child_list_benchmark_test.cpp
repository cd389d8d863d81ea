// Figures of an element's list of children on the page engine of our own (disabled: run with
// --gtest_also_run_disabled_tests --gtest_filter=PageChildListBenchmark.*): children taken away one by
// one from the front (`while (box.firstChild) box.removeChild(box.firstChild)`, as jQuery's empty()
// does), from the back for comparison, read by index (childNodes[i]) and appended, for 2,000 and
// 20,000 children, on both engines. Taking them from the front should cost about what taking them from
// the back costs: ten times the children, about ten times the time.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/page_host_test_support.h"

namespace {

const char kChildListPage[] =
    "<!DOCTYPE html><html><head><title>Children</title></head><body><div id=\"box\"></div>\r\n"
    "<script>\r\n"
    "var box = document.getElementById('box');\r\n"
    // The children, each met by script once (as the clearing loops meet them), before the timed call.
    "function fill(count) {\r\n"
    "  var parts = [];\r\n"
    "  for (var i = 0; i < count; i++) parts.push('<p>' + i + '</p>');\r\n"
    "  box.innerHTML = parts.join('');\r\n"
    "  for (var c = box.firstChild; c; c = c.nextSibling) c.nodeType;\r\n"
    "  return box.childNodes.length;\r\n"
    "}\r\n"
    "function fromFront() { while (box.firstChild) box.removeChild(box.firstChild); return box.childNodes.length; }\r\n"
    "function fromBack() { while (box.lastChild) box.removeChild(box.lastChild); return box.childNodes.length; }\r\n"
    "function byIndex() {\r\n"
    "  var list = box.childNodes, n = 0;\r\n"
    "  for (var i = 0; i < list.length; i++) n += list[i].nodeType;\r\n"
    "  return n;\r\n"
    "}\r\n"
    "function append(count) {\r\n"
    "  box.innerHTML = '';\r\n"
    "  for (var i = 0; i < count; i++) box.appendChild(document.createElement('p'));\r\n"
    "  return box.childNodes.length;\r\n"
    "}\r\n"
    "</script></body></html>\r\n";

double ChildListMilliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// One timed call's best of a few rounds, each after its untimed preparation (or none); -1 when the
// call did not answer what it should.
double BestOfRounds(HWND window, const std::string& prepare, const std::string& call, const std::wstring& expected) {
  double best = -1;
  for (int round = 0; round < 5; ++round) {
    if (!prepare.empty()) EvaluateText(window, "return String(" + prepare + ")");
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    const std::wstring answer = EvaluateText(window, "return String(" + call + ")");
    QueryPerformanceCounter(&after);
    if (answer != expected) return -1;
    const double ms = ChildListMilliseconds(before, after);
    if (best < 0 || ms < best) best = ms;
  }
  return best;
}

TEST(PageChildListBenchmark, DISABLED_ChildrenTakenFromTheFrontReadByIndexAndAppended) {
  PageHostTestSetUp();
  PageFolder folder;
  folder.Write("children.htm", kChildListPage);
  for (const char* engine : {"quickjs", "jscript"}) {
    _putenv_s("VYNCC_PAGE_SCRIPT", engine);
    HWND window = OpenPage(folder.Url("children.htm"), WB_ALLOWSVYN | WB_VISIBLE);
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitPageReady(window, 60000));
    for (int count : {2000, 20000}) {
      const std::string fill = "fill(" + std::to_string(count) + ")";
      const double front = BestOfRounds(window, fill, "fromFront()", L"0");
      const double back = BestOfRounds(window, fill, "fromBack()", L"0");
      const double index = BestOfRounds(window, fill, "byIndex()", std::to_wstring(count));
      const double append = BestOfRounds(window, "", "append(" + std::to_string(count) + ")", std::to_wstring(count));
      printf("child-list: %-8s %6d children: from the front %8.1f ms, from the back %8.1f ms, by index %7.1f ms, "
             "appended %7.1f ms\n",
             engine, count, front, back, index, append);
      EXPECT_GE(front, 0) << engine;
      EXPECT_GE(back, 0) << engine;
      EXPECT_GE(index, 0) << engine;
      EXPECT_GE(append, 0) << engine;
    }
    ClosePage(window);
  }
  _putenv_s("VYNCC_PAGE_SCRIPT", "");
}

}  // namespace
