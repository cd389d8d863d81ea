// The container's spine on the main thread: start-up, the hand-over to the
// main message loop, teardown and shutdown, and the process-wide values that
// start-up settles.
//
// Order of VYNCCRun: VYNCCInitialize (every process-wide service), the page
// host's set-up, command 1000 posted to the hidden main window (it loads the
// application from inside the loop), the main message loop, the page host's
// teardown, VYNCCShutdown.
//
// Threads: everything here runs on the main thread; the values are written
// during start-up before other threads start, and only read afterwards.
#pragma once

#include <windows.h>

#include <cstddef>

#include "net/pipe_service.h"

// Container and platform versions.
constexpr unsigned kContainerVersionMajor = 3;
constexpr unsigned kContainerVersionMinor = 1;
constexpr unsigned kContainerVersionBuild = 707;
constexpr unsigned kPlatformVersionMajor = 2;
constexpr unsigned kPlatformVersionMinor = 1;

// Values settled at start-up.
struct ProgramValues {
  SYSTEMTIME startTime;
  char path[MAX_PATH + 1];        // lower case, backslashes
  char fileName[MAX_PATH + 1];    // with its extension
  char baseName[MAX_PATH + 1];    // without
  char folder[MAX_PATH + 1];      // normalised and shortened, no trailing backslash
  char fullName[MAX_PATH + 1];    // folder\fileName
  char tempFolder[MAX_PATH + 1];  // no trailing backslash; may be empty
  DWORD globalTlsSlots[2];
};
const ProgramValues& GetProgramValues();

// Splits a module path into the values above (path, file, base name,
// folder as given, full name); no file-system access. Result 1, or 0 for a
// path without a folder.
int SplitProgramPath(const char* modulePath, ProgramValues* values);

// "VYNCC Version: 3.1.707 - VYN Version: 2.1 - Windows version: ... - Code
// Page: N" into the buffer (size bytes). Result 1.
int VYNCCFormatVersionLine(char* buffer, size_t size);

// Writes the text without its terminator to a file or pipe handle: 0 on
// success, 4 on failure.
int WriteTextToHandle(const char* text, HANDLE handle);

// Start-up's check of the browser control (VYNCCCheckBrowserVersion): false
// when the control is older than 5.5, which ends start-up with the fatal
// error 0x80000005.
bool StartUpBrowserCheck();

// The start-up sequence. 1 when the process is ready, 0 when the timer
// thread does not start; every other failure ends the process through the
// fatal-error box.
int VYNCCInitialize(const char* commandLine);
// The instance's named-pipe service (set when an IPC identity was given,
// empty otherwise and after shutdown). A copy that keeps it alive.
LockedSharedPointer<PipeObject> InstancePipeService();
// The last clean-up on the main thread.
void VYNCCShutdown();
// The main routine; answers the process exit code.
int VYNCCRun(const char* commandLine);
// VYNCCRun inside a handler that logs an escaping exception as
// "!WinMain: Unexpected exception..." and answers -1.
int VYNCCMain(const char* commandLine);
