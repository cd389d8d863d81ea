// The page host in the started program, seen from loader pages: a plug-in
// library that calls back into the page's script, after which the page
// still reaches window.external; the documents of containers a page made
// are told to it as they complete.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/program_run_test_util.h"
#include "runtime/blowfish.h"
#include "runtime/blowfish_test_util.h"
#include "runtime/scoped_handle.h"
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
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[PLUGIN] md5 after the thread", kStartTimeoutMs))
      << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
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
              "}\r\n"
              "function open() { x.VYNCreateDetachedContainer(null, " + Literal(folder / "child.htm") +
                  ", null, '', '', 'filho', '', ''); }\r\n"
              "setTimeout(open, 0);\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[BOX] own", kStartTimeoutMs)) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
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

// A skin class file with one class: a vector layer of the colour, with the
// client insets (left, top, right, bottom) given.
std::string OneColourClass(const char* name, const char* colour, const char* insets) {
  return std::string("@define ") + name + " as public\r\n"
         "\tlayer1\r\n\t\ttype: vector\r\n\t\tclient\r\n\t\t\tarea: " + insets + "\r\n"
         "\t\tstate\r\n\t\t\tdefault\r\n\t\t\t\tcolor\r\n\t\t\t\t\tback: " + colour + "\r\n"
         "\t\t\t\t\tfore: FFFFFF\r\n"
         "\tstateset\r\n\t\tdefault\r\n\t\t\tlayer1\r\n";
}

// The box and its buttons take the skins of the "#messagebox" and
// "#messagebox.button" classes the application defines: the buttons show
// their class's colour, their labels with the macros expanded, their
// margins from the class's insets.
TEST(PageHostProcess, AMessageBoxAndItsButtonsTakeTheSkinsOfTheirClasses) {
  ScratchFolder folder("boxclasses");
  program_run::WriteBytes(folder / "main.hdc", OneColourClass("#messagebox", "30343C", "8,8,8,8") +
                                                   OneColourClass("#messagebox.button", "20A040", "40,0,40,0"));
  WriteLoader(folder, "Classes",
              "function list(v) { return new VBArray(v).toArray(); }\r\n"
              "function open() {\r\n"
              "  var h = list(x.VYNMessageBox(null, 'T', '', 'Mensagem', 0x2000, '', '', '', "
              "'Aceitar %applicationname%', '', '', '', '', 'v'));\r\n"
              "  x.VYNLog('[BOX] shown ' + h[0]);\r\n"
              "}\r\n"
              "setTimeout(open, 0);\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[BOX] shown 0", kStartTimeoutMs)) << program_run::ReadBytes(log);
  HWND box = program.WaitForWindow("VYNCC MessageBox Window", kStartTimeoutMs, true);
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

}  // namespace
