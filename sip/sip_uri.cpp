#include "sip/sip_uri.h"

#include <cstdio>
#include <cstring>

#include "sip/sip_text.h"

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A scheme is a letter followed by letters, digits, "+", "-" or ".", and is
// not a host name followed by its port ("example:5060").
bool LooksLikeScheme(const std::string& text, size_t colon) {
  if (colon == 0) return false;
  char first = text[0];
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
  for (size_t i = 1; i < colon; ++i) {
    char c = text[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '-' || c == '.';
    if (!ok) return false;
  }
  // A port: only digits up to the end, ";" or "?".
  size_t i = colon + 1;
  if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == text.size() || text[i] == ';' || text[i] == '?') return false;
  }
  return true;
}

}  // namespace

void SIPSplitNameAddr(std::string* out, std::string* value) {
  std::string text = *value;
  std::string rest;
  size_t lt = SIPFindOutsideQuotes(text, "<");
  if (lt != std::string::npos) {
    size_t gt = SIPFindOutsideQuotes(text, ">", lt);
    if (gt == std::string::npos) {
      *out = text;
      rest.clear();
    } else {
      *out = text.substr(0, gt + 1);
      rest = text.substr(gt + 1);
    }
  } else {
    size_t semi = text.find(';');
    *out = text.substr(0, semi);
    rest = semi == std::string::npos ? std::string() : text.substr(semi);
  }
  if (out->size() > 260) {
    out->resize(260);
    SIPNoteFieldCut();
  }
  rest = SIPTrimmed(rest);
  if (!rest.empty() && rest[0] == ';') rest.erase(0, 1);
  *value = rest;
}

void SIPParseNameAddr(SIPURI* target, const char* text) {
  memset(target, 0, sizeof(*target));
  std::string t = SIPTrimmed(text ? text : "");
  size_t lt = SIPFindOutsideQuotes(t, "<");
  if (lt != std::string::npos) {
    SIPCopyField(target->displayName, SIPUnquoted(t.substr(0, lt)));
    size_t gt = t.find('>', lt);
    std::string uri = t.substr(lt + 1, gt == std::string::npos ? std::string::npos : gt - lt - 1);
    SIPParseURI(target, uri.c_str());
  } else {
    SIPParseURI(target, t.c_str());
  }
}

void SIPParseURI(SIPURI* target, const char* text) {
  std::string t = SIPTrimmed(text ? text : "");
  target->scheme[0] = target->user[0] = target->host[0] = target->port[0] = 0;
  target->maddr[0] = target->transport[0] = target->userParam[0] = target->method[0] = 0;
  target->otherParams[0] = target->headers[0] = 0;
  target->ttl = 0;
  target->lr = 0;

  size_t colon = t.find(':');
  if (colon != std::string::npos && LooksLikeScheme(t, colon)) {
    SIPCopyField(target->scheme, t.substr(0, colon));
    t.erase(0, colon + 1);
  }
  size_t at = SIPFindLastOutsideQuotes(t, '@');
  if (at != std::string::npos) {
    SIPCopyField(target->user, t.substr(0, at));
    t.erase(0, at + 1);
  }
  size_t question = t.find('?');
  if (question != std::string::npos) {
    SIPCopyField(target->headers, t.substr(question + 1));
    t.erase(question);
  }
  std::string params;
  size_t semi = t.find(';');
  std::string hostPort = t.substr(0, semi);
  if (semi != std::string::npos) params = t.substr(semi + 1);
  size_t portColon = SIPFindOutsideQuotes(hostPort, ":");
  if (portColon != std::string::npos) {
    SIPCopyField(target->host, SIPTrimmed(hostPort.substr(0, portColon)));
    SIPCopyField(target->port, SIPTrimmed(hostPort.substr(portColon + 1)));
  } else {
    SIPCopyField(target->host, SIPTrimmed(hostPort));
  }
  std::vector<SIPParam> list = SIPSplitParams(params, ';');
  SIPCopyField(target->transport, SIPTakeParam(list, "transport"));
  SIPCopyField(target->userParam, SIPTakeParam(list, "user"));
  SIPCopyField(target->method, SIPTakeParam(list, "method"));
  bool found = false;
  std::string ttl = SIPTakeParam(list, "ttl", &found);
  target->ttl = found ? SIPToInt(ttl) : 0;
  SIPCopyField(target->maddr, SIPTakeParam(list, "maddr"));
  SIPTakeParam(list, "lr", &found);
  target->lr = found ? 1 : 0;
  SIPCopyField(target->otherParams, SIPRemainingParams(list, ';'));
}

std::string SIPFormatURI(const SIPURI* uri, int flags) {
  std::string out;
  if (!(flags & kSIPURINoScheme)) {
    if (uri->scheme[0]) {
      out += uri->scheme;
      out += ':';
    } else if (flags & kSIPURIDefaultScheme) {
      out += "sip:";
    }
  }
  if (uri->user[0]) {
    out += SIPEscapeUser(uri->user);
    out += '@';
  }
  out += uri->host;
  if (flags & kSIPURIHostOnly) return out;
  if (uri->port[0]) out += std::string(":") + uri->port;
  if (uri->maddr[0]) out += std::string(";maddr=") + uri->maddr;
  if (uri->transport[0]) out += std::string(";transport=") + uri->transport;
  if (uri->userParam[0]) out += std::string(";user=") + uri->userParam;
  if (!(flags & kSIPURINoMethod) && uri->method[0]) out += std::string(";method=") + uri->method;
  if (uri->ttl != 0) out += ";ttl=" + std::to_string(uri->ttl);
  if (uri->lr) out += ";lr";
  if (uri->otherParams[0]) out += std::string(";") + uri->otherParams;
  if (!(flags & kSIPURINoHeaders) && uri->headers[0]) out += std::string("?") + uri->headers;
  return out;
}

bool SIPFormatURI(const SIPURI* uri, char* out, size_t size, int flags) {
  if (!out || size == 0) return false;
  std::string text = SIPFormatURI(uri, flags);
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(out, text.data(), n);
  out[n] = 0;
  return n == text.size();
}

std::string StrURIEscape(const char* text, bool keepColon) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    char c = *p;
    if (strchr(";/?@&=+$,", c) || (!keepColon && c == ':')) {
      char escape[4];
      snprintf(escape, sizeof(escape), "%%%02X", static_cast<unsigned char>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

std::string SIPEscapeUser(const char* user) {
  if (!user) return std::string();
  const char* percent = strchr(user, '%');
  if (percent && IsHexDigit(percent[1]) && IsHexDigit(percent[2])) return user;
  return StrURIEscape(user, true);
}

bool SIPURIHostPort(const SIPURI* uri, std::string* out) {
  if (!uri->host[0]) return false;
  *out = uri->host;
  if (uri->port[0]) *out += std::string(":") + uri->port;
  return true;
}

std::string SIPStripToHost(const char* text) {
  std::string t = text ? text : "";
  for (const char* prefix : {"sips:", "sip:"}) {
    for (;;) {
      size_t at = std::string::npos;
      for (size_t i = 0; i + strlen(prefix) <= t.size(); ++i) {
        if (SIPStartsWithNoCase(t.substr(i), prefix)) {
          at = i;
          break;
        }
      }
      if (at == std::string::npos) break;
      t.erase(at, strlen(prefix));
    }
  }
  size_t at = SIPFindOutsideQuotes(t, "@");
  if (at != std::string::npos) t.erase(0, at + 1);
  return t;
}

bool SIPURIHasScheme(const SIPURI* uri) { return uri->scheme[0] != 0; }
bool SIPURIHostEmpty(const SIPURI* uri) { return uri->host[0] == 0; }

void SIPBlankHostSeparators(SIPURI* uri) {
  for (char* p = uri->host; *p; ++p) {
    if (strchr(";/?:&=+$,@\"", *p)) *p = ' ';
  }
}

void SIPBlankURIHostSeparators(SIPURI* uri) {
  if (SIPURIHasScheme(uri)) SIPBlankHostSeparators(uri);
}
