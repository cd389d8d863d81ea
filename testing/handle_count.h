// The process's count of kernel handles, for the tests' resource-growth
// check and for stand-alone checks of the platform (testing/*.cpp programs
// built on their own): header-only, with nothing but the system's API.
#pragma once

#include <windows.h>

namespace vyncc_testing {

// The system's handle table, for systems whose GetProcessHandleCount answers
// nothing (Wine): the entries of this process in SystemHandleInformation.
// The buffer comes straight from the process heap so that counting does not
// change the count of live blocks.
inline long CountHandlesInSystemTable() {
  using QuerySystemInformation = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
  static QuerySystemInformation query = reinterpret_cast<QuerySystemInformation>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return -1;
  constexpr ULONG kSystemHandleInformation = 16;
  constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
  struct Entry {
    ULONG processId;
    BYTE objectType;
    BYTE flags;
    USHORT handle;
    void* object;
    ACCESS_MASK access;
  };
  static ULONG size = 1 << 16;
  static void* buffer = HeapAlloc(GetProcessHeap(), 0, size);
  for (int attempt = 0; attempt < 8 && buffer; ++attempt) {
    ULONG needed = 0;
    LONG status = query(kSystemHandleInformation, buffer, size, &needed);
    if (status == kInfoLengthMismatch) {
      HeapFree(GetProcessHeap(), 0, buffer);
      size = size * 2 > needed ? size * 2 : needed + 4096;
      buffer = HeapAlloc(GetProcessHeap(), 0, size);
      continue;
    }
    if (status < 0) return -1;
    ULONG entries = *static_cast<ULONG*>(buffer);
    const Entry* entry = reinterpret_cast<const Entry*>(static_cast<char*>(buffer) + sizeof(void*));
    DWORD self = GetCurrentProcessId();
    long count = 0;
    for (ULONG i = 0; i < entries; ++i) count += entry[i].processId == self ? 1 : 0;
    return count;
  }
  return -1;
}

inline long CountHandles() {
  DWORD handles = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &handles) && handles) return static_cast<long>(handles);
  return CountHandlesInSystemTable();
}

}  // namespace vyncc_testing
