// A move-only owner of one WinSock UDP socket, and the process's WinSock
// start-up held for as long as an engine lives.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>

namespace webrtc::voe {

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket() { Close(); }
  UdpSocket(UdpSocket&& other) noexcept : socket_(other.socket_) { other.socket_ = INVALID_SOCKET; }
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // A new socket bound to address:port (address 0 = all interfaces); false
  // leaves this object without socket (WSAGetLastError tells why).
  bool Bind(uint32_t addressNetworkOrder, uint16_t port);
  void Close();
  bool valid() const { return socket_ != INVALID_SOCKET; }
  SOCKET get() const { return socket_; }
  // The bound port, 0 when unknown.
  uint16_t LocalPort() const;

 private:
  SOCKET socket_ = INVALID_SOCKET;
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
