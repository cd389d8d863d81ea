// The started program (VYNCC.exe): a page that sets location.href goes to
// the other page of its folder, which reads its own address's parts and
// shows a field in the font and colours its style gives; a refresh keeps
// the travel log as it is; a font shorthand's family of several words is
// the family the text is measured in; a container's location written by its
// page navigates it; two page threads measure marked-up text in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/program_run_test_util.h"

namespace {

using program_run::Program;
using program_run::ScratchFolder;

using program_run::kStartTimeoutMs;

TEST(PageLocationProcess, LocationHrefGoesToTheOtherPageAndItsFieldShowsItsStyle) {
  ScratchFolder folder("location");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Location\r\n\tid: 12\r\n");
  program_run::WriteBytes(folder / "main.htm",
                          "<html><head><title>Location</title></head><body>\r\n"
                          "<script type=\"text/javascript\">\r\n"
                          "window.external.VYNShowWindow(true);\r\n"
                          "window.external.VYNLog('[LOCATION] first ' + location.protocol);\r\n"
                          "setTimeout(function () { location.href = 'second.htm#field'; }, 0);\r\n"
                          "</script></body></html>\r\n");
  // A green field with red text filling the top of the window.
  program_run::WriteBytes(folder / "second.htm",
                          "<html><head><title>Location</title><style>\r\n"
                          "body { margin: 0; }\r\n"
                          "#field { width: 2000px; height: 2000px; font: bold 40px Arial; color: #ff0000;"
                          " background: #00ff00; }\r\n"
                          "</style></head><body><input id=\"field\" value=\"W\">\r\n"
                          "<script type=\"text/javascript\">\r\n"
                          "var path = location.pathname;\r\n"
                          "window.external.VYNLog('[LOCATION] second ' + path.substring(path.length - 10) +"
                          " ' ' + location.hash);\r\n"
                          "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + program_run::Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[LOCATION] second", kStartTimeoutMs)) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  EXPECT_NE(text.find("[LOCATION] first vyn:"), std::string::npos) << text;
  EXPECT_NE(text.find("[LOCATION] second second.htm #field"), std::string::npos) << text;
  HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs, true);
  ASSERT_NE(window, nullptr);
  // The screen shows the field's green background.
  EXPECT_TRUE(program_run::WaitForCentreColour(window, RGB(0, 255, 0), 5000));
  program_run::CloseAndExpectZero(&program);
}

// The lines the program's log holds after the mark, in order (each up to
// its line's end).
std::vector<std::string> LinesAfter(const std::string& log, const std::string& mark) {
  std::vector<std::string> lines;
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    const size_t start = at + mark.size();
    const size_t end = log.find_first_of("\r\n", start);
    lines.push_back(log.substr(start, end == std::string::npos ? std::string::npos : end - start));
  }
  return lines;
}

// The start of a page's script: x is window.external, folder the page's
// folder, and say(t) writes t to the log after the mark.
std::string ScriptHead(const ScratchFolder& folder, const std::string& mark) {
  return "<script type=\"text/javascript\">\r\n"
         "var x = window.external, folder = " + program_run::Literal(folder.Path()) + ";\r\n"
         "function say(t) { x.VYNLog('" + mark + "' + t); }\r\n";
}

// Writes a page of the folder: its title, then its script (the common
// start and its own lines).
void WritePage(const ScratchFolder& folder, const std::string& name, const std::string& title,
               const std::string& script) {
  program_run::WriteBytes(folder / name, "<html><head><title>" + title + "</title></head><body>\r\n" + script +
                                             "</script></body></html>\r\n");
}

// Runs the folder's main.htm in the program until the page ends it with
// exit code 0; the log's lines after the mark.
std::vector<std::string> RunToTheEnd(const ScratchFolder& folder, const std::string& mark) {
  const std::string log = folder / "run.log";
  Program program;
  EXPECT_TRUE(program.Start("log(" + log + ") " + program_run::Quoted(folder / "main.htm")));
  DWORD code = 0xFFFFFFFF;
  EXPECT_TRUE(program.WaitForExit(kStartTimeoutMs, &code)) << program_run::ReadBytes(log);
  EXPECT_EQ(0u, code) << program_run::ReadBytes(log);
  return LinesAfter(program_run::ReadBytes(log), mark);
}

// The page's refresh loads it again in its place: the travel log keeps its
// two entries (the page before behind it, none ahead). The page keeps its
// progress in a file of its folder.
TEST(PageLocationProcess, ARefreshReloadsThePageWithoutANewTravelLogEntry) {
  ScratchFolder folder("refresh");
  const std::string common =
      ScriptHead(folder, "[REFRESH] ") +
      "function count(flags) { return new VBArray(x.VYNWBGetCountFromHistoryList(flags)).toArray()[1]; }\r\n"
      "function has(name) { return x.VYNIsFSFile(folder + '\\\\' + name) == 0; }\r\n"
      "function mark(name) { x.VYNWriteTextFile(folder + '\\\\' + name, name, 0x80000002); }\r\n"
      "function counts() { return [count(0x31), count(0x10), count(0x20)].join(' '); }\r\n";
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Refresh\r\n\tid: 13\r\n");
  WritePage(folder, "main.htm", "Refresh",
            common +
                "say('main ' + counts());\r\n"
                "setTimeout(function () {\r\n"
                "  location.href = 'second.htm';\r\n"
                "}, 0);\r\n");
  WritePage(folder, "second.htm", "Second",
            common +
                "say('second ' + counts());\r\n"
                "setTimeout(function () {\r\n"
                "  if (!has('refreshed')) { mark('refreshed'); say('refresh ' + x.VYNWBRefresh(0)); }\r\n"
                "  else { say('done'); x.VYNCCExit(0); }\r\n"
                "}, 0);\r\n");
  // Counted: all entries, those behind the current one, those ahead.
  EXPECT_EQ((std::vector<std::string>{"main 1 0 0", "second 2 1 0", "refresh 0", "second 2 1 0", "done"}),
            RunToTheEnd(folder, "[REFRESH] "));
}

// A window whose page may navigate again: a stop right after a navigation
// drops it before it starts, while one posted to the window's thread
// (WB_ASYNC) reaches the browser after the page's script and still comes.
TEST(PageLocationProcess, AStopDropsAQueuedNavigationAndAPostedOneStillComes) {
  ScratchFolder folder("navigate");
  const std::string common =
      ScriptHead(folder, "[NAVIGATE] ") +
      "function page(name) { return 'vyn:' + folder + '\\\\' + name; }\r\n";
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Navigate\r\n\tid: 15\r\n");
  // The loader may not navigate again: it opens a window that may
  // (WB_VISIBLE | WB_ALLOWSRENAVIGATION).
  WritePage(folder, "main.htm", "Navigate",
            common +
                "x.VYNNewWindow(null, folder + '\\\\first.htm', 'Navigate', 40, 40, 320, 240, 0, null,"
                " 'navigate', '', 0x6, '');\r\n");
  WritePage(folder, "first.htm", "First",
            common +
                "say('first');\r\n"
                "setTimeout(function () {\r\n"
                "  say('stop ' + x.VYNWBNavigateToURL(page('second.htm'), 0) + ' ' + x.VYNWBNavigateStop());\r\n"
                // A timer comes after the messages posted before it.
                "  setTimeout(function () {\r\n"
                "    say('still first');\r\n"
                "    say('posted ' + x.VYNWBNavigateToURL(page('third.htm'), 0x4000) + ' ' + x.VYNWBNavigateStop());\r\n"
                "  }, 0);\r\n"
                "}, 0);\r\n");
  WritePage(folder, "second.htm", "Second", common + "say('second');\r\n");
  WritePage(folder, "third.htm", "Third", common + "say('third');\r\nx.VYNCCExit(0);\r\n");
  EXPECT_EQ((std::vector<std::string>{"first", "stop 0 0", "still first", "posted 0 0", "third"}),
            RunToTheEnd(folder, "[NAVIGATE] "));
}

// A window's page writes its container object's LocationURL (blanks around the address): the container
// goes to that page, whose container object is named as its page window once the page names it.
TEST(PageLocationProcess, WritingAContainersLocationURLNavigatesIt) {
  ScratchFolder folder("location-url");
  const std::string common =
      ScriptHead(folder, "[LOCATIONURL] ") +
      "function list(v) { return new VBArray(v).toArray(); }\r\n"
      "function page(name) { return 'vyn:' + folder + '\\\\' + name; }\r\n";
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: LocationURL\r\n\tid: 16\r\n");
  WritePage(folder, "main.htm", "LocationURL",
            common +
                "x.VYNNewWindow(null, folder + '\\\\first.htm', 'LocationURL', 40, 40, 320, 240, 0, null,"
                " 'navigate', '', 0x6, '');\r\n");
  WritePage(folder, "first.htm", "First",
            common +
                "var c = list(x.VYNGetContainer())[1];\r\n"
                "say('first ' + c.Name);\r\n"
                "setTimeout(function () {\r\n"
                "  try { c.LocationURL = ' ' + page('second.htm') + ' '; say('written'); }\r\n"
                "  catch (e) { say('refused ' + e.number); x.VYNCCExit(0); }\r\n"
                "}, 0);\r\n");
  WritePage(folder, "second.htm", "Second",
            common +
                "var c = list(x.VYNGetContainer())[1];\r\n"
                "window.name = 'principal';\r\n"
                "say('second ' + c.Name);\r\n"
                "x.VYNCCExit(0);\r\n");
  EXPECT_EQ((std::vector<std::string>{"first navigate", "written", "second principal"}),
            RunToTheEnd(folder, "[LOCATIONURL] "));
}

// Two page threads measure marked-up text at once: the thread page's measurement is under way (its
// measuring function is running) when the main page asks for its own, which waits for the first to end
// and then gets its answer.
TEST(PageLocationProcess, TwoPageThreadsMeasureMarkedUpTextInTurn) {
  ScratchFolder folder("measure");
  const std::string common =
      ScriptHead(folder, "[MEASURE] ") +
      "function list(v) { return new VBArray(v).toArray(); }\r\n"
      "var g = new VYNCCGlobal();\r\n"
      "function VYNCC59877CC3064B4bf9BCFB725899B35512_VYNCalculateTextRect(markup, face, n) {\r\n"
      "  var s = document.getElementById('m');\r\n"
      "  s.innerHTML = markup;\r\n"
      "  return s.offsetWidth + ',' + s.offsetHeight;\r\n"
      "}\r\n"
      "function answer(r) { return r[0] + ' ' + (r[1] > 0) + ' ' + (r[2] > 0); }\r\n";
  auto write = [&](const std::string& name, const std::string& script) {
    program_run::WriteBytes(folder / name, "<html><head><title>Measure</title></head><body>"
                                           "<span id=\"m\" style=\"font: 20px Arial\"></span>\r\n" +
                                               common + script + "</script></body></html>\r\n");
  };
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Measure\r\n\tid: 17\r\n");
  // The thread page holds its measurement open until the main page has started its own (and a while
  // longer, so that the main page is waiting for it by then).
  write("thread.htm",
        "var measuring = VYNCC59877CC3064B4bf9BCFB725899B35512_VYNCalculateTextRect;\r\n"
        "VYNCC59877CC3064B4bf9BCFB725899B35512_VYNCalculateTextRect = function (markup, face, n) {\r\n"
        "  g.inside = 1;\r\n"
        "  while (g.started != 1) x.VYNSleep(20);\r\n"
        "  x.VYNSleep(500);\r\n"
        "  return measuring(markup, face, n);\r\n"
        "};\r\n"
        "setTimeout(function () {\r\n"
        "  say('thread ' + answer(list(x.VYNCalculateHTMLTextExtents('<b>thread</b>', '', 0))));\r\n"
        "  g.threadDone = 1;\r\n"
        "}, 0);\r\n");
  write("main.htm",
        "g.inside = 0; g.started = 0; g.threadDone = 0;\r\n"
        "var t = new VYNThread(folder + '\\\\thread.htm', 'input', 0);\r\n"
        "say('started ' + t.Start().Success);\r\n"
        "function untilThreadDone() {\r\n"
        "  if (g.threadDone == 1) { x.VYNCCExit(0); return; }\r\n"
        "  setTimeout(untilThreadDone, 20);\r\n"
        "}\r\n"
        "function untilInside() {\r\n"
        "  if (g.inside != 1) { setTimeout(untilInside, 20); return; }\r\n"
        "  g.started = 1;\r\n"
        "  say('main ' + answer(list(x.VYNCalculateHTMLTextExtents('<b>main</b>', '', 0))));\r\n"
        "  untilThreadDone();\r\n"
        "}\r\n"
        "untilInside();\r\n");
  std::vector<std::string> lines = RunToTheEnd(folder, "[MEASURE] ");
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ((std::vector<std::string>{"main 0 true true", "started true", "thread 0 true true"}), lines);
}

// A font shorthand whose quoted family has blanks gives the text that
// family: in a monospaced face ten narrow letters are as wide as ten wide
// ones, in a proportional face they are not.
TEST(PageLocationProcess, AFontShorthandWithAQuotedFamilyOfSeveralWordsDrawsInThatFamily) {
  ScratchFolder folder("fonts");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Fonts\r\n\tid: 14\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Fonts</title><style>\r\n"
      ".mono { font: 20px 'DejaVu Sans Mono', serif; }\r\n"
      "</style></head><body>\r\n"
      "<span id=\"mi\" class=\"mono\">iiiiiiiiii</span><br><span id=\"mm\" class=\"mono\">MMMMMMMMMM</span><br>\r\n"
      "<span id=\"pi\" style=\"font: 20px 'DejaVu Sans'\">iiiiiiiiii</span><br>"
      "<span id=\"pm\" style=\"font: 20px 'DejaVu Sans'\">MMMMMMMMMM</span>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "window.onload = function () {\r\n"
      "  var w = [], ids = ['mi', 'mm', 'pi', 'pm'];\r\n"
      "  for (var i = 0; i < ids.length; ++i) w.push(document.getElementById(ids[i]).offsetWidth);\r\n"
      "  window.external.VYNLog('[FONTS] ' + w.join(' ') + ' |');\r\n"
      "  window.external.VYNCCExit(0);\r\n"
      "};\r\n"
      "</script></body></html>\r\n");
  const std::vector<std::string> lines = RunToTheEnd(folder, "[FONTS] ");
  ASSERT_EQ(1u, lines.size());
  int monoNarrow = 0, monoWide = 0, narrow = 0, wide = 0;
  ASSERT_EQ(4, sscanf(lines[0].c_str(), "%d %d %d %d |", &monoNarrow, &monoWide, &narrow, &wide)) << lines[0];
  EXPECT_GT(monoNarrow, 50) << lines[0];
  EXPECT_EQ(monoNarrow, monoWide) << lines[0];
  EXPECT_LT(narrow * 2, wide) << lines[0];
}

}  // namespace
