// The TCP area of the VYNCC object: listeners, outgoing connections, text
// sent and received on them, closing. Sockets reach the page as VYNHandle
// objects of kind 1. Every connection has a reader thread that raises
// VYNOnTCPReceive (or hands the text to a waiting VYNTCPReceive) and
// VYNOnTCPDisconnect when the connection ends; a listener has an accept
// thread that raises VYNOnTCPConnect and starts the reader of each new
// connection. Events go to the page window that owns the VYNCC object.
//
//   VYNTCPStartListener(port)           [0, port, handle] or [2]
//   VYNTCPStopListener(handle)          0, or 2 for no TCP handle (closes its connections too)
//   VYNTCPConnect(host[:port], port, options)  [0, address, port, handle] or [2]
//   VYNTCPSend(handle, text, options)   0 or 2
//   VYNTCPReceive(handle, ms, options)  [0, text], [201] time-out, [401] another waits, [2]
//   VYNTCPClose(handle)                 as VYNTCPStopListener
//
// Threads: the methods run on the page's thread (VYNTCPReceive waits there,
// serving COM calls); readers and accept threads hold a share of their
// handle record until they end.
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <oaidl.h>

#include "script/dispatch_ex.h"

constexpr DISPID kVYNTCPStartListener = 60300;
constexpr DISPID kVYNTCPStopListener = 60301;
constexpr DISPID kVYNTCPConnect = 60302;
constexpr DISPID kVYNTCPSend = 60303;
constexpr DISPID kVYNTCPReceive = 60304;
constexpr DISPID kVYNTCPClose = 60305;

HRESULT ExternalTCPDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller);

// A socket notice that reached a page window (the page host's socket seam,
// host/page_host.h): FD_CLOSE of a connection that a listener of that very
// window accepted closes its handle; any other event or socket number is
// ignored (accepting and reading are the listener's and readers' threads'
// work). The window's thread.
void TcpSocketNotice(void* context, HWND window, UINT_PTR socket, WORD event, WORD error);

// The accept call of the listeners' accept threads: the system's unless a
// test puts another in place (null puts the system's back). Answers the one
// before. Called on the accept threads.
using TcpAcceptFunction = SOCKET(WSAAPI*)(SOCKET listening, sockaddr* address, int* length);
TcpAcceptFunction SetTcpAcceptFunction(TcpAcceptFunction function);

// Installs the closing step of socket handles (start-up, from app/).
void InstallTCPHandleCloser();
