/*
 * Checks digest answers at two levels: the hash functions against fixed worked values, and whole
 * authorization lines against a response computed again in the test. The earlier tests feed a
 * challenge through ParseInto into the record's own challenge field and read the answer back from
 * a built REGISTER. The later ones hand response text to SIPTakeChallenges and read the lines
 * SIPWriteCredentials gives for the same record. A challenge has to be taken before lines are
 * written, and each further write for the same nonce raises nc, so the order and number of writes
 * matter in the expected values. The log test also uses the process-wide log and a file in the
 * temp folder.
 */
#include "sip/sip_digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/md5.h"
#include "runtime/process_log.h"
#include "sip/sip_builders.h"
#include "sip/sip_challenge.h"
#include "sip/sip_test_util.h"

namespace {

// The challenge rows of ChallengesAreAnsweredPerAlgorithm spell out this same value, and the
// expected responses there are computed with this constant. Change one and the other has to
// follow, or every answered row fails.
constexpr char kNonce[] = "dcd98b7102dd2f0e8b11d0f600bfb0c093";

// One set of digest inputs and the results they must give. An empty qop selects the older response
// form, in which neither nc nor cnonce is hashed, so those rows leave both empty. The nonce is not
// a column, since all rows use kNonce.
struct DigestVector {
  const char* name;
  const char* user;
  const char* realm;
  const char* password;
  const char* algorithm;
  const char* qop;
  const char* nc;
  const char* cnonce;
  const char* method;
  const char* uri;
  const char* body;
  const char* ha1;  // null: not checked
  const char* response;
};

TEST(SIPDigestTest, WorkedExamples) {
  const DigestVector vectors[] = {
      // RFC 2617, section 3.5.
      {"qop auth", "Mufasa", "testrealm@host.com", "Circle Of Life", "MD5", "auth", "00000001",
       "0a4f113b", "GET", "/dir/index.html", "", "939e7578ed9e3c518a452acee763bce9",
       "6629fae49393a05397450978507c4ef1"},
      {"no qop", "Mufasa", "testrealm@host.com", "Circle Of Life", "MD5", "", "", "", "GET",
       "/dir/index.html", "", nullptr, "670fd8c2df070c60b045671b8b24ff02"},
      // MD5-sess: the session key hashes the hexadecimal HA1 (as servers compute it).
      {"MD5-sess over the hexadecimal HA1", "Mufasa", "testrealm@host.com", "Circle Of Life",
       "md5-SESS", "auth", "00000001", "0a4f113b", "GET", "/dir/index.html", "",
       "5edb191b66dce1584c16cb7e7346fcee", "8e3825c57e897f5a0dec6c2d4e5059d0"},
      {"auth-int hashes the body", "Mufasa", "testrealm@host.com", "Circle Of Life", "MD5",
       "auth-int", "00000001", "0a4f113b", "INVITE", "sip:bob@biloxi.com", "v=0\r\n", nullptr,
       "45db95e93ecd6b465210c289844d11df"},
      // The REGISTER of the RFC 3261 examples (bob, biloxi.com, zanzibar).
      {"SIP REGISTER without qop", "bob", "biloxi.com", "zanzibar", "MD5", "", "", "", "REGISTER",
       "sip:biloxi.com", "", nullptr, "4441045a8075db3ead543693997e2a0e"},
      {"SIP REGISTER with qop", "bob", "biloxi.com", "zanzibar", "MD5", "auth", "00000002",
       "0a4f113b", "REGISTER", "sip:biloxi.com", "", nullptr, "bef6c26ce562c084baeb1c500569a239"},
  };
  // The HA1 computed here goes straight into the response, so a row that leaves ha1 null still
  // checks it indirectly: a wrong HA1 would give a wrong response.
  for (const DigestVector& v : vectors) {
    SCOPED_TRACE(v.name);
    char ha1[33], response[33], entity[33];
    SIPDigestHA1(v.user, kNonce, v.algorithm, v.realm, v.password, v.cnonce, ha1);
    if (v.ha1) {
      EXPECT_STREQ(v.ha1, ha1);
    }
    // The body hash is computed for every row but enters the response only under auth-int. In that
    // row the body is the 5 bytes "v=0" and CR LF; in the other rows it is the MD5 of nothing and
    // has no effect.
    MD5BufferToHex(strlen(v.body), v.body, entity);
    SIPDigestResponse(kNonce, v.nc, ha1, v.cnonce, v.qop, v.method, v.uri, entity, response);
    EXPECT_STREQ(v.response, response);
  }
}

// A transaction made from an empty holder already has its top Via branch, Call-ID and From tag, so
// the first checks run without calling a generator. The branch length of 39 is the 7 characters of
// "z9hG4bK" plus 32 hex digits.
TEST(SIPDigestTest, Identifiers) {
  SIPTransactionHolder record = SIPNewTransaction(SIPTransactionHolder());
  std::string branch = record->fields.vias[0].branch.c_str();
  EXPECT_EQ(39u, branch.size());
  EXPECT_EQ(0u, branch.find("z9hG4bK"));
  std::string callID = record->fields.callID.str();
  EXPECT_EQ(32u, callID.size());
  EXPECT_EQ(std::string::npos, callID.find_first_not_of("0123456789abcdefABCDEF"));
  char a[17], b[17];
  ASSERT_TRUE(SIPNewToken(a));
  ASSERT_TRUE(SIPNewToken(b));
  EXPECT_EQ(16u, strlen(a));
  EXPECT_EQ(std::string::npos, std::string(a).find_first_not_of("0123456789abcdef"));
  // Two tokens drawn one after the other must differ. With 16 hex digits, or 64 bits, a chance
  // match of random values is negligible, so equal tokens mean a repeating source.
  EXPECT_STRNE(a, b);
  EXPECT_EQ(16u, strlen(record->fields.from.tag));
  ASSERT_TRUE(SIPNewBranch(record.Get()));
  // The variable branch is a std::string copy made before SIPNewBranch overwrote the field, so
  // this compares the old value with the new one.
  EXPECT_NE(branch, record->fields.vias[0].branch);
}

// Value of a parameter of an authorization line ("name=value" or quoted).
std::string AuthParam(const std::string& line, const char* name) {
  std::string key = std::string(name) + "=";
  size_t at = 0;
  for (;;) {
    at = line.find(key, at);
    if (at == std::string::npos) return "";
    // Accepts the key only after a comma or a space, so that it is a whole parameter name.
    // Searching for "nonce=" also hits the tail of "cnonce=", where the character before is 'c',
    // and that hit is passed over. A key at position 0 is not accepted either; the values searched
    // here begin with "Digest ".
    if (at > 0 && (line[at - 1] == ',' || line[at - 1] == ' ')) break;
    // Moves past the rejected hit; without this step the next find would return the same position
    // and the loop would not end.
    at += key.size();
  }
  size_t start = at + key.size();
  // A quoted value runs to the next quote, so commas inside it stay part of the value. An unquoted
  // one, such as nc, runs to the next comma or the end of the line.
  if (line[start] == '"') {
    size_t end = line.find('"', start + 1);
    return line.substr(start + 1, end - start - 1);
  }
  size_t end = line.find(',', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// One challenge and the header its answer must appear in. When answered is false, the built
// request must carry no such header at all.
struct ChallengeCase {
  const char* name;
  int code;                 // 401 or 407
  const char* challenge;    // header value
  const char* headerName;   // what the answering side sets
  bool answered;
};

TEST(SIPDigestTest, ChallengesAreAnsweredPerAlgorithm) {
  const ChallengeCase cases[] = {
      {"401 MD5 qop auth", 401,
       "Digest realm=\"biloxi.com\", qop=\"auth,auth-int\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
       "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", algorithm=MD5",
       "Authorization", true},
      {"407 MD5 qop auth", 407,
       "Digest realm=\"biloxi.com\", qop=\"auth\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\"",
       "Proxy-Authorization", true},
      {"401 MD5 without qop or algorithm", 401,
       "Digest realm=\"biloxi.com\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\"", "Authorization",
       true},
      {"407 MD5 without qop", 407,
       "Digest realm=biloxi.com,nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\",algorithm=\"MD5\"",
       "Proxy-Authorization", true},
      {"401 MD5-sess", 401,
       "Digest realm=\"biloxi.com\", qop=\"auth\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
       "algorithm=MD5-sess",
       "Authorization", true},
      {"407 MD5-sess", 407,
       "Digest realm=\"biloxi.com\", qop=auth, nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
       "algorithm=MD5-sess",
       "Proxy-Authorization", true},
      {"401 unknown algorithm", 401,
       "Digest realm=\"biloxi.com\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", algorithm=SHA-512-256",
       "Authorization", false},
      {"407 unknown algorithm", 407,
       "Digest realm=\"biloxi.com\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", algorithm=AKAv1-MD5",
       "Proxy-Authorization", false},
  };
  for (const ChallengeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SIPTransactionHolder account = MakeAccount();
    account->kind = kSIPKindRegisterClient;
    ASSERT_TRUE(SIPPrepareRequestBuffer("REGISTER", nullptr, nullptr, account).IsSet());
    std::string first = account->outgoingMessage.Text();
    // Before any challenge has arrived the REGISTER must go out without credentials. This build
    // also supplies the request text that WithMandatoryHeaders gets together with the response
    // below.
    EXPECT_TRUE(HeaderLines(first, "Authorization").empty());

    std::string wire = "SIP/2.0 " + std::to_string(c.code) + " " + SIPGetReasonPhrase(c.code) +
                       "\r\nVia: SIP/2.0/UDP 10.0.0.5:5060;branch=z9hG4bKx\r\n" +
                       (c.code == 401 ? "WWW-Authenticate: " : "Proxy-Authenticate: ") +
                       c.challenge + "\r\nCSeq: 1 REGISTER\r\nContent-Length: 0\r\n\r\n";
    ASSERT_TRUE(ParseInto(WithMandatoryHeaders(wire, first), account).IsSet());
    const SIPChallenge& ch = *account->fields.challenge;
    EXPECT_STREQ("Digest", ch.scheme);
    EXPECT_STREQ("biloxi.com", ch.realm);
    EXPECT_STREQ("bob", ch.userName);
    // An answer line is written only for a challenge that has a header name, so the test fills it
    // in before the next build, in place of the answering side.
    strcpy(account->fields.challenge.Mut().headerName, c.headerName);

    std::string nonces[2];
    std::string ncs[2];
    // Two builds against one challenge show that the nonce is used again with nc raised from
    // 00000001 to 00000002 and a new cnonce each time. One round could not tell a counter from a
    // constant.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(SIPPrepareRequestBuffer("REGISTER", nullptr, nullptr, account).IsSet());
      std::string sent = account->outgoingMessage.Text();
      EXPECT_EQ(std::string::npos, sent.find("zanzibar")) << "the password never goes out";
      std::vector<std::string> lines = HeaderLines(sent, c.headerName);
      // An unsupported algorithm leaves the request without an answer line. The loop ends here
      // with ncs still empty, which also skips the comparison of rounds below.
      if (!c.answered) {
        EXPECT_TRUE(lines.empty());
        break;
      }
      ASSERT_EQ(1u, lines.size()) << sent;
      const std::string& line = lines[0];
      EXPECT_EQ(0u, line.find("Digest username=\"bob\",realm=\"biloxi.com\",nonce=\""));
      EXPECT_EQ("sip:biloxi.com", AuthParam(line, "uri"));
      std::string qop = AuthParam(line, "qop");
      std::string algorithm = AuthParam(line, "algorithm");
      // The answer names an algorithm even when the challenge did not, as in the row without qop
      // or algorithm. The HA1 below is computed with the name read from the line.
      EXPECT_FALSE(algorithm.empty());
      char ha1[33], response[33], entity[33];
      MD5BufferToHex(0, "", entity);
      // The nonce, user, realm and password come from the test, and only the algorithm, cnonce, nc
      // and qop from the line. An answer hashed over another nonce or realm would therefore not
      // match.
      SIPDigestHA1("bob", kNonce, algorithm.c_str(), "biloxi.com", "zanzibar",
                   AuthParam(line, "cnonce").c_str(), ha1);
      SIPDigestResponse(kNonce, AuthParam(line, "nc").c_str(), ha1, AuthParam(line, "cnonce").c_str(),
                        qop.c_str(), "REGISTER", "sip:biloxi.com", entity, response);
      EXPECT_EQ(std::string(response), AuthParam(line, "response"));
      if (qop.empty()) {
        EXPECT_EQ(std::string::npos, line.find("cnonce"));
        EXPECT_EQ(std::string::npos, line.find("nc="));
        if (c.code == 401) {
          // Without qop nothing random enters the hash, so the response is a constant. It is the
          // value of the "SIP REGISTER without qop" row in WorkedExamples, which has the same
          // user, realm, nonce, method and URI.
          EXPECT_EQ("4441045a8075db3ead543693997e2a0e", AuthParam(line, "response"));
        }
      } else {
        EXPECT_EQ("auth", qop);
        // Despite its name, the nonces array holds the cnonce of each round; the server's nonce
        // stays the same in both.
        nonces[round] = AuthParam(line, "cnonce");
        ncs[round] = AuthParam(line, "nc");
      }
    }
    // Rows without qop send neither nc nor cnonce, so their entries stay empty and there is
    // nothing to compare between rounds.
    if (c.answered && !ncs[0].empty()) {
      EXPECT_EQ("00000001", ncs[0]);
      EXPECT_EQ("00000002", ncs[1]);
      EXPECT_NE(nonces[0], nonces[1]);
    }
  }
}

// Fills the challenge by hand, without a parse, to look at the digest URI alone. The quoted
// "bob@host" must come out as sip:bob@host: the quotes are dropped and the scheme is put in front.
// That text is hashed, so both sides have to agree on it.
TEST(SIPDigestTest, RequestURIWithoutSchemeGetsOne) {
  SIPTransactionHolder account = MakeAccount();
  SIPChallenge* ch = &account->fields.challenge.Mut();
  ch->realm.Assign("r");
  ch->nonce.Assign("n");
  ch->algorithm.Assign("MD5");
  ASSERT_EQ(1, SIPPrepareDigest(account.Get(), "\"bob@host\"", "INVITE", nullptr));
  EXPECT_STREQ("sip:bob@host", ch->digestURI);
  // An empty realm means that the record holds no challenge, so the same call now prepares nothing
  // and returns 0, although nonce and algorithm are still set.
  ch->realm.Clear();
  EXPECT_EQ(0, SIPPrepareDigest(account.Get(), "sip:x", "INVITE", nullptr));
}

// The password and the computed response never reach the log, also when a
// build fails and the message text is logged.
TEST(SIPDigestTest, CredentialsNeverReachTheLog) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof(folder), folder);
  // GetTempPathA returns a path that ends in a backslash, so the file name is appended directly.
  std::string path = std::string(folder) + "vyncc_sip_digest_test.log";
  ProcessLog* log = GetProcessLog();
  // The process has one log, and it may already be open for another user. The test then skips
  // itself before it changes anything, since the lines would go to a file it does not read.
  bool opened = LogOpen(log, path.c_str(), TRUE) != 0;
  if (!opened) GTEST_SKIP() << "the process log is already open elsewhere";

  SIPTransactionHolder account = MakeAccount("alice", "atlanta.com", "s3cr3t-Pa55");
  account->kind = kSIPKindRegisterClient;
  std::string wire =
      "SIP/2.0 401 Unauthorized\r\nVia: SIP/2.0/UDP h;branch=z9hG4bKx\r\n"
      "WWW-Authenticate: Digest realm=\"atlanta.com\", qop=\"auth\", nonce=\"abc\"\r\n\r\n";
  ASSERT_TRUE(ParseInto(WithMandatoryHeaders(wire), account).IsSet());
  strcpy(account->fields.challenge.Mut().headerName, "Authorization");
  ASSERT_TRUE(SIPPrepareRequestBuffer("REGISTER", nullptr, nullptr, account).IsSet());
  // Copied now because the second build may compute a new response into the same field. The log is
  // later searched for both this copy and whatever the field then holds.
  std::string response = account->fields.challenge->response;
  // An empty string is found at position 0 of any text, so the search for the response below only
  // means something when a full one of 32 digits was prepared.
  ASSERT_EQ(32u, response.size());
  // A header value with a line end makes the build fail; the text is logged.
  SIPSetCustomHeader(account.Get(), false, "X-Bad", "a\r\nInjected: yes");
  EXPECT_FALSE(SIPPrepareRequestBuffer("REGISTER", nullptr, nullptr, account).IsSet());
  // The log is closed before its file is read, so that the text searched below is complete.
  LogClose(log);

  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  std::string text = content.str();
  // Shows that the failing build really wrote to this log. Without it, an empty file would pass
  // all the checks for absent text that follow.
  EXPECT_NE(std::string::npos, text.find("SIPPrepareRequestBuffer: [FAILED]"));
  EXPECT_EQ(std::string::npos, text.find("s3cr3t-Pa55"));
  EXPECT_EQ(std::string::npos, text.find(account->fields.challenge->response));
  EXPECT_EQ(std::string::npos, text.find(response));
  DeleteFileA(path.c_str());
}

}  // namespace

namespace {

// A 401 or 407 as it arrives, with the challenge lines given.
std::string ChallengeResponse(int status, const std::string& lines) {
  // The given lines are set directly before Content-Length, so each must bring its own CR LF; an
  // empty string gives a response without any challenge. Every status other than 401 gets the
  // reason phrase of 407.
  return "SIP/2.0 " + std::to_string(status) +
         (status == 401 ? " Unauthorized" : " Proxy Authentication Required") +
         "\r\nVia: SIP/2.0/UDP 192.0.2.1:5060;branch=z9hG4bK1\r\n"
         "From: <sip:bob@biloxi.com>;tag=1\r\nTo: <sip:bob@biloxi.com>;tag=2\r\n"
         "Call-ID: c1\r\nCSeq: 1 INVITE\r\n" +
         lines + "Content-Length: 0\r\n\r\n";
}

// The value of a parameter of an answer line (quotes removed).
std::string ParamOf(const std::string& line, const std::string& name) {
  size_t at = line.find(name + "=");
  // Same rule for whole names as in AuthParam, except that a name at the very start of the line
  // counts too. A missing parameter and an empty one both give "", which the callers use to
  // recognise an answer without qop.
  while (at != std::string::npos && at > 0 && line[at - 1] != ',' && line[at - 1] != ' ') {
    at = line.find(name + "=", at + 1);
  }
  if (at == std::string::npos) return std::string();
  std::string rest = line.substr(at + name.size() + 1);
  // For a rest of "abc", with its quotes, the closing quote is at index 4, so 4 - 1 = 3 characters
  // are taken from index 1. Without a closing quote the whole remainder is returned.
  if (!rest.empty() && rest[0] == '"') return rest.substr(1, rest.find('"', 1) - 1);
  return rest.substr(0, rest.find(','));
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The answer lines are joined by CR LF with no final line end. getline splits at the LF and
    // leaves the CR, which is dropped here; the last line is returned although nothing ends it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The response of an answer line computed again from its own fields with
// bob's password.
std::string ExpectedResponse(const std::string& line, const char* method, const char* body) {
  // Proves only that a line agrees with itself: realm, nonce, qop and URI are taken from the line,
  // so a caller has to check them against the challenge separately. Parameters the line lacks go
  // in as "", which selects the form without qop.
  char ha1[33], entity[33], response[33];
  SIPDigestHA1("bob", ParamOf(line, "nonce").c_str(), ParamOf(line, "algorithm").c_str(),
               ParamOf(line, "realm").c_str(), "zanzibar", ParamOf(line, "cnonce").c_str(), ha1);
  MD5BufferToHex(strlen(body), body, entity);
  SIPDigestResponse(ParamOf(line, "nonce").c_str(), ParamOf(line, "nc").c_str(), ha1,
                    ParamOf(line, "cnonce").c_str(), ParamOf(line, "qop").c_str(), method,
                    ParamOf(line, "uri").c_str(), entity, response);
  return response;
}

}  // namespace

// Challenges as providers send them, one response each: whether the request
// is sent again, and the answer lines it then carries.
TEST(SIPDigestTest, ChallengesOfAResponseAnsweredByTheRequest) {
  // The size of answers is also the line count SIPWriteCredentials must return. An entry that ends
  // in a blank, such as "Proxy-Authorization atlanta.com MD5 ", expects an answer without qop. In
  // the row with both kinds of challenge, the Authorization line is expected first although the
  // proxy challenge came first in the response.
  struct Case {
    const char* name;
    int status;
    const char* lines;
    int taken;
    // "header realm algorithm qop" of each answer line, in order.
    std::vector<std::string> answers;
  } cases[] = {
      {"qop options: the first is taken", 401,
       "WWW-Authenticate: Digest realm=\"biloxi.com\", nonce=\"n1\", qop=\"auth,auth-int\"\r\n", 1,
       {"Authorization biloxi.com MD5 auth"}},
      {"qop auth-int hashes the body", 401,
       "WWW-Authenticate: Digest realm=\"biloxi.com\", nonce=\"n5\", qop=auth-int\r\n", 1,
       {"Authorization biloxi.com MD5 auth-int"}},
      {"proxy challenge without qop", 407,
       "Proxy-Authenticate: Digest realm=\"atlanta.com\", nonce=\"n2\", algorithm=MD5\r\n", 1,
       {"Proxy-Authorization atlanta.com MD5 "}},
      {"MD5-sess", 401,
       "WWW-Authenticate: Digest realm=\"biloxi.com\", nonce=\"n3\", algorithm=MD5-sess, "
       "qop=\"auth\"\r\n",
       1, {"Authorization biloxi.com MD5-sess auth"}},
      {"proxy and server challenges in one response", 407,
       "Proxy-Authenticate: Digest realm=\"atlanta.com\", nonce=\"p1\", qop=\"auth\"\r\n"
       "WWW-Authenticate: Digest realm=\"biloxi.com\", nonce=\"w1\"\r\n",
       1, {"Authorization biloxi.com MD5 ", "Proxy-Authorization atlanta.com MD5 auth"}},
      {"two proxies, one with an algorithm not answered", 407,
       "Proxy-Authenticate: Digest realm=\"a.example\", nonce=\"p1\", algorithm=SHA-256\r\n"
       "Proxy-Authenticate: Digest realm=\"b.example\", nonce=\"p2\", algorithm=MD5\r\n",
       1, {"Proxy-Authorization b.example MD5 "}},
      {"only an algorithm not answered", 401,
       "WWW-Authenticate: Digest realm=\"biloxi.com\", nonce=\"n4\", algorithm=SHA-256\r\n", 0, {}},
      {"another scheme", 401, "WWW-Authenticate: Basic realm=\"biloxi.com\"\r\n", 0, {}},
      {"no nonce", 401, "WWW-Authenticate: Digest realm=\"biloxi.com\"\r\n", 0, {}},
      {"no challenge at all", 407, "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new account and request for each row keep the credentials taken in one row out of the
    // answers of the next.
    SIPTransactionHolder account = MakeAccount();
    SIPTransactionHolder request = SIPNewTransaction(account);
    ASSERT_EQ(c.taken, SIPTakeChallenges(request.Get(), ChallengeResponse(c.status, c.lines).c_str(),
                                         c.status));
    std::string out;
    int lines = SIPWriteCredentials(&out, request.Get(), "sip:alice@atlanta.com", "INVITE", "v=0\r\n");
    // These size checks are ASSERTs because the loop below indexes c.answers by the position of
    // the written line; a surplus line would read past its end.
    ASSERT_EQ(static_cast<int>(c.answers.size()), lines) << out;
    std::vector<std::string> written = LinesOf(out);
    ASSERT_EQ(c.answers.size(), written.size()) << out;
    for (size_t i = 0; i < written.size(); ++i) {
      const std::string& line = written[i];
      std::string header = line.substr(0, line.find(':'));
      EXPECT_EQ(c.answers[i], header + " " + ParamOf(line, "realm") + " " +
                                  ParamOf(line, "algorithm") + " " + ParamOf(line, "qop"))
          << line;
      EXPECT_EQ("bob", ParamOf(line, "username"));
      EXPECT_EQ("sip:alice@atlanta.com", ParamOf(line, "uri"));
      // The body passed here must be the one given to SIPWriteCredentials above, since the
      // auth-int row hashes it; the other rows give the same response for any body.
      EXPECT_EQ(ExpectedResponse(line, "INVITE", "v=0\r\n"), ParamOf(line, "response")) << line;
      bool qop = !ParamOf(line, "qop").empty();
      // Each nonce is used here for the first time, so nc is 00000001 wherever qop is present. The
      // cnonce then has the 16 digits of a SIPNewToken token; without qop neither parameter is
      // written.
      EXPECT_EQ(qop ? "00000001" : "", ParamOf(line, "nc"));
      EXPECT_EQ(qop ? 16u : 0u, ParamOf(line, "cnonce").size());
      EXPECT_EQ(std::string::npos, line.find("zanzibar"));
    }
  }
}

// Challenge values far longer than usual (a nonce of 500 characters, an
// opaque of 1,500, a realm of 300) are answered whole: the answer line
// carries each as it came and the response is the one the whole values give.
TEST(SIPDigestTest, LongChallengeValuesAreAnsweredWhole) {
  std::string nonce;
  while (nonce.size() < 500) nonce += "0123456789abcdef";
  // The loop adds 16 characters at a time and stops at 512, the first multiple of 16 that is not
  // below 500; this cuts the nonce to exactly 500.
  nonce.resize(500);
  const std::string opaque(1500, 'o'), realm = std::string(300, 'r') + ".example";
  for (const char* qop : {"", ", qop=\"auth\""}) {
    SCOPED_TRACE(qop);
    SIPTransactionHolder account = MakeAccount();
    SIPTransactionHolder request = SIPNewTransaction(account);
    const std::string lines = "WWW-Authenticate: Digest realm=\"" + realm + "\", nonce=\"" + nonce +
                              "\", opaque=\"" + opaque + "\", algorithm=MD5" + qop + "\r\n";
    ASSERT_EQ(1, SIPTakeChallenges(request.Get(), ChallengeResponse(401, lines).c_str(), 401));
    std::string out;
    ASSERT_EQ(1, SIPWriteCredentials(&out, request.Get(), "sip:alice@atlanta.com", "INVITE", ""));
    std::vector<std::string> written = LinesOf(out);
    ASSERT_EQ(1u, written.size()) << out;
    const std::string& line = written[0];
    EXPECT_EQ(nonce, ParamOf(line, "nonce"));
    EXPECT_EQ(opaque, ParamOf(line, "opaque"));
    EXPECT_EQ(realm, ParamOf(line, "realm"));
    char ha1[33], response[33];
    // Computed from the test's own nonce and realm, not through ExpectedResponse. If a value were
    // cut short both in the line and in the hash, the line would still agree with itself, and only
    // the full values show the difference.
    SIPDigestHA1("bob", nonce.c_str(), "MD5", realm.c_str(), "zanzibar", ParamOf(line, "cnonce").c_str(), ha1);
    // The entity digest can be empty here, because neither qop auth nor a missing qop hashes the
    // body.
    SIPDigestResponse(nonce.c_str(), ParamOf(line, "nc").c_str(), ha1, ParamOf(line, "cnonce").c_str(),
                      ParamOf(line, "qop").c_str(), "INVITE", "sip:alice@atlanta.com", "", response);
    EXPECT_EQ(response, ParamOf(line, "response")) << line;
  }
}

// One request challenged again and again: a fresh nonce marked stale is
// answered, the same realm refused otherwise, and the answers in a row are
// bounded; later requests carry the answer with nc counting.
TEST(SIPDigestTest, RepeatedChallengesAndCountingNonces) {
  const std::string first =
      ChallengeResponse(401, "WWW-Authenticate: Digest realm=\"biloxi.com\", nonce=\"n1\", qop=auth\r\n");
  const std::string refused = first;
  // Gives each round its own nonce, s0, s1 and so on, so that a line still answering the previous
  // challenge is noticed by its nonce.
  auto stale = [](int n) {
    return ChallengeResponse(401, "WWW-Authenticate: Digest realm=\"biloxi.com\", nonce=\"s" +
                                      std::to_string(n) + "\", qop=auth, stale=TRUE\r\n");
  };
  SIPTransactionHolder account = MakeAccount();
  SIPTransactionHolder request = SIPNewTransaction(account);
  ASSERT_EQ(1, SIPTakeChallenges(request.Get(), first.c_str(), 401));
  std::string a, b;
  // Two writes for the same record and nonce stand for two requests: nc goes from 1 to 2 and the
  // cnonce changes, so the second response has to be computed anew.
  SIPWriteCredentials(&a, request.Get(), "sip:biloxi.com", "REGISTER", "");
  SIPWriteCredentials(&b, request.Get(), "sip:biloxi.com", "REGISTER", "");
  EXPECT_EQ("00000001", ParamOf(a, "nc"));
  EXPECT_EQ("00000002", ParamOf(b, "nc"));
  EXPECT_NE(ParamOf(a, "cnonce"), ParamOf(b, "cnonce"));
  EXPECT_EQ(ExpectedResponse(b, "REGISTER", ""), ParamOf(b, "response"));

  // The same realm again without stale: the credentials are refused.
  EXPECT_EQ(0, SIPTakeChallenges(request.Get(), refused.c_str(), 401));

  // Stale nonces are answered with the new nonce, nc from 1 again, until
  // the bound of answers in a row.
  SIPTransactionHolder again = SIPNewTransaction(account);
  int answered = 0;
  // Allows two rounds more than the bound, so the break has to end the loop. With a bound of 3,
  // rounds 0 to 2 are answered and round 3 is refused; if nothing were refused, answered would
  // reach 5 and the check below would fail.
  for (int i = 0; i < kSIPMaxChallengeAnswers + 2; ++i) {
    if (!SIPTakeChallenges(again.Get(), stale(i).c_str(), 401)) break;
    ++answered;
    std::string line;
    SIPWriteCredentials(&line, again.Get(), "sip:biloxi.com", "REGISTER", "");
    EXPECT_EQ("s" + std::to_string(i), ParamOf(line, "nonce"));
    // nc counts the uses of one nonce, so each replacement nonce starts again at 00000001 and does
    // not go on from the round before.
    EXPECT_EQ("00000001", ParamOf(line, "nc"));
  }
  EXPECT_EQ(kSIPMaxChallengeAnswers, answered);

  // Credentials kept from an earlier request: a new transaction challenged
  // for the same realm takes the new nonce (its answers start from 0).
  again->authenticationAttempts = 0;
  // This challenge has no stale mark and names a realm that was already answered, yet it must be
  // taken: with the count at 0 it is neither over the bound nor a refusal of credentials this
  // request has carried.
  EXPECT_EQ(1, SIPTakeChallenges(again.Get(), first.c_str(), 401));
}

// The request sent again: same text but a new branch in the top Via, the
// new CSeq and the answer lines in place of any earlier ones.
TEST(SIPDigestTest, RequestRewrittenForTheResend) {
  // Holds what the rewrite must tell apart: two Via lines of which only the top one gets the new
  // branch, listener placeholders and an rport that must survive, and an old Proxy-Authorization
  // line that has to go.
  const std::string invite =
      "INVITE sip:alice@atlanta.com SIP/2.0\r\n"
      "Via: SIP/2.0/UDP %listener_ip%:%listener_port%;branch=z9hG4bKold;rport\r\n"
      "Via: SIP/2.0/UDP 192.0.2.9;branch=z9hG4bKkeep\r\n"
      "From: <sip:bob@biloxi.com>;tag=f\r\nTo: <sip:alice@atlanta.com>\r\nCall-ID: c\r\n"
      "CSeq: 1 INVITE\r\n"
      "Proxy-Authorization: Digest username=\"bob\",realm=\"x\",nonce=\"old\"\r\n"
      "Content-Type: application/sdp\r\nContent-Length: 5\r\n\r\nv=0\r\n";
  // The answer lines are passed as SIPWriteCredentials gives them, joined by CR LF with no final
  // line end. They are expected right after the CSeq line, each properly ended, while the body and
  // its Content-Length of 5 stay as they were.
  std::string out = SIPRewriteRequestForResend(invite, "z9hG4bKnew", 2,
                                               "Authorization: Digest a\r\nProxy-Authorization: Digest b");
  EXPECT_EQ(
      "INVITE sip:alice@atlanta.com SIP/2.0\r\n"
      "Via: SIP/2.0/UDP %listener_ip%:%listener_port%;branch=z9hG4bKnew;rport\r\n"
      "Via: SIP/2.0/UDP 192.0.2.9;branch=z9hG4bKkeep\r\n"
      "From: <sip:bob@biloxi.com>;tag=f\r\nTo: <sip:alice@atlanta.com>\r\nCall-ID: c\r\n"
      "CSeq: 2 INVITE\r\nAuthorization: Digest a\r\nProxy-Authorization: Digest b\r\n"
      "Content-Type: application/sdp\r\nContent-Length: 5\r\n\r\nv=0\r\n",
      out);
  // Text that cannot be rewritten gives an empty string instead of a partly changed message: here
  // a response, and below a request with no Via and no blank line after its headers.
  EXPECT_EQ("", SIPRewriteRequestForResend("SIP/2.0 200 OK\r\n\r\n", "z9hG4bKx", 2, ""));
  EXPECT_EQ("", SIPRewriteRequestForResend("INVITE sip:a@b SIP/2.0\r\nCSeq: 1 INVITE\r\n", "b", 2, ""));
}
