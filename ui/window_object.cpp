/*
 * Creates window objects and container objects, ties them to windows through window properties,
 * and finds the object or container that belongs to a window. A window object hangs in the record
 * that VYNAttachWindowParam makes and VYNRemoveWindowParam frees; a container sits in a box under
 * a property of its own. Walks in search of a container start from the answer of
 * VYNResolveOwnerWindow and run under the container lock. The getters release the caller's holder
 * first, so a failed lookup leaves it empty and not stale.
 */
#include "ui/window_object.h"

#include "package/memory_pages.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "ui/menu_window.h"
#include "ui/window_lists.h"
#include "ui/window_tips.h"

namespace {

volatile LONG g_windowSerial = 0;
volatile LONG g_containerSerial = 0;
HWND volatile g_rootContainerWindow = nullptr;

// "#32769" is the system's class name for the desktop window. The buffer starts zeroed, so when
// GetClassNameA fails the comparison sees an empty text and the answer is false.
bool IsDesktopClass(HWND window) {
  char name[32] = {};
  GetClassNameA(window, name, sizeof(name));
  return lstrcmpiA(name, "#32769") == 0;
}

// The container of a window's own "VYNBASECONTAINER" box; the caller holds
// the container lock.
void CopyContainerProperty(HWND window, ContainerPointer* out) {
  // The property holds a box and the box holds the share; both are checked, and out keeps what it
  // had when either is missing. Callers therefore pass a holder that is already empty.
  auto* box = static_cast<LockedSharedPointerBox<VYNBASECONTAINER>*>(GetPropA(window, kPropContainer));
  if (box && box->holder) out->Assign(*box->holder);
}

bool WindowSkinLookup(void*, HWND window, SkinPointer* out) {
  VYNGetWindowParam(window, out);
  return out->IsSet();
}

}  // namespace

VYNBASEWINDOW::VYNBASEWINDOW() : TaggedRecord(kVYNBASEWINDOWTag) {
  // InterlockedIncrement answers the new value, so the first window object gets serial 1 and
  // objects made at once on two threads get different serials.
  reserved = static_cast<DWORD>(InterlockedIncrement(&g_windowSerial));
  for (auto& list : lists) list = KeyedListHolder::Create();
}

VYNBASEWINDOW::~VYNBASEWINDOW() {
  MarkDying();
  for (auto& list : lists) {
    KeyedListHolder::Delete(list);
    list = nullptr;
  }
  MemFree(title);
  MemFree(name);
  MemFree(className);
  title = name = className = nullptr;
  CloseOwnedHandle(thread);
  DeleteOwnedGdiObject(titleFont);
  DeleteOwnedGdiObject(secondFont);
  largeIcon.Release();
  smallIcon.Release();
  skin.Release();
  container.Release();
}

VYNBASECONTAINER::VYNBASECONTAINER() : TaggedRecord(kVYNBASECONTAINERTag) {
  reserved = static_cast<DWORD>(InterlockedIncrement(&g_containerSerial));
}

VYNBASECONTAINER::~VYNBASECONTAINER() {
  MarkDying();
  VYNDropContainerTips(this);
  parent.Release();
  caller.Release();
  MemFree(url);
  MemFree(name);
  url = name = nullptr;
  UnregisterMemoryPage(loaderPage);
  loaderPage = 0;
  MemFree(hostStyleSheet);
  MemFree(extraNamespaces);
  hostStyleSheet = extraNamespaces = nullptr;
  if (scriptObject) StoredVariant::Delete(scriptObject);
  scriptObject = nullptr;
  if (closeValue) StoredVariant::Delete(closeValue);
  closeValue = nullptr;
  MemFree(normalStateSet);
  MemFree(maximizedStateSet);
  normalStateSet = maximizedStateSet = nullptr;
  if (closedEvent) {
    // Closing a handle does not wake a thread that waits on the event, so the event is signalled
    // first and closed after.
    SetEvent(closedEvent);
    CloseOwnedHandle(closedEvent);
  }
}

namespace {

// Guards the state-set names of every container. Window procedures read
// them while other threads may hold the container lock and wait for those
// windows, so the names have a lock of their own, held for the copy only.
CriticalSection& StateSetNameLock() {
  static CriticalSection lock;
  return lock;
}

}  // namespace

void VYNSetContainerStateSetName(VYNBASECONTAINER* container, bool maximized, const char* name) {
  if (!container) return;
  // The copy is made before the lock is taken and the old text is freed after it is left, so the
  // lock covers just the pointer swap. A null or empty name stores null, which readers see as no
  // choice.
  char* copy = name && *name ? MemStrDup(name) : nullptr;
  char* previous;
  {
    SectionLock lock(StateSetNameLock());
    char*& slot = maximized ? container->maximizedStateSet : container->normalStateSet;
    previous = slot;
    slot = copy;
  }
  MemFree(previous);
}

void VYNGetContainerStateSetName(VYNBASECONTAINER* container, bool maximized, char* buffer, size_t size) {
  // A size of 0 must stop here: size - 1 below would wrap round to a huge bound. The buffer is
  // emptied before the container is checked, so a null container still yields a valid empty text.
  if (!buffer || !size) return;
  *buffer = 0;
  if (!container) return;
  SectionLock lock(StateSetNameLock());
  const char* name = maximized ? container->maximizedStateSet : container->normalStateSet;
  if (name) StrCopyBounded(size - 1, buffer, name);
}

void SetWindowObjectBits(volatile LONG* word, DWORD bits) {
  InterlockedOr(word, static_cast<LONG>(bits));
}

void ClearWindowObjectBits(volatile LONG* word, DWORD bits) {
  // The complement keeps the other bits: with options 0x60, clearing WO_DENYCLOSE (0x40) leaves
  // 0x20. The interlocked AND keeps a change made by another thread to a different bit of the same
  // word.
  InterlockedAnd(word, static_cast<LONG>(~bits));
}

WindowParamRecord* VYNGetWindowParamRecord(HWND window) {
  if (!window) return nullptr;
  return static_cast<WindowParamRecord*>(GetPropA(window, kPropWindowParam));
}

WindowParamRecord* VYNAttachWindowParam(HWND window) {
  WindowParamRecord* record = VYNGetWindowParamRecord(window);
  if (record) return record;
  record = new WindowParamRecord();
  SetPropA(window, kPropWindowParam, record);
  return record;
}

void VYNRemoveWindowParam(HWND window) {
  WindowParamRecord* record = VYNGetWindowParamRecord(window);
  if (record) {
    // The saved procedure is put back while the record still exists, since the record is the place
    // that remembers it and is deleted a few steps below.
    if (record->previousProcedure) {
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record->previousProcedure));
    }
    RemovePropA(window, kPropWindowParam);
    delete record;
  }
  // Whoever waits for the window learns that it is gone.
  ScopedHandle alive(RemovePropA(window, kPropAliveEvent));
  // The property has already been taken off the window, so the event can no longer be found there
  // when it is signalled; the signal comes before the scoped handle goes out of scope.
  if (alive.get()) SetEvent(alive.get());
}

void VYNGetWindowParam(HWND window, SkinPointer* out) {
  out->Release();
  WindowParamRecord* record = VYNGetWindowParamRecord(window);
  if (record) out->Assign(record->skin);
}

bool ActiveWindowSkin(HWND window, SkinPointer* out) {
  VYNGetWindowParam(window, out);
  return !SkinIsInactive(out->Get());
}

void VYNGetWindowObject(HWND window, WindowPointer* out) {
  out->Release();
  WindowParamRecord* record = VYNGetWindowParamRecord(window);
  if (record) out->Assign(record->window);
}

void VYNGetTopLevelWindowParam(HWND window, WindowPointer* out) {
  out->Release();
  HWND top = VYNGetTopLevelWindow(window);
  if (top) VYNGetWindowObject(top, out);
}

void VYNCreateWindowParam(WindowPointer* out, HWND window, const char* className, const char* name,
                          DWORD options) {
  static LONG lookupInstalled = 0;
  // The caller that swaps the 0 for a 1 installs the hook through which the skin code finds a
  // window's skin; later window creations see the 1 and skip the step.
  if (InterlockedExchange(&lookupInstalled, 1) == 0) {
    SkinWindowHooks hooks;
    hooks.windowSkin = WindowSkinLookup;
    SKINSetWindowHooks(hooks);
  }
  VYNBASEWINDOW* object = new VYNBASEWINDOW();
  object->window = window;
  object->name = StrDuplicate(name, 0);
  object->className = className && *className ? StrDuplicate(className, 0) : nullptr;
  object->options = static_cast<LONG>(options);
  WindowParamRecord* record = VYNAttachWindowParam(window);
  record->window.Attach(object);
  // The record can exist before the window object does, because VYNAttachWindowParam may have been
  // called earlier for this window. A skin already stored there is kept, and the new object shares
  // it.
  if (!record->skin.IsSet()) {
    VYNBASESKIN::CreateShared(&record->skin);
    record->skin->binding.window = window;
  }
  object->skin.Assign(record->skin);
  // An event already on the window stays, so that threads waiting on it are not left with an event
  // that nobody signals.
  if (!GetPropA(window, kPropAliveEvent)) {
    HANDLE alive = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (alive) SetPropA(window, kPropAliveEvent, alive);
  }
  WindowObjectList()->InsertObject(object, object, kListAppend, window);
  out->Assign(record->window);
}

HWND VYNGetOwnerWindow(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  HWND owner = GetWindow(window, GW_OWNER);
  if (owner && IsDesktopClass(owner)) return nullptr;
  return owner;
}

HWND VYNGetParentWindow(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  // GA_PARENT answers the parent and not the owner, and for a top-level window it answers the
  // desktop. Turning the desktop into null is what ends the loops that climb with this function.
  HWND parent = GetAncestor(window, GA_PARENT);
  if (!parent || parent == GetDesktopWindow() || IsDesktopClass(parent)) return nullptr;
  return parent;
}

HWND VYNGetTopLevelWindow(HWND window) { return GetTopLevelParent(window); }

HWND VYNResolveOwnerWindow(HWND window) {
  // A menu's item list stands for the window of the page that made the menu
  // (the menu's own window stays itself: its tracking finds it so).
  if (window && GetPropA(window, kPropMenuContent)) {
    VMENUWINDOW* menu = MenuRecordOfWindow(window);
    if (menu && menu->ownerWindow && IsWindow(menu->ownerWindow)) window = menu->ownerWindow;
  }
  // The root page's host window stands for the root container window.
  HWND root = g_rootContainerWindow;
  // For example, with root window R whose control kContainerHostControlId is H, a lookup that
  // starts at H goes on as if it had started at R. Other windows are not changed here.
  if (window && root && window == GetDlgItem(root, kContainerHostControlId)) return root;
  return window;
}

HWND VYNFindContainerWindow(HWND window) {
  SectionLock lock(ContainerLock());
  // The search includes the starting window itself, whereas VYNFindParentContainerWindow starts
  // one level above it and so skips a container the window carries on its own.
  for (HWND current = VYNResolveOwnerWindow(window); current; current = VYNGetParentWindow(current)) {
    if (GetPropA(current, kPropContainer)) return current;
  }
  return nullptr;
}

HWND VYNFindParentContainerWindow(HWND window) {
  SectionLock lock(ContainerLock());
  HWND current = VYNGetParentWindow(VYNResolveOwnerWindow(window));
  for (; current; current = VYNGetParentWindow(current)) {
    if (IsWindow(current) && GetPropA(current, kPropContainer)) return current;
  }
  return nullptr;
}

HWND VYNContainerEventWindow(const ContainerPointer& container) {
  if (!container.IsSet()) return nullptr;
  // A dead event window is passed over, so the container's events fall back to its host window,
  // and to the container window when there is no host.
  if (container->eventWindow && IsWindow(container->eventWindow)) return container->eventWindow;
  return container->hostWindow ? container->hostWindow : container->window;
}

void VYNGetContainerOfWindow(HWND window, ContainerPointer* out) {
  out->Release();
  if (!window) return;
  SectionLock lock(ContainerLock());
  HWND resolved = VYNResolveOwnerWindow(window);
  // This looks at the resolved window alone and does not climb. A caller that starts from a
  // control inside a page first finds the carrying window with VYNFindContainerWindow.
  if (resolved) CopyContainerProperty(resolved, out);
}

HWND VYNGetTopContainerWindow(HWND window) {
  SectionLock lock(ContainerLock());
  HWND current = VYNResolveOwnerWindow(window);
  if (!current || !IsWindow(current)) return g_rootContainerWindow;
  // Climbs until a window carries the top-container property; running out of windows answers the
  // root container window.
  while (!GetPropA(current, kPropTopContainer)) {
    HWND next = VYNGetParentWindow(current);
    if (!next) {
      HWND top = VYNGetTopLevelWindow(current);
      HWND host = top ? GetDlgItem(top, kContainerHostControlId) : nullptr;
      ContainerPointer container;
      if (host) CopyContainerProperty(host, &container);
      if (!container.IsSet() && top) CopyContainerProperty(top, &container);
      // At a window without a parent the walk crosses to another window tree: it takes the
      // container of the top window's host control, or else of the top window, and continues from
      // the host window of that container's parent. So a page window opened by a parent container
      // leads on to that parent's tree.
      if (container.IsSet() && container->parent.IsSet()) next = container->parent->hostWindow;
    }
    if (!next || !IsWindow(next)) return g_rootContainerWindow;
    current = next;
  }
  return current;
}

bool VYNWindowHasContainer(HWND window) {
  HWND host = window ? GetDlgItem(window, kContainerHostControlId) : nullptr;
  if (!host) return false;
  SectionLock lock(ContainerLock());
  return GetPropA(host, kPropContainer) != nullptr;
}

void VYNSetWindowContainer(HWND window, const ContainerPointer& container) {
  SectionLock lock(ContainerLock());
  auto* old = static_cast<LockedSharedPointerBox<VYNBASECONTAINER>*>(RemovePropA(window, kPropContainer));
  LockedSharedPointerBox<VYNBASECONTAINER>::Delete(old);
  ContainerPointer copy(container);
  // The property stores a raw pointer and knows nothing of shares, so the box made here holds the
  // window's share. It must be deleted through VYNSetWindowContainer or VYNRemoveWindowContainer;
  // taking off the property alone would leave the container alive.
  SetPropA(window, kPropContainer, copy.NewBox(false));
}

void VYNRemoveWindowContainer(HWND window) {
  LockedSharedPointerBox<VYNBASECONTAINER>* box;
  {
    SectionLock lock(ContainerLock());
    box = static_cast<LockedSharedPointerBox<VYNBASECONTAINER>*>(RemovePropA(window, kPropContainer));
  }
  // The last share may go here: release outside the lock.
  LockedSharedPointerBox<VYNBASECONTAINER>::Delete(box);
}

HWND GetRootContainerWindow() { return g_rootContainerWindow; }
void SetRootContainerWindow(HWND window) { g_rootContainerWindow = window; }
