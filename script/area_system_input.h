// System area: input and screen (VYNGetCursorPos, VYNGetButtonsState,
// VYNSimulateKeyboardEvent, VYNGetKeyState, VYNGetScreenInfo,
// VYNGetSystemScrollInfo), text extents laid out by the page
// (VYNCalculateHTMLTextExtents) image resizing (VYNResizeImage) and screenshots
// (VYNTakeScreenshot). A
// family of the VYNCC object's area chain; see script/system_area.h for the
// call shape.
//
// Threads: the page's thread; HTML measurements are serialised across the
// process by a named section.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "script/dispatch_ex.h"

HRESULT SystemInputAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                IServiceProvider* caller);

// Whether key strokes of the virtual key are sent as extended keys.
bool IsExtendedVirtualKey(int key);
