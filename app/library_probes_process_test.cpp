// The started program (VYNCC.exe) runs pages that use script libraries as page
// authors do: a probe page of host/testdata/libraries (jQuery 1.12.4's,
// AngularJS's, and the page of IE9's own members without a library),
// copied with its scripts into the program's folder as main.htm, logs each
// probe's value when its probes have run and ends the program. The values
// are compared with chromium headless's, as the page engine's are in
// host/library_probes_page_test.cpp, with the same list of known
// differences; each also runs on the standard engine (QuickJS), where every
// probe agrees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program_run_test_util.h"
#include "host/library_probes_test_support.h"

namespace {

using program_run::ScratchFolder;

constexpr DWORD kRunTimeoutMs = 120000;

// Logs each result line and ends the program when the probes have run, or
// after a bound when they never finish (the probes then have no value).
const char kReport[] =
    "<script type=\"text/javascript\">\r\n"
    "function reportProbes(text) {\r\n"
    "  var lines = text ? text.split('\\n') : [];\r\n"
    "  for (var i = 0; i < lines.length; i++) window.external.VYNLog('[PAGE] ' + lines[i]);\r\n"
    "  window.external.VYNCCExit(0);\r\n"
    "}\r\n"
    "window.probesFinished = reportProbes;\r\n"
    "setTimeout(function () { reportProbes(''); }, 60000);\r\n"
    "</script>\r\n";

// Runs the page in the program on the script engine the environment names
// and compares its probes with chromium's.
void ExpectProgramProbesAgree(const std::string& page) {
  const auto& reference = library_probes::ChromiumProbes();
  ASSERT_FALSE(reference.empty()) << "chromium headless gave no probes (is Debian's chromium installed?)";
  auto theirs = reference.find(page);
  ASSERT_NE(theirs, reference.end());
  ASSERT_FALSE(theirs->second.empty()) << "the page's probes did not run in chromium";

  ScratchFolder folder("probes");
  std::string html;
  ASSERT_TRUE(host_tools::ReadWholeFile(library_probes::PagePath(page), &html));
  std::vector<std::string> scripts;
  html = library_probes::FlatCopyOf(html, &scripts);
  const size_t head = html.find("<script");
  ASSERT_NE(head, std::string::npos);
  html.insert(head, kReport);
  ASSERT_TRUE(program_run::WriteBytes(folder / "main.htm", html));
  ASSERT_TRUE(program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Probes\r\n\tid: 17\r\n"));
  scripts.push_back(library_probes::PageFolder() + "/data.json");
  scripts.push_back(library_probes::PageFolder() + "/data.txt");
  for (const std::string& source : scripts) {
    std::string bytes;
    ASSERT_TRUE(host_tools::ReadWholeFile(source, &bytes)) << source;
    ASSERT_TRUE(program_run::WriteBytes(folder / source.substr(source.find_last_of('/') + 1), bytes));
  }

  const std::string log = program_run::RunPageToEnd(folder, kRunTimeoutMs);
  std::string lines;
  for (const std::string& line : program_run::PageLines(log)) lines += line + "\n";
  const library_probes::Comparison comparison = library_probes::Compare(
      library_probes::ScriptEngine(), page, library_probes::ParseProbes(lines), theirs->second);
  EXPECT_TRUE(comparison.unexpected.empty()) << "probes that differ from chromium's:\n" << comparison.unexpected;
}

// Runs the page on the script engine the environment names, and on the standard engine whatever the
// environment chose (so that every run of the tests holds it to chromium).
void ExpectProgramProbesAgreeOnBothEngines(const std::string& page) {
  ExpectProgramProbesAgree(page);
  if (library_probes::ScriptEngine() == "quickjs") return;  // the environment chose it: it ran above
  library_probes::StandardEngineChosen engine;
  ExpectProgramProbesAgree(page);
}

TEST(LibraryProbesProcess, AJQueryPageInTheProgramAgreesWithChromium) { ExpectProgramProbesAgree("jquery-1.12.4"); }

// The same with the program's pages on the standard engine whatever the
// environment chose, so that every run of the tests holds it to chromium.
TEST(LibraryProbesProcess, AJQueryPageInTheProgramAgreesWithChromiumOnTheStandardEngine) {
  if (library_probes::ScriptEngine() == "quickjs") GTEST_SKIP() << "the environment chose it: the test above ran on it";
  library_probes::StandardEngineChosen engine;
  ExpectProgramProbesAgree("jquery-1.12.4");
}

// AngularJS reads addresses through a link's parts and the page's cookies through document.cookie.
TEST(LibraryProbesProcess, AnAngularJSPageInTheProgramAgreesWithChromium) { ExpectProgramProbesAgreeOnBothEngines("angular"); }

// IE9's namespaced elements and attributes, a style's property methods, a link's address parts, the focus
// events and window.onerror after load, in the program's page window.
TEST(LibraryProbesProcess, ThePageOfIE9MembersInTheProgramAgreesWithChromium) {
  ExpectProgramProbesAgreeOnBothEngines("ie9-members");
}

}  // namespace
