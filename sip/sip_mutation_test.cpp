// Mutation runs of the SIP readers: received messages (start line, header
// normalisation, header parsers, body cut at Content-Length), the challenges
// of a 401 or 407 with the answers written for them, SDP texts and STUN
// answers.
// Seeds in testdata/mutation/; scripts/mutation-bench.sh runs a target long.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/mutation_runner.h"
#include "sip/sip_digest.h"
#include "sip/sip_message.h"
#include "sip/sip_sdp.h"
#include "sip/sip_session.h"
#include "sip/sip_stun.h"
#include "testing/test_paths.h"

namespace {

const std::string kMutationData = vyncc_testing::TestSourceDir() + "/sip/testdata/mutation";

// The room a received message gets beyond its text: the normalised form
// (compact names written out) may be longer than what arrived.
constexpr size_t kNormaliseRoom = 1024;

// What RFC 3261 requires of every message before a user agent acts on it:
// Call-ID, CSeq (number and method), at least one Via, From and To with an
// address; a request's CSeq names its own method.
bool HasMandatoryParts(const SIPTransaction& record) {
  const SIPMessageFields& f = record.fields;
  if (!f.callID[0] || !f.cseqMethod[0] || !f.vias[0].filled) return false;
  if (!f.from.uri.host[0] || !f.to.uri.host[0]) return false;
  if (SIPIsRequestRole(&record) && strcmp(f.method, f.cseqMethod) != 0) return false;
  return true;
}

mutation::Verdict ReadSipMessage(const uint8_t* data, size_t size) {
  // The text as the transport hands it over: terminated, with room to
  // normalise; the last byte of the room is the last before the guard page.
  static mutation::GuardedInput room;
  std::string text(reinterpret_cast<const char*>(data), size);
  text.append(kNormaliseRoom + 1, '\0');
  char* buffer = reinterpret_cast<char*>(room.Place(text));
  if (!buffer) return mutation::Verdict::kRefused;
  SIPParseError error = kSIPParseOK;
  SIPTransactionHolder holder = SIPCreateParsed(buffer, text.size(), nullptr, SIPTransactionHolder(), &error);
  if (!holder.IsSet()) return mutation::Verdict::kRefused;
  return HasMandatoryParts(*holder.Get()) ? mutation::Verdict::kAccepted : mutation::Verdict::kForbidden;
}

mutation::Verdict ReadChallenges(const uint8_t* data, size_t size) {
  static mutation::GuardedInput room;
  std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  text.push_back('\0');
  const char* placed = reinterpret_cast<const char*>(room.Place(text));
  SIPTransactionHolder record = SIPNewTransaction(SIPTransactionHolder());
  record->profile.SetUser("alice");
  record->profile.SetAuthenticationPassword("secret");
  if (!SIPTakeChallenges(record.Get(), placed, 407)) return mutation::Verdict::kRefused;
  std::string lines;
  int count = SIPWriteCredentials(&lines, record.Get(), "sip:carol@127.0.0.1", "INVITE", "");
  // One well-formed answer line per challenge taken, none carrying the
  // password, nothing that would start another header.
  size_t breaks = 0;
  for (size_t at = lines.find("\r\n"); at != std::string::npos; at = lines.find("\r\n", at + 2)) ++breaks;
  bool lineBreaksOnlyBetween = lines.find_first_of("\r\n") == std::string::npos ? count <= 1
                                                                                  : breaks + 1 == static_cast<size_t>(count);
  size_t loose = 0;
  for (char c : lines) loose += c == '\r' || c == '\n';
  if (count < 1 || !lineBreaksOnlyBetween || loose != 2 * breaks ||
      lines.find("secret") != std::string::npos) {
    return mutation::Verdict::kForbidden;
  }
  return mutation::Verdict::kAccepted;
}

mutation::Verdict ReadSdp(const uint8_t* data, size_t size) {
  // A text ends at its terminator: give the reader the bytes up to the
  // first NUL, terminated right before the guard page.
  static mutation::GuardedInput room;
  std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  text.push_back('\0');
  const char* placed = reinterpret_cast<const char*>(room.Place(text));
  static SDPRecord record;
  record = SDPRecord{};
  if (!SDPParseReceived(&record, placed)) return mutation::Verdict::kRefused;
  // An audio section the engine can send to: a port of 0 to 65535, a
  // connection address, at least one payload type.
  if (record.port < 0 || record.port > 65535 || !record.address[0] || !record.payloads[0]) {
    return mutation::Verdict::kForbidden;
  }
  return mutation::Verdict::kAccepted;
}

mutation::Verdict ReadStunAnswer(const uint8_t* data, size_t size) {
  static STUNMessage message;
  if (!STUNParseMessage(data, size, &message)) return mutation::Verdict::kRefused;
  // A taken answer is exactly as long as its header says, and its texts fit
  // their fields.
  if (message.length + 20u != size || message.username.length > 256 || message.password.length > 256 ||
      message.serverName.length > 256 || message.errorReason.length > 256 || message.unknownCount > 8) {
    return mutation::Verdict::kForbidden;
  }
  return mutation::Verdict::kAccepted;
}

const mutation::Reader kReaders[] = {{"sip-message", ReadSipMessage, 4000},
                                     {"sdp", ReadSdp, 4000},
                                     {"stun-answer", ReadStunAnswer, 5000},
                                     {"sip-challenge", ReadChallenges, 4000}};

mutation::Target TargetOf(size_t reader) { return mutation::MakeTarget(kMutationData, kReaders[reader]); }

}  // namespace

TEST(SIPMutation, SeedsAreAccepted) { EXPECT_EQ(mutation::SeedsNotAccepted(kMutationData, kReaders, 3), ""); }

TEST(SIPMutation, Messages) { EXPECT_TRUE(mutation::RunsClean(TargetOf(0))); }
TEST(SIPMutation, SessionDescriptions) { EXPECT_TRUE(mutation::RunsClean(TargetOf(1))); }
TEST(SIPMutation, StunAnswers) { EXPECT_TRUE(mutation::RunsClean(TargetOf(2))); }
TEST(SIPMutation, Challenges) { EXPECT_TRUE(mutation::RunsClean(TargetOf(3))); }

// Every input that once crashed a SIP reader is read again.
TEST(SIPMutation, SavedCrashesAreRefusedOrRead) { mutation::ReplaySavedInputs(kMutationData, kReaders); }
