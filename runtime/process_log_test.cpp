/*
 * Checks the process log through what reaches the disk: a typical test makes a TempFolder, opens a
 * log object of its own in it through OpenLog, writes lines and searches the raw bytes read back.
 * The golden tests compare the whole file instead, after Normalize has replaced the columns that
 * change between runs. The TempFolder must be declared before the OpenLog, so that the file is
 * closed before its folder is removed. Location text, size limit, muted threads and log window are
 * settings of the whole process, so a test that sets one of the last three also puts it back.
 */
#include "runtime/process_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/base64.h"
#include "runtime/blowfish.h"
#include "runtime/heap.h"
#include "runtime/scoped_handle.h"
#include "testing/message_pump.h"
#include "testing/test_paths.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error, so callers that need the file
// to exist must check for that.
std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// A folder of its own under the temporary folder, removed afterwards.
class TempFolder {
 public:
  // The process id keeps test processes running side by side apart, and the counter keeps apart
  // the folders made within one process.
  TempFolder() {
    char base[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, base);
    path_ = fs::path(base) / ("vyncc-log-" + std::to_string(GetCurrentProcessId()) + "-" +
                              std::to_string(counter_++));
    // Process ids are reused, so a folder of the same name may be left from an earlier run; its
    // files would otherwise mix with the new ones.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() {
    // The overload with an error code does not throw when a removal fails, as an exception leaving
    // a destructor would end the process.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& Path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// Masks what changes from run to run: the date of the start line, the
// header's thread id, time and clock columns, and the slow-line mark "[$]"
// (it depends on how fast the machine runs).
std::string Normalize(const std::string& text) {
  static const std::regex date(R"(\d{2}/\d{2}/\d{4} \d{2}:\d{2}:\d{2}:\d{3})");
  // The group keeps the seven mark columns; after them come eight hex digits, the time and two
  // clock columns of six digits, a point and three digits. Continuation and headerless lines do
  // not match and so are compared as written.
  static const std::regex columns(R"(^(.{7})[0-9A-F]{8} \d{2}:\d{2}:\d{2} \d{6}\.\d{3} \d{6}\.\d{3} - )");
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The line keeps its '\n', so the exact line endings are part of the comparison; a last line
    // without one runs to the end of the text.
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, end - start);
    start = end;
    line = std::regex_replace(line, date, "{date}");
    // Each replacement is seven characters wide like the mark it replaces, so the columns after it
    // stay in place: "[!][$] " becomes "[!]" and four blanks, and a lone "[$]" becomes all blanks.
    if (line.rfind("[!][$] ", 0) == 0) {
      line.replace(0, 7, "[!]    ");
    } else if (line.rfind("[$]    ", 0) == 0) {
      line.replace(0, 7, "       ");
    }
    line = std::regex_replace(line, columns, "$1{thread} {time} {elapsed} {since} - ",
                              std::regex_constants::format_first_only);
    out += line;
  }
  return out;
}

// A log object of the test's own, opened on a file of its own.
class OpenLog {
 public:
  // The location text has to be set before LogOpen, which writes it under the start line. The
  // truncating open makes the file begin with that start line.
  explicit OpenLog(const std::string& path) : path_(path) {
    SetLogLocationText("VYNCC test build\nsecond location line");
    EXPECT_EQ(LogOpen(&log_, path.c_str(), TRUE), 1);
  }
  ~OpenLog() { Close(); }
  // Closes the handle directly instead of through LogClose, so no closing line gets into the file.
  // The field is reset first, which makes a second call, such as the destructor's after an
  // explicit Close, do nothing.
  void Close() {
    if (IsValidHandle(log_.file)) {
      HANDLE file = log_.file;
      log_.file = INVALID_HANDLE_VALUE;
      CloseOwnedHandle(file);
    }
  }
  // With null arguments the text is not treated as a format, so a '%' in a test line is written as
  // it stands.
  void Write(const std::string& text) { LogWrite(text.c_str(), &log_, 0, nullptr); }
  // Most tests call this while the log still has the file open, so it depends on LogOpen letting
  // others read the file.
  std::string Content() const { return ReadFileBytes(path_); }
  ProcessLog* Log() { return &log_; }

 private:
  std::string path_;
  ProcessLog log_;
};

// The name serves three times: as the log's file name, as the golden file's name and, with '-'
// turned into '_', as the test's name. It must therefore be unique and valid in a file name.
struct GoldenCase {
  const char* name;
  std::vector<std::string> lines;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the bytes of the struct.
void PrintTo(const GoldenCase& golden, std::ostream* out) { *out << golden.name; }

class LogGoldenTest : public testing::TestWithParam<GoldenCase> {};

// Only the written log is normalized, so the golden files must already hold the placeholders such
// as {date} and {thread}.
TEST_P(LogGoldenTest, MatchesGoldenFile) {
  const GoldenCase& golden = GetParam();
  TempFolder folder;
  OpenLog log(folder.File(std::string(golden.name) + ".log"));
  for (const std::string& line : golden.lines) log.Write(line);
  log.Close();

  fs::path expected_path = fs::path(vyncc_testing::TestSourceDir()) / "runtime" / "testdata" / "process_log" /
                           (std::string(golden.name) + ".log");
  std::string expected = ReadFileBytes(expected_path);
  // A missing golden file reads as empty; stopping here reports its path instead of a long
  // mismatch.
  ASSERT_FALSE(expected.empty()) << expected_path;
  EXPECT_EQ(Normalize(log.Content()), expected);
}

// A \x escape takes in every hex digit that follows it. "\xFFPlug-in" works because 'P' is none; a
// text starting with a letter from A to F would have to be split into two literals.
const GoldenCase kGoldenCases[] = {
    {"vyn-tag", {"\xFFPlug-in loaded"}},
    {"warning", {"!Disk almost full"}},
    {"console-echo", {">Shown on the console", ">>Kept as written"}},
    {"at-sign", {"@Quiet line"}},
    {"dash-line", {"-Section"}},
    {"dash-line-long", {"-" + std::string(100, 'L')}},
    {"continuation", {"First part", "~continued"}},
    {"no-header", {".Raw text"}},
    {"inner-newline", {"first\nsecond"}},
    {"leading-newline", {"\r\nafter CRLF", "\nafter LF"}},
    {"error-mark", {"Open failed", "An ERROR here", "Retry later"}},
    {"combined", {"\xFF!-Title"}},
    {"echo-not-dash", {">-not a dash line"}},
};

INSTANTIATE_TEST_SUITE_P(ControlCharacters, LogGoldenTest, testing::ValuesIn(kGoldenCases),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                           std::string name = info.param.name;
                           // GoogleTest allows only letters, digits and underscores in the name of
                           // a parameterized test, so "vyn-tag" becomes "vyn_tag".
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(ProcessLogTest, HeaderColumnsHaveFixedWidths) {
  TempFolder folder;
  OpenLog log(folder.File("header.log"));
  log.Write("plain");
  std::string content = log.Content();
  // The last location line ends the start text, so the first logged line begins two characters
  // past the CRLF that follows it.
  size_t line_start = content.find("\r\n", content.find("second location line")) + 2;
  std::string line = content.substr(line_start, content.find("\r\n", line_start) - line_start);
  static const std::regex header(
      R"(^(\[\$\] {4}| {7})[0-9A-F]{8} \d{2}:\d{2}:\d{2} \d{6}\.\d{3} \d{6}\.\d{3} - plain$)");
  EXPECT_TRUE(std::regex_match(line, header)) << line;
  char thread_id[16];
  snprintf(thread_id, sizeof(thread_id), "%08X", static_cast<unsigned>(GetCurrentThreadId()));
  // The mark takes columns 0 to 6, so the eight digits of the thread id begin at column 7.
  EXPECT_EQ(line.substr(7, 8), thread_id);
}

TEST(ProcessLogTest, SlowLineGetsDollarMark) {
  TempFolder folder;
  OpenLog log(folder.File("slow.log"));
  log.Write("first");
  // The pause has to be longer than the elapsed time from which a line counts as slow. The word
  // "error" in the next line adds the other mark, so both must share the seven columns.
  Sleep(300);
  log.Write("second error");
  std::string content = log.Content();
  EXPECT_NE(content.find("[!][$] "), std::string::npos) << content;
}

TEST(ProcessLogTest, GivenThreadIdIsShown) {
  TempFolder folder;
  OpenLog log(folder.File("thread.log"));
  LogWrite("from elsewhere", log.Log(), 0xABCD1234, nullptr);
  EXPECT_NE(log.Content().find("ABCD1234 "), std::string::npos);
}

TEST(ProcessLogTest, FormatsArguments) {
  TempFolder folder;
  OpenLog log(folder.File("format.log"));
  // LogWrite takes a pointer to an argument list, which only a variadic function can make, hence
  // the local lambda.
  auto write = [&](const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogWrite(format, log.Log(), 0, &args);
    va_end(args);
  };
  write("value %d of \"%s\"", 42, "name");
  EXPECT_NE(log.Content().find("- value 42 of \"name\"\r\n"), std::string::npos);
}

// Deciphers the Base64 text between the first pair of span markers.
std::string DecipherFirstSpan(const std::string& content, const std::string& key) {
  size_t open = content.find("{{\\");
  // When no opening marker is found, the search starts at npos and finds nothing either, so the
  // check below covers both cases.
  size_t close = content.find("/}}", open);
  if (open == std::string::npos || close == std::string::npos) return "<no span>";
  // Skips the three characters of the opening marker and stops before the closing one, leaving
  // only the Base64 text.
  std::string base64 = content.substr(open + 3, close - open - 3);
  std::vector<char> cipher(Base64DecodedSize(base64.c_str()) + 8);
  Base64DecodeState state{};
  size_t length = Base64Decode(&state, base64.c_str(), cipher.data(), cipher.size());
  // The buffer is zero-filled and one byte longer than the cipher text, so the string ends even
  // when the plain text fills its last block. "s3cr3t-password" has 15 characters and is padded
  // with one zero to two blocks of 8.
  std::vector<char> plain(length + 1);
  if (!BlowfishDecryptBuffer(key.size(), length, key.data(), cipher.data(), plain.data(), kBlowfishCBC)) {
    return "<decipher failed>";
  }
  return std::string(plain.data());  // up to the zero padding
}

TEST(ProcessLogTest, EncipheredSpanDeciphersWithItsKey) {
  TempFolder folder;
  OpenLog log(folder.File("span.log"));
  // The key is written with a blank before it and quotes around it, yet the span deciphers with
  // the bare words: neither the blank nor the quotes belong to the key.
  log.Write("Login {{\\s3cr3t-password, \"the key\"/}} accepted");
  std::string content = log.Content();
  EXPECT_EQ(content.find("s3cr3t"), std::string::npos);
  EXPECT_EQ(content.find("the key"), std::string::npos);
  EXPECT_NE(content.find("- Login {{\\"), std::string::npos);
  EXPECT_NE(content.find("/}} accepted\r\n"), std::string::npos);
  EXPECT_EQ(DecipherFirstSpan(content, "the key"), "s3cr3t-password");
}

TEST(ProcessLogTest, SpanWithoutKeyUsesPackagePassword) {
  TempFolder folder;
  OpenLog log(folder.File("span-password.log"));
  log.Write("Token {{\\\"a, b\" 1234/}}");
  std::string content = log.Content();
  EXPECT_EQ(content.find("1234"), std::string::npos);
  char password[kPackagePasswordSize] = {};
  GetPackagePassword(password, 0);
  // The comma inside the quotes does not split plain text and key.
  EXPECT_EQ(DecipherFirstSpan(content, password), "\"a, b\" 1234");
}

TEST(ProcessLogTest, EveryClosedSpanIsEnciphered) {
  TempFolder folder;
  OpenLog log(folder.File("spans.log"));
  // The third span has no closing marker, so it must come out unchanged, while both spans before
  // it are enciphered.
  log.Write("{{\\one,k1/}} and {{\\two,k2/}} and {{\\open end");
  std::string content = log.Content();
  EXPECT_EQ(content.find("one"), std::string::npos);
  EXPECT_EQ(content.find("two"), std::string::npos);
  EXPECT_NE(content.find("and {{\\open end\r\n"), std::string::npos);
}

TEST(ProcessLogTest, EchoedLineNeverShowsSpanPlainText) {
  TempFolder folder;
  OpenLog log(folder.File("echo-span.log"));
  // The capture has to begin before the write, because the echo goes to standard output while the
  // line is being written.
  testing::internal::CaptureStdout();
  log.Write(">user {{\\hidden-word,key/}}");
  std::string echoed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(echoed.find("hidden-word"), std::string::npos) << echoed;
  EXPECT_NE(echoed.find("user {{\\"), std::string::npos) << echoed;
}

TEST(ProcessLogTest, SizeLimitRestartsTheFile) {
  TempFolder folder;
  OpenLog log(folder.File("limit.log"));
  // A header takes 49 characters, so a line here is about 88 bytes with its CRLF and the 30 lines
  // come to some 2630 bytes, enough to pass the limit more than once.
  SetLogSizeLimit(1000);
  for (int i = 0; i < 30; ++i) log.Write("line number " + std::to_string(i) + " with some padding text");
  // The limit applies to every log object in the process; left at 1000, it would restart the files
  // of later tests.
  SetLogSizeLimit(-1);
  std::string content = log.Content();
  EXPECT_EQ(content.rfind("       [RESTARTED] ", 0), 0u) << content.substr(0, 80);
  EXPECT_EQ(content.find("[STARTED]"), std::string::npos);
  // The size is tested before a line is written, so the file may pass 1000 bytes by its last line;
  // 1200 leaves room for that.
  EXPECT_LT(content.size(), 1200u);
  EXPECT_NE(content.find("line number 29 "), std::string::npos);
  static const std::regex restart_line(R"(^       \[RESTARTED\] \d{2}/\d{2}/\d{4} \d{2}:\d{2}:\d{2}:\d{3}\r\n)");
  EXPECT_TRUE(std::regex_search(content, restart_line));
}

TEST(ProcessLogTest, PendingLinesFollowTheStartLine) {
  TempFolder folder;
  ProcessLog log;
  LogWrite("before open", &log, 0, nullptr);
  // Without an open file the flush must fail and keep the text, since the same line is expected in
  // the file later on.
  EXPECT_EQ(LogFlushPending(&log), 0);
  SetLogLocationText("here");
  std::string path = folder.File("sub\\folder\\pending.log");
  ASSERT_EQ(LogOpen(&log, path.c_str(), FALSE), 1);
  EXPECT_EQ(LogOpen(&log, path.c_str(), FALSE), 0);  // already open
  // The kept line is flushed by this call of its own after the open, which puts it behind the
  // start line and ahead of anything logged later.
  EXPECT_EQ(LogFlushPending(&log), 1);
  LogWrite("after open", &log, 0, nullptr);
  EXPECT_EQ(LogClose(&log), 1);
  EXPECT_EQ(LogClose(&log), 0);
  std::string content = ReadFileBytes(path);
  size_t started = content.find("[STARTED]");
  size_t before = content.find("before open");
  size_t after = content.find("after open");
  size_t closed = content.find("       [CLOSED] ");
  EXPECT_NE(started, std::string::npos);
  EXPECT_LT(started, before);
  EXPECT_LT(before, after);
  EXPECT_LT(after, closed);
}

// A log that could not be opened names no path: nothing reports a log
// file that does not exist.
TEST(ProcessLogTest, AFailedOpenLeavesNoPath) {
  TempFolder folder;
  std::string file = folder.File("plain.txt");
  {
    // Leaves a real file behind, so that the second path runs through a file where a folder is
    // needed and its open has to fail.
    ProcessLog first;
    ASSERT_EQ(LogOpen(&first, file.c_str(), FALSE), 1);
    LogClose(&first);
  }
  ProcessLog log;
  const std::string below = file + "\\below.log";  // a file is no folder
  EXPECT_EQ(LogOpen(&log, below.c_str(), FALSE), 0);
  EXPECT_STREQ("", log.path);
}

TEST(ProcessLogTest, ReopeningAnExistingFileAppendsAfterABlankLine) {
  TempFolder folder;
  std::string path = folder.File("again.log");
  {
    ProcessLog log;
    ASSERT_EQ(LogOpen(&log, path.c_str(), FALSE), 1);
    LogWrite("first run", &log, 0, nullptr);
    LogClose(&log);
  }
  ProcessLog log;
  ASSERT_EQ(LogOpen(&log, path.c_str(), FALSE), 1);
  LogClose(&log);
  std::string content = ReadFileBytes(path);
  EXPECT_NE(content.find("first run"), std::string::npos);
  // The first CRLF ends the earlier session's last line and the second is the blank line ahead of
  // the new start line.
  EXPECT_NE(content.find("\r\n\r\n       [STARTED]"), std::string::npos);
}

TEST(ProcessLogTest, LogPrintfKeepsLastError) {
  SetLastError(1234);
  LogPrintf("a line with %s", "an argument");
  EXPECT_EQ(GetLastError(), 1234u);
  // A different value from the one above, so the second check cannot pass on what the first call
  // left behind.
  SetLastError(5678);
  LogWriteAsync(GetProcessLog(), "async %d", 1);
  EXPECT_EQ(GetLastError(), 5678u);
}

TEST(ProcessLogTest, MutedThreadWritesNothing) {
  TempFolder folder;
  OpenLog log(folder.File("muted.log"));
  LogMuteThread(GetCurrentThreadId());
  log.Write("dropped line");
  // Muting goes by thread id for the whole process, and the tests share this thread; without this
  // call later tests would write nothing.
  LogUnmuteThread(GetCurrentThreadId());
  log.Write("kept line");
  std::string content = log.Content();
  EXPECT_EQ(content.find("dropped line"), std::string::npos);
  EXPECT_NE(content.find("kept line"), std::string::npos);
}

TEST(ProcessLogTest, LinesFromManyThreadsStayWhole) {
  TempFolder folder;
  OpenLog log(folder.File("threads.log"));
  constexpr int kThreads = 4;
  constexpr int kLines = 100;
  struct Job {
    ProcessLog* log;
    int index;
  };
  std::vector<Job> jobs;
  // The list is complete before the first thread starts, because the threads keep pointers to its
  // elements and a growing vector would move them.
  for (int t = 0; t < kThreads; ++t) jobs.push_back({log.Log(), t});
  std::vector<HANDLE> threads;
  for (Job& job : jobs) {
    threads.push_back(CreateThread(
        nullptr, 0,
        [](void* context) WINAPI -> DWORD {
          auto* job = static_cast<Job*>(context);
          for (int i = 0; i < kLines; ++i) {
            std::string text = "worker " + std::to_string(job->index) + " line " + std::to_string(i) + "\nmore";
            LogWrite(text.c_str(), job->log, 0, nullptr);
          }
          return 0;
        },
        &job, 0, nullptr));
  }
  WaitForMultipleObjects(kThreads, threads.data(), TRUE, INFINITE);
  for (HANDLE thread : threads) CloseOwnedHandle(thread);

  std::string content = log.Content();
  // Each text holds a line break, so it fills two rows, the second indented by the seven mark
  // columns. A line from another thread slipping in between would break the match and lower the
  // count below 4 * 100 = 400.
  static const std::regex whole(R"( - worker (\d) line (\d+)\n       more\r\n)");
  int count = 0;
  for (auto it = std::sregex_iterator(content.begin(), content.end(), whole); it != std::sregex_iterator(); ++it) {
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

// The receiving side of LogWriteAsync: a message-only window on the test's
// thread, as the hidden main window is in the program.
class AsyncLogWindow {
 public:
  // Values from WM_APP upwards are left to applications, so no system message can be taken for
  // this one.
  static constexpr UINT kMessage = WM_APP + 17;
  AsyncLogWindow() {
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = [](HWND window, UINT message, WPARAM wparam, LPARAM lparam) WINAPI -> LRESULT {
      if (message == kMessage) {
        WritePendingAsyncLogLines();
        return 0;
      }
      return DefWindowProcA(window, message, wparam, lparam);
    };
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "VYNCCLogTestWindow";
    // The class stays registered after the window is gone, so registering it again for a second
    // window fails. The result is ignored because the first registration still serves.
    RegisterClassA(&window_class);
    window_ = CreateWindowExA(0, "VYNCCLogTestWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    SetLogWindow(window_, kMessage);
  }
  ~AsyncLogWindow() {
    // Cleared before the window is destroyed, so that LogWriteAsync does not post to a dead
    // window.
    SetLogWindow(nullptr, 0);
    DestroyWindow(window_);
  }
  HWND Window() const { return window_; }

 private:
  HWND window_ = nullptr;
};

TEST(ProcessLogTest, AsyncLinesAreWrittenOnTheWindowThreadWithTheWritersId) {
  TempFolder folder;
  OpenLog log(folder.File("async.log"));
  AsyncLogWindow window;
  ASSERT_TRUE(window.Window());

  struct Context {
    ProcessLog* log;
    DWORD thread_id;
  } context{log.Log(), 0};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* pointer) WINAPI -> DWORD {
        auto* context = static_cast<Context*>(pointer);
        // The test reads this id only after waiting for the thread to end, so the field needs no
        // lock.
        context->thread_id = GetCurrentThreadId();
        for (int i = 0; i < 3; ++i) LogWriteAsync(context->log, "posted line %d", i);
        return 0;
      },
      &context, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseOwnedHandle(thread);
  // Nothing is written until the window's thread handles the messages.
  EXPECT_EQ(log.Content().find("posted line"), std::string::npos);
  PumpMessages();

  std::string content = log.Content();
  char thread_id[16];
  snprintf(thread_id, sizeof(thread_id), "%08X ", static_cast<unsigned>(context.thread_id));
  for (int i = 0; i < 3; ++i) {
    size_t at = content.find("posted line " + std::to_string(i));
    ASSERT_NE(at, std::string::npos) << content;
    // Steps back to the start of the row; the thread id follows the seven mark columns, and the
    // ninth character compared is the blank after it.
    size_t line_start = content.rfind('\n', at) + 1;
    EXPECT_EQ(content.substr(line_start + 7, 9), thread_id);
  }
}

// The message carries no address: one posted by another program with a
// made-up value writes nothing and touches no memory.
TEST(ProcessLogTest, AForgedAsyncMessageWritesNothing) {
  TempFolder folder;
  OpenLog log(folder.File("async-forged.log"));
  AsyncLogWindow window;
  ASSERT_TRUE(window.Window());
  std::string before = log.Content();
  PostMessageA(window.Window(), AsyncLogWindow::kMessage, 0, static_cast<LPARAM>(0x12345678));
  PumpMessages();
  EXPECT_EQ(log.Content(), before);
  // Shows that the window still delivers lines, so the unchanged content above does not come from
  // a log that writes nothing at all.
  LogWriteAsync(log.Log(), "after the forged one");
  PumpMessages();
  EXPECT_NE(log.Content().find("after the forged one"), std::string::npos);
}

TEST(ProcessLogTest, AsyncWithoutWindowWritesAtOnce) {
  TempFolder folder;
  OpenLog log(folder.File("async-direct.log"));
  SetLogWindow(nullptr, 0);
  LogWriteAsync(log.Log(), "direct %s", "line");
  EXPECT_NE(log.Content().find("direct line\r\n"), std::string::npos);
}

TEST(ProcessLogTest, HeapPrintfLeavesRoom) {
  char* text = HeapPrintf(10, "%s-%d", "abc", 7);
  // The extra 10 bytes are only room behind the text and must not change the text itself.
  EXPECT_STREQ(text, "abc-7");
  MemFree(text);
  std::wstring wide;
  auto format = [&](const wchar_t* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    FormatWideString(&wide, pattern, args);
    va_end(args);
  };
  format(L"%ls=%d", L"key", 5);
  // The comparison covers the length too, so a terminator counted into the string would make it
  // fail.
  EXPECT_EQ(wide, L"key=5");
}

}  // namespace
