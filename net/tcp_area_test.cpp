// The TCP area through IDispatch, with a fake page on its own thread taking
// the events and raw sockets of the test as the peers.
#include "net/tcp_area.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/loopback_test_util.h"
#include "net/script_call_test_util.h"
#include "runtime/scoped_handle.h"
#include "runtime/variant_helpers.h"
#include "script/handle_object.h"
#include "script/page_event_adapter.h"
#include "script/script_test_support.h"
#include "testing/process_log_capture.h"

namespace {

using net_test::ConnectLoopback;
using net_test::Eventually;

::testing::Environment* const winsock = ::testing::AddGlobalTestEnvironment(new net_test::WinsockForTheProgram);

HRESULT NoResolver(CVYNDispatchEx*, const wchar_t*, DWORD, DISPID*) { return DISP_E_UNKNOWNNAME; }

// Calls a member by number; the answer array's items (or the plain answer
// as one item).
std::vector<VARIANT> CallTcp(CVYNDispatchEx* vyncc, DISPID member, std::vector<VARIANT> args) {
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
  VARIANT result;
  VariantInit(&result);
  vyncc->InvokeEx(member, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
  for (VARIANT& v : args) VariantClear(&v);
  std::vector<VARIANT> items;
  if (SAFEARRAY* array = VariantGetSafeArray(&result)) {
    LONG low = 0, high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    for (LONG i = low; i <= high; i++) {
      items.emplace_back();
      VariantInit(&items.back());
      SafeArrayGetElement(array, &i, &items.back());
    }
    VariantClear(&result);
  } else {
    items.push_back(result);
  }
  return items;
}

void ClearAll(std::vector<VARIANT>* items) {
  for (VARIANT& v : *items) VariantClear(&v);
  items->clear();
}

VARIANT Copy(const VARIANT& value) {
  VARIANT v;
  VariantInit(&v);
  VariantCopy(&v, const_cast<VARIANT*>(&value));
  return v;
}

std::wstring TextOf(const VARIANT& value) {
  return value.vt == VT_BSTR && value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : L"";
}



std::string ReadSome(SOCKET s) {
  DWORD timeout = 5000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
  char buffer[256];
  int n = recv(s, buffer, sizeof(buffer), 0);
  return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

struct DelayedRawSend {
  SOCKET socket;
  std::string text;
  static DWORD WINAPI Run(void* self) {
    auto* job = static_cast<DelayedRawSend*>(self);
    Sleep(150);
    send(job->socket, job->text.data(), int(job->text.size()), 0);
    return 0;
  }
};

class TcpAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    InstallTCPHandleCloser();
    previous_ = SetPageEventDelivery(InstallScriptPageEventDelivery());
  }
  void TearDown() override {
    SetPageEventDelivery(previous_);
    CoUninitialize();
  }
  PageEventDelivery* previous_ = nullptr;
};

// A page that takes connection and receive events on its own thread, with
// the handles of the connections it was told about.
struct TcpPage {
  PageThread page;
  FakeScript script{page.ThreadId()};
  FakeSite site{&script};
  CriticalSection lock;
  std::vector<VARIANT> connected;
  std::vector<std::wstring> received;
  volatile LONG disconnects = 0;
  CVYNDispatchEx* vyncc = nullptr;
  TcpPage() {
    script.Define(L"VYNOnTCPConnect", [this](const std::vector<VARIANT>& raw, VARIANT*) {
      std::vector<VARIANT> args = SpreadArrayArguments(raw);
      SectionLock guard(lock);
      if (args.size() >= 3) connected.push_back(Copy(args[2]));
      for (VARIANT& v : args) VariantClear(&v);
    });
    script.Define(L"VYNOnTCPReceive", [this](const std::vector<VARIANT>& raw, VARIANT*) {
      std::vector<VARIANT> args = SpreadArrayArguments(raw);
      SectionLock guard(lock);
      if (args.size() >= 2) received.push_back(TextOf(args[1]));
      for (VARIANT& v : args) VariantClear(&v);
    });
    script.Define(L"VYNOnTCPDisconnect",
                  [this](const std::vector<VARIANT>&, VARIANT*) { InterlockedIncrement(&disconnects); });
    vyncc = CVYNDispatchEx::Create(L"VYNCC", page.Window(), NoResolver, ExternalTCPDispatch, 0x10001);
  }
  ~TcpPage() {
    {
      SectionLock guard(lock);
      ClearAll(&connected);
    }
    vyncc->Release();
  }
  size_t Connections() {
    SectionLock guard(lock);
    return connected.size();
  }
  bool Received(const wchar_t* text) {
    SectionLock guard(lock);
    for (const std::wstring& one : received) {
      if (one == text) return true;
    }
    return false;
  }
};

// True when the peer's connection was ended by the other side (not merely
// silent until the guard time-out).
bool PeerSeesTheEnd(SOCKET s) {
  DWORD timeout = 10000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
  char buffer[16];
  int n = recv(s, buffer, sizeof(buffer), 0);
  return n == 0 || (n < 0 && WSAGetLastError() != WSAETIMEDOUT);
}

// The accept stand-ins of the tests below.
volatile LONG g_acceptCalls = 0;
SOCKET WSAAPI FailFirstAccept(SOCKET listening, sockaddr* address, int* length) {
  if (InterlockedIncrement(&g_acceptCalls) == 1) {
    WSASetLastError(WSAECONNRESET);  // a peer that reset before it was taken in
    return INVALID_SOCKET;
  }
  return accept(listening, address, length);
}
CVYNDispatchEx* g_stopping = nullptr;
VARIANT g_stoppingListener;
SOCKET WSAAPI StopListenerWhileAccepting(SOCKET listening, sockaddr* address, int* length) {
  SOCKET taken = accept(listening, address, length);
  std::vector<VARIANT> stopped = CallTcp(g_stopping, kVYNTCPStopListener, {Copy(g_stoppingListener)});
  ClearAll(&stopped);
  return taken;
}

// A connection whose peer reset before it was taken in costs that
// connection only: the listener takes the next one.
TEST_F(TcpAreaTest, AFailedAcceptLeavesTheListenerTakingConnections) {
  TcpPage page;
  g_acceptCalls = 0;
  TcpAcceptFunction previous = SetTcpAcceptFunction(FailFirstAccept);
  std::vector<VARIANT> listener = CallTcp(page.vyncc, kVYNTCPStartListener, {net_test::LongArgument(0)});
  ASSERT_EQ(3u, listener.size());
  ScopedSocket peer(ConnectLoopback(VariantToInt(&listener[1])));
  ASSERT_TRUE(peer);
  EXPECT_TRUE(Eventually([&] { return page.Connections() == 1; }));
  EXPECT_GE(g_acceptCalls, 2);
  std::vector<VARIANT> stopped = CallTcp(page.vyncc, kVYNTCPStopListener, {Copy(listener[2])});
  ClearAll(&stopped);
  EXPECT_TRUE(PeerSeesTheEnd(peer.get()));
  SetTcpAcceptFunction(previous);
  ClearAll(&listener);
}

// An accept that keeps failing (the network went down) is tried again
// after a pause, and the run of failures is logged once.
volatile LONG g_downCalls = 0;
HANDLE g_downSeen = nullptr;
SOCKET WSAAPI NetworkDownAccept(SOCKET, sockaddr*, int*) {
  if (InterlockedIncrement(&g_downCalls) == 5) SetEvent(g_downSeen);
  WSASetLastError(WSAENETDOWN);
  return INVALID_SOCKET;
}

TEST_F(TcpAreaTest, AnAcceptThatKeepsFailingIsLoggedOnceAndTriedAgain) {
  TcpPage page;
  ScopedHandle seen(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  g_downSeen = seen.get();
  g_downCalls = 0;
  ProcessLogCapture log("tcp-accept-down");
  ASSERT_TRUE(log.opened());
  TcpAcceptFunction previous = SetTcpAcceptFunction(NetworkDownAccept);
  std::vector<VARIANT> listener = CallTcp(page.vyncc, kVYNTCPStartListener, {net_test::LongArgument(0)});
  ASSERT_EQ(3u, listener.size());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(seen.get(), 30000));
  std::vector<VARIANT> stopped = CallTcp(page.vyncc, kVYNTCPStopListener, {Copy(listener[2])});
  ClearAll(&stopped);
  const std::string text = log.Text();
  size_t lines = 0;
  for (size_t at = text.find("accept [FAILED] Error: 10050"); at != std::string::npos;
       at = text.find("accept [FAILED]", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(1u, lines) << text;
  SetTcpAcceptFunction(previous);
  ClearAll(&listener);
}

// A connection taken in while the page stops the listener goes with the
// listener: the page never hears of it and its peer sees the end.
TEST_F(TcpAreaTest, AConnectionTakenInWhileTheListenerStopsIsClosed) {
  TcpPage page;
  g_stopping = page.vyncc;
  TcpAcceptFunction previous = SetTcpAcceptFunction(StopListenerWhileAccepting);
  std::vector<VARIANT> listener = CallTcp(page.vyncc, kVYNTCPStartListener, {net_test::LongArgument(0)});
  ASSERT_EQ(3u, listener.size());
  // The stand-in stops the listener only once a peer came, so after this.
  g_stoppingListener = Copy(listener[2]);
  ScopedSocket peer(ConnectLoopback(VariantToInt(&listener[1])));
  ASSERT_TRUE(peer);
  EXPECT_TRUE(PeerSeesTheEnd(peer.get()));
  EXPECT_EQ(0u, page.Connections());
  SetTcpAcceptFunction(previous);
  VariantClear(&g_stoppingListener);
  g_stopping = nullptr;
  ClearAll(&listener);
}

// A listener that gets the socket number of a listener being closed, while
// it closes: made by the socket kind's close step below, right after the
// closing listener's socket went (listeners are started until one gets the
// freed number, a few at most: those that did not are kept open meanwhile,
// so none of their numbers comes back instead), and given a connection
// before that close returns.
struct ListenerTakingANumber {
  TcpPage* page = nullptr;
  const VYNHANDLE* closing = nullptr;
  HandleKindHooks previous;
  SOCKET closedNumber = INVALID_SOCKET;
  SOCKET takenNumber = INVALID_SOCKET;
  std::vector<VARIANT> listener;
  std::vector<std::vector<VARIANT>> others;  // started before, other numbers
  ScopedSocket peer;
};
ListenerTakingANumber* g_taking = nullptr;
void CloseAndListenAgain(void*, VYNHANDLE* handle) {
  const SOCKET number = static_cast<SOCKET>(handle->value);
  g_taking->previous.closeResource(g_taking->previous.context, handle);
  if (handle != g_taking->closing) return;
  g_taking->closing = nullptr;
  g_taking->closedNumber = number;
  for (int attempt = 0; attempt < 16 && g_taking->takenNumber != number; ++attempt) {
    if (!g_taking->listener.empty()) g_taking->others.push_back(std::move(g_taking->listener));
    g_taking->listener = CallTcp(g_taking->page->vyncc, kVYNTCPStartListener, {net_test::LongArgument(0)});
    if (g_taking->listener.size() != 3) return;
    HandlePointer taken;
    VYNGetHandleObject(&g_taking->listener[2], &taken);
    if (taken.IsSet()) g_taking->takenNumber = static_cast<SOCKET>(taken->value);
  }
  g_taking->peer.reset(ConnectLoopback(VariantToInt(&g_taking->listener[1])));
  Eventually([&] { return g_taking->page->Connections() == 1; });
}

// Closing a listener closes the connections it accepted and no others: not
// those of a listener that got its socket's number while it closed.
TEST_F(TcpAreaTest, ClosingAListenerLeavesTheConnectionsOfTheListenerThatGotItsNumber) {
  TcpPage page;
  std::vector<VARIANT> first = CallTcp(page.vyncc, kVYNTCPStartListener, {net_test::LongArgument(0)});
  ASSERT_EQ(3u, first.size());
  HandlePointer closing;
  VYNGetHandleObject(&first[2], &closing);
  ASSERT_TRUE(closing.IsSet());
  ListenerTakingANumber taking;
  taking.page = &page;
  taking.closing = closing.Get();
  g_taking = &taking;
  taking.previous = SetHandleKindHooks(kHandleKindSocket, {nullptr, CloseAndListenAgain, nullptr});
  std::vector<VARIANT> closed = CallTcp(page.vyncc, kVYNTCPStopListener, {Copy(first[2])});
  SetHandleKindHooks(kHandleKindSocket, taking.previous);
  g_taking = nullptr;
  EXPECT_EQ(0, VariantToInt(&closed[0]));
  ClearAll(&closed);
  ASSERT_EQ(3u, taking.listener.size());
  ASSERT_TRUE(taking.peer);
  ASSERT_EQ(1u, page.Connections());
  EXPECT_EQ(taking.closedNumber, taking.takenNumber) << "the second listener got the first one's number";
  VARIANT connection;
  {
    SectionLock guard(page.lock);
    connection = Copy(page.connected[0]);
  }
  std::vector<VARIANT> sent =
      CallTcp(page.vyncc, kVYNTCPSend, {connection, net_test::TextArgument(L"still here"), net_test::LongArgument(0)});
  EXPECT_EQ(0, VariantToInt(&sent[0])) << "the second listener's connection is open";
  ClearAll(&sent);
  EXPECT_EQ("still here", ReadSome(taking.peer.get()));
  std::vector<VARIANT> stopped = CallTcp(page.vyncc, kVYNTCPStopListener, {Copy(taking.listener[2])});
  ClearAll(&stopped);
  EXPECT_TRUE(PeerSeesTheEnd(taking.peer.get()));
  for (std::vector<VARIANT>& other : taking.others) {
    std::vector<VARIANT> done = CallTcp(page.vyncc, kVYNTCPStopListener, {Copy(other[2])});
    ClearAll(&done);
    ClearAll(&other);
  }
  ClearAll(&taking.listener);
  ClearAll(&first);
}

// Delivery that throws on the first connection and the first receive event
// (on the accept and the reader thread) and then passes events on.
class ThrowingOnce : public PageEventDelivery {
 public:
  explicit ThrowingOnce(PageEventDelivery* next) : next_(next) {}
  LONG Deliver(HWND target, const char* eventName, DWORD flags, const VARIANT* args, int argCount,
               VARIANT* result, const ContainerPointer& container) override {
    if (strcmp(eventName, "VYNOnTCPConnect") == 0 && InterlockedIncrement(&connects_) == 1) {
      throw std::runtime_error("page gone");
    }
    if (strcmp(eventName, "VYNOnTCPReceive") == 0 && InterlockedIncrement(&receives_) == 1) {
      throw std::runtime_error("page gone");
    }
    return next_->Deliver(target, eventName, flags, args, argCount, result, container);
  }
  volatile LONG connects_ = 0;
  volatile LONG receives_ = 0;

 private:
  PageEventDelivery* next_;
};

// An exception on the accept or a reader thread is logged and the thread
// goes on: the connection it was taking in is closed, the next one comes
// in, and the reader hears what follows.
TEST_F(TcpAreaTest, AnExceptionOnTheAcceptOrReaderThreadLeavesItRunning) {
  ThrowingOnce throwing(InstallScriptPageEventDelivery());
  PageEventDelivery* installed = SetPageEventDelivery(&throwing);
  TcpPage page;
  std::vector<VARIANT> listener = CallTcp(page.vyncc, kVYNTCPStartListener, {net_test::LongArgument(0)});
  ASSERT_EQ(3u, listener.size());
  const int port = VariantToInt(&listener[1]);
  ScopedSocket dropped(ConnectLoopback(port));
  ASSERT_TRUE(dropped);
  EXPECT_TRUE(PeerSeesTheEnd(dropped.get())) << "the connection being taken in is closed";
  ScopedSocket peer(ConnectLoopback(port));
  ASSERT_TRUE(peer);
  ASSERT_TRUE(Eventually([&] { return page.Connections() == 1; }));
  send(peer.get(), "lost", 4, 0);
  ASSERT_TRUE(Eventually([&] { return throwing.receives_ >= 1; }));
  send(peer.get(), "next", 4, 0);
  EXPECT_TRUE(Eventually([&] { return page.Received(L"next"); }));
  std::vector<VARIANT> stopped = CallTcp(page.vyncc, kVYNTCPStopListener, {Copy(listener[2])});
  ClearAll(&stopped);
  EXPECT_TRUE(Eventually([&] { return page.disconnects >= 1; }));
  ClearAll(&listener);
  SetPageEventDelivery(installed);
}

TEST_F(TcpAreaTest, ListenerConnectionsSendReceiveAndClose) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  CriticalSection lock;
  std::vector<VARIANT> connected;  // handles of accepted connections
  std::vector<std::wstring> received;
  volatile LONG disconnects = 0;
  // Both events reach the page as one array of values.
  script.Define(L"VYNOnTCPConnect", [&](const std::vector<VARIANT>& raw, VARIANT*) {
    std::vector<VARIANT> args = SpreadArrayArguments(raw);
    SectionLock guard(lock);
    if (args.size() >= 3) connected.push_back(Copy(args[2]));
    for (VARIANT& v : args) VariantClear(&v);
  });
  script.Define(L"VYNOnTCPReceive", [&](const std::vector<VARIANT>& raw, VARIANT*) {
    std::vector<VARIANT> args = SpreadArrayArguments(raw);
    SectionLock guard(lock);
    if (args.size() >= 2) received.push_back(TextOf(args[1]));
    for (VARIANT& v : args) VariantClear(&v);
  });
  script.Define(L"VYNOnTCPDisconnect", [&](const std::vector<VARIANT>&, VARIANT*) { InterlockedIncrement(&disconnects); });
  CVYNDispatchEx* vyncc = CVYNDispatchEx::Create(L"VYNCC", page.Window(), NoResolver, ExternalTCPDispatch, 0x10001);

  std::vector<VARIANT> listener = CallTcp(vyncc, kVYNTCPStartListener, {net_test::LongArgument(0)});
  ASSERT_EQ(3u, listener.size());
  EXPECT_EQ(0, VariantToInt(&listener[0]));
  int port = VariantToInt(&listener[1]);
  ASSERT_GT(port, 0);

  // A peer connects and sends: the page hears both.
  ScopedSocket peer(ConnectLoopback(port));
  ASSERT_TRUE(peer);
  ASSERT_TRUE(Eventually([&] { SectionLock guard(lock); return connected.size() == 1; }));
  send(peer.get(), "hello\0hidden", 12, 0);
  ASSERT_TRUE(Eventually([&] { SectionLock guard(lock); return received.size() == 1; }));
  EXPECT_EQ(L"hello", received[0]);  // up to the zero byte
  // The page answers on the accepted connection.
  std::vector<VARIANT> sent = CallTcp(vyncc, kVYNTCPSend, {Copy(connected[0]), net_test::TextArgument(L"reply"),
                                                            net_test::LongArgument(0)});
  EXPECT_EQ(0, VariantToInt(&sent[0]));
  ClearAll(&sent);
  EXPECT_EQ("reply", ReadSome(peer.get()));

  // An outgoing connection to a peer of the test; a receive that waits.
  int remotePort = 0;
  ScopedSocket remote(net_test::BindWithoutListening(&remotePort));
  ASSERT_EQ(0, listen(remote.get(), 1));
  std::wstring hostText = L"127.0.0.1:" + std::to_wstring(remotePort);
  std::vector<VARIANT> outgoing = CallTcp(vyncc, kVYNTCPConnect, {net_test::TextArgument(hostText.c_str()),
                                                                   net_test::LongArgument(1), net_test::LongArgument(0)});
  ASSERT_EQ(4u, outgoing.size());
  EXPECT_EQ(0, VariantToInt(&outgoing[0]));
  EXPECT_EQ(L"127.0.0.1", TextOf(outgoing[1]));
  EXPECT_EQ(remotePort, VariantToInt(&outgoing[2]));  // the port after the colon wins
  ScopedSocket remotePeer(accept(remote.get(), nullptr, nullptr));
  ASSERT_TRUE(remotePeer);
  DWORD started = GetTickCount();
  std::vector<VARIANT> timedOut = CallTcp(vyncc, kVYNTCPReceive, {Copy(outgoing[3]), net_test::LongArgument(100),
                                                                   net_test::LongArgument(0)});
  EXPECT_EQ(201, VariantToInt(&timedOut[0]));
  EXPECT_GE(GetTickCount() - started, 90u);
  ClearAll(&timedOut);
  DelayedRawSend job{remotePeer.get(), "data"};
  ScopedHandle thread(CreateThread(nullptr, 0, DelayedRawSend::Run, &job, 0, nullptr));
  std::vector<VARIANT> got = CallTcp(vyncc, kVYNTCPReceive, {Copy(outgoing[3]), net_test::LongArgument(5000),
                                                              net_test::LongArgument(0)});
  WaitForSingleObject(thread.get(), 5000);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(0, VariantToInt(&got[0]));
  EXPECT_EQ(L"data", TextOf(got[1]));
  ClearAll(&got);
  std::vector<VARIANT> closed = CallTcp(vyncc, kVYNTCPClose, {Copy(outgoing[3])});
  EXPECT_EQ(0, VariantToInt(&closed[0]));
  ClearAll(&closed);
  EXPECT_EQ("", ReadSome(remotePeer.get()));  // closed

  // Closing the listener closes the connection it accepted.
  std::vector<VARIANT> stopped = CallTcp(vyncc, kVYNTCPStopListener, {Copy(listener[2])});
  EXPECT_EQ(0, VariantToInt(&stopped[0]));
  ClearAll(&stopped);
  EXPECT_EQ("", ReadSome(peer.get()));
  EXPECT_TRUE(Eventually([&] { return disconnects >= 2; }));
  std::vector<VARIANT> again = CallTcp(vyncc, kVYNTCPClose, {Copy(listener[2])});
  EXPECT_EQ(2, VariantToInt(&again[0]));  // no longer a TCP handle
  ClearAll(&again);

  // A port that is bound but not listening refuses the connection.
  int deadPort = 0;
  ScopedSocket bound(net_test::BindWithoutListening(&deadPort));
  ASSERT_GT(deadPort, 0);
  std::wstring deadHost = L"127.0.0.1";
  std::vector<VARIANT> refused =
      CallTcp(vyncc, kVYNTCPConnect, {net_test::TextArgument(deadHost.c_str()), net_test::LongArgument(deadPort),
                                      net_test::LongArgument(0)});
  EXPECT_EQ(std::vector<LONG>{2}, std::vector<LONG>{VariantToInt(&refused[0])});
  ClearAll(&refused);
  ClearAll(&outgoing);
  ClearAll(&listener);
  {
    SectionLock guard(lock);
    ClearAll(&connected);
  }
  vyncc->Release();
}

TEST_F(TcpAreaTest, ASocketNoticeClosesOnlyAConnectionOfItsOwnWindow) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  CriticalSection lock;
  std::vector<VARIANT> connected;
  script.Define(L"VYNOnTCPConnect", [&](const std::vector<VARIANT>& raw, VARIANT*) {
    std::vector<VARIANT> args = SpreadArrayArguments(raw);
    SectionLock guard(lock);
    if (args.size() >= 3) connected.push_back(Copy(args[2]));
    for (VARIANT& v : args) VariantClear(&v);
  });
  CVYNDispatchEx* vyncc = CVYNDispatchEx::Create(L"VYNCC", page.Window(), NoResolver, ExternalTCPDispatch, 0x10001);
  std::vector<VARIANT> listener = CallTcp(vyncc, kVYNTCPStartListener, {net_test::LongArgument(0)});
  ASSERT_EQ(3u, listener.size());
  ScopedSocket peer(ConnectLoopback(VariantToInt(&listener[1])));
  ASSERT_TRUE(peer);
  ASSERT_TRUE(Eventually([&] { SectionLock guard(lock); return connected.size() == 1; }));
  HandlePointer connection;
  VYNGetHandleObject(&connected[0], &connection);
  ASSERT_TRUE(connection.IsSet());
  const UINT_PTR socket = static_cast<UINT_PTR>(connection->value);
  HWND stranger = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Another window, another socket number, another event: nothing closes.
  TcpSocketNotice(nullptr, stranger, socket, FD_CLOSE, 0);
  TcpSocketNotice(nullptr, page.Window(), socket + 4, FD_CLOSE, 0);
  TcpSocketNotice(nullptr, page.Window(), socket, FD_READ, 0);
  HandlePointer listening;
  VYNGetHandleObject(&listener[2], &listening);
  ASSERT_TRUE(listening.IsSet());
  TcpSocketNotice(nullptr, page.Window(), static_cast<UINT_PTR>(listening->value), FD_CLOSE, 0);
  EXPECT_EQ(listening->kind, kHandleKindSocket) << "a listener is no accepted connection";
  EXPECT_EQ(connection->kind, kHandleKindSocket);
  send(peer.get(), "x", 1, 0);
  // The connection's own window hears its end.
  TcpSocketNotice(nullptr, page.Window(), socket, FD_CLOSE, 0);
  EXPECT_NE(connection->kind, kHandleKindSocket);
  EXPECT_EQ("", ReadSome(peer.get()));
  DestroyWindow(stranger);
  std::vector<VARIANT> stopped = CallTcp(vyncc, kVYNTCPStopListener, {Copy(listener[2])});
  ClearAll(&stopped);
  ClearAll(&listener);
  {
    SectionLock guard(lock);
    ClearAll(&connected);
  }
  vyncc->Release();
}

}  // namespace
