/*
 * Runs the socket functions against real WinSock sockets, mostly connected pairs, and the system's
 * own name resolver. Each test builds its sockets, drives one function through success and
 * failure, and checks the result together with the output parameters. Several tests rely on short
 * sleeps or time-outs for data or a close to arrive over loopback. The host-name cache is shared
 * by the whole process, so the test that counts its entries empties it first.
 */
#include "net/socket_layer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/loopback_test_util.h"
#include "runtime/heap.h"
#include "runtime/scoped_handle.h"

namespace {

// GoogleTest builds a new fixture for each test, so winsock_ exists before the test body runs and
// is destroyed after it.
class SocketLayerTest : public ::testing::Test {
 protected:
  net_test::WinsockScope winsock_;
};

// Lengths 0 and -5 both fail the loop condition at once, so send is never reached and the result
// is 0.
TEST_F(SocketLayerTest, SendBufferOfNothingSendsNothing) {
  net_test::SocketPair pair;
  ASSERT_TRUE(pair.ok());
  EXPECT_EQ(SendBuffer(pair.client, "x", 0, 0), 0);
  EXPECT_EQ(SendBuffer(pair.client, "x", -5, 0), 0);
  // Starts at 1 so that the check passes only if ioctlsocket really wrote 0.
  u_long waiting = 1;
  Sleep(20);
  ioctlsocket(pair.server, FIONREAD, &waiting);
  EXPECT_EQ(waiting, 0u);
}

// Covers the loop over partial sends and the error path. Without a reader the 300000 bytes would
// fill the socket buffers and SendBuffer would not finish.
TEST_F(SocketLayerTest, SendBufferSendsEverythingAndFailsOnAClosedSocket) {
  net_test::SocketPair pair;
  ASSERT_TRUE(pair.ok());
  std::string data(300000, 'd');
  // A reader thread drains while SendBuffer pushes more than the socket buffers hold.
  struct Drain {
    SOCKET socket;
    size_t total = 0;
    static DWORD WINAPI Run(void* self) {
      Drain* d = static_cast<Drain*>(self);
      char buffer[8192];
      int n;
      while ((n = recv(d->socket, buffer, sizeof(buffer), 0)) > 0) d->total += size_t(n);
      return 0;
    }
  } drain{pair.server};
  ScopedHandle thread(CreateThread(nullptr, 0, Drain::Run, &drain, 0, nullptr));
  EXPECT_EQ(SendBuffer(pair.client, data.data(), int(data.size()), kRetryWouldBlock), 0);
  // Ending the send side makes the reader's recv return 0 once all data is drained, which is what
  // ends its loop.
  shutdown(pair.client, SD_SEND);
  // total is a plain variable written by the reader, so it is read only after this wait for the
  // thread.
  WaitForSingleObject(thread.get(), 10000);
  thread.reset();
  EXPECT_EQ(drain.total, data.size());

  SOCKET closed = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  CloseOwnedSocket(closed);
  EXPECT_EQ(SendBuffer(closed, "abc", 3, 0), 1);
  // Shows that the WinSock error is still readable after SendBuffer has logged the failure.
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

// The same 40 bytes and close are read twice. Without flags the loop asks for the other 60 bytes
// and meets the close; with kRetryReturnAfterData it returns 0 before it sees the close. The count
// is 40 in both runs.
TEST_F(SocketLayerTest, ReceiveBufferWhenThePeerSendsLessAndCloses) {
  for (uint32_t flags : {0u, kRetryReturnAfterData}) {
    net_test::SocketPair pair;
    ASSERT_TRUE(pair.ok());
    std::string forty(40, 'f');
    send(pair.client, forty.data(), 40, 0);
    pair.CloseClient();
    Sleep(20);
    char buffer[100];
    // A non-zero fill makes the zeroing by ReceiveBuffer visible at buffer[40].
    std::memset(buffer, 0x5A, sizeof(buffer));
    int amount = 100;
    int result = ReceiveBuffer(pair.server, buffer, &amount, flags);
    EXPECT_EQ(amount, 40) << flags;
    EXPECT_EQ(result, flags ? 0 : WSAEDISCON) << flags;
    EXPECT_EQ(std::string(buffer, 40), forty);
    EXPECT_EQ(buffer[40], 0);  // the rest was zeroed
  }
}

// Three bytes are waiting and five follow from the delayed send, so one recv cannot fill the
// request and the loop has to join both parts in order.
TEST_F(SocketLayerTest, ReceiveBufferWaitsForAllBytes) {
  net_test::SocketPair pair;
  ASSERT_TRUE(pair.ok());
  send(pair.client, "abc", 3, 0);
  net_test::DelayedSend later{pair.client, "defgh", 5, 30, false};
  later.Start();
  char buffer[8];
  int amount = 8;
  EXPECT_EQ(ReceiveBuffer(pair.server, buffer, &amount, 0), 0);
  later.Join();
  EXPECT_EQ(amount, 8);
  EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
}

// The flags are 0, so the time-out ends the call; with kRetryTimedOut it would keep retrying,
// because nothing is ever sent.
TEST_F(SocketLayerTest, ReceiveBufferReportsATimeOut) {
  net_test::SocketPair pair;
  ASSERT_TRUE(pair.ok());
  SetSocketTimeOut(50, pair.server);
  char buffer[4];
  int amount = 4;
  EXPECT_EQ(ReceiveBuffer(pair.server, buffer, &amount, 0), WSAETIMEDOUT);
  EXPECT_EQ(amount, 0);
}

// Both empty values, INVALID_SOCKET and 0, are refused. A real socket closes with 0 although it
// was never connected, and the last call finds the variable already reset.
TEST_F(SocketLayerTest, CloseSocketExt) {
  SOCKET s = INVALID_SOCKET;
  EXPECT_EQ(CloseSocketExt(&s), WSAENOTSOCK);
  EXPECT_EQ(s, INVALID_SOCKET);
  s = 0;
  EXPECT_EQ(CloseSocketExt(&s), WSAENOTSOCK);
  s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(s, INVALID_SOCKET);
  EXPECT_EQ(CloseSocketExt(&s), 0);
  EXPECT_EQ(s, INVALID_SOCKET);
  EXPECT_EQ(CloseSocketExt(&s), WSAENOTSOCK);
}

TEST_F(SocketLayerTest, InitializeSocketSetsTimeOutsAndLinger) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(s, INVALID_SOCKET);
  EXPECT_EQ(InitializeSocket(s), 0);
  DWORD timeout = 0;
  int length = sizeof(timeout);
  getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&timeout), &length);
  EXPECT_EQ(timeout, 10000u);
  linger value = {};
  // getsockopt writes the size it returned into length, so it is set again for the larger
  // structure.
  length = sizeof(value);
  getsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&value), &length);
  // Compared as a truth value, since only zero or non-zero matters in l_onoff.
  EXPECT_EQ(value.l_onoff != 0, true);
  EXPECT_EQ(value.l_linger, 60);
  // A null window returns at once and leaves the socket as it is.
  EXPECT_EQ(DisableAsyncSocket(nullptr, s), 0);
  CloseOwnedSocket(s);
}

// The refused texts each break one rule: a part above 255, too few or too many parts, trailing
// text, an empty part, or all zeros. "0001.2.3.4" fails on its fourth digit although the value is
// only 1.
TEST_F(SocketLayerTest, ParseDottedIPv4) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t hostOrder;
  } cases[] = {
      {"127.0.0.1", true, 0x7F000001},    {"255.255.255.255", true, 0xFFFFFFFF},
      {"0.0.0.0", false, 0},              {"256.1.1.1", false, 0},
      {"1.2.3", false, 0},                {"1.2.3.4.5", false, 0},
      {"1.2.3.4x", false, 0},             {"1..3.4", false, 0},
      {"0001.2.3.4", false, 0},           {"", false, 0},
      {nullptr, false, 0},
  };
  for (const Case& c : cases) {
    uint32_t address = 0;
    EXPECT_EQ(ParseDottedIPv4(c.text, &address), c.ok) << (c.text ? c.text : "(null)");
    if (c.ok) {
      // The parser returns network byte order, so the value is turned back before it is compared
      // with the readable constant.
      EXPECT_EQ(ntohl(address), c.hostOrder);
    }
  }
}

TEST_F(SocketLayerTest, GetHostIP) {
  std::string overLong(2000, 'a');
  struct Case {
    std::string host;
    uint32_t hostOrder;  // 0xFFFFFFFF: failure
    int port;            // -1: port slot untouched
  } cases[] = {
      {"  127.0.0.1\t", 0x7F000001, -1},
      {" 127.0.0.1:8080 ", 0x7F000001, 8080},
      {"10.1.2.3", 0x0A010203, -1},
      {"0.0.0.0", 0xFFFFFFFF, -1},
      {"1nvalid.name", 0xFFFFFFFF, -1},      // begins with a digit, not dotted
      {"300.1.1.1", 0xFFFFFFFF, -1},
      {"localhost:99", 0x7F000001, 99},
      {"no-such-host.invalid", 0xFFFFFFFF, -1},
      {overLong, 0xFFFFFFFF, -1},             // cut to 512 characters, still no such name
  };
  for (const Case& c : cases) {
    int port = -1;
    uint32_t address = GetHostIP(&port, c.host.c_str(), 0);
    EXPECT_EQ(address == 0xFFFFFFFF ? 0xFFFFFFFF : ntohl(address), c.hostOrder) << c.host.substr(0, 40);
    EXPECT_EQ(port, c.port) << c.host.substr(0, 40);
  }
  EXPECT_NE(GetHostIP(nullptr, nullptr, 0), 0u);  // this machine's name
}

// The count shows what was stored: one entry after the first lookup, still one after the same name
// with blanks and a port, and still one after a failed name.
TEST_F(SocketLayerTest, GetHostIPCachesResolvedNames) {
  HostNameCacheClear();
  EXPECT_EQ(ntohl(GetHostIP(nullptr, "localhost", 1)), 0x7F000001u);
  EXPECT_EQ(HostNameCacheCount(), 1);
  EXPECT_EQ(ntohl(GetHostIP(nullptr, " localhost:5 ", 1)), 0x7F000001u);  // same key after trimming
  EXPECT_EQ(HostNameCacheCount(), 1);
  EXPECT_EQ(GetHostIP(nullptr, "no-such-host.invalid", 1), 0xFFFFFFFFu);  // failures are not kept
  EXPECT_EQ(HostNameCacheCount(), 1);
  HostNameCacheClear();
  EXPECT_EQ(HostNameCacheCount(), 0);
}

TEST_F(SocketLayerTest, GetPeerIPv4) {
  net_test::SocketPair pair;
  ASSERT_TRUE(pair.ok());
  EXPECT_EQ(ntohl(GetPeerIPv4(pair.server)), 0x7F000001u);
  // getpeername fails on a socket without a connection, which gives the 0 expected below.
  ScopedSocket unconnected(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  EXPECT_EQ(GetPeerIPv4(unconnected.get()), 0u);
}

// The first reservation stays open throughout, so its port is really taken when the later calls
// try it. If it holds 50000, the second search fails there, rounds 50001 up to 50002 and goes on
// from that port.
TEST_F(SocketLayerTest, ReserveUDPPortTakesTheNextFreeEvenPort) {
  UDPPortReservation* first = ReserveUDPPort(0, 65535, 1, 0);
  ASSERT_NE(first, nullptr);  // an ephemeral even port, or the even one after it
  EXPECT_EQ(first->port % 2, 0);
  // From that port on, the next reservation must skip it and the odd one after.
  UDPPortReservation* second = ReserveUDPPort(first->port, 65535, 1, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->port % 2, 0);
  EXPECT_GT(second->port, first->port);
  // A range holding only a taken port gives nothing.
  EXPECT_EQ(ReserveUDPPort(first->port, first->port + 1, 1, 0), nullptr);
  // Deleting a record does not close its socket, so each socket is closed separately to give the
  // port back.
  CloseOwnedSocket(first->socket);
  CloseOwnedSocket(second->socket);
  delete first;
  delete second;
  // 70000 is inside the given range but above 65535, so no socket is even created.
  EXPECT_EQ(ReserveUDPPort(70000, 80000, 0, 0), nullptr);
}

TEST_F(SocketLayerTest, ReceiveFromBuffer) {
  SOCKET receiver = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address);
  ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // The bind used port 0, so the port the system chose must be read back before sendto can use the
  // address.
  getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length);
  SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sendto(sender, "datagram", 8, 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  char buffer[64];
  int size = sizeof(buffer);
  sockaddr_in from = {};
  int fromLength = sizeof(from);
  EXPECT_EQ(ReceiveFromBuffer(&size, receiver, buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength), 0);
  EXPECT_EQ(size, 8);
  EXPECT_EQ(std::string(buffer, 8), "datagram");
  EXPECT_EQ(ntohl(from.sin_addr.s_addr), 0x7F000001u);
  SetSocketTimeOut(30, receiver);
  // size now holds 8 from the first receive; it is also the capacity passed in, so it must be set
  // again.
  size = sizeof(buffer);
  EXPECT_EQ(ReceiveFromBuffer(&size, receiver, buffer, 0, nullptr, nullptr), WSAETIMEDOUT);
  CloseOwnedSocket(sender);
  CloseOwnedSocket(receiver);
}

// One WSABUF and one overlapped record serve three steps in a row: nothing to read, five bytes,
// then the close. Reuse after the time-out works because that step waits until the cancelled
// receive has finished.
TEST_F(SocketLayerTest, ReceiveOverlappedStep) {
  net_test::SocketPair pair;
  ASSERT_TRUE(pair.ok());
  char storage[16] = {};
  WSABUF buffer = {sizeof(storage), storage};
  WSAOVERLAPPED overlapped = {};
  overlapped.hEvent = WSACreateEvent();
  DWORD received = 0;
  EXPECT_EQ(ReceiveOverlappedStep(pair.server, &buffer, &overlapped, &received), WSAETIMEDOUT);
  send(pair.client, "hello", 5, 0);
  Sleep(20);
  EXPECT_EQ(ReceiveOverlappedStep(pair.server, &buffer, &overlapped, &received), 0);
  EXPECT_EQ(received, 5u);
  // 16 bytes less the 5 received; the time-out before had left len and buf unchanged.
  EXPECT_EQ(buffer.len, 11u);
  EXPECT_EQ(buffer.buf, storage + 5);
  EXPECT_EQ(std::string(storage, 5), "hello");
  pair.CloseClient();
  Sleep(20);
  EXPECT_EQ(ReceiveOverlappedStep(pair.server, &buffer, &overlapped, &received), WSAEDISCON);
  WSACloseEvent(overlapped.hEvent);
}

// A null buffer returns 0 without touching the given length of 10. The real block comes from the
// process heap, the one ClearAndFree frees to.
TEST_F(SocketLayerTest, ClearAndFree) {
  EXPECT_EQ(ClearAndFree(10, nullptr, 1), 0);
  void* block = HeapAlloc(GetProcessHeap(), 0, 32);
  EXPECT_NE(ClearAndFree(32, block, 1), 0);
}

}  // namespace
