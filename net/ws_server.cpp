#include "net/ws_server.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "net/ws_protocol.h"
#include "runtime/heap.h"
#include "runtime/locks.h"

namespace {

// Bytes one client may deliver in one wake-up of the loop (more when a
// single frame needs it), so a busy client cannot hold the others up.
constexpr size_t kReadPerWakeUp = 1024 * 1024;
// The room a client's first receive asks for. A receive that fills its room
// doubles it for the next one, up to the largest; a frame being received
// asks for at least what it still lacks. A receive that comes back short has
// taken all the socket held, so no further receive is tried until select
// reports the socket again.
constexpr size_t kReadFirst = 16 * 1024;
constexpr size_t kReadLargest = 256 * 1024;
// An input buffer grown beyond this for a large message is given back once
// the message has been handled.
constexpr size_t kInputKept = 4 * 1024 * 1024;
// The most bytes handed to one send call.
constexpr size_t kSendLargest = 1024 * 1024;

bool SetNonBlocking(SOCKET s) {
  u_long nonBlocking = 1;
  return ioctlsocket(s, FIONBIO, &nonBlocking) == 0;
}

// Ticks since a stamp, safe across the wrap of GetTickCount.
DWORD Since(DWORD stamp) { return GetTickCount() - stamp; }

// The reason of the close frame that answers bytes no frame can begin with.
constexpr char kWsGoodbye[] = "Goodbye...";

// A client's first bytes that open a request head (an opening handshake).
bool StartsHandshake(std::string_view bytes) { return bytes.compare(0, 3, "GET") == 0; }

}  // namespace

void wsServer::trace(const char* kind, int id, const std::string& text) {
  if (id >= 0) {
    std::printf("[%s] [CLI: %d] %s\n", kind, id, text.c_str());
  } else {
    std::printf("[%s] %s\n", kind, text.c_str());
  }
  // Lines are left to the stream's buffer (a write per message would cost
  // a system call per message); an error is written out at once.
  if (kind[0] == 'E') {
    std::fflush(stdout);
    InterlockedExchange(&failed_, 1);
  }
}

wsServer::wsServer(wsHookInterface* hook, int port, uint32_t maxMessage, uint32_t bindAddress)
    : hook_(hook), maxMessage_(maxMessage) {
  WSADATA data;
  int error = WSAStartup(MAKEWORD(2, 2), &data);
  if (error) {
    std::printf("Winsock 2 couldn't be launched! Error #%d\n", error);
    trace("ERROR", -1, "WSAStartup failed.");
    return;
  }
  winsockStarted_ = true;
  listening_.reset(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!listening_) {
    trace("ERROR", -1, "Error opening the socket.");
    return;
  }
  if (!SetNonBlocking(listening_.get())) {
    trace("ERROR", -1, "Failed to set socket to nonblocking-io mode");
    return;
  }
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = bindAddress;
  address.sin_port = htons(u_short(port));
  if (bind(listening_.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    trace("ERROR", -1, "Failed to bind to port");
    return;
  }
  // A deep backlog: a burst of clients is taken (or answered 503) at once
  // instead of waiting for the system to retry dropped connection requests.
  if (listen(listening_.get(), SOMAXCONN) != 0) {
    trace("ERROR", -1, "Failed to listen on port");
    return;
  }
  int length = sizeof(address);
  if (getsockname(listening_.get(), reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    boundPort_ = ntohs(address.sin_port);
  }
  // The loop sleeps on events rather than in select: a socket's event is
  // set by its network events themselves and resets itself as it wakes the
  // loop, so a wake-up costs no further call to learn or clear what is
  // ready. A receive (or an accept) arms the event again for what the
  // socket holds next; the sockets stay non-blocking.
  auto newEvent = [] { return CreateEventA(nullptr, FALSE, FALSE, nullptr); };
  wake_.reset(newEvent());
  acceptEvent_.reset(newEvent());
  bool events = wake_ && acceptEvent_;
  for (ScopedHandle& event : clientEvents_) {
    event.reset(newEvent());
    events = events && event;
  }
  if (!events || WSAEventSelect(listening_.get(), acceptEvent_.get(), FD_ACCEPT) != 0) {
    trace("ERROR", -1, "Failed to create the socket events");
    return;
  }
  trace("MESSAGE", -1, "Server started. Now listening on port");
  // Set here, not in run(), so that a stop() before run() starts is not lost.
  InterlockedExchange(&running_, 1);
  if (hook_) hook_->OnServerStartup(this);
}

wsServer::~wsServer() {
  for (int id = 0; id < kWsMaxClients; id++) {
    if (clients_[id].socket != INVALID_SOCKET) disconnect(id, "server destroyed");
  }
  listening_.reset();
  if (winsockStarted_) WSACleanup();
  if (hook_) hook_->OnServerShutdown();
}

int wsServer::clientCount() {
  SectionLock lock(lock_);
  int count = 0;
  for (const Client& client : clients_) count += client.socket != INVALID_SOCKET;
  return count;
}

DWORD wsServer::selectTimeout() const {
  // Often enough to see the time limits in time; never a busy loop.
  DWORD timeout = 1000;
  auto tighten = [&timeout](DWORD limit) {
    if (limit && limit / 4 < timeout) timeout = limit / 4;
  };
  tighten(limits_.handshakeTimeoutMs);
  tighten(limits_.idleTimeoutMs);
  tighten(limits_.closeLingerMs);
  return timeout < 10 ? 10 : timeout;
}

void wsServer::run() {
  if (failed()) return;
  while (running_) {
    HANDLE handles[2 + kWsMaxClients];
    int ids[2 + kWsMaxClients];
    DWORD count = 0;
    handles[count] = wake_.get();
    ids[count++] = -2;
    handles[count] = acceptEvent_.get();
    ids[count++] = -1;
    {
      SectionLock lock(lock_);
      for (int k = 0; k < kWsMaxClients; k++) {
        int id = (nextFirst_ + k) % kWsMaxClients;
        if (clients_[id].socket == INVALID_SOCKET) continue;
        handles[count] = clientEvents_[id].get();
        ids[count++] = id;
      }
    }
    // The first set event of the list wakes the loop; the others stay set
    // and wake the next wait at once.
    DWORD signalled = WaitForMultipleObjects(count, handles, FALSE, selectTimeout());
    if (signalled == WAIT_FAILED) {
      trace("ERROR", -1, "Error waiting for the sockets: " + std::to_string(GetLastError()));
      Sleep(1);
      continue;
    }
    if (!running_) break;
    if (signalled == WAIT_TIMEOUT) {
      // A connection whose arrival the listening socket's event did not
      // tell (a busy machine) is taken at the latest now.
      acceptClient();
    } else if (signalled < WAIT_OBJECT_0 + count) {
      int id = ids[signalled - WAIT_OBJECT_0];
      if (id == -1) {
        acceptClient();
      } else if (id >= 0) {
        serviceSocket(id);
        nextFirst_ = (id + 1) % kWsMaxClients;
      }
    }
    // A peer that went away without its socket's event telling it (under
    // Wine a reset, or a close right after data, is not always reported)
    // is found at the latest within a wait's time.
    if (signalled == WAIT_TIMEOUT || Since(lastSweep_) >= selectTimeout()) sweepClients();
    serviceClients();
  }
  drainAndCloseAll();
}

void wsServer::sweepClients() {
  lastSweep_ = GetTickCount();
  fd_set readSet;
  fd_set errorSet;
  FD_ZERO(&readSet);
  FD_ZERO(&errorSet);
  {
    SectionLock lock(lock_);
    for (const Client& client : clients_) {
      if (client.socket == INVALID_SOCKET || client.closingSince) continue;
      FD_SET(client.socket, &readSet);
      FD_SET(client.socket, &errorSet);
    }
  }
  if (readSet.fd_count == 0) return;
  timeval none = {0, 0};
  if (select(0, &readSet, nullptr, &errorSet, &none) <= 0) return;
  for (int id = 0; id < kWsMaxClients; id++) {
    SOCKET socket = clients_[id].socket;
    if (socket == INVALID_SOCKET || clients_[id].closingSince) continue;
    if (FD_ISSET(socket, &readSet) || FD_ISSET(socket, &errorSet)) serviceSocket(id);
  }
}

void wsServer::serviceSocket(int id) {
  Client& client = clients_[id];
  {
    SectionLock lock(lock_);
    if (hasOutput(client)) flushOutput(id);
  }
  // Data, the peer's close or room to write: a receive that finds nothing
  // costs no more than asking which it was.
  if (!client.closingSince) readClient(id);
}

void wsServer::serviceClients() {
  for (int id = 0; id < kWsMaxClients; id++) {
    Client& client = clients_[id];
    if (client.socket == INVALID_SOCKET) continue;
    int dropStatus;
    bool silently;
    std::string reason;
    {
      SectionLock lock(lock_);
      dropStatus = client.dropStatus;
      silently = client.dropSilently;
      reason = client.dropReason;
      client.dropStatus = 0;
    }
    if (silently) {
      disconnect(id, "send failed");
      continue;
    }
    if (client.closingSince) {
      SectionLock lock(lock_);
      bool drained = !hasOutput(client);
      DWORD stalled = Since(client.closingProgress);
      lock.Unlock();
      // Closed when everything queued is out and the peer has closed its
      // side too: closing the socket while the peer still sends would reset
      // the connection before the peer read the close frame. A peer that
      // stops taking what is queued (or never closes) is let go once the
      // linger time passes without progress, or the idle time-out in all.
      if (drained && peerClosed(client)) {
        disconnect(id, client.closeReason            ? client.closeReason
                       : client.peerAskedClose ? "asked to close connection"
                                               : "closed");
      } else if (stalled >= limits_.closeLingerMs ||
                 (limits_.idleTimeoutMs > limits_.closeLingerMs &&
                  Since(client.closingSince) >= limits_.idleTimeoutMs)) {
        disconnect(id, client.closeReason ? client.closeReason
                       : drained          ? "peer did not close in time"
                                          : "close not drained in time");
      }
      continue;
    }
    if (dropStatus) {
      fail(id, dropStatus, reason.c_str());
      continue;
    }
    if (!client.open) {
      if (limits_.handshakeTimeoutMs && Since(client.accepted) >= limits_.handshakeTimeoutMs) {
        disconnect(id, "Handshake timed out");
      }
      continue;
    }
    if (!limits_.idleTimeoutMs) continue;
    DWORD silent = Since(client.lastHeard);
    if (silent >= limits_.idleTimeoutMs) {
      fail(id, kWsCloseGoingAway, "idle");
    } else if (silent >= limits_.idleTimeoutMs / 2 && !client.pinged) {
      client.pinged = true;
      SectionLock lock(lock_);
      queueBytes(id, wsEncodeFrame(kWsOpPing, "keep-alive", 10), false);
    }
  }
}

void wsServer::drainAndCloseAll() {
  for (int id = 0; id < kWsMaxClients; id++) {
    Client& client = clients_[id];
    if (client.socket == INVALID_SOCKET) continue;
    if (client.closingSince) continue;
    fail(id, kWsCloseGoingAway, "server stopping");
  }
  DWORD started = GetTickCount();
  for (;;) {
    fd_set writeSet;
    FD_ZERO(&writeSet);
    {
      SectionLock lock(lock_);
      for (const Client& client : clients_) {
        if (client.socket != INVALID_SOCKET && hasOutput(client)) FD_SET(client.socket, &writeSet);
      }
    }
    if (writeSet.fd_count == 0 || Since(started) >= limits_.closeLingerMs) break;
    timeval timeout = {0, 20000};
    if (select(0, nullptr, &writeSet, nullptr, &timeout) == SOCKET_ERROR) break;
    for (int id = 0; id < kWsMaxClients; id++) {
      SectionLock lock(lock_);
      if (clients_[id].socket != INVALID_SOCKET && FD_ISSET(clients_[id].socket, &writeSet)) flushOutput(id);
    }
  }
  for (int id = 0; id < kWsMaxClients; id++) {
    if (clients_[id].socket != INVALID_SOCKET) disconnect(id, "server stopping");
  }
}

void wsServer::stop() {
  InterlockedExchange(&running_, 0);
  wakeLoop();
}

void wsServer::wakeLoop() {
  if (wake_) SetEvent(wake_.get());
}

bool wsServer::evictStalledHandshake() {
  int oldest = -1;
  for (int id = 0; id < kWsMaxClients; id++) {
    const Client& client = clients_[id];
    if (client.socket == INVALID_SOCKET || client.open || client.closingSince) continue;
    if (Since(client.accepted) < limits_.evictPendingAfterMs) continue;
    if (oldest < 0 || Since(client.accepted) > Since(clients_[oldest].accepted)) oldest = id;
  }
  if (oldest < 0) return false;
  disconnect(oldest, "Handshake pending while the table is full");
  return true;
}

void wsServer::acceptClient() {
  // The connections waiting in the backlog are taken now, sixteen at a time
  // so that the clients are served between; when more may wait, the loop
  // comes back at once.
  constexpr int kRounds = 16;
  for (int round = 0; round < kRounds; round++) {
    ScopedSocket socket(accept(listening_.get(), nullptr, nullptr));
    if (!socket) return;  // nothing more waiting
    if (round == kRounds - 1) SetEvent(acceptEvent_.get());
    SetNonBlocking(socket.get());
    int id = 0;
    while (id < kWsMaxClients && clients_[id].socket != INVALID_SOCKET) id++;
    if (id == kWsMaxClients && evictStalledHandshake()) {
      id = 0;
      while (id < kWsMaxClients && clients_[id].socket != INVALID_SOCKET) id++;
    }
    if (id == kWsMaxClients) {
      // A full table still answers; the caller may try again later.
      InterlockedIncrement(&refused_);
      std::string reply = wsHttpErrorReply(503, "Service Unavailable", "Too many connections\r\n",
                                           "Retry-After: 1\r\n");
      ::send(socket.get(), reply.data(), int(reply.size()), 0);
      shutdown(socket.get(), SD_SEND);
      // What the client already sent is read away, so that the close does
      // not reset the connection before the reply is read.
      char drain[1024];
      while (recv(socket.get(), drain, sizeof(drain), 0) > 0) {
      }
      trace("MESSAGE", -1, "connection refused: all slots taken");
      continue;
    }
    // Its own event instead of the listening socket's, which it inherits.
    ResetEvent(clientEvents_[id].get());
    if (WSAEventSelect(socket.get(), clientEvents_[id].get(), FD_READ | FD_WRITE | FD_CLOSE) != 0) continue;
    BOOL keepAlive = TRUE;
    setsockopt(socket.get(), SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&keepAlive),
               sizeof(keepAlive));
    BOOL noDelay = TRUE;
    setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
               sizeof(noDelay));
    {
      SectionLock lock(lock_);
      clients_[id] = Client();
      clients_[id].socket = socket.release();
      clients_[id].accepted = clients_[id].lastHeard = GetTickCount();
    }
    trace("MESSAGE", id, "new connection");
  }
}

void wsServer::makeInputRoom(Client& client, size_t want) {
  if (client.input.size() - client.inputEnd >= want) return;
  size_t have = client.inputEnd - client.inputStart;
  if (client.inputStart > 0) {
    // Only the unhandled tail moves: a frame still being received.
    if (have) std::memmove(&client.input[0], &client.input[client.inputStart], have);
    client.inputStart = 0;
    client.inputEnd = have;
  }
  // Grown by at least half again, so that a reader that keeps asking for a
  // little more does not move the whole buffer each time.
  if (client.input.size() - client.inputEnd < want) {
    client.input.resize(std::max(have + want, client.input.size() + client.input.size() / 2));
  }
}

void wsServer::readClient(int id) {
  Client& client = clients_[id];
  bool closed = false;
  size_t taken = 0;
  if (client.readSize == 0) client.readSize = kReadFirst;
  for (;;) {
    size_t have = client.inputEnd - client.inputStart;
    size_t want = client.readSize;
    if (client.frameNeeded > have && client.frameNeeded - have > want) want = client.frameNeeded - have;
    makeInputRoom(client, want);
    size_t room = client.input.size() - client.inputEnd;
    int ask = room > 0x7FFFFFFF ? 0x7FFFFFFF : int(room);
    int received = recv(client.socket, &client.input[client.inputEnd], ask, 0);
    if (received > 0) {
      client.inputEnd += size_t(received);
      taken += size_t(received);
      client.lastHeard = GetTickCount();
      client.pinged = false;
      if (received < ask) break;  // all the socket held
      if (client.readSize < kReadLargest) client.readSize *= 2;
      if (taken >= kReadPerWakeUp && taken >= client.frameNeeded) break;
      continue;
    }
    if (received == 0 || WSAGetLastError() != WSAEWOULDBLOCK) closed = true;
    break;
  }
  // What came before a close is still handled (a close frame, say).
  if (client.inputEnd > client.inputStart) {
    {
      SectionLock lock(lock_);
      client.corked = true;
    }
    bool alive = handleInput(id);
    {
      SectionLock lock(lock_);
      client.corked = false;
      if (client.socket != INVALID_SOCKET && hasOutput(client)) flushOutput(id);
    }
    if (!alive) return;
  }
  if (closed && client.socket != INVALID_SOCKET) {
    std::printf("Errno: %d\nClient %d quit. Status: 0\n", errno, id);
    disconnect(id, "Client Status is 0");
  }
}

bool wsServer::handleInput(int id) {
  Client& client = clients_[id];
  std::string_view pending(client.input.data() + client.inputStart, client.inputEnd - client.inputStart);
  if (!client.open && !StartsHandshake(pending)) {
    // The first bytes of a request head may come alone; anything else is
    // a frame (or what must be refused as one).
    if (pending.size() < 3 && std::string_view("GET").substr(0, pending.size()) == pending) return true;
    SectionLock lock(lock_);
    client.open = true;
  }
  if (!client.open) {
    size_t end = pending.find("\r\n\r\n");
    if (end == std::string::npos || end + 4 > kWsMaxHandshakeSize) {
      if (end == std::string::npos && pending.size() <= kWsMaxHandshakeSize) {
        return true;  // wait for the rest
      }
      {
        SectionLock lock(lock_);
        queueBytes(id, wsHttpErrorReply(431, "Request Header Fields Too Large", "Request head too long\r\n"),
                   false);
        flushOutput(id);
      }
      disconnect(id, "Handshake too long");
      return false;
    }
    trace("MESSAGE", id, "handshake");
    wsHandshake handshake(std::string(pending.substr(0, end + 4)));
    client.inputStart += end + 4;
    if (!handshake.parse()) {
      trace("MESSAGE", id, "handshake failed: " + handshake.error);
      {
        SectionLock lock(lock_);
        queueBytes(id, handshake.reply, false);
        flushOutput(id);
      }
      disconnect(id, "Handshake failed");
      return false;
    }
    {
      SectionLock lock(lock_);
      if (!queueBytes(id, handshake.reply, false)) {
        lock.Unlock();
        disconnect(id, "send failed");
        return false;
      }
      client.open = true;
    }
    trace("MESSAGE", id, "handshake complete");
    if (hook_) hook_->OnConnect(id);
    if (client.socket == INVALID_SOCKET) return false;  // the hook disconnected it
  }
  while (client.inputStart < client.inputEnd) {
    char* data = &client.input[client.inputStart];
    wsFrame frame = wsDecodeFrameHeader(data, client.inputEnd - client.inputStart, maxMessage_);
    if (frame.error == kWsCloseTooBig) {
      fail(id, kWsCloseTooBig, "message too big");
      return false;
    }
    if (frame.error || frame.size) wsPrintFrameHeader(data, client.inputEnd - client.inputStart);
    if (frame.error) {
      trace("MESSAGE", id, "sent invalid hybi10 data!");
      fail(id, frame.error, kWsGoodbye, "invalid hybi10 data");
      return false;
    }
    if (frame.size == 0) {
      client.frameNeeded = frame.needed;  // the rest of the frame is still on its way
      break;
    }
    client.frameNeeded = 0;
    client.inputStart += frame.size;
    // Unmasked where it lies; handleFrame copies what it keeps before it
    // calls the hook.
    char* payload = data + frame.payloadOffset;
    if (frame.masked) wsUnmask(payload, frame.payloadLength, frame.mask);
    if (!handleFrame(id, frame, payload)) return false;
    if (client.closingSince) return false;
  }
  if (client.inputStart == client.inputEnd) {
    client.inputStart = client.inputEnd = 0;
    if (client.input.size() > kInputKept) std::string().swap(client.input);
  }
  return true;
}

bool wsServer::handleFrame(int id, const wsFrame& frame, const char* payload) {
  Client& client = clients_[id];
  const size_t length = frame.payloadLength;
  switch (frame.opcode) {
    case kWsOpPing: {
      SectionLock lock(lock_);
      queueBytes(id, wsEncodeFrame(kWsOpPong, payload, length), false);
      return true;
    }
    case kWsOpPong:
      trace("MESSAGE", -1, "recieved a pong but never pinged?!");
      return true;
    case kWsOpClose: {
      trace("MESSAGE", id, "close connection");
      // Echo the status code (or none). A one-byte body or a code that may
      // not be sent is a protocol error; a reason that is not UTF-8 is
      // invalid data.
      int status = kWsCloseNormal;
      if (length == 1) {
        status = kWsCloseProtocolError;
      } else if (length >= 2) {
        status = (uint8_t(payload[0]) << 8) | uint8_t(payload[1]);
        bool known = (status >= 1000 && status <= 1003) || (status >= 1007 && status <= 1011) ||
                     (status >= 3000 && status <= 4999);
        if (!known) {
          status = kWsCloseProtocolError;
        } else if (!wsIsValidUtf8(payload + 2, length - 2)) {
          status = kWsCloseInvalidData;
        }
      }
      // The answer goes out after whatever was queued before it (the
      // replies to messages that came before the close), and the client is
      // closed once all of it is out.
      SectionLock lock(lock_);
      queueBytes(id, length == 0 ? wsEncodeFrame(kWsOpClose, "", 0) : wsEncodeCloseFrame(status, ""), false);
      client.peerAskedClose = true;
      beginClosing(id);
      return false;
    }
    case kWsOpContinuation:
      if (client.messageOpcode < 0) {
        fail(id, kWsCloseProtocolError, "continuation without a message");
        return false;
      }
      break;
    default:  // text or binary
      if (client.messageOpcode >= 0) {
        fail(id, kWsCloseProtocolError, "new message inside a fragmented one");
        return false;
      }
      client.messageOpcode = frame.opcode;
      client.message.clear();
      break;
  }
  if (client.message.size() + length > maxMessage_) {
    fail(id, kWsCloseTooBig, "message too big");
    return false;
  }
  std::string message;
  if (client.message.empty() && frame.fin) {
    message.assign(payload, length);
  } else {
    client.message.append(payload, length);
    if (!frame.fin) return true;
    message.swap(client.message);
  }
  int opcode = client.messageOpcode;
  client.messageOpcode = -1;
  if (opcode == kWsOpText) {
    if (!wsIsValidUtf8(message.data(), message.size())) {
      fail(id, kWsCloseInvalidData, "text is not UTF-8");
      return false;
    }
    trace("MESSAGE", id, "Got message: " + std::to_string(message.size()) + " bytes");
    if (hook_) hook_->OnMessage(id, std::move(message));
  } else {
    trace("MESSAGE", id, "Got binary message: " + std::to_string(message.size()) + " bytes");
    if (hook_) hook_->OnBinaryMessage(id, std::move(message));
  }
  return client.socket != INVALID_SOCKET;
}

bool wsServer::peerClosed(Client& client) {
  if (!client.finSent) {
    shutdown(client.socket, SD_SEND);
    client.finSent = true;
  }
  // What the peer still sends is read away.
  char drain[16384];
  for (;;) {
    int n = recv(client.socket, drain, sizeof(drain), 0);
    if (n > 0) continue;
    return n == 0 || WSAGetLastError() != WSAEWOULDBLOCK;
  }
}

void wsServer::disconnect(int id, const char* reason) {
  trace("MESSAGE", id, std::string("disconnected. Reason: ") + reason);
  {
    SectionLock lock(lock_);
    Client& client = clients_[id];
    if (client.socket == INVALID_SOCKET) return;
    CloseOwnedSocket(client.socket);
    client = Client();
  }
  if (hook_) hook_->OnDisconnect(id);
}

void wsServer::fail(int id, int status, const char* text, const char* disconnectReason) {
  Client& client = clients_[id];
  if (!client.open) {
    disconnect(id, disconnectReason ? disconnectReason : text);
    return;
  }
  {
    SectionLock lock(lock_);
    if (client.closingSince) return;
    // Beyond the bound: the close frame must get out even to a client
    // that is over it.
    queueBytes(id, wsEncodeCloseFrame(status, text), false);
    client.closeReason = disconnectReason;
    beginClosing(id);
  }
  trace("MESSAGE", id, "closing with " + std::to_string(status) + ": " + text);
  if (hook_) hook_->OnClosing(id, status);
}

void wsServer::beginClosing(int id) {
  Client& client = clients_[id];
  DWORD now = GetTickCount();
  client.closingSince = client.closingProgress = now ? now : 1;
  flushOutput(id);
}

bool wsServer::queueBytes(int id, const char* first, size_t firstLength, const char* second, size_t secondLength,
                          bool bounded) {
  Client& client = clients_[id];
  if (client.socket == INVALID_SOCKET || client.dropSilently) return false;
  if (bounded && (client.closingSince || client.dropStatus)) return false;
  bool wasIdle = !hasOutput(client);
  const size_t total = firstLength + secondLength;
  size_t offset = 0;  // bytes of first and second together that the socket took
  if (wasIdle && !client.corked) {
    // Nothing queued: hand the socket what it takes now, both parts in one
    // call; it never waits.
    while (offset < total) {
      WSABUF buffers[2];
      DWORD count = 0;
      size_t budget = kSendLargest;
      if (offset < firstLength) {
        size_t n = std::min(firstLength - offset, budget);
        buffers[count++] = {ULONG(n), const_cast<char*>(first + offset)};
        budget -= n;
      }
      size_t inSecond = offset > firstLength ? offset - firstLength : 0;
      if (budget && inSecond < secondLength) {
        buffers[count++] = {ULONG(std::min(secondLength - inSecond, budget)), const_cast<char*>(second + inSecond)};
      }
      DWORD sent = 0;
      if (WSASend(client.socket, buffers, count, &sent, 0, nullptr, nullptr) == 0) {
        offset += sent;
        if (sent) continue;
        break;
      }
      if (WSAGetLastError() != WSAEWOULDBLOCK) {
        client.dropSilently = true;
        wakeLoop();
        return false;
      }
      break;
    }
    client.output.clear();
    client.outputStart = 0;
  }
  if (offset == total) return true;
  if (offset < firstLength) {
    client.output.append(first + offset, firstLength - offset);
    offset = firstLength;
  }
  if (offset < total) client.output.append(second + (offset - firstLength), total - offset);
  if (bounded && client.output.size() - client.outputStart > limits_.maxQueued) {
    client.dropStatus = kWsClosePolicyViolation;
    client.dropReason = "client does not read: queue over its bound";
  }
  // The loop writes the rest once the socket takes more (or, corked, once
  // it has handled the read).
  if ((wasIdle && !client.corked) || client.dropStatus) wakeLoop();
  return true;
}

void wsServer::flushOutput(int id) {
  Client& client = clients_[id];
  while (hasOutput(client)) {
    size_t chunk = client.output.size() - client.outputStart;
    if (chunk > 0x100000) chunk = 0x100000;
    int n = ::send(client.socket, client.output.data() + client.outputStart, int(chunk), 0);
    if (n > 0) {
      client.outputStart += size_t(n);
      if (client.closingSince) client.closingProgress = GetTickCount();
      continue;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
      client.dropSilently = true;
      client.output.clear();
      client.outputStart = 0;
    }
    break;
  }
  if (!hasOutput(client)) {
    client.output.clear();
    client.outputStart = 0;
  } else if (client.outputStart > (1u << 20) && client.outputStart > client.output.size() / 2) {
    client.output.erase(0, client.outputStart);
    client.outputStart = 0;
  }
}

bool wsServer::sendFrame(int id, int opcode, const char* payload, size_t length) {
  if (id < 0 || id >= kWsMaxClients) return false;
  // The header goes out with the payload in one send; the payload is not
  // copied unless the socket leaves some of it to the queue.
  char header[kWsMaxFrameHeader];
  size_t headerLength = wsEncodeFrameHeader(header, opcode, length);
  SectionLock lock(lock_);
  if (!clients_[id].open) return false;
  return queueBytes(id, header, headerLength, payload, length, true);
}

void wsServer::send(int id, std::string message) { sendFrame(id, kWsOpText, message.data(), message.size()); }

void wsServer::sendBinary(int id, std::string message) {
  sendFrame(id, kWsOpBinary, message.data(), message.size());
}

void wsServer::broadcast(std::string message) {
  std::string frame = wsEncodeFrame(kWsOpText, message.data(), message.size());
  SectionLock lock(lock_);
  for (int id = 0; id < kWsMaxClients; id++) {
    if (clients_[id].open) queueBytes(id, frame, true);
  }
}

void wsServer::disconnectClient(int id, int status, std::string reason) {
  if (id < 0 || id >= kWsMaxClients) return;
  SectionLock lock(lock_);
  Client& client = clients_[id];
  if (client.socket == INVALID_SOCKET || client.closingSince) return;
  // The loop sends the close frame (or just closes a client that never
  // shook hands) and then reports OnDisconnect.
  client.dropStatus = status ? status : kWsCloseNormal;
  client.dropReason = reason;
  wakeLoop();
}
