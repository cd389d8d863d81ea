// The UDP area of the VYNCC object: "VYNGetValidUDPPort" (member 1082)
// reserves a free UDP port for call media and hands the page a number that
// names the reservation in an in-process table (never its address). The SIP
// call object takes the reservation over by that number.
//
// Any thread; the table has its own lock. A reservation nobody takes keeps
// its port until TakeUDPPortReservation or the end of the process.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <memory>

#include "net/socket_layer.h"
#include "script/dispatch_ex.h"

constexpr DISPID kVYNGetValidUDPPort = 1082;

// The area's dispatch callback (the last area of the VYNCC object's chain):
// registers member 1082 in the registration pass; answers [0, number] or
// [104] for four arguments (first port, last port, even only, reuse address).
HRESULT ExternalUDPDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller);

// Keeps a reservation; its number (never 0).
ULONG AddUDPPortReservation(std::unique_ptr<UDPPortReservation> reservation);
// Hands the reservation of that number over (the caller closes its socket
// when done); null for a number the table does not hold.
std::unique_ptr<UDPPortReservation> TakeUDPPortReservation(ULONG number);
// The port of a reservation still in the table, or 0.
int UDPPortOfReservation(ULONG number);
