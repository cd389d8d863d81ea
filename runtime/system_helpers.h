// System, time and handle helpers: Windows version tests, the seed of the
// pseudo-random generator, small registry and OLE wrappers, socket error
// classes, the first adapter's hardware address, the application id text,
// time conversions and texts, and the usage counters of script handles.
//
// Every function may be called from any thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "runtime/records.h"
#include "runtime/shared_pointer.h"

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
inline LONG InterlockedIncrementOf(volatile LONG* address) { return InterlockedIncrement(address); }
inline LONG InterlockedDecrementOf(volatile LONG* address) { return InterlockedDecrement(address); }

// --- Times and durations ----------------------------------------------------

// Room for DurationText's longest text.
constexpr size_t kDurationTextBytes = 32;
// "%02d hr %02d min %02d seg" with only the non-zero parts; writes "" for 0
// seconds. text has room for kDurationTextBytes. True when the text is not
// empty.
bool DurationText(uint32_t seconds, char* text);
// |a - b| in milliseconds (through FILETIMEs).
double SystemTimeDiffMs(const SYSTEMTIME& a, const SYSTEMTIME& b);
// The file time becomes local (in place), then is converted to *systemTime.
BOOL FileTimeToLocalSystemTime(FILETIME* fileTime, SYSTEMTIME* systemTime);
// The file time becomes local in place; returns it, or null on failure.
FILETIME* FileTimeToLocalInPlace(FILETIME* fileTime);
// "MM/DD/YYYY hh:mm:ss" (local time when asked) into text (20 bytes);
// "00/00/0000 00:00:00" for a time without date. Returns 1.
int FileTimeText(char* text, BOOL local, FILETIME fileTime);

// --- Script handle usage ----------------------------------------------------

// Adds delta to the usage count of the handle's resource (kept per "%08X.%08X"
// of its kind and identity) and returns the new count; 0 when the holder is
// empty.
LONG AdjustHandleCounter(LONG delta, LockedSharedPointer<VYNHANDLE> holder);
// Whether the holder holds a handle of that kind.
bool IsVYNHANDLEOfKind(LONG kind, LockedSharedPointer<VYNHANDLE> holder);
