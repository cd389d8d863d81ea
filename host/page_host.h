// The page host: set-up and teardown of the browser layer and the seams it
// installs (the container windows' browser, the page side of event delivery).
//
// Start-up calls, on the main thread:
//   PageHostSetUp()       before the first container window: enters OLE,
//                         makes the interface table, starts the local HTTP
//                         listener, registers the "vyn"
//                         scheme for the process, writes the browser's
//                         feature-control values and options, registers the
//                         script object class factory on this thread.
//   InstallPageHostSeams() once, before the first container window: installs
//                         the container page host (ui/page_host.h), the page
//                         script site and the event delivery adapter
//                         (script/page_call.h, script/page_event_adapter.h),
//                         the per-thread class factory registrar and the
//                         container object class (host/container_object.h).
//   PageHostTearDown()    after the main message loop has ended.
// The seams live for the rest of the process (static objects).
//
// Other seams of the page host that start-up and other subsystems fill, each
// once before the first page (main thread):
//   SetPageLoader (host/vyn_protocol.h)        the application's page loader
//   SetVYNCCAreaCallback (script/vyncc_object.h) a row of the VYNCC object's
//                                              area chain (system members,
//                                              application, containers, ...)
//   SetScriptClassCallbacks (script/script_classes.h) a script class
//   SetContainerObjectFactory (host/renderer.h)  the container's script object
#pragma once

#include <windows.h>
#include <dispex.h>

#include <string>

#include "host/local_listener.h"
#include "runtime/window_search.h"
#include "ui/window_object.h"

// 1 when set-up completed; 0 when no internet session was obtained (no "vyn"
// scheme, feature values or class factory then).
int PageHostSetUp();
// Undoes PageHostSetUp; answers 1.
int PageHostTearDown();
void InstallPageHostSeams();

// Socket notices (WSAAsyncSelect, the socket in wParam, the network event
// in the low word of lParam, the error in the high word) that reach a
// container's host window as CMSG_WSA_VYNTCP_EVENTMESSAGE or
// CMSG_WSA_VYNHTTPSERVER_EVENTMESSAGE. The window procedure hands them to
// the layer that owns the sockets, on the window's thread; any program can
// post these messages, so a hook acts only for a socket it holds for that
// very window and ignores every other number. Without a hook a notice is
// dropped. Installed from app/layer_wiring.cpp; the context lives for the
// process.
struct ContainerSocketHooks {
  void* context = nullptr;
  void (*tcpNotice)(void* context, HWND window, UINT_PTR socket, WORD event, WORD error) = nullptr;
  void (*httpServerNotice)(void* context, HWND window, UINT_PTR socket, WORD event, WORD error) = nullptr;
};
ContainerSocketHooks SetContainerSocketHooks(const ContainerSocketHooks& hooks);

// The listener started by PageHostSetUp (null when none).
LocalListener* PageHostListener();

// Registers / unregisters the "vyn" scheme with the process's internet
// session (PageHostSetUp and PageHostTearDown do it; tests may on their own).
bool RegisterVynNamespace();
void UnregisterVynNamespace();

// The first "Internet Explorer_Server" descendant of a window (the page's
// view), or null.
HWND FindIEServerWindow(HWND window);
// Marks the browser's own windows inside a container's host window
// ("PAINTING::NO"), after the browser made them and after each navigation.
void VYNPrepareBrowserChildWindows(HWND host);
// Runs script text in the page of the window's container (on the page's
// thread: call it there). text, when given, is used instead of wideText.
// 0 when the script ran, 2 otherwise (no container, no page, empty text).
int VYNExecuteScriptInContainer(HWND window, const char* text, const wchar_t* wideText);

// Page documents, globals and element events. These run on the page's
// thread (callers on other threads use the delivery service), except
// VYNGetContainerDocument, which answers null from another thread. Every
// object comes with one reference for the caller.
IDispatch* BrowserGetDocument(IUnknown* browser);
IDispatchEx* BrowserGetScriptEx(IUnknown* browser);
IDispatchEx* BrowserGetWindowEx(IUnknown* browser);
IDispatch* VYNGetContainerDocument(const ContainerPointer& container);
// The document of the container whose browser lives in the window.
IDispatch* VYNGetWindowDocument(HWND window);
// Scrolls the browser's document to the anchor of that name (the item of
// its "anchors" collection, scrolled into view with its top at the top).
// 1 when it scrolled; 0 when a step failed (no document, no such anchor).
// The browser's thread.
int ScrollToAnchor(IUnknown* browser, const char* name);
// After a document of a window without "vyn" completed: inserts the
// application's extension script ("vyn:system.extension:\BHOScript.js", the
// folder the application registered under that alias) after the document's
// last script element and raises "IWBHO_Start" (start address) in the
// container's page. 1 when the script was inserted and started, else 0
// (no such alias or file, no script element). The container's thread.
int VYNInjectExtensionScript(const ContainerPointer& container);
// The container's script object, or null.
IDispatch* VYNCreateIBCObject(const ContainerPointer& container);
// Fires the event on the element with a new event object (carrying the
// attribute when given; value is consumed). result: the event object's
// returnValue when the element's fireEvent answered true (with an
// attribute, its "VYNReturnValue"); VT_UI4 0 otherwise. Answers what
// fireEvent answered.
bool VYNFireElementEvent(IDispatch* element, const char* eventName, const char* attribute, VARIANT* value,
                         VARIANT* result);

// The browser's major version (registry "Version" of the browser, else the
// system's default); VYNCCCheckBrowserVersion's rule: false before 5.5.
int GetMSHTMLVersion();
int MSHTMLVersionFromText(const char* version, int fallback);
bool CheckBrowserVersionText(const char* version);
// 0 when the installed browser is older than 5.5, else 1 (start-up's check).
int VYNCCCheckBrowserVersion();
// Writes the feature-control values and browser options of this program.
int VYNCCSetBrowserFeatures();
// The application's instance name, which names the browser option keys of
// the current user ("SOFTWARE\Corvan\<name>\MSHTML\VYN" and
// "...\WebBrowser"): start-up sets it, once the loader is settled and before
// PageHostSetUp, on the main thread (at most 63 characters are kept). Until
// then the name is the executable's base name.
void SetPageHostInstanceName(const char* name);
std::string PageHostInstanceName();
