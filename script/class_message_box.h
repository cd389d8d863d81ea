// Message boxes for pages: the script classes VYNEcho (global "echo", an
// alert with one OK button) and VYNPrompt (global "prompt", a text input),
// and the message-box members of the VYNCC object's containers share
// (VYNMessageBox, VYNGetMessageBoxInfo, VYNGetMessageBoxReturnInfo,
// VYNSetMessageBoxInfo).
//
// Texts that pages pass are shown as page markup in VYNMessageBox boxes;
// echo shows its text as plain text. A modal box runs its loop on the
// calling page's thread; a modeless one is known to the page by a handle
// object of kind 26 that names the box window and is checked against the
// live box records before every use.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "script/dispatch_ex.h"

constexpr LONG kHandleKindMessageBox = 26;

HRESULT EchoObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller);
HRESULT PromptObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                             VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller);

// The VYNCC object's message-box members (an area row of their own).
HRESULT ExternalMessageBoxDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   IServiceProvider* caller);

// Installs the two classes' callbacks and the boxes' script hooks.
void InstallMessageBoxScriptClasses();
