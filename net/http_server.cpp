/*
 * Accepts TCP connections and answers one HTTP request on each. Start binds the socket and runs
 * Listen on its own thread; Listen gives each admitted connection a thread that runs Serve, which
 * receives the message, asks the hook for a reply and sends the text made by BuildReply,
 * NotFoundReply or StatusReply. Both kinds of thread hold a share of the server, so it outlives
 * them. The count of active connections goes up on the listener thread and down when a connection
 * thread has finished. Waiting listeners poll an event list that other threads fill through
 * PushEvent.
 */
#include "net/http_server.h"

#include <cstdio>
#include <cstring>

#include "net/http_text.h"
#include "net/socket_layer.h"
#include "runtime/keyed_list.h"
#include "runtime/process_log.h"

namespace {

// This lock and the two strings below are allocated once and not deleted, so threads still running
// at process exit can use them. Hold the lock whenever touching either string.
CriticalSection& NameLock() {
  static CriticalSection* lock = new CriticalSection();
  return *lock;
}
std::string& ServerName() {
  static std::string* name = new std::string("VYNCC");
  return *name;
}
std::string& ServerVersion() {
  static std::string* version = new std::string();
  return *version;
}

// Lets NotFoundReply keep its indented template. It also strips tabs from the server name and from
// headers the hook supplied.
std::string WithoutTabs(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\t') out.push_back(c);
  }
  return out;
}

const char* ReasonOf(int status) {
  switch (status) {
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

// One connection handed to its thread; the thread owns both.
struct Connection {
  std::shared_ptr<HttpServer> server;
  SOCKET socket;
  void* hold;
};

// "/Events" at the start of the request's path.
bool IsEventListenerRequest(const std::string& head) {
  if (HTTPGetRequestKind(head.c_str()) != 1) return false;
  size_t space = head.find(' ');
  // Compares just seven characters, with case, so "/Events?x" and "/EventsFoo" match while
  // "/events" does not.
  return space != std::string::npos && head.compare(space + 1, 7, "/Events") == 0;
}

}  // namespace

void HttpServer::SetServerName(const std::string& name, const std::string& version) {
  SectionLock lock(NameLock());
  ServerName() = name.substr(0, 256);
  ServerVersion() = version.substr(0, 256);
}

// The object must be owned by a shared_ptr because Start and Listen call shared_from_this.
std::shared_ptr<HttpServer> HttpServer::Create(const HttpServerHooks& hooks, const HttpServerLimits& limits) {
  return std::shared_ptr<HttpServer>(new HttpServer(hooks, limits));
}

HttpServer::HttpServer(const HttpServerHooks& hooks, const HttpServerLimits& limits)
    : hooks_(hooks), limits_(limits), events_(std::make_shared<HttpEventList>(limits)) {}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(int port, uint32_t bindAddress) {
  // A second Start while listening succeeds without looking at the port or address it was given.
  if (listening_) return true;
  ScopedSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!s) return false;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = bindAddress;
  address.sin_port = htons(u_short(port));
  int length = sizeof(address);
  // getsockname reads back the bound address, which is how port_ gets the real number when port is
  // 0.
  if (bind(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(s.get(), SOMAXCONN) != 0 ||
      getsockname(s.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return false;
  }
  port_ = ntohs(address.sin_port);
  {
    SectionLock lock(lock_);
    listeningSocket_ = std::move(s);
  }
  // Set before the thread exists, since Listen leaves its loop as soon as it sees 0.
  InterlockedExchange(&listening_, 1);
  // The listener thread keeps a share of the server until it ends.
  auto* share = new std::shared_ptr<HttpServer>(shared_from_this());
  thread_.reset(CreateThread(nullptr, 0, ListenThread, share, 0, nullptr));
  // No thread took over the share, so it is deleted here; Stop then clears the flag and closes the
  // socket.
  if (!thread_) {
    delete share;
    Stop();
    return false;
  }
  return true;
}

void HttpServer::Stop() {
  // Cleared before the socket closes, so that when accept fails Listen ends instead of retrying.
  InterlockedExchange(&listening_, 0);
  {
    // Closing the socket ends the accept the listener thread waits in.
    SectionLock lock(lock_);
    if (listeningSocket_) shutdown(listeningSocket_.get(), SD_BOTH);
    listeningSocket_.reset();
  }
  if (thread_) {
    DWORD self = GetCurrentThreadId();
    // The last share may be dropped by the listener thread itself, which runs the destructor
    // there; waiting on itself would use up the full ten seconds.
    if (GetThreadId(thread_.get()) != self) WaitForSingleObject(thread_.get(), 10000);
    thread_.reset();
  }
}

DWORD WINAPI HttpServer::ListenThread(void* parameter) {
  std::unique_ptr<std::shared_ptr<HttpServer>> share(static_cast<std::shared_ptr<HttpServer>*>(parameter));
  try {
    (*share)->Listen();
  } catch (...) {
    LogPrintf("!HttpServer::ListenThread: Unexpected exception...");
  }
  return 0;
}

void HttpServer::Listen() {
  while (listening_) {
    SOCKET listener;
    {
      // Only the handle is read under the lock. Holding it across accept would block Stop, which
      // needs it to close the socket.
      SectionLock lock(lock_);
      listener = listeningSocket_.get();
    }
    if (listener == INVALID_SOCKET) break;
    ScopedSocket client(accept(listener, nullptr, nullptr));
    if (!client) {
      if (!listening_) break;
      // Keeps the loop from spinning while accept fails at once.
      Sleep(10);
      continue;
    }
    // Counts first, then checks: with a limit of 64, the 65th connection raises the count to 65,
    // is refused and is taken off again.
    if (InterlockedIncrement(&active_) > limits_.maxConnections) {
      InterlockedDecrement(&active_);
      std::string reply = StatusReply(503);
      // The refusal is sent from the listener thread, so a short time-out limits how long a slow
      // client delays the next accept.
      SetSocketTimeOut(1000, client.get());
      SendBuffer(client.get(), reply.data(), int(reply.size()), 0);
      shutdown(client.get(), SD_SEND);
      continue;
    }
    // Runs on the listener thread, after the cap check, so refused connections get no hold to
    // release.
    void* hold = hooks_.onAccept ? hooks_.onAccept(hooks_.context.get()) : nullptr;
    auto* connection = new Connection{shared_from_this(), client.get(), hold};
    ScopedHandle thread(CreateThread(nullptr, 0, ConnectionThread, connection, 0, nullptr));
    // Undoes what the connection thread would have undone. The socket is still owned by client,
    // which closes it.
    if (!thread) {
      delete connection;
      if (hold && hooks_.onRelease) hooks_.onRelease(hooks_.context.get(), hold);
      InterlockedDecrement(&active_);
      continue;
    }
    (void)client.release();  // the connection thread closes it
  }
}

DWORD WINAPI HttpServer::ConnectionThread(void* parameter) {
  std::unique_ptr<Connection> connection(static_cast<Connection*>(parameter));
  // Gives the hook an initialized COM apartment on this thread. Each successful call needs one
  // CoUninitialize, also when COM was already initialized.
  HRESULT ole = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ScopedSocket socket(connection->socket);
  try {
    connection->server->Serve(socket.get(), connection->hold);
  } catch (...) {
    LogPrintf("!HttpServer::ConnectionThread: Unexpected exception...");
  }
  shutdown(socket.get(), SD_SEND);
  // What the client still sends is read away so the close does not reset
  // the connection before it read the reply.
  SetSocketTimeOut(200, socket.get());
  char drain[512];
  // Bounded at 64 reads of 512 bytes, 32 KB in all; a close, an error or a time-out ends it
  // sooner.
  for (int i = 0; i < 64 && recv(socket.get(), drain, sizeof(drain), 0) > 0; i++) {
  }
  socket.reset();
  const HttpServerHooks& hooks = connection->server->hooks_;
  if (connection->hold && hooks.onRelease) hooks.onRelease(hooks.context.get(), connection->hold);
  // Must come before the reset below, which may drop the last share and destroy the server.
  InterlockedDecrement(&connection->server->active_);
  // Dropped before CoUninitialize, so a server or hook context destroyed here still has COM
  // available.
  connection.reset();
  if (SUCCEEDED(ole)) CoUninitialize();
  return 0;
}

void HttpServer::Serve(SOCKET socket, void* hold) {
  // A client that stops sending in the middle loses the connection.
  SetSocketTimeOut(int(limits_.readTimeoutMs), socket);
  char* head = nullptr;
  char* body = nullptr;
  int bodyLength = 0;
  int status = 0;
  HTTPReceiveLimits limits;
  limits.maxHead = limits_.maxHead;
  limits.maxBody = limits_.maxBody;
  char first = 0;
  // Peeking leaves the byte queued for HTTPReceiveMessage; a result of 0 means the client closed
  // its side.
  if (recv(socket, &first, 1, MSG_PEEK) == 0) {
    // Closed by the client before any request.
    if (hooks_.onClose) hooks_.onClose(hooks_.context.get(), socket, hold);
    return;
  }
  if (!HTTPReceiveMessage(socket, &head, &body, &bodyLength, &status, limits)) {
    // A status of 0 means there is nothing to answer, and the connection just closes.
    if (status) {
      std::string reply = StatusReply(status);
      SendBuffer(socket, reply.data(), int(reply.size()), 0);
    }
    return;
  }
  HttpServerRequest request;
  request.id = socket;
  request.head = head;
  // Copied by length, so zero bytes in the body survive; the head is copied as a C string.
  if (body) request.body.assign(body, size_t(bodyLength));
  ClearAndFree(std::strlen(head), head, 1);
  if (body) ClearAndFree(size_t(bodyLength), body, 1);
  size_t lineEnd = request.head.find("\r\n");
  request.requestLine = request.head.substr(0, lineEnd == std::string::npos ? 2048 : std::min<size_t>(lineEnd, 2048));
  uint32_t peer = GetPeerIPv4(socket);
  char dotted[32];
  // The address is in network byte order, so the low byte comes first: 0x0100007F prints as
  // 127.0.0.1.
  snprintf(dotted, sizeof(dotted), "%u.%u.%u.%u", peer & 0xFF, (peer >> 8) & 0xFF, (peer >> 16) & 0xFF,
           (peer >> 24) & 0xFF);
  request.fromIp = dotted;
  request.eventListener = IsEventListenerRequest(request.head);
  request.hold = hold;

  HttpServerReply reply;
  // Without a hook, valid stays false and the client gets the not-found reply.
  if (hooks_.onRequest) hooks_.onRequest(hooks_.context.get(), request, &reply);
  std::string text;
  if (!reply.valid) {
    text = NotFoundReply();
  } else if (request.eventListener && reply.action == kHttpActionContinue) {
    // Wait for the named event, for a bounded time; an empty name can never
    // be served. A listener stopped meanwhile does not end the wait of a
    // connection it accepted before.
    std::string event;
    bool found = false;
    DWORD started = GetTickCount();
    while (!reply.body.empty() && !waitsEnded_) {
      if (TakeEvent(reply.body, &event)) {
        found = true;
        break;
      }
      // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
      // 512 ms. The list is checked before the time, so even a zero wait looks once.
      if (GetTickCount() - started >= limits_.eventWaitMs) break;
      Sleep(limits_.eventWaitMs < 1000 ? 20 : 100);
    }
    text = found ? BuildReply(reply, event) : StatusReply(204);
  } else {
    text = BuildReply(reply, reply.body);
  }
  SendBuffer(socket, text.data(), int(text.size()), kRetryTimedOut);
}

// Writes the hook's headers first, then each default whose name the hook did not give; a hook's
// "Server:x" therefore replaces the default Server line.
std::string HttpServer::BuildReply(const HttpServerReply& reply, const std::string& body) {
  KeyedList headers;
  HTTPParseHeaderLines(0, reply.headers.c_str(), nullptr, nullptr, &headers);
  std::string name, version;
  {
    SectionLock lock(NameLock());
    name = ServerName();
    version = ServerVersion();
  }
  std::string server = version.empty() ? name : name + " " + version;
  std::string head = StringFormat("%s %d %s\r\nContent-Length: %d\r\n", "HTTP/1.1", 200, "OK", int(body.size()));
  std::string given;
  for (LONG i = 0; i < headers.Count(); i++) {
    LLITEM* item = headers.GetNodeAt(i);
    if (!item) continue;
    const char* key = static_cast<const char*>(item->key);
    const char* value = static_cast<const char*>(item->data);
    std::string keyText = key ? key : "";
    // The length is the server's to say.
    if (lstrcmpiA(keyText.c_str(), "Content-Length") == 0) continue;
    given += keyText + ":" + (value ? value : "") + "\r\n";
  }
  const struct {
    const char* name;
    std::string value;
  } defaults[] = {{"Content-Type", "text/plain"},
                  {"Server", server},
                  {"Cache-control", "private, no-cache"},
                  {"Connection", "close"}};
  for (const auto& header : defaults) {
    if (KeyedListFindName(header.name, &headers) < 0) given += std::string(header.name) + ":" + header.value + "\r\n";
  }
  // Tabs are removed from the head alone. The body is appended afterwards, so its size still
  // matches Content-Length.
  return WithoutTabs(head + given + "\r\n") + body;
}

std::string HttpServer::NotFoundReply() {
  std::string name;
  {
    SectionLock lock(NameLock());
    name = ServerName();
  }
  return WithoutTabs(StringFormat(
      "\t\t\t\t\t\t%s 404 Not Found\r\n\t\t\t\t\t\tContent-Length: %d\r\n\t\t\t\t\t\tContent-Type: %s\r\n"
      "\t\t\t\t\t\tServer: %s\r\n\t\t\t\t\t\tCache-control: private, no-cache\r\n\t\t\t\t\t\tConnection: close\r\n\r\n",
      "HTTP/1.1", 0, "text/plain", name.c_str()));
}

std::string HttpServer::StatusReply(int status) {
  return StringFormat("HTTP/1.1 %d %s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", status, ReasonOf(status));
}

// Ignoring null keeps events_ always set, which PushEvent, TakeEvent and PendingEvents rely on
// when they dereference it.
void HttpServer::UseEvents(const std::shared_ptr<HttpEventList>& events) {
  if (!events) return;
  SectionLock lock(lock_);
  events_ = events;
}

// Returns a share, so a caller can finish with its list after the lock is released, even if
// UseEvents swaps it. A waiting Serve asks again on each poll and so picks up a new list.
std::shared_ptr<HttpEventList> HttpServer::Events() {
  SectionLock lock(lock_);
  return events_;
}

void HttpServer::PushEvent(const std::string& name, const std::string& text) { Events()->Push(name, text); }

bool HttpServer::TakeEvent(const std::string& name, std::string* text) { return Events()->Take(name, text); }

size_t HttpServer::PendingEvents() { return Events()->Pending(); }

void HttpEventList::Push(const std::string& name, const std::string& text) {
  SectionLock lock(lock_);
  // At the limit the front entry, the oldest, makes room. Events with equal names are kept as
  // separate entries.
  if (events_.size() >= limits_.maxEvents) events_.erase(events_.begin());
  events_.push_back(Event{name, text, GetTickCount()});
}

// Entries stand in push order, so the first match is the oldest. It is erased as it is taken, so
// each event reaches one listener.
bool HttpEventList::Take(const std::string& name, std::string* text) {
  SectionLock lock(lock_);
  for (auto it = events_.begin(); it != events_.end();) {
    // Applies to every name passed on the way to a match, while entries behind the match are not
    // checked. With a limit of 10000, an event exactly 10000 ms old is still delivered.
    if (GetTickCount() - it->stamp > limits_.eventMaxAgeMs) {
      it = events_.erase(it);
      continue;
    }
    if (it->name == name) {
      *text = it->text;
      events_.erase(it);
      return true;
    }
    ++it;
  }
  return false;
}

// May include expired events, since only Take drops them by age.
size_t HttpEventList::Pending() {
  SectionLock lock(lock_);
  return events_.size();
}
