// Received messages as a peer's test suite sends them: odd but valid ones
// are read whole, broken ones are refused with a reason (a request then gets
// a 400) and leave the record they were meant for as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sip/sip_message.h"
#include "sip/sip_session.h"
#include "sip/sip_test_util.h"
#include "sip/sip_text.h"

namespace {

// Builds SIP messages as wire text, parses them with SIPCreateParsedReceived and checks the
// fields, or the refusal reason, that come back. Text made from kHead and Request goes through
// Received, either with an empty holder, which yields a fresh record, or with a record already in
// use. The second way is what shows the handling of old content: a good message must replace it, a
// refused one must not touch it. The IsEmptyBlock overloads support the tests on leftovers. kHead
// holds the mandatory headers except CSeq, which depends on the method, and each of its lines ends
// in CRLF so that further headers can follow directly.
const std::string kHead =
    "Via: SIP/2.0/UDP 192.0.2.1:5060;branch=z9hG4bKa1\r\n"
    "From: <sip:alice@example.com>;tag=f1\r\n"
    "To: <sip:bob@example.com>\r\n"
    "Call-ID: c1@example.com\r\n";

// Puts a request together around kHead. An empty cseq gives the matching default, so
// Request("UPDATE", "") carries "CSeq: 1 UPDATE"; it does not leave the header out. more must
// consist of whole header lines, each with its own CRLF, because the CRLF added last is the blank
// line that ends the headers. A body is therefore appended to the result, not passed in more.
std::string Request(const std::string& method, const std::string& more,
                    const std::string& cseq = "") {
  return method + " sip:bob@example.com SIP/2.0\r\n" + kHead + "CSeq: " +
         (cseq.empty() ? "1 " + method : cseq) + "\r\n" + more + "\r\n";
}

// Parses raw bytes (NUL included) as received.
SIPTransactionHolder Received(const std::string& wire, const SIPTransactionHolder& record,
                              SIPParseError* error) {
  // The 4096 zero bytes past the text give the parser room beyond the message, and it is told the
  // text length and the buffer size separately. The buffer is gone once this function returns, so
  // whatever a test reads from the record afterwards has to be the record's own copy.
  std::vector<char> buffer(wire.size() + 4096, 0);
  memcpy(buffer.data(), wire.data(), wire.size());
  return SIPCreateParsedReceived(buffer.data(), wire.size(), buffer.size(), record, error);
}

TEST(SIPReceivedMessageTest, UnknownMethodIsParsed) {
  SIPParseError error = kSIPParseOK;
  SIPTransactionHolder r = Received(Request("UPDATE", "Content-Length: 0\r\n"), {}, &error);
  ASSERT_TRUE(r.IsSet()) << SIPParseErrorText(error);
  EXPECT_STREQ("UPDATE", r->fields.method);
  // Having no method code does not make the line invalid: the same text is still a request line,
  // and the method's name is kept as text in the record.
  EXPECT_EQ(kSIPMethodNone, SIPGetMethodCode("UPDATE sip:a@b SIP/2.0"));
  EXPECT_TRUE(SIPIsRequestLine("UPDATE sip:a@b SIP/2.0"));
  EXPECT_TRUE(SIPIsRequestRole(r.Get()));
  EXPECT_EQ(0, r->fields.statusCode);
  // Three shapes that must fail: an empty URI between two spaces, a space inside the method, and a
  // version other than 2.0.
  EXPECT_FALSE(SIPIsRequestLine("UPDATE  SIP/2.0"));
  EXPECT_FALSE(SIPIsRequestLine("UP DATE sip:a@b SIP/2.0"));
  EXPECT_FALSE(SIPIsRequestLine("UPDATE sip:a@b SIP/3.0"));
}

TEST(SIPReceivedMessageTest, BodyIsKeptWholeByItsLength) {
  // NUL bytes and a "Content-Length" line inside the body change nothing.
  std::string body("v=0\r\nContent-Length: 900\r\n\0\x01\xff tail", 37);
  std::string wire = Request("MESSAGE", "Content-Type: application/octet-stream\r\nContent-Length: " +
                                            std::to_string(body.size()) + "\r\n") +
                     body;
  SIPParseError error = kSIPParseOK;
  SIPTransactionHolder r = Received(wire, {}, &error);
  ASSERT_TRUE(r.IsSet()) << SIPParseErrorText(error);
  ASSERT_EQ(body.size(), r->bodyLength);
  // Compared by length and not as a C string, since the NUL inside the body would end the
  // comparison early.
  EXPECT_EQ(body, std::string(r->body.Get(), r->bodyLength));
  EXPECT_STREQ("37", r->fields.contentLength);
  std::string found;
  EXPECT_EQ(nullptr, SIPFindHeader(wire.c_str(), "X-Missing", &found));
}

TEST(SIPReceivedMessageTest, HeadersAreNeverReadFromTheBody) {
  // A message without Call-ID whose body holds one is still refused.
  std::string wire =
      "OPTIONS sip:bob@example.com SIP/2.0\r\nVia: SIP/2.0/UDP h;branch=z9hG4bKx\r\n"
      "From: <sip:a@b>;tag=1\r\nTo: <sip:bob@example.com>\r\nCSeq: 1 OPTIONS\r\n\r\n"
      "Call-ID: from-the-body\r\n";
  SIPParseError error = kSIPParseOK;
  EXPECT_FALSE(Received(wire, {}, &error).IsSet());
  EXPECT_EQ(kSIPParseMissingHeader, error);
  std::string value;
  // The lookup by name has to stop at the blank line as well, not just the parser; the body's line
  // would otherwise be found here.
  EXPECT_EQ(nullptr, SIPFindHeader(wire.c_str(), "Call-ID", &value));
}

TEST(SIPReceivedMessageTest, LongValuesAreKeptOrRefused) {
  struct Case {
    const char* name;
    std::string extra;
    SIPParseError error;
  };
  std::string vias;
  // 69 lines here and the one in kHead make the 70 that SIPCountAllVias is expected to report
  // below.
  for (int i = 0; i < 69; ++i) vias += "Via: SIP/2.0/UDP 10.0.0." + std::to_string(i) + "\r\n";
  const Case cases[] = {
      {"70 Via headers", vias, kSIPParseOK},  // a message may pass any number of proxies
      {"tag of 500 characters", "X-Skip: 1\r\nTo: <sip:bob@example.com>;tag=" + std::string(500, 'a') + "\r\n",
       kSIPParseOK},  // the first To line counts; a second one is no field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, so that a reason left by one case cannot pass for the result of the
    // next.
    SIPParseError error = kSIPParseOK;
    SIPTransactionHolder r = Received(Request("OPTIONS", c.extra), {}, &error);
    EXPECT_EQ(c.error, error) << SIPParseErrorText(error);
    EXPECT_EQ(c.error == kSIPParseOK, r.IsSet());
  }
  SIPParseError error = kSIPParseOK;
  SIPTransactionHolder many = Received(Request("OPTIONS", vias), {}, &error);
  ASSERT_TRUE(many.IsSet()) << SIPParseErrorText(error);
  EXPECT_EQ(70, SIPCountAllVias(many.Get()));
  // A Call-ID of any length is kept whole.
  auto withCallID = [](size_t length) {
    // Written out in full because kHead already brings a Call-ID, and a second line would not put
    // the long value to the test.
    return "OPTIONS sip:bob@example.com SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 192.0.2.1;branch=z9hG4bKa1\r\n"
           "From: <sip:alice@example.com>;tag=f1\r\nTo: <sip:bob@example.com>\r\n"
           "Call-ID: " + std::string(length, 'i') + "\r\nCSeq: 1 OPTIONS\r\n\r\n";
  };
  SIPTransactionHolder kept = Received(withCallID(400), {}, &error);
  ASSERT_TRUE(kept.IsSet()) << SIPParseErrorText(error);
  EXPECT_EQ(std::string(400, 'i'), kept->fields.callID.str());
  kept = Received(withCallID(3000), {}, &error);
  ASSERT_TRUE(kept.IsSet()) << SIPParseErrorText(error);
  EXPECT_EQ(std::string(3000, 'i'), kept->fields.callID.str());
}

TEST(SIPReceivedMessageTest, BadRequestsAreRefusedAndLeaveTheRecordAlone) {
  struct Case {
    const char* name;
    std::string wire;
    SIPParseError error;
  };
  auto without = [](const char* name) {
    std::string wire = Request("INVITE", "");
    size_t at = wire.find(std::string("\r\n") + name + ":");
    size_t end = wire.find("\r\n", at + 2);
    return wire.erase(at, end - at);
  };
  // The number limit is tried from both sides: 2147483647 is accepted and 2147483648 refused,
  // while the twenty-digit value would not fit 64 bits either. The accepted case has to stay at
  // index 10, where it is picked out after the loop.
  const Case cases[] = {
      {"no Call-ID", without("Call-ID"), kSIPParseMissingHeader},
      {"no From", without("From"), kSIPParseMissingHeader},
      {"no To", without("To"), kSIPParseMissingHeader},
      {"no Via", without("Via"), kSIPParseMissingHeader},
      {"no CSeq", without("CSeq"), kSIPParseMissingHeader},
      {"CSeq above 2^31-1", Request("INVITE", "", "2147483648 INVITE"), kSIPParseBadCSeq},
      {"CSeq far above", Request("INVITE", "", "99999999999999999999 INVITE"), kSIPParseBadCSeq},
      {"CSeq of another method", Request("INVITE", "", "1 BYE"), kSIPParseBadCSeq},
      {"CSeq without method", Request("INVITE", "", "1"), kSIPParseBadCSeq},
      {"unclosed quote", Request("INVITE", "Subject: \"never closed\r\n"), kSIPParseUnclosedQuote},
      {"CSeq at 2^31-1 is fine", Request("INVITE", "", "2147483647 INVITE"), kSIPParseOK},
  };
  SIPTransactionHolder record = MakeAccount();
  SIPParseError error = kSIPParseOK;
  // Gives the record known content first. The refused wires are INVITEs, so a parse that wrote
  // even the method before failing would show in the checks below.
  ASSERT_TRUE(Received(Request("OPTIONS", ""), record, &error).IsSet());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The valid case would overwrite the OPTIONS that the other cases are compared with, so it is
    // left for after the loop.
    if (c.error == kSIPParseOK) continue;
    EXPECT_FALSE(Received(c.wire, record, &error).IsSet());
    EXPECT_EQ(c.error, error) << SIPParseErrorText(error);
    EXPECT_TRUE(SIPParseErrorIsBadRequest(error));
    // The record still shows the OPTIONS it held.
    EXPECT_STREQ("OPTIONS", record->fields.method);
    EXPECT_STREQ("c1@example.com", record->fields.callID);
    EXPECT_EQ(1, record->fields.cseqNumber);
  }
  // After all the refusals the same record must still take a good message, here with the largest
  // CSeq number allowed.
  SIPTransactionHolder last = Received(cases[10].wire, record, &error);
  ASSERT_TRUE(last.IsSet());
  EXPECT_EQ(2147483647, record->fields.cseqNumber);
  // Not every refusal reason counts as a bad request; this one is the exception to those in the
  // table.
  EXPECT_FALSE(SIPParseErrorIsBadRequest(kSIPParseNotSIP));
}

TEST(SIPReceivedMessageTest, ResponsesAndAddressesNeedTheirMandatoryParts) {
  struct Case {
    const char* name;
    std::string wire;
    SIPParseError error;
  };
  // An empty cseq leaves the whole header out here, unlike in Request, where it means the default.
  auto response = [](const std::string& head, const std::string& cseq) {
    return "SIP/2.0 200 OK\r\n" + head + (cseq.empty() ? "" : "CSeq: " + cseq + "\r\n") + "\r\n";
  };
  // Swaps the first occurrence only. Text that is not found makes replace throw std::out_of_range,
  // so a case that no longer matches kHead fails loudly instead of testing an unchanged message.
  auto replaced = [](std::string wire, const std::string& from, const std::string& to) {
    size_t at = wire.find(from);
    return wire.replace(at, from.size(), to);
  };
  auto without = [](std::string wire, const char* name) {
    size_t at = wire.find(std::string("\r\n") + name + ":");
    size_t end = wire.find("\r\n", at + 2);
    return wire.erase(at, end - at);
  };
  const std::string ok = response(kHead, "1 OPTIONS");
  // An empty Call-ID counts as a missing one, not as an empty value. The address cases separate a
  // SIP URI without a host, which is refused, from a tel URI, which has no host by nature and is
  // accepted.
  const Case cases[] = {
      {"a whole response", ok, kSIPParseOK},
      {"response without Call-ID", without(ok, "Call-ID"), kSIPParseMissingHeader},
      {"response without From", without(ok, "From"), kSIPParseMissingHeader},
      {"response without To", without(ok, "To"), kSIPParseMissingHeader},
      {"response without Via", without(ok, "Via"), kSIPParseMissingHeader},
      {"response without CSeq", response(kHead, ""), kSIPParseMissingHeader},
      {"response with an empty Call-ID", replaced(ok, "Call-ID: c1@example.com", "Call-ID: "),
       kSIPParseMissingHeader},
      {"response CSeq without method", response(kHead, "1"), kSIPParseBadCSeq},
      {"response CSeq above 2^31-1", response(kHead, "2147483648 OPTIONS"), kSIPParseBadCSeq},
      {"From without host", replaced(ok, "<sip:alice@example.com>", "<sip:alice@>"), kSIPParseNoAddress},
      {"To without address", replaced(ok, "To: <sip:bob@example.com>", "To: ;tag=9"), kSIPParseNoAddress},
      {"request From without host", replaced(Request("OPTIONS", ""), "<sip:alice@example.com>", "<>"),
       kSIPParseNoAddress},
      {"tel URI", replaced(ok, "<sip:alice@example.com>", "<tel:+15551234>"), kSIPParseOK},
  };
  SIPTransactionHolder record = MakeAccount();
  SIPParseError error = kSIPParseOK;
  ASSERT_TRUE(Received(Request("OPTIONS", ""), record, &error).IsSet());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsed into a fresh record first, which shows the verdict on the wire alone; refused wires
    // are then parsed again into the record in use.
    SIPTransactionHolder fresh = Received(c.wire, {}, &error);
    EXPECT_EQ(c.error, error) << SIPParseErrorText(error);
    EXPECT_EQ(c.error == kSIPParseOK, fresh.IsSet());
    if (c.error == kSIPParseOK) continue;
    // Refused into a record in use: the record still shows its request.
    EXPECT_FALSE(Received(c.wire, record, &error).IsSet());
    EXPECT_STREQ("OPTIONS", record->fields.method);
    // A request's record has status 0, so a refused "200 OK" that got as far as storing its status
    // line would be seen here.
    EXPECT_EQ(0, record->fields.statusCode);
    EXPECT_STREQ("alice", record->fields.from.uri.user);
  }
}

TEST(SIPReceivedMessageTest, ReusedRecordShowsOnlyTheNewMessage) {
  SIPTransactionHolder record = MakeAccount();
  SIPParseError error = kSIPParseOK;
  ASSERT_TRUE(Received(Request("NOTIFY", "Event: refer;id=7\r\nExpires: 60\r\n"
                                          "Reason: SIP;cause=200\r\nReplaces: x;to-tag=1;from-tag=2\r\n"),
                       record, &error)
                  .IsSet());
  EXPECT_STREQ("refer", record->fields.eventPackage);
  EXPECT_STREQ("60", record->fields.expires);
  // Neither message carries a User-Agent header. The text therefore belongs to the record itself
  // and, unlike the received fields, must survive the next parse.
  std::string userAgent = record->fields.userAgent;
  ASSERT_TRUE(Received(Request("OPTIONS", ""), record, &error).IsSet());
  EXPECT_STREQ("", record->fields.eventPackage);
  EXPECT_STREQ("", record->fields.eventID);
  EXPECT_STREQ("", record->fields.expires);
  EXPECT_STREQ("", record->fields.reasonProtocol);
  EXPECT_STREQ("", record->fields.replaces->callID);
  EXPECT_STREQ("", record->fields.contentLength);
  EXPECT_EQ(userAgent, record->fields.userAgent) << "the record's own text stays";
}

// True when every value of the block is empty (texts "", numbers 0).
bool AllEmpty(std::initializer_list<const char*> texts) {
  // Only the first character is looked at, so the entries must be real strings; a null pointer
  // would be dereferenced.
  for (const char* text : texts) {
    if (text[0]) return false;
  }
  return true;
}
// These overloads list the fields by hand. A field added to one of the blocks has to be added here
// too, or a leftover in it goes unnoticed by the tests below.
bool IsEmptyBlock(const SIPURI& u) {
  return AllEmpty({u.displayName, u.scheme, u.user, u.host, u.port, u.maddr, u.transport,
                   u.userParam, u.method, u.otherParams, u.headers}) &&
         u.ttl == 0 && u.lr == 0;
}
bool IsEmptyBlock(const SIPNameAddr& a) {
  return IsEmptyBlock(a.uri) && AllEmpty({a.tag, a.otherParams}) && a.q == 0 && a.expires == 0;
}
bool IsEmptyBlock(const SIPChallenge& c) {
  return AllEmpty({c.realm, c.scheme, c.digestURI, c.userName, c.password, c.headerName, c.nonce,
                   c.opaque, c.stale, c.algorithm, c.qop, c.cnonce, c.nc, c.response});
}
// The two addresses are checked through the SIPURI overload, the remaining texts directly.
bool IsEmptyBlock(const SIPReferHeaders& r) {
  return IsEmptyBlock(r.referTo) && IsEmptyBlock(r.referredBy) &&
         AllEmpty({r.referToParams, r.referredByCid, r.referredByParams});
}
bool IsEmptyBlock(const SIPReplaces& r) {
  return AllEmpty({r.callID, r.toTag, r.fromTag, r.otherParams}) && r.earlyOnly == 0;
}

TEST(SIPReceivedMessageTest, WideBlocksAMessageLacksAreEmptiedWhole) {
  SIPTransactionHolder record = MakeAccount();
  SIPParseError error = kSIPParseOK;
  // Fills the contact and challenge blocks; the REFER further down fills refer and replaces, so
  // between them the two messages touch every block that is checked for emptiness later.
  const std::string challenge =
      "SIP/2.0 401 Unauthorized\r\n" + kHead + "CSeq: 1 INVITE\r\n"
      "Contact: \"Bob\" <sip:bob@192.0.2.2;transport=udp>;expires=60;+sip.instance=x\r\n"
      "WWW-Authenticate: Digest realm=\"example.com\", nonce=\"abc\", qop=\"auth\"\r\n\r\n";
  ASSERT_TRUE(Received(challenge, record, &error).IsSet()) << SIPParseErrorText(error);
  EXPECT_STREQ("abc", record->fields.challenge->nonce);
  EXPECT_STREQ("bob", record->fields.contact->uri.user);
  ASSERT_TRUE(Received(Request("REFER",
                               "Refer-To: <sip:carol@example.com?Replaces=x%3Bto-tag%3D1>;a=b\r\n"
                               "Referred-By: <sip:alice@example.com>;cid=12\r\n"
                               "Replaces: x;to-tag=1;from-tag=2;early-only\r\n"),
                       record, &error)
                  .IsSet())
      << SIPParseErrorText(error);
  EXPECT_STREQ("carol", record->fields.refer->referTo.user);
  EXPECT_STREQ("12", record->fields.refer->referredByCid);
  EXPECT_EQ(1, record->fields.replaces->earlyOnly);
  // What the user agent writes into a record of its own is emptied too.
  SIPCopyField(record->fields.contact.Mut().otherParams, "left=behind");
  SIPCopyField(record->fields.challenge.Mut().opaque, "left-behind");
  // A refused message leaves every block as it was.
  EXPECT_FALSE(Received("SIP/2.0 200 OK\r\n" + kHead + "\r\n", record, &error).IsSet());
  EXPECT_STREQ("carol", record->fields.refer->referTo.user);
  EXPECT_STREQ("left=behind", record->fields.contact->otherParams);
  // Carries the mandatory headers and nothing else, so each block checked below has to be emptied
  // by this parse. The request URI belongs to that too, as a response has none.
  ASSERT_TRUE(Received("SIP/2.0 200 OK\r\n" + kHead + "CSeq: 2 REFER\r\n\r\n", record, &error)
                  .IsSet())
      << SIPParseErrorText(error);
  EXPECT_EQ(200, record->fields.statusCode);
  EXPECT_TRUE(IsEmptyBlock(record->fields.requestURI));
  EXPECT_TRUE(IsEmptyBlock(*record->fields.contact));
  EXPECT_TRUE(IsEmptyBlock(*record->fields.challenge));
  EXPECT_TRUE(IsEmptyBlock(*record->fields.refer));
  EXPECT_TRUE(IsEmptyBlock(*record->fields.replaces));
  // A second message with the blocks fills them as the first did.
  ASSERT_TRUE(Received(challenge, record, &error).IsSet());
  EXPECT_STREQ("abc", record->fields.challenge->nonce);
  // The second challenge has no opaque, so an empty text shows that the value written by hand
  // above did not come back with the refilled block.
  EXPECT_STREQ("", record->fields.challenge->opaque);
  // Only the parameter without a field of its own ends up here: expires=60 is taken out as a
  // number, and transport=udp stands inside the brackets and so belongs to the URI.
  EXPECT_STREQ("+sip.instance=x", record->fields.contact->otherParams);
}

TEST(SIPReceivedMessageTest, ChallengeAndReplacesAreHeldOnlyOnceAMessageCarriesThem) {
  SIPTransactionHolder record = MakeAccount();
  SIPParseError error = kSIPParseOK;
  ASSERT_TRUE(Received(Request("OPTIONS", ""), record, &error).IsSet()) << SIPParseErrorText(error);
  // Held tells whether the block has storage. An OPTIONS without these headers must not create
  // any, yet reading through the arrow still works and gives empty texts.
  EXPECT_FALSE(record->fields.challenge.Held());
  EXPECT_FALSE(record->fields.replaces.Held());
  EXPECT_STREQ("", record->fields.challenge->realm) << "an absent block reads empty";
  ASSERT_TRUE(Received(Request("INVITE", "Replaces: x;to-tag=1;from-tag=2\r\n"), record, &error)
                  .IsSet())
      << SIPParseErrorText(error);
  ASSERT_TRUE(record->fields.replaces.Held());
  EXPECT_FALSE(record->fields.challenge.Held());
  EXPECT_STREQ("x", record->fields.replaces->callID);
  // A later message without it empties the block in place: a reader holding
  // the block's address still reads live storage.
  const SIPReplaces* held = &*record->fields.replaces;
  ASSERT_TRUE(Received(Request("OPTIONS", ""), record, &error).IsSet());
  EXPECT_EQ(held, &*record->fields.replaces);
  EXPECT_TRUE(IsEmptyBlock(*held));

  // Copies are deep; copying an absent block empties the target's.
  SIPMessageFields copy = record->fields;
  // The source block is empty by now but still held, and the copy gets a held block too, with
  // storage of its own: writing "y" into it leaves the original's callID empty.
  ASSERT_TRUE(copy.replaces.Held());
  EXPECT_NE(held, &*copy.replaces);
  SIPCopyField(copy.replaces.Mut().callID, "y");
  EXPECT_STREQ("", record->fields.replaces->callID);
  SIPMessageFields none = {};
  copy = none;
  EXPECT_TRUE(IsEmptyBlock(*copy.replaces));
  // Being copied from must not give the source a block it did not have.
  EXPECT_FALSE(none.replaces.Held());
}

TEST(SIPReceivedMessageTest, CommasInsideAngleBracketsAndQuotesDoNotSplit) {
  SIPParseError error = kSIPParseOK;
  // Splitting at every comma would cut the Contact value into four pieces and the Record-Route
  // value into three. Only the comma outside quotes and brackets separates entries, which leaves
  // two in each header.
  SIPTransactionHolder r = Received(
      Request("INVITE",
              "Contact: \"Doe, J\" <sip:j@h;x=a,b>;expires=5, <sip:k@h>\r\n"
              "Record-Route: <sip:p1@h;lr;foo=1,2>, <sip:p2@h;lr>\r\n"),
      {}, &error);
  ASSERT_TRUE(r.IsSet()) << SIPParseErrorText(error);
  // Of the two contacts the record shows the first, with its comma kept in the display name and
  // its own expires value.
  EXPECT_STREQ("Doe, J", r->fields.contact->uri.displayName);
  EXPECT_STREQ("j", r->fields.contact->uri.user);
  EXPECT_EQ(5, r->fields.contact->expires);
  EXPECT_EQ(2, SIPCountRoutes(r->fields.routes));
  EXPECT_STREQ("p2", r->fields.routes[1].uri.user);
}

}  // namespace
