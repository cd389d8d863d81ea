// The WebSocket server against a real client: node with the "ws" package
// (installed by scripts/deps.sh into build/deps/node) runs the scripts in
// testdata/ on the Linux host and talks to the server over 127.0.0.1.
#include "net/ws_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/loopback_test_util.h"
#include "net/ws_protocol.h"
#include "runtime/heap.h"
#include "runtime/host_tool_test_util.h"

namespace {

// Records the server's events; answers every text with "echo:" + text and
// every binary message with itself, greets each client with "welcome".
class RecordingHook : public wsHookInterface {
 public:
  RecordingHook() { InitializeCriticalSection(&section_); }
  ~RecordingHook() override { DeleteCriticalSection(&section_); }

  void OnServerStartup(wsServerInterface* server) override {
    server_ = server;
    Record("startup");
  }
  void OnServerShutdown() override { Record("shutdown"); }
  void OnConnect(int id) override {
    Record("connect");
    server_->send(id, "welcome");
    int n = InterlockedIncrement(&connects_);
    if (n == broadcastAt) server_->broadcast("all here");
    if (n == stopAt) server_->stop();
  }
  void OnDisconnect(int id) override { Record("disconnect"); }
  void OnMessage(int id, std::string message) override {
    Record("text " + message);
    server_->send(id, "echo:" + message);
  }
  void OnBinaryMessage(int id, std::string message) override {
    Record("binary " + std::to_string(message.size()));
    server_->sendBinary(id, message);
  }

  int Count(const std::string& event) {
    SectionLock lock(&section_);
    int n = 0;
    for (const std::string& e : events_) n += e == event;
    return n;
  }
  bool Has(const std::string& event) { return Count(event) > 0; }

  int broadcastAt = 0;
  int stopAt = 0;

 private:
  void Record(const std::string& event) {
    SectionLock lock(&section_);
    events_.push_back(event);
  }

  CRITICAL_SECTION section_;
  std::vector<std::string> events_;
  wsServerInterface* server_ = nullptr;
  volatile LONG connects_ = 0;
};

::testing::Environment* const winsock = ::testing::AddGlobalTestEnvironment(new net_test::WinsockForTheProgram);

DWORD WINAPI RunServer(void* server) {
  static_cast<wsServer*>(server)->run();
  return 0;
}

class WsServerTest : public ::testing::Test {
 protected:
  void Start(uint32_t maxMessage = kWsDefaultMaxMessage) {
    server_ = std::make_unique<wsServer>(&hook_, 0, maxMessage, htonl(INADDR_LOOPBACK));
    ASSERT_FALSE(server_->failed());
    ASSERT_GT(server_->boundPort(), 0);
    thread_ = CreateThread(nullptr, 0, RunServer, server_.get(), 0, nullptr);
    ASSERT_NE(thread_, nullptr);
  }

  // Waits for the loop to end (after stop()); true when it did.
  bool WaitForLoopEnd() { return WaitForSingleObject(thread_, 10000) == WAIT_OBJECT_0; }

  void TearDown() override {
    if (server_) {
      server_->stop();
      EXPECT_TRUE(WaitForLoopEnd());
      server_.reset();
      EXPECT_TRUE(hook_.Has("shutdown"));
    }
    if (thread_) CloseHandle(thread_);
  }

  // Runs one node script of testdata/ with the port and extra arguments;
  // its standard output.
  std::string RunClient(const char* script, const std::string& arguments = std::string()) {
    std::string scriptPath = host_tools::UnixPathOf(std::string(VYNCC_TEST_SOURCE_DIR) + "/net/testdata/" + script);
    std::string modules = host_tools::UnixPathOf(std::string(VYNCC_TEST_BINARY_DIR) + "/../deps/node/node_modules");
    if (scriptPath.empty() || modules.empty()) return "no host";
    std::string command = "PATH=/usr/local/bin:/usr/bin:/bin:$PATH NODE_PATH='" + modules + "' node '" +
                          scriptPath + "' " + std::to_string(server_->boundPort()) + " " + arguments;
    std::string output;
    if (!net_test::RunHostCommand(command, &output)) return "host shell failed";
    return output;
  }

  RecordingHook hook_;
  std::unique_ptr<wsServer> server_;
  HANDLE thread_ = nullptr;
};

TEST_F(WsServerTest, HandshakeAnswersTheAcceptKeyOfTheSample) {
  Start();
  std::string out = RunClient("ws-handshake-sample-key.js");
  EXPECT_NE(out.find("status:HTTP/1.1 101 Switching Protocols\n"), std::string::npos) << out;
  EXPECT_NE(out.find("accept:s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\n"), std::string::npos) << out;
}

TEST_F(WsServerTest, BadHandshakesGetAnHttpErrorAndAreClosed) {
  Start();
  std::string out = RunClient("ws-bad-handshake.js");
  EXPECT_NE(out.find("missing-key:HTTP/1.1 400 Bad Request|closed\n"), std::string::npos) << out;
  EXPECT_NE(out.find("wrong-version:HTTP/1.1 426 Upgrade Required|Sec-WebSocket-Version: 13|closed\n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("over-long:HTTP/1.1 431 Request Header Fields Too Large|closed\n"), std::string::npos)
      << out;
  EXPECT_FALSE(hook_.Has("connect"));
}

TEST_F(WsServerTest, TextAndBinaryMessagesBothWays) {
  Start();
  std::string out = RunClient("ws-text-binary-echo.js");
  EXPECT_NE(out.find("text:welcome\n"), std::string::npos) << out;
  EXPECT_NE(out.find("text:echo:ol\xC3\xA1 mundo\n"), std::string::npos) << out;
  EXPECT_NE(out.find("binary:000102ff\n"), std::string::npos) << out;
  EXPECT_NE(out.find("close:1000\n"), std::string::npos) << out;
  EXPECT_TRUE(hook_.Has("text ol\xC3\xA1 mundo"));
  EXPECT_TRUE(hook_.Has("binary 4"));
}

TEST_F(WsServerTest, FragmentedMessagesAreAssembled) {
  Start();
  std::string out = RunClient("ws-fragmented-message.js");
  EXPECT_NE(out.find("text:echo:fragmented\n"), std::string::npos) << out;
  EXPECT_NE(out.find("binary:100000:same\n"), std::string::npos) << out;
  EXPECT_NE(out.find("close:1000\n"), std::string::npos) << out;
  EXPECT_EQ(hook_.Count("text fragmented"), 1);
}

TEST_F(WsServerTest, UnmaskedClientFrameIsRefusedWithProtocolError) {
  Start();
  std::string out = RunClient("ws-unmasked-frame.js");
  EXPECT_NE(out.find("status:HTTP/1.1 101 Switching Protocols\n"), std::string::npos) << out;
  EXPECT_NE(out.find("close:1002\n"), std::string::npos) << out;
  EXPECT_NE(out.find("end\n"), std::string::npos) << out;
  EXPECT_FALSE(hook_.Has("text Hello"));
}

TEST_F(WsServerTest, PingIsAnsweredWithPongOfTheSamePayload) {
  Start();
  std::string out = RunClient("ws-ping-pong.js");
  EXPECT_NE(out.find("pong:abc\n"), std::string::npos) << out;
  EXPECT_NE(out.find("close:1000\n"), std::string::npos) << out;
}

TEST_F(WsServerTest, CloseHandshakeEchoesTheStatusCode) {
  Start();
  std::string out = RunClient("ws-close-status.js");
  EXPECT_NE(out.find("close:4001\n"), std::string::npos) << out;
  server_->stop();
  ASSERT_TRUE(WaitForLoopEnd());
  EXPECT_EQ(hook_.Count("disconnect"), 1);
}

TEST_F(WsServerTest, MessageOverTheLimitClosesWithTooBig) {
  Start(1024);
  std::string out = RunClient("ws-message-too-big.js");
  EXPECT_NE(out.find("text:echo:small\n"), std::string::npos) << out;
  EXPECT_NE(out.find("close:1009\n"), std::string::npos) << out;
  EXPECT_EQ(hook_.Count("text small"), 1);
}

TEST_F(WsServerTest, SeveralClientsAtOnce) {
  hook_.broadcastAt = 12;
  Start();
  std::string out = RunClient("ws-several-clients.js", "12");
  EXPECT_NE(out.find("all:12\n"), std::string::npos) << out;
  EXPECT_EQ(hook_.Count("connect"), 12);
}

TEST_F(WsServerTest, StopWithClientsConnectedClosesThemAndEndsTheLoop) {
  hook_.stopAt = 3;
  Start();
  std::string out = RunClient("ws-server-stop.js", "3");
  EXPECT_NE(out.find("ended:3\n"), std::string::npos) << out;
  size_t goingAway = 0;
  for (size_t at = out.find("close:1001\n"); at != std::string::npos; at = out.find("close:1001\n", at + 1)) goingAway++;
  EXPECT_EQ(goingAway, 3u) << out;
  ASSERT_TRUE(WaitForLoopEnd());
  EXPECT_EQ(server_->clientCount(), 0);
  EXPECT_EQ(hook_.Count("disconnect"), 3);
  server_.reset();
  EXPECT_TRUE(hook_.Has("shutdown"));
}

// A blocking loopback connection to the server under test.
SOCKET ConnectTo(int port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(u_short(port));
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

// Polls a condition for up to ten seconds.
template <typename Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 1000; i++) {
    if (condition()) return true;
    Sleep(10);
  }
  return condition();
}

TEST_F(WsServerTest, FiftyFirstClientWaitsForAFreeSlot) {
  Start();
  std::vector<SOCKET> sockets;
  for (int i = 0; i < kWsMaxClients; i++) {
    sockets.push_back(ConnectTo(server_->boundPort()));
    ASSERT_NE(sockets.back(), INVALID_SOCKET);
  }
  ASSERT_TRUE(Eventually([&] { return server_->clientCount() == kWsMaxClients; }));
  SOCKET extra = ConnectTo(server_->boundPort());  // waits in the listen backlog
  ASSERT_NE(extra, INVALID_SOCKET);
  Sleep(100);
  EXPECT_EQ(server_->clientCount(), kWsMaxClients);
  closesocket(sockets[7]);
  sockets[7] = extra;
  // The slot of the closed client goes to the waiting connection.
  EXPECT_TRUE(Eventually([&] { return hook_.Count("disconnect") == 1; }));
  EXPECT_TRUE(Eventually([&] { return server_->clientCount() == kWsMaxClients; }));
  for (SOCKET s : sockets) closesocket(s);
  EXPECT_TRUE(Eventually([&] { return server_->clientCount() == 0; }));
  // None of them shook hands: disconnects without connects.
  EXPECT_EQ(hook_.Count("connect"), 0);
  EXPECT_EQ(hook_.Count("disconnect"), kWsMaxClients + 1);
}

TEST_F(WsServerTest, RequestThatIsNeitherHandshakeNorFrameIsRefused) {
  Start();
  SOCKET s = ConnectTo(server_->boundPort());
  ASSERT_NE(s, INVALID_SOCKET);
  const char junk[] = "\x83\x00 this is not HTTP\r\n\r\n";
  send(s, junk, int(sizeof(junk) - 1), 0);
  std::string answer;
  char buffer[512];
  int n;
  while ((n = recv(s, buffer, sizeof(buffer), 0)) > 0) answer.append(buffer, size_t(n));
  closesocket(s);
  EXPECT_EQ(answer.compare(0, 32, "HTTP/1.1 405 Method Not Allowed\r"), 0) << answer;
  EXPECT_TRUE(Eventually([&] { return hook_.Count("disconnect") == 1; }));
}

TEST_F(WsServerTest, StopFromAnotherThreadBeforeTheLoopRuns) {
  server_ = std::make_unique<wsServer>(&hook_, 0, kWsDefaultMaxMessage, htonl(INADDR_LOOPBACK));
  server_->stop();
  server_->run();  // returns at once
  server_.reset();
  EXPECT_TRUE(hook_.Has("startup"));
  EXPECT_TRUE(hook_.Has("shutdown"));
}

TEST_F(WsServerTest, PortInUseFailsWithoutStartup) {
  Start();
  RecordingHook other;
  {
    wsServer second(&other, server_->boundPort(), kWsDefaultMaxMessage, htonl(INADDR_LOOPBACK));
    EXPECT_TRUE(second.failed());
    second.run();  // returns at once
  }
  EXPECT_FALSE(other.Has("startup"));
  EXPECT_TRUE(other.Has("shutdown"));
}

TEST_F(WsServerTest, SendsToFreeOrBadIdsDoNothing) {
  Start();
  server_->send(-1, "x");
  server_->send(kWsMaxClients, "x");
  server_->send(0, "x");
  server_->sendBinary(7, "x");
  server_->broadcast("x");
  server_->disconnectClient(3, 1000, "x");
  EXPECT_EQ(server_->clientCount(), 0);
}

}  // namespace
