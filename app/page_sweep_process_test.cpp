// The started program (VYNCC.exe) runs a page that rebuilds a list many times from a timer, as a dialer
// page rebuilds its contacts: the rows it removed are freed as it goes, and the page keeps working: a
// removed row it holds keeps its expando and handler and comes back when put back, the last list is
// whole, and the user's click on one of its rows reaches that row's handler. The same when the rows go
// with the part of the page that holds them (the part taken away whole, or the list's content replaced)
// and each part is built out of the page before it is put in.
#include <gtest/gtest.h>

#include <string>

#include "app/program_run_test_util.h"
#include "host/page_sweep_test_page.h"

namespace {

using program_run::Program;
using program_run::ScratchFolder;

// What both pages log of the pointer: the row under it as the list hears it move, pressed and let go
// (a click that went amiss then shows where the page saw the pointer), and how many rows of a list have
// lost their handler.
const char kPointerLog[] =
    "function under(e) { return (e || window.event).srcElement.innerText; }\r\n"
    "list.onmousemove = function (e) { x.VYNLog('[AT] ' + under(e) + ' |'); };\r\n"
    "list.onmousedown = function (e) { x.VYNLog('[DOWN] ' + under(e) + ' |'); };\r\n"
    "list.onmouseup = function (e) { x.VYNLog('[UP] ' + under(e) + ' |'); };\r\n"
    "function without(rows) {\r\n"
    "  var count = 0;\r\n"
    "  for (var i = 0; i < rows.length; i++) if (rows[i].onclick !== rowClick) count++;\r\n"
    "  return count;\r\n"
    "}\r\n";

// Puts the pointer on the view's point over the row (its text) and waits until the page has seen it there
// (the list's "[AT] row |" line after the move): the display reports the move to the program in its own
// time, and a press made before the program took that report can be taken where the pointer was before.
// (Moved beside the point first, within the row: a move to where the pointer is already reports nothing.)
::testing::AssertionResult PointAt(const std::string& log, const RECT& area, int x, int y, const std::string& row) {
  const size_t before = program_run::ReadBytes(log).size();
  const std::string place = std::to_string(area.left + x) + " " + std::to_string(area.top + y);
  const std::string beside = std::to_string(area.left + x) + " " + std::to_string(area.top + y + 3);
  if (!program_run::Xdo("mousemove " + beside + " mousemove " + place)) {
    return ::testing::AssertionFailure() << "xdotool did not run";
  }
  const std::string seen = "[AT] " + row + " |";
  std::string text;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
    text = program_run::ReadBytes(log);
    if (text.find(seen, before) != std::string::npos) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the page never saw the pointer over " << row << ":\n" << text;
}

// Starts the program on the folder's page and waits for the page's last round (its log's line `done`);
// then the user clicks the first row (the one the page kept and put back: round 2's row 5), then the
// second (the last round's first), and closes the program.
void StartAndClickTheKeptRow(const ScratchFolder& folder, const char* done) {
  const std::string log = folder / "run.log";
  Program program;
  HWND window = nullptr, view = nullptr;
  ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, folder.Path(), "[DONE]", &window, &view));
  EXPECT_NE(program_run::ReadBytes(log).find(done), std::string::npos) << program_run::ReadBytes(log);
  RECT area = {};
  GetWindowRect(view, &area);
  ASSERT_TRUE(PointAt(log, area, 30, 10, "round 2 row 5"));
  ASSERT_TRUE(program_run::Xdo("click 1"));
  ASSERT_TRUE(program_run::WaitForText(log, "[CLICK] round 2 row 5 kept", 10000)) << program_run::ReadBytes(log);
  ASSERT_TRUE(PointAt(log, area, 30, 30, "round 40 row 0"));
  ASSERT_TRUE(program_run::Xdo("click 1"));
  ASSERT_TRUE(program_run::WaitForText(log, "[CLICK] round 40 row 0 -", 10000)) << program_run::ReadBytes(log);
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

TEST(ProgramPageSweep, APageThatRebuildsAListManyTimesKeepsWorking) {
  ScratchFolder folder("sweep");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Sweep\r\n\tid: 12\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Sweep</title><style>body { margin: 0; font-family: Arial; font-size: 14px; }\r\n"
      ".row { height: 20px; }</style></head><body>\r\n"
      "<div id=\"list\"></div>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external, list = document.getElementById('list'), round = 0, kept = null, back = '';\r\n"
      "function rowClick() { x.VYNLog('[CLICK] ' + this.innerText + ' ' + (this.mark || '-')); }\r\n" +
          std::string(kRebuildListScript) + kPointerLog +
      "function step() {\r\n"
      "  round++;\r\n"
      "  rebuild();\r\n"
      "  if (round == 2) { kept = list.childNodes[5]; kept.mark = 'kept'; }\r\n"
      "  if (round == 30) {\r\n"
      "    list.insertBefore(kept, list.firstChild);\r\n"
      "    back = [list.firstChild === kept, kept.mark, kept.innerText].join(' ');\r\n"
      "    list.removeChild(kept);\r\n"
      "  }\r\n"
      "  if (round < 40) { setTimeout(step, 5); return; }\r\n"
      "  list.insertBefore(kept, list.firstChild);\r\n"
      "  x.VYNLog('[DONE] ' + round + ' ' + list.childNodes.length + ' ' + back + ' | ' +\r\n"
      "           list.childNodes[1].innerText + ' | ' + list.lastChild.innerText + ' | without ' +\r\n"
      "           without(list.childNodes));\r\n"
      "}\r\n"
      "x.VYNShowWindow(true);\r\n"
      "setTimeout(step, 50);\r\n"
      "</script></body></html>\r\n");
  StartAndClickTheKeptRow(folder, "[DONE] 40 401 true kept round 2 row 5 | round 40 row 0 | round 40 row 399 | without 0");
}

TEST(ProgramPageSweep, APageThatReplacesWholePartsManyTimesKeepsARowItHolds) {
  ScratchFolder folder("sweep_parts");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: SweepParts\r\n\tid: 12\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Sweep parts</title><style>body { margin: 0; font-family: Arial; font-size: 14px; }\r\n"
      ".row { height: 20px; }</style></head><body>\r\n"
      "<div id=\"list\"></div>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external, list = document.getElementById('list'), round = 0, kept = null, back = '';\r\n"
      "function rowClick() { x.VYNLog('[CLICK] ' + this.innerText + ' ' + (this.mark || '-')); }\r\n"
      "function part() {\r\n"
      "  var made = document.createElement('div');\r\n"
      "  for (var i = 0; i < 300; i++) {\r\n"
      "    var row = document.createElement('div');\r\n"
      "    row.className = 'row';\r\n"
      "    row.appendChild(document.createTextNode('round ' + round + ' row ' + i));\r\n"
      "    row.onclick = rowClick;\r\n"
      "    made.appendChild(row);\r\n"
      "  }\r\n"
      "  return made;\r\n"
      "}\r\n" +
          std::string(kPointerLog) +
      "function step() {\r\n"
      "  round++;\r\n"
      "  if (round % 3 == 0) list.innerHTML = '';\r\n"
      "  else if (list.firstChild) list.removeChild(list.firstChild);\r\n"
      "  list.appendChild(part());\r\n"
      "  if (round == 2) { kept = list.firstChild.childNodes[5]; kept.mark = 'kept'; }\r\n"
      "  if (round == 30) {\r\n"
      "    list.firstChild.insertBefore(kept, list.firstChild.firstChild);\r\n"
      "    back = [list.firstChild.firstChild === kept, kept.mark, kept.innerText].join(' ');\r\n"
      "    list.firstChild.removeChild(kept);\r\n"
      "  }\r\n"
      "  if (round < 40) { setTimeout(step, 5); return; }\r\n"
      "  list.firstChild.insertBefore(kept, list.firstChild.firstChild);\r\n"
      "  x.VYNLog('[DONE] ' + round + ' ' + list.childNodes.length + ' ' + list.firstChild.childNodes.length + ' ' +\r\n"
      "           back + ' | ' + list.firstChild.childNodes[1].innerText + ' | ' + list.firstChild.lastChild.innerText +\r\n"
      "           ' | without ' + without(list.firstChild.childNodes));\r\n"
      "}\r\n"
      "x.VYNShowWindow(true);\r\n"
      "setTimeout(step, 50);\r\n"
      "</script></body></html>\r\n");
  StartAndClickTheKeptRow(folder, "[DONE] 40 1 301 true kept round 2 row 5 | round 40 row 0 | round 40 row 299 | without 0");
}

}  // namespace
