/*
 * Checks how raw SIP text is rewritten, parsed and refused, with texts written out in the tests,
 * generated values and mutated messages. Two helpers carry much of the work: one runs the
 * normaliser alone over a zero-filled copy, the other takes the whole path from buffer to record
 * and can hand back what the buffer holds afterwards. The rewriting happens in place, so the tests
 * look at the result, the error code and the buffer together; a text the normaliser refuses has to
 * stay as it was. Generated inputs come from fixed seeds, so a failing round comes back on the
 * next run.
 */
#include "sip/sip_message.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/heap.h"
#include "runtime/scoped_handle.h"
#include "sip/sip_session.h"
#include "sip/sip_test_util.h"

namespace {

// Parses a received message held in a buffer of the given room (0: the
// wire text's length + 1024).
SIPTransactionHolder ParseReceived(const std::string& wire, SIPParseError* error,
                                   size_t room = 0, std::string* normalised = nullptr) {
  // The zero fill ends the text, but only while the room is larger than the wire text. The buffer
  // dies with this call although callers go on reading the holder, so the tests also rely on the
  // record not pointing into it.
  std::vector<char> buffer(room ? room : wire.size() + 1024, 0);
  // Cuts the copy to the room. A wire text as long as the room fills it to the last byte and
  // leaves no terminator, which the size limit test uses on purpose.
  size_t n = wire.size() < buffer.size() ? wire.size() : buffer.size();
  memcpy(buffer.data(), wire.data(), n);
  SIPTransactionHolder result =
      SIPCreateParsed(buffer.data(), buffer.size(), nullptr, SIPTransactionHolder(), error);
  // strnlen stops at the end of the buffer, since a full buffer has no terminator to stop at.
  if (normalised) *normalised = std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
  return result;
}

std::string Normalised(const std::string& wire, bool* ok, SIPHeaderSet* set = nullptr) {
  // Twice the text plus 256 bytes leaves space for compact names written out and lists split into
  // lines. A case that grows more than that would be refused for its length, not for what it is
  // about.
  std::vector<char> buffer(wire.size() * 2 + 256, 0);
  memcpy(buffer.data(), wire.data(), wire.size());
  SIPHeaderSet local;
  *ok = SIPNormalizeMessage(buffer.data(), buffer.size(), set ? set : &local);
  // Reads up to the first zero byte, so after a refusal the caller gets the untouched input back
  // and can compare it.
  return std::string(buffer.data());
}

// One row of the rewriting table: the text handed in and the exact bytes wanted back, line ends
// included.
struct NormalizeCase {
  const char* name;
  const char* input;
  const char* expected;  // null: refused
};

// Pins the normal form byte for byte: full header names, one blank after the colon, CRLF line
// ends, folded lines joined by one blank and listed values on lines of their own. The rows also
// hold the exceptions: Allow stays one line, a comma inside quotes does not split, and the body is
// left alone.
TEST(SIPNormalizeTest, RewritesHeaderLines) {
  const NormalizeCase cases[] = {
      {"compact via", "OPTIONS sip:a@b SIP/2.0\r\nv: SIP/2.0/UDP h:5060;branch=z9hG4bK1\r\n\r\n",
       "OPTIONS sip:a@b SIP/2.0\r\nVia: SIP/2.0/UDP h:5060;branch=z9hG4bK1\r\n\r\n"},
      {"compact contact list", "SIP/2.0 200 OK\r\nm: <sip:a@h1>, <sip:b@h2>;expires=60\r\n\r\n",
       "SIP/2.0 200 OK\r\nContact: <sip:a@h1>\r\nContact: <sip:b@h2>;expires=60\r\n\r\n"},
      {"blank after colon, none before", "SIP/2.0 200 OK\r\nCall-ID  \t:abc\r\nTo:<sip:x@y>\r\n\r\n",
       "SIP/2.0 200 OK\r\nCall-ID: abc\r\nTo: <sip:x@y>\r\n\r\n"},
      {"folded with tab", "SIP/2.0 200 OK\r\nSubject: first\r\n\t   second\r\n  third\r\n\r\n",
       "SIP/2.0 200 OK\r\nSubject: first second third\r\n\r\n"},
      {"bare LF; the body is kept byte for byte", "SIP/2.0 200 OK\nCSeq: 1 INVITE\n\nbody\n",
       "SIP/2.0 200 OK\r\nCSeq: 1 INVITE\r\n\r\nbody\n"},
      {"allow not split, supported split",
       "SIP/2.0 200 OK\r\nAllow: INVITE, ACK, BYE\r\nSupported: replaces, timer\r\n\r\n",
       "SIP/2.0 200 OK\r\nAllow: INVITE, ACK, BYE\r\nSupported: replaces\r\nSupported: timer\r\n\r\n"},
      {"quoted comma kept",
       "SIP/2.0 200 OK\r\nContact: \"Doe, John\" <sip:j@h>, <sip:k@h>\r\n\r\n",
       "SIP/2.0 200 OK\r\nContact: \"Doe, John\" <sip:j@h>\r\nContact: <sip:k@h>\r\n\r\n"},
      {"runs of blanks squeezed outside quotes",
       "SIP/2.0 200 OK\r\nTo:   \"A   B\"    <sip:x@y>   \r\n\r\n",
       "SIP/2.0 200 OK\r\nTo: \"A   B\" <sip:x@y>\r\n\r\n"},
      {"unknown compact letter stays", "SIP/2.0 200 OK\r\ny: 1\r\nL:0\r\n\r\n",
       "SIP/2.0 200 OK\r\ny: 1\r\nContent-Length: 0\r\n\r\n"},
      {"no final line end", "SIP/2.0 200 OK\r\nCSeq: 2 BYE", "SIP/2.0 200 OK\r\nCSeq: 2 BYE\r\n\r\n"},
      {"empty lines inside headers dropped only before body",
       "SIP/2.0 200 OK\r\nCSeq: 1 BYE\r\n\r\nline1\r\n\r\nline2",
       "SIP/2.0 200 OK\r\nCSeq: 1 BYE\r\n\r\nline1\r\n\r\nline2"},
      {"line without colon", "SIP/2.0 200 OK\r\nCSeq 1 BYE\r\n\r\n", nullptr},
  };
  for (const NormalizeCase& c : cases) {
    // Adds the row's name to a failure, as all rows share the same expectations.
    SCOPED_TRACE(c.name);
    bool ok = false;
    std::string out = Normalised(c.input, &ok);
    if (!c.expected) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(std::string(c.input), out) << "a refused text stays as it was";
    } else {
      EXPECT_TRUE(ok);
      EXPECT_EQ(std::string(c.expected), out);
    }
  }
}

// Reads a few messages on the calling thread; 0 when all were read.
DWORD WINAPI NormalizeOnThread(void*) {
  // Failures are gathered into the exit code, which the waiting test checks for 0. The loop goes
  // on after a failed message, so three are read either way.
  bool all = true;
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    Normalised("SIP/2.0 401 Unauthorized\r\nv: SIP/2.0/UDP h:5060;branch=z9hG4bK" + std::to_string(i) +
                   "\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\nCSeq: 1 REGISTER\r\n\r\n",
               &ok);
    all = all && ok;
  }
  return all ? 0 : 1;
}

// A thread that read messages gives its working block back when it ends,
// and ends cleanly.
TEST(SIPNormalizeTest, AThreadsWorkingBlockGoesWhenTheThreadEnds) {
  // This thread's own block is made before the count.
  bool ok = false;
  // The text that comes back is dropped; the call is made only for the block it leaves behind on
  // this thread. Without it that block could first appear after the count and look like a leak.
  Normalised("SIP/2.0 200 OK\r\nCSeq: 1 BYE\r\n\r\n", &ok);
  ASSERT_TRUE(ok);
  const LONG before = LiveHeapBlocks();
  // Four threads one after another: a block left behind by each would put the final count 4 above
  // the first.
  for (int round = 0; round < 4; ++round) {
    ScopedHandle thread(CreateThread(nullptr, 0, NormalizeOnThread, nullptr, 0, nullptr));
    ASSERT_TRUE(thread);
    // The count below means something only once the thread has ended, so a wait that runs out
    // after 10 seconds fails the test.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.get(), 10000));
    // Starts as a failure, so an exit code that could not be read does not pass for 0.
    DWORD code = 1;
    EXPECT_TRUE(GetExitCodeThread(thread.get(), &code));
    EXPECT_EQ(0u, code) << "round " << round;
  }
  EXPECT_EQ(before, LiveHeapBlocks());
}

// Flags follow the header, not its spelling: the compact v and f and the odd case of
// WWW-authenticate and route set the same flags as the full names. Headers that do not occur leave
// theirs at 0.
TEST(SIPNormalizeTest, SetsHeaderFlags) {
  bool ok = false;
  SIPHeaderSet set;
  Normalised("INVITE sip:a@b SIP/2.0\r\nv: x\r\nf: y\r\nWWW-authenticate: Digest\r\n"
             "route: <sip:r>\r\nX-Other: 1\r\n\r\n",
             &ok, &set);
  ASSERT_TRUE(ok);
  EXPECT_EQ(1, set.via);
  EXPECT_EQ(1, set.from);
  EXPECT_EQ(1, set.wwwAuthenticate);
  EXPECT_EQ(1, set.route);
  EXPECT_EQ(0, set.to);
  EXPECT_EQ(0, set.contact);
}

// What the normaliser makes of one header value on a line of its own:
// runs of blanks (or of tabs) outside quotes kept once, ends trimmed.
std::string SqueezedValue(const std::string& value) {
  // The colon stands for the one after the header name. It gives out.back() a character to look at
  // from the start, and the search from index 1 below steps over it.
  std::string out = ":";
  bool quoted = false;
  for (char c : value) {
    // Inside quotes everything is copied as it is until the next quote; a backslash has no special
    // meaning here. A quote that is never closed therefore keeps the rest of the value unsqueezed.
    if (quoted) {
      quoted = c != '"';
    } else if (c == '"') {
      quoted = true;
    } else if ((c == ' ' || c == '\t') && out.back() == c) {
      // Only a repeat of the same character is dropped. Two blanks become one, but blank, tab,
      // blank keeps all three, because each differs from the one before it.
      continue;
    }
    out += c;
  }
  // A value of nothing but blanks and tabs finds no start and becomes empty, so the expected line
  // is then "Subject: " with just the blank after the colon.
  size_t b = out.find_first_not_of(" \t", 1);
  if (b == std::string::npos) return "";
  return out.substr(b, out.find_last_not_of(" \t") - b + 1);
}

TEST(SIPNormalizeTest, LongValuesAreSqueezedWhereverTheirBlanksAndQuotesFall) {
  // Values long enough to be read in chunks, with blanks, tabs and quotes at
  // every position relative to a chunk's edges.
  const char kAlphabet[] = {'a', 'b', ' ', ' ', '\t', '"', ',', ';', '=', '\xE9'};
  // A fixed start value gives the same 400 values on each run.
  unsigned seed = 12345;
  for (int round = 0; round < 400; ++round) {
    std::string value;
    // Lengths run from 1 to 90 and start over, so each length comes up at least four times with
    // different contents.
    size_t length = 1 + round % 90;
    for (size_t i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Takes the upper bits, because the low bits of this kind of generator repeat after short
      // periods. The blank stands in the alphabet twice, which makes runs of blanks more frequent.
      value += kAlphabet[(seed >> 16) % sizeof(kAlphabet)];
    }
    // The CSeq line behind the value shows that its end was found: a quote left open in the value
    // must not swallow the next header.
    const std::string wire = "SIP/2.0 200 OK\r\nSubject:" + value + "\r\nCSeq: 1 INVITE\r\n\r\n";
    bool ok = false;
    std::string text = Normalised(wire, &ok);
    ASSERT_TRUE(ok) << value;
    EXPECT_EQ("SIP/2.0 200 OK\r\nSubject: " + SqueezedValue(value) + "\r\nCSeq: 1 INVITE\r\n\r\n",
              text)
        << "value [" << value << "]";
  }
}

TEST(SIPNormalizeTest, RefusesTextThatWouldNotFitItsBuffer) {
  // Compact names grow: "m:" becomes "Contact: " for each of many values.
  std::string wire = "SIP/2.0 200 OK\r\nm:";
  // Forty values of 10 bytes make a text of 422 bytes. Written out, each takes 20 bytes as
  // "Contact: <sip:a@b>" with its line end, 800 for the forty, far more than the buffer holds.
  for (int i = 0; i < 40; ++i) wire += "<sip:a@b>,";
  wire += "\r\n\r\n";
  // Room for the text and its terminator and nothing else, so the text is valid as it arrives and
  // only its growth is too much.
  std::vector<char> buffer(wire.size() + 1, 0);
  memcpy(buffer.data(), wire.data(), wire.size());
  SIPHeaderSet set;
  SIPParseError error = kSIPParseOK;
  EXPECT_FALSE(SIPNormalizeMessage(buffer.data(), buffer.size(), &set, &error));
  EXPECT_EQ(kSIPParseTooLong, error);
  // The refusal must come without a half rewritten text left in the buffer.
  EXPECT_EQ(wire, std::string(buffer.data()));
}

// Runs both readers over each text, so a request line must also give no status and a status line
// no method. Case does not matter in the method or the version, but the version must be 2.0, and a
// status of 99, 1000 or -5 is not taken. A method without a code, such as UPDATE, reads as
// kSIPMethodNone.
TEST(SIPMessageTest, RecognisesStartLines) {
  struct {
    const char* text;
    SIPMethodCode method;
    int status;
  } cases[] = {
      {"INVITE sip:a@b SIP/2.0\r\n", kSIPMethodINVITE, -1},
      {"register sip:b sip/2.0\r\n", kSIPMethodREGISTER, -1},
      {"MESSAGE sip:a@b SIP/2.0\n", kSIPMethodMESSAGE, -1},
      {"UPDATE sip:a@b SIP/2.0\r\n", kSIPMethodNone, -1},
      {"INVITE sip:a@b SIP/3.0\r\n", kSIPMethodNone, -1},
      {"INVITEsip:a@b SIP/2.0\r\n", kSIPMethodNone, -1},
      {"SIP/2.0 183 Session Progress\r\n", kSIPMethodNone, 183},
      {"SIP/2.0 99 Low\r\n", kSIPMethodNone, -1},
      {"SIP/2.0 1000 High\r\n", kSIPMethodNone, -1},
      {"SIP/2.0 -5 Neg\r\n", kSIPMethodNone, -1},
      {"HTTP/1.1 200 OK\r\n", kSIPMethodNone, -1},
      {"SIP/2.0", kSIPMethodNone, -1},
      {"", kSIPMethodNone, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.method, SIPGetMethodCode(c.text));
    EXPECT_EQ(c.status, SIPGetStatusCode(c.text));
  }
}

// Packs many spellings into one valid request: compact names, blanks before a colon, odd case, a
// folded Subject and a Via line with two values. The length of 31 is 5 bytes for the v= line with
// its line end and 26 for the o= text, so the last CRLF lies outside the body. The mutation test
// starts from this text too.
constexpr char kInvite[] =
    "INVITE sip:bob@biloxi.example.com SIP/2.0\r\n"
    "v: SIP/2.0/UDP pc33.atlanta.example.com;branch=z9hG4bK776asdhds;rport\r\n"
    "VIA  : SIP/2.0/UDP proxy.example.com:5070;branch=z9hG4bKa1;received=10.1.1.1, "
    "SIP/2.0/TCP edge.example.com;branch=z9hG4bKb2;rport=5062\r\n"
    "Max-Forwards: 70\r\n"
    "t: Bob <sip:bob@biloxi.example.com>\r\n"
    "f:   \"Alice\"   <sip:alice@atlanta.example.com>;tag=1928301774\r\n"
    "i: a84b4c76e66710@pc33.atlanta.example.com\r\n"
    "cseq: 314159 INVITE\r\n"
    "m: <sip:alice@pc33.atlanta.example.com>\r\n"
    "Subject: lunch\r\n"
    "\t and more\r\n"
    "c: application/sdp\r\n"
    "l: 31\r\n"
    "\r\n"
    "v=0\r\n"
    "o=alice 1 1 IN IP4 1.2.3.4\r\n";

TEST(SIPMessageTest, ParsesAReceivedInvite) {
  // Starts as an error, so the kSIPParseOK expected below must have been written by the parser.
  SIPParseError error = kSIPParseNotSIP;
  SIPTransactionHolder holder = ParseReceived(kInvite, &error);
  ASSERT_TRUE(holder.IsSet()) << SIPParseErrorText(error);
  EXPECT_EQ(kSIPParseOK, error);
  const SIPTransaction* r = holder.Get();
  const SIPMessageFields& f = r->fields;
  EXPECT_EQ(kSIPRoleRequest, r->role);
  EXPECT_STREQ("INVITE", f.method);
  EXPECT_STREQ("bob", f.requestURI.user);
  EXPECT_STREQ("biloxi.example.com", f.requestURI.host);
  EXPECT_STREQ("SIP/2.0", f.version);
  // One Via from the compact line and two from the list on the second line, kept in wire order.
  EXPECT_EQ(3, SIPCountVias(f.vias));
  EXPECT_STREQ("SIP/2.0/UDP", f.vias[0].sentProtocol);
  EXPECT_STREQ("pc33.atlanta.example.com", f.vias[0].sentBy);
  EXPECT_STREQ("z9hG4bK776asdhds", f.vias[0].branch);
  // The first Via carries rport without a value, which reads as 0; the third has rport=5062 and
  // gives the number.
  EXPECT_EQ(0, f.vias[0].rport);
  EXPECT_STREQ("proxy.example.com:5070", f.vias[1].sentBy);
  EXPECT_STREQ("10.1.1.1", f.vias[1].received);
  EXPECT_STREQ("SIP/2.0/TCP", f.vias[2].sentProtocol);
  EXPECT_EQ(5062, f.vias[2].rport);
  EXPECT_STREQ("Bob", f.to.uri.displayName);
  // A tag that is not there reads as an empty string, not as null.
  EXPECT_STREQ("", f.to.tag);
  EXPECT_STREQ("Alice", f.from.uri.displayName);
  EXPECT_STREQ("1928301774", f.from.tag);
  EXPECT_STREQ("a84b4c76e66710@pc33.atlanta.example.com", f.callID);
  EXPECT_EQ(314159, f.cseqNumber);
  EXPECT_STREQ("INVITE", f.cseqMethod);
  EXPECT_STREQ("pc33.atlanta.example.com", f.contact->uri.host);
  EXPECT_STREQ("application/sdp", f.contentType);
  EXPECT_STREQ("31", f.contentLength);
  // The body ends after 31 bytes, without the final line end of the wire text.
  EXPECT_STREQ("v=0\r\no=alice 1 1 IN IP4 1.2.3.4", r->body.Text());
  EXPECT_TRUE(SIPHasSDPBody(r));
}

// One row of the parse table. When error is not kSIPParseOK the status, reason and body are not
// looked at, and the rows just fill them with 0 and empty strings.
struct ReceivedCase {
  const char* name;
  const char* wire;
  SIPParseError error;
  int status;
  const char* reason;
  const char* body;
};

// Content-Length decides much of this table: without it the rest of the text is the body, 3 cuts
// "hello" to "hel", the same value twice is fine, and two different values, a negative or an
// oversized one refuse the message. A text cut inside a header line still parses, while one cut
// inside its start line does not.
TEST(SIPMessageTest, ReceivedMessagesAreParsedOrRefused) {
  const ReceivedCase cases[] = {
      {"183 keeps the first word", "SIP/2.0 183 Session Progress\r\nCSeq: 1 INVITE\r\n\r\n",
       kSIPParseOK, 183, "Session", ""},
      {"no Content-Length: the rest is the body",
       "SIP/2.0 200 OK\r\nContent-Type: text/plain\r\n\r\nhello", kSIPParseOK, 200, "OK",
       "hello"},
      {"Content-Length cuts the body", "SIP/2.0 200 OK\r\nContent-Length: 3\r\n\r\nhello",
       kSIPParseOK, 200, "OK", "hel"},
      {"same Content-Length twice",
       "SIP/2.0 200 OK\r\nContent-Length: 2\r\nl: 2\r\n\r\nhi", kSIPParseOK, 200, "OK", "hi"},
      {"conflicting Content-Length",
       "SIP/2.0 200 OK\r\nContent-Length: 2\r\nContent-Length: 5\r\n\r\nhello", kSIPParseContentLength,
       0, "", ""},
      {"Content-Length not a number", "SIP/2.0 200 OK\r\nContent-Length: abc\r\n\r\n",
       kSIPParseContentLength, 0, "", ""},
      {"negative Content-Length", "SIP/2.0 200 OK\r\nContent-Length: -4\r\n\r\n",
       kSIPParseContentLength, 0, "", ""},
      {"huge Content-Length", "SIP/2.0 200 OK\r\nContent-Length: 99999999999999\r\n\r\nab",
       kSIPParseContentLength, 0, "", ""},
      {"body shorter than Content-Length",
       "SIP/2.0 200 OK\r\nContent-Length: 100\r\n\r\nv=0\r\n", kSIPParseBodyTruncated, 0, "", ""},
      {"cut inside the headers",
       "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP h;branch=z9hG4bKx\r\nCSeq: 1 IN", kSIPParseOK, 200, "OK",
       ""},
      {"cut inside the start line", "INVITE sip:bob@b SI", kSIPParseNotSIP, 0, "", ""},
      {"malformed Via", "SIP/2.0 200 OK\r\nVia: garbage\r\n\r\n", kSIPParseBadVia, 0, "", ""},
      {"Via without sent-by", "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP ;branch=z9hG4bK1\r\n\r\n",
       kSIPParseBadVia, 0, "", ""},
      {"Via of another version", "SIP/2.0 200 OK\r\nVia: SIP/1.0/UDP h\r\n\r\n", kSIPParseBadVia, 0,
       "", ""},
      {"header line without colon", "SIP/2.0 200 OK\r\nJunk line\r\n\r\n",
       kSIPParseHeaderWithoutColon, 0, "", ""},
      {"unknown method without From", "UPDATE sip:a@b SIP/2.0\r\nCSeq: 1 UPDATE\r\n\r\n",
       kSIPParseMissingHeader, 0, "", ""},
      {"other version", "INVITE sip:a@b SIP/2.1\r\n\r\n", kSIPParseNotSIP, 0, "", ""},
      {"empty text", "", kSIPParseNotSIP, 0, "", ""},
      {"binary bytes", "\x01\x02\xff\xfe SIP/2.0", kSIPParseNotSIP, 0, "", ""},
  };
  for (const ReceivedCase& c : cases) {
    SCOPED_TRACE(c.name);
    SIPParseError error = kSIPParseOK;
    // Responses get the headers every message carries; what a case is about
    // stays as written.
    const std::string wire = strncmp(c.wire, "SIP/2.0 ", 8) == 0 ? WithMandatoryHeaders(c.wire) : c.wire;
    SIPTransactionHolder holder = ParseReceived(wire, &error);
    EXPECT_EQ(c.error, error) << SIPParseErrorText(error);
    // A refusal must also leave no record behind, so a caller may test either the holder or the
    // error.
    if (c.error != kSIPParseOK) {
      EXPECT_FALSE(holder.IsSet());
      continue;
    }
    ASSERT_TRUE(holder.IsSet());
    EXPECT_EQ(c.status, holder->fields.statusCode);
    EXPECT_STREQ(c.reason, holder->fields.reasonPhrase);
    EXPECT_STREQ(c.body, holder->body.Text());
  }
}

// Covers three edges of the buffer: a text that fits until it grows, a buffer with no terminator,
// and the longest message allowed with one byte more.
TEST(SIPMessageTest, OverSizedMessagesAreRefusedWithoutOverrun) {
  // A buffer exactly the size of a message that grows when normalised.
  std::string wire = "SIP/2.0 200 OK\r\nk:a,b,c,d,e,f,g,h\r\n\r\n";
  SIPParseError error = kSIPParseOK;
  std::string after;
  // The text is 37 bytes in a room of 38. Split into eight Supported lines of 14 bytes each it
  // would need 130 and a terminator.
  EXPECT_FALSE(ParseReceived(wire, &error, wire.size() + 1, &after).IsSet());
  EXPECT_EQ(kSIPParseTooLong, error);
  EXPECT_EQ(wire, after);

  // A buffer filled to its last byte without a terminator is refused
  // without reading past it.
  std::vector<char> full(64, 'A');
  memcpy(full.data(), "SIP/2.0 200 OK\r\n", 16);
  // Clears the kSIPParseTooLong left by the case above, which would otherwise satisfy the check
  // below unwritten.
  error = kSIPParseOK;
  EXPECT_FALSE(
      SIPCreateParsed(full.data(), full.size(), nullptr, SIPTransactionHolder(), &error).IsSet());
  EXPECT_EQ(kSIPParseTooLong, error);

  // The largest message the user agent writes fits; one more byte does not.
  std::string big = WithMandatoryHeaders("SIP/2.0 200 OK\r\nX-Pad: ");
  std::string tail = "\r\n\r\n";
  // The padding is whatever is missing to the limit, so the message is exactly
  // kSIPMaxMessageLength bytes long however long the added headers are.
  big += std::string(kSIPMaxMessageLength - big.size() - tail.size(), 'p') + tail;
  ASSERT_EQ(kSIPMaxMessageLength, big.size());
  EXPECT_TRUE(ParseReceived(big, &error, kSIPMaxMessageLength + 1).IsSet());
  std::string over = big + "x";
  // With the extra byte the text fills the whole room, and no place is left for a terminator.
  EXPECT_FALSE(ParseReceived(over, &error, kSIPMaxMessageLength + 1).IsSet());
}

TEST(SIPMessageTest, RecordRouteWinsOverRouteAndRecordsAreClearedPerMessage) {
  const char* wire =
      "SIP/2.0 200 OK\r\n"
      "Route: <sip:route1.example.com;lr>\r\n"
      "Record-Route: <sip:rr1.example.com;lr>, <sip:rr2.example.com;lr>\r\n"
      "Call-ID: first\r\n"
      "\r\n";
  SIPParseError error;
  SIPTransactionHolder holder = ParseReceived(WithMandatoryHeaders(wire), &error);
  ASSERT_TRUE(holder.IsSet());
  // Only the two Record-Route entries count, although the Route line comes first on the wire.
  EXPECT_EQ(2, SIPCountRoutes(holder->fields.routes));
  EXPECT_STREQ("rr1.example.com", holder->fields.routes[0].uri.host);
  EXPECT_STREQ("rr2.example.com", holder->fields.routes[1].uri.host);

  // Parsed into the same record: nothing of the first message is shown.
  std::string second = WithMandatoryHeaders("SIP/2.0 180 Ringing\r\nCall-ID: second\r\nCSeq: 5 INVITE\r\n\r\n");
  std::vector<char> buffer(second.begin(), second.end());
  // The vector was made from the string's characters alone; the added zeros end the text and leave
  // room for rewriting.
  buffer.resize(buffer.size() + 256, 0);
  // Passing the holder in makes the parser fill that same record, so from here on holder shows the
  // second message as well.
  SIPTransactionHolder again = SIPCreateParsed(buffer.data(), buffer.size(), nullptr, holder);
  ASSERT_TRUE(again.IsSet());
  EXPECT_EQ(holder.Get(), again.Get());
  EXPECT_EQ(180, again->fields.statusCode);
  EXPECT_STREQ("second", again->fields.callID);
  EXPECT_EQ(0, SIPCountRoutes(again->fields.routes));
  EXPECT_EQ(5, again->fields.cseqNumber);
}

// An SDP body needs both the exact type and some content: a length of 0 or a parameter after
// application/sdp makes the answer false. The sipfrag type is recognised with its version
// parameter, and the status comes from the 16 bytes of its body.
TEST(SIPMessageTest, SDPAndSipfragBodies) {
  SIPParseError error;
  SIPTransactionHolder empty = ParseReceived(
      WithMandatoryHeaders("SIP/2.0 200 OK\r\nContent-Type: application/sdp\r\nContent-Length: 0\r\n\r\n"),
      &error);
  ASSERT_TRUE(empty.IsSet());
  EXPECT_FALSE(SIPHasSDPBody(empty.Get()));
  SIPTransactionHolder withParams = ParseReceived(
      WithMandatoryHeaders("SIP/2.0 200 OK\r\nContent-Type: application/sdp;charset=x\r\nContent-Length: 3\r\n\r\nv=0"),
      &error);
  ASSERT_TRUE(withParams.IsSet());
  EXPECT_FALSE(SIPHasSDPBody(withParams.Get()));
  SIPTransactionHolder frag = ParseReceived(
      "NOTIFY sip:a@b SIP/2.0\r\nVia: SIP/2.0/UDP h\r\nFrom: <sip:b@h>;tag=1\r\nTo: <sip:a@b>;tag=2\r\n"
      "Call-ID: n1\r\nCSeq: 3 NOTIFY\r\nContent-Type: message/sipfrag;version=2.0\r\n"
      "Content-Length: 16\r\n\r\nSIP/2.0 180 Ring",
      &error);
  ASSERT_TRUE(frag.IsSet());
  int code = 0;
  EXPECT_TRUE(SIPGetSipfragStatus(frag.Get(), &code));
  EXPECT_EQ(180, code);
}

TEST(SIPMessageTest, ReasonPhrasesAndSmallHelpers) {
  EXPECT_STREQ("Session Progress", SIPGetReasonPhrase(183));
  EXPECT_STREQ("Call Transaction/Dialog Does Not Exist", SIPGetReasonPhrase(481));
  EXPECT_STREQ("Not Acceptable", SIPGetReasonPhrase(606));
  // Codes the table does not hold give "Undefined" and not null, so the result can be printed as
  // it is.
  EXPECT_STREQ("Undefined", SIPGetReasonPhrase(100));
  EXPECT_STREQ("Undefined", SIPGetReasonPhrase(699));
  // An empty or null tag on either side matches; two tags that are both there must agree in case
  // too.
  EXPECT_TRUE(SIPTagsMatch("", "abc"));
  EXPECT_TRUE(SIPTagsMatch("abc", nullptr));
  EXPECT_FALSE(SIPTagsMatch("abc", "ABC"));
  EXPECT_EQ(kSIPMethodREGISTER, SIPMethodOfKind(1));
  EXPECT_EQ(kSIPMethodREGISTER, SIPMethodOfKind(2));
  EXPECT_EQ(kSIPMethodINVITE, SIPMethodOfKind(4));
  EXPECT_EQ(kSIPMethodMESSAGE, SIPMethodOfKind(10));
  EXPECT_EQ(kSIPMethodPRACK, SIPMethodOfKind(24));
  EXPECT_EQ(kSIPMethodNone, SIPMethodOfKind(0));
  EXPECT_EQ(kSIPMethodNone, SIPMethodOfKind(25));
  EXPECT_EQ(2, SIPCountContactHeaders("Contact: a\r\ncontact: b\r\nContact: c"));
  // Starts at -1 so that both results show a write: 42 when the header is found, 0 when it is not.
  int length = -1;
  EXPECT_TRUE(SIPGetContentLength("X: 1\r\nl: 42\r\n", &length));
  EXPECT_EQ(42, length);
  EXPECT_FALSE(SIPGetContentLength("X: 1\r\n", &length));
  EXPECT_EQ(0, length);
}

// Mutated copies of a valid message (bytes replaced, cut, duplicated) are
// either parsed or refused, and never written past their buffer.
TEST(SIPMessageTest, MutatedMessagesStayInsideTheirBuffers) {
  const std::string base = kInvite;
  // The same generator as above with a fixed seed; next() yields 0 to 32767.
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const char kBytes[] = {'\r', '\n', ':', ',', ';', '"', '<', '>', ' ', '\t', '@', 0x7F, 'v', 'm'};
  for (int round = 0; round < 1500; ++round) {
    std::string wire = base;
    int edits = 1 + next() % 6;
    for (int e = 0; e < edits; ++e) {
      size_t at = next() % wire.size();
      switch (next() % 3) {
        case 0: wire[at] = kBytes[next() % sizeof(kBytes)]; break;
        // A cut leaves at least one byte, because the next edit takes a remainder by the size,
        // which must not be 0.
        case 1: wire.resize(at > 1 ? at : 1); break;
        default: wire.insert(at, wire.substr(at, next() % 40)); break;
      }
    }
    // Between 0 and 63 bytes beyond the terminator, so some messages have space to grow and others
    // must be refused for it.
    size_t room = wire.size() + 1 + next() % 64;
    // The 16 bytes past the room are a guard the parser is not told about. The rest is filled with
    // '#' and not zeros, so only the terminator written below ends the text.
    std::vector<char> buffer(room + 16, '#');
    memcpy(buffer.data(), wire.data(), wire.size());
    buffer[wire.size()] = 0;
    SIPParseError error = kSIPParseOK;
    SIPTransactionHolder holder =
        SIPCreateParsed(buffer.data(), room, nullptr, SIPTransactionHolder(), &error);
    for (size_t i = room; i < buffer.size(); ++i) ASSERT_EQ('#', buffer[i]) << "round " << round;
    // Whatever the damage, the two ways of reporting must agree: a record exactly when the error
    // is kSIPParseOK.
    EXPECT_EQ(holder.IsSet(), error == kSIPParseOK);
  }
}

}  // namespace
