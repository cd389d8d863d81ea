#include "sip/sip_message.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/process_log.h"
#include "runtime/thread_slot.h"
#include "sip/sip_header_writers.h"
#include "sip/sip_session.h"
#include "sip/sip_syntax.h"
#include "sip/sip_text.h"
#include "sip/sip_views.h"

namespace {

struct CompactName {
  char letter;
  const char* name;
};
constexpr CompactName kCompactNames[] = {
    {'a', "Accept-Contact"}, {'b', "Referred-By"}, {'c', "Content-Type"},
    {'e', "Content-Encoding"}, {'f', "From"}, {'i', "Call-ID"},
    {'k', "Supported"}, {'l', "Content-Length"}, {'m', "Contact"},
    {'o', "Event"}, {'r', "Refer-To"}, {'s', "Subject"},
    {'t', "To"}, {'u', "Allow-Events"}, {'v', "Via"},
};

struct KnownHeader {
  const char* name;
  int32_t SIPHeaderSet::*flag;
  bool list;  // values split at commas
};
constexpr KnownHeader kKnownHeaders[] = {
    {"Accept", &SIPHeaderSet::accept, true},
    {"Accept-Encoding", &SIPHeaderSet::acceptEncoding, true},
    {"Accept-Language", &SIPHeaderSet::acceptLanguage, true},
    {"Alert-Info", &SIPHeaderSet::alertInfo, true},
    {"Authentication-Info", &SIPHeaderSet::authenticationInfo, true},
    {"Call-Info", &SIPHeaderSet::callInfo, true},
    {"Contact", &SIPHeaderSet::contact, true},
    {"Content-Encoding", &SIPHeaderSet::contentEncoding, true},
    {"Content-Language", &SIPHeaderSet::contentLanguage, true},
    {"Error-Info", &SIPHeaderSet::errorInfo, true},
    {"In-Reply-To", &SIPHeaderSet::inReplyTo, true},
    {"Proxy-Require", &SIPHeaderSet::proxyRequire, true},
    {"Record-Route", &SIPHeaderSet::recordRoute, true},
    {"Require", &SIPHeaderSet::require, true},
    {"Route", &SIPHeaderSet::route, true},
    {"Supported", &SIPHeaderSet::supported, true},
    {"Unsupported", &SIPHeaderSet::unsupported, true},
    {"Via", &SIPHeaderSet::via, true},
    {"Warning", &SIPHeaderSet::warning, true},
    {"Allow", &SIPHeaderSet::allow, false},
    {"From", &SIPHeaderSet::from, false},
    {"To", &SIPHeaderSet::to, false},
    {"Expires", &SIPHeaderSet::expires, false},
    {"Reason", &SIPHeaderSet::reason, false},
    {"Max-Expires", &SIPHeaderSet::maxExpires, false},
    {"Event", &SIPHeaderSet::event, false},
    {"Subscription-State", &SIPHeaderSet::subscriptionState, false},
    {"CSeq", &SIPHeaderSet::cseq, false},
    {"User-Agent", &SIPHeaderSet::userAgent, false},
    {"Call-ID", &SIPHeaderSet::callID, false},
    {"WWW-Authenticate", &SIPHeaderSet::wwwAuthenticate, false},
    {"Proxy-Authenticate", &SIPHeaderSet::proxyAuthenticate, false},
    {"Refer-To", &SIPHeaderSet::referTo, false},
    {"Referred-By", &SIPHeaderSet::referredBy, false},
    {"Replaces", &SIPHeaderSet::replaces, false},
};

constexpr const char* kMethodNames[] = {nullptr,   "REGISTER", "INVITE",    "ACK",   "BYE",
                                        "CANCEL",  "NOTIFY",   "OPTIONS",   "INFO",  "SUBSCRIBE",
                                        "REFER",   "PRACK",    "MESSAGE"};

void SetError(SIPParseError* out, SIPParseError error) {
  if (out) *out = error;
}

DWORD WindowsCodeOf(SIPParseError error) {
  switch (error) {
    case kSIPParseTooLong: return ERROR_INSUFFICIENT_BUFFER;
    case kSIPParseOK: return ERROR_SUCCESS;
    default: return ERROR_INVALID_DATA;
  }
}

// Length of the first line (up to its CR or LF).
size_t FirstLineLength(const char* text) {
  size_t n = 0;
  while (text[n] && text[n] != '\r' && text[n] != '\n') ++n;
  return n;
}

void ParseRequestLine(const char* text, SIPMessageFields* fields) {
  std::string_view line(text, FirstLineLength(text));
  size_t a = SIPFindCharView(line, ' ');
  SIPCopyField(fields->method, line.substr(0, a));
  if (a == std::string_view::npos) return;
  size_t b = SIPFindCharView(line, ' ', a + 1);
  std::string_view uri =
      line.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1);
  SIPParseNameAddrView(&fields->requestURI, uri);
  if (b != std::string_view::npos) SIPCopyField(fields->version, line.substr(b + 1));
}

void ParseStatusLine(const char* text, SIPMessageFields* fields) {
  std::string_view line(text, FirstLineLength(text));
  size_t a = SIPFindCharView(line, ' ');
  SIPCopyField(fields->version, line.substr(0, a));
  if (a == std::string_view::npos) return;
  fields->statusCode = SIPGetStatusCode(text);
  size_t b = SIPFindCharView(line, ' ', a + 1);
  if (b == std::string_view::npos) return;
  std::string_view phrase = SIPTrimView(line.substr(b + 1));
  SIPCopyField(fields->reasonPhrase, phrase.substr(0, SIPFindBlankView(phrase)));
}

bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EqualsNoCase(const char* a, size_t n, const char* b) {
  for (size_t i = 0; i < n; ++i) {
    if (!b[i] || LowerChar(a[i]) != LowerChar(b[i])) return false;
  }
  return b[n] == 0;
}

// Where each header line of the normalised text stands: its header (an
// index of kKnownHeaders, -1 for others) and its value's offsets. Filled by
// the normaliser's one pass and read by SIPCreateParsed, so that no parser
// searches the text again.
struct HeaderLine {
  int header;
  size_t valueStart;
  size_t valueEnd;
};

constexpr int kHeaderIndexOf(const char* name) {
  for (int i = 0; i < static_cast<int>(sizeof(kKnownHeaders) / sizeof(kKnownHeaders[0])); ++i) {
    const char* a = kKnownHeaders[i].name;
    const char* b = name;
    while (*a && *a == *b) {
      ++a;
      ++b;
    }
    if (*a == 0 && *b == 0) return i;
  }
  return -1;
}

// Lines of three headers that are no flag of the header set but are read
// (their own codes in HeaderLine.header).
constexpr int kLineContentLength = -2;
constexpr int kLineContentType = -3;
constexpr int kLineDate = -4;

constexpr size_t TextLength(const char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// The index of a known header in kKnownHeaders, one of the line codes
// above, or -1; the name is matched ignoring case among the names of its
// length.
int FindKnownHeader(const char* name, size_t length) {
  constexpr int kCount = static_cast<int>(sizeof(kKnownHeaders) / sizeof(kKnownHeaders[0]));
  constexpr size_t kLongest = 20;
  constexpr int kPerLength = 6;
  struct ByLength {
    int8_t index[kLongest + 1][kPerLength];
  };
  static constexpr ByLength kByLength = [] {
    ByLength table{};
    for (auto& row : table.index) {
      for (int8_t& i : row) i = -1;
    }
    for (int i = 0; i < kCount; ++i) {
      int8_t* row = table.index[TextLength(kKnownHeaders[i].name)];
      int k = 0;
      while (row[k] >= 0) ++k;
      row[k] = static_cast<int8_t>(i);  // a seventh name of one length fails to compile
    }
    return table;
  }();
  if (length <= kLongest) {
    for (int8_t i : kByLength.index[length]) {
      if (i < 0) break;
      if (EqualsNoCase(name, length, kKnownHeaders[i].name)) return i;
    }
  }
  if (EqualsNoCase(name, length, "Content-Length")) return kLineContentLength;
  if (EqualsNoCase(name, length, "Content-Type")) return kLineContentType;
  if (EqualsNoCase(name, length, "Date")) return kLineDate;
  return -1;
}

struct MessageValues;

// Working state of one normalisation; kept per thread so that its buffers
// keep their capacity from message to message.
struct NormalizeWork {
  // The rebuilt header part: its first outUsed bytes. The buffer only
  // grows, so that appending to it is a copy without checks or fills.
  std::string out;
  size_t outUsed = 0;
  std::string line;  // the logical line being read
  std::vector<HeaderLine> lines;
  bool unclosedQuote = false;
  // The values gathered from the lines (a table of views too wide to be
  // made afresh for every message).
  std::unique_ptr<MessageValues> values;
};

// The thread's work block, freed when the thread ends.
ThreadSlot<NormalizeWork> gThreadWork;

NormalizeWork& ThreadWork() { return gThreadWork.Get(); }

// Room for n more bytes of the rebuilt header part, at its end.
char* OutRoom(NormalizeWork* work, size_t n) {
  if (work->outUsed + n > work->out.size()) {
    work->out.resize(work->out.size() * 2 > work->outUsed + n ? work->out.size() * 2
                                                             : work->outUsed + n + 1024);
  }
  return work->out.data() + work->outUsed;
}

// Appends "name: value" for one value (blanks trimmed); empty values of a
// split list are dropped.
void AppendHeaderLine(NormalizeWork* work, const char* name, size_t nameLength, int header,
                      const char* value, size_t valueLength, bool keepEmpty) {
  while (valueLength && IsBlankChar(*value)) {
    ++value;
    --valueLength;
  }
  while (valueLength && IsBlankChar(value[valueLength - 1])) --valueLength;
  if (!valueLength && !keepEmpty) return;
  char* out = OutRoom(work, nameLength + valueLength + 4);
  SIPCopyBytes(out, name, nameLength);
  out += nameLength;
  out[0] = ':';
  out[1] = ' ';
  SIPCopyBytes(out + 2, value, valueLength);
  out[2 + valueLength] = '\r';
  out[3 + valueLength] = '\n';
  size_t valueStart = work->outUsed + nameLength + 2;
  HeaderLine entry = {header, valueStart, valueStart + valueLength};
  work->outUsed += nameLength + valueLength + 4;
  work->lines.push_back(entry);
}

// One logical header line (folds joined, blanks squeezed) into the output.
// quoteOpen: the line ends inside a quoted string, which refuses a received
// message, unless the header is Call-ID, whose words may hold a lone quote.
bool EmitHeader(NormalizeWork* work, std::string_view line, SIPHeaderSet* headers,
                bool quoteOpen, SIPParseError* error) {
  // The first colon outside quotes ends the name.
  size_t colon = std::string::npos;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted && c == '\\') {
      ++i;
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (!quoted && c == ':') {
      colon = i;
      break;
    }
  }
  size_t nameEnd = colon;
  while (nameEnd != std::string::npos && nameEnd > 0 && IsBlankChar(line[nameEnd - 1])) --nameEnd;
  if (colon == std::string::npos || nameEnd == 0) {
    SetError(error, kSIPParseHeaderWithoutColon);
    return false;
  }
  const char* name = line.data();
  size_t nameLength = nameEnd;
  if (nameLength == 1) {
    char letter = LowerChar(name[0]);
    for (const CompactName& c : kCompactNames) {
      if (c.letter == letter) {
        name = c.name;
        nameLength = strlen(c.name);
        break;
      }
    }
  }
  int header = FindKnownHeader(name, nameLength);
  bool list = false;
  if (header >= 0) {
    list = kKnownHeaders[header].list;
    if (headers) headers->*(kKnownHeaders[header].flag) = 1;
  }
  constexpr int kCallIDLine = kHeaderIndexOf("Call-ID");
  if (quoteOpen && header != kCallIDLine) work->unclosedQuote = true;
  const char* value = line.data() + colon + 1;
  size_t valueLength = line.size() - colon - 1;
  if (!list) {
    AppendHeaderLine(work, name, nameLength, header, value, valueLength, true);
    return true;
  }
  // A list header is split at commas outside quotes and outside <...>.
  size_t pieceStart = 0;
  quoted = false;
  int angle = 0;
  bool split = false;
  for (size_t i = 0; i < valueLength; ++i) {
#if defined(__SSE2__)
    // Runs without a quote, backslash, angle bracket or comma are stepped over.
    static constexpr SIPCharSet kListMarks("\"\\<>,");
    while (i + 16 <= valueLength) {
      unsigned mask = kListMarks.Match(SIPLoadChunk(value + i));
      if (mask) {
        i += SIPLowestBit(mask);
        break;
      }
      i += 16;
    }
    if (i >= valueLength) break;
#endif
    char c = value[i];
    if (quoted && c == '\\') {
      ++i;
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '<') ++angle;
    if (c == '>' && angle > 0) --angle;
    if (c == ',' && angle == 0) {
      AppendHeaderLine(work, name, nameLength, header, value + pieceStart, i - pieceStart, false);
      pieceStart = i + 1;
      split = true;
    }
  }
  AppendHeaderLine(work, name, nameLength, header, value + pieceStart, valueLength - pieceStart,
                   !split);
  return true;
}

// Reads one physical line from text[*pos] up to its LF (consumed; a CR
// before it belongs to the line end) onto the logical line at line[*used]:
// runs of blanks (and of tabs) outside quotes become one, a stray CR a blank.
// A NUL byte sets *nul.
void AppendLine(const char* text, size_t length, size_t* pos, char* line, size_t* used,
                bool* quoted, bool* nul) {
  size_t i = *pos;
  size_t n = *used;
  char last = n ? line[n - 1] : 0;
  bool inQuotes = *quoted;
  for (; i < length; ++i) {
#if defined(__SSE2__)
    // Outside quotes, a run of 16 characters without control characters,
    // quotes or a blank that would be squeezed is copied whole (the line
    // buffer has room: the logical line is never longer than the text read).
    while (!inQuotes && i + 16 <= length) {
      SIPChunk chunk = SIPLoadChunk(text + i);
      unsigned atLeastBlank = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_cmpeq_epi8(_mm_max_epu8(chunk, _mm_set1_epi8(' ')), chunk)));
      unsigned blanks = SIPChunkMatch(chunk, ' ');
      unsigned squeezed = blanks & ((blanks << 1) | (n == 0 || last == ' ' ? 1u : 0u));
      if (atLeastBlank != 0xFFFF || SIPChunkMatch(chunk, '"') || squeezed) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(line + n), chunk);
      n += 16;
      i += 16;
      last = text[i - 1];
    }
    if (i >= length) break;
#endif
    char c = text[i];
    // Most characters are copied as they are: outside quotes, every one
    // above the blank but the quote itself.
    if (!inQuotes && static_cast<unsigned char>(c) > ' ' && c != '"') {
      line[n++] = c;
      last = c;
      continue;
    }
    if (c == '\n') {
      ++i;
      break;
    }
    if (c == '\r') {
      if (i + 1 < length && text[i + 1] == '\n') {
        i += 2;
        break;
      }
      c = ' ';
    }
    if (c == 0) *nul = true;
    if (inQuotes) {
      line[n++] = c;
      if (c == '\\' && i + 1 < length && text[i + 1] != '\n' && text[i + 1] != '\r') {
        // A quoted pair may carry any octet. A NUL cannot stand in the
        // zero-terminated text the user agent keeps: it is kept as an
        // escaped blank.
        c = text[++i];
        line[n++] = c ? c : ' ';
      } else if (c == '"') {
        inQuotes = false;
      }
      last = c;
      continue;
    }
    if (c == '"') {
      inQuotes = true;
    } else if ((c == ' ' || c == '\t') && (n == 0 || last == c)) {
      continue;
    }
    line[n++] = c;
    last = c;
  }
  *pos = i;
  *used = n;
  *quoted = inQuotes;
}

// The one pass over the header part: line by line (folded lines joined) into
// work->out, a line per value, and work->lines, up to the first empty line;
// *bodyStart is where the body begins (the end of the text when there is no
// empty line).
bool NormalizeHeaderPart(const char* text, size_t length, NormalizeWork* work,
                         SIPHeaderSet* headers, size_t* bodyStart, SIPParseError* error) {
  work->outUsed = 0;
  work->lines.clear();
  work->unclosedQuote = false;
  if (work->line.size() < length + 1) work->line.resize(length + 1);
  char* line = work->line.data();
  size_t used = 0;
  bool haveLine = false;
  bool startLine = true;
  bool quoted = false;
  bool nul = false;
  auto flush = [&]() -> bool {
    if (!haveLine) return true;
    haveLine = false;
    while (used && IsBlankChar(line[used - 1])) --used;
    bool quoteOpen = quoted;
    quoted = false;
    if (used == 0) return true;
    if (startLine) {
      startLine = false;
      char* out = OutRoom(work, used + 2);
      memcpy(out, line, used);
      out[used] = '\r';
      out[used + 1] = '\n';
      work->outUsed += used + 2;
      return true;
    }
    return EmitHeader(work, std::string_view(line, used), headers, quoteOpen, error);
  };
  size_t pos = 0;
  *bodyStart = length;
  while (pos < length) {
    char c = text[pos];
    bool empty = c == '\n' || (c == '\r' && pos + 1 < length && text[pos + 1] == '\n');
    if (empty) {
      size_t next = pos + (c == '\n' ? 1 : 2);
      if (!startLine || haveLine) {  // blank lines before the start line are skipped
        *bodyStart = next;
        break;
      }
      pos = next;
      continue;
    }
    bool folded = haveLine && !startLine && IsBlankChar(c);
    if (!folded) {
      if (!flush()) return false;
      used = 0;
      haveLine = true;
    }
    while (pos < length && IsBlankChar(text[pos])) ++pos;
    if (folded && used && line[used - 1] != ' ' && pos < length && text[pos] != '\n' &&
        text[pos] != '\r') {
      line[used++] = ' ';
    }
    AppendLine(text, length, &pos, line, &used, &quoted, &nul);
  }
  if (nul) {
    SetError(error, kSIPParseNotSIP);
    return false;
  }
  return flush();
}

// Normalises text[0, length) into the caller's buffer; the body (after the
// first empty line) is copied through byte for byte. work->lines then holds
// the header lines of the rebuilt text; *bodyOffset / *bodyLength where the
// body stands in it.
bool NormalizeInPlace(char* text, size_t length, size_t textSize, SIPHeaderSet* headers,
                      NormalizeWork* work, size_t* bodyOffset, size_t* bodyLength,
                      SIPParseError* error) {
  SetError(error, kSIPParseOK);
  if (headers) memset(headers, 0, sizeof(*headers));
  if (!text || textSize == 0 || length == 0) {
    SetError(error, kSIPParseNotSIP);
    return false;
  }
  size_t bodyStart = 0;
  if (!NormalizeHeaderPart(text, length, work, headers, &bodyStart, error)) return false;
  size_t body = length - bodyStart;
  const size_t header = work->outUsed;
  size_t total = header + 2 + body;
  if (total + 1 > textSize) {
    SetError(error, kSIPParseTooLong);
    return false;
  }
  // The body moves (memmove: it may overlap its old place) before the
  // header part is written over the front of the buffer.
  memmove(text + header + 2, text + bodyStart, body);
  memcpy(text, work->out.data(), header);
  memcpy(text + header, "\r\n", 2);
  text[total] = 0;
  *bodyOffset = header + 2;
  *bodyLength = body;
  return true;
}

}  // namespace

const char* SIPParseErrorText(SIPParseError error) {
  switch (error) {
    case kSIPParseOK: return "no error";
    case kSIPParseNotSIP: return "not a SIP request or response";
    case kSIPParseHeaderWithoutColon: return "a header line without a colon";
    case kSIPParseTooLong: return "message too long for its buffer";
    case kSIPParseBodyTruncated: return "body shorter than Content-Length";
    case kSIPParseContentLength: return "unreadable or conflicting Content-Length";
    case kSIPParseBadVia: return "malformed Via header";
    case kSIPParseMissingHeader: return "a mandatory header (From, To, Call-ID, CSeq, Via) is missing";
    case kSIPParseBadCSeq: return "CSeq number out of range or method not the request's";
    case kSIPParseUnclosedQuote: return "unclosed quoted string";
    case kSIPParseValueTooLong: return "a header value longer than its field";
    case kSIPParseTooManyValues: return "more Via or route values than a record holds";
    case kSIPParseNoAddress: return "From or To without a host";
    case kSIPParseMalformed: return "a malformed Request-URI, address, parameter or Date";
  }
  return "unknown error";
}

bool SIPParseErrorIsBadRequest(SIPParseError error) {
  return error != kSIPParseOK && error != kSIPParseNotSIP && error != kSIPParseTooLong;
}

SIPMethodCode SIPGetMethodCode(const char* text) {
  if (!text) return kSIPMethodNone;
  size_t n = FirstLineLength(text);
  if (n < 7 || _strnicmp(text + n - 7, "SIP/2.0", 7) != 0) return kSIPMethodNone;
  for (int code = kSIPMethodREGISTER; code <= kSIPMethodMESSAGE; ++code) {
    const char* name = kMethodNames[code];
    size_t m = strlen(name);
    if (n > m && _strnicmp(text, name, m) == 0 && text[m] == ' ') {
      return static_cast<SIPMethodCode>(code);
    }
  }
  return kSIPMethodNone;
}

bool SIPIsRequestLine(const char* text) {
  if (!text) return false;
  size_t n = FirstLineLength(text);
  size_t m = 0;
  while (m < n && SIPIsTokenChar(text[m])) ++m;
  if (m == 0 || m >= n || text[m] != ' ') return false;
  if (n < m + 9 || !EqualsNoCase(text + n - 7, 7, "SIP/2.0") || text[n - 8] != ' ') return false;
  // A request-URI without blanks between the two.
  for (size_t i = m + 1; i < n - 8; ++i) {
    if (IsBlankChar(text[i])) return false;
  }
  return n - 8 > m + 1;
}

bool SIPIsRequestText(const char* text) { return SIPGetMethodCode(text) != kSIPMethodNone; }

int SIPGetStatusCode(const char* text) {
  if (!text || strncmp(text, "SIP/2.0", 7) != 0) return -1;
  const char* p = text + 7;
  while (*p == ' ' || *p == '\t') ++p;
  int code = 0, digits = 0;
  while (*p >= '0' && *p <= '9' && digits < 4) {
    code = code * 10 + (*p - '0');
    ++p;
    ++digits;
  }
  if (digits != 3 || (*p >= '0' && *p <= '9') || code < 100 || code > 699) return -1;
  return code;
}

bool SIPIsResponseText(const char* text) { return SIPGetStatusCode(text) != -1; }

bool SIPNormalizeMessage(char* text, size_t textSize, SIPHeaderSet* headers,
                         SIPParseError* error) {
  size_t bodyOffset = 0, bodyLength = 0;
  size_t length = text ? strnlen(text, textSize) : 0;
  return NormalizeInPlace(text, length, textSize, headers, &ThreadWork(), &bodyOffset,
                          &bodyLength, error);
}

const char* SIPFindHeader(const char* text, const char* name, std::string* out) {
  if (!text || !name || !*name) return nullptr;
  size_t n = strlen(name);
  for (const char* p = text; *p;) {
    const char* lineEnd = p + strcspn(p, "\r\n");
    if (lineEnd == p && p != text) break;  // the empty line: the body is no header
    if (static_cast<size_t>(lineEnd - p) > n && _strnicmp(p, name, n) == 0) {
      const char* q = p + n;
      while (*q == ' ' || *q == '\t') ++q;
      if (*q == ':') {
        std::string value = SIPTrimmed(std::string(q + 1, lineEnd));
        if (!value.empty()) {
          if (out) *out = value;
          return p;
        }
      }
    }
    p = lineEnd;
    if (*p == '\r') ++p;
    if (*p == '\n') ++p;
  }
  return nullptr;
}

int SIPFindHeaderValues(const char* text, const char* name, std::string* values, int max) {
  int count = 0;
  const char* p = text;
  std::string value;
  while (count < max && (p = SIPFindHeader(p, name, &value)) != nullptr) {
    values[count++] = value;
    p += strcspn(p, "\r\n");
  }
  return count;
}

bool SIPGetContentLength(const char* text, int* out) {
  *out = 0;
  std::string value;
  if (!SIPFindHeader(text, "Content-Length", &value) && !SIPFindHeader(text, "l", &value)) {
    return false;
  }
  int n = SIPToInt(value, -1);
  if (n < 0) return false;
  *out = n;
  return true;
}

const char* SIPGetReasonPhrase(int code) {
  static const struct {
    int code;
    const char* phrase;
  } kPhrases[] = {
      {180, "Ringing"}, {181, "Call Is Being Forwarded"}, {182, "Queued"},
      {183, "Session Progress"}, {200, "OK"}, {202, "Accepted"}, {300, "Multiple Choices"},
      {301, "Moved Permanently"}, {302, "Moved Temporarily"}, {305, "Use Proxy"},
      {380, "Alternative Service"}, {400, "Bad Request"}, {401, "Unauthorized"},
      {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"},
      {405, "Method Not Allowed"}, {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {410, "Gone"},
      {413, "Request Entity Too Large"}, {414, "Request URI Too Long"},
      {415, "Unsupported Media Type"}, {416, "Unsupported URI Scheme"},
      {420, "Bad Extension"}, {421, "Extension Required"}, {423, "Interval Too Brief"},
      {480, "Temporarily Unavailable"}, {481, "Call Transaction/Dialog Does Not Exist"},
      {482, "Loop Detected"}, {483, "Too Many Hops"}, {484, "Address Incomplete"},
      {485, "Ambiguous"}, {486, "Busy Here"}, {487, "Request Terminated"},
      {488, "Not Acceptable Here"}, {489, "Bad Event"}, {491, "Request Pending"},
      {493, "Undecipherable"}, {500, "Server Internal Error"}, {501, "Not Implemented"},
      {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Server Timeout"},
      {505, "Version Not Supported"}, {513, "Message Too Large"}, {600, "Busy Everywhere"},
      {603, "Decline"}, {604, "Does Not Exist Anywhere"}, {606, "Not Acceptable"},
  };
  for (const auto& p : kPhrases) {
    if (p.code == code) return p.phrase;
  }
  return "Undefined";
}

int SIPCountRoutes(const SIPRouteList& routes) {
  int n = 0;
  for (int i = 0; i < routes.Size(); ++i) n += routes[i].filled ? 1 : 0;
  return n;
}

int SIPCountAllVias(const SIPTransaction* record) {
  int n = SIPCountVias(record->fields.vias);
  for (const char* at = record->moreVias.Text(); at && *at; ++n) {
    at = strstr(at, "\r\n");
    if (!at) {
      ++n;
      break;
    }
    at += 2;
  }
  return n;
}

int SIPCountVias(const SIPViaList& vias) {
  int n = 0;
  for (int i = 0; i < vias.Size(); ++i) n += vias[i].filled ? 1 : 0;
  return n;
}

bool SIPIsRequestRole(const SIPTransaction* record) {
  return record->role == kSIPRoleRequest || record->role == kSIPRoleDialogRequest;
}
bool SIPIsResponseRole(const SIPTransaction* record) {
  return record->role == kSIPRoleResponse || record->role == kSIPRoleDialogResponse;
}

SIPMethodCode SIPMethodOfKind(int32_t kind) {
  static const SIPMethodCode kPairs[] = {
      kSIPMethodREGISTER, kSIPMethodINVITE, kSIPMethodCANCEL, kSIPMethodBYE,
      kSIPMethodMESSAGE,  kSIPMethodNOTIFY, kSIPMethodOPTIONS, kSIPMethodSUBSCRIBE,
      kSIPMethodREFER,    kSIPMethodINFO,   kSIPMethodACK,     kSIPMethodPRACK};
  if (kind < 1 || kind > 24) return kSIPMethodNone;
  return kPairs[(kind - 1) / 2];
}

SIPMethodCode SIPGetTransactionMethod(const SIPTransaction* record) {
  return SIPMethodOfKind(record->kind);
}

const char* SIPMethodName(SIPMethodCode method) {
  if (method < kSIPMethodREGISTER || method > kSIPMethodMESSAGE) return "";
  return kMethodNames[method];
}

bool SIPHasSDPBody(const SIPTransaction* record) {
  return SIPViewToInt(record->fields.contentLength.view()) > 0 &&
         SIPEqualsNoCaseView(record->fields.contentType.view(), "application/sdp");
}

bool SIPHasSipfragBody(const SIPTransaction* record) {
  std::string type = record->fields.contentType.str();
  return SIPToInt(record->fields.contentLength) > 0 &&
         (SIPStartsWithNoCase(type, "application/sipfrag") ||
          SIPStartsWithNoCase(type, "message/sipfrag"));
}

bool SIPGetSipfragStatus(const SIPTransaction* record, int* code) {
  if (!SIPHasSipfragBody(record) || record->body.IsEmpty()) return false;
  int status = SIPGetStatusCode(record->body.Text());
  if (status == -1) return false;
  *code = status;
  return true;
}

bool SIPTagsMatch(const char* a, const char* b) {
  if (!a || !*a || !b || !*b) return true;
  return strcmp(a, b) == 0;
}

int SIPCountContactHeaders(const char* text) {
  int n = 0;
  for (const char* p = text; p && (p = strstr(p, "Contact:")) != nullptr; p += 8) ++n;
  return n;
}

namespace {

constexpr int kHFrom = kHeaderIndexOf("From");
constexpr int kHTo = kHeaderIndexOf("To");
constexpr int kHVia = kHeaderIndexOf("Via");
constexpr int kHRecordRoute = kHeaderIndexOf("Record-Route");
constexpr int kHRoute = kHeaderIndexOf("Route");
constexpr int kHContact = kHeaderIndexOf("Contact");
constexpr int kHCSeq = kHeaderIndexOf("CSeq");
constexpr int kHCallID = kHeaderIndexOf("Call-ID");
constexpr int kHWWWAuthenticate = kHeaderIndexOf("WWW-Authenticate");
constexpr int kHProxyAuthenticate = kHeaderIndexOf("Proxy-Authenticate");
constexpr int kHEvent = kHeaderIndexOf("Event");
constexpr int kHSubscriptionState = kHeaderIndexOf("Subscription-State");
constexpr int kHReferTo = kHeaderIndexOf("Refer-To");
constexpr int kHReferredBy = kHeaderIndexOf("Referred-By");
constexpr int kHReplaces = kHeaderIndexOf("Replaces");
constexpr int kHExpires = kHeaderIndexOf("Expires");
constexpr int kHReason = kHeaderIndexOf("Reason");
constexpr int kKnownCount = static_cast<int>(sizeof(kKnownHeaders) / sizeof(kKnownHeaders[0]));
static_assert(kHFrom >= 0 && kHReason >= 0 && kHRoute >= 0, "header table");

// Lines of route headers read at most this many values. Via values have no
// such count: a message may pass any number of proxies.
constexpr int kMaxListValues = 64;

// The values of one message, gathered from the normaliser's line list:
// views into the normalised text, which stays in place while it is read.
// Made once per thread; only what the counts and flags say is set, so that
// Reset empties it without touching the tables.
struct MessageValues {
  void Reset() {
    memset(present, 0, sizeof(present));
    vias.clear();
    viaCount = recordRouteCount = routeCount = contactCount = contentLengthCount = 0;
    hasDate = hasContentType = tooManyValues = false;
  }
  std::string_view first[kKnownCount];
  bool present[kKnownCount] = {};
  std::vector<std::string_view> vias;
  int viaCount = 0;
  std::string_view recordRoutes[kMaxListValues];
  int recordRouteCount = 0;
  std::string_view routes[kMaxListValues];
  int routeCount = 0;
  std::string_view contacts[kMaxListValues];  // the first ones; more are not checked
  int contactCount = 0;
  std::string_view date;
  bool hasDate = false;
  std::string_view contentType;
  bool hasContentType = false;
  std::string_view contentLengths[4];
  int contentLengthCount = 0;
  bool tooManyValues = false;
};

void AddListValue(std::string_view* values, int* count, bool* overflow, std::string_view value) {
  if (*count >= kMaxListValues) {
    *overflow = true;
    return;
  }
  values[(*count)++] = value;
}

void GatherValues(const char* text, const NormalizeWork& work, MessageValues* values) {
  for (const HeaderLine& line : work.lines) {
    std::string_view value(text + line.valueStart, line.valueEnd - line.valueStart);
    if (value.empty()) continue;  // an empty value counts as absent
    if (line.header == kHVia) {
      values->vias.push_back(value);
      ++values->viaCount;
    } else if (line.header == kHRecordRoute) {
      AddListValue(values->recordRoutes, &values->recordRouteCount, &values->tooManyValues,
                   value);
    } else if (line.header == kHRoute) {
      AddListValue(values->routes, &values->routeCount, &values->tooManyValues, value);
    } else if (line.header >= 0) {
      if (line.header == kHContact && values->contactCount < kMaxListValues) {
        values->contacts[values->contactCount++] = value;
      }
      if (!values->present[line.header]) {
        values->first[line.header] = value;
        values->present[line.header] = true;
      }
    } else if (line.header == kLineContentLength) {
      if (values->contentLengthCount < 4) {
        values->contentLengths[values->contentLengthCount++] = value;
      }
    } else if (line.header == kLineContentType && !values->hasContentType) {
      values->contentType = value;
      values->hasContentType = true;
    } else if (line.header == kLineDate && !values->hasDate) {
      values->date = value;
      values->hasDate = true;
    }
  }
}

// A decimal number of digits only, at most max; -1 otherwise.
long long StrictNumber(std::string_view text, long long max) {
  if (text.empty() || text.size() > 10) return -1;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= max ? value : -1;
}

// The grammar a strict element enforces on what the readers take apart.
bool IsSyntaxWellFormed(const char* text, bool request, const MessageValues& values) {
  if (request) {
    std::string_view line(text, FirstLineLength(text));
    size_t first = SIPFindCharView(line, ' ');
    size_t last = line.rfind(' ');
    if (!SIPIsRequestURIWellFormed(line.substr(first + 1, last - first - 1))) return false;
  }
  if (!SIPIsNameAddrWellFormed(values.first[kHFrom], false) ||
      !SIPIsNameAddrWellFormed(values.first[kHTo], false)) {
    return false;
  }
  for (int i = 0; i < values.contactCount; ++i) {
    if (!SIPIsNameAddrWellFormed(values.contacts[i], true)) return false;
  }
  for (int i = 0; i < values.routeCount; ++i) {
    if (!SIPIsNameAddrWellFormed(values.routes[i], false)) return false;
  }
  for (int i = 0; i < values.recordRouteCount; ++i) {
    if (!SIPIsNameAddrWellFormed(values.recordRoutes[i], false)) return false;
  }
  for (int i = 0; i < values.viaCount; ++i) {
    if (!SIPIsViaParamsWellFormed(values.vias[i])) return false;
  }
  return !values.hasDate || SIPIsDateWellFormed(values.date);
}

// The checks a received message must pass before it may touch a record.
SIPParseError CheckReceived(const char* text, bool request, const MessageValues& values,
                            size_t bodyLength, size_t* declaredBody) {
  if (values.tooManyValues) return kSIPParseTooManyValues;
  // Every message carries what a transaction is made of: From, To, Call-ID,
  // Via and a CSeq whose number is at most 2^31 - 1 and which names a method
  // (a request's own).
  if (!values.present[kHFrom] || !values.present[kHTo] || !values.present[kHCallID] ||
      !values.present[kHCSeq] || values.viaCount == 0 || SIPTrimView(values.first[kHCallID]).empty()) {
    return kSIPParseMissingHeader;
  }
  std::string_view cseq = values.first[kHCSeq];
  size_t blank = SIPFindBlankView(cseq);
  if (blank == std::string_view::npos || StrictNumber(cseq.substr(0, blank), 0x7FFFFFFF) < 0) {
    return kSIPParseBadCSeq;
  }
  std::string_view cseqMethod = SIPTrimView(cseq.substr(blank + 1));
  if (request) {
    size_t m = SIPFindCharView(std::string_view(text, FirstLineLength(text)), ' ');
    if (cseqMethod != std::string_view(text, m)) return kSIPParseBadCSeq;
  } else if (cseqMethod.empty() || SIPFindBlankView(cseqMethod) != std::string_view::npos) {
    return kSIPParseBadCSeq;
  }
  *declaredBody = bodyLength;
  if (values.contentLengthCount > 0) {
    long long declared = StrictNumber(values.contentLengths[0], 0x7FFFFFFF);
    if (declared < 0) return kSIPParseContentLength;
    for (int i = 1; i < values.contentLengthCount; ++i) {
      if (StrictNumber(values.contentLengths[i], 0x7FFFFFFF) != declared) {
        return kSIPParseContentLength;
      }
    }
    if (static_cast<size_t>(declared) > bodyLength) return kSIPParseBodyTruncated;
    *declaredBody = static_cast<size_t>(declared);
  }
  return kSIPParseOK;
}

// The blocks of the parsed block that many messages leave out, and whether
// this message's readers write each whole (so that it needs no emptying
// first). The Request-URI is one (responses have none); the others are held
// out of line (SIPSpareBlock). Refer-To and Referred-By each fill a part of
// theirs: it is always emptied first.
struct OptionalBlocks {
  bool requestURI;
  bool contact;
  bool challenge;  // a WWW-Authenticate (a Proxy-Authenticate alone is read only into an empty one)
  bool replaces;
};

OptionalBlocks GetOptionalBlocks(bool request, const MessageValues& values) {
  OptionalBlocks blocks;
  blocks.requestURI = request;
  blocks.contact = values.present[kHContact];
  blocks.challenge = values.present[kHWWWAuthenticate];
  blocks.replaces = values.present[kHReplaces];
  return blocks;
}

void EmptyValue(int32_t& value) { value = 0; }
template <size_t N>
void EmptyValue(SIPFieldText<N>& value) {
  value.Clear();
}

// Calls fn(field) for every field of the parsed block that
// each message writes or empties, but From and To (which every received
// message has, their readers write them whole), the Via and route lists,
// the optional blocks and the User-Agent text (the record's own).
template <typename Fn>
void ForEachMessageValue(SIPMessageFields* a, Fn fn) {
  fn(a->method);
  fn(a->version);
  fn(a->statusCode);
  fn(a->reasonPhrase);
  fn(a->callID);
  fn(a->cseqNumber);
  fn(a->cseqMethod);
  fn(a->expires);
  fn(a->reasonProtocol);
  fn(a->reasonCause);
  fn(a->reasonText);
  fn(a->eventPackage);
  fn(a->eventID);
  fn(a->subscriptionState);
  fn(a->subscriptionReason);
  fn(a->subscriptionRetryAfter);
  fn(a->subscriptionExpires);
  fn(a->contentType);
  fn(a->contentLength);
}

// Empties what one received message fills, field by field (a value held
// out of place keeps its block for the next long one). From and To are left
// to their readers, as are the optional blocks this message writes whole; a
// block held out of line is emptied in place, never made for nothing.
void ClearMessageFields(SIPMessageFields* fields, const OptionalBlocks& blocks) {
  ForEachMessageValue(fields, [](auto& value) { EmptyValue(value); });
  fields->vias.Clear();
  fields->routes.Clear();
  if (!blocks.requestURI) SIPEmptyValue(fields->requestURI);
  if (!blocks.contact) fields->contact.Clear();
  if (!blocks.challenge) fields->challenge.Clear();
  fields->refer.Clear();
  if (!blocks.replaces) fields->replaces.Clear();
}

// The checks that refuse a received message, made before the record it is
// meant for changes (so that refusing it changes nothing): its Via values,
// the hosts of its From and To, its syntax.
SIPParseError CheckBeforeReading(const char* text, bool request, const MessageValues& values) {
  for (int i = 0; i < values.viaCount; ++i) {
    if (!SIPIsViaValueWellFormed(values.vias[i])) return kSIPParseBadVia;
  }
  for (int header : {kHFrom, kHTo}) {
    std::string_view nameAddr, rest;
    SIPSplitNameAddrView(values.first[header], &nameAddr, &rest);
    if (!SIPNameAddrHasHost(nameAddr)) return kSIPParseNoAddress;
  }
  if (!IsSyntaxWellFormed(text, request, values)) return kSIPParseMalformed;
  return kSIPParseOK;
}

// The parsers of the headers present, in the record's order.
void ReadHeaders(const MessageValues& values, SIPTransaction* record, SIPMessageFields* fields) {
  auto has = [&](int header) { return values.present[header]; };
  auto value = [&](int header) { return values.first[header]; };
  if (has(kHFrom)) SIPParseNameAddrValue(value(kHFrom), &fields->from);
  if (has(kHTo)) SIPParseNameAddrValue(value(kHTo), &fields->to);
  SIPParseViaValues(values.vias.data(),
                    values.viaCount < kSIPMaxVias ? values.viaCount : kSIPMaxVias, fields);
  if (values.recordRouteCount || values.routeCount) {
    SIPConnectionBlock* connection = SIPGetConnectionInfo(record);
    if (values.recordRouteCount) {
      SIPParseRouteValues(values.recordRoutes, values.recordRouteCount, false, fields,
                          connection->listenerAddress, connection->listenerPort);
    }
    if (values.routeCount && SIPCountRoutes(fields->routes) == 0) {
      SIPParseRouteValues(values.routes, values.routeCount, true, fields,
                          connection->listenerAddress, connection->listenerPort);
    }
  }
  if (has(kHContact)) SIPParseNameAddrValue(value(kHContact), &fields->contact.Mut());
  if (has(kHCSeq)) SIPParseCSeqValue(value(kHCSeq), fields);
  if (has(kHCallID)) SIPParseCallIDValue(value(kHCallID), fields);
  if (has(kHWWWAuthenticate) || has(kHProxyAuthenticate)) {
    SIPProfile* profile = SIPGetProfile(record);
    const char* password = profile->authenticationPassword.Text();
    if (has(kHWWWAuthenticate)) {
      SIPParseChallengeValue(value(kHWWWAuthenticate), fields, profile->authenticationUser,
                             password);
    }
    if (has(kHProxyAuthenticate) && fields->challenge->scheme[0] == 0) {
      SIPParseChallengeValue(value(kHProxyAuthenticate), fields, profile->authenticationUser,
                             password);
    }
  }
  if (has(kHEvent)) SIPParseEventValue(value(kHEvent), fields);
  if (has(kHSubscriptionState)) SIPParseSubscriptionStateValue(value(kHSubscriptionState), fields);
  if (has(kHReferTo)) SIPParseReferToValue(value(kHReferTo), fields);
  if (has(kHReferredBy)) SIPParseReferredByValue(value(kHReferredBy), fields);
  if (has(kHReplaces)) SIPParseReplacesValue(value(kHReplaces), &fields->replaces.Mut());
  if (has(kHExpires)) SIPParseExpiresValue(value(kHExpires), fields);
  if (has(kHReason)) SIPParseReasonValue(value(kHReason), fields);
  if (values.hasContentType) SIPCopyField(fields->contentType, values.contentType);
  if (values.contentLengthCount) SIPCopyField(fields->contentLength, values.contentLengths[0]);
}

// Both entries: received (builtBody null, the body is what follows the
// empty line) and built (the caller's body).
SIPTransactionHolder ParseMessage(char* text, size_t length, size_t textSize,
                                  const char* builtBody, const SIPTransactionHolder& holder,
                                  SIPParseError* error) {
  SetError(error, kSIPParseOK);
  const bool received = builtBody == nullptr;
  auto refuse = [&](SIPParseError why) {
    SetError(error, why);
    LogPrintf("SIPCreateParsed: [FAILED] %s", SIPParseErrorText(why));
    SetLastError(WindowsCodeOf(why));
    return SIPTransactionHolder();
  };
  if (!text || textSize == 0 || length == 0) return refuse(kSIPParseNotSIP);
  if (length >= textSize) return refuse(kSIPParseTooLong);
  bool request = SIPIsRequestLine(text);
  if (!request && !SIPIsResponseText(text)) return refuse(kSIPParseNotSIP);

  NormalizeWork& work = ThreadWork();
  SIPHeaderSet headers;
  size_t bodyOffset = 0, bodyLength = 0;
  SIPParseError why = kSIPParseOK;
  if (!NormalizeInPlace(text, length, textSize, &headers, &work, &bodyOffset, &bodyLength,
                        &why)) {
    return refuse(why);
  }
  if (!work.values) work.values.reset(new MessageValues);
  MessageValues& values = *work.values;
  values.Reset();
  GatherValues(text, work, &values);
  size_t keptBody = bodyLength;
  if (received) {
    if (work.unclosedQuote) return refuse(kSIPParseUnclosedQuote);
    why = CheckReceived(text, request, values, bodyLength, &keptBody);
    if (why != kSIPParseOK) return refuse(why);
  }

  const int cutsBefore = SIPFieldCutCount();
  // The record is worked on through its pointer; the caller's holder keeps
  // it alive, and the one holder made is the one returned (each copy of a
  // holder costs a lock of its own).
  SIPTransactionHolder made;
  SIPTransaction* record = holder.Get();
  const bool fresh = record == nullptr;
  if (fresh) {
    made = SIPNewTransaction(SIPTransactionHolder());
    record = made.Get();
  }
  SIPMessageFields* fields = &record->fields;
  if (received) {
    // A record in use is read into only once the message passed the checks
    // that refuse it; a new one is checked after it was read.
    if (!fresh) {
      why = CheckBeforeReading(text, request, values);
      if (why != kSIPParseOK) return refuse(why);
    }
    ClearMessageFields(fields, GetOptionalBlocks(request, values));
  }
  if (request) {
    fields->statusCode = 0;
    ParseRequestLine(text, fields);
  } else {
    ParseStatusLine(text, fields);
  }
  ReadHeaders(values, record, fields);
  // The Via values after the slots, read and written back as the slots are.
  std::string moreVias;
  for (int i = kSIPMaxVias; i < values.viaCount; ++i) {
    SIPViaEntry extra = {};
    SIPParseViaValue(values.vias[i], &extra);
    if (received && fresh && !SIPIsViaEntryWellFormed(&extra)) return refuse(kSIPParseBadVia);
    if (!moreVias.empty()) moreVias += "\r\n";
    moreVias += SIPFormatViaEntry(&extra);
  }
  if (received && fresh) {
    // A new record: refusing changes nothing.
    for (int i = 0; i < fields->vias.Size() && fields->vias[i].filled; ++i) {
      if (!SIPIsViaEntryWellFormed(&fields->vias[i])) return refuse(kSIPParseBadVia);
    }
    if (!fields->from.uri.host[0] || !fields->to.uri.host[0]) return refuse(kSIPParseNoAddress);
    if (!IsSyntaxWellFormed(text, request, values)) return refuse(kSIPParseMalformed);
  }
  if (received && SIPFieldCutCount() != cutsBefore) return refuse(kSIPParseValueTooLong);
  record->role = request ? kSIPRoleRequest : kSIPRoleResponse;
  if (moreVias.empty()) {
    record->moreVias.Free();
  } else {
    record->moreVias.Assign(moreVias.c_str());
  }

  const char* bodyText = received ? text + bodyOffset : builtBody;
  size_t bodySize = received ? keptBody : strlen(builtBody);
  if (bodySize > 0) {
    record->body.Assign(bodyText, bodySize);
  } else {
    record->body.Free();
  }
  record->bodyLength = bodySize;
  // A received SDP: the body of a request other than ACK is an offer, that of
  // an ACK or a response an answer.
  if (received && bodySize > 0 && SIPHasSDPBody(record)) {
    bool offer = request && strcmp(fields->method, "ACK") != 0;
    SDPParseReceived(offer ? &record->sdpOffer : &record->sdpAnswer, record->body.Text());
  }
  LogPrintf("SIPCreateParsed: SIP: %08X", static_cast<unsigned>(record->instanceNumber));
  if (fresh) return made;
  return SIPTransactionHolder(holder);
}

}  // namespace

SIPTransactionHolder SIPCreateParsed(char* text, size_t textSize, const char* body,
                                     const SIPTransactionHolder& holder, SIPParseError* error) {
  size_t length = text && textSize ? strnlen(text, textSize) : 0;
  return ParseMessage(text, length, textSize, body ? body : nullptr, holder, error);
}

SIPTransactionHolder SIPCreateParsedReceived(char* text, size_t length, size_t textSize,
                                             const SIPTransactionHolder& holder,
                                             SIPParseError* error) {
  return ParseMessage(text, length, textSize, nullptr, holder, error);
}
