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

// Navigates the container's browser (the URL as given, optional target
// frame, headers and post data); the browser's answer, 1 without a browser,
// 0 without a container or URL.
HRESULT VYNIBCNavigate(const ContainerPointer& container, const std::wstring& url, const std::wstring& target,
                       const std::string& headers, const std::string& postData);
