// Test support: runs a program of the Linux host from a test that runs under
// Wine, so that results can be compared with the real tools (md5sum, base64).
//
// Wine starts a Linux executable named by its Z: path, but neither its exit
// nor its standard output reaches the Windows side; the command therefore
// runs under /bin/sh, writes its output to a file and then a marker file,
// which the test waits for.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "testing/resource_growth.h"

namespace host_tools {

// The Linux path of a Windows path; "" when not running under Wine.
inline std::string UnixPathOf(const std::string& windowsPath) {
  using UnixNameFunction = char*(CDECL*)(LPCWSTR);
  auto toUnix = reinterpret_cast<UnixNameFunction>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"));
  if (!toUnix) return {};
  std::wstring wide(windowsPath.begin(), windowsPath.end());
  char* unixName = toUnix(wide.c_str());
  if (!unixName) return {};
  std::string result(unixName);
  HeapFree(GetProcessHeap(), 0, unixName);
  return result;
}

// A fresh Windows path in the temporary folder.
inline std::string TempFilePath(const char* stem) {
  static LONG serial = 0;
  // Wine reuses process ids: the counter of the first call in this process keeps a name apart from
  // one an earlier test program of the same id left behind.
  static const unsigned long long startCount = [] {
    LARGE_INTEGER count = {};
    QueryPerformanceCounter(&count);
    return static_cast<unsigned long long>(count.QuadPart);
  }();
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  char name[MAX_PATH + 96];
  std::snprintf(name, sizeof(name), "%s%s_%lu_%llx_%ld.tmp", folder, stem, GetCurrentProcessId(),
                startCount, InterlockedIncrement(&serial));
  return name;
}

inline bool ReadWholeFile(const std::string& path, std::string* content) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  content->clear();
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) content->append(buffer, n);
  std::fclose(f);
  return true;
}

inline bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Runs a shell command line on the host and waits for it to end; its
// standard output goes to *output. False when the host cannot run it (not under Wine, no /bin/sh)
// or it did not finish within a minute.
inline bool RunHostShell(const std::string& command, std::string* output) {
  std::string outPath = TempFilePath("host_out");
  std::string donePath = outPath + ".done";
  std::string unixOut = UnixPathOf(outPath);
  std::string unixDone = UnixPathOf(donePath);
  if (unixOut.empty() || unixDone.empty()) return false;
  // Wine reuses process ids: a process of the same id that was stopped
  // before its shell ended may have left files of these names.
  DeleteFileA(outPath.c_str());
  DeleteFileA(donePath.c_str());
  std::string line = "/bin/sh -c \"" + command + " > '" + unixOut + "'; echo done > '" +
                     unixDone + "'\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA("Z:\\bin\\sh", &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  // The handles are deliberately not closed: for a Unix program Wine leaves
  // them unset, and closing such a value would close whatever handle of this
  // process happens to carry it (a server's listening socket, for one).
  // Wine keeps one handle of its own for every Linux program it starts.
  AllowResourceGrowth("Wine keeps a handle for each Linux program it starts");
  bool done = false;
  for (int i = 0; i < 6000 && !done; i++) {
    std::string marker;
    done = ReadWholeFile(donePath, &marker) && marker.find("done") != std::string::npos;
    if (!done) Sleep(10);
  }
  bool ok = done && ReadWholeFile(outPath, output);
  DeleteFileA(outPath.c_str());
  DeleteFileA(donePath.c_str());
  return ok;
}

}  // namespace host_tools
