// Syntax checks that a received message passes before the user agent acts
// on it: the pieces of RFC 3261's grammar that a strict element enforces
// and that the field readers themselves would read past (a Request-URI in
// angle brackets or with headers, an addr-spec with blanks or headers, a
// display name that is neither tokens nor a quoted string, empty
// parameters, a Date that is not in GMT). Internal to sip/; the views point
// into the normalised message text.
#pragma once

#include <string_view>

// The Request-URI of a request line: a scheme, no blanks, quotes or angle
// brackets, and for sip and sips no headers ("?" after the host). The form
// sipp sends in dialogs, a name-addr around such a URI, is taken as well.
bool SIPIsRequestURIWellFormed(std::string_view uri);
// One From, To, Contact, Route or Record-Route value: a name-addr (display
// name of tokens or one quoted string, an absolute URI without blanks in
// angle brackets) or an addr-spec without "?", ",", quotes or blanks,
// followed by well-formed header parameters. allowStar admits the "*" of a
// REGISTER's Contact.
bool SIPIsNameAddrWellFormed(std::string_view value, bool allowStar);
// Header parameters ";name[=value]..." (blanks around the separators
// allowed): none empty, every name a token.
bool SIPAreParamsWellFormed(std::string_view params);
// The parameters of one Via value (what follows its first ";").
bool SIPIsViaParamsWellFormed(std::string_view value);
// A Date value, which always ends in "GMT".
bool SIPIsDateWellFormed(std::string_view value);
