#include "runtime/timer_thread.h"

#include <gtest/gtest.h>
#include <process.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

#include "runtime/scoped_handle.h"
#include "runtime/window_messages.h"
#include "testing/message_pump.h"
#include "testing/resource_growth.h"
#include "testing/test_window.h"

namespace {

// Generous bound for waits on firings; tests never assert on timing, only
// on counts and order, so it only ends a test that would otherwise hang.
constexpr DWORD kDeadlineMs = kPumpDeadlineMs;

LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != 0 && message == CMSG_VYNTIMER) {
    VYNTimerOnWindowMessage(window, wParam, lParam);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A real top-level window of the calling thread whose procedure hands
// CMSG_VYNTIMER to the timer code, as the container's window procedures do.
class TimerWindow {
 public:
  TimerWindow() {
    window_ = CreateTestWindow("VYNCC Timer Test Window", TimerWindowProc, "timers", 100, 100);
    EXPECT_NE(window_, nullptr);
  }
  ~TimerWindow() {
    if (window_) DestroyWindow(window_);
  }
  HWND get() const { return window_; }

 private:
  HWND window_ = nullptr;
};

// What a test's callbacks record.
struct Probe {
  std::atomic<LONG> calls{0};
  std::atomic<LONG> cleanups{0};
  std::atomic<LONG> lastRunCount{0};
  std::atomic<bool> runCountOrdered{true};
  std::atomic<bool> sawInvalidRecord{false};
  DWORD threads[64] = {};
  VYNTIMER* timer = nullptr;   // the variable the callback may kill
  LONG killAtCall = 0;         // kill from the callback at this call (0: never)
  HANDLE block = nullptr;      // callback waits on it when set
  HANDLE entered = nullptr;    // set when the callback runs
};

void __stdcall ProbeCallback(VYNTIMER* timer) {
  Probe* probe = static_cast<Probe*>(timer->context);
  if (!VYNTIMER::IsValid(timer)) probe->sawInvalidRecord = true;
  LONG call = ++probe->calls;
  if (call <= 64) probe->threads[call - 1] = GetCurrentThreadId();
  LONG runs = timer->runCount;
  if (runs < probe->lastRunCount) probe->runCountOrdered = false;
  probe->lastRunCount = runs;
  if (probe->entered) SetEvent(probe->entered);
  if (probe->block) WaitForSingleObject(probe->block, kDeadlineMs);
  if (probe->killAtCall && call == probe->killAtCall) {
    EXPECT_EQ(1, VYNKillTimer(&probe->timer));
    EXPECT_EQ(nullptr, probe->timer);
  }
}

void __stdcall ProbeCleanup(VYNTIMER* timer) {
  ++static_cast<Probe*>(timer->context)->cleanups;
}

// Kills the probe's timer from a thread of its own; exits with the result.
unsigned __stdcall KillerThread(void* parameter) {
  return static_cast<unsigned>(VYNKillTimer(&static_cast<Probe*>(parameter)->timer));
}

class TimerThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(0u, StartTimerThread()); }
};

enum class Kind { kNewThread, kTimerThread, kWindow };

LONG FlagsOf(Kind kind) {
  switch (kind) {
    case Kind::kNewThread: return VYNTIMER_NEWTHREAD;
    case Kind::kTimerThread: return VYNTIMER_TIMERTHREAD;
    case Kind::kWindow: return 0;
  }
  return 0;
}

TEST_F(TimerThreadTest, RepeatingTimerFiresOnTheThreadItsFlagsChoose) {
  for (Kind kind : {Kind::kNewThread, Kind::kTimerThread, Kind::kWindow}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TimerWindow window;
    Probe probe;
    probe.timer = VYNSetTimer(window.get(), nullptr, 15, ProbeCallback, ProbeCleanup, &probe,
                              FlagsOf(kind));
    ASSERT_TRUE(VYNTIMER::IsValid(probe.timer));
    EXPECT_EQ(GetCurrentThreadId(), probe.timer->creator);
    ASSERT_TRUE(PumpUntil([&] { return probe.calls >= 4; }));
    ASSERT_EQ(1, VYNKillTimer(&probe.timer));
    ASSERT_TRUE(PumpUntil([&] { return probe.cleanups == 1; }));
    // Firings on new threads may overlap; the other kinds call back in order.
    if (kind != Kind::kNewThread) {
      EXPECT_TRUE(probe.runCountOrdered);
    }
    EXPECT_FALSE(probe.sawInvalidRecord);
    for (int i = 0; i < 4; ++i) {
      DWORD thread = probe.threads[i];
      switch (kind) {
        case Kind::kTimerThread: EXPECT_EQ(GetTimerThreadId(), thread); break;
        case Kind::kWindow: EXPECT_EQ(GetCurrentThreadId(), thread); break;
        case Kind::kNewThread:
          EXPECT_NE(GetTimerThreadId(), thread);
          EXPECT_NE(GetCurrentThreadId(), thread);
          break;
      }
    }
  }
}

TEST_F(TimerThreadTest, TimerWithoutWindowGoesToTheMainWindow) {
  TimerWindow window;
  SetTimerMainWindow(window.get());
  Probe probe;
  probe.timer = VYNSetTimer(nullptr, nullptr, 10, ProbeCallback, ProbeCleanup, &probe, 0);
  EXPECT_TRUE(PumpUntil([&] { return probe.calls >= 2; }));
  EXPECT_EQ(GetCurrentThreadId(), probe.threads[0]);
  EXPECT_EQ(1, VYNKillTimer(&probe.timer));
  EXPECT_TRUE(PumpUntil([&] { return probe.cleanups == 1; }));
  SetTimerMainWindow(nullptr);
}

TEST_F(TimerThreadTest, OneShotFiresOnceAndLeavesTheList) {
  for (Kind kind : {Kind::kNewThread, Kind::kTimerThread, Kind::kWindow}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TimerWindow window;
    Probe probe;
    VYNTIMER* timer = VYNSetTimer(window.get(), nullptr, 10, ProbeCallback, ProbeCleanup, &probe,
                                  FlagsOf(kind) | VYNTIMER_ONESHOT);
    EXPECT_TRUE(VYNTimerIsSet(timer));
    ASSERT_TRUE(PumpUntil([&] { return probe.cleanups == 1; }));
    PumpFor(100);
    EXPECT_EQ(1, probe.calls);
    EXPECT_EQ(1, probe.cleanups);
    EXPECT_FALSE(VYNTimerIsSet(timer));
    // Killing a one-shot timer after it fired is refused, not a double release.
    EXPECT_EQ(0, VYNKillTimer(&timer));
  }
}

TEST_F(TimerThreadTest, NegativeFlagsMakeALongTimerDueAtOnce) {
  Probe probe;
  VYNSetTimer(nullptr, nullptr, 3600000, ProbeCallback, ProbeCleanup, &probe,
              VYNTIMER_DUENOW | VYNTIMER_TIMERTHREAD | VYNTIMER_ONESHOT);
  EXPECT_TRUE(PumpUntil([&] { return probe.cleanups == 1; }));
  EXPECT_EQ(1, probe.calls);
}

// The thread sleeps until the first timer is due: a long timer reset to a
// short interval, and a short one set while it sleeps for a long one, still
// fire at their own time, not at the end of the long sleep.
TEST_F(TimerThreadTest, ShorterTimersWakeTheThreadThatSleepsForALongOne) {
  Probe longOne, shortened, added;
  longOne.timer = VYNSetTimer(nullptr, nullptr, 3600000, ProbeCallback, ProbeCleanup, &longOne,
                              VYNTIMER_TIMERTHREAD);
  shortened.timer = VYNSetTimer(nullptr, nullptr, 3600000, ProbeCallback, ProbeCleanup, &shortened,
                                VYNTIMER_TIMERTHREAD);
  PumpFor(50);  // the thread has gone to sleep for the hour
  EXPECT_EQ(shortened.timer, VYNResetTimer(shortened.timer, 20));
  EXPECT_TRUE(PumpUntil([&] { return shortened.calls >= 2; }));
  added.timer = VYNSetTimer(nullptr, nullptr, 20, ProbeCallback, ProbeCleanup, &added,
                            VYNTIMER_TIMERTHREAD | VYNTIMER_ONESHOT);
  EXPECT_TRUE(PumpUntil([&] { return added.cleanups == 1; }));
  EXPECT_EQ(1, added.calls);
  EXPECT_EQ(0, longOne.calls);
  EXPECT_EQ(1, VYNKillTimer(&shortened.timer));
  EXPECT_EQ(1, VYNKillTimer(&longOne.timer));
  EXPECT_TRUE(PumpUntil([&] { return shortened.cleanups == 1 && longOne.cleanups == 1; }));
}

TEST_F(TimerThreadTest, KillFromOwnCallbackStopsFurtherCalls) {
  for (Kind kind : {Kind::kNewThread, Kind::kTimerThread, Kind::kWindow}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TimerWindow window;
    Probe probe;
    probe.killAtCall = 3;
    probe.timer = VYNSetTimer(window.get(), nullptr, 5, ProbeCallback, ProbeCleanup, &probe,
                              FlagsOf(kind));
    ASSERT_TRUE(PumpUntil([&] { return probe.cleanups == 1; }));
    LONG calls = probe.calls;
    PumpFor(100);
    EXPECT_EQ(calls, probe.calls);
    EXPECT_EQ(1, probe.cleanups);
    // New-thread firings may overlap, so a few started before the kill; the
    // serial kinds stop exactly at the killing call.
    if (kind != Kind::kNewThread) {
      EXPECT_EQ(3, calls);
    }
  }
}

TEST_F(TimerThreadTest, KillFromAnotherThreadWhileFiring) {
  for (Kind kind : {Kind::kNewThread, Kind::kTimerThread}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Probe probe;
    probe.timer = VYNSetTimer(nullptr, nullptr, 1, ProbeCallback, ProbeCleanup, &probe,
                              FlagsOf(kind));
    ASSERT_TRUE(PumpUntil([&] { return probe.calls >= 5; }));
    HANDLE killer = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, KillerThread, &probe, 0, nullptr));
    ASSERT_NE(nullptr, killer);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(killer, kDeadlineMs));
    DWORD killed = 0;
    GetExitCodeThread(killer, &killed);
    CloseOwnedHandle(killer);
    EXPECT_EQ(1u, killed);
    // Destruction waits for every firing in flight; none starts afterwards.
    ASSERT_TRUE(PumpUntil([&] { return probe.cleanups == 1; }));
    LONG calls = probe.calls;
    PumpFor(100);
    EXPECT_EQ(calls, probe.calls);
  }
}

TEST_F(TimerThreadTest, KillDropsFiringsQueuedToTheWindow) {
  TimerWindow window;
  Probe probe;
  probe.timer = VYNSetTimer(window.get(), nullptr, 1, ProbeCallback, ProbeCleanup, &probe, 0);
  VYNTIMER* timer = probe.timer;
  // Firings queue up while this thread does not pump.
  DWORD start = GetTickCount();
  while (timer->runCount < 3 && GetTickCount() - start < kDeadlineMs) Sleep(5);
  ASSERT_GE(timer->runCount, 3);
  HANDLE killer = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, KillerThread, &probe, 0, nullptr));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(killer, kDeadlineMs));
  CloseOwnedHandle(killer);
  // The queued firings are handled now: none calls back, each gives its
  // reference back, and the record is destroyed.
  EXPECT_TRUE(PumpUntil([&] { return probe.cleanups == 1; }));
  EXPECT_EQ(0, probe.calls);
}

// The firing message is registered for every process: one posted by
// another program, with the address of a live timer or any other value, runs
// no callback and gives back no reference.
TEST_F(TimerThreadTest, AForgedFiringMessageRunsNothing) {
  TimerWindow window;
  Probe probe;
  probe.timer = VYNSetTimer(window.get(), nullptr, 3600000, ProbeCallback, ProbeCleanup, &probe, VYNTIMER_DUENOW);
  VYNTIMER* timer = probe.timer;
  ASSERT_TRUE(PumpUntil([&] { return probe.calls == 1; }));
  ASSERT_EQ(1, timer->fired);
  const LONG references = timer->refCount;
  for (LPARAM forged : {reinterpret_cast<LPARAM>(timer), static_cast<LPARAM>(1), static_cast<LPARAM>(0x12345678)}) {
    PostMessageA(window.get(), CMSG_VYNTIMER, 0, forged);
    PumpMessages();
  }
  EXPECT_EQ(1, probe.calls);
  EXPECT_EQ(references, timer->refCount);
  ASSERT_EQ(1, VYNKillTimer(&probe.timer));
  EXPECT_TRUE(PumpUntil([&] { return probe.cleanups == 1; }));
}

// What the recording window below saw: the ids of the firings posted to it,
// and how many of them another window of the thread could run.
std::vector<LPARAM> g_seenFiringIds;
std::vector<LPARAM> g_ranFiringIds;  // the ids whose firing ran the callback
HWND g_otherWindow = nullptr;
LONG g_ranThroughOther = 0;

// Hands each firing first to the other window (as a window of the thread
// that was not its target would, given the message) and then to the timer
// code as its own.
LRESULT CALLBACK RecordingTimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != 0 && message == CMSG_VYNTIMER) {
    g_seenFiringIds.push_back(lParam);
    if (g_otherWindow) g_ranThroughOther += VYNTimerOnWindowMessage(g_otherWindow, wParam, lParam);
    if (VYNTimerOnWindowMessage(window, wParam, lParam)) g_ranFiringIds.push_back(lParam);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The firing ids are drawn at random (none follows the one before, so none
// can be guessed from another), and a firing runs only through the window it
// was posted to.
TEST_F(TimerThreadTest, FiringIdsAreNotGivenInOrderAndRunOnlyThroughTheirWindow) {
  TimerWindow other;
  HWND window = CreateTestWindow("VYNCC Recording Timer Window", RecordingTimerWindowProc, "timers", 100, 100);
  ASSERT_TRUE(window);
  g_seenFiringIds.clear();
  g_ranFiringIds.clear();
  g_otherWindow = other.get();
  g_ranThroughOther = 0;
  Probe probe;
  probe.timer = VYNSetTimer(window, nullptr, 1, ProbeCallback, ProbeCleanup, &probe, 0);
  EXPECT_TRUE(PumpUntil([&] { return probe.calls >= 8; }));
  ASSERT_EQ(1, VYNKillTimer(&probe.timer));
  EXPECT_TRUE(PumpUntil([&] { return probe.cleanups == 1; }));
  g_otherWindow = nullptr;
  DestroyWindow(window);
  EXPECT_EQ(0, g_ranThroughOther);
  ASSERT_GE(g_seenFiringIds.size(), 8u);
  // A firing in flight when the timer was killed may be seen without
  // running: each firing that ran was seen through its own window, once.
  EXPECT_EQ(static_cast<LONG>(g_ranFiringIds.size()), probe.calls) << "every firing ran through its own window";
  std::vector<LPARAM> ran = g_ranFiringIds;
  std::sort(ran.begin(), ran.end());
  EXPECT_EQ(ran.end(), std::adjacent_find(ran.begin(), ran.end()));
  for (LPARAM id : ran) EXPECT_EQ(1, std::count(g_seenFiringIds.begin(), g_seenFiringIds.end(), id));
  int following = 0;
  for (size_t i = 1; i < g_seenFiringIds.size(); ++i) {
    if (g_seenFiringIds[i] == g_seenFiringIds[i - 1] + 1) ++following;
  }
  EXPECT_EQ(0, following);
}

// Firings queued to a window that is destroyed before it handles them go
// with the window's messages: their references come back all the same, so
// the record is destroyed (its cleanup runs) once its timer is gone too.
TEST_F(TimerThreadTest, FiringsQueuedToADestroyedWindowGiveTheirRecordBack) {
  enum class Order { kKillThenDestroy, kDestroyThenKill, kOneShot };
  for (Order order : {Order::kKillThenDestroy, Order::kDestroyThenKill, Order::kOneShot}) {
    SCOPED_TRACE(static_cast<int>(order));
    HWND window = CreateTestWindow("VYNCC Timer Test Window", TimerWindowProc, "timers", 100, 100);
    ASSERT_TRUE(window);
    Probe probe;
    const bool oneShot = order == Order::kOneShot;
    probe.timer = VYNSetTimer(window, nullptr, 1, ProbeCallback, ProbeCleanup, &probe,
                              oneShot ? VYNTIMER_ONESHOT : 0);
    VYNTIMER* timer = probe.timer;
    // Firings queue up while this thread takes no message.
    DWORD start = GetTickCount();
    while (timer->runCount < (oneShot ? 1 : 3) && GetTickCount() - start < kDeadlineMs) Sleep(5);
    ASSERT_GE(timer->runCount, oneShot ? 1 : 3);
    if (order == Order::kKillThenDestroy) {
      ASSERT_EQ(1, VYNKillTimer(&probe.timer));
    }
    DestroyWindow(window);
    if (order == Order::kDestroyThenKill) {
      ASSERT_EQ(1, VYNKillTimer(&probe.timer));
    }
    EXPECT_TRUE(PumpUntil([&] { return probe.cleanups == 1; }));
    EXPECT_EQ(0, probe.calls);
  }
}

// Killing a timer gives back its own firings queued to a destroyed window,
// not another timer's: that one's record (and cleanup) is left to the timer
// thread, never run inside the killer's call.
std::atomic<DWORD> g_killingThread{0};
std::atomic<LONG> g_cleanupsInsideKill{0};
void __stdcall CleanupOutsideKill(VYNTIMER* timer) {
  if (g_killingThread == GetCurrentThreadId()) ++g_cleanupsInsideKill;
  ProbeCleanup(timer);
}
TEST_F(TimerThreadTest, KillGivesBackOnlyItsOwnFiringsOfGoneWindows) {
  HWND window = CreateTestWindow("VYNCC Timer Test Window", TimerWindowProc, "timers", 100, 100);
  ASSERT_TRUE(window);
  Probe queued, killed;
  queued.timer = VYNSetTimer(window, nullptr, 1, ProbeCallback, CleanupOutsideKill, &queued, 0);
  VYNTIMER* timer = queued.timer;
  // Firings queue up while this thread takes no message; then the window
  // goes with them and the timer is killed: only those firings hold it.
  DWORD start = GetTickCount();
  while (timer->runCount < 3 && GetTickCount() - start < kDeadlineMs) Sleep(5);
  ASSERT_GE(timer->runCount, 3);
  ASSERT_EQ(1, VYNKillTimer(&queued.timer));
  DestroyWindow(window);
  killed.timer = VYNSetTimer(nullptr, nullptr, 100000, ProbeCallback, ProbeCleanup, &killed, 0);
  g_cleanupsInsideKill = 0;
  g_killingThread = GetCurrentThreadId();
  ASSERT_EQ(1, VYNKillTimer(&killed.timer));
  g_killingThread = 0;
  EXPECT_EQ(0, g_cleanupsInsideKill);
  EXPECT_TRUE(PumpUntil([&] { return queued.cleanups == 1 && killed.cleanups == 1; }));
  EXPECT_EQ(0, queued.calls);
}

TEST_F(TimerThreadTest, RecordOutlivesKillWhileItsCallbackRuns) {
  Probe probe;
  probe.block = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  probe.entered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  probe.timer = VYNSetTimer(nullptr, nullptr, 5, ProbeCallback, ProbeCleanup, &probe,
                            VYNTIMER_TIMERTHREAD);
  VYNTIMER* timer = probe.timer;
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(probe.entered, kDeadlineMs));
  // The timer thread is inside the callback and holds no list lock.
  EXPECT_EQ(1, VYNKillTimer(&probe.timer));
  EXPECT_FALSE(VYNTimerIsSet(timer));
  EXPECT_EQ(0, probe.cleanups);
  EXPECT_TRUE(VYNTIMER::IsValid(timer));
  SetEvent(probe.block);
  EXPECT_TRUE(PumpUntil([&] { return probe.cleanups == 1; }));
  EXPECT_EQ(1, probe.calls);
  CloseOwnedHandle(probe.block);
  CloseOwnedHandle(probe.entered);
}

TEST_F(TimerThreadTest, ResetWithdrawsAFiringQueuedToTheWindow) {
  TimerWindow window;
  Probe probe;
  probe.timer = VYNSetTimer(window.get(), nullptr, 1, ProbeCallback, ProbeCleanup, &probe, 0);
  DWORD start = GetTickCount();
  while (probe.timer->runCount < 1 && GetTickCount() - start < kDeadlineMs) Sleep(5);
  ASSERT_GE(probe.timer->runCount, 1);
  EXPECT_EQ(probe.timer, VYNResetTimer(probe.timer, 3600000));
  EXPECT_EQ(0, probe.timer->fired);
  PumpFor(100);
  EXPECT_EQ(0, probe.calls);
  EXPECT_EQ(1, VYNKillTimer(&probe.timer));
  EXPECT_TRUE(PumpUntil([&] { return probe.cleanups == 1; }));
}

TEST_F(TimerThreadTest, SettingAnExistingTimerKeepsTheRecordAndCleansUpOnce) {
  Probe first;
  Probe second;
  VYNTIMER* timer = VYNSetTimer(nullptr, nullptr, 3600000, ProbeCallback, ProbeCleanup, &first,
                                VYNTIMER_TIMERTHREAD);
  VYNTIMER* again = VYNSetTimer(nullptr, timer, 3600000, ProbeCallback, ProbeCleanup, &second,
                                VYNTIMER_TIMERTHREAD);
  EXPECT_EQ(timer, again);
  EXPECT_EQ(1, first.cleanups);
  EXPECT_EQ(0, second.cleanups);
  EXPECT_EQ(&second, timer->context);
  EXPECT_EQ(1, VYNKillTimer(&timer));
  EXPECT_EQ(nullptr, timer);
  EXPECT_EQ(1, first.cleanups);
  EXPECT_EQ(1, second.cleanups);
}

TEST_F(TimerThreadTest, KillOfNothingFails) {
  VYNTIMER* none = nullptr;
  EXPECT_EQ(0, VYNKillTimer(&none));
  EXPECT_EQ(0, VYNKillTimer(nullptr));
  // An address that was never a timer is refused without being touched.
  char notATimer[sizeof(VYNTIMER)] = {};
  VYNTIMER* bogus = reinterpret_cast<VYNTIMER*>(notATimer);
  EXPECT_EQ(0, VYNKillTimer(&bogus));
  EXPECT_EQ(reinterpret_cast<VYNTIMER*>(notATimer), bogus);
  EXPECT_EQ(nullptr, VYNResetTimer(nullptr, 10));
}

TEST_F(TimerThreadTest, ReleaseCountsDownAndTheLastOneDestroys) {
  Probe probe;
  VYNTIMER* timer = VYNSetTimer(nullptr, nullptr, 3600000, ProbeCallback, ProbeCleanup, &probe,
                                VYNTIMER_TIMERTHREAD);
  VYNTIMER* held = CountedTaggedRecord::AddRef(timer);
  EXPECT_EQ(1, VYNKillTimer(&timer));
  EXPECT_EQ(0, probe.cleanups);
  EXPECT_TRUE(VYNTIMER::IsValid(held));
  EXPECT_EQ(0, VYNTimerRelease(held));
  EXPECT_EQ(1, probe.cleanups);
}

TEST_F(TimerThreadTest, TwoHundredTimersAllFire) {
  TimerWindow window;
  constexpr int kTimers = 200;
  std::vector<Probe> probes(kTimers);
  for (int i = 0; i < kTimers; ++i) {
    Kind kind = static_cast<Kind>(i % 3);
    VYNSetTimer(window.get(), nullptr, 5 + (i % 40), ProbeCallback, ProbeCleanup, &probes[i],
                FlagsOf(kind) | VYNTIMER_ONESHOT);
  }
  ASSERT_TRUE(PumpUntil([&] {
    for (const Probe& probe : probes) {
      if (probe.cleanups != 1) return false;
    }
    return true;
  }));
  for (const Probe& probe : probes) EXPECT_EQ(1, probe.calls);
}

TEST_F(TimerThreadTest, BlinkPhaseFlipsForEveryObjectInTheBlinkList) {
  static std::atomic<LONG> flips{0};
  static std::atomic<LONG> lastPhase{-1};
  static std::atomic<bool> alternates{true};
  static int object = 0;
  flips = 0;
  lastPhase = -1;
  alternates = true;
  BlinkHooks hooks;
  hooks.context = &object;
  hooks.blink = [](void* context, void* target, LONG phase) {
    if (target != context) return;
    LONG previous = lastPhase.exchange(phase);
    if (previous != -1 && previous == phase) alternates = false;
    ++flips;
  };
  BlinkHooks saved = SetBlinkHooks(hooks);
  KeyedListHolder* blink = VYNTimerBlinkList();
  blink->List()->InsertObject(nullptr, &object, kListAppend, nullptr);
  VYNTimerBlinkListChanged();
  EXPECT_TRUE(PumpUntil([&] { return flips >= 2; }));
  blink->RemoveKey(&object);
  SetBlinkHooks(saved);
  EXPECT_TRUE(alternates);
}

LONG CountProcessThreads() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  LONG count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseOwnedHandle(snapshot);
  return count;
}

// One start-fire-stop cycle of the timer thread.
void RunThreadCycle() {
  ASSERT_NE(0u, StartTimerThread());
  Probe probe;
  probe.timer = VYNSetTimer(nullptr, nullptr, 5, ProbeCallback, ProbeCleanup, &probe,
                            VYNTIMER_TIMERTHREAD);
  ASSERT_TRUE(PumpUntil([&] { return probe.calls >= 3; }));
  ASSERT_EQ(1, VYNKillTimer(&probe.timer));
  ASSERT_TRUE(PumpUntil([&] { return probe.cleanups == 1; }));
  ASSERT_EQ(1, StopTimerThread(kDeadlineMs));
  EXPECT_EQ(0u, GetTimerThreadId());
}

TEST(TimerThreadLifetimeTest, StopsCleanlyWithoutLeakingThreadsOrHandles) {
  ASSERT_EQ(1, StopTimerThread(kDeadlineMs));
  EXPECT_EQ(1, StopTimerThread(kDeadlineMs));  // nothing running: still fine
  RunThreadCycle();  // warms up what the system makes once per process
  LONG threads = CountProcessThreads();
  DWORD handles = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles);
  for (int i = 0; i < 3; ++i) RunThreadCycle();
  EXPECT_EQ(threads, CountProcessThreads());
  DWORD handlesAfter = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
  EXPECT_EQ(handles, handlesAfter);
}

TEST(TimerThreadLifetimeTest, TimersSurviveARestartOfTheThread) {
  AllowResourceGrowth("leaves the process-wide timer thread running");
  ASSERT_NE(0u, StartTimerThread());
  Probe probe;
  probe.timer = VYNSetTimer(nullptr, nullptr, 5, ProbeCallback, ProbeCleanup, &probe,
                            VYNTIMER_TIMERTHREAD);
  ASSERT_EQ(1, StopTimerThread(kDeadlineMs));
  LONG calls = probe.calls;
  PumpFor(50);
  EXPECT_EQ(calls, probe.calls);
  ASSERT_NE(0u, StartTimerThread());
  EXPECT_TRUE(PumpUntil([&] { return probe.calls > calls; }));
  EXPECT_EQ(1, VYNKillTimer(&probe.timer));
  EXPECT_TRUE(PumpUntil([&] { return probe.cleanups == 1; }));
}

}  // namespace
