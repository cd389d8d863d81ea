/*
 * Turns the fields of a transaction record into the text of a SIP message. SIPWriteHeaders takes
 * the start line, the Via and route groups, From, To, Contact, Call-ID and the authorization lines
 * as ready strings, derives the other headers from the record, and finishes with the body. Named
 * headers go through SIPAppendHeader, which puts in the line separators, drops headers that do not
 * fit the record and refuses values that would break the line structure. The writers keep no state
 * between calls; their results depend on the record, its profile and the arguments, so the order
 * of calls on one buffer is the order of the headers.
 */
#include "sip/sip_header_writers.h"

#include <cstring>

#include "sip/sip_text.h"

namespace {

// The methods peers are told this side takes. An UPDATE a peer sends in a
// call anyway is still answered (as a re-INVITE is); it is not offered.
constexpr char kAllowList[] = "INVITE, ACK, OPTIONS, CANCEL, BYE, INFO, SUBSCRIBE, NOTIFY, REFER";

// Tests the role passed in by the caller, not the role stored in a record as SIPIsRequestRole
// does.
bool IsRequestRole(int role) { return role == kSIPRoleRequest || role == kSIPRoleDialogRequest; }

// The cast is needed because SIPGetProfile takes a non-const record.
SIPProfile* ProfileOf(const SIPTransaction* record) {
  return SIPGetProfile(const_cast<SIPTransaction*>(record));
}

// An empty name still gives a pair of quotes, so the address that follows keeps the same form.
std::string Quoted(const char* name) { return std::string("\"") + name + "\""; }

}  // namespace

bool SIPIsTransactionOpen(const SIPTransaction* record) { return record->endCode == 0; }

// A null body counts as empty, and the text ends at the first NUL.
std::string SIPBodyWithoutTabs(const char* body) {
  std::string out;
  for (const char* p = body ? body : ""; *p; ++p) {
    if (*p != '\t') out += *p;
  }
  return out;
}

// The rules for Contact, Expires and User-Agent are tested before the value, and names are
// compared without regard to case, so a custom header with one of these names is held to them too.
// The name may be empty but not null.
int SIPAppendHeader(std::string* buffer, const SIPTransaction* record, const char* name,
                    const std::string& value) {
  SIPMethodCode method = SIPGetTransactionMethod(record);
  if (SIPEqualsNoCase(name, "Contact")) {
    // No Contact goes out for records of kind 0, for CANCEL, or for an ACK on a record in a
    // response role.
    if (record->kind == 0 || method == kSIPMethodCANCEL ||
        (SIPIsResponseRole(record) && method == kSIPMethodACK)) {
      return 0;
    }
  } else if (SIPEqualsNoCase(name, "Expires")) {
    if (record->kind == 0 || (method != kSIPMethodREGISTER && method != kSIPMethodSUBSCRIBE)) {
      return 0;
    }
  } else if (SIPEqualsNoCase(name, "User-Agent")) {
    if (!SIPIsRequestRole(record)) return 0;
  }
  // Nothing is written here, yet the result is 1: callers cannot take 1 as proof that the buffer
  // grew.
  if (value.empty()) return 1;
  // Text without a name skips this test because a group of Via or route lines rightly holds CR LF
  // between its lines. For named headers the name is tested as well; a colon in it would end the
  // name early.
  if (*name && (value.find_first_of("\r\n") != std::string::npos || strpbrk(name, "\r\n:"))) {
    return -1;
  }
  // The separator goes before a line, not after it, so the first line has none in front and the
  // buffer never ends with one.
  if (!buffer->empty()) *buffer += "\r\n";
  if (*name) {
    *buffer += name;
    *buffer += ": ";
  }
  *buffer += value;
  return 1;
}

void SIPWriteVia(std::string* out, int role, const SIPTransaction* record) {
  out->clear();
  // Only the branch comes from the record; the address stays a placeholder to be filled in at send
  // time. The bare ";rport" asks the peer to report the source port it saw.
  if (IsRequestRole(role)) {
    *out = std::string("Via: SIP/2.0/UDP %listener_ip%:%listener_port%;branch=") +
           record->fields.vias[0].branch + ";rport";
    return;
  }
  // Empty slots are skipped, not taken as the end. The order must stay as it is, since a response
  // finds its way back along the Via lines from the top.
  for (int i = 0; i < kSIPMaxVias; ++i) {
    if (!record->fields.vias[i].filled) continue;
    if (!out->empty()) *out += "\r\n";
    *out += SIPFormatViaEntry(&record->fields.vias[i]);
  }
  // Entries kept as plain text follow the parsed ones, so they must already be complete header
  // lines.
  if (!record->moreVias.IsEmpty()) {
    if (!out->empty()) *out += "\r\n";
    *out += record->moreVias.Text();
  }
}

// Optional parameters are left out when empty. For example sentProtocol "SIP/2.0/UDP", sentBy
// "pbx:5060", branch "z9hG4bK1" and rport 40000 give "Via: SIP/2.0/UDP
// pbx:5060;branch=z9hG4bK1;rport=40000"; an rport of 0 adds nothing.
std::string SIPFormatViaEntry(const SIPViaEntry* entry) {
  std::string line = std::string("Via: ") + entry->sentProtocol + " " + entry->sentBy;
  if (entry->branch[0]) line += std::string(";branch=") + entry->branch;
  if (entry->received[0]) line += std::string(";received=") + entry->received;
  if (entry->rport > 0) line += ";rport=" + std::to_string(entry->rport);
  if (entry->otherParams[0]) line += std::string(";") + entry->otherParams;
  return line;
}

void SIPAppendRouteLine(const SIPURI* uri, std::string* out, const char* name) {
  if (!out->empty()) *out += "\r\n";
  *out += name;
  *out += ": ";
  if (uri->displayName[0]) *out += Quoted(uri->displayName);
  if (uri->host[0]) *out += "<" + SIPFormatURI(uri, 0) + ">";
}

// Appends to what *out already holds; it does not clear it as SIPWriteVia does.
void SIPWriteRouteSet(const SIPURI* extra, const SIPRouteList& routes, std::string* out,
                      const char* name, bool skipFirst) {
  bool first = true;
  for (int i = 0; i < kSIPMaxRoutes; ++i) {
    if (!routes[i].filled) continue;
    // skipFirst drops the first filled entry, not slot 0: with slots 1 and 2 filled, slot 2 alone
    // is written. The extra URI is never skipped.
    if (!(first && skipFirst)) SIPAppendRouteLine(&routes[i].uri, out, name);
    first = false;
  }
  if (extra) SIPAppendRouteLine(extra, out, name);
}

// A party without a host falls back to the account's own name, user and domain from the profile.
// The tag is left to the caller.
static void WriteParty(const SIPNameAddr* party, const SIPTransaction* record, std::string* out) {
  if (party->uri.host[0]) {
    *out = Quoted(party->uri.displayName) + "<" + SIPFormatURI(&party->uri, 0) + ">";
  } else {
    const SIPProfile* profile = ProfileOf(record);
    *out = SIPQuotedString(profile->displayName) + "<sip:" + SIPEscapeUser(profile->user) + "@" +
           profile->domain + ">";
  }
}

// For a dialog request this returns 0 and leaves *out untouched; SIPWriteDialogLocal and
// SIPWriteDialogRemote handle that role from the dialog entry.
int SIPWriteFrom(int role, const SIPTransaction* record, std::string* out) {
  if (role == kSIPRoleDialogRequest) return 0;
  WriteParty(&record->fields.from, record, out);
  if (record->fields.from.tag[0]) *out += std::string(";tag=") + record->fields.from.tag;
  return 1;
}

int SIPWriteTo(int role, const SIPTransaction* record, const char* method, std::string* out) {
  if (role == kSIPRoleDialogRequest) return 0;
  WriteParty(&record->fields.to, record, out);
  // A null method counts as no method, so the role alone then decides about the tag. An INVITE in
  // the plain request role goes out without a To tag even when the record holds one.
  std::string m = method ? method : "";
  bool withTag = SIPEqualsNoCase(m, "ACK") || SIPEqualsNoCase(m, "CANCEL") ||
                 role == kSIPRoleResponse || role == kSIPRoleDialogResponse;
  if (record->fields.to.tag[0] && withTag) *out += std::string(";tag=") + record->fields.to.tag;
  return 1;
}

int SIPWriteDialogLocal(int role, const SIPServerTransaction* dialog, std::string* out) {
  if (role != kSIPRoleDialogRequest) return 0;
  *out = Quoted(dialog->localURI.displayName) + "<" + SIPFormatURI(&dialog->localURI, 0) + ">";
  if (dialog->localTag[0]) *out += std::string(";tag=") + dialog->localTag;
  return 1;
}

// Unlike SIPWriteDialogLocal, this also accepts the dialog response role.
int SIPWriteDialogRemote(int role, const SIPServerTransaction* dialog, std::string* out) {
  if (role != kSIPRoleDialogRequest && role != kSIPRoleDialogResponse) return 0;
  *out = Quoted(dialog->remoteURI.displayName) + "<" + SIPFormatURI(&dialog->remoteURI, 0) + ">";
  if (dialog->remoteTag[0]) *out += std::string(";tag=") + dialog->remoteTag;
  return 1;
}

void SIPWriteContact(std::string* out, const SIPTransaction* record) {
  // In a 302 the Contact names the place the caller should try next, so it comes from the record
  // and not from the account.
  if (record->fields.statusCode == 302) {
    const SIPURI* uri = &record->fields.contact->uri;
    *out = Quoted(uri->displayName) + "<" + SIPFormatURI(uri, kSIPURIDefaultScheme) + ">";
  } else {
    const SIPProfile* profile = ProfileOf(record);
    *out = SIPQuotedString(profile->displayName) + "<sip:" + SIPEscapeUser(profile->user) +
           "@%contact_ip%:%contact_port%>";
  }
  // A register record that has an end code is withdrawing its binding, which an expiry of 0 on the
  // contact asks for. SIPWriteExpires leaves out its header in the same case, so the two do not
  // contradict each other.
  if (record->kind == kSIPKindRegisterClient && !SIPIsTransactionOpen(record)) *out += ";expires=0";
}

int SIPWriteEvent(std::string* buffer, const SIPTransaction* record) {
  const SIPMessageFields& f = record->fields;
  SIPMethodCode method = SIPGetTransactionMethod(record);
  // Besides an event package this needs a request role and SUBSCRIBE or NOTIFY; otherwise 0 is
  // returned and the buffer stays as it was. Package "dialog" with ID "7" gives "Event:
  // dialog;id=7".
  if (!f.eventPackage[0] || !SIPIsRequestRole(record) ||
      (method != kSIPMethodSUBSCRIBE && method != kSIPMethodNOTIFY)) {
    return 0;
  }
  std::string value = f.eventPackage.str();
  if (f.eventID[0]) value += std::string(";id=") + f.eventID;
  return SIPAppendHeader(buffer, record, "Event", value);
}

int SIPWriteSubscriptionState(std::string* buffer, const SIPTransaction* record) {
  const SIPMessageFields& f = record->fields;
  if (!f.subscriptionState[0] || !SIPIsRequestRole(record) ||
      SIPGetTransactionMethod(record) != kSIPMethodNOTIFY) {
    return 0;
  }
  // The state comes first and the parameters follow it: state "active" with expires "60" gives
  // "Subscription-State: active;expires=60".
  std::string value = f.subscriptionState.str();
  if (f.subscriptionExpires[0]) value += std::string(";expires=") + f.subscriptionExpires;
  if (f.subscriptionReason[0]) value += std::string(";reason=") + f.subscriptionReason;
  if (f.subscriptionRetryAfter[0]) value += std::string(";retry-after=") + f.subscriptionRetryAfter;
  return SIPAppendHeader(buffer, record, "Subscription-State", value);
}

int SIPWriteExpires(std::string* buffer, const SIPTransaction* record) {
  if (SIPGetTransactionMethod(record) == kSIPMethodREGISTER) {
    // While the registration is open the profile's interval is sent, for example "Expires: 300".
    // Once an end code is set, the ";expires=0" that SIPWriteContact adds takes its place.
    if (!SIPIsTransactionOpen(record)) return 0;
    return SIPAppendHeader(buffer, record, "Expires",
                           std::to_string(ProfileOf(record)->registerExpiration)) == 1;
  }
  // The method is not tested here: SIPAppendHeader lets Expires through for REGISTER and SUBSCRIBE
  // and returns 0 for other methods.
  if (!record->fields.expires[0]) return 0;
  return SIPAppendHeader(buffer, record, "Expires", record->fields.expires.str()) == 1;
}

// The URI of a Refer-To or Referred-By, always in angle brackets: its own
// parameters (";transport=tcp") and headers (the Replaces of an attended
// transfer) would otherwise be read as the header's parameters.
static std::string BracketedURI(const SIPURI& uri) { return "<" + SIPFormatURI(&uri, 0) + ">"; }

int SIPWriteReferTo(std::string* buffer, const SIPTransaction* record) {
  // The refer block is dereferenced before any test, so it must be there for records of every
  // method, as SIPWriteHeaders calls this for each message.
  const SIPReferHeaders& f = *record->fields.refer;
  if (!f.referTo.host[0] || !SIPIsRequestRole(record) ||
      SIPGetTransactionMethod(record) != kSIPMethodREFER) {
    return 0;
  }
  std::string value = BracketedURI(f.referTo);
  // These parameters belong to the header, so they go after the closing bracket; those of the URI
  // stay inside.
  if (f.referToParams[0]) value += std::string(";") + f.referToParams;
  return SIPAppendHeader(buffer, record, "Refer-To", value);
}

int SIPWriteReferredBy(std::string* buffer, const SIPTransaction* record) {
  const SIPReferHeaders& f = *record->fields.refer;
  SIPMethodCode method = SIPGetTransactionMethod(record);
  // INVITE is allowed besides REFER because the call that a REFER sets off can carry the name of
  // the party that asked for it.
  if (!f.referredBy.host[0] || !SIPIsRequestRole(record) ||
      (method != kSIPMethodREFER && method != kSIPMethodINVITE)) {
    return 0;
  }
  std::string value = BracketedURI(f.referredBy);
  if (f.referredByCid[0]) value += std::string(";cid=") + f.referredByCid;
  if (f.referredByParams[0]) value += std::string(";") + f.referredByParams;
  return SIPAppendHeader(buffer, record, "Referred-By", value);
}

int SIPWriteReplaces(std::string* buffer, const SIPTransaction* record) {
  const SIPReplaces& r = *record->fields.replaces;
  if (!r.callID[0] || !SIPIsRequestRole(record) ||
      SIPGetTransactionMethod(record) != kSIPMethodINVITE) {
    return 0;
  }
  // The Call-ID and the two tags together name the dialog to be replaced. Call-ID "abc" with tags
  // "1" and "2" gives "Replaces: abc;to-tag=1;from-tag=2"; early-only is a flag without a value.
  std::string value = r.callID.str();
  if (r.toTag[0]) value += std::string(";to-tag=") + r.toTag;
  if (r.fromTag[0]) value += std::string(";from-tag=") + r.fromTag;
  if (r.earlyOnly) value += ";early-only";
  if (r.otherParams[0]) value += std::string(";") + r.otherParams;
  return SIPAppendHeader(buffer, record, "Replaces", value);
}

int SIPWriteAllow(std::string* buffer, const SIPTransaction* record) {
  SIPMethodCode method = SIPGetTransactionMethod(record);
  // The role is not tested, so an OPTIONS request and the answer to one both carry these three
  // headers.
  if (method == kSIPMethodOPTIONS) {
    SIPAppendHeader(buffer, record, "Allow", kAllowList);
    SIPAppendHeader(buffer, record, "Accept", "application/sdp");
    SIPAppendHeader(buffer, record, "Accept-Language", "en");
    return 1;
  }
  // The role is compared directly, so an INVITE inside a dialog (a re-INVITE) does not repeat the
  // list. A 405 has to say which methods are allowed.
  if ((record->role == kSIPRoleRequest && method == kSIPMethodINVITE) ||
      (record->role == kSIPRoleResponse && record->fields.statusCode == 405)) {
    return SIPAppendHeader(buffer, record, "Allow", kAllowList);
  }
  return 0;
}

// Returns 1 when SIPAppendHeader accepted at least one header, 0 when none, and -1 when one was
// refused; headers appended before the refused one stay in the buffer.
int SIPWriteCustomHeaders(std::string* buffer, const SIPTransaction* record) {
  KeyedList* list = const_cast<KeyedList*>(SIPIsRequestRole(record) ? &record->customRequestHeaders
                                                                    : &record->customResponseHeaders);
  int written = 0;
  // The list's section is held for the whole walk, as the name and value pointers belong to its
  // nodes. The loop leaves with break, not return, so that LeaveSection is reached.
  list->EnterSection();
  for (LLITEM* node = list->Head(); node; node = node->next) {
    const char* name = static_cast<const char*>(node->key);
    const char* value = static_cast<const char*>(node->data);
    if (!name || !value || !*value) continue;
    int result = SIPAppendHeader(buffer, record, name, value);
    if (result < 0) {
      written = -1;
      break;
    }
    if (result == 1) written = 1;
  }
  list->LeaveSection();
  return written;
}

void SIPWriteBody(const char* body, std::string* buffer, const char* contentType,
                  const SIPTransaction* record) {
  // The length must be counted after the tabs are gone: the body "a\tb" is sent as "ab" with
  // Content-Length 2. Counting the original would make the receiver wait for a byte that never
  // comes.
  std::string sent = SIPBodyWithoutTabs(body);
  // Without a body there is no Content-Type, but Content-Length is still written, as 0.
  if (body && *body) {
    if (contentType && *contentType) SIPAppendHeader(buffer, record, "Content-Type", contentType);
  }
  SIPAppendHeader(buffer, record, "Content-Length", std::to_string(sent.size()));
  *buffer += "\r\n\r\n";
  *buffer += sent;
}

std::string SIPWriteHeaders(const std::string& startLine, const std::string& via,
                            const std::string& routes, const std::string& from,
                            const std::string& to, const std::string& contact,
                            const std::string& callID, const std::string& authorization,
                            const char* contentType, const char* body,
                            const SIPTransaction* record, bool* invalid) {
  bool bad = false;
  std::string text;
  // Only a negative result marks the message as bad. A header dropped by a rule (0) is normal,
  // such as the User-Agent of a response.
  auto add = [&](const char* name, const std::string& value) {
    if (SIPAppendHeader(&text, record, name, value) < 0) bad = true;
  };
  // Start line and the ready groups of lines carry no header name; a line
  // end inside the start line would forge a header.
  if (startLine.find_first_of("\r\n") != std::string::npos) bad = true;
  // This must come first: the buffer is still empty, so no line end is put before the start line.
  add("", startLine);
  add("", via);
  add("", routes);
  add("From", from);
  add("To", to);
  add("Contact", contact);
  add("Call-ID", callID);
  add("CSeq", std::to_string(record->fields.cseqNumber) + " " + record->fields.cseqMethod);
  if (SIPIsRequestRole(record)) {
    add("Max-Forwards", std::to_string(SIPGetProfile(const_cast<SIPTransaction*>(record))->maxForwards));
  }
  if (SIPWriteEvent(&text, record) < 0) bad = true;
  if (SIPWriteSubscriptionState(&text, record) < 0) bad = true;
  if (SIPWriteExpires(&text, record) < 0) bad = true;
  if (SIPWriteReferTo(&text, record) < 0) bad = true;
  if (SIPWriteReferredBy(&text, record) < 0) bad = true;
  if (SIPWriteReplaces(&text, record) < 0) bad = true;
  if (SIPIsRequestRole(record)) add("", authorization);
  add("User-Agent", record->fields.userAgent);
  SIPWriteAllow(&text, record);
  if (SIPWriteCustomHeaders(&text, record) < 0) bad = true;
  // SIPWriteBody does not report a refused Content-Type, so its value is tested here, even when
  // there is no body to go with it.
  if (contentType && strpbrk(contentType, "\r\n")) bad = true;
  // This must stay last, because it writes the empty line that ends the headers; anything added
  // later would become part of the body.
  SIPWriteBody(body, &text, contentType, record);
  // The text is returned even when a value was refused, with the refused named headers missing, so
  // a caller has to look at invalid before using it.
  if (invalid) *invalid = bad;
  return text;
}
