// The timer thread and its timers.
//
// Every timer of the process is a VYNTIMER record in one process-wide keyed
// list (pointer keys, sorted) served by one worker thread, thVYNTimerThread.
// The thread sleeps until the first timer is due (passes at least 10 ms
// apart; it does not wake while no timer is set), fires the timers that are
// due and runs each callback in one of three ways chosen by the timer's flags:
//   VYNTIMER_NEWTHREAD    on a new thread made for that firing;
//   VYNTIMER_TIMERTHREAD  in place, on the timer thread;
//   neither               on the thread of the timer's window (or of the main
//                         window set with SetTimerMainWindow), delivered by
//                         the registered message CMSG_VYNTIMER (carrying a
//                         random firing id, checked with the window it was
//                         posted to); the window procedure hands it to
//                         VYNTimerOnWindowMessage.
// The same thread drives the blink phase of the objects in the blink list.
//
// Lifetime: a record is counted. The list holds one reference while the timer
// is set; every firing holds one more until its callback returned (or the
// posted message was handled), so a record stays valid while a callback runs
// on another thread even after the timer was killed. The cleanup callback
// runs when the record is destroyed (and when VYNSetTimer replaces the
// settings of an existing timer).
//
// Killing: after VYNKillTimer (or the firing of a one-shot timer) no further
// callback of the timer starts; a firing already queued to a window is
// dropped by the window handler. A callback already running when the timer is
// killed finishes normally. Callbacks may set, reset and kill timers,
// their own included.
//
// Threads: every function here may be called from any thread.
#pragma once

#include <windows.h>

#include "runtime/heap.h"
#include "runtime/keyed_list.h"

constexpr char kVYNTIMERTag[] = "+VYNTIMER";

struct VYNTIMER;

// A timer callback. Receives the record; runs on the thread that the flags
// choose. It must not release the record itself (the caller holds a
// reference for it). Cleanup callbacks have the same form.
typedef void(__stdcall* VYNTimerCallback)(VYNTIMER* timer);

// Timer flags.
constexpr LONG VYNTIMER_NEWTHREAD = 0x1;    // callback on a new thread
constexpr LONG VYNTIMER_TIMERTHREAD = 0x2;  // callback on the timer thread
constexpr LONG VYNTIMER_ONESHOT = 0x4;      // fires once, then leaves the list
// A negative flags value (this bit) makes the timer due at the next pass,
// whatever its interval.
constexpr LONG VYNTIMER_DUENOW = static_cast<LONG>(0x80000000u);

struct VYNTIMER : CountedTaggedRecord {
  HWND window = nullptr;             // receives CMSG_VYNTIMER; null: main window
  volatile LONG interval = 0;        // milliseconds
  VYNTimerCallback callback = nullptr;
  VYNTimerCallback cleanup = nullptr;  // cleared after it ran
  LONG flags = 0;
  DWORD creator = 0;                 // thread that set the timer
  volatile LONG runCount = 0;        // firings so far
  volatile LONG dueNow = 0;          // fire at the next pass
  volatile LONG enabled = 0;         // 1 while the timer may fire
  volatile LONG fired = 0;           // 1 from a firing until reset or kill
  void* context = nullptr;           // the caller's pointer for the callback

  // Tag "+VYNTIMER", reference count 1, everything else zero.
  VYNTIMER() : CountedTaggedRecord(kVYNTIMERTag) {}

  // Non-null, writable for a whole record and tagged "+VYNTIMER".
  static bool IsValid(const void* pointer);
};

// Starts thVYNTimerThread (once). Returns its thread id, or 0 when the
// thread could not be started. A second call while it runs returns the same
// id.
DWORD StartTimerThread();
// Posts CMSG_VYNDESTROYTIMER to the timer thread and waits up to timeoutMs
// for it to end, then closes its handle. Timers still set stay in the list
// (they fire again when a new thread is started). 1 when the thread ended (or
// none ran), 0 on time-out.
int StopTimerThread(DWORD timeoutMs);
// The running timer thread's id, or 0.
DWORD GetTimerThreadId();

// The window that receives firings of timers set without a window (the hidden
// main window). Null: such firings are dropped.
void SetTimerMainWindow(HWND window);
HWND GetTimerMainWindow();

// Creates a timer, or updates the timer given when it is still set (a
// replaced timer's cleanup callback runs first, under the list lock, and the
// record keeps its identity). The period restarts now. Returns the record,
// which is the timer's identity.
VYNTIMER* VYNSetTimer(HWND window, VYNTIMER* timer, LONG interval, VYNTimerCallback callback,
                      VYNTimerCallback cleanup, void* context, LONG flags);
// Restarts the period of a set timer with a new interval and enables it; a
// firing still queued to a window is dropped. The record, or null when the
// timer is not set.
VYNTIMER* VYNResetTimer(VYNTIMER* timer, LONG interval);
// Removes the timer in *timerVariable from the list, drops the list's
// reference and sets the variable to null: 1. When the variable does not hold
// a set timer logs "VYNKillTimer: [FAILED] Id: %08X" and returns 0.
int VYNKillTimer(VYNTIMER** timerVariable);
// Drops one reference; the last one destroys the timer (VYNTimerDelete).
// Returns the remaining count (0 after destruction; a count already at 0 or
// below is returned unchanged).
LONG VYNTimerRelease(VYNTIMER* timer);
// Removes the timer's node from the list, runs and clears its cleanup
// callback and frees the record. Called by the last release.
void VYNTimerDelete(VYNTIMER* timer);

// The window side of CMSG_VYNTIMER (lParam: the id of a posted firing, drawn
// at random, never an address: the message is registered for every
// process). Window procedures call it with their own window, on its thread:
// a firing the timer code posted to that window and not yet handed out runs
// its callback when it still stands (the timer was not reset or killed
// since), then releases the firing's reference; any other value, or the id
// of a firing posted to another window, does nothing. 1 when the callback
// ran. Exceptions of the callback are swallowed. A firing whose window is
// destroyed before it is handled gives its reference back without running.
int VYNTimerOnWindowMessage(HWND window, WPARAM wParam, LPARAM lParam);

// True while the timer is in the list.
bool VYNTimerIsSet(const VYNTIMER* timer);
// Number of timers in the list.
LONG VYNTimerCount();

// The blink list: objects (pointer keys) that blink. Owners add and remove
// themselves under its lock and manage the references they keep there, and
// call VYNTimerBlinkListChanged after adding one: the timer thread sleeps
// while nothing blinks.
KeyedListHolder* VYNTimerBlinkList();
void VYNTimerBlinkListChanged();
// The blink seam, installed by start-up for the windows code. blink runs on
// the timer thread, under the blink list's lock, for every object of the
// blink list when the blink phase (0 or 1) flips, about every 410 ms; the
// windows code posts CMSG_VYNBLINK to the object's window. The context must
// stay valid until other hooks are installed. Without hooks nothing blinks.
struct BlinkHooks {
  void* context = nullptr;
  void (*blink)(void* context, void* object, LONG phase) = nullptr;
};
// Installs the hooks; answers the ones installed before.
BlinkHooks SetBlinkHooks(const BlinkHooks& hooks);
// The current blink phase (0 or 1).
LONG GetBlinkPhase();

// The thread routine (started by StartTimerThread).
unsigned __stdcall thVYNTimerThread(void* parameter);
