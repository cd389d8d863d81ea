/*
 * Checks the working-set trimmer and the posting of status texts. The trimming tests bind fake
 * memory entries that report a chosen working set and record the request, and a hook that answers
 * a global window count; a test sets these globals, calls TrimWorkingSet and compares limit and
 * request. The status tests post to a window on the test thread, so its procedure sees a text only
 * once the test pumps messages. The settings are process-wide, so the fixture sets the ones it
 * depends on before a test.
 */
#include "runtime/process_status.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "runtime/heap.h"
#include "runtime/window_timers.h"
#include "testing/message_pump.h"
#include "testing/test_window.h"

namespace {

constexpr DWORD kDeadlineMs = 10000;
constexpr SIZE_T kMB = 1024 * 1024;

// Fake memory entries: the working set they report and the request made.
SIZE_T g_reportedWorkingSet = 0;
// The pair keeps its last values when no request is made, so g_requests is what tells a new
// request from an old one.
SIZE_T g_requestedMinimum = 0;
SIZE_T g_requestedMaximum = 0;
LONG g_requests = 0;

BOOL WINAPI FakeMemoryInfo(HANDLE, PPROCESS_MEMORY_COUNTERS counters, DWORD) {
  counters->WorkingSetSize = g_reportedWorkingSet;
  counters->PagefileUsage = 3 * kMB;
  return TRUE;
}
BOOL WINAPI FakeWorkingSetSize(HANDLE, SIZE_T minimum, SIZE_T maximum) {
  g_requestedMinimum = minimum;
  g_requestedMaximum = maximum;
  ++g_requests;
  return TRUE;
}

LONG g_containerWindows = 0;

class TrimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProcessMemoryEntries entries = {FakeMemoryInfo, FakeWorkingSetSize};
    SetProcessMemoryEntries(&entries);
    ProcessStatusHooks hooks;
    // The hook gets the count's address as its context; a global outlives the hooks, which stay
    // installed until TearDown.
    hooks.context = &g_containerWindows;
    hooks.containerWindowCount = [](void* context) -> LONG { return *static_cast<LONG*>(context); };
    saved_ = SetProcessStatusHooks(hooks);
    SetWorkingSetTrimming(true);
    // A fixed limit left by an earlier test would override the per-window one; -1 selects windows
    // times allowance again.
    SetWorkingSetFixedLimit(-1);
    SetWorkingSetWindowAllowance(32768);
    g_requests = 0;
    g_requestedMinimum = g_requestedMaximum = 0;
  }
  void TearDown() override {
    SetWorkingSetTrimming(false);
    SetProcessStatusHooks(saved_);
    SetProcessMemoryEntries(nullptr);
  }
  ProcessStatusHooks saved_;
};

TEST_F(TrimTest, LimitGrowsWithTheContainerWindows) {
  // 2 windows x 32768 KB make a limit of 64 MB; the 70 MB reported exceed it, so the request spans
  // 32 to 64 MB.
  g_containerWindows = 2;
  g_reportedWorkingSet = 70 * kMB;
  EXPECT_EQ(1, TrimWorkingSet());
  EXPECT_EQ(static_cast<LONGLONG>(64 * kMB), GetLastWorkingSetLimit());
  EXPECT_EQ(1, g_requests);
  EXPECT_EQ(64 * kMB, g_requestedMaximum);
  EXPECT_EQ(32 * kMB, g_requestedMinimum);

  // Below the limit nothing is asked.
  g_reportedWorkingSet = 60 * kMB;
  // The result is 1 without a request too: it says that the limit was worked out, not that memory
  // was trimmed.
  EXPECT_EQ(1, TrimWorkingSet());
  EXPECT_EQ(1, g_requests);
}

TEST_F(TrimTest, FixedLimitAndTheCasesThatDoNothing) {
  // Five windows would allow 160 MB, far above the 20 MB reported, so a request here shows that
  // the fixed limit wins.
  g_containerWindows = 5;
  g_reportedWorkingSet = 20 * kMB;
  SetWorkingSetFixedLimit(16 * kMB);
  EXPECT_EQ(1, TrimWorkingSet());
  EXPECT_EQ(static_cast<LONGLONG>(16 * kMB), GetLastWorkingSetLimit());
  EXPECT_EQ(8 * kMB, g_requestedMinimum);

  // No container windows and no fixed limit: a limit of 0 trims nothing.
  SetWorkingSetFixedLimit(0);
  g_containerWindows = 0;
  EXPECT_EQ(1, TrimWorkingSet());
  EXPECT_EQ(1, g_requests);

  // While a call streams, nothing at all.
  g_containerWindows = 1;
  // One window allows 32 MB, above the 20 MB reported, so no request would follow anyway; the
  // result 0 is what shows the pause.
  MediaStreamStarted();
  EXPECT_EQ(0, TrimWorkingSet());
  MediaStreamEnded();
  EXPECT_EQ(0, ActiveMediaStreams());

  SetWorkingSetTrimming(false);
  EXPECT_EQ(0, TrimWorkingSet());
  EXPECT_EQ(1, g_requests);
}

TEST_F(TrimTest, WithTheSystemEntries) {
  ASSERT_EQ(1, BindProcessMemoryEntries());
  SetWorkingSetFixedLimit(1 * kMB);  // surely exceeded: a real trim request
  EXPECT_EQ(1, TrimWorkingSet());
}

// The interval is kept as given: only the VYNCC object's member raises a
// short one, and one that is not positive means no timer wherever it is read.
TEST(TrimSettingsTest, IntervalIsKeptAsGiven) {
  const struct {
    LONG given;
    LONG kept;
  } cases[] = {{200, 200}, {5000, 5000}, {0, 0}, {-1, -1}, {-500, -500}, {1000, 1000}, {1, 1}};
  for (const auto& c : cases) {
    SetWorkingSetTrimInterval(c.given);
    EXPECT_EQ(c.kept, GetWorkingSetTrimInterval()) << c.given;
  }
}

// A status window on the test thread that keeps the texts posted to it.
std::map<WPARAM, std::string>* g_lines = nullptr;
LONG g_posts = 0;

LRESULT CALLBACK StatusWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER) {
    char* text = reinterpret_cast<char*>(lParam);
    if (!TakePostedText(text)) return 0;  // not a text this process posted
    // Copies the text before MemFree releases it; a later post of the same group and line replaces
    // the entry.
    if (g_lines) (*g_lines)[wParam] = text;
    ++g_posts;
    MemFree(text);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeStatusWindow() { return CreateTestWindow("VYNCC Status Test Window", StatusWindowProc); }

TEST(StatusTextTest, PostsCodesAndThrottles) {
  std::map<WPARAM, std::string> lines;
  g_lines = &lines;
  g_posts = 0;
  HWND window = MakeStatusWindow();
  EXPECT_EQ(1, PostStatusText(2, nullptr, window, 7, "linha %d", 5));
  DWORD tick = 0;
  EXPECT_EQ(1, PostStatusText(0, &tick, window, 1, "primeira"));
  EXPECT_EQ(0, PostStatusText(0, &tick, window, 1, "segunda"));  // within 100 ms
  EXPECT_EQ(0, PostStatusText(0, nullptr, nullptr, 1, "sem janela"));
  char stranger[] = "forged";
  PostMessageA(window, WM_USER, 99, reinterpret_cast<LPARAM>(stranger));
  // The forged message is queued last, so the second counted post can end this wait before it is
  // dispatched; the further 20 ms give it its turn.
  PumpUntil([&] { return g_posts >= 2; });
  PumpFor(20);
  EXPECT_EQ(2, g_posts);
  EXPECT_EQ("linha 5", lines[(2 << 16) + 7]);
  EXPECT_EQ("primeira", lines[1]);
  EXPECT_EQ(0u, lines.count(99)) << "a text posted from elsewhere is not taken";
  DestroyWindow(window);
  EXPECT_EQ(0, PostStatusText(0, nullptr, window, 1, "janela destruída"));
  // The map is a local, so the window procedure must not keep its address.
  g_lines = nullptr;
}

TEST(StatusReportTest, ReportLinesReachTheStatusWindowThroughItsTimer) {
  std::map<WPARAM, std::string> lines;
  g_lines = &lines;
  g_posts = 0;
  HWND window = MakeStatusWindow();
  SetStatusWindow(window);
  SetExecutableSigned(false);
  SYSTEMTIME start;
  GetLocalTime(&start);
  SetProcessStartTime(start);
  SetStartupVersionLine("VYNCC Version: 1.2.3.4");
  SetWorkingSetTrimInterval(2000);
  ASSERT_EQ(1, BindProcessMemoryEntries());

  UINT_PTR timer = SetW32Timer(nullptr, 0, 250, ProcessStatusReport, nullptr);
  ASSERT_NE(0u, timer);
  EXPECT_TRUE(PumpUntil([&] { return lines.size() >= 4; }));
  KillW32Timer(timer, nullptr);

  char expectedStart[64];
  snprintf(expectedStart, sizeof(expectedStart), "!RELEASE - [STARTED] %02d/%02d/%04d - ",
           start.wDay, start.wMonth, start.wYear);
  EXPECT_EQ(0u, lines[0].find(expectedStart)) << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find(" running...\r\n"));
  EXPECT_EQ(0u, lines[10].find("!VYNCC Location: \"")) << lines[10];
  EXPECT_NE(std::string::npos, lines[10].find("runtime_tests.exe\""));
  EXPECT_EQ("!VYNCC Version: 1.2.3.4", lines[20]);
  EXPECT_EQ(0u, lines[30].find("VYNCC Heap Allocated: Process Working Set: ")) << lines[30];
  EXPECT_NE(std::string::npos, lines[30].find(" every 2000ms"));

  // A signed executable reports nothing.
  SetExecutableSigned(true);
  // The callback is called directly, as the timer is gone; the condition that never holds keeps
  // the pump running for 50 ms, time for a stray post to show.
  LONG posts = g_posts;
  ProcessStatusReport(nullptr, WM_TIMER, 0, 0);
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(posts, g_posts);
  SetExecutableSigned(false);
  SetStatusWindow(nullptr);
  SetProcessMemoryEntries(nullptr);
  DestroyWindow(window);
  g_lines = nullptr;
}

}  // namespace
