/*
 * Keeps the process working set near a limit and posts status texts to a window. TrimWorkingSet
 * works out the limit and stores it in g_trim, from where ProcessStatusReport takes it for its
 * memory line; both need the system functions set by BindProcessMemoryEntries or
 * SetProcessMemoryEntries and do without the measurement otherwise. Texts travel as heap pointers
 * inside posted messages: the pointer enters a process-wide set before the post, and whoever takes
 * it out of the set owns the text and frees it. Numbers and flags are read without a lock, while
 * the entries, start time and version line are copied under one.
 */
#include "runtime/process_status.h"

#include <shlwapi.h>

#include <cstdarg>
#include <cstdio>
#include <set>

#include "runtime/heap.h"
#include "runtime/hook_slot.h"
#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/profiler.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "runtime/time_text.h"

namespace {

constexpr DWORD kStatusThrottleMs = 100;

struct TrimState {
  SRWLOCK lock = SRWLOCK_INIT;  // guards the entries
  ProcessMemoryEntries entries = {};
  volatile LONG enabled = 0;
  // A value above zero is used as the limit in bytes; zero or less makes TrimWorkingSet count
  // windows instead.
  volatile LONGLONG fixedLimit = -1;
  // Kilobytes granted per container window; the initial value is 32 MB each.
  volatile LONGLONG allowanceKB = 32768;
  // Only stored and shown in the report here; setting it starts no timer.
  volatile LONG interval = -1;
  volatile LONGLONG lastLimit = 0;
  // While this is above zero, TrimWorkingSet leaves the memory alone.
  volatile LONG mediaStreams = 0;
};
TrimState g_trim;
HookSlot<ProcessStatusHooks> g_statusHooks;

struct StatusState {
  SRWLOCK lock = SRWLOCK_INIT;  // guards the texts and the start time
  volatile HWND window = nullptr;
  volatile LONG isSigned = 0;
  SYSTEMTIME start = {};
  bool startSet = false;
  char versionLine[512] = {};
};
StatusState g_status;

// Returns a copy, so the functions are called without holding the lock and cannot change between
// the null check and the call.
ProcessMemoryEntries CurrentEntries() {
  AcquireSRWLockShared(&g_trim.lock);
  ProcessMemoryEntries entries = g_trim.entries;
  ReleaseSRWLockShared(&g_trim.lock);
  return entries;
}

template <typename Function>
Function BindEntry(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

}  // namespace

// Tries the kernel32 export first and loads psapi.dll only when that is absent; the library is
// never released, so the pointer stays valid. The result speaks for the memory query alone: it can
// be 1 while setProcessWorkingSetSize is null.
int BindProcessMemoryEntries() {
  ProcessMemoryEntries entries = {};
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  entries.getProcessMemoryInfo =
      BindEntry<decltype(entries.getProcessMemoryInfo)>(kernel, "K32GetProcessMemoryInfo");
  if (!entries.getProcessMemoryInfo) {
    entries.getProcessMemoryInfo = BindEntry<decltype(entries.getProcessMemoryInfo)>(
        LoadLibraryA("psapi.dll"), "GetProcessMemoryInfo");
  }
  entries.setProcessWorkingSetSize =
      BindEntry<decltype(entries.setProcessWorkingSetSize)>(kernel, "SetProcessWorkingSetSize");
  SetProcessMemoryEntries(&entries);
  return entries.getProcessMemoryInfo ? 1 : 0;
}

// Null clears both entries, which turns off measuring and resizing.
void SetProcessMemoryEntries(const ProcessMemoryEntries* entries) {
  AcquireSRWLockExclusive(&g_trim.lock);
  g_trim.entries = entries ? *entries : ProcessMemoryEntries{};
  ReleaseSRWLockExclusive(&g_trim.lock);
}

void SetWorkingSetTrimming(bool enabled) { InterlockedExchange(&g_trim.enabled, enabled ? 1 : 0); }
bool IsWorkingSetTrimming() { return g_trim.enabled != 0; }
void SetWorkingSetFixedLimit(LONGLONG bytes) { InterlockedExchange64(&g_trim.fixedLimit, bytes); }
void SetWorkingSetWindowAllowance(LONGLONG kilobytes) {
  InterlockedExchange64(&g_trim.allowanceKB, kilobytes);
}
void SetWorkingSetTrimInterval(LONG milliseconds) { InterlockedExchange(&g_trim.interval, milliseconds); }
LONG GetWorkingSetTrimInterval() { return g_trim.interval; }
LONGLONG GetLastWorkingSetLimit() { return g_trim.lastLimit; }
ProcessStatusHooks SetProcessStatusHooks(const ProcessStatusHooks& hooks) {
  return g_statusHooks.Install(hooks);
}

// Every start needs its matching end, as a count that stays above zero keeps trimming off for
// good.
void MediaStreamStarted() { InterlockedIncrement(&g_trim.mediaStreams); }
void MediaStreamEnded() { InterlockedDecrement(&g_trim.mediaStreams); }
LONG ActiveMediaStreams() { return g_trim.mediaStreams; }

// Returns 0 only when trimming is off or a media stream runs; 1 means the limit was worked out,
// even if nothing could be measured or trimmed.
int TrimWorkingSet() {
  if (g_trim.mediaStreams > 0 || !g_trim.enabled) return 0;
  LONGLONG limit = g_trim.fixedLimit;
  if (limit <= 0) {
    ProcessStatusHooks hooks = g_statusHooks.Get();
    LONGLONG windows = hooks.containerWindowCount ? hooks.containerWindowCount(hooks.context) : 0;
    // Three windows at the initial allowance give 3 * 32768 * 1024 = 100663296 bytes, or 96 MB. No
    // windows, or no hook to count them, gives 0 and so no trimming.
    limit = windows * g_trim.allowanceKB * 1024;
  }
  InterlockedExchange64(&g_trim.lastLimit, limit);
  ProcessMemoryEntries entries = CurrentEntries();
  if (limit <= 0 || !entries.getProcessMemoryInfo) return 1;
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  if (!entries.getProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 1;
  if (static_cast<ULONGLONG>(counters.WorkingSetSize) > static_cast<ULONGLONG>(limit)) {
    if (entries.setProcessWorkingSetSize) {
      // The limit becomes the maximum and half of it the minimum, for example 48 MB and 96 MB. The
      // heap is compacted afterwards even when this function is not bound.
      entries.setProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(limit / 2),
                                       static_cast<SIZE_T>(limit));
    }
    HeapCompact(GetProcessHeap(), 0);
  }
  return 1;
}

void SetStatusWindow(HWND window) { g_status.window = window; }
HWND GetStatusWindow() { return g_status.window; }
void SetExecutableSigned(bool isSigned) { InterlockedExchange(&g_status.isSigned, isSigned ? 1 : 0); }

void SetProcessStartTime(const SYSTEMTIME& start) {
  AcquireSRWLockExclusive(&g_status.lock);
  g_status.start = start;
  g_status.startSet = true;
  ReleaseSRWLockExclusive(&g_status.lock);
}

void SetStartupVersionLine(const char* line) {
  AcquireSRWLockExclusive(&g_status.lock);
  StrCopyBounded(sizeof(g_status.versionLine) - 1, g_status.versionLine, line ? line : "");
  ReleaseSRWLockExclusive(&g_status.lock);
}

namespace {

CriticalSection& PostedTextLock() {
  static CriticalSection lock;
  return lock;
}
// To be used only while holding PostedTextLock.
std::set<char*>& PostedTexts() {
  static std::set<char*> texts;
  return texts;
}

}  // namespace

void RememberPostedText(char* text) {
  if (!text) return;
  SectionLock lock(PostedTextLock());
  PostedTexts().insert(text);
}

// True for exactly one caller per remembered pointer, who then owns the text. The pointer is only
// looked up, not read, so an unknown or already taken value does no harm and gives false.
bool TakePostedText(char* text) {
  if (!text) return false;
  SectionLock lock(PostedTextLock());
  return PostedTexts().erase(text) == 1;
}

// Takes over the text in every case: on success the receiver must claim it with TakePostedText, on
// failure it is freed here. The pointer travels in wParam, whereas PostStatusText sends it in
// lParam.
bool PostRememberedText(HWND window, UINT message, char* text, LPARAM flags) {
  if (!text) return false;
  // Must come before the post, because the receiving thread may handle the message before
  // PostMessageA returns.
  RememberPostedText(text);
  if (message && window && PostMessageA(window, message, reinterpret_cast<WPARAM>(text), flags)) return true;
  if (TakePostedText(text)) MemFree(text);
  return false;
}

int PostStatusText(WORD group, DWORD* throttleTick, HWND window, WORD line, const char* format,
                   ...) {
  if (!window || !IsWindow(window) || !format) return 0;
  if (throttleTick) {
    // A text within 100 ms of the last accepted one is dropped and leaves the tick alone, so a
    // steady stream still gets through about ten times a second. The tick counts accepted
    // attempts, whether or not the post succeeds.
    if (GetElapsedTicks(*throttleTick) < kStatusThrottleMs) return 0;
    *throttleTick = GetTickCount();
  }
  va_list args;
  va_start(args, format);
  char* text = HeapVPrintf(0, format, args);
  va_end(args);
  if (!text) return 0;
  WPARAM code = (static_cast<WPARAM>(group) << 16) + line;
  RememberPostedText(text);
  if (!PostMessageA(window, WM_USER, code, reinterpret_cast<LPARAM>(text))) {
    // Nobody will free a text that never arrived.
    if (TakePostedText(text)) MemFree(text);
    return 0;
  }
  return 1;
}

// Has the signature of a timer callback and posts up to four lines. It does nothing for a signed
// executable or without a live window.
void CALLBACK ProcessStatusReport(HWND, UINT, UINT_PTR, DWORD) {
  if (g_status.isSigned) return;
  HWND window = g_status.window;
  if (!window || !IsWindow(window)) return;

  SYSTEMTIME start;
  char versionLine[sizeof(g_status.versionLine)];
  // The texts and the start time are copied together, so the lock is not held while formatting and
  // posting.
  AcquireSRWLockShared(&g_status.lock);
  bool startSet = g_status.startSet;
  start = g_status.start;
  StrCopyBounded(sizeof(versionLine) - 1, versionLine, g_status.versionLine);
  ReleaseSRWLockShared(&g_status.lock);
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Without a recorded start the report shows the present moment and an uptime of zero.
  if (!startSet) start = now;

  char uptime[kDurationTextBytes];
  // The cast drops fractions of a second, so 1999 ms counts as 1 second.
  DurationText(static_cast<uint32_t>(SystemTimeDiffMs(start, now) / 1000.0), uptime);
  PostStatusText(0, nullptr, window, 0,
                 "!%s - [STARTED] %02d/%02d/%04d - %02d:%02d:%02d - %s running...\r\n", "RELEASE",
                 start.wDay, start.wMonth, start.wYear, start.wHour, start.wMinute, start.wSecond,
                 uptime);

  // Zero-filled and one byte longer than the size passed below, so even a cut-off path stays
  // terminated.
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  CharLowerA(path);
  PostStatusText(0, nullptr, window, 10, "!%s%s\"", "VYNCC Location: \"", path);
  PostStatusText(0, nullptr, window, 20, "!%s", versionLine);

  ProcessMemoryEntries entries = CurrentEntries();
  // The three lines above are already posted at this point; only the memory line is left out.
  if (!entries.getProcessMemoryInfo) return;
  ScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId()));
  if (!process) return;
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  if (entries.getProcessMemoryInfo(process.get(), &counters, sizeof(counters))) {
    char workingSet[32];
    char pagefile[32];
    char limit[32];
    StrFormatByteSize64A(static_cast<LONGLONG>(counters.WorkingSetSize), workingSet,
                         sizeof(workingSet));
    StrFormatByteSize64A(static_cast<LONGLONG>(counters.PagefileUsage), pagefile,
                         sizeof(pagefile));
    // This is the limit of the latest TrimWorkingSet call that got past its first check, and 0
    // before there was one.
    StrFormatByteSize64A(g_trim.lastLimit, limit, sizeof(limit));
    PostStatusText(0, nullptr, window, 30,
                   "VYNCC Heap Allocated: Process Working Set: %s, Process Virtual Memory: %s - "
                   "Recycle: %s every %dms",
                   workingSet, pagefile, limit, static_cast<int>(g_trim.interval));
  }
}
