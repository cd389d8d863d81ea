// Digest authorization (HTTP digest as SIP uses it: MD5 and MD5-sess, qop
// auth and auth-int) over the challenge held in a record, and the random
// identifiers of sessions and dialogs: Via branch, Call-ID and tokens (tags,
// cnonce).
//
// The password enters only the HA1 hash; it is never written into a message
// or a log line. Threads: runs on the builder's thread, no lock of its own.
#pragma once

#include <cstddef>

#include "sip/sip_session.h"

// True for the algorithms the digest answers: "MD5" and "MD5-sess" (any
// letter case).
bool SIPDigestAlgorithmSupported(const char* algorithm);

// Prepares cnonce, nc, digest URI and response of the record's challenge
// for a request with this Request-URI, method and body (auth-int hashes the
// body; null or "" for none). Does nothing and returns 0 when the record
// holds no challenge (empty realm) or when the challenge names an algorithm
// that is not supported (the response is then cleared, so no header is
// written). Returns 1 when a response was prepared.
int SIPPrepareDigest(SIPTransaction* record, const char* requestURI, const char* method,
                     const char* body);
// The whole authorization header line ("Authorization: Digest ...") when the
// challenge has a header name and a prepared response; 0 and out untouched
// otherwise.
int SIPWriteAuthorization(std::string* out, const SIPTransaction* record);

// HA1 as 32 lower-case hex digits into out (33 bytes).
void SIPDigestHA1(const char* user, const char* nonce, const char* algorithm, const char* realm,
                  const char* password, const char* cnonce, char* out);
// The response as 32 lower-case hex digits into out (33 bytes).
void SIPDigestResponse(const char* nonce, const char* nc, const char* ha1, const char* cnonce,
                       const char* qop, const char* method, const char* digestURI,
                       const char* entityDigest, char* out);

// "z9hG4bK" and 32 hex digits into the record's top Via branch.
bool SIPNewBranch(SIPTransaction* record);
// 32 hex digits into the record's Call-ID.
bool SIPNewCallID(SIPTransaction* record);
// 16 lower-case hex digits and a terminator into out (17 bytes).
bool SIPNewToken(char* out);
