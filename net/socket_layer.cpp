/*
 * Moves bytes over blocking sockets, sets socket options, resolves host names and reserves UDP
 * ports. The transfer functions loop around send, recv and recvfrom, and the caller's retry flags
 * decide whether a time-out or would-block error starts another round or ends the call. GetHostIP
 * checks dotted text strictly, asks the cache and only then the system resolver; that cache is the
 * one state shared between calls, reached through Cache() and locked by its section. Nothing here
 * starts WinSock, so WSAStartup must have succeeded before the socket calls are used.
 */
#include "net/socket_layer.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/process_log.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"

namespace {

// The host-name cache: keys are names with their terminating zero, data
// words the addresses. Guarded by its own section (the list's lock inside).
struct HostCache {
  CriticalSection section;
  KeyedList list;
};

// The static is created once, on the first call, even when several threads arrive together.
// Because the object is never deleted, no destructor runs at process exit while another thread may
// still use the cache.
HostCache& Cache() {
  static HostCache* cache = new HostCache();  // lives to the end of the process
  return *cache;
}


}  // namespace

// send may take only part of the data, so the loop goes on from position. With length 10 and a
// first send of 4, the second call starts at offset 4 with 6 bytes left. How many bytes went out
// before a failure is not reported.
int SendBuffer(SOCKET socket, const void* data, int length, uint32_t retryFlags) {
  const char* bytes = static_cast<const char*>(data);
  int position = 0;
  while (position < length) {
    int sent = send(socket, bytes + position, length - position, 0);
    if (sent != SOCKET_ERROR) {
      position += sent;
      continue;
    }
    int error = WSAGetLastError();
    if (error == WSAETIMEDOUT && (retryFlags & kRetryTimedOut)) continue;
    if (error == WSAEWOULDBLOCK && (retryFlags & kRetryWouldBlock)) {
      Sleep(1);
      continue;
    }
    LogPrintf("SendBuffer: Id: %08X - #1 Error: %d", unsigned(socket), error);
    // Logging comes between the failed send and the return, so the error is set again for a caller
    // that reads WSAGetLastError after the result 1.
    WSASetLastError(error);
    return 1;
  }
  return 0;
}

// While it loops, *amount plus remaining equals total, so *amount is both the write offset and the
// count the caller sees on every return. Asked for 100 bytes when 40 arrive and the peer closes,
// it stores 40, receives 0 on the next round and returns WSAEDISCON; with kRetryReturnAfterData it
// returns 0 right after the 40.
int ReceiveBuffer(SOCKET socket, char* buffer, int* amount, uint32_t retryFlags) {
  int total = *amount;
  if (total > 0) std::memset(buffer, 0, size_t(total));
  *amount = 0;
  int remaining = total;
  while (remaining > 0) {
    int received = recv(socket, buffer + *amount, remaining, 0);
    int error = WSAGetLastError();
    if (received == SOCKET_ERROR) {
      if (error == WSAETIMEDOUT && (retryFlags & kRetryTimedOut)) continue;
      if (error == WSAEWOULDBLOCK && (retryFlags & kRetryWouldBlock)) {
        Sleep(1);
        continue;
      }
      LogPrintf("ReceiveBuffer: Id: %08X - Error: %d, Total Amount: %d, Current Received: %d",
                unsigned(socket), error, total, -1);
      return error;
    }
    *amount += received;
    remaining -= received;
    // Tested before the close check, so a request that was filled completely counts as success.
    if (remaining == 0) return 0;
    if (received == 0 || error == WSAECONNRESET) {
      LogPrintf("ReceiveBuffer: Id: %08X - Connection Closed,  Last Error: %d, Total Amount: %d, "
                "Current Received: %d",
                unsigned(socket), error, total, received);
      return received == 0 ? WSAEDISCON : error;
    }
    if (retryFlags & kRetryReturnAfterData) return 0;
  }
  return 0;
}

// One successful recvfrom is one whole datagram, so nothing is accumulated, and an empty datagram
// is a success with *size 0. A datagram larger than the buffer makes recvfrom fail with
// WSAEMSGSIZE, which is returned with *size left at 0.
int ReceiveFromBuffer(int* size, SOCKET socket, char* buffer, uint32_t retryFlags,
                      sockaddr* sender, int* senderLength) {
  int capacity = *size;
  if (capacity > 0) std::memset(buffer, 0, size_t(capacity));
  *size = 0;
  for (;;) {
    int received = recvfrom(socket, buffer, capacity, 0, sender, senderLength);
    if (received != SOCKET_ERROR) {
      *size = received;
      return 0;
    }
    int error = WSAGetLastError();
    if (error == WSAETIMEDOUT && (retryFlags & kRetryTimedOut)) continue;
    if (error == WSAEWOULDBLOCK && (retryFlags & kRetryWouldBlock)) {
      Sleep(1);
      continue;
    }
    LogPrintf("ReceiveFromBuffer: Id: %08X - Get Header - Error: %d", unsigned(socket), error);
    return error;
  }
}

int CloseSocketExt(SOCKET* socket) {
  // The handle is copied and the caller's variable reset before anything can fail, so a second
  // call on the same variable gets WSAENOTSOCK instead of closing a handle value the system may
  // have reused.
  SOCKET s = *socket;
  *socket = INVALID_SOCKET;
  if (s == INVALID_SOCKET || s == 0) return WSAENOTSOCK;
  // The result is ignored because shutdown fails on a socket that was never connected, and such a
  // socket must still be closed.
  shutdown(s, SD_BOTH);
  int result = CloseSocketValue(s);
  if (result != 0) LogPrintf("CloseSocketExt: Id: %08X - Error: %d", unsigned(s), WSAGetLastError());
  return result;
}

int SetSocketTimeOut(int milliseconds, SOCKET socket) {
  // WinSock takes these time-outs as a DWORD of milliseconds, not as a timeval; 0 means wait
  // without limit.
  DWORD value = DWORD(milliseconds);
  if (setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&value),
                 sizeof(value)) != 0) {
    LogPrintf("SetSocketTimeOut: Id: %08X (SO_SNDTIMEO) - Error: %d", unsigned(socket),
              WSAGetLastError());
  }
  if (setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value),
                 sizeof(value)) != 0) {
    LogPrintf("SetSocketTimeOut: Id: %08X (SO_RCVTIMEO) - Error: %d", unsigned(socket),
              WSAGetLastError());
  }
  return 0;
}

int InitializeSocket(SOCKET socket) {
  SetSocketTimeOut(10000, socket);
  // With linger on, closing a blocking socket that still has unsent data can hold the calling
  // thread for up to 60 seconds.
  linger value = {1, 60};
  if (setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&value),
                 sizeof(value)) != 0) {
    LogPrintf("InitializeSocket: Id: %08X (SO_LINGER) - Error: %d", unsigned(socket),
              WSAGetLastError());
  }
  return 0;
}

int DisableAsyncSocket(HWND window, SOCKET socket) {
  if (!window) return 0;
  // Must come before the ioctlsocket call: WSAAsyncSelect makes a socket non-blocking, and FIONBIO
  // cannot switch it back while event notification is still active. An event mask of 0 ends the
  // notification.
  if (WSAAsyncSelect(socket, window, 0, 0) != 0) {
    LogPrintf("DisableAsyncSocket: Id: %08X - Error: %d", unsigned(socket), WSAGetLastError());
  }
  u_long blocking = 0;
  if (ioctlsocket(socket, FIONBIO, &blocking) != 0) {
    LogPrintf("EnableBlockSocket: Id: %08X - Error: %d", unsigned(socket), WSAGetLastError());
  }
  return 0;
}

bool ParseDottedIPv4(const char* text, uint32_t* address) {
  if (!text) return false;
  uint32_t parts[4];
  const char* p = text;
  for (int i = 0; i < 4; i++) {
    if (*p < '0' || *p > '9') return false;
    uint32_t value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + uint32_t(*p - '0');
      // The limit of three digits also keeps value at 999 or less before the range test, so it
      // cannot overflow.
      if (++digits > 3 || value > 255) return false;
      p++;
    }
    parts[i] = value;
    if (i < 3) {
      if (*p != '.') return false;
      p++;
    }
  }
  if (*p) return false;
  uint32_t host = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
  if (host == 0) return false;
  *address = htonl(host);
  return true;
}

uint32_t GetHostIP(int* port, const char* host, int useCache) {
  char name[516] = {};
  if (!host) {
    if (gethostname(name, 513) != 0) name[0] = 0;
  } else {
    StrCopyBounded(512, name, host);
    StrTrim(name);
    // A text that begins with a digit must be a full dotted address. Without this check inet_addr
    // would also accept short forms such as "1.2.3". The test runs on a copy, so name keeps its
    // ":port" for the step below.
    if (name[0] >= '0' && name[0] <= '9') {
      char dotted[516];
      std::memcpy(dotted, name, sizeof(dotted));
      char* colon = std::strchr(dotted, ':');
      if (colon) *colon = 0;
      uint32_t ignored;
      if (!ParseDottedIPv4(dotted, &ignored)) {
        LogPrintf("GetHostIP: [INVALID] \"%s\"", name);
        return 0xFFFFFFFF;
      }
    }
    // Cutting the port before the cache is asked lets "localhost" and "localhost:5" share one
    // entry. *port is set here, even if the lookup fails later.
    char* colon = std::strchr(name, ':');
    if (colon) {
      *colon = 0;
      if (port) *port = std::atoi(colon + 1);
    }
  }
  HostCache& cache = Cache();
  if (useCache && name[0]) {
    SectionLock lock(cache.section);
    LONG index = cache.list.FindKey(name, LONG(std::strlen(name) + 1), 1);
    // The data word is the address itself, not a pointer to memory, so there is nothing to free.
    if (index >= 0) return uint32_t(reinterpret_cast<uintptr_t>(cache.list.GetItemDataAt(index)));
  }
  // The lock is not held from here to the store below, so a slow name lookup does not block other
  // users of the cache; two threads may resolve the same name at once.
  uint32_t address = inet_addr(name);
  if (address == 0) {
    LogPrintf("GetHostIP: [ERROR] \"%s\"", name);
    return 0xFFFFFFFF;
  }
  if (address == INADDR_NONE) {
    hostent* entry = name[0] ? gethostbyname(name) : nullptr;
    // The family is checked before four bytes are copied from an entry. The list ends with a null
    // pointer, and the first non-zero address wins.
    if (entry && entry->h_addrtype == AF_INET && entry->h_addr_list) {
      for (char** item = entry->h_addr_list; *item; item++) {
        uint32_t candidate;
        std::memcpy(&candidate, *item, 4);
        if (candidate) {
          address = candidate;
          break;
        }
      }
    }
  }
  if (address == INADDR_NONE) {
    LogPrintf("GetHostIP: [ERROR] \"%s\"", name);
    return 0xFFFFFFFF;
  }
  // Only successful lookups get this far, so a name that failed is tried again on the next call.
  if (useCache && name[0]) {
    SectionLock lock(cache.section);
    cache.list.Set(name, LONG(std::strlen(name) + 1), reinterpret_cast<void*>(uintptr_t(address)),
                   nullptr, 1, LLF_TEXT_KEY);
  }
  return address;
}

void HostNameCacheClear() {
  HostCache& cache = Cache();
  SectionLock lock(cache.section);
  cache.list.Clear();
}

int HostNameCacheCount() {
  HostCache& cache = Cache();
  SectionLock lock(cache.section);
  return int(cache.list.Count());
}

// The caller keeps buffer and overlapped across calls, and each success moves buf forward and
// shrinks len: 16 bytes of space and 5 received leave len 11 and buf 5 further on. The event in
// overlapped must be valid, since the wait depends on it.
int ReceiveOverlappedStep(SOCKET socket, WSABUF* buffer, WSAOVERLAPPED* overlapped,
                          DWORD* received) {
  *received = 0;
  WSAResetEvent(overlapped->hEvent);
  DWORD flags = 0;
  DWORD immediate = 0;
  if (WSARecv(socket, buffer, 1, &immediate, &flags, overlapped, nullptr) == SOCKET_ERROR) {
    int error = WSAGetLastError();
    if (error != WSA_IO_PENDING) {
      CancelIo(reinterpret_cast<HANDLE>(socket));
      return error;
    }
  } else if (immediate == 0) {
    return WSAEDISCON;
  }
  // A receive that completed at once also signals the event, so both paths meet here and the wait
  // then returns immediately.
  if (WaitForSingleObject(overlapped->hEvent, 10) != WAIT_OBJECT_0) {
    CancelIo(reinterpret_cast<HANDLE>(socket));
    // Let the cancelled receive finish before the caller reuses the buffer.
    DWORD ignored = 0, ignoredFlags = 0;
    WSAGetOverlappedResult(socket, overlapped, &ignored, TRUE, &ignoredFlags);
    return WSAETIMEDOUT;
  }
  DWORD count = 0;
  if (!WSAGetOverlappedResult(socket, overlapped, &count, FALSE, &flags)) {
    int error = WSAGetLastError();
    CancelIo(reinterpret_cast<HANDLE>(socket));
    return error;
  }
  if (count == 0) return WSAEDISCON;
  *received = count;
  buffer->len -= count;
  if (buffer->len > 0) {
    WSAResetEvent(overlapped->hEvent);
    buffer->buf += count;
  }
  return 0;
}

uint32_t GetPeerIPv4(SOCKET socket) {
  sockaddr_in peer = {};
  int length = sizeof(peer);
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return 0;
  return peer.sin_addr.s_addr;
}

// Each candidate gets a fresh socket, and the first that binds is kept. With evenOnly and first
// 5001 it tries 5002, then 5004 if that is taken, since the step to 5003 is rounded up.
UDPPortReservation* ReserveUDPPort(int first, int last, int evenOnly, int reuseAddress) {
  int candidate = first;
  bool retriedEven = false;
  for (;;) {
    if (candidate == 0) reuseAddress = 0;
    if (evenOnly && (candidate & 1)) candidate++;
    // Checked after rounding up to even, and before the cast to u_short, where 65536 would wrap to
    // 0 and ask the system for any port.
    if (candidate > 65535 || candidate > last) return nullptr;
    ScopedSocket owned(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    if (!owned) return nullptr;
    SOCKET s = owned.get();
    bool skip = false;
    if (reuseAddress) {
      BOOL on = TRUE;
      skip = setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof(on)) != 0;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(u_short(candidate));
    int length = sizeof(address);
    if (!skip) {
      // getsockname replaces the requested port with the real one, which is needed when candidate
      // was 0.
      skip = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
             getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0;
    }
    if (!skip) {
      int bound = ntohs(address.sin_port);
      if (evenOnly && (bound & 1)) {
        // The system chose an odd port: try the even port after it, once.
        owned.reset();
        if (retriedEven) return nullptr;
        retriedEven = true;
        // Narrows the range to one port: if the system chose 50001, only 50002 is tried.
        last = bound + 1;
        candidate = bound + 1;
        continue;
      }
      // release() hands the socket to the record; otherwise owned would close it on return and
      // free the port.
      return new UDPPortReservation{owned.release(), bound};
    }
    owned.reset();
    if (retriedEven || candidate == 0) return nullptr;
    candidate++;
  }
}

// The buffer must come from HeapAlloc on the process heap and hold at least length bytes.
// SecureZeroMemory is used because the compiler may drop an ordinary memset just before a free.
BOOL ClearAndFree(size_t length, void* buffer, int clear) {
  if (!buffer) return 0;
  if (clear) SecureZeroMemory(buffer, length);
  return HeapFree(GetProcessHeap(), 0, buffer);
}
