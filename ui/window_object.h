// Window objects and container objects, and how a window finds them.
//
// Every top-level window of the system carries a window object
// (VYNBASEWINDOW) in its property record "VYNWINDOWPARAM"; every window that
// hosts a page carries a container object (VYNBASECONTAINER) in a box held
// by its property "VYNBASECONTAINER". Both are tagged records shared through
// LockedSharedPointer holders: the window procedures, the script object
// model, the page host and worker threads keep copies, and a record dies
// with its last holder.
//
// Threads: fields are read and written by the window's own thread, except
// the option and state words, which other threads change with interlocked
// operations (SetWindowOptionBits and friends). Lookups that walk windows
// for a container run under the container lock (ui/window_lists.h).
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/com_pointer.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/records.h"
#include "runtime/shared_pointer.h"
#include "runtime/window_helpers.h"
#include "ui/skin.h"

struct VYNBASECONTAINER;

// Window properties.
constexpr char kPropWindowParam[] = "VYNWINDOWPARAM";
constexpr char kPropAliveEvent[] = "HWND::ALIVEEVENT";
constexpr char kPropContainer[] = "VYNBASECONTAINER";
constexpr char kPropTopContainer[] = "VYNTOPCONTAINER";
constexpr char kPropUIThreadList[] = "VYNCCUITHREADOBJ";
// Thread of the window list a container's host was shared into.
constexpr char kPropUIThreadOwner[] = "VYNCCUITHREADOWNER";

// Window option bits.
constexpr DWORD WO_DONTMOVEFRAME = 0x8;
constexpr DWORD WO_ALLOWSMINIMIZE = 0x10;
constexpr DWORD WO_ALLOWSMAXIMIZE = 0x20;
constexpr DWORD WO_DENYCLOSE = 0x40;
constexpr DWORD WO_TITLEICON = 0x200;
constexpr DWORD WO_FULLSCREEN = 0x4000;
constexpr DWORD WO_APPWINDOW = 0x80000;
constexpr DWORD WO_RESIZEGRIP = 0x400000;
constexpr DWORD WO_MODAL = 0x2000000;

// Window state word A.
constexpr DWORD WSA_NOCLOSEPOST = 0x20;
constexpr DWORD WSA_NOCLOSENOTICES = 0x40;
constexpr DWORD WSA_CONSTRUCTING = 0x80;
constexpr DWORD WSA_CLOSING = 0x100;
// Window state word B.
constexpr DWORD WSB_DESTROYREQUESTED = 0x200;
constexpr DWORD WSB_CLEAREDONCLOSE = 0x100;
// Set while this modal window holds its owner in the modal state (it made
// the owner modal when it opened): its closing ends that state.
constexpr DWORD WSB_OWNERMODAL = 0x400;

constexpr char kVYNBASEWINDOWTag[] = "+VYNBASEWINDOW";
constexpr char kVYNBASECONTAINERTag[] = "+VYNBASECONTAINER";

// Number of keyed lists of a window object.
constexpr int kWindowObjectLists = 5;
// List 0: result slots (VARIANT*) of callers waiting for the window to close.
constexpr int kWindowListWaiters = 0;
// Lists 1 to 4: the window's followers (pointer key: the follower's
// top-level window). List 1 keeps z-order behind their own
// anchors, list 2 shows and hides with the window, list 3 moves with it,
// list 4 follows its modal and busy states.
constexpr int kWindowListZOrderFollowers = 1;
constexpr int kWindowListShowFollowers = 2;
constexpr int kWindowListMoveFollowers = 3;
constexpr int kWindowListFollowers = 4;

// Attribute word bits set by pages.
constexpr DWORD WA_CLOSEDISABLED = 0x20;
constexpr DWORD WA_CLOSEDBYFORCE = 0x40;
constexpr DWORD WA_FRAMEFIXED = 0x400;

struct VYNBASEWINDOW : TaggedRecord {
  HWND window = nullptr;
  HWND owner = nullptr;
  HWND tooltip = nullptr;
  char* title = nullptr;  // MemAlloc text
  char* name = nullptr;   // MemAlloc text
  char* className = nullptr;  // skin class asked for at creation (MemAlloc text, or null)
  HWND contentWindow = nullptr;  // modal child filling this window while open
  HWND inputLink = nullptr;      // window whose thread input is attached
  volatile LONG modalChildren = 0;
  volatile LONG modalCount = 0;
  volatile LONG busyCount = 0;
  LONG hoveredLayer = -1;
  LockedSharedPointer<VYNBASECONTAINER> container;
  LockedSharedPointer<VYNBASESKIN> skin;
  HANDLE thread = nullptr;  // own user-interface thread, closed with the object
  KeyedListHolder* lists[kWindowObjectLists] = {};
  volatile LONG options = 0;
  volatile LONG stateA = 0;
  volatile LONG stateB = 0;
  HFONT titleFont = nullptr;
  // A second font of the window's own drawing (the bold font of the debug
  // output window); deleted with the object like the title font.
  HFONT secondFont = nullptr;
  // Counted override cursor (the wait cursor of a modal or busy state).
  HCURSOR overrideCursor = nullptr;
  LONG overrideCount = 0;
  LockedSharedPointer<GdiObjectRecord> largeIcon;
  LockedSharedPointer<GdiObjectRecord> smallIcon;
  // Attribute word that pages set (WA_ bits) and the count of reasons that
  // forbid closing (the window denies closing while it is above 0).
  volatile LONG attributes = 0;
  LONG closeDisableCount = 0;
  // Set while the window flashes for attention.
  LONG flashing = 0;
  // Window behind which animated moves and follower re-ordering place this
  // one (null: none).
  HWND anchor = nullptr;

  // Tag, instance serial in the reserved word, five empty lists.
  VYNBASEWINDOW();
  // Frees the lists and texts, closes the thread handle, deletes the title
  // and second fonts, releases icons, skin and container.
  ~VYNBASEWINDOW();
};

// Container object. Its creation and most of its life belong to the page
// host; the windows subsystem uses the fields below.
// Bits of a container's navigation state that the page host sets when a
// navigation of the container has completed: until then its window shows
// its skin wherever the system erases or frames it.
constexpr LONG kNavigationCompleted = 0x8000001;

struct VYNBASECONTAINER : TaggedRecord {
  HWND hostWindow = nullptr;       // window in which the page lives
  HWND window = nullptr;           // the container window (top level)
  LockedSharedPointer<VYNBASECONTAINER> parent;  // empty for a top container
  char* url = nullptr;   // MemAlloc text
  char* name = nullptr;  // MemAlloc text
  // The in-memory page built for the container's loader (0: none): it lives
  // while the url names it, and at most as long as the container.
  unsigned loaderPage = 0;
  // The style sheet and namespaces a container element gave the page made in
  // it, added to the browser's own (MemAlloc texts, null when none).
  char* hostStyleSheet = nullptr;
  char* extraNamespaces = nullptr;
  DWORD flags = 0;       // WB_ creation flags
  DWORD value = 0;       // caller value of the creation
  volatile LONG navigationState = 0;  // 0x80 once navigated; kNavigationCompleted
  KeyedListHolder childWindows;       // with "WB_TRACKCHILDREN "
  StoredVariant* scriptObject = nullptr;  // the page's script object
  void* renderer = nullptr;  // page host's site object (owned by the page host)
  LONG browserOpen = 0;
  LONG childContainer = 0;  // 1 for a container made inside another page
  HANDLE closedEvent = nullptr;  // signalled and closed at destruction
  LONG zoomPercent = 100;
  // Nonzero while the browser's own new windows are refused (the new-window
  // manager answers by it); 1 for every container.
  volatile LONG refusesNewWindows = 1;
  // Value a page gave when it asked the window to close; handed to the
  // pages that wait for the window. Replaced and read under ContainerLock().
  StoredVariant* closeValue = nullptr;
  // Window that receives the container's events in its place (null: the
  // container's own).
  HWND eventWindow = nullptr;
  // The container that asked for this one (empty when none) and the
  // relation words of its creation (WR_ in ui/container_flags.h).
  LockedSharedPointer<VYNBASECONTAINER> caller;
  DWORD relationFlags = 0;
  // Related containers (ui/container_relations.h): pointer key = the other
  // container's host window, data = kRelationCaller or kRelationParent.
  KeyedListHolder relations;
  // The skin's state sets that the page chose for its normal and its
  // maximized window (MemAlloc texts, null when the page chose none:
  // "default" and "maximized"). Replaced and read only through
  // VYNSetContainerStateSetName and VYNGetContainerStateSetName.
  char* normalStateSet = nullptr;
  char* maximizedStateSet = nullptr;

  VYNBASECONTAINER();
  ~VYNBASECONTAINER();
};

using WindowPointer = LockedSharedPointer<VYNBASEWINDOW>;
using ContainerPointer = LockedSharedPointer<VYNBASECONTAINER>;
using SkinPointer = LockedSharedPointer<VYNBASESKIN>;

// The state-set name the container's page chose for the normal (maximized
// false) or the maximized window; an empty text clears the choice. Any
// thread.
void VYNSetContainerStateSetName(VYNBASECONTAINER* container, bool maximized, const char* name);
// Copies the chosen name into the buffer (of size characters): the empty
// text when the page chose none. Any thread.
void VYNGetContainerStateSetName(VYNBASECONTAINER* container, bool maximized, char* buffer, size_t size);

// Property record "VYNWINDOWPARAM".
struct WindowParamRecord {
  WindowPointer window;
  SkinPointer skin;
  WNDPROC previousProcedure = nullptr;  // before subclassing, or null
};

// Interlocked changes of the option and state words (any thread).
void SetWindowObjectBits(volatile LONG* word, DWORD bits);
void ClearWindowObjectBits(volatile LONG* word, DWORD bits);
inline bool HasWindowObjectBits(const volatile LONG* word, DWORD bits) {
  return (static_cast<DWORD>(*word) & bits) != 0;
}

// The window's property record, made (with two empty holders) when there is
// none. Window thread.
WindowParamRecord* VYNAttachWindowParam(HWND window);
// The raw property record or null.
WindowParamRecord* VYNGetWindowParamRecord(HWND window);
// WM_NCDESTROY clean-up: puts back a saved window procedure, destroys and
// frees the record, closes "HWND::ALIVEEVENT", removes the properties.
void VYNRemoveWindowParam(HWND window);
// The skin of the window's property record (empty holder when none).
void VYNGetWindowParam(HWND window, SkinPointer* out);
// As VYNGetWindowParam; true when that skin is bound to its definitions.
bool ActiveWindowSkin(HWND window, SkinPointer* out);
// The window object of the window's own property record (empty when none).
void VYNGetWindowObject(HWND window, WindowPointer* out);
// The window object of the top-level window that contains the window.
void VYNGetTopLevelWindowParam(HWND window, WindowPointer* out);

// Makes the window object of a new window: handle, copies of the name and
// of the skin class name, options, a new empty skin bound to the window (the class's skin is bound
// later by the skin code); stores both in the property record, creates the
// "HWND::ALIVEEVENT" event (manual reset, unsignalled), lists the object in
// the window-object list; answers it in out. Window thread (WM_CREATE).
void VYNCreateWindowParam(WindowPointer* out, HWND window, const char* className, const char* name,
                          DWORD options);

// Window relations.
// GetWindow(GW_OWNER), null for a dead window or the desktop.
HWND VYNGetOwnerWindow(HWND window);
// GetAncestor(GA_PARENT), null for a dead window or the desktop.
HWND VYNGetParentWindow(HWND window);
// Climbs parents while the window has WS_CHILD; null for a dead window.
HWND VYNGetTopLevelWindow(HWND window);
// A menu content window answers the menu's owner; any other window itself.
HWND VYNResolveOwnerWindow(HWND window);

// Container lookups (under the container lock).
HWND VYNFindContainerWindow(HWND window);
HWND VYNFindParentContainerWindow(HWND window);
void VYNGetContainerOfWindow(HWND window, ContainerPointer* out);
HWND VYNGetTopContainerWindow(HWND window);
// The window that receives a container's own events: its event window when
// one is set and alive (a page that takes the container's events, such as
// the parent of a container that notifies its parent), else its host
// window (its window when it has no host). Null without a container.
HWND VYNContainerEventWindow(const ContainerPointer& container);
// Whether control 2000 of the window carries a container.
bool VYNWindowHasContainer(HWND window);

// Puts a container into / takes it off a window's "VYNBASECONTAINER"
// property (a box owned by the property), under the container lock.
void VYNSetWindowContainer(HWND window, const ContainerPointer& container);
void VYNRemoveWindowContainer(HWND window);

// The application's root container window (the first container window);
// the loader settles it.
HWND GetRootContainerWindow();
void SetRootContainerWindow(HWND window);
