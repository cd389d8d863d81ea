// Window timers: plain system timers (SetTimer) for work that must run on a
// window's own thread, with a registry that keeps, for every (window, timer
// id) pair, the data, interval and callback given when the timer was set. A
// callback running on the window's thread finds its data again by the pair
// (GetW32TimerData); script finds a timer by its id through a handle of kind
// kVYNHandleKindWindowTimer.
//
// The registry is one process-wide sorted keyed list under one lock; every
// function may be called from any thread. The system timers themselves fire
// on the thread that owns the window (or, for a timer without a window, the
// thread that called SetW32Timer), which must run a message loop.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstddef>

struct VYNHANDLE;

// What the registry keeps for one timer (owned by the registry).
struct W32TimerRecord {
  void* data;
  UINT interval;  // milliseconds
  TIMERPROC callback;
};

// Room for a registry key.
constexpr size_t kW32TimerKeySize = 64;
// "VYNCC.W32TIMER.%08X.%08X" of the window handle and the timer id (wider
// values keep all their digits); a window-less timer's window part is "T"
// and the calling thread's id, since the system counts those ids per thread.
void FormatW32TimerKey(HWND window, UINT_PTR timerId, char* key);

// SetTimer(window, timerId, interval, callback); then records {data,
// interval, callback} under the window and the id SetTimer returned (a
// timer without a window gets the id the system chose). Setting the same
// pair again updates the one record. Returns SetTimer's result (0 on
// failure, and nothing is recorded then).
UINT_PTR SetW32Timer(HWND window, UINT_PTR timerId, UINT interval, TIMERPROC callback,
                     void* data);
// 0 for id 0; otherwise removes and frees the record of the pair and returns
// KillTimer's result (the system call runs after the registry lock is left).
BOOL KillW32Timer(UINT_PTR timerId, HWND window);
// 0 when *timerId is 0 (or the pointer is null); otherwise KillW32Timer,
// *timerId = 0 and its result.
BOOL KillW32TimerAndClear(UINT_PTR* timerId, HWND window);
// The data recorded for the pair, or null when there is none.
void* GetW32TimerData(HWND window, UINT_PTR timerId);
// Copies the record of the pair into *record: true when there is one.
bool GetW32TimerRecord(HWND window, UINT_PTR timerId, W32TimerRecord* record);
// Number of recorded timers.
LONG W32TimerCount();

// --- Members of the script handle object ("VYNHandle") --------------------

// Handle kinds that the members below treat specially.
constexpr LONG kVYNHandleKindWindowTimer = 4;
constexpr LONG kVYNHandleKindWindow = 26;
constexpr LONG kVYNHandleKindDownload = 27;

// Member numbers of the handle object.
constexpr LONG kVYNHandleMemberId = 1;     // property
constexpr LONG kVYNHandleMemberValue = 2;  // method
constexpr LONG kVYNHandleMemberCancel = 3; // method

// Call flag that asks a member callback to answer an exception.
constexpr WORD kMemberCallException = 0x4000;

// The window-handle seam, installed by start-up for the windows code.
// windowSerial answers the serial number of the window object held by a
// window handle (kind 26); without it the handle's value is answered. It
// runs on the page's thread (a script reads the handle's Id). The context
// must stay valid until other hooks are installed.
struct HandleWindowHooks {
  void* context = nullptr;
  DWORD (*windowSerial)(void* context, const VYNHANDLE* handle) = nullptr;
};
// Installs the hooks; answers the ones installed before.
HandleWindowHooks SetHandleWindowHooks(const HandleWindowHooks& hooks);

// Answers "Id" and "Value" of a handle object for the script object's member
// callback. handle may be null (an object without handle). Result:
//   S_OK with *result set (or left VT_EMPTY as the member says);
//   DISP_E_EXCEPTION for calls with kMemberCallException;
//   DISP_E_MEMBERNOTFOUND for other members and calls without
//   DISPATCH_PROPERTYGET.
// "Id": VT_UI4, a window handle's serial, else the handle's value; VT_EMPTY
// without a handle. "Value": VT_UI4, for a window-timer handle the interval
// of the window-less timer with the handle's value as id (0 when none is
// recorded); VT_EMPTY for other kinds.
HRESULT VYNHandleMemberAnswer(const VYNHANDLE* handle, LONG member, WORD callFlags,
                              VARIANT* result);
