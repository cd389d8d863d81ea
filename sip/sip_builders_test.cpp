/*
 * Runs the builders on records based on a test account and checks the result twice: as header
 * lines in the outgoing text, and as fields after that text is parsed again the way a peer would.
 * NewCall supplies a client record addressed to alice, while answers start from a received INVITE
 * parsed into a new record. The kind is set before each build because the expected headers depend
 * on it. Several tests reuse one record for successive messages, so the order of their steps is
 * part of what they check.
 */
#include "sip/sip_builders.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sip/sip_header_parsers.h"
#include "sip/sip_header_writers.h"
#include "sip/sip_sdp.h"
#include "sip/sip_send.h"
#include "sip/sip_test_util.h"

namespace {

// The methods this side takes, as an Allow header names them (UPDATE is
// not offered, though one received in a call is answered).
const std::string kAllowed = "INVITE, ACK, OPTIONS, CANCEL, BYE, INFO, SUBSCRIBE, NOTIFY, REFER";

// The framework makes a new fixture for each test, so a test may change account_ without affecting
// the next. The expected values below rest on this account being Bob, user bob, at biloxi.com.
class SIPBuildersTest : public ::testing::Test {
 protected:
  void SetUp() override { account_ = MakeAccount(); }

  // A call record based on the account, addressed to alice.
  SIPTransactionHolder NewCall(int32_t kind) {
    // Based on the account, so that the builders find its profile through SIPGetProfile.
    SIPTransactionHolder call = SIPNewTransaction(account_);
    call->kind = kind;
    SIPParseNameAddr(&call->fields.to.uri, "\"Alice\" <sip:alice@atlanta.com>");
    // Outside a dialog the builder sends the number as it stands, so a request from this record
    // goes out with CSeq 1 unless the test changes it.
    call->fields.cseqNumber = 1;
    return call;
  }

  // The record's outgoing message parsed as a peer would receive it.
  static SIPTransactionHolder Received(const SIPTransactionHolder& record) {
    // Parsed with an empty holder rather than the record that was built, so a field the text lacks
    // cannot be covered up by what the builder's record still holds.
    SIPParseError error = kSIPParseOK;
    SIPTransactionHolder parsed =
        ParseInto(record->outgoingMessage.Text(), SIPTransactionHolder(), &error);
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value; callers
    // assert on the returned holder instead.
    EXPECT_EQ(kSIPParseOK, error) << record->outgoingMessage.Text();
    return parsed;
  }

  SIPTransactionHolder account_;
};

// One request and what its text should show. A null type or body means none is given; the three
// flags say whether the Contact, Expires and Allow headers must be present.
struct RequestCase {
  const char* method;
  int32_t kind;
  const char* type;
  const char* body;
  const char* requestURI;
  bool contact;
  bool expires;
  bool allow;
};

// Sends one request of each listed method through the same checks. REGISTER and SUBSCRIBE are
// addressed to the account's domain, the others to alice, the To URI.
TEST_F(SIPBuildersTest, RequestsRoundTrip) {
  // The INVITE's body holds a tab on purpose, to show that tabs are taken out before sending.
  // MESSAGE runs with kind 0 and expects none of the three optional headers.
  const RequestCase cases[] = {
      {"REGISTER", kSIPKindRegisterClient, nullptr, nullptr, "sip:biloxi.com", true, true, false},
      {"INVITE", kSIPKindInviteClient, "application/sdp", "v=0\r\n\to=- 1 1 IN IP4 1.2.3.4\r\n",
       "sip:alice@atlanta.com", true, false, true},
      {"OPTIONS", kSIPKindOptionsClient, nullptr, nullptr, "sip:alice@atlanta.com", true, false,
       true},
      {"SUBSCRIBE", kSIPKindSubscribeClient, nullptr, nullptr, "sip:biloxi.com", true, true, false},
      {"NOTIFY", kSIPKindNotifyClient, "message/sipfrag", "SIP/2.0 200 OK",
       "sip:alice@atlanta.com", true, false, false},
      {"REFER", kSIPKindReferClient, nullptr, nullptr, "sip:alice@atlanta.com", true, false, false},
      {"MESSAGE", 0, "text/plain", "hi", "sip:alice@atlanta.com", false, false, false},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.method);
    SIPTransactionHolder call = NewCall(c.kind);
    // Set for each case, although just REGISTER and SUBSCRIBE expect an Expires line: this shows
    // that the kind, not a filled field, decides whether the header is written.
    call->fields.expires.Assign("600");
    call->fields.eventPackage.Assign("presence");
    ASSERT_TRUE(SIPPrepareRequestBuffer(c.method, c.type, c.body, call).IsSet());
    std::string sent = call->outgoingMessage.Text();
    EXPECT_EQ(std::string(c.method) + " " + c.requestURI + " SIP/2.0", StartLineOf(sent));
    EXPECT_EQ(c.contact, !HeaderLines(sent, "Contact").empty());
    EXPECT_EQ(c.expires, !HeaderLines(sent, "Expires").empty());
    // Comparing whole lists checks presence, absence, count and text at once; an empty list stands
    // for no Allow line.
    EXPECT_EQ(c.allow ? std::vector<std::string>{kAllowed} : std::vector<std::string>{}, HeaderLines(sent, "Allow"));
    EXPECT_EQ(1u, HeaderLines(sent, "User-Agent").size());
    ASSERT_EQ(1u, HeaderLines(sent, "Max-Forwards").size());
    EXPECT_EQ("70", HeaderLines(sent, "Max-Forwards")[0]);
    EXPECT_EQ(std::string::npos, sent.find('\t'));

    // The builder's record holds what it sends ...
    EXPECT_EQ(kSIPRoleRequest, call->role);
    // The builder sets cseqMethod itself but not method, so this value shows that the text was
    // parsed back into the same record.
    EXPECT_STREQ(c.method, call->fields.method);
    EXPECT_STREQ(c.method, call->fields.cseqMethod);
    // ... and a peer reads the same fields.
    SIPTransactionHolder peer = Received(call);
    ASSERT_TRUE(peer.IsSet());
    EXPECT_STREQ(c.method, peer->fields.method);
    // The Request-URI is compared in its formatted form, as the peer holds it parsed into parts.
    EXPECT_EQ(c.requestURI, SIPFormatURI(&peer->fields.requestURI, 0));
    EXPECT_STREQ(call->fields.callID, peer->fields.callID);
    EXPECT_EQ(call->fields.cseqNumber, peer->fields.cseqNumber);
    EXPECT_STREQ(call->fields.from.tag, peer->fields.from.tag);
    EXPECT_STREQ("Bob", peer->fields.from.uri.displayName);
    EXPECT_STREQ("bob", peer->fields.from.uri.user);
    EXPECT_STREQ("biloxi.com", peer->fields.from.uri.host);
    EXPECT_STREQ(call->fields.vias[0].branch, peer->fields.vias[0].branch);
    // The text is checked as built, with the placeholders for the listener's address still in the
    // Via.
    EXPECT_STREQ("%listener_ip%:%listener_port%", peer->fields.vias[0].sentBy);
    std::string body = c.body ? c.body : "";
    // The expected body is the given one without tabs. The INVITE's 30 bytes become 29, and
    // Content-Length must give that second number.
    body.erase(std::remove(body.begin(), body.end(), '\t'), body.end());
    EXPECT_EQ(body, peer->body.Text());
    EXPECT_EQ(std::to_string(body.size()), peer->fields.contentLength);
    if (c.type) {
      EXPECT_STREQ(c.type, peer->fields.contentType);
    }
  }
}

// The same record first registers and then, once it is marked finalized, unregisters.
TEST_F(SIPBuildersTest, RegisterAndUnregister) {
  SIPTransactionHolder call = NewCall(kSIPKindRegisterClient);
  // The To host is moved away from the account's domain to show that a REGISTER takes its
  // Request-URI from the profile.
  call->fields.to.uri.host.Assign("elsewhere.example.com");
  ASSERT_TRUE(SIPPrepareRequestBuffer("REGISTER", nullptr, nullptr, call).IsSet());
  std::string sent = call->outgoingMessage.Text();
  EXPECT_EQ("REGISTER sip:biloxi.com SIP/2.0", StartLineOf(sent));
  ASSERT_EQ(1u, HeaderLines(sent, "Expires").size());
  // The test sets no expiry, so this is the value written by default.
  EXPECT_EQ("3600", HeaderLines(sent, "Expires")[0]);
  EXPECT_EQ("\"Bob\"<sip:bob@%contact_ip%:%contact_port%>", HeaderLines(sent, "Contact")[0]);
  const std::string end = "\r\nContent-Length: 0\r\n\r\n";
  // Guards the substr below: with a shorter text the unsigned subtraction would wrap around.
  ASSERT_GT(sent.size(), end.size());
  EXPECT_EQ(end, sent.substr(sent.size() - end.size()))
      << "a message without body ends with Content-Length 0 and an empty line";

  // This end code turns the next REGISTER into a removal: the Expires header goes away and the
  // Contact carries expires=0 instead.
  call->endCode = kSIPEndFinalized;
  ASSERT_TRUE(SIPPrepareRequestBuffer("REGISTER", nullptr, nullptr, call).IsSet());
  sent = call->outgoingMessage.Text();
  EXPECT_TRUE(HeaderLines(sent, "Expires").empty());
  EXPECT_EQ("\"Bob\"<sip:bob@%contact_ip%:%contact_port%>;expires=0",
            HeaderLines(sent, "Contact")[0]);
}

// An empty branch does not drop the Via line; it goes out with "branch=" and nothing after it.
TEST_F(SIPBuildersTest, RequestWithoutBranchStillGetsVia) {
  SIPTransactionHolder call = NewCall(kSIPKindOptionsClient);
  SIPCopyField(call->fields.vias.Slot(0).branch, "");
  ASSERT_TRUE(SIPPrepareRequestBuffer("OPTIONS", nullptr, nullptr, call).IsSet());
  EXPECT_EQ("SIP/2.0/UDP %listener_ip%:%listener_port%;branch=;rport",
            HeaderLines(call->outgoingMessage.Text(), "Via")[0]);
}

// Covers both routing styles with the same two proxies and the same target; whether the first
// route has "lr" makes the difference.
TEST_F(SIPBuildersTest, LooseAndStrictRouting) {
  SIPTransactionHolder call = NewCall(kSIPKindInviteClient);
  SIPRouteList& routes = call->fields.routes;
  // A slot counts as a route by its filled flag, so the flag is needed as well as the URI.
  routes.Slot(0).filled = routes.Slot(1).filled = 1;
  SIPParseNameAddr(&routes.Slot(0).uri, "<sip:p1.example.com;lr>");
  SIPParseNameAddr(&routes.Slot(1).uri, "<sip:p2.example.com;lr>");
  ASSERT_TRUE(SIPPrepareRequestBuffer("INVITE", nullptr, nullptr, call).IsSet());
  std::string sent = call->outgoingMessage.Text();
  // Loose routing: p1 has "lr", so the request still names alice and both proxies appear as Route
  // lines in their order.
  EXPECT_EQ("INVITE sip:alice@atlanta.com SIP/2.0", StartLineOf(sent));
  std::vector<std::string> lines = HeaderLines(sent, "Route");
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("<sip:p1.example.com;lr>", lines[0]);
  EXPECT_EQ("<sip:p2.example.com;lr>", lines[1]);

  // Strict routing: p1 has no "lr" and becomes the Request-URI, p2 stays as the first Route line,
  // and alice is added behind it so that the real target is not lost. There are still two lines,
  // but not the same two.
  SIPTransactionHolder strict = NewCall(kSIPKindInviteClient);
  strict->fields.routes.Slot(0).filled = strict->fields.routes.Slot(1).filled = 1;
  SIPParseNameAddr(&strict->fields.routes.Slot(0).uri, "<sip:p1.example.com>");
  SIPParseNameAddr(&strict->fields.routes.Slot(1).uri, "<sip:p2.example.com;lr>");
  ASSERT_TRUE(SIPPrepareRequestBuffer("INVITE", nullptr, nullptr, strict).IsSet());
  sent = strict->outgoingMessage.Text();
  EXPECT_EQ("INVITE sip:p1.example.com SIP/2.0", StartLineOf(sent));
  lines = HeaderLines(sent, "Route");
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("<sip:p2.example.com;lr>", lines[0]);
  EXPECT_EQ("\"Alice\"<sip:alice@atlanta.com>", lines[1]);
}

// Sending keeps what later messages are built from: the request of a
// client transaction (its key; an INVITE's whole as well) and, of every
// message sent, a copy of it as the last sent (the ACK's source).
TEST_F(SIPBuildersTest, SendingKeepsTheRequestAndTheLastMessageSent) {
  uint32_t address = 0;
  int port = 0;
  SIPTransactionHolder call = NewCall(kSIPKindInviteClient);
  // The URI gives a numeric address and a port, and the port must come back from
  // SIPGetDestination.
  SIPParseNameAddr(&call->fields.to.uri, "<sip:alice@127.0.0.1:5070>");
  ASSERT_TRUE(SIPPrepareRequestBuffer("INVITE", "application/sdp", "v=0", call).IsSet());
  // What is kept for later messages is expected right after this call, so the checks on lastSent
  // and requestKey must follow it and not the build.
  ASSERT_EQ(1, SIPGetDestination(call, &address, &port));
  EXPECT_EQ(5070, port);
  ASSERT_TRUE(call->lastSent.IsSet());
  EXPECT_STREQ("INVITE", call->lastSent->fields.method);
  ASSERT_TRUE(call->requestKey.IsSet());
  EXPECT_EQ("INVITE", call->requestKey->method);
  // The key must carry the branch that went out in the Via, since responses are matched to their
  // request by it.
  EXPECT_EQ(call->fields.vias[0].branch, call->requestKey->viaBranch);
  EXPECT_TRUE(call->requestSnapshot.IsSet());
  // Remembers which object holds the INVITE's copy; after the BYE, lastSent must point to a
  // different one.
  const SIPTransaction* invite = call->lastSent.Get();
  // The record now serves another transaction, so its kind changes before the BYE is built.
  call->kind = kSIPKindByeClient;
  ASSERT_TRUE(SIPPrepareRequestBuffer("BYE", nullptr, nullptr, call).IsSet());
  ASSERT_EQ(1, SIPGetDestination(call, &address, &port));
  ASSERT_TRUE(call->lastSent.IsSet());
  EXPECT_NE(invite, call->lastSent.Get());
  EXPECT_STREQ("BYE", call->lastSent->fields.method);

  SIPTransactionHolder options = NewCall(kSIPKindOptionsClient);
  SIPParseNameAddr(&options->fields.to.uri, "<sip:alice@127.0.0.1:5070>");
  ASSERT_TRUE(SIPPrepareRequestBuffer("OPTIONS", nullptr, nullptr, options).IsSet());
  ASSERT_EQ(1, SIPGetDestination(options, &address, &port));
  ASSERT_TRUE(options->lastSent.IsSet());
  EXPECT_STREQ("OPTIONS", options->lastSent->fields.method);
  // A copy of its own: the record's next message does not change it.
  EXPECT_NE(options.Get(), options->lastSent.Get());
  ASSERT_TRUE(options->requestKey.IsSet());
  EXPECT_EQ("OPTIONS", options->requestKey->method);
  EXPECT_FALSE(options->requestSnapshot.IsSet());
}

// The destination cache: host keys compare without regard to case; a
// record's own entry comes first, then its account's (where the account
// keeps its domain under the address of its proxy); a new entry for a host
// replaces the old one.
TEST_F(SIPBuildersTest, DestinationsComeFromTheRecordThenItsAccount) {
  uint32_t address = 0;
  int port = 0;
  // Builds an OPTIONS to the same host each time and looks up its address. The address is reset to
  // 0 first, so that a failed lookup cannot pass with the result of the one before.
  auto destinationOf = [&](const SIPTransactionHolder& call) {
    SIPParseNameAddr(&call->fields.to.uri, "<sip:alice@voice.example>");
    EXPECT_TRUE(SIPPrepareRequestBuffer("OPTIONS", nullptr, nullptr, call).IsSet());
    address = 0;
    EXPECT_EQ(1, SIPGetDestination(call, &address, &port));
    return address;
  };
  // Stored in mixed case while the request names the host in lower case, so a match shows that
  // case is ignored.
  SIPStoreDestination(account_.Get(), "Voice.EXAMPLE", inet_addr("127.0.0.9"));
  SIPTransactionHolder call = NewCall(kSIPKindOptionsClient);
  EXPECT_EQ(inet_addr("127.0.0.9"), destinationOf(call));
  // The URI names no port, so the SIP default is expected.
  EXPECT_EQ(5060, port);
  // The record now has its own entry, which must win over the account's 127.0.0.9.
  SIPStoreDestination(call.Get(), "voice.example", inet_addr("127.0.0.8"));
  EXPECT_EQ(inet_addr("127.0.0.8"), destinationOf(call));
  SIPStoreDestination(account_.Get(), "VOICE.example", inet_addr("127.0.0.10"));
  EXPECT_EQ(inet_addr("127.0.0.8"), destinationOf(call));
  EXPECT_EQ(inet_addr("127.0.0.10"), destinationOf(NewCall(kSIPKindOptionsClient)));
}

// Follows one call from the INVITE through a CANCEL and a 486 to the ACK. The CANCEL and the ACK
// must both repeat the INVITE's branch and number, or the peer could not match them to it.
TEST_F(SIPBuildersTest, CancelAndAckOfAFailedInvite) {
  SIPTransactionHolder call = NewCall(kSIPKindInviteClient);
  call->fields.cseqNumber = 7;
  ASSERT_TRUE(SIPPrepareRequestBuffer("INVITE", "application/sdp", "v=0", call).IsSet());
  // Copied out now because the later builds and the parse of the 486 write into the same record.
  std::string branch = call->fields.vias[0].branch.c_str();
  std::string callID = call->fields.callID.str();
  std::string fromTag = call->fields.from.tag.str();
  const std::string invite = call->outgoingMessage.Text();
  // Nothing is sent in this test, so the copy that sending would leave is made by hand; without it
  // the ACK would be refused.
  call->lastSent = SIPSnapshotMessage(call.Get());

  // The CANCEL goes out as its own client transaction.
  call->kind = kSIPKindCancelClient;
  ASSERT_TRUE(SIPPrepareRequestBuffer("CANCEL", nullptr, nullptr, call).IsSet());
  SIPTransactionHolder cancel = Received(call);
  ASSERT_TRUE(cancel.IsSet());
  EXPECT_STREQ("CANCEL", cancel->fields.method);
  // This is the Request-URI the INVITE build left in the record.
  EXPECT_EQ("sip:alice@atlanta.com", SIPFormatURI(&cancel->fields.requestURI, 0));
  EXPECT_EQ(branch, cancel->fields.vias[0].branch);
  EXPECT_EQ(7, cancel->fields.cseqNumber);
  EXPECT_STREQ("CANCEL", cancel->fields.cseqMethod);
  // The CANCEL kind writes no Contact, although the INVITE from the same record may.
  EXPECT_TRUE(HeaderLines(call->outgoingMessage.Text(), "Contact").empty());

  // The 486 arrives with the callee's To tag; the ACK repeats the INVITE.
  call->kind = kSIPKindInviteClient;
  // Parsed into the call's own record, which is how the callee's To tag gets to where the ACK
  // builder reads it.
  ASSERT_TRUE(ParseInto(WithMandatoryHeaders("SIP/2.0 486 Busy Here\r\nVia: SIP/2.0/UDP h;branch=" + branch +
                                                 "\r\nTo: <sip:alice@atlanta.com>;tag=callee1\r\nCSeq: 7 INVITE\r\n\r\n",
                                             invite),
                        call)
                  .IsSet());
  // A number the INVITE never had. The ACK must still go out with 7, which proves that the number
  // comes from the last message sent and not from the record.
  call->fields.cseqNumber = 99;
  ASSERT_TRUE(SIPPrepareRequestBuffer("ACK", nullptr, nullptr, call).IsSet());
  SIPTransactionHolder ack = Received(call);
  ASSERT_TRUE(ack.IsSet());
  EXPECT_STREQ("ACK", ack->fields.method);
  EXPECT_EQ(branch, ack->fields.vias[0].branch);
  EXPECT_EQ(callID, ack->fields.callID);
  EXPECT_EQ(fromTag, ack->fields.from.tag);
  EXPECT_EQ(7, ack->fields.cseqNumber);
  EXPECT_STREQ("ACK", ack->fields.cseqMethod);
  // The INVITE had no To tag, so this one can just have come from the record after the 486.
  EXPECT_STREQ("callee1", ack->fields.to.tag);
}

// The record has no last message sent. The builder must return before it stores anything, so the
// earlier outgoing text survives.
TEST_F(SIPBuildersTest, AckWithoutSentRequestIsRefused) {
  SIPTransactionHolder call = NewCall(kSIPKindInviteClient);
  call->outgoingMessage.Assign("previous");
  EXPECT_FALSE(SIPPrepareRequestBuffer("ACK", nullptr, nullptr, call).IsSet());
  EXPECT_STREQ("previous", call->outgoingMessage.Text());
}

// The test sets just Refer-To. Referred-By is filled by the builder from the account's user and
// domain, and the Replaces header inside the Refer-To URI must go out with it.
TEST_F(SIPBuildersTest, ReferNamesTheAccount) {
  SIPTransactionHolder call = NewCall(kSIPKindReferClient);
  SIPParseNameAddr(&call->fields.refer.Mut().referTo, "<sip:carol@chicago.com?Replaces=abc>");
  ASSERT_TRUE(SIPPrepareRequestBuffer("REFER", nullptr, nullptr, call).IsSet());
  std::string sent = call->outgoingMessage.Text();
  EXPECT_EQ("<sip:bob@biloxi.com>", HeaderLines(sent, "Referred-By")[0]);
  EXPECT_EQ("<sip:carol@chicago.com?Replaces=abc>", HeaderLines(sent, "Refer-To")[0]);
}

// The URIs of Refer-To and Referred-By go out in angle brackets: a peer
// reads their own parameters and headers as the URI's, not as parameters
// of the header (which follow the ">").
TEST_F(SIPBuildersTest, ReferURIsKeepTheirParametersAndHeaders) {
  const struct {
    const char* referTo;     // as the page or a received REFER gave them
    const char* referredBy;
  } cases[] = {
      {"<sip:carol@chicago.com;transport=tcp>", "<sip:bob@biloxi.com;transport=tcp>"},
      {"<sip:carol@chicago.com;user=phone?Replaces=abc>;method=INVITE", "<sip:bob@biloxi.com;lr>;cid=7"},
      {"<sip:carol@chicago.com>", "<sip:bob@biloxi.com>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.referTo);
    SIPTransactionHolder refer = NewCall(kSIPKindReferClient);
    const std::string given = std::string("Refer-To: ") + c.referTo + "\r\nReferred-By: " + c.referredBy + "\r\n";
    // Both parsers get the same two header lines and each fills its own part of the record's refer
    // headers.
    SIPParseReferTo(given.c_str(), &refer->fields);
    SIPParseReferredBy(given.c_str(), &refer->fields);
    ASSERT_TRUE(SIPPrepareRequestBuffer("REFER", nullptr, nullptr, refer).IsSet());
    const std::string sent = refer->outgoingMessage.Text();
    // The text must match what was given to the letter, brackets included.
    EXPECT_EQ(c.referTo, HeaderLines(sent, "Refer-To")[0]);
    EXPECT_EQ(c.referredBy, HeaderLines(sent, "Referred-By")[0]);
    // Read back as the peer reads them: the same URIs, parameters and all.
    SIPTransactionHolder received = Received(refer);
    ASSERT_TRUE(received.IsSet());
    const SIPReferHeaders& wrote = *refer->fields.refer;
    const SIPReferHeaders& read = *received->fields.refer;
    EXPECT_EQ(SIPFormatURI(&wrote.referTo, 0), SIPFormatURI(&read.referTo, 0));
    // What follows the bracket is kept apart from the URI, so it needs a comparison of its own.
    EXPECT_STREQ(wrote.referToParams, read.referToParams);
    EXPECT_EQ(SIPFormatURI(&wrote.referredBy, 0), SIPFormatURI(&read.referredBy, 0));
    EXPECT_STREQ(wrote.referredByCid, read.referredByCid);
  }
}

// A dialog with Bob as the local side and no local CSeq set by the test. The remote target differs
// from the remote URI in host and port, so that the tests can tell which of them a request was
// sent to.
SIPServerTransaction MakeDialog() {
  SIPServerTransaction dialog;
  dialog.callID.Assign("dialog-call-id");
  SIPParseNameAddr(&dialog.localURI, "\"Bob\" <sip:bob@biloxi.com>");
  dialog.localTag.Assign("local1");
  SIPParseNameAddr(&dialog.remoteURI, "\"Alice\" <sip:alice@atlanta.com>");
  dialog.remoteTag.Assign("remote1");
  SIPParseNameAddr(&dialog.remoteTarget, "<sip:alice@192.0.2.4:5062>");
  return dialog;
}

// Sends BYE, INFO, ACK and another BYE through one dialog and one record, so that the CSeq count
// and the branch can be followed from message to message.
TEST_F(SIPBuildersTest, InDialogRequests) {
  SIPServerTransaction dialog = MakeDialog();
  SIPTransactionHolder call = NewCall(kSIPKindByeClient);
  // Base of the first number in the dialog: 20 plus 0 to 255 plus 1 gives the range of 21 to 276
  // checked below.
  call->fields.cseqNumber = 20;
  std::string firstBranch = call->fields.vias[0].branch.c_str();
  ASSERT_TRUE(SIPPrepareDialogRequestBuffer("BYE", nullptr, nullptr, &dialog, call).IsSet());
  SIPTransactionHolder bye = Received(call);
  ASSERT_TRUE(bye.IsSet());
  EXPECT_EQ("BYE sip:alice@192.0.2.4:5062 SIP/2.0", StartLineOf(call->outgoingMessage.Text()));
  // Unlike the CANCEL and ACK outside a dialog, a request inside one must not reuse the record's
  // earlier branch.
  EXPECT_NE(firstBranch, bye->fields.vias[0].branch);
  EXPECT_GE(bye->fields.cseqNumber, 21);
  EXPECT_LE(bye->fields.cseqNumber, 20 + 256);
  // Call-ID and both tags must be the dialog's, not those the record was created with.
  EXPECT_STREQ("dialog-call-id", bye->fields.callID);
  EXPECT_STREQ("local1", bye->fields.from.tag);
  EXPECT_STREQ("remote1", bye->fields.to.tag);
  EXPECT_TRUE(HeaderLines(call->outgoingMessage.Text(), "Allow").empty());
  int first = bye->fields.cseqNumber;

  ASSERT_TRUE(SIPPrepareDialogRequestBuffer("INFO", "application/dtmf-relay",
                                            "Signal=5\r\nDuration=250", &dialog, call)
                  .IsSet());
  SIPTransactionHolder info = Received(call);
  ASSERT_TRUE(info.IsSet());
  // From the second request on, the dialog's own counter decides, so the number grows by exactly
  // one.
  EXPECT_EQ(first + 1, info->fields.cseqNumber);
  EXPECT_STREQ("Signal=5\r\nDuration=250", info->body.Text());

  // The ACK of a 2xx: a new branch, the INVITE's CSeq number.
  call->fields.cseqNumber = 3;
  std::string before = call->fields.vias[0].branch.c_str();
  ASSERT_TRUE(SIPPrepareDialogRequestBuffer("ACK", nullptr, nullptr, &dialog, call).IsSet());
  SIPTransactionHolder ack = Received(call);
  ASSERT_TRUE(ack.IsSet());
  EXPECT_EQ(3, ack->fields.cseqNumber);
  EXPECT_STREQ("ACK", ack->fields.cseqMethod);
  EXPECT_NE(before, ack->fields.vias[0].branch);

  // Strict routing inside a dialog.
  dialog.routeSet.Slot(0).filled = 1;
  SIPParseNameAddr(&dialog.routeSet.Slot(0).uri, "<sip:strict.example.com>");
  ASSERT_TRUE(SIPPrepareDialogRequestBuffer("BYE", nullptr, nullptr, &dialog, call).IsSet());
  std::string sent = call->outgoingMessage.Text();
  EXPECT_EQ("BYE sip:strict.example.com SIP/2.0", StartLineOf(sent));
  EXPECT_EQ("<sip:alice@192.0.2.4:5062>", HeaderLines(sent, "Route")[0]);
}

// A request that came through a proxy: two Vias, which an answer must repeat in order, and two
// recorded routes. The To has no tag yet, and the CSeq number of 12 is what the dialog test
// compares with.
constexpr char kReceivedInvite[] =
    "INVITE sip:bob@biloxi.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bKtop;rport\r\n"
    "Via: SIP/2.0/UDP proxy.example.com;branch=z9hG4bKlow\r\n"
    "Record-Route: <sip:rr1.example.com;lr>, <sip:rr2.example.com;lr>\r\n"
    "From: \"Alice\" <sip:alice@atlanta.com>;tag=caller9\r\n"
    "To: <sip:bob@biloxi.com>\r\n"
    "Call-ID: incoming-1\r\n"
    "CSeq: 12 INVITE\r\n"
    "Contact: <sip:alice@10.0.0.1>\r\n"
    "Content-Length: 0\r\n\r\n";

// One answer and what it should show. A null reason asks for the standard phrase, and recordRoutes
// is the number of Record-Route lines expected.
struct ResponseCase {
  int code;
  const char* reason;
  const char* expectedReason;
  int recordRoutes;
  bool allow;
};

TEST_F(SIPBuildersTest, TransactionResponsesRoundTrip) {
  // The codes lie on both sides of the Record-Route rule: 180 and 200 carry the two routes, the
  // others none. The phrase "Fine" shows that a given reason wins, and 699 is a code without a
  // phrase of its own.
  const ResponseCase cases[] = {
      {100, nullptr, "Trying", 0, false},  {180, nullptr, "Ringing", 2, false},
      {200, "Fine", "Fine", 2, false},     {405, nullptr, "Method Not Allowed", 0, true},
      {486, nullptr, "Busy Here", 0, false}, {699, nullptr, "Undefined", 0, false},
  };
  for (const ResponseCase& c : cases) {
    SCOPED_TRACE(c.code);
    // A new record for each code, so that an earlier answer cannot leave anything behind for the
    // next.
    SIPTransactionHolder server = SIPNewTransaction(account_);
    ASSERT_TRUE(ParseInto(kReceivedInvite, server).IsSet());
    server->kind = kSIPKindInviteServer;
    // What the listener writes for a request whose source differs.
    server->fields.vias.Slot(0).received.Assign("198.51.100.7");
    // Both values must show up in the topmost Via, where the plain ";rport" is replaced by the
    // number; the second Via has to stay as it was received.
    server->fields.vias.Slot(0).rport = 40000;
    // The INVITE came without a To tag, so the one found by the peer must be the record's.
    server->fields.to.tag.Assign("answer1");
    ASSERT_TRUE(SIPPrepareTransactionResponse(c.code, c.reason, nullptr, nullptr, server).IsSet());
    std::string sent = server->outgoingMessage.Text();
    EXPECT_EQ("SIP/2.0 " + std::to_string(c.code) + " " + c.expectedReason, StartLineOf(sent));
    std::vector<std::string> vias = HeaderLines(sent, "Via");
    ASSERT_EQ(2u, vias.size());
    EXPECT_EQ("SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bKtop;received=198.51.100.7;rport=40000",
              vias[0]);
    EXPECT_EQ("SIP/2.0/UDP proxy.example.com;branch=z9hG4bKlow", vias[1]);
    EXPECT_EQ(static_cast<size_t>(c.recordRoutes), HeaderLines(sent, "Record-Route").size());
    EXPECT_EQ(c.allow ? std::vector<std::string>{kAllowed} : std::vector<std::string>{}, HeaderLines(sent, "Allow"));
    // User-Agent and Max-Forwards belong to requests here; an answer carries neither.
    EXPECT_TRUE(HeaderLines(sent, "User-Agent").empty());
    EXPECT_TRUE(HeaderLines(sent, "Max-Forwards").empty());
    EXPECT_EQ(kSIPRoleResponse, server->role);

    SIPTransactionHolder peer = Received(server);
    ASSERT_TRUE(peer.IsSet());
    EXPECT_EQ(c.code, peer->fields.statusCode);
    EXPECT_STREQ("incoming-1", peer->fields.callID);
    // Without a dialog the CSeq is the one parsed from the request.
    EXPECT_EQ(12, peer->fields.cseqNumber);
    EXPECT_STREQ("INVITE", peer->fields.cseqMethod);
    EXPECT_STREQ("caller9", peer->fields.from.tag);
    EXPECT_STREQ("answer1", peer->fields.to.tag);
  }
}

TEST_F(SIPBuildersTest, OptionsAnswerAndRedirect) {
  SIPTransactionHolder server = SIPNewTransaction(account_);
  ASSERT_TRUE(ParseInto(kReceivedInvite, server).IsSet());
  // The parsed text is still an INVITE; the kind alone makes this an answer to OPTIONS, which
  // lists what this side accepts. A 200 to an INVITE in the test above has no Allow line.
  server->kind = kSIPKindOptionsServer;
  ASSERT_TRUE(SIPPrepareTransactionResponse(200, nullptr, nullptr, nullptr, server).IsSet());
  std::string sent = server->outgoingMessage.Text();
  EXPECT_EQ(kAllowed, HeaderLines(sent, "Allow")[0]);
  EXPECT_EQ("application/sdp", HeaderLines(sent, "Accept")[0]);
  EXPECT_EQ("en", HeaderLines(sent, "Accept-Language")[0]);

  SIPTransactionHolder redirect = SIPNewTransaction(account_);
  ASSERT_TRUE(ParseInto(kReceivedInvite, redirect).IsSet());
  redirect->kind = kSIPKindInviteServer;
  // For a redirect the record's Contact names the new target instead of the account. It is given
  // without a scheme and must go out with "sip:".
  SIPParseNameAddr(&redirect->fields.contact.Mut().uri, "\"Elsewhere\" <carol@chicago.com>");
  redirect->fields.statusCode = 302;
  ASSERT_TRUE(SIPPrepareTransactionResponse(302, nullptr, nullptr, nullptr, redirect).IsSet());
  EXPECT_EQ("\"Elsewhere\"<sip:carol@chicago.com>",
            HeaderLines(redirect->outgoingMessage.Text(), "Contact")[0]);
}

// The dialog's routes d1 and d2 differ from the request's rr1 and rr2, so the Record-Route lines
// show which set was used.
TEST_F(SIPBuildersTest, DialogResponses) {
  SIPServerTransaction dialog = MakeDialog();
  dialog.routeSet.Slot(0).filled = dialog.routeSet.Slot(1).filled = 1;
  SIPParseNameAddr(&dialog.routeSet.Slot(0).uri, "<sip:d1.example.com;lr>");
  SIPParseNameAddr(&dialog.routeSet.Slot(1).uri, "<sip:d2.example.com;lr>");
  // Lower than the request's 12, so the 200 is allowed and raises the dialog's number to 12.
  dialog.remoteCSeq = 5;
  dialog.remoteCSeqMethod.Assign("INVITE");

  SIPTransactionHolder server = SIPNewTransaction(account_);
  ASSERT_TRUE(ParseInto(kReceivedInvite, server).IsSet());
  server->kind = kSIPKindInviteServer;
  ASSERT_TRUE(SIPPrepareResponseBuffer(&dialog, server, 200, nullptr, "application/sdp", "v=0").IsSet());
  std::string sent = server->outgoingMessage.Text();
  EXPECT_EQ("SIP/2.0 200 OK", StartLineOf(sent));
  std::vector<std::string> rr = HeaderLines(sent, "Record-Route");
  ASSERT_EQ(2u, rr.size());
  EXPECT_EQ("<sip:d1.example.com;lr>", rr[0]);
  EXPECT_EQ("12 INVITE", HeaderLines(sent, "CSeq")[0]) << "the dialog's received CSeq";
  EXPECT_EQ(12, dialog.remoteCSeq);
  EXPECT_EQ("sip:alice@10.0.0.1", SIPFormatURI(&dialog.remoteTarget, 0));

  // A request older than the dialog's remote CSeq gets no 2xx.
  SIPTransactionHolder old = SIPNewTransaction(account_);
  ASSERT_TRUE(ParseInto(kReceivedInvite, old).IsSet());
  old->kind = kSIPKindInviteServer;
  // Now 12 is lower than 13, so the 200 is refused. The 486 that follows is built all the same,
  // because the check applies to 2xx answers.
  dialog.remoteCSeq = 13;
  EXPECT_FALSE(SIPPrepareResponseBuffer(&dialog, old, 200, nullptr, nullptr, nullptr).IsSet());
  ASSERT_TRUE(SIPPrepareResponseBuffer(&dialog, old, 486, nullptr, nullptr, nullptr).IsSet());
  EXPECT_TRUE(HeaderLines(old->outgoingMessage.Text(), "Record-Route").empty());
}

// A display name from the settings is written as a quoted string whatever
// it holds: quotes and backslashes escaped, line ends dropped.
TEST_F(SIPBuildersTest, DisplayNamesAreQuotedStrings) {
  // Written to the account, as that is the profile the new call will use.
  strcpy(account_->profile.displayName, "Bo\"b \\ x\r\nVia: evil");
  SIPTransactionHolder call = NewCall(kSIPKindRegisterClient);
  ASSERT_TRUE(SIPPrepareRequestBuffer("REGISTER", nullptr, nullptr, call).IsSet());
  std::string sent = call->outgoingMessage.Text();
  ASSERT_EQ(1u, HeaderLines(sent, "Contact").size());
  // Position 0 means that the line begins with this text: the quote and the backslash are escaped,
  // and the CRLF is gone, so both parts run together.
  EXPECT_EQ(0u, HeaderLines(sent, "Contact")[0].find("\"Bo\\\"b \\\\ xVia: evil\"<sip:bob@"))
      << HeaderLines(sent, "Contact")[0];
  // With the line end dropped, the rest of the name stays inside the quotes and does not become a
  // second Via.
  EXPECT_EQ(1u, HeaderLines(sent, "Via").size());
}

TEST_F(SIPBuildersTest, CustomHeadersAndRefusedValues) {
  SIPTransactionHolder call = NewCall(kSIPKindOptionsClient);
  // The flag tells requests from answers: the header set with false goes into this OPTIONS, the
  // one set with true must not.
  SIPSetCustomHeader(call.Get(), false, "X-Account", "42");
  SIPSetCustomHeader(call.Get(), true, "X-Only-Answers", "1");
  ASSERT_TRUE(SIPPrepareRequestBuffer("OPTIONS", nullptr, nullptr, call).IsSet());
  std::string sent = call->outgoingMessage.Text();
  EXPECT_EQ("42", HeaderLines(sent, "X-Account")[0]);
  EXPECT_TRUE(HeaderLines(sent, "X-Only-Answers").empty());

  // Each of these would change the structure of the message instead of adding one header, so the
  // whole build has to fail.
  struct {
    const char* name;
    const char* header;
    const char* value;
  } refused[] = {
      {"line end in a value", "X-Evil", "1\r\nVia: SIP/2.0/UDP attacker"},
      {"bare LF in a value", "X-Evil", "1\nContact: <sip:x@y>"},
      {"colon in a name", "X-Evil: a", "1"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    SIPTransactionHolder bad = NewCall(kSIPKindOptionsClient);
    // Stands for an earlier message, which must still be there after the refusal.
    bad->outgoingMessage.Assign("kept");
    SIPSetCustomHeader(bad.Get(), false, r.header, r.value);
    EXPECT_FALSE(SIPPrepareRequestBuffer("OPTIONS", nullptr, nullptr, bad).IsSet());
    EXPECT_STREQ("kept", bad->outgoingMessage.Text());
  }

  // A line end in the To display name makes the build fail, whereas one in the account's display
  // name is dropped.
  SIPTransactionHolder display = NewCall(kSIPKindOptionsClient);
  display->fields.to.uri.displayName.Assign("A\r\nB");
  EXPECT_FALSE(SIPPrepareRequestBuffer("OPTIONS", nullptr, nullptr, display).IsSet());
}

// The limit applies to headers and body together. A body as long as the limit leaves no room for
// headers; one that is 1200 bytes shorter leaves enough and must come back complete.
TEST_F(SIPBuildersTest, MessagesOverTheLimitAreRefused) {
  SIPTransactionHolder call = NewCall(kSIPKindInviteClient);
  std::string body(kSIPMaxMessageLength, 'b');
  EXPECT_FALSE(SIPPrepareRequestBuffer("INVITE", "application/sdp", body.c_str(), call).IsSet());
  std::string fits(kSIPMaxMessageLength - 1200, 'b');
  EXPECT_TRUE(SIPPrepareRequestBuffer("INVITE", "application/sdp", fits.c_str(), call).IsSet());
  EXPECT_EQ(fits, call->body.Text());
}

// The method is REGISTER, but the probe kind leaves out the Contact and Expires that a registering
// client writes. Again the kind decides, not the method.
TEST_F(SIPBuildersTest, KindZeroHasNoContactNorExpires) {
  SIPTransactionHolder probe = NewCall(kSIPKindProbeRegister);
  ASSERT_TRUE(SIPPrepareRequestBuffer("REGISTER", nullptr, nullptr, probe).IsSet());
  std::string sent = probe->outgoingMessage.Text();
  EXPECT_TRUE(HeaderLines(sent, "Contact").empty());
  EXPECT_TRUE(HeaderLines(sent, "Expires").empty());
}

// Three records in a chain: leaf is based on middle, and middle on the account. The addresses are
// compared, so the profile found must be the account's own and not a copy.
TEST_F(SIPBuildersTest, BasedRecordsUseTheRootProfile) {
  SIPTransactionHolder middle = SIPNewTransaction(account_);
  strcpy(middle->profile.domain, "middle.example.com");
  SIPTransactionHolder leaf = SIPNewTransaction(middle);
  EXPECT_EQ(&account_->profile, SIPGetProfile(leaf.Get()));
  // Once the root no longer counts as alive, the lookup settles for the next record in the chain.
  strcpy(account_->alive, "FALSE");
  EXPECT_EQ(&middle->profile, SIPGetProfile(leaf.Get()));
  strcpy(account_->alive, "TRUE");
}

// The User-Agent header and the SDP session name give the application's
// name and version; without an application name, "VYNCC 3.1".
TEST_F(SIPBuildersTest, UserAgentNamesTheApplication) {
  // An empty name and a null name must both give the default, and the version passed with an empty
  // name is then ignored.
  struct Case {
    const char* name;
    const char* version;
    const char* expected;
  } const cases[] = {
      {"Discador", "4.0.7", "Discador 4.0.7"},
      {"", "4.0.7", "VYNCC 3.1"},
      {nullptr, nullptr, "VYNCC 3.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Not tied to any record, so it must be set before both the offer and the request are built.
    SIPSetApplication(c.name, c.version);
    SIPTransactionHolder call = NewCall(kSIPKindInviteClient);
    // Address, port and one codec give the offer a media stream to describe.
    strcpy(call->rtpAddress, "192.0.2.10");
    call->rtpPort = 8192;
    call->codecs.Add({0, "PCMU", 8000, 160, 1, 64000});
    char sdp[kSDPTextSize];
    ASSERT_EQ(1, SIPPrepareSDPOffer(sdp, sizeof(sdp), call.Get()));
    // Searched with the line ends on both sides, so that the name and version must fill the whole
    // session line.
    EXPECT_NE(std::string::npos, std::string(sdp).find(std::string("\r\ns=") + c.expected + "\r\n")) << sdp;
    ASSERT_TRUE(SIPPrepareRequestBuffer("INVITE", "application/sdp", sdp, call).IsSet());
    EXPECT_EQ(std::vector<std::string>{c.expected}, HeaderLines(call->outgoingMessage.Text(), "User-Agent"));
  }
  // Puts the default back, as the setting would otherwise last into tests that run later in the
  // same process.
  SIPSetApplication(nullptr, nullptr);
}

}  // namespace
