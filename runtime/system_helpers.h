// System helpers: Windows version tests, the seed of the pseudo-random
// generator, small registry and OLE wrappers, socket error classes, the first
// adapter's hardware address and the application id text. Time texts are in
// time_text.h, the usage counters of script handles in handle_counters.h.
//
// Every function may be called from any thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// --- Windows version ---------------------------------------------------------

// Platform NT and exactly version 5.1, 6.0, 6.1, 6.2 (as GetVersionEx
// reports it to this program).
bool IsWindowsXP();
bool IsWindowsVista();
bool IsWindows7();
bool IsWindows8();
// Platform NT and major version above 5.
bool IsWindowsVistaOrLater();
inline bool IsNT6OrLater() { return IsWindowsVistaOrLater(); }
bool IsWindowsNT();
// The same rules on a given version record (pure, for tests).
bool IsVersionExactly(const OSVERSIONINFOA& version, DWORD major, DWORD minor);
bool IsVersionVistaOrLater(const OSVERSIONINFOA& version);
// Tests only: the version the tests above answer from then on (a copy is
// kept); null gives back the system's own.
void SetSystemVersionForTests(const OSVERSIONINFOA* version);
// 11 on Windows XP, else 12.
int GetDefaultSystemFontSize();

// --- Seeds and small wrappers ------------------------------------------------

// The seed rule: h = 0; for every (signed) character of the decimal text of
// tick and then of text: h = (h + c) * 31 + 1 (32-bit wrap-around); seed =
// processId + h * 31 + 1.
uint32_t RandomSeedOf(DWORD tick, DWORD processId, const char* text);
// Seeds rand() with RandomSeedOf(GetTickCount(), the process id, text). A
// seed whose upper 16 bits are 0 is returned; otherwise value = rand() *
// rand() is repeated while the repetition count stays below value >> 16, and
// the last value is returned.
uint32_t GenerateRandomValue(const char* text);
// RegSetValueExA as REG_SZ of the text (length without its terminator).
LONG write_registry(const char* text, HKEY key, const char* valueName);
// OleInitialize(null) and its result.
HRESULT OleInitializeOnce();
// WinSock errors that mean the connection is gone: 10038, 10050 to 10054,
// 10057 and 10101.
bool IsSocketDisconnectError(int error);

// Names the calling thread for debuggers and the processor-time benchmark
// (SetThreadDescription where the system has it; nothing otherwise).
void NameCurrentThread(const wchar_t* name);
// The first 8 hardware address bytes of the first network adapter as 16
// upper-case hexadecimal digits into text (room for 17 bytes); bytes past a
// shorter address are 0. False (text untouched) when the adapters cannot be
// read.
bool GetFirstAdapterAddress(char* text);
// The numbers that name the application in the browser's registry keys,
// settled with the loader. Set once at start-up, before the text is made.
void SetApplicationIdNumbers(WORD first, WORD third, WORD fourth);
// ".VYN{%04X.%04X.%04X.%04X}" of the three numbers with 0 as the second one;
// made once per process and kept.
const char* FormatApplicationIdText();
// HeapSize of a process-heap block (0 for null).
SIZE_T HeapBlockSize(const void* block);
// 0 when x * 1000 truncates to 0 (|x| < 0.001), else -1 or 1 by the sign
// of x.
inline int SignOfSmallFloat(double x) {
  if (static_cast<long long>(x * 1000) == 0) return 0;
  return x < 0 ? -1 : 1;
}
inline LONG InterlockedIncrementOf(volatile LONG* address) { return InterlockedIncrement(address); }
inline LONG InterlockedDecrementOf(volatile LONG* address) { return InterlockedDecrement(address); }
