// SIP URIs: the SIPURI record, parsing of name-addr and bare URIs, and
// writing a URI back as text for outgoing messages.
//
// All functions work on caller-owned records and buffers and may be called
// from any thread on distinct records. Every copy into a field is bounded by
// the field's width (longer values are cut).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sip/sip_text.h"

// A SIP URI with the display name of the name-addr that carried it.
struct SIPURI {
  SIPFieldText<129> displayName;  // enclosing quotes removed
  SIPFieldText<17> scheme;        // "sip", "sips"; empty when the text had none
  SIPFieldText<129> user;         // everything before the last at sign
  SIPFieldText<129> host;
  SIPFieldText<17> port;
  SIPFieldText<129> maddr;
  SIPFieldText<17> transport;
  SIPFieldText<129> userParam;
  SIPFieldText<516> method;
  int32_t ttl;            // 0 when absent
  int32_t lr;             // 1 when the lr parameter is present
  SIPFieldText<513> otherParams;  // other URI parameters joined by ";", blanks removed
  SIPFieldText<515> headers;      // text after "?"
};

inline void SIPEmptyValue(SIPURI& u) {
  SIPEmptyValues(u.displayName, u.scheme, u.user, u.host, u.port, u.maddr, u.transport, u.userParam, u.method,
                 u.ttl, u.lr, u.otherParams, u.headers);
}

// SIPFormatURI flags.
constexpr int kSIPURINoScheme = 0x01;
constexpr int kSIPURINoMethod = 0x02;
constexpr int kSIPURINoHeaders = 0x04;
constexpr int kSIPURIDefaultScheme = 0x08;  // an empty scheme is written "sip:"
constexpr int kSIPURIHostOnly = 0x20;       // user and host, nothing after

// Moves the name-addr part of a header value into out (at most 260
// characters) and leaves the header parameters (trimmed, one leading ";"
// removed) in value.
void SIPSplitNameAddr(std::string* out, std::string* value);
// Zeroes the target and parses a name-addr ("Name" <uri>) or a bare URI.
void SIPParseNameAddr(SIPURI* target, const char* text);
// Parses a URI without angle brackets into the URI fields of the target
// (the display name is left as it is).
void SIPParseURI(SIPURI* target, const char* text);
// The same on views into a message text (no copies of the text are made).
void SIPSplitNameAddrView(std::string_view text, std::string_view* nameAddr,
                          std::string_view* rest);
void SIPParseNameAddrView(SIPURI* target, std::string_view text);
void SIPParseURIView(SIPURI* target, std::string_view text);
// True when the name-addr (or bare URI) names a host, read as the parsers
// above read it, without filling a record.
bool SIPNameAddrHasHost(std::string_view text);
// Writes the URI as text (flags above).
std::string SIPFormatURI(const SIPURI* uri, int flags);
// Bounded form: writes at most size-1 characters and a terminator. Returns
// false (out holds the cut text) when the text did not fit.
bool SIPFormatURI(const SIPURI* uri, char* out, size_t size, int flags);
// The user part escaped for a URI; returned unchanged when its first "%" is
// followed by two hexadecimal digits (already escaped).
std::string SIPEscapeUser(const char* user);
// ";/?@&=+$," become %XX escapes, and ":" too unless keepColon.
std::string StrURIEscape(const char* text, bool keepColon);
// "host" or "host:port"; false when the host is empty.
bool SIPURIHostPort(const SIPURI* uri, std::string* out);
// Removes every "sip:" and "sips:", then keeps only what follows the first
// at sign outside double quotes.
std::string SIPStripToHost(const char* text);
bool SIPURIHasScheme(const SIPURI* uri);
bool SIPURIHostEmpty(const SIPURI* uri);
// Replaces ; / ? : & = + $ , @ and " in the host by blanks.
void SIPBlankHostSeparators(SIPURI* uri);
// The same, only when the URI has a scheme.
void SIPBlankURIHostSeparators(SIPURI* uri);
