// The process log (see process_log.h).

#include "runtime/process_log.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "runtime/blowfish.h"
#include "runtime/file_ext.h"
#include "runtime/heap.h"
#include "runtime/heap_buffer.h"
#include "runtime/locks.h"
#include "runtime/profiler.h"
#include "runtime/text.h"

namespace {

// Process-wide settings, guarded by the settings lock below.
CRITICAL_SECTION* SettingsLock() {
  // Created once on first use and never deleted, so code that logs during process exit still finds
  // a working lock.
  static CRITICAL_SECTION* section = [] {
    auto* cs = new CRITICAL_SECTION;
    InitializeCriticalSection(cs);
    return cs;
  }();
  return section;
}

// -1 means no limit; WriteToFile compares the file size with any other value before it writes.
LONGLONG g_size_limit = -1;
std::string* g_location_text = nullptr;  // owned; guarded by SettingsLock
std::vector<DWORD>* g_muted_threads = nullptr;  // guarded by SettingsLock
volatile LONG g_muted_count = 0;  // fast path: no lock while nothing is muted
// The first muted ids, copied from g_muted_threads under SettingsLock and
// read without it: a muted thread's lines are dropped without a lock.
constexpr int kMutedSeenWithoutLock = 16;
volatile LONG g_muted_ids[kMutedSeenWithoutLock] = {};
HWND volatile g_log_window = nullptr;
volatile UINT g_log_message = 0;

// Keeps the thread's last-error value across a scope.
class LastErrorKeeper {
 public:
  // Logging calls into Windows and may change the error value, so the functions that use this
  // class declare it first and the caller's GetLastError still works afterwards.
  LastErrorKeeper() : error_(GetLastError()) {}
  ~LastErrorKeeper() { SetLastError(error_); }

 private:
  DWORD error_;
};

constexpr char kWarningBanner[] = "--- WARNING ";
constexpr char kVynTag[] = "[VYN] ";
constexpr int kIndent = 7;
// Text and dashes of a dashed line together fill this width; only texts shorter than
// kDashLineShort are filled up.
constexpr int kDashLineWidth = 160;
constexpr int kDashLineShort = 100;
constexpr double kSlowLineSeconds = 0.25;

bool IsThreadMuted(DWORD thread_id) {
  // Read once, so the choice between the array and the locked list rests on a single value even if
  // another thread changes the count meanwhile.
  LONG count = g_muted_count;
  if (count == 0) return false;
  if (count <= kMutedSeenWithoutLock) {
    for (LONG i = 0; i < count; ++i) {
      if (static_cast<DWORD>(g_muted_ids[i]) == thread_id) return true;
    }
    return false;
  }
  // With more than 16 muted threads the array holds only part of the list, so the full list is
  // searched under the lock.
  SectionLock guard(SettingsLock());
  if (!g_muted_threads) return false;
  for (DWORD id : *g_muted_threads) {
    if (id == thread_id) return true;
  }
  return false;
}

// "%02d/%02d/%04d %02d:%02d:%02d:%03d" of the local time.
std::string LocalDateTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[64];
  snprintf(text, sizeof(text), "%02d/%02d/%04d %02d:%02d:%02d:%03d", now.wDay, now.wMonth, now.wYear,
           now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  return text;
}

// Every "\n" followed by the continuation indent.
std::string IndentContinuations(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    out.push_back(c);
    // The indent is as wide as the mark column at the start of a header, so further lines of a
    // text stand clear of the "[!]" and "[$]" marks.
    if (c == '\n') out.append(kIndent, ' ');
  }
  return out;
}

bool ContainsNoCase(const std::string& text, const char* word) {
  size_t n = strlen(word);
  if (text.size() < n) return false;
  for (size_t i = 0; i + n <= text.size(); ++i) {
    if (_strnicmp(text.c_str() + i, word, n) == 0) return true;
  }
  return false;
}

// Fills log->header for one line and restarts the line clock. Under the log
// lock.
void BuildHeader(ProcessLog* log, const std::string& text, DWORD thread_id, DWORD flags) {
  double elapsed = log->profiler->GetElapsed(true);
  double now = log->profiler->GetTime();

  std::string header;
  if (ContainsNoCase(text, "failed") || ContainsNoCase(text, "error") || ContainsNoCase(text, "retry")) {
    header += "[!]";
  }
  if (elapsed > kSlowLineSeconds) header += "[$]";
  // Both marks together take 6 characters, so 7 leaves at least one space before the next column.
  header.resize(7, ' ');

  char column[64];
  // A column that is switched off is filled with blanks of the same width (8 + 1 for the thread id
  // and the time, 10 + 1 for the two durations), so that texts line up whatever the flags are.
  if (flags & kLogHeaderThreadId) {
    snprintf(column, sizeof(column), "%08X ", static_cast<unsigned>(thread_id ? thread_id : GetCurrentThreadId()));
    header += column;
  } else {
    header.append(9, ' ');
  }
  if (flags & kLogHeaderTime) {
    SYSTEMTIME local;
    GetLocalTime(&local);
    snprintf(column, sizeof(column), "%02d:%02d:%02d ", local.wHour, local.wMinute, local.wSecond);
    header += column;
  } else {
    header.append(9, ' ');
  }
  if (flags & kLogHeaderElapsed) {
    snprintf(column, sizeof(column), "%010.03f ", elapsed);
    header += column;
  } else {
    header.append(11, ' ');
  }
  if ((flags & kLogHeaderSinceStart) && log->start_time > 0) {
    snprintf(column, sizeof(column), "%010.03f ", now - log->start_time);
    header += column;
  } else {
    header.append(11, ' ');
  }
  // Drops the last column's trailing space before the 3-character separator. The usual width is 7
  // + 9 + 9 + 11 + 11 - 1 + 3 = 49; only durations too long for 10 characters make it wider.
  header.pop_back();
  header += (flags & kLogHeaderContinuation) ? "   " : " - ";

  // A header longer than the fixed buffer is cut, leaving room for the terminating zero.
  size_t n = header.size() < sizeof(log->header) - 1 ? header.size() : sizeof(log->header) - 1;
  memcpy(log->header, header.data(), n);
  log->header[n] = 0;
}

}  // namespace

// A bounded cache (kLogPendingLimit lines): its blocks are cache blocks.
using PendingText = std::basic_string<char, std::char_traits<char>, CacheAllocator<char>>;
// Lines written while no file is open wait here in order: Write adds at the back and drops the
// oldest when full, and LogFlushPending empties the queue into the file.
struct LogPendingLines {
  std::deque<PendingText, CacheAllocator<PendingText>> texts;
};

namespace {

constexpr char kSpanOpen[] = "{{\\";
constexpr char kSpanClose[] = "/}}";
// Must equal the length of both markers, because LogEncipherSpans steps over either one by this
// count.
constexpr size_t kSpanMarkerLength = 3;
constexpr size_t kSpanKeySize = 129;

// Trimmed and stripped of one pair of enclosing quotes.
void TrimAndUnquote(std::string* text) {
  StrUnquote(text->data());
  // StrUnquote shortens the text in place without the string knowing, so the size is brought back
  // to the new terminator.
  text->resize(strlen(text->c_str()));
}

void Wipe(std::string* text) {
  // SecureZeroMemory is not optimized away, and clear alone would leave the old characters in the
  // buffer.
  if (!text->empty()) SecureZeroMemory(text->data(), text->size());
  text->clear();
}

// Enciphers one span's text: "plain, key" or "plain" (package password).
// The Base64 text of the cipher bytes, or "" when enciphering fails: the
// plain text never comes back.
std::string EncipherSpan(const char* begin, const char* end) {
  std::string span(begin, end);
  size_t comma = std::string::npos;
  bool quoted = false;
  // Only the first comma outside quotes separates text and key: in "a,b",k the comma after the
  // closing quote splits, and the one between a and b belongs to the text.
  for (size_t i = 0; i < span.size(); ++i) {
    if (span[i] == '"') quoted = !quoted;
    if (span[i] == ',' && !quoted) {
      comma = i;
      break;
    }
  }
  std::string plain, key_text;
  char key[kSpanKeySize] = {};
  if (comma != std::string::npos) {
    plain.assign(span, 0, comma);
    key_text.assign(span, comma + 1, std::string::npos);
    TrimAndUnquote(&plain);
    TrimAndUnquote(&key_text);
    // A key text is cut to 128 characters; the zeroed buffer then still ends in a zero.
    size_t n = key_text.size() < kSpanKeySize - 1 ? key_text.size() : kSpanKeySize - 1;
    memcpy(key, key_text.data(), n);
  } else {
    // Without a comma the whole span is the plain text, neither trimmed nor unquoted.
    plain = span;
    char password[kPackagePasswordSize] = {};
    GetPackagePassword(password, 0);
    static_assert(kPackagePasswordSize <= kSpanKeySize, "the key buffer holds a package password");
    memcpy(key, password, sizeof(password));
    SecureZeroMemory(password, sizeof(password));
  }
  std::string result;
  char* base64 = EncryptToBase64(plain.c_str(), key);
  if (base64) {
    result = base64;
    MemFree(base64);
  }
  // The key, the plain text and the span are overwritten before their memory is given up, also
  // when enciphering failed and result is empty.
  SecureZeroMemory(key, sizeof(key));
  Wipe(&key_text);
  Wipe(&plain);
  Wipe(&span);
  return result;
}

}  // namespace

// Every enciphered span of the text written out as Base64; the markers
// stay. A start marker without a following end marker ends the search.
static std::string LogEncipherSpans(const char* text) {
  std::string out;
  out.reserve(strlen(text) * 2 + 64);
  const char* p = text;
  for (;;) {
    const char* open = strstr(p, kSpanOpen);
    if (!open) break;
    const char* body = open + kSpanMarkerLength;
    const char* close = strstr(body, kSpanClose);
    if (!close) break;
    // Copies the text before the span together with its start marker, since body points just past
    // the marker.
    out.append(p, body);
    out += EncipherSpan(body, close);
    out.append(close, kSpanMarkerLength);
    // The search goes on behind the end marker, so the Base64 text just added is not searched
    // again.
    p = close + kSpanMarkerLength;
  }
  out += p;
  return out;
}

// ---------------------------------------------------------------------------
// ProcessLog

ProcessLog::ProcessLog() {
  lock = new CRITICAL_SECTION;
  InitializeCriticalSection(lock);
  pending = new LogPendingLines;
  profiler = new Profiler("VYNCCLOG Profiler");
  start_time = profiler->GetTime();
  header_flags = kLogHeaderDefault;
}

ProcessLog::~ProcessLog() {
  delete pending;
  pending = nullptr;
  delete profiler;
  profiler = nullptr;
  DeleteCriticalSection(lock);
  delete lock;
  lock = nullptr;
}

ProcessLog* GetProcessLog() {
  // Never destroyed: threads and static destructors may log until the end.
  static ProcessLog* log = new ProcessLog();
  return log;
}

// ---------------------------------------------------------------------------
// Raw writes and the file.

namespace {

// Size of the open file, or -1 when it cannot be had.
LONGLONG FileSizeAtEnd(HANDLE file) {
  // Asking for the size also moves the file pointer to the end. WriteToFile depends on this to
  // append rather than write over earlier lines.
  LARGE_INTEGER zero{}, position{};
  if (!SetFilePointerEx(file, zero, &position, FILE_END)) return -1;
  return position.QuadPart;
}

bool IsFileOpen(const ProcessLog* log) { return IsValidHandle(log->file); }

int WriteToFile(ProcessLog* log, const char* text, size_t length) {
  if (IsPackageHandle(log->file)) {
    // A package entry is read-only: accepted as the log's handle, never
    // written.
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  LONGLONG limit = GetLogSizeLimit();
  LONGLONG size = FileSizeAtEnd(log->file);
  // The size is checked before the write, so a file may pass the limit by one text. The next write
  // then empties it through LogRestart, which takes the log lock again; a critical section lets
  // its owner do so.
  if (limit != -1 && size > limit) {
    LogRestart(log);
    // Moves to the end again, behind the [RESTARTED] line or, if the restart failed, behind the
    // old content.
    FileSizeAtEnd(log->file);
  }
  DWORD written = 0;
  return WriteFile(log->file, text, static_cast<DWORD>(length), &written, nullptr);
}

}  // namespace

int ProcessLog::Write(ProcessLog* log, const char* text) {
  if (!log || !text || !*text) return 0;
  SectionLock guard(log->lock);
  // Without an open file the text is queued and counts as accepted. LogOpen does not write the
  // queue, so LogFlushPending has to be called after it.
  if (!IsFileOpen(log)) {
    auto& texts = log->pending->texts;
    if (texts.size() >= static_cast<size_t>(kLogPendingLimit)) texts.pop_front();
    texts.emplace_back(text);
    return 1;
  }
  return WriteToFile(log, text, strlen(text));
}

int LogOpen(ProcessLog* log, const char* path, BOOL truncate) {
  if (!log || !path || !*path) return 0;
  size_t length = strlen(path);
  if (length > MAX_PATH) {  // a cut path would name another file
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  SectionLock guard(log->lock);
  // An open log keeps its file; LogClose has to come before opening another path.
  if (IsFileOpen(log)) return 0;
  memcpy(log->path, path, length + 1);
  // Only an existing file is deleted, so a first start logs no failure.
  if (truncate && GetFileAttributesA(log->path) != INVALID_FILE_ATTRIBUTES) DeleteFileExt(log->path, nullptr);
  CreateParentDirectory(log->path);
  // Other programs may read the log while it is open but not write to it. OPEN_ALWAYS keeps the
  // content of an existing file.
  HANDLE file = OpenFileThroughHooks(log->path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, 0);
  if (!IsValidHandle(file)) {
    // No log is open: none is reported under the path that failed.
    log->path[0] = 0;
    return 0;
  }
  // OPEN_ALWAYS reports an existing file only through the last-error value, so this is read before
  // further calls can change it.
  bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  log->file = file;
  std::string start;
  if (existed) start += "\r\n";
  start += "       [STARTED] ";
  start += LocalDateTime();
  start += "\r\n       ";
  {
    // The settings lock is taken while the log lock is held, here and in WriteToFile through
    // GetLogSizeLimit. Code that holds the settings lock must therefore not take a log's lock, or
    // two threads could wait for each other.
    SectionLock settings(SettingsLock());
    if (g_location_text) start += IndentContinuations(*g_location_text);
  }
  start += "\r\n";
  WriteToFile(log, start.data(), start.size());
  return 1;
}

int LogRestart(ProcessLog* log) {
  LastErrorKeeper keep_error;
  if (!log) return 0;
  SectionLock guard(log->lock);
  if (!IsFileOpen(log) || IsPackageHandle(log->file)) return 0;
  LARGE_INTEGER zero{};
  // Empties the file in place through the open handle, so the log stays open throughout.
  if (!SetFilePointerEx(log->file, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(log->file)) return 0;
  std::string line = "       [RESTARTED] " + LocalDateTime() + "\r\n";
  DWORD written = 0;
  // Written directly, because WriteToFile may itself call this function.
  WriteFile(log->file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  return 1;
}

int LogClose(ProcessLog* log) {
  LastErrorKeeper keep_error;
  if (!log) return 0;
  SectionLock guard(log->lock);
  if (!IsFileOpen(log)) return 0;
  std::string line = "       [CLOSED] " + LocalDateTime() + "\r\n";
  WriteToFile(log, line.data(), line.size());
  HANDLE file = log->file;
  // The log gives up the handle before it is closed, so it does not keep a closed one; later texts
  // go to the pending queue.
  log->file = INVALID_HANDLE_VALUE;
  CloseFileThroughHooks(&file);
  return 1;
}

int LogFlushPending(ProcessLog* log) {
  LastErrorKeeper keep_error;
  if (!log) return 0;
  SectionLock guard(log->lock);
  if (!IsFileOpen(log)) return 0;
  decltype(log->pending->texts) texts;
  // The swap takes the whole queue and leaves the log an empty one. If no file is open the
  // function has already returned and the queue is kept.
  texts.swap(log->pending->texts);
  for (const PendingText& text : texts) WriteToFile(log, text.data(), text.size());
  return 1;
}

// ---------------------------------------------------------------------------
// Lines.

void LogWrite(const char* format, ProcessLog* log, DWORD thread_id, va_list* args) {
  // Turns one message into a finished log line: format, encipher marked spans, strip the leading
  // control characters, put the header in front and pass the result to ProcessLog::Write. The log
  // lock is held from formatting to writing, since log->header is shared and lines must not mix.
  // The Write call enters the same lock again.
  if (!format || !log) return;
  if (IsThreadMuted(GetCurrentThreadId())) return;
  SectionLock guard(log->lock);

  std::string formatted;
  // A null args means the format is finished text, so percent signs in it are not expanded.
  if (args) {
    char* text = HeapVPrintf(0, format, *args);
    formatted = LogEncipherSpans(text);
    // The formatted text may still hold the plain text of a span, so it is overwritten before it
    // is freed.
    SecureZeroMemory(text, strlen(text));
    MemFree(text);
  } else {
    formatted = LogEncipherSpans(format);
  }
  const char* text = formatted.c_str();

  std::string out;
  bool vyn_tag = false, warning = false, echoed = false, dash = false;
  // Control characters are recognized only in the order of these tests. "!-Stopped" gives a
  // warning with a dashed line, while "-!Stopped" gives a dashed line whose text starts with "!".
  if (static_cast<unsigned char>(*text) == 0xFF) {
    vyn_tag = true;
    ++text;
  }
  if (*text == '!') {
    warning = true;
    ++text;
    out.append(42, ' ');
    out += kWarningBanner;
    out.append(100, '-');
    out += "\r\n";
  }
  // A doubled ">>" is ordinary text and is not echoed. The console gets the text after span
  // enciphering, without header or indent.
  if (*text == '>' && text[1] != '>') {
    ++text;
    echoed = true;
    ConsolePrintLine(text);
  }
  if (*text == '@') ++text;
  if (*text == '-' && !echoed) {
    dash = true;
    ++text;
  }

  std::string body = IndentContinuations(text);
  size_t start = 0;
  // A leading line break is moved in front of the header, so that the empty line comes before the
  // whole entry.
  if (body.compare(0, 2, "\r\n") == 0) {
    out += "\r\n";
    start = 2;
  }
  if (body.compare(start, 1, "\n") == 0) {
    out += "\n";
    start += 1;
  }
  body.erase(0, start);

  DWORD flags = log->header_flags;
  if (!body.empty() && body[0] == '~') {
    body.erase(0, 1);
    // Clears the low six flag bits and marks a continuation, for which BuildHeader ends the header
    // with blanks instead of " - ".
    flags = (flags & ~0x3Fu) | kLogHeaderContinuation;
  }
  // A "." leaves out the header and the tag. BuildHeader is not called, so the line clock runs on
  // and the next header's elapsed time includes this line.
  if (!body.empty() && body[0] == '.') {
    body.erase(0, 1);
  } else {
    BuildHeader(log, body, thread_id, flags);
    out += log->header;
    if (vyn_tag) out += kVynTag;
  }

  if (dash) out += "-- ";
  out += body;
  // A body of 10 characters gets 160 - 10 = 150 dashes. The test for less than 100 also keeps the
  // unsigned subtraction from wrapping.
  if (dash && body.size() < static_cast<size_t>(kDashLineShort)) {
    out += ' ';
    out.append(kDashLineWidth - body.size(), '-');
  }
  out += "\r\n";
  if (warning) {
    out.append(42, ' ');
    // 112 dashes match the top line, where the 12-character banner is followed by 100 dashes.
    out.append(112, '-');
    out += "\r\n";
  }
  ProcessLog::Write(log, out.c_str());
}

void LogPrintf(const char* format, ...) {
  LastErrorKeeper keep_error;
  try {
    va_list args;
    va_start(args, format);
    LogWrite(format, GetProcessLog(), 0, &args);
    // Exceptions end here, so a failed log line does not unwind the code that wanted to log.
    va_end(args);
  } catch (...) {
  }
}

// A line on its way to another thread. The text is already formatted, because the caller's
// arguments do not outlive the call, and thread_id keeps the origin for the header. The log is not
// owned and must live until the line is written.
struct AsyncLogLine {
  DWORD thread_id = 0;
  ProcessLog* log = nullptr;
  HeapString text;
};

namespace {

CRITICAL_SECTION* PendingLinesLock() {
  static CriticalSection lock;
  return lock.get();
}
std::deque<AsyncLogLine*>& PendingLines() {
  static std::deque<AsyncLogLine*> lines;
  return lines;
}

void WriteAndDelete(AsyncLogLine* line) {
  LastErrorKeeper keep_error;
  try {
    // The null args keep the already formatted text from being expanded a second time.
    if (line->text.data) LogWrite(line->text.data, line->log, line->thread_id, nullptr);
  } catch (...) {
  }
  // Stands behind the try block so that the line is freed even when writing threw.
  delete line;
}

}  // namespace

void WritePendingAsyncLogLines() {
  for (;;) {
    AsyncLogLine* line = nullptr;
    {
      // The lock covers only the removal from the queue, so other threads can add lines during a
      // slow write. One call empties the queue; calls for messages posted earlier may then find
      // nothing and return.
      SectionLock guard(PendingLinesLock());
      if (PendingLines().empty()) return;
      line = PendingLines().front();
      PendingLines().pop_front();
    }
    WriteAndDelete(line);
  }
}

void SetLogWindow(HWND window, UINT message) {
  // The message is stored before the window, because LogWriteAsync takes a non-null window as the
  // sign that both are set.
  g_log_message = message;
  g_log_window = window;
}

void LogWriteAsync(ProcessLog* log, const char* format, ...) {
  LastErrorKeeper keep_error;
  try {
    va_list args;
    va_start(args, format);
    HWND window = g_log_window;
    if (window && IsWindow(window)) {
      auto* line = new AsyncLogLine;
      line->thread_id = GetCurrentThreadId();
      line->log = log;
      line->text.Attach(HeapVPrintf(0, format, args));
      {
        SectionLock guard(PendingLinesLock());
        PendingLines().push_back(line);
      }
      // If the message cannot be posted, this thread writes the queue itself, including lines that
      // other threads have added.
      if (!PostMessageA(window, g_log_message, 0, 0)) WritePendingAsyncLogLines();
    } else {
      LogWrite(format, log, 0, &args);
    }
    va_end(args);
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------
// Settings.

void SetLogSizeLimit(LONGLONG limit) {
  SectionLock guard(SettingsLock());
  g_size_limit = limit;
}

LONGLONG GetLogSizeLimit() {
  SectionLock guard(SettingsLock());
  return g_size_limit;
}

void SetLogLocationText(const char* text) {
  SectionLock guard(SettingsLock());
  if (!g_location_text) g_location_text = new std::string;
  // The text is copied, and null empties it. LogOpen reads it when it writes the start lines, so a
  // later change does not show in a log already open.
  g_location_text->assign(text ? text : "");
}

namespace {

// Copies the muted ids where IsThreadMuted reads them without the lock
// (caller holds SettingsLock). An id being added or removed may be seen
// either way by a line written at that moment, as with the lock.
void PublishMutedThreads() {
  LONG count = static_cast<LONG>(g_muted_threads->size());
  // The ids are stored before the count, so a reader that sees the new count also finds the ids it
  // covers. Beyond 16 only the count matters, as it sends IsThreadMuted to the full list.
  for (LONG i = 0; i < count && i < kMutedSeenWithoutLock; ++i) {
    InterlockedExchange(&g_muted_ids[i], static_cast<LONG>((*g_muted_threads)[i]));
  }
  InterlockedExchange(&g_muted_count, count);
}

}  // namespace

void LogMuteThread(DWORD thread_id) {
  SectionLock guard(SettingsLock());
  if (!g_muted_threads) g_muted_threads = new std::vector<DWORD>;
  for (DWORD id : *g_muted_threads) {
    // A thread is listed once however often it is muted, so a single LogUnmuteThread is enough.
    if (id == thread_id) return;
  }
  g_muted_threads->push_back(thread_id);
  PublishMutedThreads();
}

void LogUnmuteThread(DWORD thread_id) {
  SectionLock guard(SettingsLock());
  if (!g_muted_threads) return;
  for (auto it = g_muted_threads->begin(); it != g_muted_threads->end(); ++it) {
    if (*it == thread_id) {
      g_muted_threads->erase(it);
      // The loop has to stop here, as erase makes the iterator invalid.
      break;
    }
  }
  PublishMutedThreads();
}

// ---------------------------------------------------------------------------
// Formatting helpers.

char* HeapVPrintf(int extra, const char* format, va_list args) {
  if (extra < 0) extra = 0;
  va_list count_args;
  // Measuring uses up an argument list, so it works on a copy and args stays fresh for the real
  // formatting below.
  va_copy(count_args, args);
  int length = vsnprintf(nullptr, 0, format ? format : "", count_args);
  va_end(count_args);
  if (length < 0) length = 0;
  // A text of 4 characters with extra 10 gets 4 + 1 + 10 + 3 = 18 bytes, so the caller can append
  // at least extra characters in place. The caller frees the block with MemFree.
  size_t size = static_cast<size_t>(length) + 1 + static_cast<size_t>(extra) + 3;
  char* text = static_cast<char*>(MemAlloc(size));
  vsnprintf(text, static_cast<size_t>(length) + 1, format ? format : "", args);
  return text;
}

char* HeapPrintf(int extra, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* text = HeapVPrintf(extra, format, args);
  va_end(args);
  return text;
}

wchar_t* HeapVPrintfWide(int extra, const wchar_t* format, va_list args) {
  if (extra < 0) extra = 0;
  va_list count_args;
  va_copy(count_args, args);
  int length = _vscwprintf(format ? format : L"", count_args);
  va_end(count_args);
  if (length < 0) length = 0;
  size_t count = static_cast<size_t>(length) + static_cast<size_t>(extra) + 2;
  auto* text = static_cast<wchar_t*>(MemAlloc(count * sizeof(wchar_t)));
  _vsnwprintf(text, static_cast<size_t>(length), format ? format : L"", args);
  // _vsnwprintf adds no terminator when the text fills the given count exactly, as it does here.
  text[length] = 0;
  return text;
}

void FormatWideString(std::wstring* out, const wchar_t* format, va_list args) {
  if (!out) return;
  va_list count_args;
  va_copy(count_args, args);
  int length = _vscwprintf(format ? format : L"", count_args);
  va_end(count_args);
  if (length <= 0) {
    out->clear();
    return;
  }
  // This overwrites the old content before formatting, so neither format nor an argument may point
  // into out.
  out->assign(static_cast<size_t>(length), L'\0');
  _vsnwprintf(out->data(), static_cast<size_t>(length), format ? format : L"", args);
}

// ---------------------------------------------------------------------------
// Console echo.

int ConsoleHasOutput() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!IsValidHandle(output)) return 0;
  // Output redirected to a file or pipe counts as well, so ConsoleAttach opens no console window
  // for it.
  return GetFileType(output) != FILE_TYPE_UNKNOWN ? 1 : 0;
}

int ConsoleAttach() {
  if (ConsoleHasOutput()) return 1;
  if (!AllocConsole()) return 0;
  FILE* stream = nullptr;
  // A new console does not connect the C runtime's stdout by itself, so the stream is reopened on
  // it.
  if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0) return 0;
  setvbuf(stdout, nullptr, _IONBF, 0);
  return 1;
}

int ConsolePrintLine(const char* text) {
  if (!ConsoleAttach()) return 0;
  if (!text) text = "";
  size_t length = strlen(text);
  fputs(text, stdout);
  // Looks at the last two characters, so a text ending in "\n\r" also gets no second line break.
  bool has_newline = (length >= 1 && text[length - 1] == '\n') || (length >= 2 && text[length - 2] == '\n');
  if (!has_newline) fputc('\n', stdout);
  // Output that existed before ConsoleAttach may still be buffered; the flush makes the line
  // appear at once.
  fflush(stdout);
  return 1;
}
