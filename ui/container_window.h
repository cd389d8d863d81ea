// Container windows: top-level windows of the class "VYNCC Window" that
// host one page, made by VYNIBCCreate on the caller's thread or on a
// user-interface thread of their own (WB_SEPARATEDTHREAD).
//
// Threads: VYNIBCCreate may be called from any thread that runs a message
// loop; with WB_SEPARATEDTHREAD the caller waits, pumping its own messages
// (and serving COM calls), until the new window is placed and shown or its
// creation failed. The window's own thread does everything else; other
// threads post CMSG_ messages to it.
#pragma once

#include <windows.h>

#include "runtime/com_pointer.h"
#include "runtime/shared_pointer.h"
#include "ui/container_flags.h"
#include "ui/window_object.h"

constexpr char kContainerWindowClassName[] = "VYNCC Window";

// Creation parameter record, shared by the creator and the window's thread.
struct ContainerCreateParams {
  HWND window = nullptr;  // the created (or found exclusive) window
  HWND owner = nullptr;
  char* className = nullptr;   // Mirel window class
  char* windowText = nullptr;
  char* url = nullptr;
  LONG left = 0, top = 0, width = 0, height = 0;  // -1, -1 asks for centring
  StoredVariant* scriptObject = nullptr;  // the window takes it once created
  char* name = nullptr;
  DWORD flags = 0;
  DWORD value = 0;
  HANDLE readyEvent = nullptr;  // own-thread mode only
  LONG navigate = 0;
  LONG existed = 0;
  LONG explicitPosition = 0;  // the caller gave left and top
  ContainerPointer parentContainer;
  ContainerPointer callerContainer;
  WindowPointer windowObject;  // the new window's object, set before the ready event
  // Child containers (ui/child_container.h) only.
  char* hostStyleSheet = nullptr;
  char* extraNamespaces = nullptr;
  DWORD relationFlags = 0;
  SkinPointer skin;

  ContainerCreateParams() = default;
  ~ContainerCreateParams();
  ContainerCreateParams(const ContainerCreateParams&) = delete;
  ContainerCreateParams& operator=(const ContainerCreateParams&) = delete;
};
using CreateParamsPointer = LockedSharedPointer<ContainerCreateParams>;

// Results of VYNIBCCreate.
constexpr LONG kCreateOk = 0;
constexpr LONG kCreateReadyEventFailed = 2;
constexpr LONG kCreateExclusiveExisted = 105;

// Registers "VYNCC Window" (WindowClassProc) and the control window class.
// 1 when both are registered (or were already).
int RegisterContainerWindowClasses();
void UnregisterContainerWindowClasses();

// Makes a container window. rect (left, top, width, height) may be null;
// outWindow may be null. scriptObject passes to the window (freed here only
// when the ready event cannot be made). Answers kCreateOk (outWindow null
// when the window procedure failed), kCreateExclusiveExisted (outWindow:
// the existing window) or kCreateReadyEventFailed. The owner of the new
// window is the top-level window of ownerContainer when one is given, else
// of callerContainer (none with WB_MAINWINDOW); callerContainer stays the
// container that asked for the window either way.
LONG VYNIBCCreate(const char* className, const char* windowText, const char* url, const RECT* rect,
                  StoredVariant* scriptObject, const char* name, DWORD flags, DWORD value,
                  HWND* outWindow, ContainerPointer parentContainer,
                  ContainerPointer callerContainer, ContainerPointer ownerContainer = ContainerPointer());

// Fills a container from its creation parameters (page host, during
// WM_CREATE). Returns 1.
int VYNContainerApplyCreateParams(VYNBASECONTAINER* container, ContainerCreateParams* params);
// Makes the container of a new container window (page hosts, during
// WM_CREATE): host and window set, filled from the creation parameters,
// put on both windows' "VYNBASECONTAINER" (and "VYNTOPCONTAINER" for a top
// container) and handed to the window object. Empty when no record could
// be made.
ContainerPointer VYNMakeWindowContainer(HWND window, HWND host, ContainerCreateParams* params);
// 1 when the container may navigate.
int VYNIBCCheckRenavigation(ContainerPointer container);
// Puts the new container's host window into the source container's thread
// window list, so that thread's loop lives while the new window does.
int VYNShareUIThreadList(ContainerPointer newContainer, ContainerPointer middle,
                         ContainerPointer sourceContainer);
// Takes a host window out of the thread window list it was shared into
// (VYNShareUIThreadList) and wakes that thread's loop.
void VYNLeaveUIThreadList(HWND host);
// The first descendant of a window (depth first) with that class name
// (case ignored), or null.
HWND VYNFindDescendantOfClass(HWND window, const char* className);
// The browser host window (class "STATIC", WS_CHILD) with the control id.
HWND VYNCreateContainerHost(int controlId, HWND parent);
// Lays a window's children out in an area of it (left, top, width, height in
// window coordinates; null when the window has none): the page's host
// (control kContainerHostControlId) fills the area, and a splash overlay is
// placed again over the window. A window without them is left alone. On the
// window's own thread.
void VYNLayOutContainerChildren(HWND window, const RECT* area);
// Destroys the window on its own thread (unless alwaysPost), else posts
// CMSG_DESTROYWND. 0 for a null window.
int VYNDestroyWindow(HWND window, int alwaysPost);
// Sets the program's icons on the window and centres it (unless centre is
// false) without showing it. Returns 1.
int VYNSetWindowIcons(HWND window, bool centre = true);
// Gives the object's window its big and small icons (a null or empty record:
// none of that size) and keeps the records in the object. The icons held
// before are let go only once the window has taken the new ones, so the
// window never holds a destroyed icon. Any thread: the window's own thread
// carries it out, so replacements from two threads never interleave.
void VYNWindowReplaceIcons(VYNBASEWINDOW* object, const LockedSharedPointer<GdiObjectRecord>& large,
                           const LockedSharedPointer<GdiObjectRecord>& small);
// The exclusive registry key "[name][url][window]" of a container window.
void FormatExclusiveKey(char* buffer, size_t size, const char* name, const char* url, HWND window);

// Removes the exclusive registry keys of a window (closing, destruction).
// Answers how many were removed.
int VYNRemoveExclusiveKey(HWND window);

// The script object model installs the routine that registers its class
// factory on each user-interface thread (answers the revoke cookie).
void SetClassObjectRegistrar(DWORD (*registrar)());
// The loader installs the routine that turns a new container's start
// address into the name it navigates to (page text of WB_USEADDRESSASCODE
// and js or vyn scripts become in-memory pages): a new MemAlloc text, or
// null when there is none. Without it the address is taken as it is.
struct ContainerAddressHooks {
  void* context = nullptr;
  char* (*buildAddress)(void* context, const char* address, DWORD flags) = nullptr;
};
// Installs the hooks; answers the ones they replace.
ContainerAddressHooks SetContainerAddressHooks(const ContainerAddressHooks& hooks);
// The name a container navigates to for a start address and its flags
// (through the installed routine): a new MemAlloc text, empty when the
// address gives none (or is null).
char* VYNBuildContainerAddress(const char* address, DWORD flags);
// Registers the class factory on the calling user-interface thread through
// the installed routine; the cookie to revoke, or 0.
DWORD VYNRegisterThreadClassObject();
// The container window created with WB_MAINWINDOW, or null.
HWND GetMainContainerWindow();

// The "Debug Output" window: a modeless, skinned window along the bottom of
// the screen that shows diagnostic lines. Opened by the hidden main window's
// thread, which owns it; closed with WM_CLOSE, which goes the way of every
// window's closing (the window is gone once the posted close has run).
// Lines may be posted from any thread: the window takes a heap copy of the
// text and frees it; a text that begins with "!" is shown bold without that
// character. "+" and "-" typed into the window make the font larger and
// smaller.
HWND VYNOpenDebugOutputWindow(HWND owner);
// Posts one line at (x, y); false (the copy freed) when the window is gone.
bool VYNDebugOutputLine(HWND window, int x, int y, const char* text);
// The current font height of the window (negative: character height), or 0.
int VYNDebugOutputFontHeight(HWND window);

// Raises the container events of a container's host window in its page:
// "VYNOnContainerMoved" (x, y, wParam) and "VYNOnContainerSized" (width,
// height, size type) on WM_MOVE and WM_SIZE, "VYNOnBeforeContainerVisible"
// and "VYNOnAfterContainerVisible" (shown) when WM_WINDOWPOSCHANGING and
// WM_WINDOWPOSCHANGED show or hide it, "VYNOnMixerLineChange" and
// "VYNOnMixerControlChange" (no arguments) on a mixer's change notices
// before Windows Vista in a container with the object model; nothing for
// other messages. The host window's procedure calls it (window's thread)
// and then passes the message on.
void VYNContainerChildEvents(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Child subclassing. Each standard control inside the system's windows is
// subclassed once (window's thread): statics other than icons, frames and
// bitmaps become owner-drawn, buttons owner-drawn, only the tab control with
// id 2001 is taken (its lines made single), edits are marked "TRANSPARENT"
// and an edit inside a combo box is named by the combo box's "EMBEDEDIT".
// The class loses its redraw-on-resize bits; ChildSubclassProc replaces the
// window procedure, which is kept in the window's "VYNWINDOWPARAM" record
// and put back at WM_NCDESTROY. Answers TRUE when the window is (or already
// was) subclassed; FALSE, which ends an EnumChildWindows in progress, for a
// window without WS_CHILD and for another tab control.
BOOL CALLBACK SubclassChildWindows(HWND window, LPARAM unused);
int SubclassChildWindows(HWND window);
// VYNWindowSetSkin (subclassing a child, binding a skin): ui/window_skin_class.h.
// The access value a password edit's "PASSWORDMAGICNUMBER" must hold before
// WM_GETTEXT gives its text.
constexpr uintptr_t kPasswordAccessValue = 0x6A1C;
// The procedure of subclassed children: page events of moves, sizes and
// visibility, check states of owner-drawn buttons ("checked"), painting of
// owner-drawn statics and buttons, the password edit's text, edit
// selections on focus; everything else goes to the saved procedure.
LRESULT CALLBACK ChildSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The window procedure of "VYNCC Window" and the handler shared by the
// system's top-level windows.
LRESULT CALLBACK WindowClassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT SharedWindowHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// What the system's window procedures end in: the shared handler's answer.
LRESULT CallSharedWindowHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
