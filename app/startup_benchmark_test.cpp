// Start-up time of the program: from process creation to the first page
// script (the sample page's start-up line), the median of ten starts. Disabled in the test run; scripts/bench-startup.sh
// runs it and prints the figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/program_run_test_util.h"

namespace {

using program_run::Program;
using program_run::ScratchFolder;

// The in-process figure of a log line: the last header column, seconds since
// the process log was made (at static construction).
double SinceStartOfLine(const std::string& log, const std::string& marker) {
  size_t at = log.find(marker);
  if (at == std::string::npos) return -1;
  size_t lineStart = log.rfind('\n', at);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  std::string line = log.substr(lineStart, at - lineStart);
  size_t dash = line.rfind(" - ");
  if (dash == std::string::npos) return -1;
  size_t column = line.rfind(' ', dash - 1);
  return atof(line.substr(column + 1, dash - column - 1).c_str());
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

TEST(StartupBenchmark, DISABLED_MedianOfTenStarts) {
  const std::string marker = "[SAMPLE] start-up script ran";
  std::vector<double> wall, inside;
  for (int run = 0; run < 10; ++run) {
    ScratchFolder folder("bench");
    const std::string log = folder / "run.log";
    Program program;
    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&begin);
    ASSERT_TRUE(program.Start("log(" + log + ") \"" + program_run::SamplePackagePath() + "\""));
    bool reached = false;
    for (int i = 0; i < 20000 && !reached; ++i) {
      reached = program_run::ReadBytes(log).find(marker) != std::string::npos;
      if (!reached) Sleep(1);
    }
    QueryPerformanceCounter(&end);
    ASSERT_TRUE(reached) << "run " << run << " never reached: " << marker;
    wall.push_back(1000.0 * static_cast<double>(end.QuadPart - begin.QuadPart) / static_cast<double>(frequency.QuadPart));
    inside.push_back(1000.0 * SinceStartOfLine(program_run::ReadBytes(log), marker));
    HWND window = program.WaitForWindow("VYNCC Window", 5000);
    if (window) PostMessageA(window, WM_CLOSE, 0, 0);
    DWORD code = 0;
    program.WaitForExit(10000, &code);
  }
  printf("Start-up to the first page script, median of 10 starts under Wine:\n");
  printf("  from process creation: %.1f ms (min %.1f, max %.1f)\n", Median(wall),
         *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()));
  printf("  inside the process (log clock): %.1f ms\n", Median(inside));
  printf("  goal: under 300 ms\n");
}

}  // namespace
