// The started program (VYNCC.exe) runs its pages' scripts on the standard engine unless told otherwise:
// the loader page calls window.external and receives a VYNOn... event from the object model; its VBScript
// block runs over the same window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/program_run_test_util.h"

namespace {

using program_run::Program;
using program_run::Quoted;
using program_run::ScratchFolder;

constexpr DWORD kEngineStartTimeoutMs = 20000;

TEST(PageStandardEngineProcess, APageCallsTheObjectModelAndReceivesItsEvents) {
  ScratchFolder folder("standard-engine");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Standard\r\n\tid: 12\r\n");
  // Names the system's JScript refuses ("get" as a property name) parse; the script error of the timer
  // comes back as the object model's VYNOnScriptError event, called by name.
  program_run::WriteBytes(folder / "main.htm",
                          "<html><head><title>Standard</title></head><body>\r\n"
                          "<script type=\"text/javascript\">\r\n"
                          "var accessors = { get: 'get', set: 'set' };\r\n"
                          "var version = new VBArray(window.external.VYNGetVersion()).toArray().join('.');\r\n"
                          "window.external.VYNLog('[STANDARD] ' + accessors.get + ' ' + version);\r\n"
                          "function VYNOnScriptError(container, values) {\r\n"
                          "  var list = new VBArray(values).toArray();\r\n"
                          "  window.external.VYNLog('[STANDARD] error at line ' + list[0]);\r\n"
                          "  return true;\r\n"
                          "}\r\n"
                          "setTimeout(function () {\r\n"
                          "  noSuchFunction();\r\n"
                          "}, 10);\r\n"
                          "</script>\r\n"
                          // A VBScript block runs over the same window; its function is the page script's.
                          "<script language=\"VBScript\">\r\n"
                          "Function VbTwice(n)\r\n"
                          "  VbTwice = n * 2\r\n"
                          "End Function\r\n"
                          "window.external.VYNLog \"[STANDARD] vbscript \" & document.title\r\n"
                          "</script>\r\n"
                          // The tree's members are the prototypes' functions.
                          "<script type=\"text/javascript\">\r\n"
                          "window.external.VYNLog('[STANDARD] from vbscript ' + VbTwice(21) + ' ' +\r\n"
                          "  (document.body.appendChild === Element.prototype.appendChild));\r\n"
                          "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  // No switch in the environment: the program's own choice.
  _putenv_s("VYNCC_PAGE_SCRIPT", "");
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[STANDARD] error at line", kEngineStartTimeoutMs))
      << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  EXPECT_NE(text.find("[STANDARD] get 0.3.1.707.2.1.0"), std::string::npos) << text;
  EXPECT_NE(text.find("[STANDARD] error at line 12"), std::string::npos) << text;
  EXPECT_NE(text.find("[STANDARD] vbscript Standard"), std::string::npos) << text;
  EXPECT_NE(text.find("[STANDARD] from vbscript 42 true"), std::string::npos) << text;
  program_run::CloseAndExpectZero(&program);
}

}  // namespace
