// Throughput of the network servers under Wine, beside a bare socket echo
// in the same process: WebSocket echo messages per second (32 B and 64 KiB,
// one and 64 in flight) and HTTP requests per second. Prints figures; not
// part of the test run.
//
//   net_bench.exe [seconds per figure, default 2]
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/http_server.h"
#include "net/ws_protocol.h"
#include "net/ws_server.h"
#include "runtime/scoped_handle.h"

namespace {

double g_seconds = 2.0;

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

bool SendAll(SOCKET s, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    int n = send(s, bytes.data() + sent, int(bytes.size() - sent), 0);
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

// Keeps inFlight messages of size bytes going for the measuring time;
// messages per second. frame: WebSocket frames, else raw bytes.
double EchoRate(SOCKET s, size_t size, int inFlight, bool frame) {
  std::string payload(size, 'p');
  std::string message = frame ? wsEncodeFrame(kWsOpBinary, payload.data(), payload.size(), true, 0x12345678) : payload;
  std::string input;
  std::vector<char> buffer(256 * 1024);
  for (int i = 0; i < inFlight; i++) SendAll(s, message);
  long long done = 0;
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  double elapsed = 0;
  while (elapsed < g_seconds) {
    int n = recv(s, buffer.data(), int(buffer.size()), 0);
    if (n <= 0) return -1;
    input.append(buffer.data(), size_t(n));
    size_t at = 0;
    int completed = 0;
    for (;;) {
      if (frame) {
        wsFrame f = wsDecodeFrame(input.data() + at, input.size() - at, 1u << 30, false);
        if (f.size == 0) break;
        at += f.size;
      } else {
        if (input.size() - at < size) break;
        at += size;
      }
      completed++;
    }
    input.erase(0, at);
    done += completed;
    for (int i = 0; i < completed; i++) SendAll(s, message);
    QueryPerformanceCounter(&now);
    elapsed = double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart);
  }
  return double(done) / elapsed;
}

double WebSocketRate(int port, size_t size, int inFlight) {
  ScopedSocket s(Connect(port));
  if (!s) return -1;
  SendAll(s.get(), "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
  std::string answer;
  char c;
  while (answer.find("\r\n\r\n") == std::string::npos && recv(s.get(), &c, 1, 0) == 1) answer.push_back(c);
  return EchoRate(s.get(), size, inFlight, true);
}

// The bare echo: one thread per connection sends back what it reads.
DWORD WINAPI BareEchoConnection(void* parameter) {
  ScopedSocket s(reinterpret_cast<SOCKET>(parameter));
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    int n = recv(s.get(), buffer.data(), int(buffer.size()), 0);
    if (n <= 0) break;
    if (!SendAll(s.get(), std::string(buffer.data(), size_t(n)))) break;
  }
  return 0;
}

DWORD WINAPI BareEchoListener(void* parameter) {
  SOCKET listener = reinterpret_cast<SOCKET>(parameter);
  for (;;) {
    SOCKET s = accept(listener, nullptr, nullptr);
    if (s == INVALID_SOCKET) break;
    BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
    ScopedHandle thread(CreateThread(nullptr, 0, BareEchoConnection, reinterpret_cast<void*>(s), 0, nullptr));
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

  std::printf("%-34s %14s %14s %8s\n", "echo (messages per second)", "WebSocket", "bare socket", "ratio");
  const struct {
    size_t size;
    int inFlight;
  } cases[] = {{32, 1}, {32, 64}, {65536, 1}, {65536, 64}};
  for (const auto& c : cases) {
    double wsRate = WebSocketRate(ws.boundPort(), c.size, c.inFlight);
    ScopedSocket s(Connect(barePort));
    double bareRate = EchoRate(s.get(), c.size, c.inFlight, false);
    char label[64];
    std::snprintf(label, sizeof(label), "%zu B, %d in flight", c.size, c.inFlight);
    std::printf("%-34s %14.0f %14.0f %8.2f\n", label, wsRate, bareRate, bareRate > 0 ? wsRate / bareRate : 0.0);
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
