// Benchmarks of the page host (disabled: run them with
// --gtest_also_run_disabled_tests --gtest_filter=*Benchmark*). They print
// figures and check nothing about speed.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "host/page_host_test_support.h"

namespace {

// The fixture behind both benchmarks. SetUp and TearDown run on the test's thread, so OLE is ended
// on the thread that prepared it. Pages are written to folder_ before they are opened.
class PageHostBenchmark : public ::testing::Test {
 protected:
  void SetUp() override { PageHostTestSetUp(); }
  void TearDown() override { OleUninitialize(); }
  PageFolder folder_;
};

// Turns two performance counter readings into seconds. With a frequency of 10,000,000 ticks per
// second, a difference of 25,000,000 ticks gives 2.5. Both sides are cast before the division
// because dividing the integers would drop the fraction.
double Seconds(LARGE_INTEGER start, LARGE_INTEGER end) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

TEST_F(PageHostBenchmark, DISABLED_PageCallRoundTripsFromAWorkerThread) {
  folder_.Write("page.htm", "<script>function answer(container, value) { return value + 1; }</script>\r\n");
  HWND window = OpenPage(folder_.Url("page.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  HWND host = HostOf(window);
  ContainerPointer container = ContainerOf(window);
  const int kCalls = 2000;
  volatile bool done = false;
  int right = 0;
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  std::thread worker([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (int i = 0; i < kCalls; ++i) {
      // The modulus keeps the value between 0 and 999, so the page should answer 1 to 1000: call
      // 1999 sends 999 and expects 1000.
      if (VYNDeliverAPCUInt(host, "answer", static_cast<ULONG>(i % 1000), kAPCInterpretAnswer, &container) ==
          i % 1000 + 1) {
        ++right;
      }
    }
    CoUninitialize();
    done = true;
  });
  // The worker's calls are served while this thread pumps messages, so the pump has to come before
  // the join. Joining first would leave the worker waiting for answers that nobody gives.
  PumpUntil([&] { return done; }, 120000);
  worker.join();
  QueryPerformanceCounter(&end);
  double seconds = Seconds(start, end);
  printf("page-call round trips (worker -> page -> worker): %d in %.3f s = %.0f per second (%d answered right)\n",
         kCalls, seconds, kCalls / seconds, right);
  EXPECT_EQ(right, kCalls);
  ClosePage(window);
}

TEST_F(PageHostBenchmark, DISABLED_NavigationToDocumentCompleteForALargePage) {
  std::string page = "<html><head><title>Large</title>\r\n";
  const int kScripts = 50;
  std::string padding(3900, ' ');
  for (int i = 0; i < kScripts; ++i) {
    page += "<script>\r\nvar value" + std::to_string(i) + " = " + std::to_string(i) + ";\r\n/*" + padding +
            "*/\r\nfunction f" + std::to_string(i) + "() { return value" + std::to_string(i) + "; }\r\n</script>\r\n";
  }
  // Fills the page up to 204,800 characters ahead of the closing tags. The fifty paddings alone
  // are 195,000. The comparison guards the unsigned subtraction, which would wrap to a huge count
  // if the scripts ever grew past the target.
  page += "<body>" + std::string(200 * 1024 > page.size() ? 200 * 1024 - page.size() : 0, 'x') + "</body></html>\r\n";
  folder_.Write("large.htm", page);
  const int kRounds = 5;
  double total = 0;
  for (int round = 0; round < kRounds; ++round) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    HWND window = OpenPage(folder_.Url("large.htm"));
    ASSERT_TRUE(WaitPageReady(window, 60000));
    QueryPerformanceCounter(&end);
    total += Seconds(start, end);
    // f49 comes from the last script, so 49 shows that the page ran to its end. The check comes
    // after the second reading and stays out of the measured time.
    EXPECT_EQ(EvaluateNumber(window, "return f49()"), 49);
    ClosePage(window);
  }
  printf("navigation to DocumentComplete, %zu-byte page with %d scripts: %.1f ms on average over %d rounds\n",
         page.size(), kScripts, total * 1000 / kRounds, kRounds);
}

}  // namespace
