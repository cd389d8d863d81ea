/*
 * Checks SHA-1, the WebSocket opening handshake and the frame coding on byte strings held in
 * memory, with no socket involved. Fixed vectors with known bytes pin the wire format, and round
 * trips through the encoder and decoder then cover the lengths where that format changes. The
 * handshake tests build a wsHandshake from a request and call parse() before they look at its
 * fields, its status and its reply. The frame tests read two results together: error says whether
 * the bytes are refused, and a size of 0 without an error means that more bytes are needed. Tables
 * of cases go through one loop, whose messages name the input that failed.
 */
#include "net/ws_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <string>

#include "net/sha1.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // Taken as unsigned char, since a plain char may be signed: 0xfa would then be negative and c >>
  // 4 would index before the digits.
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

TEST(Sha1Test, KnownVectors) {
  // The lengths are 0, 3, 56 and 1000000 bytes. 56 matters because the padding byte and the eight
  // length bytes no longer fit into the same 64-byte block, so a second block is needed.
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  // A failure names the input's size, not its text, which may be a million bytes long.
  for (const Case& c : cases) EXPECT_EQ(Hex(Sha1Digest(c.input)), c.digest) << c.input.size();
}

TEST(Sha1Test, PiecewiseUpdateMatchesOneCall) {
  std::string data;
  // 7 is odd, so the pattern runs through all 256 byte values before it repeats.
  for (int i = 0; i < 1000; i++) data.push_back(char(i * 7));
  Sha1Context context;
  Sha1Init(&context);
  // 13 does not divide the 64-byte block, so pieces straddle block ends: the fifth covers bytes 52
  // to 64. The last piece starts at 988 and has only 12 bytes, hence the std::min.
  for (size_t i = 0; i < data.size(); i += 13) {
    Sha1Update(&context, data.data() + i, std::min<size_t>(13, data.size() - i));
  }
  uint8_t digest[kSha1DigestSize];
  Sha1Final(&context, digest);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(digest), 20), Sha1Digest(data));
}

TEST(WsHandshakeTest, AcceptKeyOfTheSampleHandshake) {
  EXPECT_EQ(wsAcceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

const char kSampleRequest[] =
    "GET /chat HTTP/1.1\r\nHost: server.example.com\r\nUpgrade: websocket\r\n"
    "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
    "Origin: http://example.com\r\nSec-WebSocket-Protocol: chat, superchat\r\n"
    "Sec-WebSocket-Version: 13\r\n\r\n";

TEST(WsHandshakeTest, SampleRequestIsAccepted) {
  wsHandshake handshake(kSampleRequest);
  // Stops the test on a refusal, as the fields below are only worth comparing after a successful
  // parse.
  ASSERT_TRUE(handshake.parse());
  EXPECT_EQ(handshake.resource, "/chat");
  EXPECT_EQ(handshake.version, 13);
  EXPECT_EQ(handshake.key, "dGhlIHNhbXBsZSBub25jZQ==");
  EXPECT_EQ(handshake.status, 101);
  // Compared in full, so an extra header fails too: the subprotocols offered in the request (chat,
  // superchat) must not show up in the reply.
  EXPECT_EQ(handshake.reply,
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
}

TEST(WsHandshakeTest, RefusedRequestsGetAnHttpError) {
  // The headers every opening handshake carries besides its key and version.
  const std::string get = "GET / HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
  const std::string key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
  const std::string v13 = "Sec-WebSocket-Version: 13\r\n";
  // Apart from the POST, each request departs from a good one in a single place, so the status can
  // be put down to that fault. The POST also lacks Host, Upgrade and Connection and still expects
  // 405, so the method has to be judged before the headers. The key YWJj is well-formed base64 but
  // decodes to three bytes ("abc").
  struct Case {
    std::string request;
    int status;
    const char* statusLine;
  } cases[] = {
      // no key
      {get + v13 + "\r\n", 400, "HTTP/1.1 400 Bad Request\r\n"},
      // empty key, key of the wrong size, key outside the alphabet
      {get + "Sec-WebSocket-Key: \r\n" + v13 + "\r\n", 400, "HTTP/1.1 400 Bad Request\r\n"},
      {get + "Sec-WebSocket-Key: YWJj\r\n" + v13 + "\r\n", 400, "HTTP/1.1 400 Bad Request\r\n"},
      {get + "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=!\r\n" + v13 + "\r\n", 400,
       "HTTP/1.1 400 Bad Request\r\n"},
      // no Host, no Upgrade (or one to another protocol), no Connection
      // naming the upgrade
      {"GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + key + v13 + "\r\n", 400,
       "HTTP/1.1 400 Bad Request\r\n"},
      {"GET / HTTP/1.1\r\nHost: \r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + key + v13 + "\r\n", 400,
       "HTTP/1.1 400 Bad Request\r\n"},
      {"GET / HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\n" + key + v13 + "\r\n", 400,
       "HTTP/1.1 400 Bad Request\r\n"},
      {"GET / HTTP/1.1\r\nHost: h\r\nUpgrade: h2c\r\nConnection: Upgrade\r\n" + key + v13 + "\r\n", 400,
       "HTTP/1.1 400 Bad Request\r\n"},
      {"GET / HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\n" + key + v13 + "\r\n", 400,
       "HTTP/1.1 400 Bad Request\r\n"},
      {"GET / HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: keep-alive\r\n" + key + v13 + "\r\n",
       400, "HTTP/1.1 400 Bad Request\r\n"},
      // a folded header line, a blank between a name and its colon
      {get + key + v13 + " Host: other\r\n\r\n", 400, "HTTP/1.1 400 Bad Request\r\n"},
      {"GET / HTTP/1.1\r\nHost : h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + key + v13 + "\r\n", 400,
       "HTTP/1.1 400 Bad Request\r\n"},
      // version 5 and no version
      {get + key + "Sec-WebSocket-Version: 5\r\n\r\n", 426, "HTTP/1.1 426 Upgrade Required\r\n"},
      {get + key + "\r\n", 426, "HTTP/1.1 426 Upgrade Required\r\n"},
      // not a GET
      {"POST / HTTP/1.1\r\n" + key + v13 + "\r\n", 405, "HTTP/1.1 405 Method Not Allowed\r\n"},
  };
  for (const Case& c : cases) {
    wsHandshake handshake(c.request);
    EXPECT_FALSE(handshake.parse()) << c.request;
    EXPECT_FALSE(handshake.valid);
    EXPECT_EQ(handshake.status, c.status) << c.request;
    // Only the status line is pinned; the rest of the reply may change without breaking this test.
    EXPECT_EQ(handshake.reply.compare(0, std::strlen(c.statusLine), c.statusLine), 0) << handshake.reply;
    EXPECT_NE(handshake.reply.find("Connection: close\r\n"), std::string::npos);
    EXPECT_FALSE(handshake.error.empty());
    // A client refused for its version must learn from the reply which one to use.
    if (c.status == 426) {
      EXPECT_NE(handshake.reply.find("Sec-WebSocket-Version: 13\r\n"), std::string::npos);
    }
  }
}

// Beyond the names, this covers values: Upgrade matches as "WebSocket", and the upgrade token is
// found as the second entry of a Connection list. The key must keep its case, or the accept value
// would differ.
TEST(WsHandshakeTest, HeaderNamesInAnyCaseAndWithoutBlankAfterColon) {
  wsHandshake handshake(
      "GET /x HTTP/1.1\r\nhost:h\r\nUPGRADE:WebSocket\r\nconnection:keep-alive, upgrade\r\n"
      "sec-websocket-key:dGhlIHNhbXBsZSBub25jZQ==\r\nSEC-WEBSOCKET-VERSION:13\r\n\r\n");
  ASSERT_TRUE(handshake.parse());
  EXPECT_EQ(handshake.key, "dGhlIHNhbXBsZSBub25jZQ==");
  EXPECT_NE(handshake.reply.find("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="), std::string::npos);
}

TEST(WsFrameTest, MaskedHelloOfTheStandard) {
  // 0x81 is a final text frame, 0x85 a masked one of 5 bytes, and the next four bytes are the
  // mask. The first payload byte gives 0x7f ^ 0x37 = 0x48, 'H'; the fifth uses the first mask byte
  // again: 0x58 ^ 0x37 = 0x6f, 'o'.
  const char bytes[] = "\x81\x85\x37\xfa\x21\x3d\x7f\x9f\x4d\x51\x58";
  wsFrame frame = wsDecodeFrame(bytes, 11, 1000);
  EXPECT_EQ(frame.error, 0);
  EXPECT_EQ(frame.type, "text");
  EXPECT_TRUE(frame.fin);
  EXPECT_TRUE(frame.masked);
  EXPECT_EQ(frame.payload, "Hello");
  EXPECT_EQ(frame.size, 11u);
}

TEST(WsFrameTest, DecodeResults) {
  struct Case {
    // Built with an explicit length, as a zero byte would otherwise end the string early. "abc"
    // stands in a literal of its own because its letters are hex digits and would be read as part
    // of the escape before it.
    std::string bytes;
    bool requireMask;
    uint64_t limit;
    // 0 for a complete frame and also for one that is merely cut short; size tells these apart. A
    // length with its top bit set gives 1002, not 1009, although it is over the limit as well.
    int error;
    size_t size;
    // Filled in even for refused frames. It stays "Unknown" until both of the first two bytes are
    // there, while a reserved opcode gives "unknown opcode".
    const char* type;
  } cases[] = {
      {std::string("\x81\x05Hello", 7), true, 1000, 1002, 0, "text"},  // unmasked client frame
      {std::string("\x81\x05Hello", 7), false, 1000, 0, 7, "text"},
      {std::string("\x82\x03" "abc", 5), false, 1000, 0, 5, "binary"},
      {std::string("\x01\x03" "abc", 5), false, 1000, 0, 5, "text"},  // first fragment
      {std::string("\x80\x03" "abc", 5), false, 1000, 0, 5, "continuation"},
      {std::string("\x83\x00", 2), false, 1000, 1002, 0, "unknown opcode"},  // reserved data opcode
      {std::string("\x87\x00", 2), false, 1000, 1002, 0, "unknown opcode"},
      {std::string("\x8B\x00", 2), false, 1000, 1002, 0, "unknown opcode"},  // reserved control opcode
      {std::string("\x8F\x00", 2), false, 1000, 1002, 0, "unknown opcode"},
      {std::string("\xC1\x00", 2), false, 1000, 1002, 0, "text"},          // reserved bit
      {std::string("\x09\x00", 2), false, 1000, 1002, 0, "ping"},          // fragmented control
      {std::string("\x89\x7E\x00\x7E", 4), false, 1000, 1002, 0, "ping"},  // control over 125
      {std::string("\x82\x7E\x01\x00", 4), false, 255, 1009, 0, "binary"}, // over the limit
      {std::string("\x82\x7F\x80\x00\x00\x00\x00\x00\x00\x00", 10), false, 1000, 1002, 0, "binary"},
      {std::string("\x81", 1), true, 1000, 0, 0, "Unknown"},             // incomplete header
      {std::string("\x81\x85\x37\xfa", 4), true, 1000, 0, 0, "text"},    // incomplete mask
      {std::string("\x81\x85\x37\xfa\x21\x3d\x7f", 7), true, 1000, 0, 0, "text"},  // incomplete payload
      {std::string("\x82\x7E\x00", 3), false, 1000, 0, 0, "binary"},     // incomplete length
  };
  for (const Case& c : cases) {
    wsFrame frame = wsDecodeFrame(c.bytes, c.limit, c.requireMask);
    EXPECT_EQ(frame.error, c.error) << Hex(c.bytes);
    EXPECT_EQ(frame.size, c.size) << Hex(c.bytes);
    EXPECT_EQ(frame.type, c.type) << Hex(c.bytes);
  }
}

// The whole frame's size is known from its header, before the payload is in.
TEST(WsFrameTest, NeededSizeFromTheHeader) {
  // Over 65535 bytes, so the length takes its eight-byte form and the header has 2 + 8 + 4 = 14
  // bytes.
  std::string big(70000, 'b');
  std::string frame = wsEncodeFrame(kWsOpBinary, big.data(), big.size(), true, 0x01020304);
  struct Case {
    size_t have;
    // Stays 0 until the mask is in too: 13 bytes already hold the length but give 0, and 14 give
    // 70014. wsServer::readClient sizes its receives by this value.
    size_t needed;
  } cases[] = {{1, 0}, {2, 0}, {9, 0}, {13, 0}, {14, frame.size()}, {5000, frame.size()},
               {frame.size(), frame.size()}};
  for (const Case& c : cases) {
    wsFrame decoded = wsDecodeFrame(frame.substr(0, c.have), 1 << 20);
    EXPECT_EQ(decoded.error, 0);
    EXPECT_EQ(decoded.needed, c.needed) << c.have;
    EXPECT_EQ(decoded.size, c.have == frame.size() ? frame.size() : 0u);
  }
}

TEST(WsFrameTest, OneReadWithTwoFramesGivesTheFirst) {
  std::string two = wsEncodeFrame(kWsOpText, "ab", 2, true, 0x01020304) +
                    wsEncodeFrame(kWsOpText, "cd", 2, true, 0x05060708);
  wsFrame frame = wsDecodeFrame(two, 100);
  EXPECT_EQ(frame.payload, "ab");
  // Each frame has 2 + 4 + 2 = 8 bytes. The next decode starts at this size, so a wrong value
  // would make it pointless.
  ASSERT_EQ(frame.size, 8u);
  frame = wsDecodeFrame(two.substr(frame.size), 100);
  EXPECT_EQ(frame.payload, "cd");
}

TEST(WsFrameTest, EncodedLengths) {
  std::string p200(200, 'x'), p70000(70000, 'y');
  std::string f = wsEncodeFrame("text", p200);
  // 200 is over 125, so 7e announces a two-byte length, high byte first: 00c8.
  EXPECT_EQ(Hex(f.substr(0, 4)), "817e00c8");
  EXPECT_EQ(f.size(), 204u);
  f = wsEncodeFrame("text", p70000);
  // 70000 is 0x11170 and no longer fits into two bytes, so 7f announces eight.
  EXPECT_EQ(Hex(f.substr(0, 10)), "817f0000000000011170");
  EXPECT_EQ(f.size(), 70010u);
  EXPECT_EQ(Hex(wsEncodeFrame("pong", "abc")), "8a03616263");
  EXPECT_EQ(Hex(wsEncodeFrame("binary", std::string("\0\1", 2))), "82020001");
  // A type name the encoder does not know gives an empty string, not a frame.
  EXPECT_EQ(wsEncodeFrame("nonsense", "x"), "");
  EXPECT_EQ(Hex(wsEncodeCloseFrame(1000, "bye")), "880503e8627965");
  // A control frame holds at most 125 payload bytes; the status takes two, so the reason is cut to
  // 123.
  EXPECT_EQ(wsEncodeCloseFrame(1000, std::string(300, 'r')).size(), 2u + 125u);
}

TEST(WsFrameTest, MaskedRoundTripAtEveryLengthClass) {
  // 125 is the last length held in the second byte itself, 126 the first that needs two more
  // bytes, and 65536 the first that needs eight.
  for (size_t n : {0, 1, 125, 126, 65535, 65536, 100000}) {
    std::string payload(n, '\0');
    for (size_t i = 0; i < n; i++) payload[i] = char(i * 31 + 7);
    std::string frame = wsEncodeFrame(kWsOpBinary, payload.data(), n, true, 0xA1B2C3D4);
    wsFrame decoded = wsDecodeFrame(frame, 1 << 20);
    EXPECT_EQ(decoded.error, 0) << n;
    EXPECT_EQ(decoded.size, frame.size()) << n;
    // Compared inside EXPECT_TRUE so that a failure does not print up to 100000 bytes of payload.
    EXPECT_TRUE(decoded.payload == payload) << n;
  }
}

// The header alone says where the payload lies and how it is masked; the
// payload stays where it is, still masked, and unmasking it in place gives
// what wsDecodeFrame copies out.
TEST(WsFrameTest, HeaderDecodingLeavesThePayloadInPlace) {
  for (size_t n : {0, 5, 125, 126, 65535, 65536, 70001}) {
    std::string payload(n, '\0');
    for (size_t i = 0; i < n; i++) payload[i] = char(i * 13 + 1);
    std::string frame = wsEncodeFrame(kWsOpBinary, payload.data(), n, true, 0x0BADF00D);
    wsFrame header = wsDecodeFrameHeader(frame.data(), frame.size(), 1 << 20);
    ASSERT_EQ(header.error, 0) << n;
    EXPECT_TRUE(header.payload.empty()) << n;
    EXPECT_EQ(header.size, frame.size()) << n;
    EXPECT_EQ(header.payloadLength, n);
    EXPECT_EQ(header.payloadOffset + n, frame.size());
    // The mask bytes lie in the order they are sent, the key's highest byte first.
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(header.mask), 4)), "0badf00d");
    // For n = 0 the index equals frame.size(), which std::string allows: it refers to the
    // terminator.
    wsUnmask(&frame[header.payloadOffset], n, header.mask);
    EXPECT_TRUE(frame.compare(header.payloadOffset, n, payload) == 0) << n;
  }
}

// Masking eight bytes at a time gives what byte i XOR mask[i % 4] gives, at
// every length and at any alignment of the data.
TEST(WsFrameTest, UnmaskMatchesTheBytewiseRule) {
  // Four different bytes, so a mask applied out of step shows. 0x00 leaves a byte as it is and
  // 0xFF inverts it.
  const uint8_t mask[4] = {0x12, 0xA5, 0x00, 0xFF};
  // The furthest byte to be unmasked is 7 + 78 = 85, so the rest of the buffer reveals a write
  // past the end.
  std::string buffer(200, '\0');
  for (size_t offset = 0; offset < 8; offset++) {
    for (size_t length = 0; length < 80; length++) {
      for (size_t i = 0; i < buffer.size(); i++) buffer[i] = char(i * 7 + offset);
      std::string expected = buffer;
      // The mask index counts from the start of the data, not of the buffer, whatever the offset.
      for (size_t i = 0; i < length; i++) expected[offset + i] = char(expected[offset + i] ^ mask[i % 4]);
      wsUnmask(&buffer[offset], length, mask);
      ASSERT_EQ(Hex(buffer), Hex(expected)) << offset << " " << length;
    }
  }
}

// The header written apart from the payload is the start of the whole frame.
TEST(WsFrameTest, HeaderEncodedApartFromThePayload) {
  for (size_t n : {0, 125, 126, 65535, 65536}) {
    for (uint32_t key : {0u, 0x01020304u}) {
      std::string payload(n, 'z');
      // Must hold the longest header, 14 bytes at n = 65536. wsServer::sendFrame uses a buffer of
      // the same size.
      char header[kWsMaxFrameHeader];
      size_t length = wsEncodeFrameHeader(header, kWsOpText, n, true, key);
      std::string whole = wsEncodeFrame(kWsOpText, payload.data(), n, true, key);
      EXPECT_EQ(Hex(std::string(header, length)), Hex(whole.substr(0, length))) << n;
      EXPECT_EQ(length + n, whole.size()) << n;
    }
  }
}

TEST(WsFrameTest, Utf8Validation) {
  struct Case {
    std::string text;
    // A sequence cut at the end is invalid, not unfinished, so text must be checked whole;
    // wsServer::handleFrame does so after joining the fragments. Among the refused, C0 AF would be
    // an overlong '/', ED A0 80 is U+D800 and F4 90 80 80 is U+110000.
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xC3\xA7\xC3\xA3o", true},           // ção
      {"\xE2\x82\xAC", true},                // euro sign
      {"\xF0\x9F\x98\x80", true},            // emoji
      {"\xC3", false},                       // cut
      {"\xC0\xAF", false},                   // overlong
      {"\xE0\x80\xAF", false},               // overlong
      {"\xED\xA0\x80", false},               // surrogate
      {"\xF4\x90\x80\x80", false},           // above U+10FFFF
      {"\x80", false},                       // lone continuation
      {"\xE2\x82", false},
  };
  for (const Case& c : cases) EXPECT_EQ(wsIsValidUtf8(c.text.data(), c.text.size()), c.valid) << Hex(c.text);
}

// The trace of a frame's header: a reserved opcode prints its header line and nothing after it (its
// decoding ends there); a known one goes on with the payload offsets.
TEST(WsFrameTest, HeaderTraceOfReservedAndKnownOpcodes) {
  struct Case {
    std::string bytes;
    // The opcode is printed in hex and LENGTH is the raw seven-bit field: 126 for a frame of 256
    // bytes. Offsets count from behind the first two bytes, first past the extended length and
    // then, if masked, past the mask: 0 and 4 for a short masked frame.
    const char* printed;
  } cases[] = {
      {std::string("\x83\x85\x01\x02\x03\x04x", 7), "Header: OPCODE 3 MASKED? 1, LENGTH: 5\n"},
      {std::string("\x8B\x00", 2), "Header: OPCODE b MASKED? 0, LENGTH: 0\n"},
      {std::string("\x81\x85\x01\x02\x03\x04x", 7),
       "Header: OPCODE 1 MASKED? 1, LENGTH: 5\nPayload offset: 0 \nPayload offset: 4 \n"},
      {std::string("\x82\x7E\x01\x00", 4), "Header: OPCODE 2 MASKED? 0, LENGTH: 126\nPayload offset: 2 \n"},
  };
  for (const Case& c : cases) {
    // Text still waiting in the stdout buffer would otherwise end up in the captured output.
    fflush(stdout);
    ::testing::internal::CaptureStdout();
    wsPrintFrameHeader(c.bytes.data(), c.bytes.size());
    fflush(stdout);
    EXPECT_EQ(c.printed, ::testing::internal::GetCapturedStdout()) << Hex(c.bytes);
  }
}

}  // namespace
