#include "sip/sip_header_parsers.h"

#include <gtest/gtest.h>

#include "sip/sip_header_writers.h"
#include "sip/sip_test_util.h"

namespace {

SIPTransactionHolder Parse(const std::string& headers) {
  return ParseInto(WithMandatoryHeaders("SIP/2.0 200 OK\r\n" + headers + "\r\n"), SIPTransactionHolder());
}

TEST(SIPHeaderParsersTest, NameAddrHeaders) {
  SIPTransactionHolder r = Parse(
      "To: \"Bob Q\" <sip:bob@biloxi.example.com:5062;lr>;tag=a6c85cf;x=1\r\n"
      "Contact: sip:bob@192.0.2.4;expires=120;q=0.7;+sip.instance=\"<urn:x>\"\r\n"
      "From: <sip:us%40er@odd@atlanta.example.com>;tag=9\r\n");
  ASSERT_TRUE(r.IsSet());
  const SIPMessageFields& f = r->fields;
  EXPECT_STREQ("Bob Q", f.to.uri.displayName);
  EXPECT_STREQ("bob", f.to.uri.user);
  EXPECT_STREQ("biloxi.example.com", f.to.uri.host);
  EXPECT_STREQ("5062", f.to.uri.port);
  EXPECT_EQ(1, f.to.uri.lr);
  EXPECT_STREQ("a6c85cf", f.to.tag);
  EXPECT_STREQ("x=1", f.to.otherParams);
  EXPECT_STREQ("192.0.2.4", f.contact->uri.host);
  EXPECT_EQ(120, f.contact->expires);
  EXPECT_DOUBLE_EQ(0.7, f.contact->q);
  EXPECT_STREQ("+sip.instance=\"<urn:x>\"", f.contact->otherParams);
  EXPECT_STREQ("us%40er@odd", f.from.uri.user);
  EXPECT_STREQ("9", f.from.tag);
}

struct ViaCase {
  const char* value;
  bool wellFormed;
  const char* protocol;
  const char* sentBy;
  const char* branch;
  const char* received;
  int rport;
  const char* other;
};

TEST(SIPHeaderParsersTest, ViaValues) {
  const ViaCase cases[] = {
      {"SIP/2.0/UDP h.example.com;branch=z9hG4bK1;rport", true, "SIP/2.0/UDP", "h.example.com",
       "z9hG4bK1", "", 0, ""},
      {"SIP/2.0/UDP 10.0.0.1:5060;rport=5062;received=1.2.3.4;branch=z9hG4bK2", true,
       "SIP/2.0/UDP", "10.0.0.1:5060", "z9hG4bK2", "1.2.3.4", 5062, ""},
      {"sip / 2.0 / tcp h;maddr=224.2.0.1;ttl=16;lr;x-y=z", true, "sip/2.0/tcp", "h", "", "", 0,
       "x-y=z"},
      {"garbage", false, "garbage//", "", "", "", 0, ""},
      {"SIP/2.0/UDP", false, "SIP/2.0/UDP", "", "", "", 0, ""},
      {"SIP/2.0 h", false, "SIP/2.0/h", "", "", "", 0, ""},
  };
  for (const ViaCase& c : cases) {
    SCOPED_TRACE(c.value);
    SIPViaEntry e;
    SIPParseViaValue(c.value, &e);
    EXPECT_EQ(1, e.filled);
    EXPECT_EQ(c.wellFormed, SIPIsViaEntryWellFormed(&e));
    EXPECT_STREQ(c.protocol, e.sentProtocol);
    EXPECT_STREQ(c.sentBy, e.sentBy);
    EXPECT_STREQ(c.branch, e.branch);
    EXPECT_STREQ(c.received, e.received);
    EXPECT_EQ(c.rport, e.rport);
    EXPECT_STREQ(c.other, e.otherParams);
  }
}

// Vias beyond the record's slots are kept as text after them, in order.
TEST(SIPHeaderParsersTest, ViasBeyondTheSlotsAreKeptWhole) {
  std::string headers;
  for (int i = 0; i < 15; ++i) headers += "Via: SIP/2.0/UDP h" + std::to_string(i) + "\r\n";
  SIPTransactionHolder r = Parse(headers);
  ASSERT_TRUE(r.IsSet());
  EXPECT_EQ(15, SIPCountVias(r->fields.vias));
  EXPECT_STREQ("h14", r->fields.vias[14].sentBy);
  EXPECT_TRUE(r->moreVias.IsEmpty());
  SIPParseError error = kSIPParseOK;
  r = ParseInto(WithMandatoryHeaders("SIP/2.0 200 OK\r\n" + headers +
                                     "Via: SIP/2.0/UDP h15\r\nv: SIP/2.0/UDP h16;rport=7\r\n\r\n"),
                SIPTransactionHolder(), &error);
  ASSERT_TRUE(r.IsSet()) << SIPParseErrorText(error);
  EXPECT_EQ(17, SIPCountAllVias(r.Get()));
  EXPECT_STREQ("Via: SIP/2.0/UDP h15\r\nVia: SIP/2.0/UDP h16;rport=7", r->moreVias.Text());
  // One of them malformed refuses the message as a slot's would.
  EXPECT_FALSE(ParseInto(WithMandatoryHeaders("SIP/2.0 200 OK\r\n" + headers + "Via: h15\r\n\r\n"),
                         SIPTransactionHolder(), &error)
                   .IsSet());
  EXPECT_EQ(kSIPParseBadVia, error);
}

TEST(SIPHeaderParsersTest, RouteSets) {
  std::string headers;
  for (int i = 0; i < 11; ++i) {
    headers += "Record-Route: <sip:p" + std::to_string(i) + ".example.com;lr>;x=" +
               std::to_string(i) + "\r\n";
  }
  SIPTransactionHolder r = Parse(headers);
  ASSERT_TRUE(r.IsSet());
  EXPECT_EQ(10, SIPCountRoutes(r->fields.routes));
  EXPECT_STREQ("p9.example.com", r->fields.routes[9].uri.host);
  EXPECT_STREQ("x=0", r->fields.routes[0].params);

  // A Route hop that names this listener is left out.
  SIPTransactionHolder account = MakeAccount();
  strcpy(account->connection.listenerAddress, "192.0.2.10");
  account->connection.listenerPort = 5070;
  SIPTransactionHolder call = SIPNewTransaction(account);
  ASSERT_TRUE(ParseInto("INVITE sip:a@b SIP/2.0\r\nVia: SIP/2.0/UDP h\r\nFrom: <sip:c@d>;tag=1\r\n"
                        "To: <sip:a@b>\r\nCall-ID: r1\r\nCSeq: 1 INVITE\r\n"
                        "Route: <sip:192.0.2.10:5070;lr>, <sip:next.example.com;lr>\r\n\r\n",
                        call)
                  .IsSet());
  EXPECT_EQ(1, SIPCountRoutes(call->fields.routes));
  EXPECT_STREQ("next.example.com", call->fields.routes[0].uri.host);
  EXPECT_EQ(1, call->fields.routes.Size());
  // Named last, it leaves no empty slot held behind the others.
  ASSERT_TRUE(ParseInto("INVITE sip:a@b SIP/2.0\r\nVia: SIP/2.0/UDP h\r\nFrom: <sip:c@d>;tag=1\r\n"
                        "To: <sip:a@b>\r\nCall-ID: r1\r\nCSeq: 1 INVITE\r\n"
                        "Route: <sip:next.example.com;lr>, <sip:192.0.2.10:5070;lr>\r\n\r\n",
                        call)
                  .IsSet());
  EXPECT_EQ(1, call->fields.routes.Size());
  EXPECT_STREQ("next.example.com", call->fields.routes[0].uri.host);
}

// A record holds the Via and route slots of the message it holds now, not
// those of a longer one it held before; slots past them read as empty.
TEST(SIPHeaderParsersTest, ARecordHoldsTheSlotsItsMessageCarries) {
  std::string wide;
  for (int i = 0; i < 15; ++i) wide += "Via: SIP/2.0/UDP h" + std::to_string(i) + "\r\n";
  for (int i = 0; i < 10; ++i) wide += "Record-Route: <sip:p" + std::to_string(i) + ".example.com;lr>\r\n";
  SIPTransactionHolder r = Parse(wide);
  ASSERT_TRUE(r.IsSet());
  EXPECT_EQ(15, r->fields.vias.Size());
  EXPECT_EQ(10, r->fields.routes.Size());
  SIPParseError error = kSIPParseOK;
  ASSERT_TRUE(ParseInto(WithMandatoryHeaders("SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP a\r\n"
                                             "Via: SIP/2.0/UDP b\r\nRecord-Route: <sip:p.example.com;lr>\r\n\r\n"),
                        r, &error)
                  .IsSet())
      << SIPParseErrorText(error);
  EXPECT_EQ(2, r->fields.vias.Size());
  EXPECT_EQ(1, r->fields.routes.Size());
  EXPECT_STREQ("b", r->fields.vias[1].sentBy);
  EXPECT_STREQ("p.example.com", r->fields.routes[0].uri.host);
  const SIPTransaction& held = *r.Get();
  EXPECT_EQ(0, held.fields.vias[2].filled);
  EXPECT_STREQ("", held.fields.vias[14].branch);
  EXPECT_EQ(0, held.fields.routes[9].filled);
  EXPECT_EQ(0, held.fields.vias[-1].filled);
  EXPECT_EQ(2, r->fields.vias.Size());  // reading held no slot more
}

TEST(SIPHeaderParsersTest, SlotListsCopyDeepAndKeepWhatTheyHold) {
  SIPRouteList a;
  SIPParseNameAddr(&a.Slot(2).uri, "<sip:third.example.com;lr>");
  a.Slot(2).filled = 1;
  EXPECT_EQ(3, a.Size());
  EXPECT_EQ(0, a[0].filled);
  EXPECT_EQ(1, SIPCountRoutes(a));
  SIPRouteList b = a;
  strcpy(b.Slot(2).uri.host, "changed.example.com");
  EXPECT_STREQ("third.example.com", a[2].uri.host);
  a.Resize(4);
  EXPECT_STREQ("third.example.com", a[2].uri.host);
  EXPECT_EQ(0, a[3].filled);
  a.Resize(1);
  EXPECT_EQ(0, SIPCountRoutes(a));
  EXPECT_EQ(0, a[2].filled);
  // Held again, a slot let go reads empty.
  EXPECT_EQ(0, a.Slot(2).filled);
  EXPECT_STREQ("", a[2].uri.host);
  a = b;
  EXPECT_EQ(3, a.Size());
  EXPECT_STREQ("changed.example.com", a[2].uri.host);
  b.Clear();
  EXPECT_EQ(0, b.Size());
  EXPECT_EQ(0, b[0].filled);
  EXPECT_STREQ("changed.example.com", a[2].uri.host);
}

TEST(SIPHeaderParsersTest, ChallengeFields) {
  SIPTransactionHolder account = MakeAccount();
  ASSERT_TRUE(ParseInto(WithMandatoryHeaders(
                            "SIP/2.0 407 Proxy Authentication Required\r\n"
                            "Proxy-Authenticate: Digest realm=\"atlanta.com\", domain=\"sip:ss1.example.com\", "
                            "nonce=\"f84f1cec41e6cbe5aea9c8e88d359\", opaque=\"\", stale=FALSE, "
                            "qop=\"auth-int,auth\"\r\n"
                            "WWW-Authenticate: Digest realm=\"second\"\r\n\r\n"),
                        account)
                  .IsSet());
  const SIPChallenge& c = *account->fields.challenge;
  EXPECT_STREQ("second", c.realm) << "WWW-Authenticate is read first and wins";
  ASSERT_TRUE(ParseInto(WithMandatoryHeaders(
                            "SIP/2.0 407 Proxy Authentication Required\r\n"
                            "Proxy-Authenticate: Digest realm=\"atlanta.com\", domain=\"sip:ss1.example.com\", "
                            "nonce=\"f84f1cec41e6cbe5aea9c8e88d359\", opaque=\"\", stale=FALSE, "
                            "qop=\"auth-int,auth\"\r\n\r\n"),
                        SIPNewTransaction(SIPTransactionHolder()))
                  .IsSet());
  SIPTransactionHolder other = SIPNewTransaction(account);
  ASSERT_TRUE(ParseInto(WithMandatoryHeaders(
                            "SIP/2.0 407 Proxy Authentication Required\r\n"
                            "Proxy-Authenticate: Digest realm=\"atlanta.com\", domain=\"sip:ss1.example.com\", "
                            "nonce=\"f84f1cec41e6cbe5aea9c8e88d359\", opaque=\"\", stale=FALSE, "
                            "qop=\"auth-int,auth\"\r\n\r\n"),
                        other)
                  .IsSet());
  const SIPChallenge& p = *other->fields.challenge;
  EXPECT_STREQ("Digest", p.scheme);
  EXPECT_STREQ("atlanta.com", p.realm);
  EXPECT_STREQ("sip:ss1.example.com", p.digestURI);
  EXPECT_STREQ("f84f1cec41e6cbe5aea9c8e88d359", p.nonce);
  EXPECT_STREQ("FALSE", p.stale);
  EXPECT_STREQ("MD5", p.algorithm);
  EXPECT_STREQ("auth-int", p.qop);
  EXPECT_STREQ("bob", p.userName) << "the account in force";
  EXPECT_STREQ("zanzibar", p.password);
}

TEST(SIPHeaderParsersTest, OtherHeaders) {
  SIPTransactionHolder r = Parse(
      "CSeq: 4711 NOTIFY\r\n"
      "Call-ID: abc@def\r\n"
      "Expires: 600;refresh\r\n"
      "Event: refer;id=93809824\r\n"
      "Subscription-State: terminated;reason=noresource;retry-after=30;expires=0\r\n"
      "Reason: \"SIP\";cause=200;text=\"Call completed elsewhere\"\r\n"
      "Refer-To: <sip:carol@chicago.com?Replaces=x%3Bto-tag%3D1>;method=INVITE\r\n"
      "Referred-By: <sip:alice@atlanta.com>;cid=\"20398823.2UWQFN309shb3@atlanta.com\";x=y\r\n"
      "Replaces: 98732@sip.example.com;from-tag=r33th4x0r;to-tag=ff87ff;early-only;z=1\r\n"
      "Content-Type: text/plain\r\n");
  ASSERT_TRUE(r.IsSet());
  const SIPMessageFields& f = r->fields;
  EXPECT_EQ(4711, f.cseqNumber);
  EXPECT_STREQ("NOTIFY", f.cseqMethod);
  EXPECT_STREQ("abc@def", f.callID);
  EXPECT_STREQ("600", f.expires);
  EXPECT_STREQ("refer", f.eventPackage);
  EXPECT_STREQ("93809824", f.eventID);
  EXPECT_STREQ("terminated", f.subscriptionState);
  EXPECT_STREQ("noresource", f.subscriptionReason);
  EXPECT_STREQ("30", f.subscriptionRetryAfter);
  EXPECT_STREQ("0", f.subscriptionExpires);
  EXPECT_STREQ("SIP", f.reasonProtocol);
  EXPECT_EQ(200, f.reasonCause);
  EXPECT_STREQ("Call completed elsewhere", f.reasonText);
  EXPECT_STREQ("carol", f.refer->referTo.user);
  EXPECT_STREQ("Replaces=x%3Bto-tag%3D1", f.refer->referTo.headers);
  EXPECT_STREQ("method=INVITE", f.refer->referToParams);
  EXPECT_STREQ("alice", f.refer->referredBy.user);
  EXPECT_STREQ("\"20398823.2UWQFN309shb3@atlanta.com\"", f.refer->referredByCid);
  EXPECT_STREQ("x=y", f.refer->referredByParams);
  EXPECT_STREQ("98732@sip.example.com", f.replaces->callID);
  EXPECT_STREQ("ff87ff", f.replaces->toTag);
  EXPECT_STREQ("r33th4x0r", f.replaces->fromTag);
  EXPECT_EQ(1, f.replaces->earlyOnly);
  EXPECT_STREQ("z=1", f.replaces->otherParams);
  EXPECT_STREQ("text/plain", f.contentType);
}

TEST(SIPHeaderParsersTest, OverLongValuesRefuseAReceivedMessage) {
  // Values that fit their fields exactly are kept whole; a Via's values
  // are read whatever their length.
  const std::string branch = "z9hG4bK" + std::string(2000, 'b'), host = std::string(300, 'h') + ".example.com";
  SIPTransactionHolder r = Parse("To: <sip:a@b>;tag=" + std::string(kSIPTagSize - 1, 't') +
                                 "\r\nCall-ID: " + std::string(kSIPCallIDSize - 1, 'c') + "\r\nCSeq: 1 " +
                                 std::string(63, 'M') + "\r\nVia: SIP/2.0/UDP " + host + ";branch=" + branch +
                                 ";maddr=" + host + "\r\n");
  ASSERT_TRUE(r.IsSet());
  EXPECT_EQ(kSIPTagSize - 1, strlen(r->fields.to.tag));
  EXPECT_EQ(kSIPCallIDSize - 1, strlen(r->fields.callID));
  EXPECT_EQ(63u, strlen(r->fields.cseqMethod));
  int last = 0;
  while (r->fields.vias[last + 1].filled) ++last;
  EXPECT_EQ(branch, std::string(r->fields.vias[last].branch.c_str()));
  EXPECT_EQ(host, std::string(r->fields.vias[last].sentBy.c_str()));
  EXPECT_EQ(host, std::string(r->fields.vias[last].maddr.c_str()));
  // Written back whole (the answer's Via).
  EXPECT_NE(std::string::npos, SIPFormatViaEntry(&r->fields.vias[last]).find(";branch=" + branch));
  // One character more in any of them: refused, nothing kept cut.
  const std::string cases[] = {
      "To: <sip:a@b>;tag=" + std::string(kSIPTagSize, 't') + "\r\n",
      "Call-ID: " + std::string(kSIPCallIDSize, 'c') + "\r\n",
      "CSeq: 1 " + std::string(64, 'M') + "\r\n",
  };
  for (const std::string& headers : cases) {
    SCOPED_TRACE(headers.substr(0, 20));
    SIPParseError error = kSIPParseOK;
    EXPECT_FALSE(ParseInto(WithMandatoryHeaders("SIP/2.0 200 OK\r\n" + headers + "\r\n"), SIPTransactionHolder(),
                           &error)
                     .IsSet());
    EXPECT_EQ(kSIPParseValueTooLong, error);
  }
}

}  // namespace
