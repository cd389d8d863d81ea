// What a day of calls costs the running program: VYNCC.exe is started as a
// user starts it, with a page whose account (registered at kamailio on
// loopback) answers every call that comes in. sipp calls it at ten calls a
// second, each held a second and hung up by the caller. The program's
// memory is read after the first 50 calls, after 1000 and after 2000, and
// the figures are printed (goal: the first two within 10 MB of each other;
// the third shows whether a longer day keeps adding), each read once the
// transactions of the calls have waited out their timers, with the SIP
// records the program made and freed (its log counts them). Disabled in the
// normal run; run it with
//   app_tests --gtest_also_run_disabled_tests --gtest_filter=ProgramCallSoak*
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/program_run_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "sip/sip_test_util.h"
#include "testing/peer_skip.h"
#include "testing/test_paths.h"

namespace {

using program_run::Program;
using program_run::Quoted;
using program_run::ScratchFolder;

constexpr DWORD kStartTimeoutMs = 90000;
// Longer than the 32 s a finished transaction of a received request waits
// for the request sent again.
constexpr DWORD kSettleMs = 40000;

// The page: account "bob" of the provider; every call is answered and the
// page keeps only the call in progress. It writes a line when it listens and
// one for every 50 calls ended.
std::string AnsweringPage(int providerPort) {
  return "<html><head><title>Soak</title></head><body>\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var x = window.external;\r\n"
         "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
         "var account = new VYNSIP(), call = null, ended = 0;\r\n"
         "account.User = 'bob'; account.Domain = '127.0.0.1'; account.AuthenticationPassword = 'zanzibar';\r\n"
         "account.ProxyRemotePort = " + std::to_string(providerPort) + ";\r\n"
         "function VYNOnSIPRegister(sip, role) {\r\n"
         "  say('listening ' + account.ConnectionInfo.ListenerPort);\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInvite(sip, role) {\r\n"
         "  if (role == 1) { call = sip; sip.AcceptInvite(0); }\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInviteFinalized(sip, role) {\r\n"
         "  if (role == 1) { call = null; if (++ended % 50 == 0) say('ended ' + ended); }\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "say('start ' + account.StartListener(1));\r\n"
         "</script></body></html>\r\n";
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Memory {
  double workingSetMB = 0;
  double privateMB = 0;
  double peakWorkingSetMB = 0;  // the most the working set was so far
  // The program's address space by kind of committed memory (read region by
  // region: Wine answers no private figure of its own).
  double committedPrivateMB = 0;
  double committedImageMB = 0;
  double committedMappedMB = 0;
};

Memory MemoryOf(HANDLE process) {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof(counters);
  Memory m;
  if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters))) {
    m.workingSetMB = counters.WorkingSetSize / 1048576.0;
    m.privateMB = counters.PrivateUsage / 1048576.0;
    m.peakWorkingSetMB = counters.PeakWorkingSetSize / 1048576.0;
  }
  const program_run::CommittedMemory committed = program_run::CommittedMemoryOf(process);
  m.committedPrivateMB = committed.privateMB;
  m.committedImageMB = committed.imageMB;
  m.committedMappedMB = committed.mappedMB;
  return m;
}

// sipp calls the listener `calls` times at ten a second; true when every
// call succeeded. (sipp's exit code also counts answers resent after a
// call ended, which a loaded machine brings: the statistics decide.) The
// host shell is waited for a minute at most, so a long stage is called in
// runs of at most 200 calls, one right after the other.
bool CallRepeatedly(int listener, int calls) {
  const std::string scenario = host_tools::UnixPathOf(vyncc_testing::TestSourceDir() +
                                                      "/sip/testdata/incoming-call-held-one-second.xml");
  constexpr int kRun = 200;
  bool allSucceeded = true;
  for (int done = 0; done < calls;) {
    const int run = calls - done < kRun ? calls - done : kRun;
    std::string out;
    host_tools::RunHostShell("screen=$(timeout 50 sipp 127.0.0.1:" + std::to_string(listener) + " -sf '" +
                                 scenario + "' -i 127.0.0.1 -p " + std::to_string(FreeLoopbackUdpPort()) +
                                 " -r 10 -m " + std::to_string(run) +
                                 " -timeout 45 -nostdin 2>&1); echo \"$screen\" | tail -c 3000",
                             &out);
    if (SippCumulative(out, "Successful call") != run || SippCumulative(out, "Failed call") != 0) {
      printf("sipp (calls %d to %d): %s\n", done + 1, done + run, out.c_str());
      allSucceeded = false;
    }
    done += run;
  }
  return allSucceeded;
}

TEST(ProgramCallSoak, DISABLED_MemoryAfterFiftyAndAfterAThousandAnsweredCalls) {
  if (!HostHasTool("kamailio") || !HostHasTool("sipp")) VYNCC_PEER_MISSING() << "kamailio or sipp is missing";
  KamailioRegistrar provider;
  ASSERT_TRUE(provider.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
  ScratchFolder folder("call-soak");
  const std::string log = folder / "run.log";
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Soak\r\n\tid: 61\r\n");
  program_run::WriteBytes(folder / "main.htm", AnsweringPage(provider.port()));
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[PAGE] listening ", kStartTimeoutMs)) << program_run::ReadBytes(log);
  std::string text = program_run::ReadBytes(log);
  const int listener = atoi(text.c_str() + text.find("[PAGE] listening ") + 17);
  ASSERT_GT(listener, 0) << text;
  const Memory started = MemoryOf(program.Handle());

  struct Stage {
    int calls;     // in this stage
    int endedAll;  // the page's count after it
    Memory memory;
  } stages[] = {{50, 50, {}}, {950, 1000, {}}, {1000, 2000, {}}};
  for (Stage& stage : stages) {
    EXPECT_TRUE(CallRepeatedly(listener, stage.calls)) << "sipp saw a call fail";
    EXPECT_TRUE(program_run::WaitForText(log, "[PAGE] ended " + std::to_string(stage.endedAll), 30000));
    // The ended transactions leave their lists when their timers end.
    Sleep(kSettleMs);
    stage.memory = MemoryOf(program.Handle());
  }
  printf("Call soak: memory at the start %.1f MB working set, %.1f MB private; committed: %.1f MB private, "
         "%.1f MB images, %.1f MB mapped\n",
         started.workingSetMB, started.privateMB, started.committedPrivateMB, started.committedImageMB,
         started.committedMappedMB);
  for (const Stage& stage : stages) {
    printf("Call soak: after %4d calls %.1f MB working set, %.1f MB private (peak working set %.1f MB); "
           "committed: %.1f MB private, %.1f MB images, %.1f MB mapped\n",
           stage.endedAll, stage.memory.workingSetMB, stage.memory.privateMB, stage.memory.peakWorkingSetMB,
           stage.memory.committedPrivateMB, stage.memory.committedImageMB, stage.memory.committedMappedMB);
  }
  // (Wine answers no private figure: the working set is the resident memory.)
  // The goal is on the first step; the second tells what a longer day adds.
  for (int i = 1; i < 3; ++i) {
    const Stage& from = stages[i - 1];
    const Stage& to = stages[i];
    const int between = to.endedAll - from.endedAll;
    const double grown = to.memory.workingSetMB - from.memory.workingSetMB;
    printf("Call soak: from %d to %d calls the working set grew %.1f MB (%.1f KB a call%s), committed private "
           "memory %.1f MB\n",
           from.endedAll, to.endedAll, grown, grown * 1024.0 / between, i == 1 ? "; goal: within 10 MB" : "",
           to.memory.committedPrivateMB - from.memory.committedPrivateMB);
  }
  text = program_run::ReadBytes(log);
  printf("Call soak: SIP records made %d, freed %d\n", Count(text, "SIPTransaction::Create - "),
         Count(text, "SIPTransaction::Delete - "));
  // VYNCC_SOAK_LOG=<Windows path> keeps the program's log there.
  char keep[MAX_PATH] = {};
  if (GetEnvironmentVariableA("VYNCC_SOAK_LOG", keep, sizeof(keep)) > 0) CopyFileA(log.c_str(), keep, FALSE);
  HWND window = program.WaitForWindow("VYNCC Window", 5000);
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0;
  EXPECT_TRUE(program.WaitForExit(30000, &code));
}

}  // namespace
