// The started program (VYNCC.exe) lays a page out again after its script
// changes it: inline elements answer the boxes of their line parts, a
// changed cell answers its new box, and the screen shows the change.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/program_run_test_util.h"

namespace {

using program_run::Program;
using program_run::ScratchFolder;

constexpr DWORD kStartTimeoutMs = 20000;

using program_run::Quoted;

TEST(PageHostProcess, AScriptChangeIsLaidOutAndShownAndInlineElementsHaveBoxes) {
  ScratchFolder folder("relayout");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Relayout\r\n\tid: 12\r\n");
  std::string rows;
  for (int i = 0; i < 50; ++i) {
    rows += "<tr><td id=\"c" + std::to_string(i) + "\">" + std::to_string(i) + "</td><td>linha</td></tr>";
  }
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Relayout</title><style>body { margin: 0; font-family: Arial; font-size: 16px; }\r\n"
      ".red { background: #ff0000; }</style></head><body>\r\n"
      "<div style=\"width: 200px\">abc <span id=\"s\">um texto que passa para a linha de baixo e mais uma</span>"
      "</div>\r\n<table>" + rows + "</table>\r\n"
      "<div id=\"big\" style=\"height: 3000px\">fim</div>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "window.external.VYNShowWindow(true);\r\n"
      "setTimeout(function () {\r\n"
      "  var s = document.getElementById('s'), r = s.getBoundingClientRect();\r\n"
      "  window.external.VYNLog('[INLINE] ' + [s.offsetLeft, s.offsetTop, s.offsetWidth, s.offsetHeight,\r\n"
      "      r.left, r.top, r.width, r.height].join(' ') + ' .');\r\n"
      "  var c = document.getElementById('c5'), before = c.offsetWidth;\r\n"
      "  c.innerText = 'uma c\\u00e9lula bem mais larga';\r\n"
      "  window.external.VYNLog('[CELL] ' + before + ' ' + c.offsetWidth + ' .');\r\n"
      "  document.body.scrollTop = document.getElementById('big').offsetTop;\r\n"
      "  document.getElementById('big').className = 'red';\r\n"
      "}, 100);\r\n"
      "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[CELL]", kStartTimeoutMs)) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  int left = -1, top = -1, width = -1, height = -1, boundsLeft = -1, boundsTop = -1, boundsWidth = -1,
      boundsHeight = -1;
  const size_t inlineAt = text.find("[INLINE] ");
  ASSERT_NE(inlineAt, std::string::npos) << text;
  ASSERT_EQ(8, sscanf(text.c_str() + inlineAt, "[INLINE] %d %d %d %d %d %d %d %d", &left, &top, &width, &height,
                      &boundsLeft, &boundsTop, &boundsWidth, &boundsHeight))
      << text;
  // The span starts after "abc" and runs over more than one line of the
  // 200-pixel block.
  EXPECT_GT(left, 10) << text;
  EXPECT_EQ(top, 0) << text;
  EXPECT_GT(width, 100) << text;
  EXPECT_LE(width, 200) << text;
  EXPECT_GT(height, 25) << text;
  EXPECT_EQ(boundsLeft, 0) << text;
  EXPECT_EQ(boundsTop, 0) << text;
  EXPECT_EQ(boundsWidth, width) << text;
  EXPECT_EQ(boundsHeight, height) << text;
  int before = -1, after = -1;
  const size_t cellAt = text.find("[CELL] ");
  ASSERT_EQ(2, sscanf(text.c_str() + cellAt, "[CELL] %d %d", &before, &after)) << text;
  EXPECT_GT(after, before + 50) << text;
  HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs, true);
  ASSERT_NE(window, nullptr);
  // The block made red by the script fills the view it was scrolled into.
  RECT area = {};
  GetClientRect(window, &area);
  POINT centre = {(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  ClientToScreen(window, &centre);
  bool red = false;
  for (DWORD start = GetTickCount(); !red && GetTickCount() - start < 5000; Sleep(50)) {
    SetForegroundWindow(window);
    HDC screen = GetDC(nullptr);
    red = GetPixel(screen, centre.x, centre.y) == RGB(255, 0, 0);
    ReleaseDC(nullptr, screen);
  }
  EXPECT_TRUE(red);
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

}  // namespace
