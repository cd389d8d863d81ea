#include "sip/sip_header_parsers.h"

#include <cstdlib>
#include <cstring>

#include "sip/sip_message.h"
#include "sip/sip_text.h"

namespace {

// Leading token of the value up to a character of the stop set; the value
// keeps what follows the stop character.
std::string CutToken(std::string* value, const char* stops) {
  size_t at = value->find_first_of(stops);
  std::string token = value->substr(0, at);
  if (at == std::string::npos) {
    value->clear();
  } else {
    value->erase(0, at + 1);
  }
  return SIPTrimmed(token);
}

std::string SkipBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

int SIPParseNameAddrValue(std::string value, SIPNameAddr* target) {
  memset(target, 0, sizeof(*target));
  std::string nameAddr;
  SIPSplitNameAddr(&nameAddr, &value);
  SIPParseNameAddr(&target->uri, nameAddr.c_str());
  std::vector<SIPParam> params = SIPSplitParams(value, ';');
  SIPCopyField(target->tag, SIPTakeParam(params, "tag"));
  bool found = false;
  std::string q = SIPTakeParam(params, "q", &found);
  target->q = found ? strtod(q.c_str(), nullptr) : 0.0;
  std::string expires = SIPTakeParam(params, "expires", &found);
  target->expires = found ? SIPToInt(expires) : 0;
  SIPCopyField(target->otherParams, SIPRemainingParams(params, ';'));
  return 1;
}

int SIPParseNameAddrHeader(const char* text, const char* name, SIPNameAddr* target) {
  std::string value;
  if (!SIPFindHeader(text, name, &value)) return 1;
  return SIPParseNameAddrValue(std::move(value), target);
}

void SIPParseViaValue(const std::string& text, SIPViaEntry* entry) {
  memset(entry, 0, sizeof(*entry));
  entry->filled = 1;
  std::string value = SkipBlanks(text);
  std::string protocol = CutToken(&value, " \t/");
  value = SkipBlanks(value);
  if (!value.empty() && value[0] == '/') value = SkipBlanks(value.substr(1));
  std::string version = CutToken(&value, " \t/");
  value = SkipBlanks(value);
  if (!value.empty() && value[0] == '/') value = SkipBlanks(value.substr(1));
  std::string transport = CutToken(&value, " \t");
  SIPCopyField(entry->sentProtocol, protocol + "/" + version + "/" + transport);
  value = SkipBlanks(value);
  size_t semi = SIPFindOutsideQuotes(value, ";");
  SIPCopyField(entry->sentBy, SIPTrimmed(value.substr(0, semi)));
  std::vector<SIPParam> params =
      SIPSplitParams(semi == std::string::npos ? std::string() : value.substr(semi + 1), ';');
  SIPCopyField(entry->branch, SIPTakeParam(params, "branch"));
  bool found = false;
  std::string ttl = SIPTakeParam(params, "ttl", &found);
  entry->ttl = found ? SIPToInt(ttl) : 0;
  SIPCopyField(entry->maddr, SIPTakeParam(params, "maddr"));
  SIPCopyField(entry->received, SIPTakeParam(params, "received"));
  std::string rport = SIPTakeParam(params, "rport", &found);
  entry->rport = found ? SIPToInt(rport) : 0;
  SIPTakeParam(params, "lr");
  SIPCopyField(entry->otherParams, SIPRemainingParams(params, ';'));
}

bool SIPIsViaEntryWellFormed(const SIPViaEntry* entry) {
  std::string protocol = entry->sentProtocol;
  if (!SIPStartsWithNoCase(protocol, "SIP/2.0/") || protocol.size() <= 8) return false;
  std::string sentBy = entry->sentBy;
  if (sentBy.empty() || sentBy.find_first_of(" \t,\"<>") != std::string::npos) return false;
  if (sentBy[0] == ':') return false;
  return true;
}

int SIPParseViaValues(const std::string* values, int n, SIPMessageFields* fields) {
  if (n == 0) return 1;
  for (int i = 0; i < kSIPMaxVias; ++i) {
    if (fields->vias[i].filled) memset(&fields->vias[i], 0, sizeof(SIPViaEntry));
  }
  for (int i = 0; i < n && i < kSIPMaxVias; ++i) SIPParseViaValue(values[i], &fields->vias[i]);
  return 1;
}

int SIPParseVia(const char* text, SIPMessageFields* fields) {
  std::string values[kSIPMaxVias];
  int n = SIPFindHeaderValues(text, "Via", values, kSIPMaxVias);
  return SIPParseViaValues(values, n, fields);
}

int SIPParseRouteHeaders(const char* text, const char* name, SIPMessageFields* fields,
                         const char* listenerAddress, int listenerPort) {
  // More lines than slots are read so that skipped own hops leave room.
  constexpr int kMaxLines = 64;
  std::string values[kMaxLines];
  int n = SIPFindHeaderValues(text, name, values, kMaxLines);
  return SIPParseRouteValues(values, n, SIPEqualsNoCase(name, "Route"), fields, listenerAddress,
                             listenerPort);
}

int SIPParseRouteValues(const std::string* values, int n, bool isRoute, SIPMessageFields* fields,
                        const char* listenerAddress, int listenerPort) {
  if (n == 0) return 1;
  for (int i = 0; i < kSIPMaxRoutes; ++i) memset(&fields->routes[i], 0, sizeof(SIPRouteEntry));
  int slot = 0;
  for (int i = 0; i < n && slot < kSIPMaxRoutes; ++i) {
    SIPRouteEntry* entry = &fields->routes[slot];
    std::string value = values[i];
    std::string nameAddr;
    SIPSplitNameAddr(&nameAddr, &value);
    SIPParseNameAddr(&entry->uri, nameAddr.c_str());
    if (isRoute && listenerAddress && *listenerAddress &&
        SIPEqualsNoCase(entry->uri.host, listenerAddress) &&
        SIPToInt(entry->uri.port, 5060) == listenerPort) {
      memset(entry, 0, sizeof(*entry));
      continue;
    }
    entry->filled = 1;
    SIPCopyField(entry->params, SIPRemoveBlanksOutsideQuotes(value));
    ++slot;
  }
  return 1;
}

int SIPParseChallengeValue(std::string value, SIPMessageFields* fields, const char* userName,
                           const char* password) {
  SIPChallenge* c = &fields->challenge;
  SecureZeroMemory(c, sizeof(*c));
  std::string scheme = CutToken(&value, " \t");
  SIPCopyField(c->scheme, scheme);
  std::vector<SIPParam> params = SIPSplitParams(value, ',');
  SIPCopyField(c->realm, SIPUnquoted(SIPTakeParam(params, "realm")));
  SIPCopyField(c->digestURI, SIPUnquoted(SIPTakeParam(params, "domain")));
  SIPCopyField(c->userName, userName ? userName : "");
  SIPCopyField(c->password, password ? password : "");
  SIPCopyField(c->nc, SIPUnquoted(SIPTakeParam(params, "nc")));
  SIPCopyField(c->nonce, SIPUnquoted(SIPTakeParam(params, "nonce")));
  SIPCopyField(c->opaque, SIPUnquoted(SIPTakeParam(params, "opaque")));
  SIPCopyField(c->stale, SIPUnquoted(SIPTakeParam(params, "stale")));
  std::string algorithm = SIPUnquoted(SIPTakeParam(params, "algorithm"));
  SIPCopyField(c->algorithm, algorithm.empty() ? std::string("MD5") : algorithm);
  std::string qop = SIPUnquoted(SIPTakeParam(params, "qop"));
  SIPCopyField(c->qop, SIPTrimmed(qop.substr(0, qop.find(','))));
  return 1;
}

int SIPParseChallenge(const char* text, const char* name, SIPMessageFields* fields,
                      const char* userName, const char* password) {
  std::string value;
  if (!SIPFindHeader(text, name, &value)) return 1;
  return SIPParseChallengeValue(std::move(value), fields, userName, password);
}

int SIPParseCSeqValue(std::string value, SIPMessageFields* fields) {
  fields->cseqNumber = SIPToInt(value);
  size_t digits = value.find_first_not_of("0123456789");
  std::string method = digits == std::string::npos ? std::string() : SIPTrimmed(value.substr(digits));
  SIPCopyField(fields->cseqMethod, method.substr(0, method.find_first_of(" \t")));
  return 1;
}

int SIPParseCSeq(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (!SIPFindHeader(text, "CSeq", &value)) return 1;
  return SIPParseCSeqValue(std::move(value), fields);
}

int SIPParseCallIDValue(std::string value, SIPMessageFields* fields) {
  SIPCopyField(fields->callID, value);
  return 1;
}

int SIPParseCallID(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (!SIPFindHeader(text, "Call-ID", &value)) return 0;
  return SIPParseCallIDValue(std::move(value), fields);
}

int SIPParseExpiresValue(std::string value, SIPMessageFields* fields) {
  SIPCopyField(fields->expires, SIPTrimmed(value.substr(0, value.find(';'))));
  return 1;
}

int SIPParseExpires(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (SIPFindHeader(text, "Expires", &value)) SIPParseExpiresValue(std::move(value), fields);
  return 1;
}

int SIPParseEventValue(std::string value, SIPMessageFields* fields) {
  fields->eventPackage[0] = fields->eventID[0] = 0;
  size_t semi = value.find(';');
  SIPCopyField(fields->eventPackage, SIPTrimmed(value.substr(0, semi)));
  if (semi != std::string::npos) {
    std::vector<SIPParam> params = SIPSplitParams(value.substr(semi + 1), ';');
    SIPCopyField(fields->eventID, SIPTakeParam(params, "id"));
  }
  return 1;
}

int SIPParseEvent(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (!SIPFindHeader(text, "Event", &value)) return 1;
  return SIPParseEventValue(std::move(value), fields);
}

int SIPParseSubscriptionStateValue(std::string value, SIPMessageFields* fields) {
  size_t semi = value.find(';');
  SIPCopyField(fields->subscriptionState, SIPTrimmed(value.substr(0, semi)));
  std::vector<SIPParam> params =
      SIPSplitParams(semi == std::string::npos ? std::string() : value.substr(semi + 1), ';');
  SIPCopyField(fields->subscriptionReason, SIPTakeParam(params, "reason"));
  SIPCopyField(fields->subscriptionRetryAfter, SIPTakeParam(params, "retry-after"));
  SIPCopyField(fields->subscriptionExpires, SIPTakeParam(params, "expires"));
  return 1;
}

int SIPParseSubscriptionState(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (!SIPFindHeader(text, "Subscription-State", &value)) return 1;
  return SIPParseSubscriptionStateValue(std::move(value), fields);
}

int SIPParseReasonValue(std::string value, SIPMessageFields* fields) {
  size_t semi = SIPFindOutsideQuotes(value, ";");
  SIPCopyField(fields->reasonProtocol, SIPUnquoted(value.substr(0, semi)));
  std::vector<SIPParam> params =
      SIPSplitParams(semi == std::string::npos ? std::string() : value.substr(semi + 1), ';');
  fields->reasonCause = SIPToInt(SIPUnquoted(SIPTakeParam(params, "cause")));
  SIPCopyField(fields->reasonText, SIPUnquoted(SIPTakeParam(params, "text")));
  return 1;
}

int SIPParseReason(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (!SIPFindHeader(text, "Reason", &value)) return 1;
  return SIPParseReasonValue(std::move(value), fields);
}

int SIPParseReferToValue(std::string value, SIPMessageFields* fields) {
  std::string nameAddr;
  SIPSplitNameAddr(&nameAddr, &value);
  SIPParseNameAddr(&fields->referTo, nameAddr.c_str());
  SIPCopyField(fields->referToParams, SIPRemoveBlanksOutsideQuotes(value));
  return 1;
}

int SIPParseReferTo(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (!SIPFindHeader(text, "Refer-To", &value)) return 1;
  return SIPParseReferToValue(std::move(value), fields);
}

int SIPParseReferredByValue(std::string value, SIPMessageFields* fields) {
  std::string nameAddr;
  SIPSplitNameAddr(&nameAddr, &value);
  SIPParseNameAddr(&fields->referredBy, nameAddr.c_str());
  std::vector<SIPParam> params = SIPSplitParams(value, ';');
  SIPCopyField(fields->referredByCid, SIPTakeParam(params, "cid"));
  SIPCopyField(fields->referredByParams, SIPRemainingParams(params, ';'));
  return 1;
}

int SIPParseReferredBy(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (!SIPFindHeader(text, "Referred-By", &value)) return 1;
  return SIPParseReferredByValue(std::move(value), fields);
}

int SIPParseReplacesValue(std::string value, SIPReplaces* target) {
  memset(target, 0, sizeof(*target));
  size_t semi = value.find(';');
  SIPCopyField(target->callID, SIPTrimmed(value.substr(0, semi)));
  std::vector<SIPParam> params =
      SIPSplitParams(semi == std::string::npos ? std::string() : value.substr(semi + 1), ';');
  SIPCopyField(target->toTag, SIPTakeParam(params, "to-tag"));
  SIPCopyField(target->fromTag, SIPTakeParam(params, "from-tag"));
  bool found = false;
  SIPTakeParam(params, "early-only", &found);
  target->earlyOnly = found ? 1 : 0;
  SIPCopyField(target->otherParams, SIPRemainingParams(params, ';'));
  return 1;
}

int SIPParseReplaces(const char* text, SIPReplaces* target) {
  std::string value;
  if (!SIPFindHeader(text, "Replaces", &value)) return 1;
  return SIPParseReplacesValue(std::move(value), target);
}

int SIPParseContentHeaders(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (SIPFindHeader(text, "Content-Type", &value)) SIPCopyField(fields->contentType, value);
  if (SIPFindHeader(text, "Content-Length", &value)) SIPCopyField(fields->contentLength, value);
  return 1;
}
