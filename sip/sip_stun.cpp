/*
 * Builds, encodes and parses binary STUN messages and uses them to work out what kind of NAT
 * stands between this machine and a server. STUNQueryNatType resolves the server text, runs
 * STUNDetectNatType and folds the outcome into one bit code plus a dotted address. The detection
 * sends numbered binding requests from two neighbouring UDP ports and matches each reply to its
 * request by transaction id and sender. Addresses and ports are held in host byte order throughout
 * and swapped only at the socket calls and in the Get and Put helpers. The one piece of global
 * state is the resolver hook, which server text parsing reads.
 */
#include "sip/sip_stun.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "runtime/scoped_handle.h"
#include "sip/sip_digest.h"
#include "sip/sip_send.h"

namespace {

constexpr uint16_t kDefaultPort = 3478;

STUNResolveHooks g_resolveHooks;
constexpr int kRounds = 7;
// One round waits 150 ms at most, and the wait ends early when a datagram arrives.
constexpr long kRoundMicroseconds = 150000;

// The tests of the discovery, by the first byte of their transaction id.
enum Test { kTest1 = 1, kTest2 = 2, kTest3 = 3, kTest10 = 10, kTest11 = 11 };

// Reads big-endian wire order whatever the machine's own: bytes 0D 96 give 0x0D96, port 3478.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Get32(const uint8_t* p) {
  // The casts come before the shifts because a byte promotes to signed int, and a top byte of 0x80
  // or more shifted by 24 would not fit in it.
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, static_cast<uint16_t>(v >> 16));
  Put16(p + 2, static_cast<uint16_t>(v));
}

// The value is one skipped byte, a family byte that must be 1 (IPv4), two bytes of port and four
// of address. The length test comes first so that value[1] is not read from a shorter value.
bool ReadAddress(const uint8_t* value, uint16_t length, STUNAddress* out) {
  if (length != 8 || value[1] != 1) return false;
  out->present = true;
  out->port = Get16(value + 2);
  out->address = Get32(value + 4);
  return true;
}

// USERNAME, PASSWORD, SERVER-NAME: below 256 bytes, a multiple of 4.
bool ReadText(const uint8_t* value, uint16_t length, STUNText* out) {
  // The longest value that passes is 252 bytes, so the terminator lands at index 252 at most. Zero
  // padding from the sender counts in the length.
  if (length >= 256 || length % 4 != 0) return false;
  out->present = true;
  out->length = length;
  memcpy(out->value, value, length);
  out->value[length] = 0;
  return true;
}

// Fills the id in two halves, each from a token of 16 hex digits: the pair "3f" becomes byte 0x3F.
// In the clock fallback, the multiplier makes the second half differ from the first, which would
// otherwise repeat the same tick count.
void RandomId(uint8_t id[16]) {
  char token[17];
  for (int half = 0; half < 2; ++half) {
    if (!SIPNewToken(token)) {
      // The clock as a last resort; the id only has to be unguessable in practice.
      snprintf(token, sizeof(token), "%016llx",
               static_cast<unsigned long long>(GetTickCount64() ^ (half * 0x9E3779B97F4A7C15ull)));
    }
    for (int i = 0; i < 8; ++i) {
      char byte[3] = {token[2 * i], token[2 * i + 1], 0};
      id[half * 8 + i] = static_cast<uint8_t>(strtoul(byte, nullptr, 16));
    }
  }
}

sockaddr_in SocketAddress(uint32_t address, uint16_t port) {
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  a.sin_port = htons(port);
  return a;
}

// Address 0 binds on all interfaces and port 0 lets the system choose. A failed bind returns an
// empty socket, so callers have a single test for both kinds of failure.
ScopedSocket OpenPort(uint32_t address, uint16_t port) {
  ScopedSocket s(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  if (!s) return s;
  sockaddr_in local = SocketAddress(address, port);
  if (bind(s.get(), reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) s.reset();
  return s;
}

// One request of the discovery: what it asked and where it went, so that
// only its own answer is taken.
struct SentTest {
  bool sent = false;
  bool answered = false;
  uint8_t id[16] = {};
  // Host byte order, as is toPort, so both compare directly with a converted sender address.
  uint32_t to = 0;
  uint16_t toPort = 0;
};

// Each call draws a fresh id, so after a resend only the answer to the latest request matches. The
// record is updated only once the whole datagram has gone out; a failed send leaves the earlier id
// and target in force.
bool Send(SOCKET s, SentTest* test, int number, bool changePort, bool changeIP, uint32_t to,
          uint16_t port) {
  STUNMessage message;
  STUNBuildBindingRequest(&message, changePort, changeIP, number);
  uint8_t wire[64];
  size_t length = STUNEncodeMessage(message, wire, sizeof(wire));
  sockaddr_in target = SocketAddress(to, port);
  if (sendto(s, reinterpret_cast<const char*>(wire), static_cast<int>(length), 0,
             reinterpret_cast<sockaddr*>(&target), sizeof(target)) != static_cast<int>(length)) {
    return false;
  }
  memcpy(test->id, message.id, sizeof(test->id));
  test->sent = true;
  test->to = to;
  test->toPort = port;
  return true;
}

// The pause after each request: until the C library clock has advanced by
// more than 10 ticks.
void PauseAfterRequest() {
  // The Windows C runtime's clock() counts elapsed time in milliseconds, so it advances during
  // Sleep and the loop ends after some 11 ms. A clock that counted processor time would barely
  // move here.
  clock_t start = clock();
  while (clock() - start <= 10) Sleep(1);
}

// Sends one request of the discovery, then pauses.
void SendAndPause(SOCKET s, SentTest* test, int number, bool changePort, bool changeIP, uint32_t to,
                  uint16_t port) {
  Send(s, test, number, changePort, changeIP, to, port);
  PauseAfterRequest();
}

}  // namespace

// Hooks with a null resolve put SIPResolveHost back in use.
void STUNSetResolveHooks(const STUNResolveHooks& hooks) { g_resolveHooks = hooks; }

// Takes "host" or "host:port" and reads at most 511 characters. The address is written only on
// success, but the port may already hold the default or the parsed number when resolving fails.
bool STUNParseServerAddress(const char* text, uint32_t* address, uint16_t* port) {
  if (!text || !*text) return false;
  std::string copy(text, strnlen(text, 511));
  std::string host = copy.substr(0, copy.find(':'));
  *port = kDefaultPort;
  size_t colon = copy.find(':');
  if (colon != std::string::npos) {
    std::string number = copy.substr(colon + 1);
    // Only an all-digit port is applied; with any other character in it the default port stays. An
    // empty one, as in "host:", counts as 0 and is refused by the range test.
    size_t digits = number.find_first_not_of("0123456789");
    if (digits == std::string::npos) {
      // Leading zeros count for nothing: "0003478" is port 3478. Past the
      // digits a long can hold, strtol gives its largest value, refused.
      long value = number.empty() ? 0 : strtol(number.c_str(), nullptr, 10);
      if (value < 1024 || value > 65534) return false;
      *port = static_cast<uint16_t>(value);
    }
  }
  // Either resolver returns the address in network order, with 0 meaning failure, hence the ntohl
  // below.
  const STUNResolveHooks hooks = g_resolveHooks;
  uint32_t resolved = hooks.resolve ? hooks.resolve(hooks.context, host.c_str()) : SIPResolveHost(host.c_str());
  if (!resolved) return false;
  *address = ntohl(resolved);
  return true;
}

void STUNBuildBindingRequest(STUNMessage* message, bool changePort, bool changeIP, int test) {
  memset(message, 0, sizeof(*message));
  message->type = kSTUNBindingRequest;
  RandomId(message->id);
  // The test number replaces one random byte and leaves fifteen; with test 0 the whole id stays
  // random.
  if (test != 0) message->id[0] = static_cast<uint8_t>(test);
  message->hasChangeRequest = true;
  message->changeRequest = (changePort ? kSTUNChangePort : 0) | (changeIP ? kSTUNChangeIP : 0);
}

// Writes the attributes present in a fixed order after the 20-byte header and returns the total
// size, or 0 if the buffer is too small, in which case it may be partly written. A plain binding
// request takes 20 + 8 = 28 bytes.
size_t STUNEncodeMessage(const STUNMessage& message, uint8_t* out, size_t size) {
  if (size < 20) return 0;
  size_t at = 20;
  Put16(out, message.type);
  memcpy(out + 4, message.id, 16);
  // Each writer checks its full size before touching the buffer, so at never passes size.
  auto room = [&](size_t n) { return at + n <= size; };
  auto address = [&](uint16_t type, const STUNAddress& a) {
    if (!a.present) return true;
    if (!room(12)) return false;
    Put16(out + at, type);
    Put16(out + at + 2, 8);
    out[at + 4] = 0;
    out[at + 5] = 1;
    Put16(out + at + 6, a.port);
    Put32(out + at + 8, a.address);
    at += 12;
    return true;
  };
  auto text = [&](uint16_t type, const STUNText& t) {
    if (!t.present) return true;
    // Rounds up to a multiple of 4, as ReadText demands: 5 characters take 8 bytes. The padded
    // size also goes into the length field, so a reader gets the zeros as part of the value.
    size_t padded = (t.length + 3u) & ~3u;
    if (!room(4 + padded)) return false;
    Put16(out + at, type);
    Put16(out + at + 2, static_cast<uint16_t>(padded));
    memset(out + at + 4, 0, padded);
    memcpy(out + at + 4, t.value, t.length);
    at += 4 + padded;
    return true;
  };
  bool ok = address(kSTUNMappedAddress, message.mappedAddress) &&
            address(kSTUNResponseAddress, message.responseAddress);
  if (ok && message.hasChangeRequest) {
    ok = room(8);
    if (ok) {
      Put16(out + at, kSTUNChangeRequest);
      Put16(out + at + 2, 4);
      Put32(out + at + 4, message.changeRequest);
      at += 8;
    }
  }
  ok = ok && address(kSTUNSourceAddress, message.sourceAddress) &&
       address(kSTUNChangedAddress, message.changedAddress) &&
       text(kSTUNUsername, message.username) && text(kSTUNPassword, message.password) &&
       address(kSTUNReflectedFrom, message.reflectedFrom) &&
       address(kSTUNXorMappedAddress, message.xorMappedAddress) &&
       text(kSTUNServerName, message.serverName) &&
       address(kSTUNSecondaryAddress, message.secondaryAddress);
  if (!ok) return 0;
  // Filled in last because the size is known only now. It leaves out the header, so a 28-byte
  // request carries 8.
  Put16(out + 2, static_cast<uint16_t>(at - 20));
  return at;
}

// Accepts a datagram only if the header's length matches it exactly and the attributes fill it to
// the last byte. On false the message may be partly filled and must not be used. A repeated
// attribute overwrites the earlier one.
bool STUNParseMessage(const uint8_t* data, size_t length, STUNMessage* message) {
  memset(message, 0, sizeof(*message));
  if (!data || length < 20 || length > 0xFFFF + 20) return false;
  message->type = Get16(data);
  message->length = Get16(data + 2);
  memcpy(message->id, data + 4, 16);
  if (message->length != length - 20) return false;
  size_t at = 20;
  while (at < length) {
    // This must precede the size test below, since length - at - 4 is unsigned and would wrap with
    // fewer than 4 bytes left. With 8 left, a value may take 4.
    if (length - at < 4) return false;
    uint16_t type = Get16(data + at);
    uint16_t size = Get16(data + at + 2);
    const uint8_t* value = data + at + 4;
    if (size > length - at - 4) return false;
    bool ok = true;
    switch (type) {
      case kSTUNMappedAddress: ok = ReadAddress(value, size, &message->mappedAddress); break;
      case kSTUNResponseAddress: ok = ReadAddress(value, size, &message->responseAddress); break;
      case kSTUNSourceAddress: ok = ReadAddress(value, size, &message->sourceAddress); break;
      case kSTUNChangedAddress: ok = ReadAddress(value, size, &message->changedAddress); break;
      case kSTUNReflectedFrom: ok = ReadAddress(value, size, &message->reflectedFrom); break;
      case kSTUNXorMappedAddress: ok = ReadAddress(value, size, &message->xorMappedAddress); break;
      case kSTUNSecondaryAddress: ok = ReadAddress(value, size, &message->secondaryAddress); break;
      case kSTUNChangeRequest:
        ok = size == 4;
        if (ok) {
          message->hasChangeRequest = true;
          message->changeRequest = Get32(value);
        }
        break;
      case kSTUNUsername: ok = ReadText(value, size, &message->username); break;
      case kSTUNPassword: ok = ReadText(value, size, &message->password); break;
      case kSTUNServerName: ok = ReadText(value, size, &message->serverName); break;
      case kSTUNMessageIntegrity:
        ok = size == 20;
        if (ok) {
          message->hasMessageIntegrity = true;
          memcpy(message->messageIntegrity, value, 20);
        }
        break;
      case kSTUNErrorCode:
        // Two skipped bytes, the class and the number come before the reason: class 4 with number
        // 1 is error 401. That leaves at most 256 bytes of text.
        ok = size >= 4 && size <= 260;
        if (ok) {
          message->hasErrorCode = true;
          message->errorClass = value[2];
          message->errorNumber = value[3];
          message->errorReason.present = true;
          message->errorReason.length = static_cast<uint16_t>(size - 4);
          memcpy(message->errorReason.value, value + 4, size - 4);
          message->errorReason.value[size - 4] = 0;
        }
        break;
      case kSTUNUnknownAttributes:
        // At most eight types of two bytes each; a size of 12 gives six.
        ok = size <= 16 && size % 4 == 0;
        if (ok) {
          message->unknownCount = static_cast<uint16_t>(size / 2);
          for (int i = 0; i < message->unknownCount; ++i) {
            message->unknownAttributes[i] = Get16(value + 2 * i);
          }
        }
        break;
      case kSTUNXorOnly: message->xorOnly = true; break;
      // Types below 0x8000 are mandatory to understand, so an unlisted one rejects the whole
      // message.
      default: ok = type >= 0x8000; break;  // optional attributes are skipped
    }
    if (!ok) return false;
    at += 4 + size;
  }
  return true;
}

// Sends five tests, resending the unanswered ones, and reads the NAT type from which were answered
// and from the mapped addresses seen. The out pointers may be null and are cleared first, so they
// hold defined values even on failure. Blocks for the length of the rounds.
int STUNDetectNatType(uint32_t server, uint16_t serverPort, int localPort, STUNAddress* mapped,
                      bool* preservePort, bool* hairpin) {
  if (hairpin) *hairpin = false;
  if (preservePort) *preservePort = false;
  STUNAddress none = {};
  if (mapped) *mapped = none;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return kSTUNFailure;
  // Declared before the sockets, so it is destroyed after them and they close while Winsock is
  // still up.
  struct Cleanup {
    ~Cleanup() { WSACleanup(); }
  } cleanup;
  if (localPort <= 0) {
    uint8_t random[16];
    RandomId(random);
    // Keeps 14 random bits, giving ports 16384 to 32767: bytes 12 34 make 0x1234 = 4660 and so
    // port 21044.
    localPort = 16384 + ((random[0] << 8 | random[1]) & 0x3FFF);
  }
  uint16_t portA = static_cast<uint16_t>(localPort);
  ScopedSocket a = OpenPort(0, portA);
  ScopedSocket b = OpenPort(0, static_cast<uint16_t>(portA + 1));
  if (!a || !b) return kSTUNFailure;

  SentTest test1, test2, test3, test10, test11;
  STUNAddress first = {};
  // Stays true when test 10 gets no answer, so silence alone is not taken for a symmetric NAT.
  bool sameMapping = true;
  uint32_t changedAddress = 0;
  uint16_t changedPort = 0;
  // Test 10 goes to the server's changed address, named by test 1's answer.
  uint32_t test10Address = 0;
  // Only a wait that times out uses up a round; after a datagram the loop continues without
  // counting. Round 0 does not wait, so the first requests leave at once.
  for (int round = 0; round < kRounds;) {
    fd_set set;
    FD_ZERO(&set);
    // select overwrites the set with the ready sockets, so it is rebuilt on each pass.
    FD_SET(a.get(), &set);
    FD_SET(b.get(), &set);
    timeval wait = {0, round == 0 ? 0 : kRoundMicroseconds};
    int ready = select(0, &set, nullptr, nullptr, &wait);
    if (ready < 0) return kSTUNFailure;
    if (ready > 0) {
      for (SOCKET s : {a.get(), b.get()}) {
        if (!FD_ISSET(s, &set)) continue;
        uint8_t buffer[2048];
        sockaddr_in from = {};
        int fromLength = sizeof(from);
        int n = recvfrom(s, reinterpret_cast<char*>(buffer), sizeof(buffer), 0,
                         reinterpret_cast<sockaddr*>(&from), &fromLength);
        STUNMessage message;
        if (n <= 0 || !STUNParseMessage(buffer, static_cast<size_t>(n), &message)) continue;
        // A hairpin test comes back as our own request: the NAT loops it to
        // socket A. Every other test is answered by a response.
        bool ownRequest = message.type == kSTUNBindingRequest && test11.sent &&
                          memcmp(test11.id, message.id, 16) == 0;
        if (message.type != kSTUNBindingResponse && !ownRequest) continue;
        uint32_t sender = ntohl(from.sin_addr.s_addr);
        uint16_t senderPort = ntohs(from.sin_port);
        // The whole id must be one of ours, and the sender where it may
        // answer from: the address asked, or the server's changed address
        // for a change request.
        auto ours = [&](SentTest& t, bool changed) {
          if (!t.sent || memcmp(t.id, message.id, 16) != 0) return false;
          if (sender == t.to && senderPort == t.toPort) return true;
          // Until test 1 has named the changed address, only the address asked may answer.
          return changed && changedAddress &&
                 (sender == changedAddress || sender == server) &&
                 (senderPort == changedPort || senderPort == serverPort);
        };
        if (ours(test1, false)) {
          // Only the first answer sets the mapping, and a duplicate changes nothing. Going back to
          // round 0 gives tests 10 and 11, which need this answer, a full set of rounds.
          if (!test1.answered) {
            first = message.mappedAddress;
            if (preservePort) *preservePort = first.present && first.port == portA;
            if (message.changedAddress.present) {
              changedAddress = message.changedAddress.address;
              changedPort = message.changedAddress.port;
              test10Address = changedAddress;
            }
            if (mapped) *mapped = first;
            round = 0;
          }
          test1.answered = true;
        } else if (ours(test10, false)) {
          if (!test10.answered) {
            // Test 10 leaves from the same socket as test 1 but for another address. If the server
            // saw port 40000 and the other address sees 40001, the NAT maps per destination.
            sameMapping = message.mappedAddress.address == first.address &&
                          message.mappedAddress.port == first.port;
          }
          test10.answered = true;
        } else if (ours(test2, true)) {
          test2.answered = true;
        } else if (ours(test3, true)) {
          test3.answered = true;
        } else if (ours(test11, false)) {
          if (hairpin) *hairpin = true;
          test11.answered = true;
        }
      }
      continue;
    }
    ++round;
    if (!test1.answered) SendAndPause(a.get(), &test1, kTest1, false, false, server, serverPort);
    if (test1.answered && !test10.answered && test10Address && serverPort) {
      SendAndPause(a.get(), &test10, kTest10, false, false, test10Address, serverPort);
    }
    // Tests 2 and 3 use socket B because test 10 sends from A to the changed address. That could
    // open A's mapping to replies from there and make a restricting NAT look open.
    if (!test2.answered) SendAndPause(b.get(), &test2, kTest2, false, true, server, serverPort);
    if (!test3.answered) SendAndPause(b.get(), &test3, kTest3, true, false, server, serverPort);
    // Sent to our own mapped address, which is socket A's as seen from outside, so it has to wait
    // for test 1.
    if (test1.answered && !test11.answered && first.address && first.port) {
      SendAndPause(a.get(), &test11, kTest11, false, false, first.address, first.port);
    }
  }
  // A mapped address this machine can bind is its own: no NAT.
  bool behindNat = true;
  // The probe socket closes at once; only whether the bind worked matters. Without a mapped
  // address the machine counts as behind a NAT.
  if (first.address) behindNat = !OpenPort(first.address, 0);
  if (!test1.answered) return kSTUNBlocked;
  if (!behindNat) return test2.answered ? kSTUNOpen : kSTUNSymmetricFirewall;
  // Order matters: an answer from the other address means full cone even if the mappings differed.
  // Mapping is judged next, and test 3 only separates the two remaining cone types.
  if (test2.answered) return kSTUNFullCone;
  if (!sameMapping) return kSTUNSymmetric;
  return test3.answered ? kSTUNRestrictedCone : kSTUNPortRestrictedCone;
}

// Returns 0 if the server text cannot be resolved and 1 if detection gives no listed type; in both
// cases the text buffer is left untouched.
uint32_t STUNQueryNatType(const char* server, char* mappedText, size_t mappedSize,
                          int localPort) {
  uint32_t address = 0;
  uint16_t port = 0;
  if (!STUNParseServerAddress(server, &address, &port) || !address) return 0;
  STUNAddress mapped = {};
  bool preserve = false, hairpin = false;
  int result = STUNDetectNatType(address, port, localPort, &mapped, &preserve, &hairpin);
  uint32_t code = 0;
  switch (result) {
    case kSTUNOpen: code = 0x200; break;
    case kSTUNFullCone: code = 0x400; break;
    case kSTUNRestrictedCone: code = 0x800; break;
    case kSTUNPortRestrictedCone: code = 0x1000; break;
    case kSTUNSymmetric: code = 0x2000; break;
    case kSTUNBlocked: code = 0x4000; break;
    // A symmetric firewall has no bit of its own and ends here along with failure.
    default: return 1;
  }
  // The flags sit above the type bits: a full cone with both gives 0xC0000400.
  if (preserve) code |= 0x40000000u;
  if (hairpin) code |= 0x80000000u;
  // The longest dotted address has 15 characters, plus the terminator.
  if (mappedText && mappedSize >= 16) {
    // No mapped address (the server never answered, or answered without one)
    // gives no text: 0.0.0.0 is nobody's address to offer.
    mappedText[0] = 0;
    if (mapped.address) snprintf(mappedText, mappedSize, "%u.%u.%u.%u", mapped.address >> 24,
             (mapped.address >> 16) & 0xFF, (mapped.address >> 8) & 0xFF, mapped.address & 0xFF);
  }
  return code;
}
