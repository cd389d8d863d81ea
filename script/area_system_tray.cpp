// System area: notification-area icons and the app bar.
#include "script/area_system_tray.h"

#include <shellapi.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "net/main_window.h"
#include "runtime/heap.h"
#include "runtime/locks.h"
#include "runtime/macro_table.h"
#include "runtime/path_resolve.h"
#include "runtime/records.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_messages.h"
#include "script/handle_object.h"
#include "script/system_area.h"
#include "ui/skin_image.h"
#include "ui/window_object.h"
#include "ui/window_show.h"

namespace {

// Manages icons in the shell's notification area and docks page windows as app bars. An icon is a
// TrayIcon reached in two ways: from script through its handle, and from shell notifications
// through its uID in the Icons map. IconLock guards the map, the id counter and the data of
// entered icons, because a refresh can rewrite them while script is changing an icon. Slow work
// such as loading images is done outside the lock. App bars are separate from this and keep their
// state in a property of the top-level window.
constexpr char kAppBarProperty[] = "VYNAPPBAR";

// The record owns its HICON, and data.hIcon is the same handle. There is no destructor to free it,
// so code that deletes a record must call DestroyIcon first, and a temporary copy can go out of
// scope without harming the icon.
struct TrayIcon {
  ContainerPointer container;
  NOTIFYICONDATAA data = {};
  HICON icon = nullptr;
  // The record made with the icon: every handle object of the icon stands
  // for it, so a close through one is seen by all. Released with the icon.
  HandlePointer handle;
};

CriticalSection& IconLock() {
  static CriticalSection lock;
  return lock;
}
// Holds icons the shell has accepted, keyed by uID. Being a function static, the map is built at
// first use, whatever the order of static initialisation. Callers hold IconLock.
std::map<UINT, TrayIcon*>& Icons() {
  static std::map<UINT, TrayIcon*> icons;
  return icons;
}
UINT g_nextIcon = 0;

void DeleteIcon(TrayIcon* record) {
  {
    // Under the lock: a refresh running meanwhile must not add it back.
    SectionLock lock(IconLock());
    Icons().erase(record->data.uID);
    // The shell identifies an icon by window and id. The window comes from the record because a
    // refresh may have moved the icon to another one since it was created.
    NOTIFYICONDATAA remove = {};
    remove.cbSize = sizeof(remove);
    remove.hWnd = record->data.hWnd;
    remove.uID = record->data.uID;
    Shell_NotifyIconA(NIM_DELETE, &remove);
  }
  // Destroyed after NIM_DELETE, when the shell no longer shows it.
  if (record->icon) DestroyIcon(record->icon);
  delete record;
}

void CloseIcon(VYNHANDLE* handle) {
  TrayIcon* record = reinterpret_cast<TrayIcon*>(handle->value);
  // Several handle objects can stand for one icon. Clearing the shared value first makes a close
  // through a second one find null instead of a deleted record.
  handle->value = 0;
  if (record) DeleteIcon(record);
}

void InstallCloser() {
  static volatile LONG installed = 0;
  if (InterlockedExchange(&installed, 1) == 0) {
    SetHandleKindHooks(kHandleKindTrayIcon, {nullptr, [](void*, VYNHANDLE* handle) { CloseIcon(handle); }, nullptr});
  }
}

std::string Expanded(const std::string& text) {
  // ExpandMacros may hand back a different, larger buffer, so it works on a heap copy and the
  // returned pointer is the one to read and free. A null result becomes an empty string.
  char* buffer = StrDuplicate(text.c_str(), 0);
  int length = static_cast<int>(text.size());
  buffer = ExpandMacros(buffer, &length, nullptr, kMacroExpandGrow);
  std::string out = buffer ? buffer : "";
  MemFree(buffer);
  return out;
}

void CopyBounded(char* target, size_t size, const std::string& text) {
  // Leaves room for the terminating zero, so size must be at least 1. With size 8, "notification"
  // is cut to the 7 characters "notific".
  size_t length = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(target, text.data(), length);
  target[length] = 0;
}

// Fills the parts of the icon data that the call gives (arguments 1 to 5).
void ApplyIconArguments(SystemAreaCall* call, TrayIcon* record) {
  NOTIFYICONDATAA& data = record->data;
  if (call->Given(1)) {
    char* path = VariantToResolvedPath(call->Arg(1), 0, TRUE);
    if (path && *path) {
      // The loaded image belongs to a shared record that is let go at the end of this block, so
      // the icon keeps its own 16 by 16 copy. If loading or copying fails, the present icon and
      // flags stay as they were.
      LockedSharedPointer<GdiObjectRecord> image;
      SKINLoadImage(path, &image, 16, nullptr, nullptr);
      HICON copy = image.IsSet() && image->handle
                       ? static_cast<HICON>(CopyImage(image->handle, IMAGE_ICON, 16, 16, 0))
                       : nullptr;
      if (copy) {
        // ModifyIcon passes a record whose icon is null, so nothing is destroyed here while the
        // shell still shows the old icon; ModifyIcon does that itself afterwards.
        if (record->icon) DestroyIcon(record->icon);
        record->icon = copy;
        data.hIcon = copy;
        // The flag stays in the stored data, so a refresh that has to add the icon again sends the
        // picture too.
        data.uFlags |= NIF_ICON;
      }
    }
    MemFree(path);
  }
  std::string tip = call->Given(2) ? call->Text(2) : std::string();
  // An empty tip counts as not given and leaves the present tip in place.
  if (!tip.empty()) {
    data.uFlags |= NIF_TIP;
    CopyBounded(data.szTip, sizeof(data.szTip), Expanded(tip));
  }
  if (call->Given(3)) {
    std::string entry = call->Text(3);
    data.uFlags |= NIF_INFO;
    // Argument 5 holds the balloon's flags and is read just when argument 3 gives a balloon; the
    // same goes for the timeout in argument 4.
    data.dwInfoFlags = static_cast<DWORD>(call->Int(5));
    std::string title, text;
    SplitBalloonEntry(entry, &title, &text);
    CopyBounded(data.szInfoTitle, sizeof(data.szInfoTitle), title);
    CopyBounded(data.szInfo, sizeof(data.szInfo), text);
    data.uTimeout = call->Given(4) ? static_cast<UINT>(call->Int(4)) : 0;
  }
}

// Makes the icon's handle record (kept in the record) and its first handle
// object; the caller owns the object.
CVYNDispatchEx* MakeIconHandle(SystemAreaCall* call, TrayIcon* record) {
  CVYNDispatchEx* handle = VYNCreateHandleObject(
      nullptr, call->ContainerWindow(), kHandleKindTrayIcon, reinterpret_cast<uintptr_t>(record),
      reinterpret_cast<uintptr_t>(record), MemberGroupPointer());
  // The variant borrows the handle to find its record and is not cleared, because the reference
  // belongs to the caller.
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_DISPATCH;
  value.pdispVal = static_cast<IDispatchEx*>(handle);
  HandlePointer made;
  VYNGetHandleObject(&value, &made);
  record->handle.Assign(made);
  return handle;
}

// Called, when set, in the gap where the shell already has the icon but the map does not.
void (*g_iconCreationProbe)() = nullptr;

// Builds the record, adds the icon to the shell, makes the handle and then enters the record in
// the map. The data needs its id and window before NIM_ADD, and the handle must exist before a
// notification can look the icon up.
void CreateIcon(SystemAreaCall* call) {
  InstallCloser();
  auto* record = new TrayIcon;
  record->container = ContainerOfArgument(call->Arg(0));
  NOTIFYICONDATAA& data = record->data;
  data.cbSize = sizeof(data);
  data.hWnd = GetHiddenMainWindow();
  data.uFlags = NIF_MESSAGE;
  data.uCallbackMessage = CMSG_NOTIFICATIONAREADUMMY;
  data.uTimeout = 3;
  {
    SectionLock lock(IconLock());
    // Skips 0 and ids in use, which matters once the counter wraps from 0xFFFFFFFF to 0. The id is
    // not in the map yet, but the counter has moved on, so a create running at the same time gets
    // another one.
    do {
      data.uID = ++g_nextIcon;
    } while (data.uID == 0 || Icons().count(data.uID));
  }
  ApplyIconArguments(call, record);
  // On refusal there is no handle and no map entry yet, so the record is freed directly instead of
  // through DeleteIcon.
  if (!Shell_NotifyIconA(NIM_ADD, &data)) {
    if (record->icon) DestroyIcon(record->icon);
    delete record;
    return;
  }
  // The record is complete before the icon is entered: a notification
  // finds its handle record as soon as it finds the icon.
  if (g_iconCreationProbe) g_iconCreationProbe();
  CVYNDispatchEx* handle = MakeIconHandle(call, record);
  {
    SectionLock lock(IconLock());
    Icons()[data.uID] = record;
  }
  call->Succeed();
  JSArrayInsertDispatch(&call->list, static_cast<IDispatchEx*>(handle), kListAppend);
  handle->Release();
}

void ModifyIcon(SystemAreaCall* call) {
  HandlePointer handle;
  VYNGetHandleObject(call->Arg(0), &handle);
  if (!handle.IsSet() || handle->kind != kHandleKindTrayIcon || !handle->value) return;
  TrayIcon* record = reinterpret_cast<TrayIcon*>(handle->value);
  // The arguments go to a copy first: the refresh reads the record under
  // the lock on the main thread, and loading an image must not hold it.
  TrayIcon changed;
  {
    SectionLock lock(IconLock());
    // Copies the data but not the icon: changed.icon stays null unless the call supplies a new
    // picture, which is how the swap below knows whether to replace it.
    changed.data = record->data;
  }
  ApplyIconArguments(call, &changed);
  HICON replaced = nullptr;
  BOOL modified;
  {
    SectionLock lock(IconLock());
    // A refresh may have given the icon a new window while the arguments were being read. Taking
    // these two fields from the record again keeps the older copy from undoing that.
    changed.data.hWnd = record->data.hWnd;
    changed.data.uCallbackMessage = record->data.uCallbackMessage;
    record->data = changed.data;
    if (changed.icon) {
      replaced = record->icon;
      record->icon = changed.icon;
    }
    modified = Shell_NotifyIconA(NIM_MODIFY, &record->data);
  }
  // The old picture is destroyed after the shell has been handed the new one, and outside the
  // lock.
  if (replaced) DestroyIcon(replaced);
  if (!modified) return;
  call->Succeed();
  // The answer is another handle object over the same handle record, so closing either one removes
  // the icon.
  CVYNDispatchEx* again = VYNCreateHandleObjectFor(handle, MemberGroupPointer());
  JSArrayInsertDispatch(&call->list, static_cast<IDispatchEx*>(again), kListAppend);
  if (again) again->Release();
}

void DestroyIconMember(SystemAreaCall* call) {
  // This member answers with a plain status instead of a list, so it sets the status itself where
  // the others call Succeed.
  call->answersList = false;
  HandlePointer handle;
  VYNGetHandleObject(call->Arg(0), &handle);
  if (!handle.IsSet() || handle->kind != kHandleKindTrayIcon || !handle->value) return;
  if (VYNCloseHandleObject(true, handle)) call->status = kStatusNoError;
}

// Argument 3 chooses between attaching and detaching; arguments 1 and 2 are the edge and the size.
// The record hangs on the top-level window as a property, so a window has at most one bar, and
// attaching again updates the same record.
void AppBarAttach(SystemAreaCall* call) {
  ContainerPointer container = ContainerOfArgument(call->Arg(0));
  if (!container.IsSet() || !container->window) return;
  HWND top = VYNGetTopLevelWindow(container->window);
  if (!top) return;
  auto* record = static_cast<AppBarRecord*>(GetPropA(top, kAppBarProperty));
  if (call->Bool(3)) {
    LONG edge = call->Int(1);
    if (record && record->edge != edge) {
      // Another edge: the shell forgets the bar, the window stays as it is
      // until it is placed at the new edge.
      VYNAppBarForget(top);
    }
    if (!record) {
      record = new AppBarRecord;
      SetPropA(top, kAppBarProperty, record);
    }
    record->window = top;
    record->edge = edge;
    record->size = call->Int(2);
    // If registration fails the record stays on the window, and a later attach or detach finds it
    // there.
    if (VYNAppBarRegister(1, record)) call->Succeed();
    return;
  }
  // The bar is unregistered while its record still exists, and the property goes before the record
  // is deleted so that it does not point at freed memory. Detaching a window without a bar
  // succeeds as well.
  if (record) {
    VYNAppBarRegister(0, record);
    RemovePropA(top, kAppBarProperty);
    delete record;
  }
  call->Succeed();
}

const SystemAreaMember kSystemTrayMembers[] = {
    {4100, L"VYNNACreate", 6, 6, CreateIcon},
    {4101, L"VYNNAModify", 6, 6, ModifyIcon},
    {4102, L"VYNNADestroy", 1, 1, DestroyIconMember},
    {60306, L"VYNAppBarAttach", 4, 4, AppBarAttach},
};

}  // namespace

// A comma inside quotes does not split: Hello, "a, b" gives the title Hello and the text a, b.
// Without a separating comma the whole entry is the title and the text is empty.
void SplitBalloonEntry(const std::string& entry, std::string* title, std::string* text) {
  const char* comma = StrFindCharOutsideQuotesOne(',', entry.c_str(), 0, 1);
  size_t at = comma ? static_cast<size_t>(comma - entry.c_str()) : std::string::npos;
  *title = comma ? entry.substr(0, at) : entry;
  *text = comma ? entry.substr(at + 1) : std::string();
  for (std::string* part : {title, text}) {
    std::vector<char> buffer(part->begin(), part->end());
    // Macros are expanded last, so a comma or quote that comes from a macro's value neither splits
    // the entry nor gets stripped.
    buffer.push_back(0);
    *part = Expanded(StrUnquote(StrTrim(buffer.data())));
  }
}

// Finds the window of the page behind a notification, preferring the container's host window. An
// unknown id or an icon without a container gives null. The lock keeps the record from being
// deleted while it is read.
HWND NotificationIconOwner(WPARAM identity) {
  SectionLock lock(IconLock());
  auto it = Icons().find(static_cast<UINT>(identity));
  if (it == Icons().end() || !it->second->container.IsSet()) return nullptr;
  return it->second->container->hostWindow ? it->second->container->hostWindow
                                           : it->second->container->window;
}

CVYNDispatchEx* NotificationIconHandleObject(WPARAM identity) {
  HandlePointer record;
  {
    SectionLock lock(IconLock());
    auto it = Icons().find(static_cast<UINT>(identity));
    if (it == Icons().end()) return nullptr;
    // Holding the handle record lets the object be made after the lock is released, even if the
    // icon is closed in between.
    record.Assign(it->second->handle);
  }
  if (!record.IsSet()) return nullptr;
  return VYNCreateHandleObjectFor(record, MemberGroupPointer());
}

// Points the icons at a new main window and restores those the shell no longer has. One failure
// does not stop the loop; it makes the result false, while an empty map gives true.
bool RefreshNotificationIcons(HWND mainWindow) {
  bool all = true;
  SectionLock lock(IconLock());
  for (auto& entry : Icons()) {
    NOTIFYICONDATAA& data = entry.second->data;
    // The record takes the new window even if the shell calls fail, so later changes and removal
    // use it.
    data.hWnd = mainWindow;
    data.uCallbackMessage = CMSG_NOTIFICATIONAREADUMMY;
    NOTIFYICONDATAA retarget = {};
    retarget.cbSize = sizeof(retarget);
    retarget.hWnd = mainWindow;
    retarget.uID = data.uID;
    retarget.uFlags = NIF_MESSAGE;
    retarget.uCallbackMessage = CMSG_NOTIFICATIONAREADUMMY;
    if (Shell_NotifyIconA(NIM_MODIFY, &retarget)) continue;
    // The shell lost it (it started again): the icon and its tip come back,
    // a balloon shown long ago does not.
    NOTIFYICONDATAA again = data;
    // The balloon flag is cleared in a copy, leaving the stored data as it was.
    again.uFlags &= ~NIF_INFO;
    if (!Shell_NotifyIconA(NIM_ADD, &again)) all = false;
  }
  return all;
}

LONG NotificationIconCount() {
  SectionLock lock(IconLock());
  return static_cast<LONG>(Icons().size());
}

HRESULT SystemTrayAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                               DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                               IServiceProvider* caller) {
  return SystemAreaFamilyDispatch(kSystemTrayMembers, sizeof(kSystemTrayMembers) / sizeof(kSystemTrayMembers[0]), object,
                                  member, locale, flags, params, result, exception, caller);
}

// Passing null turns the probe off again.
void SetIconCreationProbe(void (*probe)()) { g_iconCreationProbe = probe; }
