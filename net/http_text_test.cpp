/*
 * Runs the HTTP text parsers and the socket reader against tables of inputs and expected answers.
 * The parser tests call each function directly on a string, mostly with output storage pre-filled
 * with a marker value, so that a write outside it or a result left unset shows up. The reader
 * tests go through a fixture: a test puts bytes into one end of a socket pair, Receive reads one
 * message from the other end, copies the outputs into a Result and frees them. Longer or delayed
 * input is sent from a second thread, so that sending and receiving can overlap. The limits in the
 * fixture are shared state, and a test that lowers them must do so before it receives.
 */
#include "net/http_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/loopback_test_util.h"
#include "runtime/heap.h"
#include "runtime/scoped_handle.h"
#include "runtime/keyed_list.h"

namespace {

// A value buffer between guard bytes, to see any write outside it.
struct GuardedBuffer {
  // Guard length on each side of the usable part; a write that lands further out than this goes
  // unseen.
  static constexpr size_t kGuard = 32;
  std::vector<char> bytes;
  size_t size;
  // Both initializers read the parameter, not the member, so their order does not matter. A size
  // of 4 gives 68 bytes, of which 32 to 35 are the usable ones.
  explicit GuardedBuffer(size_t size) : bytes(size + 2 * kGuard, '\x5A'), size(size) {}
  char* data() { return bytes.data() + kGuard; }
  bool GuardsIntact() const {
    // One pass checks both sides: with a size of 4, the front guard is bytes 0 to 31 and the rear
    // guard bytes 36 to 67.
    for (size_t i = 0; i < kGuard; i++) {
      if (bytes[i] != '\x5A' || bytes[kGuard + size + i] != '\x5A') return false;
    }
    return true;
  }
};

TEST(HttpGetHeaderValueTest, Table) {
  std::string longValue(5000, '7');
  std::string longName(5000, 'N');
  // The rows fix these rules: names match without regard to case, blanks after the colon are
  // dropped but a trailing one stays ("42 "), a line without a colon is passed over and the search
  // goes on, and a value needs a line end to count. A header that is present but empty answers 1,
  // which tells it apart from a missing one.
  struct Case {
    std::string text;
    const char* name;
    int result;
    const char* value;
  } cases[] = {
      {"GET / HTTP/1.1\r\nContent-Length: 42\r\n\r\n", "Content-Length", 1, "42"},
      {"GET / HTTP/1.1\r\ncontent-length:\t 42 \r\n\r\n", "Content-Length", 1, "42 "},
      {"GET / HTTP/1.1\r\nContent-Length 42\r\nContent-Length: 7\r\n\r\n", "Content-Length", 1, "7"},
      {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", "Content-Length", 0, ""},
      {"GET / HTTP/1.1\r\nContent-Length: 42", "Content-Length", 0, ""},  // no line end after it
      {"GET / HTTP/1.1\r\nContent-Length: " + longValue + "\r\n\r\n", "Content-Length", 1,
       "77777777777777777"},  // cut to 17 characters
      {"GET / HTTP/1.1\r\n" + longName + ": x\r\n\r\n", "Content-Length", 0, ""},
      {"GET / HTTP/1.1\r\nX: y\r\nHost:\r\n\r\n", "Host", 1, ""},
      {"", "Host", 0, ""},
      {"Host: a\r\n", "", 0, ""},
      // the name counts only at a line start, not inside another header's name or value
      {"GET / HTTP/1.1\r\nX-Note: Host: inner\r\nHost: outer\r\n\r\n", "Host", 1, "outer"},
      {"GET / HTTP/1.1\r\nX-Content-Length: 9\r\n\r\n", "Content-Length", 0, ""},
      {"GET / HTTP/1.1\r\nX-Content-Length: 9\r\nContent-Length: 3\r\n\r\n", "Content-Length", 1, "3"},
  };
  for (const Case& c : cases) {
    // A fresh buffer for each row keeps the text of an earlier match from passing for the result
    // of this one. The call below leaves out the size argument, so this buffer must have the
    // default size.
    GuardedBuffer buffer(kHttpHeaderValueSize);
    EXPECT_EQ(HTTPGetHeaderValue(c.text.c_str(), c.name, buffer.data()), c.result) << c.text.substr(0, 80);
    // The buffer starts without a terminator in its usable part, so an expected "" also proves
    // that a failed search writes an empty string.
    EXPECT_STREQ(buffer.data(), c.value) << c.text.substr(0, 80);
    EXPECT_TRUE(buffer.GuardsIntact());
  }
}

TEST(HttpGetHeaderValueTest, SmallerBuffersAndNullArguments) {
  // Four bytes hold three characters and the terminator, so "example" must come back as "exa" and
  // still count as found.
  GuardedBuffer buffer(4);
  EXPECT_EQ(HTTPGetHeaderValue("Host: example\r\n", "Host", buffer.data(), 4), 1);
  EXPECT_STREQ(buffer.data(), "exa");
  EXPECT_TRUE(buffer.GuardsIntact());
  EXPECT_EQ(HTTPGetHeaderValue(nullptr, "Host", buffer.data(), 4), 0);
  EXPECT_EQ(HTTPGetHeaderValue("Host: a\r\n", nullptr, buffer.data(), 4), 0);
  EXPECT_EQ(HTTPGetHeaderValue("Host: a\r\n", "Host", nullptr, 4), 0);
  // A size of 0 leaves no room even for a terminator, so the call has to answer 0 although the
  // header is there.
  EXPECT_EQ(HTTPGetHeaderValue("Host: a\r\n", "Host", buffer.data(), 0), 0);
  EXPECT_TRUE(buffer.GuardsIntact());
}

TEST(HttpContentLengthTest, Table) {
  // Spaces before the colon are accepted, a tab there is not. The number must fill the whole
  // value, so "12abc" is refused and not read as 12, and 99999999999 is refused because it is
  // above 2147483647, the largest int.
  struct Case {
    const char* text;
    int result;
    int value;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", 1, 12},
      {"HTTP/1.1 200 OK\r\ncontent-length  :3\r\n\r\n", 1, 3},
      {"HTTP/1.1 200 OK\r\nContent-Length:\tx\r\n\r\n", 0, -1},
      {"HTTP/1.1 200 OK\r\nContent-Length\t: 3\r\n\r\n", 0, -1},  // only blanks before the colon
      {"HTTP/1.1 200 OK\r\n\r\n", 0, -1},
      {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", 0, -1},
      {"HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n", 0, -1},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", 0, -1},
      {"HTTP/1.1 200 OK\r\nX-Content-Length: 12\r\n\r\n", 0, -1},
  };
  for (const Case& c : cases) {
    // No row expects -1 from a successful parse, so finding it afterwards shows that a refusal
    // leaves the caller's variable untouched.
    int value = -1;
    EXPECT_EQ(HTTPFindContentLength(c.text, &value), c.result) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(HttpStatusLineTest, Table) {
  std::string longVersion = "HTTP/" + std::string(300, '1') + " 200 OK\r\n\r\n";
  struct Case {
    std::string text;
    int result;
    const char* version;
    int status;
    int length;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", 1, "1.1", 200, 5},
      {"HTTP/1.0 404 Not Found\r\n\r\n", 1, "1.0", 404, 0},
      {longVersion, 0, "", 0, 0},  // a version longer than its field is no version
      {"HTTP/1.0 302\r\nLocation: /\r\n\r\n", 1, "1.0", 302, 0},
      {"HTTP/1.1 OK\r\n\r\n", 0, "", 0, 0},
      // A status code is three digits, 100 or more.
      {"HTTP/1.1 2S OK\r\n\r\n", 0, "", 0, 0},
      {"HTTP/1.1 20 OK\r\n\r\n", 0, "", 0, 0},
      {"HTTP/1.1 2000 OK\r\n\r\n", 0, "", 0, 0},
      {"HTTP/1.1 099 Low\r\n\r\n", 0, "", 0, 0},
      {"HTTP/1.1 -200 OK\r\n\r\n", 0, "", 0, 0},
      {"HTTP/1.1 20000000000000000200 OK\r\n\r\n", 0, "", 0, 0},
      {std::string("HTTP/1.0 3\0\0 Found\r\n\r\n", 22), 0, "", 0, 0},
      {"HTTP/1.1\r\n200 OK\r\n\r\n", 0, "", 0, 0},
      {"GET / HTTP/1.1\r\n\r\n", 0, "", 0, 0},
      {"", 0, "", 0, 0},
  };
  for (const Case& c : cases) {
    // The line sits between two marker arrays in one struct, so that an overlong version copied
    // into its field would run into a neighbour that is checked below.
    struct {
      char before[16];
      HTTPStatusLine line;
      char after[16];
    } guarded;
    // The fill also covers the line itself. A row such as the 404 one, which has no
    // Content-Length, therefore passes only if the parser stores the 0 itself.
    std::memset(&guarded, 0x5A, sizeof(guarded));
    // The parser gets a plain C string, so the row with zero bytes inside its status code ends for
    // it after "HTTP/1.0 3", which is one digit and no status.
    EXPECT_EQ(HTTPParseStatusLine(c.text.c_str(), &guarded.line), c.result) << c.text.substr(0, 40);
    EXPECT_STREQ(guarded.line.version, c.version);
    // After a refusal the empty version is the one field compared; the numbers in those rows are
    // not looked at.
    if (c.result) {
      EXPECT_EQ(guarded.line.contentLength, c.length);
      if (c.status != 1) {
        EXPECT_EQ(guarded.line.status, c.status);
      }
    }
    for (int i = 0; i < 16; i++) {
      EXPECT_EQ(guarded.before[i], '\x5A');
      EXPECT_EQ(guarded.after[i], '\x5A');
    }
  }
}

TEST(HttpRequestKindTest, Table) {
  // Kinds are 1 for GET, 2 for POST and 3 for PUT, matched without regard to case. Other methods,
  // a version other than 1.1 and an unfinished first line all give 0, and so does a null text.
  struct Case {
    const char* text;
    int kind;
  } cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", 1},
      {"get /x http/1.1\r\n", 1},
      {"POST /form HTTP/1.1\r\n", 2},
      {"PUT /a HTTP/1.1\r\n", 3},
      {"DELETE /a HTTP/1.1\r\n", 0},
      {"GET / HTTP/1.0\r\n", 0},
      {"GET / HTTP/1.1", 0},  // no line end
      {"HTTP/1.1\r\n", 0},      // a bare version line
      {"T/1.1\r\n", 0},       // first line shorter than 8
      {"", 0},
      {nullptr, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(HTTPGetRequestKind(c.text), c.kind) << (c.text ? c.text : "(null)");
}

struct SinkRecord {
  std::vector<std::pair<std::wstring, std::string>> headers;
};

void RecordHeader(void* context, const wchar_t* name, const char* value) {
  // The pair builds its own strings from both pointers, so the record stays valid whatever the
  // parser does with its buffers after the callback returns.
  static_cast<SinkRecord*>(context)->headers.emplace_back(name, value);
}

TEST(HttpParseHeaderLinesTest, SinkAndList) {
  // Three of these lines yield headers. The line without a colon is dropped, and so is the last
  // one, because it has no line end.
  const char head[] =
      "GET / HTTP/1.1\r\n"
      "Host:  example.com \r\n"
      "this line has no colon\r\n"
      "\"Quoted-Name\": \"quoted value\"\r\n"
      "X-Empty:\r\n"
      "Trailing: not ended";
  SinkRecord record;
  KeyedList list;
  // The first argument 1 skips the request line. One pass feeds both the callback and the list,
  // and the two are compared separately because they receive different forms of a quoted name.
  EXPECT_EQ(HTTPParseHeaderLines(1, head, RecordHeader, &record, &list), 1);
  ASSERT_EQ(record.headers.size(), 3u);
  EXPECT_EQ(record.headers[0].first, L"Host");
  EXPECT_EQ(record.headers[0].second, "example.com");
  EXPECT_EQ(record.headers[1].first, L"Quoted-Name");
  // Quotes are taken off the name handed to the callback but left on the value; blanks around the
  // value are removed.
  EXPECT_EQ(record.headers[1].second, "\"quoted value\"");
  EXPECT_EQ(record.headers[2].first, L"X-Empty");
  EXPECT_EQ(record.headers[2].second, "");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(KeyedListFindName("Host", &list), 0);
  EXPECT_EQ(KeyedListFindName("\"Quoted-Name\"", &list), 1);  // the list keeps the untrimmed name
  // Lookup in the list is case-sensitive, unlike HTTPGetHeaderValue, and answers -1 for an absent,
  // empty or null name.
  EXPECT_EQ(KeyedListFindName("host", &list), -1);
  EXPECT_EQ(KeyedListFindName("", &list), -1);
  EXPECT_EQ(KeyedListFindName(nullptr, &list), -1);
  EXPECT_STREQ(static_cast<const char*>(list.GetItemDataAt(0)), "example.com");

  // Without skipping, the request line holds no colon and is passed over.
  SinkRecord all;
  HTTPParseHeaderLines(0, head, RecordHeader, &all, nullptr);
  EXPECT_EQ(all.headers.size(), 3u);
  // No line end at all: nothing.
  SinkRecord none;
  HTTPParseHeaderLines(1, "GET / HTTP/1.1", RecordHeader, &none, nullptr);
  EXPECT_TRUE(none.headers.empty());
  // Null text, callback and list are all accepted, and the answer is still 1, so the return value
  // does not tell whether a header was found.
  EXPECT_EQ(HTTPParseHeaderLines(1, nullptr, nullptr, nullptr, nullptr), 1);
}

TEST(HttpParseHeaderLinesTest, LongLines) {
  // Name and value are each far longer than a typical line buffer, so a fixed-size copy in the
  // parser would show as a shorter size below.
  std::string head = "GET / HTTP/1.1\r\n" + std::string(100000, 'n') + ": " + std::string(100000, 'v') + "\r\n\r\n";
  SinkRecord record;
  HTTPParseHeaderLines(1, head.c_str(), RecordHeader, &record, nullptr);
  ASSERT_EQ(record.headers.size(), 1u);
  EXPECT_EQ(record.headers[0].first.size(), 100000u);
  EXPECT_EQ(record.headers[0].second.size(), 100000u);
}

TEST(StringFormatTest, ExactLength) {
  EXPECT_EQ(StringFormat("%s-%d", "abc", 42), "abc-42");
  EXPECT_EQ(StringFormat("%s", ""), "");
  std::string big(10000, 'q');
  // 10000 characters plus the two brackets give 10002, so neither a cut nor a counted terminator
  // would pass.
  EXPECT_EQ(StringFormat("<%s>", big.c_str()).size(), 10002u);
}

// Holds what the reader tests share: the set-up for sockets, the limits, and helpers that turn the
// reader's raw output pointers into strings a test can compare.
class HttpReceiveMessageTest : public ::testing::Test {
 protected:
  struct Result {
    int ok;
    std::string head;
    std::string body;
    bool bodyNull;
    int length;
    int status = -1;
  };
  Result Receive(SOCKET socket) {
    // Both pointers start as a non-null dummy and the length as -1, so a reader that returns
    // without setting them fails the checks for a refusal below.
    char* head = reinterpret_cast<char*>(1);
    char* body = reinterpret_cast<char*>(1);
    int length = -1;
    Result r;
    r.ok = HTTPReceiveMessage(socket, &head, &body, &length, &r.status, limits_);
    r.head = head ? head : "";
    r.bodyNull = body == nullptr;
    // The body is copied by its length and not up to a zero byte, since it may be binary. The head
    // is copied as a C string.
    r.body = body ? std::string(body, size_t(length > 0 ? length : 0)) : "";
    r.length = length;
    // A refusal must hand nothing over: both pointers null and the length 0, so that a caller has
    // nothing to free.
    if (!r.ok) {
      EXPECT_EQ(head, nullptr);
      EXPECT_EQ(body, nullptr);
      EXPECT_EQ(length, 0);
    }
    // The buffers belong to the caller after a success and go back through MemFree. This has to
    // follow the copies into the result above.
    if (head) MemFree(head);
    if (body) MemFree(body);
    return r;
  }
  // Sends the bytes from a thread (then closes the sending side) and
  // receives one message.
  Result SendAndReceive(const std::string& bytes) {
    net_test::SocketPair pair;
    EXPECT_TRUE(pair.ok());
    // The sender keeps a pointer to the caller's bytes, so it must be joined before this function
    // returns. Sending from its own thread also keeps a message larger than the socket buffers
    // from blocking before anyone reads.
    net_test::DelayedSend sender{pair.client, bytes.data(), int(bytes.size()), 0, true};
    sender.Start();
    Result r = Receive(pair.server);
    sender.Join();
    return r;
  }
  net_test::WinsockScope winsock_;
  // Starts with the default limits for each test, since the test framework builds a new fixture
  // every time.
  HTTPReceiveLimits limits_;
};

TEST_F(HttpReceiveMessageTest, GetWithoutBody) {
  net_test::SocketPair pair;
  ASSERT_TRUE(pair.ok());
  // The client never closes its side here, so the reader has to stop at the blank line by itself.
  // The bytes after that line must appear in neither head nor body.
  const char request[] = "GET / HTTP/1.1\r\nHost: a\r\n\r\nextra bytes";
  // The size less one keeps the literal's terminator off the wire; a zero byte would become part
  // of the data.
  send(pair.client, request, int(sizeof(request) - 1), 0);
  Result r = Receive(pair.server);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.head, "GET / HTTP/1.1\r\nHost: a\r\n\r\n");
  EXPECT_TRUE(r.bodyNull);
  EXPECT_EQ(r.length, 0);
}

TEST_F(HttpReceiveMessageTest, BodyArrivingInALaterSegment) {
  net_test::SocketPair pair;
  ASSERT_TRUE(pair.ok());
  const char head[] = "POST /f HTTP/1.1\r\nContent-Length: 5\r\n\r\nab";
  send(pair.client, head, int(sizeof(head) - 1), 0);
  // Two of the five body bytes came with the head, so the reader needs "cde" from this segment and
  // must leave "XYZ" out. The connection stays open, so the length alone ends the body.
  net_test::DelayedSend later{pair.client, "cdeXYZ", 6, 50, false};
  later.Start();
  Result r = Receive(pair.server);
  later.Join();
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.body, "abcde");
  EXPECT_EQ(r.length, 5);
}

// Zero bytes that come with the head belong to the body: only one before
// the blank line makes the head malformed.
TEST_F(HttpReceiveMessageTest, BinaryBodyInTheHeadsSegment) {
  // The explicit length is needed because the string would otherwise end at its first byte, which
  // is zero.
  std::string body("\x00\x01\x00\xff\x00", 5);
  Result r = SendAndReceive("POST /up HTTP/1.1\r\nContent-Length: 5\r\n\r\n" + body);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.length, 5);
  EXPECT_EQ(r.body, body);
}

TEST_F(HttpReceiveMessageTest, HeadSpreadOverManyBuffers) {
  net_test::SocketPair pair;
  ASSERT_TRUE(pair.ok());
  // The header is long enough to need several reads, and the comparison with the whole request
  // shows that no byte is lost or doubled where they join.
  std::string request = "GET / HTTP/1.1\r\nX-Long: " + std::string(10000, 'l') + "\r\n\r\n";
  net_test::DelayedSend later{pair.client, request.data(), int(request.size()), 0, false};
  later.Start();
  Result r = Receive(pair.server);
  later.Join();
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.head, request);
}

TEST_F(HttpReceiveMessageTest, RefusedInputs) {
  // The first row never reaches a blank line, so the reader must give up by size and not wait for
  // the end of the head.
  struct Case {
    std::string bytes;
    const char* what;
  } cases[] = {
      {"GET / HTTP/1.1\r\nX: " + std::string(kHttpMaxHeadSize + 10, 'x'), "head over the limit"},
      {"GET / HTTP/1.1\r\nHost: a\r\n", "closed before the blank line"},
      {"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", "closed inside the body"},
      {"POST / HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n", "body over the limit"},
      {std::string("GET / HTTP/1.1\r\n\0\r\n\r\n", 22), "zero byte in the head"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendAndReceive(c.bytes).ok, 0) << c.what;
  }
}

// Every refusal says which answer the caller gives before it closes.
TEST_F(HttpReceiveMessageTest, RefusalStatus) {
  // 400 stands for a malformed message, 413 for a body and 431 for a head over the limit, and 0
  // for a peer that closed early, when no answer is due. In the row "3\r\nabcXY0" the bytes after
  // three data bytes are "XY" instead of a line end, hence 400. The chunk size FFFFFFFFF is well
  // formed but needs more than 32 bits, so it must give 413 and not wrap to a small number.
  struct Case {
    std::string bytes;
    int status;
  } cases[] = {
      {"POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\nabcde", 400},
      {"POST / HTTP/1.1\r\nContent-Length: five\r\n\r\nabcde", 400},
      {"POST / HTTP/1.1\r\nContent-Length: 5x\r\n\r\nabcde", 400},
      {"POST / HTTP/1.1\r\nContent-Length: \r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nabcdef", 400},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcXY0\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(2000, '1') + "\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n", 413},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFF\r\n", 413},
      {"GET / HTTP/1.1\r\nX: " + std::string(kHttpMaxHeadSize + 10, 'x'), 431},
      {std::string("GET / HTTP/1.1\r\n\0\r\n\r\n", 22), 400},
      {"GET / HTTP/1.1\r\nHost: a\r\n", 0},                             // closed early
      {"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", 0},            // closed in the body
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", 0},  // closed in a chunk
      // Heads whose lines are not all of their form.
      {"Content-Length: 5\r\n\r\nabcde", 400},                                   // no start line
      {"Connection: close\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nab", 400},
      {"\x01\x02HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nab", 400},
      {"HTTP/1.1 2000 OK\r\n\r\n", 400},
      {"GET /a b HTTP/1.1\r\n\r\n", 400},
      {"GET / HTTP/1.1x\r\n\r\n", 400},
      {"GET  / HTTP/1.1\r\n\r\n", 400},
      {"G\"T / HTTP/1.1\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Lengthx\r\nContent-Length: 5\r\n\r\nabcde", 400},  // no colon
      {"POST / HTTP/1.1\r\nX-A: 1\r\n folded\r\nContent-Length: 5\r\n\r\nabcde", 400},
      {"POST / HTTP/1.1\r\n: nameless\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nX A: 1\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    Result r = SendAndReceive(c.bytes);
    EXPECT_EQ(r.ok, 0) << c.bytes.substr(0, 90);
    // Result.status starts at -1, so an expected 0 passes only if the reader stored it.
    EXPECT_EQ(r.status, c.status) << c.bytes.substr(0, 90);
  }
}

// The start lines and header lines a message may have.
TEST_F(HttpReceiveMessageTest, StartAndHeaderLinesOfTheirForm) {
  // The reader takes responses as well as requests, the target "*", an empty header value, and a
  // space or tab before the colon of a header.
  struct Case {
    std::string bytes;
    std::string body;
  } cases[] = {
      {"GET / HTTP/1.0\r\n\r\n", ""},
      {"OPTIONS * HTTP/1.1\r\nHost: a\r\n\r\n", ""},
      {"POST /x?a=1&b=%20 HTTP/1.1\r\nX-Empty:\r\nContent-Length: 2\r\n\r\nok", "ok"},
      {"HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1/novo\r\ncontent-length : 0\r\n\r\n", ""},
      {"HTTP/1.1 200 OK\r\nContent-Length:\t3\r\nX-Tab\t: y\r\n\r\nabc", "abc"},
  };
  for (const Case& c : cases) {
    Result r = SendAndReceive(c.bytes);
    EXPECT_EQ(r.ok, 1) << c.bytes;
    EXPECT_EQ(r.body, c.body) << c.bytes;
  }
}

TEST_F(HttpReceiveMessageTest, SmallerLimitsOfTheCaller) {
  // Both limits are set before the first receive. A body of exactly 10 bytes still fits and one of
  // 11 does not.
  limits_.maxHead = 100;
  limits_.maxBody = 10;
  Result head = SendAndReceive("GET / HTTP/1.1\r\nX: " + std::string(200, 'h') + "\r\n\r\n");
  EXPECT_EQ(head.status, 431);
  Result body = SendAndReceive("POST / HTTP/1.1\r\nContent-Length: 11\r\n\r\n01234567890");
  EXPECT_EQ(body.status, 413);
  // Each chunk of 6 is below the limit of 10, but together they make 12, so the limit has to apply
  // to the running total.
  Result chunks = SendAndReceive("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                 "6\r\nabcdef\r\n6\r\nghijkl\r\n0\r\n\r\n");
  EXPECT_EQ(chunks.status, 413);
  Result fits = SendAndReceive("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n0123456789");
  EXPECT_EQ(fits.ok, 1);
  EXPECT_EQ(fits.body, "0123456789");
}

TEST_F(HttpReceiveMessageTest, ChunkedBodies) {
  // Chunk sizes are hexadecimal: "a" announces 10 bytes and "1000" announces 4096.
  struct Case {
    std::string chunks;
    std::string body;
  } cases[] = {
      {"5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", "hello world"},
      {"a;name=value\r\n0123456789\r\n0\r\n\r\n", "0123456789"},       // extension ignored
      {"3\r\nabc\r\n0\r\nX-Trailer: 1\r\nY: 2\r\n\r\n", "abc"},       // trailers dropped
      {"0\r\n\r\n", ""},                                                 // empty body
      {"1000\r\n" + std::string(4096, 'z') + "\r\n0\r\n\r\n", std::string(4096, 'z')},
  };
  for (const Case& c : cases) {
    // The start of a next request follows the last chunk, and none of it may end up in this body.
    // The coding name is written "Chunked" to show that its case does not matter.
    Result r = SendAndReceive("POST /up HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n" + c.chunks +
                              "GET /next HTTP/1.1\r\n");
    EXPECT_EQ(r.ok, 1) << c.chunks.substr(0, 40);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.length, int(c.body.size()));
    // A chunked message with no data gives a null body pointer, the same as a message without any
    // body.
    EXPECT_EQ(r.bodyNull, c.body.empty());
  }
}

TEST_F(HttpReceiveMessageTest, ChunksSpreadOverSegments) {
  net_test::SocketPair pair;
  ASSERT_TRUE(pair.ok());
  // The first chunk announces 4 bytes but only "ab" comes with the head, so the reader must keep
  // its place inside a chunk from one receive to the next.
  const char head[] = "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nab";
  send(pair.client, head, int(sizeof(head) - 1), 0);
  net_test::DelayedSend later{pair.client, "cd\r\n2\r\nef\r\n0\r\n\r\n", 19, 50, false};
  later.Start();
  Result r = Receive(pair.server);
  later.Join();
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.body, "abcdef");
}

// The client holds the body back until it reads the interim answer; the
// reader sends it before it waits for the body.
TEST_F(HttpReceiveMessageTest, ExpectContinueIsAnsweredAtOnce) {
  net_test::SocketPair pair;
  ASSERT_TRUE(pair.ok());
  const char head[] = "PUT /f HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 4\r\n\r\n";
  send(pair.client, head, int(sizeof(head) - 1), 0);
  // Without the interim answer the client sends nothing and ends the
  // connection, so a reader that waited for the body first gets none.
  struct Client {
    SOCKET socket;
    std::string interim;
    static DWORD WINAPI Run(void* self) {
      Client* c = static_cast<Client*>(self);
      // The interim answer is 25 bytes long, so one receive into 64 bytes has room for all of it.
      char buffer[64] = {};
      int n = recv(c->socket, buffer, sizeof(buffer), 0);
      if (n > 0) c->interim.assign(buffer, size_t(n));
      if (c->interim.compare(0, 12, "HTTP/1.1 100") == 0) {
        ::send(c->socket, "body", 4, 0);
      } else {
        // Ending the sending side lets a reader that is waiting for the body see the end of the
        // connection and fail the test instead of hanging.
        shutdown(c->socket, SD_SEND);
      }
      return 0;
    }
  } client{pair.client, ""};
  DWORD timeout = 60000;  // only bounds a hang
  setsockopt(pair.client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
  ScopedHandle thread(CreateThread(nullptr, 0, Client::Run, &client, 0, nullptr));
  Result r = Receive(pair.server);
  // The thread writes into a local of this test, so it must have ended before the interim text is
  // read and before the local goes out of scope.
  WaitForSingleObject(thread.get(), 120000);
  thread.reset();
  EXPECT_EQ(client.interim, "HTTP/1.1 100 Continue\r\n\r\n");
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.body, "body");
}

// No interim answer for a body that is refused, for a request without a
// body, or when the body already came with the head.
TEST_F(HttpReceiveMessageTest, NoContinueWhereItIsNotWanted) {
  // In the last row the body travels in the same send as the head, so there is nothing left for
  // the client to hold back.
  struct Case {
    std::string bytes;
    int ok;
  } cases[] = {
      {"POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 999999999\r\n\r\n", 0},
      {"GET / HTTP/1.1\r\nExpect: 100-continue\r\n\r\n", 1},
      {"POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\nok", 1},
  };
  for (const Case& c : cases) {
    net_test::SocketPair pair;
    ASSERT_TRUE(pair.ok());
    send(pair.client, c.bytes.data(), int(c.bytes.size()), 0);
    Result r = Receive(pair.server);
    EXPECT_EQ(r.ok, c.ok) << c.bytes;
    u_long pending = 0;
    // Gives a stray interim answer time to cross the connection; without the pause the count below
    // could be 0 merely because the bytes had not arrived yet.
    Sleep(20);
    ioctlsocket(pair.client, FIONREAD, &pending);
    EXPECT_EQ(pending, 0u) << c.bytes;
  }
}

}  // namespace
