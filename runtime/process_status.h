// Working-set trimming and the process status report: two periodic services
// of the hidden main window's thread, driven by window timers.
//
// The trimmer keeps the process's physical memory below a limit that grows
// with the number of container windows, and pauses while a call's media
// stream runs. The status report feeds the status window of an unsigned
// (development) executable with lines about the process.
//
// Settings may be changed from any thread (single words); TrimWorkingSet and
// ProcessStatusReport run on the main window's thread.
#pragma once

#include <windows.h>
#include <psapi.h>

// --- Working-set trimming -------------------------------------------------

// The memory entries of the system, bound at start-up (tests put their own).
struct ProcessMemoryEntries {
  BOOL(WINAPI* getProcessMemoryInfo)(HANDLE process, PPROCESS_MEMORY_COUNTERS counters,
                                     DWORD size);
  BOOL(WINAPI* setProcessWorkingSetSize)(HANDLE process, SIZE_T minimum, SIZE_T maximum);
};
// Binds the system's entries (either may stay missing). Returns 1 when the
// memory-information entry was found.
int BindProcessMemoryEntries();
// Replaces the entries (null unbinds both).
void SetProcessMemoryEntries(const ProcessMemoryEntries* entries);

// Trimming is off at start.
void SetWorkingSetTrimming(bool enabled);
bool IsWorkingSetTrimming();
// Fixed limit in bytes; -1 (none) at start. At 0 or below the limit is the
// number of container windows times the per-window allowance.
void SetWorkingSetFixedLimit(LONGLONG bytes);
// Per-window allowance in kilobytes; 32768 (32 MB) at start.
void SetWorkingSetWindowAllowance(LONGLONG kilobytes);
// Trim interval in milliseconds: -1 at start; kept as given (the definition
// file's value as it is written; the VYNCC object raises its own 1 to 999 to
// 1000). One that is not positive sets no trim timer.
void SetWorkingSetTrimInterval(LONG milliseconds);
LONG GetWorkingSetTrimInterval();
// The limit computed by the last TrimWorkingSet that got that far.
LONGLONG GetLastWorkingSetLimit();
// The process-status seam, installed by start-up for the windows code.
// containerWindowCount answers the number of container windows (null: 0);
// it runs on the thread that trims (the hidden main window's). The context
// must stay valid until other hooks are installed.
struct ProcessStatusHooks {
  void* context = nullptr;
  LONG (*containerWindowCount)(void* context) = nullptr;
};
// Installs the hooks; answers the ones installed before.
ProcessStatusHooks SetProcessStatusHooks(const ProcessStatusHooks& hooks);

// A call's media session counts its stream while it runs; no trimming
// happens while the count is above 0. Any thread.
void MediaStreamStarted();
void MediaStreamEnded();
LONG ActiveMediaStreams();

// 0 while media streams are active or trimming is off. Otherwise computes
// the limit; when it is above 0 and the memory information can be read and
// the working set exceeds it, asks the system for a working set between
// limit / 2 and limit and compacts the process heap. 1.
int TrimWorkingSet();

// --- Status report --------------------------------------------------------

// The status window (null: none) and the signature flag of the running
// executable; a signed executable reports nothing.
void SetStatusWindow(HWND window);
HWND GetStatusWindow();
void SetExecutableSigned(bool isSigned);
// The process start time, taken at start-up (local time).
void SetProcessStartTime(const SYSTEMTIME& start);
// The version line written at start-up.
void SetStartupVersionLine(const char* line);

// Heap texts posted in a message to a window of this process: the poster
// remembers the text before posting; the receiver takes it (true only for a
// text remembered and not yet taken, which it then frees with MemFree), so a
// message posted from another program names nothing that is used or freed.
void RememberPostedText(char* text);
bool TakePostedText(char* text);

// Posts a heap text (MemAlloc) to a window of this process as wParam of the
// message, remembered so that the receiver can take it (TakePostedText). The
// receiver owns the text from then on. When the post fails the text is freed
// here and false is returned; a null text posts nothing. Any thread.
bool PostRememberedText(HWND window, UINT message, char* text, LPARAM flags);

// Formats a new heap text and posts it to the window: PostMessage(window,
// WM_USER, (group << 16) + line, text); the window takes the text
// (TakePostedText) and frees it with MemFree. Nothing for a null window or one that no longer exists;
// with a throttle tick, nothing when fewer than 100 ms passed since it (then
// the tick becomes now). 1 when a text was posted.
int PostStatusText(WORD group, DWORD* throttleTick, HWND window, WORD line, const char* format,
                   ...) __attribute__((format(gnu_printf, 5, 6)));

constexpr UINT kStatusReportIntervalMs = 250;
// Window-timer callback (a window-less timer of 250 ms on the main window's
// thread): posts the status lines 0, 10, 20 and 30 to the status window.
void CALLBACK ProcessStatusReport(HWND window, UINT message, UINT_PTR timerId, DWORD time);
