/*
 * Answers digest challenges in SIP: it picks usable ones out of a 401 or 407, keeps them with the
 * account's user and password, and writes the matching authorization lines into later requests.
 * SIPTakeChallenges fills the credentials attached to a record; SIPWriteCredentials then computes
 * a response for each entry and formats it, or falls back to the record's single challenge when
 * none were collected. Preparing must precede writing, because the writer only formats fields that
 * the preparation stored. The entries are changed on each use, so both work under the credentials'
 * lock. GUID-based branches, Call-IDs and tokens are made here too.
 */
#include "sip/sip_digest.h"

#include <cstdio>
#include <cstring>

#include "runtime/md5.h"
#include "runtime/process_log.h"
#include "runtime/text.h"
#include "sip/sip_header_parsers.h"
#include "sip/sip_message.h"
#include "sip/sip_text.h"

namespace {

void HexOfText(const std::string& text, char* out) {
  MD5BufferToHex(text.size(), text.data(), out);
}

// MD5 hex of a fresh GUID's text form.
bool GuidDigest(char* hex) {
  char guid[37];
  // On failure hex stays unwritten, so callers must test the result before using it.
  if (!CreateGuidString(guid)) return false;
  MD5BufferToHex(strlen(guid), guid, hex);
  return true;
}

}  // namespace

// A null or empty name counts as MD5, the default when a challenge names no algorithm.
// SIPTakeChallenges skips challenges that fail here, and SIPPrepareChallengeDigest checks again
// before hashing.
bool SIPDigestAlgorithmSupported(const char* algorithm) {
  std::string a = algorithm ? algorithm : "";
  return a.empty() || SIPEqualsNoCase(a, "MD5") || SIPEqualsNoCase(a, "MD5-sess");
}

// Hashes user:realm:password. For MD5-sess that result is hashed again with nonce and cnonce, so
// the cnonce must be final before the call. Null arguments count as empty text.
void SIPDigestHA1(const char* user, const char* nonce, const char* algorithm, const char* realm,
                  const char* password, const char* cnonce, char* out) {
  MD5Context context;
  MD5Init(&context);
  std::string first = std::string(user ? user : "") + ":" + (realm ? realm : "") + ":";
  MD5Update(&context, first.data(), first.size());
  // The password goes straight into the hash instead of being joined to the text before it, whose
  // buffer is not wiped.
  if (password) MD5Update(&context, password, strlen(password));
  uint8_t digest[16];
  MD5Final(digest, &context);
  SecureZeroMemory(&context, sizeof(context));
  if (algorithm && SIPEqualsNoCase(algorithm, "MD5-sess")) {
    // The session key hashes the hexadecimal HA1 of user, realm and password.
    char hex[kMD5HexSize];
    MD5DigestToHex(digest, hex);
    MD5Init(&context);
    MD5Update(&context, hex, 32);
    SecureZeroMemory(hex, sizeof(hex));
    std::string rest = std::string(":") + (nonce ? nonce : "") + ":" + (cnonce ? cnonce : "");
    MD5Update(&context, rest.data(), rest.size());
    MD5Final(digest, &context);
  }
  MD5DigestToHex(digest, out);
  SecureZeroMemory(digest, sizeof(digest));
}

// Without a qop the hashed text is ha1:nonce:ha2; with one it is ha1:nonce:nc:cnonce:qop:ha2. The
// entity digest enters ha2 only for auth-int. Unlike the other texts, ha1 must not be null.
void SIPDigestResponse(const char* nonce, const char* nc, const char* ha1, const char* cnonce,
                       const char* qop, const char* method, const char* digestURI,
                       const char* entityDigest, char* out) {
  std::string a2 = std::string(method ? method : "") + ":" + (digestURI ? digestURI : "");
  if (qop && SIPEqualsNoCase(qop, "auth-int")) {
    a2 += ":";
    a2 += entityDigest ? entityDigest : "";
  }
  char ha2[kMD5HexSize];
  HexOfText(a2, ha2);
  std::string all = std::string(ha1) + ":" + (nonce ? nonce : "") + ":";
  if (qop && *qop) all += std::string(nc ? nc : "") + ":" + (cnonce ? cnonce : "") + ":" + qop + ":";
  all += ha2;
  HexOfText(all, out);
}

int SIPPrepareChallengeDigest(SIPChallenge* c, const char* requestURI, const char* method,
                              const char* body) {
  if (!c->realm[0]) return 0;
  if (!SIPDigestAlgorithmSupported(c->algorithm)) {
    // An emptied response makes SIPWriteChallengeAuthorization write nothing, so an answer
    // computed earlier is not sent again.
    c->response[0] = 0;
    return 0;
  }
  // The stored URI is both hashed and written to the header, so the two agree. A bare
  // "example.com" becomes "sip:example.com".
  std::string uri = SIPUnquoted(requestURI ? requestURI : "");
  if (uri.find("sip:") == std::string::npos && uri.find("sips:") == std::string::npos) {
    uri.insert(0, "sip:");
  }
  SIPCopyField(c->digestURI, uri);
  // These values are settled before the hashes below, which cover them. The count stays in the
  // challenge, so the next request with the same nonce continues from it.
  if (c->qop[0]) {
    char token[17];
    if (SIPNewToken(token)) SIPCopyField(c->cnonce, token);
    unsigned previous = c->nc[0] ? static_cast<unsigned>(strtoul(c->nc, nullptr, 10)) : 0;
    snprintf(c->nc, sizeof(c->nc), "%08u", (previous + 1) % 100000000u);
  }
  char ha1[kMD5HexSize];
  SIPDigestHA1(c->userName, c->nonce, c->algorithm, c->realm, c->password, c->cnonce, ha1);
  char entity[kMD5HexSize];
  MD5BufferToHex(body ? strlen(body) : 0, body ? body : "", entity);
  SIPDigestResponse(c->nonce, c->nc, ha1, c->cnonce, c->qop, method, c->digestURI, entity,
                    c->response);
  SecureZeroMemory(ha1, sizeof(ha1));
  return 1;
}

int SIPPrepareDigest(SIPTransaction* record, const char* requestURI, const char* method,
                     const char* body) {
  return SIPPrepareChallengeDigest(&record->fields.challenge.Mut(), requestURI, method, body);
}

// Returns 0 and leaves out untouched when there is no header name or no computed response. The
// line carries no line end; the optional parameters appear only when the challenge had them.
int SIPWriteChallengeAuthorization(std::string* out, const SIPChallenge* c) {
  if (!c->headerName[0] || !c->response[0]) return 0;
  std::string line = std::string(c->headerName) + ": " + c->scheme + " username=\"" + c->userName +
                     "\",realm=\"" + c->realm + "\",nonce=\"" + c->nonce + "\",response=\"" +
                     c->response + "\",uri=\"" + c->digestURI + "\"";
  if (c->opaque[0]) line += std::string(",opaque=\"") + c->opaque + "\"";
  if (c->algorithm[0]) line += std::string(",algorithm=") + c->algorithm;
  if (c->qop[0]) {
    line += std::string(",qop=") + c->qop + ",cnonce=\"" + c->cnonce + "\",nc=" + c->nc;
  }
  *out = line;
  return 1;
}

int SIPWriteAuthorization(std::string* out, const SIPTransaction* record) {
  return SIPWriteChallengeAuthorization(out, &*record->fields.challenge);
}

SIPCredentials::~SIPCredentials() {
  for (SIPChallenge& c : entries) SIPWipeChallenge(&c);
}

// Created on first use; later calls return the same object, so all holders share its entries and
// lock.
std::shared_ptr<SIPCredentials> SIPCredentialsOf(SIPTransaction* record) {
  if (!record->credentials) record->credentials = std::make_shared<SIPCredentials>();
  return record->credentials;
}

// Works in two passes: usable challenges are first collected without the lock, then merged into
// the credentials under it. Returns 1 when the request may be sent again with credentials, 0 for
// another status, too many answers, no usable challenge or refused credentials.
int SIPTakeChallenges(SIPTransaction* record, const char* response, int status) {
  unsigned id = static_cast<unsigned>(record->instanceNumber);
  if ((status != 401 && status != 407) || !response) return 0;
  if (record->authenticationAttempts >= kSIPMaxChallengeAnswers) {
    LogPrintf("SIPAnswerChallenge: [REFUSED] SIP: %08X, %d answers in a row", id,
              record->authenticationAttempts);
    return 0;
  }
  // Only the header part is searched.
  std::string head = response;
  size_t end = head.find("\r\n\r\n");
  // Keeps the line end of the last header line, so that line stays complete.
  if (end != std::string::npos) head.resize(end + 2);
  SIPProfile* profile = SIPGetProfile(record);
  struct Kind {
    const char* challenge;
    const char* answer;
  } const kinds[] = {{"WWW-Authenticate", "Authorization"},
                     {"Proxy-Authenticate", "Proxy-Authorization"}};
  std::vector<SIPChallenge> taken;
  for (const Kind& kind : kinds) {
    std::string values[8];
    int n = SIPFindHeaderValues(head.c_str(), kind.challenge, values, 8);
    for (int i = 0; i < n; ++i) {
      SIPChallenge c;
      SIPParseChallengeInto(values[i], &c, profile->authenticationUser,
                            profile->authenticationPassword.Text());
      SIPCopyField(c.headerName, kind.answer);
      bool usable = SIPEqualsNoCase(c.scheme, "Digest") && c.realm[0] && c.nonce[0] &&
                    SIPDigestAlgorithmSupported(c.algorithm);
      if (usable) {
        taken.push_back(c);
      } else {
        LogPrintf("SIPAnswerChallenge: SIP: %08X, %s of scheme \"%s\", algorithm \"%s\" not answered",
                  id, kind.challenge, c.scheme.c_str(), c.algorithm.c_str());
      }
      SIPWipeChallenge(&c);
    }
  }
  int result = 1;
  if (taken.empty()) {
    LogPrintf("SIPAnswerChallenge: [REFUSED] SIP: %08X, no digest challenge to answer in %d", id,
              status);
    result = 0;
  }
  std::shared_ptr<SIPCredentials> credentials = SIPCredentialsOf(record);
  {
    SectionLock lock(credentials->lock);
    for (const SIPChallenge& c : taken) {
      if (!result) break;
      SIPChallenge* known = nullptr;
      for (SIPChallenge& e : credentials->entries) {
        // Header name and realm together identify an entry, so a proxy and a server using the same
        // realm keep separate credentials.
        if (strcmp(e.headerName, c.headerName) == 0 && strcmp(e.realm, c.realm) == 0) known = &e;
      }
      // Credentials this request carried for the realm, challenged again:
      // refused, unless only the nonce had grown old.
      if (known && record->authenticationAttempts > 0 && !SIPEqualsNoCase(c.stale, "true")) {
        LogPrintf("SIPAnswerChallenge: [REFUSED] SIP: %08X, credentials for realm \"%s\" refused",
                  id, c.realm.c_str());
        result = 0;
        break;
      }
      if (known) {
        SIPWipeChallenge(known);
        *known = c;
      } else {
        credentials->entries.push_back(c);
      }
    }
  }
  for (SIPChallenge& c : taken) SIPWipeChallenge(&c);
  if (!result) return 0;
  // Counted only once the challenges are accepted. From then on, a repeated challenge for a known
  // realm means refusal unless it is marked stale.
  ++record->authenticationAttempts;
  LogPrintf("SIPAnswerChallenge: SIP: %08X, %d, attempt %d", id, status,
            record->authenticationAttempts);
  return 1;
}

// Returns the number of header lines written. Two entries give two lines with one line break
// between them and none at the end, which is left to the caller.
int SIPWriteCredentials(std::string* out, SIPTransaction* record, const char* requestURI,
                        const char* method, const char* body) {
  out->clear();
  std::shared_ptr<SIPCredentials> credentials = record->credentials;
  if (!credentials || credentials->entries.empty()) {
    SIPPrepareDigest(record, requestURI, method, body);
    return SIPWriteAuthorization(out, record);
  }
  int lines = 0;
  // Held through the loop because preparing an entry changes its cnonce, count and response in
  // place.
  SectionLock lock(credentials->lock);
  for (SIPChallenge& c : credentials->entries) {
    std::string line;
    if (!SIPPrepareChallengeDigest(&c, requestURI, method, body) ||
        !SIPWriteChallengeAuthorization(&line, &c)) {
      continue;
    }
    if (lines++) *out += "\r\n";
    *out += line;
  }
  return lines;
}

bool SIPNewBranch(SIPTransaction* record) {
  char hex[kMD5HexSize];
  if (!GuidDigest(hex)) return false;
  // The prefix is the RFC 3261 mark of a branch that is unique by itself; 32 hex digits follow it.
  SIPCopyField(record->fields.vias.Slot(0).branch, std::string("z9hG4bK") + hex);
  return true;
}

bool SIPNewCallID(SIPTransaction* record) {
  char guid[37];
  if (!CreateGuidString(guid)) return false;
  std::string id;
  for (const char* p = guid; *p; ++p) {
    // Dropping the four hyphens of a 36-character GUID leaves 32 digits.
    if (*p != '-') id += *p;
  }
  SIPCopyField(record->fields.callID, id);
  return true;
}

// Writes the first 16 digits of the hash and a terminator, so out needs 17 bytes. It is unchanged
// on failure.
bool SIPNewToken(char* out) {
  char hex[kMD5HexSize];
  if (!GuidDigest(hex)) return false;
  memcpy(out, hex, 16);
  out[16] = 0;
  return true;
}
