// The HTTP server behind the pages' VYNHTTPServer objects: one listening
// socket, one thread per connection (capped), one request per connection.
// Each request is handed to a hook (the script object raises OnRequest or
// OnEventListener); the hook's reply becomes an HTTP/1.1 200 answer with the
// default headers, after which the connection is closed, as the answer's
// "Connection: close" says. A GET of a path that begins with "/Events" may
// wait for an event the page pushes, for a bounded time.
//
// What the server refuses itself, without asking the hook: a head over its
// limit (431), a body over its limit (413), a malformed message (400), a
// client that does not complete its request within the read time-out (the
// connection is closed), and connections beyond the thread cap (503).
//
// Threads: Start/Stop/PushEvent from any thread; the hook runs on the
// connection's thread, several at once. Stop waits for the listener thread;
// connection threads hold a share of the server and end on their own.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/locks.h"
#include "runtime/scoped_handle.h"

constexpr int kHttpServerDefaultPort = 7080;
constexpr LONG kHttpActionContinue = 8193;

struct HttpServerRequest {
  SOCKET id = INVALID_SOCKET;  // the connection's socket, as the page's "Id"
  std::string requestLine;      // first line without its line end (at most 2048 characters)
  std::string head;             // the whole head
  std::string body;
  std::string fromIp;           // dotted IPv4 of the peer
  bool eventListener = false;   // a GET of "/Events..."
  void* hold = nullptr;         // what onAccept answered for the connection
};

// What the hook answers: the page's reply array. valid false gives the
// not-found reply.
struct HttpServerReply {
  bool valid = false;
  LONG action = 0;
  std::string body;      // or, for a waiting listener, the event name
  std::string headers;   // lines "Name:value\r\n"
};

// The seam to the script object. Called on a connection's thread. The
// server keeps a share of the context, so it lives as long as any
// connection thread that may call the hook.
struct HttpServerHooks {
  std::shared_ptr<void> context;
  // Fills the reply for one request; a listener request with action
  // kHttpActionContinue waits for the event named in body.
  void (*onRequest)(void* context, const HttpServerRequest& request, HttpServerReply* reply) = nullptr;
  // A connection the client closed before it sent a request (its "Id").
  void (*onClose)(void* context, SOCKET id, void* hold) = nullptr;
  // A connection was accepted: what the hook keeps for it (the script
  // object, referenced) until onRelease, whether or not the server still
  // listens by then. The hold comes back with the connection's request or
  // close.
  void* (*onAccept)(void* context) = nullptr;
  void (*onRelease)(void* context, void* hold) = nullptr;
};

struct HttpServerLimits {
  size_t maxHead = 64 * 1024;
  int maxBody = 16 * 1024 * 1024;
  DWORD readTimeoutMs = 10000;     // a client slower than this loses its connection
  DWORD eventWaitMs = 30000;       // a listener waits this long, then gets 204
  DWORD eventMaxAgeMs = 10000;     // pushed events older than this are dropped
  LONG maxConnections = 64;        // connection threads at once; more get 503
  size_t maxEvents = 1000;         // pushed events kept at once (the oldest go first)
};

// Events pushed for the "/Events" listeners: one list may serve several
// servers (those of one page). Any thread.
class HttpEventList {
 public:
  explicit HttpEventList(const HttpServerLimits& limits = HttpServerLimits()) : limits_(limits) {}
  void Push(const std::string& name, const std::string& text);
  // Takes the oldest pending event of that name (dropping stale ones);
  // false when there is none.
  bool Take(const std::string& name, std::string* text);
  size_t Pending();

 private:
  struct Event {
    std::string name;
    std::string text;
    DWORD stamp;
  };
  HttpServerLimits limits_;
  CriticalSection lock_;
  std::vector<Event> events_;
};

class HttpServer : public std::enable_shared_from_this<HttpServer> {
 public:
  static std::shared_ptr<HttpServer> Create(const HttpServerHooks& hooks,
                                            const HttpServerLimits& limits = HttpServerLimits());
  ~HttpServer();

  // Listens on the port (0: the system chooses; see Port()) of the address
  // (network byte order). False when the socket cannot be bound or listen.
  bool Start(int port, uint32_t bindAddress = INADDR_ANY);
  // Closes the listening socket and waits for the listener thread;
  // connections being served finish on their own.
  void Stop();
  bool Listening() const { return listening_ != 0; }
  int Port() const { return port_; }

  // The list the listeners take their events from (the server's own until
  // one is given).
  void UseEvents(const std::shared_ptr<HttpEventList>& events);
  // Ends the listeners' waits: the server's owner is gone.
  void EndWaits() { InterlockedExchange(&waitsEnded_, 1); }
  // Keeps an event for a listener that asks for its name.
  void PushEvent(const std::string& name, const std::string& text);
  // Takes the freshest-first pending event of that name (dropping stale
  // ones); false when there is none.
  bool TakeEvent(const std::string& name, std::string* text);
  size_t PendingEvents();
  // Connection threads running now.
  LONG ActiveConnections() const { return active_; }
  // The application's name and version for the Server header.
  static void SetServerName(const std::string& name, const std::string& version);

  // The reply texts (exposed for tests).
  static std::string BuildReply(const HttpServerReply& reply, const std::string& body);
  static std::string NotFoundReply();
  static std::string StatusReply(int status);

 private:
  HttpServer(const HttpServerHooks& hooks, const HttpServerLimits& limits);
  static DWORD WINAPI ListenThread(void* self);
  static DWORD WINAPI ConnectionThread(void* parameter);
  void Listen();
  void Serve(SOCKET socket, void* hold);
  bool ShouldStop() const { return !listening_; }

  std::shared_ptr<HttpEventList> Events();

  HttpServerHooks hooks_;
  HttpServerLimits limits_;
  ScopedSocket listeningSocket_;
  ScopedHandle thread_;
  volatile LONG listening_ = 0;
  volatile LONG active_ = 0;
  volatile LONG waitsEnded_ = 0;
  int port_ = 0;
  CriticalSection lock_;  // events_ and listeningSocket_
  std::shared_ptr<HttpEventList> events_;
};
