#include "sip/sip_message.h"

#include <cstring>
#include <vector>

#include "runtime/process_log.h"
#include "sip/sip_session.h"
#include "sip/sip_text.h"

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

// Text up to the first CR or LF.
std::string FirstLine(const char* text) {
  size_t n = strcspn(text, "\r\n");
  return std::string(text, n);
}

void ParseRequestLine(const char* text, SIPMessageFields* fields) {
  std::string line = FirstLine(text);
  size_t a = line.find(' ');
  SIPCopyField(fields->method, line.substr(0, a));
  if (a == std::string::npos) return;
  size_t b = line.find(' ', a + 1);
  std::string uri = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  if (uri.size() > 260) uri.resize(260);
  SIPParseNameAddr(&fields->requestURI, uri.c_str());
  if (b != std::string::npos) SIPCopyField(fields->version, line.substr(b + 1));
}

void ParseStatusLine(const char* text, SIPMessageFields* fields) {
  std::string line = FirstLine(text);
  size_t a = line.find(' ');
  SIPCopyField(fields->version, line.substr(0, a));
  if (a == std::string::npos) return;
  fields->statusCode = SIPGetStatusCode(text);
  size_t b = line.find(' ', a + 1);
  if (b == std::string::npos) return;
  std::string phrase = SIPTrimmed(line.substr(b + 1));
  SIPCopyField(fields->reasonPhrase, phrase.substr(0, phrase.find_first_of(" \t")));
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
  }
  return "unknown error";
}

SIPMethodCode SIPGetMethodCode(const char* text) {
  if (!text) return kSIPMethodNone;
  std::string line = FirstLine(text);
  if (line.size() < 7) return kSIPMethodNone;
  if (!SIPEqualsNoCase(line.substr(line.size() - 7), "SIP/2.0")) return kSIPMethodNone;
  for (int code = kSIPMethodREGISTER; code <= kSIPMethodMESSAGE; ++code) {
    std::string prefix = std::string(kMethodNames[code]) + " ";
    if (SIPStartsWithNoCase(line, prefix.c_str())) return static_cast<SIPMethodCode>(code);
  }
  return kSIPMethodNone;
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
  SetError(error, kSIPParseOK);
  if (headers) memset(headers, 0, sizeof(*headers));
  if (!text || textSize == 0) {
    SetError(error, kSIPParseNotSIP);
    return false;
  }
  std::string input(text, strnlen(text, textSize));

  // Line ends: CR LF to LF, then every LF to CR LF.
  std::string t;
  t.reserve(input.size() + 64);
  for (size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n') continue;
    if (input[i] == '\n') {
      t += "\r\n";
    } else {
      t += input[i];
    }
  }
  if (t.size() < 2 || t.compare(t.size() - 2, 2, "\r\n") != 0) t += "\r\n";

  std::string body;
  size_t blank = t.find("\r\n\r\n");
  if (blank != std::string::npos) {
    body = t.substr(blank + 4);
    t.resize(blank + 2);
  }

  // Lines, with folded continuations joined by one blank.
  std::vector<std::string> entries;
  std::string current;
  bool haveCurrent = false;
  auto flush = [&]() {
    if (!haveCurrent) return;
    std::string line = SIPSqueezeBlanks(current);
    if (!line.empty()) entries.push_back(line);
    haveCurrent = false;
  };
  size_t pos = 0;
  while (pos < t.size()) {
    size_t end = t.find("\r\n", pos);
    if (end == std::string::npos) end = t.size();
    std::string line = t.substr(pos, end - pos);
    pos = end + 2;
    if (haveCurrent && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      size_t first = line.find_first_not_of(" \t");
      if (first != std::string::npos) current += " " + line.substr(first);
      continue;
    }
    flush();
    current = line;
    haveCurrent = true;
  }
  flush();

  std::vector<std::string> out;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i == 0) {
      out.push_back(entries[0]);
      continue;
    }
    const std::string& entry = entries[i];
    size_t colon = SIPFindOutsideQuotes(entry, ":");
    if (colon == std::string::npos) {
      SetError(error, kSIPParseHeaderWithoutColon);
      return false;
    }
    std::string name = SIPTrimmed(entry.substr(0, colon));
    std::string value = entry.substr(colon + 1);
    if (value.empty() || value[0] != ' ') value.insert(0, " ");
    if (name.size() == 1) {
      char letter = name[0] >= 'A' && name[0] <= 'Z' ? static_cast<char>(name[0] + 32) : name[0];
      for (const CompactName& c : kCompactNames) {
        if (c.letter == letter) {
          name = c.name;
          break;
        }
      }
    }
    bool list = false;
    for (const KnownHeader& h : kKnownHeaders) {
      if (SIPEqualsNoCase(name, h.name)) {
        if (headers) headers->*(h.flag) = 1;
        list = h.list;
        break;
      }
    }
    if (list && SIPFindOutsideQuotes(value, ",") != std::string::npos) {
      for (const std::string& piece : SIPSplitOutsideQuotes(value, ',')) {
        std::string p = SIPSqueezeBlanks(piece);
        if (!p.empty()) out.push_back(name + ": " + p);
      }
      continue;
    }
    out.push_back(name + ":" + value);
  }

  std::string rebuilt;
  for (const std::string& line : out) rebuilt += line + "\r\n";
  rebuilt += "\r\n";
  rebuilt += body;
  if (rebuilt.size() + 1 > textSize) {
    SetError(error, kSIPParseTooLong);
    return false;
  }
  memcpy(text, rebuilt.data(), rebuilt.size());
  text[rebuilt.size()] = 0;
  return true;
}

const char* SIPFindHeader(const char* text, const char* name, std::string* out) {
  if (!text || !name || !*name) return nullptr;
  size_t n = strlen(name);
  for (const char* p = text; *p;) {
    const char* lineEnd = p + strcspn(p, "\r\n");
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
    while (*p == '\r' || *p == '\n') ++p;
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

int SIPCountRoutes(const SIPRouteEntry* routes) {
  int n = 0;
  for (int i = 0; i < kSIPMaxRoutes; ++i) n += routes[i].filled ? 1 : 0;
  return n;
}

int SIPCountVias(const SIPViaEntry* vias) {
  int n = 0;
  for (int i = 0; i < kSIPMaxVias; ++i) n += vias[i].filled ? 1 : 0;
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
  return SIPToInt(record->fields.contentLength) > 0 &&
         SIPEqualsNoCase(record->fields.contentType, "application/sdp");
}

bool SIPHasSipfragBody(const SIPTransaction* record) {
  std::string type = record->fields.contentType;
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

SIPTransactionHolder SIPCreateParsed(char* text, size_t textSize, const char* body,
                                     const SIPTransactionHolder& holder, SIPParseError* error) {
  SetError(error, kSIPParseOK);
  auto refuse = [&](SIPParseError why) {
    SetError(error, why);
    LogPrintf("SIPCreateParsed: [FAILED] %s", SIPParseErrorText(why));
    SetLastError(WindowsCodeOf(why));
    return SIPTransactionHolder();
  };
  if (!text || textSize == 0) return refuse(kSIPParseNotSIP);
  size_t length = strnlen(text, textSize);
  if (length == textSize) return refuse(kSIPParseTooLong);
  if (SIPGetMethodCode(text) == kSIPMethodNone && (length == 0 || !SIPIsResponseText(text))) {
    return refuse(kSIPParseNotSIP);
  }
  SIPHeaderSet headers;
  SIPParseError why = kSIPParseOK;
  if (!SIPNormalizeMessage(text, textSize, &headers, &why)) return refuse(why);
  SIPMethodCode method = SIPGetMethodCode(text);
  if (method == kSIPMethodNone && !SIPIsResponseText(text)) return refuse(kSIPParseNotSIP);

  // A received message: its body follows the empty line, cut at
  // Content-Length; its Via lines must be readable.
  std::string receivedBody;
  if (!body) {
    const char* blank = strstr(text, "\r\n\r\n");
    receivedBody = blank ? std::string(blank + 4) : std::string();
    std::string lengths[4];
    int n = SIPFindHeaderValues(text, "Content-Length", lengths, 4);
    if (n > 0) {
      int declared = SIPToInt(lengths[0], -1);
      if (declared < 0 || lengths[0].find_first_not_of("0123456789") != std::string::npos) {
        return refuse(kSIPParseContentLength);
      }
      for (int i = 1; i < n; ++i) {
        if (SIPToInt(lengths[i], -1) != declared) return refuse(kSIPParseContentLength);
      }
      if (static_cast<size_t>(declared) > receivedBody.size()) {
        return refuse(kSIPParseBodyTruncated);
      }
      receivedBody.resize(declared);
    }
    std::string vias[kSIPMaxVias];
    int viaCount = SIPFindHeaderValues(text, "Via", vias, kSIPMaxVias);
    for (int i = 0; i < viaCount; ++i) {
      SIPViaEntry entry;
      memset(&entry, 0, sizeof(entry));
      SIPParseViaValue(vias[i], &entry);
      if (!SIPIsViaEntryWellFormed(&entry)) return refuse(kSIPParseBadVia);
    }
  }

  SIPTransactionHolder result(holder);
  if (!result.IsSet()) result = SIPNewTransaction(SIPTransactionHolder());
  SIPTransaction* record = result.Get();
  SIPMessageFields* fields = &record->fields;

  if (method == kSIPMethodNone) {
    record->role = kSIPRoleResponse;
    ParseStatusLine(text, fields);
  } else {
    record->role = kSIPRoleRequest;
    fields->statusCode = 0;
    ParseRequestLine(text, fields);
  }

  SIPProfile* profile = SIPGetProfile(record);
  SIPConnectionBlock* connection = SIPGetConnectionInfo(record);
  if (headers.from) SIPParseNameAddrHeader(text, "From", &fields->from);
  if (headers.to) SIPParseNameAddrHeader(text, "To", &fields->to);
  if (headers.via) SIPParseVia(text, fields);
  if (headers.recordRoute) {
    SIPParseRouteHeaders(text, "Record-Route", fields, connection->listenerAddress,
                         connection->listenerPort);
  }
  if (headers.route && SIPCountRoutes(fields->routes) == 0) {
    SIPParseRouteHeaders(text, "Route", fields, connection->listenerAddress,
                         connection->listenerPort);
  }
  if (headers.contact) SIPParseNameAddrHeader(text, "Contact", &fields->contact);
  if (headers.cseq) SIPParseCSeq(text, fields);
  if (headers.callID) SIPParseCallID(text, fields);
  const char* password = profile->authenticationPassword.Text();
  if (headers.wwwAuthenticate) {
    SIPParseChallenge(text, "WWW-Authenticate", fields, profile->authenticationUser, password);
  }
  if (headers.proxyAuthenticate && fields->challenge.scheme[0] == 0) {
    SIPParseChallenge(text, "Proxy-Authenticate", fields, profile->authenticationUser, password);
  }
  if (headers.event) SIPParseEvent(text, fields);
  if (headers.subscriptionState) SIPParseSubscriptionState(text, fields);
  if (headers.referTo) SIPParseReferTo(text, fields);
  if (headers.referredBy) SIPParseReferredBy(text, fields);
  if (headers.replaces) SIPParseReplaces(text, &fields->replaces);
  if (headers.expires) SIPParseExpires(text, fields);
  if (headers.reason) SIPParseReason(text, fields);
  SIPParseContentHeaders(text, fields);

  const char* bodyText = body ? body : receivedBody.c_str();
  size_t bodyLength = body ? strlen(body) : receivedBody.size();
  if (bodyLength > 0) {
    record->body.Assign(bodyText, bodyLength);
  } else {
    record->body.Free();
  }
  // A received SDP: the body of a request other than ACK is an offer, that of
  // an ACK or a response an answer.
  if (!body && bodyLength > 0 && SIPHasSDPBody(record)) {
    bool offer = (record->role == kSIPRoleRequest || record->role == kSIPRoleDialogRequest) &&
                 _stricmp(fields->method, "ACK") != 0;
    SDPParse(offer ? &record->sdpOffer : &record->sdpAnswer, record->body.Text());
  }

  LogPrintf("SIPCreateParsed: SIP: %08X", static_cast<unsigned>(record->instanceNumber));
  return result;
}
