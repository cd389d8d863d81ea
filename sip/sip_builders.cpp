/*
 * Builds the text of SIP requests and responses from a transaction record and, inside a dialog,
 * from the dialog's state as well. Each builder sets the record's role, has the header parts
 * written, joins them with SIPWriteHeaders and ends in Finish, which parses the text back through
 * the holder and stores it as the outgoing message. The role comes before the writers that take
 * it, and the routes before the start line and credentials, because routing can replace the
 * Request-URI. Builds change the record and the dialog, so tags, targets and CSeq numbers carry
 * over to later messages.
 */
#include "sip/sip_builders.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/process_log.h"
#include "sip/sip_digest.h"
#include "sip/sip_header_writers.h"
#include "sip/sip_text.h"

namespace {

// A null method matches nothing, and case is ignored.
bool IsMethod(const char* method, const char* name) {
  return method && SIPEqualsNoCase(method, name);
}

// The message as it may appear in the log: the authorization line's
// credentials are left out.
std::string ForLog(const std::string& text) {
  // Goes line by line and keeps the name up to the colon, so "Authorization: Digest x" becomes
  // "Authorization: (hidden)"; other lines are copied unchanged.
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (SIPStartsWithNoCase(line, "Authorization:") ||
        SIPStartsWithNoCase(line, "Proxy-Authorization:")) {
      line = line.substr(0, line.find(':') + 1) + " (hidden)";
    }
    out += line;
    if (end < text.size()) out += "\r\n";
    // After a last line without CRLF, end equals the size, so this goes past it and ends the loop.
    pos = end + 2;
  }
  return out;
}

// Writes the text back into the record and stores it as the outgoing
// message. Empty holder when the text is too long or does not parse.
SIPTransactionHolder Finish(const char* builder, const std::string& text, const std::string& body,
                            bool invalid, const SIPTransactionHolder& holder) {
  SIPTransaction* record = holder.Get();
  SIPTransactionHolder result;
  // The invalid flag comes from SIPWriteHeaders; a text exactly at the limit still passes.
  if (!invalid && text.size() <= kSIPMaxMessageLength) {
    // Room for the text and what normalising may add (a header line per
    // value of a list).
    std::vector<char> buffer(text.size() * 2 + 1024, 0);
    // The buffer is zero-filled and larger than the text, so the copy is followed by a terminating
    // zero.
    memcpy(buffer.data(), text.data(), text.size());
    result = SIPCreateParsed(buffer.data(), buffer.size(), body.c_str(), holder);
  }
  // Refused texts and failed parses both end here, before the outgoing message is assigned. That
  // order is what keeps the record's previous message when a build fails.
  if (!result.IsSet()) {
    LogPrintf("%s: [FAILED] - SIP: %08X\r\n%s\r\n%s", builder,
              static_cast<unsigned>(record->instanceNumber), ForLog(text).c_str(), body.c_str());
    return SIPTransactionHolder();
  }
  record->outgoingMessage.Assign(text.c_str());
  return result;
}

// Leaves the Request-URI and the route lines as they are when there are no routes. With routes,
// the first filled entry decides: with "lr" the last hop is the Request-URI and the whole set goes
// out as Route lines; without it the first route becomes the Request-URI and the last hop moves to
// the end of the Route lines. For p1 (no lr), p2 and target alice, the request goes to p1 with the
// Route lines p2, alice.
void WriteRoutes(const char* method, const SIPRouteList& routes, const SIPURI* lastHop,
                 std::string* requestURI, std::string* routeLines) {
  if (SIPCountRoutes(routes) == 0) return;
  const SIPRouteEntry* first = nullptr;
  for (int i = 0; i < kSIPMaxRoutes && !first; ++i) {
    if (routes[i].filled) first = &routes[i];
  }
  // A CANCEL must carry the Request-URI of the request it cancels, so the caller's URI stays and
  // just the Route lines are added.
  if (IsMethod(method, "CANCEL")) {
    SIPWriteRouteSet(nullptr, routes, routeLines, "Route", false);
  } else if (first->uri.lr) {
    *requestURI = SIPFormatURI(lastHop, 0);
    SIPWriteRouteSet(nullptr, routes, routeLines, "Route", false);
  } else {
    *requestURI = SIPFormatURI(&first->uri, 0);
    SIPWriteRouteSet(lastHop, routes, routeLines, "Route", true);
  }
}

std::string StartLine(const char* method, const std::string& uri) {
  return std::string(method) + " " + uri + " SIP/2.0";
}

// The caller's own phrase wins unless it is null or empty; code 100 is answered here before the
// phrase table is asked.
std::string ReasonFor(int code, const char* reason) {
  if (reason && *reason) return reason;
  if (code == 100) return "Trying";
  return SIPGetReasonPhrase(code);
}

// Common end of both response builders. A null dialog means an answer outside a dialog: routes and
// CSeq are then those the record took from the request. With a dialog, its route set and remote
// CSeq are used instead.
SIPTransactionHolder BuildResponse(const char* builder, SIPServerTransaction* dialog,
                                   const SIPTransactionHolder& holder, int code,
                                   const char* reason, const char* contentType, const char* body) {
  SIPTransaction* record = holder.Get();
  record->role = dialog ? kSIPRoleDialogResponse : kSIPRoleResponse;
  record->fields.statusCode = code;
  std::string statusLine = "SIP/2.0 " + std::to_string(code) + " " + ReasonFor(code, reason);
  std::string via;
  SIPWriteVia(&via, record->role, record);
  std::string routes;
  // Record-Route goes into 2xx and 180 to 189 answers, from which the peer can learn the dialog's
  // route. A 100, 302 or 486 carries none.
  if ((code >= 200 && code <= 299) || (code >= 180 && code <= 189)) {
    SIPWriteRouteSet(nullptr, dialog ? dialog->routeSet : record->fields.routes, &routes,
                     "Record-Route", false);
  }
  // Copied into the record before SIPWriteHeaders runs, since the record is what it is given for
  // the CSeq.
  if (dialog) {
    record->fields.cseqNumber = dialog->remoteCSeq;
    SIPCopyField(record->fields.cseqMethod, dialog->remoteCSeqMethod);
  }
  std::string from, to, contact;
  SIPWriteFrom(record->role, record, &from);
  SIPWriteTo(record->role, record, "", &to);
  SIPWriteContact(&contact, record);
  std::string sentBody = SIPBodyWithoutTabs(body);
  bool invalid = false;
  std::string text = SIPWriteHeaders(statusLine, via, routes, from, to, contact,
                                     record->fields.callID.str(), std::string(), contentType, body,
                                     record, &invalid);
  return Finish(builder, text, sentBody, invalid, holder);
}

}  // namespace

int SIPInitLocalParty(SIPTransaction* record) {
  char token[17];
  // Without a token the record is left untouched, so the old tag stays.
  if (!SIPNewToken(token)) return 0;
  SIPCopyField(record->fields.from.tag, token);
  SIPProfile* profile = SIPGetProfile(record);
  if (profile->user[0] && profile->domain[0]) {
    std::string text = SIPQuotedString(profile->displayName) + "<sip:" +
                       SIPEscapeUser(profile->user) + "@" + profile->domain + ">";
    SIPParseNameAddr(&record->fields.from.uri, text.c_str());
  }
  return 1;
}

// Goes by the record's role, so the role must be set before this call. Scheme, user and host are
// overwritten; other parts of an existing Referred-By URI, such as its parameters, stay.
int SIPSetReferredByDefault(const char* method, SIPTransaction* record) {
  if (!SIPIsRequestRole(record) || !IsMethod(method, "REFER")) return 0;
  SIPProfile* profile = SIPGetProfile(record);
  SIPURI& referredBy = record->fields.refer.Mut().referredBy;
  SIPCopyField(referredBy.scheme, "sip");
  SIPCopyField(referredBy.user, profile->user);
  SIPCopyField(referredBy.host, profile->domain);
  return 1;
}

// An equal number passes, so the same request can be answered again. With a remote CSeq of 5, a
// request numbered 12 passes and raises it to 12; with 13 it is refused and the dialog stays as it
// was.
bool SIPCheckRemoteCSeq(SIPServerTransaction* dialog, SIPTransaction* record) {
  if (record->fields.cseqNumber < dialog->remoteCSeq) return false;
  dialog->remoteCSeq = record->fields.cseqNumber;
  return true;
}

void SIPUpdateDialogTarget(SIPServerTransaction* dialog, const SIPTransaction* record) {
  if (record->fields.contact->uri.host[0]) dialog->remoteTarget = record->fields.contact->uri;
}

bool SIPInsertHeader(SIPTransaction* record, const char* name, const char* format, ...) {
  // A record whose outgoing message is empty has no header block to extend.
  if (!record || !name || !format || record->outgoingMessage.IsEmpty()) return false;
  char value[256];
  va_list arguments;
  va_start(arguments, format);
  int n = vsnprintf(value, sizeof(value), format, arguments);
  va_end(arguments);
  // A value of 256 characters or more would be cut by the buffer and is refused whole. The message
  // is unchanged on each failure.
  if (n < 0 || static_cast<size_t>(n) >= sizeof(value) || strpbrk(value, "\r\n") || strpbrk(name, "\r\n")) {
    return false;
  }
  std::string text = record->outgoingMessage.Text();
  size_t end = text.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  // Inserted after the CRLF that ends the last header, so the blank line still follows. Name and
  // value are joined with nothing between them: the name must bring its own colon and space.
  text.insert(end + 2, std::string(name) + value + "\r\n");
  record->outgoingMessage.Assign(text.c_str());
  return true;
}

SIPTransactionHolder SIPPrepareRequestBuffer(const char* method, const char* contentType,
                                             const char* body, const SIPTransactionHolder& holder) {
  if (!holder.IsSet() || !method || !*method) return SIPTransactionHolder();
  SIPTransaction* record = holder.Get();
  record->role = kSIPRoleRequest;
  SIPMessageFields* f = &record->fields;
  bool ack = IsMethod(method, "ACK");
  SIPTransactionHolder snapshot;
  std::string uri;
  if (ack) {
    // The ACK here repeats the Request-URI, Via, From, Call-ID and CSeq number of the last message
    // sent; with none kept there is nothing to acknowledge.
    snapshot = record->lastSent;
    if (!snapshot.IsSet()) {
      LogPrintf("SIPPrepareRequestBuffer: [FAILED] SIP: %08X - ACK With no request",
                static_cast<unsigned>(record->instanceNumber));
      return SIPTransactionHolder();
    }
    uri = SIPFormatURI(&snapshot->fields.requestURI, 0);
  } else if (IsMethod(method, "CANCEL")) {
    // Uses the URI the record already holds from building the request now being cancelled, not the
    // To URI.
    uri = SIPFormatURI(&f->requestURI, 0);
  } else if (IsMethod(method, "REGISTER") || IsMethod(method, "SUBSCRIBE")) {
    // These two go to the account's domain, whatever the To URI says.
    uri = std::string("sip:") + SIPGetProfile(record)->domain;
  } else {
    // Kept in the record so that a later CANCEL can repeat it.
    f->requestURI = f->to.uri;
    uri = SIPFormatURI(&f->requestURI, 0);
  }
  const SIPTransaction* source = ack ? snapshot.Get() : record;
  std::string via;
  SIPWriteVia(&via, record->role, source);
  std::string routes;
  // May replace uri, so it has to run before the start line and before the credentials, which are
  // computed over the same URI.
  if (!IsMethod(method, "REGISTER")) WriteRoutes(method, f->routes, &f->to.uri, &uri, &routes);
  std::string startLine = StartLine(method, uri);
  std::string from, to, contact;
  SIPWriteFrom(record->role, source, &from);
  // Taken from the record even for an ACK: the To tag arrives with the response, after the request
  // was sent.
  SIPWriteTo(record->role, record, method, &to);
  SIPWriteContact(&contact, record);
  SIPSetReferredByDefault(method, record);
  std::string sentBody = SIPBodyWithoutTabs(body);
  std::string authorization;
  SIPWriteCredentials(&authorization, record, uri.c_str(), method, sentBody.c_str());
  std::string callID = (ack ? snapshot->fields.callID : f->callID).str();
  // Other methods go out with the number the record holds; this builder does not advance it.
  if (ack) f->cseqNumber = snapshot->fields.cseqNumber;
  SIPCopyField(f->cseqMethod, method);
  bool invalid = false;
  std::string text = SIPWriteHeaders(startLine, via, routes, from, to, contact, callID,
                                     authorization, contentType, body, record, &invalid);
  return Finish("SIPPrepareRequestBuffer", text, sentBody, invalid, holder);
}

SIPTransactionHolder SIPPrepareDialogRequestBuffer(const char* method, const char* contentType,
                                                   const char* body, SIPServerTransaction* dialog,
                                                   const SIPTransactionHolder& holder) {
  if (!holder.IsSet() || !dialog || !method || !*method) return SIPTransactionHolder();
  SIPTransaction* record = holder.Get();
  SIPMessageFields* f = &record->fields;
  record->role = kSIPRoleDialogRequest;
  // Each request in a dialog is a transaction of its own and needs a new branch, as does the ACK
  // of a 2xx.
  SIPNewBranch(record);
  std::string uri = SIPFormatURI(&dialog->remoteTarget, 0);
  std::string via;
  SIPWriteVia(&via, record->role, record);
  std::string routes;
  // The empty method keeps WriteRoutes out of its CANCEL case, so routing is applied to each
  // method here.
  WriteRoutes("", dialog->routeSet, &dialog->remoteTarget, &uri, &routes);
  std::string startLine = StartLine(method, uri);
  // ACK and CANCEL keep the record's number, which must be that of the INVITE they belong to. For
  // others, a local CSeq of 0 means that none was used yet: the start is the record's number plus
  // 0 to 255, then one is added. A record at 20 gives 21 to 276, and the next request one more.
  if (!IsMethod(method, "ACK") && !IsMethod(method, "CANCEL")) {
    if (dialog->localCSeq == 0) {
      dialog->localCSeq = static_cast<int32_t>(GetTickCount() & 0xFF) + f->cseqNumber;
    }
    ++dialog->localCSeq;
    f->cseqNumber = dialog->localCSeq;
  }
  SIPCopyField(f->cseqMethod, method);
  std::string from, to, contact;
  SIPWriteDialogLocal(record->role, dialog, &from);
  SIPWriteDialogRemote(record->role, dialog, &to);
  SIPWriteContact(&contact, record);
  SIPSetReferredByDefault(method, record);
  std::string sentBody = SIPBodyWithoutTabs(body);
  std::string authorization;
  SIPWriteCredentials(&authorization, record, uri.c_str(), method, sentBody.c_str());
  bool invalid = false;
  std::string text = SIPWriteHeaders(startLine, via, routes, from, to, contact, dialog->callID.str(),
                                     authorization, contentType, body, record, &invalid);
  return Finish("SIPPrepareDialogRequestBuffer", text, sentBody, invalid, holder);
}

SIPTransactionHolder SIPPrepareResponseBuffer(SIPServerTransaction* dialog,
                                              const SIPTransactionHolder& holder, int code,
                                              const char* reason, const char* contentType,
                                              const char* body) {
  if (!holder.IsSet() || !dialog) return SIPTransactionHolder();
  SIPTransaction* record = holder.Get();
  SIPMethodCode method = SIPGetTransactionMethod(record);
  // These methods can set up or refresh a dialog, so their 2xx must first pass the CSeq check and
  // then moves the remote target. It runs before BuildResponse, which writes the dialog's CSeq
  // into the answer. Other codes and methods leave the dialog unchanged.
  if ((method == kSIPMethodINVITE || method == kSIPMethodNOTIFY || method == kSIPMethodSUBSCRIBE ||
       method == kSIPMethodREFER) &&
      code >= 200 && code <= 299) {
    if (!SIPCheckRemoteCSeq(dialog, record)) return SIPTransactionHolder();
    SIPUpdateDialogTarget(dialog, record);
  }
  return BuildResponse("SIPPrepareResponseBuffer", dialog, holder, code, reason, contentType, body);
}

SIPTransactionHolder SIPPrepareTransactionResponse(int code, const char* reason,
                                                   const char* contentType, const char* body,
                                                   const SIPTransactionHolder& holder) {
  if (!holder.IsSet()) return SIPTransactionHolder();
  return BuildResponse("SIPPrepareTransactionResponse", nullptr, holder, code, reason,
                       contentType, body);
}
