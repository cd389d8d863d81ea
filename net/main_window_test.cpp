/*
 * Drives a real hidden main window by sending or posting it the messages it serves, then checks
 * what reached a fake page or a hook. The fixture installs the hooks, creates the window for each
 * test and afterwards takes both away again. Two tests start this executable a second time, with
 * environment variables that tell the child which part to play. Hooks and timer callbacks are
 * plain functions without a context argument, so they report through file-level counters and
 * handles, which a test resets before it relies on them.
 */
#include "net/main_window.h"

#include <gtest/gtest.h>

#include <dbt.h>

#include <string>
#include <vector>

#include "net/ipc_test_support.h"
#include "net/pipe_service.h"
#include "runtime/timer_thread.h"
#include "runtime/window_messages.h"
#include "ui/process_state.h"

namespace {

// A second copy of this executable broadcasts two numbers to every
// top-level window, as another instance would.
constexpr char kBroadcastVariable[] = "VYNCC_TEST_MAIN_BROADCAST";

// Runs while statics are initialised, ahead of main. In the child, where the variable is set,
// ExitProcess ends the process here and no test runs; its exit code says whether the post
// succeeded. In the parent the lookup answers 0 and the value is simply false.
const bool kBroadcastChild = [] {
  char value[8] = {};
  if (!GetEnvironmentVariableA(kBroadcastVariable, value, sizeof(value))) return false;
  // The second number has its low 32 bits set: the page must see 4294967295, so a conversion that
  // treated it as signed would show up as -1.
  ExitProcess(PostMessageA(HWND_BROADCAST, CMSG_VYNCCNOTIFY_SYSTEMBROADCAST, 5, 0xFFFFFFFF) ? 0 : 1);
  return true;
}();

int g_debugCreated = 0;
bool g_signed = false;
// The class "STATIC" and the title "Base" are what the hot key test searches for to find this
// window again.
HWND CreateFakeDebugWindow(HWND owner) {
  ++g_debugCreated;
  return CreateWindowExA(0, "STATIC", "Base", WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
}
bool RunsSigned() { return g_signed; }

class MainWindowTest : public testing::Test {
 protected:
  // The hooks go in before the window is created, because creating it can already call one of them
  // (WM_CREATE).
  void SetUp() override {
    MainWindowHooks hooks;
    hooks.createDebugOutputWindow = CreateFakeDebugWindow;
    hooks.runsSignedExecutable = RunsSigned;
    SetMainWindowHooks(hooks);
    g_debugCreated = 0;
    g_signed = false;
    window_ = CreateHiddenMainWindow(GetModuleHandleA(nullptr));
    ASSERT_NE(nullptr, window_);
    EXPECT_EQ(window_, GetHiddenMainWindow());
  }
  void TearDown() override {
    DestroyWindow(window_);
    // Handles what the destruction left in this thread's queue while the test's hooks are still
    // set, so nothing carries over into the next test.
    PumpMessages();
    SetMainWindowHooks(MainWindowHooks());
  }
  HWND window_ = nullptr;
  FakeIpcPage page_;
};

TEST_F(MainWindowTest, BroadcastFromAnotherProcessReachesThePage) {
  EXPECT_EQ(0u, RunSelfWithVariables({{kBroadcastVariable, "1"}}));
  // The broadcast is posted, so it may arrive after the child has ended. The window belongs to
  // this thread and gets it only while messages are pumped; the loop gives up after about five
  // seconds.
  for (int i = 0; i < 500 && page_.CallCount() == 0; ++i) {
    PumpMessages();
    Sleep(10);
  }
  ASSERT_EQ(1u, page_.CallCount());
  EXPECT_EQ("VYNOnVYNCCBroadcastNotification", page_.calls[0].name);
  EXPECT_EQ((std::vector<std::wstring>{L"5", L"4294967295"}), page_.calls[0].args);
  EXPECT_EQ(kDeliverReplacePending, page_.calls[0].flags);
}

TEST_F(MainWindowTest, HotKeyTogglesTheDebugWindow) {
  // Only hot key 1 toggles; 2 must leave the count at 0.
  SendMessageA(window_, CMSG_VYNCCHOTKEY, 2, 0);
  EXPECT_EQ(0, g_debugCreated);
  SendMessageA(window_, CMSG_VYNCCHOTKEY, 1, 0);
  EXPECT_EQ(1, g_debugCreated);
  HWND debug = FindWindowExA(nullptr, nullptr, "STATIC", "Base");
  EXPECT_NE(nullptr, debug);
  SendMessageA(window_, CMSG_VYNCCHOTKEY, 1, 0);  // closes it
  EXPECT_FALSE(IsWindow(debug));
  SendMessageA(window_, CMSG_VYNCCHOTKEY, 1, 0);  // a new one
  EXPECT_EQ(2, g_debugCreated);
  SendMessageA(window_, CMSG_VYNCCHOTKEY, 1, 0);
  // The fourth press has just closed the second window, so the next one would open a third. With
  // the signed answer it must not, and the count stays at 2.
  g_signed = true;
  SendMessageA(window_, CMSG_VYNCCHOTKEY, 1, 0);
  EXPECT_EQ(2, g_debugCreated);
}

TEST_F(MainWindowTest, DeviceChanges) {
  DEV_BROADCAST_VOLUME volume = {};
  volume.dbcv_size = sizeof(volume);
  volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
  // Bit 3 of the mask stands for drive D. The page gets the mask as the decimal text "8", after a
  // "1" that marks a volume and before the DBTF_MEDIA flag.
  volume.dbcv_unitmask = 0x8;
  volume.dbcv_flags = DBTF_MEDIA;
  EXPECT_EQ(1, SendMessageA(window_, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume)));
  ASSERT_EQ(1u, page_.CallCount());
  EXPECT_EQ("VYNOnDeviceInsert", page_.calls[0].name);
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"8", L"1"}), page_.calls[0].args);
  EXPECT_EQ(0x101u, page_.calls[0].flags);

  // The structure ends in a name array declared with one character, so the extra bytes make room
  // for the longer name, and dbcc_size covers both.
  struct {
    DEV_BROADCAST_DEVICEINTERFACE_A header;
    char more[32];
  } device = {};
  device.header.dbcc_size = sizeof(device);
  device.header.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  strcpy(device.header.dbcc_name, "\\\\?\\usb#x");
  EXPECT_EQ(1, SendMessageA(window_, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&device)));
  ASSERT_EQ(2u, page_.CallCount());
  EXPECT_EQ("VYNOnDeviceRemove", page_.calls[1].name);
  EXPECT_EQ((std::vector<std::wstring>{L"0", L"\\\\?\\usb#x"}), page_.calls[1].args);

  // Port notifications and other events answer 1 and raise nothing.
  DEV_BROADCAST_HDR port = {sizeof(port), DBT_DEVTYP_PORT, 0};
  EXPECT_EQ(1, SendMessageA(window_, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&port)));
  // This event carries no device header, hence the null lParam.
  EXPECT_EQ(1, SendMessageA(window_, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0));
  EXPECT_EQ(2u, page_.CallCount());
}

// A timer set without a window of its own fires on the main window's
// thread, and its record goes once the one-shot firing was handled.
volatile LONG g_timerRuns = 0;
volatile LONG g_timerCleanups = 0;
DWORD g_timerThread = 0;
void __stdcall CountTimerRun(VYNTIMER*) {
  g_timerThread = GetCurrentThreadId();
  InterlockedIncrement(&g_timerRuns);
}
void __stdcall CountTimerCleanup(VYNTIMER*) { InterlockedIncrement(&g_timerCleanups); }

TEST_F(MainWindowTest, TimerWithoutWindowFiresOnTheMainWindow) {
  ASSERT_NE(0u, StartTimerThread());
  // The timer's main window is a process-wide setting, put back below because this test's window
  // is destroyed in TearDown.
  HWND before = GetTimerMainWindow();
  SetTimerMainWindow(window_);
  g_timerRuns = 0;
  g_timerCleanups = 0;
  g_timerThread = 0;
  ASSERT_NE(nullptr, VYNSetTimer(nullptr, nullptr, 20, CountTimerRun, CountTimerCleanup, nullptr, VYNTIMER_ONESHOT));
  // Waits for the cleanup and not for the run, as the cleanup comes last. A run count of 1 then
  // shows that the one-shot timer fired once.
  for (int i = 0; i < 500 && g_timerCleanups == 0; ++i) {
    PumpMessages();
    Sleep(10);
  }
  SetTimerMainWindow(before);
  EXPECT_EQ(1, g_timerRuns);
  EXPECT_EQ(GetCurrentThreadId(), g_timerThread);
  EXPECT_EQ(1, g_timerCleanups);
}

TEST_F(MainWindowTest, PipeCommandIsAnsweredThroughTheWindow) {
  // The pipe client of pipe_service_test.cpp, in a second process.
  std::string name = "vyncc-test-main-" + std::to_string(GetCurrentProcessId()) + ".service";
  // The process id in the pipe's name keeps test runs at the same time apart.
  PipePointer service;
  ASSERT_TRUE(VYNIPCStartService(&service, window_, name));
  page_.answer = L"pong";
  // The child gets both the request and the reply to expect, so its exit code carries the outcome.
  // Nothing is pumped after this call, so the page must have been asked while it waited.
  EXPECT_EQ(0u, RunSelfWithVariables({{"VYNCC_TEST_PIPE_CLIENT", "ask"},
                                      {"VYNCC_TEST_PIPE_NAME", name},
                                      {"VYNCC_TEST_PIPE_TEXT", R"({"t":"c","c":"Message","p":["aGk="]})"},
                                      {"VYNCC_TEST_PIPE_EXPECT", R"({"t":"r","p":["cG9uZw=="]})"}}));
  ASSERT_EQ(1u, page_.CallCount());
  EXPECT_EQ("VYNOnIPCMessage", page_.calls[0].name);
  service.Release();
}

// The icons are put back when the shell's notification area starts again;
// a timer tries again only while an icon is still missing, and nothing is
// done once the application is ending.
int g_refreshes = 0;
// Refreshes that still report a missing icon. Starting at 1, the first call compares 1 and answers
// false, the second compares 0 and answers true, as do later ones.
int g_refreshFailures = 0;
HWND g_refreshedFor = nullptr;
bool CountingRefresh(HWND mainWindow) {
  ++g_refreshes;
  g_refreshedFor = mainWindow;
  return g_refreshFailures-- <= 0;
}

TEST_F(MainWindowTest, TaskbarCreatedPutsTheIconsBackAndRetriesOnlyWhileOneIsMissing) {
  MainWindowHooks hooks;
  hooks.refreshNotificationIcons = CountingRefresh;
  SetMainWindowHooks(hooks);
  g_refreshes = 0;
  g_refreshFailures = 1;
  // The system gives every caller the same number for this name, so it equals the one the window
  // knows.
  const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
  EXPECT_EQ(0, SendMessageA(window_, taskbarCreated, 0, 0));
  EXPECT_EQ(1, g_refreshes);
  EXPECT_EQ(window_, g_refreshedFor);
  for (DWORD start = GetTickCount(); g_refreshes < 2 && GetTickCount() - start < 10 * kIconRetryMs; Sleep(10)) {
    PumpMessages();
  }
  EXPECT_EQ(2, g_refreshes) << "an icon was missing: the timer tries again";
  // KillTimer fails when the window has no such timer, which makes it a test for a stopped one.
  EXPECT_FALSE(KillTimer(window_, kIconRetryTimerId)) << "every icon is back: the timer stopped";

  SendMessageA(window_, taskbarCreated, 0, 0);
  EXPECT_EQ(3, g_refreshes);
  EXPECT_FALSE(KillTimer(window_, kIconRetryTimerId)) << "nothing missing: no timer";

  // State 1 already counts as ending here. The state belongs to the whole process, so it is put
  // back right after the message.
  ASSERT_EQ(kProcessStateRunning, SetProcessState(1));
  SendMessageA(window_, taskbarCreated, 0, 0);
  SetProcessState(kProcessStateRunning);
  EXPECT_EQ(3, g_refreshes) << "the application is ending";
}

TEST_F(MainWindowTest, ExitRefusedByThePage) {
  // The fake page answers with the number that refuses the exit.
  page_.answerNumber = true;
  page_.number = VYNACTION_CANCEL;
  EXPECT_EQ(1, SendMessageA(window_, WM_QUERYENDSESSION, 0, 0));
  EXPECT_EQ(1, SendMessageA(window_, WM_CONTEXTMENU, 0, 0));
  ASSERT_EQ(1u, page_.CallCount());
  EXPECT_EQ("VYNOnVYNCCExit", page_.calls[0].name);
  EXPECT_EQ(kProcessStateRunning, GetProcessState());
  EXPECT_FALSE(VYNCCRequestExit(false));
}

// The exit's request to close the hidden window comes while the network
// sessions end (their wait serves the window's messages), and so does the
// system's end of session: the window stays, and the sessions end once,
// until the ending is over; then it goes, a destroy kept over a close.
HWND g_endingWindow = nullptr;
int g_endings = 0;
bool g_windowStayed = false;
void EndSessionsAskedToGoMeanwhile(DWORD) {
  // A second ending, started by one of the messages below, is only counted; without this return it
  // would send them again and recurse.
  if (++g_endings > 1) return;
  SendMessageA(g_endingWindow, WM_ENDSESSION, 1, 0);
  SendMessageA(g_endingWindow, CMSG_DESTROYWND, 0, 0);
  SendMessageA(g_endingWindow, CMSG_CLOSEWINDOW, 0, 0);
  g_windowStayed = IsWindow(g_endingWindow) != FALSE;
}

TEST_F(MainWindowTest, WindowGoesOnlyOnceTheSessionsHaveEnded) {
  MainWindowHooks hooks;
  hooks.endNetworkSessions = EndSessionsAskedToGoMeanwhile;
  SetMainWindowHooks(hooks);
  g_endingWindow = window_;
  g_endings = 0;
  g_windowStayed = false;
  // The whole sequence runs inside this one call: the hook, the nested requests and at last the
  // destruction.
  EXPECT_EQ(0, SendMessageA(window_, CMSG_CLOSEWINDOW, 0, 0));
  EXPECT_EQ(1, g_endings);
  EXPECT_TRUE(g_windowStayed);
  EXPECT_FALSE(IsWindow(window_));
}

}  // namespace
