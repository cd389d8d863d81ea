// Messages built here, sent over UDP on 127.0.0.1 to a real SIP peer (the
// sipp tool of the host, run as a UAS from a scenario file) and its answers
// parsed back. Skipped when the host has no sipp.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/host_tool_test_util.h"
#include "sip/sip_builders.h"
#include "sip/sip_digest.h"
#include "sip/sip_test_util.h"
#include "sip/sip_transaction.h"
#include "runtime/timer_thread.h"
#include "runtime/window_messages.h"
#include "testing/message_pump.h"
#include "testing/peer_skip.h"
#include "testing/test_paths.h"

namespace {

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text->find(from, at)) != std::string::npos; at += to.size()) {
    text->replace(at, from.size(), to);
  }
}

class SIPPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HostHasTool("sipp")) {
      VYNCC_PEER_MISSING() << "sipp is not installed on this host";
    }
    ASSERT_NE(0, socket_.port());
  }

  // Starts sipp in the background with the scenario; it ends by itself after
  // one call or a minute (a loaded machine may be slow to get through it).
  bool StartPeer(const char* scenario) {
    std::string path =
        host_tools::UnixPathOf(vyncc_testing::TestSourceDir() + "/sip/testdata/" + scenario);
    peerPort_ = FreeLoopbackUdpPort();
    std::string out;
    return !path.empty() &&
           host_tools::RunHostShell("sipp -sf '" + path + "' -i 127.0.0.1 -p " +
                                        std::to_string(peerPort_) +
                                        " -m 1 -timeout 60 -bg > /dev/null 2>&1",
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
  ASSERT_TRUE(StartPeer("options-answer.xml"));
  SIPTransactionHolder account = MakeAccount();
  SIPTransactionHolder request = SIPNewTransaction(account);
  request->kind = kSIPKindOptionsClient;
  request->fields.cseqNumber = 1;
  std::string to = "<sip:service@127.0.0.1:" + std::to_string(peerPort_) + ">";
  SIPParseNameAddr(&request->fields.to.uri, to.c_str());
  ASSERT_TRUE(SIPPrepareRequestBuffer("OPTIONS", nullptr, nullptr, request).IsSet());
  std::string branch = request->fields.vias[0].branch.c_str();
  std::string callID = request->fields.callID.str();
  ASSERT_EQ(200, Exchange(request));
  EXPECT_EQ(kSIPRoleResponse, request->role);
  EXPECT_STREQ("OK", request->fields.reasonPhrase);
  EXPECT_STREQ("OPTIONS", request->fields.cseqMethod);
  EXPECT_EQ(callID, request->fields.callID);
  EXPECT_EQ(branch, request->fields.vias[0].branch);
  EXPECT_STREQ("127.0.0.1", request->fields.contact->uri.host);
  EXPECT_NE('\0', request->fields.to.tag[0]);
}

TEST_F(SIPPeerTest, RegisterAnswersTheDigestChallenge) {
  ASSERT_TRUE(StartPeer("register-digest-401.xml"));
  Register("zanzibar", 200);
}

TEST_F(SIPPeerTest, WrongPasswordIsRefusedByThePeer) {
  ASSERT_TRUE(StartPeer("register-digest-401.xml"));
  Register("not-the-password", 403);
}

// The transaction layer against the peer: the OPTIONS goes out once, its
// timer E retransmits it while the peer keeps silent, and the peer's answer
// is matched to the transaction, which completes.
LoopbackSocket* g_peerSocket = nullptr;
int g_peerPort = 0;
int g_retransmissions = 0;

int SendToPeer(const SIPTransactionHolder& record, const char* text) {
  (void)record;
  std::string wire = text;
  std::string port = std::to_string(g_peerSocket->port());
  ReplaceAll(&wire, "%listener_ip%", "127.0.0.1");
  ReplaceAll(&wire, "%contact_ip%", "127.0.0.1");
  ReplaceAll(&wire, "%listener_port%", port);
  ReplaceAll(&wire, "%contact_port%", port);
  ++g_retransmissions;
  return g_peerSocket->SendTo(g_peerPort, wire) ? static_cast<int>(wire.size()) : -1;
}

LRESULT CALLBACK PeerTimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != 0 && message == CMSG_VYNTIMER) {
    VYNTimerOnWindowMessage(window, wParam, lParam);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(SIPPeerTest, OptionsTransactionRetransmitsUntilAnswered) {
  ASSERT_TRUE(StartPeer("options-slow-answer.xml"));
  static ATOM atom = [] {
    WNDCLASSA c = {};
    c.lpfnWndProc = PeerTimerWindowProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "VYNCC SIP Peer Timer Window";
    return RegisterClassA(&c);
  }();
  ASSERT_NE(0, atom);
  HWND window = CreateWindowExA(0, "VYNCC SIP Peer Timer Window", "", WS_OVERLAPPEDWINDOW, 0, 0,
                                10, 10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(nullptr, window);
  SetTimerMainWindow(window);
  ASSERT_NE(0u, StartTimerThread());
  g_peerSocket = &socket_;
  g_peerPort = peerPort_;
  g_retransmissions = 0;
  SIPSetMessageSender(SendToPeer);

  SIPTransactionHolder account = MakeAccount();
  account->connection.ready = 1;
  SIPTransactionHolder request = SIPNewTransaction(account);
  SIPPushTransaction(request, SIPTransactionHolder(), SIPTransactionHolder(),
                     kSIPKindOptionsClient);
  request->fields.cseqNumber = 1;
  std::string to = "<sip:service@127.0.0.1:" + std::to_string(peerPort_) + ">";
  SIPParseNameAddr(&request->fields.to.uri, to.c_str());
  ASSERT_TRUE(SIPPrepareRequestBuffer("OPTIONS", nullptr, nullptr, request).IsSet());
  // What the first send does: keep the request as sent, and the text to resend.
  SIPKeepRequest(request, request);
  request->retransmitBuffer.Assign(request->outgoingMessage.Text());
  ASSERT_EQ(1, SIPSetTransactionState(request, kSIPStateTrying));
  ASSERT_GT(SendToPeer(request, request->outgoingMessage.Text()), 0);
  g_retransmissions = 0;

  int status = -1;
  int unmatched = 0;
  DWORD start = GetTickCount();
  while (status < 200 && GetTickCount() - start < 60000) {  // only stops a hang
    PumpMessages();
    std::string answer = socket_.Receive(20);
    if (answer.empty()) continue;
    SIPTransactionHolder message = ParseInto(answer, SIPTransactionHolder());
    ASSERT_TRUE(message.IsSet());
    SIPTransactionHolder found = SIPMatchTransaction(false, true, message);
    if (!SIPIsOtherRecord(found, message)) {
      ++unmatched;
      continue;
    }
    ASSERT_EQ(request.Get(), found.Get());
    ASSERT_TRUE(ParseInto(answer, found).IsSet());
    status = found->fields.statusCode;
    if (status >= 200) {
      EXPECT_EQ(1, SIPSetTransactionState(found, kSIPStateCompleted));
    }
  }
  int retransmissions = g_retransmissions;
  SIPSetMessageSender(nullptr);
  EXPECT_EQ(200, status);
  EXPECT_EQ(0, unmatched);
  EXPECT_GE(retransmissions, 1);  // the peer answered only after the resends
  EXPECT_EQ(kSIPStateCompleted, SIPGetTransactionState(request));
  EXPECT_EQ(nullptr, request->timers[kSIPTimerE]);
  EXPECT_NE(nullptr, request->timers[kSIPTimerK]);

  // A second answer, now for a transaction that no longer runs, is not
  // matched once the record has left the list.
  SIPDestroyTransaction(request);
  SIPTransactionHolder late = ParseInto(
      "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 127.0.0.1:5060;branch=" +
          std::string(request->fields.vias[0].branch) +
          "\r\nFrom: <sip:a@b>;tag=1\r\nTo: <sip:c@d>;tag=2\r\nCall-ID: x\r\nCSeq: 1 OPTIONS\r\n"
          "Content-Length: 0\r\n\r\n",
      SIPTransactionHolder());
  ASSERT_TRUE(late.IsSet());
  EXPECT_FALSE(SIPIsOtherRecord(SIPMatchTransaction(false, true, late), late));
  SetTimerMainWindow(nullptr);
  DestroyWindow(window);
}

// An INVITE client transaction against the peer: the offer of the session's
// codecs goes out, a provisional answer moves it to PROCEEDING (no more
// resends), the 200 with the peer's SDP answer chooses the codec and
// completes the transaction, and the ACK ends the peer's scenario.
TEST_F(SIPPeerTest, InviteTransactionRingsAndIsAnswered) {
  ASSERT_TRUE(StartPeer("invite-ringing-answer.xml"));
  g_peerSocket = &socket_;
  g_peerPort = peerPort_;
  SIPSetMessageSender(SendToPeer);

  SIPTransactionHolder account = MakeAccount();
  account->connection.ready = 1;
  SIPTransactionHolder call = SIPNewTransaction(account);
  strcpy(call->rtpAddress, "127.0.0.1");
  call->rtpPort = 8192;
  webrtc::CodecInst codecs[] = {{0, "PCMU", 8000, 160, 1, 64000},
                                {8, "PCMA", 8000, 160, 1, 64000},
                                {101, "telephone-event", 8000, 160, 1, 0}};
  for (const webrtc::CodecInst& c : codecs) call->codecs.Add(c);
  SIPPushTransaction(call, SIPTransactionHolder(), SIPTransactionHolder(), kSIPKindInviteClient);
  call->fields.cseqNumber = 1;
  std::string to = "<sip:service@127.0.0.1:" + std::to_string(peerPort_) + ">";
  SIPParseNameAddr(&call->fields.to.uri, to.c_str());
  char sdp[kSDPTextSize];
  ASSERT_EQ(1, SIPPrepareSDPOffer(sdp, sizeof(sdp), call.Get()));
  ASSERT_TRUE(SIPPrepareRequestBuffer("INVITE", "application/sdp", sdp, call).IsSet());
  SIPKeepRequest(call, call);
  call->retransmitBuffer.Assign(call->outgoingMessage.Text());
  ASSERT_EQ(1, SIPSetTransactionState(call, kSIPStateCalling));
  ASSERT_GT(SendToPeer(call, call->outgoingMessage.Text()), 0);

  std::vector<int> statuses;
  std::string ok;
  DWORD start = GetTickCount(), sent = start;
  while (ok.empty() && GetTickCount() - start < 60000) {  // only stops a hang
    std::string answer = socket_.Receive(50);
    if (answer.empty()) {
      // Resent until the peer answers, as the transaction's Timer A would (this thread pumps no
      // timers): sipp, started in the background, may not listen yet when the first goes out.
      if (statuses.empty() && GetTickCount() - sent >= 500) {
        ASSERT_GT(SendToPeer(call, call->outgoingMessage.Text()), 0);
        sent = GetTickCount();
      }
      continue;
    }
    SIPTransactionHolder message = ParseInto(answer, SIPTransactionHolder());
    ASSERT_TRUE(message.IsSet());
    SIPTransactionHolder found = SIPMatchTransaction(false, true, message);
    ASSERT_TRUE(SIPIsOtherRecord(found, message));
    ASSERT_EQ(call.Get(), found.Get());
    ASSERT_TRUE(ParseInto(answer, found).IsSet());
    int status = found->fields.statusCode;
    statuses.push_back(status);
    if (status < 200) {
      if (SIPGetTransactionState(found) == kSIPStateCalling) {
        EXPECT_EQ(1, SIPSetTransactionState(found, kSIPStateProceeding));
        EXPECT_EQ(nullptr, found->timers[kSIPTimerA]);
        EXPECT_NE(nullptr, found->timers[kSIPTimerB]);
      }
      continue;
    }
    ok = answer;
    EXPECT_EQ(1, SIPSDPSelectCodec(&found->sdpAnswer, -1, 0, found.Get()));
    EXPECT_EQ(1, SIPSetTransactionState(found, kSIPStateCompleted));
  }
  SIPSetMessageSender(nullptr);
  ASSERT_FALSE(ok.empty());
  ASSERT_GE(statuses.size(), 2u);
  EXPECT_EQ(180, statuses.front());
  EXPECT_EQ(200, statuses.back());
  EXPECT_EQ(8, call->channelCodec.pltype);
  EXPECT_STREQ("PCMA", call->channelCodec.plname);
  EXPECT_EQ(101, call->dtmfPayload);
  EXPECT_STREQ("127.0.0.1", call->sdpAnswer.address);
  EXPECT_EQ(6000, call->sdpAnswer.port);
  EXPECT_EQ(kSIPStateCompleted, SIPGetTransactionState(call));
  EXPECT_NE(nullptr, call->timers[kSIPTimerD]);
  EXPECT_EQ(nullptr, call->timers[kSIPTimerB]);

  // The ACK of the 2xx, written from the answer's dialog headers.
  std::string port = std::to_string(socket_.port());
  std::string ack = "ACK sip:service@127.0.0.1:" + std::to_string(peerPort_) +
                    " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + port +
                    ";branch=z9hG4bK-ack-1\r\nMax-Forwards: 70\r\n";
  for (const char* name : {"From", "To", "Call-ID"}) {
    for (const std::string& value : HeaderLines(ok, name)) {
      ack += std::string(name) + ": " + value + "\r\n";
    }
  }
  ack += "CSeq: 1 ACK\r\nContent-Length: 0\r\n\r\n";
  EXPECT_TRUE(socket_.SendTo(peerPort_, ack));
  SIPDestroyTransaction(call);
}

void SIPPeerTest::Register(const char* password, int expected) {
  SIPTransactionHolder account = MakeAccount("bob", "biloxi.com", password);
  account->kind = kSIPKindRegisterClient;
  account->fields.cseqNumber = 1;
  ASSERT_TRUE(SIPPrepareRequestBuffer("REGISTER", nullptr, nullptr, account).IsSet());
  ASSERT_EQ(401, Exchange(account));
  EXPECT_STREQ("biloxi.com", account->fields.challenge->realm);
  EXPECT_STREQ("auth", account->fields.challenge->qop);

  // What answering the challenge does before the REGISTER goes again.
  strcpy(account->fields.challenge.Mut().headerName, "Authorization");
  SIPNewBranch(account.Get());
  account->fields.cseqNumber = 2;
  ASSERT_TRUE(SIPPrepareRequestBuffer("REGISTER", nullptr, nullptr, account).IsSet());
  EXPECT_EQ(expected, Exchange(account));
  EXPECT_STREQ("REGISTER", account->fields.cseqMethod);
}

}  // namespace
