#include "net/tcp_area.h"

#include <winsock2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <vector>
#include <memory>
#include <string>

#include "net/script_object_support.h"
#include "net/socket_layer.h"
#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/records.h"
#include "runtime/scoped_handle.h"
#include "runtime/script_array.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "script/handle_object.h"
#include "script/script_args.h"
#include "ui/page_events.h"
#include "ui/process_state.h"
#include "ui/window_object.h"

using namespace net_script;

namespace {

constexpr size_t kReceiveSize = 65535;

bool IsOpenTcp(const HandlePointer& handle) { return handle.IsSet() && handle->kind == kHandleKindSocket; }

// Connections a listener accepted, by the listener's record (its socket
// number may go to another listener once closed); closing the listener
// closes them too. An entry goes when its reader ends.
struct AcceptedTable {
  CriticalSection lock;
  std::multimap<const VYNHANDLE*, HandlePointer> entries;
};
AcceptedTable& Accepted() {
  static AcceptedTable* table = new AcceptedTable();
  return *table;
}

void ForgetAccepted(const HandlePointer& handle) {
  AcceptedTable& table = Accepted();
  SectionLock lock(table.lock);
  for (auto it = table.entries.begin(); it != table.entries.end(); ++it) {
    if (it->second.Get() == handle.Get()) {
      table.entries.erase(it);
      return;
    }
  }
}

void CloseAcceptedConnections(const VYNHANDLE* listener) {
  std::vector<HandlePointer> connections;
  {
    AcceptedTable& table = Accepted();
    SectionLock lock(table.lock);
    auto range = table.entries.equal_range(listener);
    for (auto it = range.first; it != range.second; ++it) {
      connections.emplace_back();
      connections.back().Assign(it->second);
    }
    table.entries.erase(range.first, range.second);
  }
  for (HandlePointer& connection : connections) {
    if (IsOpenTcp(connection)) VYNCloseHandleObject(true, connection);
  }
}


SOCKET SocketOf(const HandlePointer& handle) { return static_cast<SOCKET>(handle->value); }

VARIANT HandleArgument(CVYNDispatchEx* handleObject) {
  VARIANT v;
  VariantInit(&v);
  if (handleObject) {
    v.vt = VT_DISPATCH;
    v.pdispVal = static_cast<IDispatch*>(static_cast<IDispatchEx*>(handleObject));
  } else {
    v.vt = VT_NULL;
  }
  return v;
}

LONG Deliver(HWND window, const char* name, const VARIANT* args, int count, DWORD flags) {
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  return VYNDeliverAPCArgs(window, name, args, count, nullptr, flags, container);
}

// A reader's or accept thread's share: the handle record and one handle
// object for the events (with its reference).
struct ThreadShare {
  HandlePointer handle;
  CVYNDispatchEx* object;
};

// One receive of a reader and what follows from it; false once the
// connection is gone.
bool ReadOnce(ThreadShare* share, SOCKET socket, HWND window, char* buffer) {
  HandlePointer& handle = share->handle;
  int amount = int(kReceiveSize);
  int error = ReceiveBuffer(socket, buffer, &amount, kRetryReturnAfterData | kRetryWouldBlock);
  if (error == WSAETIMEDOUT) return true;
  if (error != 0) return false;  // closed by the peer, reset, or closed by the page
  buffer[amount] = 0;
  // Text reaches the page up to its first zero byte.
  std::string text(buffer, strnlen(buffer, size_t(amount)));
  bool waiting = false;
  {
    ObjectLockGuard lock(handle->lock);
    if (handle->receiveWaiting) {
      waiting = true;
      MemFree(handle->data);
      handle->data = MemAlloc(text.size() + 1);
      std::memcpy(handle->data, text.c_str(), text.size() + 1);
      handle->dataLength = LONG(text.size());
      if (handle->event) SetEvent(handle->event);
    }
  }
  if (!waiting) {
    VARIANT args[2] = {HandleArgument(share->object), VARIANT()};
    MakeVariantString(text.c_str(), &args[1]);
    struct Clear {
      VARIANT* value;
      ~Clear() { VariantClear(value); }
    } clear{&args[1]};
    Deliver(window, "VYNOnTCPReceive", args, 2, kDeliverReplacePending);
  }
  return true;
}

DWORD WINAPI ReaderThread(void* parameter) {
  std::unique_ptr<ThreadShare> share(static_cast<ThreadShare*>(parameter));
  HRESULT ole = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HandlePointer& handle = share->handle;
  SOCKET socket = SocketOf(handle);
  HWND window = handle->ownerWindow;
  std::unique_ptr<char[]> buffer(new char[kReceiveSize + 3]);
  while (IsOpenTcp(handle) && GetProcessState() < 2) {
    try {
      if (!ReadOnce(share.get(), socket, window, buffer.get())) break;
    } catch (...) {
      LogPrintf("!thVYNTCPListener: Unexpected exception...");
    }
  }
  try {
    VARIANT arg = HandleArgument(share->object);
    Deliver(window, "VYNOnTCPDisconnect", &arg, 1, kDeliverReplacePending);
  } catch (...) {
    LogPrintf("!thVYNTCPListener: Unexpected exception...");
  }
  // The handle closes its socket when the page closes it; a connection the
  // peer ended is closed here.
  if (IsOpenTcp(handle)) VYNCloseHandleObject(true, handle);
  ForgetAccepted(handle);
  if (share->object) share->object->Release();
  if (SUCCEEDED(ole)) CoUninitialize();
  return 0;
}

bool StartReader(const HandlePointer& handle, CVYNDispatchEx* object) {
  object->AddRef();
  auto* share = new ThreadShare{handle, object};
  ScopedHandle thread(CreateThread(nullptr, 0, ReaderThread, share, 0, nullptr));
  if (!thread) {
    object->Release();
    delete share;
    return false;
  }
  return true;
}

// A connection handle: kind 1, the page's window, the peer's address and
// port, the receive lock and event.
CVYNDispatchEx* NewConnectionHandle(HWND window, SOCKET socket, const std::string& address, int port,
                                    SOCKET listener, const char* lockName, HandlePointer* record) {
  CVYNDispatchEx* object =
      VYNCreateHandleObject(nullptr, window, kHandleKindSocket, socket, socket, MemberGroupPointer());
  if (!object) return nullptr;
  VARIANT value = HandleArgument(object);
  VYNGetHandleObject(&value, record);
  if (!record->IsSet()) {
    object->Release();
    return nullptr;
  }
  VYNHANDLE* handle = record->Get();
  handle->ownerWindow = window;
  handle->text.Attach(StrDuplicate(address.c_str(), 0));
  handle->socketCopy = socket;
  handle->listeningSocket = listener;
  handle->port = port;
  handle->EnsureLock(lockName);
  handle->event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  return object;
}

std::atomic<TcpAcceptFunction> g_accept{accept};

// A connection being taken in: unless it was handed to its reader, it is
// closed and forgotten on the way out (a page that refused it, a listener
// stopped meanwhile, an exception).
struct IncomingConnection {
  HandlePointer record;
  CVYNDispatchEx* object = nullptr;
  bool reading = false;
  ~IncomingConnection() {
    if (!object) return;
    if (!reading) {
      ForgetAccepted(record);
      VYNCloseHandleObject(true, record);
    }
    object->Release();
  }
};

// Errors of accept that mean the listening socket itself is gone; any other
// failure is one connection's (a peer that reset before it was taken, say).
bool ListenerGone(int error) { return error == WSAENOTSOCK || error == WSAEINVAL || error == WSAEINTR; }

// A run of failed accepts: each waits longer before the next try, up to
// a second, and only the first of a run (or a new error) is logged.
struct AcceptFailures {
  int count = 0;
  int lastError = 0;
  void Failed(int error) {
    if (count == 0 || error != lastError) LogPrintf("thVYNTCPAccept: accept [FAILED] Error: %d", error);
    lastError = error;
    ++count;
    Sleep(std::min<DWORD>(1000, 10u << std::min(count - 1, 7)));
  }
  void Taken() {
    if (count > 1) LogPrintf("thVYNTCPAccept: accept works again after %d failures", count);
    count = 0;
  }
};

// Takes one connection in; false once the listener is gone.
bool AcceptOnce(const HandlePointer& listener, SOCKET listening, HWND window, AcceptFailures* failures) {
  sockaddr_in peer = {};
  int length = sizeof(peer);
  ScopedSocket accepted(g_accept.load()(listening, reinterpret_cast<sockaddr*>(&peer), &length));
  if (!accepted) {
    int error = WSAGetLastError();
    if (!IsOpenTcp(listener) || ListenerGone(error)) return false;
    failures->Failed(error);
    return true;
  }
  failures->Taken();
  char address[32];
  snprintf(address, sizeof(address), "%s", inet_ntoa(peer.sin_addr));
  IncomingConnection incoming;
  incoming.object = NewConnectionHandle(window, accepted.get(), address, ntohs(peer.sin_port), listening,
                                        "VYNTCPListenerIn", &incoming.record);
  if (!incoming.object) return true;
  (void)accepted.release();  // the handle owns it now
  {
    // Entered only while the listener is open: stopping the listener closes
    // what it finds here after the listener itself, so a connection taken
    // in meanwhile is either found there or closed right here.
    AcceptedTable& table = Accepted();
    SectionLock lock(table.lock);
    if (!IsOpenTcp(listener)) return false;
    table.entries.emplace(listener.Get(), HandlePointer())->second.Assign(incoming.record);
  }
  VARIANT args[3];
  MakeVariantString(address, &args[0]);
  args[1] = Number(ntohs(peer.sin_port));
  args[2] = HandleArgument(incoming.object);
  struct Clear {
    VARIANT* value;
    ~Clear() { VariantClear(value); }
  } clear{&args[0]};
  const LONG answer = Deliver(window, "VYNOnTCPConnect", args, 3, 512);
  // The page refused the connection: no reader, the socket is closed.
  if (answer != VYNACTION_CANCEL) incoming.reading = StartReader(incoming.record, incoming.object);
  return true;
}

DWORD WINAPI AcceptThread(void* parameter) {
  std::unique_ptr<ThreadShare> share(static_cast<ThreadShare*>(parameter));
  HRESULT ole = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HandlePointer& listener = share->handle;
  SOCKET listening = SocketOf(listener);
  HWND window = listener->ownerWindow;
  AcceptFailures failures;
  while (IsOpenTcp(listener) && GetProcessState() < 2) {
    try {
      if (!AcceptOnce(listener, listening, window, &failures)) break;
    } catch (...) {
      LogPrintf("!thVYNTCPAccept: Unexpected exception...");
    }
  }
  if (share->object) share->object->Release();
  if (SUCCEEDED(ole)) CoUninitialize();
  return 0;
}

void StartListener(CVYNDispatchEx* vyncc, const DISPPARAMS* params, VARIANT* result) {
  int port = VariantToInt(Argument(params, 0));
  ScopedSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = INADDR_ANY;
  address.sin_port = htons(u_short(port));
  int length = sizeof(address);
  if (!s || bind(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(s.get(), SOMAXCONN) != 0 || getsockname(s.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    AnswerScriptArray(result, 2, {});
    return;
  }
  HWND window = vyncc->OwnerWindow();
  CVYNDispatchEx* object =
      VYNCreateHandleObject(nullptr, window, kHandleKindSocket, s.get(), s.get(), MemberGroupPointer());
  if (!object) {
    AnswerScriptArray(result, 2, {});
    return;
  }
  VARIANT value = HandleArgument(object);
  HandlePointer record;
  VYNGetHandleObject(&value, &record);
  record->ownerWindow = window;
  record->socketCopy = s.get();
  record->port = ntohs(address.sin_port);
  (void)s.release();  // the handle owns it now
  object->AddRef();
  auto* share = new ThreadShare{record, object};
  ScopedHandle thread(CreateThread(nullptr, 0, AcceptThread, share, 0, nullptr));
  if (!thread) {
    object->Release();
    delete share;
    VYNCloseHandleObject(true, record);
    object->Release();
    AnswerScriptArray(result, 2, {});
    return;
  }
  AnswerScriptArray(result, 0, {Number(record->port), value});
  object->Release();  // the answer holds its own reference
}

void Connect(CVYNDispatchEx* vyncc, const DISPPARAMS* params, VARIANT* result) {
  std::string host = AnsiArgument(params, 0);
  int port = VariantToInt(Argument(params, 1));
  int given = 0;
  uint32_t address = GetHostIP(&given, host.c_str(), 1);
  if (given > 0) port = given;
  if (address == 0xFFFFFFFF || port <= 0 || port > 65535) {
    AnswerScriptArray(result, 2, {});
    return;
  }
  ScopedSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in peer = {};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = address;
  peer.sin_port = htons(u_short(port));
  if (!s || connect(s.get(), reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) != 0) {
    AnswerScriptArray(result, 2, {});
    return;
  }
  std::string text = inet_ntoa(peer.sin_addr);
  HandlePointer record;
  CVYNDispatchEx* object =
      NewConnectionHandle(vyncc->OwnerWindow(), s.get(), text, port, 0, "VYNTCPListenerOut", &record);
  if (!object) {
    AnswerScriptArray(result, 2, {});
    return;
  }
  (void)s.release();
  if (!StartReader(record, object)) {
    VYNCloseHandleObject(true, record);
    object->Release();
    AnswerScriptArray(result, 2, {});
    return;
  }
  VARIANT address_text;
  MakeVariantString(text.c_str(), &address_text);
  AnswerScriptArray(result, 0, {address_text, Number(port), HandleArgument(object)});
  VariantClear(&address_text);
  object->Release();
}

LONG Send(const DISPPARAMS* params) {
  HandlePointer handle;
  VYNGetHandleObject(Argument(params, 0), &handle);
  if (!IsOpenTcp(handle)) return 2;
  std::string text = AnsiArgument(params, 1);
  return SendBuffer(SocketOf(handle), text.c_str(), int(text.size()), kRetryTimedOut) == 0 ? 0 : 2;
}

void Receive(const DISPPARAMS* params, VARIANT* result) {
  HandlePointer handle;
  VYNGetHandleObject(Argument(params, 0), &handle);
  if (!IsOpenTcp(handle) || !handle->lock || !handle->event) {
    AnswerScriptArray(result, 2, {});
    return;
  }
  LONG timeout = VariantToInt(Argument(params, 1));
  {
    ObjectLockGuard lock(handle->lock);
    if (handle->receiveWaiting) {
      AnswerScriptArray(result, 401, {});
      return;
    }
    handle->receiveWaiting = 1;
    ResetEvent(handle->event);
  }
  DWORD started = GetTickCount();
  LONG code = 201;
  std::string text;
  while (IsOpenTcp(handle) && GetProcessState() < 2) {
    DWORD left = INFINITE;
    if (timeout >= 0) {
      DWORD spent = GetTickCount() - started;
      if (spent >= DWORD(timeout)) break;
      left = DWORD(timeout) - spent;
    }
    DWORD index = 0;
    HANDLE event = handle->event;
    // A COM-aware wait: the page's thread keeps serving calls meanwhile.
    HRESULT hr = CoWaitForMultipleHandles(0, left > 50 ? 50 : left, 1, &event, &index);
    ObjectLockGuard lock(handle->lock);
    if (handle->data) {
      text.assign(static_cast<const char*>(handle->data), size_t(handle->dataLength));
      MemFree(handle->data);
      handle->data = nullptr;
      handle->dataLength = 0;
      code = 0;
      break;
    }
    (void)hr;
  }
  {
    ObjectLockGuard lock(handle->lock);
    handle->receiveWaiting = 0;
  }
  if (code == 0) {
    VARIANT value;
    MakeVariantString(text.c_str(), &value);
    AnswerScriptArray(result, 0, {value});
    VariantClear(&value);
  } else {
    AnswerScriptArray(result, IsOpenTcp(handle) ? 201 : 2, {});
  }
}

LONG Close(const DISPPARAMS* params) {
  HandlePointer handle;
  VYNGetHandleObject(Argument(params, 0), &handle);
  if (!IsOpenTcp(handle)) return 2;
  // A listener takes the connections it accepted with it; their readers
  // end on the closed sockets. The listener goes first: its accept thread
  // then closes a connection it is taking in rather than leave it here.
  VYNCloseHandleObject(true, handle);
  CloseAcceptedConnections(handle.Get());
  return 0;
}

void CloseSocketStep(VYNHANDLE* handle) {
  SOCKET socket = static_cast<SOCKET>(handle->value);
  CloseSocketExt(&socket);
  handle->value = static_cast<uintptr_t>(INVALID_SOCKET);
  if (handle->event) SetEvent(handle->event);
}

}  // namespace

HRESULT ExternalTCPDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  if (!object) return DISP_E_MEMBERNOTFOUND;
  if (IsHousekeeping(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      RegisterMethod(object, kVYNTCPStartListener, L"VYNTCPStartListener");
      RegisterMethod(object, kVYNTCPStopListener, L"VYNTCPStopListener");
      RegisterMethod(object, kVYNTCPConnect, L"VYNTCPConnect");
      RegisterMethod(object, kVYNTCPSend, L"VYNTCPSend");
      RegisterMethod(object, kVYNTCPReceive, L"VYNTCPReceive");
      RegisterMethod(object, kVYNTCPClose, L"VYNTCPClose");
    }
    return S_OK;
  }
  if (member < kVYNTCPStartListener || member > kVYNTCPClose) return DISP_E_MEMBERNOTFOUND;
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  UINT count = ArgumentCount(params);
  switch (member) {
    case kVYNTCPStartListener:
      if (count != 1) return DISP_E_BADPARAMCOUNT;
      StartListener(object, params, result);
      return S_OK;
    case kVYNTCPConnect:
      if (count != 3) return DISP_E_BADPARAMCOUNT;
      Connect(object, params, result);
      return S_OK;
    case kVYNTCPSend:
      if (count != 3) return DISP_E_BADPARAMCOUNT;
      SetNumber(result, Send(params));
      return S_OK;
    case kVYNTCPReceive:
      if (count != 3) return DISP_E_BADPARAMCOUNT;
      Receive(params, result);
      return S_OK;
    default:  // StopListener and Close
      if (count != 1) return DISP_E_BADPARAMCOUNT;
      SetNumber(result, Close(params));
      return S_OK;
  }
}

TcpAcceptFunction SetTcpAcceptFunction(TcpAcceptFunction function) {
  return g_accept.exchange(function ? function : accept);
}

void TcpSocketNotice(void*, HWND window, UINT_PTR socket, WORD event, WORD) {
  if (event != FD_CLOSE || !window) return;
  HandlePointer connection;
  {
    AcceptedTable& table = Accepted();
    SectionLock lock(table.lock);
    for (auto& entry : table.entries) {
      const HandlePointer& handle = entry.second;
      if (IsOpenTcp(handle) && handle->ownerWindow == window && SocketOf(handle) == static_cast<SOCKET>(socket)) {
        connection.Assign(handle);
        break;
      }
    }
  }
  if (connection.IsSet()) VYNCloseHandleObject(true, connection);
}

void InstallTCPHandleCloser() {
  SetHandleKindHooks(kHandleKindSocket, {nullptr, [](void*, VYNHANDLE* handle) { CloseSocketStep(handle); }, nullptr});
}
