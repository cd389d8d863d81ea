// The pages' server objects: VYNHTTPServer and VYNWebSocketServer, script
// objects (CVYNDispatchEx) made with new from their class objects.
//
//   var http = new VYNHTTPServer(8080);      // 7080 without an argument
//   http.OnRequest = function (request) { return [0, "hello", "Content-Type: text/plain\r\n"]; };
//   http.StartListener(); http.PushEvent("news", "text"); http.StopListener();
//
//   var ws = new VYNWebSocketServer(9000);   // 7070 without an argument
//   ws.OnMessage = function (id, text) { return "echo:" + text; };
//   ws.Send(id, text); ws.Broadcast(text); ws.Stop();
//
// OnMessage gets a text message converted from the system code page, and a
// binary message with each byte as the character of the same value
// (U+0000 to U+00FF); the text it returns is sent back in the same kind of
// message (a binary answer holding a character beyond U+00FF goes as text).
//
// Events are raised on the objects with VYNFireObjectEventArgs from the
// servers' threads. A listening HTTP server or a running WebSocket server
// holds a reference on its object, so it outlives the page's last reference
// until StopListener or Stop.
//
// Once the container of the object's page is gone (its window destroyed)
// the methods answer 2 and do nothing, but StopListener and Stop, which
// still stop the server: nothing else could.
//
// Start-up installs the class callbacks once with InstallServerScriptClasses
// (from the start-up file in app/), before the first page registers its
// classes.
#pragma once

#include <windows.h>

#include "script/dispatch_ex.h"

// Member numbers.
constexpr DISPID kHttpServerStartListener = 1;
constexpr DISPID kHttpServerStopListener = 2;
constexpr DISPID kHttpServerPushEvent = 3;
constexpr DISPID kWsServerStop = 2;
constexpr DISPID kWsServerBroadcast = 3;
constexpr DISPID kWsServerSend = 4;

constexpr int kWsServerDefaultPort = 7070;

HRESULT VYNHTTPServerGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags, DISPID* outMember);
HRESULT HTTPServerObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                 IServiceProvider* caller);

HRESULT VYNWebSocketServerGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                                    DISPID* outMember);
HRESULT WebSocketServerDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                IServiceProvider* caller);

// Installs both classes' callbacks into the script class table.
void InstallServerScriptClasses();

// Servers bind to this address (network byte order); INADDR_ANY unless a
// test narrows it to the loopback address.
void SetServerObjectBindAddress(DWORD address);
// The port the object's server listens on (0 when it does not listen).
int ServerObjectPort(CVYNDispatchEx* object);
// The connections a VYNHTTPServer object's server serves now (accepted and
// not yet ended), listening or not.
long ServerObjectConnections(CVYNDispatchEx* object);
