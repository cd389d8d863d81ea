// The URL probe against Python's http.server and a small HTTPS server on
// the Linux host.
#include "net/url_probe.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "net/loopback_test_util.h"
#include "runtime/file_ext.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/scoped_handle.h"
#include "runtime/served_folder_test_util.h"
#include "testing/test_paths.h"

namespace {

::testing::Environment* const winsock = ::testing::AddGlobalTestEnvironment(new net_test::WinsockForTheProgram);

TEST(UrlProbeParse, Table) {
  struct Case {
    const char* url;
    bool ok;
    bool tls;
    const char* host;
    int port;
    const char* path;
  } cases[] = {
      {"http://example.test/a/b.txt", true, false, "example.test", 80, "/a/b.txt"},
      {"HTTPS://example.test", true, true, "example.test", 443, "/"},
      {"example.test:8080/x?query=1#frag", true, false, "example.test", 8080, "/x"},
      {"//example.test/with space.txt", true, false, "example.test", 80, "/with%20space.txt"},
      {"http://user:secret@example.test:81/", true, false, "example.test", 81, "/"},
      {"ftp://example.test/", false, false, "", 80, "/"},
      {"http://:80/", false, false, "", 80, "/"},
      {"http://example.test:99999/", false, false, "", 80, "/"},
      {"http://example.test:8o/", false, false, "", 80, "/"},
      {"http://exa mple.test/", false, false, "", 80, "/"},
      {"http://example.test/a\r\nHost: evil", false, false, "", 80, "/"},
      {"", false, false, "", 80, "/"},
  };
  for (const Case& c : cases) {
    ProbeTarget target;
    EXPECT_EQ(c.ok, ParseProbeURL(c.url, &target)) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(c.tls, target.tls) << c.url;
    EXPECT_EQ(c.host, target.host) << c.url;
    EXPECT_EQ(c.port, target.port) << c.url;
    EXPECT_EQ(c.path, target.path) << c.url;
  }
}

TEST(UrlProbeText, TabsAreRemoved) {
  EXPECT_EQ("HTTP/1.1 200 OK\r\n", FormatTextWithoutTabs("\t\t%s 200 OK\r\n", "HTTP/1.1"));
  EXPECT_EQ("a b", FormatTextWithoutTabs("a\t %s", "\tb"));
}

int FreePort() { return net_test::FreeLoopbackPort(); }

// Files for the probe to find: two at the top (one with a space in its name)
// and one in a sub-folder.
void WriteProbedFiles(const ServedFolder& served) {
  CreateDirectoryA(served.Path("dir").c_str(), nullptr);
  for (const char* name : {"present.txt", "a b.txt", "dir\\inner.txt"}) {
    host_tools::WriteWholeFile(served.Path(name), "content", 7);
  }
}

TEST(UrlProbe, AgainstPythonHttpServer) {
  ServedFolder served;
  WriteProbedFiles(served);
  int port = FreePort();
  ASSERT_TRUE(StartServedFiles(&served, port));
  std::string base = "http://127.0.0.1:" + std::to_string(port);
  EXPECT_TRUE(URLExists((base + "/present.txt").c_str()));
  EXPECT_TRUE(URLExists((base + "/a b.txt").c_str()));
  EXPECT_TRUE(URLExists(("127.0.0.1:" + std::to_string(port) + "/dir/inner.txt").c_str()));
  EXPECT_TRUE(URLExists((base + "/present.txt?x=1").c_str()));
  EXPECT_FALSE(URLExists((base + "/missing.txt").c_str()));
  EXPECT_FALSE(URLExists((base + "/dir").c_str()));  // 301 to dir/
  {
    // A port bound but not listening refuses the connection.
    int deadPort = 0;
    ScopedSocket bound(net_test::BindWithoutListening(&deadPort));
    EXPECT_FALSE(URLExists(("http://127.0.0.1:" + std::to_string(deadPort) + "/present.txt").c_str()));
  }
  // Installed, the runtime's file test asks it.
  InstallURLExistsProbe();
  EXPECT_TRUE(FileExistsExt((base + "/present.txt").c_str()));
  EXPECT_FALSE(FileExistsExt((base + "/missing.txt").c_str()));
  SetURLProbeHooks({});
}

// A peer of one connection: it reads the request, then answers as the test
// says and closes.
class OneAnswerPeer {
 public:
  explicit OneAnswerPeer(std::function<void(SOCKET)> answer) {
    listening_.reset(net_test::BindWithoutListening(&port_));
    listen(listening_.get(), 1);
    thread_ = std::thread([this, answer] {
      ScopedSocket connection(accept(listening_.get(), nullptr, nullptr));
      if (!connection) return;
      std::string request;
      char buffer[512];
      while (request.find("\r\n\r\n") == std::string::npos) {
        int n = recv(connection.get(), buffer, sizeof(buffer), 0);
        if (n <= 0) return;
        request.append(buffer, size_t(n));
      }
      answer(connection.get());
    });
  }
  ~OneAnswerPeer() { thread_.join(); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/probe.txt"; }

 private:
  int port_ = 0;
  ScopedSocket listening_;
  std::thread thread_;
};

void Send(SOCKET s, const char* text) { send(s, text, int(strlen(text)), 0); }

// The reply head decides: a 200 whose head the peer leaves unfinished in silence is no answer (the read
// fails); a first read that is no status line ends the reading. (A reset after the status line fails the
// read as well, but under Wine the reset reads as the peer's close, so it is not a case here.)
TEST(UrlProbe, AStatusLineFollowedBySilenceIsNoAnswer) {
  URLProbeOptions options;
  options.receiveTimeoutMs = 300;
  struct Case {
    const char* label;
    std::function<void(SOCKET)> answer;
    BOOL exists;
  } cases[] = {
      {"complete head", [](SOCKET s) { Send(s, "HTTP/1.0 200 OK\r\nServer: t\r\n\r\n"); }, TRUE},
      {"head ended by the peer's close", [](SOCKET s) { Send(s, "HTTP/1.0 200 OK\r\n"); }, TRUE},
      {"silence after the status line",
       [](SOCKET s) {
         Send(s, "HTTP/1.0 200 OK\r\n");
         char rest[16];
         recv(s, rest, sizeof(rest), 0);  // until the probe gives up and closes
       },
       FALSE},
      {"no status line", [](SOCKET s) { Send(s, "hello\r\n\r\nHTTP/1.0 200 OK\r\n\r\n"); }, FALSE},
  };
  for (const Case& c : cases) {
    OneAnswerPeer peer(c.answer);
    EXPECT_EQ(c.exists, URLExistsWithOptions(peer.Url().c_str(), options)) << c.label;
  }
}

TEST(UrlProbe, HttpsIsProbedOverTls) {
  ServedFolder served;
  WriteProbedFiles(served);
  std::string output;
  const std::string folder = served.UnixPath();
  ASSERT_TRUE(host_tools::RunHostShell("/usr/bin/openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + folder +
                                           "/key.pem' -out '" + folder +
                                           "/cert.pem' -days 1 -subj /CN=localhost -addext "
                                           "subjectAltName=DNS:localhost >/dev/null 2>&1; echo made",
                                       &output));
  int port = FreePort();
  std::string script =
      host_tools::UnixPathOf(vyncc_testing::TestSourceDir() + "/net/testdata/https-server.py");
  ASSERT_TRUE(served.Start("/usr/bin/python3 '" + script + "' " + std::to_string(port) + " '" + folder + "' '" +
                           folder + "/cert.pem' '" + folder + "/key.pem'"));
  std::string base = "https://localhost:" + std::to_string(port);
  URLProbeOptions trusting;
  trusting.allowUnknownAuthority = true;
  EXPECT_TRUE(URLExistsWithOptions((base + "/present.txt").c_str(), trusting));
  EXPECT_FALSE(URLExistsWithOptions((base + "/missing.txt").c_str(), trusting));
  // The test's own authority is unknown to this machine.
  EXPECT_FALSE(URLExists((base + "/present.txt").c_str()));
  // Plain HTTP to the TLS port gets no 200.
  EXPECT_FALSE(URLExists(("http://localhost:" + std::to_string(port) + "/present.txt").c_str()));
}

}  // namespace
