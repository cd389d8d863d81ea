/*
 * Turns the text of SIP headers into the fields of a message. Most headers have two entry points:
 * one finds the header by name in the message text, and hands its value to a second that parses
 * the value alone. Values are cut into views without copying, known parameters are taken by name,
 * and where a field for the others exists, what is left is written there, so each take must come
 * before that write. The views point into the caller's text or a local string and are good only
 * while that lives. A return of 1 does not mean that the header was present.
 */
#include "sip/sip_header_parsers.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "sip/sip_message.h"
#include "sip/sip_text.h"
#include "sip/sip_views.h"

// Splits the value into the address and the parameters behind it, then takes tag, q and expires;
// the others end up in otherParams. An absent q leaves target->q as it was, so a default set by
// the caller survives, whereas an absent expires is written as 0 and looks the same as
// "expires=0".
int SIPParseNameAddrValue(std::string_view value, SIPNameAddr* target) {
  // The URI is cleared by its own reader, the rest is written below.
  std::string_view nameAddr, rest;
  SIPSplitNameAddrView(value, &nameAddr, &rest);
  SIPParseNameAddrView(&target->uri, nameAddr);
  SIPParamViews params;
  SIPSplitParamViews(rest, ';', &params);
  SIPCopyField(target->tag, SIPTakeParamView(&params, "tag"));
  bool found = false;
  std::string_view q = SIPTakeParamView(&params, "q", &found);
  // strtod reads up to a terminating zero, which a view does not have, hence the temporary string.
  if (found) target->q = strtod(std::string(q).c_str(), nullptr);
  std::string_view expires = SIPTakeParamView(&params, "expires", &found);
  target->expires = found ? SIPViewToInt(expires) : 0;
  SIPWriteRemainingParams(params, ';', target->otherParams);
  return 1;
}

// When the header is absent the target is left untouched and the result is still 1, so the caller
// must prepare the target beforehand.
int SIPParseNameAddrHeader(const char* text, const char* name, SIPNameAddr* target) {
  std::string value;
  if (!SIPFindHeader(text, name, &value)) return 1;
  return SIPParseNameAddrValue(value, target);
}

namespace {

std::string_view SkipBlankView(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && SIPIsBlankChar(text[i])) ++i;
  return text.substr(i);
}

// Leading token up to a character of the stop set (trimmed); the view
// keeps what follows the stop character.
std::string_view CutTokenView(std::string_view* value, const char* stops) {
  // Without a stop character the position is npos: the token is then the whole rest and the value
  // becomes empty. Otherwise exactly one stop character is consumed, so blanks or a slash after it
  // are left to the caller.
  size_t at = SIPFindAnyView(*value, stops);
  std::string_view token = value->substr(0, at);
  *value = at == std::string_view::npos ? std::string_view() : value->substr(at + 1);
  return SIPTrimView(token);
}

}  // namespace

namespace {

// The head of a Via value: its protocol words, sent-by and parameter text.
struct ViaHead {
  std::string_view protocol, version, transport, sentBy, params;
};

// Reads a Via value from left to right, allowing blanks around the slashes. In "SIP/2.0/UDP
// host:5060;branch=x" each cut consumes the slash itself. In "SIP / 2.0 / UDP host:5060" the cut
// consumes the blank and leaves the slash, which the checks after it skip. Both give "SIP", "2.0",
// "UDP" and the sent-by "host:5060".
ViaHead SplitViaHead(std::string_view text) {
  ViaHead head;
  std::string_view value = SkipBlankView(text);
  head.protocol = CutTokenView(&value, " \t/");
  value = SkipBlankView(value);
  if (!value.empty() && value[0] == '/') value = SkipBlankView(value.substr(1));
  head.version = CutTokenView(&value, " \t/");
  value = SkipBlankView(value);
  if (!value.empty() && value[0] == '/') value = SkipBlankView(value.substr(1));
  head.transport = CutTokenView(&value, " \t");
  value = SkipBlankView(value);
  // What stands between the transport and the first ";" outside quotes is the sent-by, blanks
  // inside it included; IsViaWellFormed refuses those later.
  size_t semi = SIPFindOutsideQuotesView(value, ";");
  head.sentBy = SIPTrimView(value.substr(0, semi));
  head.params = semi == std::string_view::npos ? std::string_view() : value.substr(semi + 1);
  return head;
}

// "protocol/version/transport" into out (of 64 bytes) or, when longer, into
// longer; the joined text.
std::string_view JoinSentProtocol(const ViaHead& head, char (&out)[64], std::string* longer) {
  // The 2 counts the slashes: "SIP", "2.0" and "UDP" give 3 + 3 + 3 + 2 = 11 bytes.
  const size_t n = head.protocol.size() + head.version.size() + head.transport.size() + 2;
  // The result points into out or into longer, so the caller must keep both alive while it uses
  // the view. The text gets no terminating zero here; its length is in the view.
  char* at = n < sizeof(out) ? out : (longer->resize(n), longer->data());
  size_t used = 0;
  for (std::string_view piece : {head.protocol, std::string_view("/"), head.version,
                                 std::string_view("/"), head.transport}) {
    SIPCopyBytes(at + used, piece.data(), piece.size());
    used += piece.size();
  }
  return std::string_view(at, n);
}

bool IsViaWellFormed(std::string_view protocol, std::string_view sentBy) {
  // The length must exceed the eight characters of "SIP/2.0/", so a value with no transport after
  // the second slash is refused.
  if (protocol.size() <= 8 || !SIPEqualsNoCaseView(protocol.substr(0, 8), "SIP/2.0/")) return false;
  if (sentBy.empty() || SIPFindAnyView(sentBy, " \t,\"<>") != std::string_view::npos) return false;
  // A leading colon means a port without a host. Reading the first character is allowed because an
  // empty sent-by was refused above.
  return sentBy[0] != ':';
}

}  // namespace

// Fills one entry from one Via value. It does not judge the value: a malformed one is stored as
// far as it could be split, and SIPIsViaEntryWellFormed tells afterwards.
void SIPParseViaValue(std::string_view text, SIPViaEntry* entry) {
  SIPEmptyValue(*entry);
  // Set after the emptying, which would otherwise clear the mark again.
  entry->filled = 1;
  const ViaHead head = SplitViaHead(text);
  char sent[64];
  std::string longer;
  SIPCopyField(entry->sentProtocol, JoinSentProtocol(head, sent, &longer));
  SIPCopyField(entry->sentBy, head.sentBy);
  SIPParamViews params;
  SIPSplitParamViews(head.params, ';', &params);
  SIPCopyField(entry->branch, SIPTakeParamView(&params, "branch"));
  bool found = false;
  std::string_view ttl = SIPTakeParamView(&params, "ttl", &found);
  entry->ttl = found ? SIPViewToInt(ttl) : 0;
  SIPCopyField(entry->maddr, SIPTakeParamView(&params, "maddr"));
  SIPCopyField(entry->received, SIPTakeParamView(&params, "received"));
  std::string_view rport = SIPTakeParamView(&params, "rport", &found);
  entry->rport = found ? SIPViewToInt(rport) : 0;
  // Taken only to be dropped, so that "lr" does not appear among the other parameters.
  SIPTakeParamView(&params, "lr");
  SIPWriteRemainingParams(params, ';', entry->otherParams);
}

bool SIPIsViaEntryWellFormed(const SIPViaEntry* entry) {
  return IsViaWellFormed(entry->sentProtocol.view(), entry->sentBy.view());
}

// Makes the same check on the raw value, without filling an entry.
bool SIPIsViaValueWellFormed(std::string_view value) {
  const ViaHead head = SplitViaHead(value);
  char sent[64];
  std::string longer;
  return IsViaWellFormed(JoinSentProtocol(head, sent, &longer), head.sentBy);
}

// With no values the earlier entries stay as they are; otherwise they are replaced. Values beyond
// kSIPMaxVias are dropped from the end, so the first ones are kept in their order.
int SIPParseViaValues(const std::string_view* values, int n, SIPMessageFields* fields) {
  if (n == 0) return 1;
  if (n > kSIPMaxVias) n = kSIPMaxVias;
  fields->vias.Clear();
  fields->vias.Resize(n);
  for (int i = 0; i < n; ++i) SIPParseViaValue(values[i], &fields->vias.Slot(i));
  return 1;
}

int SIPParseVia(const char* text, SIPMessageFields* fields) {
  std::string values[kSIPMaxVias];
  int n = SIPFindHeaderValues(text, "Via", values, kSIPMaxVias);
  // The views point into the strings of values, which therefore have to outlive the call below.
  std::string_view views[kSIPMaxVias];
  for (int i = 0; i < n; ++i) views[i] = values[i];
  return SIPParseViaValues(views, n, fields);
}

int SIPParseRouteHeaders(const char* text, const char* name, SIPMessageFields* fields,
                         const char* listenerAddress, int listenerPort) {
  // More lines than slots are read so that skipped own hops leave room.
  constexpr int kMaxLines = 64;
  std::string values[kMaxLines];
  int n = SIPFindHeaderValues(text, name, values, kMaxLines);
  std::string_view views[kMaxLines];
  for (int i = 0; i < n; ++i) views[i] = values[i];
  // Own hops are skipped for "Route" alone; under another header name every hop is kept, the
  // listener's included.
  return SIPParseRouteValues(views, n, SIPEqualsNoCase(name, "Route"), fields, listenerAddress,
                             listenerPort);
}

// Reads with i and writes with slot, which moves on only for a hop that is kept. For a Route of
// own hop, a, b, the own hop is read into slot 0 and emptied, a then takes slot 0 and b slot 1,
// and the list is resized to 2.
int SIPParseRouteValues(const std::string_view* values, int n, bool isRoute, SIPMessageFields* fields,
                        const char* listenerAddress, int listenerPort) {
  if (n == 0) return 1;
  fields->routes.Clear();
  int slot = 0;
  for (int i = 0; i < n && slot < kSIPMaxRoutes; ++i) {
    SIPRouteEntry* entry = &fields->routes.Slot(slot);
    std::string_view nameAddr, value;
    SIPSplitNameAddrView(values[i], &nameAddr, &value);
    SIPParseNameAddrView(&entry->uri, nameAddr);
    // A hop is the listener's own when host and port both match, with 5060 standing in for a port
    // the URI does not give. A null or empty listener address turns the skipping off.
    if (isRoute && listenerAddress && *listenerAddress &&
        SIPEqualsNoCase(entry->uri.host, listenerAddress) &&
        SIPToInt(entry->uri.port, 5060) == listenerPort) {
      // The slot is used again for the next hop, so nothing of the skipped URI may stay in it.
      SIPEmptyValue(*entry);
      continue;
    }
    entry->filled = 1;
    SIPParamViews whole;
    whole.count = 1;
    // The parameter text is passed on as one single item, so it reaches the writer unsplit.
    whole.items[0] = {value, value, value, false, false};
    SIPWriteRemainingParams(whole, ';', entry->params);
    ++slot;
  }
  fields->routes.Resize(slot);  // an own hop read last leaves no slot behind
  return 1;
}

// Clears the whole challenge, credentials and computed response included. The fields are grouped
// by type, because the pointers in one braced list must all have the same type.
void SIPWipeChallenge(SIPChallenge* c) {
  for (auto* text : {&c->realm, &c->digestURI}) text->Wipe();
  for (auto* text : {&c->scheme, &c->stale, &c->algorithm, &c->qop}) text->Wipe();
  for (auto* text : {&c->nonce, &c->opaque}) text->Wipe();
  SIPWipeBytes(c->userName, sizeof(c->userName));
  SIPWipeBytes(c->password, sizeof(c->password));
  SIPWipeBytes(c->headerName, sizeof(c->headerName));
  SIPWipeBytes(c->cnonce, sizeof(c->cnonce));
  SIPWipeBytes(c->nc, sizeof(c->nc));
  SIPWipeBytes(c->response, sizeof(c->response));
}

// Fills the challenge from a value such as 'Digest realm="a", nonce="b"': the scheme ends at the
// first blank and the rest is split at commas. The wipe comes first, so neither the value nor the
// user name or password may point into the challenge being filled. It also clears headerName,
// cnonce and response, which are not set here; a caller that needs them sets them after this call.
int SIPParseChallengeInto(std::string_view view, SIPChallenge* c, const char* userName,
                          const char* password) {
  std::string_view value = view;
  SIPWipeChallenge(c);
  SIPCopyField(c->scheme, CutTokenView(&value, " \t"));
  SIPParamViews params;
  SIPSplitParamViews(value, ',', &params);
  SIPCopyField(c->realm, SIPUnquoteView(SIPTakeParamView(&params, "realm")));
  // The "domain" parameter is what lands in digestURI.
  SIPCopyField(c->digestURI, SIPUnquoteView(SIPTakeParamView(&params, "domain")));
  SIPCopyField(c->userName, userName ? userName : "");
  SIPCopyField(c->password, password ? password : "");
  SIPCopyField(c->nc, SIPUnquoteView(SIPTakeParamView(&params, "nc")));
  SIPCopyField(c->nonce, SIPUnquoteView(SIPTakeParamView(&params, "nonce")));
  SIPCopyField(c->opaque, SIPUnquoteView(SIPTakeParamView(&params, "opaque")));
  SIPCopyField(c->stale, SIPUnquoteView(SIPTakeParamView(&params, "stale")));
  std::string_view algorithm = SIPUnquoteView(SIPTakeParamView(&params, "algorithm"));
  // A challenge that names no algorithm means MD5, so the field is filled in for later readers.
  SIPCopyField(c->algorithm, algorithm.empty() ? std::string_view("MD5") : algorithm);
  std::string_view qop = SIPUnquoteView(SIPTakeParamView(&params, "qop"));
  // Only the first choice of a list is kept: "auth,auth-int" gives "auth". Without a comma the
  // whole value is taken.
  SIPCopyField(c->qop, SIPTrimView(qop.substr(0, SIPFindCharView(qop, ','))));
  return 1;
}

int SIPParseChallengeValue(std::string_view view, SIPMessageFields* fields, const char* userName,
                           const char* password) {
  return SIPParseChallengeInto(view, &fields->challenge.Mut(), userName, password);
}

// When the header is absent, the challenge already in the fields stays, old credentials included.
int SIPParseChallenge(const char* text, const char* name, SIPMessageFields* fields,
                      const char* userName, const char* password) {
  std::string value;
  if (!SIPFindHeader(text, name, &value)) return 1;
  return SIPParseChallengeValue(value, fields, userName, password);
}

// "314 INVITE" gives the number 314 and, from the text behind the three digits, the method
// "INVITE". The digits are counted from the first character, so the value must not start with
// blanks.
int SIPParseCSeqValue(std::string_view value, SIPMessageFields* fields) {
  fields->cseqNumber = SIPViewToInt(value);
  size_t digits = 0;
  while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9') ++digits;
  // A value of digits alone has no method, and the field is then written from an empty view.
  if (digits == value.size()) digits = std::string_view::npos;
  std::string_view method =
      digits == std::string_view::npos ? std::string_view() : SIPTrimView(value.substr(digits));
  // The method ends at the first blank, so anything after it is ignored.
  SIPCopyField(fields->cseqMethod, method.substr(0, SIPFindBlankView(method)));
  return 1;
}

int SIPParseCSeq(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (!SIPFindHeader(text, "CSeq", &value)) return 1;
  return SIPParseCSeqValue(value, fields);
}

int SIPParseCallIDValue(std::string_view value, SIPMessageFields* fields) {
  SIPCopyField(fields->callID, value);
  return 1;
}

// Unlike the other parsers here, this one returns 0 when its header is absent.
int SIPParseCallID(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (!SIPFindHeader(text, "Call-ID", &value)) return 0;
  return SIPParseCallIDValue(value, fields);
}

// Keeps the text before any ";" and does not convert it: "3600;x=1" is stored as "3600".
int SIPParseExpiresValue(std::string_view value, SIPMessageFields* fields) {
  SIPCopyField(fields->expires, SIPTrimView(value.substr(0, SIPFindCharView(value, ';'))));
  return 1;
}

int SIPParseExpires(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (SIPFindHeader(text, "Expires", &value)) SIPParseExpiresValue(value, fields);
  return 1;
}

// The text before the first ";" (trimmed) and the parameters after it.
static std::string_view SplitFirstParams(std::string_view value, SIPParamViews* params) {
  // With no ";" the whole value is the leading text, and the parameters are split from an empty
  // view, so params is set up either way.
  size_t semi = SIPFindCharView(value, ';');
  SIPSplitParamViews(semi == std::string_view::npos ? std::string_view() : value.substr(semi + 1),
                     ';', params);
  return SIPTrimView(value.substr(0, semi));
}

// "refer;id=93" gives the package "refer" and the id "93". Parameters other than id are not kept.
int SIPParseEventValue(std::string_view value, SIPMessageFields* fields) {
  fields->eventPackage.Clear();
  fields->eventID.Clear();
  SIPParamViews params;
  SIPCopyField(fields->eventPackage, SplitFirstParams(value, &params));
  SIPCopyField(fields->eventID, SIPTakeParamView(&params, "id"));
  return 1;
}

int SIPParseEvent(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (!SIPFindHeader(text, "Event", &value)) return 1;
  return SIPParseEventValue(value, fields);
}

// For "terminated;reason=timeout;retry-after=5" the state is "terminated", the reason "timeout"
// and the retry time "5". The times stay text, so their readers have to convert them.
int SIPParseSubscriptionStateValue(std::string_view value, SIPMessageFields* fields) {
  SIPParamViews params;
  SIPCopyField(fields->subscriptionState, SplitFirstParams(value, &params));
  SIPCopyField(fields->subscriptionReason, SIPTakeParamView(&params, "reason"));
  SIPCopyField(fields->subscriptionRetryAfter, SIPTakeParamView(&params, "retry-after"));
  SIPCopyField(fields->subscriptionExpires, SIPTakeParamView(&params, "expires"));
  return 1;
}

int SIPParseSubscriptionState(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (!SIPFindHeader(text, "Subscription-State", &value)) return 1;
  return SIPParseSubscriptionStateValue(value, fields);
}

int SIPParseReasonValue(std::string_view value, SIPMessageFields* fields) {
  // Looks for the ";" outside quotes, which SplitFirstParams does not do, so a quoted protocol may
  // contain one.
  size_t semi = SIPFindOutsideQuotesView(value, ";");
  SIPCopyField(fields->reasonProtocol, SIPUnquoteView(value.substr(0, semi)));
  SIPParamViews params;
  SIPSplitParamViews(semi == std::string_view::npos ? std::string_view() : value.substr(semi + 1),
                     ';', &params);
  // The cause is unquoted before it is converted, so cause="200" and cause=200 both give 200.
  fields->reasonCause = SIPViewToInt(SIPUnquoteView(SIPTakeParamView(&params, "cause")));
  SIPCopyField(fields->reasonText, SIPUnquoteView(SIPTakeParamView(&params, "text")));
  return 1;
}

int SIPParseReason(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (!SIPFindHeader(text, "Reason", &value)) return 1;
  return SIPParseReasonValue(value, fields);
}

// Writes only the Refer-To half of the refer record, and SIPParseReferredByValue only the other
// half, so the two may run in either order.
int SIPParseReferToValue(std::string_view value, SIPMessageFields* fields) {
  std::string_view nameAddr, rest;
  SIPSplitNameAddrView(value, &nameAddr, &rest);
  SIPReferHeaders& refer = fields->refer.Mut();
  SIPParseNameAddrView(&refer.referTo, nameAddr);
  SIPParamViews whole;
  whole.count = 1;
  // The parameters are kept together as one text; none is picked out, unlike "cid" in Referred-By.
  whole.items[0] = {rest, rest, rest, false, false};
  SIPWriteRemainingParams(whole, ';', refer.referToParams);
  return 1;
}

int SIPParseReferTo(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (!SIPFindHeader(text, "Refer-To", &value)) return 1;
  return SIPParseReferToValue(value, fields);
}

int SIPParseReferredByValue(std::string_view value, SIPMessageFields* fields) {
  std::string_view nameAddr, rest;
  SIPSplitNameAddrView(value, &nameAddr, &rest);
  SIPReferHeaders& refer = fields->refer.Mut();
  SIPParseNameAddrView(&refer.referredBy, nameAddr);
  SIPParamViews params;
  SIPSplitParamViews(rest, ';', &params);
  SIPCopyField(refer.referredByCid, SIPTakeParamView(&params, "cid"));
  SIPWriteRemainingParams(params, ';', refer.referredByParams);
  return 1;
}

int SIPParseReferredBy(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (!SIPFindHeader(text, "Referred-By", &value)) return 1;
  return SIPParseReferredByValue(value, fields);
}

// "abc@host;to-tag=7;from-tag=9;early-only" gives the Call-ID "abc@host", the tags 7 and 9, and
// earlyOnly 1.
int SIPParseReplacesValue(std::string_view value, SIPReplaces* target) {
  SIPEmptyValue(*target);
  SIPParamViews params;
  SIPCopyField(target->callID, SplitFirstParams(value, &params));
  SIPCopyField(target->toTag, SIPTakeParamView(&params, "to-tag"));
  SIPCopyField(target->fromTag, SIPTakeParamView(&params, "from-tag"));
  bool found = false;
  // The parameter counts by its presence; a value given with it is ignored.
  SIPTakeParamView(&params, "early-only", &found);
  target->earlyOnly = found ? 1 : 0;
  SIPWriteRemainingParams(params, ';', target->otherParams);
  return 1;
}

// When the header is absent the target is not emptied, so what an earlier message left there would
// remain.
int SIPParseReplaces(const char* text, SIPReplaces* target) {
  std::string value;
  if (!SIPFindHeader(text, "Replaces", &value)) return 1;
  return SIPParseReplacesValue(value, target);
}

// The two headers are independent, and one that is absent leaves its field as it was. The length
// is stored as text and is not compared with the body here.
int SIPParseContentHeaders(const char* text, SIPMessageFields* fields) {
  std::string value;
  if (SIPFindHeader(text, "Content-Type", &value)) SIPCopyField(fields->contentType, value);
  if (SIPFindHeader(text, "Content-Length", &value)) SIPCopyField(fields->contentLength, value);
  return 1;
}
