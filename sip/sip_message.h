// SIP messages: the normaliser, the start-line readers and SIPCreateParsed,
// which reads a message (received, or built by this user agent) into the
// parsed-message block of a session record.
//
// SIPNormalizeMessage rewrites a message in its caller's buffer so that every
// header value stands on a line of its own under its long name: line ends
// become CR LF, folded lines are joined, blanks are squeezed, compact names
// are written out, and list headers are split at their commas. The rebuilt
// text never goes past the buffer: a message that would not fit is refused.
//
// Threads: these functions take no lock; callers serialise work on a record.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/shared_pointer.h"
#include "sip/sip_header_parsers.h"

struct SIPTransaction;
using SIPTransactionHolder = LockedSharedPointer<SIPTransaction>;

enum SIPMethodCode : int32_t {
  kSIPMethodNone = 0,
  kSIPMethodREGISTER = 1,
  kSIPMethodINVITE = 2,
  kSIPMethodACK = 3,
  kSIPMethodBYE = 4,
  kSIPMethodCANCEL = 5,
  kSIPMethodNOTIFY = 6,
  kSIPMethodOPTIONS = 7,
  kSIPMethodINFO = 8,
  kSIPMethodSUBSCRIBE = 9,
  kSIPMethodREFER = 10,
  kSIPMethodPRACK = 11,
  kSIPMethodMESSAGE = 12,
};

// What the message held in a record is.
enum SIPMessageRole : int32_t {
  kSIPRoleRequest = 0,
  kSIPRoleResponse = 1,
  kSIPRoleDialogRequest = 2,
  kSIPRoleDialogResponse = 3,
};

// Headers present in a normalised message (1 when at least one line).
struct SIPHeaderSet {
  int32_t accept, acceptEncoding, acceptLanguage, alertInfo, authenticationInfo, callInfo, contact,
      contentEncoding, contentLanguage, errorInfo, inReplyTo, proxyRequire, recordRoute, require,
      route, supported, unsupported, via, warning, allow, from, to, expires, reason, maxExpires,
      event, subscriptionState, cseq, userAgent, callID, wwwAuthenticate, proxyAuthenticate,
      referTo, referredBy, replaces;
};

// The parsed-message block of a session record.
struct SIPMessageFields {
  SIPFieldText<64> method;  // a method token (the RFC sets no length)
  SIPURI requestURI;
  SIPFieldText<12> version;
  int32_t statusCode;
  SIPFieldText<260> reasonPhrase;  // first word of the status line's phrase
  SIPNameAddr to;
  SIPNameAddr from;
  SIPSpareBlock<SIPNameAddr> contact;  // the first Contact value, held once a message carried one
  SIPFieldText<kSIPCallIDSize> callID;
  int32_t cseqNumber;
  SIPFieldText<64> cseqMethod;
  SIPViaList vias;      // top Via first
  SIPRouteList routes;  // first hop first
  SIPSpareBlock<SIPChallenge> challenge;  // held once a message carried one
  SIPFieldText<9> expires;
  char userAgent[132];  // written into requests; not read from messages
  SIPFieldText<36> reasonProtocol;
  int32_t reasonCause;
  SIPFieldText<132> reasonText;
  SIPFieldText<129> eventPackage;
  SIPFieldText<129> eventID;
  SIPFieldText<129> subscriptionState;
  SIPFieldText<129> subscriptionReason;
  SIPFieldText<9> subscriptionRetryAfter;
  SIPFieldText<9> subscriptionExpires;
  SIPSpareBlock<SIPReferHeaders> refer;  // held once a message carried Refer-To or Referred-By
  SIPSpareBlock<SIPReplaces> replaces;
  SIPFieldText<129> contentType;
  SIPFieldText<19> contentLength;
};

// Why SIPCreateParsed refused a message (also left as the thread's last
// error, as the Windows code given with each).
enum SIPParseError : int32_t {
  kSIPParseOK = 0,
  kSIPParseNotSIP = 1,             // neither a request nor a status line
  kSIPParseHeaderWithoutColon = 2,
  kSIPParseTooLong = 3,            // the normalised text would not fit the buffer
  kSIPParseBodyTruncated = 4,      // fewer body bytes than Content-Length
  kSIPParseContentLength = 5,      // unreadable or conflicting Content-Length
  kSIPParseBadVia = 6,             // a received message with a malformed Via
  kSIPParseMissingHeader = 7,      // no From, To, Call-ID, CSeq or Via
  kSIPParseBadCSeq = 8,            // CSeq number above 2^31-1 or method not the request's
  kSIPParseUnclosedQuote = 9,      // a quoted string runs to the end of its line
  kSIPParseValueTooLong = 10,      // a value longer than its field (never kept cut)
  kSIPParseTooManyValues = 11,     // more Via (or route) values than the record holds
  kSIPParseNoAddress = 12,         // a From or To whose address has no host
  kSIPParseMalformed = 13,         // a Request-URI, address, parameter or Date against the grammar
};
// True when a received message refused with this error is a request that
// deserves a 400 answer (a message that is no SIP at all gets none).
bool SIPParseErrorIsBadRequest(SIPParseError error);
const char* SIPParseErrorText(SIPParseError error);

// Largest message text the user agent writes (characters, without the
// terminator): what one UDP datagram over IPv4 carries, so that an answer
// echoes a peer's values of any length its request could hold.
constexpr size_t kSIPMaxMessageLength = 65507;

// Reads a message into a record.
//
// text: the message in a writable buffer of textSize bytes; it is
// normalised in place (the rebuilt text must fit the buffer, else the
// message is refused with kSIPParseTooLong and the buffer keeps its input).
// body: the body the caller built (built messages), "" for none; null for a
// received message, whose body is then taken from the text after the empty
// line, cut at Content-Length (a body shorter than Content-Length, or two
// Content-Length headers that disagree, refuse the message).
// holder: the record to fill; an empty holder makes a new record
// (SIPNewTransaction). Returns a holder of the filled record, or an empty
// holder when the text is refused; error (optional) says why.
SIPTransactionHolder SIPCreateParsed(char* text, size_t textSize, const char* body,
                                     const SIPTransactionHolder& holder,
                                     SIPParseError* error = nullptr);

// A received message of length bytes (its body may hold any byte, NUL
// included) in a writable buffer of textSize bytes.
SIPTransactionHolder SIPCreateParsedReceived(char* text, size_t length, size_t textSize,
                                             const SIPTransactionHolder& holder,
                                             SIPParseError* error = nullptr);

// Rewrites the text in place (see above). False when a header line has no
// colon (kSIPParseHeaderWithoutColon) or the result would not fit
// (kSIPParseTooLong); the text is then unchanged.
bool SIPNormalizeMessage(char* text, size_t textSize, SIPHeaderSet* headers,
                         SIPParseError* error = nullptr);

SIPMethodCode SIPGetMethodCode(const char* text);
bool SIPIsRequestText(const char* text);
// True when the first line reads "method SP request-URI SP SIP/2.0" for any
// method token, known or not (an unknown one is answered 501 by the caller).
bool SIPIsRequestLine(const char* text);
// The status code of a "SIP/2.0 %d" status line (100 to 699), else -1.
int SIPGetStatusCode(const char* text);
bool SIPIsResponseText(const char* text);

// Finds the first line of the header (name matched ignoring case at the
// start of a line, blanks allowed before the colon) whose value is not
// empty; the value goes to out (trimmed). Returns the line's position or
// null.
const char* SIPFindHeader(const char* text, const char* name, std::string* out);
// Every non-empty value of the header, top line first (trimmed).
int SIPFindHeaderValues(const char* text, const char* name, std::string* values, int max);
// Content-Length (or "l") as a number; false (out 0) when absent or not a
// number.
bool SIPGetContentLength(const char* text, int* out);
const char* SIPGetReasonPhrase(int code);

int SIPCountRoutes(const SIPRouteList& routes);
int SIPCountVias(const SIPViaList& vias);
// Every Via value of the record's message: the slots and those after them.
int SIPCountAllVias(const SIPTransaction* record);
bool SIPIsRequestRole(const SIPTransaction* record);
bool SIPIsResponseRole(const SIPTransaction* record);
SIPMethodCode SIPGetTransactionMethod(const SIPTransaction* record);
SIPMethodCode SIPMethodOfKind(int32_t kind);
const char* SIPMethodName(SIPMethodCode method);
bool SIPHasSDPBody(const SIPTransaction* record);
bool SIPHasSipfragBody(const SIPTransaction* record);
bool SIPGetSipfragStatus(const SIPTransaction* record, int* code);
bool SIPTagsMatch(const char* a, const char* b);
// Occurrences of "Contact:" (case-sensitive).
int SIPCountContactHeaders(const char* text);
