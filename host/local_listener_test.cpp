/*
 * Exercises the reply builder with requests held in memory, and the listener over real loopback
 * connections made by curl or raw sockets. Both ways reach the same in-memory page loader through
 * SetPageLoader, so no page files are read. In the listener tests the loader is set before the
 * thread starts and cleared after the stop, because the thread asks it for pages while serving.
 * Tests of stalls and stops depend on a reply too large for the connection's buffers, which holds
 * the thread inside its send.
 */
#include "host/local_listener.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "host/vyn_protocol.h"
#include "runtime/heap.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/scoped_handle.h"

namespace {

// The tab shows that tabs are dropped from the header alone. The page is 39 bytes without the
// terminating zero, which is why sizes are written sizeof(kPage) - 1.
const char kPage[] = "<html><body>served\tpage</body></html>\r\n";

// A page larger than what the loopback connection's buffers hold.
constexpr DWORD kBigPageSize = 48u << 20;

// Serves "page.htm" (any folder) from memory, and "big.htm".
int MemoryLoader(char** data, DWORD* size, IInternetProtocolSink*, const char* url) {
  *data = nullptr;
  *size = 0;
  size_t length = strlen(url);
  // Only the end of the address is compared, since the path has been resolved by the time it
  // arrives here. The length test keeps the pointer from falling before the start of a short
  // address.
  if (length >= 7 && _stricmp(url + length - 7, "big.htm") == 0) {
    *data = static_cast<char*>(MemAlloc(kBigPageSize));
    // The buffer passes to BuildLocalReply, which releases it with MemFree, so it must come from
    // MemAlloc.
    memset(*data, 'b', kBigPageSize);
    *size = kBigPageSize;
    return 1;
  }
  // A zero return makes BuildLocalReply refuse the request.
  if (length < 8 || _stricmp(url + length - 8, "page.htm") != 0) return 0;
  *data = static_cast<char*>(MemAlloc(sizeof(kPage)));
  memcpy(*data, kPage, sizeof(kPage) - 1);
  *size = sizeof(kPage) - 1;
  return 1;
}

class ListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPageLoader(MemoryLoader);
    listener_ = VYNStartLocalHTTPServer();
    ASSERT_NE(listener_, nullptr);
  }
  void TearDown() override {
    // Does nothing after StopAndAwaitThread, which leaves listener_ null.
    VYNStopLocalHTTPServer(listener_);
    SetPageLoader(nullptr);
  }
  std::string Curl(const std::string& options, const std::string& path) {
    std::string output;
    std::string command = "curl -s -i --max-time 5 " + options + " http://127.0.0.1:" +
                          std::to_string(listener_->port) + path;
    EXPECT_TRUE(host_tools::RunHostShell(command, &output)) << command;
    return output;
  }
  // A client that asks for the big page, reads the start of the reply (so
  // the listener is sending) and then reads no more.
  SOCKET StalledClient() {
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    int small = 4096;
    // Set before connecting, so that the small buffer already limits what the listener can send
    // ahead.
    setsockopt(client, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&small), sizeof(small));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(listener_->port);
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const char request[] = "GET /big.htm HTTP/1.1\r\n\r\n";
    EXPECT_EQ(send(client, request, sizeof(request) - 1, 0), static_cast<int>(sizeof(request) - 1));
    char start[16] = {};
    // "HTTP/1.1 200 OK" is 15 characters; the zeroed sixteenth byte ends the string for the
    // comparison.
    EXPECT_EQ(recv(client, start, 15, MSG_WAITALL), 15);
    EXPECT_STREQ(start, "HTTP/1.1 200 OK");
    return client;
  }
  // Stops the listener and waits for its thread to end.
  void StopAndAwaitThread() {
    // The stop closes the record's own thread handle and may free the record, so the wait below
    // needs a handle of its own.
    HANDLE thread = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), listener_->thread, GetCurrentProcess(), &thread, SYNCHRONIZE,
                                FALSE, 0));
    VYNStopLocalHTTPServer(listener_);
    listener_ = nullptr;
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseOwnedHandle(thread);
  }
  LocalListener* listener_ = nullptr;
};

TEST(LocalReplyTest, RequestsThatAreNotAGetForAPageAreRefused) {
  SetPageLoader(MemoryLoader);
  // Apart from other.htm, which the loader does not know, each path ends in page.htm and the
  // loader would serve it: those refusals must come from the checks on the request line or the
  // path.
  const char* refused[] = {
      "GET /page.htm HTTP/1.0\r\n\r\n",
      "POST /page.htm HTTP/1.1\r\n\r\n",
      "PUT /page.htm HTTP/1.1\r\n\r\n",
      "HEAD /page.htm HTTP/1.1\r\n\r\n",
      "GET /other.htm HTTP/1.1\r\n\r\n",
      "GET /page.htm HTTP/1.1",
      "",
      "GET /../page.htm HTTP/1.1\r\n\r\n",
      "GET /C:/app/page.htm HTTP/1.1\r\n\r\n",
      "GET //server/share/page.htm HTTP/1.1\r\n\r\n",
      "GET /a/%2e%2e/page.htm HTTP/1.1\r\n\r\n",
      "GET page.htm HTTP/1.1\r\n\r\n",
  };
  for (const char* request : refused) {
    std::string reply;
    BuildLocalReply(request, strlen(request), &reply);
    EXPECT_EQ(reply, "HTTP/1.1 401 Only Registered VYNCC Calls\r\nServer: VYNHTTP 1.1\r\nConnection: close\r\n\r\n")
        << request;
  }
  // The path is 1 + 1100 + 8 = 1109 characters, over the limit of 1024, though its ending is one
  // the loader accepts.
  std::string longPath = "GET /" + std::string(1100, 'a') + "page.htm HTTP/1.1\r\n\r\n";
  std::string reply;
  BuildLocalReply(longPath.c_str(), longPath.size(), &reply);
  EXPECT_EQ(reply.find("HTTP/1.1 401 "), 0u);
  SetPageLoader(nullptr);
}

TEST(LocalReplyTest, APageIsServedWithItsExactLengthAndNoTabInTheHeader) {
  SetPageLoader(MemoryLoader);
  // The lower-case method is deliberate: methods are matched without regard to case.
  const char request[] = "get /page.htm HTTP/1.1\r\nHost: x\r\n\r\n";
  std::string reply;
  BuildLocalReply(request, strlen(request), &reply);
  size_t end = reply.find("\r\n\r\n");
  ASSERT_NE(end, std::string::npos);
  std::string header = reply.substr(0, end + 4);
  EXPECT_EQ(header.find('\t'), std::string::npos);
  EXPECT_EQ(header.find("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(sizeof(kPage) - 1) + "\r\n"), 0u);
  EXPECT_NE(header.find("Content-Type: text/html\r\nServer: VYNHTTP 1.1\r\nCache-control: private, no-cache\r\n"
                        "Connection: close\r\n"),
            std::string::npos);
  EXPECT_EQ(reply.substr(end + 4), std::string(kPage));
  SetPageLoader(nullptr);
}

TEST_F(ListenerTest, CurlGetsThePageWithItsExactLength) {
  std::string output = Curl("", "/page.htm");
  EXPECT_EQ(output.find("HTTP/1.1 200 OK\r\n"), 0u) << output;
  EXPECT_NE(output.find("Content-Length: " + std::to_string(sizeof(kPage) - 1) + "\r\n"), std::string::npos);
  EXPECT_EQ(output.substr(output.size() - (sizeof(kPage) - 1)), std::string(kPage));
}

TEST_F(ListenerTest, CurlRequestsOtherThanAnHttp11GetAreRefused) {
  // These send an HTTP/1.0 request, a POST and a HEAD, in that order.
  for (const char* options : {"-0", "-X POST", "-I"}) {
    std::string output = Curl(options, "/page.htm");
    EXPECT_EQ(output.find("HTTP/1.1 401 Only Registered VYNCC Calls\r\n"), 0u) << options << ": " << output;
    EXPECT_EQ(output.find("Content-Length"), std::string::npos) << options;
  }
  EXPECT_EQ(Curl("", "/missing.htm").find("HTTP/1.1 401 "), 0u);
}

TEST_F(ListenerTest, APeerOtherThanTheLoopbackAddressGetsNoAnswer) {
  // 127.0.0.2 is a loopback network address but not the listener's peer.
  EXPECT_EQ(Curl("--interface 127.0.0.2", "/page.htm"), "");
  // The listener goes on serving.
  EXPECT_EQ(Curl("", "/page.htm").find("HTTP/1.1 200 OK"), 0u);
}

TEST_F(ListenerTest, SilentAndClosingClientsDoNotStopTheListener) {
  for (int i = 0; i < 2; ++i) {
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(listener_->port);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Longer than the 10 ms the listener waits for a request, so it gives this client up first.
    // The second client closes at once, which the listener can also meet as a receive of zero
    // bytes.
    if (i == 0) Sleep(50);  // says nothing: no answer comes
    CloseOwnedSocket(client);
  }
  EXPECT_EQ(Curl("", "/page.htm").find("HTTP/1.1 200 OK"), 0u);
}

TEST_F(ListenerTest, AClientThatStopsReadingIsGivenUpAndTheNextIsServed) {
  // Set before the client connects, because the thread reads it once for each accepted connection.
  // At 300 ms the stalled send ends well within curl's 5 seconds; the default of 30 seconds would
  // not.
  listener_->timeOutMs = 300;
  SOCKET stalled = StalledClient();
  // The reply to the stalled client times out and is given up.
  EXPECT_EQ(Curl("", "/page.htm").find("HTTP/1.1 200 OK"), 0u);
  CloseOwnedSocket(stalled);
}

TEST_F(ListenerTest, StoppingEndsASendInProgressBeforeTheRecordGoes) {
  // The time-out stays at 30 seconds, longer than the stop's 5 and the test's 10 seconds of
  // waiting together, so the thread can end in time only because the stop shuts the connection
  // down.
  SOCKET stalled = StalledClient();
  // The thread has ended (it is not left sending into a freed record).
  StopAndAwaitThread();
  CloseOwnedSocket(stalled);
}

// A stop wakes the waiting thread, which closes the listening socket itself
// and ends: the port takes no peer afterwards.
TEST_F(ListenerTest, StoppingAnIdleListenerEndsItsThreadAndClosesItsPort) {
  EXPECT_EQ(Curl("", "/page.htm").find("HTTP/1.1 200 OK"), 0u);
  // Copied now, since the record is gone after the stop.
  USHORT port = listener_->port;
  StopAndAwaitThread();
  SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  EXPECT_NE(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  CloseOwnedSocket(client);
}

}  // namespace
