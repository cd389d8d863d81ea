// The connectivity monitors through IDispatch, with a fake page on its own
// thread and stand-ins for the echo and the name query.
#include "net/monitors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "net/loopback_test_util.h"
#include "net/script_call_test_util.h"
#include "runtime/variant_helpers.h"
#include "testing/process_log_capture.h"
#include "script/script_test_support.h"

namespace {

using net_test::Eventually;

TEST(HostQuality, Levels) {
  struct Case {
    unsigned average;
    LONG reference;
    int level;
  } cases[] = {{50, 100, 5}, {100, 100, 5}, {120, 100, 4}, {150, 100, 4}, {151, 100, 3}, {200, 100, 3},
               {250, 100, 2}, {300, 100, 1}, {301, 100, 0}, {5, 0, -1}, {5, -3, -1}, {4000000000u, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.level, HostQualityLevel(c.average, c.reference)) << c.average;
}

volatile LONG g_queryStatus = 0;
std::string g_queried;
LONG FakeQuery(const char* name) {
  g_queried = name;
  return g_queryStatus;
}

TEST(InternetProbe, NameErrorMeansANameServerAnswered) {
  MonitorSystemFunctions functions;
  functions.queryName = FakeQuery;
  SetMonitorSystemFunctions(functions);
  for (LONG status : {0L, 9003L}) {
    g_queryStatus = status;
    EXPECT_EQ(1, NCMEnsureInternetConnection()) << status;
  }
  g_queryStatus = 1460;  // time-out
  EXPECT_EQ(0, NCMEnsureInternetConnection());
  // A fresh random first label every time.
  std::string first = g_queried;
  NCMEnsureInternetConnection();
  EXPECT_NE(first, g_queried);
  EXPECT_EQ(32u, first.find('.'));
  SetMonitorSystemFunctions(MonitorSystemFunctions());
}

// The echo stand-in: a fixed round-trip time, or -1 while "down".
volatile LONG g_roundTrip = 120;
volatile LONG g_pings = 0;
// The checks' echoes (one second each) fail while this is set, whatever the
// loop's (shorter ones) do.
volatile bool g_checksFail = false;
LONG FakePing(const char* host, const std::string&, DWORD timeout) {
  InterlockedIncrement(&g_pings);
  if (g_checksFail && timeout >= 1000) return -1;
  if (std::string(host) != "host.test") return -1;
  return g_roundTrip;
}

// What the page's handlers saw.
struct Seen {
  volatile LONG initialize = 0, available = 0, unavailable = 0, reports = 0, finalize = 0;
  volatile LONG lastAverage = 0, lastLevel = 0;
  volatile LONG errors = 0, lastError = 0;
} g_seen;

HRESULT Record(CVYNDispatchEx* function, DISPPARAMS* params, VARIANT* result) {
  std::wstring name = function->TypeName();
  if (name == L"OnInitialize") InterlockedIncrement(&g_seen.initialize);
  if (name == L"OnConnectionAvaliable") InterlockedIncrement(&g_seen.available);
  if (name == L"OnConnectionUnavaliable") InterlockedIncrement(&g_seen.unavailable);
  if (name == L"OnFinalize") InterlockedIncrement(&g_seen.finalize);
  if (name == L"OnError" && params->cArgs > params->cNamedArgs) {
    g_seen.lastError = VariantToInt(&params->rgvarg[params->cNamedArgs]);
    InterlockedIncrement(&g_seen.errors);
  }
  if (name == L"OnConnectionQualityReport" && params->cArgs >= params->cNamedArgs + 2) {
    // Named "this" first, then the arguments last first.
    g_seen.lastLevel = VariantToInt(&params->rgvarg[params->cNamedArgs]);
    g_seen.lastAverage = VariantToInt(&params->rgvarg[params->cNamedArgs + 1]);
    InterlockedIncrement(&g_seen.reports);
  }
  MakeVariantBool(result, 1);
  return S_OK;
}

HRESULT Handler(CVYNDispatchEx* object, DISPID member, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                EXCEPINFO*, IServiceProvider*) {
  if (member == 0 && !params) return S_OK;
  if (member != DISPID_VALUE || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  return Record(object, params, result);
}

HRESULT Call(CVYNDispatchEx* object, const wchar_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
  return net_test::CallMember(object, name, flags, args, result);
}

VARIANT Long(LONG value) { return net_test::LongArgument(value); }
VARIANT Text(const wchar_t* text) { return net_test::TextArgument(text); }


class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    MonitorSystemFunctions functions;
    functions.ping = FakePing;
    SetMonitorSystemFunctions(functions);
    g_seen = Seen();
    g_roundTrip = 120;
    g_checksFail = false;
    SetNetworkTestFlags(0);
  }
  void TearDown() override {
    SetNetworkTestFlags(0);
    SetMonitorSystemFunctions(MonitorSystemFunctions());
    for (CVYNDispatchEx* handler : handlers_) handler->Release();
    CoUninitialize();
  }
  CVYNDispatchEx* Construct(CVYNDispatchEx* classObject, std::vector<VARIANT> args, HRESULT* hr) {
    return net_test::ConstructObject(classObject, args, hr);
  }
  void Handle(CVYNDispatchEx* monitor, const wchar_t* event) {
    CVYNDispatchEx* handler = CVYNDispatchEx::Create(event, nullptr, nullptr, Handler, kDispRaw);
    handlers_.push_back(handler);
    net_test::AssignHandler(monitor, event, handler);
  }
  LONG Method(CVYNDispatchEx* monitor, const wchar_t* name) {
    VARIANT result;
    if (FAILED(Call(monitor, name, DISPATCH_METHOD, {}, &result))) return -1;
    return VariantToInt(&result);
  }
  static CVYNDispatchEx* HostMonitorClass(HWND page) {
    return CVYNDispatchEx::Create(L"VYNHostMonitor", page, MonitorGetDispID, HostMonitorDispatch, 0x10001);
  }
  // A monitor of the seven-argument form (quality reports on): the host,
  // the interval and the retry count given; echo time-out 100 ms, four
  // samples a report, reference time 100 ms, payload "data".
  CVYNDispatchEx* SevenArgumentMonitor(CVYNDispatchEx* classObject, const wchar_t* host, LONG interval,
                                       LONG retries) {
    HRESULT hr;
    return Construct(classObject,
                     {Text(host), Long(interval), Long(100), Long(4), Long(retries), Long(100), Text(L"data")}, &hr);
  }
  std::vector<CVYNDispatchEx*> handlers_;
};

TEST_F(MonitorTest, HostMonitorReportsAvailabilityQualityAndLoss) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  CVYNDispatchEx* classObject = HostMonitorClass(page.Window());
  HRESULT hr;
  EXPECT_EQ(nullptr, Construct(classObject, {Text(L"a"), Long(1)}, &hr));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, hr);
  // host, interval, echo time-out, sample count, retry count, reference time, payload
  CVYNDispatchEx* monitor = Construct(
      classObject, {Text(L"host.test"), Long(20), Long(100), Long(4), Long(3), Long(100), Text(L"data")}, &hr);
  ASSERT_NE(nullptr, monitor);
  EXPECT_EQ(104, Method(monitor, L"Finalize"));  // not started
  for (const wchar_t* event : {L"OnInitialize", L"OnConnectionAvaliable", L"OnConnectionUnavaliable",
                               L"OnConnectionQualityReport", L"OnFinalize"})
    Handle(monitor, event);
  EXPECT_EQ(2, Method(monitor, L"Start"));
  EXPECT_TRUE(Eventually([] { return g_seen.reports >= 2; }));
  EXPECT_EQ(1, g_seen.initialize);
  EXPECT_EQ(1, g_seen.available);
  EXPECT_EQ(120, g_seen.lastAverage);
  EXPECT_EQ(4, g_seen.lastLevel);
  EXPECT_EQ(0, Method(monitor, L"Ensure"));
  // The host stops answering: lost once, after the retries. The checks that
  // follow rows of failures keep failing, so that the loop's echoes find the
  // host back (a check that finds it switches the quality reports off).
  g_checksFail = true;
  g_roundTrip = -1;
  EXPECT_TRUE(Eventually([] { return g_seen.unavailable >= 1; }));
  Sleep(300);
  EXPECT_EQ(1, g_seen.unavailable);
  // Back again.
  g_roundTrip = 301;
  EXPECT_TRUE(Eventually([] { return g_seen.available >= 2; }));
  EXPECT_TRUE(Eventually([] { return g_seen.lastLevel == 0 && g_seen.lastAverage == 301; }));
  EXPECT_EQ(2, Method(monitor, L"Start"));  // running: nothing happens
  EXPECT_EQ(0, Method(monitor, L"Finalize"));
  EXPECT_TRUE(Eventually([&] { return !MonitorThreadRunning(monitor); }, 60000));
  EXPECT_TRUE(Eventually([] { return g_seen.finalize == 1; }));
  EXPECT_EQ(2, Method(monitor, L"Start"));  // finalized: not again
  EXPECT_FALSE(MonitorThreadRunning(monitor));
  monitor->Release();
  classObject->Release();
}

TEST_F(MonitorTest, TestFlagForcesTheConnectionLost) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  CVYNDispatchEx* classObject = HostMonitorClass(page.Window());
  HRESULT hr;
  CVYNDispatchEx* monitor = Construct(classObject, {Text(L"host.test")}, &hr);
  ASSERT_NE(nullptr, monitor);
  Handle(monitor, L"OnConnectionAvaliable");
  Handle(monitor, L"OnConnectionUnavaliable");
  Handle(monitor, L"OnConnectionQualityReport");
  Method(monitor, L"Start");
  EXPECT_TRUE(Eventually([] { return g_seen.available == 1; }));
  SetNetworkTestFlags(kNetworkTestConnectionLost);
  EXPECT_TRUE(Eventually([] { return g_seen.unavailable == 1; }));
  EXPECT_EQ(0, g_seen.reports);  // one host, no quality reports
  EXPECT_EQ(0, Method(monitor, L"Finalize"));
  EXPECT_TRUE(Eventually([&] { return !MonitorThreadRunning(monitor); }, 5000));
  monitor->Release();
  classObject->Release();
}

// The numbers of the loop's "- Retry: N" lines in the log text, in order.
std::vector<int> RetryNumbers(const std::string& log, const std::string& host) {
  std::vector<int> numbers;
  const std::string mark = "NetworkConnectionMonitor - IcmpSendEcho Error: ";
  const std::string tail = " to host \"" + host + "\" - Retry: ";
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t retry = line.find(tail);
    if (retry != std::string::npos) numbers.push_back(std::atoi(line.c_str() + retry + tail.size()));
  }
  return numbers;
}

// A host that never answers: the loop logs its failed echoes with the
// failures counted before each, at the first of a row, where the retries
// left are a multiple of ten and at the last one before the host is
// checked again: with a retry count of 12, "Retry: 0", "Retry: 2" and
// "Retry: 11"; after the check that follows the row starts again at 0.
TEST_F(MonitorTest, FailedEchoesAreLoggedWithTheFailuresBeforeThem) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  CVYNDispatchEx* classObject = HostMonitorClass(page.Window());
  CVYNDispatchEx* monitor = SevenArgumentMonitor(classObject, L"down.test", 5, 12);
  ASSERT_NE(nullptr, monitor);
  ProcessLogCapture log("host-monitor-retries");
  ASSERT_TRUE(log.opened());
  g_pings = 0;
  EXPECT_EQ(2, Method(monitor, L"Start"));
  // The first check's three echoes, the loop's twelve, the check's three
  // and the first of the next row.
  EXPECT_TRUE(Eventually([] { return g_pings >= 3 + 12 + 3 + 1; }, 60000));
  EXPECT_EQ(0, Method(monitor, L"Finalize"));
  EXPECT_TRUE(Eventually([&] { return !MonitorThreadRunning(monitor); }, 60000));
  const std::string text = log.Text();
  const std::vector<int> numbers = RetryNumbers(text, "down.test");
  ASSERT_GE(numbers.size(), 4u) << text;
  EXPECT_EQ(numbers[0], 0);
  EXPECT_EQ(numbers[1], 2);
  EXPECT_EQ(numbers[2], 11);
  EXPECT_EQ(numbers[3], 0);
  monitor->Release();
  classObject->Release();
}

// The loop's echoes (short time-out) fail, the check's (one second each)
// answer: the host is echoed again by the check that follows a row of
// failures, also when it is the only host, and the connection is not lost.
// The first such check with quality reports on reports -1, -1 and switches
// them off.
volatile LONG g_checkPings = 0;
LONG CheckAnsweredPing(const char* host, const std::string&, DWORD timeout) {
  InterlockedIncrement(&g_pings);
  if (timeout < 1000) return -1;
  InterlockedIncrement(&g_checkPings);
  return std::string(host) == "host.test" ? 40 : -1;
}

TEST_F(MonitorTest, TheCheckAfterARowOfFailuresEchoesTheOnlyHostAgain) {
  MonitorSystemFunctions functions;
  functions.ping = CheckAnsweredPing;
  SetMonitorSystemFunctions(functions);
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  CVYNDispatchEx* classObject = HostMonitorClass(page.Window());
  CVYNDispatchEx* monitor = SevenArgumentMonitor(classObject, L"host.test", 5, 3);
  ASSERT_NE(nullptr, monitor);
  Handle(monitor, L"OnConnectionAvaliable");
  Handle(monitor, L"OnConnectionUnavaliable");
  Handle(monitor, L"OnConnectionQualityReport");
  g_pings = 0;
  g_checkPings = 0;
  EXPECT_EQ(2, Method(monitor, L"Start"));
  // The start's check, then two rows of three failed echoes, each followed
  // by a check.
  EXPECT_TRUE(Eventually([] { return g_checkPings >= 3; }, 60000));
  EXPECT_EQ(0, Method(monitor, L"Finalize"));
  EXPECT_TRUE(Eventually([&] { return !MonitorThreadRunning(monitor); }, 60000));
  EXPECT_EQ(1, g_seen.available);
  EXPECT_EQ(0, g_seen.unavailable) << "lost without the host being echoed";
  EXPECT_EQ(1, g_seen.reports);
  EXPECT_EQ(-1, g_seen.lastAverage);
  EXPECT_EQ(-1, g_seen.lastLevel);
  monitor->Release();
  classObject->Release();
}

TEST_F(MonitorTest, NetworkMonitorStartsAndFinalizesAtOnce) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  CVYNDispatchEx* classObject =
      CVYNDispatchEx::Create(L"VYNNetworkMonitor", page.Window(), MonitorGetDispID, NetworkMonitorDispatch, 0x10001);
  HRESULT hr;
  CVYNDispatchEx* monitor = Construct(classObject, {}, &hr);
  ASSERT_NE(nullptr, monitor);
  Handle(monitor, L"OnInitialize");
  Handle(monitor, L"OnFinalize");
  EXPECT_EQ(-1, Method(monitor, L"Ensure"));  // the network monitor has none
  EXPECT_EQ(2, Method(monitor, L"Start"));
  EXPECT_TRUE(Eventually([] { return g_seen.initialize == 1; }));
  EXPECT_EQ(0, Method(monitor, L"Finalize"));
  // The thread ends (the bound only stops a hang; how soon is not a
  // matter for a test on a loaded machine).
  EXPECT_TRUE(Eventually([&] { return !MonitorThreadRunning(monitor); }, 60000));
  EXPECT_TRUE(Eventually([] { return g_seen.finalize == 1; }));
  MonitorSystemFunctions functions;
  functions.queryName = FakeQuery;
  SetMonitorSystemFunctions(functions);
  g_queryStatus = 9003;
  EXPECT_EQ(0, Method(monitor, L"IsInternetAvailable"));
  g_queryStatus = 1460;
  EXPECT_EQ(2, Method(monitor, L"IsInternetAvailable"));
  monitor->Release();
  classObject->Release();
}

// The address-change wait fails at once with a system error: the page
// hears OnError with the error, the log says so, and the wait is entered
// again; Finalize still ends the monitor.
volatile LONG g_addressWaits = 0;
DWORD WINAPI FailingAddressWait(HANDLE*, OVERLAPPED*) {
  InterlockedIncrement(&g_addressWaits);
  return ERROR_INVALID_HANDLE;
}

TEST_F(MonitorTest, NetworkMonitorReportsAFailedAddressWait) {
  MonitorSystemFunctions functions;
  functions.notifyAddrChange = FailingAddressWait;
  SetMonitorSystemFunctions(functions);
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  CVYNDispatchEx* classObject =
      CVYNDispatchEx::Create(L"VYNNetworkMonitor", page.Window(), MonitorGetDispID, NetworkMonitorDispatch, 0x10001);
  HRESULT hr;
  CVYNDispatchEx* monitor = Construct(classObject, {}, &hr);
  ASSERT_NE(nullptr, monitor);
  Handle(monitor, L"OnError");
  Handle(monitor, L"OnFinalize");
  ProcessLogCapture log("network-monitor-error");
  ASSERT_TRUE(log.opened());
  g_addressWaits = 0;
  EXPECT_EQ(2, Method(monitor, L"Start"));
  EXPECT_TRUE(Eventually([] { return g_seen.errors >= 2; }, 60000));
  EXPECT_EQ(ERROR_INVALID_HANDLE, g_seen.lastError);
  EXPECT_GE(g_addressWaits, 2);
  EXPECT_EQ(0, Method(monitor, L"Finalize"));
  EXPECT_TRUE(Eventually([&] { return !MonitorThreadRunning(monitor); }, 60000));
  EXPECT_TRUE(Eventually([] { return g_seen.finalize == 1; }));
  const std::string text = log.Text();
  EXPECT_NE(std::string::npos, text.find("NetworkMonitor: OnError: 6")) << text;
  monitor->Release();
  classObject->Release();
}

}  // namespace
