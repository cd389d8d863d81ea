// HTTP/1.1 text functions over ANSI text in the system code page: reading
// one message from a blocking socket, finding header values, the status
// line, the request kind and splitting header lines.
//
// Plain functions without state; any thread. Texts handed back are heap
// blocks (MemAlloc) that the caller frees with MemFree.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>

class KeyedList;

// Largest head HTTPReceiveMessage reads before it gives up.
constexpr size_t kHttpMaxHeadSize = 64 * 1024;
// Largest body it accepts from Content-Length.
constexpr int kHttpMaxBodySize = 64 * 1024 * 1024;

// Room HTTPGetHeaderValue needs at the least, and the characters it keeps.
constexpr size_t kHttpHeaderValueSize = 18;

struct HTTPStatusLine {
  char version[20];    // the text after "HTTP/", zero-terminated
  int32_t status;
  int32_t contentLength;  // 0 when the head has none
};

// What HTTPReceiveMessage accepts; zero fields take the defaults above.
struct HTTPReceiveLimits {
  size_t maxHead = kHttpMaxHeadSize;
  int maxBody = kHttpMaxBodySize;
};

// Reads one message: the head up to and including the blank line (*head,
// zero-terminated) and the body (*body, one spare zero byte; *bodyLength)
// when Content-Length announces one or the body comes in chunks
// (Transfer-Encoding: chunked; the chunks are joined, trailers dropped).
// A request that asks "Expect: 100-continue" for a body within the limits
// is answered "HTTP/1.1 100 Continue" at once.
// 1 on success (*body null and *bodyLength 0 without a body); 0 on failure
// with all three cleared. *failureStatus (when given) tells why: 431 head
// over the limit, 413 body over the limit, 400 a malformed message (a first
// line that is neither a request line nor a status line, a header line
// without a name and colon or one continuing the line before it, a
// Content-Length that is not a plain decimal number or two that differ, a
// bad chunk, a zero byte in the head, a transfer coding other than
// chunked), 0 when the socket failed or the peer closed. The caller answers
// the status and closes the connection.
int HTTPReceiveMessage(SOCKET socket, char** head, char** body, int* bodyLength,
                       int* failureStatus = nullptr,
                       const HTTPReceiveLimits& limits = HTTPReceiveLimits());

// Finds a header value: the name at the start of a line (any case; the
// text's first line counts as one), blanks and tabs, ':', blanks and tabs,
// then the value up to the next "\r\n". A name inside another header's name
// or value is not a match. Copies at most valueSize - 1 characters (17 for
// the usual 18-byte buffer) and a zero. 1 when a value was copied, else 0
// (value set to "").
int HTTPGetHeaderValue(const char* text, const char* name, char* value,
                       size_t valueSize = kHttpHeaderValueSize);

// The Content-Length value (name at a line start, any case; blanks before the
// colon). 1 when a non-negative decimal value was read.
int HTTPFindContentLength(const char* text, int* value);

// The whole value of a header (name at a line start, any case), trimmed of
// blanks and tabs; false when absent. Unlike HTTPGetHeaderValue the value is
// not cut.
bool HTTPFindHeader(const char* text, const char* name, std::string* value);

// A plain decimal Content-Length value (blanks around it allowed): digits
// only, no sign, at most 2^31 - 1. False for anything else.
bool HTTPParseContentLength(const std::string& text, int64_t* value);

// "HTTP/<version> <status>" and the Content-Length. 1 when a status line
// was read, else 0 (the record zeroed): the version has 1 to 19 characters
// and the status exactly three digits, 100 or more.
int HTTPParseStatusLine(const char* text, HTTPStatusLine* line);

// 1 GET, 2 POST, 3 PUT for an HTTP/1.1 request line, 0 anything else.
int HTTPGetRequestKind(const char* text);

// Receives one header found by HTTPParseHeaderLines: the name as UTF-16,
// trimmed and unquoted, and the value trimmed (ANSI). The script object's
// property adder sits behind it. Pointers live for the call only.
typedef void (*HTTPHeaderSink)(void* context, const wchar_t* name, const char* value);

// Splits the lines of a head that end in "\r\n" and hold a ':' (the first
// line skipped with skipFirstLine). Each header goes to the sink (when set)
// and into the list (when set) keyed by the untrimmed name with a heap copy
// of the value as owned data. Lines without a colon and text after the last
// "\r\n" are skipped. 1 always.
int HTTPParseHeaderLines(int skipFirstLine, const char* text, HTTPHeaderSink sink, void* context,
                         KeyedList* list);

// The position of the item whose key equals the name (terminating zero
// included, exact case); -1 when absent or the name is null or empty.
LONG KeyedListFindName(const char* name, KeyedList* list);

// printf into a string of exactly the formatted length.
std::string StringFormat(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
