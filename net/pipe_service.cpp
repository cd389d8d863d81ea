#include "net/pipe_service.h"

#include <objbase.h>

#include <memory>
#include <vector>

#include "runtime/process_log.h"
#include "runtime/window_messages.h"
#include "ui/page_events.h"

namespace {

// A security descriptor whose only entry gives the current user full
// access to the pipe. Owns its buffers.
class CurrentUserSecurity {
 public:
  CurrentUserSecurity() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_.resize(size ? size : 1);
    bool haveUser = size && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
    CloseHandle(token);
    if (!haveUser) return;
    PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
    DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
    acl_.resize(aclSize);
    PACL acl = reinterpret_cast<PACL>(acl_.data());
    if (!InitializeAcl(acl, aclSize, ACL_REVISION) || !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid))
      return;
    if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE))
      return;
    attributes_.nLength = sizeof(attributes_);
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    valid_ = true;
  }
  // Null when no descriptor could be built (the pipe is then not created).
  SECURITY_ATTRIBUTES* Attributes() { return valid_ ? &attributes_ : nullptr; }

 private:
  std::vector<BYTE> user_;
  std::vector<BYTE> acl_;
  SECURITY_DESCRIPTOR descriptor_ = {};
  SECURITY_ATTRIBUTES attributes_ = {};
  bool valid_ = false;
};

// Waits for an overlapped operation, giving up on the stop event or the
// time-out (the operation is then cancelled). Answers the bytes moved, or
// -1 with *error set.
long long FinishOverlapped(HANDLE pipe, OVERLAPPED* overlapped, BOOL started, HANDLE stopEvent, DWORD timeout,
                           DWORD* error) {
  DWORD moved = 0;
  if (started) return GetOverlappedResult(pipe, overlapped, &moved, FALSE) ? moved : -1;
  *error = GetLastError();
  if (*error != ERROR_IO_PENDING) return -1;
  HANDLE waits[2] = {overlapped->hEvent, stopEvent};
  DWORD waited = WaitForMultipleObjects(stopEvent ? 2 : 1, waits, FALSE, timeout);
  if (waited != WAIT_OBJECT_0) {
    CancelIo(pipe);
    GetOverlappedResult(pipe, overlapped, &moved, TRUE);
    *error = waited == WAIT_TIMEOUT ? ERROR_TIMEOUT : ERROR_OPERATION_ABORTED;
    return -1;
  }
  if (!GetOverlappedResult(pipe, overlapped, &moved, FALSE)) {
    *error = GetLastError();
    return -1;
  }
  return moved;
}

}  // namespace

// --- Service record ----------------------------------------------------------

PipeObject::PipeObject(HWND target, const std::string& serviceName) : target_(target), serviceName_(serviceName) {
  InitializeCriticalSection(&callbackLock_);
  ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  replyDone_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  stopEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

PipeObject::~PipeObject() {
  Stop();
  if (ready_) CloseHandle(ready_);
  if (replyDone_) CloseHandle(replyDone_);
  if (stopEvent_) CloseHandle(stopEvent_);
  DeleteCriticalSection(&callbackLock_);
}

void PipeObject::Stop() {
  InterlockedExchange(&stop_, 1);
  if (stopEvent_) SetEvent(stopEvent_);
  if (thread_) {
    if (GetCurrentThreadId() != threadId_) WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
}

bool PipeObject::WaitStopped(DWORD milliseconds) const {
  return !thread_ || WaitForSingleObject(thread_, milliseconds) == WAIT_OBJECT_0;
}

std::string PipeObject::ExpandId(const std::string& text) const {
  std::string out = text;
  for (size_t at = out.find("%id%"); at != std::string::npos; at = out.find("%id%", at + serviceName_.size()))
    out.replace(at, 4, serviceName_);
  return out;
}

std::string PipeObject::AddCallback(IpcReplyHandler handler) {
  std::string name = std::to_string(InterlockedIncrement(&callbackCounter_));
  EnterCriticalSection(&callbackLock_);
  bool added = callbacks_.emplace(name, handler).second;
  LeaveCriticalSection(&callbackLock_);
  return added ? name : std::string();
}

IpcReplyHandler PipeObject::FindCallback(const std::string& name) {
  EnterCriticalSection(&callbackLock_);
  auto found = callbacks_.find(name);
  IpcReplyHandler handler = found == callbacks_.end() ? nullptr : found->second;
  LeaveCriticalSection(&callbackLock_);
  return handler;
}

int PipeObject::RemoveCallback(const std::string& name) {
  EnterCriticalSection(&callbackLock_);
  int removed = callbacks_.erase(name) ? 1 : 0;
  LeaveCriticalSection(&callbackLock_);
  return removed;
}

int PipeObject::SendMessage(const std::string& pipeName, IPCMessage* message) {
  if (message->Type() != kIpcReply) message->flags |= kIpcAsync;
  return SendTextToPipe(ExpandId(IPCFormatJSONMessage(*message)), pipeName);
}

int PipeObject::SendWithCallback(IPCMessage* message, const std::string& pipeName, DWORD low, DWORD high) {
  std::string name = AddCallback();
  if (name.empty()) return 1;
  message->callbackName = name;
  message->callbackId = (static_cast<uint64_t>(high) << 32) | low;
  return SendMessage(pipeName, message);
}

// --- Server thread -----------------------------------------------------------

DWORD WINAPI PipeObject::ServerThread(void* parameter) {
  HRESULT ole = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  static_cast<PipeObject*>(parameter)->Serve();
  if (SUCCEEDED(ole)) CoUninitialize();
  return 0;
}

void PipeObject::Serve() {
  const std::string path = "\\\\.\\pipe\\" + serviceName_;
  CurrentUserSecurity security;
  HANDLE pipe = INVALID_HANDLE_VALUE;
  if (security.Attributes()) {
    pipe = CreateNamedPipeA(path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, kPipeMessageLimit,
                            kPipeMessageLimit, 0, security.Attributes());
  }
  if (pipe == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    InterlockedExchange(&listening_, 0);
    // Another server owning the name is not an error of ours.
    HANDLE other = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (other != INVALID_HANDLE_VALUE || GetLastError() == ERROR_PIPE_BUSY) {
      if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
      lastError_ = 0;
    } else {
      lastError_ = error ? error : ERROR_ACCESS_DENIED;
    }
    LogPrintf("PipeServerThread: \"%s\" - CreateNamedPipe failed, Error: %lu", path.c_str(), error);
    SetEvent(ready_);
    return;
  }
  InterlockedExchange(&listening_, 1);
  lastError_ = 0;
  SetEvent(ready_);

  HANDLE ioEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  while (!stop_ && ioEvent) {
    OVERLAPPED overlapped = {};
    overlapped.hEvent = ioEvent;
    ResetEvent(ioEvent);
    BOOL connected = ConnectNamedPipe(pipe, &overlapped);
    DWORD error = connected ? 0 : GetLastError();
    if (!connected && error == ERROR_IO_PENDING) {
      HANDLE waits[2] = {ioEvent, stopEvent_};
      if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        CancelIo(pipe);
        DWORD ignored;
        GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
        break;
      }
      DWORD ignored;
      error = GetOverlappedResult(pipe, &overlapped, &ignored, FALSE) ? 0 : GetLastError();
    }
    // ERROR_NO_DATA: the client wrote and closed before this connect; what
    // it wrote can still be read.
    if (error != 0 && error != ERROR_PIPE_CONNECTED && error != ERROR_NO_DATA) {
      DisconnectNamedPipe(pipe);
      if (WaitForSingleObject(stopEvent_, 100) == WAIT_OBJECT_0) break;
      continue;
    }
    if (stop_) break;
    try {
      HandleConnection(pipe);
    } catch (...) {
      LogPrintf("PipeServerThread: \"%s\" - message handling failed", path.c_str());
    }
    DisconnectNamedPipe(pipe);
  }
  DisconnectNamedPipe(pipe);
  CloseHandle(pipe);
  if (ioEvent) CloseHandle(ioEvent);
  InterlockedExchange(&listening_, 0);
  SetEvent(ready_);
}

void PipeObject::HandleConnection(HANDLE pipe) {
  // One message per connection. The buffer keeps a zero after the longest
  // message; a longer one fails the read (ERROR_MORE_DATA) and is dropped.
  std::vector<char> buffer(kPipeMessageLimit + 1, '\0');
  HANDLE readEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!readEvent) return;
  OVERLAPPED overlapped = {};
  overlapped.hEvent = readEvent;
  DWORD error = 0;
  BOOL started = ReadFile(pipe, buffer.data(), kPipeMessageLimit, nullptr, &overlapped);
  long long length = FinishOverlapped(pipe, &overlapped, started, stopEvent_, readTimeout_, &error);
  CloseHandle(readEvent);
  if (length < 0) {
    if (error == ERROR_MORE_DATA)
      LogPrintf("PipeServerThread: \"%s\" - message longer than %lu bytes dropped", serviceName_.c_str(),
                static_cast<unsigned long>(kPipeMessageLimit));
    else if (error != ERROR_OPERATION_ABORTED)
      LogPrintf("PipeServerThread: \"%s\" - read failed, Error: %lu", serviceName_.c_str(), error);
    return;
  }
  // Only the bytes received count, up to the first zero.
  std::string text(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(length)));
  if (text == serviceName_) {
    InterlockedExchange(&stop_, 1);
    return;
  }
  if (text.empty()) return;
  auto message = std::make_unique<IPCMessage>();
  if (!IPCParseMessage(text, message.get()) || !(message->flags & kIpcTypeBits)) {
    LogPrintf("PipeServerThread: \"%s\" - message dropped (not a JSON message with a type)",
              serviceName_.c_str());
    return;
  }
  message->pipe = pipe;
  const bool synchronous = !(message->flags & kIpcAsync) && message->callbackName.empty();
  if (target_ && IsWindow(target_)) {
    if (synchronous) message->completionEvent = replyDone_;
    ResetEvent(replyDone_);
    IPCMessage* posted = message.release();
    if (PostMessageA(target_, CIPCMsgBaseOnCommand, handle_, reinterpret_cast<LPARAM>(posted))) {
      if (synchronous) {
        HANDLE waits[2] = {replyDone_, stopEvent_};
        WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      }
      return;
    }
    message.reset(posted);
    message->completionEvent = nullptr;
  }
  // No window to hand it to: answer here. The record stays alive meanwhile
  // (its destruction waits for this thread), so no share is taken: a last
  // release on this thread would destroy the record under its own thread.
  HandleMessageOn(this, message.release());
}

bool PipeObject::WriteReply(HANDLE pipe, const std::string& text) {
  HANDLE writeEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!writeEvent) return false;
  OVERLAPPED overlapped = {};
  overlapped.hEvent = writeEvent;
  DWORD error = 0;
  BOOL started = WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), nullptr, &overlapped);
  long long written = FinishOverlapped(pipe, &overlapped, started, nullptr, 5000, &error);
  CloseHandle(writeEvent);
  if (written == static_cast<long long>(text.size())) {
    FlushFileBuffers(pipe);
    return true;
  }
  return false;
}

// --- Start and main-thread handling ------------------------------------------

bool VYNIPCStartService(PipePointer* out, HWND target, const std::string& serviceName) {
  PipePointer service(new PipeObject(target, serviceName));
  PipeObject* object = service.Get();
  object->handle_ = service.GetHandle();
  object->thread_ = CreateThread(nullptr, 0, PipeObject::ServerThread, object, 0, &object->threadId_);
  if (!object->thread_) {
    out->Assign(service);
    return false;
  }
  WaitForSingleObject(object->ready_, INFINITE);
  out->Assign(service);
  return true;
}

std::string PipeServerGetName(const PipePointer& service) {
  return service.IsSet() ? service->Name() : std::string();
}

void IPCOnPipeCommand(WPARAM wParam, LPARAM lParam) {
  IPCMessage* message = reinterpret_cast<IPCMessage*>(lParam);
  if (!message) return;
  PipePointer service;
  service.TakeHandle(static_cast<DWORD>(wParam));
  if (!service.IsSet()) {
    // The service is gone and its thread with it: nobody waits for an answer.
    delete message;
    return;
  }
  IPCHandleMessage(message, service);
}

void IPCHandleMessage(IPCMessage* message, const PipePointer& service) {
  if (!service.IsSet()) {
    delete message;
    return;
  }
  PipeObject::HandleMessageOn(service.Get(), message);
}

void PipeObject::HandleMessageOn(PipeObject* pipe, IPCMessage* message) {
  std::unique_ptr<IPCMessage> owned(message);
  if (message->Type() == kIpcReply) {
    if (message->callbackName.empty()) return;
    IpcReplyHandler handler = pipe->FindCallback(message->callbackName);
    if (!handler) return;
    handler(pipe, *message, static_cast<DWORD>(message->callbackId), static_cast<DWORD>(message->callbackId >> 32));
    pipe->RemoveCallback(message->callbackName);
    return;
  }
  IPCMessage reply;
  reply.flags = kIpcReply;
  reply.callbackName = message->callbackName;
  reply.callbackId = message->callbackId;
  if (IPCDispatchToPage(*message, &reply, pipe->Name()) == 0) reply.flags |= kIpcUnanswered;
  const std::string text = pipe->ExpandId(IPCFormatJSONMessage(reply));
  if (!message->callbackName.empty() && !message->replyPipe.empty()) {
    SendTextToPipe(text, message->replyPipe);
  } else if (message->callbackName.empty() && !(message->flags & kIpcAsync) && message->pipe) {
    PipeObject::WriteReply(message->pipe, text);
    if (message->completionEvent) SetEvent(message->completionEvent);
  }
}

int IPCCallbackDispatch(PipeObject* service, const IPCMessage& reply, DWORD low, DWORD high) {
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(low));
  if (!window || !IsWindow(window)) return 0;
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  std::vector<VARIANT> args;
  KeyValueListToScriptArgs(reply.entries, &args);
  std::string name = std::to_string(static_cast<unsigned long>(high));
  VYNDeliverAPCArgs(window, name.c_str(), args.empty() ? nullptr : args.data(), static_cast<int>(args.size()),
                    nullptr, kDeliverReplacePending, container);
  ClearScriptArgs(&args);
  return 1;
}

int VYNCCNotifyAsReady(PipePointer& service, const std::string& ipcId) {
  if (!service.IsSet()) return 1;
  IPCMessage message;
  message.flags = kIpcEvent;
  message.content = "OnReady";
  return service->SendMessage(ipcId + ".vyncc", &message);
}

int VYNCCSendServiceMessage(PipePointer& service, const std::string& ipcId, const std::string& text, HWND page,
                            DWORD function) {
  if (!service.IsSet()) return 1;
  IPCMessage message;
  message.flags = kIpcCommand;
  message.content = "Message";
  IPCMessageAddText(&message, text);
  return service->SendWithCallback(&message, ipcId + ".vyncc",
                                   static_cast<DWORD>(reinterpret_cast<uintptr_t>(page)), function);
}

// --- Client side -------------------------------------------------------------

HANDLE OpenPipeClient(const std::string& pipeName) {
  if (pipeName.empty()) return INVALID_HANDLE_VALUE;
  const std::string path = "\\\\.\\pipe\\" + pipeName;
  for (int waits = 0;; ++waits) {
    HANDLE pipe = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) return pipe;
    if (GetLastError() != ERROR_PIPE_BUSY || waits >= 300) return INVALID_HANDLE_VALUE;
    WaitNamedPipeA(path.c_str(), 100);
  }
}

int SendTextToPipe(const std::string& text, const std::string& pipeName) {
  HANDLE pipe = OpenPipeClient(pipeName);
  if (pipe == INVALID_HANDLE_VALUE) return 1;
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr)) {
    CloseHandle(pipe);
    return 2;
  }
  DWORD written = 0;
  BOOL ok = WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(pipe);
  return ok && written == text.size() ? 0 : 4;
}
