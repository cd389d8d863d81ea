// Work run on a thread of its own that then ends, for tests of what a thread
// keeps for itself and gives back as it ends.
#pragma once

#include <windows.h>

#include "runtime/scoped_handle.h"

constexpr DWORD kThreadDidNotEnd = 0xFFFFFFFF;

// Runs work() (answering a DWORD) on a new thread and waits for the thread
// to end: the thread's exit code (work's answer, or what ExitThread gave),
// or kThreadDidNotEnd when it did not end within the limit. The calling
// thread's messages are not served meanwhile.
template <typename Work>
DWORD RunOnThreadThatEnds(Work work, DWORD limitMs = 10000) {
  struct Call {
    static DWORD WINAPI Run(void* context) { return (*static_cast<Work*>(context))(); }
  };
  ScopedHandle thread(CreateThread(nullptr, 0, &Call::Run, &work, 0, nullptr));
  if (!thread) return kThreadDidNotEnd;
  DWORD code = kThreadDidNotEnd;
  if (WaitForSingleObject(thread.get(), limitMs) != WAIT_OBJECT_0 || !GetExitCodeThread(thread.get(), &code)) {
    code = kThreadDidNotEnd;
  }
  return code;
}
