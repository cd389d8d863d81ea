/*
 * Runs a named-pipe server on a thread of its own for each service and sends JSON messages to
 * other pipes as a client. The server thread reads one message per connection, parks it in a
 * process-wide table and posts its id to the target window, whose handler takes it out, runs it
 * and writes or sends the reply. Without a usable window the server thread handles the message
 * itself. Replies to messages sent earlier are matched by callback name. The stop event ends the
 * thread's waits for clients, input and the window, so a service can be stopped while one is
 * pending.
 */
#include "net/pipe_service.h"

#include <objbase.h>

#include <iterator>
#include <map>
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
    ScopedHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return;
    DWORD size = 0;
    // The first call fails by design and reports the size needed; the second fills the buffer.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    user_.resize(size ? size : 1);
    bool haveUser = size && GetTokenInformation(token.get(), TokenUser, user_.data(), size, &size);
    token.reset();
    if (!haveUser) return;
    PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
    // ACCESS_ALLOWED_ACE already counts the first four bytes of the SID, so the list has four
    // bytes to spare: a 28-byte SID gives 8 + 12 + 28 = 48 where 44 would do.
    DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
    acl_.resize(aclSize);
    PACL acl = reinterpret_cast<PACL>(acl_.data());
    if (!InitializeAcl(acl, aclSize, ACL_REVISION) || !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid))
      return;
    if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE))
      return;
    // Reached when every step above succeeded; an earlier return leaves valid_ false, and
    // Attributes() then answers null.
    attributes_.nLength = sizeof(attributes_);
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    valid_ = true;
  }
  // Null when no descriptor could be built (the pipe is then not created).
  SECURITY_ATTRIBUTES* Attributes() { return valid_ ? &attributes_ : nullptr; }

 private:
  // The SID lies inside user_. The descriptor keeps a pointer to acl_ and the attributes one to
  // descriptor_, so this object must stay where it is until the pipe has been created.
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
  // The operation finished at once, so its result is fetched without waiting.
  if (started) return GetOverlappedResult(pipe, overlapped, &moved, FALSE) ? moved : -1;
  *error = GetLastError();
  if (*error != ERROR_IO_PENDING) return -1;
  // When both events are set the wait reports the lowest index, so a finished operation wins over
  // a stop. A null stop event shortens the wait to the first handle.
  HANDLE waits[2] = {overlapped->hEvent, stopEvent};
  DWORD waited = WaitForMultipleObjects(stopEvent ? 2 : 1, waits, FALSE, timeout);
  if (waited != WAIT_OBJECT_0) {
    CancelIo(pipe);
    // CancelIo only asks for the cancellation. Until the operation has really ended, the system
    // may still write to the OVERLAPPED and the data buffer, which belong to callers about to
    // return, hence the waiting call.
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

// Messages the server thread has posted to the target window and the
// window has not taken yet, under ids of their own. The window finds a
// message only by the id and the service handle it was posted with.
class PostedMessages {
 public:
  // Takes ownership of the message. From here on another thread may take and free it, so the
  // caller keeps nothing but the id.
  LPARAM Add(DWORD service, std::unique_ptr<IPCMessage> message) {
    SectionLock lock(lock_);
    // Ids are never 0 and never reused while the process runs.
    LPARAM id = ++lastId_;
    entries_[id] = Entry{service, std::move(message)};
    return id;
  }
  // Hands ownership back to the caller. A second take of the same id answers null, and an id
  // paired with another service answers null and leaves the entry in place.
  std::unique_ptr<IPCMessage> Take(DWORD service, LPARAM id) {
    SectionLock lock(lock_);
    auto found = entries_.find(id);
    if (found == entries_.end() || found->second.service != service) return nullptr;
    std::unique_ptr<IPCMessage> message = std::move(found->second.message);
    entries_.erase(found);
    return message;
  }
  // Messages of a service that goes away (its window never took them).
  void DropAllOf(DWORD service) {
    SectionLock lock(lock_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      // erase answers the following entry, which keeps the iterator valid while entries go.
      it = it->second.service == service ? entries_.erase(it) : std::next(it);
    }
  }
  size_t Count() {
    SectionLock lock(lock_);
    return entries_.size();
  }

 private:
  struct Entry {
    DWORD service;
    std::unique_ptr<IPCMessage> message;
  };
  CriticalSection lock_;
  LPARAM lastId_ = 0;
  std::map<LPARAM, Entry> entries_;
};

PostedMessages& Posted() {
  // Allocated once and not destroyed at exit, so a thread still running then finds the table
  // intact.
  static PostedMessages* table = new PostedMessages();
  return *table;
}

// "<id>.service" answers "<id>.vyncc".
std::string ControllerPipeOf(const std::string& serviceName) {
  // For "ab12.service" the suffix is 8 characters and the result "ab12.vyncc". A bare ".service"
  // has no id before the suffix and, like a name with another ending, gives an empty text, which
  // means no reply pipe.
  static const char kSuffix[] = ".service";
  const size_t suffix = sizeof(kSuffix) - 1;
  if (serviceName.size() <= suffix || serviceName.compare(serviceName.size() - suffix, suffix, kSuffix) != 0)
    return std::string();
  return serviceName.substr(0, serviceName.size() - suffix) + ".vyncc";
}

}  // namespace

// --- Service record ----------------------------------------------------------

PipeObject::PipeObject(HWND target, const std::string& serviceName)
    : target_(target),
      serviceName_(serviceName),
      ready_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      replyDone_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      stopEvent_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      replyPipe_(ControllerPipeOf(serviceName)) {}

// The thread must have ended before the table is cleared, or it could post one more message under
// this handle afterwards.
PipeObject::~PipeObject() {
  Stop();
  if (handle_) Posted().DropAllOf(handle_);
}

// The flag is set before the event, so a thread woken by the event finds it set. The event is
// manual-reset and stays set, which ends later waits at once as well.
void PipeObject::Stop() {
  InterlockedExchange(&stop_, 1);
  if (stopEvent_) SetEvent(stopEvent_.get());
  if (thread_) {
    // A thread waiting for its own end would hang, so a stop from the server thread skips the
    // wait. Otherwise the call returns only after the thread has finished, including a message it
    // is handling.
    if (GetCurrentThreadId() != threadId_) WaitForSingleObject(thread_.get(), INFINITE);
    thread_.reset();
  }
}

// A service without a thread counts as stopped; zero milliseconds just polls.
bool PipeObject::WaitStopped(DWORD milliseconds) const {
  return !thread_ || WaitForSingleObject(thread_.get(), milliseconds) == WAIT_OBJECT_0;
}

void PipeObject::SetReplyPipe(const std::string& pipeName) {
  SectionLock lock(callbackLock_);
  replyPipe_ = pipeName;
}

std::string PipeObject::ReplyPipe() {
  SectionLock lock(callbackLock_);
  return replyPipe_;
}

size_t IPCPostedMessageCount() { return Posted().Count(); }

std::string PipeObject::ExpandId(const std::string& text) const {
  // The name goes into JSON string values: escaped like any other text.
  const std::string name = IPCJsonEscape(serviceName_);
  std::string out = text;
  // The search goes on behind the inserted name, so a name that itself holds "%id%" is not
  // expanded again and the loop ends.
  for (size_t at = out.find("%id%"); at != std::string::npos; at = out.find("%id%", at + name.size()))
    out.replace(at, 4, name);
  return out;
}

// Registers a handler under the counter's decimal text. An empty answer means that the name is
// still taken by a pending callback; SendWithCallback reports it as 1 and sends nothing.
std::string PipeObject::AddCallback(IpcReplyHandler handler, DWORD low, DWORD high) {
  std::string name = std::to_string(InterlockedIncrement(&callbackCounter_));
  SectionLock lock(callbackLock_);
  bool added = callbacks_.emplace(name, Callback{handler, low, high}).second;
  return added ? name : std::string();
}

// Looks without removing; handling a reply is what uses a callback up.
IpcReplyHandler PipeObject::FindCallback(const std::string& name) {
  SectionLock lock(callbackLock_);
  auto found = callbacks_.find(name);
  return found == callbacks_.end() ? nullptr : found->second.handler;
}

int PipeObject::RemoveCallback(const std::string& name) {
  SectionLock lock(callbackLock_);
  return callbacks_.erase(name) ? 1 : 0;
}

// Commands and events are marked asynchronous because the client side closes the pipe after
// writing and reads no answer from it. The answer is SendTextToPipe's code, 0 for success.
int PipeObject::SendMessage(const std::string& pipeName, IPCMessage* message) {
  if (message->Type() != kIpcReply) message->flags |= kIpcAsync;
  return SendTextToPipe(ExpandId(IPCFormatJSONMessage(*message)), pipeName);
}

int PipeObject::SendWithCallback(IPCMessage* message, const std::string& pipeName, DWORD low, DWORD high) {
  // Registered before sending, since the reply can reach the server thread before the send
  // returns.
  std::string name = AddCallback(IPCCallbackDispatch, low, high);
  if (name.empty()) return 1;
  message->callbackName = name;
  // The high half goes above the low one: high 7 and low 0x12345 give 0x0000000700012345.
  message->callbackId = (static_cast<uint64_t>(high) << 32) | low;
  return SendMessage(pipeName, message);
}

// --- Server thread -----------------------------------------------------------

DWORD WINAPI PipeObject::ServerThread(void* parameter) {
  // Messages without a usable window are handled on this thread, so it enters a COM apartment of
  // its own, and leaves it only if entering succeeded.
  HRESULT ole = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  static_cast<PipeObject*>(parameter)->Serve();
  if (SUCCEEDED(ole)) CoUninitialize();
  return 0;
}

// Creates the pipe, reports through ready_ how that went, then serves one client after another on
// the same pipe instance until a stop. The limit of one instance makes further clients find the
// pipe busy, and a second server of the same name fails to create it.
void PipeObject::Serve() {
  const std::string path = "\\\\.\\pipe\\" + serviceName_;
  CurrentUserSecurity security;
  ScopedHandle owned;
  if (security.Attributes()) {
    // Clients on other machines are refused: the service talks only to
    // programs of this desktop.
    owned.reset(CreateNamedPipeA(path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                 1, kPipeMessageLimit, kPipeMessageLimit, 0, security.Attributes()));
  }
  if (!owned) {
    // Read first, before the later calls can replace the thread's last error.
    DWORD error = GetLastError();
    InterlockedExchange(&listening_, 0);
    // Another server owning the name is not an error of ours.
    ScopedHandle other(
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    // An open that succeeds, or finds the pipe busy, shows that the name is in use by a live
    // server.
    if (other || GetLastError() == ERROR_PIPE_BUSY) {
      lastError_ = 0;
    } else {
      lastError_ = error ? error : ERROR_ACCESS_DENIED;
    }
    other.reset();
    LogPrintf("PipeServerThread: \"%s\" - CreateNamedPipe failed, Error: %lu", path.c_str(), error);
    // Signalled on failure too: VYNIPCStartService waits for this event without a time limit.
    SetEvent(ready_.get());
    return;
  }
  HANDLE pipe = owned.get();
  InterlockedExchange(&listening_, 1);
  lastError_ = 0;
  // Set after listening_ and lastError_, so the starter wakes to settled values.
  SetEvent(ready_.get());

  ScopedHandle ioEventOwner(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE ioEvent = ioEventOwner.get();
  while (!stop_ && ioEvent) {
    OVERLAPPED overlapped = {};
    overlapped.hEvent = ioEvent;
    ResetEvent(ioEvent);
    BOOL connected = ConnectNamedPipe(pipe, &overlapped);
    DWORD error = connected ? 0 : GetLastError();
    if (!connected && error == ERROR_IO_PENDING) {
      HANDLE waits[2] = {ioEvent, stopEvent_.get()};
      // Any result but the connect event ends the service. The pending connect is cancelled and
      // waited for, because it uses the OVERLAPPED of this round.
      if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        CancelIo(pipe);
        DWORD ignored;
        GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
        break;
      }
      DWORD ignored;
      // The pending connect has ended; its own result decides whether a client is there.
      error = GetOverlappedResult(pipe, &overlapped, &ignored, FALSE) ? 0 : GetLastError();
    }
    // ERROR_NO_DATA: the client wrote and closed before this connect; what
    // it wrote can still be read.
    if (error != 0 && error != ERROR_PIPE_CONNECTED && error != ERROR_NO_DATA) {
      DisconnectNamedPipe(pipe);
      // The pause of 100 ms keeps a connect that fails again and again from spinning, and a stop
      // cuts it short.
      if (WaitForSingleObject(stopEvent_.get(), 100) == WAIT_OBJECT_0) break;
      continue;
    }
    if (stop_) break;
    // A failure costs only the connection at hand; an exception leaving the thread function would
    // end the process.
    try {
      HandleConnection(pipe);
    } catch (...) {
      LogPrintf("PipeServerThread: \"%s\" - message handling failed", path.c_str());
    }
    // The instance must be disconnected before it can accept the next client.
    DisconnectNamedPipe(pipe);
  }
  DisconnectNamedPipe(pipe);
  owned.reset();
  ioEventOwner.reset();
  InterlockedExchange(&listening_, 0);
  SetEvent(ready_.get());
}

// Reads, parses and delivers one message. The caller disconnects the client when this returns, so
// an answer owed on the same pipe must be written before that.
void PipeObject::HandleConnection(HANDLE pipe) {
  // One message per connection. The buffer keeps a zero after the longest
  // message; a longer one fails the read (ERROR_MORE_DATA) and is dropped.
  std::vector<char> buffer(kPipeMessageLimit + 1, '\0');
  ScopedHandle readEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!readEvent) return;
  OVERLAPPED overlapped = {};
  overlapped.hEvent = readEvent.get();
  DWORD error = 0;
  BOOL started = ReadFile(pipe, buffer.data(), kPipeMessageLimit, nullptr, &overlapped);
  // A client that connects and sends nothing holds the single instance no longer than
  // readTimeout_.
  long long length = FinishOverlapped(pipe, &overlapped, started, stopEvent_.get(), readTimeout_, &error);
  readEvent.reset();
  if (length < 0) {
    if (error == ERROR_MORE_DATA)
      LogPrintf("PipeServerThread: \"%s\" - message longer than %lu bytes dropped", serviceName_.c_str(),
                static_cast<unsigned long>(kPipeMessageLimit));
    else if (error != ERROR_OPERATION_ABORTED)
      LogPrintf("PipeServerThread: \"%s\" - read failed, Error: %lu", serviceName_.c_str(), error);
    return;
  }
  // Only the bytes received count, up to the first zero.
  // (The service's own name is no stop order: only Stop ends the service.)
  std::string text(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(length)));
  // An empty message, or one starting with a zero byte, is dropped without a log entry.
  if (text.empty()) return;
  auto message = std::make_unique<IPCMessage>();
  if (!IPCParseMessage(text, message.get()) || !(message->flags & kIpcTypeBits)) {
    LogPrintf("PipeServerThread: \"%s\" - message dropped (not a JSON message with a type)",
              serviceName_.c_str());
    return;
  }
  message->pipe = pipe;
  // The sender expects its answer on this same pipe when it neither marked the message
  // asynchronous nor named a callback.
  const bool synchronous = !(message->flags & kIpcAsync) && message->callbackName.empty();
  if (target_ && IsWindow(target_)) {
    if (synchronous) message->completionEvent = replyDone_.get();
    // Clears a signal left from an earlier message. It must come before the post, as a quick
    // window could otherwise have its new signal wiped out and the wait below would miss it.
    ResetEvent(replyDone_.get());
    LPARAM id = Posted().Add(handle_, std::move(message));
    if (PostMessageA(target_, CIPCMsgBaseOnCommand, handle_, id)) {
      if (synchronous) {
        // The window's thread writes the answer to this pipe. Returning earlier would disconnect
        // the client under it, so this thread stays until the answer is done or the service stops.
        HANDLE waits[2] = {replyDone_.get(), stopEvent_.get()};
        WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      }
      return;
    }
    // The post failed, so the message is taken back to be handled here. Null means that it has
    // already left the table.
    message = Posted().Take(handle_, id);
    if (!message) return;
    // Nobody waits for the event on this path.
    message->completionEvent = nullptr;
  }
  // No window to hand it to: answer here. The record stays alive meanwhile
  // (its destruction waits for this thread), so no share is taken: a last
  // release on this thread would destroy the record under its own thread.
  HandleMessageOn(this, message.release());
}

// Writes one answer to a connected client and tells whether all of it went out within five
// seconds. No stop event is passed, so a stop does not cut the write short.
bool PipeObject::WriteReply(HANDLE pipe, const std::string& text) {
  ScopedHandle writeEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!writeEvent) return false;
  OVERLAPPED overlapped = {};
  overlapped.hEvent = writeEvent.get();
  DWORD error = 0;
  BOOL started = WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), nullptr, &overlapped);
  long long written = FinishOverlapped(pipe, &overlapped, started, nullptr, 5000, &error);
  writeEvent.reset();
  if (written == static_cast<long long>(text.size())) {
    // Waits until the client has read the answer; disconnecting discards what is still unread in
    // the pipe.
    FlushFileBuffers(pipe);
    return true;
  }
  return false;
}

// --- Start and main-thread handling ------------------------------------------

bool VYNIPCStartService(PipePointer* out, HWND target, const std::string& serviceName) {
  PipePointer service(new PipeObject(target, serviceName));
  PipeObject* object = service.Get();
  // Set before the thread exists, because the thread posts its messages under this handle.
  object->handle_ = service.GetHandle();
  object->thread_.reset(CreateThread(nullptr, 0, PipeObject::ServerThread, object, 0, &object->threadId_));
  if (!object->thread_) {
    out->Assign(service);
    return false;
  }
  // Waits until the pipe is listening or its creation has failed. True therefore says that the
  // thread started, not that the service listens.
  WaitForSingleObject(object->ready_.get(), INFINITE);
  out->Assign(service);
  return true;
}

std::string PipeServerGetName(const PipePointer& service) {
  return service.IsSet() ? service->Name() : std::string();
}

void IPCOnPipeCommand(WPARAM wParam, LPARAM lParam) {
  // Taken before the service is looked up, so the message is freed even when the service has gone.
  std::unique_ptr<IPCMessage> message = Posted().Take(static_cast<DWORD>(wParam), lParam);
  if (!message) {
    LogPrintf("IPCOnPipeCommand: [IGNORED] message %08lX of service %lu is not one the service posted",
              static_cast<unsigned long>(lParam), static_cast<unsigned long>(wParam));
    return;
  }
  PipePointer service;
  service.TakeHandle(static_cast<DWORD>(wParam));
  // The service is gone and its thread with it: nobody waits for an answer.
  if (!service.IsSet()) return;
  IPCHandleMessage(message.release(), service);
}

// Takes ownership of the message in every case, also when there is no service to handle it.
void IPCHandleMessage(IPCMessage* message, const PipePointer& service) {
  if (!service.IsSet()) {
    delete message;
    return;
  }
  PipeObject::HandleMessageOn(service.Get(), message);
}

// Owns the message and runs on the window's thread or, without a window, on the server thread. A
// reply goes to its registered callback; anything else goes to the page, and the answer leaves by
// the reply pipe, by the connection, or not at all when the sender asked for none.
void PipeObject::HandleMessageOn(PipeObject* pipe, IPCMessage* message) {
  std::unique_ptr<IPCMessage> owned(message);
  if (message->Type() == kIpcReply) {
    if (message->callbackName.empty()) return;
    // The window and function are those registered with the callback; the
    // id the reply carries is the peer's word and is not used.
    Callback callback;
    {
      // The entry is copied and erased under the lock, but the handler runs after it is released,
      // so the lock is not held during foreign code. Erasing first lets a callback answer one
      // reply; a repeated reply finds nothing.
      SectionLock lock(pipe->callbackLock_);
      auto found = pipe->callbacks_.find(message->callbackName);
      if (found == pipe->callbacks_.end()) return;
      callback = found->second;
      pipe->callbacks_.erase(found);
    }
    if (callback.handler) callback.handler(pipe, *message, callback.low, callback.high);
    return;
  }
  IPCMessage reply;
  reply.flags = kIpcReply;
  // The name and id go back unchanged, so the sender can find its own callback.
  reply.callbackName = message->callbackName;
  reply.callbackId = message->callbackId;
  // A page that did not answer still produces a reply, marked as unanswered, so a waiting sender
  // is not left without one.
  if (IPCDispatchToPage(*message, &reply, pipe->Name()) == 0) reply.flags |= kIpcUnanswered;
  const std::string text = pipe->ExpandId(IPCFormatJSONMessage(reply));
  if (!message->callbackName.empty() && !message->replyPipe.empty()) {
    // Only the service's own reply pipe is answered, never one the sender names.
    const std::string replyPipe = pipe->ReplyPipe();
    if (!replyPipe.empty() && message->replyPipe == replyPipe) {
      SendTextToPipe(text, replyPipe);
    } else {
      LogPrintf("PipeServerThread: \"%s\" - [IGNORED] reply asked to pipe \"%.64s\"", pipe->Name().c_str(),
                message->replyPipe.c_str());
    }
  } else if (message->callbackName.empty() && !(message->flags & kIpcAsync) && message->pipe) {
    // The order matters: the event lets the server thread disconnect the client, so it follows the
    // write. It is set even if the write failed, or the server thread would go on waiting.
    PipeObject::WriteReply(message->pipe, text);
    if (message->completionEvent) SetEvent(message->completionEvent);
  }
}

// Delivers a reply's entries to a page function. The low half is the window, since window handles
// fit in 32 bits even in 64-bit programs, and the high half is the function, passed on as decimal
// text: 42 becomes "42". Answers 0 when the window no longer exists.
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
  // The arguments are released after the delivery, which reads them.
  ClearScriptArgs(&args);
  return 1;
}

// Answers 1 without a service, otherwise the code of the send, 0 for success.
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
  // Window and function travel as the low and high halves that IPCCallbackDispatch takes apart
  // again when the reply comes.
  return service->SendWithCallback(&message, ipcId + ".vyncc",
                                   static_cast<DWORD>(reinterpret_cast<uintptr_t>(page)), function);
}

// --- Client side -------------------------------------------------------------

HANDLE OpenPipeClient(const std::string& pipeName) {
  if (pipeName.empty()) return INVALID_HANDLE_VALUE;
  const std::string path = "\\\\.\\pipe\\" + pipeName;
  // Only a busy pipe is worth waiting for; another error, such as a missing pipe, ends the loop at
  // once. 300 waits of up to 100 ms make about 30 seconds.
  for (int waits = 0;; ++waits) {
    HANDLE pipe = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) return pipe;
    if (GetLastError() != ERROR_PIPE_BUSY || waits >= 300) return INVALID_HANDLE_VALUE;
    // The result is not needed: another client may take the freed instance first, so the next open
    // decides.
    WaitNamedPipeA(path.c_str(), 100);
  }
}

// Sends the text as one pipe message, in a single write, and reads nothing back. Answers 0 when
// all of it was written, 1 when the pipe could not be opened, 2 when its mode could not be set and
// 4 when the write failed or fell short.
int SendTextToPipe(const std::string& text, const std::string& pipeName) {
  ScopedHandle pipe(OpenPipeClient(pipeName));
  if (!pipe) return 1;
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr)) return 2;
  DWORD written = 0;
  BOOL ok = WriteFile(pipe.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  return ok && written == text.size() ? 0 : 4;
}
