// The windows subsystem's share of the application state record: the one
// container lock and the process-wide lists of windows.
//
// Every object here is made on first use and lives until the process ends.
// All lists carry their own lock (KeyedList); the container lock serialises
// every walk of windows in search of a container and every copy of a
// container pointer out of a window property. It is never held while a
// window message is sent.
#pragma once

#include <windows.h>

#include "runtime/keyed_list.h"

constexpr DWORD kContainerLockSpinCount = 4000;

// The container lock (critical section, spin count 4000). Re-entrant.
CRITICAL_SECTION* ContainerLock();

// Window objects alive in the process (pointer key: the object; data: the
// window handle).
KeyedList* WindowObjectList();
// Windows whose icons were set at creation (pointer key: window handle).
KeyedList* IconWindowList();
// Every window whose procedure runs WindowProcPreamble (pointer key:
// window handle), added at WM_CREATE / WM_INITDIALOG.
KeyedList* GlobalWindowList();
// Every browser host window made by VYNCreateContainerHost (pointer key).
KeyedList* ContainerHostList();
// Exclusive container windows: text keys "[name][url][window]".
KeyedList* ExclusiveWindowRegistry();
// Addresses of handle variables that threads are waiting on (pointer key);
// the exit sequence closes each handle so that its waits end.
KeyedList* WaitedHandleList();

// Class name of the plain control window class.
constexpr char kCtrlWindowClassName[] = "VYNCC Ctrl Window";
// Registers "VYNCC Ctrl Window" (CS_DBLCLKS | CS_PARENTDC, arrow cursor, a
// procedure that answers WM_CREATE with 0 and leaves the rest to
// DefWindowProcA). 1 when registered or already registered, else 0 with the
// last error kept; start-up turns a 0 into its fatal error.
int RegisterCtrlWindowClass();
