// The reader of received messages against the torture messages of RFC 4475
// (testdata/torture/, one file per message, named as in the RFC): every
// valid message is read with its key fields right, and every invalid one
// that a strict element must reject is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sip/sip_builders.h"
#include "sip/sip_message.h"
#include "sip/sip_session.h"
#include "testing/test_files.h"
#include "testing/test_paths.h"

namespace {

// Ends in a slash because file names are appended to it directly.
const std::string kTorture = vyncc_testing::TestSourceDir() + "/sip/testdata/torture/";

// What one message must read as; Differences compares it with the parsed record. The rows fill it
// by position, so a new member has to go in at the same place in every row. The std::string
// members are those that some row fills from a constant built below.
struct ValidCase {
  const char* file;
  std::string method;  // empty for a response
  // Decides which checks run: with 0 the method and the Request-URI are compared, otherwise the
  // status code, and the method and request columns are ignored.
  int status;          // 0 for a request
  const char* requestUser;
  const char* requestHost;
  const char* toUser;
  const char* toHost;
  const char* toTag;
  std::string fromUser;
  const char* fromHost;
  std::string fromTag;
  std::string callID;
  int cseq;
  std::string cseqMethod;
  int vias;
  const char* topViaProtocol;
  const char* topViaSentBy;
  const char* topViaBranch;
  std::string contactUser;  // empty: no Contact
  const char* contactHost;
  int contentLength;  // also the body's length
};

// Stands in two columns of the intmeth row, as the request's method and as the method in CSeq.
const std::string kIntmethMethod = "!interesting-Method0123456789_*+`.%indeed'~";

// 23 characters five times, 115 in all. The strings built here must stay above kValid: objects of
// one source file are initialised in order of definition, and the table copies them.
const std::string kLongreqCaller = [] {
  std::string name;
  for (int i = 0; i < 5; ++i) name += "amazinglylongcallername";
  return name;
}();
// 11 + 20 * 6 + 10 = 141 characters.
const std::string kLongreqCallID = [] {
  std::string id = "longreq.one";
  for (int i = 0; i < 20; ++i) id += "really";
  return id + "longcallid";
}();

// 2 + 50 * 3 + 3 = 155 characters.
const std::string kLongreqTag = [] {
  std::string tag = "12";
  for (int i = 0; i < 50; ++i) tag += "982";
  return tag + "424";
}();

// The branch of the Via the request was first sent with (215 characters).
const std::string kLongreqBranch = [] {
  // 8 + 49 * 4 + 11 gives the 215 characters.
  std::string branch = "verylong";
  for (int i = 0; i < 49; ++i) branch += "long";
  return branch + "branchvalue";
}();

// Percent escapes are expected just as they were sent: "%75se%72" is not turned into "user", and a
// decoded "%00" would end a C string early. An empty tag, branch or contact means that the record
// must hold an empty text there. The sent-by column includes the port where the Via has one, as in
// mpart01.
const ValidCase kValid[] = {
    {"wsinv", "INVITE", 0, "vivekg", "chair-dnrc.example.com", "vivekg", "chair-dnrc.example.com",
     "1918181833n", "jdrosen", "example.com", "98asjd8", "wsinv.ndaksdj@192.0.2.1", 9, "INVITE", 3,
     "SIP/2.0/UDP", "192.0.2.2", "390skdjuw", "jdrosen", "example.com", 150},
    {"intmeth", kIntmethMethod, 0,
     "1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*:&it+has=1,weird!*pas$wo~d_too.(doesn't-it)",
     "example.com", "1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*", "example.com", "",
     "mundane", "example.com", "_token~1'+`*%!-.", "intmeth.word%ZK-!.*_+'@word`~)(><:\\/\"][?}{",
     139122385, kIntmethMethod, 1, "SIP/2.0/TCP", "host1.example.com", "z9hG4bK-.!%66*_+`'~", "",
     "", 0},
    {"esc01", "INVITE", 0, "sips%3Auser%40example.com", "example.net", "%75se%72", "example.com", "",
     "I%20have%20spaces", "example.net", "938", "esc01.239409asdfakjkn23onasd0-3234", 234234,
     "INVITE", 1, "SIP/2.0/UDP", "host5.example.net", "z9hG4bKkdjuw", "cal%6Cer",
     "host5.example.net", 150},
    {"escnull", "REGISTER", 0, "", "example.com", "null-%00-null", "example.com", "",
     "null-%00-null", "example.com", "839923423", "escnull.39203ndfvkjdasfkq3w4otrq0adsfdfnavd",
     14398234, "REGISTER", 1, "SIP/2.0/UDP", "host5.example.com", "z9hG4bKkdjuw", "%00",
     "host5.example.com", 0},
    {"esc02", "RE%47IST%45R", 0, "", "registrar.example.com", "resource", "example.com", "",
     "resource", "example.com", "f232jadfj23", "esc02.asdfnqwo34rq23i34jrjasdcnl23nrlknsdf", 29344,
     "RE%47IST%45R", 1, "SIP/2.0/TCP", "host.example.com", "z9hG4bK209823", "alias1",
     "host1.example.com", 0},
    {"lwsdisp", "OPTIONS", 0, "user", "example.com", "user", "example.com", "", "caller",
     "example.com", "323", "lwsdisp.1234abcd@funky.example.com", 60, "OPTIONS", 1, "SIP/2.0/UDP",
     "funky.example.com", "z9hG4bKkdjuw", "", "", 0},
    {"dblreq", "REGISTER", 0, "", "example.com", "j.user", "example.com", "", "j.user",
     "example.com", "43251j3j324", "dblreq.0ha0isndaksdj99sdfafnl3lk233412", 8, "REGISTER", 1,
     "SIP/2.0/UDP", "192.0.2.125", "z9hG4bKkdjuw23492", "j.user", "host.example.com", 0},
    {"semiuri", "OPTIONS", 0, "user;par=u%40example.net", "example.com", "j_user", "example.com",
     "", "caller", "example.org", "33242", "semiuri.0ha0isndaksdj", 8, "OPTIONS", 1, "SIP/2.0/UDP",
     "192.0.2.1", "z9hG4bKkdjuw", "", "", 0},
    {"transports", "OPTIONS", 0, "user", "example.com", "user", "example.com", "", "caller",
     "example.com", "323", "transports.kijh4akdnaqjkwendsasfdj", 60, "OPTIONS", 5, "SIP/2.0/UDP",
     "t1.example.com", "z9hG4bKkdjuw", "", "", 0},
    {"mpart01", "MESSAGE", 0, "kumiko", "example.org", "kumiko", "example.org", "", "fluffy",
     "example.com", "2fb0dcc9", "3d9485ad0c49859b@Zmx1ZmZ5LW1hYy0xNi5sb2NhbA..", 1, "MESSAGE", 1,
     "SIP/2.0/UDP", "127.0.0.1:5070", "z9hG4bK-d87543-4dade06d0bdb11ee-1--d87543-", "fluffy",
     "127.0.0.1", 371},
    {"longreq", "INVITE", 0, "user", "example.com", "user", "example.com", "", kLongreqCaller,
     "example.net",
     kLongreqTag,
     kLongreqCallID, 3882340, "INVITE", 34, "SIP/2.0/TCP", "sip33.example.com", "",
     kLongreqCaller, "host5.example.net", 150},
    {"unreason", "", 200, "", "", "user", "example.edu", "2229", "user", "example.com", "11141343",
     "unreason.1234ksdfak3j2erwedfsASdf", 35, "INVITE", 1, "SIP/2.0/UDP", "192.0.2.198",
     "z9hG4bK1324923", "user", "host198.example.com", 154},
    {"noreason", "", 100, "", "", "user", "example.edu", "902jndnke3", "user", "example.com",
     "39ansfi3", "noreason.asndj203insdf99223ndf", 35, "INVITE", 1, "SIP/2.0/UDP", "192.0.2.105",
     "z9hG4bK2398ndaoe", "user", "host105.example.com", 0},
};

// The invalid messages a strict element refuses.
const char* const kInvalid[] = {
    "badinv01", "clerr",    "ncl",      "scalar02",   "scalarlg",   "quotbal", "lwsruri",
    "lwsstart", "trws",     "escruri",  "baddate",    "regbadct",   "badaspec", "baddn",
    "badvers",  "mismatch01", "mismatch02", "bigcode",
};

// Uses EXPECT_TRUE because ASSERT_TRUE cannot stand in a function that returns a value. A file
// that cannot be read therefore fails the test here while the caller goes on, so a missing fixture
// cannot pass for a message that was refused.
std::string ReadFixture(const char* name) {
  std::string bytes;
  EXPECT_TRUE(ReadTestFile(kTorture + name + ".msg", &bytes)) << name;
  return bytes;
}

// Reads a message as the listener does: a buffer with room to normalise.
SIPTransactionHolder Parse(const std::string& wire, SIPParseError* error) {
  // One buffer serves every call, so its bytes last only until the next Parse.
  static std::vector<char> buffer;
  // Sized from the message at hand, so a test may lengthen the message first and still leave 4096
  // zero bytes spare behind it.
  buffer.assign(wire.size() + 4096, '\0');
  // Copied by length, since a torture message may hold NUL bytes at which a string copy would
  // stop.
  memcpy(buffer.data(), wire.data(), wire.size());
  return SIPCreateParsedReceived(buffer.data(), wire.size(), buffer.size(), SIPTransactionHolder(),
                                 error);
}

// The three overloads bring strings, fixed character arrays and fields of any length to
// std::string, so that one check can compare them all. The pointer form needs a pointer that is
// not null.
std::string TextOf(const std::string& text) { return text; }
std::string TextOf(const char* text) { return text; }
template <size_t N>
std::string TextOf(const SIPFieldText<N>& text) {
  return text.str();
}

// The differences between the record and the case ("" when it is read right).
std::string Differences(const ValidCase& c, const SIPTransaction& record, const std::string& wire) {
  // Differences are collected rather than ended at the first, so a single run shows everything
  // read wrong in a message.
  std::string out;
  // Generic lambda: the two sides may differ in type, since TextOf converts each before the
  // comparison. Numbers have to be passed through std::to_string first.
  auto check = [&](const char* what, const auto& gotValue, const auto& wantValue) {
    std::string got = TextOf(gotValue), want = TextOf(wantValue);
    if (got != want) out += std::string(what) + ": got [" + got + "] want [" + want + "]\n";
  };
  const SIPMessageFields& f = record.fields;
  if (c.status == 0) {
    check("role", SIPIsRequestRole(&record) ? "request" : "response", "request");
    check("method", f.method, c.method);
    check("request user", f.requestURI.user, c.requestUser);
    check("request host", f.requestURI.host, c.requestHost);
  } else {
    check("role", SIPIsResponseRole(&record) ? "response" : "request", "response");
    check("status", std::to_string(f.statusCode), std::to_string(c.status));
  }
  check("to user", f.to.uri.user, c.toUser);
  check("to host", f.to.uri.host, c.toHost);
  check("to tag", f.to.tag, c.toTag);
  check("from user", f.from.uri.user, c.fromUser);
  check("from host", f.from.uri.host, c.fromHost);
  check("from tag", f.from.tag, c.fromTag);
  check("call-id", f.callID, c.callID);
  check("cseq", std::to_string(f.cseqNumber), std::to_string(c.cseq));
  check("cseq method", f.cseqMethod, c.cseqMethod);
  // The total comes from SIPCountAllVias and not from the vias array, of which only the first
  // entry, the topmost Via, is looked at here.
  check("vias", std::to_string(SIPCountAllVias(&record)), std::to_string(c.vias));
  check("top via protocol", f.vias[0].sentProtocol, c.topViaProtocol);
  check("top via sent-by", f.vias[0].sentBy.c_str(), c.topViaSentBy);
  check("top via branch", f.vias[0].branch.c_str(), c.topViaBranch);
  // Read for messages without a Contact too, so contact has to point to a value in every record;
  // user and host are then expected empty.
  check("contact user", f.contact->uri.user, c.contactUser);
  check("contact host", f.contact->uri.host, c.contactHost);
  // The field is kept as text, so a row with 0 asks for "0" and an empty field would be reported.
  check("content-length", f.contentLength, std::to_string(c.contentLength));
  check("body length", std::to_string(record.bodyLength), std::to_string(c.contentLength));
  // The bodies are compared only when the lengths agree, so memcmp never reads past the record's
  // body. A wrong length has already been reported above.
  if (c.contentLength > 0 && record.bodyLength == static_cast<size_t>(c.contentLength)) {
    // The body begins behind the first empty line; the 4 skips its two line ends. It is compared
    // with the bytes as read from the file, not with the buffer the parser worked in.
    size_t start = wire.find("\r\n\r\n") + 4;
    if (memcmp(record.body.Text(), wire.data() + start, c.contentLength) != 0) out += "body differs\n";
  }
  return out;
}

TEST(SIPTortureTest, ValidMessagesAreReadRight) {
  // Only for the printed summary; the expectations decide whether the test passes.
  int right = 0;
  for (const ValidCase& c : kValid) {
    std::string wire = ReadFixture(c.file);
    SIPParseError error = kSIPParseOK;
    SIPTransactionHolder record = Parse(wire, &error);
    if (!record.IsSet()) {
      ADD_FAILURE() << c.file << " refused: " << SIPParseErrorText(error);
      // There is no record to compare after a refusal, so the loop goes on to the next message
      // instead of reading through an empty holder.
      continue;
    }
    std::string differences = Differences(c, *record.Get(), wire);
    EXPECT_EQ("", differences) << c.file;
    if (differences.empty()) ++right;
  }
  printf("torture: %d of %d valid messages read right\n", right,
         static_cast<int>(sizeof(kValid) / sizeof(kValid[0])));
}

TEST(SIPTortureTest, InvalidMessagesAreRefused) {
  int refused = 0;
  for (const char* name : kInvalid) {
    std::string wire = ReadFixture(name);
    // Starts as OK, so a refusal that sets no error is caught by the check below.
    SIPParseError error = kSIPParseOK;
    SIPTransactionHolder record = Parse(wire, &error);
    EXPECT_FALSE(record.IsSet()) << name << " accepted";
    if (!record.IsSet()) {
      ++refused;
      EXPECT_NE(kSIPParseOK, error) << name;
    }
  }
  printf("torture: %d of %d invalid messages refused\n", refused,
         static_cast<int>(sizeof(kInvalid) / sizeof(kInvalid[0])));
}

// longreq passed 34 proxies: the answer to it names every one of them, in
// order, with the whole Call-ID and the caller's tag.
TEST(SIPTortureTest, AnswerToLongRequestCarriesEveryViaAndTheWholeIdentity) {
  SIPParseError error = kSIPParseOK;
  std::string wire = ReadFixture("longreq");
  SIPTransactionHolder request = Parse(wire, &error);
  ASSERT_TRUE(request.IsSet()) << SIPParseErrorText(error);
  // The answer is written into the request's own record, which is why the text is taken from
  // request->outgoingMessage afterwards.
  ASSERT_TRUE(SIPPrepareTransactionResponse(200, nullptr, nullptr, nullptr, request).IsSet());
  std::string answer = request->outgoingMessage.Text();
  size_t at = 0;
  // The hops count down from sip33, the topmost Via, to sip1. With the first sender's Via, checked
  // after the loop, that makes 34.
  for (int hop = 33; hop >= 1; --hop) {
    std::string line = "\r\nVia: SIP/2.0/TCP sip" + std::to_string(hop) + ".example.com\r\n";
    size_t found = answer.find(line, at);
    ASSERT_NE(std::string::npos, found) << "hop " << hop << " missing or out of order";
    // Steps on by one character only: the line end that closes this match also opens the next line
    // searched for, so skipping the whole match would miss the following hop. Searching from here
    // onwards is what proves the order.
    at = found + 1;
  }
  // The semicolon after the branch shows that the value was not cut before its end.
  EXPECT_NE(std::string::npos,
            answer.find("\r\nVia: SIP/2.0/TCP host.example.com;branch=" + kLongreqBranch + ";", at))
      << answer;
  // The line ends on both sides make the match cover the whole header line, so a shortened or
  // lengthened Call-ID would fail.
  EXPECT_NE(std::string::npos, answer.find("\r\nCall-ID: " + kLongreqCallID + "\r\n"));
  EXPECT_NE(std::string::npos, answer.find(";tag=" + kLongreqTag));
  // The answer read back into the record keeps the whole list too.
  EXPECT_EQ(34, SIPCountAllVias(request.Get()));
}

// A value of any length is read, kept and echoed whole: here longreq with a
// Call-ID of 3,000 characters and a From tag of 2,000.
TEST(SIPTortureTest, ValueOfAnyLengthIsKeptAndEchoedWhole) {
  SIPParseError error = kSIPParseOK;
  std::string wire = ReadFixture("longreq");
  const std::string callID(3000, 'c'), tag(2000, 't');
  // Changing headers leaves Content-Length right, as it counts the body only. Were the text not in
  // the fixture, find would give npos and replace would throw, so the test cannot run on an
  // unchanged message unnoticed.
  wire.replace(wire.find(kLongreqCallID), kLongreqCallID.size(), callID);
  wire.replace(wire.find(kLongreqTag), kLongreqTag.size(), tag);
  SIPTransactionHolder request = Parse(wire, &error);
  ASSERT_TRUE(request.IsSet()) << SIPParseErrorText(error);
  EXPECT_EQ(callID, request->fields.callID.str());
  EXPECT_EQ(tag, request->fields.from.tag.str());
  // The caller's name was not replaced, and must come through unharmed beside the long tag.
  EXPECT_EQ(kLongreqCaller, request->fields.from.uri.user.str());
  ASSERT_TRUE(SIPPrepareTransactionResponse(200, nullptr, nullptr, nullptr, request).IsSet());
  std::string answer = request->outgoingMessage.Text();
  EXPECT_NE(std::string::npos, answer.find("\r\nCall-ID: " + callID + "\r\n"));
  EXPECT_NE(std::string::npos, answer.find(";tag=" + tag));
  EXPECT_EQ(callID, request->fields.callID.str());  // the answer read back keeps it too
}

// intmeth: the To display name holds escaped quoted pairs (a backslash before
// BEL, NUL and DEL); the quoted string ends at the unescaped quote, so the URI
// after it is read right and the From's odd tokens stay its display name.
TEST(SIPTortureTest, EscapedPairsInDisplayNameKeepTheAddressRight) {
  SIPParseError error = kSIPParseOK;
  SIPTransactionHolder record = Parse(ReadFixture("intmeth"), &error);
  ASSERT_TRUE(record.IsSet()) << SIPParseErrorText(error);
  const SIPMessageFields& f = record->fields;
  // Only the printable start is compared, because control characters follow, with a NUL among them
  // that would end a C string.
  EXPECT_EQ(0, strncmp(f.to.uri.displayName, "BEL:", 4)) << f.to.uri.displayName;
  // Right only if the quoted name ended at its true closing quote; ending sooner would leave part
  // of the name in front of the address.
  EXPECT_STREQ("1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*", f.to.uri.user);
  EXPECT_STREQ("token1~` token2'+_ token3*%!.-", f.from.uri.displayName);
  EXPECT_STREQ("mundane", f.from.uri.user);
}

// ltgtruri (a Request-URI in angle brackets) is what sipp sends for its
// [next_url] in a dialog whose Contact has a display name: it is taken, and
// read as the URI inside.
TEST(SIPTortureTest, RequestURIInAngleBracketsIsTakenAsSippSendsIt) {
  SIPParseError error = kSIPParseOK;
  std::string wire;
  // Read directly instead of through ReadFixture, so that ASSERT_TRUE can end the test when the
  // file is missing.
  ASSERT_TRUE(ReadTestFile(kTorture + "ltgtruri.msg", &wire));
  SIPTransactionHolder record = Parse(wire, &error);
  ASSERT_TRUE(record.IsSet()) << SIPParseErrorText(error);
  EXPECT_STREQ("user", record->fields.requestURI.user);
  EXPECT_STREQ("example.com", record->fields.requestURI.host);
  std::string sipp = wire;
  // 22 is the length of the bracketed address searched for. Only the first match is replaced, so
  // the same address further down stays as it is. The port is added to show that the new form was
  // read, not the old one.
  sipp.replace(sipp.find("<sip:user@example.com>"), 22, "\"Bob\"<sip:user@example.com:5062>");
  record = Parse(sipp, &error);
  ASSERT_TRUE(record.IsSet()) << SIPParseErrorText(error);
  EXPECT_STREQ("5062", record->fields.requestURI.port);
  // Headers stay out of it in either form.
  sipp.replace(sipp.find(":5062>"), 6, ":5062?Route=x>");
  // The brackets do not make a header part acceptable: SIP does not allow one in a Request-URI,
  // and the refusal has to name the message as malformed.
  EXPECT_FALSE(Parse(sipp, &error).IsSet());
  EXPECT_EQ(kSIPParseMalformed, error);
}

}  // namespace
