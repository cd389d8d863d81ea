#include "net/server_objects.h"

#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "net/http_server.h"
#include "net/http_text.h"
#include "net/script_object_support.h"
#include "net/ws_server.h"
#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "runtime/script_array.h"
#include "runtime/variant_helpers.h"
#include "script/return_object.h"
#include "script/script_args.h"
#include "script/script_classes.h"
#include "ui/process_state.h"

namespace {

volatile DWORD g_bindAddress = INADDR_ANY;

using namespace net_script;

// Item i of a script array answered by a handler: a SAFEARRAY of VARIANTs,
// or a page's array object read through its index names.
bool ReadArrayItem(const VARIANT* array, LONG index, VARIANT* item) {
  VariantInit(item);
  if (SAFEARRAY* safe = VariantGetSafeArray(array)) {
    LONG low = 0, high = -1;
    if (SafeArrayGetDim(safe) != 1) return false;
    SafeArrayGetLBound(safe, 1, &low);
    SafeArrayGetUBound(safe, 1, &high);
    LONG position = low + index;
    if (position > high) return false;
    return SUCCEEDED(SafeArrayGetElement(safe, &position, item));
  }
  IDispatch* object = VariantGetDispatch(array);
  if (!object) return false;
  std::wstring name = std::to_wstring(index);
  LPOLESTR names[1] = {&name[0]};
  DISPID member = DISPID_UNKNOWN;
  bool ok = SUCCEEDED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member));
  if (ok) {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    ok = SUCCEEDED(object->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, item,
                                  nullptr, nullptr));
  }
  object->Release();
  return ok;
}

bool IsArrayAnswer(const VARIANT* value) { return VariantGetSafeArray(value) || IsDispatchVariant(value); }

// ---------------------------------------------------------------------------
// VYNHTTPServer

// Shared by the script object's record and the server's connection threads:
// the object to raise events on (a reference held while listening).
struct HttpLink {
  CriticalSection lock;
  CVYNDispatchEx* object = nullptr;  // referenced while listening
  HWND owner = nullptr;
};

struct HttpServerRecord {
  int port = kHttpServerDefaultPort;
  std::shared_ptr<HttpLink> link = std::make_shared<HttpLink>();
  std::shared_ptr<HttpServer> server;
};

// Names the server object keeps for itself; a request header of such a name
// does not replace it.
bool IsOwnRequestProperty(const wchar_t* name) {
  static const wchar_t* const kOwn[] = {L"Id", L"RequestLine", L"Content", L"FromIP", L"Success", L"Error",
                                        L"ErrorCode", L"SystemErrorCode", L"ErrorDescription"};
  for (const wchar_t* own : kOwn) {
    if (_wcsicmp(name, own) == 0) return true;
  }
  return false;
}

void AddHeaderProperty(void* context, const wchar_t* name, const char* value) {
  if (!name || !*name || IsOwnRequestProperty(name)) return;
  VYNAddStringPropertyA(static_cast<CVYNDispatchEx*>(context), name, value);
}

// The object an accepted connection raises its events on: the one it was
// accepted for (a connection outlives its listener), referenced for the
// caller. Null when there is none.
CVYNDispatchEx* ConnectionObject(HttpLink* link, void* hold, HWND* owner) {
  SectionLock lock(link->lock);
  *owner = link->owner;
  auto* object = static_cast<CVYNDispatchEx*>(hold);
  return object && object->TryAddRef() ? object : nullptr;
}

// A connection keeps the object it was accepted for until it ends.
void* OnHttpAccept(void* context) {
  auto* link = static_cast<HttpLink*>(context);
  SectionLock lock(link->lock);
  return link->object && link->object->TryAddRef() ? link->object : nullptr;
}

void OnHttpRelease(void*, void* hold) { static_cast<CVYNDispatchEx*>(hold)->Release(); }

void OnHttpRequest(void* context, const HttpServerRequest& request, HttpServerReply* reply) {
  auto* link = static_cast<HttpLink*>(context);
  HWND owner = nullptr;
  CVYNDispatchEx* object = ConnectionObject(link, request.hold, &owner);
  if (!object) return;  // accepted while the listener stopped: no answer
  CVYNDispatchEx* requestObject = VYNCreateReturnObject(owner, 0, 0, static_cast<ULONG>(-1), 1);
  if (requestObject) {
    VYNAddUIntProperty(requestObject, L"Id", static_cast<ULONG>(request.id));
    VYNAddStringPropertyA(requestObject, L"RequestLine", request.requestLine.c_str());
    // All of the body, also past a zero byte.
    VARIANT content = WholeStringOfAnsi(request.body);
    VYNAddVariantProperty(requestObject, L"Content", &content);
    VariantClear(&content);
    HTTPParseHeaderLines(1, request.head.c_str(), AddHeaderProperty, requestObject, nullptr);
    VYNAddStringPropertyA(requestObject, L"FromIP", request.fromIp.c_str());
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_DISPATCH;
    argument.pdispVal = static_cast<IDispatch*>(static_cast<IDispatchEx*>(requestObject));
    VARIANT answer;
    VariantInit(&answer);
    Fire(object, request.eventListener ? L"OnEventListener" : L"OnRequest", 0, {argument}, &answer);
    VARIANT action;
    if (IsArrayAnswer(&answer) && ReadArrayItem(&answer, 0, &action) && IsNumericVarType(action.vt)) {
      reply->valid = true;
      reply->action = VariantToInt(&action);
      VARIANT item;
      if (ReadArrayItem(&answer, 1, &item)) reply->body = WholeAnsiOf(&item);
      VariantClear(&item);
      if (ReadArrayItem(&answer, 2, &item)) reply->headers = AnsiOf(&item);
      VariantClear(&item);
    }
    VariantClear(&action);
    VariantClear(&answer);
    requestObject->Release();
  }
  object->Release();
}

// OnClose with an object that has only the connection's Id.
void OnHttpClose(void* context, SOCKET id, void* hold) {
  auto* link = static_cast<HttpLink*>(context);
  HWND owner = nullptr;
  CVYNDispatchEx* object = ConnectionObject(link, hold, &owner);
  if (!object) return;
  CVYNDispatchEx* closed = CVYNDispatchEx::Create(L"VYNReturn", owner, VYNReturnGetDispID, VYNReturnDispatch, kDispNamed);
  if (closed) {
    VYNAddUIntProperty(closed, L"Id", static_cast<ULONG>(id));
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_DISPATCH;
    argument.pdispVal = static_cast<IDispatch*>(static_cast<IDispatchEx*>(closed));
    Fire(object, L"OnClose", 0, {argument}, nullptr);
    closed->Release();
  }
  object->Release();
}

HttpServerRecord* HttpRecordOf(CVYNDispatchEx* object) {
  return object ? static_cast<HttpServerRecord*>(object->nativeRecord) : nullptr;
}

// The events a page pushed, one list for all the servers of the page (the
// owner window); it lives while one of them does.
std::shared_ptr<HttpEventList> PageEventList(HWND owner) {
  static CriticalSection* lock = new CriticalSection();
  static auto* lists = new std::map<HWND, std::weak_ptr<HttpEventList>>();
  SectionLock guard(*lock);
  for (auto it = lists->begin(); it != lists->end();) {
    it = it->second.expired() ? lists->erase(it) : std::next(it);
  }
  std::shared_ptr<HttpEventList> list = (*lists)[owner].lock();
  if (!list) {
    list = std::make_shared<HttpEventList>();
    (*lists)[owner] = list;
  }
  return list;
}

// The record's server (made once; its pushed events wait for a listener of
// any server of the page).
HttpServer* EnsureHttpServer(HttpServerRecord* record) {
  if (!record->server) {
    HttpServerHooks hooks;
    hooks.context = record->link;
    hooks.onRequest = OnHttpRequest;
    hooks.onClose = OnHttpClose;
    hooks.onAccept = OnHttpAccept;
    hooks.onRelease = OnHttpRelease;
    record->server = HttpServer::Create(hooks);
    record->server->UseEvents(PageEventList(record->link->owner));
  }
  return record->server.get();
}

LONG HttpStopListener(HttpServerRecord* record);

LONG HttpStartListener(CVYNDispatchEx* object, HttpServerRecord* record) {
  HttpServer* server = EnsureHttpServer(record);
  if (server->Listening()) return 0;
  // Held before the first connection can be accepted.
  bool held = false;
  {
    SectionLock lock(record->link->lock);
    if (!record->link->object) {
      object->AddRef();
      record->link->object = object;
      held = true;
    }
  }
  if (!server->Start(record->port, g_bindAddress)) {
    if (held) HttpStopListener(record);
    return 2;
  }
  return 0;
}

LONG HttpStopListener(HttpServerRecord* record) {
  if (record->server) record->server->Stop();
  CVYNDispatchEx* held = nullptr;
  {
    SectionLock lock(record->link->lock);
    held = record->link->object;
    record->link->object = nullptr;
  }
  if (held) held->Release();
  return 0;
}

// ---------------------------------------------------------------------------
// VYNWebSocketServer

class WebSocketRecord : public wsHookInterface {
 public:
  void OnServerStartup(wsServerInterface* server) override {
    {
      SectionLock lock(lock_);
      server_ = server;
    }
    RaiseSimple(L"OnServerStartup");
  }
  void OnServerShutdown() override {
    RaiseSimple(L"OnServerShutdown");
    SectionLock lock(lock_);
    server_ = nullptr;
  }
  void OnConnect(int id) override { RaiseWithId(L"OnConnect", id); }
  void OnDisconnect(int id) override { RaiseWithId(L"OnDisconnect", id); }
  // A text message reaches the page converted from the system code page; a
  // binary message byte for character (each byte a character of the same
  // value, U+0000 to U+00FF), so that no byte is lost on the way. A text
  // the handler returns goes back to the client: as text for a text
  // message; for a binary message as the bytes of its characters, unless a
  // character is beyond U+00FF (then as text).
  void OnMessage(int id, std::string message) override {
    VARIANT text = WholeStringOfAnsi(message);
    std::string().swap(message);
    Deliver(id, &text, false);
  }
  void OnBinaryMessage(int id, std::string message) override {
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocStringLen(nullptr, UINT(message.size()));
    for (size_t i = 0; text.bstrVal && i < message.size(); i++) {
      text.bstrVal[i] = wchar_t(static_cast<unsigned char>(message[i]));
    }
    std::string().swap(message);
    Deliver(id, &text, true);
  }

  // The page's thread.
  LONG Stop() {
    ReleaseObject();
    SectionLock lock(lock_);
    // The server is dropped at once: a Send or Broadcast after Stop reaches
    // no client, though the worker may still be winding the server down.
    if (server_) server_->stop();
    server_ = nullptr;
    return 0;
  }
  LONG Broadcast(const std::string& text) {
    SectionLock lock(lock_);
    if (server_) server_->broadcast(text);
    return 0;
  }
  LONG Send(int id, const std::string& text) {
    SectionLock lock(lock_);
    if (server_ && id >= 0 && id < kWsMaxClients) server_->send(id, text);
    return 0;
  }

  // The worker thread: runs the server until Stop. The record stays alive
  // while the thread runs (the thread holds the record's share).
  static DWORD WINAPI Worker(void* parameter) {
    std::unique_ptr<std::shared_ptr<WebSocketRecord>> share(static_cast<std::shared_ptr<WebSocketRecord>*>(parameter));
    WebSocketRecord* record = share->get();
    HRESULT ole = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    try {
      wsServer server(record, record->port, kWsDefaultMaxMessage, g_bindAddress);
      if (server.failed()) {
        record->RaiseSimple(L"OnError");
      } else {
        InterlockedExchange(&record->boundPort_, server.boundPort());
        SetEvent(record->started_.get());
        server.run();
      }
    } catch (...) {
      LogPrintf("!WebSocketWorkerThread: Unexpected exception...");
    }
    InterlockedExchange(&record->boundPort_, 0);
    SetEvent(record->started_.get());
    record->ReleaseObject();
    {
      SectionLock lock(record->lock_);
      record->server_ = nullptr;
    }
    if (SUCCEEDED(ole)) CoUninitialize();
    return 0;
  }

  bool Start(const std::shared_ptr<WebSocketRecord>& self) {
    auto* share = new std::shared_ptr<WebSocketRecord>(self);
    ScopedHandle thread(CreateThread(nullptr, 0, Worker, share, 0, nullptr));
    if (!thread) {
      delete share;
      return false;
    }
    thread_ = std::move(thread);
    // The page learns of the outcome through its events; the port is known
    // once the server listens (or failed).
    WaitServingCalls(started_.get(), 5000);
    return true;
  }
  // Waits for the worker to end (the object's destruction).
  void Join() {
    if (thread_ && GetThreadId(thread_.get()) != GetCurrentThreadId()) WaitServingCalls(thread_.get(), 15000);
    thread_.reset();
  }

  void HoldObject(CVYNDispatchEx* object) {
    object->AddRef();
    SectionLock lock(lock_);
    object_ = object;
  }
  int BoundPort() const { return boundPort_; }

  int port = kWsServerDefaultPort;
  HWND owner = nullptr;

 private:
  // Raises OnMessage with the text (a string value, cleared here) and sends
  // the handler's text answer back.
  void Deliver(int id, VARIANT* text, bool binary) {
    CVYNDispatchEx* object = TakeObject();
    if (!object) {
      VariantClear(text);
      return;
    }
    VARIANT textArg = *text;
    VariantInit(text);
    VARIANT answer;
    VariantInit(&answer);
    Fire(object, L"OnMessage", 0, {Number(id), textArg}, &answer);
    VariantClear(&textArg);
    if (answer.vt == VT_BSTR) {
      std::string reply;
      bool asBytes = binary;
      if (binary) {
        UINT count = SysStringLen(answer.bstrVal);
        reply.resize(count);
        for (UINT i = 0; i < count && asBytes; i++) {
          if (answer.bstrVal[i] > 0xFF) asBytes = false;
          reply[i] = char(answer.bstrVal[i]);
        }
      }
      if (!asBytes) reply = WholeAnsiOf(&answer);
      SectionLock lock(lock_);
      if (server_) {
        if (asBytes) {
          server_->sendBinary(id, std::move(reply));
        } else {
          server_->send(id, std::move(reply));
        }
      }
    }
    VariantClear(&answer);
    object->Release();
  }
  CVYNDispatchEx* TakeObject() {
    SectionLock lock(lock_);
    return object_ && object_->TryAddRef() ? object_ : nullptr;
  }
  void ReleaseObject() {
    CVYNDispatchEx* held;
    {
      SectionLock lock(lock_);
      held = object_;
      object_ = nullptr;
    }
    if (held) held->Release();
  }
  void RaiseSimple(const wchar_t* name) {
    if (CVYNDispatchEx* object = TakeObject()) {
      Fire(object, name, 1, {}, nullptr);
      object->Release();
    }
  }
  void RaiseWithId(const wchar_t* name, int id) {
    if (CVYNDispatchEx* object = TakeObject()) {
      Fire(object, name, 1, {Number(id)}, nullptr);
      object->Release();
    }
  }

  CriticalSection lock_;  // object_ and server_
  CVYNDispatchEx* object_ = nullptr;
  wsServerInterface* server_ = nullptr;
  ScopedHandle thread_;
  ScopedHandle started_{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  volatile LONG boundPort_ = 0;
};

using WebSocketBox = std::shared_ptr<WebSocketRecord>;

WebSocketBox* WsBoxOf(CVYNDispatchEx* object) {
  return object ? static_cast<WebSocketBox*>(object->nativeRecord) : nullptr;
}

// The port argument of new: 0 or 1 arguments.
bool PortArgument(DISPPARAMS* params, int defaultPort, int* port) {
  UINT count = ArgumentCount(params);
  if (count > 1) return false;
  *port = count == 1 ? VariantToInt(Argument(params, 0)) : defaultPort;
  return true;
}

}  // namespace

// --- VYNHTTPServer -----------------------------------------------------------

HRESULT VYNHTTPServerGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags, DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

HRESULT HTTPServerObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                 IServiceProvider* caller) {
  if (!object) return DISP_E_MEMBERNOTFOUND;
  if (IsHousekeeping(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      object->nativeRecord = new HttpServerRecord();
    } else if (object->CallState() == kCallStateDestroy) {
      auto* record = HttpRecordOf(object);
      object->nativeRecord = nullptr;
      if (record) {
        if (record->server) {
          record->server->Stop();
          record->server->EndWaits();
        }
        delete record;
      }
    }
    return S_OK;
  }
  if (flags & DISPATCH_CONSTRUCT) {
    if (GetProcessState() != kProcessStateRunning) return DISP_E_UNKNOWNINTERFACE;
    int port = kHttpServerDefaultPort;
    if (!PortArgument(params, kHttpServerDefaultPort, &port)) return DISP_E_BADPARAMCOUNT;
    CVYNDispatchEx* created = NewObjectOfClass(object);
    if (!created) return E_OUTOFMEMORY;
    HttpServerRecord* record = HttpRecordOf(created);
    record->port = port;
    record->link->owner = object->OwnerWindow();
    RegisterMethod(created, kHttpServerStartListener, L"StartListener");
    RegisterMethod(created, kHttpServerStopListener, L"StopListener");
    RegisterMethod(created, kHttpServerPushEvent, L"PushEvent");
    DispatchExSetSuccess(created);
    ReturnObject(created, result);
    return S_OK;
  }
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  HttpServerRecord* record = HttpRecordOf(object);
  if (!record) return DISP_E_MEMBERNOTFOUND;
  // Once the page's container is gone every method answers 2 and does
  // nothing, but for the stop: a listener that outlived its page is still
  // closed, since nothing else could close it.
  switch (member) {
    case kHttpServerStartListener:
      if (ArgumentCount(params) != 0) return DISP_E_BADPARAMCOUNT;
      SetNumber(result, PageContainerPresent(object) ? HttpStartListener(object, record) : 2);
      return S_OK;
    case kHttpServerStopListener: {
      if (ArgumentCount(params) != 0) return DISP_E_BADPARAMCOUNT;
      const bool present = PageContainerPresent(object);
      const LONG stopped = HttpStopListener(record);
      SetNumber(result, present ? stopped : 2);
      return S_OK;
    }
    case kHttpServerPushEvent: {
      if (ArgumentCount(params) != 2) return DISP_E_BADPARAMCOUNT;
      if (!PageContainerPresent(object)) {
        SetNumber(result, 2);
        return S_OK;
      }
      std::string name = AnsiArgument(params, 0);
      std::string text = AnsiArgument(params, 1);
      // Kept even before the listener starts, for the first listener.
      EnsureHttpServer(record)->PushEvent(name, text);
      SetNumber(result, 0);
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// --- VYNWebSocketServer ------------------------------------------------------

HRESULT VYNWebSocketServerGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                                    DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

HRESULT WebSocketServerDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                IServiceProvider* caller) {
  if (!object) return DISP_E_MEMBERNOTFOUND;
  if (IsHousekeeping(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      object->nativeRecord = new WebSocketBox(std::make_shared<WebSocketRecord>());
    } else if (object->CallState() == kCallStateDestroy) {
      WebSocketBox* box = WsBoxOf(object);
      object->nativeRecord = nullptr;
      if (box) {
        (*box)->Stop();
        (*box)->Join();
        delete box;
      }
    }
    return S_OK;
  }
  if (flags & DISPATCH_CONSTRUCT) {
    if (GetProcessState() != kProcessStateRunning) return DISP_E_UNKNOWNINTERFACE;
    int port = kWsServerDefaultPort;
    if (!PortArgument(params, kWsServerDefaultPort, &port)) return DISP_E_BADPARAMCOUNT;
    CVYNDispatchEx* created = NewObjectOfClass(object);
    if (!created) return E_OUTOFMEMORY;
    WebSocketBox* box = WsBoxOf(created);
    (*box)->port = port;
    (*box)->owner = object->OwnerWindow();
    RegisterMethod(created, kWsServerStop, L"Stop");
    RegisterMethod(created, kWsServerBroadcast, L"Broadcast");
    RegisterMethod(created, kWsServerSend, L"Send");
    (*box)->HoldObject(created);
    (*box)->Start(*box);
    DispatchExSetSuccess(created);
    ReturnObject(created, result);
    return S_OK;
  }
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  WebSocketBox* box = WsBoxOf(object);
  if (!box) return DISP_E_MEMBERNOTFOUND;
  // Once the page's container is gone every method answers 2 and sends
  // nothing, but Stop still stops the server: one that outlived its page
  // (holding its object and its port) could be stopped no other way.
  switch (member) {
    case kWsServerStop: {
      if (ArgumentCount(params) != 0) return DISP_E_BADPARAMCOUNT;
      const bool present = PageContainerPresent(object);
      const LONG stopped = (*box)->Stop();
      SetNumber(result, present ? stopped : 2);
      return S_OK;
    }
    case kWsServerBroadcast:
      if (ArgumentCount(params) != 1) return DISP_E_BADPARAMCOUNT;
      SetNumber(result, PageContainerPresent(object) ? (*box)->Broadcast(AnsiArgument(params, 0)) : 2);
      return S_OK;
    case kWsServerSend:
      if (ArgumentCount(params) != 2) return DISP_E_BADPARAMCOUNT;
      SetNumber(result, PageContainerPresent(object)
                            ? (*box)->Send(VariantToInt(Argument(params, 0)), AnsiArgument(params, 1))
                            : 2);
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

void InstallServerScriptClasses() {
  SetScriptClassCallbacks(L"VYNHTTPServer", VYNHTTPServerGetDispID, HTTPServerObjectDispatch);
  SetScriptClassCallbacks(L"VYNWebSocketServer", VYNWebSocketServerGetDispID, WebSocketServerDispatch);
}

void SetServerObjectBindAddress(DWORD address) { InterlockedExchange(reinterpret_cast<volatile LONG*>(&g_bindAddress), LONG(address)); }

int ServerObjectPort(CVYNDispatchEx* object) {
  if (!object) return 0;
  if (object->Callback() == HTTPServerObjectDispatch) {
    HttpServerRecord* record = HttpRecordOf(object);
    return record && record->server && record->server->Listening() ? record->server->Port() : 0;
  }
  if (object->Callback() == WebSocketServerDispatch) {
    WebSocketBox* box = WsBoxOf(object);
    return box ? (*box)->BoundPort() : 0;
  }
  return 0;
}

long ServerObjectConnections(CVYNDispatchEx* object) {
  if (!object || object->Callback() != HTTPServerObjectDispatch) return 0;
  HttpServerRecord* record = HttpRecordOf(object);
  return record && record->server ? record->server->ActiveConnections() : 0;
}
