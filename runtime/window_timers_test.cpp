/*
 * Tests the timer registry with real system timers, and the script handle members that read from
 * it. A timer is set with a pointer to a TimerData on a test's stack; when the message loop
 * dispatches WM_TIMER, RecordingTimerProc finds that pointer again through the registry and notes
 * what it saw. Timers meant to fire use 10 ms and a pumped loop, the others intervals of a minute
 * or more. The registry is shared by the whole process, so tests compare its count with an earlier
 * one and remove their timers.
 */
#include "runtime/window_timers.h"

#include <gtest/gtest.h>
#include <process.h>

#include <cstdio>
#include <functional>
#include <utility>

#include "runtime/records.h"
#include "runtime/scoped_handle.h"
#include "testing/message_pump.h"
#include "testing/test_window.h"

namespace {

constexpr DWORD kTimerDeadlineMs = kPumpDeadlineMs;

HWND MakeWindow() { return CreateTestWindow("VYNCC Window Timer Test"); }

// What a timer's data points at; the callback finds it through the registry.
struct TimerData {
  LONG calls = 0;
  DWORD thread = 0;
  UINT_PTR lastId = 0;
  HWND lastWindow = nullptr;
  bool dataFound = true;
  LONG handleKind = 0;
  UINT_PTR handleValue = 0;
  VYNHANDLE* handle = nullptr;  // a script handle that travels with the timer
};

void CALLBACK RecordingTimerProc(HWND window, UINT message, UINT_PTR id, DWORD) {
  ASSERT_EQ(static_cast<UINT>(WM_TIMER), message);
  TimerData* data = static_cast<TimerData*>(GetW32TimerData(window, id));
  // A WM_TIMER already queued when the timer is killed can still arrive; its record is gone by
  // then, so it is not counted.
  if (!data) return;
  ++data->calls;
  data->thread = GetCurrentThreadId();
  data->lastId = id;
  data->lastWindow = window;
  if (data->handle) {
    data->handleKind = data->handle->kind;
    data->handleValue = data->handle->value;
  }
}

void CALLBACK OtherTimerProc(HWND, UINT, UINT_PTR, DWORD) {}

TEST(WindowTimersTest, TimerOfAWindowRunsOnItsThreadWithItsData) {
  HWND window = MakeWindow();
  ASSERT_NE(nullptr, window);
  TimerData data;
  EXPECT_EQ(7u, SetW32Timer(window, 7, 10, RecordingTimerProc, &data));
  EXPECT_EQ(&data, GetW32TimerData(window, 7));
  // Both halves of the pair count: neither another id on this window nor id 7 without a window
  // finds the record.
  EXPECT_EQ(nullptr, GetW32TimerData(window, 8));
  EXPECT_EQ(nullptr, GetW32TimerData(nullptr, 7));
  // The callback runs only when this thread dispatches messages, so waiting without pumping would
  // see no calls.
  ASSERT_TRUE(PumpUntil([&] { return data.calls >= 3; }));
  EXPECT_EQ(GetCurrentThreadId(), data.thread);
  EXPECT_EQ(7u, data.lastId);
  EXPECT_EQ(window, data.lastWindow);
  UINT_PTR id = 7;
  EXPECT_TRUE(KillW32TimerAndClear(&id, window));
  EXPECT_EQ(0u, id);
  EXPECT_EQ(nullptr, GetW32TimerData(window, 7));
  LONG calls = data.calls;
  // Pumps for 100 ms, about ten intervals, in which a timer still alive would have raised the
  // count.
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(calls, data.calls);
  DestroyWindow(window);
}

TEST(WindowTimersTest, WindowlessTimerIsRecordedUnderTheSystemId) {
  TimerData data;
  // The id passed in is not kept for a window-less timer; the returned one is needed to look it up
  // and to kill it.
  UINT_PTR id = SetW32Timer(nullptr, 0, 10, RecordingTimerProc, &data);
  ASSERT_NE(0u, id);
  EXPECT_EQ(&data, GetW32TimerData(nullptr, id));
  ASSERT_TRUE(PumpUntil([&] { return data.calls >= 2; }));
  EXPECT_EQ(id, data.lastId);
  EXPECT_EQ(nullptr, data.lastWindow);
  EXPECT_TRUE(KillW32Timer(id, nullptr));
  EXPECT_EQ(nullptr, GetW32TimerData(nullptr, id));
}

TEST(WindowTimersTest, SettingThePairAgainKeepsOneRecordWithTheLatestValues) {
  HWND window = MakeWindow();
  // Other timers may be recorded already, so only the difference matters.
  LONG before = W32TimerCount();
  TimerData first;
  TimerData second;
  // At 100 and 200 seconds neither timer fires during the test.
  SetW32Timer(window, 3, 100000, RecordingTimerProc, &first);
  SetW32Timer(window, 3, 200000, OtherTimerProc, &second);
  EXPECT_EQ(before + 1, W32TimerCount());
  W32TimerRecord record = {};
  ASSERT_TRUE(GetW32TimerRecord(window, 3, &record));
  EXPECT_EQ(&second, record.data);
  EXPECT_EQ(200000u, record.interval);
  EXPECT_EQ(reinterpret_cast<void*>(OtherTimerProc), reinterpret_cast<void*>(record.callback));
  EXPECT_TRUE(KillW32Timer(3, window));
  EXPECT_EQ(before, W32TimerCount());
  EXPECT_FALSE(GetW32TimerRecord(window, 3, &record));
  DestroyWindow(window);
}

TEST(WindowTimersTest, IdZeroAndFailuresDoNothing) {
  UINT_PTR zero = 0;
  LONG before = W32TimerCount();
  // Id 0 is refused before the registry or KillTimer is reached.
  EXPECT_FALSE(KillW32Timer(0, nullptr));
  EXPECT_FALSE(KillW32TimerAndClear(&zero, nullptr));
  EXPECT_FALSE(KillW32TimerAndClear(nullptr, nullptr));
  // A window that does not exist: SetTimer fails and nothing is recorded.
  HWND gone = MakeWindow();
  DestroyWindow(gone);
  TimerData data;
  EXPECT_EQ(0u, SetW32Timer(gone, 5, 10, RecordingTimerProc, &data));
  EXPECT_EQ(before, W32TimerCount());
  EXPECT_EQ(nullptr, GetW32TimerData(gone, 5));
}

TEST(WindowTimersTest, KeysUseTheWindowAndTheId) {
  char key[kW32TimerKeySize];
  // The handles are made-up numbers, since they are only printed: 0x1A2B is padded to 00001A2B.
  // Without a window, that part becomes T and the calling thread's id.
  FormatW32TimerKey(reinterpret_cast<HWND>(0x1A2B), 0x3C, key);
  EXPECT_STREQ("VYNCC.W32TIMER.00001A2B.0000003C", key);
  FormatW32TimerKey(nullptr, 0x3C, key);
  char expected[kW32TimerKeySize];
  std::snprintf(expected, sizeof expected, "VYNCC.W32TIMER.T%08lX.0000003C",
                static_cast<unsigned long>(GetCurrentThreadId()));
  EXPECT_STREQ(expected, key);
}

// Window-less timers of two threads: the system may hand both the same id,
// and each thread still finds its own data (one did overwrite the other's
// record: a motion's data went to a delayed page call of another thread).
unsigned __stdcall WindowlessTimerThread(void* parameter) {
  // The pair's second member works both ways: it brings in the data pointer and takes back what
  // the lookup found.
  auto* out = static_cast<std::pair<UINT_PTR, void*>*>(parameter);
  const UINT_PTR id = SetW32Timer(nullptr, 0, 60000, RecordingTimerProc, out->second);
  out->first = id;
  out->second = GetW32TimerData(nullptr, id);
  // Must run on this thread, because the key of a window-less timer contains the calling thread's
  // id.
  KillW32Timer(id, nullptr);
  return 0;
}

TEST(WindowTimersTest, WindowlessTimersOfTwoThreadsKeepTheirOwnData) {
  TimerData mine, theirs;
  const UINT_PTR id = SetW32Timer(nullptr, 0, 60000, RecordingTimerProc, &mine);
  ASSERT_NE(0u, id);
  std::pair<UINT_PTR, void*> other{0, &theirs};
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WindowlessTimerThread, &other, 0, nullptr));
  ASSERT_NE(nullptr, thread);
  // The other thread writes to the pair without a lock, so it is read only after that thread has
  // ended.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  ASSERT_NE(0u, other.first);
  EXPECT_EQ(&theirs, other.second) << "the other thread finds its own data";
  // Checked after the other thread killed its timer: with a shared key, that kill would have
  // removed this record too.
  EXPECT_EQ(&mine, GetW32TimerData(nullptr, id)) << "this thread keeps its own data";
  EXPECT_TRUE(KillW32Timer(id, nullptr));
  EXPECT_EQ(nullptr, GetW32TimerData(nullptr, id));
}

// A window thread of its own: makes its window, sets the timer with data that
// holds a script handle, and runs its message loop until the timer fired.
unsigned __stdcall WindowThread(void* parameter) {
  TimerData* data = static_cast<TimerData*>(parameter);
  HWND window = MakeWindow();
  // The exit codes tell the test which step failed: 1 for the window, 2 for the timer.
  if (!window) return 1;
  if (!SetW32Timer(window, 11, 10, RecordingTimerProc, data)) return 2;
  // The timer belongs to this thread's window, so the callback runs inside this loop and
  // data->calls needs no lock.
  PumpUntil([&] { return data->calls >= 2; });
  KillW32Timer(11, window);
  DestroyWindow(window);
  return 0;
}

TEST(WindowTimersTest, DataAndScriptHandleReachTheWindowThread) {
  VYNHANDLE handle;
  handle.kind = kVYNHandleKindWindowTimer;
  handle.value = 11;
  TimerData data;
  data.handle = &handle;
  unsigned threadId = 0;
  HANDLE thread = reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, 0, WindowThread, &data, 0, &threadId));
  ASSERT_NE(nullptr, thread);
  // Both handle and data live on this stack and are used by the thread, so it must end before they
  // are read or go out of scope.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, kTimerDeadlineMs));
  // A value WindowThread does not return, so a failed GetExitCodeThread cannot pass for success.
  DWORD code = 99;
  GetExitCodeThread(thread, &code);
  CloseOwnedHandle(thread);
  EXPECT_EQ(0u, code);
  EXPECT_GE(data.calls, 2);
  EXPECT_EQ(threadId, data.thread);
  EXPECT_EQ(kVYNHandleKindWindowTimer, data.handleKind);
  EXPECT_EQ(11u, data.handleValue);
}

TEST(WindowTimersTest, HandleMembersAnswerIdAndTimerInterval) {
  // Stays set until the end of the test, because the "timer value" case reads its interval from
  // the registry. That lookup has no window and so works only on the thread that set the timer.
  UINT_PTR id = SetW32Timer(nullptr, 0, 123456, OtherTimerProc, nullptr);
  ASSERT_NE(0u, id);
  VYNHANDLE timerHandle;
  timerHandle.kind = kVYNHandleKindWindowTimer;
  timerHandle.value = id;
  VYNHANDLE unknownTimer;
  unknownTimer.kind = kVYNHandleKindWindowTimer;
  // An id with no record: the call still succeeds and answers an interval of 0.
  unknownTimer.value = 0x7FFF0001;
  VYNHANDLE other;
  other.kind = 9;
  other.value = 0x55;
  VYNHANDLE window;
  window.kind = kVYNHandleKindWindow;
  window.value = 0x1234;

  // The exception flag wins over a valid member and property get, and a plain method call is
  // refused even for a known member. VT_EMPTY means that the result was left as initialised.
  struct Case {
    const char* what;
    const VYNHANDLE* handle;
    LONG member;
    WORD flags;
    HRESULT hr;
    VARTYPE type;
    ULONG value;
  } cases[] = {
      {"timer value", &timerHandle, kVYNHandleMemberValue, DISPATCH_PROPERTYGET, S_OK, VT_UI4,
       123456},
      {"timer id", &timerHandle, kVYNHandleMemberId, DISPATCH_PROPERTYGET, S_OK, VT_UI4,
       static_cast<ULONG>(id)},
      {"unknown timer", &unknownTimer, kVYNHandleMemberValue, DISPATCH_PROPERTYGET, S_OK, VT_UI4,
       0},
      {"value of other kind", &other, kVYNHandleMemberValue, DISPATCH_PROPERTYGET, S_OK, VT_EMPTY,
       0},
      {"id of other kind", &other, kVYNHandleMemberId, DISPATCH_PROPERTYGET, S_OK, VT_UI4, 0x55},
      {"no handle", nullptr, kVYNHandleMemberId, DISPATCH_PROPERTYGET, S_OK, VT_EMPTY, 0},
      {"window without serial", &window, kVYNHandleMemberId, DISPATCH_PROPERTYGET, S_OK, VT_UI4,
       0x1234},
      {"exception call", &other, kVYNHandleMemberId, DISPATCH_PROPERTYGET | 0x4000,
       DISP_E_EXCEPTION, VT_EMPTY, 0},
      {"method call", &other, kVYNHandleMemberId, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND,
       VT_EMPTY, 0},
      {"unknown member", &other, 77, DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND, VT_EMPTY, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(c.hr, VYNHandleMemberAnswer(c.handle, c.member, c.flags, &result));
    EXPECT_EQ(c.type, V_VT(&result));
    if (c.type == VT_UI4) {
      EXPECT_EQ(c.value, V_UI4(&result));
    }
  }

  DWORD serial = 42;
  HandleWindowHooks hooks;
  hooks.context = &serial;
  // A lambda without captures converts to the plain function pointer; the serial reaches it
  // through context.
  hooks.windowSerial = [](void* context, const VYNHANDLE*) -> DWORD {
    return *static_cast<DWORD*>(context);
  };
  HandleWindowHooks saved = SetHandleWindowHooks(hooks);
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(S_OK, VYNHandleMemberAnswer(&window, kVYNHandleMemberId, DISPATCH_PROPERTYGET,
                                        &result));
  // The hook's 42 replaces the handle's own value 0x1234, which the table above saw without a
  // hook.
  EXPECT_EQ(42u, V_UI4(&result));
  // The installed context points at the local serial, so the earlier hooks go back before it goes
  // out of scope.
  SetHandleWindowHooks(saved);
  EXPECT_TRUE(KillW32Timer(id, nullptr));
}

}  // namespace
