#include "ui/message_loop.h"

#include <gtest/gtest.h>
#include <process.h>

#include <atomic>
#include <thread>

#include "runtime/scoped_handle.h"
#include "runtime/window_messages.h"
#include "testing/test_window.h"
#include "ui/page_host.h"
#include "ui/process_state.h"
#include "ui/window_lists.h"
#include "ui/window_test_support.h"

namespace {

class MessageLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWindowClasses();
    SetProcessState(kProcessStateRunning);
    DiscardMessages();
  }
  void TearDown() override { SetProcessState(kProcessStateRunning); }
};

bool QuitQueued(WPARAM* code = nullptr) {
  MSG m;
  if (!PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
  if (code) *code = m.wParam;
  return true;
}

TEST_F(MessageLoopTest, SleepZeroLeavesTheQueueAlone) {
  PostThreadMessageA(GetCurrentThreadId(), WM_APP + 1, 0, 0);
  SleepWML(0);
  MSG m;
  EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_APP + 1, WM_APP + 1, PM_REMOVE));
}

TEST_F(MessageLoopTest, SleepDispatchesAndReturnsAfterItsTime) {
  HWND window = MakeWindow(0);
  PostMessageA(window, CMSG_DESTROYWND, 0, 0);
  DWORD start = GetTickCount();
  SleepWML(30);
  EXPECT_GE(GetTickCount() - start, 30u);
  EXPECT_FALSE(IsWindow(window));
}

// Every test here starts from an empty queue; a window that an earlier test
// left waiting to be repainted keeps offering WM_PAINT until it is valid.
TEST_F(MessageLoopTest, EmptyingTheQueueEndsWhileAWindowWaitsToBePainted) {
  HWND window = CreateTestWindow("VynccUnpaintedWindow");
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  InvalidateRect(window, nullptr, FALSE);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, window, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  DiscardMessages();
  EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
  EXPECT_FALSE(PeekMessageA(&m, window, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  DestroyWindow(window);
}

TEST_F(MessageLoopTest, WaitOnUnusableVariablesFailsAtOnce) {
  const LONG before = WaitedHandleList()->Count();
  HANDLE invalid = INVALID_HANDLE_VALUE;
  HANDLE none = nullptr;
  struct Case {
    HANDLE* variable;
  } cases[] = {{&invalid}, {&none}, {nullptr}};
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObjectExt(0, c.variable, 1000, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WAIT_NO_CHILDREN));
  }
  EXPECT_EQ(WaitedHandleList()->Count(), before);
}

TEST_F(MessageLoopTest, WaitResults) {
  HANDLE signalled = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObjectExt(kWaitWakeOnInput, &signalled, 0, nullptr), 1);
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObjectExt(kWaitWakeOnInput, &never, 30, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(WAIT_TIMEOUT));
  // The same through the COM-serving wait.
  EXPECT_EQ(WaitForSingleObjectExt(kWaitServeCom | kWaitWakeOnInput, &signalled, 0, nullptr), 1);
  EXPECT_EQ(WaitForSingleObjectExt(kWaitServeCom, &never, 30, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseOwnedHandle(signalled);
  CloseOwnedHandle(never);
}

// Ending the waits leaves the handles to their owners: the event is still
// open afterwards, and closed once, by its owner.
TEST_F(MessageLoopTest, EndingTheWaitsEndsTheWaitAndLeavesTheHandleOpen) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE owned = event;
  std::atomic<bool> started{false};
  std::thread closer([&] {
    while (WaitedHandleList()->Count() == 0) Sleep(1);
    started = true;
    EXPECT_EQ(EndWaits(), 1);
  });
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObjectExt(kWaitWakeOnInput, &event, INFINITE, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WAIT_NO_CHILDREN));
  closer.join();
  EXPECT_TRUE(started);
  EXPECT_EQ(event, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WaitedHandleList()->Count(), 0);
  DWORD information = 0;
  EXPECT_TRUE(GetHandleInformation(owned, &information)) << "still the owner's to close";
  EXPECT_TRUE(CloseOwnedHandle(owned));
}

// The waits may be ended, and the handle closed by its owner, at any moment
// of a wait's slice: each wait still ends with ERROR_WAIT_NO_CHILDREN, never
// a failure of its own.
TEST_F(MessageLoopTest, EndingTheWaitsAtAnyMomentEndsTheWaitCleanly) {
  for (int round = 0; round < 60; ++round) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE owned = event;
    std::thread closer([&, round] {
      while (WaitedHandleList()->Count() == 0) Sleep(0);
      for (int spin = 0; spin < round * 500; ++spin) YieldProcessor();  // a different moment each round
      EXPECT_EQ(EndWaits(), 1);
      CloseOwnedHandle(owned);
    });
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObjectExt(kWaitWakeOnInput, &event, INFINITE, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WAIT_NO_CHILDREN)) << "round " << round;
    closer.join();
    EXPECT_EQ(event, INVALID_HANDLE_VALUE);
  }
  EXPECT_EQ(WaitedHandleList()->Count(), 0);
}

TEST_F(MessageLoopTest, ClosingProcessEndsWaitsUnlessTheyIgnoreIt) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetProcessState(kProcessStateClosingWindows);
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObjectExt(0, &event, INFINITE, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WAIT_NO_CHILDREN));
  EXPECT_EQ(WaitForSingleObjectExt(kWaitIgnoreClosing, &event, 20, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseOwnedHandle(event);
}

TEST_F(MessageLoopTest, QuitInsideAWaitEndsItAndIsPostedAgain) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  PostQuitMessage(7);
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObjectExt(kWaitWakeOnInput, &event, 5000, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WAIT_NO_CHILDREN));
  WPARAM code = 0;
  EXPECT_TRUE(QuitQueued(&code));
  EXPECT_EQ(code, 7u);
  CloseOwnedHandle(event);
}

// A stream of messages that refills the queue as fast as it is emptied: each
// one posts the next (as a page call is put back while its page still loads),
// until the stream has run for its length. The handle may be signalled by
// one of them.
struct SelfRefillingStream {
  static constexpr UINT kMessage = WM_APP + 7;
  HANDLE event = nullptr;
  int signalAt = 0;  // the message that signals the event; 0 for none
  int length = 0;
  int handled = 0;
  int handledAfterSignal = 0;
};
SelfRefillingStream* g_stream = nullptr;

LRESULT CALLBACK StreamProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != SelfRefillingStream::kMessage || !g_stream) return DefWindowProcA(window, message, wparam, lparam);
  SelfRefillingStream& stream = *g_stream;
  ++stream.handled;
  if (stream.signalAt && stream.handled > stream.signalAt) ++stream.handledAfterSignal;
  if (stream.handled == stream.signalAt) SetEvent(stream.event);
  if (stream.handled < stream.length) PostMessageA(window, message, 0, 0);
  return 0;
}

// Waiting and sleeping while the queue refills itself: a wait ends as soon as
// its handle is signalled, a wait with a time-out and a sleep end after their
// time, each while the stream still flows. A wait that dispatched until the
// queue ran dry would look at nothing else meanwhile: a page thread making a
// VYNThread's window would wait for it until the calls re-posted to its own
// still-loading page gave up.
TEST_F(MessageLoopTest, WaitsAndSleepsEndWhileTheQueueRefillsItself) {
  constexpr int kLong = 50000;  // far more than any wait here dispatches
  struct Case {
    const char* name;
    DWORD flags;
    int signalAt;
    DWORD timeoutMs;
    bool sleep;
    int expected;
  } cases[] = {
      {"signalled during the stream", kWaitWakeOnInput, 20, INFINITE, false, 1},
      {"signalled, serving COM", kWaitWakeOnInput | kWaitServeCom, 20, INFINITE, false, 1},
      {"timing out during the stream", kWaitWakeOnInput, 0, 40, false, 0},
      {"timing out, serving COM", kWaitWakeOnInput | kWaitServeCom, 0, 40, false, 0},
      {"sleeping during the stream", 0, 0, 40, true, 0},
  };
  HWND window = CreateTestWindow("VynccSelfRefillingQueue", StreamProc);
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    SelfRefillingStream stream;
    stream.event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    stream.signalAt = c.signalAt;
    stream.length = kLong;
    g_stream = &stream;
    PostMessageA(window, SelfRefillingStream::kMessage, 0, 0);
    if (c.sleep) {
      SleepWML(c.timeoutMs);
    } else {
      SetLastError(0);
      EXPECT_EQ(WaitForSingleObjectExt(c.flags, &stream.event, c.timeoutMs, nullptr), c.expected) << c.name;
      if (!c.expected) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(WAIT_TIMEOUT)) << c.name;
      }
    }
    if (c.signalAt) {
      EXPECT_GE(stream.handled, c.signalAt) << c.name;
      EXPECT_EQ(stream.handledAfterSignal, 0) << c.name;
    }
    EXPECT_LT(stream.handled, kLong) << c.name << ": the stream ran dry first";
    // The stream ends with the message still queued.
    stream.length = 0;
    DiscardMessages();
    g_stream = nullptr;
    CloseOwnedHandle(stream.event);
  }
  DestroyWindow(window);
}

TEST_F(MessageLoopTest, PumpReportsQuit) {
  EXPECT_EQ(VYNPumpPendingMessages(nullptr), 1);
  PostQuitMessage(3);
  EXPECT_EQ(VYNPumpPendingMessages(nullptr), 0);
  EXPECT_TRUE(QuitQueued());
}

TEST_F(MessageLoopTest, ModalLoopEndsWithItsWindow) {
  HWND window = MakeWindow(0);
  PostMessageA(window, CMSG_DESTROYWND, 0, 0);
  EXPECT_EQ(VYNRunModalLoop(window), 1);
  EXPECT_FALSE(IsWindow(window));
}

// A thread loop with a window list quits exactly once when the list
// empties, and re-posts the quit for an enclosing loop.
unsigned __stdcall ThreadLoop(void* argument) {
  auto* quits = static_cast<std::atomic<int>*>(argument);
  HWND a = MakeWindow(0, nullptr, "a");
  HWND b = MakeWindow(0, nullptr, "b");
  KeyedListHolder list;
  for (HWND w : {a, b}) {
    list->InsertObject(w, w, kListAppend, nullptr);
    SetPropA(w, kPropUIThreadList, list.List());
  }
  PostMessageA(a, CMSG_DESTROYWND, 0, 0);
  PostMessageA(b, CMSG_DESTROYWND, 0, 0);
  VYNRunMessageLoop(nullptr, list.List());
  // The loop's own quit was taken; the one it re-posted remains, once.
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) ++*quits;
  }
  return 0;
}

TEST_F(MessageLoopTest, ThreadLoopQuitsOnceWhenItsLastWindowIsGone) {
  std::atomic<int> quits{0};
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadLoop, &quits, 0, nullptr));
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  CloseOwnedHandle(thread);
  EXPECT_EQ(quits, 1);
}

TEST_F(MessageLoopTest, LoopWithoutListQuitsWhenItsWindowIsDestroyed) {
  HWND window = MakeWindow(0);
  PostMessageA(window, CMSG_DESTROYWND, 0, 0);
  EXPECT_EQ(VYNRunMessageLoop(window, nullptr), 1);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(QuitQueued());
}

TEST_F(MessageLoopTest, PreambleRecordsWindowsAndSizesComboItems) {
  HWND window = MakeWindow(0);
  EXPECT_NE(GlobalWindowList()->Find(window, 0, 0), -1);
  MEASUREITEMSTRUCT measure = {};
  measure.CtlType = ODT_COMBOBOX;
  EXPECT_EQ(WindowProcPreamble(reinterpret_cast<LPARAM>(&measure), window, WM_MEASUREITEM), 1);
  EXPECT_EQ(measure.itemHeight, 15u);
  measure = {};
  measure.CtlType = ODT_LISTBOX;
  EXPECT_EQ(WindowProcPreamble(reinterpret_cast<LPARAM>(&measure), window, WM_MEASUREITEM), 0);
  EXPECT_EQ(measure.itemHeight, 0u);
  DestroyNow(window);
  EXPECT_EQ(GlobalWindowList()->Find(window, 0, 0), -1);
}

class ConsumingHost : public ContainerPageHost {
 public:
  int CreateBrowserControl(HWND window, HWND host, ContainerCreateParams* params) override {
    return previous->CreateBrowserControl(window, host, params);
  }
  void Navigate(const ContainerPointer& c, const char* url, DWORD flags) override {}
  LONG TranslateKeyboardMessage(const ContainerPointer&, const MSG* message) override {
    ++offered;
    return message->wParam == 'X' ? S_OK : 1;
  }
  int CloseBrowser(const ContainerPointer&) override { return 0; }
  void ApplyZoom(const ContainerPointer&) override {}
  IDispatch* ElementAtCursor(const ContainerPointer&, HWND) override { return nullptr; }
  ContainerPageHost* previous = nullptr;
  int offered = 0;
};

TEST_F(MessageLoopTest, BrowserKeysGoToTheContainersHookFirst) {
  ConsumingHost hook;
  hook.previous = SetContainerPageHost(&hook);
  HWND window = MakeWindow(0);
  HWND host = GetDlgItem(window, kContainerHostControlId);
  // A window of the browser's class inside the container's host.
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "Internet Explorer_Server";
  RegisterClassA(&wc);
  HWND browser = CreateWindowExA(0, "Internet Explorer_Server", "", WS_CHILD, 0, 0, 10, 10, host, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(browser, nullptr);
  MSG consumed = {browser, WM_KEYDOWN, 'X', 0};
  MSG passed = {browser, WM_KEYDOWN, 'Y', 0};
  MSG mouse = {browser, WM_LBUTTONDOWN, 0, 0};
  EXPECT_EQ(VYNPreTranslateMessage(nullptr, &consumed), 0);
  EXPECT_EQ(VYNPreTranslateMessage(nullptr, &passed), 1);
  EXPECT_EQ(VYNPreTranslateMessage(nullptr, &mouse), 1);
  EXPECT_EQ(hook.offered, 2);
  EXPECT_EQ(VYNDispatchOneMessage(&consumed, nullptr), 0);
  DestroyNow(window);
  SetContainerPageHost(hook.previous);
}

// A window inside the browser's view (a behaviour's list or tree) offers its
// page only Tab, so that the page moves its focus on, unless the window takes
// Tab itself; its other keys stay its
// own, and the host beside the view keeps all of them.
TEST_F(MessageLoopTest, OnlyTabOfAWindowInsideTheViewGoesToTheHook) {
  ConsumingHost hook;
  hook.previous = SetContainerPageHost(&hook);
  HWND window = MakeWindow(0);
  HWND host = GetDlgItem(window, kContainerHostControlId);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "Internet Explorer_Server";
  RegisterClassA(&wc);
  HWND browser = CreateWindowExA(0, "Internet Explorer_Server", "", WS_CHILD, 0, 0, 10, 10, host, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(browser, nullptr);
  HWND controlHost = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, browser, nullptr, nullptr, nullptr);
  ASSERT_NE(controlHost, nullptr);
  HWND control = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 10, 10, controlHost, nullptr, nullptr, nullptr);
  ASSERT_NE(control, nullptr);
  // Windows that take Tab themselves keep it: a multi-line edit (every key),
  // and windows answering that they want Tab or the message.
  HWND lines = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_MULTILINE, 0, 0, 10, 10, controlHost, nullptr, nullptr,
                               nullptr);
  ASSERT_NE(lines, nullptr);
  WNDCLASSA asking = {};
  asking.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) -> LRESULT {
    if (msg == WM_GETDLGCODE) return static_cast<LRESULT>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    return DefWindowProcA(hwnd, msg, wparam, lparam);
  };
  asking.hInstance = GetModuleHandleA(nullptr);
  asking.lpszClassName = "MessageLoopTestDialogCode";
  RegisterClassA(&asking);
  auto answering = [&](LONG_PTR code) {
    HWND made = CreateWindowExA(0, asking.lpszClassName, "", WS_CHILD, 0, 0, 10, 10, controlHost, nullptr,
                                asking.hInstance, nullptr);
    SetWindowLongPtrA(made, GWLP_USERDATA, code);
    return made;
  };
  HWND wantsTab = answering(DLGC_WANTTAB), wantsMessage = answering(DLGC_WANTMESSAGE);
  HWND wantsArrows = answering(DLGC_WANTARROWS | DLGC_WANTCHARS);
  ASSERT_TRUE(wantsTab && wantsMessage && wantsArrows);
  struct Case {
    HWND target;
    UINT message;
    WPARAM key;
    int offered;
    const char* what;
  } cases[] = {
      {control, WM_KEYDOWN, VK_TAB, 1, "a single-line edit"},
      {control, WM_KEYDOWN, 'X', 0, "a single-line edit"},
      {control, WM_KEYUP, VK_TAB, 0, "a single-line edit"},
      {control, WM_CHAR, '\t', 0, "a single-line edit"},
      {host, WM_KEYDOWN, VK_TAB, 0, "the host"},
      {window, WM_KEYDOWN, VK_TAB, 0, "the window"},
      {browser, WM_KEYDOWN, VK_TAB, 1, "the view"},
      {browser, WM_KEYDOWN, 'Y', 1, "the view"},
      {lines, WM_KEYDOWN, VK_TAB, 0, "a multi-line edit"},
      {wantsTab, WM_KEYDOWN, VK_TAB, 0, "a window wanting Tab"},
      {wantsMessage, WM_KEYDOWN, VK_TAB, 0, "a window wanting the message"},
      {wantsArrows, WM_KEYDOWN, VK_TAB, 1, "a window wanting arrows and characters"},
  };
  for (const Case& c : cases) {
    hook.offered = 0;
    MSG message = {c.target, c.message, c.key, 0};
    EXPECT_EQ(VYNPreTranslateMessage(nullptr, &message), 1) << c.key << " to " << c.what;
    EXPECT_EQ(hook.offered, c.offered) << c.key << " to " << c.what;
  }
  DestroyNow(window);
  SetContainerPageHost(hook.previous);
}

// Windows outside any page view are not asked what keys they want: the
// question is left to a window inside a view.
TEST_F(MessageLoopTest, TabOfAWindowOutsideAViewDoesNotAskItsDialogCode) {
  static int asked = 0;
  WNDCLASSA counting = {};
  counting.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) -> LRESULT {
    if (msg == WM_GETDLGCODE) ++asked;
    return DefWindowProcA(hwnd, msg, wparam, lparam);
  };
  counting.hInstance = GetModuleHandleA(nullptr);
  counting.lpszClassName = "MessageLoopTestCountingDialogCode";
  RegisterClassA(&counting);
  HWND window = MakeWindow(0);
  HWND host = GetDlgItem(window, kContainerHostControlId);
  HWND inHost = CreateWindowExA(0, counting.lpszClassName, "", WS_CHILD, 0, 0, 10, 10, host, nullptr,
                                counting.hInstance, nullptr);
  HWND alone = CreateWindowExA(0, counting.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               counting.hInstance, nullptr);
  ASSERT_TRUE(inHost && alone);
  for (HWND target : {inHost, alone}) {
    asked = 0;
    MSG message = {target, WM_KEYDOWN, VK_TAB, 0};
    EXPECT_EQ(VYNPreTranslateMessage(nullptr, &message), 1);
    EXPECT_EQ(asked, 0) << (target == inHost ? "a window in the host" : "a window of its own");
  }
  DestroyWindow(alone);
  DestroyNow(window);
}

}  // namespace
