#include "net/ws_server.h"

#include <cerrno>
#include <cstdio>

#include "net/ws_protocol.h"
#include "runtime/heap.h"

namespace {

// How long a send waits for room in the socket's buffer before the client is
// given up as dead.
constexpr int kSendWaitMilliseconds = 10000;


void CloseQuietly(SOCKET* socket) {
  if (*socket == INVALID_SOCKET) return;
  int error = WSAGetLastError();
  closesocket(*socket);
  *socket = INVALID_SOCKET;
  WSASetLastError(error);
}

}  // namespace

void wsServer::trace(const char* kind, int id, const std::string& text) {
  if (id >= 0) {
    std::printf("[%s] [CLI: %d] %s\n", kind, id, text.c_str());
  } else {
    std::printf("[%s] %s\n", kind, text.c_str());
  }
  std::fflush(stdout);
  if (kind[0] == 'E') InterlockedExchange(&failed_, 1);
}

wsServer::wsServer(wsHookInterface* hook, int port, uint32_t maxMessage, uint32_t bindAddress)
    : hook_(hook), maxMessage_(maxMessage) {
  InitializeCriticalSection(&lock_);
  WSADATA data;
  int error = WSAStartup(MAKEWORD(2, 2), &data);
  if (error) {
    std::printf("Winsock 2 couldn't be launched! Error #%d\n", error);
    trace("ERROR", -1, "WSAStartup failed.");
    return;
  }
  winsockStarted_ = true;
  listening_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listening_ == INVALID_SOCKET) {
    trace("ERROR", -1, "Error opening the socket.");
    return;
  }
  u_long nonBlocking = 1;
  if (ioctlsocket(listening_, FIONBIO, &nonBlocking) != 0) {
    trace("ERROR", -1, "Failed to set socket to nonblocking-io mode");
    return;
  }
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = bindAddress;
  address.sin_port = htons(u_short(port));
  if (bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    trace("ERROR", -1, "Failed to bind to port");
    return;
  }
  if (listen(listening_, 10) != 0) {
    trace("ERROR", -1, "Failed to listen on port");
    return;
  }
  int length = sizeof(address);
  if (getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    boundPort_ = ntohs(address.sin_port);
  }
  // stop() wakes the loop through a datagram to this socket.
  wake_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in loopback = {};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  length = sizeof(wakeAddress_);
  if (wake_ == INVALID_SOCKET ||
      bind(wake_, reinterpret_cast<sockaddr*>(&loopback), sizeof(loopback)) != 0 ||
      getsockname(wake_, reinterpret_cast<sockaddr*>(&wakeAddress_), &length) != 0 ||
      ioctlsocket(wake_, FIONBIO, &nonBlocking) != 0) {
    trace("ERROR", -1, "Failed to create the wake-up socket");
    return;
  }
  trace("MESSAGE", -1, "Server started. Now listening on port " + std::to_string(boundPort_));
  // Set here, not in run(), so that a stop() before run() starts is not lost.
  InterlockedExchange(&running_, 1);
  if (hook_) hook_->OnServerStartup(this);
}

wsServer::~wsServer() {
  for (int id = 0; id < kWsMaxClients; id++) {
    if (clients_[id].socket != INVALID_SOCKET) disconnect(id, "server destroyed");
  }
  CloseQuietly(&listening_);
  CloseQuietly(&wake_);
  if (winsockStarted_) WSACleanup();
  if (hook_) hook_->OnServerShutdown();
  DeleteCriticalSection(&lock_);
}

int wsServer::clientCount() {
  SectionLock lock(&lock_);
  int count = 0;
  for (const Client& client : clients_) count += client.socket != INVALID_SOCKET;
  return count;
}

void wsServer::run() {
  if (failed()) return;
  while (running_) {
    fd_set readSet;
    FD_ZERO(&readSet);
    FD_SET(wake_, &readSet);
    bool full = true;
    for (const Client& client : clients_) {
      if (client.socket == INVALID_SOCKET) {
        full = false;
      } else {
        FD_SET(client.socket, &readSet);
      }
    }
    // While every slot is taken the listening socket stays out of the set, so
    // a waiting connection does not wake the loop again and again.
    if (!full) FD_SET(listening_, &readSet);
    if (select(0, &readSet, nullptr, nullptr, nullptr) == SOCKET_ERROR) {
      trace("ERROR", -1, "Error using select(): " + std::to_string(WSAGetLastError()));
      // A socket that is no longer one would fail every select: drop such
      // clients; without a listening or wake-up socket the server cannot go on.
      auto isSocket = [](SOCKET s) {
        int type = 0, length = sizeof(type);
        return getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0;
      };
      if (!isSocket(listening_) || !isSocket(wake_)) break;
      for (int id = 0; id < kWsMaxClients; id++) {
        if (clients_[id].socket != INVALID_SOCKET && !isSocket(clients_[id].socket)) {
          disconnect(id, "socket lost");
        }
      }
      Sleep(1);
      continue;
    }
    if (FD_ISSET(wake_, &readSet)) {
      char drain[16];
      while (recv(wake_, drain, sizeof(drain), 0) > 0) {
      }
    }
    if (!running_) break;
    if (!full && FD_ISSET(listening_, &readSet)) acceptClient();
    for (int id = 0; id < kWsMaxClients; id++) {
      SOCKET socket = clients_[id].socket;
      if (socket != INVALID_SOCKET && FD_ISSET(socket, &readSet)) readClient(id);
    }
    for (int id = 0; id < kWsMaxClients; id++) {
      if (clients_[id].socket != INVALID_SOCKET && clients_[id].dropped) disconnect(id, "dropped");
    }
  }
  for (int id = 0; id < kWsMaxClients; id++) {
    if (clients_[id].socket != INVALID_SOCKET) fail(id, kWsCloseGoingAway, "server stopping");
  }
}

void wsServer::stop() {
  InterlockedExchange(&running_, 0);
  wakeLoop();
}

void wsServer::dropClient(int id) {
  clients_[id].dropped = true;
  shutdown(clients_[id].socket, SD_BOTH);
  wakeLoop();
}

void wsServer::wakeLoop() {
  if (wake_ != INVALID_SOCKET) {
    char byte = 0;
    sendto(wake_, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&wakeAddress_), sizeof(wakeAddress_));
  }
}

void wsServer::acceptClient() {
  int id = 0;
  while (id < kWsMaxClients && clients_[id].socket != INVALID_SOCKET) id++;
  if (id == kWsMaxClients) return;
  SOCKET socket = accept(listening_, nullptr, nullptr);
  if (socket == INVALID_SOCKET) return;  // the connection went away again
  BOOL keepAlive = TRUE;
  setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&keepAlive),
             sizeof(keepAlive));
  u_long nonBlocking = 1;
  ioctlsocket(socket, FIONBIO, &nonBlocking);
  {
    SectionLock lock(&lock_);
    clients_[id] = Client();
    clients_[id].socket = socket;
  }
  trace("MESSAGE", id, "new connection");
}

void wsServer::readClient(int id) {
  Client& client = clients_[id];
  char buffer[4096];
  bool closed = false;
  // At most 64 KiB per wake-up so one busy client cannot hold the loop.
  for (int round = 0; round < 16; round++) {
    int received = recv(client.socket, buffer, sizeof(buffer), 0);
    if (received > 0) {
      client.input.append(buffer, size_t(received));
      continue;
    }
    if (received == 0 || WSAGetLastError() != WSAEWOULDBLOCK) closed = true;
    break;
  }
  // What came before a close is still handled (a close frame, say).
  if (!client.input.empty() && !handleInput(id)) return;
  if (closed) {
    std::printf("Errno: %d\nClient %d quit. Status: 0\n", errno, id);
    disconnect(id, "Client Status is 0");
  }
}

bool wsServer::handleInput(int id) {
  Client& client = clients_[id];
  if (!client.open) {
    size_t end = client.input.find("\r\n\r\n");
    if (end == std::string::npos || end + 4 > kWsMaxHandshakeSize) {
      if (end == std::string::npos && client.input.size() <= kWsMaxHandshakeSize) {
        return true;  // wait for the rest
      }
      sendRaw(id, wsHttpErrorReply(431, "Request Header Fields Too Large",
                                   "Request head too long\r\n"));
      disconnect(id, "Handshake too long");
      return false;
    }
    trace("MESSAGE", id, "handshake");
    wsHandshake handshake(client.input.substr(0, end + 4));
    client.input.erase(0, end + 4);
    if (!handshake.parse()) {
      trace("MESSAGE", id, "handshake failed: " + handshake.error);
      sendRaw(id, handshake.reply);
      disconnect(id, "Handshake failed");
      return false;
    }
    if (!sendRaw(id, handshake.reply)) {
      disconnect(id, "send failed");
      return false;
    }
    {
      SectionLock lock(&lock_);
      client.open = true;
    }
    trace("MESSAGE", id, "handshake complete");
    if (hook_) hook_->OnConnect(id);
    if (client.socket == INVALID_SOCKET) return false;  // the hook disconnected it
  }
  while (!client.input.empty()) {
    wsFrame frame = wsDecodeFrame(client.input, maxMessage_);
    if (frame.error) {
      trace("MESSAGE", id, "sent invalid hybi10 data!");
      fail(id, frame.error, frame.error == kWsCloseTooBig ? "message too big" : "invalid data");
      return false;
    }
    if (frame.size == 0) return true;  // the rest of the frame is still on its way
    client.input.erase(0, frame.size);
    if (!handleFrame(id, frame)) return false;
  }
  return true;
}

bool wsServer::handleFrame(int id, const wsFrame& frame) {
  Client& client = clients_[id];
  switch (frame.opcode) {
    case kWsOpPing:
      if (!sendFrame(id, kWsOpPong, frame.payload)) {
        disconnect(id, "send failed");
        return false;
      }
      return true;
    case kWsOpPong:
      trace("MESSAGE", -1, "recieved a pong but never pinged?!");
      return true;
    case kWsOpClose: {
      trace("MESSAGE", id, "close connection");
      // Echo the status code (or none); a one-byte body or a bad code is a protocol error.
      std::string body;
      int status = kWsCloseNormal;
      if (frame.payload.size() == 1) {
        status = kWsCloseProtocolError;
      } else if (frame.payload.size() >= 2) {
        status = (uint8_t(frame.payload[0]) << 8) | uint8_t(frame.payload[1]);
        bool known = (status >= 1000 && status <= 1003) || (status >= 1007 && status <= 1011) ||
                     (status >= 3000 && status <= 4999);
        if (!known || !wsIsValidUtf8(frame.payload.data() + 2, frame.payload.size() - 2)) {
          status = kWsCloseProtocolError;
        }
      }
      if (frame.payload.empty()) {
        sendFrame(id, kWsOpClose, std::string());
      } else {
        sendRaw(id, wsEncodeCloseFrame(status, ""));
      }
      disconnect(id, "asked to close connection");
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
  if (client.message.size() + frame.payload.size() > maxMessage_) {
    fail(id, kWsCloseTooBig, "message too big");
    return false;
  }
  client.message += frame.payload;
  if (!frame.fin) return true;
  std::string message;
  message.swap(client.message);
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

void wsServer::disconnect(int id, const char* reason) {
  trace("MESSAGE", id, std::string("disconnected. Reason: ") + reason);
  {
    SectionLock lock(&lock_);
    Client& client = clients_[id];
    if (client.socket == INVALID_SOCKET) return;
    closesocket(client.socket);
    client = Client();
  }
  if (hook_) hook_->OnDisconnect(id);
}

void wsServer::fail(int id, int status, const char* reason) {
  if (clients_[id].open) sendRaw(id, wsEncodeCloseFrame(status, reason));
  disconnect(id, reason);
}

bool wsServer::sendRaw(int id, const std::string& bytes) {
  if (id < 0 || id >= kWsMaxClients) return false;
  SectionLock lock(&lock_);
  SOCKET socket = clients_[id].socket;
  if (socket == INVALID_SOCKET) return false;
  size_t sent = 0;
  DWORD started = GetTickCount();
  while (sent < bytes.size()) {
    size_t chunk = bytes.size() - sent;
    if (chunk > 0x100000) chunk = 0x100000;
    int n = ::send(socket, bytes.data() + sent, int(chunk), 0);
    if (n > 0) {
      sent += size_t(n);
      continue;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK || GetTickCount() - started > kSendWaitMilliseconds) {
      // The loop sees the dead connection and disconnects it.
      dropClient(id);
      return false;
    }
    fd_set writeSet;
    FD_ZERO(&writeSet);
    FD_SET(socket, &writeSet);
    timeval wait = {0, 100000};
    select(0, nullptr, &writeSet, nullptr, &wait);
  }
  return true;
}

bool wsServer::sendFrame(int id, int opcode, const std::string& payload) {
  return sendRaw(id, wsEncodeFrame(opcode, payload.data(), payload.size()));
}

void wsServer::send(int id, std::string message) {
  if (id < 0 || id >= kWsMaxClients) return;
  SectionLock lock(&lock_);
  if (clients_[id].open) sendFrame(id, kWsOpText, message);
}

void wsServer::sendBinary(int id, std::string message) {
  if (id < 0 || id >= kWsMaxClients) return;
  SectionLock lock(&lock_);
  if (clients_[id].open) sendFrame(id, kWsOpBinary, message);
}

void wsServer::broadcast(std::string message) {
  std::string frame = wsEncodeFrame(kWsOpText, message.data(), message.size());
  SectionLock lock(&lock_);
  for (int id = 0; id < kWsMaxClients; id++) {
    if (clients_[id].open) sendRaw(id, frame);
  }
}

void wsServer::disconnectClient(int id, int status, std::string reason) {
  if (id < 0 || id >= kWsMaxClients) return;
  SectionLock lock(&lock_);
  if (clients_[id].socket == INVALID_SOCKET) return;
  if (clients_[id].open) sendRaw(id, wsEncodeCloseFrame(status, reason));
  // The loop then disconnects it and reports OnDisconnect.
  dropClient(id);
}
