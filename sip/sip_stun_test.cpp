// The STUN client: its messages, and NAT discovery against a Binding server
// on loopback (a python3 script kept beside these tests, stopped by its
// process id).
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/host_tool_test_util.h"
#include "sip/sip_stun.h"
#include "sip/sip_test_util.h"
#include "sip/stun_server_test_util.h"
#include "testing/peer_skip.h"
#include "testing/test_paths.h"

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// A Binding Response header with the attributes behind it.
std::vector<uint8_t> Response(const std::vector<uint8_t>& attributes, int lengthDelta = 0) {
  std::vector<uint8_t> out = Bytes({0x01, 0x01, 0, 0});
  size_t length = attributes.size() + lengthDelta;
  out[2] = static_cast<uint8_t>(length >> 8);
  out[3] = static_cast<uint8_t>(length);
  for (int i = 0; i < 16; ++i) out.push_back(static_cast<uint8_t>(i + 1));
  out.insert(out.end(), attributes.begin(), attributes.end());
  return out;
}

TEST(STUNMessageTest, ParsesOnlyWellFormedMessages) {
  const std::vector<uint8_t> mapped = Bytes({0, 1, 0, 8, 0, 1, 0x13, 0x88, 192, 0, 2, 7});
  const std::vector<uint8_t> changed = Bytes({0, 5, 0, 8, 0, 1, 0x0D, 0x97, 192, 0, 2, 8});
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    bool ok;
  } cases[] = {
      {"mapped and changed", Response([&] {
         auto v = mapped;
         v.insert(v.end(), changed.begin(), changed.end());
         return v;
       }()),
       true},
      {"no attributes", Response({}), true},
      {"shorter than a header", Bytes({1, 1, 0, 0, 1, 2, 3}), false},
      {"length field too long", Response(mapped, 4), false},
      {"length field too short", Response(mapped, -4), false},
      {"attribute runs past the end", Response(Bytes({0, 1, 0, 12, 0, 1, 0, 1, 1, 2, 3, 4})),
       false},
      {"address of the wrong length", Response(Bytes({0, 1, 0, 4, 0, 1, 0, 1})), false},
      {"IPv6 family refused", Response(Bytes({0, 1, 0, 8, 0, 2, 0, 1, 1, 2, 3, 4})), false},
      {"unknown mandatory attribute", Response(Bytes({0, 0x30, 0, 0})), false},
      {"unknown optional attribute skipped", Response(Bytes({0x80, 0x99, 0, 4, 1, 2, 3, 4})), true},
      {"user name of odd length", Response(Bytes({0, 6, 0, 3, 'a', 'b', 'c', 0})), false},
      {"error code too long", Response([] {
         std::vector<uint8_t> v = Bytes({0, 9, 0x01, 0x08});
         v.resize(4 + 264, 'x');
         return v;
       }()),
       false},
      {"half an attribute head", Response(Bytes({0, 1})), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    STUNMessage message;
    EXPECT_EQ(c.ok, STUNParseMessage(c.data.data(), c.data.size(), &message));
  }
  STUNMessage message;
  std::vector<uint8_t> good = Response([&] {
    auto v = mapped;
    v.insert(v.end(), changed.begin(), changed.end());
    return v;
  }());
  ASSERT_TRUE(STUNParseMessage(good.data(), good.size(), &message));
  EXPECT_EQ(kSTUNBindingResponse, message.type);
  EXPECT_TRUE(message.mappedAddress.present);
  EXPECT_EQ(5000, message.mappedAddress.port);
  EXPECT_EQ(0xC0000207u, message.mappedAddress.address);
  EXPECT_EQ(3479, message.changedAddress.port);
}

TEST(STUNMessageTest, RequestsAreTwentyEightBytes) {
  for (int flags = 0; flags < 4; ++flags) {
    STUNMessage request;
    STUNBuildBindingRequest(&request, flags & 1, flags & 2, 10);
    uint8_t wire[64];
    ASSERT_EQ(28u, STUNEncodeMessage(request, wire, sizeof(wire)));
    EXPECT_EQ(0, wire[0]);
    EXPECT_EQ(1, wire[1]);
    EXPECT_EQ(8, wire[3]);
    EXPECT_EQ(10, wire[4]) << "the test number leads the id";
    EXPECT_EQ(((flags & 1) ? 2 : 0) | ((flags & 2) ? 4 : 0), wire[27]);
    STUNMessage back;
    ASSERT_TRUE(STUNParseMessage(wire, 28, &back));
    EXPECT_EQ(0, memcmp(request.id, back.id, 16));
  }
  STUNMessage a, b;
  STUNBuildBindingRequest(&a, false, false, 0);
  STUNBuildBindingRequest(&b, false, false, 0);
  EXPECT_NE(0, memcmp(a.id, b.id, 16)) << "ids are random";
}

TEST(STUNMessageTest, ServerAddresses) {
  struct Case {
    const char* text;
    bool ok;
    uint16_t port;
  } const cases[] = {
      {"127.0.0.1", true, 3478},   {"127.0.0.1:3478", true, 3478}, {"127.0.0.1:5000", true, 5000},
      {"127.0.0.1:80", false, 0},  {"127.0.0.1:65535", false, 0},  {"127.0.0.1:", false, 0},
      {"127.0.0.1:3478x", true, 3478}, {"", false, 0},
      // Leading zeros: the number is what counts, however many digits.
      {"127.0.0.1:0003478", true, 3478}, {"127.0.0.1:000000005000", true, 5000},
      {"127.0.0.1:00000065535", false, 0}, {"127.0.0.1:99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint32_t address = 0;
    uint16_t port = 0;
    EXPECT_EQ(c.ok, STUNParseServerAddress(c.text, &address, &port));
    if (!c.ok) continue;
    EXPECT_EQ(0x7F000001u, address);
    EXPECT_EQ(c.port, port);
  }
}

class STUNDiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HostHasTool("python3")) {
      VYNCC_PEER_MISSING() << "python3 is not installed on this host";
    }
    port_ = FreeLoopbackUdpPort();
    local_ = FreeLoopbackUdpPort();
  }
  // The server; with a requests file (a host path) it notes there every
  // request it receives.
  void StartServer(const char* mode, const std::string& requests = "") {
    ASSERT_TRUE(server_.Start(port_, mode, requests));
  }
  std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }

  // The requests the server noted: the first byte of each one's id and its
  // arrival in microseconds, in the order they came.
  std::vector<std::pair<int, long long>> Requests(const std::string& file) {
    std::string text;
    std::string windowsPath = "Z:" + file;
    for (char& c : windowsPath) c = c == '/' ? '\\' : c;
    host_tools::ReadWholeFile(windowsPath, &text);
    DeleteFileA(windowsPath.c_str());
    std::vector<std::pair<int, long long>> out;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      char* rest = nullptr;
      const long test = strtol(line.c_str(), &rest, 10);
      if (rest != line.c_str() && *rest == ' ') out.emplace_back(static_cast<int>(test), strtoll(rest + 1, nullptr, 10));
      at = end + 1;
    }
    return out;
  }
  std::string RequestsFile(const char* name) const {
    return "/tmp/vyncc-stun-" + std::string(name) + "-" + std::to_string(port_) + ".txt";
  }

  int port_ = 0;
  int local_ = 0;
  StunBindingServer server_;
};

// On loopback the mapped address is the machine's own: test 11, sent to
// it, comes back to socket A as the request itself (a NAT that loops back).
TEST_F(STUNDiscoveryTest, OpenInternetWithTheMappedAddressAndItsHairpin) {
  StartServer("answer");
  char mapped[32] = {};
  uint32_t code = STUNQueryNatType(Server().c_str(), mapped, sizeof(mapped), local_);
  EXPECT_EQ(0x200u | 0x40000000u | 0x80000000u, code) << std::hex << code;
  EXPECT_STREQ("127.0.0.1", mapped);
}

// Behind a NAT whose server names no changed address there is nowhere to
// send test 10: the server itself is not asked again (it would answer
// through another mapping and make the NAT look symmetric).
TEST_F(STUNDiscoveryTest, NoChangedAddressMeansNoTestTen) {
  const std::string requests = RequestsFile("natted");
  StartServer("natted", requests);
  char mapped[32] = {};
  STUNQueryNatType(Server().c_str(), mapped, sizeof(mapped), local_);
  // Test 1 was answered (it went out once); no test 10 came.
  std::vector<std::pair<int, long long>> seen = Requests(requests);
  ASSERT_FALSE(seen.empty());
  int firsts = 0;
  for (const auto& request : seen) {
    EXPECT_NE(10, request.first);
    firsts += request.first == 1 ? 1 : 0;
  }
  EXPECT_EQ(1, firsts);
}

// A server that never answers: every request waits its pause before the
// next goes out (the server's kernel stamps their arrival), and the
// outcome names no mapped address, so no 0.0.0.0 reaches an offer.
TEST_F(STUNDiscoveryTest, SilentServerRequestsPausedAndNoMappedAddress) {
  const std::string requests = RequestsFile("silent");
  StartServer("silent", requests);
  char mapped[32] = "x";
  EXPECT_EQ(0x4000u, STUNQueryNatType(Server().c_str(), mapped, sizeof(mapped), local_));
  EXPECT_STREQ("", mapped);
  std::vector<std::pair<int, long long>> seen = Requests(requests);
  // Tests 1, 2 and 3 in each of the 7 rounds.
  ASSERT_EQ(21u, seen.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(static_cast<int>(i % 3) + 1, seen[i].first) << i;
    if (i == 0) continue;
    ASSERT_GE(seen[i].second, 0) << "no arrival time";
    EXPECT_GE(seen[i].second - seen[i - 1].second, 10000) << "request " << i;
  }
}

TEST_F(STUNDiscoveryTest, UnansweredChangeRequestsMeanAFirewall) {
  StartServer("nochange");
  char mapped[32] = {};
  EXPECT_EQ(1u, STUNQueryNatType(Server().c_str(), mapped, sizeof(mapped), local_));
}

TEST_F(STUNDiscoveryTest, ForgedAnswersAreIgnored) {
  // Answers with the right test number but not the whole id, from another
  // port: as if the server were silent.
  StartServer("forged");
  char mapped[32] = {};
  EXPECT_EQ(0x4000u, STUNQueryNatType(Server().c_str(), mapped, sizeof(mapped), local_));
}

TEST_F(STUNDiscoveryTest, NoServerMeansNoCode) {
  char mapped[32] = {};
  EXPECT_EQ(0u, STUNQueryNatType("127.0.0.1:80", mapped, sizeof(mapped), local_));
  EXPECT_EQ(0u, STUNQueryNatType("", mapped, sizeof(mapped), local_));
}

}  // namespace
