// The VYNSIP script class: page script drives the SIP user agent through it.
//
// `new VYNSIP()` makes an account (a root SIP record), `new VYNSIP(account)`
// a call or request of that account; requests the user agent makes on its
// own and every call that arrives reach the page as further VYNSIP objects
// in the arguments of the SIP events ("VYNOn..." functions of the page).
// Each object wraps one SIP record through a shared holder: the record lives
// as long as its last script object or thread holder.
//
// Settings read or written on any object are those of the account at the
// root of its base chain. Methods answer VYNERROR_ numbers (or a script
// array whose first item is the number); they never raise exceptions for a
// failed operation.
//
// Ownership: the object owns one holder of its record (freed with the
// object). The page event sink lives for the process once installed.
// Threads: members run on the page's thread; SIP events are raised on the
// listener, timer and page threads and delivered on the page's thread by
// the event delivery service (the raising thread waits for the answer and
// holds no SIP lock meanwhile).
#pragma once

#include <windows.h>

#include "script/dispatch_ex.h"
#include "sip/sip_session.h"

HRESULT VYNSIPGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                        DISPID* outMember);
HRESULT SIPObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                          DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                          IServiceProvider* caller);

// A new VYNSIP object for the record, owned by the window (one reference
// for the caller); null when none could be made.
CVYNDispatchEx* SIPTransactionCreateDispatch(const SIPTransactionHolder& record, HWND ownerWindow);
// The record a VYNSIP object in the VARIANT wraps; an empty holder for
// anything else.
SIPTransactionHolder SIPTransactionFromVariant(const VARIANT* value);
// Whether the record's base (the call it belongs to) is alive and held on
// either side.
bool SIPTransactionBaseOnHold(const SIPTransaction* record);

// Installs the VYNSIP class callbacks into the script class table and the
// page event sink into the SIP layer (events go to the page of the
// account's owner window). Call once at start-up.
void InstallSIPScriptClass();
// The page event sink alone (tests install it around their own timer
// window).
class SIPEventSink;
SIPEventSink* SIPPageEventSink();
