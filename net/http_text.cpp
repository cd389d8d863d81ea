#include "net/http_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/socket_layer.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"

namespace {

constexpr int kHeadStep = 2048;

bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; prefix++, text++) {
    char a = *text, b = *prefix;
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

namespace {

// Bytes of a message after its head: what came with the head first, then
// further receives from the socket.
class BodyStream {
 public:
  BodyStream(SOCKET socket, const char* extra, size_t extraLength)
      : socket_(socket), pending_(extra, extraLength) {}

  // Appends exactly count bytes to out; false when the socket failed first.
  bool Read(size_t count, std::string* out) {
    while (count > 0) {
      if (position_ == pending_.size() && !Fill(count)) return false;
      size_t take = pending_.size() - position_;
      if (take > count) take = count;
      out->append(pending_, position_, take);
      position_ += take;
      count -= take;
    }
    return true;
  }

  // One line up to "\r\n" (not included), at most maxLength characters;
  // false when the socket failed or the line is longer (*tooLong set).
  bool ReadLine(size_t maxLength, std::string* line, bool* tooLong) {
    line->clear();
    *tooLong = false;
    for (;;) {
      if (position_ == pending_.size() && !Fill(1)) return false;
      char c = pending_[position_++];
      if (c == '\n' && !line->empty() && line->back() == '\r') {
        line->pop_back();
        return true;
      }
      line->push_back(c);
      if (line->size() > maxLength + 1) {
        *tooLong = true;
        return false;
      }
    }
  }

 private:
  bool Fill(size_t wanted) {
    pending_.clear();
    position_ = 0;
    int amount = wanted > 16384 ? 16384 : int(wanted < 4096 ? 4096 : wanted);
    pending_.resize(size_t(amount));
    // Time-outs are not retried: a client that stops sending mid-body loses
    // its connection instead of holding the reader for ever.
    int error = ReceiveBuffer(socket_, &pending_[0], &amount, kRetryReturnAfterData | kRetryWouldBlock);
    pending_.resize(error == 0 ? size_t(amount) : 0);
    return error == 0 && amount > 0;
  }

  SOCKET socket_;
  std::string pending_;
  size_t position_ = 0;
};

constexpr size_t kChunkLineMax = 1024;

// Reads a chunked body into *out. 0 on success, else the HTTP status to
// answer (400 malformed, 413 over maxBody) or -1 when the socket failed.
int ReadChunkedBody(BodyStream* stream, int maxBody, std::string* out) {
  std::string line;
  bool tooLong = false;
  for (;;) {
    if (!stream->ReadLine(kChunkLineMax, &line, &tooLong)) return tooLong ? 400 : -1;
    size_t end = line.find(';');  // chunk extensions are ignored
    std::string size = line.substr(0, end);
    while (!size.empty() && (size.back() == ' ' || size.back() == '\t')) size.pop_back();
    if (size.empty() || size.size() > 8) return size.empty() ? 400 : 413;
    uint64_t length = 0;
    for (char c : size) {
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return 400;
      length = length * 16 + uint64_t(digit);
    }
    if (length == 0) break;
    if (out->size() + length > uint64_t(maxBody)) return 413;
    if (!stream->Read(size_t(length), out)) return -1;
    std::string crlf;
    if (!stream->Read(2, &crlf)) return -1;
    if (crlf != "\r\n") return 400;
  }
  // Trailer lines up to the blank line; their contents are dropped.
  size_t trailers = 0;
  for (;;) {
    if (!stream->ReadLine(kChunkLineMax * 8, &line, &tooLong)) return tooLong ? 431 : -1;
    if (line.empty()) return 0;
    if (++trailers > 100) return 431;
  }
}

bool IsHttp11Request(const char* head) {
  const char* lineEnd = std::strstr(head, "\r\n");
  return lineEnd && lineEnd - head >= 8 && StartsWithNoCase(lineEnd - 8, "HTTP/1.1");
}

bool IsHttpResponse(const char* head) { return StartsWithNoCase(head, "HTTP/"); }

// Every Content-Length of the head: 1 with *length set when there is at
// least one and all are the same plain number, 0 when there is none, -1
// when one is malformed or they differ.
int ContentLengthOfHead(const char* head, int64_t* length) {
  int found = 0;
  const char* position = head;
  std::string value;
  while (position && *position) {
    const char* lineEnd = std::strstr(position, "\r\n");
    if (!lineEnd) break;
    std::string line(position, size_t(lineEnd - position));
    position = lineEnd + 2;
    if (!HTTPFindHeader((line + "\r\n").c_str(), "Content-Length", &value)) continue;
    int64_t parsed = 0;
    if (!HTTPParseContentLength(value, &parsed)) return -1;
    if (found && parsed != *length) return -1;
    *length = parsed;
    found = 1;
  }
  return found;
}

// A character of a method or header name (an RFC 7230 token).
bool IsTokenChar(char c) {
  return c > 0x20 && c < 0x7F && !std::strchr("\"(),/:;<=>?@[\\]{}", c);
}

// A request line ("<method> <target> HTTP/<digit>.<digit>") or a status
// line (HTTPParseStatusLine).
bool IsStartLine(const std::string& line) {
  if (line.compare(0, 5, "HTTP/") == 0) {
    HTTPStatusLine status;
    return HTTPParseStatusLine((line + "\r\n").c_str(), &status) != 0;
  }
  size_t method = 0;
  while (method < line.size() && IsTokenChar(line[method])) method++;
  if (method == 0 || method >= line.size() || line[method] != ' ') return false;
  size_t targetEnd = line.find(' ', method + 1);
  if (targetEnd == std::string::npos || targetEnd == method + 1) return false;
  for (size_t i = method + 1; i < targetEnd; i++) {
    if (static_cast<unsigned char>(line[i]) < 0x20 || line[i] == 0x7F) return false;
  }
  const std::string version = line.substr(targetEnd + 1);
  return version.size() == 8 && version.compare(0, 5, "HTTP/") == 0 && version[5] >= '0' &&
         version[5] <= '9' && version[6] == '.' && version[7] >= '0' && version[7] <= '9';
}

// A head every line of which has its form: a start line, then header lines
// of a name, blanks allowed before the colon, and a value. A line without a
// colon or one that continues the line before it (a blank first) is not
// read as a header anywhere, so it would hide what other readers of the
// same bytes see.
bool IsWellFormedHead(const char* head) {
  const char* lineEnd = std::strstr(head, "\r\n");
  if (!lineEnd || !IsStartLine(std::string(head, size_t(lineEnd - head)))) return false;
  for (const char* line = lineEnd + 2; (lineEnd = std::strstr(line, "\r\n")) != nullptr && lineEnd != line;
       line = lineEnd + 2) {
    const char* name = line;
    while (name < lineEnd && IsTokenChar(*name)) name++;
    if (name == line) return false;
    while (name < lineEnd && (*name == ' ' || *name == '\t')) name++;
    if (name == lineEnd || *name != ':') return false;
  }
  return true;
}

}  // namespace

bool HTTPParseContentLength(const std::string& text, int64_t* value) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) begin++;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) end--;
  if (begin == end || end - begin > 10) return false;
  int64_t number = 0;
  for (size_t i = begin; i < end; i++) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
  }
  if (number > 0x7FFFFFFF) return false;
  *value = number;
  return true;
}

int HTTPReceiveMessage(SOCKET socket, char** head, char** body, int* bodyLength,
                       int* failureStatus, const HTTPReceiveLimits& limits) {
  *head = nullptr;
  *body = nullptr;
  *bodyLength = 0;
  int statusSlot = 0;
  int& status = failureStatus ? *failureStatus : statusSlot;
  status = 0;
  size_t maxHead = limits.maxHead ? limits.maxHead : kHttpMaxHeadSize;
  int maxBody = limits.maxBody > 0 ? limits.maxBody : kHttpMaxBodySize;
  size_t capacity = kHeadStep;
  HeapUniquePtr<char> buffer(static_cast<char*>(MemAlloc(capacity + 3)));
  size_t used = 0;
  char* end = nullptr;
  for (;;) {
    int amount = kHeadStep;
    if (ReceiveBuffer(socket, buffer.get() + used, &amount, kRetryReturnAfterData | kRetryWouldBlock) != 0) {
      return 0;
    }
    used += size_t(amount);
    // strstr stops at a zero byte: a head end found before one is the real
    // end (the zero belongs to the body that came with the head); a zero
    // byte with no head end before it is inside the head, which is malformed.
    end = std::strstr(buffer.get(), "\r\n\r\n");
    if (end) break;
    if (std::strlen(buffer.get()) != used) {
      status = 400;
      return 0;
    }
    if (used >= maxHead) {
      status = 431;
      return 0;
    }
    capacity += kHeadStep;
    buffer.reset(static_cast<char*>(MemReAlloc(capacity + 3, buffer.release())));
    std::memset(buffer.get() + used, 0, capacity + 3 - used);
  }
  size_t headLength = size_t(end - buffer.get()) + 4;
  if (headLength > maxHead) {
    status = 431;
    return 0;
  }
  size_t extra = used - headLength;
  std::string extraBytes(buffer.get() + headLength, extra);
  std::memset(buffer.get() + headLength, 0, capacity + 3 - headLength);
  const char* headText = buffer.get();
  if (!IsWellFormedHead(headText)) {
    status = 400;
    return 0;
  }

  std::string transferEncoding;
  bool chunked = false;
  if (HTTPFindHeader(headText, "Transfer-Encoding", &transferEncoding)) {
    // Only "chunked" is understood; it must be the last coding.
    std::string lower;
    for (char c : transferEncoding) lower.push_back(char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    if (lower != "chunked") {
      status = 400;
      return 0;
    }
    chunked = true;
  }
  int64_t length = 0;
  int lengthFound = ContentLengthOfHead(headText, &length);
  if (lengthFound < 0 || (chunked && lengthFound > 0)) {
    status = 400;
    return 0;
  }
  if (length > maxBody) {
    status = 413;
    return 0;
  }
  bool wantsBody = chunked || length > 0;
  if (wantsBody && !IsHttpResponse(headText) && IsHttp11Request(headText)) {
    std::string expect;
    if (HTTPFindHeader(headText, "Expect", &expect) && lstrcmpiA(expect.c_str(), "100-continue") == 0 &&
        extra == 0) {
      static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
      if (SendBuffer(socket, kContinue, int(sizeof(kContinue) - 1), kRetryWouldBlock) != 0) return 0;
    }
  }
  std::string content;
  BodyStream stream(socket, extraBytes.data(), extraBytes.size());
  if (chunked) {
    int result = ReadChunkedBody(&stream, maxBody, &content);
    if (result != 0) {
      status = result > 0 ? result : 0;
      return 0;
    }
  } else if (length > 0) {
    content.reserve(size_t(length));
    if (!stream.Read(size_t(length), &content)) return 0;
  }
  if (!content.empty()) {
    char* copy = static_cast<char*>(MemAlloc(content.size() + 1));
    std::memcpy(copy, content.data(), content.size());
    *body = copy;
    *bodyLength = int(content.size());
  }
  *head = buffer.release();
  return 1;
}

namespace {

// The header line that begins with name (any case) followed by blanks (and
// tabs, with tabsToo) and a colon: a pointer just after the colon, or null.
const char* FindHeaderAtLineStart(const char* text, const char* name, bool tabsToo = true) {
  size_t nameLength = std::strlen(name);
  const char* line = text;
  while (line && *line) {
    if (StartsWithNoCase(line, name)) {
      const char* p = line + nameLength;
      while (*p == ' ' || (tabsToo && *p == '\t')) p++;
      if (*p == ':') return p + 1;
    }
    const char* next = std::strstr(line, "\r\n");
    line = next ? next + 2 : nullptr;
  }
  return nullptr;
}

}  // namespace

bool HTTPFindHeader(const char* text, const char* name, std::string* value) {
  if (!text || IsEmptyString(name)) return false;
  const char* p = FindHeaderAtLineStart(text, name);
  if (!p) return false;
  const char* lineEnd = std::strstr(p, "\r\n");
  if (!lineEnd) return false;
  while (p < lineEnd && (*p == ' ' || *p == '\t')) p++;
  const char* last = lineEnd;
  while (last > p && (last[-1] == ' ' || last[-1] == '\t')) last--;
  value->assign(p, size_t(last - p));
  return true;
}

int HTTPGetHeaderValue(const char* text, const char* name, char* value, size_t valueSize) {
  if (value && valueSize) value[0] = 0;
  if (!text || !name || !*name || !value || valueSize == 0) return 0;
  const char* p = FindHeaderAtLineStart(text, name);
  if (!p) return 0;
  while (*p == ' ' || *p == '\t') p++;
  const char* lineEnd = std::strstr(p, "\r\n");
  if (!lineEnd) return 0;
  size_t n = size_t(lineEnd - p);
  if (n > valueSize - 1) n = valueSize - 1;
  std::memcpy(value, p, n);
  value[n] = 0;
  return 1;
}

int HTTPFindContentLength(const char* text, int* value) {
  if (!text || !value) return 0;
  const char* p = FindHeaderAtLineStart(text, "Content-Length", false);
  const char* lineEnd = p ? std::strstr(p, "\r\n") : nullptr;
  int64_t length = 0;
  if (!lineEnd || !HTTPParseContentLength(std::string(p, size_t(lineEnd - p)), &length)) return 0;
  *value = int(length);
  return 1;
}

int HTTPParseStatusLine(const char* text, HTTPStatusLine* line) {
  std::memset(line, 0, sizeof(*line));
  if (!text) return 0;
  // "HTTP/" version (at most 19 characters, its field holds 20) blanks and a
  // status code of exactly three digits, 100 or more.
  if (std::strncmp(text, "HTTP/", 5) != 0) return 0;
  const char* p = text + 5;
  size_t versionLength = std::strcspn(p, " \t\r\n");
  if (versionLength == 0 || versionLength >= sizeof(line->version)) return 0;
  const char* code = p + versionLength;
  if (*code != ' ' && *code != '\t') return 0;
  while (*code == ' ' || *code == '\t') code++;
  for (int i = 0; i < 3; i++) {
    if (code[i] < '0' || code[i] > '9') return 0;
  }
  const char after = code[3];
  if (after != ' ' && after != '\t' && after != '\r' && after != '\n' && after != 0) return 0;
  int status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
  if (status < 100) return 0;
  std::memcpy(line->version, p, versionLength);
  line->status = status;
  int length = 0;
  if (HTTPFindContentLength(text, &length)) line->contentLength = length;
  return 1;
}

int HTTPGetRequestKind(const char* text) {
  if (IsEmptyString(text)) return 0;
  const char* lineEnd = std::strstr(text, "\r\n");
  if (!lineEnd || lineEnd - text < 8) return 0;
  if (!StartsWithNoCase(lineEnd - 8, "HTTP/1.1")) return 0;
  if (StartsWithNoCase(text, "GET ")) return 1;
  if (StartsWithNoCase(text, "POST ")) return 2;
  if (StartsWithNoCase(text, "PUT ")) return 3;
  return 0;
}

int HTTPParseHeaderLines(int skipFirstLine, const char* text, HTTPHeaderSink sink, void* context,
                         KeyedList* list) {
  if (!text) return 1;
  const char* p = text;
  if (skipFirstLine) {
    const char* first = std::strstr(p, "\r\n");
    if (!first) return 1;
    p = first + 2;
  }
  for (;;) {
    const char* lineEnd = std::strstr(p, "\r\n");
    if (!lineEnd) break;
    const char* colon = static_cast<const char*>(std::memchr(p, ':', size_t(lineEnd - p)));
    if (colon) {
      std::string name(p, size_t(colon - p));
      std::string raw(colon + 1, size_t(lineEnd - colon - 1));
      char* value = StrDuplicate(raw.c_str(), 0);
      StrTrim(value);
      if (sink) {
        int wideLength = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
        std::wstring wide(size_t(wideLength > 0 ? wideLength : 1), L'\0');
        if (wideLength > 0) MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, &wide[0], wideLength);
        WideTrimQuotes(&wide[0]);
        sink(context, wide.c_str(), value);
      }
      if (list) {
        list->Insert(name.c_str(), LONG(name.size() + 1), kListAppend, value, nullptr,
                     LLF_DATA_HEAP | LLF_TEXT_KEY);
      } else {
        MemFree(value);
      }
    }
    p = lineEnd + 2;
  }
  return 1;
}

LONG KeyedListFindName(const char* name, KeyedList* list) {
  if (IsEmptyString(name) || !list) return -1;
  return list->Find(name, LONG(std::strlen(name) + 1), 1);
}

std::string StringFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (length > 0) {
    out.resize(size_t(length));
    std::vsnprintf(&out[0], size_t(length) + 1, format, args);
  }
  va_end(args);
  return out;
}
