// The process's count of kernel handles, for the tests' resource-growth
// check and for stand-alone checks of the platform (testing/*.cpp programs
// built on their own): header-only, with nothing but the system's API.
#pragma once

#include <windows.h>

namespace vyncc_testing {

// For systems whose GetProcessHandleCount answers nothing (Wine): the
// process's own handle table, probed slot by slot. Handles are numbered in
// steps of four from the lowest free slot, so the table ends where a long
// run of slots holds nothing. Asking the system for its whole table
// (SystemHandleInformation) instead reads every process's handles inside
// Wine's server, which crashed the server when many test programs started
// and ended beside it; a probe touches this process's table alone.
inline long CountHandlesInOwnTable() {
  constexpr ULONG_PTR kStep = 4;
  constexpr ULONG_PTR kEmptyRunAtTheEnd = 1024;
  long count = 0;
  ULONG_PTR empty = 0;
  for (ULONG_PTR value = kStep; empty < kEmptyRunAtTheEnd; value += kStep) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++count;
      empty = 0;
    } else {
      ++empty;
    }
  }
  return count;
}

inline long CountHandles() {
  DWORD handles = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &handles) && handles) return static_cast<long>(handles);
  return CountHandlesInOwnTable();
}

}  // namespace vyncc_testing
