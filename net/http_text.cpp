#include "net/http_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/socket_layer.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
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

int HTTPReceiveMessage(SOCKET socket, char** head, char** body, int* bodyLength) {
  *head = nullptr;
  *body = nullptr;
  *bodyLength = 0;
  size_t capacity = kHeadStep;
  char* buffer = static_cast<char*>(MemAlloc(capacity + 3));
  size_t used = 0;
  char* end = nullptr;
  for (;;) {
    int amount = kHeadStep;
    if (ReceiveBuffer(socket, buffer + used, &amount, kRetryReturnAfterData | kRetryWouldBlock) != 0) {
      MemFree(buffer);
      return 0;
    }
    used += size_t(amount);
    end = std::strstr(buffer, "\r\n\r\n");
    if (end) break;
    // A zero byte inside the head would hide its end from strstr: treat it as malformed.
    if (std::strlen(buffer) != used || used + kHeadStep > kHttpMaxHeadSize) {
      MemFree(buffer);
      return 0;
    }
    capacity += kHeadStep;
    buffer = static_cast<char*>(MemReAlloc(capacity + 3, buffer));
    std::memset(buffer + used, 0, capacity + 3 - used);
  }
  size_t headLength = size_t(end - buffer) + 4;
  size_t extra = used - headLength;
  char value[kHttpHeaderValueSize];
  int length = 0;
  if (HTTPGetHeaderValue(buffer, "Content-Length", value, sizeof(value)) && value[0]) {
    length = std::atoi(value);
  }
  char* content = nullptr;
  if (length > kHttpMaxBodySize) {
    MemFree(buffer);
    return 0;
  }
  if (length > 0) {
    content = static_cast<char*>(MemAlloc(size_t(length) + 1));
    size_t copied = extra < size_t(length) ? extra : size_t(length);
    std::memcpy(content, buffer + headLength, copied);
    if (copied < size_t(length)) {
      int missing = length - int(copied);
      if (ReceiveBuffer(socket, content + copied, &missing, kRetryTimedOut | kRetryWouldBlock) != 0) {
        MemFree(content);
        MemFree(buffer);
        return 0;
      }
    }
  }
  std::memset(buffer + headLength, 0, capacity + 3 - headLength);
  *head = buffer;
  *body = content;
  *bodyLength = content ? length : 0;
  return 1;
}

int HTTPGetHeaderValue(const char* text, const char* name, char* value, size_t valueSize) {
  if (value && valueSize) value[0] = 0;
  if (!text || !name || !*name || !value || valueSize == 0) return 0;
  size_t nameLength = std::strlen(name);
  const char* position = text;
  for (;;) {
    const char* match = StrIStr(position, name);
    if (!match) return 0;
    const char* p = match + nameLength;
    position = p;
    while (*p == ' ' || *p == '\t') p++;
    if (*p != ':') continue;
    p++;
    while (*p == ' ' || *p == '\t') p++;
    const char* lineEnd = std::strstr(p, "\r\n");
    if (!lineEnd) continue;
    size_t n = size_t(lineEnd - p);
    if (n > valueSize - 1) n = valueSize - 1;
    std::memcpy(value, p, n);
    value[n] = 0;
    return 1;
  }
}

int HTTPFindContentLength(const char* text, int* value) {
  if (!text || !value) return 0;
  const char* position = text;
  for (;;) {
    const char* match = StrIStr(position, "Content-Length");
    if (!match) return 0;
    const char* p = match + 14;
    position = p;
    while (*p == ' ') p++;
    if (*p != ':') continue;
    return std::sscanf(p, ":%d", value) == 1;
  }
}

int HTTPParseStatusLine(const char* text, HTTPStatusLine* line) {
  std::memset(line, 0, sizeof(*line));
  if (!text) return 0;
  // The version is read into its 20-byte field: at most 19 characters.
  if (std::sscanf(text, "HTTP/%19s %d", line->version, &line->status) != 2) {
    std::memset(line, 0, sizeof(*line));
    return 0;
  }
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
