// Message loops and waits shared by every thread that owns windows.
//
// Each routine runs on the thread that owns the message queue. Waits take
// the ADDRESS of the variable holding the handle, so that a wait notices
// when another thread closes the handle (the variable then holds
// INVALID_HANDLE_VALUE or 0) and ends within one 10 ms slice.
#pragma once

#include <windows.h>

#include "runtime/keyed_list.h"

// Property set on a window whose loop runs without a thread window list:
// its destruction posts WM_QUIT.
constexpr char kPropPostQuitOnDestroy[] = "POSTQUITONDESTROY";

// Wait flags.
constexpr DWORD kWaitWakeOnInput = 0x1;     // QS_ALLINPUT wakes the wait
constexpr DWORD kWaitDontRegister = 0x2;    // not in the waited-handle list
constexpr DWORD kWaitIgnoreClosing = 0x4;   // go on after the process state reached 2
constexpr DWORD kWaitServeCom = 0x8;        // CoWaitForMultipleHandles

// Pre-translation of one message: keyboard messages of a browser window go
// to its container's accelerator hook first; then dialog keyboard handling
// for window (may be null). 1 when the caller must translate and dispatch.
int VYNPreTranslateMessage(HWND window, MSG* message);
// Pre-translates, translates and dispatches; 0 for a null or consumed one.
LRESULT VYNDispatchOneMessage(MSG* message, HWND window);

// The loop of a user-interface thread; returns 1 after WM_QUIT (re-posted
// for an enclosing loop). Without a list "POSTQUITONDESTROY" is set on
// window; with one the loop quits once the list is empty.
int VYNRunMessageLoop(HWND window, KeyedList* threadWindowList);
// A nested loop until window no longer exists (or WM_QUIT, re-posted).
int VYNRunModalLoop(HWND window);
// Dispatches what is queued: 1 when the queue is empty, 0 when it took
// WM_QUIT (re-posted).
int VYNPumpPendingMessages(HWND window);
// Sleeps at least ms milliseconds while dispatching messages.
void SleepWML(DWORD ms);

// 1 when the handle is signalled; else 0 with the last error: 258 on a
// time-out; 128 (ERROR_WAIT_NO_CHILDREN) when the handle was closed, WM_QUIT
// arrived or the process is closing; any other wait result as is. The
// handle is looked at after every message the wait dispatches, and the
// dispatching gives way after one slice, so a queue that never runs dry
// does not hold the wait past its handle or its time.
int WaitWithMessagePump(HANDLE* handleVariable, DWORD timeoutMs, HWND window, DWORD flags);
// The same, entered in the waited-handle list for its duration (unless
// kWaitDontRegister). A variable holding 0 or INVALID_HANDLE_VALUE fails
// at once with 128.
int WaitForSingleObjectExt(DWORD flags, HANDLE* handleVariable, DWORD timeoutMs, HWND window);
// The exit sequence: sets the variable of every wait to
// INVALID_HANDLE_VALUE, so that every wait ends within its slice. The
// handles stay open (their owners close them). Answers how many waits were
// ended.
int EndWaits();

// The common first step of the system's window procedures: records the
// window in the global window list at WM_CREATE / WM_INITDIALOG (answers 0),
// gives owner-drawn combo box items 15 pixels (answers 1). 0 otherwise.
int WindowProcPreamble(LPARAM lparam, HWND window, UINT message);
