#include "media/udp_socket.h"

namespace webrtc::voe {

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    Close();
    socket_ = other.socket_;
    other.socket_ = INVALID_SOCKET;
  }
  return *this;
}

bool UdpSocket::Bind(uint32_t addressNetworkOrder, uint16_t port) {
  Close();
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = addressNetworkOrder;
  address.sin_port = htons(port);
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    int error = WSAGetLastError();
    closesocket(s);
    WSASetLastError(error);
    return false;
  }
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  socket_ = s;
  return true;
}

void UdpSocket::Close() {
  if (socket_ != INVALID_SOCKET) {
    int error = WSAGetLastError();
    closesocket(socket_);
    WSASetLastError(error);
    socket_ = INVALID_SOCKET;
  }
}

uint16_t UdpSocket::LocalPort() const {
  sockaddr_in address{};
  int length = sizeof(address);
  if (socket_ == INVALID_SOCKET ||
      getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

}  // namespace webrtc::voe
