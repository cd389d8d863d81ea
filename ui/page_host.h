// The seam between container windows and the page host.
//
// A container window hosts one browser control in its host window (control
// 2000). The page host creates that control and the container object,
// navigates it, translates keyboard accelerators for it and shuts it down.
// Until the page host is installed, the built-in host below makes an empty
// container (no browser): the window is an empty skinned window.
//
// All calls are made on the container window's own thread, except
// Navigate, which the creator of a window calls on its own thread once the
// window is ready, and ResetPageState and AskPageToClose, which the page
// holding a child container calls on its thread (the page host posts or
// sends to the window when it must).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "ui/window_object.h"

struct ContainerCreateParams;

class ContainerPageHost {
 public:
  virtual ~ContainerPageHost() = default;
  // During WM_CREATE of a container window: makes the container object
  // from the creation parameters (VYNContainerApplyCreateParams), creates
  // the browser control inside host and sets "VYNBASECONTAINER" (and, for a
  // top container, "VYNTOPCONTAINER"). 1 on success; 0 fails the creation.
  virtual int CreateBrowserControl(HWND window, HWND host, ContainerCreateParams* params) = 0;
  // Navigates the container to its URL.
  virtual void Navigate(const ContainerPointer& container, const char* url, DWORD flags) = 0;
  // Offers a keyboard message to the browser: 0 (S_OK) when it consumed it.
  virtual LONG TranslateKeyboardMessage(const ContainerPointer& container, const MSG* message) = 0;
  // Shuts the browser down (window teardown). 1 when a browser was open.
  virtual int CloseBrowser(const ContainerPointer& container) = 0;
  // Applies the container's zoom percent to its page (CMSG_VYNIBCZOOM).
  virtual void ApplyZoom(const ContainerPointer& container) = 0;
  // The page element under the cursor in the browser window (one reference
  // for the caller), or null.
  virtual IDispatch* ElementAtCursor(const ContainerPointer& container, HWND browserWindow) = 0;
  // A child container (ui/child_container.h) in its host window, on the
  // host's thread: makes the container (VYNMakeChildContainer) and its
  // browser. The container, or empty on failure. The built-in host makes
  // the container without a browser.
  virtual ContainerPointer CreateChildBrowserControl(HWND host, ContainerCreateParams* params);
  // The container's script object as its pages see it (one reference for
  // the caller), or null; the container's thread. The built-in host has none.
  virtual IDispatch* ContainerScriptObject(const ContainerPointer& container);
  // The live container a script value stands for (a container object), or
  // false; any thread. The built-in host knows none.
  virtual bool ContainerOfScriptValue(const VARIANT* value, ContainerPointer* out);
  // A container taken over by a page element: the browser events held while
  // no page listened go to the container's event window from now on, which
  // first hears what the browser recorded meanwhile (a pending close request
  // alone, else the geometry and window state). Any thread: the work runs on
  // the container's own thread. The built-in host has nothing recorded.
  virtual void ReleaseHeldBrowserEvents(const ContainerPointer& container);
  // Whether a page stored a true value under the name on the container's
  // script object (an expando such as "AutoDetachOnClose"); the
  // container's thread. The built-in host has no script objects: false.
  virtual bool ContainerValueIsTrue(const ContainerPointer& container, const wchar_t* name);
  // Before a container is sent to a new loader page: its page is no longer
  // ready, its loader text and the host window's marks of the old page
  // ("CVYNBASEBEHAVIOR::VYNInitialize", "CVYNBASEBEHAVIOR::VYNRefreshDocument")
  // are cleared and its browser takes no drops. The built-in host clears
  // the loader text and the marks.
  virtual void ResetPageState(const ContainerPointer& container);
  // Asks the container's page whether it may close (its unload handlers):
  // true with the page's answer in agreed, false when the page could not be
  // asked. The built-in host has no page to ask.
  virtual bool AskPageToClose(const ContainerPointer& container, bool* agreed);
};

// A container's address text (its "url"), read and replaced under one lock:
// a container of its own thread reads it while its parent's page sets a
// new loader. The copy is empty for no container or no text.
std::string ContainerUrlText(const ContainerPointer& container);
// Replaces the text with `url` (MemAlloc, taken over; null leaves none)
// and frees the old one. `loaderPage` (non-zero) is an in-memory page the
// url names that the container takes over; the page it held goes once the
// url no longer names it.
void ReplaceContainerUrl(const ContainerPointer& container, char* url, unsigned loaderPage = 0);

// The installed page host (never null: the built-in one when none was
// installed). SetContainerPageHost(null) puts the built-in one back;
// answers the previous one. The object must outlive every container window.
ContainerPageHost* GetContainerPageHost();
ContainerPageHost* SetContainerPageHost(ContainerPageHost* host);
