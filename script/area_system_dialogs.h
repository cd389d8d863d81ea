// System area: the open, save and folder dialogs and the colour picker
// (VYNSelectOpenFileName, VYNSelectSaveFileName, VYNSelectOpenFolderName,
// VYNShowColorPicker). A family of the VYNCC object's area chain; see
// script/system_area.h for the call shape.
//
// Each dialog runs on a thread of its own with OLE initialised; the page
// learns the outcome only through its callback (a page function named by
// text, or a function object), which gets one or more double-quoted full
// paths separated by commas. A cancelled dialog calls nothing.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "script/dispatch_ex.h"

HRESULT SystemDialogAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                 IServiceProvider* caller);

// The page's filter ("Text:*.txt;Images:*.png,*.jpg") as the dialog wants it:
// description and patterns, each ended by a zero byte, the list by a second.
std::string ConvertDialogFilter(const std::string& filter);

// The callback argument of a confirmed selection: with an extension position
// the whole buffer in quotes; else the folder and each name joined as
// quoted paths separated by commas (one name alone: that path).
std::string FileDialogResultText(const char* selection, size_t size, WORD extensionOffset);
