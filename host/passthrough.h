// An HTTP pass-through protocol: a pluggable protocol that stands in front
// of the system's own handler of a scheme. Every request goes to an object
// of the default handler, with a sink of our own placed between it and the
// caller's sink, so that the page host sees every report (the MIME type in
// particular) before the caller does; everything else passes unchanged.
//
// Nothing registers it at start-up. A caller that wants it registers the
// factory for a scheme in its internet session (RegisterNameSpace) with the
// default handler's class object.
//
// Threads: the URL monikers make one protocol object per request and call it
// on the binding's thread; the observer is called there too.
#pragma once

#include <windows.h>
#include <urlmon.h>

// What the pass-through reports: the MIME type of each response as the
// default handler announces it. context is handed back unchanged; it must
// stay valid until other hooks are installed.
struct PassThroughHooks {
  void* context = nullptr;
  void (*mimeType)(void* context, const wchar_t* type) = nullptr;
};
// Installs the hooks; answers the ones installed before.
PassThroughHooks SetPassThroughHooks(const PassThroughHooks& hooks);

// The class object of the pass-through (one reference for the caller) over
// the default handler's class object (held with a reference); null without
// one.
IClassFactory* CreatePassThroughFactory(IClassFactory* defaultHandler);
