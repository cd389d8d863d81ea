// The started program (VYNCC.exe) lays out a page written with Bootstrap 3's
// style sheet as the browsers do, and again when its window changes size:
// the grid's media queries follow the view's width, the page's body may
// sit inside an inline element (<font>), buttons take the size the style
// sheet gives them, and a prefixed element written self-closed is empty.
// On the same page an empty block's margins collapse through it, an inline
// element split around a block has its start edge at its first part and
// its end edge at its last, and a font-family list takes its first family
// the system has. A table's columns share its width by their texts' exact
// widths, a negative margin collapses with a positive one, an empty block
// that clears a float keeps the margins after it apart, and an empty list
// item keeps a line for its marker.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "app/program_run_test_util.h"
#include "testing/test_paths.h"

namespace {

using program_run::ScratchFolder;

constexpr DWORD kRunTimeoutMs = 30000;

// The figures the page logged as "[TAG] name=value ...".
std::map<std::string, int> Figures(const std::string& log, const std::string& tag) {
  std::map<std::string, int> figures;
  const size_t at = log.find("[" + tag + "] ");
  if (at == std::string::npos) return figures;
  const size_t end = log.find_first_of("\r\n", at);
  std::istringstream words(log.substr(at + tag.size() + 3, end == std::string::npos ? std::string::npos : end - at - tag.size() - 3));
  std::string word;
  while (words >> word) {
    const size_t equals = word.find('=');
    if (equals != std::string::npos) figures[word.substr(0, equals)] = atoi(word.c_str() + equals + 1);
  }
  return figures;
}

TEST(PageBootstrapProcess, ABootstrapPageFollowsTheViewsWidthAndItsButtonsTheirStyles) {
  ScratchFolder folder("bootstrap");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Bootstrap\r\n\tid: 17\r\n");
  const std::string css =
      program_run::ReadBytes(vyncc_testing::TestSourceDir() + "/host/testdata/reference/bootstrap/bootstrap.min.css");
  ASSERT_FALSE(css.empty());
  program_run::WriteBytes(folder / "bootstrap.min.css", css);
  program_run::WriteBytes(
      folder / "main.htm",
      "<!DOCTYPE html>\r\n<html><head><title>Bootstrap</title>\r\n"
      "<link rel=\"stylesheet\" href=\"bootstrap.min.css\">\r\n"
      "<style>body { font-family: 'DejaVu Sans'; }</style></head><body>\r\n"
      "<font color=\"#000\"><div class=\"container\" id=\"c\">\r\n"
      "<div class=\"row\"><div class=\"col-sm-6\" id=\"l\">a</div><div class=\"col-sm-6\" id=\"r\">b</div></div>\r\n"
      "<div class=\"btn-group\" id=\"g\"><button class=\"btn btn-default btn-xs\" id=\"xs\">x</button>"
      "<button class=\"btn btn-default btn-xs\">y</button><button class=\"btn btn-default btn-xs\">z</button></div>\r\n"
      "<ext:mark id=\"m\" /><p id=\"after\">after</p>\r\n"
      "<p id=\"pa\" style=\"margin: 10px 0\">a</p><div style=\"margin: 20px 0\"></div>"
      "<p id=\"pb\" style=\"margin: 10px 0\">b</p>\r\n"
      "<div><span id=\"sp\" style=\"border-left: 6px solid; border-right: 9px solid; padding: 0 4px\">"
      "<i id=\"sx\">x</i><div>block</div><b id=\"sz\">z</b></span></div>\r\n"
      "<div><span id=\"ff\" style=\"font-family: 'No Such Face', 'DejaVu Sans Mono'\">iiiiiiiiii</span></div>\r\n"
      "<div><span id=\"fm\" style=\"font-family: 'DejaVu Sans Mono'\">iiiiiiiiii</span></div>\r\n"
      "<div><span id=\"fs\" style=\"font-family: 'DejaVu Sans'\">iiiiiiiiii</span></div>\r\n"
      "<table class=\"table table-bordered\" style=\"width: 600px\"><tr><th id=\"ta\">A</th><th id=\"tb\">B</th></tr></table>\r\n"
      "<p id=\"na\" style=\"margin: 0 0 20px\">a</p><p id=\"nb\" style=\"margin: -5px 0 0\">b</p>\r\n"
      "<div><div style=\"float: left; width: 10px; height: 25px\"></div><p id=\"ca\" style=\"margin: 10px 0\">c</p>"
      "<div style=\"clear: both\"></div><p id=\"cb\" style=\"margin: 10px 0\">d</p></div>\r\n"
      "<ul><li id=\"l1\">one</li><li id=\"l2\"></li><li id=\"l3\">three</li></ul>\r\n"
      "</div></font>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external;\r\n"
      "var me = new VBArray(x.VYNGetWindow()).toArray()[1];\r\n"
      "function $(id) { return document.getElementById(id); }\r\n"
      "function log(tag) {\r\n"
      "  var l = $('l').getBoundingClientRect(), r = $('r').getBoundingClientRect();\r\n"
      "  var g = $('g').getBoundingClientRect(), xs = $('xs').getBoundingClientRect();\r\n"
      "  x.VYNLog('[' + tag + '] view=' + document.documentElement.clientWidth + ' container=' + $('c').offsetWidth +\r\n"
      "    ' containerLeft=' + $('c').getBoundingClientRect().left + ' leftWidth=' + (l.right - l.left) +\r\n"
      "    ' leftTop=' + l.top + ' rightTop=' + r.top + ' rightLeft=' + r.left +\r\n"
      "    ' xsWidth=' + $('xs').offsetWidth + ' xsHeight=' + $('xs').offsetHeight + ' groupHeight=' + (g.bottom - g.top) +\r\n"
      "    ' markEmpty=' + ($('m').childNodes.length == 0 ? 1 : 0) + ' afterInMark=' + ($('after').parentNode == $('m') ? 1 : 0) +\r\n"
      "    ' matchMedia=' + (typeof window.matchMedia == 'undefined' ? 0 : 1));\r\n"
      "}\r\n"
      "function boxes() {\r\n"
      "  var a = $('pa').getBoundingClientRect(), b = $('pb').getBoundingClientRect();\r\n"
      "  var parts = $('sp').getClientRects(), sx = $('sx').getBoundingClientRect(), sz = $('sz').getBoundingClientRect();\r\n"
      "  x.VYNLog('[BOXES] emptyGap=' + (b.top - a.bottom) + ' parts=' + parts.length +\r\n"
      "    ' firstStart=' + (sx.left - parts[0].left) + ' firstEnd=' + (parts[0].right - sx.right) +\r\n"
      "    ' lastStart=' + (sz.left - parts[2].left) + ' lastEnd=' + (parts[2].right - sz.right) +\r\n"
      "    ' fallbackWidth=' + $('ff').offsetWidth + ' monoWidth=' + $('fm').offsetWidth + ' sansWidth=' + $('fs').offsetWidth +\r\n"
      "    ' columnA=' + $('ta').offsetWidth + ' columnB=' + $('tb').offsetWidth +\r\n"
      "    ' negativeGap=' + ($('nb').getBoundingClientRect().top - $('na').getBoundingClientRect().bottom) +\r\n"
      "    ' clearedGap=' + ($('cb').getBoundingClientRect().top - $('ca').getBoundingClientRect().bottom) +\r\n"
      "    ' emptyItem=' + $('l2').offsetHeight + ' fullItem=' + $('l1').offsetHeight +\r\n"
      "    ' itemsGap=' + ($('l3').getBoundingClientRect().top - $('l1').getBoundingClientRect().bottom));\r\n"
      "}\r\n"
      "var resized = false;\r\n"
      "window.onresize = function () {\r\n"
      "  if (resized) setTimeout(function () { log('NARROW'); x.VYNCCExit(0); }, 0);\r\n"
      "};\r\n"
      "x.VYNSetWindowPos(me, 20, 20, 900, 560);\r\n"
      "x.VYNShowWindow(true);\r\n"
      "setTimeout(function () { log('WIDE'); boxes(); resized = true; x.VYNSetWindowSize(me, 560, 560); }, 100);\r\n"
      "</script></body></html>\r\n");
  const std::string log = program_run::RunPageToEnd(folder, kRunTimeoutMs);
  std::map<std::string, int> wide = Figures(log, "WIDE"), narrow = Figures(log, "NARROW");
  ASSERT_FALSE(wide.empty()) << log;
  ASSERT_FALSE(narrow.empty()) << log;
  // A view of 768 px and more: a 750 px container, centred; two columns side by side.
  ASSERT_GE(wide["view"], 768) << log;
  ASSERT_LT(wide["view"], 992) << log;
  EXPECT_EQ(wide["container"], 750);
  EXPECT_EQ(wide["containerLeft"], (wide["view"] - 750) / 2);
  EXPECT_EQ(wide["leftWidth"], 375);
  EXPECT_EQ(wide["rightTop"], wide["leftTop"]);
  EXPECT_EQ(wide["rightLeft"], wide["containerLeft"] + 375);
  // A narrower one: the container fills it and the columns stack.
  ASSERT_LT(narrow["view"], 768) << log;
  EXPECT_EQ(narrow["container"], narrow["view"]);
  EXPECT_EQ(narrow["containerLeft"], 0);
  EXPECT_EQ(narrow["leftWidth"], narrow["view"]);
  EXPECT_GT(narrow["rightTop"], narrow["leftTop"]);
  EXPECT_EQ(narrow["rightLeft"], 0);
  std::map<std::string, int> boxes = Figures(log, "BOXES");
  ASSERT_FALSE(boxes.empty()) << log;
  // The two paragraphs' 10 px margins and the empty block's 20 px ones
  // collapse into one 20 px gap.
  EXPECT_EQ(boxes["emptyGap"], 20);
  // The span split around its block: its first part has its left border
  // and padding only, its last part its right ones only.
  EXPECT_EQ(boxes["parts"], 3);
  EXPECT_EQ(boxes["firstStart"], 10);
  EXPECT_EQ(boxes["firstEnd"], 0);
  EXPECT_EQ(boxes["lastStart"], 0);
  EXPECT_EQ(boxes["lastEnd"], 13);
  // A family the system lacks gives way to the installed one after it.
  EXPECT_EQ(boxes["fallbackWidth"], boxes["monoWidth"]);
  EXPECT_GT(boxes["monoWidth"], boxes["sansWidth"] + 20);
  // A bold A is a fifth of a pixel wider than a bold B (both 11 px
  // rounded): over 600 px its column takes about 2 px more.
  EXPECT_GT(boxes["columnA"], boxes["columnB"]);
  EXPECT_LE(boxes["columnA"], boxes["columnB"] + 3);
  // A 20 px margin and a -5 px one collapse into 15 px.
  EXPECT_EQ(boxes["negativeGap"], 15);
  // The float reaches 5 px below the paragraph beside it, less than the
  // paragraph's margin: the empty block that clears it sits that margin
  // below the paragraph, and the next paragraph its own margin below that.
  EXPECT_EQ(boxes["clearedGap"], 20);
  // The empty list item is one line tall, as the one with a word.
  EXPECT_EQ(boxes["emptyItem"], boxes["fullItem"]);
  EXPECT_EQ(boxes["itemsGap"], boxes["fullItem"]);
  for (auto* figures : {&wide, &narrow}) {
    // An extra-small button: 1 px borders, 1 px padding and a 12 px font's 18 px line; three on one line.
    EXPECT_EQ((*figures)["xsHeight"], 22);
    EXPECT_LT((*figures)["xsWidth"], 30);
    EXPECT_EQ((*figures)["groupHeight"], 22);
    EXPECT_EQ((*figures)["markEmpty"], 1);
    EXPECT_EQ((*figures)["afterInMark"], 0);
    // The control in IE9's mode has no matchMedia.
    EXPECT_EQ((*figures)["matchMedia"], 0);
  }
}

}  // namespace
