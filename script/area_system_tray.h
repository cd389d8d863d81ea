// System area: notification-area icons (VYNNACreate, VYNNAModify,
// VYNNADestroy) and docking a page's window as an app bar (VYNAppBarAttach).
// A family of the VYNCC object's area chain; see script/system_area.h.
//
// An icon is a handle object of kind 18; its identity towards the shell
// (uID, and the wParam of the icon's messages to the hidden main window) is
// a number of our own from the process-wide icon list, never an address.
// Threads: the page's thread; the icon list has its own lock.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "script/dispatch_ex.h"

constexpr LONG kHandleKindTrayIcon = 18;

HRESULT SystemTrayAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                               DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                               IServiceProvider* caller);

// The container window of the icon with that identity (the hidden main
// window's notificationIconOwner hook), or null.
HWND NotificationIconOwner(WPARAM identity);
// Points every icon of the list at mainWindow with the callback message
// CMSG_NOTIFICATIONAREADUMMY; an icon the shell no longer knows (it started
// again) is added anew from its record. Answers false when an icon could be
// neither changed nor added (the shell is not there yet). Main thread.
bool RefreshNotificationIcons(HWND mainWindow);
// Icons currently shown.
LONG NotificationIconCount();
// A further handle object (kind 18, one reference) for the icon of that
// identity: it stands for the record the icon was made with, so closing
// the icon through any of them closes it for all. Null when no such icon
// is shown.
CVYNDispatchEx* NotificationIconHandleObject(WPARAM identity);

// Tests: called on the creating thread once the shell shows a new icon,
// just before its handle record is made (which takes the container lock).
void SetIconCreationProbe(void (*probe)());

// A balloon entry "title,text": split at the first comma outside double
// quotes, each part trimmed, unquoted and macro-expanded (either may be
// empty; without a comma all of it is the title).
void SplitBalloonEntry(const std::string& entry, std::string* title, std::string* text);
