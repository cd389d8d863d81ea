// The VYNCC object's web-browser area: a page refreshes, navigates, goes
// back and forward in and stops a container's browser, reads its travel log,
// and reads, sets, deletes and expires the browser's cookies and cache
// entries (VYNWBRefresh, VYNWBNavigateToURL, VYNWBGetCookie, VYNWBClearCache
// and the others).
//
// Status results are 0, 2 on failure and 701 when the travel log has no
// entries; list results begin with the status. A container argument that is
// not a live container object counts as none; left out it means the
// caller's container.
//
// The browser of a container comes through WebBrowserAreaHooks, which
// start-up fills from the page host. Threads: the page's thread; the
// browser objects answer calls from any thread of the process.
#pragma once

#include <windows.h>
#include <exdisp.h>

#include <string>

#include "script/dispatch_ex.h"
#include "ui/window_object.h"

HRESULT ExternalWebBrowserDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   IServiceProvider* caller);

// The browser seam: browserOf answers the container's IWebBrowser2 with one
// reference for the caller, or null. It runs on the page's thread; the
// context must stay valid until other hooks are installed.
struct WebBrowserAreaHooks {
  void* context = nullptr;
  IWebBrowser2* (*browserOf)(void* context, const ContainerPointer& container) = nullptr;
};
// Installs the hooks; answers the ones installed before.
WebBrowserAreaHooks SetWebBrowserAreaHooks(const WebBrowserAreaHooks& hooks);
// The container's browser through the hooks (one reference), or null.
IWebBrowser2* WebBrowserOfContainer(const ContainerPointer& container);

// The receiving end of CMSG_VYNWBHISTORY on a container's host window: runs
// the travel-log request sent under the number (lParam) on this thread. A
// number that names no waiting request, or one for another window, does
// nothing (false).
bool VYNRunHistoryRequest(HWND window, LPARAM number);

// A navigation of a container's browser: the URL as given, optional target
// frame, headers and post data, the flags (WB_ASYNC: carried to the
// container's own thread), the container and the caller's container.
struct VBCNavigateRequest {
  std::wstring url, target;
  std::string headers, postData;
  DWORD flags = 0;
  ContainerPointer container;
  ContainerPointer callerContainer;
};

// Navigates the request's container: the browser's answer, 1 without a
// browser, 0 without a container or URL. With WB_ASYNC a copy of the
// request (without the flag) is posted to the container's host window
// (CMSG_VYNVBCNAVIGATEASYNCH), whose thread navigates; then S_OK once
// posted, E_FAIL when it could not be.
HRESULT VYNIBCNavigate(const VBCNavigateRequest& request);

// The receiving end of CMSG_VYNVBCNAVIGATEASYNCH on a container's host
// window: navigates with the request posted under the number (lParam) and
// frees it. A number that names no waiting request, or one for another
// window, does nothing (false).
bool VYNRunNavigateRequest(HWND window, LPARAM number);
// Frees the requests still posted to a host window that goes away.
void VYNDropNavigateRequests(HWND window);
