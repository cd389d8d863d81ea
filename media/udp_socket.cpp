/*
 * Opens, takes over and closes one non-blocking IPv4 UDP socket held in socket_. Bind and Adopt
 * both drop the old socket first, so a failure leaves the object without one. Close keeps the
 * thread's last error as it was, and the local address and port are asked of the system at each
 * call.
 */
#include "media/udp_socket.h"

#include <utility>

namespace webrtc::voe {

bool UdpSocket::Bind(uint32_t addressNetworkOrder, uint16_t port) {
  Close();
  ScopedSocket s(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  if (!s) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = addressNetworkOrder;
  address.sin_port = htons(port);
  if (bind(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    // Closing can overwrite the thread's last error, so bind's code is saved across it.
    int error = WSAGetLastError();
    s.reset();
    WSASetLastError(error);
    return false;
  }
  u_long nonBlocking = 1;
  ioctlsocket(s.get(), FIONBIO, &nonBlocking);
  socket_ = std::move(s);
  return true;
}

bool UdpSocket::Adopt(ScopedSocket socket) {
  Close();
  if (!socket) return false;
  u_long nonBlocking = 1;
  ioctlsocket(socket.get(), FIONBIO, &nonBlocking);
  socket_ = std::move(socket);
  return true;
}

void UdpSocket::Close() {
  if (!socket_) return;
  int error = WSAGetLastError();
  socket_.reset();
  WSASetLastError(error);
}

// After Bind with port 0 this gives the port the system picked.
uint16_t UdpSocket::LocalPort() const {
  sockaddr_in address{};
  int length = sizeof(address);
  if (!socket_ || getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

std::string UdpSocket::LocalAddress() const {
  sockaddr_in address{};
  int length = sizeof(address);
  if (!socket_ || getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      address.sin_family != AF_INET) {
    return std::string();
  }
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&address.sin_addr.s_addr);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
         std::to_string(b[3]);
}

}  // namespace webrtc::voe
