// A move-only owner of one WinSock UDP socket, and the process's WinSock
// start-up held for as long as an engine lives.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>
#include <string>

#include "runtime/scoped_handle.h"

namespace webrtc::voe {

class UdpSocket {
 public:
  UdpSocket() = default;
  UdpSocket(UdpSocket&& other) noexcept = default;
  UdpSocket& operator=(UdpSocket&& other) noexcept = default;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // A new socket bound to address:port (address 0 = all interfaces); false
  // leaves this object without socket (WSAGetLastError tells why).
  bool Bind(uint32_t addressNetworkOrder, uint16_t port);
  // Takes a socket bound elsewhere (made non-blocking as Bind makes it);
  // false, leaving this object without socket, for an invalid one.
  bool Adopt(ScopedSocket socket);
  void Close();
  bool valid() const { return socket_.IsValid(); }
  SOCKET get() const { return socket_.get(); }
  // The bound port, 0 when unknown.
  uint16_t LocalPort() const;
  // The bound address as text ("0.0.0.0" for all interfaces), "" when
  // unknown.
  std::string LocalAddress() const;

 private:
  ScopedSocket socket_;  // closing keeps the thread's error values
};

// WSAStartup on construction, WSACleanup on destruction when it succeeded.
class WinsockScope {
 public:
  WinsockScope() { started_ = WSAStartup(MAKEWORD(2, 2), &data_) == 0; }
  ~WinsockScope() {
    if (started_) WSACleanup();
  }
  WinsockScope(const WinsockScope&) = delete;
  WinsockScope& operator=(const WinsockScope&) = delete;

 private:
  WSADATA data_{};
  bool started_ = false;
};

}  // namespace webrtc::voe
