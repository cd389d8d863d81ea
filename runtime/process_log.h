// The process log: one log file for the whole process, written line by line
// through LogPrintf from any thread.
//
// Every line is a fixed-width header (mark, thread id, time, time since the
// previous line, time since the log object was made) followed by the text.
// Leading control characters in the text change the framing of a line, in
// this order:
//   0xFF  "[VYN] " is written after the header
//   '!'   warning: the line stands between a WARNING banner and a closing rule
//   '>'   (not followed by a second '>') the text is echoed to the console
//   '@'   removed, no other effect
//   '-'   dash line: "-- text " followed by a rule up to column 160
//   '~'   continuation: the header shows the mark only and ends in three blanks
//   '.'   no header at all
// A span written "{{\plain text, key/}}" (or "{{\plain text/}}" for the
// package password) reaches the file enciphered with Blowfish under the key,
// as Base64 text between the same markers; the plain text never does.
// Lines written before the file is opened are kept and written by
// LogFlushPending. When the file grows past the size limit it is truncated
// and restarted in place.
//
// Threads: every function here may be called from any thread; the log lock
// serialises whole lines. Writing a line never changes the caller's
// last-error value.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>

struct LogPendingLines;
class Profiler;

// Header column bits of ProcessLog::header_flags.
enum : DWORD {
  kLogHeaderThreadId = 0x01,
  kLogHeaderTime = 0x04,
  kLogHeaderElapsed = 0x10,
  kLogHeaderSinceStart = 0x20,
  kLogHeaderContinuation = 0x40,  // "   " separator instead of " - "
  kLogHeaderDefault = 0x35,
};

// The one process log. Obtain it with GetProcessLog(); it is never destroyed
// while the process runs, so any thread may log at any time, static
// destructors included.
class ProcessLog {
 public:
  ProcessLog();
  ~ProcessLog();
  ProcessLog(const ProcessLog&) = delete;
  ProcessLog& operator=(const ProcessLog&) = delete;

  // Writes raw text at the end of the file (restarting the file first when it
  // is past the size limit). Without an open file the text is kept in the
  // pending list. 0 for a null or empty text, else 1 or the WriteFile result.
  static int Write(ProcessLog* log, const char* text);

  // Open file handle; 0 or INVALID_HANDLE_VALUE while no file is open. A
  // package (VFS) handle is accepted but never written to.
  HANDLE file = nullptr;
  // Guards every field and every write. Callers that frame several raw writes
  // as one unit (the SIP trace) may hold it; it is re-entrant.
  CRITICAL_SECTION* lock = nullptr;
  // "VYNCCLOG Profiler": restarted by every header, so that its elapsed time
  // is the time since the previous line (owned).
  Profiler* profiler = nullptr;
  // The profiler's clock when the object was made.
  double start_time = 0;
  // Texts written while no file was open, in order (owned, bounded to
  // kLogPendingLimit texts).
  LogPendingLines* pending = nullptr;
  // Path of the log file, filled by LogOpen.
  char path[MAX_PATH + 1] = {};
  // Header of the line being written.
  char header[129] = {};
  // Columns shown in the header (kLogHeader* bits).
  DWORD header_flags = kLogHeaderDefault;
};

// The process-wide log object. Never null.
ProcessLog* GetProcessLog();

// printf-style line into the process log. Keeps the caller's last-error
// value; never throws.
void LogPrintf(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// Formats and writes one line. `args` null: `format` is the text itself.
// A nonzero `thread_id` is shown in the header instead of the caller's.
void LogWrite(const char* format, ProcessLog* log, DWORD thread_id, va_list* args);

// For threads that must not block on the log (voice-engine and SIP trace
// callbacks): when a log window is set, the formatted line is posted to it and
// written on that window's thread (showing the writer's thread id); otherwise
// it is written at once. Keeps the caller's last-error value.
void LogWriteAsync(ProcessLog* log, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));

// Lines of LogWriteAsync wait in a process-wide queue; the log window's
// message (wParam 0, lParam 0) only says that some are waiting. The receiver
// calls WritePendingAsyncLogLines on the window's thread, which writes every
// waiting line in order. The message carries no address, so a message posted
// by another program writes at most what was already queued.
void WritePendingAsyncLogLines();

// The window (the hidden main window) and registered message that
// LogWriteAsync posts lines to; a null window makes LogWriteAsync write at
// once. Set by the main window on creation, cleared on destruction.
void SetLogWindow(HWND window, UINT message);

// Opens the log file (deleting it first with `truncate`), creating its parent
// folders, and writes the start line with the location text. 0 when a file is
// already open or the open fails, else 1.
int LogOpen(ProcessLog* log, const char* path, BOOL truncate);
// Truncates the open file and writes the restart line; 0 when no file is open
// or truncation fails.
int LogRestart(ProcessLog* log);
inline int LogClear(ProcessLog* log) { return LogRestart(log); }
// Writes the closing line and closes the file; 0 when no file is open.
int LogClose(ProcessLog* log);
// Writes every pending text (lines logged before LogOpen) in order and empties
// the pending list; 0 when no file is open.
int LogFlushPending(ProcessLog* log);

// Process-wide log settings.
// Size limit in bytes; -1 (the initial value) for none.
void SetLogSizeLimit(LONGLONG limit);
LONGLONG GetLogSizeLimit();
// Text written under the start line (program location and version lines).
void SetLogLocationText(const char* text);
// Lines written by a muted thread are dropped.
void LogMuteThread(DWORD thread_id);
void LogUnmuteThread(DWORD thread_id);
// Texts kept while no file is open are bounded to this many; older ones are
// dropped first.
constexpr int kLogPendingLimit = 10000;

// Heap formatting helpers. The caller frees the result with operator delete.
// Room: formatted length + 1 + extra + 3 zero bytes.
char* HeapVPrintf(int extra, const char* format, va_list args);
char* HeapPrintf(int extra, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
// Wide form: room for formatted length + extra + 2 characters.
wchar_t* HeapVPrintfWide(int extra, const wchar_t* format, va_list args);
// Sizes `out` to the formatted length and formats into it.
void FormatWideString(std::wstring* out, const wchar_t* format, va_list args);

// Console echo. ConsolePrintLine writes the text and, unless one of its last
// two characters is '\n', a '\n'; when the process has no usable standard
// output it first allocates a console. 0 when no console could be had.
int ConsolePrintLine(const char* text);
int ConsoleHasOutput();
int ConsoleAttach();
