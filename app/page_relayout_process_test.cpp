// The started program (VYNCC.exe) lays a page out again after its script
// changes it: inline elements answer the boxes of their line parts, a
// changed cell answers its new box, and the screen shows the change; after
// the window changes size its form controls and scroll bar follow the new
// layout.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "app/program_run_test_util.h"
#include "runtime/window_search.h"

namespace {

using program_run::Program;
using program_run::ScratchFolder;
using program_run::kStartTimeoutMs;

using program_run::Quoted;

// A box the page logged ("[TAG] left top width height"), and the height of
// the page it ends.
bool LoggedBox(const std::string& log, const std::string& tag, RECT* box, int* pageHeight) {
  const size_t at = log.find("[" + tag + "] ");
  int left = 0, top = 0, width = 0, height = 0;
  if (at == std::string::npos ||
      sscanf(log.c_str() + at + tag.size() + 3, "%d %d %d %d", &left, &top, &width, &height) != 4) {
    return false;
  }
  *box = {left, top, left + width, top + height};
  *pageHeight = top + height;  // the field ends the page
  return true;
}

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
    ScopedWindowDC screen(nullptr);
    red = GetPixel(screen.get(), centre.x, centre.y) == RGB(255, 0, 0);
  }
  EXPECT_TRUE(red);
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

// A click on the page's text makes its script resize the window: the
// narrower view wraps the paragraph above a field onto more lines, the
// field's edit control moves to the field's new box, and the page, now
// taller than its view, gets a vertical scroll bar.
TEST(PageHostProcess, AFieldsControlAndTheScrollBarFollowTheLayoutWhenTheWindowChangesSize) {
  ScratchFolder folder("resize");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Resize\r\n\tid: 13\r\n");
  std::string words;
  for (int i = 0; i < 40; ++i) words += "palavra ";
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Resize</title><style>body { margin: 0; font-family: Arial; font-size: 16px; }\r\n"
      "p { margin: 0; }</style></head><body>\r\n<p id=\"words\">" + words + "</p>\r\n"
      "<input id=\"field\" style=\"margin-left: 12px; width: 120px; height: 24px\">\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external;\r\n"
      "var me = new VBArray(x.VYNGetWindow()).toArray()[1];\r\n"
      "function box(tag) {\r\n"
      "  var f = document.getElementById('field');\r\n"
      "  x.VYNLog('[' + tag + '] ' + [f.offsetLeft, f.offsetTop, f.offsetWidth, f.offsetHeight].join(' '));\r\n"
      "}\r\n"
      "var resized = false;\r\n"
      "document.getElementById('words').onclick = function () {\r\n"
      "  if (!resized) { resized = true; x.VYNSetWindowSize(me, 260, 240); }\r\n"
      "};\r\n"
      "window.onresize = function () { if (resized) setTimeout(function () { box('NARROW'); }, 0); };\r\n"
      "x.VYNSetWindowPos(me, 40, 40, 700, 420);\r\n"
      "x.VYNShowWindow(true);\r\n"
      "setTimeout(function () { box('WIDE'); }, 100);\r\n"
      "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  HWND window = nullptr, view = nullptr;
  ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, folder.Path(), "[WIDE]", &window, &view));
  // Where the field's control is, in the view.
  auto controlBox = [&](RECT* box) {
    HWND edit = FindDescendantWindowByClass(view, "Edit");
    if (!edit || !GetWindowRect(edit, box)) return false;
    MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(box), 2);
    return true;
  };
  // The control sits on the field's box: wait for it (the paint that
  // places it follows the layout).
  auto waitForControlOn = [&](const RECT& wanted, RECT* shown) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
      if (controlBox(shown) && EqualRect(shown, &wanted)) return true;
    }
    return false;
  };
  auto describe = [](const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  };
  RECT wide = {}, shown = {};
  int wideHeight = 0;
  ASSERT_TRUE(LoggedBox(program_run::ReadBytes(log), "WIDE", &wide, &wideHeight)) << program_run::ReadBytes(log);
  EXPECT_EQ(12, wide.left);
  EXPECT_GE(wide.right - wide.left, 120);
  EXPECT_TRUE(waitForControlOn(wide, &shown)) << describe(shown) << " is not " << describe(wide);
  RECT client = {};
  GetClientRect(view, &client);
  EXPECT_LT(wideHeight, client.bottom) << "the page fits its view";
  EXPECT_EQ(0, GetWindowLongA(view, GWL_STYLE) & WS_VSCROLL) << "a bar on a page that fits";

  // A click on the paragraph: its script makes the window narrower.
  RECT area = {};
  GetWindowRect(view, &area);
  ASSERT_TRUE(program_run::Xdo("mousemove " + std::to_string(area.left + 30) + " " +
                               std::to_string(area.top + 8) + " sleep 0.1 click 1"));
  ASSERT_TRUE(program_run::WaitForText(log, "[NARROW]", 10000)) << program_run::ReadBytes(log);
  RECT narrow = {};
  int narrowHeight = 0;
  ASSERT_TRUE(LoggedBox(program_run::ReadBytes(log), "NARROW", &narrow, &narrowHeight)) << program_run::ReadBytes(log);
  EXPECT_GT(narrow.top, wide.top + 40) << "the paragraph wraps onto more lines";
  EXPECT_EQ(12, narrow.left);
  EXPECT_TRUE(waitForControlOn(narrow, &shown)) << describe(shown) << " is not " << describe(narrow);
  GetClientRect(view, &client);
  EXPECT_GT(narrowHeight, client.bottom) << "the page is taller than its view";
  EXPECT_NE(0, GetWindowLongA(view, GWL_STYLE) & WS_VSCROLL) << "no bar on a page taller than its view";
  RECT outer = {};
  GetWindowRect(view, &outer);
  EXPECT_LT(client.right, outer.right - outer.left) << "the bar takes its width from the view";
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

// The user's wheel over a box whose content overflows it scrolls the box,
// whose field follows it; away from the box the page scrolls.
TEST(PageHostProcess, TheWheelOverABoxScrollsTheBoxAndItsFieldFollows) {
  ScratchFolder folder("wheel");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Wheel\r\n\tid: 78\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Wheel</title><style>body { margin: 0; }</style></head><body>\r\n"
      "<div id=\"box\" style=\"width: 200px; height: 120px; overflow: auto\">"
      "<div style=\"height: 60px\"></div><input id=\"field\" style=\"display: block; height: 20px\">"
      "<div style=\"height: 400px\"></div></div><div style=\"height: 2000px\"></div>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external;\r\n"
      "var me = new VBArray(x.VYNGetWindow()).toArray()[1];\r\n"
      "document.getElementById('box').onscroll = function () {\r\n"
      "  x.VYNLog('[BOX] ' + this.scrollTop + ' ' + document.body.scrollTop + ' .');\r\n"
      "};\r\n"
      "window.onscroll = function () { x.VYNLog('[PAGE] ' + document.body.scrollTop + ' .'); };\r\n"
      "x.VYNSetWindowPos(me, 40, 40, 500, 400);\r\n"
      "x.VYNShowWindow(true);\r\n"
      "setTimeout(function () { x.VYNLog('[READY]'); }, 100);\r\n"
      "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  HWND window = nullptr, view = nullptr;
  ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, folder.Path(), "[READY]", &window, &view));
  auto fieldTop = [&] {
    RECT box = {};
    HWND edit = FindDescendantWindowByClass(view, "Edit");
    if (!edit || !GetWindowRect(edit, &box)) return LONG_MIN;
    MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&box), 2);
    return box.top;
  };
  LONG before = LONG_MIN;
  for (DWORD start = GetTickCount(); before == LONG_MIN && GetTickCount() - start < 5000; Sleep(20)) before = fieldTop();
  ASSERT_NE(before, LONG_MIN) << "no control for the field";
  RECT area = {};
  GetWindowRect(view, &area);
  // One notch down over the box (xdotool's button 5).
  ASSERT_TRUE(program_run::Xdo("mousemove " + std::to_string(area.left + 100) + " " + std::to_string(area.top + 30) +
                               " sleep 0.1 click 5"));
  ASSERT_TRUE(program_run::WaitForText(log, "[BOX] ", 10000)) << program_run::ReadBytes(log);
  int boxTop = -1, pageTop = -1;
  const std::string text = program_run::ReadBytes(log);
  ASSERT_EQ(2, sscanf(text.c_str() + text.find("[BOX] "), "[BOX] %d %d", &boxTop, &pageTop)) << text;
  EXPECT_GT(boxTop, 0) << text;
  EXPECT_EQ(0, pageTop) << text;
  LONG after = LONG_MIN;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(20)) {
    after = fieldTop();
    if (after == before - boxTop) break;
  }
  EXPECT_EQ(before - boxTop, after) << "the field's control follows the box";
  // Away from the box the page scrolls.
  ASSERT_TRUE(program_run::Xdo("mousemove " + std::to_string(area.left + 350) + " " + std::to_string(area.top + 30) +
                               " sleep 0.1 click 5"));
  EXPECT_TRUE(program_run::WaitForText(log, "[PAGE] ", 10000)) << program_run::ReadBytes(log);
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

}  // namespace
