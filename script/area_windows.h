// The VYNCC object's windows area: pages open container windows, close them,
// wait for them to close, find the application's windows and change their
// state, position and look (VYNNewWindow, VYNCloseWindow, VYNShowWindow,
// VYNSetWindowPos, VYNSetWindowAttributes and the others).
//
// Calls follow the family shape of script/system_area.h: result lists start
// as [2] and become [0, values...]; number results are 0, 2 when the
// container or window named is not there, or another status where a member
// says so. A page names a window by a container object; a container argument
// that is not a live container object counts as none, and a member that
// takes an optional container uses the caller's when it is left out.
//
// Container objects handed to script are the page site's own object of the
// container; turning one back into its container goes through the window
// that owns it, so a stale or foreign object gives no container.
//
// Threads: the calling page's thread. Windows of other threads are moved and
// shown asynchronously and closed by a posted message; VYNWaitWindowToClose
// blocks its page while pumping its messages. Start-up installs the area as
// the kVYNCCAreaWindows row (SetVYNCCAreaCallback).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "script/dispatch_ex.h"
#include "script/system_area.h"
#include "ui/window_object.h"

HRESULT ExternalWindowDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                               DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                               IServiceProvider* caller);

// --- Shared with the containers area ---------------------------------------

// The container of a live container object ("VYNIBC" script object whose
// container window still carries it); false (out empty) for anything else.
bool VYNContainerFromVariant(const VARIANT* value, ContainerPointer* out);
// The container of the page that owns the VYNCC object.
void VYNCallerContainer(CVYNDispatchEx* object, ContainerPointer* out);
// Argument position as a container: the caller's container when the call
// has fewer arguments than position + 1, else the argument's container
// (empty when it is not a live container object).
void VYNArgContainerOrCaller(SystemAreaCall* call, UINT position, ContainerPointer* out);
// The top-level window that holds the container's window (null for none).
HWND VYNContainerTopWindow(const ContainerPointer& container);
// The window object of the container's top-level window.
void VYNContainerWindowObject(const ContainerPointer& container, WindowPointer* out);
// [0, the container of the window] when it has one (the list stays [2]
// otherwise).
void VYNAnswerContainerOfWindow(SystemAreaCall* call, HWND window);
// [0, the main container of every live window object], in list order.
void VYNAnswerTopLevelContainers(SystemAreaCall* call);
// Appends the container's script object (null item when it has none).
void VYNAddContainerResult(SystemAreaCall* call, const ContainerPointer& container);
// The low 16 bits of an argument's value read without conversion (a script
// boolean or a small integer); 0 for an absent argument.
bool VYNRawBool(const VARIANT* value);
// The argument's text with the macros expanded; trimmed when asked.
std::string VYNExpandedText(SystemAreaCall* call, UINT position, bool trim);
// Sets, on the container's browser window ("Internet Explorer_Server"), the
// cursor property of kind 1 (hand), 2 (wait) or 3 (arrow); kind 0 removes
// all three. Other kinds change nothing. False when there is no browser
// window.
bool VYNSetBrowserCursorProperty(HWND containerWindow, LONG kind);
