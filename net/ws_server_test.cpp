// The WebSocket server against a real client: node with the "ws" package
// (installed by scripts/deps.sh into build/deps/node) runs the scripts in
// testdata/ on the Linux host and talks to the server over 127.0.0.1.
#include "net/ws_server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "net/loopback_test_util.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"
#include "net/ws_protocol.h"
#include "net/ws_raw_client_test_util.h"
#include "runtime/heap.h"
#include "runtime/host_tool_test_util.h"
#include "testing/test_paths.h"

namespace {

using net_test::Eventually;
SOCKET ConnectTo(int port) { return net_test::ConnectLoopback(port); }

// Records the server's events; answers every text with "echo:" + text and
// every binary message with itself, greets each client with "welcome".
class RecordingHook : public wsHookInterface {
 public:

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
  void OnDisconnect(int id) override {
    if (id == stalledId) InterlockedExchange(&stalledGone, 1);
    Record("disconnect");
  }
  void OnMessage(int id, std::string message) override {
    if (message == "stall-me") InterlockedExchange(&stalledId, id);
    if (message == "others-done") InterlockedExchange(&othersDoneId, id);
    Record("text " + message);
    server_->send(id, "echo:" + message);
  }
  void OnBinaryMessage(int id, std::string message) override {
    Record("binary " + std::to_string(message.size()));
    server_->sendBinary(id, message);
  }

  int Count(const std::string& event) {
    SectionLock lock(section_);
    int n = 0;
    for (const std::string& e : events_) n += e == event;
    return n;
  }
  bool Has(const std::string& event) { return Count(event) > 0; }
  void OnClosing(int id, int status) override { Record("closing " + std::to_string(status)); }
  volatile LONG stalledId = -1;
  volatile LONG stalledGone = 0;
  volatile LONG othersDoneId = -1;

  int broadcastAt = 0;
  int stopAt = 0;

 private:
  void Record(const std::string& event) {
    SectionLock lock(section_);
    events_.push_back(event);
  }

  CriticalSection section_;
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
    server_->setLimits(limits_);
    ASSERT_FALSE(server_->failed());
    ASSERT_GT(server_->boundPort(), 0);
    thread_.reset(CreateThread(nullptr, 0, RunServer, server_.get(), 0, nullptr));
    ASSERT_TRUE(thread_);
  }

  // Waits for the loop to end (after stop()); true when it did.
  bool WaitForLoopEnd() { return WaitForSingleObject(thread_.get(), 10000) == WAIT_OBJECT_0; }

  void TearDown() override {
    if (server_) {
      server_->stop();
      EXPECT_TRUE(WaitForLoopEnd());
      server_.reset();
      EXPECT_TRUE(hook_.Has("shutdown"));
    }
    thread_.reset();
  }

  // Runs one node script of testdata/ with the port and extra arguments;
  // its standard output.
  std::string RunClient(const char* script, const std::string& arguments = std::string()) {
    std::string scriptPath = host_tools::UnixPathOf(vyncc_testing::TestSourceDir() + "/net/testdata/" + script);
    std::string modules = host_tools::UnixPathOf(vyncc_testing::TestDepsDir() + "/node/node_modules");
    if (scriptPath.empty() || modules.empty()) return "no host";
    std::string command = "PATH=/usr/local/bin:/usr/bin:/bin:$PATH NODE_PATH='" + modules + "' node '" +
                          scriptPath + "' " + std::to_string(server_->boundPort()) + " " + arguments;
    std::string output;
    if (!net_test::RunHostCommand(command, &output)) return "host shell failed";
    return output;
  }

  RecordingHook hook_;
  wsServerLimits limits_;
  std::unique_ptr<wsServer> server_;
  ScopedHandle thread_;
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



using ws_test::CloseReasonOf;
using ws_test::CloseStatusOf;
using ws_test::FramesOf;
using ws_test::OpenClient;
using ws_test::ReadToEnd;
using ws_test::SendAndReadToEnd;

// A full table still answers: while the connections in it are young, a
// newcomer gets 503 and is closed.
TEST_F(WsServerTest, FullTableAnswers503) {
  limits_.evictPendingAfterMs = 60000;
  Start();
  std::vector<ScopedSocket> sockets;
  for (int i = 0; i < kWsMaxClients; i++) {
    sockets.emplace_back(ConnectTo(server_->boundPort()));
    ASSERT_TRUE(sockets.back());
  }
  ASSERT_TRUE(Eventually([&] { return server_->clientCount() == kWsMaxClients; }));
  ScopedSocket extra(ConnectTo(server_->boundPort()));
  ASSERT_TRUE(extra);
  EXPECT_EQ(ReadToEnd(extra.get()).compare(0, 33, "HTTP/1.1 503 Service Unavailable\r"), 0);
  EXPECT_EQ(server_->refusedCount(), 1);
  EXPECT_EQ(hook_.Count("disconnect"), 0);
}

// A connection still in its handshake after a while gives its slot to a
// newcomer when the table is full.
TEST_F(WsServerTest, StalledHandshakeGivesWayInAFullTable) {
  limits_.evictPendingAfterMs = 200;
  Start();
  std::vector<ScopedSocket> sockets;
  for (int i = 0; i < kWsMaxClients; i++) {
    sockets.emplace_back(ConnectTo(server_->boundPort()));
    ASSERT_TRUE(sockets.back());
  }
  ASSERT_TRUE(Eventually([&] { return server_->clientCount() == kWsMaxClients; }));
  Sleep(300);
  ScopedSocket late = OpenClient(server_->boundPort());
  EXPECT_TRUE(late);
  EXPECT_TRUE(Eventually([&] { return hook_.Count("connect") == 1; }));
  EXPECT_EQ(hook_.Count("disconnect"), 1);
  EXPECT_EQ(server_->clientCount(), kWsMaxClients);
  EXPECT_EQ(server_->refusedCount(), 0);
  sockets.clear();
  EXPECT_TRUE(Eventually([&] { return server_->clientCount() == 1; }));
}

TEST_F(WsServerTest, FullTableOfOpenClientsAnswers503) {
  Start();
  std::vector<ScopedSocket> sockets;
  for (int i = 0; i < kWsMaxClients; i++) {
    sockets.push_back(OpenClient(server_->boundPort()));
    ASSERT_TRUE(sockets.back()) << i;
  }
  ScopedSocket extra(ConnectTo(server_->boundPort()));
  ASSERT_TRUE(extra);
  const char request[] = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  send(extra.get(), request, int(sizeof(request) - 1), 0);
  std::string answer = ReadToEnd(extra.get());
  EXPECT_EQ(answer.compare(0, 33, "HTTP/1.1 503 Service Unavailable\r"), 0) << answer;
  EXPECT_EQ(hook_.Count("connect"), kWsMaxClients);
}

// Fifty connections that never say anything do not keep a real client out.
TEST_F(WsServerTest, SilentConnectionsDoNotLockOutARealClient) {
  limits_.handshakeTimeoutMs = 4000;
  Start();
  std::vector<ScopedSocket> sockets;
  for (int i = 0; i < kWsMaxClients; i++) sockets.emplace_back(ConnectTo(server_->boundPort()));
  ASSERT_TRUE(Eventually([&] { return server_->clientCount() == kWsMaxClients; }));
  Sleep(600);
  std::string out = RunClient("ws-text-binary-echo.js");
  EXPECT_NE(out.find("text:echo:ol\xC3\xA1 mundo\n"), std::string::npos) << out;
  // And the silent ones are closed once their handshake time is up.
  EXPECT_TRUE(Eventually([&] { return server_->clientCount() == 0; }));
  for (ScopedSocket& s : sockets) EXPECT_EQ(ReadToEnd(s.get()), "");
}

// Clients that vanish in the middle of the handshake, of a frame's header or
// of its payload, half of them with a reset, give their slots back as soon
// as they have gone (the time-outs are far away): the table takes fifty new
// clients after them.
TEST_F(WsServerTest, VanishedClientsGiveTheirSlotsBack) {
  limits_.handshakeTimeoutMs = 120000;
  limits_.idleTimeoutMs = 0;
  limits_.evictPendingAfterMs = 120000;
  Start();
  for (int round = 0; round < 2; round++) {
    std::string out = RunClient("ws-vanishing-clients.js", "30");
    ASSERT_NE(out.find("gone:30\n"), std::string::npos) << out;
    EXPECT_TRUE(Eventually([&] { return server_->clientCount() == 0; }, 5000))
        << server_->clientCount() << " slots still held after round " << round;
  }
  EXPECT_EQ(hook_.Count("disconnect"), 60);
  EXPECT_EQ(hook_.Count("connect"), 40);
  std::vector<ScopedSocket> sockets;
  for (int i = 0; i < kWsMaxClients; i++) {
    sockets.push_back(OpenClient(server_->boundPort()));
    EXPECT_TRUE(sockets.back()) << i;
  }
  EXPECT_EQ(server_->refusedCount(), 0);
}

TEST_F(WsServerTest, HandshakeTimeOutClosesASilentConnection) {
  limits_.handshakeTimeoutMs = 300;
  Start();
  ScopedSocket s(ConnectTo(server_->boundPort()));
  ASSERT_TRUE(s);
  send(s.get(), "GET / HTTP/1.1\r\n", 16, 0);  // and never the rest
  DWORD started = GetTickCount();
  EXPECT_EQ(ReadToEnd(s.get()), "");
  DWORD took = GetTickCount() - started;
  EXPECT_GE(took, 250u);
  // On the limit set, not the default's 10 s (a loaded machine may take a
  // few seconds over the 300 ms).
  EXPECT_LT(took, 8000u);
  EXPECT_TRUE(Eventually([&] { return hook_.Count("disconnect") == 1; }));
  EXPECT_EQ(hook_.Count("connect"), 0);
}

// A silent open client is pinged at half the idle time and closed with
// 1001 at the end of it; one that answers the ping stays.
TEST_F(WsServerTest, IdleClientsArePingedThenClosed) {
  // Pinged after 1.5 s of silence, closed after 3 s: the lively client has
  // 1.5 s to answer, which a loaded machine still gives it.
  limits_.idleTimeoutMs = 3000;
  Start();
  ScopedSocket silent = OpenClient(server_->boundPort());
  ASSERT_TRUE(silent);
  ScopedSocket lively = OpenClient(server_->boundPort());
  ASSERT_TRUE(lively);
  // The lively client answers each ping with a pong.
  DWORD timeout = 100;
  setsockopt(lively.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
  std::string livelyBytes;
  DWORD started = GetTickCount();
  size_t pongs = 0;
  while (GetTickCount() - started < 4500) {
    char buffer[256];
    int n = recv(lively.get(), buffer, sizeof(buffer), 0);
    if (n > 0) livelyBytes.append(buffer, size_t(n));
    size_t pings = 0;
    for (const wsFrame& f : FramesOf(livelyBytes)) pings += f.opcode == kWsOpPing;
    for (; pongs < pings; pongs++) {
      std::string pong = wsEncodeFrame(kWsOpPong, "keep-alive", 10, true, 0x11223344);
      send(lively.get(), pong.data(), int(pong.size()), 0);
    }
  }
  std::vector<wsFrame> frames = FramesOf(ReadToEnd(silent.get()));
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[0].payload, "welcome");
  EXPECT_EQ(frames[1].opcode, kWsOpPing);
  EXPECT_EQ(CloseStatusOf(frames.back()), kWsCloseGoingAway);
  EXPECT_GE(pongs, 1u);
  // The close frame is followed by the end of the server's side; the silent
  // client never closes its own, so the server lets it go after the linger
  // time.
  EXPECT_TRUE(Eventually([&] { return hook_.Count("disconnect") == 1; }));
  EXPECT_EQ(server_->clientCount(), 1);
}

struct FloodArgs {
  wsServer* server;
  RecordingHook* hook;
  int others;
  volatile LONG abandon = 0;  // the client script has ended: stop waiting
  int sent = 0;
  bool stalledWhileOthersRan = false;
};

// Waits for the condition while the client script runs; false when it has
// ended or a minute has passed (a bound for a hang only).
template <typename Condition>
bool WhileClientRuns(FloodArgs* args, Condition condition) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(5)) {
    if (condition()) return true;
    if (args->abandon) return false;
  }
  return condition();
}

// Floods the stalled client with 64 KiB messages from another thread (sends
// never wait): first 24 MiB, deeper than the socket buffers of a loopback
// connection and under the server's bound (32 MiB), then lets the others
// start ("go"); once they are done, notes that the stalled client was still
// open, floods it over the bound and tells the script it is being closed.
DWORD WINAPI Flood(void* argument) {
  FloodArgs* args = static_cast<FloodArgs*>(argument);
  RecordingHook* hook = args->hook;
  if (!WhileClientRuns(args, [&] { return hook->stalledId >= 0; })) return 0;
  const int id = hook->stalledId;
  std::string big(65536, 'f');
  for (; args->sent < 384; args->sent++) args->server->send(id, big);
  if (!WhileClientRuns(args, [&] { return hook->Count("connect") >= args->others + 1; })) return 0;
  args->server->broadcast("go");
  if (!WhileClientRuns(args, [&] { return hook->othersDoneId >= 0; })) return 0;
  args->stalledWhileOthersRan = !hook->Has("closing 1008") && !hook->stalledGone;
  for (; args->sent < 2000 && !hook->Has("closing 1008"); args->sent++) args->server->send(id, big);
  if (!WhileClientRuns(args, [&] { return hook->Has("closing 1008"); })) return 0;
  args->server->send(hook->othersDoneId, "stalled-closed");
  return 0;
}

// Fifty clients, one of which never reads while it is sent more than it can
// take: the others all get their echoes while the server holds a deep queue
// for it, and the stalled one is closed with 1008 once it goes over its bound.
TEST_F(WsServerTest, ClientThatStopsReadingDoesNotHoldUpTheOthers) {
  limits_.maxQueued = 32 * 1024 * 1024;
  Start();
  FloodArgs args{server_.get(), &hook_, kWsMaxClients - 1};
  ScopedHandle flood(CreateThread(nullptr, 0, Flood, &args, 0, nullptr));
  ASSERT_TRUE(flood);
  std::string out = RunClient("ws-one-client-never-reads.js", std::to_string(kWsMaxClients - 1));
  InterlockedExchange(&args.abandon, 1);
  ASSERT_EQ(WaitForSingleObject(flood.get(), 60000), WAIT_OBJECT_0);
  flood.reset();
  EXPECT_NE(out.find("all:49\n"), std::string::npos) << out;
  EXPECT_TRUE(args.stalledWhileOthersRan) << "the stalled client was closed before the others were done";
  EXPECT_NE(out.find("stalled-closed\n"), std::string::npos) << out;
  EXPECT_TRUE(hook_.Has("closing 1008"));
  size_t at = out.find("slowest:");
  if (at != std::string::npos) {
    std::printf("slowest echo with a stalled client: %d ms (%d floods sent)\n", std::atoi(out.c_str() + at + 8),
                args.sent);
  }
}

// The close frame reaches a client that was over its queue once it reads again.
TEST_F(WsServerTest, ClientOverItsQueueIsClosedWith1008) {
  limits_.maxQueued = 256 * 1024;
  Start();
  ScopedSocket s = OpenClient(server_->boundPort());
  ASSERT_TRUE(s);
  ASSERT_TRUE(Eventually([&] { return hook_.Count("connect") == 1; }));
  std::string big(65536, 'q');
  DWORD started = GetTickCount();
  for (int i = 0; i < 500 && !hook_.Has("closing 1008"); i++) server_->send(0, big);
  EXPECT_LT(GetTickCount() - started, 2000u);  // no send waited for the client
  ASSERT_TRUE(Eventually([&] { return hook_.Has("closing 1008"); }));
  std::vector<wsFrame> frames = FramesOf(ReadToEnd(s.get()));
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(CloseStatusOf(frames.back()), kWsClosePolicyViolation);
  EXPECT_TRUE(Eventually([&] { return hook_.Count("disconnect") == 1; }));
}

TEST_F(WsServerTest, LargeMessagesBothWays) {
  Start(8 * 1024 * 1024);
  std::string out = RunClient("ws-large-echo.js", "65536 1000000 4194304 3");
  EXPECT_NE(out.find("echo:65536:same\n"), std::string::npos) << out;
  EXPECT_NE(out.find("echo:1000000:same\n"), std::string::npos) << out;
  EXPECT_NE(out.find("echo:4194304:same\n"), std::string::npos) << out;
  EXPECT_NE(out.find("echo:3:same\n"), std::string::npos) << out;
  EXPECT_NE(out.find("close:1000\n"), std::string::npos) << out;
}

// A binary message of the largest size the server takes (16 MiB) comes back
// whole; one byte more is answered with a close frame carrying 1009.
TEST_F(WsServerTest, MessageOfTheLargestSizeEchoesAndOneByteMoreClosesWith1009) {
  Start();
  std::string out = RunClient("ws-large-echo.js", std::to_string(kWsDefaultMaxMessage));
  EXPECT_NE(out.find("echo:16777216:same\n"), std::string::npos) << out;
  EXPECT_NE(out.find("close:1000\n"), std::string::npos) << out;
  out = RunClient("ws-text-and-binary-echo.js", std::to_string(kWsDefaultMaxMessage + 1));
  // The hook greets the client and answers text with "echo:" before it.
  EXPECT_NE(out.find("text:different\n"), std::string::npos) << out;
  EXPECT_NE(out.find("close:1009\n"), std::string::npos) << out;
  EXPECT_TRUE(hook_.Has("closing 1009"));
}

// A text and a binary message of exactly the limit (16 MiB) are both
// echoed; one byte more of either kind closes the connection with 1009.
TEST_F(WsServerTest, TextAndBinaryMessagesAtTheLimitEchoAndOneByteMoreCloses) {
  Start();
  std::string out = RunClient("ws-limit-messages.js", std::to_string(kWsDefaultMaxMessage) + " text");
  EXPECT_NE(out.find("text:16777216:same\n"), std::string::npos) << out;
  EXPECT_NE(out.find("binary:16777216:same\n"), std::string::npos) << out;
  EXPECT_NE(out.find("close:1009\n"), std::string::npos) << out;
  out = RunClient("ws-limit-messages.js", std::to_string(kWsDefaultMaxMessage) + " binary over-only");
  EXPECT_EQ(out, "close:1009\n");
  EXPECT_EQ(hook_.Count("closing 1009"), 2);
}

// A message and the close frame that follows it in one write: the echo
// queued before the close goes out whole, then the answering close frame,
// and only then does the server end the connection.
TEST_F(WsServerTest, ReplyQueuedBeforeThePeersCloseGoesOutWholeBeforeTheClose) {
  Start();
  struct Case {
    int opcode;
    size_t size;
  } cases[] = {{kWsOpText, 8u << 20},
               {kWsOpBinary, 8u << 20},
               {kWsOpText, kWsDefaultMaxMessage},
               {kWsOpBinary, kWsDefaultMaxMessage}};
  int disconnects = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE((c.opcode == kWsOpText ? "text of " : "binary of ") + std::to_string(c.size));
    const std::string payload = ws_test::PatternPayload(c.opcode, c.size);
    const std::string echo = c.opcode == kWsOpText ? "echo:" + payload : payload;
    const std::string out = ws_test::SendMessageAndCloseAtOnce(server_->boundPort(), c.opcode, payload);
    std::vector<wsFrame> frames = FramesOf(out);
    ASSERT_EQ(frames.size(), 3u) << out.size() << " bytes came";
    EXPECT_EQ(frames[0].payload, "welcome");
    EXPECT_EQ(frames[1].opcode, c.opcode);
    EXPECT_EQ(frames[1].payload.size(), echo.size());
    EXPECT_TRUE(frames[1].payload == echo) << "the echo's bytes differ";
    EXPECT_EQ(CloseStatusOf(frames[2]), kWsCloseNormal);
    ++disconnects;
    EXPECT_TRUE(Eventually([&] { return hook_.Count("disconnect") == disconnects; }));
  }
}

// A client that sends its close but stops reading is let go once the close
// linger passes without it taking anything; it never gets the close frame.
TEST_F(WsServerTest, ClientThatStopsReadingAfterItsCloseIsLetGoAfterTheLinger) {
  limits_.closeLingerMs = 300;
  Start();
  ScopedSocket s = OpenClient(server_->boundPort());
  ASSERT_TRUE(s);
  const std::string payload = ws_test::PatternPayload(kWsOpBinary, kWsDefaultMaxMessage);
  const char status[2] = {char(1000 >> 8), char(1000 & 0xFF)};
  const std::string bytes = wsEncodeFrame(kWsOpBinary, payload.data(), payload.size(), true, 0x01020304) +
                            wsEncodeFrame(kWsOpClose, status, 2, true, 0x01020304);
  ASSERT_EQ(send(s.get(), bytes.data(), int(bytes.size()), 0), int(bytes.size()));
  ASSERT_TRUE(Eventually([&] { return hook_.Count("disconnect") == 1; }));
  std::vector<wsFrame> frames = FramesOf(ReadToEnd(s.get()));
  // The greeting, and of the echo only what the socket's buffers held.
  ASSERT_EQ(frames.size(), 1u) << "a whole echo or a close frame came after the linger";
  EXPECT_EQ(frames[0].payload, "welcome");
}

// Frames a client may not send close the connection with the status named;
// bytes no frame can begin with (a reserved opcode) are answered with the
// reason "Goodbye...".
TEST_F(WsServerTest, BadFramesCloseWithTheirStatus) {
  struct Case {
    std::string frame;
    int status;
    bool goodbye;
  } cases[] = {
      {wsEncodeFrame(3, "x", 1, true, 0x01020304), kWsCloseProtocolError, true},   // reserved data opcode
      {wsEncodeFrame(11, "", 0, true, 0x01020304), kWsCloseProtocolError, true},   // reserved control opcode
      {wsEncodeFrame(kWsOpClose, "\x03\xE8\xC3\x28", 4, true, 0x01020304), kWsCloseInvalidData, false},
      {wsEncodeFrame(kWsOpClose, "\x03\xEC", 2, true, 0x01020304), kWsCloseProtocolError, false},  // 1004
      {wsEncodeFrame(kWsOpText, "\xFF", 1, true, 0x01020304), kWsCloseInvalidData, false},
      {wsEncodeFrame(kWsOpClose, "\x0F\xA1ok", 4, true, 0x01020304), 4001, false},
  };
  Start();
  for (const Case& c : cases) {
    ScopedSocket s = OpenClient(server_->boundPort());
    ASSERT_TRUE(s);
    send(s.get(), c.frame.data(), int(c.frame.size()), 0);
    std::vector<wsFrame> frames = FramesOf(ReadToEnd(s.get()));
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(CloseStatusOf(frames.back()), c.status);
    EXPECT_EQ(CloseReasonOf(frames.back()) == "Goodbye...", c.goodbye) << CloseReasonOf(frames.back());
  }
}

// What the process writes to its standard output while the object lives
// (the server's trace): the output goes to a file meanwhile. Text() puts the
// output back and answers what was written.
class StandardOutputCapture {
 public:
  StandardOutputCapture() {
    char folder[MAX_PATH];
    GetTempPathA(sizeof(folder), folder);
    path_ = std::string(folder) + "vyncc-ws-trace-" + std::to_string(GetCurrentProcessId()) + ".txt";
    std::fflush(stdout);
    saved_ = _dup(_fileno(stdout));
    int file = _open(path_.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (saved_ >= 0 && file >= 0) _dup2(file, _fileno(stdout));
    if (file >= 0) _close(file);
  }
  ~StandardOutputCapture() { Text(); }
  std::string Text() {
    if (saved_ >= 0) {
      std::fflush(stdout);
      _dup2(saved_, _fileno(stdout));
      _close(saved_);
      saved_ = -1;
      host_tools::ReadWholeFile(path_, &text_);
      DeleteFileA(path_.c_str());
    }
    return text_;
  }

 private:
  std::string path_;
  std::string text_;
  int saved_ = -1;
};

// A client whose first bytes are neither "GET" nor a frame with a known
// opcode (an HTTP request of another method, a reserved opcode, reserved
// bits) is answered with a close frame whose reason is "Goodbye..." and is
// disconnected, with the trace "sent invalid hybi10 data!" and the reason
// "invalid hybi10 data"; the hook hears of no connect and no message.
TEST_F(WsServerTest, FirstBytesThatAreNeitherHandshakeNorFrameAreAnsweredGoodbye) {
  using namespace std::string_literals;
  const std::string cases[] = {
      "\x83\x00 this is not HTTP\r\n\r\n"s,                 // reserved opcode 3
      "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n",  // 'P': reserved bits
      "GEX / HTTP/1.1\r\n\r\n",                              // 'G': opcode 7
      wsEncodeFrame(12, "", 0, true, 0x01020304),             // reserved control opcode
  };
  Start();
  StandardOutputCapture output;
  int disconnects = 0;
  std::vector<std::string> answers;
  for (const std::string& bytes : cases) {
    answers.push_back(SendAndReadToEnd(server_->boundPort(), bytes));
    ++disconnects;
    if (!Eventually([&] { return hook_.Count("disconnect") == disconnects; })) break;
  }
  const std::string trace = output.Text();
  ASSERT_EQ(answers.size(), std::size(cases));
  for (size_t i = 0; i < answers.size(); i++) {
    SCOPED_TRACE(i);
    std::vector<wsFrame> frames = FramesOf(answers[i]);
    ASSERT_EQ(frames.size(), 1u) << answers[i];
    EXPECT_EQ(frames[0].opcode, kWsOpClose);
    EXPECT_EQ(CloseStatusOf(frames[0]), kWsCloseProtocolError);
    EXPECT_EQ(CloseReasonOf(frames[0]), "Goodbye...");
  }
  EXPECT_EQ(hook_.Count("disconnect"), int(std::size(cases)));
  EXPECT_EQ(hook_.Count("connect"), 0);
  size_t invalid = 0, reasons = 0;
  for (size_t at = trace.find("] sent invalid hybi10 data!\n"); at != std::string::npos;
       at = trace.find("] sent invalid hybi10 data!\n", at + 1)) {
    invalid++;
  }
  for (size_t at = trace.find("] disconnected. Reason: invalid hybi10 data\n"); at != std::string::npos;
       at = trace.find("] disconnected. Reason: invalid hybi10 data\n", at + 1)) {
    reasons++;
  }
  EXPECT_EQ(invalid, std::size(cases)) << trace;
  EXPECT_EQ(reasons, std::size(cases)) << trace;
}

// A client that sends frames without a handshake speaks them from the
// start: its text reaches the hook (without OnConnect) and is answered, its
// ping gets a pong and its close is echoed. Its frames follow the rules of
// any other client's: an unmasked one is refused.
TEST_F(WsServerTest, ClientThatSendsFramesWithoutAHandshakeIsServed) {
  Start();
  const char status[2] = {char(1000 >> 8), char(1000 & 0xFF)};
  std::string out = SendAndReadToEnd(server_->boundPort(), wsEncodeFrame(kWsOpText, "hi", 2, true, 0x01020304) +
                                                               wsEncodeFrame(kWsOpPing, "abc", 3, true, 0x05060708) +
                                                               wsEncodeFrame(kWsOpClose, status, 2, true, 0x0A0B0C0D));
  std::vector<wsFrame> frames = FramesOf(out);
  ASSERT_EQ(frames.size(), 3u) << out;
  EXPECT_EQ(frames[0].opcode, kWsOpText);
  EXPECT_EQ(frames[0].payload, "echo:hi");
  EXPECT_EQ(frames[1].opcode, kWsOpPong);
  EXPECT_EQ(frames[1].payload, "abc");
  EXPECT_EQ(CloseStatusOf(frames[2]), kWsCloseNormal);
  EXPECT_TRUE(hook_.Has("text hi"));
  EXPECT_TRUE(Eventually([&] { return hook_.Count("disconnect") == 1; }));
  EXPECT_EQ(hook_.Count("connect"), 0);

  // A first byte alone is waited on: "G" may open a request head.
  ScopedSocket s(ConnectTo(server_->boundPort()));
  ASSERT_TRUE(s);
  send(s.get(), "G", 1, 0);
  // Lets the byte leave alone (the test holds either way: the two parts
  // together are a handshake too).
  Sleep(50);
  const char rest[] = "ET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  send(s.get(), rest, int(sizeof(rest) - 1), 0);
  EXPECT_TRUE(Eventually([&] { return hook_.Count("connect") == 1; }));
  s.reset();

  out = SendAndReadToEnd(server_->boundPort(), wsEncodeFrame(kWsOpText, "bare", 4));
  frames = FramesOf(out);
  ASSERT_EQ(frames.size(), 1u) << out;
  EXPECT_EQ(CloseReasonOf(frames[0]), "Goodbye...");
  EXPECT_FALSE(hook_.Has("text bare"));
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

// The console trace as the server writes it: the start line without the
// port, the handshake's version and key, and for each frame its head and
// where its payload begins (after the extended length, then after the
// mask). Nothing of a payload is printed.
TEST_F(WsServerTest, ConsoleTraceShowsHandshakeAndFrameHeadsButNoPayload) {
  StandardOutputCapture output;
  Start();
  std::string out = RunClient("ws-handshake-sample-key.js");
  EXPECT_NE(out.find("accept:s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\n"), std::string::npos) << out;
  std::string payload;
  while (payload.size() < 200) payload += "private-words-";
  payload.resize(200);
  out = RunClient("ws-echo-once.js", payload);
  EXPECT_NE(out.find("text:welcome\n"), std::string::npos) << out;
  ASSERT_TRUE(Eventually([&] { return hook_.Count("disconnect") == 2; }));
  ASSERT_TRUE(hook_.Has("text " + payload));
  const std::string trace = output.Text();
  const char* expected[] = {
      "[MESSAGE] Server started. Now listening on port\n",
      "VERS |13| \n",
      "KEY |dGhlIHNhbXBsZSBub25jZQ==|\n",
      // The 200-byte text: a 16-bit length, then the mask.
      "Header: OPCODE 1 MASKED? 1, LENGTH: 126\nPayload offset: 2 \nPayload offset: 6 \n",
      // The client's close with its status code.
      "Header: OPCODE 8 MASKED? 1, LENGTH: 2\nPayload offset: 0 \nPayload offset: 4 \n",
  };
  for (const char* line : expected) EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << trace;
  EXPECT_EQ(trace.find("private-words"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("welcome"), std::string::npos) << trace;
}

}  // namespace

