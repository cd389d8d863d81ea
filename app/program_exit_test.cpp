// The running program ends when its main window closes, whatever the page's
// thread is doing at that moment: VYNCC.exe is started as a user starts it,
// with a page whose account registers at a registrar the test plays on a
// loopback socket. The page asks the program to end and, in the same
// breath, stops its account; the registrar leaves the un-REGISTER
// unanswered, so the stop is still waiting (serving the page thread's
// messages) while the main window goes and the main loop is told to end.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/program_run_test_util.h"
#include "sip/sip_test_util.h"

namespace {

using program_run::Program;
using program_run::Quoted;
using program_run::ScratchFolder;

constexpr DWORD kRunTimeoutMs = 30000;

std::string ExitWhileStoppingPage(int registrarPort) {
  return "<html><head><title>Exit</title></head><body>\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var x = window.external;\r\n"
         "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
         "var account = new VYNSIP();\r\n"
         "account.User = 'alice'; account.Domain = '127.0.0.1';\r\n"
         "account.ProxyRemotePort = " + std::to_string(registrarPort) + ";\r\n"
         "function VYNOnSIPRegister(sip, role) {\r\n"
         "  say('event register');\r\n"
         "  window.setTimeout(function () {\r\n"
         "    x.VYNCCExit(0);\r\n"
         "    say('stop ' + account.StopListener(0));\r\n"
         "  }, 0);\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "say('start ' + account.StartListener(1));\r\n"
         "</script></body></html>\r\n";
}

TEST(ProgramExitTest, TheProgramEndsWhenItsWindowClosesWhileAnAccountStops) {
  ScratchFolder folder("exit");
  LoopbackSocket registrar;
  ASSERT_NE(0, registrar.port());
  const std::string log = folder / "run.log";
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Exit\r\n\tid: 45\r\n");
  program_run::WriteBytes(folder / "main.htm", ExitWhileStoppingPage(registrar.port()));
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));

  // The first REGISTER is granted at once; what follows (the un-REGISTER
  // and its resends) is left unanswered.
  std::string request = registrar.Receive(kRunTimeoutMs);
  ASSERT_EQ(0u, request.find("REGISTER ")) << request << program_run::ReadBytes(log);
  const int listener = SentByPort(request);
  ASSERT_NE(0, listener) << request;
  std::string granted = GrantedRegister(request, "sip:alice@127.0.0.1:" + std::to_string(listener));
  ASSERT_TRUE(registrar.SendTo(listener, granted));
  ASSERT_TRUE(program_run::WaitForText(log, "[PAGE] event register", kRunTimeoutMs)) << program_run::ReadBytes(log);

  DWORD code = 0xFFFFFFFF;
  EXPECT_TRUE(program.WaitForExit(kRunTimeoutMs, &code)) << program_run::ReadBytes(log);
  EXPECT_EQ(0u, code);
  const std::string text = program_run::ReadBytes(log);
  EXPECT_NE(text.find("VYNCCRun: the main message loop has ended"), std::string::npos) << text;
  EXPECT_NE(text.find("VYNCCRun: shut down; the process ends with exit code 0"), std::string::npos) << text;
}

// Pages on threads of their own (VYNThread) with behaviours (a button of a
// skin class file, a meter's timer, a form) run their scripts and close their
// own windows while a script of theirs runs; their threads end. Then the
// program's window closes and the program ends cleanly: what the ended
// threads kept is gone with them, with no fault and no hang at the exit.
std::string ClosingThreadPage() {
  return "<html><head><title>Thread</title></head><body>\r\n"
         "<form id=\"f1\" style=\"behavior: url(#default#VYNForm)\"><input name=\"n\" value=\"1\"></form>\r\n"
         "<div id=\"b1\" style=\"behavior: url(#default#VYNButton); position: absolute; left: 10px; top: 10px; "
         "width: 80px; height: 30px; -vyn-class: \\threads.hdc#threadbutton\"></div>\r\n"
         "<div id=\"m1\" style=\"behavior: url(#default#VYNAudioMeter); left: 200px; top: 10px; width: 20px; "
         "height: 100px\" Interval=\"20\" Level=\"0\"></div>\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var x = window.external;\r\n"
         "var kept = [];\r\n"
         "for (var i = 0; i < 50; i++) kept.push(document.createElement('div'));\r\n"
         "window.setTimeout(function () {\r\n"
         "  var own = new VBArray(x.VYNGetWindow()).toArray()[1];\r\n"
         "  x.VYNLog('[PAGE] thread page closing');\r\n"
         "  x.VYNCloseWindow(own, 0, 1);\r\n"
         "  x.VYNWaitWindowToClose(own);\r\n"
         "  kept.push(document.body);\r\n"
         "}, 300);\r\n"
         "</script></body></html>\r\n";
}

TEST(ProgramExitTest, TheProgramEndsCleanlyAfterPagesOnThreadsOfTheirOwnClosedThemselves) {
  constexpr int kThreads = 3;
  ScratchFolder folder("threads");
  program_run::WriteBytes(folder / "threads.hdc",
                          "@define #threadbutton as public\r\n"
                          "\tlayer1\r\n"
                          "\t\tname: back\r\n"
                          "\t\ttype: vector\r\n");
  program_run::WriteBytes(folder / "thread.htm", ClosingThreadPage());
  program_run::WriteLoader(folder, "Threads",
                           "var threads = [];\r\n"
                           "for (var i = 0; i < " + std::to_string(kThreads) + "; i++) {\r\n"
                           "  threads.push(new VYNThread(" + program_run::Literal(folder / "thread.htm") + ", 'input', 0));\r\n"
                           "  x.VYNLog('[PAGE] thread started ' + threads[i].Start().Success);\r\n"
                           "}\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  // Every thread page has its window (a container window without a title),
  // then closes it while its script runs (the engine stops the script once
  // its page is gone).
  auto closing = [&]() {
    int count = 0;
    for (const std::string& line : program_run::PageLines(program_run::ReadBytes(log))) {
      if (line == "thread page closing") ++count;
    }
    return count;
  };
  bool seen = false;
  for (DWORD start = GetTickCount(); closing() < kThreads && GetTickCount() - start < kRunTimeoutMs; Sleep(20)) {
    seen = seen || program.WaitForWindow("VYNCC Window", 1, false, "") != nullptr;
  }
  EXPECT_EQ(kThreads, closing()) << program_run::ReadBytes(log);
  EXPECT_TRUE(seen) << "no thread page's window was seen";
  bool gone = false;
  for (DWORD start = GetTickCount(); !gone && GetTickCount() - start < kRunTimeoutMs; Sleep(50)) {
    gone = program.WaitForWindow("VYNCC Window", 1, false, "") == nullptr;
  }
  EXPECT_TRUE(gone) << "a thread page's window stays";
  HWND window = program.WaitForWindow("VYNCC Window", kRunTimeoutMs, false, "Threads");
  ASSERT_NE(window, nullptr) << program_run::ReadBytes(log);
  // The thread pages' threads end as their scripts return.
  Sleep(300);
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  EXPECT_TRUE(program.WaitForExit(kRunTimeoutMs, &code)) << program_run::ReadBytes(log);
  EXPECT_EQ(0u, code);
  const std::string text = program_run::ReadBytes(log);
  EXPECT_NE(text.find("[PAGE] thread started true"), std::string::npos) << text;
  EXPECT_NE(text.find("VYNCCRun: shut down; the process ends with exit code 0"), std::string::npos) << text;
}

}  // namespace
