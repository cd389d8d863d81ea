// The event path on its own (disabled: run with --gtest_also_run_disabled_tests
// --gtest_filter=PageEventsBenchmark.*): an event created, initialised and
// dispatched 10,000 times to two listeners (one on the target, one on its
// parent), on the engine VYNCC_PAGE_SCRIPT chooses, for as many rounds as
// VYNCC_BENCH_ROUNDS asks (9 by default); a run to profile the path with.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/page_host_test_support.h"

namespace {

double DispatchLoopMilliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

constexpr char kDispatchLoopPage[] = R"(<html><body><div id="target"><span id="inner">target</span></div>
<script>
function events() {
  var target = document.getElementById('inner'), count = 0;
  var listener = function (event) { count += event.type.length; };
  var outer = function () { count++; };
  target.addEventListener('ping', listener, false);
  document.getElementById('target').addEventListener('ping', outer, false);
  for (var i = 0; i < 10000; i++) {
    var event = document.createEvent('Event');
    event.initEvent('ping', true, true);
    target.dispatchEvent(event);
  }
  target.removeEventListener('ping', listener, false);
  document.getElementById('target').removeEventListener('ping', outer, false);
  return count;
}
</script></body></html>)";

TEST(PageEventsBenchmark, DISABLED_EventDispatchedTenThousandTimes) {
  PageHostTestSetUp();
  PageFolder folder;
  folder.Write("events.htm", kDispatchLoopPage);
  HWND window = OpenPage(folder.Url("events.htm"), WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window, 60000));
  const char* asked = getenv("VYNCC_BENCH_ROUNDS");
  const int rounds = asked && atoi(asked) > 0 ? atoi(asked) : 9;
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    const std::wstring answer = EvaluateText(window, "return String(events())");
    QueryPerformanceCounter(&after);
    ASSERT_EQ(L"50000", answer);
    times.push_back(DispatchLoopMilliseconds(before, after));
  }
  std::sort(times.begin(), times.end());
  const char* engine = getenv("VYNCC_PAGE_SCRIPT");
  printf("page-events: %s: %d rounds of 10,000 dispatches, ms best %.1f, median %.1f\n",
         engine && *engine ? engine : "quickjs", rounds, times.front(), times[times.size() / 2]);
  ClosePage(window);
}

}  // namespace
