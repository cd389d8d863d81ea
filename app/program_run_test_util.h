// Test support: starts the built program (VYNCC.exe) as a process of its
// own, finds its windows and reads its log.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "package/package.h"
#include "package/package_format.h"
#include "package/package_test_util.h"
#include "runtime/heap.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/scoped_handle.h"
#include "runtime/window_search.h"
#include "testing/test_paths.h"

namespace program_run {

inline std::string ProgramPath() { return vyncc_testing::ProgramPath(); }
inline std::string SamplePackagePath() { return vyncc_testing::SamplePackagePath(); }

using package_test::ScratchFolder;

// A package image of the entries, made with the flags; with VYNPKG_ENCRYPT
// among them it is enciphered under the password, or under the process
// package password in force when the password is empty.
inline std::string PackageImage(const std::vector<std::pair<std::string, std::string>>& entries,
                                uint32_t flags = VYNPKG_COMPRESS, const char* password = "") {
  VYNPACKAGE* package = VYNPackageCreate(flags, nullptr, VYNPKG_TYPE_MULTIPLE, password);
  if (!package) return {};
  for (const auto& entry : entries) {
    VYNPackageAddData(package, entry.first.c_str(), VYNPKG_CONTENT_TYPE_FILE, entry.second.data(),
                      static_cast<DWORD>(entry.second.size()));
  }
  uint8_t* image = nullptr;
  DWORD size = 0;
  std::string bytes;
  if (VYNPackageBuildImage(package, &image, &size)) bytes.assign(reinterpret_cast<char*>(image), size);
  MemFree(image);
  VYNPackageDelete(package);
  return bytes;
}

// The names of the files in a folder.
inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = data.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
  return package_test::WriteFileBytes(path, bytes);
}

// Reads a file that another process may be writing (shared for writing).
inline std::string ReadBytes(const std::string& path) {
  std::string content;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return content;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) content.append(buffer, n);
  fclose(f);
  return content;
}

// One run of the program.
class Program {
 public:
  Program() = default;
  ~Program() {
    if (process_.hProcess) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
      CloseOwnedHandle(process_.hProcess);
      CloseOwnedHandle(process_.hThread);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Starts the program (or another copy of it) with the arguments, in the
  // current folder given (or the test's own). A refused start fails with the
  // system's error code, the time it took and the command line: a start the
  // system refuses now and then can be told apart from one the test got
  // wrong.
  ::testing::AssertionResult Start(const std::string& arguments, const std::string& program = ProgramPath(),
                                   const std::string& currentFolder = std::string()) {
    std::string line = "\"" + program + "\" " + arguments;
    const std::string shown = line;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startTick_ = GetTickCount();
    if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                       currentFolder.empty() ? nullptr : currentFolder.c_str(), &startup, &process_)) {
      return ::testing::AssertionSuccess();
    }
    const DWORD error = GetLastError();
    process_ = {};
    return ::testing::AssertionFailure() << "CreateProcess failed with error " << error << " after "
                                         << GetTickCount() - startTick_ << " ms: " << shown;
  }
  DWORD Id() const { return process_.dwProcessId; }
  HANDLE Handle() const { return process_.hProcess; }
  // Ends the process at once, as the system ends a program whose session
  // has ended, and waits for its end.
  void Terminate() {
    if (!process_.hProcess) return;
    TerminateProcess(process_.hProcess, 99);
    WaitForSingleObject(process_.hProcess, 10000);
  }
  DWORD StartTick() const { return startTick_; }
  // True when the process ended within the time; its exit code then.
  bool WaitForExit(DWORD timeoutMs, DWORD* exitCode) {
    if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
    GetExitCodeProcess(process_.hProcess, exitCode);
    return true;
  }
  // A top-level window of the process with the class and the title (null:
  // any), polled until the time has passed.
  HWND WaitForWindow(const char* className, DWORD timeoutMs, bool visible = false, const char* title = nullptr) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20)) {
      Search search{process_.dwProcessId, className, title, visible, nullptr};
      EnumWindows(FindProc, reinterpret_cast<LPARAM>(&search));
      if (search.found) return search.found;
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
  }

 private:
  struct Search {
    DWORD processId;
    const char* className;
    const char* title;
    bool visible;
    HWND found;
  };
  static BOOL CALLBACK FindProc(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId) return TRUE;
    if (search->visible && !IsWindowVisible(window)) return TRUE;
    char name[128] = {};
    GetClassNameA(window, name, sizeof(name));
    if (search->className && strcmp(name, search->className) != 0) return TRUE;
    if (search->title) {
      char title[256] = {};
      GetWindowTextA(window, title, sizeof(title));
      if (strcmp(title, search->title) != 0) return TRUE;
    }
    search->found = window;
    return FALSE;
  }

  PROCESS_INFORMATION process_ = {};
  DWORD startTick_ = 0;
};

// How long a start of the program may take until its page has run: a bound
// for a hang (a start with a page that opens windows took over 30 s on a
// loaded 2-core machine).
constexpr DWORD kStartTimeoutMs = 60000;

inline std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// A path as a JScript string literal.
inline std::string Literal(const std::string& path) {
  std::string out = "'";
  for (char c : path) out += (c == '\\') ? std::string("\\\\") : std::string(1, c);
  return out + "'";
}

// A loader page main.htm (with its definitions, application name `name`)
// whose inline script is `script` (window.external is `x`).
inline void WriteLoader(const ScratchFolder& folder, const std::string& name, const std::string& script) {
  WriteBytes(folder / "main.def", "application\r\n\tname: " + name + "\r\n\tid: 11\r\n");
  WriteBytes(folder / "main.htm", "<html><head><title>" + name +
                                      "</title></head><body>\r\n"
                                      "<script type=\"text/javascript\">\r\n"
                                      "var x = window.external;\r\n" +
                                      script + "\r\n</script></body></html>\r\n");
}

// Closes the program's container window (the one with the title, when given)
// and expects exit code 0.
inline void CloseAndExpectZero(Program* program, const char* title = nullptr) {
  HWND window = program->WaitForWindow("VYNCC Window", kStartTimeoutMs, false, title);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program->WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

// The texts of a dialog's static controls, joined.
inline std::string DialogText(HWND dialog) {
  std::string all;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char text[2048] = {};
    GetWindowTextA(child, text, sizeof(text));
    all += text;
    all += "\n";
  }
  return all;
}

// A dialog box of the program (an error box), polled for until the time
// has passed, or null; its text once it holds `wanted` ("": any text) or
// 5 s more have passed (the texts appear a moment after the box itself).
inline HWND WaitForDialog(Program* program, DWORD timeoutMs, std::string* text, const char* wanted = "") {
  HWND box = program->WaitForWindow("#32770", timeoutMs);
  if (!box) return nullptr;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(20)) {
    *text = DialogText(box);
    if (*wanted ? text->find(wanted) != std::string::npos : text->find_first_not_of('\n') != std::string::npos) break;
  }
  return box;
}

// Runs the program on the page main.htm of the folder (a path), logging to
// run.log in the folder, until it ends (expected within timeoutMs, with exit
// code 0): the log's text. A program that has not ended by then is named
// with the error box it shows, whose OK ends it.
inline std::string RunPageToEnd(const std::string& folder, DWORD timeoutMs) {
  const std::string log = folder + "\\run.log";
  Program program;
  EXPECT_TRUE(program.Start("log(" + log + ") " + Quoted(folder + "\\main.htm")));
  DWORD code = 0xFFFFFFFF;
  if (!program.WaitForExit(timeoutMs, &code)) {
    std::string text;
    if (HWND box = WaitForDialog(&program, 100, &text)) {
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      program.WaitForExit(10000, &code);
      ADD_FAILURE() << "the program did not end within " << timeoutMs << " ms: it showed this error box\n" << text
                    << "its log:\n" << ReadBytes(log);
    } else {
      ADD_FAILURE() << "the program did not end within " << timeoutMs << " ms and shows no error box; its log:\n"
                    << ReadBytes(log);
    }
  }
  EXPECT_EQ(0u, code) << std::hex << "0x" << code << "; its log:\n" << ReadBytes(log);
  return ReadBytes(log);
}

inline std::string RunPageToEnd(const ScratchFolder& folder, DWORD timeoutMs) {
  return RunPageToEnd(folder.Path(), timeoutMs);
}

// A process's committed address space by kind, in megabytes (read region by region: Wine answers no
// private figure of its own).
struct CommittedMemory {
  double privateMB = 0;
  double imageMB = 0;
  double mappedMB = 0;
};
inline CommittedMemory CommittedMemoryOf(HANDLE process) {
  SIZE_T priv = 0, image = 0, mapped = 0;
  MEMORY_BASIC_INFORMATION info;
  for (char* at = nullptr; VirtualQueryEx(process, at, &info, sizeof(info)) == sizeof(info);
       at = static_cast<char*>(info.BaseAddress) + info.RegionSize) {
    if (info.State == MEM_COMMIT) {
      if (info.Type == MEM_IMAGE) {
        image += info.RegionSize;
      } else if (info.Type == MEM_MAPPED) {
        mapped += info.RegionSize;
      } else {
        priv += info.RegionSize;
      }
    }
    if (info.RegionSize == 0) break;
  }
  CommittedMemory memory;
  memory.privateMB = priv / 1048576.0;
  memory.imageMB = image / 1048576.0;
  memory.mappedMB = mapped / 1048576.0;
  return memory;
}

// Polls a file until it holds the text or the time has passed.
inline bool WaitForText(const std::string& path, const std::string& text, DWORD timeoutMs) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20)) {
    if (ReadBytes(path).find(text) != std::string::npos) return true;
  }
  return false;
}

// As WaitForText, for a page whose script errors are expected and not heard
// by the application's page: each error box 0017 the program shows meanwhile
// (the error reported to the user) is answered OK, which lets the page go on.
// The number of boxes answered goes to *answered when given.
inline bool WaitForTextAnsweringScriptErrorBoxes(Program* program, const std::string& path, const std::string& text,
                                                 DWORD timeoutMs, int* answered = nullptr) {
  int boxes = 0;
  bool found = false;
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20)) {
    if (ReadBytes(path).find(text) != std::string::npos) {
      found = true;
      break;
    }
    if (HWND box = program->WaitForWindow("#32770", 1, true)) {
      if (DialogText(box).find("VYNCC.0017") != std::string::npos) {
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        ++boxes;
        // The box goes before the next one can be told from it.
        for (DWORD gone = GetTickCount(); IsWindow(box) && GetTickCount() - gone < 5000;) Sleep(10);
      }
    }
  }
  if (answered) *answered = boxes;
  return found;
}

// Starts the program on the page main.htm of the folder (a path), logging to
// run.log in the folder, and waits until the log holds the text and the
// page's window is shown: its container window and its view (the page's
// window of the browser control), or false with the failure recorded.
inline bool StartPageAndWaitForView(Program* program, const std::string& folder, const std::string& text,
                                    HWND* window, HWND* view) {
  const std::string log = folder + "\\run.log";
  *window = *view = nullptr;
  if (!program->Start("log(" + log + ") " + Quoted(folder + "\\main.htm"))) {
    ADD_FAILURE() << "the program did not start";
    return false;
  }
  if (!WaitForText(log, text, kStartTimeoutMs)) {
    ADD_FAILURE() << "the log never held " << text << ":\n" << ReadBytes(log);
    return false;
  }
  *window = program->WaitForWindow("VYNCC Window", kStartTimeoutMs, true);
  if (*window) *view = FindDescendantWindowByClass(*window, "Internet Explorer_Server");
  if (!*window || !*view) ADD_FAILURE() << "no window or view of the page";
  return *window && *view;
}

// The lines a page wrote to the log with the mark "[PAGE] " (the mark left
// out), in order.
inline std::vector<std::string> PageLines(const std::string& log) {
  std::vector<std::string> lines;
  const std::string mark = "[PAGE] ";
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    size_t end = log.find_first_of("\r\n", at);
    lines.push_back(log.substr(at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size()));
  }
  return lines;
}

// The status lines ("SIP/2.0 200 OK") of the answers the program's log
// shows it received to requests of the method (told by their CSeq), in
// order. Each message record of the log ends with its Thread= line.
inline std::vector<std::string> AnswersInLog(const std::string& log, const std::string& method) {
  std::vector<std::string> answers;
  const std::string mark = "< SIP/2.0 ";
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    const size_t recordEnd = log.find("Thread=\"", at);
    const std::string record = log.substr(at + 2, recordEnd == std::string::npos ? std::string::npos : recordEnd - at - 2);
    const size_t cseq = record.find("CSeq:");
    if (cseq == std::string::npos) continue;
    std::string value = record.substr(cseq + 5, record.find_first_of("\r\n", cseq) - cseq - 5);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    const size_t word = value.find_last_of(" \t");
    if (word == std::string::npos || value.substr(word + 1) != method) continue;
    answers.push_back(record.substr(0, record.find_first_of("\r\n")));
  }
  return answers;
}

// Brings the window forward until the screen shows the colour at the
// centre of its client area, or the time has passed.
inline bool WaitForCentreColour(HWND window, COLORREF colour, DWORD timeoutMs) {
  RECT area = {};
  GetClientRect(window, &area);
  POINT centre = {(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  ClientToScreen(window, &centre);
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(50)) {
    SetForegroundWindow(window);
    ScopedWindowDC screen(nullptr);
    if (GetPixel(screen.get(), centre.x, centre.y) == colour) return true;
  }
  return false;
}

// A 24-bit picture of the screen.
struct Screenshot {
  int width = 0, height = 0;
  std::string pixels;  // RGB rows
  ::testing::AssertionResult Take() {
    const std::string file = host_tools::TempFilePath("screen") + ".ppm";
    std::string out;
    if (!host_tools::RunHostShell("import -window root -depth 8 'ppm:" + host_tools::UnixPathOf(file) + "' 2>&1", &out)) {
      return ::testing::AssertionFailure() << "import did not run";
    }
    const std::string bytes = ReadBytes(file);
    DeleteFileA(file.c_str());
    int max = 0, used = 0;
    if (sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &max, &used) != 3 || max != 255) {
      return ::testing::AssertionFailure() << "no picture (" << bytes.size() << " bytes): " << out;
    }
    pixels = bytes.substr(static_cast<size_t>(used) + 1);
    if (pixels.size() < static_cast<size_t>(width) * height * 3) {
      return ::testing::AssertionFailure() << "a short picture: " << pixels.size() << " bytes";
    }
    return ::testing::AssertionSuccess();
  }
  COLORREF At(POINT p) const {
    if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height) return CLR_INVALID;
    const size_t at = (static_cast<size_t>(p.y) * width + p.x) * 3;
    return RGB(static_cast<unsigned char>(pixels[at]), static_cast<unsigned char>(pixels[at + 1]),
               static_cast<unsigned char>(pixels[at + 2]));
  }
};

inline std::string Hex(COLORREF c) {
  char text[16];
  snprintf(text, sizeof(text), "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// The screen shows the colour at the point, within 6 steps a channel.
inline ::testing::AssertionResult ColourAt(const Screenshot& screen, POINT p, COLORREF wanted, const char* what) {
  const COLORREF seen = screen.At(p);
  if (seen != CLR_INVALID && abs(GetRValue(seen) - GetRValue(wanted)) <= 6 &&
      abs(GetGValue(seen) - GetGValue(wanted)) <= 6 && abs(GetBValue(seen) - GetBValue(wanted)) <= 6) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << what << " at " << p.x << "," << p.y << ": " << Hex(seen) << " instead of "
                                       << Hex(wanted);
}

// Waits until the window has kept its place for two seconds, then a moment
// more for its paint.
inline void WaitUntilSettled(HWND window) {
  RECT before = {}, now = {};
  GetWindowRect(window, &before);
  for (DWORD start = GetTickCount(); GetTickCount() - start < 2000; Sleep(100)) {
    GetWindowRect(window, &now);
    if (!EqualRect(&before, &now)) before = now;
  }
  Sleep(300);
}

// Runs xdotool commands on the display; false when the host did not run them.
inline bool Xdo(const std::string& commands) {
  std::string output;
  const bool ran = host_tools::RunHostShell("xdotool " + commands + " 2>&1", &output);
  if (!output.empty()) printf("xdotool: %s\n", output.c_str());
  return ran;
}

}  // namespace program_run
