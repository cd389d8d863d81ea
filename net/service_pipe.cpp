/*
 * Opens local named pipes by path and writes texts to them as UTF-16. GetPipeHandle checks the
 * path before it opens anything, then tries again while the pipe is busy; the handle it answers is
 * the caller's to close. SendToPipe takes such a handle and counts a partial write as a failure.
 * Both log what went wrong before they answer null or 0.
 */
#include "net/service_pipe.h"

#include <cstring>

#include "net/ipc_message.h"
#include "runtime/heap.h"
#include "runtime/process_log.h"

namespace {
// Package file handles (records of the virtual file system) carry this tag.
constexpr char kPackageHandleTag[] = "+VYNCCVFSHANDLE";
constexpr char kPipePrefix[] = "\\\\.\\pipe\\";
}  // namespace

HANDLE GetPipeHandle(const std::string& given) {
  std::string path = given;
  if (path.size() >= 4 && _strnicmp(path.c_str(), "vyn:", 4) == 0) path.erase(0, 4);
  // Only local pipes: a script must not open files or devices through here.
  const size_t prefix = sizeof(kPipePrefix) - 1;
  // The prefix alone, 9 characters, names no pipe and is refused too.
  if (path.size() <= prefix || _strnicmp(path.c_str(), kPipePrefix, prefix) != 0 ||
      path.find("..", prefix) != std::string::npos) {
    LogPrintf("GetPipeHandle: \"%s\", Error: %d", path.c_str(), static_cast<int>(ERROR_BAD_PATHNAME));
    SetLastError(ERROR_BAD_PATHNAME);
    return nullptr;
  }
  for (int waits = 0;; ++waits) {
    HANDLE pipe = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) return pipe;
    DWORD error = GetLastError();
    if (error != ERROR_PIPE_BUSY) {
      LogPrintf("GetPipeHandle: \"%s\", Error: %lu", path.c_str(), error);
      return nullptr;
    }
    // Allows eleven attempts with ten waits between them. A wait that ends early reserves nothing,
    // as another client may take the free instance first, so the open is simply tried again.
    if (waits >= 10) {
      LogPrintf("GetPipeHandle: \"%s\", TimeOut: %lu", path.c_str(), error);
      return nullptr;
    }
    WaitNamedPipeA(path.c_str(), 100);
  }
}

int SendToPipe(HANDLE pipe, const std::string& text) {
  DWORD error = 0;
  if (!pipe || pipe == INVALID_HANDLE_VALUE || CheckRecordTag(kPackageHandleTag, pipe)) {
    error = ERROR_INVALID_HANDLE;
  } else {
    std::wstring wide = StringToWString(text);
    DWORD bytes = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
    DWORD written = 0;
    if (WriteFile(pipe, wide.data(), bytes, &written, nullptr) && written == bytes) return 1;
    error = GetLastError();
  }
  LogPrintf("SendToPipe: %08X, Error: %lu", static_cast<unsigned>(reinterpret_cast<uintptr_t>(pipe)), error);
  SetLastError(error);
  return 0;
}
