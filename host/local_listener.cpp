// The local HTTP listener.
#include "host/local_listener.h"

#include <ws2tcpip.h>
#include <process.h>

#include <cstdio>
#include <cstring>

#include "host/vyn_protocol.h"
#include "runtime/system_helpers.h"
#include "runtime/heap.h"
#include "runtime/path_resolve.h"
#include "runtime/paths.h"
#include "runtime/scoped_handle.h"

namespace {

constexpr size_t kRequestLimit = 8192;
constexpr size_t kPathLimit = 1024;
constexpr int kReceiveWaitMs = 10;
constexpr char kServerName[] = "VYNHTTP 1.1";

// 1 GET, 2 POST, 3 PUT when the text in front of the first line end is
// "HTTP/1.1"; 0 otherwise.
int RequestKind(const char* request, size_t length) {
  if (!request || !length) return 0;
  const char* end = nullptr;
  for (size_t i = 0; i + 1 < length; ++i) {
    if (request[i] == '\r' && request[i + 1] == '\n') {
      end = request + i;
      break;
    }
  }
  if (!end || end - request < 8 || _strnicmp(end - 8, "HTTP/1.1", 8) != 0) return 0;
  if (length >= 4 && _strnicmp(request, "GET ", 4) == 0) return 1;
  if (length >= 5 && _strnicmp(request, "POST ", 5) == 0) return 2;
  if (length >= 4 && _strnicmp(request, "PUT ", 4) == 0) return 3;
  return 0;
}

// Formats a header and drops every tab from it.
std::string ReplyHeader(const char* format, ...) {
  char buffer[4097];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  std::string header;
  for (const char* c = buffer; *c; ++c) {
    if (*c != '\t') header.push_back(*c);
  }
  return header;
}

void Refusal(std::string* reply) {
  *reply = ReplyHeader("HTTP/1.1 401 Only Registered VYNCC Calls\r\nServer: %s\r\nConnection: close\r\n\r\n",
                       kServerName);
}

bool IsServablePath(const std::string& path) {
  if (path.empty() || (path[0] != '/' && path[0] != '\\')) return false;
  if (path.find(':') != std::string::npos || path.find('%') != std::string::npos) return false;
  if (path.size() > 1 && (path[1] == '/' || path[1] == '\\')) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t stop = path.find_first_of("/\\", start);
    if (stop == std::string::npos) stop = path.size();
    if (path.compare(start, stop - start, "..") == 0) return false;
    start = stop + 1;
  }
  return true;
}

// Sends every byte. A send that times out (the client has not taken the
// bytes within the socket's time-out) ends the reply: retrying would keep
// the listener's one thread on a client that never reads.
bool SendAll(SOCKET socket, const char* data, size_t length) {
  while (length > 0) {
    int sent = send(socket, data, length > 0x10000 ? 0x10000 : static_cast<int>(length), 0);
    if (sent == SOCKET_ERROR) return false;
    data += sent;
    length -= static_cast<size_t>(sent);
  }
  return true;
}

// Frees the record with what it still holds.
void FreeListener(LocalListener* listener) {
  CloseOwnedSocket(listener->socket);
  CloseOwnedHandle(listener->acceptable);
  CloseOwnedHandle(listener->wake);
  delete listener;
  WSACleanup();
}

// The last holder frees the record.
void LetGo(LocalListener* listener) {
  if (InterlockedDecrement(&listener->holders) != 0) return;
  FreeListener(listener);
}

// Waits until a peer can be accepted; false when a stop woke the thread.
bool AwaitPeer(LocalListener* listener) {
  HANDLE events[2] = {listener->wake, listener->acceptable};
  DWORD woken = WaitForMultipleObjects(2, events, FALSE, INFINITE);
  if (woken != WAIT_OBJECT_0 + 1 || listener->stop) return false;
  WSANETWORKEVENTS happened = {};
  WSAEnumNetworkEvents(listener->socket, listener->acceptable, &happened);
  return true;
}

// Publishes the connection being served (or none) for a stop to shut down.
// False when the listener is stopping.
bool SetServing(LocalListener* listener, SOCKET connection) {
  SectionLock guard(listener->lock);
  listener->connection = connection;
  return !listener->stop;
}

void ServeConnections(LocalListener* listener) {
  while (!listener->stop) {
    if (!AwaitPeer(listener)) break;
    sockaddr_in peer = {};
    int peerSize = sizeof(peer);
    SOCKET connection = accept(listener->socket, reinterpret_cast<sockaddr*>(&peer), &peerSize);
    if (connection == INVALID_SOCKET) {
      if (listener->stop) break;
      int error = WSAGetLastError();
      if (error == WSAENOTSOCK || error == WSAEINTR || error == WSAEINVAL) break;
      continue;
    }
    // An accepted socket takes over the listening socket's selection and
    // non-blocking mode: the connection is served blocking.
    WSAEventSelect(connection, nullptr, 0);
    u_long nonBlocking = 0;
    ioctlsocket(connection, FIONBIO, &nonBlocking);
    // Loopback peers only.
    if (peer.sin_family != AF_INET || peer.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
      CloseOwnedSocket(connection);
      continue;
    }
    if (!SetServing(listener, connection)) {
      SetServing(listener, INVALID_SOCKET);
      CloseOwnedSocket(connection);
      break;
    }
    DWORD timeOut = listener->timeOutMs;
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeOut), sizeof(timeOut));
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeOut), sizeof(timeOut));
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(connection, &readable);
    timeval wait = {0, kReceiveWaitMs * 1000};
    int ready = select(0, &readable, nullptr, nullptr, &wait);
    if (ready == 1) {
      char* request = static_cast<char*>(MemAlloc(kRequestLimit + 1));
      int received = recv(connection, request, static_cast<int>(kRequestLimit), 0);
      if (received > 0) {
        std::string reply;
        BuildLocalReply(request, static_cast<size_t>(received), &reply);
        SendAll(connection, reply.data(), reply.size());
      }
      // A peer that closed without a word, or a broken connection, does not
      // end the listener: the next peer is served.
      MemFree(request);
    }
    SetServing(listener, INVALID_SOCKET);
    CloseOwnedSocket(connection);
  }
}

unsigned __stdcall ListenerThread(void* argument) {
  auto* listener = static_cast<LocalListener*>(argument);
  NameCurrentThread(L"VYNCC local HTTP listener");
  // The pages' requests wait on this thread: it runs at the normal priority
  // whatever its starter's, without the system's temporary boosts.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  SetThreadPriorityBoost(GetCurrentThread(), TRUE);
  ServeConnections(listener);
  {
    // The thread owns the listening socket: it goes when the thread no
    // longer waits on it.
    SectionLock guard(listener->lock);
    CloseOwnedSocket(listener->socket);
  }
  LetGo(listener);
  return 0;
}

}  // namespace

void BuildLocalReply(const char* request, size_t length, std::string* reply) {
  reply->clear();
  if (RequestKind(request, length) != 1) {
    Refusal(reply);
    return;
  }
  // The path: the second blank-separated word of the request line.
  size_t cursor = 4;
  while (cursor < length && request[cursor] == ' ') ++cursor;
  size_t end = cursor;
  while (end < length && request[end] != ' ' && request[end] != '\r' && request[end] != '\n') ++end;
  if (end == cursor || end - cursor > kPathLimit) {
    Refusal(reply);
    return;
  }
  std::string path(request + cursor, end - cursor);
  // Only the application's own folder is served: no drive, share, scheme
  // or parent-folder step may lead the request elsewhere.
  if (!IsServablePath(path)) {
    Refusal(reply);
    return;
  }
  size_t size = path.size() + MAX_PATH + 2;
  char* resolved = static_cast<char*>(MemAlloc(size));
  memcpy(resolved, path.c_str(), path.size() + 1);
  ResolvePath(&resolved, &size, nullptr);
  SmartNormalizePath(resolved);
  char* data = nullptr;
  DWORD count = 0;
  if (!LoadPageResource(&data, &count, nullptr, resolved)) {
    MemFree(resolved);
    Refusal(reply);
    return;
  }
  char type[256] = {};
  GetMimeTypeFromURL(resolved, type, sizeof(type));
  MemFree(resolved);
  *reply = ReplyHeader(
      "HTTP/1.1 200 OK\r\nContent-Length: %lu\r\nContent-Type: %s\r\nServer: %s\r\nCache-control: private, "
      "no-cache\r\nConnection: close\r\n\r\n",
      static_cast<unsigned long>(count), type, kServerName);
  reply->append(data, count);
  MemFree(data);
}

LocalListener* VYNStartLocalHTTPServer() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return nullptr;
  auto* listener = new LocalListener();
  listener->socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  listener->acceptable = WSACreateEvent();
  listener->wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int size = sizeof(address);
  if (listener->socket == INVALID_SOCKET || listener->acceptable == WSA_INVALID_EVENT || !listener->wake ||
      bind(listener->socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener->socket, SOMAXCONN) != 0 ||
      getsockname(listener->socket, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      WSAEventSelect(listener->socket, listener->acceptable, FD_ACCEPT) != 0) {
    if (listener->acceptable == WSA_INVALID_EVENT) listener->acceptable = nullptr;
    FreeListener(listener);
    return nullptr;
  }
  listener->address = address.sin_addr.s_addr;
  listener->port = ntohs(address.sin_port);
  listener->holders = 2;
  listener->thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ListenerThread, listener, 0, nullptr));
  if (!listener->thread) {
    FreeListener(listener);
    return nullptr;
  }
  return listener;
}

void VYNStopLocalHTTPServer(LocalListener* listener) {
  if (!listener) return;
  {
    SectionLock guard(listener->lock);
    InterlockedExchange(&listener->stop, 1);
    // A reply being sent ends now; the thread closes the connection.
    if (listener->connection != INVALID_SOCKET) shutdown(listener->connection, SD_BOTH);
  }
  // The thread wakes, closes the listening socket and ends.
  SetEvent(listener->wake);
  if (listener->thread) {
    WaitForSingleObject(listener->thread, 5000);
    CloseOwnedHandle(listener->thread);
  }
  LetGo(listener);
}
