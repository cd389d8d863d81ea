// Throughput of the network servers under Wine, beside a bare WinSock echo
// in the same process on the same loopback: WebSocket echo round trips per
// second (32 B and 64 KiB messages, one and 64 in flight) and HTTP requests
// per second. The WebSocket server and the bare echo are measured in turns
// (several short slices each, one after the other), so that a change in the
// machine's load falls on both alike; the client is the same code for both
// and reads WebSocket frames by their headers alone. Prints figures; not part
// of the test run.
//
//   net_bench.exe [seconds per figure, default 3] [turns, default 6]
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/http_server.h"
#include "net/ws_protocol.h"
#include "net/ws_server.h"
#include "runtime/scoped_handle.h"

namespace {

double g_seconds = 3.0;
int g_turns = 6;

class EchoHook : public wsHookInterface {
 public:
  void OnServerStartup(wsServerInterface* server) override { server_ = server; }
  void OnServerShutdown() override {}
  void OnConnect(int) override {}
  void OnDisconnect(int) override {}
  void OnMessage(int id, std::string message) override { server_->send(id, std::move(message)); }
  void OnBinaryMessage(int id, std::string message) override { server_->sendBinary(id, std::move(message)); }

 private:
  wsServerInterface* server_ = nullptr;
};

DWORD WINAPI RunWs(void* server) {
  static_cast<wsServer*>(server)->run();
  return 0;
}

SOCKET Connect(int port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(u_short(port));
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    CloseOwnedSocket(s);
    return INVALID_SOCKET;
  }
  BOOL noDelay = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
  return s;
}

bool SendAll(SOCKET s, const char* data, size_t length) {
  size_t sent = 0;
  while (sent < length) {
    int n = send(s, data + sent, int(length - sent), 0);
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

bool SendAll(SOCKET s, const std::string& bytes) { return SendAll(s, bytes.data(), bytes.size()); }

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

// Processor seconds (user and kernel) a thread has used; 0 without one.
double ThreadSeconds(HANDLE thread) {
  FILETIME created, exited, kernel, user;
  if (!thread || !GetThreadTimes(thread, &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {
    return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

// One client connection of the echo figures: keeps inFlight messages going
// and counts the ones that come back. framed: the server answers WebSocket
// frames (told apart by their headers), else the same bytes.
class EchoClient {
 public:
  EchoClient(SOCKET s, size_t size, int inFlight, bool framed)
      : s_(s), size_(size), inFlight_(inFlight), framed_(framed), buffer_(4 * 1024 * 1024) {
    std::string payload(size, 'p');
    message_ = framed ? wsEncodeFrame(kWsOpBinary, payload.data(), payload.size(), true, 0x12345678) : payload;
  }

  // Runs for the time: inFlight messages are sent, each one that comes
  // back is replaced until the time is up, then the last ones are awaited.
  // Adds the messages and the seconds taken; false when the connection failed.
  bool Run(double seconds, long long* messages, double* elapsed) {
    double start = Now();
    for (int i = 0; i < inFlight_; i++) {
      if (!SendAll(s_, message_)) return false;
    }
    int outstanding = inFlight_;
    long long done = 0;
    bool sending = true;
    while (outstanding > 0) {
      int completed = Receive();
      if (completed < 0) return false;
      done += completed;
      outstanding -= completed;
      if (sending && Now() - start >= seconds) sending = false;
      if (!sending) continue;
      for (int i = 0; i < completed; i++) {
        if (!SendAll(s_, message_)) return false;
      }
      outstanding += completed;
    }
    *messages += done;
    *elapsed += Now() - start;
    return true;
  }

 private:
  // One receive; the messages it completed, -1 when the connection failed.
  int Receive() {
    if (end_ == buffer_.size()) {
      std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
    }
    int n = recv(s_, buffer_.data() + end_, int(buffer_.size() - end_), 0);
    if (n <= 0) return -1;
    end_ += size_t(n);
    int completed = 0;
    for (;;) {
      size_t have = end_ - start_;
      size_t take = 0;
      if (framed_) {
        wsFrame frame = wsDecodeFrameHeader(buffer_.data() + start_, have, 1u << 30, false);
        take = frame.size;
      } else if (have >= size_) {
        take = size_;
      }
      if (take == 0) break;
      start_ += take;
      completed++;
    }
    if (start_ == end_) start_ = end_ = 0;
    return completed;
  }

  SOCKET s_;
  size_t size_;
  int inFlight_;
  bool framed_;
  std::string message_;
  std::vector<char> buffer_;
  size_t start_ = 0, end_ = 0;
};

SOCKET OpenWebSocket(int port) {
  SOCKET s = Connect(port);
  if (s == INVALID_SOCKET) return s;
  SendAll(s, "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
  std::string answer;
  char c;
  while (answer.find("\r\n\r\n") == std::string::npos && recv(s, &c, 1, 0) == 1) answer.push_back(c);
  return s;
}

// The bare echo: one thread per connection sends back what it reads.
DWORD WINAPI BareEchoConnection(void* parameter) {
  ScopedSocket s(reinterpret_cast<SOCKET>(parameter));
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    int n = recv(s.get(), buffer.data(), int(buffer.size()), 0);
    if (n <= 0) break;
    if (!SendAll(s.get(), buffer.data(), size_t(n))) break;
  }
  return 0;
}

// The thread of the bare echo's latest connection, and how many it served.
ScopedHandle g_bareConnectionThread;
volatile LONG g_bareConnections = 0;

DWORD WINAPI BareEchoListener(void* parameter) {
  SOCKET listener = reinterpret_cast<SOCKET>(parameter);
  for (;;) {
    SOCKET s = accept(listener, nullptr, nullptr);
    if (s == INVALID_SOCKET) break;
    BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
    g_bareConnectionThread.reset(CreateThread(nullptr, 0, BareEchoConnection, reinterpret_cast<void*>(s), 0, nullptr));
    InterlockedIncrement(&g_bareConnections);
  }
  return 0;
}

void AnswerOk(void*, const HttpServerRequest&, HttpServerReply* reply) {
  reply->valid = true;
  reply->body = "ok";
}

// Sequential requests, one connection each (the server closes after each).
double HttpRate(int port) {
  const std::string request = "GET /bench HTTP/1.1\r\nHost: x\r\n\r\n";
  long long done = 0;
  DWORD start = GetTickCount();
  std::vector<char> buffer(4096);
  while (GetTickCount() - start < DWORD(g_seconds * 1000)) {
    ScopedSocket s(Connect(port));
    if (!s) return -1;
    SendAll(s.get(), request);
    while (recv(s.get(), buffer.data(), int(buffer.size()), 0) > 0) {
    }
    done++;
  }
  return double(done) * 1000.0 / double(GetTickCount() - start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_seconds = std::atof(argv[1]) > 0 ? std::atof(argv[1]) : g_seconds;
  if (argc > 2) g_turns = std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : g_turns;
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);

  EchoHook hook;
  wsServer ws(&hook, 0, 64 * 1024 * 1024, htonl(INADDR_LOOPBACK));
  ScopedHandle wsThread(CreateThread(nullptr, 0, RunWs, &ws, 0, nullptr));

  ScopedSocket bare(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address);
  bind(bare.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
  listen(bare.get(), SOMAXCONN);
  getsockname(bare.get(), reinterpret_cast<sockaddr*>(&address), &length);
  int barePort = ntohs(address.sin_port);
  ScopedHandle bareThread(CreateThread(nullptr, 0, BareEchoListener, reinterpret_cast<void*>(bare.get()), 0, nullptr));

  // Beside the round trips, the processor time the server's thread spends
  // on one (the WebSocket loop's thread, the bare echo's connection thread):
  // a figure that a busy machine's waits do not change.
  std::printf("%-34s %14s %14s %8s %13s %13s\n", "echo round trips per second", "WebSocket", "bare WinSock", "ratio",
              "WS cpu us/rt", "bare cpu us/rt");
  const struct {
    size_t size;
    int inFlight;
  } cases[] = {{32, 1}, {32, 64}, {65536, 1}, {65536, 64}};
  for (const auto& c : cases) {
    ScopedSocket wsSocket(OpenWebSocket(ws.boundPort()));
    LONG served = g_bareConnections;
    ScopedSocket bareSocket(Connect(barePort));
    while (g_bareConnections == served) Sleep(1);  // its thread is known once accepted
    EchoClient wsClient(wsSocket.get(), c.size, c.inFlight, true);
    EchoClient bareClient(bareSocket.get(), c.size, c.inFlight, false);
    long long wsMessages = 0, bareMessages = 0;
    double wsSeconds = 0, bareSeconds = 0;
    bool ok = wsSocket && bareSocket;
    // Each server's thread idles while the other is measured, so its
    // processor time over the whole case is its time for its own turns
    // (read once at each end: the system counts it in coarse steps).
    double wsCpu = -ThreadSeconds(wsThread.get()), bareCpu = -ThreadSeconds(g_bareConnectionThread.get());
    for (int turn = 0; ok && turn < g_turns; turn++) {
      ok = wsClient.Run(g_seconds / g_turns, &wsMessages, &wsSeconds) &&
           bareClient.Run(g_seconds / g_turns, &bareMessages, &bareSeconds);
    }
    wsCpu += ThreadSeconds(wsThread.get());
    bareCpu += ThreadSeconds(g_bareConnectionThread.get());
    double wsRate = ok ? double(wsMessages) / wsSeconds : -1;
    double bareRate = ok ? double(bareMessages) / bareSeconds : -1;
    char label[64];
    std::snprintf(label, sizeof(label), "%zu B, %d in flight", c.size, c.inFlight);
    std::printf("%-34s %14.0f %14.0f %8.2f %13.1f %13.1f\n", label, wsRate, bareRate,
                bareRate > 0 ? wsRate / bareRate : 0.0, wsMessages ? wsCpu * 1e6 / double(wsMessages) : 0.0,
                bareMessages ? bareCpu * 1e6 / double(bareMessages) : 0.0);
    std::fflush(stdout);
  }

  HttpServerHooks hooks;
  hooks.onRequest = AnswerOk;
  auto http = HttpServer::Create(hooks);
  http->Start(0, htonl(INADDR_LOOPBACK));
  double httpRate = HttpRate(http->Port());
  // The bare comparison: connect, send, read the echo, close.
  long long bareDone = 0;
  DWORD start = GetTickCount();
  std::vector<char> buffer(4096);
  while (GetTickCount() - start < DWORD(g_seconds * 1000)) {
    ScopedSocket s(Connect(barePort));
    SendAll(s.get(), "GET /bench HTTP/1.1\r\nHost: x\r\n\r\n");
    recv(s.get(), buffer.data(), int(buffer.size()), 0);
    bareDone++;
  }
  double bareConnections = double(bareDone) * 1000.0 / double(GetTickCount() - start);
  std::printf("%-34s %14.0f %14.0f %8.2f\n", "HTTP requests per second (1 client)", httpRate, bareConnections,
              bareConnections > 0 ? httpRate / bareConnections : 0.0);
  http->Stop();
  ws.stop();
  WaitForSingleObject(wsThread.get(), 5000);
  bare.reset();
  return 0;
}
