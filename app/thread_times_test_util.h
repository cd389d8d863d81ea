// Benchmark support: the processor time of another process's threads, each
// named by its start routine (the symbol of the program's own image that
// holds the start address, or the module of a system one) and the
// description the thread set, if any.
#pragma once

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "runtime/host_tool_test_util.h"
#include "runtime/scoped_handle.h"

namespace thread_times {

struct ThreadSample {
  DWORD id = 0;
  ULONGLONG cpu = 0;  // kernel and user time, in 100 ns units
  ULONG_PTR start = 0;
  std::string description;
};

// The threads of the process now, by Windows thread id.
inline std::map<DWORD, ThreadSample> Sample(DWORD processId) {
  using QueryThread = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  static const auto query =
      reinterpret_cast<QueryThread>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread"));
  using Describe = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  static const auto describe =
      reinterpret_cast<Describe>(GetProcAddress(GetModuleHandleA("kernelbase.dll"), "GetThreadDescription"));
  constexpr int kThreadQuerySetWin32StartAddress = 9;
  std::map<DWORD, ThreadSample> threads;
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) return threads;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID != processId) continue;
    ScopedHandle thread(OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID));
    if (!thread) continue;
    ThreadSample sample;
    sample.id = entry.th32ThreadID;
    FILETIME created, ended, kernel, user;
    if (GetThreadTimes(thread.get(), &created, &ended, &kernel, &user)) {
      sample.cpu = (ULARGE_INTEGER{{kernel.dwLowDateTime, kernel.dwHighDateTime}}.QuadPart +
                    ULARGE_INTEGER{{user.dwLowDateTime, user.dwHighDateTime}}.QuadPart);
    }
    if (query) query(thread.get(), kThreadQuerySetWin32StartAddress, &sample.start, sizeof(sample.start), nullptr);
    PWSTR text = nullptr;
    if (describe && SUCCEEDED(describe(thread.get(), &text)) && text) {
      char narrow[256] = {};
      WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, sizeof(narrow) - 1, nullptr, nullptr);
      sample.description = narrow;
      LocalFree(text);
    }
    threads[sample.id] = sample;
  }
  return threads;
}

// Names start addresses: the symbols of the program's image (read with the
// host's nm from the image file) and the modules of the process.
class StartNames {
 public:
  StartNames(HANDLE process, const std::string& imagePath) {
    HMODULE modules[512];
    DWORD needed = 0;
    if (EnumProcessModulesEx(process, modules, sizeof(modules), &needed, LIST_MODULES_ALL)) {
      for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 512; ++i) {
        MODULEINFO info = {};
        char name[MAX_PATH] = {};
        if (!GetModuleInformation(process, modules[i], &info, sizeof(info))) continue;
        GetModuleBaseNameA(process, modules[i], name, sizeof(name));
        modules_.push_back({reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll), info.SizeOfImage, name});
      }
    }
    std::string out;
    const std::string unixPath = host_tools::UnixPathOf(imagePath);
    if (unixPath.empty()) return;
    // (The shell's output is what its last command writes: one group.)
    host_tools::RunHostShell("{ x86_64-w64-mingw32-objdump -p '" + unixPath +
                                 "' | sed -n 's/^ImageBase[[:space:]]*/base /p'; x86_64-w64-mingw32-nm -C "
                                 "--defined-only '" + unixPath + "' | grep -E '^[0-9a-f]+ [tT] '; } 2>/dev/null",
                             &out);
    size_t at = 0;
    while (at < out.size()) {
      size_t end = out.find('\n', at);
      if (end == std::string::npos) end = out.size();
      const std::string line = out.substr(at, end - at);
      at = end + 1;
      if (line.compare(0, 5, "base ") == 0) {
        imageBase_ = std::strtoull(line.c_str() + 5, nullptr, 16);
        continue;
      }
      const size_t space = line.find(' ');
      if (space == std::string::npos || line.size() < space + 3) continue;
      symbols_.push_back({std::strtoull(line.c_str(), nullptr, 16), line.substr(space + 3)});
    }
    std::sort(symbols_.begin(), symbols_.end(),
              [](const Symbol& a, const Symbol& b) { return a.address < b.address; });
    image_ = imagePath.substr(imagePath.find_last_of("\\/") + 1);
  }

  std::string Name(ULONG_PTR start) const {
    for (const Module& module : modules_) {
      if (start < module.base || start >= module.base + module.size) continue;
      if (_stricmp(module.name.c_str(), image_.c_str()) == 0 && !symbols_.empty()) {
        const ULONGLONG address = start - module.base + imageBase_;
        auto after = std::upper_bound(symbols_.begin(), symbols_.end(), address,
                                      [](ULONGLONG a, const Symbol& s) { return a < s.address; });
        if (after != symbols_.begin()) return (after - 1)->name;
      }
      char offset[32];
      std::snprintf(offset, sizeof(offset), "+0x%llx", static_cast<unsigned long long>(start - module.base));
      return module.name + offset;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(start));
    return text;
  }

 private:
  struct Module {
    ULONG_PTR base;
    DWORD size;
    std::string name;
  };
  struct Symbol {
    ULONGLONG address;
    std::string name;
  };
  std::vector<Module> modules_;
  std::vector<Symbol> symbols_;
  ULONGLONG imageBase_ = 0;
  std::string image_;
};

// The processor time in seconds that Linux counts for the Wine process
// whose command line holds the marker (every thread, also those of Wine's
// own that have no Windows thread id); -1 when it is not found.
inline double HostProcessSeconds(const std::string& marker) {
  std::string quoted;
  for (char c : marker) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  std::string out;
  if (!host_tools::RunHostShell("{ for p in /proc/[0-9]*; do if tr '\\0' ' ' < $p/cmdline | grep -qF -- '" +
                                    quoted + "'; then awk '{print $14 + $15}' $p/stat; fi; done | sort -n | tail -1; "
                                    "getconf CLK_TCK; } 2>/dev/null",
                                &out)) {
    return -1;
  }
  const size_t line = out.find('\n');
  if (line == std::string::npos || line == 0) return -1;
  const double ticks = std::atof(out.c_str());
  const double perSecond = std::atof(out.c_str() + line + 1);
  return perSecond > 0 ? ticks / perSecond : -1;
}

// Prints each thread's processor time between the two samples (threads
// that ended between them are left out; those that began count from 0),
// the busiest first, and returns the total in milliseconds.
inline double PrintSpan(const char* title, const std::map<DWORD, ThreadSample>& before,
                        const std::map<DWORD, ThreadSample>& after, const StartNames& names, double seconds) {
  struct Row {
    double ms;
    const ThreadSample* thread;
  };
  std::vector<Row> rows;
  double total = 0;
  for (const auto& [id, thread] : after) {
    auto was = before.find(id);
    const ULONGLONG spent = thread.cpu - (was == before.end() ? 0 : std::min(was->second.cpu, thread.cpu));
    rows.push_back({spent / 10000.0, &thread});
    total += spent / 10000.0;
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.ms > b.ms; });
  std::printf("%s: %.0f ms of processor time in %.1f s (%.2f%% of one core), %zu threads\n", title, total, seconds,
              total / (seconds * 10.0), rows.size());
  for (const Row& row : rows) {
    std::printf("  thread %5lu %8.1f ms %6.3f%%  %s%s%s\n", static_cast<unsigned long>(row.thread->id), row.ms,
                row.ms / (seconds * 10.0), names.Name(row.thread->start).c_str(),
                row.thread->description.empty() ? "" : "  \"",
                row.thread->description.empty() ? "" : (row.thread->description + "\"").c_str());
  }
  return total;
}

}  // namespace thread_times
