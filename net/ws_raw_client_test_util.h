// Test support: a WebSocket client written by hand over a blocking loopback
// socket, for what a library client would not do (a message and the close
// frame in one write, say), and the frames of what the server sent back.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net/loopback_test_util.h"
#include "net/ws_protocol.h"
#include "runtime/scoped_handle.h"

namespace ws_test {

// Reads what the server sends until it closes, or no byte comes for the
// time given.
inline std::string ReadToEnd(SOCKET s, DWORD silenceMs = 10000) {
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&silenceMs), sizeof(silenceMs));
  std::string answer;
  static char buffer[65536];
  int n;
  while ((n = recv(s, buffer, sizeof(buffer), 0)) > 0) answer.append(buffer, size_t(n));
  return answer;
}

// Opens a connection and completes the handshake (read byte by byte, so
// nothing after the 101 reply is taken); an empty socket when it failed.
inline ScopedSocket OpenClient(int port) {
  ScopedSocket s(net_test::ConnectLoopback(port));
  if (!s) return s;
  const char request[] =
      "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  send(s.get(), request, int(sizeof(request) - 1), 0);
  std::string answer;
  char c;
  while (answer.find("\r\n\r\n") == std::string::npos && recv(s.get(), &c, 1, 0) == 1) answer.push_back(c);
  if (answer.compare(0, 12, "HTTP/1.1 101") != 0) s.reset();
  return s;
}

// The frames of a byte stream from the server (unmasked); a frame cut short
// at the end is left out.
inline std::vector<wsFrame> FramesOf(const std::string& bytes) {
  std::vector<wsFrame> frames;
  size_t at = 0;
  while (at < bytes.size()) {
    wsFrame frame = wsDecodeFrame(bytes.data() + at, bytes.size() - at, 1u << 30, false);
    if (frame.size == 0) break;
    at += frame.size;
    frames.push_back(frame);
  }
  return frames;
}

inline int CloseStatusOf(const wsFrame& frame) {
  if (frame.opcode != kWsOpClose || frame.payload.size() < 2) return -1;
  return (uint8_t(frame.payload[0]) << 8) | uint8_t(frame.payload[1]);
}

// The reason a close frame carries after its status code ("" when none).
inline std::string CloseReasonOf(const wsFrame& frame) {
  return frame.opcode == kWsOpClose && frame.payload.size() >= 2 ? frame.payload.substr(2) : std::string();
}

// Connects (without a handshake), sends the bytes, ends its sending side and
// reads what the server sends until it closes.
inline std::string SendAndReadToEnd(int port, const std::string& bytes, DWORD silenceMs = 10000) {
  ScopedSocket s(net_test::ConnectLoopback(port));
  if (!s) return "no connection";
  if (send(s.get(), bytes.data(), int(bytes.size()), 0) != int(bytes.size())) return "send failed";
  shutdown(s.get(), SD_SEND);
  return ReadToEnd(s.get(), silenceMs);
}

// A payload of the size whose bytes tell where they lie (text: letters and
// digits; binary: every byte value).
inline std::string PatternPayload(int opcode, size_t size) {
  std::string payload(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    payload[i] = opcode == kWsOpText ? char('0' + (i * 7 + i / 4096) % 75) : char((i * 7 + i / 4096) % 256);
  }
  return payload;
}

// What the server sent after the handshake to a client that sent one
// message and its close frame (status 1000) in a single write, then read
// until the server ended the connection (or nothing came for silenceMs).
// "no connection" when the handshake failed.
inline std::string SendMessageAndCloseAtOnce(int port, int opcode, const std::string& payload,
                                             DWORD silenceMs = 10000) {
  ScopedSocket s = OpenClient(port);
  if (!s) return "no connection";
  const char status[2] = {char(1000 >> 8), char(1000 & 0xFF)};
  std::string bytes = wsEncodeFrame(opcode, payload.data(), payload.size(), true, 0x5A17C3E1) +
                      wsEncodeFrame(kWsOpClose, status, 2, true, 0x0BADF00D);
  // One call holds both frames; a blocking socket takes all of it.
  if (send(s.get(), bytes.data(), int(bytes.size()), 0) != int(bytes.size())) return "send failed";
  std::string().swap(bytes);
  return ReadToEnd(s.get(), silenceMs);
}

}  // namespace ws_test
