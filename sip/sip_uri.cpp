/*
 * Cuts SIP address text into its parts, fills a SIPURI record from them, and writes a record back
 * as text. Parsing runs on views: NameAddrURIView finds the URI, SplitURIViews cuts it, and
 * SIPParseURIView copies the pieces into the record, so the input has to live only for the call.
 * SIPFormatURI writes the parts in its own fixed order and escapes the user part on the way out.
 */
#include "sip/sip_uri.h"

#include <cstdio>
#include <cstring>

#include "sip/sip_text.h"
#include "sip/sip_views.h"

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A scheme is a letter followed by letters, digits, "+", "-" or ".", and is
// not a host name followed by its port ("example:5060").
bool LooksLikeScheme(std::string_view text, size_t colon) {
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
  // Digits alone do not make a port: in "example:5060;lr" they run up to ";", so "example" is a
  // host, while in "sip:1001@host" they stop at "@", so "sip" is a scheme.
  if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == text.size() || text[i] == ';' || text[i] == '?') return false;
  }
  return true;
}

}  // namespace

void SIPSplitNameAddrView(std::string_view text, std::string_view* nameAddr,
                          std::string_view* rest) {
  std::string_view after;
  size_t lt = SIPFindOutsideQuotesView(text, "<");
  if (lt != std::string_view::npos) {
    size_t gt = SIPFindOutsideQuotesView(text, ">", lt);
    if (gt == std::string_view::npos) {
      *nameAddr = text;
    } else {
      *nameAddr = text.substr(0, gt + 1);
      after = text.substr(gt + 1);
    }
  } else {
    // Without brackets the first ";" already starts the header parameters, so a bare URI keeps
    // none of its own here.
    size_t semi = SIPFindCharView(text, ';');
    *nameAddr = text.substr(0, semi);
    if (semi != std::string_view::npos) after = text.substr(semi);
  }
  after = SIPTrimView(after);
  if (!after.empty() && after[0] == ';') after.remove_prefix(1);
  *rest = after;
}

void SIPSplitNameAddr(std::string* out, std::string* value) {
  std::string text = *value;
  std::string_view nameAddr, rest;
  SIPSplitNameAddrView(text, &nameAddr, &rest);
  *out = std::string(nameAddr);
  *value = std::string(rest);
}

namespace {

// The parts of a URI without angle brackets, as views into its text.
struct URIViews {
  std::string_view scheme, user, headers, host, port, params;
};

// Each cut shortens t, so the order matters: the user comes off before "?" and ";" are looked for,
// and the headers before the parameters. "sip:al;ice@host:5062;lr?h=v" gives scheme "sip", user
// "al;ice", headers "h=v", params "lr", host "host" and port "5062".
URIViews SplitURIViews(std::string_view text) {
  URIViews v;
  std::string_view t = SIPTrimView(text);
  size_t colon = SIPFindCharView(t, ':');
  if (colon != std::string_view::npos && LooksLikeScheme(t, colon)) {
    v.scheme = t.substr(0, colon);
    t.remove_prefix(colon + 1);
  }
  // The last at sign outside quotes ends the user part.
  size_t at = std::string_view::npos;
  for (size_t next = SIPFindOutsideQuotesView(t, "@"); next != std::string_view::npos;
       next = SIPFindOutsideQuotesView(t, "@", next + 1)) {
    at = next;
  }
  if (at != std::string_view::npos) {
    v.user = t.substr(0, at);
    t.remove_prefix(at + 1);
  }
  size_t question = SIPFindCharView(t, '?');
  if (question != std::string_view::npos) {
    v.headers = t.substr(question + 1);
    t = t.substr(0, question);
  }
  size_t semi = SIPFindCharView(t, ';');
  std::string_view hostPort = t.substr(0, semi);
  v.params = semi == std::string_view::npos ? std::string_view() : t.substr(semi + 1);
  size_t portColon = SIPFindOutsideQuotesView(hostPort, ":");
  if (portColon != std::string_view::npos) {
    v.host = SIPTrimView(hostPort.substr(0, portColon));
    v.port = SIPTrimView(hostPort.substr(portColon + 1));
  } else {
    v.host = SIPTrimView(hostPort);
  }
  return v;
}

// The URI of a name-addr (the text inside the angle brackets) or of a bare
// URI; the display name before the brackets into name when asked for.
std::string_view NameAddrURIView(std::string_view text, std::string_view* name) {
  std::string_view t = SIPTrimView(text);
  size_t lt = SIPFindOutsideQuotesView(t, "<");
  // The name is left untouched here, so the caller's view has to start out empty.
  if (lt == std::string_view::npos) return t;
  if (name) *name = t.substr(0, lt);
  size_t gt = SIPFindCharView(t, '>', lt);
  return t.substr(lt + 1, gt == std::string_view::npos ? std::string_view::npos : gt - lt - 1);
}

}  // namespace

bool SIPNameAddrHasHost(std::string_view text) {
  return !SplitURIViews(NameAddrURIView(text, nullptr)).host.empty();
}

void SIPParseURIView(SIPURI* target, std::string_view text) {
  // The views point into text while the fields are overwritten one by one, so text must not lie in
  // a field of the same target.
  const URIViews v = SplitURIViews(text);
  SIPCopyField(target->scheme, v.scheme);
  SIPCopyField(target->user, v.user);
  SIPCopyField(target->host, v.host);
  SIPCopyField(target->port, v.port);
  SIPCopyField(target->headers, v.headers);
  SIPParamViews list;
  SIPSplitParamViews(v.params, ';', &list);
  // Each take marks its parameter used, so these calls must come before SIPWriteRemainingParams,
  // which writes just the unused ones. A second "transport" therefore ends up in otherParams.
  SIPCopyField(target->transport, SIPTakeParamView(&list, "transport"));
  SIPCopyField(target->userParam, SIPTakeParamView(&list, "user"));
  SIPCopyField(target->method, SIPTakeParamView(&list, "method"));
  bool found = false;
  std::string_view ttl = SIPTakeParamView(&list, "ttl", &found);
  target->ttl = found ? SIPViewToInt(ttl) : 0;
  SIPCopyField(target->maddr, SIPTakeParamView(&list, "maddr"));
  // Presence alone counts: the value is ignored, so "lr=off" also sets lr to 1.
  SIPTakeParamView(&list, "lr", &found);
  target->lr = found ? 1 : 0;
  SIPWriteRemainingParams(list, ';', target->otherParams);
}

void SIPParseNameAddrView(SIPURI* target, std::string_view text) {
  std::string_view name;
  std::string_view uri = NameAddrURIView(text, &name);
  SIPCopyField(target->displayName, SIPUnquoteView(name));
  SIPParseURIView(target, uri);
}

void SIPParseNameAddr(SIPURI* target, const char* text) {
  SIPParseNameAddrView(target, text ? std::string_view(text) : std::string_view());
}

void SIPParseURI(SIPURI* target, const char* text) {
  SIPParseURIView(target, text ? std::string_view(text) : std::string_view());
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
  // From here the order is fixed, not that of the parsed text: "x=y;lr" is written back as
  // ";lr;x=y".
  if (uri->port[0]) out += std::string(":") + uri->port;
  if (uri->maddr[0]) out += std::string(";maddr=") + uri->maddr;
  if (uri->transport[0]) out += std::string(";transport=") + uri->transport;
  if (uri->userParam[0]) out += std::string(";user=") + uri->userParam;
  if (!(flags & kSIPURINoMethod) && uri->method[0]) out += std::string(";method=") + uri->method;
  // Zero stands for absent, so a parsed "ttl=0" is not written back.
  if (uri->ttl != 0) out += ";ttl=" + std::to_string(uri->ttl);
  if (uri->lr) out += ";lr";
  if (uri->otherParams[0]) out += std::string(";") + uri->otherParams;
  if (!(flags & kSIPURINoHeaders) && uri->headers[0]) out += std::string("?") + uri->headers;
  return out;
}

bool SIPFormatURI(const SIPURI* uri, char* out, size_t size, int flags) {
  if (!out || size == 0) return false;
  std::string text = SIPFormatURI(uri, flags);
  // size is at least 1 here, so size - 1 cannot wrap. With a size of 8 at most 7 characters are
  // copied and the terminator goes to out[7] at the latest.
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(out, text.data(), n);
  out[n] = 0;
  return n == text.size();
}

std::string StrURIEscape(const char* text, bool keepColon) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    char c = *p;
    // c is not 0 here, which strchr would match as the end of its set. "%" is not in the set and
    // passes through as it is.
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
  // The && chain stops at the terminator, so a text ending in "%" is not read past its end.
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
    // Searching again from the start after each removal also catches a prefix that the removal
    // itself joins: "sisip:p:h" becomes "sip:h", then "h".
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
  // This takes the first at sign where SplitURIViews takes the last: "a@b@c" leaves "b@c". A port
  // or parameters after the host stay.
  size_t at = SIPFindOutsideQuotes(t, "@");
  if (at != std::string::npos) t.erase(0, at + 1);
  return t;
}

bool SIPURIHasScheme(const SIPURI* uri) { return uri->scheme[0] != 0; }
bool SIPURIHostEmpty(const SIPURI* uri) { return uri->host[0] == 0; }

void SIPBlankHostSeparators(SIPURI* uri) {
  std::string host = uri->host.str();
  for (char& c : host) {
    if (strchr(";/?:&=+$,@\"", c)) c = ' ';
  }
  uri->host.Assign(host);
}

void SIPBlankURIHostSeparators(SIPURI* uri) {
  if (SIPURIHasScheme(uri)) SIPBlankHostSeparators(uri);
}
