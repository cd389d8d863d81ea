#include "ui/container_window.h"

#include <objbase.h>
#include <process.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/system_helpers.h"
#include "runtime/process_log.h"
#include "runtime/process_status.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_helpers.h"
#include "runtime/window_messages.h"
#include "ui/behavior_controls.h"
#include "ui/container_access.h"
#include "ui/control_notify.h"
#include "ui/menu_bar.h"
#include "ui/container_relations.h"
#include "ui/container_window_child_paint.h"
#include "ui/menu_window.h"
#include "ui/message_box.h"
#include "ui/message_loop.h"
#include "ui/page_events.h"
#include "ui/page_host.h"
#include "ui/skin.h"
#include "ui/skin_draw.h"
#include "ui/skin_paint.h"
#include "ui/textout.h"
#include "ui/splash.h"
#include "ui/window_cursor.h"
#include "ui/window_frame.h"
#include "ui/window_lists.h"
#include "ui/window_operations.h"
#include "ui/window_related.h"
#include "ui/window_show.h"
#include "ui/window_skin_class.h"
#include "ui/window_title.h"
#include "ui/window_tips.h"
#include "ui/window_utils.h"

namespace {

constexpr size_t kExclusiveKeySize = 2309;

HWND volatile g_mainContainerWindow = nullptr;

// Registers the script object's class factory on a user-interface thread;
// the script object model installs it. Answers a cookie for the revoke.
typedef DWORD (*ClassObjectRegistrar)();
ClassObjectRegistrar volatile g_registrar = nullptr;

// Installed at start-up, before any window is made.
ContainerAddressHooks g_addressHooks;

void SignalReady(ContainerCreateParams* params) {
  HANDLE ready = params->readyEvent;
  if (IsValidHandle(ready)) SetEvent(ready);
}

// The existing exclusive window with this name and URL, or null. The caller
// holds the registry's lock.
HWND FindExclusiveWindow(const char* name, const char* url) {
  char prefix[kExclusiveKeySize];
  snprintf(prefix, sizeof(prefix), "[%s][%s]", name ? name : "", url ? url : "");
  const size_t length = strlen(prefix);
  KeyedList* registry = ExclusiveWindowRegistry();
  for (LLITEM* node = registry->Head(); node; node = node->next) {
    const char* key = static_cast<const char*>(node->key);
    if (!key || strncmp(key, prefix, length) != 0) continue;
    const char* last = strrchr(key, '[');
    if (!last) continue;
    return reinterpret_cast<HWND>(static_cast<intptr_t>(strtol(last + 1, nullptr, 10)));
  }
  return nullptr;
}

void PlaceNewWindow(HWND window, ContainerCreateParams* params) {
  const int maxWidth = GetSystemMetrics(SM_CXMAXIMIZED);
  const int maxHeight = GetSystemMetrics(SM_CYMAXIMIZED);
  if (params->flags & WB_CENTERONDESKTOP) {
    SetWindowPosExt(SWP_NOZORDER, window, nullptr, 100, 100, maxWidth - 200, maxHeight - 200);
    return;
  }
  if (params->flags & WB_SIZERELATIVETOCONTAINER) {
    VYNSetClientSize(window, params->width, params->height);
  } else {
    SetWindowPosExt(SWP_NOMOVE | SWP_NOZORDER, window, nullptr, 0, 0, params->width, params->height);
  }
  LONG left = params->left;
  LONG top = params->top;
  if (left == -1 && top == -1) {
    left = maxWidth / 2 - (params->width - left) / 2;
    top = maxHeight / 2 - (params->height - top) / 2;
  }
  SetWindowPosExt(SWP_NOSIZE | SWP_NOZORDER, window, nullptr, left, top, 0, 0);
}

// Container teardown at WM_NCDESTROY: browser closed, properties removed.
void TeardownContainer(HWND window, VYNBASEWINDOW* object) {
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  if (!container.IsSet() && object) container.Assign(object->container);
  if (container.IsSet()) {
    // The windows it made with "WB_TRACKCHILDREN " are asked to close first
    // (taken from the list under its lock, closed outside it).
    std::vector<HWND> tracked;
    container->childWindows.Lock();
    if (KeyedList* list = container->childWindows.List()) {
      for (LONG i = 0; i < list->Count(); ++i) tracked.push_back(static_cast<HWND>(list->GetNodeAt(i)->object));
    }
    container->childWindows.Unlock();
    for (HWND child : tracked) {
      if (IsWindow(child)) VYNWindowRequestClose(child);
    }
    GetContainerPageHost()->CloseBrowser(container);
    VYNContainerAccessEnds(container->reserved);
    HWND host = container->hostWindow;
    if (host) {
      ContainerHostList()->RemoveKey(host);
      if (IsWindow(host)) {
        VYNRemoveWindowContainer(host);
        VYNLeaveUIThreadList(host);
      }
    }
  }
  VYNRemoveWindowContainer(window);
  RemovePropA(window, kPropTopContainer);
  if (object) object->container.Release();
  if (g_mainContainerWindow == window) g_mainContainerWindow = nullptr;
}

void WindowTeardown(HWND window) {
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  VYNAppBarRemoveAtDestroy(object.Get(), window);
  // A modal window destroyed without being asked to close does not leave
  // its owner modal.
  VYNLeaveOwnerModalState(window, object.Get());
  // Normally done at WM_DESTROY, while the host window still exists.
  TeardownContainer(window, object.Get());
  // A window destroyed without closing must not stay registered as exclusive.
  VYNRemoveExclusiveKey(window);
  VYNRemoveWindowParam(window);
  if (object.IsSet()) WindowObjectList()->RemoveKey(object.Get());
  GlobalWindowList()->RemoveKey(window);
  IconWindowList()->RemoveKey(window);
  if (RemovePropA(window, kPropPostQuitOnDestroy)) {
    LogPrintf("VYNContainerWindow: window %p ends its thread's loop: WM_QUIT posted", static_cast<void*>(window));
    PostQuitMessage(0);
  }
  auto* threadList = static_cast<KeyedList*>(RemovePropA(window, kPropUIThreadList));
  if (threadList) {
    threadList->RemoveKey(window);
    PostThreadMessageA(GetCurrentThreadId(), 0, 0, 0);
  }
}

unsigned __stdcall thVYNIBCCreate(void* argument) {
  CreateParamsPointer params(static_cast<LockedSharedPointerBox<ContainerCreateParams>*>(argument));
  ContainerCreateParams* p = params.Get();
  const bool ownThread = (p->flags & WB_SEPARATEDTHREAD) != 0;
  if (ownThread) NameCurrentThread(L"VYNCC container window");
  bool oleEntered = false;
  DWORD cookie = 0;
  KeyedList* registry = ExclusiveWindowRegistry();
  bool registryLocked = false;
  try {
    if (ownThread) {
      oleEntered = SUCCEEDED(OleInitialize(nullptr));
      ClassObjectRegistrar registrar = g_registrar;
      if (registrar) cookie = registrar();
    }
    if (p->flags & WB_EXCLUSIVE) {
      registry->EnterSection();
      registryLocked = true;
      HWND existing = FindExclusiveWindow(p->name, p->url);
      if (existing) {
        p->window = existing;
        p->existed = 1;
      }
    }
    if (!p->window) {
      HWND window = CreateWindowExA((p->flags & WB_SYSTEMAPPWINDOW) ? WS_EX_APPWINDOW : 0,
                                    kContainerWindowClassName, p->windowText,
                                    WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 200, 200, p->owner,
                                    nullptr, GetModuleHandleA(nullptr), p);
      if (window) {
        SetWindowTextA(window, p->windowText);
        WindowPointer object;
        VYNGetWindowObject(window, &object);
        if (object.IsSet()) {
          object->owner = p->owner;
          p->window = window;
          if (p->flags & WB_EXCLUSIVE) {
            char key[kExclusiveKeySize];
            FormatExclusiveKey(key, sizeof(key), p->name, p->url, window);
            registry->InsertString(key, LLF_TEXT_KEY, kListAppend, nullptr, nullptr);
          }
          bool centre = true;
          if (p->flags & WB_STARTMAXIMIZED) {
            SetPropA(window, kPropShowMaximized, reinterpret_cast<HANDLE>(1));
          } else if (p->flags & WB_STARTMINIMIZED) {
            SetPropA(window, kPropShowMinimized, reinterpret_cast<HANDLE>(1));
          } else {
            PlaceNewWindow(window, p);
            centre = !p->explicitPosition;
          }
          VYNSetWindowIcons(window, centre);
          if (registryLocked) {
            registryLocked = false;
            registry->LeaveSection();
          }
          if (p->flags & WB_VISIBLE) ShowWindowExt(SW_SHOW, window);
          // The creator reads the window object through this share.
          p->windowObject.Assign(object);
          SignalReady(p);
          if (ownThread) {
            KeyedListHolder* threadList = KeyedListHolder::Create();
            threadList->List()->InsertObject(window, window, kListAppend, nullptr);
            SetPropA(window, kPropUIThreadList, threadList->List());
            VYNRunMessageLoop(nullptr, threadList->List());
            KeyedListHolder::Delete(threadList);
          }
        } else {
          VYNDestroyWindow(window, 0);
          p->window = nullptr;
        }
      }
    }
    // A window that was not made, or an exclusive one that existed already,
    // still wakes the creator: it waits for this thread's answer.
    if (p->existed || !p->window || !IsWindow(p->window)) {
      if (registryLocked) {
        registryLocked = false;
        registry->LeaveSection();
      }
      SignalReady(p);
    }
  } catch (...) {
    LogPrintf("!thVYNIBCCreate: Unexpected exception...");
    if (registryLocked) registry->LeaveSection();
    SignalReady(p);
  }
  if (registryLocked) registry->LeaveSection();
  if (ownThread) {
    if (cookie) CoRevokeClassObject(cookie);
    if (oleEntered) OleUninitialize();
  }
  return 0;
}

LRESULT OnCreate(HWND window, CREATESTRUCTA* create) {
  auto* params = static_cast<ContainerCreateParams*>(create->lpCreateParams);
  if (!params) return -1;
  HWND host = VYNCreateContainerHost(kContainerHostControlId, window);
  WindowPointer object;
  VYNCreateWindowParam(&object, window, params->className, params->name, WBFlagsToWindowOptions(params->flags));
  SetWindowObjectBits(&object->stateA, WSA_CONSTRUCTING);
  if (!host || !GetContainerPageHost()->CreateBrowserControl(window, host, params)) {
    // The window dies without its object: the creator sees no window object.
    // Its host leaves the list of hosts (no container teardown will find it).
    if (host) ContainerHostList()->RemoveKey(host);
    VYNRemoveWindowParam(window);
    WindowObjectList()->RemoveKey(object.Get());
    return -1;
  }
  params->navigate = 1;
  // The page's host fills the window's client area and shows with it.
  ShowWindow(host, SW_SHOWNA);
  // The class is looked up once the container exists: it names the
  // container's private classes.
  VYNWindowLoadSkin(window);
  SkinPointer skin(object->skin);
  VYNWindowApplyFlags(window, params->windowText, skin);
  if (params->flags & WB_USESPLASH) VYNShowSplash(window);
  return 0;
}

// Raises a unique event with values in the page of the window's container
// (the window does not wait), or, with toEventWindow, in the page that
// takes the container's events.
void RaiseContainerEvent(HWND window, const char* name, const VARIANT* args, int count, bool toEventWindow = false) {
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  if (!container.IsSet() || !container->hostWindow) return;
  HWND target = toEventWindow ? VYNContainerEventWindow(container) : container->hostWindow;
  VYNDeliverAPCArgs(target, name, args, count, nullptr, kDeliverReplacePending, container);
}

}  // namespace

ContainerCreateParams::~ContainerCreateParams() {
  MemFree(className);
  MemFree(windowText);
  MemFree(url);
  MemFree(name);
  MemFree(hostStyleSheet);
  MemFree(extraNamespaces);
  if (scriptObject) StoredVariant::Delete(scriptObject);
  CloseOwnedHandle(readyEvent);
}

HWND VYNFindDescendantOfClass(HWND window, const char* className) {
  for (HWND child = window ? GetWindow(window, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[64] = {};
    GetClassNameA(child, name, sizeof(name));
    if (lstrcmpiA(name, className) == 0) return child;
    HWND found = VYNFindDescendantOfClass(child, className);
    if (found) return found;
  }
  return nullptr;
}

void VYNLeaveUIThreadList(HWND host) {
  // A host shared into another thread's window list leaves it, and that
  // thread's loop re-checks its list.
  auto* shared = static_cast<KeyedList*>(RemovePropA(host, kPropUIThreadList));
  auto owner = static_cast<DWORD>(reinterpret_cast<uintptr_t>(RemovePropA(host, kPropUIThreadOwner)));
  if (shared) {
    shared->RemoveKey(host);
    // The list's loop runs on the host's own thread when no other was named.
    PostThreadMessageA(owner ? owner : GetCurrentThreadId(), 0, 0, 0);
  }
}

void FormatExclusiveKey(char* buffer, size_t size, const char* name, const char* url, HWND window) {
  snprintf(buffer, size, "[%s][%s][%d]", name ? name : "", url ? url : "",
           static_cast<int>(reinterpret_cast<intptr_t>(window)));
}

int VYNRemoveExclusiveKey(HWND window) {
  char suffix[32];
  snprintf(suffix, sizeof(suffix), "][%d]", static_cast<int>(reinterpret_cast<intptr_t>(window)));
  const size_t suffixLength = strlen(suffix);
  KeyedList* registry = ExclusiveWindowRegistry();
  KeyedListLock lock(registry);
  int removed = 0;
  for (LONG i = registry->Count() - 1; i >= 0; --i) {
    LLITEM* node = registry->GetNodeAt(i);
    const char* key = node ? static_cast<const char*>(node->key) : nullptr;
    if (!key) continue;
    const size_t length = strlen(key);
    if (length >= suffixLength && strcmp(key + length - suffixLength, suffix) == 0) {
      registry->RemoveAt(i);
      ++removed;
    }
  }
  return removed;
}

void SetClassObjectRegistrar(DWORD (*registrar)()) { g_registrar = registrar; }

char* VYNBuildContainerAddress(const char* address, DWORD flags) {
  const ContainerAddressHooks hooks = g_addressHooks;
  if (!address || !*address || !hooks.buildAddress) return StrDuplicate(address, 0);
  char* built = hooks.buildAddress(hooks.context, address, flags);
  return built ? built : StrDuplicate("", 0);
}

ContainerAddressHooks SetContainerAddressHooks(const ContainerAddressHooks& hooks) {
  ContainerAddressHooks previous = g_addressHooks;
  g_addressHooks = hooks;
  return previous;
}

DWORD VYNRegisterThreadClassObject() {
  ClassObjectRegistrar registrar = g_registrar;
  return registrar ? registrar() : 0;
}

HWND GetMainContainerWindow() { return g_mainContainerWindow; }

static void SkinClose(HWND window) { VYNCloseWindowWithEvent(window); }
static void SkinMinimize(HWND window) { VYNMinimizeWindow(window, 1); }
static void SkinMaximize(HWND window) { VYNRestoreOrMaximizeWindow(window, 1); }

int RegisterContainerWindowClasses() {
  // The skins' click scripts "$system.close()" and the like act through the
  // window operations.
  SkinSystemActions actions;
  actions.close = SkinClose;
  actions.minimize = SkinMinimize;
  actions.maximize = SkinMaximize;
  actions.containerWindow = VYNFindContainerWindow;
  SKINSetSystemActions(actions);
  WNDCLASSA wc = {};
  wc.style = CS_PARENTDC | CS_DBLCLKS;
  wc.lpfnWndProc = WindowClassProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  // No background brush: the skin or the system colour paints the background.
  wc.lpszClassName = kContainerWindowClassName;
  if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return 0;
  return RegisterCtrlWindowClass();
}

void UnregisterContainerWindowClasses() {
  UnregisterClassA(kContainerWindowClassName, GetModuleHandleA(nullptr));
  UnregisterClassA(kCtrlWindowClassName, GetModuleHandleA(nullptr));
}

LONG VYNIBCCreate(const char* className, const char* windowText, const char* url, const RECT* rect,
                  StoredVariant* scriptObject, const char* name, DWORD flags, DWORD value,
                  HWND* outWindow, ContainerPointer parentContainer,
                  ContainerPointer callerContainer, ContainerPointer ownerContainer) {
  if (flags & WB_VYNLOADERWINDOW) flags &= ~WB_SEPARATEDTHREAD;
  CreateParamsPointer params(new ContainerCreateParams());
  ContainerCreateParams* p = params.Get();
  p->className = className ? StrDuplicate(className, 0) : nullptr;
  p->windowText = StrDuplicate(windowText, 0);
  p->url = StrDuplicate(url, 0);
  p->name = StrDuplicate(name, 0);
  p->scriptObject = scriptObject;
  p->flags = flags;
  p->value = value;
  // The caller's value of a new window is its relation words' flags.
  p->relationFlags = value;
  p->parentContainer.Assign(parentContainer);
  p->callerContainer.Assign(callerContainer);
  const ContainerPointer& ownedBy = ownerContainer.IsSet() ? ownerContainer : callerContainer;
  if (ownedBy.IsSet()) {
    WindowPointer callerWindow;
    VYNGetTopLevelWindowParam(ownedBy->hostWindow, &callerWindow);
    if (callerWindow.IsSet()) {
      p->owner = callerWindow->window;
      if (p->owner && IsWindow(p->owner) && (flags & WB_MAINWINDOW)) p->owner = nullptr;
    }
  }
  if (rect) {
    p->left = rect->left;
    p->top = rect->top;
    p->width = rect->right;
    p->height = rect->bottom;
    p->explicitPosition = !(rect->left == -1 && rect->top == -1);
  } else {
    p->flags |= WB_CENTERONDESKTOP;
  }

  ScopedHandle thread;
  if (p->flags & WB_SEPARATEDTHREAD) {
    p->readyEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!p->readyEvent) {
      if (outWindow) *outWindow = nullptr;
      return kCreateReadyEventFailed;
    }
    auto* box = params.NewBox(true);
    thread.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, thVYNIBCCreate, box, 0, nullptr)));
    if (!thread) {
      LockedSharedPointerBox<ContainerCreateParams>::Delete(box);
    } else {
      // The exit sequence may end the wait through this variable.
      HANDLE waited = p->readyEvent;
      WaitForSingleObjectExt(kWaitWakeOnInput | kWaitServeCom, &waited, INFINITE, p->owner);
    }
  } else {
    thVYNIBCCreate(params.NewBox(true));
  }

  HWND window = p->window;
  WindowPointer object;
  if (window && !p->existed) object.Assign(p->windowObject);
  if (object.IsSet()) {
    object->thread = thread.release();
    if (parentContainer.IsSet() && (parentContainer->flags & WB_TRACKCHILDREN)) {
      parentContainer->childWindows->InsertObject(window, window, kListAppend, nullptr);
    }
    ContainerPointer container(object->container);
    const std::string url = p->navigate ? ContainerUrlText(container) : std::string();
    if (!url.empty()) GetContainerPageHost()->Navigate(container, url.c_str(), p->flags);
    ClearWindowObjectBits(&object->stateA, WSA_CONSTRUCTING);
  }
  if (outWindow) *outWindow = window;
  return p->existed ? kCreateExclusiveExisted : kCreateOk;
}

int VYNContainerApplyCreateParams(VYNBASECONTAINER* container, ContainerCreateParams* params) {
  if (!container || !params) return 0;
  container->flags = params->flags;
  container->value = params->value;
  container->parent.Assign(params->parentContainer);
  container->caller.Assign(params->callerContainer);
  container->relationFlags = params->relationFlags;
  MemFree(container->name);
  if (params->name && *params->name) {
    container->name = StrDuplicate(params->name, 0);
  } else {
    char guid[37] = {};
    CreateGuidString(guid);
    container->name = StrDuplicate(guid, 0);
  }
  if (params->scriptObject) {
    if (container->scriptObject) StoredVariant::Delete(container->scriptObject);
    container->scriptObject = params->scriptObject;
    params->scriptObject = nullptr;
  }
  MemFree(container->url);
  // The start address becomes the name to navigate to; one that gives none
  // (a script that cannot be read) leaves the container without a page.
  container->url = VYNBuildContainerAddress(params->url, params->flags);
  MemFree(container->hostStyleSheet);
  MemFree(container->extraNamespaces);
  container->hostStyleSheet = params->hostStyleSheet && *params->hostStyleSheet
                                  ? StrDuplicate(params->hostStyleSheet, 0) : nullptr;
  container->extraNamespaces = params->extraNamespaces && *params->extraNamespaces
                                   ? StrDuplicate(params->extraNamespaces, 0) : nullptr;
  if (params->flags & WB_MAINWINDOW) g_mainContainerWindow = container->window;
  ContainerPointer owner(params->parentContainer.IsSet() ? params->parentContainer : params->callerContainer);
  if (owner.IsSet() && !(owner->flags & WB_ROOTWINDOW)) container->flags &= ~WB_ROOTWINDOW;
  return 1;
}

ContainerPointer VYNMakeWindowContainer(HWND window, HWND host, ContainerCreateParams* params) {
  ContainerPointer container(new VYNBASECONTAINER());
  if (!container.IsSet()) return container;
  container->hostWindow = host;
  container->window = window;
  VYNContainerApplyCreateParams(container.Get(), params);
  VYNSetWindowContainer(window, container);
  VYNSetWindowContainer(host, container);
  if ((params->flags & WB_TOPWINDOW) || !container->parent.IsSet()) {
    SetPropA(window, kPropTopContainer, reinterpret_cast<HANDLE>(1));
  }
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  if (object.IsSet()) object->container.Assign(container);
  // The relation words of a top-level window tie it to its parent container
  // or, when it has none, to the page that opened it (so "notifyparent"
  // reaches the opener); one made without them keeps its own events.
  if (container->relationFlags) {
    ContainerPointer related(container->parent.IsSet() ? container->parent : container->caller);
    VYNContainerApplyRelations(container, related);
  }
  return container;
}

int VYNIBCCheckRenavigation(ContainerPointer container) {
  if (!container.IsSet()) return 1;
  if ((container->flags & WB_ALLOWSVYN) && !(container->flags & WB_ALLOWSRENAVIGATION) &&
      (container->navigationState & 0x80)) {
    LogPrintf("VYNIBCCheckRenavigation: Renavigation inside container not allowed.");
    return 0;
  }
  return 1;
}

int VYNShareUIThreadList(ContainerPointer newContainer, ContainerPointer middle,
                         ContainerPointer sourceContainer) {
  if (!sourceContainer.IsSet() || !newContainer.IsSet()) return 1;
  HWND source = sourceContainer->hostWindow;
  auto* list = static_cast<KeyedList*>(GetPropA(source, kPropUIThreadList));
  if (!list) {
    source = sourceContainer->window;
    list = static_cast<KeyedList*>(GetPropA(source, kPropUIThreadList));
  }
  HWND host = newContainer->hostWindow;
  if (!list || !host) return 1;
  SetPropA(host, kPropUIThreadList, list);
  // The host is no window of that thread: its teardown wakes that loop.
  SetPropA(host, kPropUIThreadOwner,
           reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetWindowThreadProcessId(source, nullptr))));
  list->InsertObject(host, host, kListAppend, nullptr);
  return 1;
}

void VYNLayOutContainerChildren(HWND window, const RECT* area) {
  HWND host = GetDlgItem(window, kContainerHostControlId);
  if (host && area) MoveWindow(host, area->left, area->top, area->right, area->bottom, TRUE);
  if (GetPropA(window, kSplashProp)) VYNLayoutSplash(window);
}

HWND VYNCreateContainerHost(int controlId, HWND parent) {
  HWND host = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0,
                              parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(controlId)),
                              GetModuleHandleA(nullptr), nullptr);
  if (!host) return nullptr;
  SetWindowTextA(host, "");
  SetPropA(host, "PAINTING::DEFAULT", reinterpret_cast<HANDLE>(1));
  ContainerHostList()->InsertObject(host, host, kListAppend, nullptr);
  return host;
}

int VYNDestroyWindow(HWND window, int alwaysPost) {
  if (!window) return 0;
  if (!alwaysPost && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
    return DestroyWindow(window);
  }
  PostMessageA(window, CMSG_DESTROYWND, 0, 0);
  return 1;
}

int VYNSetWindowIcons(HWND window, bool centre) {
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  if (object.IsSet()) {
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    CharLowerA(path);
    const size_t length = strlen(path);
    const char* extension = length >= 4 ? path + length - 4 : "";
    HICON large = nullptr;
    HICON small = nullptr;
    if (lstrcmpiA(extension, ".exe") == 0 || lstrcmpiA(extension, ".dll") == 0 ||
        lstrcmpiA(extension, ".ico") == 0) {
      ExtractIconExA(path, 0, &large, &small, 1);
    } else {
      SHFILEINFOA info = {};
      if (SHGetFileInfoA(path, 0, &info, sizeof(info), SHGFI_ICON | SHGFI_LARGEICON)) large = info.hIcon;
      SHFILEINFOA smallInfo = {};
      if (SHGetFileInfoA(path, 0, &smallInfo, sizeof(smallInfo), SHGFI_ICON | SHGFI_SMALLICON)) {
        small = smallInfo.hIcon;
      }
    }
    LockedSharedPointer<GdiObjectRecord> largeRecord, smallRecord;
    GdiObjectRecord::CreateShared(&largeRecord, large);
    GdiObjectRecord::CreateShared(&smallRecord, small);
    VYNWindowReplaceIcons(object.Get(), largeRecord, smallRecord);
    IconWindowList()->InsertObject(window, window, kListAppend, nullptr);
  }
  if (centre) VYNCenterWindow(window, 5);
  return 1;
}

namespace {

// An icon replacement asked of a window by another thread: carried out by
// the window's own thread, one replacement after the other, so that two
// threads never interleave their icons.
struct IconReplacement {
  VYNBASEWINDOW* object;
  const LockedSharedPointer<GdiObjectRecord>* large;
  const LockedSharedPointer<GdiObjectRecord>* small;
};

UINT IconReplacementMessage() {
  static const UINT message = RegisterWindowMessageA("VYNCC::REPLACEICONS");
  return message;
}

// The replacements whose senders wait: a message is taken only when its
// request is one of them (its lParam comes from this process's sender).
CriticalSection& IconReplacementLock() {
  static CriticalSection lock;
  return lock;
}

std::vector<const IconReplacement*>& PendingIconReplacements() {
  static std::vector<const IconReplacement*> pending;
  return pending;
}

// Takes the replacement lparam names when its sender still waits for this
// window: the request is copied and leaves the list under the lock, so a
// second copy of the message (or one for another window) finds nothing and
// never reads a sender's request once it has been answered.
bool TakePendingIconReplacement(HWND window, LPARAM lparam, VYNBASEWINDOW** object,
                                LockedSharedPointer<GdiObjectRecord>* large,
                                LockedSharedPointer<GdiObjectRecord>* small) {
  SectionLock lock(IconReplacementLock());
  std::vector<const IconReplacement*>& pending = PendingIconReplacements();
  const auto listed = std::find(pending.begin(), pending.end(), reinterpret_cast<const IconReplacement*>(lparam));
  if (listed == pending.end() || (*listed)->object->window != window) return false;
  *object = (*listed)->object;
  *large = *(*listed)->large;
  *small = *(*listed)->small;
  pending.erase(listed);
  return true;
}

void ReplaceIconsNow(VYNBASEWINDOW* object, const LockedSharedPointer<GdiObjectRecord>& large,
                     const LockedSharedPointer<GdiObjectRecord>& small) {
  auto handle = [](const LockedSharedPointer<GdiObjectRecord>& icon) {
    return icon.IsSet() ? reinterpret_cast<LPARAM>(icon->handle) : 0;
  };
  SendMessageA(object->window, WM_SETICON, ICON_BIG, handle(large));
  SendMessageA(object->window, WM_SETICON, ICON_SMALL, handle(small));
  object->largeIcon.Assign(large);
  object->smallIcon.Assign(small);
}

// The window's side of a replacement another thread asked for; 1 when
// carried out.
LRESULT ReplaceIconsMessage(HWND window, LPARAM lparam) {
  VYNBASEWINDOW* object = nullptr;
  LockedSharedPointer<GdiObjectRecord> large, small;
  if (!TakePendingIconReplacement(window, lparam, &object, &large, &small)) return 0;
  ReplaceIconsNow(object, large, small);
  return 1;
}

}  // namespace

void VYNWindowReplaceIcons(VYNBASEWINDOW* object, const LockedSharedPointer<GdiObjectRecord>& large,
                           const LockedSharedPointer<GdiObjectRecord>& small) {
  if (!object) return;
  HWND window = object->window;
  if (!IsWindow(window) || OnWindowThread(window)) {
    ReplaceIconsNow(object, large, small);
    return;
  }
  const IconReplacement request = {object, &large, &small};
  {
    SectionLock lock(IconReplacementLock());
    PendingIconReplacements().push_back(&request);
  }
  const LRESULT done = SendMessageA(window, IconReplacementMessage(), 0, reinterpret_cast<LPARAM>(&request));
  {
    SectionLock lock(IconReplacementLock());
    std::vector<const IconReplacement*>& pending = PendingIconReplacements();
    pending.erase(std::remove(pending.begin(), pending.end(), &request), pending.end());
  }
  // A window gone meanwhile: the object still keeps the records.
  if (!done) {
    object->largeIcon.Assign(large);
    object->smallIcon.Assign(small);
  }
}

LRESULT CALLBACK WindowClassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    if (WindowProcPreamble(lparam, window, message)) return 1;
    if (message == WM_CREATE) return OnCreate(window, reinterpret_cast<CREATESTRUCTA*>(lparam));
    if (message == CMSG_CLOSEWINDOW && message) {
      VYNCloseContainerWindow(wparam, window);
      return 0;
    }
    if (message == WM_WINDOWPOSCHANGING || message == WM_WINDOWPOSCHANGED) {
      VYNFollowWindowPosition(window, message, reinterpret_cast<const WINDOWPOS*>(lparam));
    }
    if (message == WM_SIZE) {
      RECT client = {};  // left, top, width, height
      VYNLayOutContainerChildren(window, VYNGetWindowClientRect(window, &client) ? &client : nullptr);
    }
    if (message == CMSG_ADJUSTWINDOWCHILDREN && message) {
      // The page's host fills the client area inside the skin's borders;
      // the shared handler sees the message afterwards.
      RECT client = {};  // left, top, width, height
      HWND host = GetDlgItem(window, kContainerHostControlId);
      if (host && VYNGetWindowClientRect(window, &client)) {
        SetWindowPosExt(SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING, host, nullptr,
                        client.left, client.top, client.right, client.bottom);
      }
    }
    return SharedWindowHandler(window, message, wparam, lparam);
  } catch (...) {
    LogPrintf("!WindowClassProc: Unexpected exception...");
    return 0;
  }
}

namespace {

// A top-level window with an active skin takes the shape of the skin's frame
// layer at its new size: the region made for the former size goes with the
// cached images, then the region for this size is built and applied. A
// minimized window keeps the shape it had.
// What a message the handler leaves alone gets: 0 for a dialog, the
// system's default for every other window.
LRESULT DefaultProcessing(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (IsDialogWindow(window)) return 0;
  return DefWindowProcA(window, message, wparam, lparam);
}

// A value answered to a message; a dialog also gets it as its dialog result.
LRESULT DialogResult(HWND window, LRESULT value) {
  if (IsDialogWindow(window)) SetWindowLongPtrA(window, DWLP_MSGRESULT, value);
  return value;
}

// 1 for a message the handler has answered; a dialog gets the default
// processing instead, so that the dialog manager still does its own part
// (it gives the focus back to the control that had it).
LRESULT HandledOrDialogDefault(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return IsDialogWindow(window) ? DefaultProcessing(window, message, wparam, lparam) : 1;
}

// The skin's layers and the title drawn into dc for the part of the window
// inside paint (window coordinates).
void PaintSkin(HWND window, HDC dc, const RECT& paint, VYNBASESKIN* skin) {
  RECT box = {};
  GetWindowRect(window, &box);
  RECT size = {0, 0, box.right - box.left, box.bottom - box.top};
  SKINPrepareLayers(&size, skin, dc);
  SKINPaint(skin, dc, &paint, 0, 0, size.right, size.bottom);
  SKINPaintWindowTitle(window, dc, GetActiveWindow() == window, skin);
}

// Until the page's first navigation has completed, the window shows its
// skin wherever the system would erase or frame it.
bool PaintsSkinBeforeThePage(HWND window) {
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  return container.IsSet() && !(container->navigationState & kNavigationCompleted);
}

// WM_ERASEBKGND and WM_NCPAINT of a skinned window. True when answered.
bool EraseSkinnedBackground(HWND window, UINT message, WPARAM wparam, LRESULT* result) {
  if (GetPropA(window, "PAINTING::DEFAULT")) return false;
  SkinPointer skin;
  const bool active = ActiveWindowSkin(window, &skin);
  if (message == WM_NCPAINT && !active) return false;
  RECT box = {};
  GetWindowRect(window, &box);
  const RECT whole = {0, 0, box.right - box.left, box.bottom - box.top};
  if (active && PaintsSkinBeforeThePage(window)) {
    if (message == WM_NCPAINT) {
      ScopedWindowDC dc(window, GetWindowDC(window));
      if (dc.get()) PaintSkin(window, dc.get(), whole, skin.Get());
    } else if (HDC dc = reinterpret_cast<HDC>(wparam)) {
      PaintSkin(window, dc, whole, skin.Get());
    }
  } else if (message == WM_ERASEBKGND && wparam) {
    HDC dc = reinterpret_cast<HDC>(wparam);
    RECT clip = whole;
    GetClipBox(dc, &clip);
    if (!active) {
      FillRect(dc, &clip, GetSysColorBrush(COLOR_WINDOW));
    } else {
      // Inside the frame's borders, in the current state's background.
      const LONG frame = SKINGetFrameLayer(skin.Get());
      RECT inside = SkinInsetRect(whole, skin->layers[frame].client.area);
      IntersectRect(&inside, &inside, &clip);
      ScopedGdiObject brush(SKINCreateBrush(dc, SKINGetLayerStateValue(frame, skin.Get(), skin->layers[frame].currentState)));
      if (brush.get()) FillRect(dc, &inside, static_cast<HBRUSH>(brush.get()));
    }
  }
  *result = DialogResult(window, 1);
  return true;
}

// WM_CTLCOLOR*: the child's background brush from the skin, for its state
// (a read-only edit always in the disabled look).
bool SkinnedControlColour(HWND window, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  SkinPointer skin;
  if (!ActiveWindowSkin(window, &skin)) return false;
  HWND control = reinterpret_cast<HWND>(lparam);
  HDC dc = reinterpret_cast<HDC>(wparam);
  if (!control) return false;
  LONG state;
  if (WindowClassIs(control, "EDIT") && (GetWindowLongPtrA(control, GWL_STYLE) & ES_READONLY)) {
    state = 0x10000000;
  } else {
    state = static_cast<LONG>(GetButtonDrawState(control));
  }
  *result = reinterpret_cast<LRESULT>(SKINControlBackgroundBrush(control, dc, state));
  return true;
}

// A popup menu's window, or a window inside one.
bool IsPopupMenuWindow(HWND window) {
  HWND top = window ? GetAncestor(window, GA_ROOT) : nullptr;
  return top && GetPropA(top, kPropMenuRecord);
}

// The browser's view of the container's page when it shows, else null.
HWND VisiblePageView(const ContainerPointer& container) {
  if (!container.IsSet() || !container->hostWindow) return nullptr;
  HWND view = VYNFindDescendantOfClass(container->hostWindow, "Internet Explorer_Server");
  return view && IsWindowVisible(view) ? view : nullptr;
}

// On activation: a minimised owner is restored, the windows that follow
// this one in z-order are placed behind it, and the page's view becomes the
// active window when it shows.
void ActivateWindowAndView(HWND window) {
  HWND owner = GetWindow(window, GW_OWNER);
  if (owner && IsIconic(owner)) ShowWindowExt(SW_RESTORE, owner);
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  if (object.IsSet()) VYNMoveRelatedWindows(object.Get(), kRelatedZOrder | kRelatedAsync, nullptr);
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  if (HWND view = VisiblePageView(container)) SetActiveWindow(view);
}

void ApplySkinShape(HWND window, WPARAM sizeType) {
  if (sizeType == SIZE_MINIMIZED || (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD)) return;
  SkinPointer skin;
  VYNGetWindowParam(window, &skin);
  if (SkinIsInactive(skin.Get())) return;
  SKINClearImages(skin.Get());
  SKINApplyWindowRegion(skin.Get(), window);
}

}  // namespace

LRESULT CallSharedWindowHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return SharedWindowHandler(window, message, wparam, lparam);
}

LRESULT SharedWindowHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != 0) {
    if (message == IconReplacementMessage()) return DialogResult(window, ReplaceIconsMessage(window, lparam));
    if (message == CMSG_DESTROYWND) {
      DestroyWindow(window);
      return 0;
    }
    if (message == CMSG_CLOSEWINDOW) {
      VYNWindowRequestClose(window);
      return 0;
    }
    if (message == CMSG_APPBAR) {
      VYNAppBarNotice(window, wparam, lparam);
      return DefWindowProcA(window, message, wparam, lparam);
    }
    if (message == CMSG_APPBARSETPOSITION) {
      auto* appBar = static_cast<AppBarRecord*>(GetPropA(window, kPropAppBar));
      if (appBar) VYNAppBarSetPosition(appBar);
      return 0;
    }
    if (message == CMSG_SHOWPOPUPMENU) {
      VYNMainMenuShowPopup(window, wparam, lparam);
      return 0;
    }
  }
  if (message == WM_NOTIFY && lparam) {
    MainMenuTabClick(reinterpret_cast<const NMHDR*>(lparam), window);
    // The controls' notifications (the skin's tooltip asks for its text).
    LONG passOn = 0;
    LRESULT answer = ControlNotifyHandler(reinterpret_cast<NMHDR*>(lparam), &passOn, window);
    if (!passOn) return answer;
  }
  // A window without a window object gets the default processing only for
  // the messages the handler answers on a window object's behalf.
  if (message == WM_SYSCOMMAND || message == WM_NCACTIVATE || message == WM_ENABLE || message == WM_SETFOCUS ||
      message == WM_KILLFOCUS) {
    WindowPointer object;
    VYNGetTopLevelWindowParam(window, &object);
    if (!object.IsSet()) return DefaultProcessing(window, message, wparam, lparam);
  }
  // A system command closes the popup menu, whatever the frame answers to
  // it (a move of a frame that may not move is refused there).
  if (message == WM_SYSCOMMAND) VYNHidePopupMenu(window);
  LRESULT frameResult = 0;
  if (VYNWindowFrameMessage(window, message, wparam, lparam, &frameResult)) return frameResult;
  switch (message) {
    case WM_WINDOWPOSCHANGING:
      // (A window with a window object had its placement rules applied
      // with its frame.)
      VYNKeepPlacementOfHiddenWindow(window, reinterpret_cast<WINDOWPOS*>(lparam));
      break;
    case WM_NCACTIVATE:
      if (GetPropA(window, kPropNoActivate)) return 0;
      // A window that becomes active closes the popup menu (the menu's own
      // window keeps it). Which window takes the activation from this one
      // is told only by WM_ACTIVATE, which follows: the menu is closed there.
      if (wparam && !IsPopupMenuWindow(window)) VYNHidePopupMenu(window);
      if (IsDialogWindow(window)) return DefaultProcessing(window, message, wparam, lparam);
      return 1;
    case WM_ERASEBKGND:
    case WM_NCPAINT: {
      LRESULT painted = 0;
      if (EraseSkinnedBackground(window, message, wparam, &painted)) return painted;
      break;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      LRESULT brush = 0;
      if (SkinnedControlColour(window, wparam, lparam, &brush)) return brush;
      break;
    }
    case WM_GETDLGCODE:
      return DialogResult(window, static_cast<LRESULT>(SKINGetControlKind(window)));
    case WM_SETTEXT: {
      // The title the skin draws follows the text at once, not at whatever
      // paint comes next.
      WindowPointer object;
      VYNGetTopLevelWindowParam(window, &object);
      if (!object.IsSet()) break;
      FreeTextOutRecord(window);
      const LRESULT set = DefWindowProcA(window, message, wparam, lparam);
      InvalidateRect(window, nullptr, FALSE);
      return DialogResult(window, set);
    }
    case WM_GETFONT: {
      WindowPointer object;
      VYNGetTopLevelWindowParam(window, &object);
      if (!object.IsSet() || !object->titleFont) break;
      return DialogResult(window, reinterpret_cast<LRESULT>(object->titleFont));
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDCANCEL) VYNPostCloseWindow(1, window, 0);
      if (HIWORD(wparam) == CBN_SELCHANGE || HIWORD(wparam) == CBN_CLOSEUP) {
        if (lparam) InvalidateRect(reinterpret_cast<HWND>(lparam), nullptr, TRUE);
      }
      break;
    case WM_CANCELMODE:
      if (GetMouseCaptureOwner(window)) ReleaseMouseCapture(window);
      break;
    case WM_CLOSE:
      // The close request goes out at once (the window's closing asks its
      // page); a window whose close posting is refused stays.
      return VYNPostCloseWindow(1, window, 0);
    case WM_SYSCOMMAND:
      // The command is compared as it is: SC_MOVE | HTCAPTION, a drag of
      // the title, is none of these.
      switch (wparam) {
        case SC_MINIMIZE:
          VYNMinimizeWindow(window, 1);
          return 1;
        case SC_MAXIMIZE:
          VYNRestoreOrMaximizeWindow(window, 1);
          return 1;
        case SC_RESTORE:
          // A minimized or maximized window is restored, a normal one minimized.
          VYNToggleWindowState(window);
          return 1;
        case SC_CLOSE: {
          // Refused for a window that denies closing; otherwise the system's
          // WM_CLOSE.
          WindowPointer object;
          VYNGetTopLevelWindowParam(window, &object);
          if (object.IsSet() && HasWindowObjectBits(&object->options, WO_DENYCLOSE)) return 1;
          break;
        }
        case SC_KEYMENU:
        case SC_MOUSEMENU:
          VYNShowWindowMenuEvent(window);
          return 1;
        default:
          break;
      }
      break;
    case WM_PAINT: {
      SkinPointer skin;
      VYNGetWindowParam(window, &skin);
      if (SkinIsInactive(skin.Get())) break;
      PAINTSTRUCT paint = {};
      HDC dc = BeginPaint(window, &paint);
      PaintSkin(window, dc, paint.rcPaint, skin.Get());
      EndPaint(window, &paint);
      return 0;
    }
    case WM_PRINT:
    case WM_PRINTCLIENT: {
      // A print of the window (a snapshot, a capture) shows its skin.
      SkinPointer skin;
      VYNGetWindowParam(window, &skin);
      HDC dc = reinterpret_cast<HDC>(wparam);
      if (SkinIsInactive(skin.Get()) || !dc || GetPropA(window, kPropPaintingDefault)) break;
      RECT box = {};
      GetWindowRect(window, &box);
      PaintSkin(window, dc, RECT{0, 0, box.right - box.left, box.bottom - box.top}, skin.Get());
      if (message == WM_PRINT && (lparam & PRF_CHILDREN)) {
        // The visible children over it, the lowest first, each at its place.
        HWND child = GetWindow(window, GW_CHILD);
        for (child = child ? GetWindow(child, GW_HWNDLAST) : nullptr; child; child = GetWindow(child, GW_HWNDPREV)) {
          RECT place = {};
          if (!IsWindowVisible(child) || !GetWindowRect(child, &place)) continue;
          POINT origin = {};
          OffsetViewportOrgEx(dc, place.left - box.left, place.top - box.top, &origin);
          SendMessageA(child, WM_PRINT, wparam, lparam | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
          SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
        }
      }
      return DialogResult(window, 1);
    }
    case WM_ACTIVATE: {
      VYNHideTrackingTooltips(window, kTipHideOnActivation);
      // The popup menu itself taking the activation from this window (a
      // click into its edit field) leaves it open; any other window closes
      // it. (lParam names the window being activated.)
      if (LOWORD(wparam) == WA_INACTIVE && !IsPopupMenuWindow(reinterpret_cast<HWND>(lparam))) {
        VYNHidePopupMenu(window);
      }
      // The skin's layers and title are drawn again for the new activity.
      SkinPointer skin;
      VYNGetWindowParam(window, &skin);
      if (!SkinIsInactive(skin.Get())) InvalidateRect(window, nullptr, FALSE);
      if (LOWORD(wparam) != WA_INACTIVE) ActivateWindowAndView(window);
      VYNAppBarTellShell(window, ABM_ACTIVATE);
      RaiseContainerEvent(window, LOWORD(wparam) != WA_INACTIVE ? "VYNOnActivateWindow" : "VYNOnDeactivateWindow",
                          nullptr, 0);
      break;
    }
    case WM_ENABLE: {
      // The skin is drawn again in its enabled or disabled look.
      SkinPointer skin;
      VYNGetWindowParam(window, &skin);
      if (!SkinIsInactive(skin.Get())) InvalidateRect(window, nullptr, FALSE);
      RaiseContainerEvent(window, wparam ? "VYNOnEnableWindow" : "VYNOnDisableWindow", nullptr, 0);
      return HandledOrDialogDefault(window, message, wparam, lparam);
    }
    case WM_SETFOCUS: {
      // The page may keep the focus from its view by answering cancel.
      ContainerPointer container;
      VYNGetContainerOfWindow(window, &container);
      // While the page has turned user input off, nothing takes the focus.
      if (VYNUserInputDisabled(window) ||
          (container.IsSet() && container->hostWindow && VYNUserInputDisabled(container->hostWindow))) {
        return 0;
      }
      VYNWindowSkinMouseState(window, message, wparam);
      if (container.IsSet() && container->hostWindow) {
        LONG answer = VYNDeliverAPCNoArgs(container->hostWindow, "VYNOnWindowFocus", 0, container);
        HWND view = answer == VYNACTION_CANCEL ? nullptr : VisiblePageView(container);
        if (view) SetFocus(view);
      }
      return HandledOrDialogDefault(window, message, wparam, lparam);
    }
    case WM_KILLFOCUS:
      VYNWindowSkinMouseState(window, message, wparam);
      RaiseContainerEvent(window, "VYNOnWindowBlur", nullptr, 0);
      return HandledOrDialogDefault(window, message, wparam, lparam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCHITTEST:
    case WM_TIMER:
      if (message == WM_LBUTTONDOWN || message == WM_NCLBUTTONDOWN) {
        VYNHideTrackingTooltips(window, kTipHideOnPress);
      }
      VYNWindowSkinMouseState(window, message, wparam);
      break;
    case WM_SETCURSOR:
      if (LOWORD(lparam) == HTCLIENT && VYNApplyWindowCursor(window)) return TRUE;
      break;
    case WM_SHOWWINDOW:
      VYNHideTrackingTooltips(window, kTipHideOnVisibility);
      break;
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
      VYNHideTrackingTooltips(window, kTipHideOnPress);
      break;
    case WM_MOVE: {
      VYNHideTrackingTooltips(window, kTipHideOnMoveOrSize);
      VYNMessageBoxRefit(window);
      VARIANT args[2];
      MakeVariantULong(&args[0], LOWORD(lparam));
      MakeVariantULong(&args[1], HIWORD(lparam));
      RaiseContainerEvent(window, "VYNOnWindowMoved", args, 2, true);
      break;
    }
    case WM_SIZE: {
      VYNHideTrackingTooltips(window, kTipHideOnMoveOrSize);
      ApplySkinShape(window, wparam);
      VYNWindowRelayoutOnSize(window);
      VARIANT args[3];
      MakeVariantULong(&args[0], LOWORD(lparam));
      MakeVariantULong(&args[1], HIWORD(lparam));
      MakeVariantULong(&args[2], static_cast<ULONG>(wparam));
      RaiseContainerEvent(window, "VYNOnWindowSized", args, 3, true);
      break;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
      return VYNControlKeyHandler(window, nullptr, message, wparam, lparam, 1);
    case WM_DESTROY: {
      VYNHideTrackingTooltips(window, -1);
      WindowPointer object;
      VYNGetWindowObject(window, &object);
      TeardownContainer(window, object.Get());
      break;
    }
    case WM_NCDESTROY:
      WindowTeardown(window);
      break;
    default:
      break;
  }
  return DefaultProcessing(window, message, wparam, lparam);
}

// ---------------------------------------------------------------------------
// Debug output window

namespace {

constexpr LONG kDebugFontHeight = -12;
// System application window with minimize and maximize boxes.
constexpr DWORD kDebugWindowOptions = WO_APPWINDOW | WO_ALLOWSMAXIMIZE | WO_ALLOWSMINIMIZE;

HFONT MakeDebugFont(LONG height, int weight) {
  return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEVICE_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, 0, "Courier new");
}

// The window's fonts live in its window object: the normal font as its
// title font, the bold one as its second font. Each old font goes before
// its replacement is made.
void MakeDebugFonts(VYNBASEWINDOW* object, LONG height) {
  DeleteOwnedGdiObject(object->titleFont);
  object->titleFont = MakeDebugFont(height, FW_NORMAL);
  DeleteOwnedGdiObject(object->secondFont);
  object->secondFont = MakeDebugFont(height, FW_BOLD);
}

// The height both fonts are made with, read back from the normal font.
LONG DebugFontHeight(const VYNBASEWINDOW* object) {
  LOGFONTA font = {};
  if (!object->titleFont || !GetObjectA(object->titleFont, sizeof(font), &font)) return kDebugFontHeight;
  return font.lfHeight;
}

// The empty dialog the window is made from: no controls, 27 x 26 units,
// a tool window, Tahoma 8.
const DLGTEMPLATE* DebugDialogTemplate() {
  alignas(4) static WORD words[64] = {};
  static bool made = false;
  if (!made) {
    auto* dialog = reinterpret_cast<DLGTEMPLATE*>(words);
    dialog->style = WS_POPUP | WS_CLIPSIBLINGS | DS_SETFONT;
    dialog->dwExtendedStyle = WS_EX_TOOLWINDOW;
    dialog->cdit = 0;
    dialog->cx = 27;
    dialog->cy = 26;
    WORD* cursor = reinterpret_cast<WORD*>(dialog + 1);
    *cursor++ = 0;  // no menu
    *cursor++ = 0;  // the standard dialog class
    *cursor++ = 0;  // no title
    *cursor++ = 8;  // point size
    for (const char* face = "Tahoma"; *face; ++face) *cursor++ = static_cast<WORD>(*face);
    *cursor++ = 0;
    made = true;
  }
  return reinterpret_cast<const DLGTEMPLATE*>(words);
}

// One line in a band 20 pixels high. The viewport is moved by (x, y) and
// the band is placed at (x + 5, y) in the moved coordinates, so the line
// lands at (2x + 5, 2y) of the client area.
void DrawDebugLine(HWND window, const VYNBASEWINDOW* object, int x, int y, const char* text) {
  RECT client = {};
  GetClientRect(window, &client);
  const bool bold = text[0] == '!';
  const char* shown = bold ? text + 1 : text;
  if (ScopedWindowDC dc(window); dc) {
    HFONT font = object ? (bold ? object->secondFont : object->titleFont) : nullptr;
    ScopedSelectObject selected(dc.get(), font ? font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc.get(), OPAQUE);
    SetTextColor(dc.get(), RGB(0, 0, 0));
    SetBkColor(dc.get(), RGB(255, 255, 255));
    SetViewportOrgEx(dc.get(), 0, 0, nullptr);
    OffsetViewportOrgEx(dc.get(), x, y, nullptr);
    RECT line = {x + 5, y, client.right, y + 20};
    FillRect(dc.get(), &line, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawTextA(dc.get(), shown, -1, &line, DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | DT_NOPREFIX);
  }
  if (IsWindow(window)) {
    RECT line = {x + 5, y, client.right, y + 20};
    InvalidateRect(window, &line, FALSE);
  }
}

INT_PTR CALLBACK DebugOutputDlgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    // Held for the whole message.
    WindowPointer object;
    VYNGetTopLevelWindowParam(window, &object);
    if (WindowProcPreamble(lparam, window, message)) return 1;
    switch (message) {
      case WM_INITDIALOG: {
        WindowPointer created;
        VYNCreateWindowParam(&created, window, nullptr, "VYNCCDebug", kDebugWindowOptions);
        // The window has no skin class of its own and keeps the system
        // frame: the class of the window that owns it (the hidden main
        // window's) is not looked up for it.
        SkinPointer skin;
        VYNGetWindowParam(window, &skin);
        VYNWindowApplyFlags(window, "Debug Output", skin);
        if (created.IsSet()) MakeDebugFonts(created.Get(), kDebugFontHeight);
        return TRUE;
      }
      case WM_ERASEBKGND: {
        RECT client = {};
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wparam), &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetWindowLongPtrA(window, DWLP_MSGRESULT, 1);
        return TRUE;
      }
      case WM_CHAR:
        if (object.IsSet() && (wparam == '+' || wparam == '-')) {
          const LONG height = DebugFontHeight(object.Get()) + (wparam == '+' ? -1 : 1);
          InvalidateRect(window, nullptr, TRUE);
          MakeDebugFonts(object.Get(), height);
        }
        break;
      case WM_USER: {
        // Only the copies VYNDebugOutputLine posted are drawn and freed: a
        // WM_USER from elsewhere carries no text of ours.
        auto* text = reinterpret_cast<char*>(lparam);
        if (TakePostedText(text)) {
          DrawDebugLine(window, object.Get(), static_cast<short>(HIWORD(wparam)), static_cast<short>(LOWORD(wparam)),
                        text);
          MemFree(text);
        }
        break;
      }
      case WM_NCDESTROY: {
        // Lines still queued are freed with the window.
        MSG queued;
        while (PeekMessageA(&queued, window, WM_USER, WM_USER, PM_REMOVE)) {
          auto* text = reinterpret_cast<char*>(queued.lParam);
          if (TakePostedText(text)) MemFree(text);
        }
        break;
      }
      default:
        break;
    }
    return static_cast<INT_PTR>(CallSharedWindowHandler(window, message, wparam, lparam));
  } catch (...) {
    LogPrintf("!DebugOutputDlgProc: Unexpected exception...");
    return 0;
  }
}

}  // namespace

HWND VYNOpenDebugOutputWindow(HWND owner) {
  HWND window = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), DebugDialogTemplate(), owner,
                                           DebugOutputDlgProc, 0);
  if (!window) return nullptr;
  const int width = GetSystemMetrics(SM_CXMAXIMIZED);
  const int height = GetSystemMetrics(SM_CYMAXIMIZED);
  SetWindowPosExt(SWP_NOZORDER, window, nullptr, 50, height - 300, width - 100, 200);
  SetWindowTextA(window, "Base");
  ShowWindowExt(SW_SHOW, window);
  return window;
}

bool VYNDebugOutputLine(HWND window, int x, int y, const char* text) {
  if (!window) return false;
  char* copy = MemStrDup(text ? text : "");
  if (!copy) return false;
  RememberPostedText(copy);
  WPARAM position = (static_cast<WPARAM>(static_cast<WORD>(x)) << 16) | static_cast<WORD>(y);
  if (PostMessageA(window, WM_USER, position, reinterpret_cast<LPARAM>(copy))) return true;
  if (TakePostedText(copy)) MemFree(copy);
  return false;
}

int VYNDebugOutputFontHeight(HWND window) {
  WindowPointer object;
  if (window) VYNGetWindowObject(window, &object);
  return object.IsSet() ? static_cast<int>(DebugFontHeight(object.Get())) : 0;
}
