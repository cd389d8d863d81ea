// Calls with a peer played by loopback sockets, message by message: what
// the page hears of ringing, of an answer whose SDP names no codec of this
// side, of a call that replaces another, of hold changes made by either
// side, of requests older than the dialog's last, of the Reason a call
// ends with, and of a hold asked for before the call has its answer.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sip/sip_call.h"
#include "sip/sip_connection.h"
#include "sip/sip_event_test_util.h"
#include "sip/sip_send.h"
#include "sip/sip_test_util.h"
#include "testing/process_log_capture.h"

namespace sip_call_flow_test {

// The peer's offer or answer for its media port in the direction given,
// with the payload types and rtpmap lines given.
std::string PeerSDP(int mediaPort, const char* direction,
                    const std::string& payloads = "0 101",
                    const std::string& maps = "a=rtpmap:0 PCMU/8000\r\na=rtpmap:101 telephone-event/8000\r\n") {
  return "v=0\r\no=peer 7 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio " +
         std::to_string(mediaPort) + " RTP/AVP " + payloads + "\r\n" + maps + "a=" + direction + "\r\n";
}

class SIPCallFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(environment_.Start(&sink_));
    SIPInstallNetworkSender();
    ASSERT_TRUE(StartDirectAccount(&proxy_, &account_)) << "no first REGISTER";
    listener_ = account_->connection.listenerPort;
  }
  void TearDown() override {
    if (account_.IsSet()) SIPStopAccount(account_, 0);
  }

  std::string PeerURI() const { return "sip:service@127.0.0.1:" + std::to_string(peer_.port()); }
  bool Send(const std::string& text) { return peer_.SendTo(listener_, text); }

  // The first message at the peer whose start line begins with start and
  // whose CSeq is cseq (any CSeq when empty), while the test's timers run;
  // "" when none came within the wait.
  std::string Receive(const std::string& start, const std::string& cseq = std::string(), DWORD wait = 5000) {
    for (ULONGLONG end = GetTickCount64() + wait; GetTickCount64() < end;) {
      std::string message = peer_.Receive(20);
      std::vector<std::string> seq = HeaderLines(message, "CSeq");
      if (message.compare(0, start.size(), start) == 0 && !seq.empty() && (cseq.empty() || seq[0] == cseq)) {
        return message;
      }
      WaitForEvent(&sink_, "never", 1, 1);
    }
    return "";
  }

  // The peer's answer to a request of this side: its tag in To, its
  // Contact, and an SDP body when one is given.
  std::string Answer(const std::string& request, const std::string& statusLine,
                     const std::string& sdp = std::string(), const std::string& tag = "peer1") {
    std::string to = HeaderLines(request, "To")[0];
    if (to.find(";tag=") == std::string::npos) to += ";tag=" + tag;
    std::string text = statusLine + "\r\nTo: " + to + "\r\nContact: <sip:service@127.0.0.1:" +
                       std::to_string(peer_.port()) + ">\r\n";
    if (!sdp.empty()) text += "Content-Type: application/sdp\r\n";
    text += "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
    return WithMandatoryHeaders(text, request);
  }

  // A call to the peer; the INVITE as the peer got it.
  SIPTransactionHolder Place(std::string* invite) {
    SIPTransactionHolder call = SIPPlaceCall(account_, PeerURI().c_str());
    if (call.IsSet()) *invite = Receive("INVITE ", "1 INVITE");
    return call;
  }

  // A call to the peer that it answers with 200 and this side ACKs.
  struct Dialog {
    SIPTransactionHolder call;
    bool outgoing = true;
    std::string ok;  // the 200 that made the dialog
  };
  void PlaceAnswered(Dialog* d) {
    std::string invite;
    d->call = Place(&invite);
    ASSERT_FALSE(invite.empty());
    d->outgoing = true;
    d->ok = Answer(invite, "SIP/2.0 200 OK", PeerSDP(media_.port(), "sendrecv"));
    ASSERT_TRUE(Send(d->ok));
    ASSERT_FALSE(Receive("ACK ", "1 ACK").empty());
    ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
  }

  // A branch the peer has not used before (a request of an earlier case
  // with the same branch would be taken for a resend of that one).
  std::string Branch() { return "z9hG4bK-peer-" + std::to_string(++branches_); }

  // The peer's INVITE of a new call, with the extra header lines given.
  std::string PeerInvite(const std::string& name, const std::string& extra = std::string()) {
    std::string sdp = PeerSDP(media_.port(), "sendrecv");
    return "INVITE sip:bob@127.0.0.1:" + std::to_string(listener_) + " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" +
           std::to_string(peer_.port()) + ";branch=" + Branch() + "\r\nFrom: <sip:service@127.0.0.1>;tag=peer-" +
           name + "\r\nTo: <sip:bob@127.0.0.1>\r\nCall-ID: " + name + "@127.0.0.1\r\nCSeq: 1 INVITE\r\n" +
           "Contact: <sip:service@127.0.0.1:" + std::to_string(peer_.port()) + ">\r\nMax-Forwards: 70\r\n" + extra +
           "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
  }

  // The ACK of the peer for an answer of this side to its INVITE (a 2xx
  // gets one of its own branch).
  std::string PeerAck(const std::string& answer) {
    std::string via = HeaderLines(answer, "Via")[0];
    if (answer.compare(0, 10, "SIP/2.0 2") == 0) via = via.substr(0, via.find(";branch=")) + ";branch=" + Branch();
    std::string seq = HeaderLines(answer, "CSeq")[0];
    return "ACK sip:bob@127.0.0.1:" + std::to_string(listener_) + " SIP/2.0\r\nVia: " + via +
           "\r\nFrom: " + HeaderLines(answer, "From")[0] + "\r\nTo: " + HeaderLines(answer, "To")[0] +
           "\r\nCall-ID: " + HeaderLines(answer, "Call-ID")[0] + "\r\nCSeq: " + seq.substr(0, seq.find(' ')) +
           " ACK\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
  }

  // A call of the peer that rings here; the record the page saw.
  SIPTransactionHolder Ringing(const std::string& invite) {
    sink_.Keep("VYNOnSIPInvite");
    const int seen = sink_.Count("VYNOnSIPInvite");  // this side's calls raise it too
    if (!Send(invite) || !WaitForEvent(&sink_, "VYNOnSIPInvite", seen + 1)) return SIPTransactionHolder();
    return sink_.RecordOf("VYNOnSIPInvite");
  }

  // A call of the peer, answered here and ACKed by the peer.
  void AnsweredIncoming(Dialog* d) {
    d->call = Ringing(PeerInvite("incoming"));
    ASSERT_TRUE(d->call.IsSet()) << sink_.All();
    d->outgoing = false;
    ASSERT_EQ(1, SIPAnswerCall(d->call));
    d->ok = Receive("SIP/2.0 200 ", "1 INVITE");
    ASSERT_FALSE(d->ok.empty());
    ASSERT_TRUE(Send(PeerAck(d->ok)));
  }

  // A request of the peer in the dialog, with the CSeq, extra header lines
  // and body given.
  std::string InDialog(const Dialog& d, const char* method, int cseq, const std::string& extra = std::string(),
                       const std::string& contentType = std::string(), const std::string& body = std::string()) {
    // The peer's party is the 200's To where this side called, its From
    // where the peer did.
    std::string peer = HeaderLines(d.ok, d.outgoing ? "To" : "From")[0];
    std::string local = HeaderLines(d.ok, d.outgoing ? "From" : "To")[0];
    std::string text = std::string(method) + " sip:bob@127.0.0.1:" + std::to_string(listener_) +
                       " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer_.port()) +
                       ";branch=" + Branch() + "\r\nFrom: " + peer + "\r\nTo: " +
                       local + "\r\nCall-ID: " + HeaderLines(d.ok, "Call-ID")[0] + "\r\nCSeq: " +
                       std::to_string(cseq) + " " + method + "\r\nContact: <sip:service@127.0.0.1:" +
                       std::to_string(peer_.port()) + ">\r\nMax-Forwards: 70\r\n" + extra;
    if (!contentType.empty()) text += "Content-Type: " + contentType + "\r\n";
    return text + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  // This side hangs up; the peer answers the BYE.
  void HangUp(const SIPTransactionHolder& call) {
    ASSERT_EQ(1, SIPHangUp(call));
    std::string bye = Receive("BYE ");
    ASSERT_FALSE(bye.empty());
    ASSERT_TRUE(Send(WithMandatoryHeaders("SIP/2.0 200 OK\r\nContent-Length: 0\r\n\r\n", bye)));
    ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
  }

  RecordingSink sink_;
  SIPTestEnvironment environment_;
  LoopbackSocket proxy_, peer_, media_;
  SIPTransactionHolder account_;
  int listener_ = 0;
  int branches_ = 0;
};

// The page hears of ringing once a 180 comes: a 181, 182 or 183 is no
// ringing, a second 180 rings no more.
TEST_F(SIPCallFlowTest, RingingIsA180Only) {
  const struct {
    std::vector<const char*> provisional;
    int rings;
  } cases[] = {
      {{"SIP/2.0 181 Call Is Being Forwarded", "SIP/2.0 182 Queued", "SIP/2.0 183 Session Progress"}, 0},
      {{"SIP/2.0 100 Trying", "SIP/2.0 180 Ringing", "SIP/2.0 180 Ringing"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provisional[0]);
    sink_.Clear();
    std::string invite;
    SIPTransactionHolder call = Place(&invite);
    ASSERT_FALSE(invite.empty());
    for (const char* line : c.provisional) ASSERT_TRUE(Send(Answer(invite, line)));
    // The listener takes the answers in order: the 200's event comes last.
    ASSERT_TRUE(Send(Answer(invite, "SIP/2.0 200 OK", PeerSDP(media_.port(), "sendrecv"))));
    ASSERT_FALSE(Receive("ACK ", "1 ACK").empty());
    ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnAcceptSIPInvite")) << sink_.All();
    EXPECT_EQ(c.rings, sink_.Count("VYNOnSIPInviteRinging")) << sink_.All();
    HangUp(call);
  }
}

// The page's answer to its outgoing call's event decides: only its
// continue lets the INVITE go; a cancel, an ignore (a page without the
// event answers so) stops the call before anything is sent.
TEST_F(SIPCallFlowTest, OutgoingCallGoesOnlyWhenThePageContinues) {
  for (LONG answer : {kSIPActionCancel, kSIPActionIgnore}) {
    SCOPED_TRACE(answer);
    sink_.AnswerWith("VYNOnSIPInvite", answer);
    const int listed = SIPTransactionListCount();
    EXPECT_FALSE(SIPPlaceCall(account_, PeerURI().c_str()).IsSet());
    EXPECT_EQ(listed, SIPTransactionListCount()) << "the record left the transaction list";
    EXPECT_EQ("", peer_.Receive(200)) << "no INVITE";
  }
  sink_.AnswerWith("VYNOnSIPInvite", kSIPActionContinue);
  std::string invite;
  SIPTransactionHolder call = Place(&invite);
  ASSERT_FALSE(invite.empty());
  ASSERT_TRUE(Send(Answer(invite, "SIP/2.0 486 Busy Here")));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteRefused")) << sink_.All();
}

// A 200 whose SDP names no codec of this side is ACKed; the page hears 488
// and no accepted call, and decides whether to hang up.
TEST_F(SIPCallFlowTest, AnswerWithoutACommonCodecIsAckedThenA488Only) {
  std::string invite;
  SIPTransactionHolder call = Place(&invite);
  ASSERT_FALSE(invite.empty());
  ASSERT_TRUE(Send(Answer(invite, "SIP/2.0 200 OK", PeerSDP(media_.port(), "sendrecv", "99", "a=rtpmap:99 FOO/8000\r\n"))));
  ASSERT_FALSE(Receive("ACK ", "1 ACK").empty());
  ASSERT_TRUE(WaitForEvent(&sink_, "error 488")) << sink_.All();
  EXPECT_EQ(0, sink_.Count("VYNOnAcceptSIPInvite")) << sink_.All();
  EXPECT_EQ(-1, call->mediaChannel) << "no media";
  HangUp(call);
}

// A call of the peer that replaces one of this side's calls: the page's
// event names the call it replaces.
TEST_F(SIPCallFlowTest, ReplacingCallNamesTheCallItReplaces) {
  Dialog d;
  PlaceAnswered(&d);
  const SIPMessageFields& f = d.call->fields;
  sink_.Keep("VYNOnReplaceSIPInvite");
  const int calls = sink_.Count("VYNOnSIPInvite");
  std::string replaces = "Replaces: " + std::string(f.callID) + ";to-tag=" + f.from.tag.c_str() + ";from-tag=peer1\r\n";
  ASSERT_TRUE(Send(PeerInvite("replacing", replaces)));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnReplaceSIPInvite")) << sink_.All();
  EXPECT_EQ(calls, sink_.Count("VYNOnSIPInvite")) << "a replacing call has its own event";
  EXPECT_EQ(d.call.Get(), sink_.OtherOf("VYNOnReplaceSIPInvite").Get());
  SIPTransactionHolder replacing = sink_.RecordOf("VYNOnReplaceSIPInvite");
  ASSERT_EQ(1, SIPRefuseCall(replacing, 486));
  std::string busy = Receive("SIP/2.0 486 ", "1 INVITE");
  ASSERT_FALSE(busy.empty());
  ASSERT_TRUE(Send(PeerAck(busy)));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteRefused")) << sink_.All();
  EXPECT_TRUE(SIPIsCallEstablished(d.call)) << "the refused replacement leaves the call";
  replacing.Release();
  sink_.Clear();
  HangUp(d.call);
}

// A call's dialog keeps the method of the request that made it, whichever
// side placed the call; the peer's call also its CSeq as the remote one.
TEST_F(SIPCallFlowTest, CallDialogKeepsTheMethodThatMadeIt) {
  for (bool outgoing : {true, false}) {
    SCOPED_TRACE(outgoing ? "this side called" : "the peer called");
    Dialog d;
    if (outgoing) {
      PlaceAnswered(&d);
    } else {
      AnsweredIncoming(&d);
    }
    SIPServerTransaction dialog;
    ASSERT_TRUE(SIPCopyCallDialog(d.call, &dialog));
    EXPECT_STREQ("INVITE", dialog.method.c_str());
    EXPECT_STREQ(outgoing ? "" : "INVITE", dialog.remoteCSeqMethod.c_str());
    EXPECT_EQ(outgoing ? 0 : 1, dialog.remoteCSeq);
    HangUp(d.call);
  }
  SIPServerTransaction none;
  EXPECT_FALSE(SIPCopyCallDialog(SIPNewTransaction(account_), &none)) << "a record that calls no one";
}

// Whichever side placed the call, the page hears of the peer's hold with
// role 1 and of its own with role 2.
TEST_F(SIPCallFlowTest, HoldChangesOfThePeerAreRole1AndOfThisSideRole2) {
  for (bool outgoing : {true, false}) {
    SCOPED_TRACE(outgoing ? "this side called" : "the peer called");
    sink_.Clear();
    Dialog d;
    if (outgoing) {
      PlaceAnswered(&d);
    } else {
      AnsweredIncoming(&d);
    }
    ASSERT_TRUE(Send(InDialog(d, "INVITE", 2, "", "application/sdp", PeerSDP(media_.port(), "sendonly"))));
    std::string ok = Receive("SIP/2.0 200 ", "2 INVITE");
    ASSERT_FALSE(ok.empty());
    EXPECT_NE(std::string::npos, ok.find("a=recvonly")) << ok;
    ASSERT_TRUE(Send(PeerAck(ok)));
    ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPHoldChange")) << sink_.All();
    EXPECT_EQ(1, d.call->remoteHold);
    ASSERT_EQ(1, SIPHoldCall(d.call, true));
    std::string reinvite = Receive("INVITE ");
    ASSERT_FALSE(reinvite.empty());
    ASSERT_TRUE(Send(Answer(reinvite, "SIP/2.0 200 OK", PeerSDP(media_.port(), "inactive"))));
    ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPHoldChange", 2)) << sink_.All();
    EXPECT_EQ(1, d.call->localHold);
    EXPECT_EQ("VYNOnSIPHoldChange 1; VYNOnSIPHoldChange 2; ", sink_.WithRoles({"VYNOnSIPHoldChange"}));
    HangUp(d.call);
  }
}

// The peer's requests in the call are taken in CSeq order: a BYE, REFER
// or NOTIFY older than the dialog's last request is answered 500 "Server
// Internal Error" and changes nothing; the call goes on.
TEST_F(SIPCallFlowTest, RequestsOlderThanTheDialogsLastAreRefused500) {
  const struct {
    const char* method;
    std::string extra, contentType, body;
  } cases[] = {
      {"BYE", "", "", ""},
      {"REFER", "Refer-To: <sip:carol@127.0.0.1:5999>\r\n", "", ""},
      {"NOTIFY", "Event: refer\r\nSubscription-State: active;expires=60\r\n", "message/sipfrag;version=2.0",
       "SIP/2.0 200 OK\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    sink_.Clear();
    Dialog d;
    PlaceAnswered(&d);
    if (strcmp(c.method, "NOTIFY") == 0) {
      // NOTIFYs tell of a transfer this side asked for.
      ASSERT_EQ(1, SIPTransferCall(d.call, "sip:carol@127.0.0.1:5999"));
      std::string refer = Receive("REFER ");
      ASSERT_FALSE(refer.empty());
      ASSERT_TRUE(Send(Answer(refer, "SIP/2.0 202 Accepted")));
    }
    // The dialog's last request of the peer.
    ASSERT_TRUE(Send(InDialog(d, "UPDATE", 5)));
    ASSERT_FALSE(Receive("SIP/2.0 200 ", "5 UPDATE").empty());
    ASSERT_TRUE(Send(InDialog(d, c.method, 4, c.extra, c.contentType, c.body)));
    std::string answer = Receive("SIP/2.0 ", std::string("4 ") + c.method);
    EXPECT_EQ("SIP/2.0 500 Server Internal Error", StartLineOf(answer));
    EXPECT_EQ("", peer_.Receive(300)) << "nothing else (no INVITE of a transfer, no end)";
    EXPECT_TRUE(SIPIsCallEstablished(d.call));
    EXPECT_EQ(0, sink_.Count("VYNOnSIPInviteFinalized")) << sink_.All();
    EXPECT_EQ(0, sink_.Count("VYNOnSIPTransferFinalized")) << sink_.All();
    HangUp(d.call);
  }
}

// The Reason of the peer's BYE or CANCEL is the ended call's.
TEST_F(SIPCallFlowTest, TheReasonOfTheRequestThatEndsTheCallIsTheCalls) {
  const std::string reason = "Reason: Q.850;cause=16;text=\"Normal call clearing\"\r\n";
  {
    SCOPED_TRACE("BYE");
    Dialog d;
    PlaceAnswered(&d);
    ASSERT_TRUE(Send(InDialog(d, "BYE", 3, reason)));
    ASSERT_EQ("SIP/2.0 200 OK", StartLineOf(Receive("SIP/2.0 ", "3 BYE")));
    ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteFinalized")) << sink_.All();
    EXPECT_STREQ("Q.850", d.call->fields.reasonProtocol);
    EXPECT_EQ(16, d.call->fields.reasonCause);
    EXPECT_STREQ("Normal call clearing", d.call->fields.reasonText);
  }
  {
    SCOPED_TRACE("CANCEL");
    std::string invite = PeerInvite("cancelled");
    SIPTransactionHolder call = Ringing(invite);
    ASSERT_TRUE(call.IsSet()) << sink_.All();
    std::string cancel = invite.substr(0, invite.find("CSeq: 1 INVITE")) + "CSeq: 1 CANCEL\r\n" + reason +
                         "Max-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
    cancel.replace(0, 6, "CANCEL");
    ASSERT_TRUE(Send(cancel));
    ASSERT_FALSE(Receive("SIP/2.0 200 ", "1 CANCEL").empty());
    std::string terminated = Receive("SIP/2.0 487 ", "1 INVITE");
    ASSERT_FALSE(terminated.empty());
    ASSERT_TRUE(Send(PeerAck(terminated)));
    ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteCancelled")) << sink_.All();
    EXPECT_STREQ("Q.850", call->fields.reasonProtocol);
    EXPECT_EQ(16, call->fields.reasonCause);
    EXPECT_STREQ("Normal call clearing", call->fields.reasonText);
    sink_.Clear();
  }
}

// A hold asked for while the call's INVITE waits for its answer (the call
// rings at the peer): the hold timer tries again every 500 ms, and the
// hold's re-INVITE goes out once the call is answered.
TEST_F(SIPCallFlowTest, HoldBeforeTheAnswerGoesOutOnceTheCallIsAnswered) {
  ProcessLogCapture log("sip-hold-before-answer");
  ASSERT_TRUE(log.opened());
  std::string invite;
  SIPTransactionHolder call = Place(&invite);
  ASSERT_FALSE(invite.empty());
  ASSERT_TRUE(Send(Answer(invite, "SIP/2.0 180 Ringing")));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteRinging")) << sink_.All();
  EXPECT_EQ(0, SIPRequestHold(call, true)) << "put off to the hold timer";
  EXPECT_EQ(0, call->localHold);
  ASSERT_TRUE(Send(Answer(invite, "SIP/2.0 200 OK", PeerSDP(media_.port(), "sendrecv"))));
  std::vector<std::string> next = HeaderLines(Receive(""), "CSeq");
  ASSERT_FALSE(next.empty());
  EXPECT_EQ("1 ACK", next[0]) << "the answer's ACK goes before the hold";
  std::string reinvite = Receive("INVITE ", "2 INVITE");
  ASSERT_FALSE(reinvite.empty()) << sink_.All();
  EXPECT_NE(std::string::npos, reinvite.find("a=sendonly")) << reinvite;
  ASSERT_TRUE(Send(Answer(reinvite, "SIP/2.0 200 OK", PeerSDP(media_.port(), "recvonly"))));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPHoldChange")) << sink_.All();
  EXPECT_EQ("VYNOnSIPHoldChange 2; ", sink_.WithRoles({"VYNOnSIPHoldChange"}));
  EXPECT_EQ(1, call->localHold);
  HangUp(call);
  std::string text = log.Text();
  EXPECT_NE(std::string::npos, text.find("SIPPutOnHold: [LEAVE] [CREATED TIMER to ENABLE]")) << text;
}

// Without a dialog (a record that calls no one, a call the peer has not
// answered in any way) a hold is this side's only: applied at once, with
// no message and no event.
TEST_F(SIPCallFlowTest, HoldWithoutADialogIsLocalAndSilent) {
  SIPTransactionHolder idle = SIPNewTransaction(account_);
  std::string invite;
  SIPTransactionHolder call = Place(&invite);
  ASSERT_FALSE(invite.empty());
  for (const SIPTransactionHolder& record : {idle, call}) {
    EXPECT_EQ(1, SIPRequestHold(record, true));
    EXPECT_EQ(1, record->localHold);
    EXPECT_EQ(1, SIPRequestHold(record, true)) << "nothing more to do";
    EXPECT_EQ(1, SIPRequestHold(record, false));
    EXPECT_EQ(0, record->localHold);
  }
  // The hold timer, had one been armed, would have fired meanwhile.
  EXPECT_EQ("", Receive("INVITE ", "2 INVITE", 1500)) << "no re-INVITE";
  EXPECT_EQ(0, sink_.Count("VYNOnSIPHoldChange")) << sink_.All();
  ASSERT_TRUE(Send(Answer(invite, "SIP/2.0 486 Busy Here")));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteRefused")) << sink_.All();
  EXPECT_EQ(0, SIPRequestHold(call, true)) << "an ended call is held no more";
  EXPECT_EQ(0, call->localHold);
}

// The profile's Options bit 0 holds on this side only: with or without a
// dialog, and while the dialog's INVITE still waits for its answer, the
// hold is applied at once with no message and no hold timer, and the page
// hears of each change (this side's: role 2, posted to it).
TEST_F(SIPCallFlowTest, HoldOnThisSideOnlyIsToldWithOrWithoutADialog) {
  ProcessLogCapture log("sip-hold-here-only");
  ASSERT_TRUE(log.opened());
  account_->profile.options = kSIPOptionLocalHold;
  SIPTransactionHolder idle = SIPNewTransaction(account_);
  std::string invite;
  SIPTransactionHolder call = Place(&invite);
  ASSERT_FALSE(invite.empty());
  auto holdAndResume = [&](const SIPTransactionHolder& record, int told) {
    EXPECT_EQ(1, SIPRequestHold(record, true));
    EXPECT_EQ(1, record->localHold);
    EXPECT_EQ(1, SIPRequestHold(record, true)) << "nothing more to do";
    EXPECT_EQ(told + 1, sink_.Count("VYNOnSIPHoldChange")) << sink_.All();
    EXPECT_EQ(1, SIPRequestHold(record, false));
    EXPECT_EQ(0, record->localHold);
    EXPECT_EQ(told + 2, sink_.Count("VYNOnSIPHoldChange")) << sink_.All();
  };
  holdAndResume(idle, 0);
  holdAndResume(call, 2);
  // The peer rings: the call has an early dialog whose INVITE is pending.
  ASSERT_TRUE(Send(Answer(invite, "SIP/2.0 180 Ringing")));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteRinging")) << sink_.All();
  holdAndResume(call, 4);
  EXPECT_EQ("", Receive("INVITE ", "2 INVITE", 1500)) << "no re-INVITE";
  std::string sixChanges;
  for (int i = 0; i < 6; ++i) sixChanges += "VYNOnSIPHoldChange 2; ";
  EXPECT_EQ(sixChanges, sink_.WithRoles({"VYNOnSIPHoldChange"}));
  EXPECT_EQ(kSIPEventPosted, sink_.FlagsOf("VYNOnSIPHoldChange"));
  EXPECT_EQ(std::string::npos, log.Text().find("SIPPutOnHold: [LEAVE] [CREATED TIMER")) << log.Text();
  ASSERT_TRUE(Send(Answer(invite, "SIP/2.0 486 Busy Here")));
  ASSERT_TRUE(WaitForEvent(&sink_, "VYNOnSIPInviteRefused")) << sink_.All();
}

}  // namespace sip_call_flow_test
