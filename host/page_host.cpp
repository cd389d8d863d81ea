// The page host's seams and its set-up and teardown.
#include "host/page_host.h"

#include "host/behavior_image_queue.h"
#include "host/behavior_services.h"
#include "host/container_object.h"

#include <objbase.h>
#include <urlmon.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/browser_ids.h"
#include "host/browser_services.h"
#include "host/browser_window_events.h"
#include "host/dispatch_names.h"
#include "host/renderer.h"
#include "host/stand_in/stand_in_engine.h"
#include "host/vyn_protocol.h"
#include "package/load_cache.h"
#include "runtime/charset.h"
#include "runtime/com_pointer.h"
#include "runtime/heap.h"
#include "runtime/hook_slot.h"
#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/process_status.h"
#include "runtime/path_resolve.h"
#include "runtime/script_array.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_messages.h"
#include "script/area_browser.h"
#include "script/area_system_tray.h"
#include "script/area_windows.h"
#include "script/dispatch_ex.h"
#include "script/page_call.h"
#include "script/object_scope.h"
#include "script/class_global.h"
#include "script/page_event_adapter.h"
#include "script/script_args.h"
#include "script/script_classes.h"
#include "script/vyncc_object.h"
#include "ui/container_window_child_paint.h"
#include "ui/child_container.h"
#include "ui/container_flags.h"
#include "ui/container_window.h"
#include "ui/message_loop.h"
#include "ui/page_host.h"
#include "ui/skin_paint.h"
#include "ui/window_object.h"

namespace {

constexpr char kPropHostProcedure[] = "VYNCC::HOSTPROCEDURE";

UINT NavigateMessage() {
  static UINT message = RegisterWindowMessageA("VYNCC.PageHost.Navigate");
  return message;
}

// Asks a host window to hand its container's held browser events to the
// container's event window (it carries nothing: the container is the
// window's own).
UINT ReplayHeldEventsMessage() {
  static UINT message = RegisterWindowMessageA("VYNCC.PageHost.ReplayHeldEvents");
  return message;
}

void ReplayHeldEventsOf(HWND host) {
  ContainerPointer container;
  VYNGetContainerOfWindow(host, &container);
  if (container.IsSet() && container->hostWindow == host) {
    ReplayHeldBrowserState(ContainerRenderer(container), container);
  }
}

// Navigations posted to a host window of another thread wait here; the
// message carries only their number, so a message posted from outside can
// name nothing but a waiting navigation of that same window.
struct PendingNavigation {
  HWND host;
  std::string url;
};
CriticalSection& PendingNavigationLock() {
  static CriticalSection lock;
  return lock;
}
std::map<ULONG, PendingNavigation>& PendingNavigations() {
  static std::map<ULONG, PendingNavigation> table;
  return table;
}

bool PostNavigation(HWND host, const char* url, DWORD flags) {
  static volatile LONG serial = 0;
  ULONG id = static_cast<ULONG>(InterlockedIncrement(&serial));
  {
    SectionLock lock(PendingNavigationLock());
    PendingNavigations()[id] = PendingNavigation{host, url};
  }
  if (PostMessageA(host, NavigateMessage(), flags, static_cast<LPARAM>(id))) return true;
  SectionLock lock(PendingNavigationLock());
  PendingNavigations().erase(id);
  return false;
}

// The address of a posted navigation for this host window; false for a
// number that is not waiting or belongs to another window.
bool TakeNavigation(HWND host, LPARAM id, std::string* url) {
  SectionLock lock(PendingNavigationLock());
  auto found = PendingNavigations().find(static_cast<ULONG>(id));
  if (found == PendingNavigations().end() || found->second.host != host) return false;
  *url = found->second.url;
  PendingNavigations().erase(found);
  return true;
}

ComPointer<IWebBrowser2> BrowserOf(CVYNRenderer* renderer) {
  ComPointer<IWebBrowser2> browser;
  IUnknown* object = renderer ? renderer->Browser() : nullptr;
  if (object) {
    object->QueryInterface(kIidIWebBrowser2, reinterpret_cast<void**>(browser.ReleaseAndGetAddress()));
    object->Release();
  }
  return browser;
}

// Asks a host window to reset its container's page or to ask the page
// whether it may close (the answer is one of kPageAnswer*): the browser is
// its own thread's. The message carries only the number of a waiting
// request, so a message posted from outside names nothing but a request
// made here for that same window.
UINT PageStateMessage() {
  static UINT message = RegisterWindowMessageA("VYNCC.PageHost.PageState");
  return message;
}
enum class PageStateWork { kReset, kAsk };
constexpr LRESULT kPageNotAsked = 0;
constexpr LRESULT kPageAgreed = 1;
constexpr LRESULT kPageRefused = 2;
// How long an asking page waits for a page of another thread to answer
// (its unload handlers may show a prompt): a hung page answers nothing.
constexpr DWORD kPageAskLimitMs = 120000;

// A request posted to a host window: held by the table while it waits and
// by the asker while it waits for the answer (the ask's event).
struct PageStateRequest {
  HWND host = nullptr;
  PageStateWork work = PageStateWork::kReset;
  HANDLE answered = nullptr;  // the ask's event; none for a reset
  volatile LONG refs = 1;
  volatile LONG answer = kPageNotAsked;
  void AddRef() { InterlockedIncrement(&refs); }
  void Release() {
    if (InterlockedDecrement(&refs) != 0) return;
    if (answered) CloseHandle(answered);
    delete this;
  }
};
CriticalSection& PageStateLock() {
  static CriticalSection lock;
  return lock;
}
std::map<ULONG, PageStateRequest*>& PendingPageStates() {
  static std::map<ULONG, PageStateRequest*> table;
  return table;
}

// Posts the request (the table takes one reference); its number, or 0 when
// the window takes no message.
ULONG PostPageState(PageStateRequest* request) {
  static volatile LONG serial = 0;
  ULONG id = static_cast<ULONG>(InterlockedIncrement(&serial));
  request->AddRef();
  {
    SectionLock lock(PageStateLock());
    PendingPageStates()[id] = request;
  }
  if (PostMessageA(request->host, PageStateMessage(), 0, static_cast<LPARAM>(id))) return id;
  {
    SectionLock lock(PageStateLock());
    PendingPageStates().erase(id);
  }
  request->Release();
  return 0;
}

// The waiting request of that number for this host window, taken out of the
// table (the caller holds its reference), or null for a number that is not
// waiting or belongs to another window.
PageStateRequest* TakePageState(HWND host, LPARAM id) {
  SectionLock lock(PageStateLock());
  auto found = PendingPageStates().find(static_cast<ULONG>(id));
  if (found == PendingPageStates().end() || found->second->host != host) return nullptr;
  PageStateRequest* request = found->second;
  PendingPageStates().erase(found);
  return request;
}

// Ends a request: its asker hears the answer (none when it was not run).
void FinishPageState(PageStateRequest* request) {
  if (request->answered) SetEvent(request->answered);
  request->Release();
}

// Requests still waiting for a host window that goes away get no answer.
void DropPageStates(HWND host) {
  std::vector<PageStateRequest*> dropped;
  {
    SectionLock lock(PageStateLock());
    for (auto it = PendingPageStates().begin(); it != PendingPageStates().end();) {
      if (it->second->host == host) {
        dropped.push_back(it->second);
        it = PendingPageStates().erase(it);
      } else {
        ++it;
      }
    }
  }
  for (PageStateRequest* request : dropped) FinishPageState(request);
}

// Posts the question to the host window and waits, serving this thread's
// messages and calls, for the answer; none when the page does not answer
// in time or its window goes first.
LRESULT AskPageOfOtherThread(HWND host) {
  auto* request = new PageStateRequest;
  request->host = host;
  request->work = PageStateWork::kAsk;
  request->answered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  LRESULT said = kPageNotAsked;
  if (request->answered) {
    const ULONG id = PostPageState(request);
    HANDLE answered = request->answered;
    if (id && WaitForSingleObjectExt(kWaitWakeOnInput | kWaitServeCom, &answered, kPageAskLimitMs, nullptr) == 1) {
      said = static_cast<LRESULT>(InterlockedCompareExchange(&request->answer, 0, 0));
    } else if (id) {
      // Not answered: a request still waiting is withdrawn (one that runs
      // now answers no one).
      PageStateRequest* waiting = TakePageState(host, static_cast<LPARAM>(id));
      if (waiting) waiting->Release();
    }
  }
  request->Release();
  return said;
}

// Where a container's page lives: on this thread, on another thread (its
// host window's), or nowhere any more (its host window is gone).
enum class PagePlace { kHere, kOtherThread, kGone };
PagePlace PlaceOfPage(const ContainerPointer& container) {
  HWND host = container.IsSet() ? container->hostWindow : nullptr;
  if (!host || !IsWindow(host)) return PagePlace::kGone;
  return GetWindowThreadProcessId(host, nullptr) == GetCurrentThreadId() ? PagePlace::kHere : PagePlace::kOtherThread;
}

// The page of the container (on its thread) is no longer ready and its
// browser takes no drops.
void ResetRendererHere(const ContainerPointer& container) {
  ComPointer<CVYNRenderer> renderer(HoldContainerRenderer(container));
  if (!renderer) return;
  renderer->SetPageReady(false);
  ComPointer<IWebBrowser2> browser = BrowserOf(renderer.Get());
  if (browser) browser->put_RegisterAsDropTarget(VARIANT_FALSE);
}

// Runs the page's unload handlers (on its thread) and answers what it said.
LRESULT AskPageHere(const ContainerPointer& container) {
  ComPointer<CVYNRenderer> renderer(HoldContainerRenderer(container));
  ComPointer<IWebBrowser2> browser = BrowserOf(renderer.Get());
  ComPointer<IOleCommandTarget> target;
  if (!browser || FAILED(browser->QueryInterface(IID_IOleCommandTarget,
                                                 reinterpret_cast<void**>(target.ReleaseAndGetAddress())))) {
    return kPageNotAsked;
  }
  VARIANT answer;
  VariantInit(&answer);
  LRESULT said = kPageNotAsked;
  if (SUCCEEDED(target->Exec(nullptr, OLECMDID_ONUNLOAD, 0, nullptr, &answer))) {
    said = VariantToBool(&answer) ? kPageAgreed : kPageRefused;
  }
  VariantClear(&answer);
  return said;
}

void HandlePageStateMessage(HWND host, LPARAM id) {
  PageStateRequest* request = TakePageState(host, id);
  if (!request) return;
  ContainerPointer container;
  VYNGetContainerOfWindow(host, &container);
  if (container.IsSet() && container->hostWindow == host) {
    if (request->work == PageStateWork::kReset) {
      ResetRendererHere(container);
    } else {
      InterlockedExchange(&request->answer, static_cast<LONG>(AskPageHere(container)));
    }
  }
  FinishPageState(request);
}

HookSlot<ContainerSocketHooks> g_socketHooks;

// Socket notices go to the layer that owns the sockets; true when the
// message was one of them.
bool HandleSocketNotice(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const bool tcp = message == CMSG_WSA_VYNTCP_EVENTMESSAGE;
  if (!tcp && message != CMSG_WSA_VYNHTTPSERVER_EVENTMESSAGE) return false;
  ContainerSocketHooks hooks = g_socketHooks.Get();
  auto notice = tcp ? hooks.tcpNotice : hooks.httpServerNotice;
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  // Without a container the window holds no sockets.
  if (notice && container.IsSet()) {
    notice(hooks.context, window, static_cast<UINT_PTR>(wparam), LOWORD(lparam), HIWORD(lparam));
  }
  return true;
}

// A skin layer whose click posted a script to this window goes back to its
// own state once the script has run.
void ResetRelatedSkinLayer(HWND window) {
  HWND skinWindow = static_cast<HWND>(RemovePropA(window, "SKINSTATE::RELATEDSKINWINDOW"));
  auto layer = reinterpret_cast<INT_PTR>(RemovePropA(window, "SKINSTATE::RELATEDSKINLAYER")) - 1;
  if (!skinWindow || !IsWindow(skinWindow) || layer < 0 || layer >= kSkinMaxLayers) return;
  WindowPointer object;
  VYNGetWindowObject(skinWindow, &object);
  if (!object.IsSet()) return;
  SkinPointer skin;
  VYNGetWindowParam(skinWindow, &skin);
  if (!skin.IsSet()) return;
  skin->layers[layer].forcedState = -1;
  skin->layers[layer].changed = 1;
  SKINMouseEvent(static_cast<LONG>(layer), 6, skin.Get());
}

// Script texts still queued for a host window that goes away: they never
// run, and those handed over are freed.
void DropQueuedScripts(HWND window) {
  MSG queued;
  // So are the paths of fetched behaviour images.
  while (CMSG_REDRAWBEHAVIOR &&
         PeekMessageA(&queued, window, CMSG_REDRAWBEHAVIOR, CMSG_REDRAWBEHAVIOR, PM_REMOVE)) {
    char* path = reinterpret_cast<char*>(queued.wParam);
    if (TakePostedText(path)) MemFree(path);
  }
  if (!CMSG_EXECUTEASYNCHSCRIPT) return;
  while (PeekMessageA(&queued, window, CMSG_EXECUTEASYNCHSCRIPT, CMSG_EXECUTEASYNCHSCRIPT, PM_REMOVE)) {
    if (queued.lParam & 0x4) continue;
    char* text = reinterpret_cast<char*>(queued.wParam);
    if (TakePostedText(text) && (queued.lParam & 0x1)) MemFree(text);
  }
}

// Browser commands and scripts that other threads post to a container's
// host window. True when the message was one of them.
bool HandleBrowserCommand(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == CMSG_DESTROYWND) {
    VYNDestroyWindow(window, 0);
    return true;
  }
  if (message == CMSG_REDRAWWINDOW) {
    InvalidateRect(window, nullptr, TRUE);
    return true;
  }
  if (message == CMSG_VYNWBHISTORY) {
    VYNRunHistoryRequest(window, lparam);
    return true;
  }
  if (message == CMSG_VYNVBCNAVIGATEASYNCH) {
    VYNRunNavigateRequest(window, lparam);
    return true;
  }
  if (message == CMSG_REDRAWBEHAVIOR) {
    VYNTakeFetchedBehaviorImage(wparam, lparam);
    return true;
  }
  if (message == CMSG_WEBBROWSERSCROLLTO) {
    // Only an anchor name this process posted (PostRememberedText) is read.
    char* name = reinterpret_cast<char*>(lparam);
    if (!TakePostedText(name)) return true;
    ContainerPointer container;
    VYNGetContainerOfWindow(window, &container);
    ComPointer<IWebBrowser2> browser = BrowserOf(ContainerRenderer(container));
    if (browser) ScrollToAnchor(browser.Get(), name);
    MemFree(name);
    return true;
  }
  if (message == CMSG_EXECUTEASYNCHSCRIPT) {
    if (lparam & 0x4) {
      ComPointer<IDispatch> function(GITGetIDispatchEx(static_cast<DWORD>(wparam)));
      ComPointer<IDispatchEx> callable;
      if (function && SUCCEEDED(function->QueryInterface(kIidIDispatchEx,
                                                        reinterpret_cast<void**>(callable.ReleaseAndGetAddress())))) {
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        callable->InvokeEx(DISPID_VALUE, 0x409, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
      }
      return true;
    }
    // Only a text that this process posted (PostRememberedText) is read: a
    // post from another program names no memory here and is dropped.
    char* text = reinterpret_cast<char*>(wparam);
    if (!TakePostedText(text)) {
      LogPrintf("!CMSG_EXECUTEASYNCHSCRIPT: a script text this process did not post is ignored");
      return true;
    }
    if (lparam & 0x2) {
      VYNExecuteScriptInContainer(window, nullptr, reinterpret_cast<const wchar_t*>(text));
    } else {
      VYNExecuteScriptInContainer(window, text, nullptr);
    }
    if (lparam & 0x1) MemFree(text);
    ResetRelatedSkinLayer(window);
    return true;
  }
  OLECMDID command;
  if (message == CMSG_VYNIBCZOOM) {
    command = static_cast<OLECMDID>(63);
  } else if (message == CMSG_VYNIBCPRINT) {
    command = OLECMDID_PRINT;
  } else if (message == CMSG_VYNIBCPRINTPREVIEW) {
    command = OLECMDID_PRINTPREVIEW;
  } else if (message == CMSG_VYNIBCSHOWPAGESETUP) {
    command = static_cast<OLECMDID>(43);
  } else {
    return false;
  }
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  ComPointer<IWebBrowser2> browser = BrowserOf(ContainerRenderer(container));
  if (!browser) return true;
  VARIANT zoom;
  VariantInit(&zoom);
  if (message == CMSG_VYNIBCZOOM) {
    MakeVariantLong(&zoom, container->zoomPercent);
    LogPrintf("VYNIBCZoom: %d%%", static_cast<int>(container->zoomPercent));
  }
  browser->ExecWB(command, OLECMDEXECOPT_DONTPROMPTUSER, message == CMSG_VYNIBCZOOM ? &zoom : nullptr, nullptr);
  return true;
}

// The shell's notice about a notification-area icon, passed on by the hidden
// main window: wParam is the icon's number, and only the container that
// made that icon hears of it.
void HandleTrayMessage(HWND window, WPARAM identity, LPARAM lparam) {
  if (!identity || NotificationIconOwner(identity) != window) return;
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  if (!container.IsSet()) return;
  struct TrayEvent {
    UINT message;
    const char* name;
    const char* button;
  };
  static const TrayEvent kEvents[] = {
      {WM_MOUSEMOVE, "VYNOnNAMouseMove", "undefined"},    {WM_LBUTTONDOWN, "VYNOnNAMouseDown", "left"},
      {WM_LBUTTONUP, "VYNOnNAMouseUp", "left"},           {WM_LBUTTONDBLCLK, "VYNOnNADoubleClick", "any"},
      {WM_RBUTTONDOWN, "VYNOnNAMouseDown", "right"},      {WM_RBUTTONUP, "VYNOnNAMouseUp", "right"},
      {WM_CONTEXTMENU, "VYNOnNAContextMenu", "undefined"}, {0x400, "VYNOnNAContextMenu", "undefined"},
      {0x401, "VYNOnNAContextMenu", "undefined"},
  };
  const TrayEvent* event = nullptr;
  for (const TrayEvent& candidate : kEvents) {
    if (candidate.message == LOWORD(lparam)) event = &candidate;
  }
  if (!event) return;
  POINT cursor = {};
  GetCursorPos(&cursor);
  JSARRAY values;
  IDispatch* handle = NotificationIconHandleObject(identity);
  if (handle) {
    VYNArrayPushDispatch(&values, handle);
    handle->Release();
  } else {
    VYNArrayPushNull(&values);
  }
  JSArrayInsertULong(&values, static_cast<ULONG>(cursor.x), kListAppend);
  JSArrayInsertULong(&values, static_cast<ULONG>(cursor.y), kListAppend);
  JSArrayAppendString(&values, event->button);
  HWND target = container->eventWindow && IsWindow(container->eventWindow) ? container->eventWindow : window;
  VYNDeliverAPCArgs(target, event->name, &values, nullptr, kAPCUnique, nullptr, 0, nullptr, &container);
}

// The host window's procedure: posted page calls and navigations run here on
// the page's thread; the browser's windows follow the host's size.
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropA(window, kPropHostProcedure));
  if (message == CMSG_VYNINVOKEINTERFACE && message) return VYNHandleInvokeInterfaceMessage(window, lparam);
  if (message == CMSG_VYNINVOKEEX && message) return VYNHandleInvokeExMessage(window, lparam);
  if (message == CMSG_ATTACHVYNCONTAINER && message) return VYNHandleAttachContainerMessage(window, wparam);
  if (message == CMSG_ATTACHEDVYNCONTAINER && message) return VYNHandleAttachedContainerMessage(window, wparam);
  if (message == CMSG_NOTIFICATIONAREA && message) {
    HandleTrayMessage(window, wparam, lparam);
    return 0;
  }
  if (message != 0 && HandleSocketNotice(window, message, wparam, lparam)) return 0;
  if (message != 0 && HandleBrowserCommand(window, message, wparam, lparam)) return 0;
  if (message == ReplayHeldEventsMessage()) {
    ReplayHeldEventsOf(window);
    return 0;
  }
  if (message == PageStateMessage()) {
    HandlePageStateMessage(window, lparam);
    return 0;
  }
  if (VYNHandleCaptureMessage(window, message, lparam)) return 0;
  if (message == NavigateMessage()) {
    std::string url;
    if (!TakeNavigation(window, lparam, &url)) return 0;
    ContainerPointer container;
    VYNGetContainerOfWindow(window, &container);
    if (container.IsSet()) GetContainerPageHost()->Navigate(container, url.c_str(), static_cast<DWORD>(wparam));
    return 0;
  }
  VYNContainerChildEvents(window, message, wparam, lparam);
  switch (message) {
    case WM_ERASEBKGND:
      // A top-level window's host is no subclassed child: it shows its
      // frozen picture or its failed navigation itself.
      if (VYNEraseHostWithoutPage(window, reinterpret_cast<HDC>(wparam))) return 1;
      break;
    case WM_SIZE: {
      HWND child = GetWindow(window, GW_CHILD);
      if (child) MoveWindow(child, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
      break;
    }
    case WM_DESTROY:
      VYNDropPendingCalls(window);
      // A child container goes with its host window.
      VYNChildContainerTeardown(window);
      break;
    case WM_NCDESTROY:
      DropQueuedScripts(window);
      VYNDropNavigateRequests(window);
      DropPageStates(window);
      // Nested-container words still queued here go with the window.
      VYNDropWaitingContainerRequests(window);
      // A page frozen as its window closes gives back its picture.
      DropFrozenPicture(window);
      if (previous) SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      RemovePropA(window, kPropHostProcedure);
      // A host destroyed before its container window gives back its share
      // of the container here (the container window's teardown finds it gone).
      VYNRemoveWindowContainer(window);
      break;
    default:
      break;
  }
  return previous ? CallWindowProcA(previous, window, message, wparam, lparam)
                  : DefWindowProcA(window, message, wparam, lparam);
}

void SubclassHostWindow(HWND host) {
  if (GetPropA(host, kPropHostProcedure)) return;
  auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HostWindowProc)));
  SetPropA(host, kPropHostProcedure, reinterpret_cast<HANDLE>(previous));
}

class BrowserPageHost final : public ContainerPageHost {
 public:
  int CreateBrowserControl(HWND window, HWND host, ContainerCreateParams* params) override {
    if (!window || !host || !params) return 0;
    ContainerPointer container = VYNMakeWindowContainer(window, host, params);
    if (!container.IsSet()) return 0;
    OpenBrowser(container, host);
    return 1;
  }

  ContainerPointer CreateChildBrowserControl(HWND host, ContainerCreateParams* params) override {
    ContainerPointer container = VYNMakeChildContainer(host, params);
    // No page listens to a child's browser until an element takes it (a
    // container behaviour that made it or attaches it): until then what the
    // browser reports is only recorded.
    if (container.IsSet()) OpenBrowser(container, host, true);
    return container;
  }

  // The container's site and browser, in place in its host window.
  static void OpenBrowser(const ContainerPointer& container, HWND host, bool holdEvents = false) {
    SubclassHostWindow(host);
    auto* renderer = new CVYNRenderer(container, container->flags);
    if (holdEvents) InterlockedExchange(&renderer->eventHold, 1);
    container->renderer = renderer;
    IUnknown* browser = CreateBrowserObject();
    if (browser) {
      renderer->AttachBrowser(browser);
      renderer->CreateExternalObject();
      RECT area = {};
      GetClientRect(host, &area);
      ComPointer<IOleObject> ole;
      if (SUCCEEDED(browser->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(ole.ReleaseAndGetAddress())))) {
        ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(renderer), 0, host, &area);
        ole->DoVerb(OLEIVERB_SHOW, nullptr, static_cast<IOleClientSite*>(renderer), 0, host, &area);
      }
      VYNPrepareBrowserChildWindows(host);
      container->browserOpen = 1;
    }
  }

  void Navigate(const ContainerPointer& container, const char* url, DWORD flags) override {
    ContainerPointer copy(container);
    if (!copy.IsSet() || !url || !*url) return;
    HWND host = copy->hostWindow;
    if (host && GetWindowThreadProcessId(host, nullptr) != GetCurrentThreadId()) {
      PostNavigation(host, url, flags);
      return;
    }
    InterlockedOr(&copy->navigationState, 0x80);
    ComPointer<IWebBrowser2> browser = BrowserOf(ContainerRenderer(copy));
    if (!browser) return;
    VARIANT address, empty;
    MakeVariantString(url, &address);
    VariantInit(&empty);
    browser->Navigate2(&address, &empty, &empty, &empty, &empty);
    VariantClear(&address);
  }

  LONG TranslateKeyboardMessage(const ContainerPointer& container, const MSG* message) override {
    CVYNRenderer* renderer = ContainerRenderer(container);
    return renderer ? renderer->TranslateBrowserAccelerator(message) : 1;
  }

  int CloseBrowser(const ContainerPointer& container) override {
    ContainerPointer copy(container);
    if (!copy.IsSet()) return 0;
    auto* renderer = static_cast<CVYNRenderer*>(copy->renderer);
    int open = copy->browserOpen;
    copy->browserOpen = 0;
    if (renderer) renderer->Close();
    VYNReleaseContainerSettings(copy);
    // Pages of a top container share one VYNGlobal group; it goes with the window.
    if (!copy->parent.IsSet() && copy->window) ReleaseTopContainerGlobals(copy->window);
    return open ? 1 : 0;
  }

  IDispatch* ContainerScriptObject(const ContainerPointer& container) override {
    CVYNRenderer* renderer = ContainerRenderer(container);
    return renderer ? renderer->ContainerObject() : nullptr;
  }

  bool ContainerOfScriptValue(const VARIANT* value, ContainerPointer* out) override {
    return out && VYNContainerFromVariant(value, out);
  }

  void ReleaseHeldBrowserEvents(const ContainerPointer& container) override {
    ContainerPointer copy(container);
    HWND host = copy.IsSet() ? copy->hostWindow : nullptr;
    if (!host || !IsWindow(host)) return;
    if (GetWindowThreadProcessId(host, nullptr) == GetCurrentThreadId()) {
      ReplayHeldEventsOf(host);
    } else {
      PostMessageA(host, ReplayHeldEventsMessage(), 0, 0);
    }
  }

  bool ContainerValueIsTrue(const ContainerPointer& container, const wchar_t* name) override {
    ComPointer<IDispatch> object(ContainerScriptObject(container));
    CVYNDispatchEx* script = CVYNDispatchEx::FromUnknown(object.Get());
    if (!script || !name || !script->MemberList()) return false;
    wchar_t key[kDynamicKeySize];
    if (DispatchExFormatDynamicKey(script, name, key) < 0) return false;
    VARIANT value;
    VariantInit(&value);
    bool truth = GetStoredMemberValueExact(key, script->MemberList(), &value) && VariantToBool(&value);
    VariantClear(&value);
    return truth;
  }

  // A container of its own thread gets both through its host window: the
  // reset posted ahead of the navigation that follows it; the question
  // posted too, while this thread waits for the answer serving its own
  // messages (a page of the child may call a page of this thread meanwhile).
  // A container whose host window is gone has no page to reach.
  void ResetPageState(const ContainerPointer& container) override {
    ContainerPointer copy(container);
    if (!copy.IsSet()) return;
    ContainerPageHost::ResetPageState(copy);
    const PagePlace place = PlaceOfPage(copy);
    if (place == PagePlace::kHere) {
      ResetRendererHere(copy);
    } else if (place == PagePlace::kOtherThread) {
      auto* request = new PageStateRequest;
      request->host = copy->hostWindow;
      PostPageState(request);
      request->Release();
    }
  }

  bool AskPageToClose(const ContainerPointer& container, bool* agreed) override {
    ContainerPointer copy(container);
    if (!copy.IsSet()) return false;
    const PagePlace place = PlaceOfPage(copy);
    LRESULT said = kPageNotAsked;
    if (place == PagePlace::kHere) {
      said = AskPageHere(copy);
    } else if (place == PagePlace::kOtherThread) {
      said = AskPageOfOtherThread(copy->hostWindow);
    }
    if (said == kPageNotAsked) return false;
    if (agreed) *agreed = said == kPageAgreed;
    return true;
  }

  void ApplyZoom(const ContainerPointer& container) override {
    ContainerPointer copy(container);
    ComPointer<IWebBrowser2> browser = BrowserOf(ContainerRenderer(copy));
    if (!browser) return;
    VARIANT zoom;
    MakeVariantLong(&zoom, copy->zoomPercent);
    browser->ExecWB(static_cast<OLECMDID>(63), OLECMDEXECOPT_DONTPROMPTUSER, &zoom, nullptr);
  }

  IDispatch* ElementAtCursor(const ContainerPointer&, HWND) override { return nullptr; }
};

// Page sites are asked from any thread: each call holds the renderer.
class RendererScriptSite final : public PageScriptSite {
 public:
  bool IsPageReady(const ContainerPointer& container) override {
    ComPointer<CVYNRenderer> renderer(HoldContainerRenderer(container));
    return renderer && renderer->IsPageReady();
  }
  IDispatchEx* GetPageScript(const ContainerPointer& container) override {
    ComPointer<CVYNRenderer> renderer(HoldContainerRenderer(container));
    return renderer ? renderer->PageWindow() : nullptr;
  }
  bool ExecuteScript(const ContainerPointer& container, const wchar_t* code) override {
    if (!code || !*code) return false;
    HWND host = container.IsSet() ? container->hostWindow : nullptr;
    if (host && IsWindow(host) && GetWindowThreadProcessId(host, nullptr) != GetCurrentThreadId()) {
      return ExecuteScriptOnPageThread(host, code);
    }
    ComPointer<IDispatchEx> window(GetPageScript(container));
    if (!window) return false;
    VARIANT args[2];
    MakeVariantWideString(code, &args[0]);
    MakeVariantWideString(L"JScript", &args[1]);
    HRESULT hr = CallNamedMethod(window.Get(), L"execScript", args, 2, nullptr);
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    return SUCCEEDED(hr);
  }
  IDispatch* ContainerObject(const ContainerPointer& container) override {
    ComPointer<CVYNRenderer> renderer(HoldContainerRenderer(container));
    return renderer ? renderer->ContainerObject() : nullptr;
  }

 private:
  // The page of another thread runs the script on its own thread, as a
  // call through its browser's marshalled interface would: the page's
  // execScript is looked up and called there while this thread waits,
  // serving its own messages, for the answer.
  static bool ExecuteScriptOnPageThread(HWND host, const wchar_t* code) {
    PageObjectCall lookup;
    lookup.window = host;
    lookup.name = L"execScript";
    if (FAILED(VYNCallOnPageThread(lookup)) || lookup.member == DISPID_UNKNOWN) return false;
    // Arguments in reverse order: the language, then the code.
    VARIANT args[2];
    MakeVariantWideString(L"JScript", &args[0]);
    MakeVariantWideString(code, &args[1]);
    DISPPARAMS params = {args, nullptr, 2, 0};
    VARIANT answer;
    VariantInit(&answer);
    PageObjectCall run;
    run.window = host;
    run.member = lookup.member;
    run.flags = DISPATCH_METHOD;
    run.params = &params;
    run.result = &answer;
    HRESULT hr = VYNCallOnPageThread(run);
    VariantClear(&answer);
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    return SUCCEEDED(hr);
  }
};

BrowserPageHost g_pageHost;
RendererScriptSite g_scriptSite;
LocalListener* g_listener = nullptr;
IInternetSession* g_session = nullptr;
IClassFactory* g_vynFactory = nullptr;
DWORD g_classCookie = 0;
bool g_oleEntered = false;
// Written once on the main thread before any container exists; read by
// every page thread afterwards.
char g_instanceName[64] = {};

void WriteDword(HKEY key, const char* name, DWORD value) {
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// Texts are written with their length and no terminating zero.
void WriteText(HKEY key, const char* name, const char* text) {
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(strlen(text)));
}

HKEY CreateUserKey(const char* path) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

void DisableScriptDebugger(HKEY key) {
  WriteText(key, "Disable Script Debugger", "yes");
  WriteText(key, "DisableScriptDebuggerIE", "yes");
  WriteDword(key, "SuppressScriptDebuggerDialog", 1);
}

std::string ExecutableName(bool stripExtension) {
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const char* slash = strrchr(path, '\\');
  std::string name(slash ? slash + 1 : path);
  if (stripExtension) {
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
  }
  return name;
}

}  // namespace

bool RegisterVynNamespace() {
  if (g_vynFactory) return true;
  if (!g_session && FAILED(CoInternetGetSession(0, &g_session, 0))) {
    g_session = nullptr;
    return false;
  }
  IClassFactory* factory = CreateVynProtocolFactory();
  if (FAILED(g_session->RegisterNameSpace(factory, CLSID_NULL, L"vyn", 0, nullptr, 0))) {
    factory->Release();
    return false;
  }
  g_vynFactory = factory;
  return true;
}

void UnregisterVynNamespace() {
  if (g_session && g_vynFactory) g_session->UnregisterNameSpace(g_vynFactory, L"vyn");
  if (g_vynFactory) {
    g_vynFactory->Release();
    g_vynFactory = nullptr;
  }
  if (g_session) {
    g_session->Release();
    g_session = nullptr;
  }
}

int MSHTMLVersionFromText(const char* version, int fallback) {
  int numbers[4] = {};
  int read = version ? sscanf(version, "%d.%d.%d.%d", &numbers[0], &numbers[1], &numbers[2], &numbers[3]) : 0;
  if (read < 1) return fallback;
  if (numbers[0] < 9) return numbers[0];
  if (numbers[1] == 0) return 9;
  if (numbers[1] == 10) return 10;
  if (numbers[1] == 11) return 11;
  return fallback;
}

namespace {

// The browser's registry "Version" text; false when there is none.
bool BrowserVersionText(char* text, DWORD size) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  LONG status = RegQueryValueExA(key, "Version", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

}  // namespace

int VYNCCCheckBrowserVersion() {
  char text[66] = {};
  return !BrowserVersionText(text, 65) || CheckBrowserVersionText(text) ? 1 : 0;
}

int GetMSHTMLVersion() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  GetVersionExA(&info);
  int fallback = info.dwMajorVersion >= 6 ? 7 : (info.dwMajorVersion == 5 && info.dwMinorVersion >= 1 ? 6 : 5);
  char text[66] = {};
  return BrowserVersionText(text, 65) ? MSHTMLVersionFromText(text, fallback) : fallback;
}

bool CheckBrowserVersionText(const char* version) {
  int major = 0, minor = 0;
  if (!version || sscanf(version, "%d.%d", &major, &minor) < 1) return true;
  if (major < 5) return false;
  if (major == 5 && minor != 50) return false;
  return true;
}

void SetPageHostInstanceName(const char* name) {
  StrCopyBounded(sizeof(g_instanceName) - 1, g_instanceName, name);
}

std::string PageHostInstanceName() { return g_instanceName[0] ? g_instanceName : ExecutableName(true); }

int VYNCCSetBrowserFeatures() {
  const std::string executable = ExecutableName(false);
  // The GPU feature is off and UseSWRender on only while the application
  // asks for software rendering; no application setting asks for it.
  const bool softwareRendering = false;
  const char* features[][2] = {
      {"FEATURE_BROWSER_EMULATION", "9000"}, {"FEATURE_MAXCONNECTIONSPER1_0SERVER", "64"},
      {"FEATURE_MAXCONNECTIONSPERSERVER", "64"}, {"FEATURE_SCRIPTURL_MITIGATION", "1"},
      {"FEATURE_LOCALMACHINE_LOCKDOWN", "1"}, {"FEATURE_OBJECT_CACHING", "1"},
      {"FEATURE_MANAGE_SCRIPT_CIRCULAR_REFS", "1"}, {"FEATURE_GPU_RENDERING", softwareRendering ? "0" : "1"},
      {"FEATURE_WEBOC_DOCUMENT_ZOOM", "0"}, {"FEATURE_IVIEWOBJECTDRAW_DMLT9_WITH_GDI", "0"},
      {"FEATURE_BLOCK_LMZ_IMG", "1"}, {"FEATURE_BLOCK_LMZ_OBJECT", "1"},
      {"FEATURE_BLOCK_LMZ_SCRIPT", "1"}, {"FEATURE_MIME_SNIFFING", "1"},
      {"FEATURE_MIME_HANDLING", "1"}, {"FEATURE_STATUS_BAR_THROTTLING", "1"},
      {"FEATURE_VALIDATE_NAVIGATE_URL", "1"}, {"FEATURE_XDOMAINREQUEST", "1"},
      {"FEATURE_XMLHTTP", "1"}, {"FEATURE_ZONE_ELEVATION", "1"},
  };
  for (const auto& feature : features) {
    std::string path = std::string("SOFTWARE\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\") + feature[0];
    HKEY key = CreateUserKey(path.c_str());
    if (!key) continue;
    WriteDword(key, executable.c_str(), static_cast<DWORD>(strtoul(feature[1], nullptr, 10)));
    RegCloseKey(key);
  }
  if (HKEY key = CreateUserKey("SOFTWARE\\Microsoft\\Internet Explorer\\Main")) {
    DisableScriptDebugger(key);
    RegCloseKey(key);
  }
  if (HKEY key = CreateUserKey("SOFTWARE\\Microsoft\\Internet Explorer\\BrowserEmulation")) {
    WriteDword(key, "IntranetCompatibilityMode", 0);
    WriteDword(key, "MSCompatibilityMode", 0);
    WriteDword(key, "AllSitesCompatibilityMode", 0);
    RegCloseKey(key);
  }
  const std::string instance = PageHostInstanceName();
  const char* kinds[] = {"VYN", "WebBrowser"};
  for (const char* kind : kinds) {
    std::string base = "SOFTWARE\\Corvan\\" + instance + "\\MSHTML\\" + kind;
    if (HKEY key = CreateUserKey((base + "\\Main").c_str())) {
      WriteDword(key, "SmoothScroll", 1);
      WriteDword(key, "XMLHTTP", 1);
      WriteDword(key, "UseThemes", 1);
      WriteDword(key, "UseSWRender", softwareRendering ? 1 : 0);
      DisableScriptDebugger(key);
      const char* texts[][2] = {
          {"Display Inline Images", "yes"}, {"Enable AutoImageResize", "yes"},
          {"Error Dlg Details Pane Open", "yes"}, {"Error Dlg Displayed On Every Error", "no"},
          {"Friendly http errors", "yes"}, {"Save_Session_History_On_Exit", "no"},
          {"Delete_Temp_Files_On_Exit", "yes"}, {"Use FormSuggest", "no"},
          {"UseClearType", "no"}, {"UseThemes", "yes"},
          {"Use_Async_DNS", "yes"}, {"Enable_Disk_Cache", "no"},
          {"Use_DlgBox_Colors", "no"},
      };
      for (const auto& text : texts) WriteText(key, text[0], text[1]);
      RegCloseKey(key);
    }
    if (HKEY key = CreateUserKey((base + "\\Settings").c_str())) {
      WriteText(key, "Anchor Color", "0,0,255");
      WriteText(key, "Anchor Color Hover", "255,0,0");
      WriteText(key, "Anchor Color Visited", "128,128,128");
      WriteText(key, "Background Color", "255,255,255");
      WriteText(key, "Text Color", strcmp(kind, "VYN") == 0 ? "255,255,255" : "0,0,0");
      WriteText(key, "Use Anchor Hover Color", "no");
      RegCloseKey(key);
    }
  }
  typedef HRESULT(WINAPI * SetFeature)(INTERNETFEATURELIST, DWORD, BOOL);
  HMODULE urlmon = GetModuleHandleA("urlmon.dll");
  auto setFeature = urlmon ? reinterpret_cast<SetFeature>(
                                 reinterpret_cast<void*>(GetProcAddress(urlmon, "CoInternetSetFeatureEnabled")))
                           : nullptr;
  if (setFeature) {
    const struct {
      int feature;
      BOOL on;
    } list[] = {{19, TRUE}, {13, TRUE}, {5, TRUE}, {27, TRUE}, {21, TRUE}, {12, FALSE}, {26, TRUE}};
    for (const auto& row : list) {
      setFeature(static_cast<INTERNETFEATURELIST>(row.feature), SET_FEATURE_ON_PROCESS, row.on);
    }
  }
  return 1;
}

int PageHostSetUp() {
  g_oleEntered = SUCCEEDED(OleInitialize(nullptr));
  GITCreate();
  LogPrintf("MSHTML Version Detected: %d", GetMSHTMLVersion());
  // The browser's own message text, which pages must not be shown again.
  for (const char* module : {"MSHTML.DLL", "IEFRAME.DLL"}) {
    HMODULE library = LoadLibraryExA(module, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    char text[1024] = {};
    if (library) {
      LoadStringA(library, 8028, text, sizeof(text));
      FreeLibrary(library);
    }
    if (text[0]) {
      SetBrowserMessageText(text);
      break;
    }
  }
  g_listener = VYNStartLocalHTTPServer();
  // The security manager's local address is published when the script
  // classes are registered (until then only "vyn:" pages are local).
  if (g_listener) SetLocalServerAddress(g_listener->address, g_listener->port);
  // Without an internet session nothing more is set up; a scheme the
  // session refuses leaves the rest to do.
  if (!RegisterVynNamespace() && !g_session) return 0;
  VYNCCSetBrowserFeatures();
  g_classCookie = DispatchExRegisterClassObject();
  return 1;
}

int PageHostTearDown() {
  if (g_classCookie) {
    CoRevokeClassObject(g_classCookie);
    g_classCookie = 0;
  }
  UnregisterVynNamespace();
  if (g_listener) {
    VYNStopLocalHTTPServer(g_listener);
    g_listener = nullptr;
  }
  if (g_oleEntered) {
    OleUninitialize();
    g_oleEntered = false;
  }
  return 1;
}

LocalListener* PageHostListener() { return g_listener; }

namespace {

// Makes a script element in the element's page from a text or an address
// and inserts it after the element, where it runs at once.
int InsertScriptElement(IDispatch* element, const char* text, const char* source, bool deferred) {
  VARIANT value;
  if (FAILED(GetNamedProperty(element, L"document", &value))) return 0;
  ComPointer<IDispatch> document(ObjectOfVariant(&value));
  VariantClear(&value);
  if (!document) return 0;
  VARIANT tag;
  MakeVariantWideString(L"script", &tag);
  HRESULT hr = CallNamedMethod(document.Get(), L"createElement", &tag, 1, &value);
  VariantClear(&tag);
  ComPointer<IDispatch> script(SUCCEEDED(hr) ? ObjectOfVariant(&value) : nullptr);
  VariantClear(&value);
  if (!script) return 0;
  VARIANT attribute;
  if (text && *text) {
    MakeVariantString(text, &attribute);
    PutNamedProperty(script.Get(), L"text", &attribute);
    VariantClear(&attribute);
  }
  if (source && *source) {
    MakeVariantString(source, &attribute);
    PutNamedProperty(script.Get(), L"src", &attribute);
    VariantClear(&attribute);
  }
  if (deferred) {
    MakeVariantBool(&attribute, 1);
    PutNamedProperty(script.Get(), L"defer", &attribute);
  }
  VARIANT args[2];
  MakeVariantWideString(L"afterEnd", &args[0]);
  MakeVariantDispatch(&args[1], script.Get());
  hr = CallNamedMethod(element, L"insertAdjacentElement", args, 2, nullptr);
  VariantClear(&args[0]);
  VariantClear(&args[1]);
  return SUCCEEDED(hr) ? 1 : 0;
}

// The download-control flags of the container's site object, for the
// ambient property the browser asks its script objects.
bool SiteDownloadControl(void*, const ContainerPointer& container, DWORD* flags) {
  ComPointer<CVYNRenderer> renderer(HoldContainerRenderer(container));
  if (!renderer) return false;
  *flags = renderer->DownloadFlags();
  return true;
}

}  // namespace

int ScrollToAnchor(IUnknown* browser, const char* name) {
  if (!browser || !name || !*name) return 0;
  ComPointer<IDispatch> document(BrowserGetDocument(browser));
  if (!document) return 0;
  VARIANT value;
  if (FAILED(GetNamedProperty(document.Get(), L"anchors", &value))) return 0;
  ComPointer<IDispatch> anchors(ObjectOfVariant(&value));
  VariantClear(&value);
  if (!anchors) return 0;
  VARIANT args[2];
  wchar_t* wide = AnsiToWideAlloc(name, 0);
  MakeVariantWideString(wide ? wide : L"", &args[0]);
  MemFree(wide);
  V_VT(&args[1]) = VT_INT;
  V_INT(&args[1]) = 0;
  HRESULT hr = CallNamedMethod(anchors.Get(), L"item", args, 2, &value);
  VariantClear(&args[0]);
  ComPointer<IDispatch> anchor(SUCCEEDED(hr) ? ObjectOfVariant(&value) : nullptr);
  VariantClear(&value);
  if (!anchor) return 0;
  VARIANT top;
  MakeVariantBool(&top, 1);
  return SUCCEEDED(CallNamedMethod(anchor.Get(), L"scrollIntoView", &top, 1, nullptr)) ? 1 : 0;
}

int VYNInjectExtensionScript(const ContainerPointer& container) {
  ContainerPointer copy(container);
  if (!copy.IsSet()) return 0;
  ComPointer<IWebBrowser2> browser = BrowserOf(ContainerRenderer(copy));
  if (!browser) return 0;
  ComPointer<IDispatch> document(BrowserGetDocument(browser.Get()));
  if (!document) return 0;
  // The document's last script element.
  VARIANT value;
  if (FAILED(GetNamedProperty(document.Get(), L"scripts", &value))) return 0;
  ComPointer<IDispatch> scripts(ObjectOfVariant(&value));
  VariantClear(&value);
  if (!scripts || FAILED(GetNamedProperty(scripts.Get(), L"length", &value))) return 0;
  LONG length = VariantToInt(&value);
  VariantClear(&value);
  if (length <= 0) return 0;
  VARIANT index;
  MakeVariantLong(&index, length - 1);
  HRESULT hr = CallNamedMethod(scripts.Get(), L"item", &index, 1, &value);
  ComPointer<IDispatch> last(SUCCEEDED(hr) ? ObjectOfVariant(&value) : nullptr);
  VariantClear(&value);
  if (!last) return 0;
  // The script file behind the application's alias.
  size_t size = MAX_PATH + 1;
  char* path = static_cast<char*>(MemAlloc(size));
  if (!path) return 0;
  StrCopyBounded(size - 1, path, "vyn:system.extension:\\BHOScript.js");
  bool resolved = ResolvePath(&path, &size, nullptr) != 0;
  char* text = nullptr;
  DWORD count = 0;
  bool read = resolved && ReadFileToBuffer(path, &text, &count) && text;
  MemFree(path);
  if (!read || count == 0xFFFFFFFF) {
    MemFree(text);
    return 0;
  }
  std::string script(text, count);
  MemFree(text);
  if (!InsertScriptElement(last.Get(), script.c_str(), nullptr, false)) return 0;
  JSARRAY start;
  JSArrayAppendString(&start, ContainerUrlText(copy).c_str());
  VYNDeliverAPCArgs(copy->hostWindow ? copy->hostWindow : copy->window, "IWBHO_Start", &start, nullptr, kAPCUnique,
                    nullptr, 0, nullptr, &copy);
  return 1;
}

ContainerSocketHooks SetContainerSocketHooks(const ContainerSocketHooks& hooks) {
  return g_socketHooks.Install(hooks);
}

void InstallPageHostSeams() {
  SetScriptInserter(InsertScriptElement);
  SetDispatchExAmbientHooks({nullptr, SiteDownloadControl});
  SetCallerPageFallback(StandInScriptingPageWindow);
  SetContainerPageHost(&g_pageHost);
  SetPageScriptSite(&g_scriptSite);
  InstallScriptPageEventDelivery();
  SetClassObjectRegistrar(DispatchExRegisterClassObject);
  // Pages see containers as "VYNIBC" objects of our own class.
  SetContainerObjectFactory(VYNCreateContainerObject);
  InstallBehaviorServices();
}

void VYNPrepareBrowserChildWindows(HWND host) {
  // The browser's own windows are subclassed like every child of the
  // container, so what happens in the page's view (mouse, keys, cursor,
  // a drag that moves the window) reaches the page; the browser paints
  // them itself: the skin code leaves their painting alone.
  EnumChildWindows(host, SubclassChildWindows, 0);
  for (const char* name : {"Shell Embedding", "Shell DocObject View", "Internet Explorer_Server"}) {
    if (!IsWindow(host)) return;
    HWND found = FindDescendantWindowByClass(host, name);
    if (!found) continue;
    SetPropA(found, "PAINTING::NO", reinterpret_cast<HANDLE>(1));
    EnumChildWindows(found, SubclassChildWindows, 0);
  }
}

HWND FindIEServerWindow(HWND window) { return FindDescendantWindowByClass(window, "Internet Explorer_Server"); }

int VYNExecuteScriptInContainer(HWND window, const char* text, const wchar_t* wideText) {
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  if (!container.IsSet()) return 2;
  wchar_t* converted = text ? AnsiToWideAlloc(text, 0) : nullptr;
  const wchar_t* code = converted ? converted : wideText;
  bool ran = code && *code && g_scriptSite.ExecuteScript(container, code);
  MemFree(converted);
  return ran ? 0 : 2;
}

IDispatch* BrowserGetDocument(IUnknown* browser) {
  ComPointer<IWebBrowser2> control;
  if (!browser ||
      FAILED(browser->QueryInterface(kIidIWebBrowser2, reinterpret_cast<void**>(control.ReleaseAndGetAddress())))) {
    return nullptr;
  }
  IDispatch* document = nullptr;
  if (control->get_Document(&document) != S_OK && document) {
    document->Release();
    document = nullptr;
  }
  return document;
}

namespace {

IDispatchEx* DocumentMember(IUnknown* browser, const wchar_t* name) {
  ComPointer<IDispatch> document(BrowserGetDocument(browser));
  if (!document) return nullptr;
  VARIANT value;
  if (FAILED(GetNamedProperty(document.Get(), name, &value))) return nullptr;
  ComPointer<IDispatch> object(ObjectOfVariant(&value));
  VariantClear(&value);
  IDispatchEx* answer = nullptr;
  if (object) object->QueryInterface(kIidIDispatchEx, reinterpret_cast<void**>(&answer));
  return answer;
}

}  // namespace

IDispatchEx* BrowserGetScriptEx(IUnknown* browser) { return DocumentMember(browser, L"Script"); }
IDispatchEx* BrowserGetWindowEx(IUnknown* browser) { return DocumentMember(browser, L"parentWindow"); }

IDispatch* VYNGetContainerDocument(const ContainerPointer& container) {
  CVYNRenderer* renderer = ContainerRenderer(container);
  ComPointer<IUnknown> browser(renderer ? renderer->Browser() : nullptr);
  return browser ? BrowserGetDocument(browser.Get()) : nullptr;
}

IDispatch* VYNGetWindowDocument(HWND window) {
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  if (!container.IsSet() && window) {
    HWND host = GetDlgItem(window, 2000);
    if (host) VYNGetContainerOfWindow(host, &container);
  }
  return VYNGetContainerDocument(container);
}

IDispatch* VYNCreateIBCObject(const ContainerPointer& container) {
  CVYNRenderer* renderer = ContainerRenderer(container);
  return renderer ? renderer->ContainerObject() : nullptr;
}

bool VYNFireElementEvent(IDispatch* element, const char* eventName, const char* attribute, VARIANT* value,
                         VARIANT* result) {
  VARIANT answer;
  MakeVariantULong(&answer, 0);
  bool fired = false;
  VARIANT holder;
  ComPointer<IDispatch> document;
  if (element && SUCCEEDED(GetNamedProperty(element, L"document", &holder))) {
    document.Assign(ObjectOfVariant(&holder));
    VariantClear(&holder);
  }
  ComPointer<IDispatch> event;
  if (document && SUCCEEDED(CallNamedMethod(document.Get(), L"createEventObject", nullptr, 0, &holder))) {
    event.Assign(ObjectOfVariant(&holder));
    VariantClear(&holder);
  }
  const bool withAttribute = attribute && *attribute && value;
  if (event && eventName) {
    if (withAttribute) {
      VARIANT args[2];
      MakeVariantString(attribute, &args[0]);
      VariantInit(&args[1]);
      VariantCopy(&args[1], value);
      CallNamedMethod(event.Get(), L"setAttribute", args, 2, nullptr);
      VariantClear(&args[0]);
      VariantClear(&args[1]);
    }
    VARIANT args[2];
    MakeVariantString(eventName, &args[0]);
    MakeVariantDispatch(&args[1], event.Get());
    VARIANT firedValue;
    VariantInit(&firedValue);
    if (SUCCEEDED(CallNamedMethod(element, L"fireEvent", args, 2, &firedValue))) {
      fired = V_VT(&firedValue) == VT_BOOL && V_BOOL(&firedValue);
    }
    VariantClear(&firedValue);
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    if (fired) {
      VariantClear(&answer);
      GetNamedProperty(event.Get(), L"returnValue", &answer);
      if (withAttribute) {
        VARIANT name;
        MakeVariantWideString(L"VYNReturnValue", &name);
        VariantClear(&answer);
        CallNamedMethod(event.Get(), L"getAttribute", &name, 1, &answer);
        VariantClear(&name);
      }
    }
  }
  if (value) VariantClear(value);
  if (result) {
    VariantClear(result);
    VariantCopy(result, &answer);
  }
  VariantClear(&answer);
  return fired;
}
