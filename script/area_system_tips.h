// System area: tips, tracking tooltips owned by a page (VYNCreateTip,
// VYNShowTip, VYNHideTip, VYNDestroyTip). A family of the VYNCC object's
// area chain; see script/system_area.h for the call shape.
//
// A tip is a handle object of kind 21 whose record holds the tooltip window
// and its tool description; closing the handle destroys the window.
// Threads: the page's thread (the tooltip window belongs to it).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "script/dispatch_ex.h"

constexpr LONG kHandleKindTip = 21;

HRESULT SystemTipAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                              DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                              IServiceProvider* caller);

// A tip's title entry: "info", "warning" or "error" before the first comma
// selects icon 1, 2 or 3 and the rest (trimmed) is the title; without a
// comma the whole entry is the title with no icon.
void ParseTipTitle(const std::string& entry, int* icon, std::string* title);
