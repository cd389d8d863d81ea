#include "net/ws_protocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/sha1.h"
#include "runtime/base64.h"

namespace {

bool EqualNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; i++) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string TrimBlanks(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) begin++;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) end--;
  return text.substr(begin, end - begin);
}

// True when a comma-separated header value lists the token (any case).
bool HasToken(const std::string& value, const char* token) {
  size_t position = 0;
  while (position <= value.size()) {
    size_t comma = value.find(',', position);
    if (comma == std::string::npos) comma = value.size();
    if (EqualNoCase(TrimBlanks(value.substr(position, comma - position)), token)) return true;
    position = comma + 1;
  }
  return false;
}

std::string Base64Of(const void* data, size_t length) {
  std::string out(Base64EncodedSize(length, 0), '\0');
  Base64EncodeState state = {};
  size_t written = Base64Encode(&out[0], data, &state, length, 0);
  out.resize(written);
  return out;
}

// Bytes of a Base64 text, or -1 when it holds characters outside the alphabet.
int Base64ByteCount(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) return -1;
  size_t padding = 0;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '+' || c == '/';
    if (c == '=' && i + 2 >= text.size()) {
      padding++;
    } else if (!alphabet || padding) {
      return -1;
    }
  }
  return int(text.size() / 4 * 3 - padding);
}

}  // namespace

std::string wsAcceptKey(const std::string& key) {
  std::string digest = Sha1Digest(key + kWebSocketGuid);
  return Base64Of(digest.data(), digest.size());
}

std::string wsHttpErrorReply(int status, const char* reason, const std::string& text,
                             const std::string& extraHeaders) {
  char head[160];
  std::snprintf(head, sizeof(head),
                "HTTP/1.1 %d %s\r\nConnection: close\r\nContent-Type: text/plain\r\n"
                "Content-Length: %u\r\n",
                status, reason, unsigned(text.size()));
  return head + extraHeaders + "\r\n" + text;
}

bool wsHandshake::parse() {
  resource.clear();
  version = 0;
  key.clear();
  valid = false;
  reply.clear();
  status = 0;
  error.clear();
  bool haveVersion = false, haveKey = false, firstLine = true, isGet = false;
  bool haveHost = false, upgradeToWebSocket = false, connectionUpgrade = false, malformed = false;
  size_t position = 0;
  for (;;) {
    size_t end = request.find("\r\n", position);
    if (end == std::string::npos) break;  // text after the last line end is ignored
    std::string line = request.substr(position, end - position);
    position = end + 2;
    if (firstLine) {
      firstLine = false;
      // "GET <resource> HTTP/1.1"
      if (line.compare(0, 4, "GET ") == 0) {
        isGet = true;
        size_t blank = line.find(' ', 4);
        resource = line.substr(4, blank == std::string::npos ? std::string::npos : blank - 4);
      }
      continue;
    }
    if (line.empty()) break;  // end of the head
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // A line folded onto the one before, or a name with blanks before its
    // colon, could be read as another header than the sender meant.
    if (line[0] == ' ' || line[0] == '\t' || (colon > 0 && (line[colon - 1] == ' ' || line[colon - 1] == '\t'))) {
      malformed = true;
      continue;
    }
    std::string name = line.substr(0, colon);
    std::string value = TrimBlanks(line.substr(colon + 1));
    if (EqualNoCase(name, "Sec-WebSocket-Version")) {
      haveVersion = true;
      version = std::atoi(value.c_str());
      std::printf("VERS |%d| \n", version);
    } else if (EqualNoCase(name, "Sec-WebSocket-Key")) {
      haveKey = true;
      key = value;
      std::printf("KEY |%s|\n", key.c_str());
    } else if (EqualNoCase(name, "Host")) {
      haveHost = haveHost || !value.empty();
    } else if (EqualNoCase(name, "Upgrade")) {
      upgradeToWebSocket = upgradeToWebSocket || HasToken(value, "websocket");
    } else if (EqualNoCase(name, "Connection")) {
      connectionUpgrade = connectionUpgrade || HasToken(value, "Upgrade");
    }
  }
  if (!isGet) {
    status = 405;
    error = "Only GET opens a WebSocket";
    reply = wsHttpErrorReply(405, "Method Not Allowed", error + "\r\n", "Allow: GET\r\n");
    return false;
  }
  // Hybi drafts from version 6 on share the accept key and the frame format.
  if (!haveVersion || version <= 5) {
    status = 426;
    error = haveVersion ? "Unsupported Sec-WebSocket-Version" : "Missing Sec-WebSocket-Version";
    reply = wsHttpErrorReply(426, "Upgrade Required", error + "\r\n",
                             "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\n");
    return false;
  }
  if (malformed) {
    status = 400;
    error = "Folded header line or blank before a colon";
  } else if (!haveHost) {
    status = 400;
    error = "Missing Host";
  } else if (!upgradeToWebSocket) {
    status = 400;
    error = "Missing Upgrade: websocket";
  } else if (!connectionUpgrade) {
    status = 400;
    error = "Missing Connection: Upgrade";
  } else if (!haveKey || key.empty()) {
    status = 400;
    error = "Missing Sec-WebSocket-Key";
  } else if (Base64ByteCount(key) != 16) {
    status = 400;
    error = "Invalid Sec-WebSocket-Key";
  }
  if (status) {
    reply = wsHttpErrorReply(400, "Bad Request", error + "\r\n");
    return false;
  }
  status = 101;
  valid = true;
  reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Accept: " + wsAcceptKey(key) + "\r\n\r\n";
  return true;
}

wsFrame wsDecodeFrameHeader(const char* data, size_t length, uint64_t maxPayload, bool requireMask) {
  wsFrame frame;
  if (length < 2) return frame;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
  frame.fin = (bytes[0] & 0x80) != 0;
  frame.opcode = bytes[0] & 0x0F;
  frame.masked = (bytes[1] & 0x80) != 0;
  switch (frame.opcode) {
    case kWsOpContinuation: frame.type = "continuation"; break;
    case kWsOpText: frame.type = "text"; break;
    case kWsOpBinary: frame.type = "binary"; break;
    case kWsOpClose: frame.type = "close"; break;
    case kWsOpPing: frame.type = "ping"; break;
    case kWsOpPong: frame.type = "pong"; break;
    default:
      // Reserved opcodes: nothing was negotiated that would give them a meaning.
      frame.type = "unknown opcode";
      frame.error = kWsCloseProtocolError;
      return frame;
  }
  if (bytes[0] & 0x70) {  // no extension was negotiated
    frame.error = kWsCloseProtocolError;
    return frame;
  }
  if (requireMask && !frame.masked) {
    frame.error = kWsCloseProtocolError;
    return frame;
  }
  bool control = frame.opcode >= 8;
  uint64_t payloadLength = bytes[1] & 0x7F;
  size_t offset = 2;
  if (control && (payloadLength > 125 || !frame.fin)) {
    frame.error = kWsCloseProtocolError;
    return frame;
  }
  if (payloadLength == 126) {
    if (length < 4) return frame;
    payloadLength = (uint64_t(bytes[2]) << 8) | bytes[3];
    offset = 4;
  } else if (payloadLength == 127) {
    if (length < 10) return frame;
    payloadLength = 0;
    for (int i = 0; i < 8; i++) payloadLength = (payloadLength << 8) | bytes[2 + i];
    offset = 10;
    if (payloadLength >> 63) {
      frame.error = kWsCloseProtocolError;
      return frame;
    }
  }
  if (payloadLength > maxPayload) {
    frame.error = kWsCloseTooBig;
    return frame;
  }
  if (frame.masked) {
    if (length < offset + 4) return frame;
    std::memcpy(frame.mask, bytes + offset, 4);
    offset += 4;
  }
  frame.payloadOffset = offset;
  frame.payloadLength = size_t(payloadLength);
  frame.needed = offset + size_t(payloadLength);
  if (length - offset >= payloadLength) frame.size = frame.needed;  // else not all here yet
  return frame;
}

void wsPrintFrameHeader(const char* data, size_t length) {
  if (length < 2) return;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
  const int opcode = bytes[0] & 0x0F;
  const int masked = bytes[1] >> 7;
  const int length7 = bytes[1] & 0x7F;
  std::printf("Header: OPCODE %x MASKED? %d, LENGTH: %d\n", opcode, masked, length7);
  const bool known = opcode <= kWsOpBinary || (opcode >= kWsOpClose && opcode <= kWsOpPong);
  if (!known) return;
  // The bytes of the extended length, then with the mask's four.
  int offset = length7 == 126 ? 2 : length7 == 127 ? 8 : 0;
  std::printf("Payload offset: %d \n", offset);
  if (masked) {
    offset += 4;
    std::printf("Payload offset: %d \n", offset);
  }
}

wsFrame wsDecodeFrame(const char* data, size_t length, uint64_t maxPayload, bool requireMask) {
  wsFrame frame = wsDecodeFrameHeader(data, length, maxPayload, requireMask);
  if (frame.size == 0) return frame;
  frame.payload.assign(data + frame.payloadOffset, frame.payloadLength);
  if (frame.masked && !frame.payload.empty()) wsUnmask(&frame.payload[0], frame.payload.size(), frame.mask);
  return frame;
}

void wsUnmask(char* data, size_t length, const uint8_t mask[4]) {
  uint8_t repeated[8];
  for (int i = 0; i < 8; i++) repeated[i] = mask[i & 3];
  uint64_t word;
  std::memcpy(&word, repeated, 8);
  size_t i = 0;
  // Eight bytes at a time keep byte i with mask[i % 4], since 8 is a
  // multiple of 4; loads and stores through memcpy allow any alignment.
  for (; i + 32 <= length; i += 32) {
    uint64_t block[4];
    std::memcpy(block, data + i, 32);
    block[0] ^= word;
    block[1] ^= word;
    block[2] ^= word;
    block[3] ^= word;
    std::memcpy(data + i, block, 32);
  }
  for (; i + 8 <= length; i += 8) {
    uint64_t value;
    std::memcpy(&value, data + i, 8);
    value ^= word;
    std::memcpy(data + i, &value, 8);
  }
  for (; i < length; i++) data[i] = char(data[i] ^ mask[i & 3]);
}

size_t wsEncodeFrameHeader(char* out, int opcode, size_t length, bool fin, uint32_t maskKey) {
  size_t n = 0;
  out[n++] = char((fin ? 0x80 : 0) | (opcode & 0x0F));
  uint8_t maskBit = maskKey ? 0x80 : 0;
  if (length <= 125) {
    out[n++] = char(maskBit | length);
  } else if (length <= 0xFFFF) {
    out[n++] = char(maskBit | 126);
    out[n++] = char(length >> 8);
    out[n++] = char(length);
  } else {
    out[n++] = char(maskBit | 127);
    uint64_t value = length;
    for (int i = 7; i >= 0; i--) out[n++] = char(value >> (8 * i));
  }
  if (maskKey) {
    for (int i = 3; i >= 0; i--) out[n++] = char(maskKey >> (8 * i));
  }
  return n;
}

std::string wsEncodeFrame(int opcode, const char* data, size_t length, bool fin,
                          uint32_t maskKey) {
  char header[kWsMaxFrameHeader];
  size_t headerLength = wsEncodeFrameHeader(header, opcode, length, fin, maskKey);
  std::string out;
  out.reserve(headerLength + length);
  out.append(header, headerLength);
  out.append(data, length);
  if (maskKey && length) {
    const uint8_t* mask = reinterpret_cast<const uint8_t*>(header + headerLength - 4);
    wsUnmask(&out[headerLength], length, mask);
  }
  return out;
}

std::string wsEncodeFrame(const std::string& type, const std::string& payload) {
  int opcode;
  if (type == "text") opcode = kWsOpText;
  else if (type == "binary") opcode = kWsOpBinary;
  else if (type == "close") opcode = kWsOpClose;
  else if (type == "ping") opcode = kWsOpPing;
  else if (type == "pong") opcode = kWsOpPong;
  else return std::string();
  return wsEncodeFrame(opcode, payload.data(), payload.size());
}

std::string wsEncodeCloseFrame(int status, const std::string& reason) {
  std::string payload;
  payload.push_back(char(status >> 8));
  payload.push_back(char(status));
  payload.append(reason, 0, 123);
  return wsEncodeFrame(kWsOpClose, payload.data(), payload.size());
}

bool wsIsValidUtf8(const char* data, size_t length) {
  const uint8_t* s = reinterpret_cast<const uint8_t*>(data);
  size_t i = 0;
  while (i < length) {
    uint8_t c = s[i];
    if (c < 0x80) {
      i++;
      continue;
    }
    int extra;
    uint32_t code;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    if (length - i <= size_t(extra)) return false;
    for (int k = 1; k <= extra; k++) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (s[i + k] & 0x3F);
    }
    if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += size_t(extra) + 1;
  }
  return true;
}
