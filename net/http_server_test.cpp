// The HTTP server under curl (run on the Linux host over 127.0.0.1) and a
// few raw clients.
#include "net/http_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/loopback_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/scoped_handle.h"
#include "net/ipc_message.h"
#include "testing/test_paths.h"

namespace {

::testing::Environment* const winsock = ::testing::AddGlobalTestEnvironment(new net_test::WinsockForTheProgram);

// Event listeners the page has answered (the server waits for the event
// after that).
volatile LONG g_listenersAnswered = 0;

// The page's part: answers by path.
void Answer(void* context, const HttpServerRequest& request, HttpServerReply* reply) {
  auto* seen = static_cast<std::string*>(context);
  *seen = request.requestLine + "|" + request.fromIp + "|" + request.body;
  const std::string& line = request.requestLine;
  if (line.find(" /hello ") != std::string::npos) {
    reply->valid = true;
    reply->action = 404;  // never sent: the status is always 200
    reply->body = "hello";
  } else if (line.find(" /html ") != std::string::npos) {
    reply->valid = true;
    reply->body = "<p>x</p>";
    reply->headers = "Content-Type: text/html\r\nX-Extra:1\r\nContent-Length: 999\r\n";
  } else if (line.find(" /upload ") != std::string::npos || line.find(" /echo ") != std::string::npos) {
    reply->valid = true;
    reply->body = request.body;  // the body whole, as the page would see it
  } else if (line.compare(0, 5, "POST ") == 0 || line.compare(0, 4, "PUT ") == 0) {
    reply->valid = true;
    reply->body = "got " + std::to_string(request.body.size()) + ":" + request.body.substr(0, 20);
  } else if (request.eventListener) {
    reply->valid = true;
    reply->action = kHttpActionContinue;
    reply->body = "news";
    InterlockedIncrement(&g_listenersAnswered);
  }
}

class HttpServerTest : public ::testing::Test {
 protected:
  void Start() {
    HttpServerHooks hooks;
    hooks.context = std::shared_ptr<void>(&seen_, [](void*) {});
    hooks.onRequest = Answer;
    server_ = HttpServer::Create(hooks, limits_);
    ASSERT_TRUE(server_->Start(0, htonl(INADDR_LOOPBACK)));
    url_ = "http://127.0.0.1:" + std::to_string(server_->Port());
  }
  void TearDown() override {
    if (server_) server_->Stop();
  }
  // Runs curl with the arguments; its output (headers with -i).
  std::string Curl(const std::string& arguments) {
    std::string output;
    if (!net_test::RunHostCommand("/usr/bin/curl -s " + arguments, &output)) return "host shell failed";
    return output;
  }
  // A file of count bytes of one letter; its Linux path. Deleted at the end.
  std::string DataFile(size_t count, char letter) {
    std::string path = host_tools::TempFilePath("body");
    std::string data(count, letter);
    host_tools::WriteWholeFile(path, data.data(), data.size());
    files_.push_back(path);
    return host_tools::UnixPathOf(path);
  }
  ~HttpServerTest() override {
    for (const std::string& path : files_) DeleteFileA(path.c_str());
  }
  // Runs a node script of net/testdata with the server's port and the
  // arguments; its output.
  std::string RunNode(const char* script, const std::string& arguments) {
    std::string path = host_tools::UnixPathOf(vyncc_testing::TestSourceDir() + "/net/testdata/" + script);
    std::string output;
    if (!net_test::RunHostCommand("PATH=/usr/local/bin:/usr/bin:/bin:$PATH node '" + path + "' " +
                                      std::to_string(server_->Port()) + " " + arguments + " 2>&1",
                                  &output)) {
      return "host shell failed";
    }
    return output;
  }
  std::vector<std::string> files_;
  HttpServerLimits limits_;
  std::shared_ptr<HttpServer> server_;
  std::string url_;
  std::string seen_;
};

TEST_F(HttpServerTest, GetGetsTheDefaultHeadersAndIsClosed) {
  Start();
  std::string out = Curl("-i " + url_ + "/hello");
  EXPECT_EQ(0u, out.find("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n")) << out;
  for (const char* header : {"Content-Type:text/plain\r\n", "Server:VYNCC", "Cache-control:private, no-cache\r\n",
                             "Connection:close\r\n"}) {
    EXPECT_NE(std::string::npos, out.find(header)) << header << "\n" << out;
  }
  EXPECT_EQ("hello", out.substr(out.size() - 5));
  EXPECT_EQ(0u, seen_.find("GET /hello HTTP/1.1|127.0.0.1|"));
}

TEST_F(HttpServerTest, PageHeadersKeepTheirsAndTheLengthIsTheServers) {
  Start();
  std::string out = Curl("-i " + url_ + "/html");
  EXPECT_NE(std::string::npos, out.find("Content-Type:text/html\r\n")) << out;
  EXPECT_EQ(std::string::npos, out.find("text/plain")) << out;
  EXPECT_NE(std::string::npos, out.find("X-Extra:1\r\n")) << out;
  EXPECT_NE(std::string::npos, out.find("Content-Length: 8\r\n")) << out;
  EXPECT_EQ(std::string::npos, out.find("999")) << out;
}

TEST_F(HttpServerTest, UnansweredRequestGetsNotFound) {
  Start();
  std::string out = Curl("-i " + url_ + "/nothing");
  EXPECT_EQ(0u, out.find("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nContent-Type: text/plain\r\n")) << out;
}

TEST_F(HttpServerTest, PostPutAndChunkedUploads) {
  Start();
  EXPECT_EQ("got 10:name=maria", Curl("-d 'name=maria' " + url_ + "/form"));
  EXPECT_EQ("got 3:abc", Curl("-X PUT --data-binary abc " + url_ + "/put"));
  // curl sends a body read from a pipe in chunks.
  std::string out;
  ASSERT_TRUE(net_test::RunHostCommand("cat '" + DataFile(5000, 'x') +
                                           "' | /usr/bin/curl -s -H 'Transfer-Encoding: chunked' --data-binary @- " +
                                           url_ + "/up",
                                       &out));
  EXPECT_EQ("got 5000:xxxxxxxxxxxxxxxxxxxx", out);
  EXPECT_NE(std::string::npos, seen_.find("POST /up HTTP/1.1"));
}

// Node's http client sends a body given in parts as one chunk per write();
// the body reaches the page whole, whatever the parts.
TEST_F(HttpServerTest, ChunkedBodiesOfNodesClientArriveWhole) {
  Start();
  std::string ones;
  for (char c : std::string("one byte at a time")) ones += std::string(" '") + c + "'";
  struct Case {
    std::string arguments;
    std::string body;
  } cases[] = {
      // Two chunks of 28 bytes together: write() then end().
      {"'0123456789abcd' 'ABCDEFGHIJKLMN'", "0123456789abcdABCDEFGHIJKLMN"},
      {"'0123456789abcd' 'ABCDEFGHIJKLMN' --end-last", "0123456789abcdABCDEFGHIJKLMN"},
      {"'first part, ' 'second part' 'and a third, longer than the others' --end-last",
       "first part, second partand a third, longer than the others"},
      {ones, "one byte at a time"},
      {"'with a ' 'trailer' --trailer", "with a trailer"},
      {"'" + std::string(5000, 'x') + "' '" + std::string(3000, 'y') + "' --end-last",
       std::string(5000, 'x') + std::string(3000, 'y')},
  };
  for (const Case& c : cases) {
    std::string out = RunNode("http-chunked-post.js", c.arguments);
    EXPECT_EQ("status:200\nbody:" + c.body + "\n", out) << c.arguments.substr(0, 80);
    EXPECT_EQ(seen_, "POST /upload HTTP/1.1|127.0.0.1|" + c.body) << c.arguments.substr(0, 80);
  }
}

// A chunked body with a chunk extension and a trailer, sent in two pieces
// cut at every place of the request (the server reads them apart), and
// once one byte per write: the body always arrives whole.
TEST_F(HttpServerTest, ChunkedBodyCutAtEveryPlaceArrivesWhole) {
  Start();
  const std::string request =
      "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"
      "e;name=value\r\n0123456789abcd\r\n"
      "E\r\nABCDEFGHIJKLMN\r\n"
      "1\r\n\n\r\n"
      "0\r\nX-Checksum: abc\r\n\r\n";
  const std::string body = "0123456789abcdABCDEFGHIJKLMN\n";
  const std::string arguments = Base64EncodeString(request) + " " + Base64EncodeString(body);
  std::string out = RunNode("http-raw-splits.js", arguments);
  EXPECT_EQ("same:" + std::to_string(request.size() - 1) + " of " + std::to_string(request.size() - 1) + "\n", out);
  out = RunNode("http-raw-splits.js", arguments + " trickle");
  EXPECT_EQ("same:1 of 1\n", out);
}

// curl holds the body back for up to a second waiting for the interim
// answer; it comes at once.
TEST_F(HttpServerTest, ExpectContinueIsAnsweredAtOnce) {
  Start();
  std::string out = Curl("-o /dev/null -w '%{http_code} %{time_total}' -H 'Expect: 100-continue' "
                         "--data-binary @'" + DataFile(3000, 'y') + "' " + url_ + "/post");
  EXPECT_EQ(0u, out.find("200 ")) << out;
  double seconds = std::atof(out.c_str() + 4);
  EXPECT_LT(seconds, 0.8) << out;
}

TEST_F(HttpServerTest, OversizeHeadAndBodyAreRefused) {
  limits_.maxHead = 8192;
  limits_.maxBody = 1000;
  Start();
  // A header line read from a file: 20000 bytes.
  std::string big = "X-Big: " + std::string(20000, 'b');
  std::string headerFile = host_tools::TempFilePath("header");
  host_tools::WriteWholeFile(headerFile, big.data(), big.size());
  EXPECT_EQ("431", Curl("-o /dev/null -w '%{http_code}' -H @'" + host_tools::UnixPathOf(headerFile) + "' " + url_ +
                        "/hello"));
  DeleteFileA(headerFile.c_str());
  EXPECT_EQ("413", Curl("-o /dev/null -w '%{http_code}' --data-binary @'" + DataFile(5000, 'b') + "' " + url_ +
                        "/post"));
  EXPECT_EQ("400", Curl("-o /dev/null -w '%{http_code}' -H 'Content-Length: -5' " + url_ + "/hello"));
  // And the server goes on.
  EXPECT_EQ("hello", Curl(url_ + "/hello"));
}

TEST_F(HttpServerTest, SlowClientLosesItsConnection) {
  limits_.readTimeoutMs = 300;
  Start();
  ScopedSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(u_short(server_->Port()));
  ASSERT_EQ(0, connect(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)));
  send(s.get(), "GET /hello HTTP/1.1\r\nHost: x\r\n", 30, 0);  // and never the blank line
  DWORD timeout = 60000;  // bounds a hang only
  setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
  DWORD started = GetTickCount();
  char buffer[256];
  int n = recv(s.get(), buffer, sizeof(buffer), 0);
  DWORD took = GetTickCount() - started;
  EXPECT_LE(n, 0);
  EXPECT_NE(n < 0 ? WSAGetLastError() : 0, WSAETIMEDOUT) << "the server closed it";
  // Closed on the limit set, not the default's 10 s (a loaded machine may
  // take a few seconds over the 300 ms).
  EXPECT_LT(took, 8000u);
  EXPECT_TRUE(seen_.empty());
  for (int i = 0; i < 100 && server_->ActiveConnections() > 0; i++) Sleep(10);
  EXPECT_EQ(0, server_->ActiveConnections());
}

TEST_F(HttpServerTest, EventListenerGetsThePushedEvent) {
  Start();
  // Pushed before the listener asks.
  server_->PushEvent("other", "not this");
  server_->PushEvent("news", "early");
  EXPECT_EQ("early", Curl(url_ + "/Events"));
  // Pushed while the listener waits.
  std::string output;
  struct Runner {
    static DWORD WINAPI Run(void* self) {
      auto* r = static_cast<std::pair<std::string, std::string*>*>(self);
      net_test::RunHostCommand("/usr/bin/curl -s " + r->first, r->second);
      return 0;
    }
  };
  std::pair<std::string, std::string*> job(url_ + "/Events/wait", &output);
  LONG answered = g_listenersAnswered;
  ScopedHandle thread(CreateThread(nullptr, 0, Runner::Run, &job, 0, nullptr));
  ULONGLONG bound = GetTickCount64() + 60000;  // only stops a hang
  while (g_listenersAnswered == answered && GetTickCount64() < bound) Sleep(5);
  EXPECT_NE(answered, g_listenersAnswered) << "the listener never asked";
  server_->PushEvent("news", "fresh");
  WaitForSingleObject(thread.get(), 60000);
  EXPECT_EQ("fresh", output);
  EXPECT_EQ(1u, server_->PendingEvents());  // "other" is still there
}

TEST_F(HttpServerTest, StaleEventsAreDroppedAndTheWaitEnds) {
  limits_.eventMaxAgeMs = 100;
  limits_.eventWaitMs = 300;
  Start();
  server_->PushEvent("news", "stale");
  Sleep(250);
  EXPECT_EQ("204", Curl("-o /dev/null -w '%{http_code}' " + url_ + "/Events"));
  EXPECT_EQ(0u, server_->PendingEvents());
}

TEST_F(HttpServerTest, ConnectionsOverTheCapGet503) {
  limits_.maxConnections = 0;
  Start();
  EXPECT_EQ("503", Curl("-o /dev/null -w '%{http_code}' " + url_ + "/hello"));
}

TEST_F(HttpServerTest, PortInUseFails) {
  Start();
  HttpServerHooks hooks;
  auto second = HttpServer::Create(hooks);
  EXPECT_FALSE(second->Start(server_->Port(), htonl(INADDR_LOOPBACK)));
  EXPECT_FALSE(second->Listening());
}

}  // namespace
