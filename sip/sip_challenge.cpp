/*
 * Answers a SIP authentication challenge by sending the challenged request again with credentials,
 * a new Via branch and a higher CSeq. SIPAnswerChallenge takes the challenges from the last
 * received text, computes the answers from the stored request's method, URI and body, and has
 * SIPRewriteRequestForResend splice them into that text. The result then goes out as a new
 * transaction pushed on the same record. Once that push is made, a failing step pops it before
 * returning 0.
 */
#include "sip/sip_challenge.h"

#include <cstring>
#include <string>
#include <vector>

#include "runtime/process_log.h"
#include "sip/sip_digest.h"
#include "sip/sip_message.h"
#include "sip/sip_send.h"
#include "sip/sip_text.h"
#include "sip/sip_transaction.h"

namespace {

// Whether the header line is the named header (long or compact name).
bool IsHeaderLine(const std::string& line, const char* name) {
  size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  return SIPEqualsNoCase(SIPTrimmed(line.substr(0, colon)), name);
}

// The start line's method and Request-URI.
bool ReadStartLine(const std::string& line, std::string* method, std::string* uri) {
  size_t a = line.find(' ');
  size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
  // Requiring the version as third token rejects a response: in "SIP/2.0 200 OK" the text after
  // the second space is "OK".
  if (b == std::string::npos || line.compare(b + 1, 7, "SIP/2.0") != 0) return false;
  *method = line.substr(0, a);
  *uri = line.substr(a + 1, b - a - 1);
  return !method->empty() && !uri->empty();
}

}  // namespace

// Returns an empty string if the blank line after the headers is absent or the start line is not a
// request; callers must test for that.
std::string SIPRewriteRequestForResend(const std::string& request, const char* branch, int cseq,
                                       const std::string& answers) {
  size_t headEnd = request.find("\r\n\r\n");
  if (headEnd == std::string::npos) return std::string();
  std::vector<std::string> lines;
  // headEnd is the CRLF closing the last header, so that line is still collected; at then becomes
  // headEnd + 2 and the loop ends.
  for (size_t at = 0; at <= headEnd;) {
    size_t end = request.find("\r\n", at);
    lines.push_back(request.substr(at, end - at));
    at = end + 2;
  }
  std::string method, uri;
  if (lines.empty() || !ReadStartLine(lines[0], &method, &uri)) return std::string();
  std::string out = lines[0];
  bool viaDone = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string line = lines[i];
    // Old credentials are dropped so the request carries just the new answers.
    if (IsHeaderLine(line, "Authorization") || IsHeaderLine(line, "Proxy-Authorization")) continue;
    if (!viaDone && (IsHeaderLine(line, "Via") || IsHeaderLine(line, "v"))) {
      viaDone = true;
      // The first value's branch only (a line may carry several values).
      size_t comma = line.find(',');
      size_t at = line.find(";branch=");
      if (at != std::string::npos && (comma == std::string::npos || at < comma)) {
        // ";branch=" is eight characters, so value is the first one after "="; in
        // ";branch=abc;rport" only "abc" is replaced.
        size_t value = at + 8;
        size_t end = line.find_first_of(";, \t", value);
        line.replace(value, (end == std::string::npos ? line.size() : end) - value, branch);
      }
    }
    if (IsHeaderLine(line, "CSeq")) {
      line = "CSeq: " + std::to_string(cseq) + " " + method;
      // The answers are header lines of their own, placed directly after CSeq.
      if (!answers.empty()) line += "\r\n" + answers;
    }
    out += "\r\n" + line;
  }
  // This tail starts with the CRLFCRLF, so it ends the last header, adds the blank line and keeps
  // the body byte for byte.
  out += request.substr(headEnd);
  return out;
}

int SIPAnswerChallenge(const SIPTransactionHolder& holder, int status,
                       SIPServerTransaction* dialog) {
  SIPTransaction* r = holder.Get();
  if (!r || r->requestText.IsEmpty()) return 0;
  if (!SIPTakeChallenges(r, r->lastReceivedText.Text(), status)) return 0;
  std::string text = r->requestText.Text();
  size_t headEnd = text.find("\r\n\r\n");
  std::string method, uri;
  if (headEnd == std::string::npos || !ReadStartLine(text.substr(0, text.find("\r\n")), &method, &uri)) {
    return 0;
  }
  std::string body = text.substr(headEnd + 4);
  std::string cseqValue;
  SIPFindHeader(text.substr(0, headEnd + 2).c_str(), "CSeq", &cseqValue);
  int cseq = SIPToInt(cseqValue.substr(0, cseqValue.find(' ')), 0) + 1;
  if (dialog) {
    // The dialog's counter never falls behind the request: with request CSeq 7, a counter of 5 is
    // raised to 7 and 8 is sent, while a counter of 12 gives 13.
    if (dialog->localCSeq < cseq - 1) dialog->localCSeq = cseq - 1;
    cseq = ++dialog->localCSeq;
  }
  std::string answers;
  SIPWriteCredentials(&answers, r, uri.c_str(), method.c_str(), body.c_str());
  // Must precede the rewrite, which reads the branch from the record's first Via.
  if (!SIPNewBranch(r)) return 0;
  std::string resend = SIPRewriteRequestForResend(text, r->fields.vias[0].branch, cseq, answers);
  if (resend.empty()) return 0;
  int kind = r->kind;
  // The challenged transaction has its final answer: a request other than
  // an INVITE (whose answer completed it already) completes here, and the
  // same request goes out again as a new transaction of the record.
  if (kind != kSIPKindInviteClient && SIPIsBeforeFinalResponse(holder) &&
      !SIPSetTransactionState(holder, kSIPStateCompleted)) {
    return 0;
  }
  SIPPushTransaction(holder, SIPTransactionHolder(), SIPTransactionHolder(), kind);
  if (!SIPSetTransactionState(holder, kSIPStateCalling)) {
    SIPPopTransaction(holder);
    return 0;
  }
  // The record holds what it sends (matching compares answers with it).
  std::vector<char> buffer(resend.size() + 16384, 0);
  memcpy(buffer.data(), resend.data(), resend.size());
  if (!SIPCreateParsed(buffer.data(), buffer.size(), body.c_str(), holder).IsSet()) {
    SIPPopTransaction(holder);
    return 0;
  }
  r->outgoingMessage.Assign(resend.c_str());
  LogPrintf("SIPAnswerChallenge: SIP: %08X, %s sent again with CSeq %d", static_cast<unsigned>(r->instanceNumber),
            method.c_str(), cseq);
  if (!SendSIPMessage(holder, 0)) {
    SIPPopTransaction(holder);
    return 0;
  }
  return 1;
}
