// The application's instance identity and the hand-over of a second start to
// the instance that already runs.
//
// An instance that holds an identity carries the identity text ("VYNCC
// Instance Name: "<name>", VYNCC GUID: "{...}"") as the title of its hidden
// main window and holds a mutex of that name. A second start of the same
// application finds that window, hands it its command line (an instance
// command, waiting up to 5 s) and ends with exit code 0 when the running
// instance takes it over (answer 0x2002); otherwise it goes on.
//
// The hand-over goes only to a window of a process of the same user that
// runs this same executable.
//
// Threads: the main thread (start-up, the hidden main window's thread).
#pragma once

#include <windows.h>

#include <memory>
#include <string>

class PageEventDelivery;

// Answer of a running instance that took a command line over.
constexpr LONG kInstanceTookOver = 0x2002;
// What an empty command line is handed over as.
constexpr char kForegroundCommand[] = "/foreground=true";

// Takes the identity for the instance name: the mutex and the hidden main
// window's title; the instance then answers instance commands. 1 on
// success, 0 when the name is empty or another process of this session
// holds it already.
int TakeInstanceIdentity(const char* instanceName, HWND mainWindow);
// Closes the identity's mutex and clears the title (no-op without one).
void CloseInstanceIdentity();
// Whether this process took an identity itself (TakeInstanceIdentity).
bool HoldsInstanceIdentity();

// Hands the command line over to a running instance of the same
// application and ends this process (exit code 0) when it took it over.
// Returns only when there is no such instance or it declined.
void VYNCCActivatePreviousInstance(const char* instanceName, const char* commandLine);

// True when the window belongs to a process of the calling process's user
// that runs the same executable file.
bool IsSameProgramOfSameUser(HWND window);

// Wraps the page event delivery: a hand-over that the page does not answer
// (no page, or no handler) while this process holds the identity it took
// itself is taken over by the container: the text is logged, the main
// container window comes to the front and the answer is 0x2002. Every other
// event goes to `inner` unchanged. `inner` must outlive the wrapper; the
// wrapper, once installed, must outlive every window.
std::unique_ptr<PageEventDelivery> MakeInstanceHandOverDelivery(PageEventDelivery* inner);
