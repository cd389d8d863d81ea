// Sending one e-mail over SMTP: the dialogue behind the VYNCC object's
// "VYNSendEMail" method. One blocking connection per mail, no state kept
// between calls; texts are ANSI texts of the system code page.
//
// The client greets with EHLO and this machine's name, switches to TLS when
// the server offers STARTTLS, authenticates (CRAM-MD5, PLAIN or LOGIN, as
// offered) when a user name is given, and stops when the server refuses the
// credentials. The message carries From, To, Date (RFC 5322), Subject and
// MIME headers; body lines that begin with a full stop are doubled.
// Addresses, the subject and the user name may not hold CR or LF.
//
// Any thread (the page's thread for the script method); blocks up to the
// time-out per reply.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <oaidl.h>

#include <string>

struct SmtpOptions {
  DWORD timeoutMs = 10000;
  // STARTTLS is used whenever offered; with requireTls a server that does
  // not offer it gets no mail.
  bool requireTls = false;
  // A server certificate from an authority this machine does not trust is
  // accepted only with this (a test server's own certificate).
  bool allowUnknownAuthority = false;
  // The EHLO name; empty: this machine's name.
  std::string heloName;
};

// 1 when the server accepted the message, 0 otherwise. The server text is a
// host, optionally followed by ":port" (25 without). The password buffer is
// the caller's to clear.
int SMTPSendMail(const char* server, const char* user, const char* password, const char* sender,
                 const char* recipient, const char* subject, const char* body,
                 const SmtpOptions& options = SmtpOptions());

// A connected TCP socket to "host[:port]" with send and receive time-outs,
// or INVALID_SOCKET.
SOCKET SMTPConnect(const char* server, DWORD timeoutMs = 10000);

// HMAC (RFC 2104) over MD5 with a 64-byte block; keys over 64 bytes are
// replaced by their digest.
void HMACMD5(size_t keyLength, const unsigned char* key, const unsigned char* data, size_t dataLength,
             unsigned char digest[16]);

// The CRAM-MD5 answer to a Base64 challenge: Base64 of "user hexdigest".
std::string SMTPCramMD5Response(const std::string& password, const std::string& challengeBase64,
                                const std::string& user);

// The AUTH PLAIN initial response: Base64 of "\0user\0password".
std::string SMTPPlainResponse(const std::string& user, const std::string& password);

// "Sat, 12 Dec 2026 17:30:05 -0300" for a local time and its bias (minutes
// west of UTC, as the system gives it).
std::string SMTPFormatDate(const SYSTEMTIME& local, LONG biasMinutes);

// The body as the DATA section sends it: lines split at LF (CR dropped),
// each ended by CR LF, a leading full stop doubled. No final ".".
std::string SMTPDotStuffBody(const std::string& body);

// The Subject header's value: the text itself when it is printable ASCII,
// else an RFC 2047 encoded word in the system code page.
std::string SMTPEncodeSubject(const std::string& subject);

// The VYNCC object's "VYNSendEMail" method (system area, member 35500):
// exactly seven arguments (server, user, password, sender, recipient,
// subject, body) as texts; answers VT_I4 0 when the mail was accepted, 2
// otherwise. The password's copy is cleared after use. The script area
// calls it for that member; DISP_E_BADPARAMCOUNT for another count.
HRESULT VYNSendEMail(DISPPARAMS* params, VARIANT* result);
