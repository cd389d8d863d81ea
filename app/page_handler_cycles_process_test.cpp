// The started program (VYNCC.exe) runs a page that rebuilds a list of 2,000 rows round after round from a
// timer, each row given a click handler that closes over the row (`el.onclick` set in a function of the
// row), the commonest form there is: the rows it drops go, so the program's memory stays where it was
// after the first rounds, and the last list's rows still answer their clicks.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/program_run_test_util.h"
#include "host/handler_cycles_test_page.h"

namespace {

using program_run::Program;
using program_run::ScratchFolder;

// The rounds before the first measure (the page's heap and the engine's grown to what a round takes) and
// the rounds after it. Each round dropped without being freed kept about 2.5 MB.
constexpr int kWarmRounds = 20;
constexpr int kRounds = 120;
// What the rounds after the first measure may add: a fraction of what they would keep if their rows
// stayed, well above what the heap's pieces move by.
constexpr double kAllowedGrowthMb = 60;

TEST(ProgramPageHandlerCycles, RowsWhoseHandlersCloseOverThemAreFreedRoundAfterRound) {
  ScratchFolder folder("handler_cycles");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: HandlerCycles\r\n\tid: 12\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Handler cycles</title><style>#list { display: none; }</style></head><body>\r\n"
      "<div id=\"list\"></div>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external, list = document.getElementById('list'), round = 0;\r\n" +
          std::string(kHandlerFormsScript) +
          "function reached() {\r\n"
          "  var rows = list.childNodes, count = 0;\r\n"
          "  for (var i = 0; i < rows.length; i++) { rows[i].click(); if (rows[i].className == 'x') count++; }\r\n"
          "  return count;\r\n"
          "}\r\n"
          "function step() {\r\n"
          "  round++;\r\n"
          "  rebuild('closure', 2000);\r\n"
          "  if (round == " +
          std::to_string(kWarmRounds) +
          ") x.VYNLog('[WARM] ' + round);\r\n"
          "  if (round < " +
          std::to_string(kRounds) +
          ") { setTimeout(step, 0); return; }\r\n"
          "  x.VYNLog('[DONE] ' + round + ' rows ' + list.childNodes.length + ' reached ' + reached());\r\n"
          "}\r\n"
          "x.VYNShowWindow(true);\r\n"
          "setTimeout(step, 50);\r\n"
          "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  HWND window = nullptr, view = nullptr;
  ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, folder.Path(), "[WARM]", &window, &view));
  const double warm = program_run::CommittedMemoryOf(program.Handle()).privateMB;
  ASSERT_TRUE(program_run::WaitForText(log, "[DONE]", 300000)) << program_run::ReadBytes(log);
  const double done = program_run::CommittedMemoryOf(program.Handle()).privateMB;
  EXPECT_NE(program_run::ReadBytes(log).find("[DONE] " + std::to_string(kRounds) + " rows 2000 reached 2000"),
            std::string::npos)
      << program_run::ReadBytes(log);
  printf("handler cycles: committed private %.1f MB after %d rounds, %.1f MB after %d\n", warm, kWarmRounds, done,
         kRounds);
  EXPECT_LT(done - warm, kAllowedGrowthMb) << "the dropped rows' memory was kept: " << warm << " MB after round "
                                           << kWarmRounds << ", " << done << " MB after round " << kRounds;
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

}  // namespace
