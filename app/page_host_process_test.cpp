// The page host in the started program, seen from loader pages: a plug-in
// library that calls back into the page's script, after which the page
// still reaches window.external; the documents of containers a page made
// are told to it as they complete.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/program_run_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/blowfish.h"
#include "runtime/blowfish_test_util.h"
#include "runtime/scoped_handle.h"
#include "runtime/window_search.h"
#include "testing/peer_skip.h"
#include "testing/test_files.h"
#include "testing/test_paths.h"

namespace {

using program_run::CloseAndExpectZero;
using program_run::kStartTimeoutMs;
using program_run::Literal;
using program_run::Program;
using program_run::Quoted;
using program_run::ScratchFolder;
using program_run::WriteLoader;

// The plug-in library of the script tests, as a Windows path.
std::string TestPluginPath() {
  std::string path = vyncc_testing::TestBinaryDir() + "\\script\\test_plugin.dll";
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// Starts the program on the folder's loader page and waits until its log
// shows the text; the log as it then reads (the failure names it too).
::testing::AssertionResult RunPageUntil(const ScratchFolder& folder, const char* text, Program* program,
                                        std::string* logged) {
  const std::string log = folder / "run.log";
  if (!program->Start("log(" + log + ") " + Quoted(folder / "main.htm"))) {
    return ::testing::AssertionFailure() << "the program did not start";
  }
  const bool shown = program_run::WaitForText(log, text, kStartTimeoutMs);
  *logged = program_run::ReadBytes(log);
  if (!shown) return ::testing::AssertionFailure() << *logged;
  return ::testing::AssertionSuccess();
}

// Once loaded, the page loads the plug-in and has it call the page's
// function back through the program's export, during the page's call and
// later from a thread of the plug-in's own; the page's object model answers
// afterwards as before, through the page's own reference and a fresh one.
TEST(PageHostProcess, APluginCallsBackIntoThePageAndThePageKeepsItsObjectModel) {
  ScratchFolder folder("plugin");
  WriteLoader(folder, "Plugin",
              "function list(v) { return new VBArray(v).toArray(); }\r\n"
              "function FromPlugin(container, text) { x.VYNLog('[PLUGIN] called back <' + text + '>'); return 5; }\r\n"
              "var later = null;  // kept while the plug-in's thread works\r\n"
              "function run() {\r\n"
              "var loaded = list(x.VYNLoadPlugin(" + Literal(TestPluginPath()) + ", 0));\r\n"
              "x.VYNLog('[PLUGIN] loaded ' + loaded[0]);\r\n"
              "var answer = list(x.VYNCallFunctionFromPlugin(loaded[1], 'CallBack', 'FromPlugin', 'ola'));\r\n"
              "x.VYNLog('[PLUGIN] answered ' + answer.join(' '));\r\n"
              "x.VYNLog('[PLUGIN] md5 ' + list(window.external.VYNMD5('abc')).join(' '));\r\n"
              "answer = list(x.VYNCallFunctionFromPlugin(loaded[1], 'CallBack', 'NoSuchFunction', 'ola'));\r\n"
              "x.VYNLog('[PLUGIN] missing ' + answer.join(' '));\r\n"
              "x.VYNLog('[PLUGIN] unloaded ' + x.VYNUnloadPlugin(loaded[1], 0));\r\n"
              "later = list(x.VYNLoadPlugin(" + Literal(TestPluginPath()) + ", 0))[1];\r\n"
              "x.VYNLog('[PLUGIN] later ' + list(x.VYNCallFunctionFromPlugin(later, 'CallBackLater', 'FromThread', 'tarde')).join(' '));\r\n"
              "}\r\n"
              "function FromThread(container, text) {\r\n"
              "  x.VYNLog('[PLUGIN] from its thread <' + text + '>');\r\n"
              "  if (text.indexOf('code') == 0) setTimeout(after, 0);\r\n"
              "}\r\n"
              "function after() {\r\n"
              "  CollectGarbage();  // the container objects the call-backs carried are gone\r\n"
              "  x.VYNLog('[PLUGIN] md5 after the thread ' + list(window.external.VYNMD5('abc')).join(' '));\r\n"
              "}\r\n"
              "setTimeout(run, 0);\r\n");
  Program program;
  std::string text;
  ASSERT_TRUE(RunPageUntil(folder, "[PLUGIN] md5 after the thread", &program, &text));
  EXPECT_NE(text.find("[PLUGIN] loaded 0"), std::string::npos) << text;
  EXPECT_NE(text.find("[PLUGIN] called back <ola>"), std::string::npos) << text;
  // The call back was delivered (result code 0).
  EXPECT_NE(text.find("[PLUGIN] answered 0 0"), std::string::npos) << text;
  EXPECT_NE(text.find("[PLUGIN] md5 0 900150983cd24fb0d6963f7d28e17f72"), std::string::npos) << text;
  // A page function that is not there is not delivered (104).
  EXPECT_NE(text.find("[PLUGIN] missing 0 104"), std::string::npos) << text;
  EXPECT_NE(text.find("[PLUGIN] unloaded 0"), std::string::npos) << text;
  // From a thread of the plug-in's own, after the page's call returned.
  EXPECT_NE(text.find("[PLUGIN] later 0 0"), std::string::npos) << text;
  EXPECT_NE(text.find("[PLUGIN] from its thread <tarde>"), std::string::npos) << text;
  EXPECT_NE(text.find("[PLUGIN] from its thread <code 0>"), std::string::npos) << text;
  EXPECT_NE(text.find("[PLUGIN] md5 after the thread 0 900150983cd24fb0d6963f7d28e17f72"), std::string::npos) << text;
  CloseAndExpectZero(&program);
}

// A page that unloads a plug-in whose thread is calling the page back and
// waits for the answer, while the plug-in's uninitialisation waits for that
// thread: the call-back is not delivered, the thread ends and the unload
// returns (the page's thread, busy unloading, could serve neither).
TEST(PageHostProcess, APluginWhoseThreadCallsBackWhileItIsUnloadedIsUnloaded) {
  ScratchFolder folder("pluginthreadunload");
  WriteLoader(folder, "Plugin",
              "function list(v) { return new VBArray(v).toArray(); }\r\n"
              "function FromThread(container, text) { x.VYNLog('[PLUGIN] from its thread <' + text + '>'); }\r\n"
              "function run() {\r\n"
              "  var plugin = list(x.VYNLoadPlugin(" + Literal(TestPluginPath()) + ", 0))[1];\r\n"
              "  x.VYNLog('[PLUGIN] started ' + list(x.VYNCallFunctionFromPlugin(plugin, 'CallBackAndEndInUnload',"
              " 'FromThread', 'tarde')).join(' '));\r\n"
              "  x.VYNLog('[PLUGIN] unloaded ' + x.VYNUnloadPlugin(plugin, 0));\r\n"
              "}\r\n"
              "setTimeout(run, 0);\r\n");
  Program program;
  std::string text;
  ASSERT_TRUE(RunPageUntil(folder, "[PLUGIN] unloaded", &program, &text));
  EXPECT_NE(text.find("[PLUGIN] started 0 0"), std::string::npos) << text;
  EXPECT_NE(text.find("[PLUGIN] unloaded 0"), std::string::npos) << text;
  CloseAndExpectZero(&program);
}

// A page that unloads a plug-in from inside the plug-in's own call-back:
// the handle is closed at once, the library only once its call returned
// (the plug-in goes on running its own code after the call-back).
TEST(PageHostProcess, APluginUnloadedFromItsOwnCallBackEndsItsCallFirst) {
  ScratchFolder folder("pluginunload");
  WriteLoader(folder, "Plugin",
              "function list(v) { return new VBArray(v).toArray(); }\r\n"
              "var plugin = null;\r\n"
              "function Unload(container, text) {\r\n"
              "  x.VYNLog('[PLUGIN] unloaded inside ' + x.VYNUnloadPlugin(plugin, 0));\r\n"
              "  x.VYNLog('[PLUGIN] call after unload ' + list(x.VYNCallFunctionFromPlugin(plugin, 'Echo')).join(' '));\r\n"
              "  return 1;\r\n"
              "}\r\n"
              "function run() {\r\n"
              "  plugin = list(x.VYNLoadPlugin(" + Literal(TestPluginPath()) + ", 0))[1];\r\n"
              "  var answer = list(x.VYNCallFunctionFromPlugin(plugin, 'CallBack', 'Unload', 'now'));\r\n"
              "  x.VYNLog('[PLUGIN] answered ' + answer.join(' '));\r\n"
              "  x.VYNLog('[PLUGIN] unloaded again ' + x.VYNUnloadPlugin(plugin, 0));\r\n"
              "}\r\n"
              "setTimeout(run, 0);\r\n");
  Program program;
  std::string text;
  ASSERT_TRUE(RunPageUntil(folder, "[PLUGIN] unloaded again", &program, &text));
  EXPECT_NE(text.find("[PLUGIN] unloaded inside 0"), std::string::npos) << text;
  EXPECT_NE(text.find("[PLUGIN] call after unload 2"), std::string::npos) << text;
  EXPECT_NE(text.find("[PLUGIN] answered 0 0"), std::string::npos) << text;
  EXPECT_NE(text.find("[PLUGIN] unloaded again 2"), std::string::npos) << text;
  CloseAndExpectZero(&program);
}

// A container the page makes without the object model ("vyn") tells the
// page, its caller and parent, each time its document completes (the URL
// and whether it is the top-level document, as one array); as it notifies
// its parent, its own VYNOnDocumentComplete reaches the parent's page too.
TEST(PageHostProcess, ThePageHearsWhenTheDocumentOfAContainerItMadeCompletes) {
  ScratchFolder folder("opened");
  program_run::WriteBytes(folder / "child.htm", "<html><head><title>Filho</title></head><body>filho</body></html>\r\n");
  WriteLoader(folder, "Aberto",
              "function told(v) { v = new VBArray(v).toArray(); return (v[0].indexOf('child.htm') >= 0) + ' ' + v[1]; }\r\n"
              "function VYNOnOpenedDocumentComplete(container, values) { x.VYNLog('[DOC] opened complete ' + told(values)); }\r\n"
              "function VYNOnChildDocumentComplete(container, values) { x.VYNLog('[DOC] child complete ' + told(values)); }\r\n"
              "function VYNOnDocumentComplete(container, values) { x.VYNLog('[DOC] own complete ' + told(values) + ' ' + "
              "container.Name); }\r\n"
              "function open() {\r\n"
              "  var made = new VBArray(x.VYNCreateDetachedContainer(null, " + Literal(folder / "child.htm") +
              ", null, '', '', 'filho', '', '')).toArray();\r\n"
              "  x.VYNLog('[DOC] made ' + made[0]);\r\n"
              "}\r\n"
              "setTimeout(open, 0);\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[DOC] opened complete", kStartTimeoutMs)) << program_run::ReadBytes(log);
  EXPECT_TRUE(program_run::WaitForText(log, "[DOC] child complete", kStartTimeoutMs)) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  EXPECT_NE(text.find("[DOC] made 0"), std::string::npos) << text;
  EXPECT_NE(text.find("[DOC] opened complete true true"), std::string::npos) << text;
  EXPECT_NE(text.find("[DOC] child complete true true"), std::string::npos) << text;
  // A container without the object model notifies its parent: its own
  // events reach the parent's page.
  EXPECT_TRUE(program_run::WaitForText(log, "[DOC] own complete", kStartTimeoutMs)) << program_run::ReadBytes(log);
  EXPECT_NE(program_run::ReadBytes(log).find("[DOC] own complete true true filho"), std::string::npos)
      << program_run::ReadBytes(log);
  // Each navigation shows the page at the zoom of the screen's resolution.
  EXPECT_NE(text.find("VYNAdjustToScreenDPI: "), std::string::npos) << text;
  CloseAndExpectZero(&program);
}

// A page opens a modeless message box over the page of a container it made:
// the box's information and its answer name that container, and the image
// path the page gave is resolved like every path a page hands over.
TEST(PageHostProcess, AMessageBoxOpensOverTheContainerThePageNames) {
  ScratchFolder folder("boxover");
  program_run::WriteBytes(folder / "child.htm", "<html><head><title>Filho</title></head><body>filho</body></html>\r\n");
  WriteLoader(folder, "Caixa",
              "function list(v) { return new VBArray(v).toArray(); }\r\n"
              "function VYNOnChildDocumentComplete(container, values) {\r\n"
              "  var h = list(x.VYNMessageBox(container, 'T', '', 'M', 0x2000, '', '', '', '', '', '', "
              "'\\\\pic.bmp', '', 'v'))[1];\r\n"
              "  var info = list(x.VYNGetMessageBoxInfo(h));\r\n"
              "  x.VYNLog('[BOX] info ' + info[0] + ' ' + info[1].Name + ' ' + /^[A-Za-z]:.*pic\\.bmp$/.test(info[12]) + "
              "' <' + info[12] + '>');\r\n"
              "  var back = list(x.VYNGetMessageBoxReturnInfo(h));\r\n"
              "  x.VYNLog('[BOX] answer ' + back[0] + ' ' + back[1].Name);\r\n"
              "  var own = list(x.VYNMessageBox(null, 'T', '', 'M', 0x2000, '', '', '', '', '', '', 'alert', '', 'v'))[1];\r\n"
              "  var ownInfo = list(x.VYNGetMessageBoxInfo(own));\r\n"
              "  x.VYNLog('[BOX] own ' + (ownInfo[1].Name == list(x.VYNGetContainer())[1].Name) + ' <' + ownInfo[12] + '>');\r\n"
              "  x.VYNLog('[BOX] ids ' + h.Id + ' ' + own.Id + ' ');\r\n"
              "}\r\n"
              "function open() { x.VYNCreateDetachedContainer(null, " + Literal(folder / "child.htm") +
                  ", null, '', '', 'filho', '', ''); }\r\n"
              "setTimeout(open, 0);\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[BOX] ids", kStartTimeoutMs)) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  // A box's handle names it by its window object's serial: small numbers
  // in the order the boxes opened, neither of them a box's window handle.
  const size_t ids = text.find("[BOX] ids ");
  ASSERT_NE(ids, std::string::npos) << text;
  unsigned long first = 0, second = 0;
  ASSERT_EQ(sscanf(text.c_str() + ids, "[BOX] ids %lu %lu ", &first, &second), 2) << text;
  EXPECT_GT(first, 0ul);
  EXPECT_GT(second, first);
  EXPECT_LT(second, 10000ul);
  for (HWND box = FindWindowA("VYNCC MessageBox Window", nullptr); box;
       box = FindWindowExA(nullptr, box, "VYNCC MessageBox Window", nullptr)) {
    const unsigned long value = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(box));
    EXPECT_NE(value, first);
    EXPECT_NE(value, second);
  }
  // The image path was resolved to an absolute path.
  EXPECT_NE(text.find("[BOX] info 0 filho true <"), std::string::npos) << text;
  EXPECT_NE(text.find("[BOX] answer 0 filho"), std::string::npos) << text;
  // Without a container the box opens over the caller's own page; a kind
  // word stays as it is.
  EXPECT_NE(text.find("[BOX] own true <alert>"), std::string::npos) << text;
  for (HWND box; (box = FindWindowA("VYNCC MessageBox Window", nullptr)) != nullptr;) {
    SendMessageTimeoutA(box, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
    if (IsWindow(box)) break;
  }
  CloseAndExpectZero(&program);
}

// The view (the browser control's page window) of a page made inside
// another page's view: an "Internet Explorer_Server" window below another
// one; null when there is none.
HWND NestedView(HWND window) {
  struct Search {
    HWND found = nullptr;
  } search;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM parameter) -> BOOL {
        char name[64] = {};
        GetClassNameA(child, name, sizeof(name));
        if (strcmp(name, "Internet Explorer_Server") != 0) return TRUE;
        for (HWND up = GetParent(child); up; up = GetParent(up)) {
          GetClassNameA(up, name, sizeof(name));
          if (strcmp(name, "Internet Explorer_Server") == 0) {
            reinterpret_cast<Search*>(parameter)->found = child;
            return FALSE;
          }
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A page made in a container element of the application's page (without the
// object model, so it notifies its parent) raises its context menu and its
// script errors in the parent's page, which hears them with the container's
// object first. The element reaches the page wrapped in a scope, and new on
// that scope wraps an object of the page. The page's alert box is a child of
// the page's view, with no title of its own.
TEST(PageHostProcess, AParentPageHearsTheContextMenuAndScriptErrorsOfAPageMadeInIt) {
  std::string output;
  if (!host_tools::RunHostShell("command -v xdotool >/dev/null && echo yes", &output) ||
      output.find("yes") == std::string::npos) {
    VYNCC_PEER_MISSING() << "xdotool is not installed";
  }
  ScratchFolder folder("eventwindow");
  program_run::WriteBytes(folder / "child.htm",
                          "<html><head><title>Filho</title></head><body style=\"margin: 0\">\r\n"
                          "<div style=\"width: 240px; height: 160px; background: #e0e0e0\">filho</div>\r\n"
                          "<script type=\"text/javascript\">\r\n"
                          "setTimeout(function () { noSuchFunction(); }, 100);\r\n"
                          "</script></body></html>\r\n");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Eventos\r\n\tid: 11\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Eventos</title><style>body { margin: 0; }</style></head><body>\r\n"
      "<div id=\"c1\" Name=\"filho\" Loader=" + Quoted(folder / "child.htm") +
          " style=\"behavior: url(#default#VYNContainer); position: absolute; left: 40px; top: 40px; "
          "width: 240px; height: 160px\"></div>\r\n"
          "<script type=\"text/javascript\">\r\n"
          "var x = window.external;\r\n"
          "var me = new VBArray(x.VYNGetWindow()).toArray()[1];\r\n"
          "x.VYNSetWindowPos(me, 60, 60, 420, 300);\r\n"
          "x.VYNShowWindow(true);\r\n"
          "function VYNOnScriptError(container, values) {\r\n"
          "  var v = new VBArray(values).toArray();\r\n"
          "  x.VYNLog('[EVT] error ' + container.Name + ' ' + (String(v[2]).indexOf('noSuchFunction') >= 0));\r\n"
          "  return true;\r\n"
          "}\r\n"
          "function VYNOnContextMenu(container, id, px, py, scope) {\r\n"
          "  x.VYNLog('[EVT] menu ' + container.Name + ' ' + typeof scope);\r\n"
          "  var made = 'refused';\r\n"
          "  try {\r\n"
          "    var wrapped = new scope({ Answer: function () { return 42; } }, 'public');\r\n"
          "    made = typeof wrapped;\r\n"
          "    try { made += ' ' + wrapped.Answer(); } catch (e) { made += ' uncalled'; }\r\n"
          "  } catch (e) {}\r\n"
          "  x.VYNLog('[EVT] new ' + made);\r\n"
          "  setTimeout(function () { alert('ola'); x.VYNLog('[EVT] alerted'); }, 0);\r\n"
          "  return false;\r\n"
          "}\r\n"
          "function ready() {\r\n"
          "  if (document.getElementById('c1').VYNName != 'VYNContainer') { setTimeout(ready, 25); return; }\r\n"
          "  x.VYNLog('[EVT] ready');\r\n"
          "}\r\n"
          "window.onload = ready;\r\n"
          "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  HWND window = nullptr, view = nullptr;
  ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, folder.Path(), "[EVT] ready", &window, &view));
  ASSERT_TRUE(program_run::WaitForText(log, "[EVT] error", kStartTimeoutMs)) << program_run::ReadBytes(log);
  EXPECT_NE(program_run::ReadBytes(log).find("[EVT] error filho true"), std::string::npos)
      << program_run::ReadBytes(log);

  HWND nested = nullptr;
  for (DWORD start = GetTickCount(); !nested && GetTickCount() - start < 10000; Sleep(50)) nested = NestedView(window);
  ASSERT_NE(nested, nullptr) << "no view of the page made in the element";
  RECT place = {};
  GetWindowRect(nested, &place);
  const POINT centre = {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
  ASSERT_GT(place.right - place.left, 0);
  ASSERT_TRUE(program_run::Xdo("mousemove " + std::to_string(centre.x) + " " + std::to_string(centre.y) +
                               " sleep 0.1 click 3 sleep 0.3"));
  ASSERT_TRUE(program_run::WaitForText(log, "[EVT] new", kStartTimeoutMs)) << program_run::ReadBytes(log);
  std::string text = program_run::ReadBytes(log);
  EXPECT_NE(text.find("[EVT] menu filho object"), std::string::npos) << text;
  EXPECT_NE(text.find("[EVT] new object 42"), std::string::npos) << text;

  // The box is a child of the page's visible view.
  HWND box = nullptr;
  for (DWORD start = GetTickCount(); !box && GetTickCount() - start < kStartTimeoutMs; Sleep(50)) {
    box = FindDescendantWindowByClass(window, "VYNCC MessageBox Window");
  }
  ASSERT_NE(box, nullptr) << program_run::ReadBytes(log);
  // A child box has no title of its own: it keeps the caption it is made
  // with, not the application's name the page's alert asks for.
  char caption[128] = {};
  GetWindowTextA(box, caption, sizeof(caption));
  EXPECT_STREQ(caption, "Aten\xE7\xE3o");
  SendMessageTimeoutA(box, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
  EXPECT_TRUE(program_run::WaitForText(log, "[EVT] alerted", 10000)) << program_run::ReadBytes(log);
  CloseAndExpectZero(&program);
}

// A page on a thread of its own runs script in the main window's page and
// updates that page's interface: the script runs in the main page, whose
// behaviours hear the update.
TEST(PageHostProcess, AThreadPageRunsScriptInTheMainPageAndUpdatesItsInterface) {
  ScratchFolder folder("threadreach");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Alcance\r\n\tid: 23\r\n");
  program_run::WriteBytes(
      folder / "thread.htm",
      "<html><body><script type=\"text/javascript\">\r\n"
      "var x = window.external;\r\n"
      "var main = new VBArray(x.VYNGetMainContainer()).toArray()[1];\r\n"
      "var ran = x.VYNExecScript(\"x.VYNLog('[MAIN] thread script, marked ' + (marked = 7));\", main);\r\n"
      "x.VYNLog('[THREAD] script ' + ran + ' empty ' + x.VYNExecScript('', main));\r\n"
      "x.VYNLog('[THREAD] update ' + x.VYNForceInterfaceUpdate(main));\r\n"
      "</script></body></html>\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Alcance</title></head><body>\r\n"
      "<div id=\"c1\" style=\"behavior: url(#default#VYNBkColor); width: 30px; height: 30px; "
      "-vyn-color: #FF8000\"></div>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external, marked = 0;\r\n"
      "document.getElementById('c1').VYNOnInterfaceUpdate = function() {\r\n"
      "  x.VYNLog('[MAIN] interface update, marked ' + marked);\r\n"
      "};\r\n"
      "var t = new VYNThread(" + Literal(folder / "thread.htm") + ", 'input', 0);\r\n"
      "x.VYNLog('[MAIN] thread started ' + t.Start().Success);\r\n"
      "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  // The two lines come from different threads, in no fixed order: wait for both.
  ASSERT_TRUE(program_run::WaitForText(log, "[MAIN] interface update", kStartTimeoutMs)) << program_run::ReadBytes(log);
  ASSERT_TRUE(program_run::WaitForText(log, "[THREAD] update ", kStartTimeoutMs)) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  EXPECT_NE(text.find("[MAIN] thread started true"), std::string::npos) << text;
  EXPECT_NE(text.find("[MAIN] thread script, marked 7"), std::string::npos) << text;
  EXPECT_NE(text.find("[THREAD] script 0 empty 2"), std::string::npos) << text;
  EXPECT_NE(text.find("[THREAD] update 0"), std::string::npos) << text;
  EXPECT_NE(text.find("[MAIN] interface update, marked 7"), std::string::npos) << text;
  // The thread's window is a container window too: the main one has the page's title.
  CloseAndExpectZero(&program, "Alcance");
}

// A modal message box opens over the page's browser window: once it is
// closed, the keyboard is the page's again (not the window that holds it).
TEST(PageHostProcess, AClosedModalMessageBoxGivesTheKeyboardBackToThePage) {
  ScratchFolder folder("boxfocus");
  WriteLoader(folder, "Foco",
              "function open() {\r\n"
              "  var answer = new VBArray(x.VYNMessageBox(null, 'T', '', 'M', 0, '', '', '', '', '', '', 'alert', '', "
              "'v')).toArray();\r\n"
              "  x.VYNLog('[BOX] closed ' + answer[0]);\r\n"
              "}\r\n"
              "setTimeout(open, 0);\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  HWND box = program.WaitForWindow("VYNCC MessageBox Window", kStartTimeoutMs, true);
  ASSERT_NE(box, nullptr) << program_run::ReadBytes(log);
  const DWORD thread = GetWindowThreadProcessId(box, nullptr);
  // Its first button (control 5013) pressed.
  HWND button = GetDlgItem(box, 5013);
  ASSERT_NE(button, nullptr);
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(5013, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  ASSERT_TRUE(program_run::WaitForText(log, "[BOX] closed 0", kStartTimeoutMs)) << program_run::ReadBytes(log);
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetGUIThreadInfo(thread, &info));
  char name[64] = {};
  if (info.hwndFocus) GetClassNameA(info.hwndFocus, name, sizeof(name));
  EXPECT_STREQ(name, "Internet Explorer_Server");
  CloseAndExpectZero(&program);
}

// A skin class file with one class: a vector layer of the colour, with the
// client insets (left, top, right, bottom) given.
std::string OneColourClass(const char* name, const char* colour, const char* insets) {
  return std::string("@define ") + name + " as public\r\n"
         "\tlayer1\r\n\t\ttype: vector\r\n\t\tclient\r\n\t\t\tarea: " + insets + "\r\n"
         "\t\tstate\r\n\t\t\tdefault\r\n\t\t\t\tcolor\r\n\t\t\t\t\tback: " + colour + "\r\n"
         "\t\t\t\t\tfore: FFFFFF\r\n"
         "\tstateset\r\n\t\tdefault\r\n\t\t\tlayer1\r\n";
}

// Starts the program on a loader page of the application `name` that opens
// an owner-free message box titled "T", with the arguments from the message
// to the image (`arguments`), and waits for it. The box's window, or null
// (the failure recorded).
HWND StartWithMessageBox(const ScratchFolder& folder, const std::string& name, const std::string& arguments,
                         Program* program) {
  WriteLoader(folder, name,
              "function list(v) { return new VBArray(v).toArray(); }\r\n"
              "function open() {\r\n"
              "  var h = list(x.VYNMessageBox(null, 'T', '', " + arguments + ", '', 'v'));\r\n"
              "  x.VYNLog('[BOX] shown ' + h[0]);\r\n"
              "}\r\n"
              "setTimeout(open, 0);\r\n");
  const std::string log = folder / "run.log";
  if (!program->Start("log(" + log + ") " + Quoted(folder / "main.htm"))) {
    ADD_FAILURE() << "the program did not start";
    return nullptr;
  }
  if (!program_run::WaitForText(log, "[BOX] shown 0", kStartTimeoutMs)) {
    ADD_FAILURE() << program_run::ReadBytes(log);
    return nullptr;
  }
  return program->WaitForWindow("VYNCC MessageBox Window", kStartTimeoutMs, true);
}

// A box skin whose inset rectangle is anchored to the bottom edge is the
// box's button strip: the buttons stand at its top and the message above
// it, with no room added; the box is as wide as the skin's least width.
TEST(PageHostProcess, AMessageBoxSkinsStripHoldsItsButtons) {
  ScratchFolder folder("boxstrip");
  program_run::WriteBytes(folder / "main.hdc",
                          OneColourClass("#messagebox", "30343C", "10,-40,6,4") +
                              "\textents\r\n\t\tmin\r\n\t\t\ttracking: 300, 0\r\n" +
                              OneColourClass("#messagebox.button", "20A040", "20,0,20,0"));
  Program program;
  HWND box = StartWithMessageBox(folder, "Strip", "'Mensagem', 0x20F0, '', '', '', '', '', '', ''", &program);
  ASSERT_NE(box, nullptr);
  auto inBox = [box](HWND control) {
    RECT place = {};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&place), 2);
    return place;
  };
  RECT client = {};
  GetClientRect(box, &client);
  const RECT button = inBox(GetDlgItem(box, 5013));
  const RECT text = inBox(GetDlgItem(box, 5000));
  EXPECT_EQ(client.right, 300) << "the skin's least width";
  EXPECT_EQ(button.top, client.bottom - 40) << "at the top of the strip";
  EXPECT_EQ(button.bottom - button.top, 30);
  EXPECT_EQ(button.right, client.right - 6);
  EXPECT_EQ(text.top, 4);
  EXPECT_EQ(client.bottom, 4 + (text.bottom - text.top) + 44) << "no room added for the row";
  EXPECT_LE(text.bottom, button.top);
  RECT screen = {};
  GetWindowRect(GetDlgItem(box, 5013), &screen);
  bool green = false;
  for (DWORD start = GetTickCount(); !green && GetTickCount() - start < 30000; Sleep(50)) {
    SetForegroundWindow(box);
    ScopedWindowDC dc(nullptr);
    green = GetPixel(dc.get(), screen.left + 3, screen.top + 3) == RGB(0x20, 0xA0, 0x40);
  }
  EXPECT_TRUE(green) << "the button is shown in the strip";
  SendMessageTimeoutA(box, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
  CloseAndExpectZero(&program);
}

// The box and its buttons take the skins of the "#messagebox" and
// "#messagebox.button" classes the application defines: the buttons show
// their class's colour, their labels with the macros expanded, their
// margins from the class's insets.
TEST(PageHostProcess, AMessageBoxAndItsButtonsTakeTheSkinsOfTheirClasses) {
  ScratchFolder folder("boxclasses");
  program_run::WriteBytes(folder / "main.hdc", OneColourClass("#messagebox", "30343C", "8,8,8,8") +
                                                   OneColourClass("#messagebox.button", "20A040", "40,0,40,0"));
  Program program;
  HWND box = StartWithMessageBox(folder, "Classes",
                                 "'Mensagem', 0x2000, '', '', '', 'Aceitar %applicationname%', '', '', ''", &program);
  ASSERT_NE(box, nullptr);
  HWND button = GetDlgItem(box, 5013);
  ASSERT_NE(button, nullptr);
  char label[64] = {};
  GetWindowTextA(button, label, sizeof(label));
  EXPECT_STREQ("Aceitar Classes", label);
  RECT place = {};
  GetWindowRect(button, &place);
  // Wider than a plain button (80) through the class's margins.
  EXPECT_GT(place.right - place.left, 80 + 40) << place.right - place.left;
  const POINT corner = {place.left + 3, place.top + 3};
  bool green = false;
  for (DWORD start = GetTickCount(); !green && GetTickCount() - start < 30000; Sleep(50)) {
    SetForegroundWindow(box);
    ScopedWindowDC screen(nullptr);
    green = GetPixel(screen.get(), corner.x, corner.y) == RGB(0x20, 0xA0, 0x40);
  }
  EXPECT_TRUE(green) << "the button shows its class's skin";
  SendMessageTimeoutA(box, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
  CloseAndExpectZero(&program);
}

// An animated image of the box's class (its reference asks for a motion)
// plays in the box one frame at a time: the image is one frame large and
// shows each frame's colour in turn, never the whole strip or a still.
TEST(PageHostProcess, AnAnimatedImageInAMessageBoxPlaysItsFramesOneAtATime) {
  ScratchFolder folder("boxmotion");
  const std::string strip = folder / "spin.bmp";
  // Three frames of 20 x 20 one below the other: red, green, blue.
  const COLORREF frames[3] = {RGB(0xFF, 0, 0), RGB(0, 0xFF, 0), RGB(0, 0, 0xFF)};
  ASSERT_TRUE(WriteTestBitmap(strip, 20, 60, [&](LONG, LONG y) { return frames[y / 20]; }));
  program_run::WriteBytes(folder / "main.hdc", OneColourClass("#messagebox", "30343C", "8,8,8,8") +
                                                   "\timage\r\n\t\tspin: " + strip +
                                                   ", motion vorient, 20, 20, 4, 0\r\n");
  Program program;
  HWND box = StartWithMessageBox(folder, "Motion", "'Aguarde', 0x2000, '', '', '', '', '', '', 'spin'", &program);
  ASSERT_NE(box, nullptr);
  HWND image = GetDlgItem(box, 5018);
  ASSERT_NE(image, nullptr) << "the box shows the class's image";
  RECT place = {};
  GetWindowRect(image, &place);
  EXPECT_EQ(20, place.right - place.left);
  EXPECT_EQ(20, place.bottom - place.top) << "one frame, not the strip";
  // Each frame's colour shows at the image's centre in turn.
  const POINT centre = {place.left + 10, place.top + 10};
  size_t next = 0;
  std::string seen;
  for (DWORD start = GetTickCount(); next < 4 && GetTickCount() - start < 30000; Sleep(20)) {
    SetForegroundWindow(box);
    ScopedWindowDC screen(nullptr);
    const COLORREF shown = GetPixel(screen.get(), centre.x, centre.y);
    if (shown == frames[next % 3]) {
      seen += std::to_string(next % 3);
      ++next;
    }
  }
  EXPECT_EQ("0120", seen) << "the frames in turn, round again";
  SendMessageTimeoutA(box, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
  CloseAndExpectZero(&program);
}

// A still image of the box's class shows on screen in the box: the image's
// colour at its centre, not the box's background behind it.
TEST(PageHostProcess, AStillImageInAMessageBoxShowsOnScreen) {
  ScratchFolder folder("boxstill");
  const std::string still = folder / "still.bmp";
  const COLORREF colour = RGB(0, 0xC0, 0x40);
  ASSERT_TRUE(WriteTestBitmap(still, 24, 24, [&](LONG, LONG) { return colour; }));
  program_run::WriteBytes(folder / "main.hdc", OneColourClass("#messagebox", "30343C", "8,8,8,8") +
                                                   "\timage\r\n\t\tstill: " + still + "\r\n");
  Program program;
  HWND box = StartWithMessageBox(folder, "Still", "'Imagem', 0x2000, '', '', '', '', '', '', 'still'", &program);
  ASSERT_NE(box, nullptr);
  HWND image = GetDlgItem(box, 5018);
  ASSERT_NE(image, nullptr) << "the box shows the class's image";
  RECT place = {};
  GetWindowRect(image, &place);
  EXPECT_EQ(24, place.right - place.left);
  const POINT centre = {place.left + 12, place.top + 12};
  COLORREF shown = CLR_INVALID;
  for (DWORD start = GetTickCount(); shown != colour && GetTickCount() - start < 30000; Sleep(50)) {
    SetForegroundWindow(box);
    ScopedWindowDC screen(nullptr);
    shown = GetPixel(screen.get(), centre.x, centre.y);
  }
  EXPECT_EQ(colour, shown) << "the image is painted, not the box behind it";
  SendMessageTimeoutA(box, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
  CloseAndExpectZero(&program);
}

// The value of a field of a log line ("Erro: ", "URL: "), up to its line
// end; "" when the line has none.
std::string LoggedField(const std::string& log, const std::string& from, const char* field) {
  const size_t at = log.find(field, from.empty() ? 0 : log.find(from));
  if (at == std::string::npos) return std::string();
  const size_t start = at + strlen(field);
  return log.substr(start, log.find_first_of("\r\n", start) - start);
}

// A script error of the application's page (a "vyn" window) is logged with
// its message and address enciphered under the package password in force;
// a page that does not hear of its error (no VYNOnScriptError) gets the
// container's error box 0017, not fatal: OK lets the program go on, Cancel
// ends it with the error's code.
TEST(PageHostProcess, AScriptErrorThePageIsNotToldOfIsLoggedEncipheredAndShowsTheErrorBox) {
  for (const int button : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(button == IDOK ? "OK" : "Cancel");
    ScratchFolder folder("scripterror");
    WriteLoader(folder, "Erro",
                "setTimeout(function () { x.VYNLog('[ERR] throwing'); noSuchFunction(); }, 0);\r\n");
    const std::string log = folder / "run.log";
    Program program;
    ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
    std::string text;
    HWND box = program_run::WaitForDialog(&program, kStartTimeoutMs, &text, "VYNCC.0017");
    ASSERT_NE(box, nullptr) << program_run::ReadBytes(log);
    EXPECT_NE(text.find("VYNCC.0017"), std::string::npos) << text;
    ASSERT_TRUE(program_run::WaitForText(log, "Code: 80000017", 10000)) << program_run::ReadBytes(log);
    const std::string logged = program_run::ReadBytes(log);
    char password[kPackagePasswordSize] = {};
    GetPackagePassword(password, 1);  // the program's own: no password is configured
    const std::string message = LoggedField(logged, "*** ScriptError: Linha: ", "Erro: ");
    const std::string url = LoggedField(logged, "*** ScriptError: Linha: ", "URL: ");
    const size_t entry = logged.find("*** ScriptError: Linha: ");
    ASSERT_NE(entry, std::string::npos) << logged;
    const std::string entryText = logged.substr(entry, logged.find("URL: ", entry) - entry);
    EXPECT_EQ(entryText.find("noSuchFunction"), std::string::npos) << "the message in the clear:\n" << entryText;
    EXPECT_NE(DecryptFromBase64(message.c_str(), password).find("noSuchFunction"), std::string::npos)
        << message << "\n" << logged;
    const std::string address = DecryptFromBase64(url.c_str(), password);
    EXPECT_EQ(address.size() >= 8 ? address.substr(address.size() - 8) : address, "main.htm") << logged;
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    if (button == IDOK) {
      // The page goes on and the window closes as usual.
      CloseAndExpectZero(&program);
    } else {
      DWORD code = 0xFFFFFFFF;
      ASSERT_TRUE(program.WaitForExit(10000, &code));
      EXPECT_EQ(code, 0x80000017u);
    }
  }
}

// A registry value of the current user as the program left it: its type
// and its bytes exactly as stored (status ERROR_SUCCESS when it is there).
// Read through the wide call: the ANSI one adds a terminating zero to a
// text that was stored without one.
struct StoredValue {
  LONG status = ERROR_FILE_NOT_FOUND;
  DWORD type = 0;
  std::string bytes;
};
StoredValue ReadUserValue(const std::string& key, const char* name) {
  StoredValue value;
  HKEY opened = nullptr;
  value.status = RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened);
  if (value.status != ERROR_SUCCESS) return value;
  const std::wstring wideName(name, name + strlen(name));
  char data[512] = {};
  DWORD size = sizeof(data);
  value.status =
      RegQueryValueExW(opened, wideName.c_str(), nullptr, &value.type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(opened);
  if (value.status == ERROR_SUCCESS) value.bytes.assign(data, size);
  return value;
}

::testing::AssertionResult IsNumber(const StoredValue& value, DWORD number) {
  if (value.status != ERROR_SUCCESS) return ::testing::AssertionFailure() << "missing (" << value.status << ")";
  DWORD stored = 0;
  if (value.type != REG_DWORD || value.bytes.size() != sizeof(stored)) {
    return ::testing::AssertionFailure() << "type " << value.type << ", " << value.bytes.size() << " bytes";
  }
  memcpy(&stored, value.bytes.data(), sizeof(stored));
  if (stored != number) return ::testing::AssertionFailure() << "holds " << stored << ", not " << number;
  return ::testing::AssertionSuccess();
}

// A text: the program gives the text's length, without a terminating
// zero; the system counts a zero that follows the given bytes all the same
// (Wine does as Windows NT does), so one may end the stored text. The texts
// here are plain ASCII: two bytes a character as stored.
::testing::AssertionResult IsText(const StoredValue& value, const std::string& text) {
  if (value.status != ERROR_SUCCESS) return ::testing::AssertionFailure() << "missing (" << value.status << ")";
  if (value.type != REG_SZ) return ::testing::AssertionFailure() << "type " << value.type;
  std::string stored;
  for (size_t i = 0; i + 1 < value.bytes.size(); i += 2) {
    stored += value.bytes[i + 1] ? std::string("?") : value.bytes[i] ? std::string(1, value.bytes[i]) : "\\0";
  }
  if (stored != text && stored != text + "\\0") {
    return ::testing::AssertionFailure() << "holds \"" << stored << "\" (" << value.bytes.size()
                                         << " bytes), not \"" << text << "\"";
  }
  return ::testing::AssertionSuccess();
}

// Start-up writes the browser's values for the current user: the feature
// values named by the program's file, the browser's script-debugger and
// compatibility values, and the option keys named by the application's
// instance name (here the one made of the loader's application id, as no
// package is mounted).
TEST(PageHostProcess, StartUpWritesTheBrowserValuesOfTheProgramAndOfTheApplicationsInstance) {
  ScratchFolder folder("browserkeys");
  WriteLoader(folder, "Chaves", "setTimeout(function () { x.VYNLog('[KEYS] page ran'); }, 0);\r\n");
  const unsigned applicationId = 0x1000 + GetCurrentProcessId() % 0xE000;
  program_run::WriteBytes(folder / "main.def",
                          "application\r\n\tname: Chaves\r\n\tid: " + std::to_string(applicationId) + "\r\n");
  char instance[64];
  snprintf(instance, sizeof(instance), ".VYN{0000.0000.%04X.0000}", applicationId);
  const std::string options = std::string("SOFTWARE\\Corvan\\") + instance + "\\MSHTML\\";
  const std::string program = program_run::ProgramPath();
  const std::string executable = program.substr(program.find_last_of("\\/") + 1);
  const std::string featureControl = "SOFTWARE\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\";
  const std::string browserMain = "SOFTWARE\\Microsoft\\Internet Explorer\\Main";
  const std::string emulation = "SOFTWARE\\Microsoft\\Internet Explorer\\BrowserEmulation";
  const struct {
    const char* name;
    DWORD value;
  } features[] = {
      {"FEATURE_BROWSER_EMULATION", 9000},
      {"FEATURE_MAXCONNECTIONSPER1_0SERVER", 64},
      {"FEATURE_MAXCONNECTIONSPERSERVER", 64},
      {"FEATURE_SCRIPTURL_MITIGATION", 1},
      {"FEATURE_LOCALMACHINE_LOCKDOWN", 1},
      {"FEATURE_OBJECT_CACHING", 1},
      {"FEATURE_MANAGE_SCRIPT_CIRCULAR_REFS", 1},
      {"FEATURE_GPU_RENDERING", 1},  // no software rendering asked for
      {"FEATURE_WEBOC_DOCUMENT_ZOOM", 0},
      {"FEATURE_IVIEWOBJECTDRAW_DMLT9_WITH_GDI", 0},
      {"FEATURE_BLOCK_LMZ_IMG", 1},
      {"FEATURE_BLOCK_LMZ_OBJECT", 1},
      {"FEATURE_BLOCK_LMZ_SCRIPT", 1},
      {"FEATURE_MIME_SNIFFING", 1},
      {"FEATURE_MIME_HANDLING", 1},
      {"FEATURE_STATUS_BAR_THROTTLING", 1},
      {"FEATURE_VALIDATE_NAVIGATE_URL", 1},
      {"FEATURE_XDOMAINREQUEST", 1},
      {"FEATURE_XMLHTTP", 1},
      {"FEATURE_ZONE_ELEVATION", 1},
  };
  const char* compatibility[] = {"IntranetCompatibilityMode", "MSCompatibilityMode", "AllSitesCompatibilityMode"};
  // Whatever an earlier run left is gone, so what is read below was written
  // by this one (every run of the program writes the same values).
  for (const auto& feature : features) {
    RegDeleteKeyValueA(HKEY_CURRENT_USER, (featureControl + feature.name).c_str(), executable.c_str());
  }
  for (const char* name : {"Disable Script Debugger", "DisableScriptDebuggerIE", "SuppressScriptDebuggerDialog"}) {
    RegDeleteKeyValueA(HKEY_CURRENT_USER, browserMain.c_str(), name);
  }
  for (const char* name : compatibility) RegDeleteKeyValueA(HKEY_CURRENT_USER, emulation.c_str(), name);
  RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("SOFTWARE\\Corvan\\") + instance).c_str());

  const std::string log = folder / "run.log";
  Program run;
  ASSERT_TRUE(run.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[KEYS] page ran", kStartTimeoutMs)) << program_run::ReadBytes(log);

  for (const auto& feature : features) {
    EXPECT_TRUE(IsNumber(ReadUserValue(featureControl + feature.name, executable.c_str()), feature.value))
        << feature.name;
  }
  // The script debugger is off for the browser and for each option key.
  auto expectNoScriptDebugger = [](const std::string& key) {
    EXPECT_TRUE(IsText(ReadUserValue(key, "Disable Script Debugger"), "yes")) << key;
    EXPECT_TRUE(IsText(ReadUserValue(key, "DisableScriptDebuggerIE"), "yes")) << key;
    EXPECT_TRUE(IsNumber(ReadUserValue(key, "SuppressScriptDebuggerDialog"), 1)) << key;
  };
  expectNoScriptDebugger(browserMain);
  for (const char* name : compatibility) EXPECT_TRUE(IsNumber(ReadUserValue(emulation, name), 0)) << name;
  const char* texts[][2] = {
      {"Display Inline Images", "yes"},       {"Enable AutoImageResize", "yes"},
      {"Error Dlg Details Pane Open", "yes"}, {"Error Dlg Displayed On Every Error", "no"},
      {"Friendly http errors", "yes"},        {"Save_Session_History_On_Exit", "no"},
      {"Delete_Temp_Files_On_Exit", "yes"},   {"Use FormSuggest", "no"},
      {"UseClearType", "no"},                 {"UseThemes", "yes"},
      {"Use_Async_DNS", "yes"},               {"Enable_Disk_Cache", "no"},
      {"Use_DlgBox_Colors", "no"},
  };
  for (const std::string kind : {"VYN", "WebBrowser"}) {
    const std::string key = options + kind + "\\Main";
    EXPECT_TRUE(IsNumber(ReadUserValue(key, "SmoothScroll"), 1)) << key;
    EXPECT_TRUE(IsNumber(ReadUserValue(key, "XMLHTTP"), 1)) << key;
    EXPECT_TRUE(IsNumber(ReadUserValue(key, "UseSWRender"), 0)) << key;
    expectNoScriptDebugger(key);
    for (const auto& text : texts) EXPECT_TRUE(IsText(ReadUserValue(key, text[0]), text[1])) << key << " " << text[0];
    const std::string settings = options + kind + "\\Settings";
    const char* colours[][2] = {
        {"Anchor Color", "0,0,255"},
        {"Anchor Color Hover", "255,0,0"},
        {"Anchor Color Visited", "128,128,128"},
        {"Background Color", "255,255,255"},
        {"Text Color", kind == "VYN" ? "255,255,255" : "0,0,0"},
        {"Use Anchor Hover Color", "no"},
    };
    for (const auto& colour : colours) {
      EXPECT_TRUE(IsText(ReadUserValue(settings, colour[0]), colour[1])) << settings << " " << colour[0];
    }
  }
  CloseAndExpectZero(&run);
  RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("SOFTWARE\\Corvan\\") + instance).c_str());
}

}  // namespace
