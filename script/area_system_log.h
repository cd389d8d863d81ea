// System area: page lines in the process log (VYNLog, VYNAppendToLog). A
// family of the VYNCC object's area chain; see script/system_area.h for the
// call shape.
//
// A page line is the page's text with the byte 0xFF in front (the log writer
// marks such lines "[VYN] "). It is written as it is, never read as a
// format, so a "%" of the page stays one "%".
//
// Threads: the calling page's thread; the log has its own lock.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "script/dispatch_ex.h"

HRESULT SystemLogAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                              DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                              IServiceProvider* caller);

// The log text of a page line: 0xFF, then the text.
std::string PageLineText(const std::string& text);
