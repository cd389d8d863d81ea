// The services a container's browser gets from its site (QueryService): a
// security manager that puts "vyn:" and the local listener into the local
// machine zone, an authenticator that asks the page, a new-window manager
// and a download manager that refuse, and a focus guard.
//
// Threads: the browser asks on the container's user-interface thread; each
// answer is a new object the browser holds as long as it wants.
#pragma once

#include <windows.h>
#include <urlmon.h>

#include "ui/window_object.h"

// The answer of the site's QueryService for these services: S_OK with a new
// object queried for iid, or E_NOINTERFACE.
HRESULT BrowserServiceFor(const ContainerPointer& container, REFGUID service, REFIID iid, void** out);

// Whether pages may move the focus: while the application is the active one,
// as its main container window last heard (WM_ACTIVATEAPP).
bool PageFocusAllowed();

// The local listener's address as pages see it ("http://a.b.c.d:port"), set
// when the listener starts; empty before.
void SetLocalListenerBase(const wchar_t* base);
// Whether a URL is served by this program: a "vyn:" address, or one on the
// local listener (the URL begins with its address followed by "/" or its end).
bool IsLocalMachineUrl(const wchar_t* url);
