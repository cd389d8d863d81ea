// The wire side of the WebSocket server: the opening handshake (request
// checks and the 101 reply, or an HTTP error reply) and frame coding in both
// directions (RFC 6455). Pure functions over bytes; no sockets, no threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Appended to the client's key before hashing for Sec-WebSocket-Accept.
constexpr char kWebSocketGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Opcodes.
constexpr int kWsOpContinuation = 0;
constexpr int kWsOpText = 1;
constexpr int kWsOpBinary = 2;
constexpr int kWsOpClose = 8;
constexpr int kWsOpPing = 9;
constexpr int kWsOpPong = 10;

// Close status codes the server sends.
constexpr int kWsCloseNormal = 1000;
constexpr int kWsCloseGoingAway = 1001;
constexpr int kWsCloseProtocolError = 1002;
constexpr int kWsCloseUnsupportedData = 1003;
constexpr int kWsCloseInvalidData = 1007;
constexpr int kWsCloseTooBig = 1009;

// Largest request head the server waits for before it answers 431.
constexpr size_t kWsMaxHandshakeSize = 8192;

// Sec-WebSocket-Accept for a key: Base64 of SHA-1 (key + GUID), 28 characters.
std::string wsAcceptKey(const std::string& key);

// One opening handshake request. Construct with the bytes of the request
// head (up to and including the blank line), then parse().
class wsHandshake {
 public:
  explicit wsHandshake(std::string request) : request(std::move(request)) {}
  virtual ~wsHandshake() = default;

  // Fills the fields below; answers valid.
  bool parse();

  std::string request;   // the head as received
  std::string resource;  // path of the GET line
  int32_t version = 0;   // Sec-WebSocket-Version, 0 when absent
  std::string key;       // Sec-WebSocket-Key, empty when absent
  bool valid = false;    // the handshake is accepted
  std::string reply;     // the 101 reply when valid, else an HTTP error reply
  int status = 0;        // HTTP status of the reply: 101, 400, 405 or 426
  std::string error;     // why the handshake was refused ("" when valid)
};

// An HTTP error reply that closes the connection: status line, Connection,
// Content-Type, Content-Length, optional extra header lines (each ending in
// "\r\n") and the text as body.
std::string wsHttpErrorReply(int status, const char* reason, const std::string& text,
                             const std::string& extraHeaders = std::string());

// The result of decoding one frame.
struct wsFrame {
  int32_t error = 0;  // 0, or the close status to answer with (1002, 1009)
  std::string type = "Unknown";  // "text", "binary", "continuation", "close", "ping", "pong", "unknown opcode"
  std::string payload;           // unmasked payload
  int opcode = -1;
  bool fin = false;
  bool masked = false;
  size_t size = 0;  // bytes of the input taken by the frame; 0 while incomplete or on error
  // Bytes the whole frame takes, known once its header (with the mask) is
  // in; 0 before that. Lets a reader size its buffer for the rest.
  size_t needed = 0;
  size_t payloadOffset = 0;  // where the payload begins, once the header is in
  size_t payloadLength = 0;  // the announced payload length
  uint8_t mask[4] = {0, 0, 0, 0};
};

// Decodes the frame at the start of data. A complete frame has size > 0;
// a frame whose bytes have not all arrived has size 0 and error 0. Errors:
// reserved bits set, a client frame without mask (when requireMask), a
// control frame longer than 125 bytes or fragmented, a 64-bit length with its
// top bit set, a reserved opcode (3 to 7, 11 to 15): 1002; a payload
// longer than maxPayload: 1009 (found from the header alone).
wsFrame wsDecodeFrame(const char* data, size_t length, uint64_t maxPayload,
                      bool requireMask = true);
inline wsFrame wsDecodeFrame(const std::string& data, uint64_t maxPayload,
                             bool requireMask = true) {
  return wsDecodeFrame(data.data(), data.size(), maxPayload, requireMask);
}
// The console trace of a frame's head: its opcode, mask bit and 7-bit
// length, then the bytes of its extended length and, when masked, those
// with the mask. The payload itself is never printed.
void wsPrintFrameHeader(const char* data, size_t length);
// The same checks and fields as wsDecodeFrame, but the payload is left where
// it is (still masked) and not copied: payloadOffset, payloadLength and mask
// say where it lies and how to unmask it. A reader that owns its buffer
// unmasks in place with wsUnmask and takes the bytes from there.
wsFrame wsDecodeFrameHeader(const char* data, size_t length, uint64_t maxPayload,
                            bool requireMask = true);

// XORs the bytes with the 4-byte mask, byte i with mask[i % 4] (masking and
// unmasking are the same), eight bytes at a time.
void wsUnmask(char* data, size_t length, const uint8_t mask[4]);

// Bytes a frame header takes at the most (with a 64-bit length and a mask).
constexpr size_t kWsMaxFrameHeader = 14;

// Writes the header of a frame whose payload has the length into out (room
// for kWsMaxFrameHeader bytes); the bytes written. With a nonzero maskKey
// the header carries it as the mask, and the payload must be masked with
// it (wsUnmask) by the sender.
size_t wsEncodeFrameHeader(char* out, int opcode, size_t length, bool fin = true, uint32_t maskKey = 0);

// Encodes one unmasked frame (server to client). With a nonzero maskKey
// the frame is masked with it (client side; tests and tools).
std::string wsEncodeFrame(int opcode, const char* data, size_t length, bool fin = true,
                          uint32_t maskKey = 0);
// The frame types "text", "binary", "close", "ping" and "pong" by name;
// anything else gives an empty string.
std::string wsEncodeFrame(const std::string& type, const std::string& payload);
// A close frame with a status code and a reason (cut so the payload stays
// within 125 bytes).
std::string wsEncodeCloseFrame(int status, const std::string& reason);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates,
// nothing above U+10FFFF).
bool wsIsValidUtf8(const char* data, size_t length);
