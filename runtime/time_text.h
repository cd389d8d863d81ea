// Time conversions and texts: durations, differences between system times,
// local file times and their "MM/DD/YYYY hh:mm:ss" text.
//
// Every function may be called from any thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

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

