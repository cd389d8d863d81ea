// SUBSCRIBE requests that peers send to an account: new subscriptions as
// the page and their expiry decide, their end when the expiry runs out, and
// SUBSCRIBEs in the dialog of a call, answered by the state of its INVITE.
// A loopback socket plays the subscriber (and, for calls, the called
// party); another the account's silent proxy.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sip/sip_call.h"
#include "sip/sip_connection.h"
#include "sip/sip_event_test_util.h"
#include "sip/sip_send.h"
#include "sip/sip_subscription.h"
#include "sip/sip_test_util.h"
#include "sip/sip_transaction.h"
#include "testing/message_pump.h"

namespace {

class SIPSubscriptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(environment_.Start(&sink_));
    listedAtStart_ = SIPTransactionListCount();
    SIPInstallNetworkSender();
    ASSERT_TRUE(StartDirectAccount(&proxy_, &account_)) << "no first REGISTER";
    listener_ = account_->connection.listenerPort;
  }
  void TearDown() override {
    if (account_.IsSet()) SIPStopAccount(account_, 0);
    EXPECT_EQ(0, SIPSubscriptionCount()) << "the account's subscriptions end with it";
    EXPECT_LE(SIPTransactionListCount(), listedAtStart_) << "a transaction outlived its account:\n"
                                                         << ListedTransactions();
  }

  // A SUBSCRIBE of the watcher: a new one without a To tag, else in the
  // dialog the tags name (from: the watcher's, to: this side's).
  std::string Subscribe(const std::string& callID, int cseq, const std::string& fromTag, const std::string& toTag,
                        const std::string& extra) {
    return "SUBSCRIBE sip:bob@127.0.0.1:" + std::to_string(listener_) +
           " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(watcher_.port()) + ";branch=z9hG4bK-" + callID +
           "-" + std::to_string(cseq) + "\r\nFrom: <sip:watcher@127.0.0.1>;tag=" + fromTag +
           "\r\nTo: <sip:bob@127.0.0.1>" + (toTag.empty() ? "" : ";tag=" + toTag) + "\r\nCall-ID: " + callID +
           "\r\nCSeq: " + std::to_string(cseq) + " SUBSCRIBE\r\nContact: <sip:watcher@127.0.0.1:" +
           std::to_string(watcher_.port()) + ">\r\nMax-Forwards: 70\r\n" + extra + "Content-Length: 0\r\n\r\n";
  }
  // Sends the request from the watcher: the answer that comes back ("" when
  // none came). NOTIFYs that come are answered 200 and kept in notifies_;
  // with `notifies` it waits for that many, else a moment for any that
  // should not come.
  std::string Send(const std::string& request, size_t notifies = 0) {
    std::string answer;
    if (!watcher_.SendTo(listener_, request)) return answer;
    const size_t before = notifies_.size();
    for (ULONGLONG end = GetTickCount64() + 5000;
         GetTickCount64() < end && (answer.empty() || notifies_.size() < before + notifies);) {
      TakeMessage(watcher_.Receive(100), &answer);
    }
    if (notifies == 0) TakeMessage(watcher_.Receive(300), &answer);
    return answer;
  }
  void TakeMessage(const std::string& message, std::string* answer) {
    if (message.compare(0, 7, "NOTIFY ") == 0) {
      notifies_.push_back(message);
      watcher_.SendTo(listener_, WithMandatoryHeaders("SIP/2.0 200 OK\r\nContent-Length: 0\r\n\r\n", message));
    } else if (message.compare(0, 8, "SIP/2.0 ") == 0 && answer->empty()) {
      *answer = message;
    }
  }
  // The answer's To tag ("" without one).
  static std::string ToTag(const std::string& answer) {
    std::vector<std::string> to = HeaderLines(answer, "To");
    size_t at = to.empty() ? std::string::npos : to[0].find(";tag=");
    return at == std::string::npos ? std::string() : to[0].substr(at + 5);
  }
  static std::string Header(const std::string& message, const char* name) {
    std::vector<std::string> values = HeaderLines(message, name);
    return values.empty() ? std::string() : values[0];
  }

  RecordingSink sink_;
  SIPTestEnvironment environment_;
  LoopbackSocket proxy_;
  LoopbackSocket watcher_;
  SIPTransactionHolder account_;
  int listener_ = 0;
  int listedAtStart_ = 0;
  std::vector<std::string> notifies_;
};

// A new subscription is offered to the page first; its answer and the
// expiry asked for then decide. Refused: 403, the record's last error 403.
// An expiry of a second: 423 with Retry-After 1 (and the Min-Expires the
// subscriber needs). No Expires: the default; more than an hour: an hour.
// Expires 0: a fetch, one NOTIFY of the terminated state.
TEST_F(SIPSubscriptionTest, NewSubscriptionsAnsweredAsThePageAndTheExpiryDecide) {
  struct Case {
    const char* name;
    LONG page;
    const char* expires;
    int status;
    std::vector<std::string> headers;  // name: value lines the answer carries
    int kept;                          // the subscription's expiry, -1 none kept
    const char* notified;              // the Subscription-State of its NOTIFY (none: null)
    int lastError;
  } const cases[] = {
      {"refused by the page", kSIPActionCancel, "Expires: 60\r\n", 403, {}, -1, nullptr, 403},
      {"a second", kSIPActionContinue, "Expires: 1\r\n", 423, {"Retry-After: 1", "Min-Expires: 2"}, -1, nullptr, 0},
      {"no Expires", kSIPActionContinue, "", 200, {"Expires: 600"}, 600, "active;expires=600", 0},
      {"an hour", kSIPActionContinue, "Expires: 3600\r\n", 200, {"Expires: 3600"}, 3600, "active;expires=3600", 0},
      {"a day", kSIPActionContinue, "Expires: 86400\r\n", 200, {"Expires: 3600"}, 3600, "active;expires=3600", 0},
      {"a fetch", kSIPActionContinue, "Expires: 0\r\n", 200, {"Expires: 0"}, -1, "terminated;reason=timeout", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink_.Clear();
    notifies_.clear();
    sink_.Keep("VYNOnSIPSubscribe");
    sink_.AnswerWith("VYNOnSIPSubscribe", c.page);
    const std::string callID = "new-" + std::to_string(++n) + "@127.0.0.1";
    const std::string answer =
        Send(Subscribe(callID, 1, "w" + std::to_string(n), "", "Event: presence\r\n" + std::string(c.expires)),
             c.notified ? 1 : 0);
    ASSERT_EQ(0u, answer.find("SIP/2.0 " + std::to_string(c.status) + " ")) << answer;
    for (const std::string& line : c.headers) {
      const std::string name = line.substr(0, line.find(':'));
      EXPECT_EQ(line.substr(name.size() + 2), Header(answer, name.c_str())) << answer;
    }
    if (c.status != 200) {
      EXPECT_EQ("", Header(answer, "Expires")) << "nothing granted: " << answer;
    }
    // This side's end of the dialog: 16 lower-case hex digits.
    EXPECT_EQ(16u, ToTag(answer).size()) << answer;
    EXPECT_EQ(std::string::npos, ToTag(answer).find_first_not_of("0123456789abcdef")) << answer;
    ASSERT_EQ(1, sink_.Count("VYNOnSIPSubscribe")) << sink_.All();
    SIPTransactionHolder record = sink_.RecordOf("VYNOnSIPSubscribe");
    ASSERT_TRUE(record.IsSet());
    EXPECT_EQ(c.lastError, record->lastError);
    EXPECT_EQ(kSIPStateCompleted, SIPGetTransactionState(record));
    EXPECT_EQ(c.kept, SIPSubscriptionExpiry(callID.c_str()));
    // A subscription that lasts is the record's, without a call.
    SIPTransactionHolder subscription, call;
    EXPECT_EQ(c.kept >= 0, SIPSubscriptionOfRecord(record, &subscription, &call));
    EXPECT_EQ(c.kept >= 0 ? record.Get() : nullptr, subscription.Get());
    EXPECT_FALSE(call.IsSet());
    if (c.notified) {
      ASSERT_EQ(1u, notifies_.size());
      EXPECT_EQ(c.notified, Header(notifies_[0], "Subscription-State")) << notifies_[0];
      EXPECT_EQ(ToTag(answer), Header(notifies_[0], "From").substr(Header(notifies_[0], "From").find(";tag=") + 5));
    } else {
      EXPECT_TRUE(notifies_.empty()) << notifies_[0];
    }
  }
}

// A subscription that is not refreshed ends when its expiry runs out: a
// refresh after that names no dialog (481). A refresh in time takes the new
// expiry; one whose CSeq is lower than the dialog's last is refused (500).
TEST_F(SIPSubscriptionTest, SubscriptionEndsWhenItsExpiryRunsOut) {
  const std::string callID = "short@127.0.0.1";
  std::string answer = Send(Subscribe(callID, 1, "s1", "", "Event: presence\r\nExpires: 2\r\n"), 1);
  ASSERT_EQ(0u, answer.find("SIP/2.0 200 ")) << answer;
  const std::string tag = ToTag(answer);
  answer = Send(Subscribe(callID, 3, "s1", tag, "Event: presence\r\nExpires: 3\r\n"), 1);
  EXPECT_EQ(0u, answer.find("SIP/2.0 200 ")) << answer;
  EXPECT_EQ("3", Header(answer, "Expires"));
  EXPECT_EQ(tag, ToTag(answer));
  EXPECT_EQ(3, SIPSubscriptionExpiry(callID.c_str()));
  ASSERT_EQ(2u, notifies_.size());
  EXPECT_EQ("active;expires=3", Header(notifies_[1], "Subscription-State"));
  answer = Send(Subscribe(callID, 2, "s1", tag, "Event: presence\r\nExpires: 60\r\n"));
  EXPECT_EQ(0u, answer.find("SIP/2.0 500 ")) << "out of order: " << answer;
  EXPECT_EQ(3, SIPSubscriptionExpiry(callID.c_str()));
  EXPECT_TRUE(PumpUntil([] { return SIPSubscriptionCount() == 0; }, 20000)) << "not ended";
  answer = Send(Subscribe(callID, 4, "s1", tag, "Event: presence\r\nExpires: 60\r\n"));
  EXPECT_EQ(0u, answer.find("SIP/2.0 481 ")) << answer;
  EXPECT_EQ(1, sink_.Count("VYNOnSIPSubscribe")) << "refreshes are not offered to the page: " << sink_.All();
}

// The called party of an outgoing call sends SUBSCRIBEs and REFERs in the
// call's dialog: while the call rings (an early dialog) and while a
// re-INVITE of this side waits for its answer, 500 with Retry-After 2; once
// the INVITE has its final answer, a SUBSCRIBE gets 200. Either naming
// another dialog: 481.
TEST_F(SIPSubscriptionTest, InDialogRequestsWaitForTheCallsInviteToEnd) {
  ProcessLogCapture log("sip-in-dialog");
  ASSERT_TRUE(log.opened());
  LoopbackSocket callee, media;
  const std::string sdp = "v=0\r\no=carol 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                          "m=audio " + std::to_string(media.port()) + " RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
  // What the callee receives of the method (other messages pass).
  auto receive = [&](const char* method) {
    const std::string start = std::string(method) + " ";
    for (ULONGLONG end = GetTickCount64() + 5000; GetTickCount64() < end;) {
      std::string message = callee.Receive(100);
      if (message.compare(0, start.size(), start) == 0) return message;
    }
    return std::string();
  };
  auto answer = [&](const std::string& request, const char* status, const std::string& body) {
    std::string text = std::string("SIP/2.0 ") + status + "\r\nTo: " + HeaderLines(request, "To")[0] +
                       (HeaderLines(request, "To")[0].find(";tag=") == std::string::npos ? ";tag=callee1" : "") +
                       "\r\nContact: <sip:carol@127.0.0.1:" + std::to_string(callee.port()) + ">\r\n";
    if (!body.empty()) text += "Content-Type: application/sdp\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return callee.SendTo(listener_, WithMandatoryHeaders(text, request));
  };
  SIPTransactionHolder call = SIPPlaceCall(account_, ("sip:carol@127.0.0.1:" + std::to_string(callee.port())).c_str());
  ASSERT_TRUE(call.IsSet());
  const std::string invite = receive("INVITE");
  ASSERT_FALSE(invite.empty());
  const std::string callID = HeaderLines(invite, "Call-ID")[0];
  const std::string from = HeaderLines(invite, "From")[0];
  const std::string ours = from.substr(from.find(";tag=") + 5);
  // In the call's dialog, from the callee's tag to this side's: a SUBSCRIBE,
  // or a REFER (the peer transfers this side).
  auto inDialog = [&](const char* method, int cseq, const std::string& toTag) {
    const bool refer = strcmp(method, "REFER") == 0;
    return Send(std::string(method) + " sip:bob@127.0.0.1:" + std::to_string(listener_) +
                " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(watcher_.port()) +
                ";branch=z9hG4bK-in-call-" + std::to_string(cseq) +
                "\r\nFrom: <sip:carol@127.0.0.1>;tag=callee1\r\nTo: " + from.substr(0, from.find(";tag=")) +
                ";tag=" + toTag + "\r\nCall-ID: " + callID + "\r\nCSeq: " + std::to_string(cseq) +
                " " + method + "\r\nContact: <sip:carol@127.0.0.1:" + std::to_string(callee.port()) +
                ">\r\nMax-Forwards: 70\r\n" +
                (refer ? "Refer-To: <sip:dave@127.0.0.1>\r\n" : "Event: refer\r\nExpires: 60\r\n") +
                "Content-Length: 0\r\n\r\n");
  };
  auto subscribe = [&](int cseq, const std::string& toTag) { return inDialog("SUBSCRIBE", cseq, toTag); };
  // Held off while the call's INVITE has no final answer, else confirmed.
  auto heldOff = [&](int cseq, const char* why) {
    for (const char* method : {"SUBSCRIBE", "REFER"}) {
      const std::string got = inDialog(method, cseq++, ours);
      EXPECT_EQ(0u, got.find("SIP/2.0 500 ")) << method << ", " << why << ": " << got;
      EXPECT_EQ("2", Header(got, "Retry-After")) << method << ", " << why << ": " << got;
    }
  };
  auto confirmed = [&](int cseq, const char* why) {
    const std::string got = subscribe(cseq, ours);
    EXPECT_EQ(0u, got.find("SIP/2.0 200 OK")) << why << ": " << got;
    EXPECT_EQ("", Header(got, "Retry-After")) << why << ": " << got;
  };
  ASSERT_TRUE(answer(invite, "180 Ringing", ""));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteRinging")) << sink_.All();
  heldOff(1, "the call rings");  // CSeq 1 and 2
  ASSERT_TRUE(answer(invite, "200 OK", sdp));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
  confirmed(3, "answered");
  ASSERT_EQ(1, SIPHoldCall(call, true));
  const std::string reinvite = receive("INVITE");
  ASSERT_FALSE(reinvite.empty());
  heldOff(4, "a re-INVITE runs");  // CSeq 4 and 5
  ASSERT_TRUE(answer(reinvite, "200 OK", sdp));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPHoldChange")) << sink_.All();
  confirmed(6, "the re-INVITE answered");

  for (const char* method : {"SUBSCRIBE", "REFER"}) {
    const std::string got = inDialog(method, 7, "not-ours");
    EXPECT_EQ(0u, got.find("SIP/2.0 481 ")) << method << ": " << got;
  }
  EXPECT_EQ(0, sink_.Count("VYNOnSIPTransfer")) << sink_.All();
  // What the log tells of the refused requests.
  const std::string written = log.Text();
  EXPECT_NE(std::string::npos, written.find(" - [RE-INVITE] - Server Internal Error...")) << written;
  EXPECT_NE(std::string::npos, written.find(" - [SUBSCRIPTION-REFRESH] - Dialog not found...")) << written;
  EXPECT_EQ(0, sink_.Count("VYNOnSIPSubscribe")) << sink_.All();
  EXPECT_EQ(0, SIPSubscriptionCount());

  ASSERT_EQ(1, SIPHangUp(call));
  const std::string bye = receive("BYE");
  ASSERT_FALSE(bye.empty());
  ASSERT_TRUE(answer(bye, "200 OK", ""));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
}

}  // namespace
