// The process state word: how far the exit of the application has come.
//
// 0 while running, 1 to 3 while the application closes its windows, 4 once
// shutdown began, 0x80000000 after an error exit or a hand-over to a running
// instance. It is a single aligned word written with interlocked operations
// and read without a lock from every thread; waits that pump messages end
// early once it reaches kProcessStateClosingWindows (compared unsigned).
#pragma once

#include <windows.h>

constexpr DWORD kProcessStateRunning = 0;
constexpr DWORD kProcessStateClosingWindows = 2;
constexpr DWORD kProcessStateShutdown = 4;
constexpr DWORD kProcessStateEnded = 0x80000000;

DWORD GetProcessState();
// Sets the word and answers the previous value.
DWORD SetProcessState(DWORD state);
// True once the state has reached kProcessStateClosingWindows (unsigned).
inline bool IsProcessClosing() { return GetProcessState() >= kProcessStateClosingWindows; }
