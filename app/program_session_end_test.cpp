// How a user's session ends on the network, proven in the running program:
// VYNCC.exe is started as a user starts it, with a page whose account
// registers at kamailio on loopback (a calling provider) and calls baresip
// registered there as 2001, or is called by it. The program is then ended
// the ways a user ends it: the window closed with Alt+F4 (typed with
// xdotool under Xvfb), the page's VYNCCExit, the session of the user
// ending; and the page stops its account after a call. Each end must leave
// nothing behind at the provider (its location table, read with kamcmd,
// loses the contact) and no call without its BYE at the peer, so that the
// next start is reached by the calls made to it.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/program_run_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "sip/sip_baresip_test_util.h"
#include "sip/sip_test_util.h"
#include "testing/peer_skip.h"

namespace {

using program_run::PageLines;
using program_run::Program;
using program_run::Quoted;
using program_run::ScratchFolder;

constexpr DWORD kStartTimeoutMs = 60000;
constexpr DWORD kEventTimeoutMs = 30000;
// The program's end waits at most a few seconds for the answers it is owed.
constexpr DWORD kExitTimeoutMs = 20000;
constexpr char kPassword[] = "zanzibar";
constexpr char kAlice[] = "alice@127.0.0.1";

// The page: the account alice of the provider, started as the page loads.
// What it does once registered depends on the mode:
//   "call"    calls 2001 and says "in call" once the call is answered;
//   "stop"    calls 2001, hangs up once answered, and stops the account
//             from inside the handler of the call's end; the un-REGISTER's
//             answer ends the program;
//   "answer"  answers the first call that comes in;
//   "exit"    ends the program with VYNCCExit(0);
//   "callexit" calls 2001 and ends the program with VYNCCExit(0) once the
//             call is answered;
//   "stopincall" calls 2001 and stops the account once the call is
//             answered (the call ends with the account);
//   "silent"  stops the account (a provider that never answers the
//             un-REGISTER; the account's base time-out is 2 s);
//   "idle"    does nothing more.
// Every event and answer is written to the log as a "[PAGE]" line.
std::string Page(const std::string& mode, int providerPort) {
  return "<html><head><title>Session end</title></head><body style=\"background: #FFFFFF\">\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var x = window.external, mode = '" + mode + "';\r\n"
         "x.VYNShowWindow(true);\r\n"
         "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
         "function first(a) { try { return new VBArray(a).toArray()[0]; } catch (e) { return a; } }\r\n"
         "function later(f) { window.setTimeout(f, 0); }\r\n"
         "var account = new VYNSIP(), call = null;\r\n"
         "account.User = 'alice'; account.Domain = '127.0.0.1'; account.AuthenticationPassword = '" +
         kPassword + "';\r\n"
         "account.ProxyRemotePort = " + std::to_string(providerPort) + ";\r\n"
         "if (mode == 'silent') account.BaseTimeout = 2000;\r\n"
         "function VYNOnSIPRegister(sip, role) {\r\n"
         "  say('event register');\r\n"
         "  if (mode == 'silent') later(function () { say('stop ' + account.StopListener(1)); });\r\n"
         "  if ((mode == 'call' || mode == 'stop' || mode == 'stopincall' || mode == 'callexit') && !call) later(function () {\r\n"
         "    call = new VYNSIP(account);\r\n"
         "    say('invite ' + first(call.Invite('sip:2001@127.0.0.1', 0)));\r\n"
         "  });\r\n"
         "  if (mode == 'exit') later(function () { say('exit'); x.VYNCCExit(0); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnAcceptSIPInvite(sip, role) {\r\n"
         "  say('event accepted ' + role);\r\n"
         "  if (mode == 'call') say('in call');\r\n"
         "  if (mode == 'stop') later(function () { say('hangup ' + call.FinalizeSession(200, 0)); });\r\n"
         "  if (mode == 'stopincall') later(function () { say('stop ' + account.StopListener(1)); });\r\n"
         "  if (mode == 'callexit') later(function () { say('exit'); x.VYNCCExit(0); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInvite(sip, role) {\r\n"
         "  if (role != 1) return VYNACTION_CONTINUE;\r\n"
         "  say('event invite');\r\n"
         "  if (mode == 'answer' && !call) { call = sip; say('accept ' + sip.AcceptInvite(0)); }\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInviteFinalized(sip, role) {\r\n"
         "  say('event finalized ' + role);\r\n"
         // Stopped from inside the handler: the thread that raised this
         // event waits for its answer meanwhile.
         "  if (mode == 'stop') say('stop ' + account.StopListener(1));\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPUnRegister(sip, role) {\r\n"
         "  say('event unregister');\r\n"
         "  if (mode == 'stop') later(function () { say('done'); x.VYNCCExit(0); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPRemoteDisconnect(sip, role) { say('event remotedisconnect'); return VYNACTION_CONTINUE; }\r\n"
         "function VYNOnSIPError(sip, role, code) { say('event error ' + code); return VYNACTION_CONTINUE; }\r\n"
         "say('start ' + account.StartListener(1));\r\n"
         "</script></body></html>\r\n";
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// The occurrences of the text in the log.
size_t Count(const std::string& log, const std::string& text) {
  size_t n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

class ProgramSessionEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HostHasTool("kamailio") || !HostHasTool("baresip") || !HostHasTool("kamcmd")) {
      VYNCC_PEER_MISSING() << "kamailio or baresip is not installed";
    }
  }
  // The provider (with its options) and the peer registered there as 2001.
  void StartProviderAndPeer(const std::string& options = "") {
    ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", options)) << "kamailio did not start";
    std::string why;
    ASSERT_TRUE(peer_.StartRegistered("pcmu", "2001", provider_.port(), kPassword, &why)) << why;
  }

  std::string Log(int run = 1) const { return folder_ / ("run" + std::to_string(run) + ".log"); }
  std::string LogText(int run = 1) const { return program_run::ReadBytes(Log(run)); }
  bool WaitFor(const std::string& text, DWORD timeoutMs = kEventTimeoutMs, int run = 1) const {
    return program_run::WaitForText(Log(run), text, timeoutMs);
  }

  // Starts the program with the page of the mode, as a user starts it;
  // true once the account is registered at the provider.
  ::testing::AssertionResult StartRegistered(Program* program, const std::string& mode, int run = 1) {
    program_run::WriteBytes(folder_ / "main.def", "application\r\n\tname: Session end\r\n\tid: 61\r\n");
    program_run::WriteBytes(folder_ / "main.htm", Page(mode, provider_.port()));
    ::testing::AssertionResult started = program->Start("log(" + Log(run) + ") " + Quoted(folder_ / "main.htm"));
    if (!started) return started;
    if (!program_run::WaitForText(Log(run), "[PAGE] event register", kStartTimeoutMs)) {
      return ::testing::AssertionFailure() << "not registered:\n" << LogText(run);
    }
    // (A page that ends the program at once may have let it go already.)
    if (mode != "exit" && provider_.Contacts(kAlice).size() != 1) {
      return ::testing::AssertionFailure() << "the provider holds no contact of alice";
    }
    return ::testing::AssertionSuccess();
  }

  // The program ends by itself with exit code 0 within the time.
  void ExpectExit(Program* program, int run = 1) {
    DWORD code = 0xFFFFFFFF;
    ASSERT_TRUE(program->WaitForExit(kExitTimeoutMs, &code)) << LogText(run);
    EXPECT_EQ(0u, code);
  }

  // Types Alt+F4 into the program's window as a user does: the pointer
  // clicks into it first, so that it has the keyboard.
  void CloseWithAltF4(Program* program) {
    HWND window = program->WaitForWindow("VYNCC Window", kStartTimeoutMs, true);
    ASSERT_NE(window, nullptr);
    RECT box = {};
    GetWindowRect(window, &box);
    const int x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;
    ASSERT_TRUE(program_run::Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) +
                                 " sleep 0.1 click 1 sleep 0.3 key alt+F4"));
  }

  // On a lossy way to the provider: the call's BYE, lost once, was sent
  // again and answered, and the peer heard the call end.
  void ExpectLostByeSentAgain(const std::string& log) {
    EXPECT_TRUE(peer_.WaitFor("CALL_CLOSED", "", 1, kEventTimeoutMs)) << peer_.Events() << log;
    EXPECT_LE(2u, Count(log, "> BYE sip:")) << log;
    const std::vector<std::string> answers = program_run::AnswersInLog(log, "BYE");
    ASSERT_FALSE(answers.empty()) << log;
    EXPECT_EQ("SIP/2.0 200 OK", answers.back()) << log;
  }
  // The un-REGISTER, lost once, was sent again: the provider let the
  // contact go.
  void ExpectLostUnREGISTERSentAgain(const std::string& log) {
    EXPECT_LE(2u, Count(log, ";expires=0")) << log;
    EXPECT_TRUE(provider_.Contacts(kAlice).empty()) << log;
  }

  // See ClosingTheWindowResendsTheLostByeAndUnREGISTER.
  void EndDuringACallOnALossyWay(bool byAltF4) {
    ASSERT_NO_FATAL_FAILURE(StartProviderAndPeer("-A DROP_FIRST_BYE -A DROP_FIRST_UNREGISTER"));
    Program program;
    ASSERT_TRUE(StartRegistered(&program, byAltF4 ? "call" : "callexit"));
    if (byAltF4) {
      ASSERT_TRUE(WaitFor("[PAGE] in call")) << LogText();
      ASSERT_TRUE(peer_.WaitFor("CALL_ESTABLISHED", "", 1, kEventTimeoutMs)) << peer_.Events();
      ASSERT_NO_FATAL_FAILURE(CloseWithAltF4(&program));
    }
    ASSERT_NO_FATAL_FAILURE(ExpectExit(&program));
    if (!byAltF4) {
      EXPECT_TRUE(HasLine(PageLines(LogText()), "exit")) << LogText();
    }
    ExpectLostByeSentAgain(LogText());
    ExpectLostUnREGISTERSentAgain(LogText());
  }

  ScratchFolder folder_{"session-end"};
  KamailioRegistrar provider_;
  BaresipPeer peer_;
};

// The page stops its account from inside the handler of a call's end (the
// call answered by the peer and hung up by the page): the un-REGISTER goes
// out at once, its answer is the page's "VYNOnSIPUnRegister", and the
// provider lets the contact go.
TEST_F(ProgramSessionEnd, StopListenerAfterAnAnsweredAndEndedCallUnregisters) {
  ASSERT_NO_FATAL_FAILURE(StartProviderAndPeer());
  Program program;
  ASSERT_TRUE(StartRegistered(&program, "stop"));
  ASSERT_TRUE(WaitFor("[PAGE] done")) << LogText();
  ASSERT_NO_FATAL_FAILURE(ExpectExit(&program));
  const std::string log = LogText();
  const std::vector<std::string> lines = PageLines(log);
  EXPECT_TRUE(HasLine(lines, "event accepted 1")) << log;
  EXPECT_TRUE(HasLine(lines, "hangup 0")) << log;
  EXPECT_TRUE(HasLine(lines, "stop 0")) << log;
  EXPECT_TRUE(HasLine(lines, "event unregister")) << log;
  EXPECT_FALSE(HasLine(lines, "event error 504")) << log;
  // The un-REGISTER was on the wire and answered.
  EXPECT_NE(std::string::npos, log.find(";expires=0")) << log;
  EXPECT_EQ("SIP/2.0 200 OK", program_run::AnswersInLog(log, "REGISTER").back()) << log;
  EXPECT_EQ(std::string::npos, log.find("[TIMEOUT]")) << log;
  EXPECT_TRUE(provider_.Contacts(kAlice).empty());
  EXPECT_TRUE(peer_.WaitFor("CALL_CLOSED", "", 1, kEventTimeoutMs)) << peer_.Events();
}

// Alt+F4 while the call runs: the peer hears the BYE, the provider loses
// the contact, and the program ends with 0.
TEST_F(ProgramSessionEnd, ClosingTheWindowDuringACallHangsUpAndUnregisters) {
  ASSERT_NO_FATAL_FAILURE(StartProviderAndPeer());
  Program program;
  ASSERT_TRUE(StartRegistered(&program, "call"));
  ASSERT_TRUE(WaitFor("[PAGE] in call")) << LogText();
  ASSERT_TRUE(peer_.WaitFor("CALL_ESTABLISHED", "", 1, kEventTimeoutMs)) << peer_.Events();
  ASSERT_NO_FATAL_FAILURE(CloseWithAltF4(&program));
  ASSERT_NO_FATAL_FAILURE(ExpectExit(&program));
  EXPECT_TRUE(peer_.WaitFor("CALL_CLOSED", "", 1, kEventTimeoutMs)) << peer_.Events() << LogText();
  const std::string log = LogText();
  EXPECT_NE(std::string::npos, log.find("> BYE sip:")) << log;
  EXPECT_EQ("SIP/2.0 200 OK", program_run::AnswersInLog(log, "BYE").back()) << log;
  EXPECT_NE(std::string::npos, log.find(";expires=0")) << log;
  EXPECT_TRUE(provider_.Contacts(kAlice).empty()) << log;
}

// The program ends during a call on a lossy way to the provider, which
// loses the first BYE and the first un-REGISTER: both are sent again while
// the account ends (their timers still fire), so the peer hears the call
// end and the provider lets the contact go. Ended as a user ends it (Alt+F4
// on its window) and by the page (VYNCCExit(0): the exit sequence closes
// the program's windows, then ends the account).
TEST_F(ProgramSessionEnd, ClosingTheWindowResendsTheLostByeAndUnREGISTER) {
  ASSERT_NO_FATAL_FAILURE(EndDuringACallOnALossyWay(true));
}

TEST_F(ProgramSessionEnd, ThePagesExitResendsTheLostByeAndUnREGISTER) {
  ASSERT_NO_FATAL_FAILURE(EndDuringACallOnALossyWay(false));
}

// The page stops its account during a call on a lossy way to a provider
// that refuses the un-REGISTER: the refusal is the page's error, yet the
// connection stays open until the call's BYE, lost once, was sent again
// and answered, so the peer hears the call end and so does the page.
TEST_F(ProgramSessionEnd, ARefusedUnREGISTERLeavesTheConnectionToTheCallsBye) {
  ASSERT_NO_FATAL_FAILURE(StartProviderAndPeer("-A DROP_FIRST_BYE -A REFUSE_UNREGISTER"));
  Program program;
  ASSERT_TRUE(StartRegistered(&program, "stopincall"));
  ASSERT_TRUE(WaitFor("[PAGE] event finalized 2")) << LogText();
  ExpectLostByeSentAgain(LogText());
  const std::vector<std::string> lines = PageLines(LogText());
  EXPECT_TRUE(HasLine(lines, "stop 0")) << LogText();
  EXPECT_TRUE(HasLine(lines, "event error 403")) << LogText();
  ASSERT_NO_FATAL_FAILURE(program_run::CloseAndExpectZero(&program));
}

// The page's VYNCCExit(0) leaves no binding behind.
TEST_F(ProgramSessionEnd, ThePagesExitUnregisters) {
  ASSERT_NO_FATAL_FAILURE(StartProviderAndPeer());
  Program program;
  ASSERT_TRUE(StartRegistered(&program, "exit"));
  ASSERT_NO_FATAL_FAILURE(ExpectExit(&program));
  EXPECT_NE(std::string::npos, LogText().find(";expires=0")) << LogText();
  // Registered, then un-registered.
  const std::vector<std::string> answers = program_run::AnswersInLog(LogText(), "REGISTER");
  EXPECT_EQ(2, std::count(answers.begin(), answers.end(), "SIP/2.0 200 OK")) << LogText();
  EXPECT_TRUE(provider_.Contacts(kAlice).empty()) << LogText();
}

// The user's session ends: the system asks the program's windows
// (WM_QUERYENDSESSION), tells them (WM_ENDSESSION) and may end the process
// as soon as they have answered, as it does here. The contact is gone by
// then.
TEST_F(ProgramSessionEnd, TheSessionsEndUnregistersBeforeTheProcessIsEnded) {
  ASSERT_NO_FATAL_FAILURE(StartProviderAndPeer());
  Program program;
  ASSERT_TRUE(StartRegistered(&program, "idle"));
  HWND main = program.WaitForWindow("VYNCC Main Window", kStartTimeoutMs);
  ASSERT_NE(main, nullptr);
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer));
  EXPECT_EQ(1u, answer);
  ASSERT_TRUE(SendMessageTimeoutA(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer));
  program.Terminate();
  EXPECT_NE(std::string::npos, LogText().find(";expires=0")) << LogText();
  EXPECT_TRUE(provider_.Contacts(kAlice).empty()) << LogText();
}

// Closed once with Alt+F4 and started again: the provider holds the new
// contact alone, and baresip's call to alice reaches the page, which
// answers it.
TEST_F(ProgramSessionEnd, AfterARestartACallReachesThePage) {
  ASSERT_NO_FATAL_FAILURE(StartProviderAndPeer());
  {
    Program first;
    ASSERT_TRUE(StartRegistered(&first, "answer", 1));
    ASSERT_NO_FATAL_FAILURE(CloseWithAltF4(&first));
    ASSERT_NO_FATAL_FAILURE(ExpectExit(&first, 1));
  }
  EXPECT_TRUE(provider_.Contacts(kAlice).empty()) << LogText(1);
  Program second;
  ASSERT_TRUE(StartRegistered(&second, "answer", 2));
  ASSERT_EQ(1u, provider_.Contacts(kAlice).size());
  ASSERT_TRUE(peer_.Command("dial", "sip:alice@127.0.0.1:" + std::to_string(provider_.port())));
  EXPECT_TRUE(peer_.WaitFor("CALL_ESTABLISHED", "", 1, kEventTimeoutMs)) << peer_.Events() << LogText(2);
  EXPECT_TRUE(WaitFor("[PAGE] accept 0", kEventTimeoutMs, 2)) << LogText(2);
  ASSERT_NO_FATAL_FAILURE(CloseWithAltF4(&second));
  ASSERT_NO_FATAL_FAILURE(ExpectExit(&second, 2));
  EXPECT_TRUE(peer_.WaitFor("CALL_CLOSED", "", 1, kEventTimeoutMs)) << peer_.Events();
  EXPECT_TRUE(provider_.Contacts(kAlice).empty()) << LogText(2);
}

// A provider that never answers the un-REGISTER: the page hears the
// error of the request's time-out (504), not that it is unregistered, and
// the connection ends all the same.
TEST_F(ProgramSessionEnd, AnUnREGISTERWithoutAnswerIsAnErrorOfThePage) {
  ASSERT_NO_FATAL_FAILURE(StartProviderAndPeer("-A SILENT_UNREGISTER"));
  Program program;
  ASSERT_TRUE(StartRegistered(&program, "silent"));
  ASSERT_TRUE(WaitFor("[PAGE] event remotedisconnect")) << LogText();
  const std::vector<std::string> lines = PageLines(LogText());
  EXPECT_TRUE(HasLine(lines, "stop 0")) << LogText();
  EXPECT_TRUE(HasLine(lines, "event error 504")) << LogText();
  EXPECT_FALSE(HasLine(lines, "event unregister")) << LogText();
  EXPECT_NE(std::string::npos, LogText().find(";expires=0")) << LogText();
  ASSERT_NO_FATAL_FAILURE(program_run::CloseAndExpectZero(&program));
}

// A domain that does not exist: StartListener answers 501 at once (nothing
// is tried), which the page can name as such.
TEST_F(ProgramSessionEnd, AnUnknownDomainIsRefusedByStartListener) {
  program_run::WriteBytes(folder_ / "main.def", "application\r\n\tname: Unknown domain\r\n\tid: 62\r\n");
  program_run::WriteBytes(folder_ / "main.htm",
                          "<html><head><title>Unknown domain</title></head><body>\r\n"
                          "<script type=\"text/javascript\">\r\n"
                          "var x = window.external, account = new VYNSIP();\r\n"
                          "account.User = 'alice'; account.Domain = 'no-such-domain.invalid';\r\n"
                          "x.VYNLog('[PAGE] start ' + account.StartListener(1) + ' ' + account.ConnectionStatus);\r\n"
                          "</script></body></html>\r\n");
  Program program;
  ASSERT_TRUE(program.Start("log(" + Log() + ") " + Quoted(folder_ / "main.htm")));
  ASSERT_TRUE(WaitFor("[PAGE] start ", kStartTimeoutMs)) << LogText();
  EXPECT_TRUE(HasLine(PageLines(LogText()), "start 501 0")) << LogText();
  EXPECT_EQ(std::string::npos, LogText().find("> REGISTER")) << LogText();
  ASSERT_NO_FATAL_FAILURE(program_run::CloseAndExpectZero(&program));
}

}  // namespace
