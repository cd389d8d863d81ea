// Time from navigation to the first paint of the sample dialer's page
// (resources/sample/Loader.html) on the page engine of our own, beside the
// engine's other figures (disabled: run with --gtest_also_run_disabled_tests
// --gtest_filter=PageEngineBenchmark.*). Goal: the first paint under 100 ms
// after DocumentComplete. The page's macros get the values the program
// gives them; this host has no VYNCC object, so the page's start-up script
// stops at its first call to it and the page is drawn as it was written.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/page_host.h"
#include "host/page_host_test_support.h"
#include "testing/test_paths.h"

namespace {

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void Replace(std::string* text, const std::string& from, const std::string& to) {
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

TEST(PageEngineBenchmark, DISABLED_SampleDialerFirstPaint) {
  std::string page;
  FILE* file = fopen((vyncc_testing::TestSourceDir() + "/resources/sample/Loader.html").c_str(), "rb");
  ASSERT_TRUE(file);
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof(buffer), file)) > 0;) page.append(buffer, n);
  fclose(file);
  Replace(&page, "%vynsystemfontname%", "Tahoma");
  Replace(&page, "%dialer title%", "VYNCC Discador");

  PageHostTestSetUp();
  PageFolder folder;
  folder.Write("Loader.html", page);
  double best = 0, sum = 0;
  const int rounds = 5;
  for (int round = 0; round < rounds; ++round) {
    LARGE_INTEGER start, ready, painted;
    QueryPerformanceCounter(&start);
    HWND window = OpenPage(folder.Url("Loader.html"), WB_ALLOWSVYN | WB_VISIBLE);
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitPageReady(window));
    QueryPerformanceCounter(&ready);
    SetWindowPos(window, nullptr, 0, 0, 360, 600, SWP_NOMOVE | SWP_NOZORDER);
    HWND view = FindIEServerWindow(window);
    ASSERT_TRUE(view);
    InvalidateRect(view, nullptr, FALSE);
    UpdateWindow(view);
    QueryPerformanceCounter(&painted);
    const double paint = Milliseconds(ready, painted);
    printf("page-engine: sample dialer: navigation to DocumentComplete %.1f ms, then first paint %.1f ms\n",
           Milliseconds(start, ready), paint);
    best = round == 0 || paint < best ? paint : best;
    sum += paint;
    ClosePage(window);
  }
  printf("page-engine: sample dialer: first paint after DocumentComplete: best %.1f ms, mean %.1f ms (goal < 100)\n",
         best, sum / rounds);
  OleUninitialize();
}

}  // namespace
