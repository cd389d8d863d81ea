// Thread objects (VYNThread): constructing one makes a hidden container
// window on a user-interface thread of its own; Start loads the thread's
// page into it. The creating page talks to the thread through the object:
// an argument handed in at construction (the window's script object), an
// exit argument handed back, Wait for the end, and Exit, Terminate, Suspend
// and Resume.
//
// The thread's page is loaded by the navigator the page host installs
// (SetThreadPageNavigator); without one Start only reports whether the
// thread window still exists.
//
// Ownership: the object keeps the thread window's window object, its
// container and a duplicate of the window's thread handle, so Wait and
// ExitArgument work after the window is gone. The exit argument lives in the
// object (its own lock) and is also given to the container as its script
// object, which is what callers waiting on the window receive.
//
// Threads: any; members run on the calling thread and post to the window.
#pragma once

#include <windows.h>

#include "script/dispatch_ex.h"
#include "ui/window_object.h"

HRESULT VYNThreadGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                           DISPID* outMember);
HRESULT ThreadObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                             IServiceProvider* caller);

// Page-host seam: loads an address into a container window's page (any
// thread; the navigator posts to the window). 1 on success.
typedef int (*ThreadPageNavigator)(HWND containerWindow, const char* address);
void SetThreadPageNavigator(ThreadPageNavigator navigator);

// Window flags of a thread window (protected, allows the object model, own
// thread).
constexpr DWORD kThreadWindowFlags = 0x40180000;
// The thread object of a thread window, or of the thread window that holds
// the container, with one
// reference for the caller; null when there is none or it is gone already.
// The window keeps only the object's number, checked on every look-up, so
// a thread object that went is never reached. Any thread.
CVYNDispatchEx* VYNThreadObjectOfWindow(HWND window);
CVYNDispatchEx* VYNThreadObjectOfContainer(const ContainerPointer& container);
