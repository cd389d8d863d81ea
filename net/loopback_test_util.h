// Test support: a connected pair of TCP sockets on 127.0.0.1.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "runtime/host_tool_test_util.h"
#include "runtime/scoped_handle.h"

namespace net_test {

class WinsockScope {
 public:
  WinsockScope() {
    WSADATA data;
    ok_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockScope() {
    if (ok_) WSACleanup();
  }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// Keeps WinSock started for the whole test program, as the application does
// from start-up to shutdown. Without it the last WSACleanup of a test (a
// server's destructor, say) drops the count to zero, and Wine then closes
// every socket handle of the process, also ones that later tests reuse.
class WinsockForTheProgram : public ::testing::Environment {
 public:
  void SetUp() override { scope_ = new WinsockScope(); }
  void TearDown() override { delete scope_; }

 private:
  WinsockScope* scope_ = nullptr;
};

// A loopback socket listening on a port of its own, or INVALID_SOCKET;
// *address gets its address. The caller closes it.
inline SOCKET ListenLoopback(sockaddr_in* address) {
  ScopedSocket listener(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  *address = {};
  address->sin_family = AF_INET;
  address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(*address);
  if (!listener || bind(listener.get(), reinterpret_cast<sockaddr*>(address), sizeof(*address)) != 0 ||
      listen(listener.get(), 1) != 0 ||
      getsockname(listener.get(), reinterpret_cast<sockaddr*>(address), &length) != 0) {
    return INVALID_SOCKET;
  }
  return listener.release();
}

// True when a connection waits on the listening socket to be accepted.
inline bool ConnectionWaiting(SOCKET listener) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(listener, &set);
  timeval none = {0, 0};
  return select(0, &set, nullptr, nullptr, &none) > 0;
}

// Owns both ends; closes what is still open.
struct SocketPair {
  SOCKET client = INVALID_SOCKET;
  SOCKET server = INVALID_SOCKET;

  SocketPair() {
    sockaddr_in address;
    ScopedSocket listener(ListenLoopback(&address));
    if (!listener) return;
    client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
      server = accept(listener.get(), nullptr, nullptr);
    }
  }
  ~SocketPair() {
    CloseOwnedSocket(client);
    CloseOwnedSocket(server);
  }
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;

  bool ok() const { return client != INVALID_SOCKET && server != INVALID_SOCKET; }
  // Closes the client end (the server end then reads the close).
  void CloseClient() { CloseOwnedSocket(client); }
};

// Sends bytes from a thread after a pause, so that a reader sees them
// arrive in a later segment.
struct DelayedSend {
  SOCKET socket;
  const char* data;
  int length;
  DWORD delay;
  bool closeAfter;
  HANDLE thread = nullptr;

  static DWORD WINAPI Run(void* self) {
    DelayedSend* send = static_cast<DelayedSend*>(self);
    Sleep(send->delay);
    ::send(send->socket, send->data, send->length, 0);
    if (send->closeAfter) shutdown(send->socket, SD_SEND);
    return 0;
  }
  void Start() { thread = CreateThread(nullptr, 0, Run, this, 0, nullptr); }
  void Join() {
    if (thread) {
      WaitForSingleObject(thread, 10000);
      CloseOwnedHandle(thread);
    }
  }
};

// A loopback socket bound to a port of its own without listening: a
// connection to that port is refused while the socket lives. The caller
// closes it; *port gets the port (0 on failure).
inline SOCKET BindWithoutListening(int* port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address);
  *port = 0;
  if (s != INVALID_SOCKET && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    *port = ntohs(address.sin_port);
  }
  return s;
}

// A loopback TCP port that was free a moment ago (for a host program to
// listen on), or 0.
inline int FreeLoopbackPort() {
  int port = 0;
  ScopedSocket s(BindWithoutListening(&port));
  return port;
}

// A blocking connection to a loopback port, or INVALID_SOCKET.
inline SOCKET ConnectLoopback(int port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(u_short(port));
  if (s != INVALID_SOCKET && connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    CloseOwnedSocket(s);
  }
  return s;
}

// Polls a condition every 10 ms for up to the time given (ten seconds).
template <typename Condition>
bool Eventually(Condition condition, int milliseconds = 10000) {
  for (int i = 0; i < milliseconds / 10; i++) {
    if (condition()) return true;
    Sleep(10);
  }
  return condition();
}

// Runs a shell command line on the Linux host and waits (up to a minute)
// for it to end; its standard output goes to *output.
inline bool RunHostCommand(const std::string& command, std::string* output) {
  return host_tools::RunHostShell(command, output);
}

}  // namespace net_test
