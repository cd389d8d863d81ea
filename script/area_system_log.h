// System area: log and debug output (VYNLog, VYNStartLogFile,
// VYNClearLogFile, VYNGetLogParseableEntries, VYNOutputDebugString,
// VYNOutputToConsole, VYNSetTestMethod ...) and the reader of parseable log
// entries. A family of the VYNCC object's area chain; see
// script/system_area.h for the call shape.
//
// Threads: the page's thread; log writes take the log's own lock.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <string>

#include "script/dispatch_ex.h"

HRESULT SystemLogAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                              DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                              IServiceProvider* caller);

// The process-wide test word pages set (VYNSetTestMethod).
LONG GetScriptTestWord();
// Seam of the network monitors (start-up installs it): receives every test
// word a page sets; the host monitor reads it. Page's thread.
typedef void (*TestWordSink)(DWORD word);
void InstallTestWordSink(TestWordSink sink);

// Seam of the debug output window (the windows layer installs it): the
// window lines are posted to (WM_USER, wParam level * 65536 + kind, lParam a
// heap text (MemAlloc) that the window frees with MemFree), and how to
// bring it up. Without hooks nothing is shown.
struct DebugOutputHooks {
  HWND (*window)() = nullptr;
  void (*show)() = nullptr;
};
void InstallDebugOutputHooks(const DebugOutputHooks& hooks);

// Reads the parseable entries ("<<\" ... "/>>") of a log file: for each, a
// return object with "Contents" and the attributes of its first and last
// lines goes to the visitor, which answers false to stop. Entries without
// "Type" and "Id" are skipped. True when at least one entry was read.
using LogEntryVisitor = std::function<bool(CVYNDispatchEx* entry)>;
bool ReadLogParseableEntries(const char* path, HWND ownerWindow, const LogEntryVisitor& visitor);
// Adds the "key=value" pairs of one line to the object ("ResultCode" read
// as hexadecimal, "HRCounter" as decimal, others as texts). Returns 1.
int ParseLogEntryAttributes(const std::string& line, CVYNDispatchEx* object);
