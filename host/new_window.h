// New windows of the browser (a page's window.open, a link with a target):
// the page decides where the new window goes.
//
// The container's page is asked with "VYNOnWBNewWindowQueryParams" (tab,
// user initiated, user requested). When it answers an array [caller
// container, content, script value, container words, relation words, name,
// host style sheet, extra namespaces], a child container is made from it
// (ui/child_container.h) and offered to the page with "VYNOnWBNewWindow"
// (lock object, the new container, tab, user initiated); the page answers by
// setting the lock object's "Result" to true to take the window. When it
// answers anything else, "VYNOnWBNewWindow" (null, null, tab, user
// initiated, user requested) is raised and the page may answer an existing
// container object, which then receives the browser's window. Every other
// answer refuses the new window.
//
// Threads: the container's user-interface thread (the browser's event sink).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "ui/window_object.h"

class CVYNRenderer;

// Longest wait for the page to set "Result" of the lock object, pumping
// messages; a page that never answers refuses the window.
constexpr DWORD kNewWindowAnswerLimitMs = 30000;

// Handles NewWindow2 (251) and NewWindow3 (273): params as the browser gave
// them (ppDisp, Cancel[, flags, context URL, URL]).
void HandleNewWindowEvent(const ContainerPointer& container, DISPID member, DISPPARAMS* params);

// The decision of the browser's flags of NewWindow3 (NewWindow2: tab true,
// both others false).
struct NewWindowKind {
  bool tab = true;
  bool userInitiated = false;
  bool userRequested = false;
};
NewWindowKind NewWindowKindOf(bool newWindow3, DWORD flags);

// The lock object "VYNOnWBNewWindow" with its members Lock, TryLock,
// Release and Result (one reference), and its answer: true once Result was
// set, the value in result (VariantInit first).
IDispatch* NewWindowLockCreate(HWND owner);
HANDLE NewWindowLockEvent(IDispatch* lock);
bool NewWindowLockResult(IDispatch* lock, VARIANT* result);
