// A small WebSocket server: one object listens on one TCP port, takes up to
// 50 clients, performs the opening handshake and the frame coding of
// ws_protocol.h, answers pings and closes, and reports what happens to a hook.
//
// Threads: the constructor and the destructor run on the owner's thread;
// run() runs the loop on the thread that calls it (a worker of the
// owner) until stop(). send(), sendBinary(), broadcast(), disconnectClient()
// and stop() may be called from any thread, also from inside a hook call;
// they take the server's lock, so the client table never changes under them.
// They never wait for a client: bytes a socket does not take at once are
// queued for that client and written by the loop as the socket drains. A
// client whose queue passes its bound (it stopped reading) is closed with
// 1008, so one slow reader never holds up the others.
//
// A connection whose first bytes are "GET" is an opening handshake; one that
// begins with anything else speaks frames from the start, without a
// handshake (and without OnConnect): its messages reach the hook and it is
// sent to as any other. Bytes a frame cannot begin with (an opcode that is
// not known, reserved bits) are answered, there as after a handshake, with
// a close frame whose reason is "Goodbye...", and the client is closed.
//
// Time limits: a connection that has not completed its handshake within the
// handshake time-out is closed; an open connection that has sent nothing for
// half the idle time-out is pinged, and closed (1001) when it stays silent
// for the whole time-out. When all slots are taken a new connection evicts
// the oldest one still in its handshake (if it has waited a little), or is
// answered 503 and closed.
//
// One thread serves every client. It sleeps until a socket has something
// for it: each client slot, the listening socket and the wake-up that other
// threads give have an event of their own, set by the socket's network
// events, and the loop waits on all of them at once. What one read brings
// is handled as a batch: the answers to its messages leave in one send.
//
// A trace of what the server does goes to standard output.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "runtime/locks.h"
#include "runtime/scoped_handle.h"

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
  // The server has begun to close the client with the status (a close frame
  // is on its way); OnDisconnect follows once the socket is closed.
  virtual void OnClosing(int id, int status) {}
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
constexpr int kWsClosePolicyViolation = 1008;

// Limits of a server; set them before run().
struct wsServerLimits {
  // Bytes queued for one client beyond what its socket took; over it the
  // client is closed with 1008.
  size_t maxQueued = 32 * 1024 * 1024;
  DWORD handshakeTimeoutMs = 10000;
  DWORD idleTimeoutMs = 120000;  // 0: no idle time-out
  // A connection still in its handshake for this long may be evicted for a
  // new one when the table is full.
  DWORD evictPendingAfterMs = 500;
  // How long a closing client may go without taking any of what is queued
  // for it (the replies queued before the close, then the close frame)
  // before it is closed without the rest. Closing lasts no longer than the
  // idle time-out in all (when that is longer than the linger).
  DWORD closeLingerMs = 2000;
};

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
  // Before run() only.
  void setLimits(const wsServerLimits& limits) { limits_ = limits; }
  // Connections answered 503 because the table was full.
  int refusedCount() const { return refused_; }

 private:
  struct Client {
    SOCKET socket = INVALID_SOCKET;
    // Frames are read and sent: the handshake completed, or the client's
    // first bytes were not a request head (it speaks frames from the start).
    bool open = false;
    // Bytes received are input[inputStart, inputEnd); the room after
    // inputEnd takes the next receive, so the buffer is not cleared or moved
    // for every read.
    std::string input;
    size_t inputStart = 0;
    size_t inputEnd = 0;
    size_t readSize = 0;     // the room a receive asks for; grows while receives fill it
    size_t frameNeeded = 0;  // size of the frame being received, once its header is in
    std::string message;     // fragments of the message being assembled
    int messageOpcode = -1;  // opcode of that message, -1 when none
    std::string output;      // queued bytes; those before outputStart are sent
    size_t outputStart = 0;
    // Set while the loop handles what one read brought: the answers the
    // hook sends meanwhile are queued and go out together in one send
    // afterwards, not one send each.
    bool corked = false;
    int dropStatus = 0;      // another thread asked to close it with this status
    std::string dropReason;
    bool dropSilently = false;  // the socket failed: close without a close frame
    DWORD closingSince = 0;  // nonzero: a close frame is queued; no more reading
    // Closing: the tick the socket last took queued bytes (or the close
    // began). A client that keeps reading is given what was queued before
    // the close, however long it is; one that stops for the close linger
    // loses the rest.
    DWORD closingProgress = 0;
    bool peerAskedClose = false;  // closing because the peer's close frame came
    // Closing: the reason the disconnect names once the client is closed
    // (null: one that tells how the close ended).
    const char* closeReason = nullptr;
    bool finSent = false;    // closing: the close frame is out and the sending side shut
    DWORD accepted = 0;      // tick of the accept
    DWORD lastHeard = 0;     // tick of the last bytes received
    bool pinged = false;     // a keep-alive ping is out since lastHeard
  };

  void acceptClient();
  // Makes room in a full table; false when there is none.
  // Closing, the close frame sent: true once the peer has closed its side.
  bool peerClosed(Client& client);
  bool evictStalledHandshake();
  void readClient(int id);
  // Handles what the client's input holds; false when the client was disconnected.
  bool handleInput(int id);
  // The frame's payload lies unmasked at payload (in the client's input).
  bool handleFrame(int id, const struct wsFrame& frame, const char* payload);
  // Room for at least want bytes after the client's input.
  void makeInputRoom(Client& client, size_t want);
  void disconnect(int id, const char* reason);
  // Queues a close frame with the status and the text and lets the client
  // drain it; the disconnect that follows names disconnectReason when given.
  // A client still in its handshake is closed at once.
  void fail(int id, int status, const char* text, const char* disconnectReason = nullptr);
  // Under the lock, the close frame queued: no more reading from the client;
  // the loop closes it once what is queued is out (or it stops taking it).
  void beginClosing(int id);
  // Under the lock: queues the bytes of first and then of second for the
  // client (sending what the socket takes at once, both in one call). False
  // when the client is gone or closing. With bounded, a queue over the bound
  // marks the client for a 1008 close.
  bool queueBytes(int id, const char* first, size_t firstLength, const char* second, size_t secondLength,
                  bool bounded);
  bool queueBytes(int id, const std::string& bytes, bool bounded) {
    return queueBytes(id, bytes.data(), bytes.size(), nullptr, 0, bounded);
  }
  bool sendFrame(int id, int opcode, const char* payload, size_t length);
  // Under the lock: writes queued bytes until the socket would block.
  void flushOutput(int id);
  bool hasOutput(const Client& client) const { return client.outputStart < client.output.size(); }
  // Time-outs, keep-alive pings, closes asked by other threads, drained closes.
  void serviceClients();
  DWORD selectTimeout() const;
  // Reads and writes what the client's network events call for.
  void serviceSocket(int id);
  // Services every client whose socket select finds readable or failed:
  // what its event did not tell (a peer that went away) is seen here.
  void sweepClients();
  // Gives closing clients a bounded time to drain, then closes them all.
  void drainAndCloseAll();
  void trace(const char* kind, int id, const std::string& text);
  void wakeLoop();

  volatile LONG running_ = 0;  // set once listening, cleared by stop()
  volatile LONG failed_ = 0;
  wsHookInterface* hook_;
  ScopedSocket listening_;
  // The loop waits on events: one per client slot (its socket's network
  // events), one for the listening socket and one that stop() and queued
  // sends of other threads set.
  ScopedHandle wake_;
  ScopedHandle acceptEvent_;
  ScopedHandle clientEvents_[kWsMaxClients];
  int nextFirst_ = 0;
  DWORD lastSweep_ = GetTickCount();  // the client slot first in the next wait, so each gets its turn
  Client clients_[kWsMaxClients];
  uint32_t maxMessage_;
  wsServerLimits limits_;
  int boundPort_ = 0;
  volatile LONG refused_ = 0;
  bool winsockStarted_ = false;
  CriticalSection lock_;
};
