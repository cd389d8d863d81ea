// The STUN client (RFC 3489): Binding Requests from two local ports with
// change-request flags, to learn the address the machine is seen under from
// outside (the mapped address) and the kind of NAT in between. The outcome
// is a NAT code kept in the account's profile and the mapped address text
// that calls write into their SDP.
//
// Answers are taken only when their whole transaction id is one this run
// sent, their type is a Binding Response and they come from the address the
// request went to (or, for the change requests, the server's changed
// address); attribute lengths are checked against the datagram.
// Threads: the caller's (it blocks for one to two seconds); own sockets only.
#pragma once

#include <cstddef>
#include <cstdint>

// Attribute types.
enum : uint16_t {
  kSTUNMappedAddress = 0x0001,
  kSTUNResponseAddress = 0x0002,
  kSTUNChangeRequest = 0x0003,
  kSTUNSourceAddress = 0x0004,
  kSTUNChangedAddress = 0x0005,
  kSTUNUsername = 0x0006,
  kSTUNPassword = 0x0007,
  kSTUNMessageIntegrity = 0x0008,
  kSTUNErrorCode = 0x0009,
  kSTUNUnknownAttributes = 0x000A,
  kSTUNReflectedFrom = 0x000B,
  kSTUNXorMappedAddress = 0x8020,
  kSTUNXorOnly = 0x0021,
  kSTUNServerName = 0x8022,
  kSTUNSecondaryAddress = 0x8050,
};

constexpr uint16_t kSTUNBindingRequest = 0x0001;
constexpr uint16_t kSTUNBindingResponse = 0x0101;
constexpr uint32_t kSTUNChangeIP = 4;
constexpr uint32_t kSTUNChangePort = 2;

// An IPv4 address in host order.
struct STUNAddress {
  bool present;
  uint16_t port;
  uint32_t address;
};

struct STUNText {
  bool present;
  uint16_t length;
  char value[257];
};

struct STUNMessage {
  uint16_t type;
  uint16_t length;
  uint8_t id[16];
  STUNAddress mappedAddress, responseAddress, sourceAddress, changedAddress, reflectedFrom,
      xorMappedAddress, secondaryAddress;
  bool hasChangeRequest;
  uint32_t changeRequest;
  STUNText username, password, serverName;
  bool hasMessageIntegrity;
  uint8_t messageIntegrity[20];
  bool hasErrorCode;
  uint8_t errorClass, errorNumber;
  STUNText errorReason;
  uint16_t unknownCount;
  uint16_t unknownAttributes[8];
  bool xorOnly;
};

// Where the STUN server's name is looked up: the system's resolver, or a
// stand-in (tests: a lookup that answers late). Installed before accounts
// start; the context lives while installed. Called on the thread that runs
// the discovery; resolve answers the IPv4 address (network order), 0 when
// the name has none.
struct STUNResolveHooks {
  void* context = nullptr;
  uint32_t (*resolve)(void* context, const char* name) = nullptr;
};
// Empty hooks: the system's resolver again.
void STUNSetResolveHooks(const STUNResolveHooks& hooks);

// "host[:port]" (port 3478 when absent or followed by other characters; a
// number outside 1024..65534 refuses the text). Address in host order.
bool STUNParseServerAddress(const char* text, uint32_t* address, uint16_t* port);
// A Binding Request with a random id (its first byte the test number when
// not 0) and a CHANGE-REQUEST attribute.
void STUNBuildBindingRequest(STUNMessage* message, bool changePort, bool changeIP, int test);
// The wire form (at most size bytes); its length, 0 when it does not fit.
size_t STUNEncodeMessage(const STUNMessage& message, uint8_t* out, size_t size);
// True when the datagram is a well-formed message (every attribute inside
// the datagram and of its type's length).
bool STUNParseMessage(const uint8_t* data, size_t length, STUNMessage* message);

// NAT discovery results.
enum STUNResult {
  kSTUNFailure = 1,
  kSTUNOpen = 2,
  kSTUNBlocked = 3,
  kSTUNFullCone = 8,
  kSTUNRestrictedCone = 9,
  kSTUNPortRestrictedCone = 10,
  kSTUNSymmetric = 11,
  kSTUNSymmetricFirewall = 13,
};

// Runs the discovery from local ports localPort and localPort+1 (0: a
// random pair from 16384) against the server (host order). mapped gets the
// first test's mapped address; preservePort whether the NAT kept the local
// port; hairpin whether a request to the mapped address came back.
int STUNDetectNatType(uint32_t server, uint16_t serverPort, int localPort, STUNAddress* mapped,
                      bool* preservePort, bool* hairpin);

// The NAT code of the profile: 0 when there is no usable server (also when
// its name cannot be resolved: tried again later), 1 for a failure, else the
// result's bit (0x200 open, 0x400 full cone, 0x800 restricted, 0x1000 port
// restricted, 0x2000 symmetric, 0x4000 blocked) plus 0x40000000 when the
// port was kept and 0x80000000 for a hairpin. mappedText (16 bytes or more)
// gets the mapped address for the coded outcomes.
uint32_t STUNQueryNatType(const char* server, char* mappedText, size_t mappedSize,
                          int localPort = 0);
