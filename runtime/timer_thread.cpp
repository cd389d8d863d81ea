#include "runtime/timer_thread.h"

#include <ntsecapi.h>
#include <process.h>

#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/hook_slot.h"
#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/profiler.h"
#include "runtime/scoped_handle.h"
#include "runtime/system_helpers.h"
#include "runtime/window_messages.h"

namespace {

// Node flags of a timer's node: pointer key (the record's address).
constexpr DWORD kTimerNodeFlags = 0x90000000;
// Milliseconds the thread rests at least between two passes.
constexpr DWORD kPassRestMs = 10;
// The blink phase flips this often while something blinks.
constexpr DWORD kBlinkPeriodMs = 410;

// The process-wide lists are made on first use and never destroyed: threads
// may still touch them while static destructors run.
KeyedList* TimerList() {
  static KeyedListHolder* holder = new KeyedListHolder();
  return holder->List();
}

struct TimerThreadState {
  SRWLOCK lock = SRWLOCK_INIT;  // guards start and stop
  volatile DWORD threadId = 0;
  ScopedHandle thread;
};
TimerThreadState g_thread;

volatile HWND g_mainWindow = nullptr;
HookSlot<BlinkHooks> g_blinkHooks;
DWORD g_lastBlink = 0;  // tick of the last flip (or of the list's last empty pass); under the blink list's lock
volatile LONG g_blinkPhase = 0;

void PostTick() {
  DWORD id = g_thread.threadId;
  if (id) PostThreadMessageA(id, CMSG_VYNTIMERTHREADMSG, 0, 0);
}

// Runs a callback for one firing unless the firing was withdrawn (reset or
// kill cleared the fired flag). An exception is logged and swallowed so that
// the firing's reference is still released by the caller.
int RunCallback(VYNTIMER* timer, const char* where) {
  if (!timer->fired || !timer->callback) return 0;
  try {
    timer->callback(timer);
  } catch (...) {
    LogPrintf("!%s: Unexpected exception...", where);
  }
  return 1;
}

unsigned __stdcall TimerFiringThread(void* parameter) {
  NameCurrentThread(L"VYNCC timer firing");
  VYNTIMER* timer = static_cast<VYNTIMER*>(parameter);
  RunCallback(timer, "thVYNTimerFiring");
  VYNTimerRelease(timer);
  return 0;
}

// Firings posted to windows, by id. The message is registered for every
// process, so it carries an id, never the record's address, and the id is
// drawn at random: a message another program (or a page's own script) posts
// with a made-up or guessed value finds nothing. A firing runs only through
// the window it was posted to, and one whose window was destroyed before it
// was handled (its message went with the window) gives its reference back at
// the next sweep. Made on first use and never destroyed (as the lists above).
struct PostedFiring {
  VYNTIMER* timer;
  HWND target;
};
struct PostedFirings {
  CriticalSection lock;
  std::unordered_map<LPARAM, PostedFiring> byId;
};
PostedFirings& Posted() {
  static PostedFirings* firings = new PostedFirings();
  return *firings;
}

// How often the timer thread looks for firings of destroyed windows while
// some wait to be handled.
constexpr DWORD kGoneFiringSweepMs = 1000;

LPARAM AddPostedFiring(VYNTIMER* timer, HWND target) {
  PostedFirings& posted = Posted();
  SectionLock guard(posted.lock);
  LPARAM id = 0;
  while (id == 0 || posted.byId.count(id)) {
    if (!RtlGenRandom(&id, sizeof(id))) id = static_cast<LPARAM>(GetTickCount64() * 0x9E3779B97F4A7C15ull);
  }
  posted.byId[id] = {timer, target};
  return id;
}

// The firing of the id posted to the window, taken out of the table; null
// when there is none (an id posted to another window stays for its own).
VYNTIMER* TakePostedFiring(LPARAM id, HWND window) {
  PostedFirings& posted = Posted();
  SectionLock guard(posted.lock);
  auto found = posted.byId.find(id);
  if (found == posted.byId.end() || found->second.target != window) return nullptr;
  VYNTIMER* timer = found->second.timer;
  posted.byId.erase(found);
  return timer;
}

bool PostedFiringsWaiting() {
  PostedFirings& posted = Posted();
  SectionLock guard(posted.lock);
  return !posted.byId.empty();
}

// Gives back the references of the firings whose windows are gone (their
// messages went with the windows), of one timer's firings when `only` is
// set.
void ReleaseFiringsOfGoneWindows(const VYNTIMER* only) {
  std::vector<VYNTIMER*> gone;
  {
    PostedFirings& posted = Posted();
    SectionLock guard(posted.lock);
    for (auto at = posted.byId.begin(); at != posted.byId.end();) {
      if ((only && at->second.timer != only) || IsWindow(at->second.target)) {
        ++at;
        continue;
      }
      gone.push_back(at->second.timer);
      at = posted.byId.erase(at);
    }
  }
  // Released outside the table's lock: the last release runs the cleanup.
  for (VYNTIMER* timer : gone) VYNTimerRelease(timer);
}

// Hands one firing (which holds a reference of its own) to its thread.
void Fire(VYNTIMER* timer) {
  if (timer->flags & VYNTIMER_NEWTHREAD) {
    // The firing thread runs on its own; its handle is not kept.
    ScopedHandle thread(reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, TimerFiringThread, timer, 0, nullptr)));
    if (!thread) VYNTimerRelease(timer);
  } else if (timer->flags & VYNTIMER_TIMERTHREAD) {
    RunCallback(timer, "thVYNTimerThread");
    VYNTimerRelease(timer);
  } else {
    HWND target = timer->window ? timer->window : g_mainWindow;
    // A window that is gone (or none at all) never sees the message: the
    // firing's reference goes back at once.
    LPARAM id = AddPostedFiring(timer, target);
    if (!target || !SendNotifyMessageA(target, CMSG_VYNTIMER, 0, id)) {
      if (TakePostedFiring(id, target)) VYNTimerRelease(timer);
    }
  }
}

// One walk over the timer list. The list lock is held only while one node is
// examined; never while a callback runs.
void RunPass() {
  KeyedList* list = TimerList();
  LONG position = 0;
  for (;;) {
    VYNTIMER* due = nullptr;
    bool oneShot = false;
    {
      KeyedListLock lock(list);
      LLITEM* node = list->GetNodeAt(position);
      if (!node) break;
      VYNTIMER* timer = static_cast<VYNTIMER*>(const_cast<void*>(node->key));
      if (!VYNTIMER::IsValid(timer)) {
        ++position;
        continue;
      }
      LONG interval = timer->interval;
      bool isDue = timer->dueNow || interval <= 0 ||
                   GetElapsedTicks(node->tickStamp) >= static_cast<DWORD>(interval);
      if (!isDue) {
        ++position;
        continue;
      }
      node->tickStamp = GetTickCount();
      timer->dueNow = 0;
      if (!timer->enabled) {
        ++position;
        continue;
      }
      InterlockedIncrement(&timer->runCount);
      InterlockedExchange(&timer->fired, 1);
      CountedTaggedRecord::AddRef(timer);
      if (timer->flags & VYNTIMER_ONESHOT) {
        // Leaves the list now; the list's reference is dropped below, after
        // the firing holds its own.
        timer->enabled = 0;
        list->RemoveAt(position);
        oneShot = true;
      } else {
        ++position;
      }
      due = timer;
    }
    Fire(due);
    if (oneShot) VYNTimerRelease(due);
  }
}

// Flips the blink phase when a period has passed since the last flip and
// something blinks; answers the milliseconds until the next flip is due
// (INFINITE while nothing blinks: the list's owners wake the thread).
DWORD BlinkStep() {
  KeyedList* list = VYNTimerBlinkList()->List();
  KeyedListLock lock(list);
  if (list->Count() == 0) {
    g_lastBlink = GetTickCount();
    return INFINITE;
  }
  DWORD elapsed = GetElapsedTicks(g_lastBlink);
  if (elapsed < kBlinkPeriodMs) return kBlinkPeriodMs - elapsed;
  g_lastBlink = GetTickCount();
  LONG phase = g_blinkPhase ^ 1;
  InterlockedExchange(&g_blinkPhase, phase);
  BlinkHooks hooks = g_blinkHooks.Get();
  if (hooks.blink) {
    for (LLITEM* node = list->Head(); node; node = node->next) {
      hooks.blink(hooks.context, const_cast<void*>(node->key), phase);
    }
  }
  return kBlinkPeriodMs;
}

// Milliseconds until the first timer of the list is due: 0 when one is due
// now, INFINITE when none is set.
DWORD NextTimerDue() {
  KeyedList* list = TimerList();
  KeyedListLock lock(list);
  DWORD next = INFINITE;
  for (LLITEM* node = list->Head(); node && next; node = node->next) {
    const VYNTIMER* timer = static_cast<const VYNTIMER*>(node->key);
    if (!VYNTIMER::IsValid(timer) || !timer->enabled) continue;
    LONG interval = timer->interval;
    DWORD elapsed = GetElapsedTicks(node->tickStamp);
    DWORD left = (timer->dueNow || interval <= 0 || elapsed >= static_cast<DWORD>(interval))
                     ? 0
                     : static_cast<DWORD>(interval) - elapsed;
    if (left < next) next = left;
  }
  return next;
}

struct ThreadStart {
  HANDLE ready;  // owned by StartTimerThread
};

}  // namespace

bool VYNTIMER::IsValid(const void* pointer) {
  return IsValidRecordOf<VYNTIMER>(pointer, kVYNTIMERTag);
}

// The thread sleeps until the first timer is due (or the blink phase, while
// something blinks) and is woken by its tick message when a timer is set or
// reset, or the blink list gains an object: with no timer set it does not
// wake at all. Passes stay at least kPassRestMs apart, so a timer due at
// every pass (interval 0) fires about every 10 ms; a timer fires at the
// first pass at or after its interval.
unsigned __stdcall thVYNTimerThread(void* parameter) {
  NameCurrentThread(L"VYNCC timer thread");
  HRESULT ole = OleInitialize(nullptr);
  MSG message;
  PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
  ThreadStart* start = static_cast<ThreadStart*>(parameter);
  if (start) SetEvent(start->ready);

  DWORD lastPass = GetTickCount() - kPassRestMs;
  DWORD lastSweep = GetTickCount() - kGoneFiringSweepMs;
  bool running = true;
  while (running) {
    DWORD wait = NextTimerDue();
    DWORD blink = BlinkStep();
    if (blink < wait) wait = blink;
    // While firings wait, those of destroyed windows are looked for once a
    // second at most.
    if (PostedFiringsWaiting()) {
      DWORD sinceSweep = GetElapsedTicks(lastSweep);
      if (sinceSweep >= kGoneFiringSweepMs) {
        ReleaseFiringsOfGoneWindows(nullptr);
        lastSweep = GetTickCount();
        sinceSweep = 0;
      }
      if (wait > kGoneFiringSweepMs - sinceSweep) wait = kGoneFiringSweepMs - sinceSweep;
    }
    if (wait == 0) {
      DWORD rested = GetElapsedTicks(lastPass);
      if (rested >= kPassRestMs) {
        lastPass = GetTickCount();
        try {
          RunPass();
        } catch (...) {
          LogPrintf("!thVYNTimerThread: Unexpected exception...");
        }
        continue;
      }
      wait = kPassRestMs - rested;
    }
    DWORD result = MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (result != WAIT_OBJECT_0) continue;  // due (or the wait failed: look again)
    while (running && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        running = false;
      } else if (message.hwnd == nullptr && message.message == CMSG_VYNDESTROYTIMER) {
        running = false;
      } else if (message.hwnd == nullptr && message.message == CMSG_VYNTIMERTHREADMSG) {
        // A timer was set or reset: the next round looks at the list again.
      } else {
        try {
          TranslateMessage(&message);
          DispatchMessageA(&message);
        } catch (...) {
          LogPrintf("!thVYNTimerThread: Unexpected exception...");
        }
      }
    }
  }
  if (SUCCEEDED(ole)) OleUninitialize();
  return 0;
}

DWORD StartTimerThread() {
  AcquireSRWLockExclusive(&g_thread.lock);
  DWORD id = g_thread.threadId;
  if (!id) {
    ScopedHandle ready(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ThreadStart start{ready.get()};
    unsigned threadId = 0;
    ScopedHandle thread(ready ? reinterpret_cast<HANDLE>(_beginthreadex(
                                    nullptr, 0, thVYNTimerThread, &start, 0, &threadId))
                              : nullptr);
    if (thread) {
      // The thread's queue exists once it is ready: posts to it are not lost.
      HANDLE both[2] = {ready.get(), thread.get()};
      WaitForMultipleObjects(2, both, FALSE, INFINITE);
      g_thread.thread = std::move(thread);
      g_thread.threadId = threadId;
      id = threadId;
    }
  }
  ReleaseSRWLockExclusive(&g_thread.lock);
  return id;
}

int StopTimerThread(DWORD timeoutMs) {
  AcquireSRWLockExclusive(&g_thread.lock);
  int stopped = 1;
  if (g_thread.thread) {
    PostThreadMessageA(g_thread.threadId, CMSG_VYNDESTROYTIMER, 0, 0);
    if (WaitForSingleObject(g_thread.thread.get(), timeoutMs) == WAIT_OBJECT_0) {
      g_thread.thread.reset();
      g_thread.threadId = 0;
    } else {
      stopped = 0;
    }
  }
  ReleaseSRWLockExclusive(&g_thread.lock);
  return stopped;
}

DWORD GetTimerThreadId() { return g_thread.threadId; }

void SetTimerMainWindow(HWND window) { g_mainWindow = window; }
HWND GetTimerMainWindow() { return g_mainWindow; }

VYNTIMER* VYNSetTimer(HWND window, VYNTIMER* timer, LONG interval, VYNTimerCallback callback,
                      VYNTimerCallback cleanup, void* context, LONG flags) {
  KeyedList* list = TimerList();
  VYNTIMER* record = nullptr;
  {
    KeyedListLock lock(list);
    if (timer && list->FindKey(timer, 0, 1) >= 0 && VYNTIMER::IsValid(timer)) {
      record = timer;
    } else {
      record = new VYNTIMER();
    }
    if (record->cleanup) {
      VYNTimerCallback oldCleanup = record->cleanup;
      record->cleanup = nullptr;
      oldCleanup(record);
    }
    record->window = window;
    record->interval = interval;
    record->callback = callback;
    record->cleanup = cleanup;
    record->context = context;
    record->flags = flags;
    record->creator = GetCurrentThreadId();
    record->enabled = 1;
    InterlockedExchange(&record->fired, 0);
    record->dueNow = flags < 0 ? 1 : 0;
    list->Set(record, 0, context, nullptr, 1, kTimerNodeFlags);
  }
  PostTick();
  return record;
}

VYNTIMER* VYNResetTimer(VYNTIMER* timer, LONG interval) {
  KeyedList* list = TimerList();
  KeyedListLock lock(list);
  LONG position = timer ? list->FindKey(timer, 0, 1) : -1;
  if (position < 0 || !VYNTIMER::IsValid(timer)) return nullptr;
  LLITEM* node = list->GetNodeAt(position);
  if (node) node->tickStamp = GetTickCount();
  timer->interval = interval;
  timer->enabled = 1;
  InterlockedExchange(&timer->fired, 0);
  lock.Unlock();
  PostTick();  // the new period may end before the one the thread sleeps for
  return timer;
}

int VYNKillTimer(VYNTIMER** timerVariable) {
  VYNTIMER* timer = timerVariable ? *timerVariable : nullptr;
  KeyedList* list = TimerList();
  {
    KeyedListLock lock(list);
    LONG position = timer ? list->FindKey(timer, 0, 1) : -1;
    if (position < 0 || !VYNTIMER::IsValid(timer)) {
      lock.Unlock();
      LogPrintf("VYNKillTimer: [FAILED] Id: %08llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(timer)));
      return 0;
    }
    timer->enabled = 0;
    InterlockedExchange(&timer->fired, 0);
    list->RemoveAt(position);
  }
  *timerVariable = nullptr;
  // Firings of the timer queued to a window destroyed meanwhile hold the
  // record too: they go now rather than at the timer thread's next sweep
  // (before the list's reference, so the record is still this timer's).
  // Other timers' firings are left to that sweep: their cleanup must not run
  // inside the caller's locks.
  ReleaseFiringsOfGoneWindows(timer);
  VYNTimerRelease(timer);
  return 1;
}

LONG VYNTimerRelease(VYNTIMER* timer) {
  if (!timer) return 0;
  LONG before;
  {
    // The last release and the node's removal happen under the list lock, so
    // a pass never takes a new reference on a record that is being destroyed.
    KeyedList* list = TimerList();
    KeyedListLock lock(list);
    before = InterlockedReleaseCount(&timer->refCount);
    if (before == 1) list->RemoveKey(timer);
  }
  if (before <= 0) return before;
  if (before == 1) {
    VYNTimerDelete(timer);
    return 0;
  }
  return before - 1;
}

void VYNTimerDelete(VYNTIMER* timer) {
  if (!timer) return;
  TimerList()->RemoveKey(timer);
  VYNTimerCallback cleanup = timer->cleanup;
  timer->cleanup = nullptr;
  if (cleanup) cleanup(timer);
  timer->MarkDying();
  delete timer;
}

int VYNTimerOnWindowMessage(HWND window, WPARAM, LPARAM lParam) {
  VYNTIMER* timer = TakePostedFiring(lParam, window);
  if (!timer) return 0;
  int ran = RunCallback(timer, "VYNTimerOnWindowMessage");
  // A withdrawn firing still carries its reference: it goes back here too.
  VYNTimerRelease(timer);
  return ran;
}

bool VYNTimerIsSet(const VYNTIMER* timer) {
  return timer && TimerList()->FindKey(timer, 0, 1) >= 0;
}

LONG VYNTimerCount() { return TimerList()->Count(); }

KeyedListHolder* VYNTimerBlinkList() {
  static KeyedListHolder* holder = new KeyedListHolder();
  return holder;
}

void VYNTimerBlinkListChanged() { PostTick(); }

BlinkHooks SetBlinkHooks(const BlinkHooks& hooks) { return g_blinkHooks.Install(hooks); }

LONG GetBlinkPhase() { return g_blinkPhase; }
