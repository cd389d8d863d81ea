// How many transactions a second the user agent's listener holds: sipp sends
// OPTIONS at rising rates to a running account and counts the answered and
// failed ones. Disabled in the normal run; run it with
//   sip_tests --gtest_also_run_disabled_tests --gtest_filter=*LoadBenchmark*
// and it prints the figures (goal: 200 a second without failure).
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/host_tool_test_util.h"
#include "runtime/process_log.h"
#include "sip/sip_connection.h"
#include "sip/sip_send.h"
#include "sip/sip_test_util.h"
#include "sip/sip_text.h"
#include "sip/sip_transaction.h"

namespace {

// The cumulative figure of a sipp statistics line ("Successful call | a | b").
int Cumulative(const std::string& screen, const char* label) {
  size_t at = screen.rfind(label);
  if (at == std::string::npos) return -1;
  size_t second = screen.find('|', screen.find('|', at) + 1);
  return second == std::string::npos ? -1 : atoi(screen.c_str() + second + 1);
}

TEST(SIPLoadBenchmark, DISABLED_OptionsPerSecond) {
  if (!HostHasTool("sipp")) {
    GTEST_SKIP() << "sipp is not installed on this host";
  }
  LoopbackSocket proxy;  // takes the account's REGISTER and stays silent
  SIPTransactionHolder account = MakeAccount("bob", "127.0.0.1", "zanzibar");
  SIPCopyField(account->profile.proxyURI, "127.0.0.1:" + std::to_string(proxy.port()));
  SIPInstallNetworkSender();
  LogMuteThread(GetCurrentThreadId());
  ASSERT_TRUE(SIPStartAccount(account));
  int listener = account->connection.listenerPort;
  ASSERT_FALSE(proxy.Receive(3000).empty()) << "the first REGISTER";
  std::string scenario = host_tools::UnixPathOf(std::string(VYNCC_TEST_SOURCE_DIR) +
                                                "/sip/testdata/options-load-uac.xml");
  LONG recordsBefore = SIPTransaction::LiveCount();
  int sippPort = 37000 + static_cast<int>(GetCurrentProcessId() % 500) * 2;
  for (int rate : {100, 200, 400, 800}) {
    int calls = rate * 4;  // four seconds at each rate
    std::string screen;
    ASSERT_TRUE(host_tools::RunHostShell(
        "timeout 40 sipp 127.0.0.1:" + std::to_string(listener) + " -sf '" + scenario + "' -r " +
            std::to_string(rate) + " -m " + std::to_string(calls) + " -i 127.0.0.1 -p " +
            std::to_string(sippPort) + " -timeout 30 -nostdin 2>&1",
        &screen));
    int ok = Cumulative(screen, "Successful call");
    int failed = Cumulative(screen, "Failed call");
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
