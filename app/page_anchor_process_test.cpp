// The started program (VYNCC.exe) shows a page reached as "page#anchor"
// scrolled to its anchor: the page reads where it is scrolled to, and the
// screen shows the anchor's block where the top of the page was.
#include <gtest/gtest.h>

#include <string>

#include "app/program_run_test_util.h"

namespace {

using program_run::Program;
using program_run::ScratchFolder;

constexpr DWORD kStartTimeoutMs = 20000;

using program_run::Quoted;

TEST(PageAnchorProcess, APageReachedWithAnAnchorIsShownScrolledToIt) {
  ScratchFolder folder("anchor");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Anchor\r\n\tid: 11\r\n");
  // The loader page shows its window and goes on to the long page's anchor.
  program_run::WriteBytes(folder / "main.htm",
                          "<html><head><title>Anchor</title></head><body>\r\n"
                          "<script type=\"text/javascript\">\r\n"
                          "window.external.VYNShowWindow(true);\r\n"
                          "setTimeout(function () { location = 'long.htm#target'; }, 0);\r\n"
                          "</script></body></html>\r\n");
  // White for 2,000 pixels, then the anchor's red block.
  program_run::WriteBytes(folder / "long.htm",
                          "<html><head><title>Anchor</title></head><body style=\"margin: 0\">\r\n"
                          "<div style=\"height: 2000px; background: #ffffff\">top</div>\r\n"
                          "<div id=\"target\" style=\"height: 2000px; background: #ff0000\">target</div>\r\n"
                          "<script type=\"text/javascript\">\r\n"
                          "setTimeout(function () {\r\n"
                          "  window.external.VYNLog('[ANCHOR] scrolled to ' + document.body.scrollTop);\r\n"
                          "}, 100);\r\n"
                          "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[ANCHOR] scrolled to", kStartTimeoutMs)) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  EXPECT_NE(text.find("[ANCHOR] scrolled to 2000"), std::string::npos) << text;
  HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs, true);
  ASSERT_NE(window, nullptr);
  // The page's view, as the screen shows it: red where the page would be
  // white had it not been scrolled.
  EXPECT_TRUE(program_run::WaitForCentreColour(window, RGB(255, 0, 0), 5000));
  program_run::CloseAndExpectZero(&program);
}

}  // namespace
