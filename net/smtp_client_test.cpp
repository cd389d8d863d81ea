// The mail client: its pieces on their own, and whole dialogues against a
// local SMTP server (aiosmtpd, run on the Linux host from testdata/).
#include "net/smtp_client.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "net/ipc_message.h"
#include "net/loopback_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/scoped_handle.h"
#include "testing/test_paths.h"

namespace {

::testing::Environment* const winsock = ::testing::AddGlobalTestEnvironment(new net_test::WinsockForTheProgram);

// Two lower-case digits a byte, the form of the expected digests below.
std::string Hex(const unsigned char* bytes, size_t length) {
  std::string out;
  char two[3];
  for (size_t i = 0; i < length; i++) {
    snprintf(two, sizeof(two), "%02x", bytes[i]);
    out += two;
  }
  return out;
}

// RFC 2202's HMAC-MD5 cases.
TEST(SmtpHmacMd5, KnownAnswers) {
  // The first three keys are shorter than a block and get padded; the 80-byte one exceeds 64 and
  // takes the path that digests the key first. Keys and data are std::string so that their lengths
  // are passed explicitly.
  struct Case {
    std::string key;
    std::string data;
    const char* digest;
  } cases[] = {
      {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
      {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
  };
  for (const Case& c : cases) {
    unsigned char digest[16];
    HMACMD5(c.key.size(), reinterpret_cast<const unsigned char*>(c.key.data()),
            reinterpret_cast<const unsigned char*>(c.data.data()), c.data.size(), digest);
    // One side is a std::string, so this compares the text and not the pointers.
    EXPECT_EQ(c.digest, Hex(digest, 16)) << c.data;
  }
}

// RFC 2195's example exchange.
TEST(SmtpCramMd5, ExampleOfTheStandard) {
  // The expected text decodes to "tim b913a602c7eda7a495b4e6e7334d3890": the user, a space and the
  // digest in hex.
  EXPECT_EQ("dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw",
            SMTPCramMD5Response("tanstaaftanstaaf", "PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+",
                                "tim"));
}

// The digest covers the decoded challenge up to its first zero byte: what
// follows the zero changes nothing.
TEST(SmtpCramMd5, DigestStopsAtTheChallengesFirstZeroByte) {
  const std::string whole = "<1896.697170952@postoffice.reston.mci.net>";
  // The zero is built as a string of its own, because a literal with a zero inside would be cut
  // there on conversion. The expected answer is the one of the test before, which has no tail.
  const std::string withTail = Base64EncodeString(whole + std::string(1, '\0') + "tail");
  EXPECT_EQ("dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw",
            SMTPCramMD5Response("tanstaaftanstaaf", withTail, "tim"));
}

TEST(SmtpPlain, ResponseIsBase64OfBothNames) {
  // The bytes 00 75 00 70 encode to "AHUAcA==": each name has a zero in front and none follows the
  // last.
  EXPECT_EQ("AHUAcA==", SMTPPlainResponse("u", "p"));
  EXPECT_EQ("AHVzZXJAeC5leGFtcGxlAHNlY3IzdA==", SMTPPlainResponse("user@x.example", "secr3t"));
}

TEST(SmtpDate, Rfc5322Form) {
  SYSTEMTIME t = {};
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDay = 5;
  t.wDayOfWeek = 6;
  t.wHour = 7;
  t.wMinute = 3;
  t.wSecond = 9;
  // 180 minutes west of UTC is three hours behind, hence -0300; -330 lies east and gives +0530.
  // The day carries no leading zero, while the parts of the time do.
  EXPECT_EQ("Sat, 5 Dec 2026 07:03:09 -0300", SMTPFormatDate(t, 180));
  EXPECT_EQ("Sat, 5 Dec 2026 07:03:09 +0000", SMTPFormatDate(t, 0));
  EXPECT_EQ("Sat, 5 Dec 2026 07:03:09 +0530", SMTPFormatDate(t, -330));
  // Month 1 and weekday 0 reach the first entries of both name tables, where December and Saturday
  // above reached the last. 570 minutes check a western offset that is not a whole hour.
  t.wMonth = 1;
  t.wDayOfWeek = 0;
  EXPECT_EQ("Sun, 5 Jan 2026 07:03:09 -0930", SMTPFormatDate(t, 570));
}

TEST(SmtpBody, LinesAndDotStuffing) {
  // "one\ntwo\n" gains an empty last line because the text after its final LF counts as a line.
  // "..x" gets one more full stop, not two, and a CR inside a line vanishes without splitting it.
  struct Case {
    const char* body;
    const char* data;
  } cases[] = {
      {"one\r\ntwo", "one\r\ntwo\r\n"},
      {"one\ntwo\n", "one\r\ntwo\r\n\r\n"},
      {".", "..\r\n"},
      {"a\n.\nb", "a\r\n..\r\nb\r\n"},
      {"..x\r\n.y", "...x\r\n..y\r\n"},
      {"", "\r\n"},
      {"bare\rcarriage", "barecarriage\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.data, SMTPDotStuffBody(c.body)) << c.body;
}

TEST(SmtpSubject, PlainOrEncodedWord) {
  EXPECT_EQ("Hello there", SMTPEncodeSubject("Hello there"));
  // The byte E1 lies above 0x7E, so the subject has to be encoded.
  std::string encoded = SMTPEncodeSubject("Ol\xE1");
  // Only the start is compared, since the number after it is the code page of the machine that
  // runs the test.
  EXPECT_EQ(0u, encoded.find("=?windows-"));
  EXPECT_NE(std::string::npos, encoded.find("?B?T2zh?="));
}

// Line breaks in what goes into commands or headers end the call before any
// connection is made: a listener that never answers sees none.
TEST(SmtpRefusals, LineBreaksInAddressesAndHeaders) {
  net_test::WinsockScope winsock;
  sockaddr_in address;
  ScopedSocket listener(net_test::ListenLoopback(&address));
  ASSERT_TRUE(listener);
  // Winsock keeps the port in network order, so it is turned round before it is written as text.
  const std::string server = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  // Each case puts a line break into one field and leaves the others usable, so the refusal can
  // only come from that field.
  struct Case {
    const char* user;
    const char* sender;
    const char* recipient;
    const char* subject;
  } cases[] = {
      {"", "a@x\r\nRCPT TO:<evil@x>", "b@y", "s"},
      {"", "a@x", "b@y\nDATA", "s"},
      {"", "a@x", "b@y", "s\r\nBcc: evil@x"},
      {"u\r\nQUIT", "a@x", "b@y", "s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(0, SMTPSendMail(server.c_str(), c.user, "p", c.sender, c.recipient, c.subject, "body"));
    // A 0 could also come from a dialogue that failed later; the untouched listener shows that the
    // call ended before it connected.
    EXPECT_FALSE(net_test::ConnectionWaiting(listener.get())) << c.user << "|" << c.sender << "|" << c.recipient;
  }
}

// A local aiosmtpd server in its own folder; stopped by its process id.
class SmtpServer {
 public:
  explicit SmtpServer(const std::string& options) {
    folder_ = host_tools::TempFilePath("smtp");
    CreateDirectoryA(folder_.c_str(), nullptr);
    unixFolder_ = host_tools::UnixPathOf(folder_);
    port_ = net_test::FreeLoopbackPort();
    std::string script =
        host_tools::UnixPathOf(vyncc_testing::TestSourceDir() + "/net/testdata/smtp-server.py");
    // An early return leaves pid_ empty, which ok() reports as a server that did not start.
    if (unixFolder_.empty() || script.empty() || !port_) return;
    std::string output;
    // The closing "&" puts the server in the background so that the shell returns at once. Its
    // errors go to a file in the server's folder, which a test can print when the start fails.
    host_tools::RunHostShell("/usr/bin/python3 '" + script + "' " + std::to_string(port_) + " '" + unixFolder_ +
                                 "' " + options + " >/dev/null 2>'" + unixFolder_ + "/server-errors' &",
                             &output);
    // Waits up to 1000 times 10 ms, about ten seconds, for the "ready" file, whose content becomes
    // the process id.
    for (int i = 0; i < 1000 && !Read("ready", &pid_); i++) Sleep(10);
  }
  ~SmtpServer() {
    std::string output;
    // Without a process id there is nothing to stop, but the folder is still removed.
    if (!pid_.empty()) host_tools::RunHostShell("kill " + pid_, &output);
    host_tools::RunHostShell("rm -rf '" + unixFolder_ + "'", &output);
  }
  bool ok() const { return !pid_.empty(); }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  const std::string& unixFolder() const { return unixFolder_; }
  // An empty file counts as absent, so the constructor does not take a "ready" file that was
  // created but not yet written for a process id.
  bool Read(const std::string& name, std::string* content) const {
    return host_tools::ReadWholeFile(folder_ + "\\" + name, content) && !content->empty();
  }

 private:
  std::string folder_;
  std::string unixFolder_;
  std::string pid_;
  int port_ = 0;
};

TEST(SmtpDialogue, AuthPlainHeadersAndDotStuffedBody) {
  SmtpServer server("auth=maria:s3cr3t");
  ASSERT_TRUE(server.ok());
  SmtpOptions options;
  options.heloName = "client.example";
  // The subject holds a byte above 0x7E and the body a line that begins with a full stop, so one
  // mail exercises both the encoding and the doubling.
  ASSERT_EQ(1, SMTPSendMail(server.address().c_str(), "maria", "s3cr3t", "maria@x.example", "joao@y.example",
                            "Relat\xF3rio", "first line\r\n.hidden?\r\nlast", options));
  std::string ehlo, auth, message;
  ASSERT_TRUE(server.Read("ehlo", &ehlo));
  EXPECT_EQ("client.example", ehlo);
  ASSERT_TRUE(server.Read("auth", &auth));
  // PLAIN in the clear is used only when CRAM-MD5 is not offered, because Authenticate tries
  // CRAM-MD5 first there.
  EXPECT_EQ("PLAIN\n", auth);
  ASSERT_TRUE(server.Read("message-1", &message));
  EXPECT_NE(std::string::npos, message.find("login:maria\n")) << message;
  EXPECT_NE(std::string::npos, message.find("from:maria@x.example\n")) << message;
  // SMTPSendMail adds SIZE only after the server listed it in its EHLO reply.
  EXPECT_NE(std::string::npos, message.find("options:SIZE=")) << message;
  EXPECT_NE(std::string::npos, message.find("to:joao@y.example\n")) << message;
  EXPECT_NE(std::string::npos, message.find("From: maria@x.example\r\n")) << message;
  EXPECT_NE(std::string::npos, message.find("To: joao@y.example\r\n")) << message;
  EXPECT_NE(std::string::npos, message.find("Subject: =?windows-")) << message;
  // The line break in front makes sure that Date starts a header line of its own.
  EXPECT_NE(std::string::npos, message.find("\r\nDate: ")) << message;
  // The server undoes the stuffing: the body arrives as written.
  EXPECT_NE(std::string::npos, message.find("\r\n\r\nfirst line\r\n.hidden?\r\nlast\r\n")) << message;
}

// The script method: seven texts in, 0 or 2 out.
TEST(SmtpDialogue, ScriptMethodSendsAndAnswers) {
  SmtpServer server("auth=maria:s3cr3t");
  ASSERT_TRUE(server.ok());
  const wchar_t* texts[7] = {L"", L"maria", L"s3cr3t", L"a@x", L"b@y", L"from script", L"body"};
  std::wstring address(server.address().begin(), server.address().end());
  texts[0] = address.c_str();
  VARIANT args[7];
  for (int i = 0; i < 7; i++) {
    // Stored last first, as rgvarg requires: the server text goes to args[6], the password to
    // args[4] and the body to args[0].
    VariantInit(&args[6 - i]);
    args[6 - i].vt = VT_BSTR;
    args[6 - i].bstrVal = SysAllocString(texts[i]);
  }
  DISPPARAMS params = {args, nullptr, 7, 0};
  VARIANT result;
  // result is passed uninitialised on purpose; the method initialises it before writing the
  // answer.
  ASSERT_EQ(S_OK, VYNSendEMail(&params, &result));
  EXPECT_EQ(VT_I4, result.vt);
  EXPECT_EQ(0, result.lVal);
  std::string message;
  ASSERT_TRUE(server.Read("message-1", &message));
  EXPECT_NE(std::string::npos, message.find("Subject: from script\r\n")) << message;
  // A wrong password answers 2; six arguments are refused.
  SysFreeString(args[4].bstrVal);
  // args[4] is the password, text 2 in script order (6 - 2 = 4).
  args[4].bstrVal = SysAllocString(L"wrong");
  ASSERT_EQ(S_OK, VYNSendEMail(&params, &result));
  // The call itself still returns S_OK; the refused login shows only in the value.
  EXPECT_EQ(2, result.lVal);
  DISPPARAMS six = {args, nullptr, 6, 0};
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, VYNSendEMail(&six, &result));
  // Frees the strings still held, including the replaced password, since the method only reads its
  // arguments.
  for (VARIANT& v : args) VariantClear(&v);
}

TEST(SmtpDialogue, DefaultNameIsThisMachinesAndSizeOnlyWhenOffered) {
  SmtpServer server("nosize");
  ASSERT_TRUE(server.ok());
  // With an empty user name the client skips authentication altogether.
  ASSERT_EQ(1, SMTPSendMail(server.address().c_str(), "", "", "a@x", "b@y", "s", "b"));
  std::string ehlo, message;
  ASSERT_TRUE(server.Read("ehlo", &ehlo));
  EXPECT_FALSE(ehlo.empty());
  // The name must be one word, as a space would split the argument of EHLO.
  EXPECT_EQ(std::string::npos, ehlo.find(' '));
  ASSERT_TRUE(server.Read("message-1", &message));
  // The line ends right after "options:", so MAIL FROM carried no parameter.
  EXPECT_NE(std::string::npos, message.find("options:\n")) << message;
}

TEST(SmtpDialogue, RefusedAuthenticationSendsNoMail) {
  SmtpServer server("auth=maria:s3cr3t");
  ASSERT_TRUE(server.ok());
  EXPECT_EQ(0, SMTPSendMail(server.address().c_str(), "maria", "wrong", "a@x", "b@y", "s", "b"));
  std::string message;
  // Gives a mail sent by mistake time to reach the server's folder; without the wait, the check
  // below could pass too early.
  Sleep(100);
  EXPECT_FALSE(server.Read("message-1", &message));
}

TEST(SmtpDialogue, RefusedMessageIsAFailure) {
  SmtpServer server("reject-data");
  ASSERT_TRUE(server.ok());
  // SendMail returns 0 both when DATA gets no 3xx reply and when the finished message gets no 2xx
  // one, so a refusal at either point meets this expectation.
  EXPECT_EQ(0, SMTPSendMail(server.address().c_str(), "", "", "a@x", "b@y", "s", "b"));
}

TEST(SmtpDialogue, StartTlsWhenOffered) {
  // This first server serves only for its folder, where the key and the certificate are made. It
  // must outlive tlsServer, which it does, because locals are destroyed in reverse order.
  SmtpServer server("");
  ASSERT_TRUE(server.ok());
  // A certificate of our own for "localhost".
  std::string folder = server.unixFolder();
  std::string output;
  ASSERT_TRUE(host_tools::RunHostShell(
      "/usr/bin/openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + folder + "/key.pem' -out '" + folder +
          "/cert.pem' -days 1 -subj /CN=localhost -addext subjectAltName=DNS:localhost >/dev/null 2>&1; echo made",
      &output));
  SmtpServer tlsServer("auth=maria:s3cr3t tls=" + folder + "/cert.pem," + folder + "/key.pem");
  // Read before the assertion, so that a failed start prints the server's own errors.
  host_tools::RunHostShell("cat '" + tlsServer.unixFolder() + "/server-errors'", &output);
  ASSERT_TRUE(tlsServer.ok()) << output;
  std::string address = "localhost:" + std::to_string(tlsServer.port());
  SmtpOptions trusting;
  trusting.allowUnknownAuthority = true;
  ASSERT_EQ(1, SMTPSendMail(address.c_str(), "maria", "s3cr3t", "a@x", "b@y", "secret", "over TLS", trusting));
  std::string message;
  ASSERT_TRUE(tlsServer.Read("message-1", &message));
  EXPECT_NE(std::string::npos, message.find("tls:True\n")) << message;
  EXPECT_NE(std::string::npos, message.find("login:maria\n")) << message;
  // Without the opt-in an authority this machine does not know fails, and
  // the credentials never leave.
  EXPECT_EQ(0, SMTPSendMail(address.c_str(), "maria", "s3cr3t", "a@x", "b@y", "secret", "over TLS"));
  // The file still holds the single line of the first call: the second one stopped at the
  // handshake, before it could authenticate.
  std::string auth;
  ASSERT_TRUE(tlsServer.Read("auth", &auth));
  EXPECT_EQ("PLAIN\n", auth);
  EXPECT_FALSE(tlsServer.Read("message-2", &message));
}

// Whatever the server's greeting says, the client introduces itself and
// goes on; the mail is sent.
TEST(SmtpDialogue, AnyGreetingIsFollowedByTheClientsName) {
  // SendMail needs a well-formed greeting but ignores its code, so even 554 is followed by EHLO.
  SmtpServer server("greeting=554_not_now");
  ASSERT_TRUE(server.ok());
  SmtpOptions options;
  options.heloName = "client.example";
  EXPECT_EQ(1, SMTPSendMail(server.address().c_str(), "", "", "a@x", "b@y", "s", "b", options));
  std::string ehlo, message;
  ASSERT_TRUE(server.Read("ehlo", &ehlo));
  EXPECT_EQ("client.example", ehlo);
  EXPECT_TRUE(server.Read("message-1", &message));
}

// An empty sender or recipient is given to the server as it is (an empty
// path), and the server's refusal fails the call.
TEST(SmtpDialogue, EmptyAddressesAreRefusedByTheServer) {
  struct Case {
    const char* sender;
    const char* recipient;
    const char* command;
  } cases[] = {{"", "b@y", "MAIL FROM:\n"}, {"a@x", "", "RCPT TO:\n"}};
  // Each case gets its own server, so the recorded commands belong to that case alone.
  for (const Case& c : cases) {
    SmtpServer server("");
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(0, SMTPSendMail(server.address().c_str(), "", "", c.sender, c.recipient, "s", "b")) << c.command;
    std::string commands, message;
    ASSERT_TRUE(server.Read("commands", &commands)) << c.command;
    // The command ends right after the colon: PathOf adds no brackets to an empty address, and
    // SIZE is left off when the sender is empty.
    EXPECT_NE(std::string::npos, commands.find(c.command)) << commands;
    EXPECT_FALSE(server.Read("message-1", &message));
  }
}

// DATA answered by any 3xx reply is followed by the message.
TEST(SmtpDialogue, DataAnsweredWithAny3xxIsFollowedByTheMessage) {
  // 350 / 100 is 3, which is all SendMail checks before it sends the message.
  SmtpServer server("data=350_go_on");
  ASSERT_TRUE(server.ok());
  EXPECT_EQ(1, SMTPSendMail(server.address().c_str(), "", "", "a@x", "b@y", "s", "the body"));
  std::string message;
  ASSERT_TRUE(server.Read("message-1", &message));
  EXPECT_NE(std::string::npos, message.find("\r\n\r\nthe body\r\n")) << message;
}

// A CRAM-MD5 challenge with bytes after a zero byte: the server checks the
// digest over the bytes before the zero, and the mail goes through.
TEST(SmtpDialogue, CramMd5OverTheChallengeUpToItsZeroByte) {
  SmtpServer server("cram=maria:s3cr3t");
  ASSERT_TRUE(server.ok());
  EXPECT_EQ(1, SMTPSendMail(server.address().c_str(), "maria", "s3cr3t", "a@x", "b@y", "s", "b"));
  std::string auth, message;
  ASSERT_TRUE(server.Read("auth", &auth));
  // The connection is in the clear, so CRAM-MD5 is the client's first choice once it is offered.
  EXPECT_EQ("CRAM-MD5\n", auth);
  ASSERT_TRUE(server.Read("message-1", &message));
  // The login is recorded only if the server's digest matches, so client and server must have
  // stopped at the same zero byte.
  EXPECT_NE(std::string::npos, message.find("login:maria\n")) << message;
}

}  // namespace
