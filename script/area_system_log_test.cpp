// System area log and debug output, and the parseable log-entry reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/heap.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/process_log.h"
#include "runtime/process_status.h"
#include "script/area_system_log.h"
#include "script/class_test_util.h"

namespace {

// The hooks are process-wide, so each test ends by putting back empty ones; otherwise a later test
// could reach a window that is already destroyed.
class SystemLogTest : public SystemAreaFixture<SystemLogAreaDispatch> {
 protected:
  void TearDown() override {
    InstallDebugOutputHooks(DebugOutputHooks());
    SystemAreaFixture::TearDown();
  }
};

TEST_F(SystemLogTest, ReaderHandsOverCompleteEntriesWithTheirAttributes) {
  std::string path = host_tools::TempFilePath("entries");
  // Four entries: one with contents, one lacking an Id, one whose last line is empty, and one of
  // two lines. Mixed stands last because its unmatched double quote would hide any comma after it.
  const char text[] =
      "noise line\r\n"
      "<<\\Type=Call, Id=7, Note=\"a, b\", ResultCode=1F\r\nline one\r\nline two\r\nHRCounter=12/>>\r\n"
      "<<\\Type=Orphan\r\nno id here\r\nEnd=1/>>\r\n"
      "<<\\Type=Short, Id=8\r\n/>>\r\n"
      "<<\\Type=Two, Id=9\r\nHRCounter=5, Single='y', Mixed=\"x'/>>\r\n";
  ASSERT_TRUE(host_tools::WriteWholeFile(path, text, sizeof(text) - 1));
  std::vector<std::wstring> seen;
  Var first, last;
  bool read = ReadLogParseableEntries(path.c_str(), nullptr, [&](CVYNDispatchEx* entry) {
    // The holders are read after the reader has released the entries, so they must keep their own
    // references.
    Var holder = Var::Object(static_cast<IDispatchEx*>(entry));
    seen.push_back(Prop(holder, L"Id").AsText());
    if (seen.size() == 1) first = holder;
    last = holder;
    return true;
  });
  EXPECT_TRUE(read);
  ASSERT_EQ(3u, seen.size()) << "the entry without an Id is skipped";
  EXPECT_EQ(L"7", seen[0]);
  EXPECT_EQ(L"8", seen[1]);
  EXPECT_EQ(L"9", seen[2]);
  // Two lines: the second is the trailer, no contents; quotes of either kind enclose a value.
  EXPECT_EQ(5, Prop(last, L"HRCounter").AsInt());
  EXPECT_EQ(L"x", Prop(last, L"Mixed").AsText());
  EXPECT_EQ(L"y", Prop(last, L"Single").AsText());
  EXPECT_EQ(L"", Prop(last, L"Contents").AsText());
  EXPECT_EQ(L"a, b", Prop(first, L"Note").AsText());
  // 1F is read as hexadecimal and kept unsigned, which the type check on the next line confirms.
  EXPECT_EQ(0x1F, Prop(first, L"ResultCode").AsInt());
  EXPECT_EQ(VT_UI4, Prop(first, L"ResultCode").Type());
  EXPECT_EQ(12, Prop(first, L"HRCounter").AsInt());
  // The line break between the two lines has lost its '\r', and the header and trailer are not
  // part of the contents.
  EXPECT_EQ(L"line one\nline two", Prop(first, L"Contents").AsText());

  int calls = 0;
  ReadLogParseableEntries(path.c_str(), nullptr, [&](CVYNDispatchEx*) {
    ++calls;
    return false;
  });
  EXPECT_EQ(1, calls) << "a refusing visitor stops the reading";
  EXPECT_FALSE(ReadLogParseableEntries((path + ".none").c_str(), nullptr, nullptr));
  DeleteFileA(path.c_str());
}

TEST_F(SystemLogTest, PageLinesGoToTheLogFileAsWritten) {
  ProcessLog* log = GetProcessLog();
  ASSERT_TRUE(log);
  // The log belongs to the whole process, so a log opened elsewhere is left alone and the test is
  // skipped.
  if (IsValidHandle(log->file)) GTEST_SKIP() << "a log is already open";
  // A file that cannot be made leaves no log open: a later start opens one.
  std::vector<Var> failed = Raw(1053, {Var::Str(L"C:\\no<such>|name.log")}).Items();
  ASSERT_EQ(1u, failed.size());
  EXPECT_EQ(2, failed[0].AsInt());
  std::string path = host_tools::TempFilePath("pagelog");
  std::wstring wide(path.begin(), path.end());
  {
    // Gives the file old content, so the last checks can tell whether the start emptied it.
    FILE* older = fopen(path.c_str(), "wb");
    ASSERT_TRUE(older);
    fputs("an older run\r\n", older);
    fclose(older);
  }
  // Only a program running from its signed package may keep an older log.
  std::vector<Var> started = Raw(1053, {Var::Str(wide.c_str()), Var::Bool(false)}).Items();
  ASSERT_EQ(2u, started.size());
  EXPECT_EQ(0, started[0].AsInt());
  std::vector<Var> again = Raw(1053, {Var::Str(L"C:\\other.log")}).Items();
  ASSERT_EQ(2u, again.size());
  // The second start is refused with 105 and reports the path of the log already open, not the one
  // it asked for.
  EXPECT_EQ(105, again[0].AsInt());
  EXPECT_EQ(started[1].AsText(), again[1].AsText());

  EXPECT_EQ(0, Raw(1060, {Var::Str(L"100%d done %s")}).AsInt());
  EXPECT_EQ(0, Raw(1055, {Var::Str(L"appended")}).AsInt());
  // The "!" added after 5000 characters shows that the end of the line arrives too.
  const std::wstring longLine(5000, L'w');
  EXPECT_EQ(0, Raw(1060, {Var::Str((longLine + L"!").c_str())}).AsInt());
  LogFlushPending(log);
  std::string content;
  LogClose(log);
  ASSERT_TRUE(host_tools::ReadWholeFile(path, &content));
  EXPECT_NE(std::string::npos, content.find("[VYN] 100%d done %s")) << content;
  EXPECT_NE(std::string::npos, content.find("[VYN] appended")) << content;
  EXPECT_NE(std::string::npos, content.find("[VYN] " + std::string(5000, 'w') + "!")) << "a long line is not cut";
  // The start passed false for emptying the file, yet the old text is gone, because this run does
  // not meet the signed-package condition.
  EXPECT_EQ(std::string::npos, content.find("an older run")) << content;
  EXPECT_EQ(2, Raw(1054, {Var::Int(0)}).AsInt()) << "no open log";
  DeleteFileA(path.c_str());
  log->path[0] = '\0';  // the process log as the test found it
}

HWND g_debugWindow = nullptr;
// Starts at a value the test does not send, so finding 3 later proves that the sink ran.
DWORD g_sunkTestWord = 0xFFFFFFFF;
void KeepTestWord(DWORD word) { g_sunkTestWord = word; }
HWND DebugWindow() { return g_debugWindow; }

TEST_F(SystemLogTest, DebugLinesConsoleAndTestWord) {
  // A message-only window is not shown but can receive posted messages, which wait in this
  // thread's queue until the loop below takes them.
  g_debugWindow = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(g_debugWindow);
  DebugOutputHooks hooks;
  hooks.window = DebugWindow;
  // The show hook stays null, so the later call of 1047 checks that showing the window succeeds
  // without one.
  InstallDebugOutputHooks(hooks);
  EXPECT_EQ(0, Raw(1048, {Var::Int(2), Var::Int(3), Var::Str(L"hello")}).AsInt());
  EXPECT_EQ(0, Raw(1048, {Var::Int(0), Var::Int(0), Var::Str(L"#raw")}).AsInt());
  std::vector<std::string> lines;
  MSG message;
  while (PeekMessageA(&message, g_debugWindow, WM_USER, WM_USER, PM_REMOVE)) {
    char* text = reinterpret_cast<char*>(message.lParam);
    if (lines.empty()) {
      EXPECT_EQ(2u * 65536 + 3, message.wParam);
    }
    // The first take succeeds and the second is refused, so one receiver alone gets the text. From
    // then on the test owns it, copies it into the list and frees it.
    ASSERT_TRUE(TakePostedText(text));
    EXPECT_FALSE(TakePostedText(text)) << "taken once";
    lines.push_back(text);
    MemFree(text);
  }
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("[VYN] hello", lines[0]);
  EXPECT_EQ("#raw", lines[1]);
  DestroyWindow(g_debugWindow);

  EXPECT_EQ(0, Raw(1047, {}).AsInt());
  InstallTestWordSink(KeepTestWord);
  EXPECT_EQ(0, Raw(1050, {Var::Int(3)}).AsInt());
  EXPECT_EQ(3, GetScriptTestWord());
  EXPECT_EQ(3u, g_sunkTestWord) << "the monitors' word is the page's";
  // Zero is passed on to the sink like any other word.
  Raw(1050, {Var::Int(0)});
  EXPECT_EQ(0u, g_sunkTestWord);
  // TearDown resets just the debug hooks, so the sink has to be removed here.
  InstallTestWordSink(nullptr);
  Var out;
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, InvokeName(object_, L"VYNSetDebugMethod", DISPATCH_METHOD, {}, &out))
      << "named here, answered further down the chain";
  // VYNLog needs one argument; a call with none is turned away by its count before PageLine can
  // run.
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeNumber(object_, 1060, DISPATCH_METHOD, {}, &out));
}

}  // namespace
