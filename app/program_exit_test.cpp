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
         "account.ProxyURI = '127.0.0.1:" + std::to_string(registrarPort) + "';\r\n"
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

}  // namespace
