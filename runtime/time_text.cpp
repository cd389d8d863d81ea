/*
 * Converts and formats times through Win32 calls and shared formatters, keeping no state between
 * calls.
 */
#include "runtime/time_text.h"

#include "runtime/text.h"

bool DurationText(uint32_t seconds, char* text) {
  return FormatDuration(seconds, text, kDurationTextBytes) != 0;
}

double SystemTimeDiffMs(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  FILETIME fa = {};
  FILETIME fb = {};
  SystemTimeToFileTime(&a, &fa);
  SystemTimeToFileTime(&b, &fb);
  ULONGLONG ua = (static_cast<ULONGLONG>(fa.dwHighDateTime) << 32) | fa.dwLowDateTime;
  ULONGLONG ub = (static_cast<ULONGLONG>(fb.dwHighDateTime) << 32) | fb.dwLowDateTime;
  // Unsigned ticks would wrap if a were earlier, so the smaller is subtracted.
  ULONGLONG difference = ua > ub ? ua - ub : ub - ua;
  // FILETIME ticks are 100 ns, 10000 to the millisecond: 25000000 ticks give 2500.0.
  return static_cast<double>(difference) / 10000.0;
}

BOOL FileTimeToLocalSystemTime(FILETIME* fileTime, SYSTEMTIME* systemTime) {
  if (!fileTime || !systemTime) return FALSE;
  FILETIME local;
  // Input and output must differ, hence the temporary.
  if (!FileTimeToLocalFileTime(fileTime, &local)) return FALSE;
  *fileTime = local;
  // Even if this fails, *fileTime is already local; another call shifts it again.
  return FileTimeToSystemTime(fileTime, systemTime);
}

FILETIME* FileTimeToLocalInPlace(FILETIME* fileTime) {
  if (!fileTime) return nullptr;
  FILETIME local;
  if (!FileTimeToLocalFileTime(fileTime, &local)) return nullptr;
  *fileTime = local;
  return fileTime;
}

int FileTimeText(char* text, BOOL local, FILETIME fileTime) {
  return FormatFileTime(local ? 1 : 0, fileTime, text);
}
