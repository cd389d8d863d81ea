// How many transactions a second the user agent's listener holds: sipp sends
// OPTIONS at rising rates to a running account and counts the answered and
// failed ones (goal: 200 a second without failure); and 200 calls in a row
// leave no transaction, record, handle or thread behind. Disabled in the
// normal run; run them with
//   sip_tests --gtest_also_run_disabled_tests --gtest_filter=*LoadBenchmark*
// and they print their figures.
#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/host_tool_test_util.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "media/voice_channel.h"
#include "sip/sip_call.h"
#include "sip/sip_connection.h"
#include "sip/sip_event_test_util.h"
#include "sip/sip_send.h"
#include "sip/sip_test_util.h"
#include "sip/sip_text.h"
#include "sip/sip_transaction.h"
#include "testing/peer_skip.h"
#include "testing/test_paths.h"

namespace {

TEST(SIPLoadBenchmark, DISABLED_OptionsPerSecond) {
  if (!HostHasTool("sipp")) {
    VYNCC_PEER_MISSING() << "sipp is not installed on this host";
  }
  LoopbackSocket proxy;  // takes the account's REGISTER and stays silent
  SIPTransactionHolder account = MakeAccount("bob", "127.0.0.1", "zanzibar");
  account->profile.proxyRemotePort = proxy.port();  // the domain's registrar
  SIPInstallNetworkSender();
  LogMuteThread(GetCurrentThreadId());
  ASSERT_TRUE(SIPStartAccount(account));
  int listener = account->connection.listenerPort;
  ASSERT_FALSE(proxy.Receive(3000).empty()) << "the first REGISTER";
  std::string scenario = host_tools::UnixPathOf(vyncc_testing::TestSourceDir() +
                                                "/sip/testdata/options-load-uac.xml");
  LONG recordsBefore = SIPTransaction::LiveCount();
  int sippPort = FreeLoopbackUdpPort();
  for (int rate : {100, 200, 400, 800}) {
    int calls = rate * 4;  // four seconds at each rate
    std::string screen;
    ASSERT_TRUE(host_tools::RunHostShell(
        "timeout 40 sipp 127.0.0.1:" + std::to_string(listener) + " -sf '" + scenario + "' -r " +
            std::to_string(rate) + " -m " + std::to_string(calls) + " -i 127.0.0.1 -p " +
            std::to_string(sippPort) + " -timeout 30 -nostdin 2>&1",
        &screen));
    int ok = SippCumulative(screen, "Successful call");
    int failed = SippCumulative(screen, "Failed call");
    printf("SIP load: OPTIONS at %d per second: %d answered, %d failed of %d\n", rate, ok, failed,
           calls);
  }
  printf("SIP load: records alive before %ld, after %ld; transactions listed %d\n", recordsBefore,
         SIPTransaction::LiveCount(), SIPTransactionListCount());
  SIPStopAccount(account, 0);
  LogUnmuteThread(GetCurrentThreadId());
  SIPSetMessageSender(nullptr);
}

}  // namespace

namespace {

// Threads of this process (toolhelp snapshot).
int ThreadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  ScopedHandle owned(snapshot);
  if (!owned) return -1;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  int n = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    n += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
  }
  return n;
}

// 200 calls in a row to sipp (answered, hung up here): afterwards no
// transaction, record, handle or thread is left over.
TEST(SIPLoadBenchmark, DISABLED_TwoHundredCallsInARow) {
  if (!HostHasTool("sipp")) VYNCC_PEER_MISSING() << "sipp is not installed on this host";
  RecordingSink sink;
  SIPTestEnvironment environment;
  ASSERT_TRUE(environment.Start(&sink));
  SIPInstallNetworkSender();
  LoopbackSocket proxy;
  SIPTransactionHolder account = MakeAccount("bob", "127.0.0.1", "zanzibar");
  account->profile.proxyRemotePort = proxy.port();  // the domain's registrar
  account->profile.baseTimeout = 1;  // transactions leave the list within a few seconds
  LogMuteThread(GetCurrentThreadId());
  ASSERT_TRUE(SIPStartAccount(account));
  ASSERT_FALSE(proxy.Receive(3000).empty());
  account->connection.ready = 1;
  int peerPort = FreeLoopbackUdpPort();
  std::string scenario = host_tools::UnixPathOf(vyncc_testing::TestSourceDir() +
                                                "/sip/testdata/invite-answer-then-bye.xml");
  std::string out;
  constexpr int kCalls = 200;
  ASSERT_TRUE(host_tools::RunHostShell("sipp -sf '" + scenario + "' -i 127.0.0.1 -p " +
                                           std::to_string(peerPort) + " -m " +
                                           std::to_string(kCalls) + " -timeout 120 -bg > /dev/null 2>&1",
                                       &out));
  Sleep(300);
  VoiceEngineHost::Process();  // the engine's own threads live as long as the process
  LONG recordsBefore = SIPTransaction::LiveCount();
  DWORD handlesBefore = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);
  int threadsBefore = ThreadCount();
  std::string target = "sip:service@127.0.0.1:" + std::to_string(peerPort);
  int answered = 0;
  LARGE_INTEGER frequency, start, stop;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < kCalls; ++i) {
    SIPTransactionHolder call = SIPPlaceCall(account, target.c_str());
    if (!call.IsSet()) break;
    if (!WaitForEvent(&sink, "VYNOnAcceptSIPInvite", i + 1, 5000)) break;
    ++answered;
    SIPHangUp(call);
    if (!WaitForEvent(&sink, "VYNOnSIPInviteFinalized", i + 1, 5000)) break;
  }
  QueryPerformanceCounter(&stop);
  double seconds = double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart);
  // The completed transactions leave the list when their timers end (K: 5 s).
  WaitForEvent(&sink, "never", 1, 6000);
  DWORD handlesAfter = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
  printf("SIP calls: %d of %d answered and ended in %.1f s (%.1f calls per second)\n", answered,
         kCalls, seconds, answered / seconds);
  // (Wine answers 0 handles; the figure counts where Windows keeps them.)
  printf("SIP calls: transactions listed %d (the account), records alive %ld -> %ld, handles %lu -> "
         "%lu, threads %d -> %d\n",
         SIPTransactionListCount(), recordsBefore, SIPTransaction::LiveCount(), handlesBefore,
         handlesAfter, threadsBefore, ThreadCount());
  EXPECT_EQ(kCalls, answered);
  EXPECT_EQ(1, SIPTransactionListCount());
  SIPStopAccount(account, 0);
  LogUnmuteThread(GetCurrentThreadId());
}

}  // namespace
