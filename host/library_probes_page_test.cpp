// Script libraries as page authors use them, measured against chromium
// headless: each probe page of host/testdata/libraries/probes (jQuery
// 1.12.4 and 3.7.1, knockout 3.5.1, Backbone 1.4.1 with underscore and
// jQuery) runs in the page engine and in chromium, and every probe's value
// must agree, except the probes listed as known to differ on the script
// engine in use; on the standard engine (QuickJS) each page also runs
// whatever the environment chose. The figures of each page are printed.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/behavior_page_test_support.h"
#include "host/library_probes_test_support.h"
#include "host/page_host_test_support.h"
#include "script/text_encoding.h"

namespace {

// How long a page's probes may take to run (animations and requests
// included) on a loaded machine: a bound for a hang.
constexpr DWORD kProbeLimitMs = 60000;

// The probes of a page run by the page engine in a view of 800x600.
library_probes::Probes EngineProbes(const std::string& page) {
  HWND view = nullptr;
  HWND window = OpenShownPage("vyn:" + library_probes::PagePath(page), 800, 600, false, &view);
  if (!window) return {};
  for (DWORD start = GetTickCount(); GetTickCount() - start < kProbeLimitMs;) {
    if (EvaluateText(window, "return String(window.probesDone === true)") == L"true") break;
    PumpUntil([] { return false; }, 50);
  }
  const std::wstring text = EvaluateText(window, "return String(window.probeResults || '')");
  ClosePage(window);
  return library_probes::ParseProbes(WideToUtf8(text));
}

class LibraryProbesPageTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { PageHostTestSetUp(); }
  void TearDown() override { OleUninitialize(); }
};

// Runs the page on the script engine the environment names and compares its
// probes with chromium's.
void ExpectProbesAgree(const std::string& page) {
  const std::map<std::string, library_probes::Probes>& reference = library_probes::ChromiumProbes();
  ASSERT_FALSE(reference.empty()) << "chromium headless gave no probes (is Debian's chromium installed?)";
  auto found = reference.find(page);
  ASSERT_NE(found, reference.end());
  ASSERT_FALSE(found->second.empty()) << "the page's probes did not run in chromium";
  const library_probes::Comparison comparison =
      library_probes::Compare(library_probes::ScriptEngine(), page, EngineProbes(page), found->second);
  EXPECT_TRUE(comparison.unexpected.empty()) << "probes that differ from chromium's:\n" << comparison.unexpected;
}

TEST_P(LibraryProbesPageTest, EveryProbeAgreesWithChromium) { ExpectProbesAgree(GetParam()); }

// The same on the standard engine whatever the environment chose, so that
// every run of the tests holds the libraries to it.
TEST_P(LibraryProbesPageTest, EveryProbeAgreesWithChromiumOnTheStandardEngine) {
  if (library_probes::ScriptEngine() == "quickjs") GTEST_SKIP() << "the environment chose it: the test above ran on it";
  library_probes::StandardEngineChosen engine;
  ExpectProbesAgree(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Pages, LibraryProbesPageTest, testing::ValuesIn(library_probes::PageNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param) name += isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
