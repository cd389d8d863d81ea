// Child containers: made inside another container's page.
#include "ui/child_container.h"

#include <process.h>
#include <shlwapi.h>

#include <iterator>
#include <set>
#include <vector>

#include "runtime/system_helpers.h"
#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_helpers.h"
#include "runtime/window_messages.h"
#include "ui/container_flags.h"
#include "ui/container_relations.h"
#include "ui/container_window.h"
#include "ui/message_loop.h"
#include "ui/page_events.h"
#include "ui/page_host.h"
#include "ui/splash.h"
#include "ui/window_lists.h"

namespace {

// Where a child of the parent goes: its page's view window; none when the
// parent's host is gone or shows no page view (no child is made then).
HWND ChildHostParent(const ContainerPointer& parent) {
  HWND host = parent.IsSet() ? parent->hostWindow : nullptr;
  if (!host || !IsWindow(host)) return nullptr;
  return VYNFindDescendantOfClass(host, "Internet Explorer_Server");
}

// How long the page's own messages run after an exception ended the
// message loop of a nested container's thread: until the queue has been
// quiet for a moment, and never longer than the first bound.
constexpr DWORD kUnexpectedErrorPumpMs = 3000;
constexpr DWORD kUnexpectedErrorQuietMs = 300;

// Tells the page of a nested container that an exception ended its thread's
// message loop: "VYNOnUnexpectedError" with [the container's script object,
// its loader], unique, nobody waits. The call is posted to this very
// thread, so its messages are run here before the thread ends.
void ReportUnexpectedError(const ContainerPointer& container, const char* loader) {
  try {
    if (!container.IsSet()) return;
    HWND target = container->eventWindow && IsWindow(container->eventWindow) ? container->eventWindow
                                                                            : container->hostWindow;
    if (!target || !IsWindow(target)) return;
    VARIANT args[2];
    VariantInit(&args[0]);
    IDispatch* object = GetContainerPageHost()->ContainerScriptObject(container);
    if (object) {
      V_VT(&args[0]) = VT_DISPATCH;
      V_DISPATCH(&args[0]) = object;
    } else {
      V_VT(&args[0]) = VT_NULL;
    }
    MakeVariantString(loader ? loader : "", &args[1]);
    VYNDeliverAPCArgs(target, "VYNOnUnexpectedError", args, 2, nullptr, kDeliverReplacePending, container);
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    // The call is posted (a page still loading gets it again a little
    // later): run this thread's messages until they have been quiet for a
    // while, within a bound.
    MSG message;
    const DWORD started = GetTickCount();
    DWORD lastMessage = started;
    while (GetTickCount() - started < kUnexpectedErrorPumpMs &&
           GetTickCount() - lastMessage < kUnexpectedErrorQuietMs) {
      if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        continue;
      }
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));  // the thread's own loop ends on it
        break;
      }
      lastMessage = GetTickCount();
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  } catch (...) {
    LogPrintf("!VYNOnUnexpectedError: Unexpected exception...");
  }
}

}  // namespace

bool VYNIsChildContainer(const ContainerPointer& container) {
  return container.IsSet() && container->childContainer != 0;
}

ContainerPointer VYNMakeChildContainer(HWND host, ContainerCreateParams* params) {
  ContainerPointer container;
  if (!host || !params) return container;
  container = ContainerPointer(new VYNBASECONTAINER());
  if (!container.IsSet()) return container;
  container->hostWindow = host;
  container->window = host;
  container->childContainer = 1;
  // A child is never the program's main window.
  params->flags &= ~WB_MAINWINDOW;
  VYNContainerApplyCreateParams(container.Get(), params);
  VYNSetWindowContainer(host, container);
  if (params->flags & WB_TOPWINDOW) SetPropA(host, kPropTopContainer, reinterpret_cast<HANDLE>(1));
  return container;
}

namespace {

// Makes a host window inside place and a child container in it. The script
// object passes to the container when one is made (*scriptObject is then
// cleared); *hostOut receives the host, null when nothing was made.
ContainerPointer MakeChildIn(HWND place, DWORD top, const char* name, const char* content,
                             StoredVariant** scriptObject, const char* hostStyleSheet, const char* extraNamespaces,
                             DWORD containerFlags, DWORD relationFlags, const ContainerPointer& caller,
                             const ContainerPointer& parent, const SkinPointer& skin, HWND* hostOut) {
  *hostOut = nullptr;
  ContainerPointer result;
  HWND host = place && IsWindow(place) ? VYNCreateContainerHost(0, place) : nullptr;
  if (!host) return result;
  ContainerCreateParams params;
  params.name = StrDuplicate(name, 0);
  params.url = StrDuplicate(content, 0);
  params.hostStyleSheet = StrDuplicate(hostStyleSheet, 0);
  params.extraNamespaces = StrDuplicate(extraNamespaces, 0);
  params.flags = (containerFlags & ~WB_TOPWINDOW) | (top ? WB_TOPWINDOW : 0);
  params.relationFlags = relationFlags;
  params.parentContainer.Assign(parent);
  params.callerContainer.Assign(caller);
  params.skin.Assign(skin);
  params.scriptObject = *scriptObject;
  result = GetContainerPageHost()->CreateChildBrowserControl(host, &params);
  if (!params.scriptObject) *scriptObject = nullptr;
  params.scriptObject = nullptr;  // the caller's when it was not taken
  // A child always has its parent, so its relations never refuse it.
  if (result.IsSet()) VYNContainerApplyRelations(result, parent);
  if (!result.IsSet()) {
    ContainerHostList()->RemoveKey(host);
    DestroyWindow(host);
    return result;
  }
  *hostOut = host;
  // "usesplash": the splash of the window's skin covers the child's page
  // while it loads, as it does a window's.
  if (containerFlags & WB_USESPLASH) VYNShowSplash(host);
  return result;
}

}  // namespace

ContainerPointer VYNIBCCreateChildContainer(DWORD top, const char* name, const char* content,
                                            StoredVariant* scriptObject, const char* hostStyleSheet,
                                            const char* extraNamespaces, DWORD containerFlags,
                                            DWORD relationFlags, ContainerPointer caller,
                                            ContainerPointer parent, SkinPointer skin) {
  HWND host = nullptr;
  ContainerPointer result = MakeChildIn(ChildHostParent(parent), top, name, content, &scriptObject, hostStyleSheet,
                                        extraNamespaces, containerFlags, relationFlags, caller, parent, skin, &host);
  if (scriptObject) StoredVariant::Delete(scriptObject);
  if (!result.IsSet()) return result;
  // The parent's thread loop lives while the child does.
  VYNShareUIThreadList(result, caller, parent);
  if (content && *content) GetContainerPageHost()->Navigate(result, content, result->flags);
  return result;
}

int VYNChildContainerTeardown(HWND host) {
  ContainerPointer container;
  VYNGetContainerOfWindow(host, &container);
  if (!VYNIsChildContainer(container) || container->hostWindow != host) return 0;
  GetContainerPageHost()->CloseBrowser(container);
  ContainerHostList()->RemoveKey(host);
  VYNLeaveUIThreadList(host);
  return 1;
}

// ---------------------------------------------------------------------------
// Nested containers

namespace {

// Requests on their way between threads: a posted word is taken only when
// it names one of them.
CriticalSection& RequestLock() {
  static CriticalSection lock;
  return lock;
}
std::set<UIThreadParams*>& LiveRequests() {
  static auto* requests = new std::set<UIThreadParams*>();
  return *requests;
}
void ForgetRequest(UIThreadParams* request) {
  SectionLock lock(RequestLock());
  LiveRequests().erase(request);
}

void DeleteRequest(UIThreadParams* request) {
  ForgetRequest(request);
  delete request;
}

// One holder of an own-thread request lets go of it; the last frees it with
// the arguments no container took.
void ReleaseRequestShare(UIThreadParams* request) {
  if (InterlockedDecrement(&request->shares) != 0) return;
  if (request->arguments) StoredVariant::Delete(request->arguments);
  DeleteRequest(request);
}

// Posts the request's word to window and records where it waits. False when
// it could not be posted (nothing is recorded then).
bool PostRequest(HWND window, UINT message, UIThreadParams* request) {
  SectionLock lock(RequestLock());
  if (!window || !PostMessageA(window, message, reinterpret_cast<WPARAM>(request), 0)) return false;
  request->waitingAt = window;
  request->waitingFor = message;
  return true;
}

// The receiving side takes the request off its word: false when the word
// names no live request waiting for this word at this window (forged,
// dropped with its window, or already being heard).
bool TakeWaitingRequest(UIThreadParams* request, HWND window, UINT message) {
  SectionLock lock(RequestLock());
  if (!LiveRequests().count(request)) return false;
  if (request->waitingAt != window || request->waitingFor != message) return false;
  request->waitingAt = nullptr;
  request->waitingFor = 0;
  return true;
}

// The requests whose word of the given kind waits at window, taken off it;
// with forget they also leave the live set, so the word names none any more.
std::vector<UIThreadParams*> TakeRequestsWaitingAt(HWND window, UINT message, bool forget) {
  std::vector<UIThreadParams*> taken;
  SectionLock lock(RequestLock());
  for (auto it = LiveRequests().begin(); it != LiveRequests().end();) {
    UIThreadParams* request = *it;
    if (request->waitingAt != window || request->waitingFor != message) {
      ++it;
      continue;
    }
    request->waitingAt = nullptr;
    request->waitingFor = 0;
    taken.push_back(request);
    it = forget ? LiveRequests().erase(it) : std::next(it);
  }
  return taken;
}

}  // namespace

UIThreadParams::~UIThreadParams() {
  MemFree(name);
  MemFree(loader);
  MemFree(styleSheet);
  MemFree(namespaces);
  if (client) client->Release();
}

int CreateContainerWindow(NestedContainerClient* client, DWORD top, const char* name, const char* loader,
                          StoredVariant* arguments, const char* styleSheet, const char* namespaces,
                          DWORD containerFlags, DWORD relationFlags, ContainerPointer owner,
                          ContainerPointer caller, ContainerPointer parent, SkinPointer skin) {
  auto* request = new UIThreadParams();
  request->creatorThread = GetCurrentThreadId();
  request->client = client;
  if (client) client->AddRef();
  request->top = top;
  request->caller.Assign(caller);
  request->parent.Assign(parent);
  request->hostParent = ChildHostParent(parent);
  request->skin.Assign(skin);
  request->owner.Assign(owner);
  request->name = StrDuplicate(name, 0);
  request->loader = StrDuplicate(loader, 0);
  request->styleSheet = StrDuplicate(styleSheet, 0);
  request->namespaces = StrDuplicate(namespaces, 0);
  request->arguments = arguments;
  request->containerFlags = containerFlags;
  request->relationFlags = relationFlags;
  {
    SectionLock lock(RequestLock());
    LiveRequests().insert(request);
  }
  if (owner.IsSet()) {
    request->containerFlags &= ~WB_SEPARATEDTHREAD;
    HWND callerWindow = caller.IsSet() ? caller->hostWindow : nullptr;
    HWND ownerWindow = owner->hostWindow;
    const DWORD ownerThread = ownerWindow ? GetWindowThreadProcessId(ownerWindow, nullptr) : 0;
    if ((callerWindow ? GetWindowThreadProcessId(callerWindow, nullptr) : GetCurrentThreadId()) == ownerThread) {
      VYNIBCControlWorkerThread(request);
    } else if (!PostRequest(ownerWindow, CMSG_ATTACHVYNCONTAINER, request)) {
      // The owner is gone: the client is told that nothing was made.
      VYNIBCControlWorkerThread(request);
    }
    return 1;
  }
  if (request->loader && StrStrIA(request->loader, "tip.html")) {
    // A tip page never gets a thread of its own.
    request->containerFlags &= ~WB_SEPARATEDTHREAD;
    VYNIBCControlWorkerThread(request);
    return 1;
  }
  request->containerFlags |= WB_SEPARATEDTHREAD;
  unsigned threadId = 0;
  ScopedHandle thread(reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, 0, VYNIBCControlWorkerThread, request, CREATE_SUSPENDED, &threadId)));
  if (!thread) {
    // No thread: nothing is made and nothing is reported.
    if (request->arguments) StoredVariant::Delete(request->arguments);
    DeleteRequest(request);
    return 1;
  }
  request->ownThread = threadId;
  ResumeThread(thread.get());
  return 1;
}

unsigned __stdcall VYNIBCControlWorkerThread(void* argument) {
  auto* request = static_cast<UIThreadParams*>(argument);
  NameCurrentThread(L"VYNCC control worker");
  MSG peek;
  PeekMessageA(&peek, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  const bool ownThread = (request->containerFlags & WB_SEPARATEDTHREAD) != 0;
  bool oleEntered = false;
  DWORD cookie = 0;
  if (ownThread) {
    oleEntered = SUCCEEDED(OleInitialize(nullptr));
    cookie = VYNRegisterThreadClassObject();
    AttachThreadInput(GetCurrentThreadId(), request->creatorThread, TRUE);
  }
  HWND host = nullptr;
  ContainerPointer made = MakeChildIn(request->hostParent, request->top, request->name, request->loader,
                                      &request->arguments, request->styleSheet, request->namespaces,
                                      request->containerFlags, request->relationFlags, request->caller,
                                      request->parent, request->skin, &host);
  request->hostWindow = host;
  if (made.IsSet()) {
    request->container.Assign(made);
    SubclassChildWindows(host, 0);
    InterlockedExchange(&request->ready, 1);
    if (!ownThread) VYNShareUIThreadList(made, request->caller, request->owner);
  }
  HWND notify = request->client ? request->client->NotifyWindow() : nullptr;
  // On a thread of its own the word to the client holds a share of its own.
  if (ownThread) InterlockedIncrement(&request->shares);
  if (!PostRequest(notify, CMSG_ATTACHEDVYNCONTAINER, request)) {
    // Nobody to tell: the request ends here (its thread keeps running).
    if (!ownThread) {
      if (request->arguments) StoredVariant::Delete(request->arguments);
      DeleteRequest(request);
      return 0;
    }
    ForgetRequest(request);
    InterlockedDecrement(&request->shares);
  }
  if (!ownThread) return 0;
  if (request->hostWindow && IsWindow(request->hostWindow)) {
    KeyedListHolder* windows = KeyedListHolder::Create();
    windows->List()->InsertObject(request->hostWindow, request->hostWindow, kListAppend, nullptr);
    SetPropA(request->hostWindow, kPropUIThreadList, windows->List());
    try {
      VYNRunMessageLoop(nullptr, windows->List());
    } catch (...) {
      LogPrintf("!VYNIBCControlWorkerThread: Unexpected exception...");
      ReportUnexpectedError(made, request->loader);
    }
    // The host leaves the list at its WM_DESTROY. Destroyed along with its parent on another
    // thread, it gets its WM_NCDESTROY here only later, and a thread that has ended gets none
    // (its windows are freed without messages): the host's window record and its share of the
    // container would stay behind. Its own thread finishes destroying it.
    const bool ownHost = IsWindow(request->hostWindow) &&
                         GetWindowThreadProcessId(request->hostWindow, nullptr) == GetCurrentThreadId();
    if (windows->List()->Count() != 0 && ownHost) {
      // The loop ended with the host still up (an exception ended it): it is destroyed
      // while its list is still there to leave, so that its page and browser shut down.
      DestroyWindow(request->hostWindow);
    }
    const bool hostLeft = windows->List()->Count() == 0;
    KeyedListHolder::Delete(windows);
    if (hostLeft && IsWindow(request->hostWindow) &&
        GetWindowThreadProcessId(request->hostWindow, nullptr) == GetCurrentThreadId()) {
      DestroyWindow(request->hostWindow);
    }
  }
  if (cookie) CoRevokeClassObject(cookie);
  if (oleEntered) OleUninitialize();
  AttachThreadInput(GetCurrentThreadId(), request->creatorThread, FALSE);
  // The client may still be hearing of the request on its thread: the last
  // of the two frees it.
  ReleaseRequestShare(request);
  return 0;
}

LRESULT VYNHandleAttachContainerMessage(HWND window, WPARAM wparam) {
  auto* request = reinterpret_cast<UIThreadParams*>(wparam);
  if (!request || !TakeWaitingRequest(request, window, CMSG_ATTACHVYNCONTAINER)) return 0;
  VYNIBCControlWorkerThread(request);
  return 0;
}

LRESULT VYNHandleAttachedContainerMessage(HWND window, WPARAM wparam) {
  auto* request = reinterpret_cast<UIThreadParams*>(wparam);
  if (!request || !TakeWaitingRequest(request, window, CMSG_ATTACHEDVYNCONTAINER)) return 1;
  if (request->client) request->client->OnContainerAttached(request);
  if (!request->ready && request->arguments) {
    StoredVariant::Delete(request->arguments);
    request->arguments = nullptr;
  }
  if (request->containerFlags & WB_SEPARATEDTHREAD) {
    // Heard: the word's share goes (its own thread may have ended already).
    ForgetRequest(request);
    ReleaseRequestShare(request);
  } else {
    DeleteRequest(request);
  }
  return 1;
}

int VYNDropWaitingContainerRequests(HWND window) {
  if (!window) return 0;
  int dropped = 0;
  // An owner that goes makes nothing more: its requests come back to their
  // clients empty (their answer may be posted to this very window, which the
  // next step then finds).
  for (UIThreadParams* request : TakeRequestsWaitingAt(window, CMSG_ATTACHVYNCONTAINER, false)) {
    request->hostParent = nullptr;
    VYNIBCControlWorkerThread(request);
    ++dropped;
  }
  // A client's window that goes never hears its answers.
  for (UIThreadParams* request : TakeRequestsWaitingAt(window, CMSG_ATTACHEDVYNCONTAINER, true)) {
    ++dropped;
    // Unheard: the word's share goes with the window.
    if (request->containerFlags & WB_SEPARATEDTHREAD) {
      ReleaseRequestShare(request);
      continue;
    }
    if (request->arguments) StoredVariant::Delete(request->arguments);
    delete request;
  }
  return dropped;
}
