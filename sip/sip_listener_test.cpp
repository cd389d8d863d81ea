// The listener's answers to requests, with a loopback socket playing the
// proxy (it receives the account's REGISTER and sends requests) and another
// playing a stranger.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/host_tool_test_util.h"
#include "sip/sip_call.h"
#include "sip/sip_connection.h"
#include "sip/sip_event_test_util.h"
#include "sip/sip_send.h"
#include "sip/sip_stun.h"
#include "sip/sip_test_util.h"
#include "sip/sip_text.h"
#include "sip/sip_transaction.h"
#include "sip/stun_server_test_util.h"
#include "testing/peer_skip.h"
#include "testing/process_log_capture.h"

namespace {

class SIPListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(0, proxy_.port());
    account_ = MakeAccount("bob", "127.0.0.1", "zanzibar");
    SIPCopyField(account_->profile.proxyURI, "127.0.0.1:" + std::to_string(proxy_.port()));
    account_->profile.outbound = 2;  // the socket plays the account's proxy
  }
  void TearDown() override { SIPStopAccount(account_, 0); }

  void Start() {
    ASSERT_TRUE(SIPStartAccount(account_));
    // The first REGISTER reaches the proxy, which leaves it unanswered.
    std::string first = proxy_.Receive(3000);
    ASSERT_EQ(0u, first.find("REGISTER sip:127.0.0.1 SIP/2.0")) << first;
    EXPECT_EQ(1u, HeaderLines(first, "Via").size());
    listener_ = account_->connection.listenerPort;
  }

  static std::string Request(const std::string& method, const std::string& cseq,
                             const std::string& drop = "") {
    std::string text = method + " sip:bob@127.0.0.1 SIP/2.0\r\n"
                       "Via: SIP/2.0/UDP 127.0.0.1:5999;branch=z9hG4bK-" + method + "-1;rport\r\n"
                       "From: <sip:alice@127.0.0.1>;tag=a1\r\nTo: <sip:bob@127.0.0.1>\r\n"
                       "Call-ID: listener-" + method + "\r\nCSeq: " + cseq + "\r\n"
                       "Max-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
    if (!drop.empty()) {
      size_t at = text.find(drop + ":");
      text.erase(at, text.find("\r\n", at) + 2 - at);
    }
    return text;
  }

  // The request as one of a dialog: its To carries a tag.
  static std::string InDialog(std::string request) {
    const std::string to = "To: <sip:bob@127.0.0.1>";
    request.insert(request.find(to) + to.size(), ";tag=b1");
    return request;
  }

  // The answer to a request sent from the socket.
  std::string Ask(LoopbackSocket* from, const std::string& request) {
    EXPECT_TRUE(from->SendTo(listener_, request));
    for (int i = 0; i < 5; ++i) {
      std::string answer = from->Receive(2000);
      if (answer.empty()) break;
      if (answer.compare(0, 8, "SIP/2.0 ") == 0) return answer;  // a REGISTER resend
    }
    return "";
  }

  LoopbackSocket proxy_;
  LoopbackSocket stranger_;
  SIPTransactionHolder account_;
  int listener_ = 0;
};

TEST_F(SIPListenerTest, RequestsAreAnsweredByWhatTheyAre) {
  SIPInstallNetworkSender();
  Start();
  const int listed = SIPTransactionListCount();  // the account's REGISTER (and any of earlier tests)
  struct Case {
    const char* name;
    std::string request;
    const char* status;
  } const cases[] = {
      {"OPTIONS", Request("OPTIONS", "1 OPTIONS"), "SIP/2.0 200 OK"},
      {"unknown method", Request("UPDATE", "2 UPDATE"), "SIP/2.0 501 Not Implemented"},
      {"no Call-ID", Request("OPTIONS", "3 OPTIONS", "Call-ID"), "SIP/2.0 400"},
      {"CSeq of another method", Request("OPTIONS", "4 BYE"), "SIP/2.0 400"},
      {"CSeq above 2^31-1", Request("OPTIONS", "2147483648 OPTIONS"), "SIP/2.0 400"},
      {"BYE outside a call", Request("BYE", "5 BYE"), "SIP/2.0 481"},
      {"REFER outside a call", Request("REFER", "11 REFER"), "SIP/2.0 481"},
      // Requests of a dialog this side does not have.
      {"UPDATE of no dialog", InDialog(Request("UPDATE", "6 UPDATE")), "SIP/2.0 481"},
      {"REFER of no dialog", InDialog(Request("REFER", "7 REFER")), "SIP/2.0 481"},
      {"INFO of no dialog", InDialog(Request("INFO", "8 INFO")), "SIP/2.0 481"},
      // A NOTIFY of no subscription goes to the page, which leaves it be.
      {"NOTIFY of no dialog", InDialog(Request("NOTIFY", "9 NOTIFY")), "SIP/2.0 200 OK"},
      {"OPTIONS of a dialog", InDialog(Request("OPTIONS", "10 OPTIONS")), "SIP/2.0 200 OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string answer = Ask(&proxy_, c.request);
    EXPECT_EQ(0u, answer.find(c.status)) << answer;
    if (answer.empty()) continue;
    // The answer carries the request's Via with where it came from.
    ASSERT_EQ(1u, HeaderLines(answer, "Via").size());
    EXPECT_NE(std::string::npos, HeaderLines(answer, "Via")[0].find("branch=z9hG4bK-"));
    EXPECT_NE(std::string::npos, HeaderLines(answer, "To")[0].find(";tag="));
  }
  // Nothing is left running for them once the account has stopped (the
  // transactions of the answered OPTIONS and NOTIFY end with it).
  SIPStopAccount(account_, 0);
  EXPECT_LE(SIPTransactionListCount(), listed);
}

// A received OPTIONS is a transaction of its own: the same OPTIONS sent
// again gets the same 200 (the same To tag), and is not taken anew.
TEST_F(SIPListenerTest, OptionsSentAgainGetsTheSameAnswer) {
  SIPInstallNetworkSender();
  Start();
  const int listed = SIPTransactionListCount();
  const std::string options = Request("OPTIONS", "1 OPTIONS");
  std::string first = Ask(&proxy_, options);
  ASSERT_EQ(0u, first.find("SIP/2.0 200 OK")) << first;
  EXPECT_EQ(listed + 1, SIPTransactionListCount()) << ListedTransactions();
  std::string again = Ask(&proxy_, options);
  EXPECT_EQ(first, again);
  EXPECT_EQ(listed + 1, SIPTransactionListCount()) << ListedTransactions();
}

// The methods this side takes, as its answers name them: an OPTIONS answer
// with what it accepts, and a 405; other answers name none. UPDATE is not
// listed (an UPDATE a peer sends in a call anyway is still taken).
TEST_F(SIPListenerTest, AllowNamesTheMethodsTakenInTheAnswersThatCarryIt) {
  SIPInstallNetworkSender();
  Start();
  const std::string allowed = "INVITE, ACK, OPTIONS, CANCEL, BYE, INFO, SUBSCRIBE, NOTIFY, REFER";
  struct Case {
    const char* name;
    std::string request;
    const char* status;
    bool allow;    // the Allow header
    bool accepts;  // Accept and Accept-Language
  } const cases[] = {
      {"OPTIONS", Request("OPTIONS", "1 OPTIONS"), "SIP/2.0 200 OK", true, true},
      {"MESSAGE", Request("MESSAGE", "2 MESSAGE"), "SIP/2.0 405 Method Not Allowed", true, false},
      {"REGISTER", Request("REGISTER", "3 REGISTER"), "SIP/2.0 405 Method Not Allowed", true, false},
      {"BYE outside a call", Request("BYE", "4 BYE"), "SIP/2.0 481", false, false},
      {"unknown method", Request("PUBLISH", "5 PUBLISH"), "SIP/2.0 501", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string answer = Ask(&proxy_, c.request);
    ASSERT_EQ(0u, answer.find(c.status)) << answer;
    const std::vector<std::string> allow = HeaderLines(answer, "Allow");
    if (c.allow) {
      ASSERT_EQ(1u, allow.size()) << answer;
      EXPECT_EQ(allowed, allow[0]);
    } else {
      EXPECT_TRUE(allow.empty()) << answer;
    }
    EXPECT_EQ(c.accepts ? std::vector<std::string>{"application/sdp"} : std::vector<std::string>{},
              HeaderLines(answer, "Accept"));
    EXPECT_EQ(c.accepts ? std::vector<std::string>{"en"} : std::vector<std::string>{},
              HeaderLines(answer, "Accept-Language"));
  }
}

TEST_F(SIPListenerTest, StrangersAreRefusedWhenTheAccountUsesItsProxy) {
  account_->profile.outbound = 2;
  SIPInstallNetworkSender();
  Start();
  std::string refused = Ask(&stranger_, Request("OPTIONS", "1 OPTIONS"));
  EXPECT_EQ(0u, refused.find("SIP/2.0 403")) << refused;
  std::string accepted = Ask(&proxy_, Request("OPTIONS", "2 OPTIONS"));
  EXPECT_EQ(0u, accepted.find("SIP/2.0 200")) << accepted;
}

TEST_F(SIPListenerTest, ProbeTakesOnlyItsOwnAnswerFromTheProxy) {
  account_->profile.options |= 4;
  SIPInstallNetworkSender();
  ASSERT_TRUE(SIPStartAccount(account_));
  std::string probe = proxy_.Receive(3000);
  ASSERT_EQ(0u, probe.find("REGISTER sip:127.0.0.1 SIP/2.0")) << probe;
  listener_ = account_->connection.listenerPort;
  std::string via = HeaderLines(probe, "Via")[0];
  via.erase(via.find(";rport"), 6);  // the proxy fills it in
  std::string answer = "SIP/2.0 200 OK\r\nVia: " + via +
                       ";received=127.0.0.9;rport=4321\r\nFrom: " + HeaderLines(probe, "From")[0] +
                       "\r\nTo: " + HeaderLines(probe, "To")[0] + ";tag=p1\r\nCall-ID: " +
                       HeaderLines(probe, "Call-ID")[0] + "\r\nCSeq: " +
                       HeaderLines(probe, "CSeq")[0] + "\r\nContent-Length: 0\r\n\r\n";
  std::string forged = answer;
  forged.replace(forged.find("127.0.0.9"), 9, "127.0.0.7");
  // From a stranger, and from the proxy for another branch: both ignored.
  ASSERT_TRUE(stranger_.SendTo(listener_, forged));
  std::string otherBranch = forged;
  otherBranch.replace(otherBranch.find("branch=") + 7, 7, "z9hG4bX");
  ASSERT_TRUE(proxy_.SendTo(listener_, otherBranch));
  Sleep(200);
  ASSERT_TRUE(proxy_.SendTo(listener_, answer));
  // The account's REGISTER then names the address the proxy saw.
  std::string registered = proxy_.Receive(6000);
  ASSERT_EQ(0u, registered.find("REGISTER")) << registered;
  ASSERT_EQ(1u, HeaderLines(registered, "Contact").size());
  EXPECT_NE(std::string::npos, HeaderLines(registered, "Contact")[0].find("@127.0.0.9:4321"))
      << registered;
  EXPECT_STREQ("127.0.0.9", account_->profile.contactIP);
}

// A registered account stopped from a thread whose loop has been told to
// end (the page's thread after its window closed): the stop serves the
// thread's messages while the un-REGISTER goes unanswered, and the
// thread's WM_QUIT is still queued for its own loop afterwards.
TEST_F(SIPListenerTest, StoppingLeavesTheThreadsQuitForItsLoop) {
  SIPInstallNetworkSender();
  ASSERT_TRUE(SIPStartAccount(account_));
  std::string request = proxy_.Receive(3000);
  ASSERT_EQ(0u, request.find("REGISTER ")) << request;
  listener_ = account_->connection.listenerPort;
  std::string granted = GrantedRegister(request, "sip:bob@127.0.0.1:" + std::to_string(listener_));
  ASSERT_TRUE(proxy_.SendTo(listener_, granted));
  ULONGLONG end = GetTickCount64() + 5000;
  while (!(account_->connection.flags & kSIPConnectionRegistered) && GetTickCount64() < end) Sleep(5);
  ASSERT_TRUE(account_->connection.flags & kSIPConnectionRegistered);

  PostQuitMessage(9);
  SIPStopAccount(account_, 300);
  EXPECT_FALSE(account_->connection.listenerThread);
  MSG message;
  ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the stop ate the WM_QUIT";
  EXPECT_EQ(9u, message.wParam);
}

// The next REGISTER the proxy receives within the time whose CSeq is not
// that of `before` (a resend of an answered one is passed over); "" when
// none comes.
std::string NextRegister(LoopbackSocket* proxy, const std::string& before, int milliseconds) {
  const std::vector<std::string> old = HeaderLines(before, "CSeq");
  for (ULONGLONG end = GetTickCount64() + milliseconds; GetTickCount64() < end;) {
    std::string request = proxy->Receive(100);
    if (request.find("REGISTER ") != 0) continue;
    if (!old.empty() && HeaderLines(request, "CSeq") == old) continue;
    return request;
  }
  return "";
}

// The listener as the page sees it: the events of its start and end.
class SIPListenerEventsTest : public SIPListenerTest {
 protected:
  void SetUp() override {
    SIPListenerTest::SetUp();
    ASSERT_TRUE(environment_.Start(&sink_));
    SIPInstallNetworkSender();
    account_->pageVisible = 1;  // the page sees the account's end
  }

  // Starts the account and grants its first REGISTER.
  void Register() {
    ASSERT_TRUE(SIPStartAccount(account_));
    std::string request = proxy_.Receive(3000);
    ASSERT_EQ(0u, request.find("REGISTER ")) << request;
    first_ = request;
    listener_ = account_->connection.listenerPort;
    ASSERT_TRUE(proxy_.SendTo(listener_, GrantedRegister(request, "sip:bob@127.0.0.1:" +
                                                                      std::to_string(listener_))));
    ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPRegister")) << sink_.All();
  }

  std::string first_;  // the first REGISTER

  RecordingSink sink_;
  SIPTestEnvironment environment_;
};

TEST_F(SIPListenerEventsTest, ListenerTellsThePageItsStartAndItsEnd) {
  Register();
  EXPECT_EQ(0u, sink_.All().find("!VYNOnSIPLocalConnect; ")) << "the first event" << sink_.All();
  SIPStopAccount(account_, 0);
  EXPECT_EQ(1, sink_.Count("!VYNOnSIPLocalDisconnect")) << sink_.All();
  EXPECT_EQ(1, sink_.Count("!VYNOnSIPLocalConnect")) << sink_.All();
}

// The socket fails under a registered account: the page hears that the
// local side, the registration and the remote side ended, and the
// account's end; it can start the account again.
TEST_F(SIPListenerEventsTest, SocketFailureEndsTheConnectionForThePage) {
  Register();
  account_->connection.proxySocket.reset();
  ASSERT_TRUE(WaitForEvent(&sink_, "!VYNOnSIPRegisterFinalized")) << sink_.All();
  std::string all = sink_.All();
  size_t disconnect = all.find("!VYNOnSIPLocalDisconnect");
  size_t unregister = all.find("!VYNOnSIPUnRegister");
  size_t remote = all.find("!VYNOnSIPRemoteDisconnect");
  ASSERT_NE(std::string::npos, disconnect) << all;
  EXPECT_LT(disconnect, unregister) << all;
  EXPECT_LT(unregister, remote) << all;
  EXPECT_LT(remote, all.find("!VYNOnSIPRegisterFinalized")) << all;
  EXPECT_EQ(0, account_->connection.flags) << "neither registered nor connected";

  sink_.Clear();
  // Once it has told the page, the listener counts as ended.
  ASSERT_TRUE(PumpUntil([&] { return !SIPIsListenerRunning(account_); }, 5000));
  ASSERT_EQ(1, SIPConnectAccount(account_));
  std::string request = proxy_.Receive(5000);
  for (int i = 0; i < 3 && request.find("REGISTER ") != 0; ++i) request = proxy_.Receive(3000);
  EXPECT_EQ(0u, request.find("REGISTER ")) << request;
  EXPECT_TRUE(WaitForEvent(&sink_, "!VYNOnSIPLocalConnect")) << sink_.All();
}

// Every proxy host fails (here the one host: the account's local port is
// held by another socket, so its socket cannot be opened): the page hears
// the connection's error (503: no connection to the host) and then the
// account's end (Refused); no request failed, so there is no last error.
// The failure is traced; the retry names the host's address.
TEST_F(SIPListenerEventsTest, EveryHostFailingToOpenIsTheConnectionsErrorThenTheAccountsEnd) {
  ProcessLogCapture log("sip-every-host-fails");
  ASSERT_TRUE(log.opened());
  account_->profile.proxyLocalPort = proxy_.port();  // held by the proxy's socket
  ASSERT_EQ(1, SIPConnectAccount(account_));
  ASSERT_TRUE(WaitForEvent(&sink_, "!VYNOnSIPError 503")) << sink_.All();
  EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(account_->connection.connectThread.get(), 0) == WAIT_OBJECT_0; },
                        5000));
  const std::string all = sink_.All();
  EXPECT_EQ(1, sink_.Count("!VYNOnSIPError 503")) << all;
  EXPECT_EQ(0, sink_.CountStarting("error ")) << all;
  EXPECT_EQ(1, sink_.Count("!VYNOnSIPRegisterRefused")) << all;
  EXPECT_LT(all.find("!VYNOnSIPError 503"), all.find("!VYNOnSIPRegisterRefused")) << all;
  EXPECT_EQ(503, account_->connection.errorCode);
  EXPECT_EQ(0, account_->lastError);
  EXPECT_EQ(0, account_->connection.flags);
  const std::string host = "127.0.0.1:" + std::to_string(proxy_.port());
  const std::string written = log.Text();
  EXPECT_NE(std::string::npos, written.find("Label=\"Network Connection Failure\", Direction=\"OUT\"")) << written;
  EXPECT_NE(std::string::npos, written.find(", HOST: " + host + " failed to connect. Retrying")) << written;
}

// A host that takes the socket but refuses the REGISTER (403): the
// connect thread closes the connection (the listener ends), and once no
// host is left the page hears the refusal as the connection's error, then
// the account's end. No failure to connect is traced; the retry names the
// host's address.
TEST_F(SIPListenerEventsTest, RefusedRegisterEndsTheListenerAndIsTheConnectionsError) {
  ProcessLogCapture log("sip-register-refused");
  ASSERT_TRUE(log.opened());
  ASSERT_EQ(1, SIPConnectAccount(account_));
  std::string request = proxy_.Receive(5000);
  ASSERT_EQ(0u, request.find("REGISTER ")) << request;
  ASSERT_TRUE(proxy_.SendTo(account_->connection.listenerPort,
                            WithMandatoryHeaders("SIP/2.0 403 Forbidden\r\nContent-Length: 0\r\n\r\n", request)));
  ASSERT_TRUE(WaitForEvent(&sink_, "!VYNOnSIPRegisterRefused")) << sink_.All();
  const std::string all = sink_.All();
  const size_t disconnect = all.find("!VYNOnSIPLocalDisconnect");
  const size_t error = all.find("!VYNOnSIPError 403");
  ASSERT_NE(std::string::npos, disconnect) << all;
  ASSERT_NE(std::string::npos, error) << all;
  EXPECT_LT(all.find("!VYNOnSIPLocalConnect"), disconnect) << all;
  EXPECT_LT(disconnect, error) << all;
  EXPECT_LT(error, all.find("!VYNOnSIPRegisterRefused")) << all;
  EXPECT_EQ(1, sink_.Count("!VYNOnSIPRegisterRefused")) << all;
  EXPECT_EQ(0, sink_.Count("VYNOnSIPRegisterRefused")) << all;
  EXPECT_EQ(403, account_->connection.errorCode);
  EXPECT_FALSE(SIPIsListenerRunning(account_));
  const std::string host = "127.0.0.1:" + std::to_string(proxy_.port());
  const std::string written = log.Text();
  EXPECT_EQ(std::string::npos, written.find("Network Connection Failure")) << written;
  EXPECT_NE(std::string::npos, written.find(", HOST: " + host + " failed to connect. Retrying")) << written;
  EXPECT_NE(std::string::npos, written.find("SIPSignalToClose: SIP: ")) << written;
}

// A host that never answers the REGISTER: once it times out the connect
// thread closes the connection, and the page hears the time-out as the
// connection's error, then the account's end.
TEST_F(SIPListenerEventsTest, UnansweredRegisterEndsTheListenerAndIsTheConnectionsError) {
  account_->profile.SetBaseTimeout(500);
  ASSERT_EQ(1, SIPConnectAccount(account_));
  std::string request = proxy_.Receive(5000);
  ASSERT_EQ(0u, request.find("REGISTER ")) << request;
  ASSERT_TRUE(WaitForEvent(&sink_, "!VYNOnSIPRegisterExpired")) << sink_.All();
  const std::string all = sink_.All();
  const size_t disconnect = all.find("!VYNOnSIPLocalDisconnect");
  const size_t error = all.find("!VYNOnSIPError 504");
  ASSERT_NE(std::string::npos, disconnect) << all;
  ASSERT_NE(std::string::npos, error) << all;
  EXPECT_LT(disconnect, error) << all;
  EXPECT_LT(error, all.find("!VYNOnSIPRegisterExpired")) << all;
  EXPECT_EQ(504, account_->connection.errorCode);
  EXPECT_FALSE(SIPIsListenerRunning(account_));
}

// A registered account whose renewal is refused: its connection closes
// (the listener ends) and the page hears the local side, the registration
// and the remote side end, then the account's end.
TEST_F(SIPListenerEventsTest, RefusedRenewalClosesTheConnection) {
  Register();
  ASSERT_EQ(1, SIPRequestReRegister(account_));
  std::string renewal = NextRegister(&proxy_, first_, 5000);
  ASSERT_EQ(0u, renewal.find("REGISTER ")) << renewal;
  ASSERT_TRUE(proxy_.SendTo(listener_, WithMandatoryHeaders("SIP/2.0 403 Forbidden\r\nContent-Length: 0\r\n\r\n",
                                                            renewal)));
  ASSERT_TRUE(WaitForEvent(&sink_, "!VYNOnSIPRegisterRefused")) << sink_.All();
  const std::string all = sink_.All();
  const size_t disconnect = all.find("!VYNOnSIPLocalDisconnect");
  const size_t unregister = all.find("!VYNOnSIPUnRegister");
  const size_t remote = all.find("!VYNOnSIPRemoteDisconnect");
  ASSERT_NE(std::string::npos, disconnect) << all;
  EXPECT_LT(disconnect, unregister) << all;
  EXPECT_LT(unregister, remote) << all;
  EXPECT_LT(remote, all.find("!VYNOnSIPRegisterRefused")) << all;
  EXPECT_EQ(1, sink_.Count("error 403")) << all;
  EXPECT_EQ(0, sink_.Count("VYNOnSIPRegisterRefused")) << "the end event comes once, as the listener ends";
  EXPECT_EQ(0, account_->connection.flags);
  EXPECT_TRUE(PumpUntil([&] { return !SIPIsListenerRunning(account_); }, 5000));
}

// Destroying a registered account closes its connection: its listener ends.
TEST_F(SIPListenerEventsTest, DestroyingTheAccountEndsItsListener) {
  Register();
  SIPDestroyTransaction(account_);
  ASSERT_TRUE(WaitForEvent(&sink_, "!VYNOnSIPLocalDisconnect")) << sink_.All();
  EXPECT_TRUE(PumpUntil([&] { return !SIPIsListenerRunning(account_); }, 5000));
  EXPECT_FALSE(IsSIPTransactionValid(account_));
}

// The answer to an OPTIONS this side sent: a 200 raises "VYNOnSIPOptions"
// as the server's answer (role 1) and nothing after it; a 204 is an error
// answer: the error event and the end event Refused.
TEST_F(SIPListenerEventsTest, OnlyA200ToOptionsRaisesTheOptionsEvent) {
  Register();
  struct Case {
    const char* status;
    const char* events;
  } const cases[] = {
      {"200 OK", "VYNOnSIPOptions 1; "},
      {"204 No Content", "error 204 0; VYNOnSIPOptionsRefused 2; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    sink_.Clear();
    ASSERT_TRUE(SIPSendOPTIONS(account_, nullptr).IsSet());
    std::string options = proxy_.Receive(3000);
    ASSERT_EQ(0u, options.find("OPTIONS ")) << options;
    ASSERT_TRUE(proxy_.SendTo(listener_, WithMandatoryHeaders(std::string("SIP/2.0 ") + c.status +
                                                                  "\r\nContent-Length: 0\r\n\r\n",
                                                              options)));
    ASSERT_TRUE(PumpUntil([&] { return sink_.All().find("VYNOnSIPOptions") != std::string::npos; }, 5000))
        << sink_.All();
    PumpUntil([] { return false; }, 300);  // an end event would follow at once
    EXPECT_EQ(c.events, sink_.WithRoles({"error 204", "VYNOnSIPOptions", "VYNOnSIPOptionsRefused",
                                         "VYNOnSIPOptionsFinalized"}));
  }
}

// The page hears that the local side is up before anything goes out: the
// probe REGISTER comes after the event. While the probe waits for its
// answer it is sent again (Timer E); its answer is traced as received, as
// the probe's.
TEST_F(SIPListenerEventsTest, ProbeFollowsTheLocalConnectAndIsSentAgainWhileItWaits) {
  ProcessLogCapture log("sip-probe-resent");
  ASSERT_TRUE(log.opened());
  account_->profile.options |= 4;
  std::string beforeEvent = "not run";
  sink_.RunIn("!VYNOnSIPLocalConnect", [&] { beforeEvent = proxy_.Receive(300); });
  ASSERT_TRUE(SIPStartAccount(account_));
  std::string probe;
  ASSERT_TRUE(PumpUntil([&] { return !(probe = proxy_.Receive(10)).empty(); }, 5000));
  EXPECT_EQ("", beforeEvent) << "sent before the page heard the local side";
  ASSERT_EQ(0u, probe.find("REGISTER ")) << probe;
  // Timer E: the same request again, unanswered.
  std::string again;
  ASSERT_TRUE(PumpUntil([&] { return !(again = proxy_.Receive(10)).empty(); }, 4000));
  EXPECT_EQ(probe, again);
  listener_ = account_->connection.listenerPort;
  std::string via = HeaderLines(probe, "Via")[0];
  via.erase(via.find(";rport"), 6);
  ASSERT_TRUE(proxy_.SendTo(listener_, WithMandatoryHeaders("SIP/2.0 200 OK\r\nVia: " + via +
                                                                ";received=127.0.0.9;rport=4321\r\nContent-Length: 0\r\n\r\n",
                                                            probe)));
  std::string registered;
  ASSERT_TRUE(PumpUntil([&] {
    std::string r = proxy_.Receive(10);
    if (r.find("REGISTER ") == 0 && HeaderLines(r, "Call-ID") != HeaderLines(probe, "Call-ID")) registered = r;
    return !registered.empty();
  }, 6000));
  EXPECT_NE(std::string::npos, HeaderLines(registered, "Contact")[0].find("@127.0.0.9:4321")) << registered;
  SIPStopAccount(account_, 0);
  const std::string written = log.Text();
  const size_t answer = written.find("< SIP/2.0 200 OK");
  ASSERT_NE(std::string::npos, answer) << written;
  const size_t head = written.rfind("<<\\Type=\"SIP:Message\"", answer);
  ASSERT_NE(std::string::npos, head) << written;
  const std::string record = written.substr(head, answer - head);
  EXPECT_NE(std::string::npos, record.find("Direction=\"IN\", Mode=\"Probe\"")) << record;
  EXPECT_NE(std::string::npos, record.find("Source=\"127.0.0.1:" + std::to_string(proxy_.port()) + "\"")) << record;
}

// A proxy at the very address and port the account's socket takes (its
// local port is the proxy's, where nothing else listens): the listener
// would send the account's requests to itself. The host is refused, its
// socket closed, and the page hears error 503 (the connection could not be
// opened) and the account's end; no listener ever ran.
TEST_F(SIPListenerEventsTest, ListenerAtTheProxysAddressFailsTheHost) {
  ProcessLogCapture log("sip-listener-is-proxy");
  ASSERT_TRUE(log.opened());
  const int port = FreeLoopbackUdpPort();
  ASSERT_NE(0, port);
  SIPCopyField(account_->profile.proxyURI, "127.0.0.1:" + std::to_string(port));
  account_->profile.proxyLocalPort = port;
  ASSERT_EQ(1, SIPConnectAccount(account_));
  ASSERT_TRUE(WaitForEvent(&sink_, "!VYNOnSIPError 503")) << sink_.All();
  EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(account_->connection.connectThread.get(), 0) == WAIT_OBJECT_0; },
                        5000));
  const std::string all = sink_.All();
  EXPECT_LT(all.find("!VYNOnSIPError 503"), all.find("!VYNOnSIPRegisterRefused")) << all;
  EXPECT_EQ(1, sink_.Count("!VYNOnSIPError 503")) << all;
  EXPECT_EQ(0, sink_.Count("!VYNOnSIPLocalConnect")) << all;
  EXPECT_EQ(503, account_->connection.errorCode);
  EXPECT_FALSE(account_->connection.listenerThread);
  // The socket is closed: the port is free again.
  LoopbackSocket again(port);
  EXPECT_EQ(port, again.port()) << "the account's socket still holds the port";
  const std::string written = log.Text();
  const std::string at = "127.0.0.1:" + std::to_string(port);
  EXPECT_NE(std::string::npos, written.find("SIPGetConnectionListenterInfo: [OK] HOST: " + at + ", LISTENER: " + at))
      << written;
  const size_t failed = written.find("SIPGetProxyConnection: [FAILED #3] Error: ");
  ASSERT_NE(std::string::npos, failed) << written;
  const std::string line = written.substr(failed, written.find("\r\n", failed) - failed);
  char rest[128];  // after the WinSock error's number
  snprintf(rest, sizeof(rest), ", SIP: %08X, HOST: %s, LISTENER: %s", static_cast<unsigned>(account_->instanceNumber),
           at.c_str(), at.c_str());
  ASSERT_GE(line.size(), strlen(rest)) << line;
  EXPECT_EQ(rest, line.substr(line.size() - strlen(rest))) << line;
  EXPECT_EQ(std::string::npos, written.find("SIPGetProxyConnection: [SUCCESS]")) << written;
}

// The machine's address changed under a registered account (played by
// an old address left in the connection): the update reads the address
// toward the proxy again, moves the Contact to it and registers from it.
// With the address unchanged it answers 0 and sends nothing.
TEST_F(SIPListenerEventsTest, UpdateMovesTheContactToTheAddressOfNow) {
  EXPECT_EQ(0, SIPUpdateConnection(account_)) << "not connected yet";
  Register();
  EXPECT_EQ(0, SIPUpdateConnection(account_)) << "the same address";
  EXPECT_EQ("", NextRegister(&proxy_, first_, 1000)) << "nothing sent for the same address";
  SIPCopyField(account_->connection.listenerAddress, "192.0.2.7");
  SIPCopyField(account_->profile.contactIP, "192.0.2.7");
  ASSERT_EQ(1, SIPUpdateConnection(account_));
  EXPECT_STREQ("127.0.0.1", account_->connection.listenerAddress);
  EXPECT_STREQ("127.0.0.1", account_->profile.contactIP);
  EXPECT_EQ(listener_, account_->profile.contactPort);
  std::string request = NextRegister(&proxy_, first_, 5000);
  ASSERT_EQ(0u, request.find("REGISTER ")) << request;
  ASSERT_EQ(1u, HeaderLines(request, "Contact").size()) << request;
  EXPECT_NE(std::string::npos,
            HeaderLines(request, "Contact")[0].find("@127.0.0.1:" + std::to_string(listener_)))
      << request;
  // Not while that REGISTER waits for its answer.
  EXPECT_EQ(0, SIPUpdateConnection(account_));
  // Answered, so that no REGISTER is left to time out after the test.
  ASSERT_TRUE(proxy_.SendTo(listener_, GrantedRegister(request, "sip:bob@127.0.0.1:" + std::to_string(listener_))));
  EXPECT_TRUE(WaitForEvent(&sink_, "VYNOnSIPReRegister")) << sink_.All();
}

// Every granted REGISTER reads the address again: the renewal of a machine
// that moved meanwhile is followed at once by a REGISTER from the new
// address; an answer to one from an unchanged address is followed by
// nothing.
TEST_F(SIPListenerEventsTest, GrantedRenewalOfAMovedMachineRegistersTheNewAddress) {
  Register();
  EXPECT_EQ("", NextRegister(&proxy_, first_, 1000)) << "the first answer is followed by nothing";
  SIPCopyField(account_->connection.listenerAddress, "192.0.2.7");
  SIPCopyField(account_->profile.contactIP, "192.0.2.7");
  // The renewal (as the keep-alive thread asks for it) still names the old
  // address; the registrar grants it.
  ASSERT_EQ(1, SIPRequestReRegister(account_));
  std::string renewal = NextRegister(&proxy_, first_, 5000);
  ASSERT_EQ(0u, renewal.find("REGISTER ")) << renewal;
  ASSERT_EQ(1u, HeaderLines(renewal, "Contact").size()) << renewal;
  EXPECT_NE(std::string::npos, HeaderLines(renewal, "Contact")[0].find("@192.0.2.7:")) << renewal;
  ASSERT_TRUE(proxy_.SendTo(listener_, GrantedRegister(renewal, "sip:bob@192.0.2.7:" + std::to_string(listener_))));
  std::string moved = NextRegister(&proxy_, renewal, 5000);
  ASSERT_EQ(0u, moved.find("REGISTER ")) << moved;
  ASSERT_EQ(1u, HeaderLines(moved, "Contact").size()) << moved;
  EXPECT_NE(std::string::npos, HeaderLines(moved, "Contact")[0].find("@127.0.0.1:" + std::to_string(listener_)))
      << moved;
  EXPECT_STREQ("127.0.0.1", account_->connection.listenerAddress);
  // Its answer, from the address of now, is followed by nothing more.
  ASSERT_TRUE(proxy_.SendTo(listener_, GrantedRegister(moved, "sip:bob@127.0.0.1:" + std::to_string(listener_))));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPReRegister", 2)) << sink_.All();
  EXPECT_EQ("", NextRegister(&proxy_, moved, 1000));
}

// The account's proxy is at one address while its domain names another,
// where nothing listens: the REGISTER, whose Request-URI and To still name
// the domain, goes to the proxy the account connected to, and so does a
// later request of a record based on the account addressed to the domain.
TEST_F(SIPListenerEventsTest, RequestsToTheDomainGoToTheProxyTheAccountConnectedTo) {
  SIPCopyField(account_->profile.domain, "127.0.0.3");
  Register();
  ASSERT_EQ(0u, first_.find("REGISTER sip:127.0.0.3 SIP/2.0\r\n")) << first_;
  ASSERT_EQ(1u, HeaderLines(first_, "To").size()) << first_;
  EXPECT_NE(std::string::npos, HeaderLines(first_, "To")[0].find("<sip:bob@127.0.0.3>")) << first_;

  // A request of a record based on the account, to the user at the domain.
  ASSERT_TRUE(SIPSendOPTIONS(account_, nullptr).IsSet());
  std::string probe = proxy_.Receive(3000);
  ASSERT_EQ(0u, probe.find("OPTIONS sip:bob@127.0.0.3 SIP/2.0\r\n")) << probe;
  ASSERT_TRUE(proxy_.SendTo(listener_, WithMandatoryHeaders("SIP/2.0 200 OK\r\nContent-Length: 0\r\n\r\n", probe)));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPOptions")) << sink_.All();
}

// A request of another SIP version is answered 505 (RFC 3261 8.2.2).
TEST_F(SIPListenerTest, RequestOfAnotherVersionIsAnswered505) {
  SIPInstallNetworkSender();
  Start();
  std::string request = Request("OPTIONS", "1 OPTIONS");
  request.replace(request.find("SIP/2.0\r\n"), 7, "SIP/7.0");
  // It passed twenty proxies: the answer goes back through every one.
  std::string hops;
  for (int i = 1; i <= 19; ++i) hops += "Via: SIP/2.0/UDP hop" + std::to_string(i) + ".example.com\r\n";
  request.insert(request.find("From:"), hops);
  std::string answer = Ask(&proxy_, request);
  EXPECT_EQ(0u, answer.find("SIP/2.0 505 Version Not Supported\r\n")) << answer;
  EXPECT_EQ(20u, HeaderLines(answer, "Via").size()) << answer;
  // A first line that is no SIP at all still gets nothing.
  request.replace(request.find("SIP/7.0"), 7, "HTTP/1.1");
  EXPECT_EQ("", Ask(&proxy_, request));
}

// Test option 1 drops every datagram unseen; without it the same request
// is answered.
TEST_F(SIPListenerTest, TestOptionOneDropsWhatArrives) {
  SIPInstallNetworkSender();
  Start();
  account_->profile.testOptions = 1;
  EXPECT_EQ("", Ask(&proxy_, Request("OPTIONS", "1 OPTIONS")));
  account_->profile.testOptions = 0;
  EXPECT_EQ(0u, Ask(&proxy_, Request("OPTIONS", "2 OPTIONS")).find("SIP/2.0 200")) << "answered again";
}

// Test option 2 (loss test): of every five messages of one Call-ID the
// first and the third are dropped. Seven INVITEs of one Call-ID (each with
// a branch of its own) make four calls: the 2nd, 4th, 5th and 7th.
TEST_F(SIPListenerEventsTest, TestOptionTwoDropsTheFirstAndThirdOfEveryFive) {
  Start();
  account_->profile.testOptions = 2;
  // A Call-ID and branches of this run's own (the counts are the process's).
  static int run = 0;
  const std::string callID = "listener-loss-" + std::to_string(++run);
  for (int i = 1; i <= 7; ++i) {
    std::string invite = Request("INVITE", std::to_string(i) + " INVITE");
    invite.replace(invite.find("z9hG4bK-INVITE-1"), 16,
                   "z9hG4bK-" + callID + "-" + std::to_string(i));
    invite.replace(invite.find("listener-INVITE"), 15, callID);
    ASSERT_TRUE(proxy_.SendTo(listener_, invite));
  }
  // The 7th is the last: once it made a call, every one before was handled.
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInvite", 4)) << sink_.All();
  EXPECT_EQ(4, sink_.Count("VYNOnSIPInvite")) << sink_.All();
  account_->profile.testOptions = 0;
}

// A proxy that answers the REGISTER with 100 and then keeps silent: the
// REGISTER's resend goes to the proxy, not to the address the 100's top
// Via names (this side's own).
TEST_F(SIPListenerEventsTest, RequestResentAfterAProvisionalAnswerGoesToItsDestination) {
  ASSERT_TRUE(SIPStartAccount(account_));
  const std::string request = proxy_.Receive(3000);
  ASSERT_EQ(0u, request.find("REGISTER ")) << request;
  listener_ = account_->connection.listenerPort;
  const std::string trying = WithMandatoryHeaders("SIP/2.0 100 Trying\r\nContent-Length: 0\r\n\r\n", request);
  ASSERT_TRUE(proxy_.SendTo(listener_, trying));
  std::string again;
  ASSERT_TRUE(PumpUntil([&] { return !(again = proxy_.Receive(10)).empty(); }, 10000)) << "no resend";
  EXPECT_EQ(request, again);
  // The REGISTER still waits for its final answer (a copy sent to this
  // side's own socket would have been answered there, and ended it).
  EXPECT_EQ(kSIPStateProceeding, SIPGetTransactionState(account_));
  // The last message sent is still the REGISTER (the record holds the 100
  // by now): a resend copies nothing.
  ASSERT_TRUE(account_->lastSent.IsSet());
  EXPECT_TRUE(SIPIsRequestRole(account_->lastSent.Get()));
  EXPECT_STREQ("REGISTER", account_->lastSent->fields.method);
  EXPECT_EQ(std::string::npos, sink_.All().find("error")) << sink_.All();
}

// A close asked of the listener while its probe waits for an answer (the
// account destroyed, its REGISTER ended): the listener ends without
// waiting out the probe and sends no REGISTER of the account.
TEST_F(SIPListenerEventsTest, CloseWhileTheProbeWaitsSendsNoRegister) {
  account_->profile.options |= 4;
  ASSERT_TRUE(SIPStartAccount(account_));
  std::string probe;
  ASSERT_TRUE(PumpUntil([&] { return !(probe = proxy_.Receive(10)).empty(); }, 5000));
  ASSERT_EQ(0u, probe.find("REGISTER ")) << probe;
  SIPSignalToClose(account_);
  std::vector<std::string> after;
  auto collect = [&] {
    std::string r = proxy_.Receive(10);
    if (!r.empty()) after.push_back(r);
  };
  ASSERT_TRUE(PumpUntil([&] { collect(); return !SIPIsListenerRunning(account_); }, 20000));
  PumpUntil([&] { collect(); return false; }, 200);
  for (const std::string& r : after) {
    EXPECT_EQ(HeaderLines(probe, "Call-ID"), HeaderLines(r, "Call-ID")) << "after the close:\n" << r;
  }
}

// An answer to a request goes out as every message the account sends: its
// log line names it as a response, and with TestOptions bit 2 it stays
// off the wire as the other sends do.
TEST_F(SIPListenerEventsTest, AnswersAreSentAsTheAccountsOtherMessages) {
  ProcessLogCapture log("sip-answer-send");
  ASSERT_TRUE(log.opened());
  Register();
  const std::string options = Request("OPTIONS", "1 OPTIONS");
  std::string answer = Ask(&proxy_, options);
  ASSERT_EQ(0u, answer.find("SIP/2.0 200 OK")) << answer;
  // Bit 2 also drops the first and third message of every Call-ID: the
  // second OPTIONS of this Call-ID is the one taken (a transaction of its
  // own is listed for it), and its answer is not sent.
  account_->profile.testOptions = 2;
  const int listed = SIPTransactionListCount();
  static int run = 0;
  std::string quiet = options;
  quiet.replace(quiet.find("listener-OPTIONS"), 16, "listener-quiet-" + std::to_string(++run));
  for (int i = 1; i <= 2; ++i) {
    std::string request = quiet;
    request.replace(request.find("z9hG4bK-OPTIONS-1"), 17, "z9hG4bK-quiet-" + std::to_string(i));
    ASSERT_TRUE(proxy_.SendTo(listener_, request));
  }
  EXPECT_TRUE(PumpUntil([&] { return SIPTransactionListCount() > listed; }, 5000));
  EXPECT_EQ("", proxy_.Receive(300));
  account_->profile.testOptions = 0;
  SIPStopAccount(account_, 0);
  const std::string text = log.Text();
  char line[96];
  snprintf(line, sizeof(line), "Response (%d Bytes) to 127.0.0.1:%d", static_cast<int>(answer.size()),
           proxy_.port());
  EXPECT_NE(std::string::npos, text.find(line)) << text;
  const std::string mark = "answered \"SIP/2.0 200 OK\" to";
  int answered = 0;
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++answered;
  EXPECT_EQ(2, answered) << text;
}

// The keep-alive thread ends with the account's end, not only with its
// connection: once the un-REGISTER is out (and unanswered, so the
// connection stays), it has left and sends no more keep-alives.
TEST_F(SIPListenerEventsTest, KeepAliveEndsWhenTheAccountEnds) {
  account_->profile.natKeepAlive = 1;
  Register();
  // The thread starts just after the registration's event is raised.
  ASSERT_TRUE(PumpUntil([&] { return account_->connection.keepAliveThread.get() != nullptr; }, 5000));
  const HANDLE keepAlive = account_->connection.keepAliveThread.get();
  ASSERT_EQ(1, SIPDropAccount(account_));
  std::string unregister;
  ASSERT_TRUE(PumpUntil([&] {
    std::string r = proxy_.Receive(10);
    if (r.find("REGISTER ") == 0 && r.find("expires=0") != std::string::npos) unregister = r;
    return !unregister.empty();
  }, 5000));
  EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(keepAlive, 0) == WAIT_OBJECT_0; }, 5000));
  EXPECT_TRUE(SIPIsListenerRunning(account_)) << "the connection waits for the un-REGISTER's answer";
}

// The page stops the account just as its connect thread makes the next
// host's REGISTER transaction afresh (which clears the end the stop
// records): that host is not opened, nothing is sent, and the account's
// end stays recorded. The connect thread is held by the transaction list's
// lock right after it cleared the end, until the stop has begun.
TEST_F(SIPListenerEventsTest, StopAsTheNextHostIsTakenOpensNoHost) {
  ProcessLogCapture log("sip-stop-between-hosts");
  ASSERT_TRUE(log.opened());
  account_->endCode = kSIPEndRefused;  // the previous host's
  HANDLE stopper = nullptr;
  {
    SIPTransactionListLock lock;
    ASSERT_EQ(1, SIPConnectAccount(account_));
    ASSERT_TRUE(PumpUntil([&] { return account_->endCode == 0; }, 5000));
    stopper = CreateThread(
        nullptr, 0,
        [](void* account) -> DWORD {
          return static_cast<DWORD>(SIPDropAccount(*static_cast<SIPTransactionHolder*>(account)));
        },
        &account_, 0, nullptr);
    ASSERT_TRUE(stopper);
    EXPECT_TRUE(PumpUntil([&] { return account_->connection.connectCancel != 0; }, 5000));
  }
  EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(stopper, 0) == WAIT_OBJECT_0; }, 15000));
  DWORD dropped = 0;
  GetExitCodeThread(stopper, &dropped);
  CloseHandle(stopper);
  EXPECT_EQ(1u, dropped);
  EXPECT_EQ(std::string::npos, log.Text().find("SIPGetProxyConnection: [SUCCESS]")) << log.Text();
  EXPECT_EQ(0, sink_.Count("!VYNOnSIPLocalConnect")) << sink_.All();
  EXPECT_NE(0, account_->endCode & ~kSIPEndReported);
  EXPECT_FALSE(SIPIsListenerRunning(account_));
}

// A wake of the keep-alive thread (here by the account's end) sets its
// event only under the lock that its replacement and release take, so it
// never meets a handle being closed: with the lock held, the end is
// recorded only once it is let go.
TEST_F(SIPListenerEventsTest, KeepAliveWakeWaitsForItsLock) {
  SIPReplaceKeepAliveWake(&account_->connection, CreateEventA(nullptr, FALSE, FALSE, nullptr));
  HANDLE ender = nullptr;
  {
    SectionLock lock(SIPKeepAliveWakeLock());
    ender = CreateThread(
        nullptr, 0,
        [](void* account) -> DWORD {
          return static_cast<DWORD>(
              SIPSetTransactionEnd(kSIPEndFinalized, *static_cast<SIPTransactionHolder*>(account), false));
        },
        &account_, 0, nullptr);
    ASSERT_TRUE(ender);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(ender, 200));
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(account_->connection.keepAliveWake.get(), 0));
  }
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(ender, 5000));
  CloseHandle(ender);
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(account_->connection.keepAliveWake.get(), 0));
  SIPReplaceKeepAliveWake(&account_->connection, nullptr);
  SIPWakeKeepAlive(account_.Get());  // without its event: nothing to wake
}

// Where a message went is written with the list lock held (the resend
// timers read it under that lock): with the lock held elsewhere, a send
// writes nothing until it is let go.
TEST_F(SIPListenerTest, WhereAMessageWentIsWrittenUnderTheListLock) {
  struct Send {
    SIPTransactionHolder record;
    sockaddr_in to;
  } send{account_, {}};
  send.to.sin_family = AF_INET;
  send.to.sin_port = htons(static_cast<u_short>(proxy_.port()));
  send.to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  HANDLE sender = nullptr;
  {
    SIPTransactionListLock lock;
    sender = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
          Send* s = static_cast<Send*>(p);
          SIPSendTextTo(s->record, "OPTIONS sip:x SIP/2.0\r\n\r\n", s->to);
          return 0;
        },
        &send, 0, nullptr);
    ASSERT_TRUE(sender);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(sender, 200));
    EXPECT_EQ(0, account_->resendPort);
  }
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(sender, 5000));
  CloseHandle(sender);
  EXPECT_EQ(proxy_.port(), account_->resendPort);
  EXPECT_EQ(htonl(INADDR_LOOPBACK), account_->resendAddress);
}

// A registrar slow to challenge and slow to grant (each answer a while
// after the request, within the request's own time-out, the two together
// longer than one request may take): the connect thread waits for the
// REGISTER's outcome, and the account is registered.
TEST_F(SIPListenerEventsTest, ConnectingWaitsForASlowChallengedRegistration) {
  account_->profile.SetBaseTimeout(10000);  // a request may take 10 s
  ASSERT_EQ(1, SIPConnectAccount(account_));
  auto next = [&](int cseqNumber) {
    std::string request;
    PumpUntil([&] {
      std::string r = proxy_.Receive(10);
      if (r.find("REGISTER ") == 0 && HeaderLines(r, "CSeq")[0].find(std::to_string(cseqNumber) + " ") == 0) {
        request = r;
      }
      return !request.empty();
    }, 10000);
    return request;
  };
  const std::string first = next(1);
  ASSERT_FALSE(first.empty());
  listener_ = account_->connection.listenerPort;
  PumpUntil([] { return false; }, 6000);
  ASSERT_TRUE(proxy_.SendTo(listener_, WithMandatoryHeaders("SIP/2.0 401 Unauthorized\r\n"
                                                            "WWW-Authenticate: Digest realm=\"slow\", nonce=\"n1\"\r\n"
                                                            "Content-Length: 0\r\n\r\n",
                                                            first)));
  const std::string second = next(2);
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(1u, HeaderLines(second, "Authorization").size()) << second;
  PumpUntil([] { return false; }, 6000);
  ASSERT_TRUE(proxy_.SendTo(listener_, GrantedRegister(second, "sip:bob@127.0.0.1:" + std::to_string(listener_))));
  EXPECT_TRUE(WaitForEvent(&sink_, "VYNOnSIPRegister")) << sink_.All();
  EXPECT_EQ(std::string::npos, sink_.All().find("Error")) << sink_.All();
}

// A challenged OPTIONS completes its transaction before it goes out again
// with credentials, as a new transaction of its record.
TEST_F(SIPListenerEventsTest, ChallengedOptionsCompletesBeforeItIsSentAgain) {
  ProcessLogCapture log("sip-challenged-options");
  ASSERT_TRUE(log.opened());
  Register();
  SIPTransactionHolder options = SIPSendOPTIONS(account_, nullptr);
  ASSERT_TRUE(options.IsSet());
  const std::string first = proxy_.Receive(3000);
  ASSERT_EQ(0u, first.find("OPTIONS ")) << first;
  ASSERT_TRUE(proxy_.SendTo(listener_, WithMandatoryHeaders("SIP/2.0 407 Proxy Authentication Required\r\n"
                                                            "Proxy-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n"
                                                            "Content-Length: 0\r\n\r\n",
                                                            first)));
  std::string again;
  ASSERT_TRUE(PumpUntil([&] {
    std::string r = proxy_.Receive(10);
    if (r.find("OPTIONS ") == 0 && r != first) again = r;
    return !again.empty();
  }, 5000));
  EXPECT_EQ(1u, HeaderLines(again, "Proxy-Authorization").size()) << again;
  SIPStopAccount(account_, 0);
  const std::string text = log.Text();
  char id[16];
  snprintf(id, sizeof(id), "%08X", static_cast<unsigned>(options->instanceNumber));
  const std::string completed = std::string("Regular Client Transaction: SIP: ") + id + " - [COMPLETED]";
  const size_t at = text.find(completed);
  ASSERT_NE(std::string::npos, at) << text;
  const std::string sentAgain = std::string("SIPAnswerChallenge: SIP: ") + id + ", OPTIONS sent again";
  EXPECT_LT(at, text.find(sentAgain)) << text;
}

// Destroying a call drops its dialog entry: the ringing call is no longer
// among the calls.
TEST_F(SIPListenerEventsTest, DestroyingACallDropsItsDialog) {
  Register();
  std::string invite = Request("INVITE", "1 INVITE");
  invite.insert(invite.find("Content-Length:"), "Contact: <sip:alice@127.0.0.1:5999>\r\n");
  ASSERT_TRUE(proxy_.SendTo(listener_, invite));
  SIPTransactionHolder ringing[2];
  ASSERT_TRUE(PumpUntil([&] { return SIPRingingCalls(ringing, 2) == 1; }, 5000)) << sink_.All();
  SIPDestroyTransaction(ringing[0]);
  EXPECT_EQ(0, SIPRingingCalls(ringing, 2));
  EXPECT_FALSE(IsSIPTransactionValid(ringing[0]));
}

// The account's own host is its ProxyURI only with Outbound 2; with any
// other Outbound its domain (here with the port of the proxy) is, and the
// ProxyURI (a stranger) gets nothing.
TEST_F(SIPListenerEventsTest, ProxyURIIsTheHostOnlyWithOutbound2) {
  for (int outbound : {0, 1}) {
    SCOPED_TRACE(outbound);
    SIPTransactionHolder account = MakeAccount("carol", ("127.0.0.1:" + std::to_string(proxy_.port())).c_str(),
                                               "zanzibar");
    SIPCopyField(account->profile.proxyURI, "127.0.0.1:" + std::to_string(stranger_.port()));
    account->profile.outbound = outbound;
    ASSERT_TRUE(SIPStartAccount(account));
    const std::string request = proxy_.Receive(3000);
    EXPECT_EQ(0u, request.find("REGISTER ")) << request;
    EXPECT_EQ("", stranger_.Receive(200));
    SIPStopAccount(account, 0);
  }
}

// A proxy named by its host name: the lines of a host that did not take the
// account name the address the name resolved to.
TEST_F(SIPListenerEventsTest, RetryLineOfAHostNameNamesItsAddress) {
  ProcessLogCapture log("sip-retry-host-name");
  ASSERT_TRUE(log.opened());
  SIPCopyField(account_->profile.proxyURI, "localhost:" + std::to_string(proxy_.port()));
  ASSERT_EQ(1, SIPConnectAccount(account_));
  const std::string request = proxy_.Receive(5000);
  ASSERT_EQ(0u, request.find("REGISTER ")) << request;
  ASSERT_TRUE(proxy_.SendTo(account_->connection.listenerPort,
                            WithMandatoryHeaders("SIP/2.0 403 Forbidden\r\nContent-Length: 0\r\n\r\n", request)));
  ASSERT_TRUE(WaitForEvent(&sink_, "!VYNOnSIPRegisterRefused")) << sink_.All();
  const std::string written = log.Text();
  EXPECT_NE(std::string::npos, written.find(", HOST: 127.0.0.1:" + std::to_string(proxy_.port()) +
                                            " failed to connect. Retrying"))
      << written;
}

// A lookup of the STUN server's name that the test holds: the second one
// (the first is the connection's, which finds no address, so the check
// stays due and the grant asks for it again) waits until it is let go.
// Every lookup of that name finds no address, unless a port is given: from
// the third lookup on the name is then loopback, and the server is named
// with that port. Other names are looked up.
struct HeldStunLookup {
  ScopedHandle entered{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  ScopedHandle release{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  volatile LONG calls = 0;
  volatile DWORD thread = 0;  // of the last lookup
  bool laterLoopback = false;
  SIPTransactionHolder* account;

  explicit HeldStunLookup(SIPTransactionHolder* a, int port = 0) : laterLoopback(port != 0), account(a) {
    STUNResolveHooks hooks;
    hooks.context = this;
    hooks.resolve = [](void* context, const char* name) -> uint32_t {
      if (strcmp(name, "stun.example") != 0) return SIPResolveHost(name);
      auto* l = static_cast<HeldStunLookup*>(context);
      l->thread = GetCurrentThreadId();
      const LONG call = InterlockedIncrement(&l->calls);
      if (call == 2) {
        SetEvent(l->entered.get());
        WaitForSingleObject(l->release.get(), 30000);
      }
      return l->laterLoopback && call >= 3 ? htonl(INADDR_LOOPBACK) : 0;
    };
    STUNSetResolveHooks(hooks);
    SIPSetStunServer(&(*account)->profile, port ? "stun.example:" + std::to_string(port) : "stun.example");
  }
  // Whatever the outcome: the held lookup is let go and its check ends
  // before the account stops, and the resolver is the system's again.
  ~HeldStunLookup() {
    SetEvent(release.get());
    PumpUntil([&] { return (*account)->connection.natCheckRunning == 0; }, 10000);
    SIPStopAccount(*account, 0);
    STUNSetResolveHooks(STUNResolveHooks());
  }
};

// The NAT check a granted REGISTER asks for may take long (a name server
// that does not answer): it runs on a thread of its own, so the listener
// goes on reading and answering, and the keep-alive thread goes on sending
// its datagram, meanwhile. The page's connection update runs the check in
// its own call: the outcome is there when it returns.
TEST_F(SIPListenerEventsTest, SlowStunLookupHoldsUpNeitherListenerNorKeepAlive) {
  HeldStunLookup lookup(&account_);
  account_->profile.natKeepAlive = 1;
  Register();
  EXPECT_EQ(0, account_->profile.natCode);
  ASSERT_TRUE(PumpUntilSignalled(lookup.entered.get(), 10000)) << "the grant asked for no NAT check";
  const std::string answer = Ask(&proxy_, Request("OPTIONS", "1 OPTIONS"));
  EXPECT_EQ(0u, answer.find("SIP/2.0 200 ")) << "not answered while the STUN lookup waits: " << answer;
  EXPECT_TRUE(PumpUntil([&] { return proxy_.Receive(10) == "\r\n"; }, 5000))
      << "no keep-alive while the STUN lookup waits";
  EXPECT_EQ(2, lookup.calls) << "the lookup is still held";
  EXPECT_NE(GetThreadId(account_->connection.keepAliveThread.get()), lookup.thread);
  EXPECT_NE(GetThreadId(account_->connection.listenerThread.get()), lookup.thread);
  // Still undetected once the lookup ends: the page's update asks again,
  // on its own thread.
  SetEvent(lookup.release.get());
  EXPECT_EQ(0, SIPUpdateConnection(account_)) << "the address did not change";
  EXPECT_EQ(3, lookup.calls);
  EXPECT_EQ(GetCurrentThreadId(), lookup.thread);
}

// The page names another STUN server while the grant's check of the old
// one waits for its lookup: the page's update checks the new server, and
// the old check's outcome, coming later, is dropped rather than written
// over the new one's.
TEST_F(SIPListenerEventsTest, StunOutcomeOfAServerChangedMeanwhileIsDropped) {
  if (!HostHasTool("python3")) VYNCC_PEER_MISSING() << "python3 is not installed on this host";
  StunBindingServer answering;
  ASSERT_TRUE(answering.Start(FreeLoopbackUdpPort(), "answer"));
  HeldStunLookup lookup(&account_);
  Register();
  ASSERT_TRUE(PumpUntilSignalled(lookup.entered.get(), 10000)) << "the grant asked for no NAT check";
  SIPSetStunServer(&account_->profile, answering.Address());
  SIPUpdateConnection(account_);
  ASSERT_EQ(0xC0000200u, static_cast<uint32_t>(account_->profile.natCode));
  SetEvent(lookup.release.get());
  ASSERT_TRUE(PumpUntil([&] { return account_->connection.natCheckRunning == 0; }, 10000));
  EXPECT_EQ(0xC0000200u, static_cast<uint32_t>(account_->profile.natCode));
  EXPECT_EQ("127.0.0.1", SIPMappedAddress(&account_->profile));
}

// A check aside that finds nothing, ending after a later check settled the
// code, leaves the settled code and mapped address as they are: the first
// settled outcome stays. The later check is the page's update within the
// same connection, or (restarted) the check of the connection opened after
// a stop.
class SIPLateStunCheckTest : public SIPListenerEventsTest {
 protected:
  void Run(bool restarted) {
    SIPTransactionHolder* account = &account_;
    if (!HostHasTool("python3")) VYNCC_PEER_MISSING() << "python3 is not installed on this host";
    StunBindingServer answering;
    const int port = FreeLoopbackUdpPort();
    ASSERT_TRUE(answering.Start(port, "answer"));
    HeldStunLookup lookup(account, port);
    Register();
    ASSERT_TRUE(PumpUntilSignalled(lookup.entered.get(), 10000)) << "the grant asked for no NAT check";
    if (restarted) {
      SIPStopAccount(*account, 0);
      ASSERT_EQ(1, SIPConnectAccount(*account));
      ASSERT_TRUE(PumpUntil([&] { return (*account)->profile.natCode != 0; }, 10000))
          << "the next connection checked nothing";
    } else {
      SIPUpdateConnection(*account);
    }
    ASSERT_EQ(0xC0000200u, static_cast<uint32_t>((*account)->profile.natCode));
    SetEvent(lookup.release.get());
    ASSERT_TRUE(PumpUntil([&] { return (*account)->connection.natCheckRunning == 0; }, 10000));
    EXPECT_EQ(0xC0000200u, static_cast<uint32_t>((*account)->profile.natCode));
    EXPECT_EQ("127.0.0.1", SIPMappedAddress(&(*account)->profile));
  }
};

TEST_F(SIPLateStunCheckTest, SettledByTheUpdate) { Run(false); }

TEST_F(SIPLateStunCheckTest, SettledByTheNextConnection) { Run(true); }

// The end of all accounts waits (a bounded time) for a STUN check still
// running aside, which holds a share of its account, and tells when it has
// to go on without it.
TEST_F(SIPListenerEventsTest, EndOfAllAccountsWaitsForAStunCheckAside) {
  ProcessLogCapture log("sip-end-all-stun-check");
  ASSERT_TRUE(log.opened());
  HeldStunLookup lookup(&account_);
  Register();
  ASSERT_TRUE(PumpUntilSignalled(lookup.entered.get(), 10000)) << "the grant asked for no NAT check";
  SIPEndAllAccounts(0);
  const std::string written = log.Text();
  EXPECT_NE(std::string::npos, written.find("SIPEndAllAccounts: [TIMEOUT] a STUN check has not ended")) << written;
}

// A NAT check held past the account's stop outlives its connection: it
// keeps to its own thread, so the stop ends the keep-alive thread at once,
// and the account started and registered again has one keep-alive thread
// (the new connection's), none left over that would send on it as well.
// The new grant starts no second check while the held one runs.
TEST_F(SIPListenerEventsTest, StunCheckHeldPastTheStopLeavesTheNextConnectionAlone) {
  ProcessLogCapture log("sip-stun-check-past-stop");
  ASSERT_TRUE(log.opened());
  HeldStunLookup lookup(&account_);
  account_->profile.natKeepAlive = 1;
  Register();
  ASSERT_TRUE(PumpUntilSignalled(lookup.entered.get(), 10000)) << "the grant asked for no NAT check";
  SIPStopAccount(account_, 0);
  ASSERT_FALSE(SIPIsListenerRunning(account_));

  // Started and registered again while the lookup is still held.
  sink_.Clear();
  ASSERT_EQ(1, SIPConnectAccount(account_));
  std::string request;
  PumpUntil([&] {
    std::string r = proxy_.Receive(10);
    if (r.find("REGISTER ") == 0 && r.find("expires=0") == std::string::npos) request = r;
    return !request.empty();
  }, 5000);
  ASSERT_FALSE(request.empty()) << "no REGISTER after the start";
  listener_ = account_->connection.listenerPort;
  ASSERT_TRUE(proxy_.SendTo(listener_, GrantedRegister(request, "sip:bob@127.0.0.1:" + std::to_string(listener_))));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPRegister")) << sink_.All();
  EXPECT_EQ(3, lookup.calls) << "the second connection's own check, and no second one aside";

  // The held check ends.
  SetEvent(lookup.release.get());
  ASSERT_TRUE(PumpUntil([&] { return account_->connection.natCheckRunning == 0; }, 10000));
  const std::string written = log.Text();
  // Lines of the log holding both texts.
  auto count = [&](const char* one, const char* other) {
    int n = 0;
    size_t start = 0;
    while (start < written.size()) {
      size_t end = written.find('\n', start);
      if (end == std::string::npos) end = written.size();
      const std::string line = written.substr(start, end - start);
      if (line.find(one) != std::string::npos && line.find(other) != std::string::npos) ++n;
      start = end + 1;
    }
    return n;
  };
  // The first connection's keep-alive thread ended with its stop (joined
  // there); the second one's runs.
  EXPECT_EQ(1, count("thSIPKeepAlive: SIP: ", "[LEAVE]")) << "the first keep-alive thread has not ended" << written;
  ASSERT_TRUE(account_->connection.keepAliveThread);
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(account_->connection.keepAliveThread.get(), 0));
  EXPECT_EQ(0, count("SIPJoinThread: [TIMEOUT]", "")) << written;
}

// The un-REGISTER (expires=0) the proxy receives within the time, "" when
// none comes.
std::string NextUnregister(LoopbackSocket* proxy, int milliseconds) {
  std::string found;
  PumpUntil([&] {
    std::string r = proxy->Receive(10);
    if (r.find("REGISTER ") == 0 && r.find("expires=0") != std::string::npos) found = r;
    return !found.empty();
  }, milliseconds);
  return found;
}

// The program's end (SIPEndAllAccounts) waits for its turn while the page
// stops another account, and ends the accounts open once it has the turn:
// here one opened while it waited, which an end working from the list of
// its call would miss. The end is seen waiting once it serves a message
// sent to a window of its thread.
TEST_F(SIPListenerEventsTest, EndOfAllAccountsEndsThoseOpenOnceItsTurnCame) {
  Register();
  struct Ender {
    HANDLE thread = nullptr;
    ~Ender() {
      if (!thread) return;
      WaitForSingleObject(thread, 60000);
      CloseHandle(thread);
    }
  };
  // The page's stop of the account: its un-REGISTER stays unanswered for
  // now, so the stop holds the turn.
  Ender stopper;
  stopper.thread = CreateThread(
      nullptr, 0,
      [](void* account) -> DWORD {
        SIPStopAccount(*static_cast<SIPTransactionHolder*>(account), 30000);
        return 0;
      },
      &account_, 0, nullptr);
  ASSERT_TRUE(stopper.thread);
  const std::string unregister = NextUnregister(&proxy_, 5000);
  ASSERT_FALSE(unregister.empty()) << "the stop sent no un-REGISTER";

  // The program's end, on a thread with a window.
  struct AllEnd {
    ScopedHandle ready{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    volatile HWND window = nullptr;
  } all;
  Ender ender;
  ender.thread = CreateThread(
      nullptr, 0,
      [](void* context) -> DWORD {
        auto* a = static_cast<AllEnd*>(context);
        HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
        a->window = window;
        SetEvent(a->ready.get());
        SIPEndAllAccounts(30000);
        DestroyWindow(window);
        return 0;
      },
      &all, 0, nullptr);
  ASSERT_TRUE(ender.thread);
  ASSERT_TRUE(PumpUntilSignalled(all.ready.get(), 10000));
  ASSERT_TRUE(all.window);
  DWORD_PTR result = 0;
  ASSERT_TRUE(SendMessageTimeoutA(all.window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result))
      << "the end does not wait for its turn";

  // Another account opens meanwhile.
  LoopbackSocket otherProxy;
  SIPTransactionHolder other = MakeAccount("carol", "127.0.0.1", "zanzibar");
  SIPCopyField(other->profile.proxyURI, "127.0.0.1:" + std::to_string(otherProxy.port()));
  other->profile.outbound = 2;
  struct Stop {
    SIPTransactionHolder* account;
    ~Stop() { SIPStopAccount(*account, 0); }
  } stopOther{&other};
  ASSERT_TRUE(SIPStartAccount(other));
  const std::string request = otherProxy.Receive(3000);
  ASSERT_EQ(0u, request.find("REGISTER ")) << request;
  const int otherListener = other->connection.listenerPort;
  ASSERT_TRUE(otherProxy.SendTo(otherListener, GrantedRegister(request, "sip:carol@127.0.0.1:" +
                                                                            std::to_string(otherListener))));
  ASSERT_TRUE(PumpUntil([&] { return (other->connection.flags & kSIPConnectionRegistered) != 0; }, 5000));

  // The stop ends: the program's end takes its turn and ends the other
  // account too.
  ASSERT_TRUE(proxy_.SendTo(listener_, GrantedRegister(unregister, "sip:bob@127.0.0.1:" + std::to_string(listener_))));
  const std::string otherUnregister = NextUnregister(&otherProxy, 10000);
  ASSERT_FALSE(otherUnregister.empty()) << "the account opened while the end waited was not ended";
  ASSERT_TRUE(otherProxy.SendTo(otherListener, GrantedRegister(otherUnregister, "sip:carol@127.0.0.1:" +
                                                                                    std::to_string(otherListener))));
  EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(ender.thread, 0) == WAIT_OBJECT_0; }, 30000));
  EXPECT_FALSE(SIPIsListenerRunning(other));
  EXPECT_FALSE(SIPIsListenerRunning(account_));
}

// No local address toward the proxy can be learnt (a socket may not be
// connected to the broadcast address): the listener address is the
// address of the machine's own host name, and the log says why. Nothing
// is sent (TestOptions bit 2), so no datagram is addressed to the
// broadcast address.
TEST_F(SIPListenerTest, ListenerFallsBackToTheHostNamesAddress) {
  SIPInstallNetworkSender();
  account_->profile.testOptions |= 2;
  SIPCopyField(account_->profile.proxyURI, "255.255.255.255:5060");
  char name[256] = {};
  ASSERT_EQ(0, gethostname(name, sizeof(name))) << WSAGetLastError();
  const uint32_t own = SIPResolveHost(name);
  ProcessLogCapture log("sip-listener-host-name");
  ASSERT_TRUE(log.opened());
  const bool started = SIPStartAccount(account_);
  const std::string written = log.Text();
  EXPECT_NE(std::string::npos, written.find("SIPGetConnectionListenterInfo: [FAILED] #2...")) << written;
  if (!own) {
    // A host name without an address: no listener address at all.
    EXPECT_FALSE(started);
    EXPECT_NE(std::string::npos, written.find("SIPGetConnectionListenterInfo: [FAILED] Error: ")) << written;
    return;
  }
  ASSERT_TRUE(started) << written;
  in_addr address;
  address.s_addr = own;
  EXPECT_STREQ(inet_ntoa(address), account_->connection.listenerAddress);
  EXPECT_STREQ(account_->connection.listenerAddress, account_->profile.contactIP);
  EXPECT_NE(std::string::npos, written.find(std::string("SIPGetConnectionListenterInfo: [OK] HOST: 255.255.255.255:5060, "
                                                        "LISTENER: ") + account_->connection.listenerAddress))
      << written;
}

// NATKeepAlive 0, the default, sends no keep-alive; set to 1 on the
// registered account it wakes the keep-alive thread, which then sends the
// proxy the two bytes CR LF from the account's socket every second.
TEST_F(SIPListenerEventsTest, KeepAliveSendsCrLfToTheProxy) {
  Register();
  ASSERT_EQ(0, account_->profile.natKeepAlive);
  SIPWakeKeepAlive(account_.Get());
  // Nothing is due: a short look finds nothing.
  const ULONGLONG quietUntil = GetTickCount64() + 1500;
  while (GetTickCount64() < quietUntil) {
    const std::string received = proxy_.Receive(100);
    ASSERT_NE("\r\n", received) << "a keep-alive with NATKeepAlive 0";
  }
  account_->profile.natKeepAlive = 1;
  SIPWakeKeepAlive(account_.Get());
  // The keep-alives sent over a fixed stretch are counted, whenever this
  // thread reads them: one a second gives three or four, a flood (four or
  // more a second) gives many more, and a late read loses none.
  const ULONGLONG windowEnd = GetTickCount64() + 3500;
  int keepAlives = 0;
  while (GetTickCount64() < windowEnd) {
    if (proxy_.Receive(100) == "\r\n") ++keepAlives;
  }
  // What was sent before the stretch ended and is still queued.
  while (true) {
    const std::string queued = proxy_.Receive(0);
    if (queued.empty()) break;
    if (queued == "\r\n") ++keepAlives;
  }
  EXPECT_GE(keepAlives, 2) << "too few keep-alives";
  EXPECT_LE(keepAlives, 5) << "the keep-alives came too often";
}

}  // namespace
