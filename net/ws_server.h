// A small WebSocket server: one object listens on one TCP port, takes up to
// 50 clients, performs the opening handshake and the frame coding of
// ws_protocol.h, answers pings and closes, and reports what happens to a hook.
//
// Threads: the constructor and the destructor run on the owner's thread;
// run() runs the select loop on the thread that calls it (a worker of the
// owner) until stop(). send(), sendBinary(), broadcast(), disconnectClient()
// and stop() may be called from any thread, also from inside a hook call;
// they take the server's lock, so the client table never changes under them.
//
// A trace of what the server does goes to standard output.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>

class wsServerInterface;

// Receives the server's events. The hook must outlive the server; the
// server never owns or deletes it.
// OnServerStartup: on the constructing thread, when the server listens.
// OnServerShutdown: on the destroying thread, from the server's destructor
//   (also after a failed start).
// OnConnect, OnDisconnect, OnMessage, OnBinaryMessage: on the loop thread,
//   without the server's lock held, so a hook may call send() and the others.
// OnDisconnect comes for every accepted client that goes away, also one whose
// handshake never completed.
// The server pointer handed to OnServerStartup stays valid until
// OnServerShutdown returns. An owner that reaches the server from other
// threads (a script object's methods on the page's thread) keeps that pointer
// under a lock of its own and clears it in OnServerShutdown; the server's own
// methods are then safe to call through it at any time before that.
class wsHookInterface {
 public:
  virtual ~wsHookInterface() = default;
  virtual void OnServerStartup(wsServerInterface* server) = 0;
  virtual void OnServerShutdown() = 0;
  virtual void OnConnect(int id) = 0;
  virtual void OnDisconnect(int id) = 0;
  // A complete text message (its bytes are valid UTF-8).
  virtual void OnMessage(int id, std::string message) = 0;
  // A complete binary message; ignored unless a hook wants it.
  virtual void OnBinaryMessage(int id, std::string message) {}
};

class wsServerInterface {
 public:
  // Sends one text message to one client; nothing for a free or bad id.
  virtual void send(int id, std::string message) = 0;
  // Sends one text message to every client whose handshake completed.
  virtual void broadcast(std::string message) = 0;
  // Ends the select loop; run() returns soon after. Any thread, any number of times.
  virtual void stop() = 0;
  virtual ~wsServerInterface() = default;
  // Sends one binary message to one client.
  virtual void sendBinary(int id, std::string message) = 0;
  // Closes one client with a close frame carrying the status and reason.
  virtual void disconnectClient(int id, int status, std::string reason) = 0;
};

constexpr int kWsMaxClients = 50;
constexpr uint32_t kWsDefaultMaxMessage = 16 * 1024 * 1024;

class wsServer : public wsServerInterface {
 public:
  // Does the whole start-up: WinSock, a non-blocking socket bound to the
  // address (INADDR_ANY unless given, in network byte order) and the port
  // (0 lets the system choose; see boundPort()), listening. Leaves the server
  // listening, with OnServerStartup called, or with failed set.
  wsServer(wsHookInterface* hook, int port, uint32_t maxMessage = kWsDefaultMaxMessage,
           uint32_t bindAddress = INADDR_ANY);
  // Closes the listening socket and any client still open, stops WinSock
  // and calls OnServerShutdown. Call only after run() has returned (or never ran).
  ~wsServer() override;
  wsServer(const wsServer&) = delete;
  wsServer& operator=(const wsServer&) = delete;

  // The select loop; returns after stop() (at once when stop() came first or
  // the start failed). When it returns every client
  // has been sent a close frame (1001) and its socket closed.
  void run();

  void send(int id, std::string message) override;
  void broadcast(std::string message) override;
  void stop() override;
  void sendBinary(int id, std::string message) override;
  void disconnectClient(int id, int status, std::string reason) override;

  bool failed() const { return failed_ != 0; }
  int boundPort() const { return boundPort_; }
  // Clients accepted and not yet gone (handshake done or not).
  int clientCount();

 private:
  struct Client {
    SOCKET socket = INVALID_SOCKET;
    bool open = false;      // handshake completed
    std::string input;      // bytes received and not yet handled
    std::string message;    // fragments of the message being assembled
    int messageOpcode = -1; // opcode of that message, -1 when none
    bool dropped = false;   // another thread gave it up; the loop disconnects it
  };

  void acceptClient();
  void readClient(int id);
  // Handles what the client's input holds; false when the client was disconnected.
  bool handleInput(int id);
  bool handleFrame(int id, const struct wsFrame& frame);
  void disconnect(int id, const char* reason);
  // Sends a close frame and disconnects.
  void fail(int id, int status, const char* reason);
  // Writes all bytes; false when the socket failed (the caller disconnects).
  bool sendRaw(int id, const std::string& bytes);
  bool sendFrame(int id, int opcode, const std::string& payload);
  void trace(const char* kind, int id, const std::string& text);
  // Under the lock: marks the client dropped, shuts its socket and wakes the loop.
  void dropClient(int id);
  void wakeLoop();

  volatile LONG running_ = 0;  // set once listening, cleared by stop()
  volatile LONG failed_ = 0;
  wsHookInterface* hook_;
  SOCKET listening_ = INVALID_SOCKET;
  SOCKET wake_ = INVALID_SOCKET;  // loopback UDP socket; stop() sends it a byte
  sockaddr_in wakeAddress_ = {};
  Client clients_[kWsMaxClients];
  uint32_t maxMessage_;
  int boundPort_ = 0;
  bool winsockStarted_ = false;
  CRITICAL_SECTION lock_;
};
