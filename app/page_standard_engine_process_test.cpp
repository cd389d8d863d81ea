// The started program (VYNCC.exe) runs its pages' scripts on the standard engine unless told otherwise:
// the loader page calls window.external and receives a VYNOn... event from the object model; its VBScript
// block runs over the same window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "app/program_run_test_util.h"

namespace {

using program_run::Program;
using program_run::Quoted;
using program_run::ScratchFolder;

constexpr DWORD kEngineStartTimeoutMs = 20000;

// Starts the program on the folder's main.htm with a log (run.log) and the engine of its own choice (no
// switch in the environment); true once the log holds the text. The pages' script errors that the
// application's page does not hear of are shown to the user in the error box 0017, answered OK here.
bool StartAndWaitFor(Program* program, const ScratchFolder& folder, const char* text) {
  _putenv_s("VYNCC_PAGE_SCRIPT", "");
  const std::string log = folder / "run.log";
  return program->Start("log(" + log + ") " + Quoted(folder / "main.htm")) &&
         program_run::WaitForTextAnsweringScriptErrorBoxes(program, log, text, kEngineStartTimeoutMs);
}

// Each of the lines is in the program's log.
void ExpectLogged(const std::string& text, std::initializer_list<const char*> lines) {
  for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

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
                          // The window's members are Window.prototype's; collections list their nodes.
                          "var scripts = document.getElementsByTagName('script');\r\n"
                          "window.external.VYNLog('[STANDARD] members ' +\r\n"
                          "  (Object.getOwnPropertyDescriptor(Window.prototype, 'document').get.call(window) === document) +\r\n"
                          "  ' ' + (setTimeout === window.setTimeout) + ' ' + scripts.length + ' ' +\r\n"
                          "  Object.keys(scripts).join('') + ' ' + (scripts[3] === undefined));\r\n"
                          // A node's childNodes is one collection, keeping what script put on it; the
                          // collections have their interfaces' prototypes.
                          "var kids = document.body.childNodes; kids.mark = 'kept';\r\n"
                          "window.external.VYNLog('[STANDARD] collections ' + (document.body.childNodes === kids) +\r\n"
                          "  ' ' + document.body.childNodes.mark + ' ' + (kids instanceof NodeList) + ' ' +\r\n"
                          "  (Object.getPrototypeOf(scripts) === HTMLCollection.prototype));\r\n"
                          // A fragment is read in its page's mode (no doctype: a table stays in the open
                          // paragraph); an event stopped on its way goes its whole way when dispatched again.
                          "var box = document.createElement('div');\r\n"
                          "box.innerHTML = '<p>a<table><tr><td>b</td></tr></table>';\r\n"
                          "var leaf = document.body.appendChild(document.createElement('span')), hits = 0;\r\n"
                          "leaf.addEventListener('st', function (e) { hits++; e.stopPropagation(); }, false);\r\n"
                          "document.body.addEventListener('st', function () { hits += 10; }, false);\r\n"
                          "var stopped = document.createEvent('Event'); stopped.initEvent('st', true, true);\r\n"
                          "leaf.dispatchEvent(stopped); document.body.dispatchEvent(stopped);\r\n"
                          "window.external.VYNLog('[STANDARD] fragment ' + box.childNodes.length + ' ' +\r\n"
                          "  box.firstChild.childNodes.length + ' events ' + hits + ' ' + stopped.cancelBubble);\r\n"
                          // Rows of plain markup, with an entity and a lone surrogate (one replacement
                          // character), and the collections by tag and class over them.
                          "var rows = document.createElement('div');\r\n"
                          "rows.innerHTML = '<div class=\"row\"><span>1 &amp; 2</span></div>' +\r\n"
                          "  '<div class=\"row\"><b>\\ud800</b></div>';\r\n"
                          "window.external.VYNLog('[STANDARD] plain ' +\r\n"
                          "  rows.getElementsByTagName('div').length + ' ' +\r\n"
                          "  rows.getElementsByTagName('span')[0].firstChild.nodeValue + ' ' +\r\n"
                          "  rows.lastChild.firstChild.firstChild.nodeValue.charCodeAt(0).toString(16) + ' ' +\r\n"
                          "  rows.getElementsByClassName('row').length);\r\n"
                          "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(StartAndWaitFor(&program, folder, "[STANDARD] error at line")) << program_run::ReadBytes(log);
  ExpectLogged(program_run::ReadBytes(log),
               {"[STANDARD] get 0.3.1.707.2.1.0", "[STANDARD] error at line 12", "[STANDARD] vbscript Standard",
                "[STANDARD] from vbscript 42 true", "[STANDARD] members true true 3 012 true",
                "[STANDARD] collections true kept true true", "[STANDARD] fragment 1 2 events 11 false",
                "[STANDARD] plain 2 1 & 2 fffd 2"});
  program_run::CloseAndExpectZero(&program);
}

}  // namespace

namespace {

// Errors of JavaScript and VBScript blocks while the page loads reach the host; the body's onload then
// runs with the body's names in scope.
TEST(PageStandardEngineProcess, ScriptErrorsWhileThePageLoadsReachTheHost) {
  ScratchFolder folder("standard-engine-load-errors");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: LoadErrors\r\n\tid: 12\r\n");
  program_run::WriteBytes(folder / "main.htm",
                          "<html><head><title>Errors</title>\r\n"
                          "<script type=\"text/javascript\">\r\n"
                          "function VYNOnScriptError(container, values) {\r\n"
                          "  var list = new VBArray(values).toArray();\r\n"
                          "  window.external.VYNLog('[ERRORS] at ' + list[0] + ' code ' + (list[3] >>> 0).toString(16));\r\n"
                          "  return true;\r\n"
                          "}\r\n"
                          // The body's onload sees the body's names and the event.
                          "</script></head><body onload=\"window.external.VYNLog('[ERRORS] loaded ' + nodeName + ' ' +"
                          " event.type)\">\r\n"
                          "<script type=\"text/javascript\">noSuchFunction();</script>\r\n"
                          "<script language=\"VBScript\">\r\n"
                          "Dim a\r\n"
                          "a = (1 +\r\n"
                          "</script>\r\n"
                          "<script language=\"VBScript\">\r\n"
                          "a = NoSuchVbFunction(1)\r\n"
                          "</script>\r\n"
                          "</body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(StartAndWaitFor(&program, folder, "[ERRORS] loaded")) << program_run::ReadBytes(log);
  EXPECT_NE(program_run::ReadBytes(log).find("[ERRORS] loaded BODY load"), std::string::npos)
      << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  // Each error reaches the host's script-error path once, with its line in the document, character and
  // code; the page's own handler is not called while the page loads (it is not ready for calls yet), on
  // either language.
  const struct {
    const char* line;
    const char* character;
    const char* code;
  } errors[] = {
      {"Linha: 9", "Caracter: 0", "800a1391"},   // JavaScript: a name that is not defined
      {"Linha: 12", "Caracter: 8", "800a03ea"},  // VBScript: a syntax error
      {"Linha: 15", "Caracter: 0", "800a"},      // VBScript: a run-time error
  };
  size_t at = 0;
  for (const auto& error : errors) {
    at = text.find(std::string("*** ScriptError: ") + error.line, at);
    ASSERT_NE(at, std::string::npos) << error.line << "\n" << text;
    const size_t end = text.find("ScriptError: IBC", at);
    const std::string entry = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    EXPECT_NE(entry.find(error.character), std::string::npos) << entry;
    EXPECT_NE(entry.find(std::string("digo: ") + error.code), std::string::npos) << entry;
    ++at;
  }
  size_t reports = 0;
  for (size_t i = text.find("*** ScriptError: IBC"); i != std::string::npos; i = text.find("*** ScriptError: IBC", i + 1)) {
    ++reports;
  }
  EXPECT_EQ(reports, 3u) << text;
  EXPECT_EQ(text.find("[ERRORS] at"), std::string::npos) << text;
  program_run::CloseAndExpectZero(&program);
}

}  // namespace

namespace {

// A page without script, opened by another page, holds no engine until it is scripted from outside; then
// it answers as any page: the object model's constants put on its window as it was shown are there, with
// its tree. Asked for a function of the object model's before, it has none.
TEST(PageStandardEngineProcess, APageWithoutScriptIsScriptedFromOutside) {
  ScratchFolder folder("standard-engine-script-free");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: ScriptFree\r\n\tid: 12\r\n");
  program_run::WriteBytes(folder / "child.htm",
                          "<html><head><title>Livre</title></head><body><div id=\"d\">sem script</div></body></html>\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>ScriptFree</title></head><body>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external, child = null, told = false;\r\n"
      "function list(v) { return new VBArray(v).toArray(); }\r\n"
      "function ask() { return list(x.VYNQueueAPC(child, 'sync:VYNOnAsked', '', 0, '', [])).join(' '); }\r\n"
      "function VYNOnOpenedContainerReady(container, values) { ready(); }\r\n"
      "function VYNOnChildContainerReady(container, values) { ready(); }\r\n"
      "function ready() {\r\n"
      "  if (told) return;\r\n"
      "  told = true;\r\n"
      "  x.VYNLog('[FREE] before ' + ask());\r\n"
      "  x.VYNLog('[FREE] ran ' + x.VYNExecScript(\"function VYNOnAsked() { return typeof VYNREADYSTATE_LOADING +"
      " ' ' + VYNREADYSTATE_LOADING + ' ' + document.getElementById('d').innerHTML + ' ' + document.title; }\","
      " child));\r\n"
      "  x.VYNLog('[FREE] after ' + ask());\r\n"
      "  x.VYNLog('[FREE] closed ' + x.VYNCloseWindow(child, 0, 0));\r\n"
      "}\r\n"
      "setTimeout(function () {\r\n"
      "  child = list(x.VYNNewWindow(null, " +
          program_run::Literal(folder / "child.htm") + ", 'Livre', 40, 50, 320, 240, 99, '', 'livre', '', 0, ''))[1];\r\n"
      "}, 0);\r\n"
      "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(StartAndWaitFor(&program, folder, "[FREE] closed")) << program_run::ReadBytes(log);
  // Asked before, not delivered (104): the page has no such function.
  ExpectLogged(program_run::ReadBytes(log), {"[FREE] before 104", "[FREE] ran 0",
                                             "[FREE] after 0 number 20 sem script Livre", "[FREE] closed 0"});
  // The opened window goes (its close is posted) before the program's own is closed.
  bool gone = false;
  for (DWORD start = GetTickCount(); !gone && GetTickCount() - start < 10000;) {
    gone = !program.WaitForWindow("VYNCC Window", 20, false, "Livre");
  }
  EXPECT_TRUE(gone);
  program_run::CloseAndExpectZero(&program);
}

}  // namespace

namespace {

// Inline code a page sends another through the delivery service ("JS:" and the code) answers as a
// function's body would and leaves nothing of the call on the page it ran in: the page's globals are
// the same after many such calls, those that threw included.
TEST(PageStandardEngineProcess, InlineCodeFromAnotherPageLeavesNothingOnThePage) {
  ScratchFolder folder("standard-engine-inline-code");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: InlineCode\r\n\tid: 12\r\n");
  program_run::WriteBytes(folder / "child.htm",
                          "<html><head><title>Alvo</title><script type=\"text/javascript\">\r\n"
                          "var kept = 0;\r\n"
                          "function VYNOnAsked() {\r\n"
                          "  var names = 0;\r\n"
                          "  for (var name in window) names++;\r\n"
                          "  return names;\r\n"
                          "}\r\n"
                          "</script></head><body>alvo</body></html>\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>InlineCode</title></head><body>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external, child = null, told = false;\r\n"
      "function list(v) { return new VBArray(v).toArray(); }\r\n"
      "function call(name) { return list(x.VYNQueueAPC(child, 'sync:' + name, '', 0, '', [])).join(' '); }\r\n"
      "function VYNOnOpenedContainerReady(container, values) { ready(); }\r\n"
      "function VYNOnChildContainerReady(container, values) { ready(); }\r\n"
      "function ready() {\r\n"
      "  if (told) return;\r\n"
      "  told = true;\r\n"
      "  var before = call('VYNOnAsked'), answers = [];\r\n"
      "  for (var i = 0; i < 30; i++) {\r\n"
      "    var answer = call('JS:kept++; return document.title.length + ' + i + ' // a comment ends the code');\r\n"
      "    if (i < 2) answers.push(answer);\r\n"
      "    call('JS:throw new Error(\"no\")');\r\n"
      "  }\r\n"
      "  x.VYNLog('[INLINE] answers ' + answers.join(', '));\r\n"
      "  x.VYNLog('[INLINE] kept ' + call('JS:return kept'));\r\n"
      "  x.VYNLog('[INLINE] globals ' + (before == call('VYNOnAsked') ? 'same' : before + ' then ' + call('VYNOnAsked')));\r\n"
      "  x.VYNLog('[INLINE] closed ' + x.VYNCloseWindow(child, 0, 0));\r\n"
      "}\r\n"
      "setTimeout(function () {\r\n"
      "  child = list(x.VYNNewWindow(null, " +
          program_run::Literal(folder / "child.htm") + ", 'Alvo', 40, 50, 320, 240, 99, '', 'alvo', '', 0, ''))[1];\r\n"
      "}, 0);\r\n"
      "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(StartAndWaitFor(&program, folder, "[INLINE] closed")) << program_run::ReadBytes(log);
  ExpectLogged(program_run::ReadBytes(log),
               {"[INLINE] answers 0 4, 0 5", "[INLINE] kept 0 30", "[INLINE] globals same", "[INLINE] closed 0"});
  // The child's close was posted: it is gone before the program's window is
  // closed (the program's first window found could be the closing child).
  bool gone = false;
  for (DWORD start = GetTickCount(); !gone && GetTickCount() - start < 10000; Sleep(20)) {
    gone = program.WaitForWindow(nullptr, 1, false, "Alvo") == nullptr;
  }
  EXPECT_TRUE(gone) << "the child window stays";
  program_run::CloseAndExpectZero(&program);
}

}  // namespace
