// Messages built here, sent over UDP on 127.0.0.1 to a real SIP peer (the
// sipp tool of the host, run as a UAS from a scenario file) and its answers
// parsed back. Skipped when the host has no sipp.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <string>

#include "runtime/host_tool_test_util.h"
#include "sip/sip_builders.h"
#include "sip/sip_digest.h"
#include "sip/sip_test_util.h"

namespace {

// A UDP socket bound to 127.0.0.1 on a port of the system's choice.
class LoopbackSocket {
 public:
  LoopbackSocket() {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    socket_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket_ != INVALID_SOCKET &&
        bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0) {
      int size = sizeof(local);
      getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &size);
      port_ = ntohs(local.sin_port);
    }
  }
  ~LoopbackSocket() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    if (started_) WSACleanup();
  }
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  int port() const { return port_; }

  bool SendTo(int port, const std::string& text) {
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<u_short>(port));
    return sendto(socket_, text.data(), static_cast<int>(text.size()), 0,
                  reinterpret_cast<sockaddr*>(&to), sizeof(to)) == static_cast<int>(text.size());
  }

  // One datagram within the wait, else "".
  std::string Receive(int milliseconds) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket_, &set);
    timeval wait = {milliseconds / 1000, (milliseconds % 1000) * 1000};
    if (select(0, &set, nullptr, nullptr, &wait) != 1) return "";
    char buffer[8192];
    int n = recvfrom(socket_, buffer, sizeof(buffer), 0, nullptr, nullptr);
    return n > 0 ? std::string(buffer, n) : std::string();
  }

 private:
  bool started_ = false;
  SOCKET socket_ = INVALID_SOCKET;
  int port_ = 0;
};

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text->find(from, at)) != std::string::npos; at += to.size()) {
    text->replace(at, from.size(), to);
  }
}

class SIPPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string found;
    if (!host_tools::RunHostShell("command -v sipp", &found) || found.empty()) {
      GTEST_SKIP() << "sipp is not installed on this host";
    }
    ASSERT_NE(0, socket_.port());
  }

  // Starts sipp in the background with the scenario; it ends by itself after
  // one call or 20 seconds.
  bool StartPeer(const char* scenario, int portOffset) {
    std::string path =
        host_tools::UnixPathOf(std::string(VYNCC_TEST_SOURCE_DIR) + "/sip/testdata/" + scenario);
    peerPort_ = 20000 + static_cast<int>(GetCurrentProcessId() % 6000) * 3 + portOffset;
    std::string out;
    return !path.empty() &&
           host_tools::RunHostShell("sipp -sf '" + path + "' -i 127.0.0.1 -p " +
                                        std::to_string(peerPort_) +
                                        " -m 1 -timeout 20 -bg > /dev/null 2>&1",
                                    &out);
  }

  // Sends the record's outgoing message (placeholders filled with our
  // address) until an answer with the same CSeq number arrives; the answer
  // is parsed into the record. Returns its status code, -1 without answer.
  int Exchange(const SIPTransactionHolder& record) {
    std::string text = record->outgoingMessage.Text();
    std::string port = std::to_string(socket_.port());
    ReplaceAll(&text, "%listener_ip%", "127.0.0.1");
    ReplaceAll(&text, "%contact_ip%", "127.0.0.1");
    ReplaceAll(&text, "%listener_port%", port);
    ReplaceAll(&text, "%contact_port%", port);
    int cseq = record->fields.cseqNumber;
    for (int attempt = 0; attempt < 10; ++attempt) {
      socket_.SendTo(peerPort_, text);
      for (;;) {
        std::string answer = socket_.Receive(1000);
        if (answer.empty()) break;
        SIPTransactionHolder probe = ParseInto(answer, SIPTransactionHolder());
        if (!probe.IsSet() || probe->fields.cseqNumber != cseq) continue;
        EXPECT_TRUE(ParseInto(answer, record).IsSet());
        return record->fields.statusCode;
      }
    }
    return -1;
  }

  // Registers bob with the password given (the peer knows "zanzibar"),
  // answering the peer's 401; expects the final status.
  void Register(const char* password, int expected);

  LoopbackSocket socket_;
  int peerPort_ = 0;
};

TEST_F(SIPPeerTest, OptionsIsAnswered) {
  ASSERT_TRUE(StartPeer("options-answer.xml", 0));
  SIPTransactionHolder account = MakeAccount();
  SIPTransactionHolder request = SIPNewTransaction(account);
  request->kind = kSIPKindOptionsClient;
  request->fields.cseqNumber = 1;
  std::string to = "<sip:service@127.0.0.1:" + std::to_string(peerPort_) + ">";
  SIPParseNameAddr(&request->fields.to.uri, to.c_str());
  ASSERT_TRUE(SIPPrepareRequestBuffer("OPTIONS", nullptr, nullptr, request).IsSet());
  std::string branch = request->fields.vias[0].branch;
  std::string callID = request->fields.callID;
  ASSERT_EQ(200, Exchange(request));
  EXPECT_EQ(kSIPRoleResponse, request->role);
  EXPECT_STREQ("OK", request->fields.reasonPhrase);
  EXPECT_STREQ("OPTIONS", request->fields.cseqMethod);
  EXPECT_EQ(callID, request->fields.callID);
  EXPECT_EQ(branch, request->fields.vias[0].branch);
  EXPECT_STREQ("127.0.0.1", request->fields.contact.uri.host);
  EXPECT_NE('\0', request->fields.to.tag[0]);
}

TEST_F(SIPPeerTest, RegisterAnswersTheDigestChallenge) {
  ASSERT_TRUE(StartPeer("register-digest-401.xml", 1));
  Register("zanzibar", 200);
}

TEST_F(SIPPeerTest, WrongPasswordIsRefusedByThePeer) {
  ASSERT_TRUE(StartPeer("register-digest-401.xml", 2));
  Register("not-the-password", 403);
}

void SIPPeerTest::Register(const char* password, int expected) {
  SIPTransactionHolder account = MakeAccount("bob", "biloxi.com", password);
  account->kind = kSIPKindRegisterClient;
  account->fields.cseqNumber = 1;
  ASSERT_TRUE(SIPPrepareRequestBuffer("REGISTER", nullptr, nullptr, account).IsSet());
  ASSERT_EQ(401, Exchange(account));
  EXPECT_STREQ("biloxi.com", account->fields.challenge.realm);
  EXPECT_STREQ("auth", account->fields.challenge.qop);

  // What answering the challenge does before the REGISTER goes again.
  strcpy(account->fields.challenge.headerName, "Authorization");
  SIPNewBranch(account.Get());
  account->fields.cseqNumber = 2;
  ASSERT_TRUE(SIPPrepareRequestBuffer("REGISTER", nullptr, nullptr, account).IsSet());
  EXPECT_EQ(expected, Exchange(account));
  EXPECT_STREQ("REGISTER", account->fields.cseqMethod);
}

}  // namespace
