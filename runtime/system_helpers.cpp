/*
 * Wraps small system services and keeps three pieces of process-wide state: a test version record,
 * two library lookups made once, and the application id. The version questions go through
 * ReadVersion, which prefers the test record, and a failed read answers false. The application id
 * is guarded by a lock and formatted on first use from numbers that must be set before. Functions
 * that exist only on some systems, or in a library loaded on demand, are looked up at run time,
 * and their absence is an ordinary result.
 */
#include "runtime/system_helpers.h"

#include <iphlpapi.h>
#include <ole2.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/heap.h"
#include "runtime/text.h"

namespace {

// A version set by a test, read in place of the system's while set.
OSVERSIONINFOA g_testVersion = {};
volatile LONG g_testVersionSet = 0;

bool ReadVersion(OSVERSIONINFOA* version) {
  if (g_testVersionSet) {
    *version = g_testVersion;
    return true;
  }
  *version = {};
  // GetVersionExA fails unless the size is filled in first.
  version->dwOSVersionInfoSize = sizeof(*version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  return GetVersionExA(version) != 0;
#pragma GCC diagnostic pop
}

bool CurrentVersionIs(DWORD major, DWORD minor) {
  OSVERSIONINFOA version;
  return ReadVersion(&version) && IsVersionExactly(version, major, minor);
}

// Carries *hash on from call to call, so two texts hash like their concatenation; null adds
// nothing. Bytes are sign-extended before the unsigned sum: 0xE9 adds -23, not 233.
void HashText(uint32_t* hash, const char* text) {
  for (const char* p = text; p && *p; ++p) {
    *hash = (*hash + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)))) *
                31u +
            1u;
  }
}

struct ApplicationId {
  SRWLOCK lock = SRWLOCK_INIT;
  // The first, third and fourth groups of the text; the second group is a fixed 0.
  WORD numbers[3] = {};
  // Empty means not formatted yet. The finished text takes 25 characters and a terminator.
  char text[32] = {};
};
ApplicationId g_applicationId;

}  // namespace

bool IsVersionExactly(const OSVERSIONINFOA& version, DWORD major, DWORD minor) {
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion == major &&
         version.dwMinorVersion == minor;
}

bool IsVersionVistaOrLater(const OSVERSIONINFOA& version) {
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion > 5;
}

void SetSystemVersionForTests(const OSVERSIONINFOA* version) {
  // The flag goes down before the record is overwritten and up after the copy, so a read that
  // begins in between asks the system.
  InterlockedExchange(&g_testVersionSet, 0);
  if (!version) return;
  g_testVersion = *version;
  InterlockedExchange(&g_testVersionSet, 1);
}

bool IsWindowsXP() { return CurrentVersionIs(5, 1); }
bool IsWindowsVista() { return CurrentVersionIs(6, 0); }
bool IsWindows7() { return CurrentVersionIs(6, 1); }
bool IsWindows8() { return CurrentVersionIs(6, 2); }

bool IsWindowsVistaOrLater() {
  OSVERSIONINFOA version;
  return ReadVersion(&version) && IsVersionVistaOrLater(version);
}

bool IsWindowsNT() {
  OSVERSIONINFOA version;
  return ReadVersion(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

int GetDefaultSystemFontSize() { return IsWindowsXP() ? 11 : 12; }

uint32_t RandomSeedOf(DWORD tick, DWORD processId, const char* text) {
  char tickText[16];
  // A 32-bit tick has at most 10 digits, so it fits with its terminator.
  std::snprintf(tickText, sizeof(tickText), "%lu", static_cast<unsigned long>(tick));
  uint32_t hash = 0;
  HashText(&hash, tickText);
  HashText(&hash, text);
  return static_cast<uint32_t>(processId) + hash * 31u + 1u;
}

uint32_t GenerateRandomValue(const char* text) {
  uint32_t seed = RandomSeedOf(GetTickCount(), GetCurrentProcessId(), text);
  srand(seed);
  if ((seed >> 16) == 0) return seed;
  uint32_t value = seed;
  // The bound is taken from the newest value in each round, so the number of rounds is not known
  // beforehand: a small product ends the loop early, a large one prolongs it.
  for (uint32_t count = 0; count < (value >> 16); ++count) {
    value = static_cast<uint32_t>(rand()) * static_cast<uint32_t>(rand());
  }
  return value;
}

LONG write_registry(const char* text, HKEY key, const char* valueName) {
  if (!text) text = "";
  return RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(strlen(text)));
}

// Nothing is remembered here despite the name: each call reaches OleInitialize, which answers
// S_FALSE on a thread that is already initialized.
HRESULT OleInitializeOnce() { return OleInitialize(nullptr); }

void NameCurrentThread(const wchar_t* name) {
  using Describe = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  // Looked up at run time, once per process, so that the program still starts on systems without
  // the function.
  static const Describe describe = [] {
    HMODULE kernel = GetModuleHandleA("kernelbase.dll");
    if (!kernel) kernel = GetModuleHandleA("kernel32.dll");
    return kernel ? reinterpret_cast<Describe>(GetProcAddress(kernel, "SetThreadDescription")) : nullptr;
  }();
  if (describe) describe(GetCurrentThread(), name);
}

bool IsSocketDisconnectError(int error) {
  return error == 10038 || (error >= 10050 && error <= 10054) || error == 10057 ||
         error == 10101;
}

bool GetFirstAdapterAddress(char* text) {
  using GetAdaptersInfoFunction = DWORD(WINAPI*)(PIP_ADAPTER_INFO, PULONG);
  // Loaded once and kept for the life of the process; a failed load is not tried again.
  static HMODULE module = LoadLibraryA("iphlpapi.dll");
  auto getAdaptersInfo = module ? reinterpret_cast<GetAdaptersInfoFunction>(
                                      reinterpret_cast<void*>(GetProcAddress(module, "GetAdaptersInfo")))
                                : nullptr;
  if (!getAdaptersInfo || !text) return false;
  ULONG size = sizeof(IP_ADAPTER_INFO);
  IP_ADAPTER_INFO* adapters = static_cast<IP_ADAPTER_INFO*>(MemAlloc(size));
  DWORD result = getAdaptersInfo(adapters, &size);
  // The first try has room for one adapter. On overflow the call has put the needed byte count
  // into size, which sets the second block; if that call fails too, the text stays untouched.
  if (result == ERROR_BUFFER_OVERFLOW) {
    MemFree(adapters);
    adapters = static_cast<IP_ADAPTER_INFO*>(MemAlloc(size));
    result = getAdaptersInfo(adapters, &size);
  }
  bool ok = result == ERROR_SUCCESS;
  if (ok) {
    const BYTE* a = adapters->Address;
    std::snprintf(text, 17, "%02X%02X%02X%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3], a[4],
                  a[5], a[6], a[7]);
  }
  MemFree(adapters);
  return ok;
}

void SetApplicationIdNumbers(WORD first, WORD third, WORD fourth) {
  AcquireSRWLockExclusive(&g_applicationId.lock);
  g_applicationId.numbers[0] = first;
  g_applicationId.numbers[1] = third;
  g_applicationId.numbers[2] = fourth;
  // Emptying the text makes the next FormatApplicationIdText build it from the new numbers.
  g_applicationId.text[0] = 0;
  ReleaseSRWLockExclusive(&g_applicationId.lock);
}

const char* FormatApplicationIdText() {
  AcquireSRWLockExclusive(&g_applicationId.lock);
  if (!g_applicationId.text[0]) {
    std::snprintf(g_applicationId.text, sizeof(g_applicationId.text), ".VYN{%04X.%04X.%04X.%04X}",
                  g_applicationId.numbers[0], 0u, g_applicationId.numbers[1],
                  g_applicationId.numbers[2]);
  }
  ReleaseSRWLockExclusive(&g_applicationId.lock);
  // Callers get the shared buffer itself and read it without the lock, so the numbers must not be
  // set again while the text is in use.
  return g_applicationId.text;
}

// The block must belong to the process heap. The answer is the allocated size, including spare
// bytes added by MemAlloc, not the length of a text in it.
SIZE_T HeapBlockSize(const void* block) {
  return block ? HeapSize(GetProcessHeap(), 0, block) : 0;
}
