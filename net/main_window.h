// The hidden main window: one invisible top-level window of the class
// "VYNCC Main Window" per process, created on the main thread. It is the
// process's fixed address for what other threads and processes hand to the
// main thread: pipe messages (CIPCMsgBaseOnCommand), instance commands
// (CMSG_VYNCCNOTIFY), broadcasts, log lines posted by other threads,
// notification-area callbacks, power and device notifications. Most of it
// becomes an event raised into the main container's page.
//
// Parts that belong to other areas (loading the application, the debug
// output window, relaying notification-area callbacks, closing the instance
// identity, closing the container windows at exit) are reached through the
// hooks below; an unset hook does nothing.
#pragma once

#include <windows.h>

constexpr char kMainWindowClass[] = "VYNCC Main Window";
constexpr UINT kMainWindowLoadCommand = 1000;   // WM_COMMAND: load the application
constexpr UINT kMainWindowExitCommand = 1001;   // WM_COMMAND: ask to exit
constexpr UINT_PTR kRecycleTimerId = 220;
// Set only while a refresh of the notification-area icons left one out: it
// tries again every kIconRetryMs until every icon is back.
constexpr UINT_PTR kIconRetryTimerId = 221;
constexpr UINT kIconRetryMs = 2000;

struct MainWindowHooks {
  void (*loadApplication)() = nullptr;
  // Creates the debug output window owned by owner (answers it) ...
  HWND (*createDebugOutputWindow)(HWND owner) = nullptr;
  // ... allowed only when this answers false.
  bool (*runsSignedExecutable)() = nullptr;
  // The window that owns a notification-area icon record (wParam).
  HWND (*notificationIconOwner)(WPARAM record) = nullptr;
  // Points every notification-area icon at the hidden main window (given),
  // adding again those the shell lost; false when one is still missing.
  // Run when the shell's notification area starts again ("TaskbarCreated").
  bool (*refreshNotificationIcons)(HWND mainWindow) = nullptr;
  // Closes the instance identity's mutex when one is open.
  void (*closeIdentityMutex)() = nullptr;
  // Closes every container window at exit (exit thread).
  void (*closeAllContainerWindows)() = nullptr;
  // Ends what the program keeps open on the network (calls, registrations)
  // before it ends, within the time given: on the exit thread once the
  // windows are closed, at an immediate exit and when the session ends.
  void (*endNetworkSessions)(DWORD milliseconds) = nullptr;
  // Makes the window object of the new hidden main window (its skin
  // loaded, its flags applied). Window thread, WM_CREATE.
  void (*createWindowObject)(HWND mainWindow) = nullptr;
  // The recycle interval in ms (0: no recycling timer).
  UINT recycleInterval = 0;
};
void SetMainWindowHooks(const MainWindowHooks& hooks);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Registers the class (once) and creates the window; answers it or null.
HWND CreateHiddenMainWindow(HINSTANCE instance);
HWND GetHiddenMainWindow();
// The debug output window the hot key opened, or null.
HWND GetDebugOutputWindow();

// Asks to end the application. Immediate: closes the identity and ends the
// process with the stored exit code. Otherwise the page may refuse
// (VYNOnVYNCCExit answering VYNACTION_CANCEL); else an exit thread closes
// the windows. Answers false when the page refused.
bool VYNCCRequestExit(bool immediate);
// Waits, at most the time given, until the exit threads have ended. The
// process must not end while one of them is still ending: a thread ending
// holds the runtime's lock of thread-local destructors, and a process that
// ends then waits for that lock forever.
void VYNCCWaitForExitThreads(DWORD milliseconds);
void VYNCCSetExitCode(UINT code);
// The stored exit code (0 until the application sets one).
UINT VYNCCGetExitCode();
