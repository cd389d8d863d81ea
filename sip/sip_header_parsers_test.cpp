/*
 * Checks how single SIP header fields are cut into a record, mostly by parsing whole messages and
 * reading the record's fields back. A message text goes through WithMandatoryHeaders and ParseInto
 * into a transaction holder, and an ASSERT that the holder is set comes before its fields are
 * read. The Via and challenge parsers and the slot list are also called directly, without a
 * message. Several tests parse a second message into a record already in use, to see that nothing
 * of the first is left. The long-value tests check that a value wider than its field comes back
 * whole and can be emptied again.
 */
#include "sip/sip_header_parsers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "sip/sip_header_writers.h"
#include "sip/sip_test_util.h"

namespace {

// Puts the header lines under a 200 status line and parses them into a new record. Each line in
// headers must bring its own CRLF, as just the blank line that ends the header section is added
// here. A refused message gives a holder that is not set.
SIPTransactionHolder Parse(const std::string& headers) {
  return ParseInto(WithMandatoryHeaders("SIP/2.0 200 OK\r\n" + headers + "\r\n"), SIPTransactionHolder());
}

TEST(SIPHeaderParsersTest, NameAddrHeaders) {
  // In To, lr stands inside the angle brackets and belongs to the URI, while tag and x after them
  // belong to the header. Contact has no brackets, so its parameters count as the header's:
  // expires and q are read from there.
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
  // The tag has a field of its own, so it is taken out of the remaining parameters, which start
  // without a semicolon.
  EXPECT_STREQ("x=1", f.to.otherParams);
  EXPECT_STREQ("192.0.2.4", f.contact->uri.host);
  EXPECT_EQ(120, f.contact->expires);
  // 0.7 has no exact binary form, so the comparison allows for the last bits of the conversion.
  EXPECT_DOUBLE_EQ(0.7, f.contact->q);
  EXPECT_STREQ("+sip.instance=\"<urn:x>\"", f.contact->otherParams);
  // The user ends at the last @ before the host, so the earlier one stays part of it, and the
  // escape %40 is kept as sent.
  EXPECT_STREQ("us%40er@odd", f.from.uri.user);
  EXPECT_STREQ("9", f.from.tag);
}

// One Via value and what must be read from it. The rport column is 0 both for an absent parameter
// and for one without a number, as in the first row. The other column lists what no field or known
// parameter took.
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
  // The protocol is cut into three parts and joined again with slashes, so blanks around them
  // vanish and missing parts leave bare slashes: "garbage" gives "garbage//". In "SIP/2.0 h" the h
  // is taken as the transport, which leaves no sent-by, so the value is not well formed. The third
  // row shows that lower case is accepted and that maddr, ttl and lr do not end up among the other
  // parameters.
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
    // The entry is marked filled even for "garbage": the mark says that a value was read, and
    // whether it is usable is asked separately.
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
  // Fifteen values fill the slots exactly, h0 to h14, so nothing may spill into moreVias yet.
  for (int i = 0; i < 15; ++i) headers += "Via: SIP/2.0/UDP h" + std::to_string(i) + "\r\n";
  SIPTransactionHolder r = Parse(headers);
  ASSERT_TRUE(r.IsSet());
  EXPECT_EQ(15, SIPCountVias(r->fields.vias));
  EXPECT_STREQ("h14", r->fields.vias[14].sentBy);
  EXPECT_TRUE(r->moreVias.IsEmpty());
  SIPParseError error = kSIPParseOK;
  // The two further lines are the 16th and 17th. The last uses the compact name v, which the
  // normaliser turns into Via before the text is kept.
  r = ParseInto(WithMandatoryHeaders("SIP/2.0 200 OK\r\n" + headers +
                                     "Via: SIP/2.0/UDP h15\r\nv: SIP/2.0/UDP h16;rport=7\r\n\r\n"),
                SIPTransactionHolder(), &error);
  ASSERT_TRUE(r.IsSet()) << SIPParseErrorText(error);
  // SIPCountVias looks at the slot list alone, while this count adds the lines kept as text: 15 +
  // 2 = 17.
  EXPECT_EQ(17, SIPCountAllVias(r.Get()));
  // The kept lines are joined by CRLF, with none after the last.
  EXPECT_STREQ("Via: SIP/2.0/UDP h15\r\nVia: SIP/2.0/UDP h16;rport=7", r->moreVias.Text());
  // One of them malformed refuses the message as a slot's would.
  EXPECT_FALSE(ParseInto(WithMandatoryHeaders("SIP/2.0 200 OK\r\n" + headers + "Via: h15\r\n\r\n"),
                         SIPTransactionHolder(), &error)
                   .IsSet());
  // The value "h15" is read as a protocol name without version, transport or host, so the check
  // for a well-formed Via fails on it although it has no slot.
  EXPECT_EQ(kSIPParseBadVia, error);
}

TEST(SIPHeaderParsersTest, RouteSets) {
  std::string headers;
  // Eleven values are one more than the ten slots. p0 to p9 are kept in order, and p10 is in
  // neither the count nor a slot.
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
  // The parse call takes no listener address. It finds it through the account from which the call
  // is made, so address and port are set before that.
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
  // Size counts the slots held and SIPCountRoutes those filled. Both must be 1, or the skipped hop
  // has left an empty slot.
  EXPECT_EQ(1, call->fields.routes.Size());
  // Named last, it leaves no empty slot held behind the others.
  ASSERT_TRUE(ParseInto("INVITE sip:a@b SIP/2.0\r\nVia: SIP/2.0/UDP h\r\nFrom: <sip:c@d>;tag=1\r\n"
                        "To: <sip:a@b>\r\nCall-ID: r1\r\nCSeq: 1 INVITE\r\n"
                        "Route: <sip:next.example.com;lr>, <sip:192.0.2.10:5070;lr>\r\n\r\n",
                        call)
                  .IsSet());
  // Here the own hop comes after slot 0 is filled. Taking a slot before comparing the address
  // would show as a size of 2.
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
  // The same record is parsed into again, so its lists have to shrink from 15 and 10 slots to 2
  // and 1.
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
  // Index 2 is the first past the two held. It, 14 and -1 all fall outside the list's range check
  // and give the shared empty entry, not storage left from the longer message.
  EXPECT_EQ(0, held.fields.vias[2].filled);
  EXPECT_STREQ("", held.fields.vias[14].branch);
  EXPECT_EQ(0, held.fields.routes[9].filled);
  EXPECT_EQ(0, held.fields.vias[-1].filled);
  EXPECT_EQ(2, r->fields.vias.Size());  // reading held no slot more
}

TEST(SIPHeaderParsersTest, SlotListsCopyDeepAndKeepWhatTheyHold) {
  SIPRouteList a;
  // Asking an empty list for slot 2 resizes it to three, so slots 0 and 1 come into being
  // unfilled.
  SIPParseNameAddr(&a.Slot(2).uri, "<sip:third.example.com;lr>");
  a.Slot(2).filled = 1;
  EXPECT_EQ(3, a.Size());
  EXPECT_EQ(0, a[0].filled);
  // The count passes over the unfilled slots 0 and 1 and still finds slot 2. It does not stop at
  // the first gap.
  EXPECT_EQ(1, SIPCountRoutes(a));
  SIPRouteList b = a;
  // Changes the copy's entry through its own storage; the source must not see it.
  b.Slot(2).uri.host.Assign("changed.example.com");
  EXPECT_STREQ("third.example.com", a[2].uri.host);
  // Four slots exceed the capacity of three, so a new block is made, the entries are copied over,
  // and the old block stays on the outgrown chain until the list is destroyed.
  a.Resize(4);
  EXPECT_STREQ("third.example.com", a[2].uri.host);
  EXPECT_EQ(0, a[3].filled);
  // Shrinking resets slots 1 and 2 to new values but keeps the block of four, so the later Slot(2)
  // gets the same memory back. Without that reset it would show third.example.com again.
  a.Resize(1);
  EXPECT_EQ(0, SIPCountRoutes(a));
  EXPECT_EQ(0, a[2].filled);
  // Held again, a slot let go reads empty.
  EXPECT_EQ(0, a.Slot(2).filled);
  EXPECT_STREQ("", a[2].uri.host);
  // Assigning over a list in use replaces its entries one by one; three slots fit the block of
  // four already held.
  a = b;
  EXPECT_EQ(3, a.Size());
  EXPECT_STREQ("changed.example.com", a[2].uri.host);
  // Clear empties the entries in place and sets the size to 0 without freeing the block. The
  // assigned list has its own entries and keeps them.
  b.Clear();
  EXPECT_EQ(0, b.Size());
  EXPECT_EQ(0, b[0].filled);
  EXPECT_STREQ("changed.example.com", a[2].uri.host);
}

TEST(SIPHeaderParsersTest, ChallengeFields) {
  SIPTransactionHolder account = MakeAccount();
  // Both challenges share one block in the record, so one of them has to give way. The order of
  // the lines in the message does not decide it: Proxy-Authenticate stands first here.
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
  // A transaction made from an empty holder has no account to take credentials from, and the
  // challenge must still parse.
  ASSERT_TRUE(ParseInto(WithMandatoryHeaders(
                            "SIP/2.0 407 Proxy Authentication Required\r\n"
                            "Proxy-Authenticate: Digest realm=\"atlanta.com\", domain=\"sip:ss1.example.com\", "
                            "nonce=\"f84f1cec41e6cbe5aea9c8e88d359\", opaque=\"\", stale=FALSE, "
                            "qop=\"auth-int,auth\"\r\n\r\n"),
                        SIPNewTransaction(SIPTransactionHolder()))
                  .IsSet());
  // Made from the account, so the user name and password checked below come from there, as the
  // message holds neither.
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
  // The digest URI is filled from the challenge's domain parameter.
  EXPECT_STREQ("sip:ss1.example.com", p.digestURI);
  EXPECT_STREQ("f84f1cec41e6cbe5aea9c8e88d359", p.nonce);
  EXPECT_STREQ("FALSE", p.stale);
  // The challenge names no algorithm, and the field then reads MD5.
  EXPECT_STREQ("MD5", p.algorithm);
  // Of the offered list "auth-int,auth" the first entry is kept.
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
  // The number is kept as text and cut at the semicolon, so "600;refresh" gives "600".
  EXPECT_STREQ("600", f.expires);
  EXPECT_STREQ("refer", f.eventPackage);
  EXPECT_STREQ("93809824", f.eventID);
  EXPECT_STREQ("terminated", f.subscriptionState);
  EXPECT_STREQ("noresource", f.subscriptionReason);
  EXPECT_STREQ("30", f.subscriptionRetryAfter);
  EXPECT_STREQ("0", f.subscriptionExpires);
  EXPECT_STREQ("SIP", f.reasonProtocol);
  EXPECT_EQ(200, f.reasonCause);
  // The quotes around the text are removed, unlike those around the cid of Referred-By further
  // down, which stay part of the value.
  EXPECT_STREQ("Call completed elsewhere", f.reasonText);
  EXPECT_STREQ("carol", f.refer->referTo.user);
  // What follows the question mark inside the brackets is kept still escaped; %3B and %3D are not
  // decoded here.
  EXPECT_STREQ("Replaces=x%3Bto-tag%3D1", f.refer->referTo.headers);
  EXPECT_STREQ("method=INVITE", f.refer->referToParams);
  EXPECT_STREQ("alice", f.refer->referredBy.user);
  EXPECT_STREQ("\"20398823.2UWQFN309shb3@atlanta.com\"", f.refer->referredByCid);
  EXPECT_STREQ("x=y", f.refer->referredByParams);
  EXPECT_STREQ("98732@sip.example.com", f.replaces->callID);
  // The header gives from-tag before to-tag, so the tags must be told apart by name and not by
  // position.
  EXPECT_STREQ("ff87ff", f.replaces->toTag);
  EXPECT_STREQ("r33th4x0r", f.replaces->fromTag);
  // early-only carries no value; being present is enough to set the flag.
  EXPECT_EQ(1, f.replaces->earlyOnly);
  EXPECT_STREQ("z=1", f.replaces->otherParams);
  EXPECT_STREQ("text/plain", f.contentType);
}

TEST(SIPHeaderParsersTest, ValuesOfAnyLengthAreKeptWhole) {
  // A Via's values, as every other, are read whatever their length and
  // written back whole (the answer's Via).
  const std::string branch = "z9hG4bK" + std::string(2000, 'b'), host = std::string(300, 'h') + ".example.com";
  // Each value is wider than its field: the branch has 2007 characters for a width of 129, the
  // host 312 for 129 as sent-by and 33 as received, and the last parameter 700 for 516.
  SIPTransactionHolder r = Parse("Via: SIP/2.0/UDP " + host + ";branch=" + branch + ";maddr=" + host +
                                 ";received=" + host + ";" + std::string(700, 'v') + "\r\n");
  ASSERT_TRUE(r.IsSet());
  // Walks to the last filled entry. The loop needs no bound of its own, because an index past the
  // slots held reads as an unfilled entry.
  int last = 0;
  while (r->fields.vias[last + 1].filled) ++last;
  EXPECT_EQ(branch, r->fields.vias[last].branch.str());
  EXPECT_EQ(host, r->fields.vias[last].sentBy.str());
  EXPECT_EQ(host, r->fields.vias[last].maddr.str());
  EXPECT_EQ(host, r->fields.vias[last].received.str());
  EXPECT_EQ(std::string(700, 'v'), r->fields.vias[last].otherParams.str());
  // The writer must give back the long branch too, since the answer's Via is written from this
  // entry.
  EXPECT_NE(std::string::npos, SIPFormatViaEntry(&r->fields.vias[last]).find(";branch=" + branch));

  // All three are longer than 1025, the widest of the header's text fields. They differ in length
  // and letter, so a value that lands in the wrong field shows up in the comparison.
  const std::string l1(1500, 'a'), l2(2000, 'b'), l3(3000, 'c');
  struct Case {
    const char* name;
    std::string headers;  // of a request; "R " starts with its Request-URI
    // Picks the fields under test out of the record; where there are several, they are joined with
    // a bar so that one string is compared.
    std::function<std::string(const SIPMessageFields&)> read;
    std::string want;
    // Rows that leave this out send OPTIONS. The method row sets it to the same long word as its
    // CSeq line.
    std::string method = "OPTIONS";
  };
  const Case cases[] = {
      {"Call-ID", "Call-ID: " + l3, [](const SIPMessageFields& f) { return f.callID.str(); }, l3},
      {"From tag", "From: <sip:a@b>;tag=" + l2, [](const SIPMessageFields& f) { return f.from.tag.str(); }, l2},
      {"To tag", "To: <sip:a@b>;tag=" + l2, [](const SIPMessageFields& f) { return f.to.tag.str(); }, l2},
      {"From display name", "From: \"" + l1 + "\" <sip:a@b>;tag=1",
       [](const SIPMessageFields& f) { return f.from.uri.displayName.str(); }, l1},
      {"To parameters", "To: <sip:a@b>;x=" + l1,
       [](const SIPMessageFields& f) { return f.to.otherParams.str(); }, "x=" + l1},
      {"Request-URI", "R sip:" + l2 + "@example.com",
       [](const SIPMessageFields& f) { return f.requestURI.user.str(); }, l2},
      {"Contact URI", "Contact: <sip:u@" + l2 + ";" + l1 + ">",
       [](const SIPMessageFields& f) { return SIPFormatURI(&f.contact->uri, 0); }, "sip:u@" + l2 + ";" + l1},
      {"method", "CSeq: 1 " + l1,
       [](const SIPMessageFields& f) { return f.method.str() + "|" + f.cseqMethod.str(); }, l1 + "|" + l1, l1},
      {"Route", "Record-Route: <sip:" + l2 + ";lr>;" + l1,
       [](const SIPMessageFields& f) { return f.routes[0].uri.host.str() + "|" + f.routes[0].params.str(); },
       l2 + "|" + l1},
      {"Event", "Event: " + l1 + ";id=" + l2,
       [](const SIPMessageFields& f) { return f.eventPackage.str() + "|" + f.eventID.str(); }, l1 + "|" + l2},
      {"Subscription-State", "Subscription-State: active;reason=" + l1,
       [](const SIPMessageFields& f) { return f.subscriptionReason.str(); }, l1},
      {"Reason", "Reason: SIP;cause=200;text=\"" + l1 + "\"",
       [](const SIPMessageFields& f) { return f.reasonText.str(); }, l1},
      {"Replaces", "Replaces: " + l3 + ";to-tag=" + l2 + ";from-tag=" + l1,
       [](const SIPMessageFields& f) {
         return f.replaces->callID.str() + "|" + f.replaces->toTag.str() + "|" + f.replaces->fromTag.str();
       },
       l3 + "|" + l2 + "|" + l1},
      {"Refer-To", "Refer-To: <sip:" + l2 + "@example.com?Replaces=" + l1 + ">",
       [](const SIPMessageFields& f) { return f.refer->referTo.user.str() + "|" + f.refer->referTo.headers.str(); },
       l2 + "|Replaces=" + l1},
      {"Referred-By", "Referred-By: <sip:a@b>;cid=" + l1,
       [](const SIPMessageFields& f) { return f.refer->referredByCid.str(); }, l1},
      {"challenge", "WWW-Authenticate: Digest realm=\"" + l1 + "\", nonce=\"" + l3 + "\"",
       [](const SIPMessageFields& f) { return f.challenge->realm.str() + "|" + f.challenge->nonce.str(); },
       l1 + "|" + l3},
      {"Content-Type", "Content-Type: application/x-" + l1,
       [](const SIPMessageFields& f) { return f.contentType.str(); }, "application/x-" + l1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string uri = "sip:bob@example.com", headers = c.headers;
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // "R sip:b..." becomes the Request-URI "sip:b...", and no header line is left to send. Names
    // such as Record-Route do not match, as the blank is part of the prefix.
    if (headers.rfind("R ", 0) == 0) {
      uri = headers.substr(2);
      headers.clear();
    }
    // With no header line its CRLF is left out as well, since an empty line would end the header
    // section there.
    const std::string wire = c.method + " " + uri + " SIP/2.0\r\n" + (headers.empty() ? "" : headers + "\r\n") + "\r\n";
    SIPParseError error = kSIPParseOK;
    SIPTransactionHolder record = ParseInto(WithMandatoryHeaders(wire), SIPTransactionHolder(), &error);
    ASSERT_TRUE(record.IsSet()) << SIPParseErrorText(error);
    EXPECT_EQ(c.want, c.read(record->fields));
    // Read again into the record: the short values of another message go
    // back in place, the long ones come whole again.
    ASSERT_TRUE(ParseInto(WithMandatoryHeaders("OPTIONS sip:x@y SIP/2.0\r\nEvent: e\r\n\r\n"), record).IsSet());
    // The record now holds the second message. For the Event row this means that one character has
    // replaced a value of 1500.
    EXPECT_EQ("e", record->fields.eventPackage.str());
    // The long message goes in a third time, into fields that have just held short values or none.
    ASSERT_TRUE(ParseInto(WithMandatoryHeaders(wire), record, &error).IsSet()) << SIPParseErrorText(error);
    EXPECT_EQ(c.want, c.read(record->fields));
  }
}

}  // namespace

// A value emptied in place (as a record in use is before the next message is
// read into it) holds what a new one holds, every field included, also after
// a value too long to be held in place; a challenge's credentials are
// overwritten.
TEST(SIPHeaderParsersTest, ValuesEmptiedInPlaceEqualNewOnes) {
  const std::string longHost = std::string(300, 'h') + ".example";
  SIPURI uri = {};
  // The address sets nearly every part a URI can have, so that a field missed by the emptying has
  // something left to show.
  SIPParseNameAddr(&uri, ("\"Name\" <sips:user@" + longHost +
                          ":5061;transport=tcp;user=phone;method=INVITE;ttl=5;maddr=192.0.2.1;lr;x=y?h=v>")
                             .c_str());
  // Makes sure that the host really is held out of place; with a short host the check after the
  // emptying would prove nothing.
  ASSERT_TRUE(uri.host.HeldLong());
  ASSERT_EQ(5, uri.ttl);
  SIPEmptyValue(uri);
  const SIPURI fresh = {};
  // Compares what the writer makes of both values, which also covers fields not named one by one
  // below.
  EXPECT_EQ(SIPFormatURI(&fresh, 0), SIPFormatURI(&uri, 0));
  EXPECT_EQ("", uri.displayName.str() + uri.host.str() + uri.maddr.str() + uri.transport.str());
  EXPECT_EQ(0, uri.ttl);
  EXPECT_EQ(0, uri.lr);
  // An emptied field goes back to its storage in place.
  EXPECT_FALSE(uri.host.HeldLong());

  SIPViaEntry via = {};
  SIPParseViaValue("SIP/2.0/UDP 192.0.2.1:5060;branch=z9hG4bK1;received=192.0.2.2;rport=5;ttl=3;maddr=m;x=y",
                   &via);
  ASSERT_EQ(5, via.rport);
  SIPEmptyValue(via);
  const SIPViaEntry freshVia = {};
  EXPECT_EQ(SIPFormatViaEntry(&freshVia), SIPFormatViaEntry(&via));
  // Before the emptying these were 1, 5 and 3, so one field left out would make the sum differ
  // from 0.
  EXPECT_EQ(0, via.filled + via.rport + via.ttl);

  SIPChallenge challenge = {};
  // The nonce of 1500 characters exceeds its width of 1025, so the challenge holds a long value
  // when it is emptied.
  ASSERT_EQ(1, SIPParseChallengeInto("Digest realm=\"r\", nonce=\"" + std::string(1500, 'n') + "\", qop=auth",
                                     &challenge, "bob", "zanzibar"));
  SIPEmptyValue(challenge);
  // As long as the whole array, so that every byte is compared. Setting just the first byte to
  // zero would make the text empty but leave "anzibar" in memory. The user name's array has the
  // same size of 129.
  const char zeros[sizeof(challenge.password)] = {};
  EXPECT_EQ(0, memcmp(zeros, challenge.password, sizeof(zeros)));
  EXPECT_EQ(0, memcmp(zeros, challenge.userName, sizeof(challenge.userName)));
  EXPECT_EQ("", challenge.realm.str() + challenge.nonce.str() + challenge.qop.str() + challenge.scheme.str());
}
