/*
 * Delivers one mail over one blocking connection. SMTPSendMail refuses line breaks, connects
 * through SMTPConnect and hands the socket to an SmtpSession, on which SendMail runs the dialogue
 * in a fixed order: greeting, EHLO, optional STARTTLS with a second EHLO, authentication,
 * envelope, data. The session buffers received bytes so that replies can be read line by line, in
 * the clear or over TLS. The formatting and digest functions keep no state and can be used on
 * their own. VYNSendEMail unpacks script arguments for SMTPSendMail and turns its answer into a
 * script result.
 */
#include "net/smtp_client.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "net/ipc_message.h"
#include "net/socket_layer.h"
#include "net/tls_client.h"
#include "runtime/md5.h"
#include "runtime/scoped_handle.h"
#include "runtime/variant_helpers.h"

namespace {

// A reply line longer than this is a broken server.
constexpr size_t kMaxReplyLine = 4096;
// Continuation lines of one reply (EHLO lists its extensions this way).
constexpr int kMaxReplyLines = 200;

// Null counts as having no line break, so an absent user, password or subject passes the check.
bool HasLineBreak(const char* text) { return text && std::strpbrk(text, "\r\n") != nullptr; }

// "<address>" for an address written with or without its angle brackets.
// An empty address stays empty: the server refuses the command.
std::string PathOf(const std::string& address) {
  if (address.empty()) return address;
  if (address.front() == '<' && address.back() == '>') return address;
  return "<" + address + ">";
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return text;
}

// The connection of one dialogue: plain, then TLS after STARTTLS.
class SmtpSession {
 public:
  explicit SmtpSession(SOCKET socket) : socket_(socket) {}

  bool Send(const std::string& text) {
    // tls_ alone decides the channel, here and in ReadLine, so sending and receiving change over
    // together.
    if (tls_) return tls_->Send(text.data(), text.size());
    return SendBuffer(socket_.get(), text.data(), int(text.size()), kRetryWouldBlock) == 0;
  }

  // Reads one reply (all its lines). *code is its three-digit code; the
  // text of every line after the code goes to *lines.
  bool ReadReply(int* code, std::vector<std::string>* lines = nullptr) {
    if (lines) lines->clear();
    for (int count = 0; count < kMaxReplyLines; count++) {
      std::string line;
      if (!ReadLine(&line) || line.size() < 3) return false;
      for (int i = 0; i < 3; i++) {
        if (line[i] < '0' || line[i] > '9') return false;
      }
      int lineCode = std::atoi(line.substr(0, 3).c_str());
      // The lines of one reply must share a code. "250-SIZE" followed by "250 AUTH PLAIN" gives
      // code 250 and the texts "SIZE" and "AUTH PLAIN"; a differing second code fails the whole
      // reply.
      if (count > 0 && lineCode != *code) return false;
      *code = lineCode;
      // A line without text still adds an empty entry, so the entries match the reply's lines by
      // position; ReadExtensions relies on that when it skips entry 0.
      if (lines) lines->push_back(line.size() > 4 ? line.substr(4) : std::string());
      // A space after the code, or nothing at all, marks the last line; a hyphen announces another
      // one.
      if (line.size() == 3 || line[3] == ' ') return true;
      if (line[3] != '-') return false;
    }
    return false;
  }

  // Sends a command and reads its reply; the reply's code, or 0 when the
  // connection failed.
  int Command(const std::string& text, std::vector<std::string>* lines = nullptr) {
    int code = 0;
    if (!Send(text) || !ReadReply(&code, lines)) return 0;
    return code;
  }

  // Bytes still in pending_ arrived in the clear, and ReadLine would later hand them out as if
  // they had come over TLS, so the switch is refused while there are any. A false return leaves
  // tls_ set, so the caller must give up the dialogue.
  bool StartTls(const std::string& host, const SmtpOptions& options) {
    if (!pending_.empty()) return false;  // the server spoke out of turn
    tls_ = std::make_unique<TlsClient>();
    TlsOptions tlsOptions;
    tlsOptions.allowUnknownAuthority = options.allowUnknownAuthority;
    return tls_->Handshake(socket_.get(), host, tlsOptions);
  }
  bool Secure() const { return tls_ && tls_->IsOpen(); }

  void Close() {
    // TLS is shut down first, while the socket it runs on is still open.
    if (tls_) tls_->Shutdown();
    shutdown(socket_.get(), SD_BOTH);
    socket_.reset();
  }

 private:
  // Takes the next line out of pending_ and receives only when no complete line waits there, so
  // several lines arriving together are kept for later calls. "250 OK\r\n" comes out as "250 OK".
  // A closed connection, a receive error or a time-out gives false.
  bool ReadLine(std::string* line) {
    for (;;) {
      size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        line->assign(pending_, 0, end);
        pending_.erase(0, end + 1);
        if (!line->empty() && line->back() == '\r') line->pop_back();
        return true;
      }
      // Reached only when the buffer holds no line feed, so a server that never ends its line
      // cannot make pending_ grow without limit.
      if (pending_.size() > kMaxReplyLine) return false;
      if (tls_) {
        if (!tls_->Receive(&pending_)) return false;
      } else {
        char buffer[1024];
        int received = recv(socket_.get(), buffer, sizeof(buffer), 0);
        if (received <= 0) return false;
        pending_.append(buffer, size_t(received));
      }
    }
  }

  ScopedSocket socket_;
  std::unique_ptr<TlsClient> tls_;
  std::string pending_;
};

struct Extensions {
  bool startTls = false;
  bool size = false;
  bool authPlain = false;
  bool authLogin = false;
  bool authCramMd5 = false;
  bool auth = false;
};

Extensions ReadExtensions(const std::vector<std::string>& lines) {
  Extensions extensions;
  for (size_t i = 1; i < lines.size(); i++) {  // the first line is the greeting
    // Upper case makes the keyword comparisons below independent of the server's spelling.
    std::string line = Upper(lines[i]);
    if (line == "STARTTLS") extensions.startTls = true;
    if (line == "SIZE" || line.compare(0, 5, "SIZE ") == 0) extensions.size = true;
    if (line.compare(0, 5, "AUTH ") == 0 || line.compare(0, 5, "AUTH=") == 0) {
      extensions.auth = true;
      // The added spaces let each mechanism match as a whole word: "AUTH PLAIN LOGIN" becomes "
      // PLAIN LOGIN ", where " PLAIN " is found, while a longer word that merely contains PLAIN is
      // not taken for it. The |= below merges the offers of several AUTH lines.
      std::string mechanisms = " " + line.substr(5) + " ";
      extensions.authPlain |= mechanisms.find(" PLAIN ") != std::string::npos;
      extensions.authLogin |= mechanisms.find(" LOGIN ") != std::string::npos;
      extensions.authCramMd5 |= mechanisms.find(" CRAM-MD5 ") != std::string::npos;
    }
  }
  return extensions;
}

// EHLO, or HELO for a server that does not know it. False when neither is
// accepted.
bool Greet(SmtpSession* session, const std::string& name, Extensions* extensions) {
  std::vector<std::string> lines;
  int code = session->Command("EHLO " + name + "\r\n", &lines);
  if (code / 100 == 2) {
    *extensions = ReadExtensions(lines);
    return true;
  }
  // Code 0 means the connection failed, so HELO could not get through either. After any other
  // refusal the extensions are reset, so that nothing from an earlier greeting survives.
  if (code == 0) return false;
  *extensions = Extensions();
  return session->Command("HELO " + name + "\r\n") / 100 == 2;
}

std::string ThisMachineName() {
  char name[256] = {};
  // The buffer starts zeroed and its last byte is withheld from the call, so the name ends in a
  // zero even when it was cut.
  if (gethostname(name, sizeof(name) - 1) != 0 || !name[0]) return "localhost";
  for (const char* p = name; *p; p++) {
    char c = *p;
    // The name becomes the argument of EHLO, so one character outside this set discards it whole:
    // "MY_PC" gives "localhost".
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return "localhost";
  }
  return name;
}

// The host name alone, as the TLS handshake gets it: " mail.example:587" gives "mail.example".
// Blanks are trimmed after the port is cut, so one before the colon goes too.
std::string HostOf(const std::string& server) {
  std::string host = server;
  size_t colon = host.find(':');
  if (colon != std::string::npos) host.resize(colon);
  while (!host.empty() && (host.front() == ' ' || host.front() == '\t')) host.erase(0, 1);
  while (!host.empty() && (host.back() == ' ' || host.back() == '\t')) host.pop_back();
  return host;
}

// Authenticates with the best offered mechanism. 1 done, 0 refused (no mail
// may follow), -1 the connection failed. Without any offered mechanism the
// mail goes unauthenticated (1).
int Authenticate(SmtpSession* session, const Extensions& extensions, const std::string& user,
                 const std::string& password) {
  // Over TLS the password may travel as it is; in the clear the challenge
  // form that never shows it is preferred.
  const bool secure = session->Secure();
  std::vector<std::string> lines;
  if (extensions.authCramMd5 && !secure) {
    int code = session->Command("AUTH CRAM-MD5\r\n", &lines);
    if (code == 334 && !lines.empty()) {
      std::string answer = SMTPCramMD5Response(password, lines[0], user);
      code = session->Command(answer + "\r\n");
      SecureZeroMemory(&answer[0], answer.size());
      // The comparison supplies the 1 or 0 of the result: 235 / 100 is 2, giving 1, while 535
      // gives 0.
      return code == 0 ? -1 : code / 100 == 2;
    }
    return code == 0 ? -1 : 0;
  }
  // PLAIN comes before LOGIN: it needs a single command, where LOGIN takes three.
  if (extensions.authPlain) {
    std::string answer = SMTPPlainResponse(user, password);
    int code = session->Command("AUTH PLAIN " + answer + "\r\n");
    SecureZeroMemory(&answer[0], answer.size());
    return code == 0 ? -1 : code / 100 == 2;
  }
  if (extensions.authLogin) {
    int code = session->Command("AUTH LOGIN\r\n");
    if (code != 334) return code == 0 ? -1 : 0;
    // Each 334 asks for the next piece, the user name first and then the password; any other code
    // ends the exchange before the password is sent.
    code = session->Command(Base64EncodeString(user) + "\r\n");
    if (code != 334) return code == 0 ? -1 : 0;
    std::string answer = Base64EncodeString(password);
    code = session->Command(answer + "\r\n");
    SecureZeroMemory(&answer[0], answer.size());
    return code == 0 ? -1 : code / 100 == 2;
  }
  // Reached only over TLS, when neither PLAIN nor LOGIN was offered; in the clear CRAM-MD5 has
  // already been handled above.
  if (extensions.authCramMd5) {
    int code = session->Command("AUTH CRAM-MD5\r\n", &lines);
    if (code != 334 || lines.empty()) return code == 0 ? -1 : 0;
    code = session->Command(SMTPCramMD5Response(password, lines[0], user) + "\r\n");
    return code == 0 ? -1 : code / 100 == 2;
  }
  return 1;
}

// Runs the dialogue on a connected session and returns 1 only after the server has accepted the
// whole message. Each early return leaves the connection open; the caller closes it.
int SendMail(SmtpSession* session, const std::string& host, const std::string& user, const std::string& password,
             const std::string& sender, const std::string& recipient, const std::string& subject,
             const std::string& body, const SmtpOptions& options) {
  // Whatever the greeting says, the client introduces itself next.
  int code = 0;
  if (!session->ReadReply(&code)) return 0;
  const std::string name = options.heloName.empty() ? ThisMachineName() : options.heloName;
  Extensions extensions;
  if (!Greet(session, name, &extensions)) return 0;
  if (extensions.startTls) {
    // Once STARTTLS is offered there is no way back to plain text: a refusal or a failed handshake
    // ends the call, even without requireTls.
    if (session->Command("STARTTLS\r\n") != 220 || !session->StartTls(host, options)) return 0;
    // What the server said before TLS no longer counts.
    if (!Greet(session, name, &extensions)) return 0;
  } else if (options.requireTls) {
    return 0;
  }
  // Both a refusal (0) and a lost connection (-1) stop here, before any envelope command.
  if (!user.empty() && Authenticate(session, extensions, user, password) != 1) return 0;

  std::string mailFrom = "MAIL FROM:" + PathOf(sender);
  // An empty sender goes alone ("MAIL FROM:"), for the server to refuse: a
  // parameter after it would be read as the address.
  if (extensions.size && !sender.empty()) mailFrom += " SIZE=" + std::to_string(body.size());
  if (session->Command(mailFrom + "\r\n") / 100 != 2) return 0;
  if (session->Command("RCPT TO:" + PathOf(recipient) + "\r\n") / 100 != 2) return 0;
  // Any 3xx reply counts as leave to send the message, not just 354.
  if (session->Command("DATA\r\n") / 100 != 3) return 0;

  SYSTEMTIME now;
  GetLocalTime(&now);
  TIME_ZONE_INFORMATION zone;
  DWORD zoneKind = GetTimeZoneInformation(&zone);
  // The daylight part counts only while daylight time is in force. With Bias -60 and DaylightBias
  // -60 the summer value is -120, which SMTPFormatDate writes as +0200.
  LONG bias = zone.Bias + (zoneKind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0);
  char charset[32];
  // The body goes out in the system code page unconverted, so the header names that page, for
  // example "windows-1252".
  snprintf(charset, sizeof(charset), "windows-%u", GetACP());
  std::string message;
  message.reserve(body.size() + body.size() / 64 + 512);
  message += "From: " + sender + "\r\n";
  message += "To: " + recipient + "\r\n";
  message += "Date: " + SMTPFormatDate(now, bias) + "\r\n";
  message += "Subject: " + SMTPEncodeSubject(subject) + "\r\n";
  message += "MIME-Version: 1.0\r\n";
  message += std::string("Content-Type: text/plain; charset=") + charset + "\r\n";
  message += "Content-Transfer-Encoding: 8bit\r\n";
  message += "\r\n";
  message += SMTPDotStuffBody(body);
  // SMTPDotStuffBody ends its text with CR LF, so this full stop stands alone on its line and ends
  // the data; the doubling keeps a body line from doing so earlier.
  message += ".\r\n";
  int accepted = session->Command(message);
  if (accepted / 100 != 2) return 0;
  // The message is already accepted, so the reply to QUIT does not affect the result.
  session->Command("QUIT\r\n");
  return 1;
}

}  // namespace

SOCKET SMTPConnect(const char* server, DWORD timeoutMs) {
  if (!server) return INVALID_SOCKET;
  int port = 0;
  uint32_t address = GetHostIP(&port, server, 1);
  // This value is GetHostIP's failure answer, which is also the broadcast address and no usable
  // server.
  if (address == 0xFFFFFFFF) return INVALID_SOCKET;
  // port starts at 0, so this also supplies 25 when the lookup sets none.
  if (port <= 0 || port > 65535) port = 25;
  ScopedSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!s) return INVALID_SOCKET;
  SetSocketTimeOut(int(timeoutMs), s.get());
  sockaddr_in target = {};
  target.sin_family = AF_INET;
  target.sin_addr.s_addr = address;
  target.sin_port = htons(u_short(port));
  if (connect(s.get(), reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) return INVALID_SOCKET;
  SetSocketTimeOut(int(timeoutMs), s.get());
  // Gives the socket to the caller; on the failing paths above, the ScopedSocket keeps it and
  // closes it.
  return s.release();
}

int SMTPSendMail(const char* server, const char* user, const char* password, const char* sender,
                 const char* recipient, const char* subject, const char* body, const SmtpOptions& options) {
  // A line break in these would let the text add commands or headers.
  if (!server || !sender || !recipient) return 0;
  if (HasLineBreak(server) || HasLineBreak(user) || HasLineBreak(password) || HasLineBreak(sender) ||
      HasLineBreak(recipient) || HasLineBreak(subject)) {
    return 0;
  }
  SOCKET socket = SMTPConnect(server, options.timeoutMs);
  if (socket == INVALID_SOCKET) return 0;
  // The session owns the socket from here on, so this function must not close it itself.
  SmtpSession session(socket);
  int result = 0;
  // A failed allocation while the texts are built ends as a 0 result, and Close below still runs.
  // Null texts become empty ones first, since a std::string may not be built from null.
  try {
    result = SendMail(&session, HostOf(server), user ? user : "", password ? password : "", sender, recipient,
                      subject ? subject : "", body ? body : "", options);
  } catch (...) {
    result = 0;
  }
  session.Close();
  return result;
}

void HMACMD5(size_t keyLength, const unsigned char* key, const unsigned char* data, size_t dataLength,
             unsigned char digest[16]) {
  // The zeros are the padding: a 16-byte key is followed by 48 of them. An 80-byte key is first
  // reduced to its 16-byte digest and then padded the same way.
  unsigned char keyBlock[64] = {};
  if (keyLength > 64) {
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, key, keyLength);
    MD5Final(keyBlock, &context);
  } else if (keyLength) {
    std::memcpy(keyBlock, key, keyLength);
  }
  unsigned char inner[64], outer[64];
  for (int i = 0; i < 64; i++) {
    inner[i] = keyBlock[i] ^ 0x36;
    outer[i] = keyBlock[i] ^ 0x5C;
  }
  unsigned char innerDigest[16];
  MD5Context context;
  MD5Init(&context);
  // The result is MD5(outer + MD5(inner + data)), so the inner digest must be finished before the
  // context is started again for the outer pass.
  MD5Update(&context, inner, 64);
  MD5Update(&context, data, dataLength);
  MD5Final(innerDigest, &context);
  MD5Init(&context);
  MD5Update(&context, outer, 64);
  MD5Update(&context, innerDigest, 16);
  MD5Final(digest, &context);
  // These blocks hold the key, or the key under a fixed XOR that is easily undone, so they are
  // cleared before the stack is reused.
  SecureZeroMemory(keyBlock, sizeof(keyBlock));
  SecureZeroMemory(inner, sizeof(inner));
  SecureZeroMemory(outer, sizeof(outer));
}

std::string SMTPCramMD5Response(const std::string& password, const std::string& challengeBase64,
                                const std::string& user) {
  std::string challenge = Base64DecodeString(challengeBase64);
  // The digest covers the challenge up to its first zero byte.
  challenge.resize(std::strlen(challenge.c_str()));
  unsigned char digest[16];
  HMACMD5(password.size(), reinterpret_cast<const unsigned char*>(password.data()),
          reinterpret_cast<const unsigned char*>(challenge.data()), challenge.size(), digest);
  // Room for 32 hex digits and the closing zero.
  char hex[33] = {};
  MD5DigestToHex(digest, hex);
  return Base64EncodeString(user + " " + hex);
}

std::string SMTPPlainResponse(const std::string& user, const std::string& password) {
  std::string plain;
  plain.reserve(user.size() + password.size() + 2);
  // The zero in front leaves the authorization identity empty, so the server takes it from the
  // user name. For "u" and "p" the bytes are 00 75 00 70.
  plain.push_back('\0');
  plain += user;
  plain.push_back('\0');
  plain += password;
  std::string encoded = Base64EncodeString(plain);
  // The two zero bytes mean the text is never empty, so its first element exists even without a
  // user and password.
  SecureZeroMemory(&plain[0], plain.size());
  return encoded;
}

std::string SMTPFormatDate(const SYSTEMTIME& local, LONG biasMinutes) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The bias counts minutes west of UTC; the header counts east.
  LONG offset = -biasMinutes;
  // The sign is taken before the value is made positive, so the division below works on
  // magnitudes: a bias of 570 gives '-', 9 hours and 30 minutes, written "-0930".
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char text[64];
  // The remainders keep both table indexes in range whatever the input holds: month 1 gives (1 +
  // 11) % 12 = 0, "Jan", and month 12 gives 11, "Dec".
  snprintf(text, sizeof(text), "%s, %u %s %04u %02u:%02u:%02u %c%02ld%02ld", kDays[local.wDayOfWeek % 7],
           unsigned(local.wDay), kMonths[(local.wMonth + 11) % 12], unsigned(local.wYear), unsigned(local.wHour),
           unsigned(local.wMinute), unsigned(local.wSecond), sign, long(offset / 60), long(offset % 60));
  return text;
}

std::string SMTPDotStuffBody(const std::string& body) {
  std::string out;
  out.reserve(body.size() + body.size() / 32 + 4);
  size_t start = 0;
  for (;;) {
    size_t end = body.find('\n', start);
    std::string line = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string clean;
    clean.reserve(line.size() + 1);
    for (char c : line) {
      if (c != '\r') clean.push_back(c);
    }
    // Tested after the CRs are dropped, so a full stop that follows a stray CR is doubled as well.
    if (!clean.empty() && clean[0] == '.') out.push_back('.');
    out += clean;
    out += "\r\n";
    // The line is written before this test, so a body ending in LF gets one more empty line and an
    // empty body becomes a single CR LF.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

std::string SMTPEncodeSubject(const std::string& subject) {
  bool plain = true;
  for (char c : subject) {
    unsigned char byte = static_cast<unsigned char>(c);
    // A control character or any byte above 0x7E makes the whole subject an encoded word. With
    // code page 1252, the bytes 4F 6C E1 become "=?windows-1252?B?T2zh?=".
    if (byte < 0x20 || byte > 0x7E) plain = false;
  }
  if (plain) return subject;
  char charset[32];
  snprintf(charset, sizeof(charset), "windows-%u", GetACP());
  return std::string("=?") + charset + "?B?" + Base64EncodeString(subject) + "?=";
}

HRESULT VYNSendEMail(DISPPARAMS* params, VARIANT* result) {
  // Named arguments come first in rgvarg and do not count towards the seven; the index below steps
  // over them.
  UINT count = params ? params->cArgs - params->cNamedArgs : 0;
  if (count != 7) return DISP_E_BADPARAMCOUNT;
  std::string texts[7];
  for (UINT i = 0; i < 7; i++) {
    // Script order: rgvarg holds the arguments last first.
    const VARIANT* value = &params->rgvarg[params->cNamedArgs + 6 - i];
    char* text = VariantToAnsiString(value);
    // A null text leaves its entry empty. Every converted copy is cleared before it is freed,
    // since one of them is the password.
    if (text) {
      texts[i] = text;
      SecureZeroMemory(text, std::strlen(text));
      MemFree(text);
    }
  }
  int sent = SMTPSendMail(texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str(), texts[4].c_str(),
                          texts[5].c_str(), texts[6].c_str());
  if (!texts[2].empty()) SecureZeroMemory(&texts[2][0], texts[2].size());
  if (result) {
    VariantInit(result);
    result->vt = VT_I4;
    result->lVal = sent == 1 ? 0 : 2;
  }
  // A mail that was not accepted is still a successful method call; only the 2 in result tells the
  // script, and result may be null.
  return S_OK;
}
