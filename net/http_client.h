// VYNHTTP: the pages' HTTP client object over WinINet.
//
//   var http = new VYNHTTP();               // access type, proxy, bypass, flags
//   http.Open("GET", "http://host/path");   // internet handle, connection, request, thread
//   http.AddHeader("X-Name", "value");
//   var r = http.Send("", VYNHTTP_SEND_ASYNCH | VYNHTTP_SEND_WAITRESPONSE);
//   r.Content, r.HeaderStatusCode ...
//
// One request thread per opened object moves the bytes. WinINet runs in its
// asynchronous mode: a call that answers ERROR_IO_PENDING is completed by
// the status callback, which sets the event of the request's stage that the
// thread waits on (Close ends such a wait). The page's thread queues what Send gives and
// collects what arrived with Receive or GetInfo, waiting COM-aware. Close
// wakes the thread and ends it; the thread holds a reference on the object
// until it ends.
//
// Passwords are write-only (a get answers an empty text) and their buffers
// are cleared. Proxy credentials go only to a proxy that asks (407), as
// proxy options. A server certificate from an unknown authority fails
// unless the page sets AllowUnknownCertificateAuthority; client-certificate
// and certificate retries are bounded.
#pragma once

#include <windows.h>

#include <string>

#include "script/dispatch_ex.h"

// Members.
constexpr DISPID kHttpOpen = 1, kHttpAddHeader = 2, kHttpSetHeader = 3, kHttpDeleteHeader = 4, kHttpGetHeader = 5,
                 kHttpGetAllHeaders = 6, kHttpSend = 8, kHttpReceive = 9, kHttpResetCache = 11, kHttpGetInfo = 12,
                 kHttpAbort = 13, kHttpClose = 14, kHttpLockCache = 15, kHttpUnlockCache = 16,
                 kHttpSetOutputStream = 17;
constexpr DISPID kHttpVersion = 1000, kHttpAcceptTypes = 1001, kHttpReferer = 1002, kHttpUser = 1003,
                 kHttpUserPassword = 1004, kHttpUserAgent = 1005, kHttpKeepAlive = 1006, kHttpConnectTimeout = 1007,
                 kHttpCertificate = 1008, kHttpOutputFile = 1010, kHttpIgnoreOffline = 1013, kHttpProxyUser = 1016,
                 kHttpProxyUserPassword = 1017, kHttpReceiveTimeout = 1018, kHttpSendTimeout = 1019,
                 kHttpCertificatePassword = 1024, kHttpOnDataAvailable = 1025, kHttpReceiveBufferSize = 1026,
                 kHttpStatusCode = 1027, kHttpStatusText = 1028, kHttpOnDataAvailableRate = 1029,
                 kHttpOnDataSent = 1030, kHttpOnHeaderStatusChange = 1031, kHttpAllowUnknownAuthority = 1032;

// Flags of the methods.
constexpr DWORD kHttpSendAsynch = 1, kHttpSendEnsure = 2, kHttpSendWaitResponse = 4;
constexpr DWORD kHttpReceiveFragment = 1, kHttpReceiveAll = 2;
constexpr DWORD kHttpGetInfoSynch = 1;

HRESULT HTTPObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller);
HRESULT VYNHTTPGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags, DISPID* outMember);

// Reads and drops what is left of the request's current response so that
// the same request can be sent again (a repeat after new credentials or a
// page's VYNACTION_CONTINUE); stops at the end of the response, on a failed
// read, or once the object is closing or aborted. Always 1.
int VYNHTTPDrainResponse(CVYNDispatchEx* object);

// The running application's name and version (start-up gives them from the
// definition file), which the agent text of a request names when the page
// sets no UserAgent: "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1;
// VYNCC 3.1; <name> <version>;)". Any thread.
void SetHttpClientApplication(const std::string& name, const std::string& version);
std::string HttpDefaultUserAgent();

// The process-wide proxy credentials (the VYNCC object's
// VYNSetHTTPProxyAuthentication); given only to proxies, never to the
// origin server.
void SetHTTPProxyCredentials(const std::string& user, const std::string& password);

// Expires every cookie the URL would send (a valid RFC 1123 date in the
// past). 1 when cookies were found and expired.
int DeleteURLCookies(const char* url);
// 0 when both texts are null or empty; otherwise as _stricmp, a null or
// empty side ordering first.
int StrCompareNoCaseEmpty(const char* a, const char* b);

// Adds an array property of the strings of a multi-string (zero-terminated
// strings ending with an empty one; the caller's length bounds the walk).
// The result of the property adder.
int VYNAddMultiStringArrayProperty(const wchar_t* name, const char* multiString, size_t length,
                                   CVYNDispatchEx* object);
// Adds the string property "<prefix><value in lower-case hex>", cut to 15
// characters.
int VYNAddHexStringProperty(const wchar_t* prefix, ULONG value, CVYNDispatchEx* object, const wchar_t* name);

// Calls completed through the status callback since the process started
// (calls that answered ERROR_IO_PENDING and were finished asynchronously).
LONG HttpClientCallbackCompletions();

// For tests: the interface-table cookies of a VYNHTTP object's three event
// handlers (VYNOnDataAvailable, VYNOnDataSent, VYNOnHeaderStatusChange; 0
// when unset).
void HttpObjectHandlerCookies(CVYNDispatchEx* object, DWORD cookies[3]);

// For tests: `setter` takes InternetSetOptionA's place for every option the
// client sets (null puts WinINet's back); answers the one it replaced.
using HttpOptionSetter = BOOL(WINAPI*)(void* handle, DWORD option, void* buffer, DWORD length);
HttpOptionSetter SetHttpOptionSetterForTests(HttpOptionSetter setter);

// Installs the class callbacks (start-up, from app/).
void InstallHTTPClientScriptClass();
