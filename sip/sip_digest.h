// Digest authorization (HTTP digest as SIP uses it: MD5 and MD5-sess, qop
// auth and auth-int) over the challenge held in a record, and the random
// identifiers of sessions and dialogs: Via branch, Call-ID and tokens (tags,
// cnonce).
//
// The password enters only the HA1 hash; it is never written into a message
// or a log line. Threads: runs on the builder's thread, no lock of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "runtime/locks.h"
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

// The same two steps on one challenge.
int SIPPrepareChallengeDigest(SIPChallenge* challenge, const char* requestURI, const char* method,
                              const char* body);
int SIPWriteChallengeAuthorization(std::string* out, const SIPChallenge* challenge);

// The answers a record gives to the challenges it met: one entry per header
// ("Authorization", "Proxy-Authorization") and realm, each with its nonce
// and its own counting nc. Every request built for a record that holds one
// carries an answer line for each entry, computed afresh for the request's
// method, Request-URI and body. The requests of one call share the call's
// (a BYE or re-INVITE answers what the INVITE met); an account's REGISTERs
// share the account's. Copies of passwords are wiped with the entries.
// Threads: any; the entries are read and changed under the lock.
struct SIPCredentials {
  CriticalSection lock;
  std::vector<SIPChallenge> entries;
  SIPCredentials() = default;
  ~SIPCredentials();
  SIPCredentials(const SIPCredentials&) = delete;
  SIPCredentials& operator=(const SIPCredentials&) = delete;
};

// How often in a row one request is sent again with credentials.
constexpr int kSIPMaxChallengeAnswers = 3;

// The record's credentials, made when it has none.
std::shared_ptr<SIPCredentials> SIPCredentialsOf(SIPTransaction* record);

// A 401 or 407 to the record's request (the response's text): every
// WWW-Authenticate and Proxy-Authenticate challenge in it is taken into the
// record's credentials (a new nonce for a realm replaces the old one). 1
// when the request is to be sent again with them; 0 when it is not: no
// digest challenge this side answers (another scheme or algorithm, no
// nonce), a realm whose credentials this request already carried answers
// again without stale=true (the credentials are refused), or the record has
// answered kSIPMaxChallengeAnswers challenges in a row. Logged either way,
// never with a secret.
int SIPTakeChallenges(SIPTransaction* record, const char* response, int status);

// The answer lines of a request (joined by CR LF, no final line end) into
// out: from the record's credentials when it has entries, else from the
// challenge held in the record's own fields. The number of lines.
int SIPWriteCredentials(std::string* out, SIPTransaction* record, const char* requestURI,
                        const char* method, const char* body);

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
template <size_t N>
bool SIPNewToken(SIPFieldText<N>& out) {
  char token[17];
  if (!SIPNewToken(token)) return false;
  out.Assign(token);
  return true;
}
